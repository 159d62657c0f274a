#include "earth/clipboard_text.h"

namespace kestavo::earth {

std::string GetClipboardText(Clipboard& clipboard) {
  return ReadClipboardText(clipboard).value_or("");
}

std::optional<std::string> ReadClipboardText(Clipboard& clipboard) {
  if (!clipboard.open()) return std::nullopt;
  std::string text;
  try {
    text = clipboard.get_text().value_or("");
  } catch (...) {
    // Only a text too large for memory can get here; the clipboard is closed anyway.
    text.clear();
  }
  clipboard.close();
  return text;
}

bool SetClipboardText(Clipboard& clipboard, const std::string& text) {
  std::unique_ptr<ClipboardBlock> block = clipboard.make_text_block(text);
  if (!block) return false;
  if (!clipboard.open()) return false;  // the block is freed on the way out
  clipboard.empty();
  const bool placed = clipboard.set_text(std::move(block));
  clipboard.close();
  return placed;
}

}  // namespace kestavo::earth
