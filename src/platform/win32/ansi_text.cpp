#include "platform/win32/ansi_text.h"

#include <climits>

#include "platform/failure.h"

namespace kestavo::win32 {

void AnsiFromWide(const wchar_t* text, std::size_t length, std::string& out) {
  if (length == 0) {
    out.clear();
    return;
  }
  if (length > INT_MAX / 2) throw Failure(kErrOutOfMemory);
  const int wide = static_cast<int>(length);
  const int bytes = ::WideCharToMultiByte(CP_ACP, 0, text, wide, nullptr, 0, nullptr, nullptr);
  if (bytes <= 0) throw Failure(kErrInvalidCall);
  out.resize(static_cast<std::size_t>(bytes));
  ::WideCharToMultiByte(CP_ACP, 0, text, wide, out.data(), bytes, nullptr, nullptr);
}

std::string AnsiFromBstr(BSTR text) {
  std::string out;
  AnsiFromWide(text, ::SysStringLen(text), out);
  return out;
}

namespace {

// The UTF-16 form of `text` in a string of 16-bit units (wchar_t or char16_t).
template <typename Wide>
Wide Utf16Of(std::string_view text) {
  static_assert(sizeof(typename Wide::value_type) == sizeof(wchar_t));
  if (text.empty()) return {};
  if (text.size() > INT_MAX / 2) throw Failure(kErrOutOfMemory);
  const int bytes = static_cast<int>(text.size());
  const int wide = ::MultiByteToWideChar(CP_ACP, 0, text.data(), bytes, nullptr, 0);
  if (wide <= 0) throw Failure(kErrInvalidCall);
  Wide out(static_cast<std::size_t>(wide), 0);
  ::MultiByteToWideChar(CP_ACP, 0, text.data(), bytes, reinterpret_cast<wchar_t*>(out.data()),
                        wide);
  return out;
}

}  // namespace

std::wstring WideFromAnsi(std::string_view text) { return Utf16Of<std::wstring>(text); }

std::u16string Utf16FromAnsi(std::string_view text) { return Utf16Of<std::u16string>(text); }

BSTR BstrFromAnsi(std::string_view text) {
  const std::wstring wide = WideFromAnsi(text);
  BSTR out = ::SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
  if (!out) throw Failure(kErrOutOfMemory);
  return out;
}

}  // namespace kestavo::win32
