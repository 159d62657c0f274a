// The camera hold's commands: ge_zoomhold;SECONDS (both directions),
// ge_zoomouthold;SECONDS, ge_zoominhold;SECONDS and ge_headinghold;SPEED put a new
// setting in force while Kestavo runs (until the next start reads Kestavo.ini).
// The argument is read by the leading-number rule; without one the setting stays;
// a value out of range gives one log line and off.
#include "camera/camera_hold.h"
#include "camera/camera_settings.h"
#include "core/log.h"
#include "extension/commands.h"

namespace kestavo::commands {
namespace {

using camera::CameraSetting;

void PutInForce(CameraHold& hold, CameraSetting setting, double value) {
  switch (setting) {
    case CameraSetting::kZoomHold:
      camera::SetZoomHold(hold, value, value);
      break;
    case CameraSetting::kZoomOutHold:
      camera::SetZoomHold(hold, value, hold.ZoomInHoldSeconds);
      break;
    case CameraSetting::kZoomInHold:
      camera::SetZoomHold(hold, hold.ZoomOutHoldSeconds, value);
      break;
    case CameraSetting::kHeadingHold:
      camera::SetHeadingHold(hold, value);
      break;
  }
}

void SetHold(Command& c, CameraSetting setting) {
  CameraHold& hold = c.ctx.state.Camera;
  c.steps.run([&] {
    const double value = c.number_arg(1);
    if (camera::ValidCameraValue(setting, value)) {
      PutInForce(hold, setting, value);
      return;
    }
    PutInForce(hold, setting, 0);
    WriteLog(c.ctx.platform.files, camera::BadCameraValueLine(c.word, c.arg(1), setting));
  });
}

}  // namespace

void GeZoomHold(Command& c) { SetHold(c, CameraSetting::kZoomHold); }

void GeZoomOutHold(Command& c) { SetHold(c, CameraSetting::kZoomOutHold); }

void GeZoomInHold(Command& c) { SetHold(c, CameraSetting::kZoomInHold); }

void GeHeadingHold(Command& c) { SetHold(c, CameraSetting::kHeadingHold); }

std::span<const CommandEntry> CameraCommandTable() {
  static constexpr CommandEntry kCameraTable[] = {
      {"ge_zoomhold", 2, GeZoomHold},
      {"ge_zoomouthold", 2, GeZoomOutHold},
      {"ge_zoominhold", 2, GeZoomInHold},
      {"ge_headinghold", 2, GeHeadingHold},
  };
  return kCameraTable;
}

}  // namespace kestavo::commands
