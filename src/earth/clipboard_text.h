// The clipboard's text, which Kestavo borrows to paste into and cut from Google Earth
// and then gives back to the user.
#pragma once

#include <string>

#include "platform/clipboard.h"

namespace kestavo::earth {

// The clipboard's whole text (CF_TEXT, up to its first NUL). "" when the clipboard
// cannot be opened (another program holds it) or holds no text. Never raises, and
// never leaves the clipboard open.
std::string GetClipboardText(Clipboard& clipboard);

// Replaces the clipboard's content with `text`. The memory is prepared before the
// clipboard is opened, so that it stays open only for the empty-and-place calls.
// When the clipboard cannot be opened or the memory cannot be had, the clipboard is
// left as it was. Never raises, never leaves the clipboard open, never leaks the
// memory.
void SetClipboardText(Clipboard& clipboard, const std::string& text);

}  // namespace kestavo::earth
