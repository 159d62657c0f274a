// Text between the system's ANSI code page (the core's text, one byte per
// character) and UTF-16 (BSTRs and the wide system calls).
#pragma once

#include <windows.h>
#include <oleauto.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace kestavo::win32 {

// The ANSI text of `length` UTF-16 units, into `out` (whose space is reused).
// Characters without an ANSI form become the code page's default character; raises
// Failure 5 for text that does not convert, 7 for text too long.
void AnsiFromWide(const wchar_t* text, std::size_t length, std::string& out);
// The ANSI text of a BSTR; a null BSTR is "".
std::string AnsiFromBstr(BSTR text);
// The UTF-16 form of ANSI text; raises as AnsiFromWide.
std::wstring WideFromAnsi(std::string_view text);
// The same as char16_t text, for the portable code.
std::u16string Utf16FromAnsi(std::string_view text);
// A new BSTR holding `text` (the caller frees it); raises Failure 7 when no memory.
BSTR BstrFromAnsi(std::string_view text);

}  // namespace kestavo::win32
