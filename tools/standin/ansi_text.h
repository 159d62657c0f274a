// What the two stand-in programs share: ANSI <-> UTF-16 text and the clipboard's
// text, as a Windows program of the car PC sees them.
#pragma once

#include <windows.h>
#include <oleauto.h>

#include <string>

namespace kestavo::standin {

// ANSI (the system's code page) to UTF-16 and back.
std::wstring Wide(const std::string& s);
std::string Narrow(const wchar_t* w, size_t len);
std::string Narrow(BSTR b);

// The clipboard's CF_TEXT text, "" when it cannot be opened or holds none.
std::string ClipboardText();
// Replaces the clipboard's content with `text`; leaves it as it was when the clipboard
// cannot be opened.
void SetClipboard(const std::string& text);

}  // namespace kestavo::standin
