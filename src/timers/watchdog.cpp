#include "timers/watchdog.h"

#include <optional>
#include <string>

#include "core/steps.h"
#include "earth/clipboard_text.h"
#include "earth/embed.h"
#include "earth/surface.h"
#include "earth/ui_actions.h"
#include "earth/earth_sends.h"

namespace kestavo {

namespace {

using earth::Lookup;
using earth::TopWindow;

inline constexpr std::uint32_t kDialogCloseWait = 50;  // ms after closing the dialog
inline constexpr std::uint32_t kWarningKeyWait = 10;   // ms between Tab and Enter

// Closing: the close has ended once no top-level Google Earth window is left.
void WhileClosing(Context& ctx) {
  SharedState& s = ctx.state;
  WindowManager& w = ctx.platform.windows;
  if (w.find_window(std::string(earth::kWidgetClass), std::nullopt) != 0) return;
  // Closing -> Searching
  s.EarthRunning = kFalse;
  s.ClosingEarth = kFalse;
  if (s.ClipboardSaved) earth::SetClipboardText(ctx.platform.clipboard, s.SavedClipboard);
}

void WhileSearching(Context& ctx) {
  SharedState& s = ctx.state;
  WindowManager& w = ctx.platform.windows;
  s.EarthMainWindow = earth::FindMainWindow(w, s.EarthWindowTitle);
}

// Running: Google Earth's dialogs, each looked for once per tick. Of the steps here
// only the UI actions can fail (their log line); each is skipped on its own.
void WhileRunning(Context& ctx, Steps& steps) {
  SharedState& s = ctx.state;
  WindowManager& w = ctx.platform.windows;

  if (TopWindow(w, earth::kSearchErrorTitle) != 0) s.RouteShown = kFalse;

  const Hwnd dialog = TopWindow(w, earth::kEarthDialogTitle);
  if (dialog != 0 && Lookup(w, dialog, earth::kDialogButton3) != 0) {
    w.post_message(dialog, kWmClose, 0, 0);
    ctx.platform.clock.sleep(kDialogCloseWait);
    w.set_foreground_window(w.find_window(std::nullopt, std::string(earth::kHostTitle)));
    steps.run([&] { earth::PerformEarthAction(ctx, earth::EarthAction::SelectFirstPlace); });
    // Cut the network link at the end of Places and paste it back.
    s.ShowGps = kFalse;
    steps.run([&] { earth::PerformEarthAction(ctx, earth::EarthAction::GpsLinkInPlaces); });
    s.ShowGps = kTrue;
    steps.run([&] { earth::PerformEarthAction(ctx, earth::EarthAction::GpsLinkInPlaces); });
  }

  const Hwnd warning = TopWindow(w, earth::kWarningTitle);
  if (warning != 0) {
    if (Lookup(w, warning, earth::kWarningButton0Text) != 0) {
      w.post_message(warning, kWmClose, 0, 0);
    }
    if (Lookup(w, warning, earth::kWarningButton1) != 0) {
      w.post_message(warning, kWmKeyDown, kVkTab, 0);
      w.post_message(warning, kWmKeyUp, kVkTab, 0);
      ctx.platform.clock.sleep(kWarningKeyWait);
      w.post_message(warning, kWmKeyDown, kVkReturn, 0);
      w.post_message(warning, kWmKeyUp, kVkReturn, 0);
    }
  }
}

// After searching or running: embed once the picture box is known, keep the size,
// notice the render window gone.
void EmbedAndSize(Context& ctx, Steps& steps) {
  SharedState& s = ctx.state;
  WindowManager& w = ctx.platform.windows;
  if (s.EarthMainWindow == 0) return;

  if (!s.EarthRunning && s.HostPictureWindow != 0) {
    // A failure inside the embedding can only come after the windows have moved (its
    // log line), so it counts as embedded. Searching -> Running.
    if (steps.test([&] { return earth::EmbedGoogleEarth(ctx); })) {
      s.EarthRunning = kTrue;
      w.show_window(s.EarthMainWindow, kSwShow);
    } else if (s.EarthMainWindow == 0) {
      return;  // it ended while the embedding looked at it: search on
    }
  }

  Rect render;
  if (s.EarthRenderWindow != 0 && w.get_window_rect(s.EarthRenderWindow, render)) {
    if (render.width() == s.HostPictureRect.width() &&
        render.height() == s.HostPictureRect.height()) {
      return;
    }
    w.get_window_rect(s.HostPictureWindow, s.HostPictureRect);
    const int width = s.HostPictureRect.width();
    const int height = s.HostPictureRect.height();
    w.set_window_pos(s.EarthMainWindow, 0, 0, 0, width, height, kSwpNoActivate);
    w.set_window_pos(s.EarthRenderWindow, 0, 0, 0, width, height, kSwpNoActivate);
  } else if (s.EarthRunning) {
    // Running -> Closing: the render window has gone.
    s.ClosingEarth = kTrue;
  }
}

}  // namespace

WatchdogState CurrentWatchdogState(const SharedState& s) {
  if (s.ClosingEarth) return WatchdogState::kClosing;
  if (!s.EarthRunning) return WatchdogState::kSearching;
  return WatchdogState::kRunning;
}

void TimerGE_Timer(Context& ctx) {
  Steps steps;
  // The raising steps are guarded one by one; this guard is for what no step
  // expects (memory running out, a fault of our own), which must not unwind into
  // the system's timer dispatch and the front end.
  steps.run([&] {
    // A hung Google Earth costs the whole tick one bounded wait.
    earth::EarthSends sends(ctx, "watchdog");
    switch (CurrentWatchdogState(ctx.state)) {
      case WatchdogState::kClosing:
        WhileClosing(ctx);
        return;
      case WatchdogState::kSearching:
        WhileSearching(ctx);
        break;
      case WatchdogState::kRunning:
        WhileRunning(ctx, steps);
        break;
    }
    EmbedAndSize(ctx, steps);
  });
}

}  // namespace kestavo
