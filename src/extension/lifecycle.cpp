// Start-up and shutdown of the extension object.
#include <exception>

#include "camera/camera_settings.h"
#include "camera/zoom_table.h"
#include "core/log.h"
#include "core/numbers.h"
#include "core/steps.h"
#include "core/values.h"
#include "earth/close.h"
#include "extension/dv_extension.h"
#include "timers/timer_form.h"

namespace kestavo {

namespace {

inline constexpr const char* kSdkProgId = "Drivolan.SDK";
inline constexpr const char* kUnitsQuery = "=$ISUNITS$";
inline constexpr std::int16_t kStartTilt = 45;
inline constexpr std::int16_t kStartDarkness = 0;
inline constexpr std::int16_t kStartNightDarkness = 100;
inline constexpr double kCloseWaitSeconds = 5.0;
inline constexpr std::uint32_t kCloseWaitSleep = 100;  // ms

}  // namespace

void DVExtension::Class_Initialize() {
  Platform& p = context_.platform;
  SharedState& s = context_.state;
  Steps steps;
  auto log = [&](const std::string& text) { steps.run([&] { WriteLog(p.files, text); }); };

  GpsSuspended = kFalse;
  std::string now;
  steps.run([&] { now = p.clock.now_text(); });
  log("\r\nInitialize " + now);
  log(steps.error_line());

  // The host's unit system. Without an SDK object, or with an answer that is no
  // flag, MetricUnits keeps its value; neither failure is reported.
  {
    ObjectRef sdk;
    steps.run([&] { sdk = p.automation.create(kSdkProgId); });
    steps.run([&] {
      if (!sdk) throw Failure(kErrObjectNotSet);
      s.MetricUnits = FlagOf(sdk->call("getinfo", {Value(kUnitsQuery)}), p.locale);
    });
    steps.clear();
  }
  log(std::string("isunits=") + (s.MetricUnits ? "True" : "False"));
  log(steps.error_line());

  s.Tilt = kStartTilt;
  s.Darkness = kStartDarkness;
  s.NightDarkness = kStartNightDarkness;
  camera::LoadZoomTable(context_, "Zooms.ini");
  for (std::size_t i = 0; i < s.ZoomTable.size(); ++i) {
    const ZoomRow& row = s.ZoomTable[i];
    log("zooms(" + std::to_string(i) + ")=" + DecimalText(row[0]) + "," + DecimalText(row[1]));
  }
  log(steps.error_line());

  steps.run([&] { LoadTimerForm(context_); });
  log("After Load: " + steps.error_line());
  // The camera hold's settings; a bad value has its own log line.
  camera::LoadCameraSettings(context_);
}

void DVExtension::Class_Terminate() {
  Platform& p = context_.platform;
  SharedState& s = context_.state;
  // Every step runs even when an earlier one failed: a timer form left loaded would
  // tick into a module that the host is about to unload. The first failure still
  // goes to the host once shutdown is complete. The log's error lines are those of
  // no failure (a fresh Steps' line) whatever happened: shutdown's failures go to the
  // host, not into those lines.
  std::exception_ptr first_failure;
  auto step = [&](auto&& body) {
    try {
      body();
    } catch (...) {
      if (!first_failure) first_failure = std::current_exception();
    }
  };
  const std::string clean_error_line = Steps().error_line();
  auto log = [&](const char* text) { step([&] { WriteLog(p.files, text); }); };

  log("being unloaded");
  log(clean_error_line.c_str());
  if (earth::BeginClose(s)) step([&] { earth::CloseGoogleEarth(context_); });
  GpsSuspended = kFalse;

  // Let ticks run so that the watchdog can see Google Earth gone; at most five
  // seconds, restarted when the clock passes midnight. Without a form that ticks on
  // this thread (it went with the thread that made it) nothing would end the wait.
  step([&] {
    double start = p.clock.seconds_since_midnight();
    while (s.ClosingEarth && p.timers.form_ticks_here() &&
           p.clock.seconds_since_midnight() - start < kCloseWaitSeconds) {
      p.clock.sleep(kCloseWaitSleep);
      p.clock.pump_messages();
      const double now = p.clock.seconds_since_midnight();
      if (now < start) start = now;
    }
  });

  log("closed GE");
  log(clean_error_line.c_str());
  step([&] { UnloadTimerForm(context_); });
  log("unloaded timers (END)");
  log(clean_error_line.c_str());
  if (first_failure) std::rethrow_exception(first_failure);
}

}  // namespace kestavo
