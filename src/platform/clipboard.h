// The system clipboard, text format (CF_TEXT) only, at the grain of the user32 and
// kernel32 calls that a correct use needs. Nothing here raises a Failure.
#pragma once

#include <memory>
#include <optional>
#include <string>

namespace kestavo {

// Global memory holding a NUL-terminated ANSI text, prepared for the clipboard. It is
// owned (and freed when destroyed) until set_text hands it to the clipboard.
class ClipboardBlock {
 public:
  virtual ~ClipboardBlock() = default;
};

class Clipboard {
 public:
  virtual ~Clipboard() = default;

  // OpenClipboard(NULL): false while another program holds the clipboard open.
  virtual bool open() = 0;
  // CloseClipboard.
  virtual bool close() = 0;
  // EmptyClipboard (the clipboard must be open).
  virtual bool empty() = 0;
  // GetClipboardData(CF_TEXT), GlobalLock, the bytes up to the first NUL, GlobalUnlock.
  // nullopt when the clipboard holds no text or the memory cannot be locked.
  virtual std::optional<std::string> get_text() = 0;
  // GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size + 1), GlobalLock, copy with the
  // closing NUL, GlobalUnlock. nullptr when the memory cannot be had.
  virtual std::unique_ptr<ClipboardBlock> make_text_block(const std::string& text) = 0;
  // SetClipboardData(CF_TEXT, block) (the clipboard must be open). On success the
  // clipboard owns the memory; on failure it is freed with the block.
  virtual bool set_text(std::unique_ptr<ClipboardBlock> block) = 0;
};

}  // namespace kestavo
