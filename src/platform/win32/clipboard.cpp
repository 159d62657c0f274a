// Clipboard over user32 and kernel32 (CF_TEXT). The global memory of a block is owned
// by the block until the clipboard takes it; an open clipboard is closed again when
// the clipboard object goes.
#include <cstring>

#include "platform/win32/win32_platform.h"
#include "platform/win32/win32_util.h"

namespace kestavo::win32 {

namespace {

class Win32ClipboardBlock final : public ClipboardBlock {
 public:
  explicit Win32ClipboardBlock(HGLOBAL memory) : memory_(memory) {}
  ~Win32ClipboardBlock() override {
    if (memory_ != nullptr) ::GlobalFree(memory_);
  }
  Win32ClipboardBlock(const Win32ClipboardBlock&) = delete;
  Win32ClipboardBlock& operator=(const Win32ClipboardBlock&) = delete;

  HGLOBAL get() const { return memory_; }
  void release() { memory_ = nullptr; }

 private:
  HGLOBAL memory_;
};

// GlobalLock for the span of a scope.
class GlobalLockGuard {
 public:
  explicit GlobalLockGuard(HGLOBAL memory)
      : memory_(memory), data_(memory ? ::GlobalLock(memory) : nullptr) {}
  ~GlobalLockGuard() {
    if (data_ != nullptr) ::GlobalUnlock(memory_);
  }
  GlobalLockGuard(const GlobalLockGuard&) = delete;
  GlobalLockGuard& operator=(const GlobalLockGuard&) = delete;
  void* data() const { return data_; }

 private:
  HGLOBAL memory_;
  void* data_;
};

class Win32Clipboard final : public Clipboard {
 public:
  ~Win32Clipboard() override {
    if (open_) ::CloseClipboard();
  }

  bool open() override {
    if (!::OpenClipboard(nullptr)) return false;
    open_ = true;
    return true;
  }

  bool close() override {
    const bool closed = ::CloseClipboard() != FALSE;
    if (closed) open_ = false;
    return closed;
  }

  bool empty() override { return ::EmptyClipboard() != FALSE; }

  std::optional<std::string> get_text() override {
    HANDLE data = ::GetClipboardData(CF_TEXT);
    if (data == nullptr) return std::nullopt;
    GlobalLockGuard lock(data);
    if (lock.data() == nullptr) return std::nullopt;
    const char* text = static_cast<const char*>(lock.data());
    // Up to the first NUL, but never past the block.
    const SIZE_T size = ::GlobalSize(data);
    return std::string(text, strnlen(text, size));
  }

  std::unique_ptr<ClipboardBlock> make_text_block(const std::string& text) override {
    HGLOBAL memory = ::GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, text.size() + 1);
    if (memory == nullptr) return nullptr;
    auto block = std::make_unique<Win32ClipboardBlock>(memory);
    GlobalLockGuard lock(memory);
    if (lock.data() == nullptr) return nullptr;
    std::memcpy(lock.data(), text.c_str(), text.size() + 1);
    return block;
  }

  bool set_text(std::unique_ptr<ClipboardBlock> block) override {
    auto* ours = dynamic_cast<Win32ClipboardBlock*>(block.get());
    if (ours == nullptr) return false;
    if (::SetClipboardData(CF_TEXT, ours->get()) == nullptr) return false;
    ours->release();  // the clipboard owns the memory now
    return true;
  }

 private:
  bool open_ = false;  // by this object, so that it is not left open
};

}  // namespace

std::unique_ptr<Clipboard> MakeClipboard() { return std::make_unique<Win32Clipboard>(); }

}  // namespace kestavo::win32
