// The display commands: fly-to, directions, tours, the GPS display, tilt, darkness
// modes and zoom tables.
#include <gtest/gtest.h>

#include <stdexcept>

#include "camera/zoom_table.h"
#include "unit/extension/extension_fixture.h"
#include "unit/extension/road_fixture.h"

namespace kestavo {
namespace {

using Lines = std::vector<std::string>;
using namespace earth::done;

// Sends the display commands through Run and checks each from several sides: the shared state, the
// action lines that Actions() reads from the log, and the simulated Google Earth's own fields and
// events. Tests that look at Google Earth begin with StartAndEmbed, while those on darkness and
// zoom tables do without its window.
class NavigationTest : public RoadTest {};

TEST_F(NavigationTest, FlyToTypesThePlaceOrSwitchesTheGpsOn) {
  StartAndEmbed();
  state.ShowGps = kFalse;
  EXPECT_EQ(Run("ge_flyto;GPS Position"), 2);
  EXPECT_EQ(state.ShowGps, kTrue);
  // The argument "GPS Position" is matched in any letter case and starts no search: the GPS link
  // is pasted and nothing is typed into the fly-to field.
  EXPECT_EQ(Actions(), Lines{kGpsLinkPaste});
  EXPECT_EQ(Earth().edit_text(Earth().fly_to_edit()), "");

  // Actions() gives what has gathered in the log since it was last cleared, so without this the
  // paste above would head the next list.
  desktop.log().clear();
  EXPECT_EQ(Run("ge_flyto;Paris"), 2);
  EXPECT_EQ(Actions(),
            (Lines{kFlyToTab, kClearResults, Typed(kFlyToTab, "fly", "PARIS"), kFlyToGo}));
  EXPECT_EQ(Earth().edit_text(Earth().fly_to_edit()), "PARIS");
  // Clear, pressed with the fly-to tab forward, empties the field before the next place.
  Run("ge_flyto;Paris, France");
  // The event holds the field's whole text, so anything left over from PARIS would show in it.
  EXPECT_EQ(Earth().events().back(), "fly to PARIS, FRANCE");

  state.ShowGps = kFalse;
  EXPECT_EQ(Run("ge_flyto"), 2);  // no argument: as "gps position"
  EXPECT_EQ(state.ShowGps, kTrue);
}

// A missing address drops its own Typed line and nothing else. The tab, Clear and the start of the
// search still run, and RouteShown is set even with no address at all.
TEST_F(NavigationTest, DirectionsWithMissingArgumentsStillRunTheirActions) {
  StartAndEmbed();
  EXPECT_EQ(Run("ge_getdirections"), 2);
  EXPECT_EQ(Actions(), (Lines{kDirectionsTab, kClearResults, kDirectionsGo}));
  EXPECT_EQ(state.RouteShown, kTrue);
  desktop.log().clear();
  EXPECT_EQ(Run("ge_getdirections;Munich"), 2);
  EXPECT_EQ(Actions(), (Lines{kDirectionsTab, kClearResults,
                              Typed(kDirectionsTab, "from", "MUNICH"), kDirectionsGo}));
  EXPECT_EQ(Earth().edit_text(Earth().dir_from_edit()), "MUNICH");
  // A second route replaces the first in both fields.
  Run("ge_getdirections;Berlin;M\xFCnchen");
  // The route before this one carries a byte above ASCII; its hex escape ends at FC because the n
  // after it is no hex digit.
  Run("ge_getdirections;Paris;Lyon");
  EXPECT_EQ(Earth().events().back(), "directions from PARIS to LYON");
}

TEST_F(NavigationTest, TheRouteLampShowsARouteFromDirectionsUntilItIsGone) {
  StartAndEmbed();
  struct Row {
    const char* command;
    const char* route;
  };
  // The rows run in order on one state, so each answer builds on the rows before it. Tours and
  // stop leave the lamp as it was, False at first and True once directions have run. Flying to a
  // place or clearing puts it out, while flying to the GPS position does not.
  const Row rows[] = {
      {"ge_fulltour", "False"},            {"ge_getdirections;A;B", "True"},
      {"ge_fulltour", "True"},             {"ge_turntour", "True"},
      {"ge_showroute", "True"},            {"ge_stop", "True"},
      {"ge_flyto;Paris", "False"},         {"ge_getdirections;A;B", "True"},
      {"ge_clear", "False"},               {"ge_getdirections;A;B", "True"},
      {"ge_flyto;gps position", "True"},
  };
  EXPECT_EQ(extension.ReturnIndicator("ge_route"), "False");
  for (const Row& row : rows) {
    Run(row.command);
    EXPECT_EQ(extension.ReturnIndicator("GE_ROUTE"), row.route) << "after " << row.command;
  }
  // Google's search failed: no route.
  Earth().raise_dialog(sim::EarthDialog::kSearchError);
  // The last row left the lamp at True, so the False below comes from the dialog, which is noticed
  // once simulated time moves on.
  desktop.advance(100);
  EXPECT_EQ(extension.ReturnIndicator("ge_route"), "False");
  // Google Earth gone: its search panel and the route with it.
  Run("ge_getdirections;A;B");
  Run("ge_close");
  EXPECT_EQ(extension.ReturnIndicator("ge_route"), "True") << "closing, not yet gone";
  // Long enough for the closing window to go and for the timers to notice it, which clears
  // EarthRunning.
  desktop.advance(2000);
  EXPECT_EQ(state.EarthRunning, kFalse);
  EXPECT_EQ(extension.ReturnIndicator("ge_route"), "False");
}

TEST_F(NavigationTest, DirectionsFromTheCarUseTheLocalesNumberText) {
  StartAndEmbed();
  desktop.locale().set_decimal_separator(",");
  // Both numbers are exact in binary, so their text has no rounding digits: 48.5 becomes 48,5 and
  // -3.25 becomes -3,25, with a space between them.
  gps->set_fix(48.5, -3.25, 0, 0, 0, 5);
  Run("ge_getdirections;Paris;gps position");
  // The position is typed as the host's values read in the user's locale.
  EXPECT_EQ(Earth().edit_text(Earth().dir_to_edit()), "48,5 -3,25");
}

// The log is not cleared between the steps, so each list repeats the one before. The first toggle
// cuts the link and the second pastes it; of the two ge_gpsoff calls just the first adds a cut,
// because the second finds the display already off.
TEST_F(NavigationTest, GpsSwitchesCallTheActionOnlyOnAChange) {
  StartAndEmbed();
  ASSERT_EQ(state.ShowGps, kTrue);
  Run("ge_gpson");
  EXPECT_EQ(Actions(), Lines{});
  Run("ge_togglegps");
  Run("ge_togglegps");
  EXPECT_EQ(state.ShowGps, kTrue);
  EXPECT_EQ(Actions(), (Lines{kGpsLinkCut, kGpsLinkPaste}));
  Run("ge_gpsoff");
  Run("ge_gpsoff");
  EXPECT_EQ(state.ShowGps, kFalse);
  EXPECT_EQ(Actions(), (Lines{kGpsLinkCut, kGpsLinkPaste, kGpsLinkCut}));
}

TEST_F(NavigationTest, EachCommandRunsItsOwnActionsAndOneFailingIsSkippedAlone) {
  StartAndEmbed();
  struct Row {
    const char* command;
    Lines actions;  // with none failing
    Flag gps_after;
  };
  const Row rows[] = {
      {"ge_flyto;Paris",
       {kFlyToTab, kClearResults, Typed(kFlyToTab, "fly", "PARIS"), kFlyToGo}, kTrue},
      {"ge_getdirections;Ulm;Bonn",
       {kDirectionsTab, kClearResults, Typed(kDirectionsTab, "from", "ULM"),
        Typed(kDirectionsTab, "to", "BONN"), kDirectionsGo},
       kTrue},
      // Clear is pressed once with each tab forward.
      {"ge_clear", {kFlyToTab, kClearResults, kDirectionsTab, kClearResults}, kTrue},
      // The tours switch the GPS display off first; play and stop leave it alone.
      {"ge_fulltour", {kGpsLinkCut, kFullTour}, kFalse},
      {"ge_turntour", {kGpsLinkCut, kTurnTour}, kFalse},
      {"ge_showroute", {kGpsLinkCut, kShowRoute}, kFalse},
      {"ge_play", {kPlayTour}, kTrue},
      {"ge_stop", {kStopTour}, kTrue},
  };
  for (const Row& row : rows) {
    // failing 0: none; k: the k-th action's log line (the command's own "PC: " line
    // is the first entry).
    for (std::size_t failing = 0; failing <= row.actions.size(); ++failing) {
      const std::string name = std::string(row.command) + ", action " +
                               std::to_string(failing) + " failing";
      // Each pass needs the GPS display on again: a tour in the pass before has switched it off,
      // and with it off no kGpsLinkCut would be logged.
      state.ShowGps = kTrue;
      state.RouteShown = kTrue;
      desktop.log().clear();
      desktop.faults().clear();
      const int failed_before = desktop.faults().failures("AppendFile");
      // The command's own line is append 1, so action k is append k + 1. For ge_flyto;Paris,
      // failing = 2 makes the third append fail and kClearResults is missing from the list, while
      // the typing and the search after it still run.
      if (failing > 0) desktop.faults().fail("AppendFile", static_cast<int>(failing) + 1);
      EXPECT_EQ(Run(row.command), 2) << name;
      Lines expected = row.actions;
      if (failing > 0) expected.erase(expected.begin() + static_cast<long>(failing) - 1);
      EXPECT_EQ(Actions(), expected) << name;
      // Comparing with the count taken earlier proves that the planned fault really struck, once.
      // Had the command made too few appends, the difference would be 0.
      EXPECT_EQ(desktop.faults().failures("AppendFile") - failed_before, failing > 0 ? 1 : 0)
          << name;
      // The GPS state is the same in each pass, even when the failing action is the cut of the GPS
      // link itself.
      EXPECT_EQ(state.ShowGps, row.gps_after) << name;
    }
  }
  EXPECT_FALSE(desktop.windows().key_down(kVkControl));
}

TEST_F(NavigationTest, DarknessIsClampedAndRewritesTheModeFile) {
  extension.Class_Initialize();
  struct Row {
    std::int16_t before;
    const char* command;
    std::int16_t after;
    const char* overlay;  // the colour written into Mode.kml
  };
  // The first two hex digits of the colour are the darkness: 10 gives 0A, 102 gives 66 and 255
  // gives FF. Adding 2.5 to 100 makes 102.5, which rounds to the even 102. 99999 does not fit 16
  // bits, so the old 100 stays.
  const Row rows[] = {
      {0, "ge_setdarkness;300", 255, "FF000000"}, {0, "ge_setdarkness;10", 10, "0A000000"},
      {100, "ge_adddarkness;-400", 0, "00000000"}, {100, "ge_adddarkness;2.5", 102, "66000000"},
      {100, "ge_setdarkness;99999", 100, "64000000"}, {100, "ge_setdarkness", 100, "64000000"},
      {300, "ge_adddarkness;x", 255, "FF000000"},
  };
  for (const Row& row : rows) {
    state.Darkness = row.before;
    // With the old file gone, rows that leave the darkness unchanged still prove that the file is
    // written again.
    desktop.files().remove(std::string(kFolder) + "\\Mode.kml");
    EXPECT_EQ(Run(row.command), 2) << row.command;
    EXPECT_EQ(state.Darkness, row.after) << row.command;
    EXPECT_TRUE(Has(File("Mode.kml"), row.overlay)) << row.command;
  }
}

TEST_F(NavigationTest, AFaultNoStepExpectsEndsTheCommandButNeverReachesTheHost) {
  extension.Class_Initialize();
  // A stand-in for memory running out or a fault of our own where no step expects
  // one: the GPS object's latitude, read while the mode file is written.
  gps->getter("Lat", []() -> Value { throw std::logic_error("unforeseen"); });
  EXPECT_EQ(Run("ge_setdarkness;10"), 2);
  // The new darkness is stored before the mode file is written, so it outlives the fault.
  EXPECT_EQ(state.Darkness, 10);
  EXPECT_EQ(state.SendRun.open, 0) << "the command's sending scope is closed";
}

// Road mode puts the current 100 aside as NightDarkness and goes to 255. Day mode then starts from
// 255 but does not store it, so night mode can bring the 100 back.
TEST_F(NavigationTest, RoadDayAndNightRememberTheNightDarkness) {
  extension.Class_Initialize();
  state.Darkness = 100;
  Run("ge_roadmode");
  EXPECT_EQ(state.NightDarkness, 100);
  EXPECT_EQ(state.Darkness, 255);
  // A copy, because the next command replaces the table it is compared with.
  const auto road_table = state.ZoomTable;
  Run("ge_daymode");
  EXPECT_EQ(state.NightDarkness, 100);
  EXPECT_EQ(state.Darkness, 0);
  EXPECT_NE(state.ZoomTable, road_table);
  Run("ge_nightmode");
  EXPECT_EQ(state.Darkness, 100);

  Run("ge_start;45;400");
  Run("ge_nightmode");
  // The 400 given to ge_start is kept as it came; the limit of 255 applies when night mode turns
  // it into the darkness.
  EXPECT_EQ(state.Darkness, 255);
  EXPECT_EQ(state.NightDarkness, 400);
}

TEST_F(NavigationTest, LoadZoomsTakesOnlyABareFileName) {
  desktop.files().put(std::string(kFolder) + "\\Mine.ini", "0=111\r\n50=222\r\n");
  // This file exists, so a path that was followed would show up as a row {0, 999}.
  desktop.files().put("C:\\Other\\Evil.ini", "0=999\r\n");
  Run("ge_loadzooms;Mine.ini");
  EXPECT_EQ(state.ZoomTable, (std::vector<ZoomRow>{{0, 111}, {50, 222}}));
  // Names that merely start like a device are files.
  desktop.files().put(std::string(kFolder) + "\\Console.ini", "0=333\r\n");
  Run("ge_loadzooms;Console.ini");
  EXPECT_EQ(state.ZoomTable, (std::vector<ZoomRow>{{0, 333}}));
  // Refused are names with a separator, drive or parent folder, Windows device names in any case
  // with or without an extension, and names ending in a dot or space, which Windows drops. The
  // bytes B9, B2 and B3 are superscript 1, 2 and 3, which Windows also counts as port digits.
  for (const char* name : {"..\\..\\Other\\Evil.ini", "C:\\Other\\Evil.ini", "C:Evil.ini",
                           "/Other/Evil.ini", "\\", "..", "sub\\Mine.ini", "CON", "con.ini",
                           "NUL", "Com1.ini", "LPT9", "CONIN$", "Mine.ini.", "Mine.ini ",
                           "COM\xB9", "com\xB2.ini", "COM\xB3", "LPT\xB9.ini", "lpt\xB2",
                           "LPT\xB3"}) {
    // Two rows unlike the default show that a refused name replaces the table instead of keeping
    // it.
    state.ZoomTable = {{1, 2}, {3, 4}};
    desktop.files().put(kLogPath, "");
    Run(std::string("ge_loadzooms;") + name);
    EXPECT_EQ(state.ZoomTable, (std::vector<ZoomRow>{camera::kDefaultZoomRow})) << name;
    EXPECT_TRUE(Has(Log(), "default zoom table")) << name;
  }
  state.ZoomTable = {{1, 2}};
  Run("ge_loadzooms");  // no argument: nothing
  EXPECT_EQ(state.ZoomTable, (std::vector<ZoomRow>{{1, 2}}));
}

// Needs no Google Earth and no start-up: the tilt commands work on the shared state alone.
class TiltTest : public ExtensionTest {};

TEST_F(TiltTest, SetAndAddTiltRoundHalfToEvenAndClampToZeroToEighty) {
  struct Row {
    std::int16_t before;
    const char* command;
    std::int16_t after;
  };
  // For ge_addtilt the sum is rounded, not the argument: 45 + 2.5 = 47.5 gives 48 and 45 - 0.5 =
  // 44.5 gives 44. The sum must also fit 16 bits: 45 + 32722 = 32767 is clamped to 80, but one
  // more overflows and leaves 45. An empty argument counts as 0, a missing one changes nothing.
  const Row rows[] = {
      {45, "ge_settilt;30", 30},      {45, "ge_settilt;95", 80},
      {45, "ge_settilt;-3", 0},       {45, "ge_settilt;2.5", 2},
      {45, "ge_settilt;3.5", 4},      {45, "ge_settilt;12abc", 12},
      {45, "ge_settilt;abc", 0},      {45, "ge_settilt;4 5", 45},
      {45, "ge_settilt;", 0},         {45, "ge_settilt;32767", 80},
      {45, "ge_settilt;-32768", 0},   {45, "ge_settilt;32768", 45},
      {45, "ge_settilt;1e9", 45},     {45, "ge_settilt", 45},
      {75, "ge_addtilt;10", 80},      {45, "ge_addtilt;2.5", 48},
      {45, "ge_addtilt;-0.5", 44},    {45, "ge_addtilt;-100", 0},
      {45, "ge_addtilt;32722", 80},   {45, "ge_addtilt;32723", 45},
      {45, "ge_addtilt", 45},         {45, "GE_ADDTILT;1;2", 46},
      // Values out of range from elsewhere are clamped even when the argument fails.
      {120, "ge_settilt", 80},        {-5, "ge_addtilt;x", 0},
      {120, "ge_addtilt;99999", 80},
  };
  for (const Row& row : rows) {
    state.Tilt = row.before;
    EXPECT_EQ(Run(row.command), 2) << row.command;
    EXPECT_EQ(state.Tilt, row.after) << "from " << row.before << ": " << row.command;
    EXPECT_EQ(extension.ReturnLabel("ge_tilt", ""), std::to_string(row.after)) << row.command;
  }
}

TEST_F(TiltTest, TiltCommandsTouchNothingElse) {
  state.Tilt = 45;
  state.Darkness = 100;
  Run("ge_settilt;20");
  Run("ge_addtilt;5");
  EXPECT_EQ(state.Darkness, 100);
  // A command that returns 2 here leaves the host's text as it was, unlike ge_start, which
  // replaces it.
  EXPECT_EQ(cmd, "ge_addtilt;5");
  // Only the log entries: no window, registry, clipboard or process call.
  for (sim::Area area : {sim::Area::kWindows, sim::Area::kRegistry, sim::Area::kClipboard,
                         sim::Area::kProcesses}) {
    EXPECT_TRUE(desktop.log().lines(area).empty());
  }
}

}  // namespace
}  // namespace kestavo
