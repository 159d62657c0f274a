// Navigation and display commands: fly-to, directions, tours, the GPS display, tilt,
// road, day and night modes, darkness and zoom tables.
#include "camera/camera_hold.h"
#include "camera/zoom_table.h"
#include "core/ascii_case.h"
#include "core/log.h"
#include "core/numbers.h"
#include "core/values.h"
#include "earth/ui_actions.h"
#include "extension/commands.h"
#include "kml/gps_kml.h"

namespace kestavo::commands {

namespace {

using earth::EarthAction;

inline constexpr const char* kGpsPosition = "gps position";
inline constexpr std::int16_t kMinTilt = 0;
inline constexpr std::int16_t kMaxTilt = 80;
inline constexpr std::int16_t kMinDarkness = 0;
inline constexpr std::int16_t kMaxDarkness = 255;
inline constexpr const char* kTownZooms = "Zooms.ini";
inline constexpr const char* kRoadZooms = "RoadZooms.ini";

bool IsGpsPosition(Command& c, std::size_t k) {
  return c.steps.test([&] { return LowerAscii(c.arg(k)) == kGpsPosition; });
}

void GpsOff(Command& c) {
  SharedState& s = c.ctx.state;
  if (s.ShowGps != kFalse) {
    s.ShowGps = kFalse;
    c.steps.run([&] { earth::PerformEarthAction(c.ctx, EarthAction::GpsLinkInPlaces); });
  }
}

void GpsOn(Command& c) {
  SharedState& s = c.ctx.state;
  if (s.ShowGps == kFalse) {
    s.ShowGps = kTrue;
    c.steps.run([&] { earth::PerformEarthAction(c.ctx, EarthAction::GpsLinkInPlaces); });
  }
}

void ClampTilt(SharedState& s) {
  if (s.Tilt < kMinTilt) s.Tilt = kMinTilt;
  if (s.Tilt > kMaxTilt) s.Tilt = kMaxTilt;
}

// The ending of every darkness command: clamp, then rewrite the mode file.
void DarknessEnding(Command& c) {
  SharedState& s = c.ctx.state;
  if (s.Darkness < kMinDarkness) s.Darkness = kMinDarkness;
  if (s.Darkness > kMaxDarkness) s.Darkness = kMaxDarkness;
  kml::WriteGpsKml(c.ctx, "Mode");
}

// Road and day mode remember a night darkness before overwriting it; 0 and 255 are
// never remembered.
void RememberNightDarkness(Command& c) {
  SharedState& s = c.ctx.state;
  if (s.Darkness != 0 && s.Darkness != 255) s.NightDarkness = s.Darkness;
}

// Windows' reserved device names, which name a device in every folder ("CON.ini"
// too): reading one would wait on the device. COM and LPT take a digit or a
// superscript one, two or three, judged as characters of the ANSI code page.
bool IsDeviceName(std::string_view name, Locale& locale) {
  const std::string stem = LowerAscii(name.substr(0, name.find('.')));
  for (const char* device : {"con", "prn", "aux", "nul", "conin$", "conout$"}) {
    if (stem == device) return true;
  }
  if (!stem.starts_with("com") && !stem.starts_with("lpt")) return false;
  const std::u16string number = locale.utf16_from_ansi(std::string_view(stem).substr(3));
  if (number.size() != 1) return false;
  const char16_t c = number[0];
  return (c >= u'0' && c <= u'9') || c == u'\u00B9' || c == u'\u00B2' || c == u'\u00B3';
}

// A zoom file named by a skin command must be a bare file name in the extension
// folder; anything that could reach another folder or a device counts as a missing
// file.
bool IsBareFileName(std::string_view name, Locale& locale) {
  if (name.empty() || name == "." || name == "..") return false;
  for (char ch : name) {
    if (ch == '\\' || ch == '/' || ch == ':' || ch == '\0') return false;
  }
  // Windows drops trailing dots and blanks, so "..." or "CON " would name what they
  // hide.
  if (name.back() == '.' || name.back() == ' ') return false;
  return !IsDeviceName(name, locale);
}

}  // namespace

void GeFlyTo(Command& c) {
  if (IsGpsPosition(c, 1)) {
    GpsOn(c);
    return;
  }
  c.steps.run([&] { earth::PerformEarthAction(c.ctx, EarthAction::FlyToTab); });
  c.steps.run([&] { earth::PerformEarthAction(c.ctx, EarthAction::ClearResults); });
  c.steps.run([&] { earth::TypeIntoEarthField(c.ctx, 1, c.arg(1)); });
  c.steps.run([&] { earth::PerformEarthAction(c.ctx, EarthAction::FlyToGo); });
}

void GeGetDirections(Command& c) {
  SharedState& s = c.ctx.state;
  Locale& locale = c.ctx.platform.locale;
  // "gps position" stands for the car: latitude, a blank, longitude.
  for (std::size_t k : {std::size_t{1}, std::size_t{2}}) {
    if (IsGpsPosition(c, k)) {
      c.steps.run([&] {
        if (!s.GpsSource) throw Failure(kErrObjectNotSet);
        const std::string lat = TextOf(s.GpsSource->get("Lat"), locale);
        const std::string lon = TextOf(s.GpsSource->get("Lon"), locale);
        if (!c.has_arg(k)) throw Failure(kErrSubscript);
        c.fields[k] = lat + " " + lon;
      });
    }
  }
  c.steps.run([&] { earth::PerformEarthAction(c.ctx, EarthAction::DirectionsTab); });
  c.steps.run([&] { earth::PerformEarthAction(c.ctx, EarthAction::ClearResults); });
  c.steps.run([&] { earth::TypeIntoEarthField(c.ctx, 2, c.arg(1)); });
  c.steps.run([&] { earth::TypeIntoEarthField(c.ctx, 3, c.arg(2)); });
  c.steps.run([&] { earth::PerformEarthAction(c.ctx, EarthAction::DirectionsGo); });
}

void GeClear(Command& c) {
  c.steps.run([&] { earth::PerformEarthAction(c.ctx, EarthAction::FlyToTab); });
  c.steps.run([&] { earth::PerformEarthAction(c.ctx, EarthAction::ClearResults); });
  c.steps.run([&] { earth::PerformEarthAction(c.ctx, EarthAction::DirectionsTab); });
  c.steps.run([&] { earth::PerformEarthAction(c.ctx, EarthAction::ClearResults); });
}

void GeFullTour(Command& c) {
  GpsOff(c);
  c.steps.run([&] { earth::PerformEarthAction(c.ctx, EarthAction::FullTour); });
}

void GeTurnTour(Command& c) {
  GpsOff(c);
  c.steps.run([&] { earth::PerformEarthAction(c.ctx, EarthAction::TurnTour); });
}

void GeShowRoute(Command& c) {
  GpsOff(c);
  c.steps.run([&] { earth::PerformEarthAction(c.ctx, EarthAction::ShowRoute); });
}

void GePlay(Command& c) {
  c.steps.run([&] { earth::PerformEarthAction(c.ctx, EarthAction::PlayTour); });
}

void GeStop(Command& c) {
  c.steps.run([&] { earth::PerformEarthAction(c.ctx, EarthAction::StopTour); });
}

void GeToggleGps(Command& c) {
  SharedState& s = c.ctx.state;
  s.ShowGps = NotFlag(s.ShowGps);
  c.steps.run([&] { earth::PerformEarthAction(c.ctx, EarthAction::GpsLinkInPlaces); });
}

void GeGpsOff(Command& c) { GpsOff(c); }

void GeGpsOn(Command& c) { GpsOn(c); }

void GeSetTilt(Command& c) {
  SharedState& s = c.ctx.state;
  c.steps.run([&] { s.Tilt = c.int16_arg(1); });
  ClampTilt(s);
}

void GeAddTilt(Command& c) {
  SharedState& s = c.ctx.state;
  // The sum is taken as a real number and only then rounded, half to even.
  c.steps.run([&] { s.Tilt = ToInt16(s.Tilt + c.number_arg(1)); });
  ClampTilt(s);
}

void GeRoadMode(Command& c) {
  camera::LoadZoomTable(c.ctx, kRoadZooms);
  RememberNightDarkness(c);
  c.ctx.state.Darkness = kMaxDarkness;
  DarknessEnding(c);
}

void GeDayMode(Command& c) {
  camera::LoadZoomTable(c.ctx, kTownZooms);
  RememberNightDarkness(c);
  c.ctx.state.Darkness = kMinDarkness;
  DarknessEnding(c);
}

void GeNightMode(Command& c) {
  SharedState& s = c.ctx.state;
  camera::LoadZoomTable(c.ctx, kTownZooms);
  // NightDarkness itself is not clamped; only the darkness made from it is.
  s.Darkness = s.NightDarkness;
  DarknessEnding(c);
}

void GeSetDarkness(Command& c) {
  c.steps.run([&] { c.ctx.state.Darkness = c.int16_arg(1); });
  DarknessEnding(c);
}

void GeAddDarkness(Command& c) {
  SharedState& s = c.ctx.state;
  c.steps.run([&] { s.Darkness = ToInt16(s.Darkness + c.number_arg(1)); });
  DarknessEnding(c);
}

void GeLoadZooms(Command& c) {
  if (!c.has_arg(1)) return;
  const std::string& name = c.fields[1];
  if (IsBareFileName(name, c.ctx.platform.locale)) {
    camera::LoadZoomTable(c.ctx, name);
    return;
  }
  // Not a bare file name: treated as a missing file.
  camera::ForgetZoomHold(c.ctx.state.Camera);
  c.ctx.state.ZoomTable.assign(1, camera::kDefaultZoomRow);
  c.steps.run([&] {
    WriteLog(c.ctx.platform.files, "zooms: not a file name, default zoom table: " + name);
  });
}

}  // namespace kestavo::commands
