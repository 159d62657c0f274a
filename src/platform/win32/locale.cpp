// Number text through the automation runtime's own conversion of a double
// (VarBstrFromR8 in the user's locale), as CStr gives it.
#include "platform/failure.h"
#include "platform/win32/ansi_text.h"
#include "platform/win32/com_ptr.h"
#include "platform/win32/win32_platform.h"
#include "platform/win32/win32_util.h"

#include <string_view>

namespace kestavo::win32 {

namespace {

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
    if (FAILED(::VarBstrFromR8(value, LOCALE_USER_DEFAULT, 0, text.put()))) {
      throw Failure(kErrOutOfMemory);
    }
    AnsiFromWide(text.get(), ::SysStringLen(text.get()), out);
  }

  std::u16string utf16_from_ansi(std::string_view ansi) override {
    return Utf16FromAnsi(ansi);
  }
};

}  // namespace

std::unique_ptr<Locale> MakeLocale() { return std::make_unique<Win32Locale>(); }

}  // namespace kestavo::win32
