#include "earth/close.h"

#include "earth/clipboard_text.h"
#include "earth/embed.h"
#include "earth/ui_actions.h"
#include "earth/window_calls.h"

namespace kestavo::earth {

namespace {

constexpr std::uintptr_t kVkX = 0x58;

}  // namespace

void CloseGoogleEarth(Context& ctx) {
  WindowManager& windows = ctx.platform.windows;
  SharedState& s = ctx.state;

  // The cut below replaces the clipboard's content; the watchdog restores it.
  s.SavedClipboard = GetClipboardText(ctx.platform.clipboard);

  LookUpPlacesViewport(windows, s);
  if (s.PlacesViewportWindow != 0) {
    // End selects the last entry, the network link; Ctrl+X cuts it.
    Key(windows, s.PlacesViewportWindow, kVkEnd);
    HeldControlKey control(windows);
    Key(windows, s.PlacesViewportWindow, kVkX);
  }

  const Hwnd main = s.EarthMainWindow;
  Show(windows, main, kSwHide);
  Reparent(windows, main, 0);
  // The frame comes back in the reverse order of the embedding.
  SetWindowStyleBits(windows, main, kWsDlgFrame, true);
  SetWindowStyleBits(windows, main, kWsThickFrame, true);
  const Rect& r = s.EarthWindowRect;
  Place(windows, main, 0, r.left, r.top, r.width(), r.height(), 0);
  PostTo(windows, main, kWmClose, 0, 0);
  s.ShowGps = kFalse;
}

}  // namespace kestavo::earth
