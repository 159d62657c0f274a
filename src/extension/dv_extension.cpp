#include "extension/dv_extension.h"

#include "core/log.h"
#include "core/numbers.h"
#include "core/text.h"
#include "core/values.h"
#include "earth/window_calls.h"
#include "extension/dispatcher.h"
#include "kml/camera_hold.h"

namespace kestavo {

namespace {

// The host's GPS object reports a valid fix. No object, a null or unreadable `valid`,
// or one that is no flag, is no fix: a lamp answers, it does not fail.
bool HasValidFix(const Context& ctx) {
  if (!ctx.state.GpsSource) return false;
  try {
    const Value valid = ctx.state.GpsSource->get("valid");
    return !valid.is_null() && FlagOf(valid, ctx.platform.locale) != kFalse;
  } catch (const Failure&) {
    return false;
  }
}

}  // namespace

DVExtension::DVExtension(Context context) : context_(context) {}

std::int16_t DVExtension::ProcessCommand(std::string& CMD, const ObjectRef& frm) {
  if (CMD.empty()) return 0;

  // Outside the error rule: without a log entry or a form the command is not run and
  // the failure goes back to the host.
  if (!frm) throw Failure(kErrObjectNotSet);
  WriteLog(context_.platform.files,
           "PC: " + CMD + " : " + TextOf(frm->get("Tag"), context_.platform.locale));

  Command command{context_, *this, CMD, frm, SplitFields(CMD), {}, 2, {}};
  command.word = LowerAscii(command.fields[0]);
  const CommandEntry* entry = FindCommand(command.word);
  if (!entry) return 0;
  command.result = entry->result;
  // A hung Google Earth costs the whole command one bounded wait.
  earth::EarthSends sends(context_, command.word);
  // The handler guards its raising steps one by one; this guard is for what no step
  // expects, which must not reach the host.
  command.steps.run([&] { entry->handler(command); });
  return command.result;
}

std::string DVExtension::ReturnLabel(const std::string& LBL, const std::string& /*FMT*/) const {
  const std::string name = LowerAscii(LBL);
  if (name == "ge_tilt") return DecimalText(context_.state.Tilt);
  if (name == "ge_darkness") return DecimalText(context_.state.Darkness);
  if (name == "ge_zoomhold") return kml::CameraSettingText(context_.state.Camera.ZoomHoldSeconds);
  if (name == "ge_headinghold")
    return kml::CameraSettingText(context_.state.Camera.HeadingHoldSpeed);
  return "";
}

std::string DVExtension::ReturnIndicator(const std::string& IND) const {
  const std::string name = LowerAscii(IND);
  if (name == "ge_showgps") return context_.state.ShowGps ? "True" : "False";
  if (name == "ge_running") return context_.state.EarthRunning ? "True" : "False";
  if (name == "ge_gpsfix") return HasValidFix(context_) ? "True" : "False";
  return "False";
}

}  // namespace kestavo
