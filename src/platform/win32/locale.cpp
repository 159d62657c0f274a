// Number text through the automation runtime's own conversion of a double
// (VarBstrFromR8 in the user's locale), as CStr gives it.
#include "platform/failure.h"
#include "platform/win32/win32_platform.h"
#include "platform/win32/win32_util.h"

#include <oleauto.h>

#include <climits>
#include <string_view>

namespace kestavo::win32 {

namespace {

class Bstr {
 public:
  Bstr() = default;
  ~Bstr() { ::SysFreeString(text_); }
  Bstr(const Bstr&) = delete;
  Bstr& operator=(const Bstr&) = delete;
  BSTR* out() { return &text_; }
  BSTR get() const { return text_; }

 private:
  BSTR text_ = nullptr;
};

// `text` in the ANSI code page, in `out`'s space.
void Ansi(BSTR text, std::string& out) {
  const int length = static_cast<int>(::SysStringLen(text));
  const int size =
      length == 0 ? 0 : ::WideCharToMultiByte(CP_ACP, 0, text, length, nullptr, 0, nullptr, nullptr);
  out.resize(static_cast<std::size_t>(size));
  if (size > 0) ::WideCharToMultiByte(CP_ACP, 0, text, length, out.data(), size, nullptr, nullptr);
}

class Win32Locale final : public Locale {
 public:
  std::string number_text(double value) override {
    std::string out;
    number_text_into(value, out);
    return out;
  }

  void number_text_into(double value, std::string& out) override {
    Bstr text;
    // It fails only when the text cannot be allocated.
    if (FAILED(::VarBstrFromR8(value, LOCALE_USER_DEFAULT, 0, text.out()))) {
      throw Failure(kErrOutOfMemory);
    }
    Ansi(text.get(), out);
  }

  std::u16string utf16_from_ansi(std::string_view ansi) override {
    if (ansi.empty()) return {};
    if (ansi.size() > INT_MAX / 2) throw Failure(kErrOutOfMemory);
    const int bytes = static_cast<int>(ansi.size());
    const int wide = ::MultiByteToWideChar(CP_ACP, 0, ansi.data(), bytes, nullptr, 0);
    if (wide <= 0) throw Failure(kErrInvalidCall);
    std::u16string out(static_cast<std::size_t>(wide), u'\0');
    ::MultiByteToWideChar(CP_ACP, 0, ansi.data(), bytes, reinterpret_cast<wchar_t*>(out.data()),
                          wide);
    return out;
  }
};

}  // namespace

std::unique_ptr<Locale> MakeLocale() { return std::make_unique<Win32Locale>(); }

}  // namespace kestavo::win32
