#include "extension/labels.h"

#include <array>

#include "camera/camera_hold.h"
#include "core/numbers.h"
#include "kml/gps_kml.h"

namespace kestavo {
namespace {

std::string FlagText(bool flag) { return flag ? "True" : "False"; }

constexpr std::array kLabels = {
    NamedAnswer{"ge_tilt", [](const Context& c) { return DecimalText(c.state.Tilt); }},
    NamedAnswer{"ge_darkness", [](const Context& c) { return DecimalText(c.state.Darkness); }},
    // The camera hold's settings in force.
    // ge_zoomhold: the one time of both directions, or "out/in" when they differ.
    NamedAnswer{"ge_zoomhold",
                [](const Context& c) {
                  const CameraHold& h = c.state.Camera;
                  std::string text = camera::CameraSettingText(h.ZoomOutHoldSeconds);
                  if (h.ZoomInHoldSeconds != h.ZoomOutHoldSeconds)
                    text += "/" + camera::CameraSettingText(h.ZoomInHoldSeconds);
                  return text;
                }},
    NamedAnswer{"ge_zoomouthold",
                [](const Context& c) {
                  return camera::CameraSettingText(c.state.Camera.ZoomOutHoldSeconds);
                }},
    NamedAnswer{"ge_zoominhold",
                [](const Context& c) {
                  return camera::CameraSettingText(c.state.Camera.ZoomInHoldSeconds);
                }},
    NamedAnswer{"ge_headinghold",
                [](const Context& c) {
                  return camera::CameraSettingText(c.state.Camera.HeadingHoldSpeed);
                }},
};

constexpr std::array kIndicators = {
    NamedAnswer{"ge_showgps", [](const Context& c) { return FlagText(c.state.ShowGps != kFalse); }},
    NamedAnswer{"ge_running",
                [](const Context& c) { return FlagText(c.state.EarthRunning != kFalse); }},
    NamedAnswer{"ge_gpsfix", [](const Context& c) { return FlagText(kml::FixValidForLamp(c)); }},
    // A route from ge_getdirections is in the search panel of a running Google Earth:
    // the tour commands have something to play. RouteShown alone outlives a Google
    // Earth that closed or ended (the next start clears it).
    NamedAnswer{"ge_route",
                [](const Context& c) {
                  return FlagText(c.state.RouteShown != kFalse && c.state.EarthRunning != kFalse);
                }},
};

}  // namespace

std::span<const NamedAnswer> LabelTable() { return kLabels; }

std::span<const NamedAnswer> IndicatorTable() { return kIndicators; }

const NamedAnswer* FindAnswer(std::span<const NamedAnswer> table, std::string_view lower_name) {
  for (const NamedAnswer& entry : table) {
    if (lower_name == entry.name) return &entry;
  }
  return nullptr;
}

}  // namespace kestavo
