// Start-up and shutdown of the extension object.
#include <gtest/gtest.h>

#include "sim_apps/host_objects.h"
#include "sim_apps/rig.h"
#include "timers/watchdog.h"
#include "unit/extension/road_fixture.h"

namespace kestavo {
namespace {

// Follows the extension object from Class_Initialize to Class_Terminate: what start-up logs and
// resets, and how long release waits for Google Earth to go. Waits are measured as differences of
// the simulated clock's elapsed_ms, so the bounds do not depend on the speed of the machine.
class LifecycleTest : public RoadTest {};

TEST_F(LifecycleTest, CleanStartLogsItsAccountWithCleanErrorLines) {
  desktop.files().put(std::string(kFolder) + "\\Zooms.ini", "// town\r\n0=300\r\n30=600\r\n50=900\r\n");
  extension.Class_Initialize();
  const std::string log = Log();
  // rfind with position 0 can match at the very start alone, so this is a test for a prefix. The
  // comment line in Zooms.ini takes no index: 0=300 becomes zooms(0).
  EXPECT_EQ(log.rfind("\r\nInitialize 2024-06-01 12:00:00\r\nerr=0 \r\nisunits=True\r\nerr=0 \r\n"
                      "zooms(0)=0,300\r\nzooms(1)=30,600\r\nzooms(2)=50,900\r\nerr=0 \r\n"
                      "load of frmtimers\r\n",
                      0),
            0u)
      << log;
  EXPECT_TRUE(log.ends_with("opened gps\r\nerr=0 \r\nAfter Load: err=0 \r\n")) << log;
  EXPECT_EQ(state.Tilt, 45);
  EXPECT_EQ(state.Darkness, 0);
  EXPECT_EQ(state.NightDarkness, 100);
  EXPECT_TRUE(timer_form.loaded);
}

TEST_F(LifecycleTest, UnitsFromTheHostsAnswer) {
  struct Row {
    const char* name;
    Value answer;
    Flag before;
    Flag after;
  };
  // The row "metric" starts from kTrue so that a kept value can be told from an answer read as
  // False.
  const Row rows[] = {
      {"true", Value(true), kFalse, kTrue},        {"number 1", Value(std::int16_t{1}), kFalse, kTrue},
      {"number 0", Value(std::int32_t{0}), kTrue, kFalse}, {"text True", Value("True"), kFalse, kTrue},
      {"text -1", Value("-1"), kFalse, kTrue},     {"text False", Value("false"), kTrue, kFalse},
      {"text metric", Value("metric"), kTrue, kTrue},  // no flag: keeps its value
      {"null", Value::null(), kFalse, kFalse},
  };
  for (const Row& row : rows) {
    // Each row gets its own desktop and log, and the answer is in place before Class_Initialize
    // asks for it.
    sim::Rig rig;
    sim::Desktop& d = rig.desktop;
    SharedState& s = rig.state;
    s.MetricUnits = row.before;
    Context& c = rig.context;
    sim::InstallSdk(d.automation())->answer("=$ISUNITS$", row.answer);
    DVExtension e(c);
    e.Class_Initialize();
    EXPECT_EQ(s.MetricUnits, row.after) << row.name;
    const std::string log = d.files().contents(kLogPath).value_or("");
    // A failing answer is forgotten, not reported.
    EXPECT_NE(log.find(std::string("isunits=") + (row.after ? "True" : "False") + "\r\nerr=0 \r\n"),
              std::string::npos)
        << row.name << "\n" << log;
  }
}

// With the SDK unregistered its object cannot be created; the units fall back to False and the
// error is cleared before the next err line is written.
TEST_F(LifecycleTest, WithoutTheSdkUnitsAreFalseAndNoErrorShows) {
  desktop.automation().unregister("Drivolan.SDK");
  extension.Class_Initialize();
  EXPECT_EQ(state.MetricUnits, kFalse);
  EXPECT_TRUE(Has(Log(), "isunits=False\r\nerr=0 \r\n"));
}

TEST_F(LifecycleTest, ReleaseWhenGoogleEarthIsGoneEndsAtTheFirstTick) {
  extension.Class_Initialize();
  const auto start = desktop.clock().elapsed_ms();
  extension.Class_Terminate();
  // With no Google Earth to wait for, release ends far below its limit of five seconds.
  EXPECT_LT(desktop.clock().elapsed_ms() - start, 300);
  EXPECT_TRUE(Log().ends_with("being unloaded\r\nerr=0 \r\nclosed GE\r\nerr=0 \r\n"
                              "unloaded timers (END)\r\nerr=0 \r\n"));
  EXPECT_FALSE(timer_form.loaded);
  EXPECT_EQ(extension.GpsSuspended, kFalse);
}

TEST_F(LifecycleTest, ReleaseGivesUpAfterFiveSecondsWhenGoogleEarthStays) {
  earth.options().ignore_close = true;
  StartAndEmbed();
  const auto start = desktop.clock().elapsed_ms();
  extension.Class_Terminate();
  const auto waited = desktop.clock().elapsed_ms() - start;
  // The 200 ms above the limit leave room for the timer tick that ends the wait.
  EXPECT_GE(waited, 5000);
  EXPECT_LE(waited, 5200);
  // The line is logged even though Google Earth ignored the close, so it does not prove that the
  // window is gone.
  EXPECT_TRUE(Has(Log(), "closed GE"));
  EXPECT_FALSE(desktop.clock().form_exists());
  EXPECT_FALSE(desktop.windows().key_down(kVkControl));
}

TEST_F(LifecycleTest, ReleaseDoesNotWaitForAFormThatIsGone) {
  // As when the thread that made the form has ended: its window went with it, and
  // no tick could end the wait.
  earth.options().ignore_close = true;
  StartAndEmbed();
  // This has to follow StartAndEmbed, which brings up the form whose window is destroyed here.
  desktop.windows().destroy(desktop.clock().form_window());
  const auto start = desktop.clock().elapsed_ms();
  extension.Class_Terminate();
  EXPECT_LE(desktop.clock().elapsed_ms() - start, 200);
  EXPECT_TRUE(Has(Log(), "unloaded timers (END)"));
  EXPECT_FALSE(timer_form.loaded);
}

TEST_F(LifecycleTest, AWaitAcrossMidnightRestartsItsFiveSeconds) {
  earth.options().ignore_close = true;
  StartAndEmbed();
  // Set after the start so that midnight falls inside the wait, and before elapsed_ms is read so
  // that the change of time is not measured.
  desktop.clock().set_local_time({.year = 2024, .month = 6, .day = 1, .hour = 23, .minute = 59,
                                  .second = 58});
  const auto start = desktop.clock().elapsed_ms();
  extension.Class_Terminate();
  const auto waited = desktop.clock().elapsed_ms() - start;
  EXPECT_GE(waited, 7000);  // two seconds to midnight, then five more
  EXPECT_LE(waited, 7300);
}

TEST_F(LifecycleTest, UnwritableLogAtReleaseStillStopsTheTimersAndReports) {
  extension.Class_Initialize();
  // Locked after start-up, so the failure belongs to the release. It reaches the caller, but the
  // timer form is unloaded first; a form left behind would go on ticking.
  desktop.files().lock(kLogPath);
  EXPECT_THROW(extension.Class_Terminate(), Failure);
  EXPECT_FALSE(timer_form.loaded);
  EXPECT_FALSE(desktop.clock().form_exists());
}

// Both objects work on the same context, so the second finds the first one's state. The tilt of 70
// differs from the start-up value of 45, which makes the reset visible.
TEST_F(LifecycleTest, ANewObjectFindsWhatTheLastOneLeft) {
  extension.Class_Initialize();
  Run("ge_settilt;70");
  state.ShowGps = kTrue;
  extension.Class_Terminate();
  DVExtension next(context);
  next.Class_Initialize();
  EXPECT_EQ(state.Tilt, 45);         // reset by the start-up
  EXPECT_EQ(state.ShowGps, kFalse);  // the close switched it off, nothing resets it
  // The first release unloaded the form, so it is the second object's start-up that loaded it
  // again.
  EXPECT_TRUE(timer_form.loaded);
  next.Class_Terminate();
}

}  // namespace
}  // namespace kestavo
