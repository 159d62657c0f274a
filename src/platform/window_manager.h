// Window calls, one to one with the user32 calls that Kestavo makes.
//
// The exact sequence of these calls is Kestavo's behaviour towards Google Earth, so
// the interface stays close to Win32 and the simulated desktop records every call.
//
// Two rules hold for every implementation, so that the same core is safe on Windows:
// - find_window_ex under a 0 parent gives 0 without asking the system (on Windows a
//   NULL parent would search every top-level window of the desktop);
// - a message, show, position, parent, style or foreground call on a 0 target window
//   does nothing and reports failure (PostMessage(NULL, ...) would post to the
//   front end's own thread).
// None of these calls raises a Failure.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace kestavo {

// A window handle as the core sees it: 32 bits, 0 means "no such window".
using Hwnd = std::int32_t;

// Screen rectangle as GetWindowRect reports it.
struct Rect {
  std::int32_t left = 0;
  std::int32_t top = 0;
  std::int32_t right = 0;
  std::int32_t bottom = 0;
  std::int32_t width() const { return right - left; }
  std::int32_t height() const { return bottom - top; }
  friend bool operator==(const Rect&, const Rect&) = default;
};

// Win32 constants that the core uses; win32/window_manager.cpp checks them against
// the system headers.
inline constexpr std::int32_t kGwlStyle = -16;
inline constexpr std::uint32_t kWsThickFrame = 0x40000;
inline constexpr std::uint32_t kWsDlgFrame = 0x400000;
inline constexpr std::uint32_t kSwpNoActivate = 0x10;
inline constexpr int kSwHide = 0;
inline constexpr int kSwShow = 5;
inline constexpr std::uint32_t kWmNull = 0x0;
inline constexpr std::uint32_t kWmClose = 0x10;
inline constexpr std::uint32_t kWmKeyDown = 0x100;
inline constexpr std::uint32_t kWmKeyUp = 0x101;
inline constexpr std::uint32_t kWmChar = 0x102;
// WM_CHAR's lParam for one character typed once: repeat count 1, no scan code.
inline constexpr std::intptr_t kCharRepeatOnce = 1;
inline constexpr std::uint32_t kWmLButtonDown = 0x201;
inline constexpr std::uint32_t kWmLButtonUp = 0x202;
inline constexpr std::uint8_t kVkTab = 0x09;
inline constexpr std::uint8_t kVkReturn = 0x0D;
inline constexpr std::uint8_t kVkControl = 0x11;
inline constexpr std::uint8_t kVkEnd = 0x23;
inline constexpr std::uint8_t kVkHome = 0x24;
inline constexpr std::uint8_t kVkV = 0x56;
inline constexpr std::uint8_t kVkX = 0x58;
inline constexpr std::uint8_t kVkMinus = 109;      // VK_SUBTRACT
inline constexpr std::uint8_t kVkFullStop = 190;   // VK_OEM_PERIOD
inline constexpr std::uint32_t kKeyEventFKeyUp = 0x2;

class WindowManager {
 public:
  virtual ~WindowManager() = default;

  // FindWindowA: a top-level window by class and title; nullopt stands for NULL
  // (any class, any title).
  virtual Hwnd find_window(const std::optional<std::string>& class_name,
                           const std::optional<std::string>& title) = 0;
  // FindWindowExA: the first direct child of `parent` after `child_after` with this
  // class and text; 0 under a 0 parent (see above).
  virtual Hwnd find_window_ex(Hwnd parent, Hwnd child_after, const std::string& class_name,
                              const std::string& title) = 0;
  // IsWindow: whether the window exists now; false for 0 without asking the system.
  // Another program's window can go at any moment, so the answer holds only for the
  // moment of the call.
  virtual bool is_window(Hwnd window) = 0;
  // GetWindowRect: false when the window does not exist; `rect` is then unchanged.
  virtual bool get_window_rect(Hwnd window, Rect& rect) = 0;
  // SetParent: the previous parent, 0 on failure. A 0 new parent makes the window
  // top-level.
  virtual Hwnd set_parent(Hwnd child, Hwnd new_parent) = 0;
  virtual bool set_window_pos(Hwnd window, Hwnd insert_after, int x, int y, int cx, int cy,
                              std::uint32_t flags) = 0;
  virtual bool show_window(Hwnd window, int show_command) = 0;
  // GetWindowLongA / SetWindowLongA: 0 for a window that does not exist.
  virtual std::int32_t get_window_long(Hwnd window, int index) = 0;
  virtual std::int32_t set_window_long(Hwnd window, int index, std::int32_t value) = 0;
  // SendMessageTimeoutA with SMTO_NORMAL | SMTO_ABORTIFHUNG: waits at most `timeout_ms`
  // for the target's thread to handle the message, and not at all when the system
  // already counts that thread as hung (it has not pumped its messages for some
  // seconds). The handler's result, or nullopt when the message was not handled:
  // the wait ran out, the thread is hung, or the window does not exist. A message
  // that timed out may still be handled later, when the thread comes back.
  virtual std::optional<std::intptr_t> send_message_timeout(Hwnd window, std::uint32_t message,
                                                            std::uintptr_t wparam,
                                                            std::intptr_t lparam,
                                                            std::uint32_t timeout_ms) = 0;
  // PostMessageA: returns at once.
  virtual bool post_message(Hwnd window, std::uint32_t message, std::uintptr_t wparam,
                            std::intptr_t lparam) = 0;
  // keybd_event: a key event into the system-wide input stream.
  virtual void keybd_event(std::uint8_t virtual_key, std::uint8_t scan_code, std::uint32_t flags,
                           std::uintptr_t extra_info) = 0;
  virtual bool set_foreground_window(Hwnd window) = 0;
};

}  // namespace kestavo
