// Text across the automation boundary: BSTRs are UTF-16, the core's text is in the
// system's ANSI code page, one byte per character.
#pragma once

#include <windows.h>
#include <oleauto.h>

#include <string>

namespace kestavo::com {

// The ANSI text of a BSTR; a null BSTR is "". Characters without an ANSI form
// become the code page's default character.
std::string AnsiFromBstr(BSTR text);
// The UTF-16 form of ANSI text.
std::wstring WideFromAnsi(const std::string& text);
// A new BSTR holding `text` (the caller frees it); raises Failure 7 when no memory.
BSTR BstrFromAnsi(const std::string& text);

}  // namespace kestavo::com
