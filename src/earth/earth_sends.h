// The messages to Google Earth under one bounded-send budget (EarthSends: a Google
// Earth that stops answering costs one timeout per command or tick), with the compound
// click and key steps built on it.
//
// A lookup that found nothing gives 0, and the chains never stop at it, so a 0
// target is normal here: the window manager drops every call on a 0 window
// (platform/window_manager.h). None of these raises.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/context.h"

namespace kestavo::earth {

// A click point packed as the mouse messages carry it: y in the high 16 bits, x in
// the low 16 bits.
constexpr std::intptr_t ClickPoint(std::uint16_t x, std::uint16_t y) {
  return static_cast<std::intptr_t>((static_cast<std::uint32_t>(y) << 16) | x);
}

// How long one message to Google Earth may keep the front end waiting. A Google
// Earth that stops answering must not freeze the car PC's screen.
inline constexpr std::uint32_t kSendTimeoutMs = 1000;

// The messages that one command or timer tick sends to Google Earth. The first one
// that is not handled within kSendTimeoutMs (Google Earth hung or gone) ends the
// sending: the rest are skipped without a call, so a hung Google Earth costs one
// bound per command rather than one per key (typing a place name would otherwise
// freeze the front end for a second per letter, a command of five actions for five).
// Scopes nest through the shared record: an action's scope opened inside a command's
// joins it. When the outermost scope closes, one log line tells what was skipped:
//   "no answer from Google Earth: <what>, <n> messages skipped"
// (n counts the unanswered one too). One line per command keeps the log readable
// while Google Earth is hung and the user keeps pressing buttons. If the log cannot
// be written, the line is dropped.
class EarthSends {
 public:
  // `what` names the command or action in the log line, e.g. "ge_flyto" or
  // "action 8"; only the outermost scope's name is used.
  EarthSends(Context& ctx, std::string what);
  ~EarthSends();
  EarthSends(const EarthSends&) = delete;
  EarthSends& operator=(const EarthSends&) = delete;

  // SendMessageTimeoutA(target, ..., kSendTimeoutMs); the handler's result, 0 when it
  // was not handled or skipped. A 0 target (a widget that was not found) gives 0 and is
  // not counted as skipped: there was nothing to send to.
  std::intptr_t send(Hwnd target, std::uint32_t message, std::uintptr_t wparam,
                     std::intptr_t lparam);
  // The messages not handled so far in the outermost scope: the unanswered one and
  // those skipped after it.
  std::size_t skipped() const { return ctx_.state.SendRun.skipped; }

 private:
  Context& ctx_;
  std::string what_;
  bool outermost_ = false;
};

// WM_LBUTTONDOWN then WM_LBUTTONUP, both sent with the same point.
void Click(EarthSends& sends, Hwnd target, std::intptr_t point);
// WM_KEYDOWN then WM_KEYUP, both sent with the same virtual-key code.
void Key(EarthSends& sends, Hwnd target, std::uintptr_t virtual_key);

// The Control key held down in the system-wide input state for the guard's lifetime:
// keybd_event(VK_CONTROL) down on construction, up on destruction, also when the
// scope is left by a failure or the keys in between were skipped (keybd_event does
// not wait for Google Earth). A Control key left down would act on every program of
// the car PC. A key event that the system itself loses cannot be seen from here.
class HeldControlKey {
 public:
  explicit HeldControlKey(WindowManager& windows);
  ~HeldControlKey();
  HeldControlKey(const HeldControlKey&) = delete;
  HeldControlKey& operator=(const HeldControlKey&) = delete;

 private:
  WindowManager& windows_;
};

}  // namespace kestavo::earth
