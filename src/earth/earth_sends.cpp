/*
 * Counts unanswered messages in the shared record, so that the first one stops the sending until
 * the outermost scope closes. Click and Key go through SendTo, which drops 0 targets, to send,
 * which waits with a bound. Posts, window calls and the Control key bypass that count, so a caller
 * must check skipped() itself before a call that could wait.
 */
#include "earth/earth_sends.h"

#include <utility>

#include "core/log.h"
#include "core/numbers.h"

namespace kestavo::earth {

EarthSends::EarthSends(Context& ctx, std::string what) : ctx_(ctx), what_(std::move(what)) {
  EarthSendRun& run = ctx_.state.SendRun;
  // The scope that finds the count at 0 is the outermost; a nested one must keep the skipped
  // count, or it would pay for another timeout.
  outermost_ = run.open++ == 0;
  if (outermost_) run.skipped = 0;
}

EarthSends::~EarthSends() {
  EarthSendRun& run = ctx_.state.SendRun;
  // Done before the early return, since nested scopes must be counted down too.
  --run.open;
  if (!outermost_ || run.skipped == 0) return;
  // Reset before the write, so a failing log leaves no old count behind.
  const std::size_t skipped = std::exchange(run.skipped, 0);
  try {
    WriteLog(ctx_.platform.files, "no answer from Google Earth: " + what_ + ", " +
                                      DecimalText(static_cast<std::int64_t>(skipped)) +
                                      " messages skipped");
  } catch (const Failure&) {
    // The log cannot be written: the line is lost, the command is not.
  }
}

std::intptr_t EarthSends::send(Hwnd target, std::uint32_t message, std::uintptr_t wparam,
                               std::intptr_t lparam) {
  std::size_t& skipped = ctx_.state.SendRun.skipped;
  // Two Key calls to a hung window wait once: the first message times out, three are skipped, and
  // the count ends at 4.
  if (skipped > 0) {
    ++skipped;
    return 0;
  }
  const std::optional<std::intptr_t> result =
      ctx_.platform.windows.send_message_timeout(target, message, wparam, lparam, kSendTimeoutMs);
  // A handler may answer 0, so only an empty result counts as unanswered.
  if (result) return *result;
  ++skipped;
  return 0;
}

std::intptr_t SendTo(EarthSends& sends, Hwnd target, std::uint32_t message,
                     std::uintptr_t wparam, std::intptr_t lparam) {
  if (target == 0) return 0;
  return sends.send(target, message, wparam, lparam);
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

Hwnd Reparent(WindowManager& windows, Hwnd child, Hwnd new_parent) {
  if (child == 0) return 0;
  return windows.set_parent(child, new_parent);
}

bool BringToFront(WindowManager& windows, Hwnd target) {
  if (target == 0) return false;
  return windows.set_foreground_window(target);
}

void Click(EarthSends& sends, Hwnd target, std::intptr_t point) {
  SendTo(sends, target, kWmLButtonDown, 0, point);
  SendTo(sends, target, kWmLButtonUp, 0, point);
}

void Key(EarthSends& sends, Hwnd target, std::uintptr_t virtual_key) {
  SendTo(sends, target, kWmKeyDown, virtual_key, 0);
  SendTo(sends, target, kWmKeyUp, virtual_key, 0);
}

// A sent WM_KEYDOWN does not change the key state that programs query, so Control goes through the
// system's input instead.
HeldControlKey::HeldControlKey(WindowManager& windows) : windows_(windows) {
  windows_.keybd_event(kVkControl, 0, 0, 0);
}

HeldControlKey::~HeldControlKey() { windows_.keybd_event(kVkControl, 0, kKeyEventFKeyUp, 0); }

}  // namespace kestavo::earth
