#include "timers/timer_form.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "core/context.h"
#include "core/log.h"
#include "platform/sim/desktop.h"
#include "sim_apps/host_objects.h"
#include "sim_apps/rig.h"
#include "support/expect_lines.h"

namespace kestavo {
namespace {

class TimerFormTest : public ::testing::Test {
 protected:
  std::string Folder() { return desktop.files().extension_folder(); }
  // A log file that does not exist reads as empty, so tests can compare text without handling a
  // missing value.
  std::string Log() { return desktop.files().contents(kLogPath).value_or(""); }
  std::optional<std::string> GpsFile() { return desktop.files().contents(Folder() + "\\GPS.kml"); }

  sim::Rig rig;
  sim::Desktop& desktop = rig.desktop;
  Platform& platform = rig.platform;
  SharedState& state = rig.state;
  TimerForm& form = rig.timer_form;
  Context& context = rig.context;
};

TEST_F(TimerFormTest, LoadCreatesTheFormWithBothTimersEnabledOnlyOnce) {
  LoadTimerForm(context);
  ASSERT_TRUE(form.loaded);
  EXPECT_TRUE(desktop.clock().form_exists());
  EXPECT_EQ(desktop.clock().form_caption(), "Kestavo Control Form");
  EXPECT_EQ(desktop.clock().interval(form.TimerGPS), 250u);
  EXPECT_EQ(desktop.clock().interval(form.TimerGE), 50u);
  EXPECT_TRUE(platform.timers.enabled(form.TimerGPS));
  EXPECT_TRUE(platform.timers.enabled(form.TimerGE));
  // The timers are enabled in the load's last steps, GPS first.
  const auto timer_calls = desktop.log().lines(sim::Area::kTimers);
  ASSERT_GE(timer_calls.size(), 2u);
  // The entry before the last one must name the GPS timer, which leaves the final entry to the
  // other timer.
  EXPECT_NE(timer_calls[timer_calls.size() - 2].find(std::to_string(form.TimerGPS)),
            std::string::npos);

  const std::string log_before = Log();
  // Cleared after the first load, so an empty log proves that the repeated load made no logged
  // platform call at all.
  desktop.log().clear();
  LoadTimerForm(context);
  EXPECT_TRUE(desktop.log().lines().empty());
  EXPECT_EQ(Log(), log_before);
}

TEST_F(TimerFormTest, UnloadStopsTheTicks) {
  LoadTimerForm(context);
  UnloadTimerForm(context);
  EXPECT_FALSE(form.loaded);
  EXPECT_FALSE(desktop.clock().form_exists());
  // A marker that a later load must overwrite; finding "Google Earth" again at the end shows that
  // the load really ran anew.
  state.EarthWindowTitle = "unchanged";
  desktop.log().clear();
  // Long enough for four GPS ticks at 250 ms and twenty of the other timer at 50 ms, had they
  // still been enabled.
  desktop.advance(1000);
  EXPECT_TRUE(desktop.log().lines(sim::Area::kWindows).empty());
  UnloadTimerForm(context);  // a second unload does nothing
  // A new load starts afresh.
  LoadTimerForm(context);
  EXPECT_TRUE(form.loaded);
  EXPECT_EQ(state.EarthWindowTitle, "Google Earth");
}

TEST_F(TimerFormTest, LoadLogsEachMilestoneWithACleanErrorLine) {
  sim::InstallGps(desktop.automation());
  desktop.registry().set_string(kHkeyCurrentUser, "Software\\Google\\GECommonSettings",
                                "KMLPath", "C:\\Users\\me\\Google Earth");
  desktop.files().put("C:\\Users\\me\\Google Earth\\myplaces.kml",
                      "<kml><Document><open>1</open>\r\n</Document></kml>\r\n");
  for (const char* name : {"Net.kml.ini", "GPS.kml.ini", "Mode.kml.ini"}) {
    desktop.files().put(Folder() + "\\" + name, "<x>KESTAVO - [TITLE]</x>");
  }
  state.ClosingEarth = kTrue;
  state.EarthRunning = kTrue;
  LoadTimerForm(context);
  EXPECT_EQ(Log(),
            "load of frmtimers\r\nerr=0 \r\n"
            "Loaded inis\r\nerr=0 \r\n"
            "loaded myplaces\r\nerr=0 \r\n"
            "checked myplaces\r\nerr=0 \r\n"
            "made net file\r\nerr=0 \r\n"
            "opened gps\r\nerr=0 \r\n");
  EXPECT_EQ(state.EarthWindowTitle, "Google Earth");
  EXPECT_EQ(state.ClosingEarth, kFalse);
  EXPECT_EQ(state.EarthRunning, kFalse);
  EXPECT_NE(state.GpsSource, nullptr);
}

TEST_F(TimerFormTest, WithoutTheHostsGpsObjectTheTimersRunAllTheSame) {
  // An object from earlier must not survive a failed creation; otherwise ticks would go on reading
  // a stale source.
  state.GpsSource = desktop.automation().make_object("left over");
  LoadTimerForm(context);
  EXPECT_EQ(state.GpsSource, nullptr);
  EXPECT_TRUE(platform.timers.enabled(form.TimerGPS));
  EXPECT_TRUE(platform.timers.enabled(form.TimerGE));
  EXPECT_NE(Log().find("opened gps\r\nerr=429 "), std::string::npos) << Log();
}

// A running Google Earth and a GPS object with a fix, for the GPS refresh.
struct GpsScene {
  // Makes up by hand the state a GPS tick needs, without loading the form, so a test can call
  // TimerGPS_Timer directly and count on no other timer running.
  GpsScene() {
    gps = desktop.automation().make_object("gps");
    gps->property("valid", Value(true));
    for (const char* m : {"Lat", "Lon", "Alt", "speed", "Hdg"}) gps->property(m, Value(1.5));
    gps->property("Sats", Value(std::int16_t{7}));
    state.GpsKmlTemplate = "<lat>[GPSLAT]</lat>";
    state.GpsSource = gps;
    state.EarthRunning = kTrue;
    state.ZoomTable = {{0, 300}};
    desktop.files().set_extension_folder("C:\\Kestavo");
  }
  std::optional<std::string> GpsFile() { return desktop.files().contents("C:\\Kestavo\\GPS.kml"); }

