// The camera hold's commands: ge_zoomhold;SECONDS and ge_headinghold;SPEED put a new
// setting in force while Kestavo runs (until the next start reads Kestavo.ini).
// The argument is read by the leading-number rule; without one the setting stays;
// a value out of range gives one log line and off.
#include "camera/camera_hold.h"
#include "camera/camera_settings.h"
#include "core/log.h"
#include "extension/commands.h"

namespace kestavo::commands {
namespace {

void SetHold(Command& c, bool zoom) {
  CameraHold& hold = c.ctx.state.Camera;
  c.steps.run([&] {
    const double value = c.number_arg(1);
    if (zoom ? camera::ValidZoomHold(value) : camera::ValidHeadingHold(value)) {
      zoom ? camera::SetZoomHold(hold, value) : camera::SetHeadingHold(hold, value);
      return;
    }
    zoom ? camera::SetZoomHold(hold, 0) : camera::SetHeadingHold(hold, 0);
    WriteLog(c.ctx.platform.files, camera::BadCameraValueLine(c.word, c.arg(1), zoom));
  });
}

}  // namespace

void GeZoomHold(Command& c) { SetHold(c, true); }

void GeHeadingHold(Command& c) { SetHold(c, false); }

std::span<const CommandEntry> CameraCommandTable() {
  static constexpr CommandEntry kCameraTable[] = {
      {"ge_zoomhold", 2, GeZoomHold},
      {"ge_headinghold", 2, GeHeadingHold},
  };
  return kCameraTable;
}

}  // namespace kestavo::commands
