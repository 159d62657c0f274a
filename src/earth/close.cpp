#include "earth/close.h"

#include <utility>

#include "core/log.h"
#include "earth/clipboard_text.h"
#include "earth/embed.h"
#include "earth/ui_actions.h"
#include "earth/earth_sends.h"

namespace kestavo::earth {

bool BeginClose(SharedState& state) {
  return std::exchange(state.ClosingEarth, kTrue) == kFalse;
}

void CloseGoogleEarth(Context& ctx) {
  WindowManager& windows = ctx.platform.windows;
  SharedState& s = ctx.state;

  // The cut below replaces the clipboard's content; the watchdog restores it. A
  // clipboard that cannot be read is neither cut into nor written back.
  const std::optional<std::string> saved = ReadClipboardText(ctx.platform.clipboard);
  s.SavedClipboard = saved.value_or("");
  s.ClipboardSaved = ToFlag(saved.has_value());
  if (!saved) WriteLog(ctx.platform.files, kLogClipboardBusy);

  const Hwnd main = s.EarthMainWindow;
  EarthSends sends(ctx, "close");
  LookUpPlacesViewport(windows, s);
  if (s.PlacesViewportWindow != 0) {
    // End selects the last entry, the network link; Ctrl+X cuts it. A hung Google
    // Earth keeps the link; the close goes on regardless.
    Key(sends, s.PlacesViewportWindow, kVkEnd);
    if (saved) {
      HeldControlKey control(windows);
      Key(sends, s.PlacesViewportWindow, kVkX);
    }
  } else {
    // Nothing to cut: ask whether Google Earth answers at all.
    sends.send(main, kWmNull, 0, 0);
  }

  // Showing, re-parenting, restyling and placing another program's window wait for
  // that program's thread, without any bound. A Google Earth that did not answer is
  // left where it is and only asked to close; it goes with its process.
  if (sends.skipped() > 0) {
    windows.post_message(main, kWmClose, 0, 0);
    s.ShowGps = kFalse;
    return;
  }
  windows.show_window(main, kSwHide);
  windows.set_parent(main, 0);
  // The frame comes back in the reverse order of the embedding.
  SetWindowStyleBits(windows, main, kWsDlgFrame, true);
  SetWindowStyleBits(windows, main, kWsThickFrame, true);
  const Rect& r = s.EarthWindowRect;
  windows.set_window_pos(main, 0, r.left, r.top, r.width(), r.height(), 0);
  windows.post_message(main, kWmClose, 0, 0);
  s.ShowGps = kFalse;
}

}  // namespace kestavo::earth
