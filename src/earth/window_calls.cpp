/*
 * Passes window operations on to the WindowManager unless the window acted on is 0, when the
 * answer is 0 or false and no call is made. Lookup results can therefore be handed over unchecked.
 * Click and Key get the same guard through SendTo, while HeldControlKey works on the keyboard
 * state and not on a window.
 */
#include "earth/window_calls.h"

namespace kestavo::earth {

std::intptr_t SendTo(WindowManager& windows, Hwnd target, std::uint32_t message,
                     std::uintptr_t wparam, std::intptr_t lparam) {
  if (target == 0) return 0;
  return windows.send_message(target, message, wparam, lparam);
}

bool PostTo(WindowManager& windows, Hwnd target, std::uint32_t message, std::uintptr_t wparam,
            std::intptr_t lparam) {
  if (target == 0) return false;
  return windows.post_message(target, message, wparam, lparam);
}

bool Show(WindowManager& windows, Hwnd target, int show_command) {
  if (target == 0) return false;
  return windows.show_window(target, show_command);
}

bool Place(WindowManager& windows, Hwnd target, Hwnd insert_after, int x, int y, int cx, int cy,
           std::uint32_t flags) {
  if (target == 0) return false;
  return windows.set_window_pos(target, insert_after, x, y, cx, cy, flags);
}

// Only the child is checked: a new_parent of 0 goes through, which on Windows makes the desktop
// the parent.
Hwnd Reparent(WindowManager& windows, Hwnd child, Hwnd new_parent) {
  if (child == 0) return 0;
  return windows.set_parent(child, new_parent);
}

bool BringToFront(WindowManager& windows, Hwnd target) {
  if (target == 0) return false;
  return windows.set_foreground_window(target);
}

// The point packs x into the low word and y into the high word, so (192, 2) is 2 * 65536 + 192 =
// 131264.
void Click(WindowManager& windows, Hwnd target, std::intptr_t point) {
  SendTo(windows, target, kWmLButtonDown, 0, point);
  SendTo(windows, target, kWmLButtonUp, 0, point);
}

void Key(WindowManager& windows, Hwnd target, std::uintptr_t virtual_key) {
  SendTo(windows, target, kWmKeyDown, virtual_key, 0);
  SendTo(windows, target, kWmKeyUp, virtual_key, 0);
}

// Control is down from here until the object's scope ends, so the key meant to combine with it
// must be sent inside that scope.
HeldControlKey::HeldControlKey(WindowManager& windows) : windows_(windows) {
  windows_.keybd_event(kVkControl, 0, 0, 0);
}

HeldControlKey::~HeldControlKey() { windows_.keybd_event(kVkControl, 0, kKeyEventFKeyUp, 0); }

}  // namespace kestavo::earth
