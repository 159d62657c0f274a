/*
 * Converts text between UTF-16 and the ANSI code page, calling the Win32 converter twice each way:
 * once to measure, once to fill a string of that size.
 */
#include "com/bstr_text.h"

#include <climits>

#include "platform/failure.h"

namespace kestavo::com {

std::string AnsiFromBstr(BSTR text) {
  // The length comes from the BSTR itself, so embedded nulls are kept; a null BSTR counts as 0.
  const UINT length = SysStringLen(text);
  if (length == 0) return "";
  if (length > INT_MAX / 2) throw Failure(kErrOutOfMemory);
  const int wide = static_cast<int>(length);
  const int bytes = WideCharToMultiByte(CP_ACP, 0, text, wide, nullptr, 0, nullptr, nullptr);
  if (bytes <= 0) throw Failure(kErrInvalidCall);
  std::string out(static_cast<size_t>(bytes), '\0');
  WideCharToMultiByte(CP_ACP, 0, text, wide, out.data(), bytes, nullptr, nullptr);
  return out;
}

std::wstring WideFromAnsi(const std::string& text) {
  // The converter fails on a length of 0, so without this return empty text would raise
  // kErrInvalidCall.
  if (text.empty()) return L"";
  if (text.size() > INT_MAX / 2) throw Failure(kErrOutOfMemory);
  const int bytes = static_cast<int>(text.size());
  const int wide = MultiByteToWideChar(CP_ACP, 0, text.data(), bytes, nullptr, 0);
  if (wide <= 0) throw Failure(kErrInvalidCall);
  std::wstring out(static_cast<size_t>(wide), L'\0');
  MultiByteToWideChar(CP_ACP, 0, text.data(), bytes, out.data(), wide);
  return out;
}

BSTR BstrFromAnsi(const std::string& text) {
  const std::wstring wide = WideFromAnsi(text);
  // Passing the length keeps embedded nulls.
  BSTR out = SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
  if (!out) throw Failure(kErrOutOfMemory);
  return out;
}

}  // namespace kestavo::com
