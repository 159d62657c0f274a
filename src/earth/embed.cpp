#include "earth/embed.h"

#include <string>

#include "core/log.h"
#include "core/numbers.h"
#include "earth/surface.h"
#include "earth/earth_sends.h"

namespace kestavo::earth {

void SetWindowStyleBits(WindowManager& windows, Hwnd window, std::uint32_t style_bits,
                        bool set_bits) {
  const auto style = static_cast<std::uint32_t>(windows.get_window_long(window, kGwlStyle));
  // Other bits stay as they are: clearing 0x00040000 in 0x00CF0000 gives 0x00CB0000. The work is
  // done unsigned because the style word's top bit makes the signed value negative.
  const std::uint32_t changed = set_bits ? (style | style_bits) : (style & ~style_bits);
  windows.set_window_long(window, kGwlStyle, static_cast<std::int32_t>(changed));
}

namespace {

// The nine steps that put Google Earth into the picture box, in this order.
void Embed(WindowManager& windows, SharedState& s, Hwnd render) {
  s.EarthRenderWindow = render;
  windows.get_window_rect(s.EarthMainWindow, s.EarthWindowRect);
  SetWindowStyleBits(windows, s.EarthMainWindow, kWsThickFrame, false);
  SetWindowStyleBits(windows, s.EarthMainWindow, kWsDlgFrame, false);
  windows.set_parent(s.EarthMainWindow, s.HostPictureWindow);
  windows.get_window_rect(s.HostPictureWindow, s.HostPictureRect);
  const int w = s.HostPictureRect.width();
  const int h = s.HostPictureRect.height();
  windows.set_window_pos(s.EarthMainWindow, 0, 0, 0, w, h, kSwpNoActivate);
  windows.set_parent(s.EarthRenderWindow, s.EarthMainWindow);
  windows.set_window_pos(s.EarthRenderWindow, 0, 0, 0, w, h, kSwpNoActivate);
}

void FindSearchPanelWidgets(WindowManager& windows, SharedState& s) {
  Hwnd panel = LookupPath(windows, s.LeftPanelWindow, kSearchPanelPath);
  panel = Lookup(windows, panel, kSearchTabWidget);
  s.SearchTabWindow = Lookup(windows, panel, kTabControl);
  const Hwnd pages = Lookup(windows, panel, kTabPages);

  const Hwnd fly = LookupPath(windows, pages, kFlyFramePath);
  s.FlyToGoButton = Lookup(windows, fly, kFlyGoButton);
  s.FlyToEditWindow = LookupPath(windows, fly, kFlyEditPath);

  const Hwnd dir = LookupPath(windows, pages, kDirFramePath);
  s.DirGoButton = Lookup(windows, dir, kDirGoButton);
  s.DirFromEditWindow = LookupPath(windows, dir, kDirFromEditPath);
  s.DirToEditWindow = LookupPath(windows, dir, kDirToEditPath);
}

}  // namespace

bool EmbedGoogleEarth(Context& ctx) {
  WindowManager& windows = ctx.platform.windows;
  SharedState& s = ctx.state;
  if (s.EarthMainWindow == 0) return false;

  const Hwnd splitter = LookupPath(windows, s.EarthMainWindow, kSplitterPath);
  const Hwnd left_panel = Lookup(windows, splitter, kLeftPanelVSplitter);
  const Hwnd frame = LookupPath(windows, splitter, kCentreFramePath);
  const Hwnd render = Lookup(windows, frame, kRenderWindow);
  const Hwnd toolbar = Lookup(windows, frame, kToolbarFrame);
  const Hwnd navigation_panel = Lookup(windows, frame, kNavigationPanel);

  // A Google Earth that ends while these lookups run loses its widgets between two of
  // them, and what was missing says nothing about its layout: taken for generation 3,
  // it would stop the watchdog for good. What the lookups found counts only if the
  // main window is still there after the last one; otherwise nothing of it is kept.
  // A window that goes after this check goes while being embedded, and the watchdog
  // sees its render window gone in the same tick.
  //
  // A closing Google Earth's windows go inside one call on its own thread, the
  // children first and the main window last (as DestroyWindow takes them), and that
  // thread answers no message meanwhile. So before a missing toolbar frame is believed, the
  // main window is sent a message that does nothing: once Google Earth has answered
  // it, a teardown that was under way has ended, and the main window is gone with it.
  // Its answer does not matter, and one that does not come is no hang to report: a
  // window that has gone answers nothing. The wait is bounded as every send to Google
  // Earth is, and made at most once per Google Earth that stays (the watchdog stops).
  if (toolbar == 0) {
    windows.send_message_timeout(s.EarthMainWindow, kWmNull, 0, 0, kSendTimeoutMs);
  }
  if (!windows.is_window(s.EarthMainWindow)) {
    s.EarthMainWindow = 0;
    return false;
  }
  s.LeftPanelWindow = left_panel;
  s.ToolbarWindow = toolbar;
  s.NavigationPanelWindow = navigation_panel;

  s.EarthVersion = (s.ToolbarWindow != 0 && s.NavigationPanelWindow == 0) ? "4" : "3";
  if (s.EarthVersion == "3") {
    // Generation 3 is not embedded; the watchdog stops until the form loads anew.
    if (ctx.form.loaded) ctx.platform.timers.set_enabled(ctx.form.TimerGE, false);
    return false;
  }
  if (render == 0) return false;

  if (s.HostPictureWindow != 0) Embed(windows, s, render);
  FindSearchPanelWidgets(windows, s);
  WriteLog(ctx.platform.files,
           "EMbed: " + DecimalText(s.SearchTabWindow) + "," + DecimalText(s.FlyToGoButton) + "," +
               DecimalText(s.FlyToEditWindow) + "," + DecimalText(s.DirGoButton) + "," +
               DecimalText(s.DirFromEditWindow) + "," + DecimalText(s.DirToEditWindow));
  return true;
}

}  // namespace kestavo::earth
