#include "timers/timer_form.h"

#include <optional>
#include <string>
#include <utility>

#include "camera/camera_hold.h"
#include "core/log.h"
#include "core/steps.h"
#include "earth/registry_reader.h"
#include "earth/surface.h"
#include "kml/gps_kml.h"
#include "kml/startup_files.h"
#include "timers/watchdog.h"

namespace kestavo {

namespace {

inline constexpr const char* kGpsProgId = "Drivolan.GPS";

// A getter of the GPS object that raises would raise at every tick, four times a
// second: one line for the run, none again until a tick in which no getter raises.
void LogGpsReads(Context& ctx, const std::optional<kml::MemberFailure>& raised) {
  TimerForm& form = ctx.form;
  const bool starts = raised && !form.GpsReadsFailing;
  form.GpsReadsFailing = raised.has_value();
  if (!starts) return;
  Steps().run([&] {
    WriteLog(ctx.platform.files, "GPS object: reading " + raised->member + " raised err=" +
                                     std::to_string(raised->number) + " " + raised->description +
                                     "; logged once until a tick in which no getter raises");
  });
}

}  // namespace

void LoadTimerForm(Context& ctx) {
  TimerForm& form = ctx.form;
  if (form.loaded) return;
  Timers& timers = ctx.platform.timers;
  try {
    timers.create_form(kTimerFormCaption);
    // The handlers reach the platform and the record through the context, which
    // outlives the form: it is unloaded before the extension goes.
    // What no step of a GPS tick expects ends that tick here rather than in the
    // system's timer dispatch (the watchdog guards its tick itself).
    form.TimerGPS = timers.add(kGpsTimerInterval, [ctx]() mutable {
      Steps().run([&] { TimerGPS_Timer(ctx); });
    });
    form.TimerGE = timers.add(kGeTimerInterval, [ctx]() mutable { TimerGE_Timer(ctx); });
  } catch (const Failure&) {
    // No window, no timers: the form stays unloaded and the next object tries again.
    try {
      timers.destroy_form();
    } catch (const Failure&) {
    }
    return;
  }
  form.loaded = true;
  Form_Load(ctx);
}

void UnloadTimerForm(Context& ctx) {
  TimerForm& form = ctx.form;
  if (!form.loaded) return;
  form.loaded = false;
  form.TimerGPS = -1;
  form.TimerGE = -1;
  ctx.platform.timers.destroy_form();
}

void Form_Load(Context& ctx) {
  SharedState& s = ctx.state;
  Steps steps;
  auto log = [&](const std::string& text) {
    steps.run([&] { WriteLog(ctx.platform.files, text); });
  };
  auto milestone = [&](const char* text) {
    log(text);
    log(steps.error_line());
  };

  milestone("load of frmtimers");
  s.EarthWindowTitle = earth::kMainTitle;
  s.ClosingEarth = kFalse;
  s.EarthRunning = kFalse;
  kml::ReadTemplates(ctx, steps);
  milestone("Loaded inis");
  std::string kml_folder;
  steps.run([&] {
    kml_folder = earth::ReadRegistryString(ctx.platform.registry, earth::kSettingsRoot,
                                           earth::kSettingsKey, earth::kKmlPathValue);
  });
  kml::UpdateMyPlaces(ctx, steps, kml_folder, [&] { milestone("loaded myplaces"); });
  milestone("checked myplaces");
  kml::WriteNetFile(ctx, steps);
  milestone("made net file");
  s.GpsSource = nullptr;
  steps.run([&] { s.GpsSource = ctx.platform.automation.create(kGpsProgId); });
  steps.run([&] { ctx.platform.timers.set_enabled(ctx.form.TimerGPS, true); });
  steps.run([&] { ctx.platform.timers.set_enabled(ctx.form.TimerGE, true); });
  milestone("opened gps");
}

void TimerGPS_Timer(Context& ctx) {
  SharedState& s = ctx.state;
  if (!s.GpsSource || !s.EarthRunning) return;
  std::optional<kml::MemberFailure> raised;
  if (!kml::FixValidForTick(ctx, raised)) {
    camera::CameraFixLost(s.Camera);
    return;
  }
  kml::MemberFailure write_raised;
  kml::WriteGpsKml(ctx, "GPS", &write_raised);
  if (!raised && !write_raised.member.empty()) raised = std::move(write_raised);
  LogGpsReads(ctx, raised);
}

}  // namespace kestavo
