// The clipboard's text, which Kestavo borrows to paste into and cut from Google Earth
// and then gives back to the user.
#pragma once

#include <optional>
#include <string>

#include "platform/clipboard.h"

namespace kestavo::earth {

// The clipboard's whole text (CF_TEXT, up to its first NUL). "" when the clipboard
// cannot be opened (another program holds it) or holds no text. Never raises, and
// never leaves the clipboard open.
std::string GetClipboardText(Clipboard& clipboard);

// GetClipboardText that tells the two apart: nullopt when the clipboard cannot be
// opened, "" when it holds no text.
std::optional<std::string> ReadClipboardText(Clipboard& clipboard);

// Replaces the clipboard's content with `text`. The memory is prepared before the
// clipboard is opened, so that it stays open only for the empty-and-place calls.
// When the clipboard cannot be opened or the memory cannot be had, the clipboard is
// left as it was. Never raises, never leaves the clipboard open, never leaks the
// memory. True when the text was placed.
bool SetClipboardText(Clipboard& clipboard, const std::string& text);

// Logged when the user's clipboard text cannot be saved (another program holds the
// clipboard) or the link cannot be placed: the GPS link in Places is neither pasted
// nor cut, and nothing is written back, so the user's text is there again once the
// other program lets go.
inline constexpr const char* kLogClipboardBusy =
    "clipboard held by another program: GPS link left as it is, clipboard untouched";

}  // namespace kestavo::earth
