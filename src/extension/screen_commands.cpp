// Screen commands: bringing Google Earth into the host's screen and out again.
#include <optional>

#include "core/ascii_case.h"
#include "core/numbers.h"
#include "core/values.h"
#include "earth/close.h"
#include "earth/launch.h"
#include "earth/ui_actions.h"
#include "extension/commands.h"
#include "extension/dv_extension.h"
#include "kml/gps_kml.h"

namespace kestavo::commands {

namespace {

// The host command that loads Kestavo's skin and then sends GE_EMBED.
inline constexpr const char* kLoadSkinCommand = "LOAD;KESTAVO.SKIN||GE_EMBED";
inline constexpr const char* kExitCommand = "EXIT";
inline constexpr const char* kOwnSkin = "kestavo.skin";
inline constexpr int kPictureBox = 5;  // the host's picture box that shows Google Earth

// The host leaves Kestavo's screen: the GPS display goes off until ge_embed.
void SuspendGps(Command& c) {
  SharedState& s = c.ctx.state;
  if (s.ShowGps != kFalse) {
    c.extension.GpsSuspended = kTrue;
    s.ShowGps = kFalse;
    c.steps.run([&] { earth::PerformEarthAction(c.ctx, earth::EarthAction::GpsLinkInPlaces); });
  }
}

ObjectRef Picture(Command& c) {
  if (!c.frm) throw Failure(kErrObjectNotSet);
  ObjectRef picture = c.frm->call("pic", {Value(static_cast<std::int16_t>(kPictureBox))}).object();
  if (!picture) throw Failure(kErrObjectNotSet);
  return picture;
}

}  // namespace

void GeStart(Command& c) {
  SharedState& s = c.ctx.state;
  if (s.EarthRunning == kFalse) {
    if (c.has_arg(1)) c.steps.run([&] { s.Tilt = c.int16_arg(1); });
    if (c.has_arg(2)) c.steps.run([&] { s.NightDarkness = c.int16_arg(2); });
    s.ShowGps = kTrue;
    kml::WriteGpsKml(c.ctx, "Mode");
    if (c.steps.test([&] { return kml::ReadFixValid(c.ctx); })) {
      kml::WriteGpsKml(c.ctx, "GPS");
    }
    earth::StartGoogleEarth(c.ctx);
  }
  // Whether or not Google Earth was running, the host is asked to show Kestavo's skin.
  c.CMD = kLoadSkinCommand;
}

void GeClose(Command& c) {
  if (earth::BeginClose(c.ctx.state)) c.steps.run([&] { earth::CloseGoogleEarth(c.ctx); });
  c.extension.GpsSuspended = kFalse;
  c.CMD = kExitCommand;
}

void GeEmbed(Command& c) {
  SharedState& s = c.ctx.state;
  WindowManager& w = c.ctx.platform.windows;
  const bool has_app_window = c.steps.test([&] {
    if (!c.frm) throw Failure(kErrObjectNotSet);
    return !TextOf(c.frm->get("appwindow"), c.ctx.platform.locale).empty();
  });
  if (!has_app_window) return;

  if (c.extension.GpsSuspended != kFalse) {
    s.ShowGps = kTrue;
    c.steps.run([&] { earth::PerformEarthAction(c.ctx, earth::EarthAction::GpsLinkInPlaces); });
    c.extension.GpsSuspended = kFalse;
  }
  std::optional<Hwnd> target;
  c.steps.run([&] {
    const Value hwnd = Picture(c)->get("hwnd");
    target = ToInt32(NumberOf(hwnd, c.ctx.platform.locale));
  });
  if (target) {
    // A Google Earth already embedded moves into the new picture box.
    if (s.HostPictureWindow != 0 && s.HostPictureWindow != *target) {
      w.set_parent(s.EarthMainWindow, *target);
    }
    s.HostPictureWindow = *target;
  }
  c.steps.run([&] { Picture(c)->put("Visible", Value(true)); });
  if (s.HostPictureWindow != 0) w.get_window_rect(s.HostPictureWindow, s.HostPictureRect);
}

void Exit(Command& c) { SuspendGps(c); }

void Leave(Command& c) {
  if (c.word == "load" && c.steps.test([&] { return LowerAscii(c.arg(1)) == kOwnSkin; })) return;
  SuspendGps(c);
}

}  // namespace kestavo::commands
