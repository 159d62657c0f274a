/*
 * Sends window messages to Google Earth and gives up after the first one left unhandled. Nested
 * scopes share one record: its depth count tells which scope is outermost, and its skipped count,
 * once above 0, turns later sends into no-ops.
 */
#include "earth/earth_sends.h"

#include <utility>

#include "core/log.h"
#include "core/numbers.h"

namespace kestavo::earth {

EarthSends::EarthSends(Context& ctx, std::string what) : ctx_(ctx), what_(std::move(what)) {
  EarthSendRun& run = ctx_.state.SendRun;
  outermost_ = run.open++ == 0;
  if (outermost_) run.skipped = 0;
}

EarthSends::~EarthSends() {
  EarthSendRun& run = ctx_.state.SendRun;
  --run.open;
  if (!outermost_ || run.skipped == 0) return;
  // Reset before the log is written, so the count is cleared even when writing fails.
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
  // When a key press meets a hung window, the key-down times out and counts 1, the key-up is
  // skipped here and counts 2: one wait, two messages logged.
  if (skipped > 0) {
    if (target != 0) ++skipped;
    return 0;
  }
  const std::optional<std::intptr_t> result =
      ctx_.platform.windows.send_message_timeout(target, message, wparam, lparam, kSendTimeoutMs);
  if (result) return *result;
  // Counting a 0 target would make one missing widget block the rest of the command.
  if (target != 0) ++skipped;
  return 0;
}

void Click(EarthSends& sends, Hwnd target, std::intptr_t point) {
  sends.send(target, kWmLButtonDown, 0, point);
  sends.send(target, kWmLButtonUp, 0, point);
}

void Key(EarthSends& sends, Hwnd target, std::uintptr_t virtual_key) {
  sends.send(target, kWmKeyDown, virtual_key, 0);
  sends.send(target, kWmKeyUp, virtual_key, 0);
}

HeldControlKey::HeldControlKey(WindowManager& windows) : windows_(windows) {
  windows_.keybd_event(kVkControl, 0, 0, 0);
}

HeldControlKey::~HeldControlKey() { windows_.keybd_event(kVkControl, 0, kKeyEventFKeyUp, 0); }

}  // namespace kestavo::earth
