// WindowManager over user32, one call each. The 0-parent and 0-target rules of
// platform/window_manager.h are kept here, before the system is asked.
#include "platform/win32/win32_platform.h"
#include "platform/win32/win32_util.h"

namespace kestavo::win32 {

// The core's numbers are passed to user32 unchanged, so each one is compared with the system
// header at compile time; a wrong value fails the build instead of sending another message or key.
static_assert(kGwlStyle == GWL_STYLE);
static_assert(kWsThickFrame == WS_THICKFRAME);
static_assert(kWsDlgFrame == WS_DLGFRAME);
static_assert(kSwpNoActivate == SWP_NOACTIVATE);
static_assert(kSwHide == SW_HIDE);
static_assert(kSwShow == SW_SHOW);
static_assert(kWmNull == WM_NULL);
static_assert(kWmClose == WM_CLOSE);
static_assert(kWmKeyDown == WM_KEYDOWN);
static_assert(kWmKeyUp == WM_KEYUP);
static_assert(kWmChar == WM_CHAR);
static_assert(kWmLButtonDown == WM_LBUTTONDOWN);
static_assert(kWmLButtonUp == WM_LBUTTONUP);
static_assert(kVkTab == VK_TAB);
static_assert(kVkReturn == VK_RETURN);
static_assert(kVkControl == VK_CONTROL);
static_assert(kVkEnd == VK_END);
static_assert(kVkHome == VK_HOME);
// Windows has no VK_ names for letter keys: their codes are the uppercase ASCII letters.
static_assert(kVkV == 'V' && kVkX == 'X');
static_assert(kVkMinus == VK_SUBTRACT);
static_assert(kVkFullStop == VK_OEM_PERIOD);
static_assert(kKeyEventFKeyUp == KEYEVENTF_KEYUP);

namespace {

// Holds no state: each call converts its handles with ToHwnd and FromHwnd and goes straight to the
// system.
class Win32WindowManager final : public WindowManager {
 public:
  Hwnd find_window(const std::optional<std::string>& class_name,
                   const std::optional<std::string>& title) override {
    // An absent string becomes NULL, which matches anything, while a present but empty one is
    // passed on as an empty string to match.
    return FromHwnd(::FindWindowA(class_name ? class_name->c_str() : nullptr,
                                  title ? title->c_str() : nullptr));
  }

  Hwnd find_window_ex(Hwnd parent, Hwnd child_after, const std::string& class_name,
                      const std::string& title) override {
    if (parent == 0) return 0;
    return FromHwnd(::FindWindowExA(ToHwnd(parent), ToHwnd(child_after), class_name.c_str(),
                                    title.c_str()));
  }

  bool is_window(Hwnd window) override {
    if (window == 0) return false;
    return ::IsWindow(ToHwnd(window)) != FALSE;
  }

  bool get_window_rect(Hwnd window, Rect& rect) override {
    if (window == 0) return false;
    RECT r;
    // The system fills a local RECT first, so `rect` is written only after success.
    if (!::GetWindowRect(ToHwnd(window), &r)) return false;
    rect = Rect{r.left, r.top, r.right, r.bottom};
    return true;
  }

  Hwnd set_parent(Hwnd child, Hwnd new_parent) override {
    if (child == 0) return 0;
    // A 0 `new_parent` is let through on purpose, as NULL makes the window top-level. The result
    // is 0 on failure, but also when there was no previous parent to report.
    return FromHwnd(::SetParent(ToHwnd(child), ToHwnd(new_parent)));
  }

  bool set_window_pos(Hwnd window, Hwnd insert_after, int x, int y, int cx, int cy,
                      std::uint32_t flags) override {
    if (window == 0) return false;
    // `insert_after` is not checked for 0, since NULL is HWND_TOP. Special values survive the sign
    // extension too: -1 becomes HWND_TOPMOST.
    return ::SetWindowPos(ToHwnd(window), ToHwnd(insert_after), x, y, cx, cy, flags) != FALSE;
  }

  bool show_window(Hwnd window, int show_command) override {
    if (window == 0) return false;
    // ShowWindow tells whether the window was visible before, not whether the call worked: showing
    // a hidden window gives false.
    return ::ShowWindow(ToHwnd(window), show_command) != FALSE;
  }

  std::int32_t get_window_long(Hwnd window, int index) override {
    if (window == 0) return 0;
    // 0 can also be the value really stored, so it does not prove failure by itself.
    return ::GetWindowLongA(ToHwnd(window), index);
  }

  std::int32_t set_window_long(Hwnd window, int index, std::int32_t value) override {
    if (window == 0) return 0;
    // Gives the previous value, so replacing a stored 0 returns 0 even on success.
    return ::SetWindowLongA(ToHwnd(window), index, value);
  }

  std::optional<std::intptr_t> send_message_timeout(Hwnd window, std::uint32_t message,
                                                    std::uintptr_t wparam, std::intptr_t lparam,
                                                    std::uint32_t timeout_ms) override {
    if (window == 0) return std::nullopt;
    DWORD_PTR result = 0;
    // The call's own return value tells only whether the message was handled; the handler's answer
    // arrives in `result`. A handler that answers 0 therefore gives an optional holding 0, not
    // nullopt.
    if (::SendMessageTimeoutA(ToHwnd(window), message, wparam, lparam,
                              SMTO_NORMAL | SMTO_ABORTIFHUNG, timeout_ms, &result) == 0) {
      return std::nullopt;
    }
    return static_cast<std::intptr_t>(result);
  }

  bool post_message(Hwnd window, std::uint32_t message, std::uintptr_t wparam,
                    std::intptr_t lparam) override {
    if (window == 0) return false;
    // True means only that the message was queued, not that the target has handled it.
    return ::PostMessageA(ToHwnd(window), message, wparam, lparam) != FALSE;
  }

  void keybd_event(std::uint8_t virtual_key, std::uint8_t scan_code, std::uint32_t flags,
                   std::uintptr_t extra_info) override {
    ::keybd_event(virtual_key, scan_code, flags, static_cast<ULONG_PTR>(extra_info));
  }

  bool set_foreground_window(Hwnd window) override {
    if (window == 0) return false;
    // Windows limits which processes may take the foreground, so false is possible for a window
    // that exists.
    return ::SetForegroundWindow(ToHwnd(window)) != FALSE;
  }
};

}  // namespace

std::unique_ptr<WindowManager> MakeWindowManager() {
  return std::make_unique<Win32WindowManager>();
}

}  // namespace kestavo::win32