  sim::Rig rig;
  sim::Desktop& desktop = rig.desktop;
  SharedState& state = rig.state;
  TimerForm& form = rig.timer_form;
  Context& context = rig.context;
  sim::SimObjectRef gps;
};

TEST(GpsTimerTest, WritesTheGpsFileOnEveryTickWhileRunningWithAValidFix) {
  GpsScene t;
  t.state.ShowGps = kFalse;  // not consulted
  TimerGPS_Timer(t.context);
  EXPECT_EQ(t.GpsFile(), "<lat>1.5</lat>\r\n");
  // The second write replaces the file instead of adding to it, as the contents hold only the new
  // latitude.
  t.gps->set("Lat", Value(48.25));
  TimerGPS_Timer(t.context);
  EXPECT_EQ(t.GpsFile(), "<lat>48.25</lat>\r\n");
}

TEST(GpsTimerTest, NothingIsWrittenWithoutSomethingToShow) {
  struct Row {
    const char* name;
    void (*prepare)(GpsScene&);
  };
  const Row rows[] = {
      {"no GPS object", [](GpsScene& t) { t.state.GpsSource = nullptr; }},
      {"Google Earth not running", [](GpsScene& t) { t.state.EarthRunning = kFalse; }},
      {"fix not valid", [](GpsScene& t) { t.gps->set("valid", Value(false)); }},
      {"valid is null", [](GpsScene& t) { t.gps->set("valid", Value::null()); }},
      {"valid is 0", [](GpsScene& t) { t.gps->set("valid", Value(std::int16_t{0})); }},
  };
  for (const Row& row : rows) {
    GpsScene t;
    row.prepare(t);
    TimerGPS_Timer(t.context);
    // A second tick, so that a write which was merely put off by one tick would also be caught.
    TimerGPS_Timer(t.context);
    EXPECT_EQ(t.GpsFile(), std::nullopt) << row.name;
    EXPECT_TRUE(t.desktop.log().lines(sim::Area::kFiles).empty()) << row.name;
  }
}

TEST(GpsTimerTest, AFailingValidStillTriesTheWrite) {
  GpsScene t;
  // An error while reading valid does not count as false: the tick goes on and writes the file,
  // whereas a value of false, null or 0 stops it.
  t.gps->fail_member("valid", kErrNoSuchMember);
  TimerGPS_Timer(t.context);
  EXPECT_EQ(t.GpsFile(), "<lat>1.5</lat>\r\n");
}

TEST(GpsTimerTest, ARaisingGetterIsLoggedOncePerRunOfFailingTicks) {
  struct Row {
    const char* member;
    bool written_meanwhile;  // a failing `valid` still lets the tick write
  };
  for (const Row& row : {Row{"Lat", false}, Row{"Sats", false}, Row{"valid", true}}) {
    GpsScene t;
    const Value good = t.gps->value(row.member);
    bool raising = true;
    t.gps->getter(row.member, [&]() -> Value {
      if (raising) throw Failure(440, "Receiver unplugged");
      return good;
    });
    const std::string line = std::string("GPS object: reading ") + row.member +
                             " raised err=440 Receiver unplugged; logged once until a tick "
                             "in which no getter raises";
    auto count = [&] {
      const std::string log = t.desktop.files().contents(kLogPath).value_or("");
      int n = 0;
      for (std::size_t at = log.find(line); at != std::string::npos; at = log.find(line, at + 1)) {
        ++n;
      }
      return n;
    };
    for (int i = 0; i < 8; ++i) TimerGPS_Timer(t.context);
    EXPECT_EQ(count(), 1) << row.member << ": one line for the run, not one a tick";
    EXPECT_EQ(t.GpsFile().has_value(), row.written_meanwhile) << row.member;
    raising = false;
    TimerGPS_Timer(t.context);
    EXPECT_EQ(t.GpsFile(), "<lat>1.5</lat>\r\n") << row.member << ": a good tick writes";
    TimerGPS_Timer(t.context);
    EXPECT_EQ(count(), 1) << row.member;
    raising = true;
    for (int i = 0; i < 3; ++i) TimerGPS_Timer(t.context);
    EXPECT_EQ(count(), 2) << row.member << ": a new run has its own line";
  }
}

TEST(GpsTimerTest, TicksEveryQuarterSecondOnceLoaded) {
  GpsScene t;
  LoadTimerForm(t.context);
  // These are set after the load because it clears GpsSource and EarthRunning; set earlier, they
  // would be lost before the first tick.
  t.state.GpsSource = t.gps;  // the load asked the host, which has no GPS class here
  t.state.EarthRunning = kTrue;
  t.state.GpsKmlTemplate = "<lat>[GPSLAT]</lat>";
  int ticks_before = t.desktop.clock().ticks(t.form.TimerGPS);
  t.desktop.advance(1000);
  // 1000 ms at an interval of 250 ms gives exactly 4 ticks.
  EXPECT_EQ(t.desktop.clock().ticks(t.form.TimerGPS) - ticks_before, 4);
  EXPECT_EQ(t.GpsFile(), "<lat>1.5</lat>\r\n");
}

TEST(GpsTimerTest, AFaultNoStepExpectsEndsTheTickButNotTheTimer) {
  GpsScene t;
  LoadTimerForm(t.context);
  t.state.GpsSource = t.gps;
  t.state.EarthRunning = kTrue;
  t.state.GpsKmlTemplate = "<lat>[GPSLAT]</lat>";
  // A stand-in for memory running out or a fault of our own.
  t.gps->getter("Lat", []() -> Value { throw std::logic_error("unforeseen"); });
  // Covers two ticks. Both fail at Lat, before anything is written, and neither lets the exception
  // out through the clock.
  EXPECT_NO_THROW(t.desktop.advance(500));
  EXPECT_EQ(t.GpsFile(), std::nullopt);
  t.gps->remove("Lat");
  t.gps->property("Lat", Value(2.5));
  // Just one more interval: the file appears on the very next tick, which shows that the timer
  // stayed enabled after both failures.
  t.desktop.advance(250);
  EXPECT_EQ(t.GpsFile(), "<lat>2.5</lat>\r\n");
}

}  // namespace
}  // namespace kestavo
