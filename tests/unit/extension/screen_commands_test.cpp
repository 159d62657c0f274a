// ge_start, ge_close, ge_embed and the host's leaving commands.
#include <gtest/gtest.h>

#include "timers/watchdog.h"
#include "unit/extension/road_fixture.h"

namespace kestavo {
namespace {

using Lines = std::vector<std::string>;
using earth::done::kGpsLinkCut;
using earth::done::kGpsLinkPaste;

class ScreenCommandsTest : public RoadTest {};

// The first argument is the tilt and the second the night darkness. A missing argument keeps the
// old value, an empty or non-numeric one gives 0, and one too large for 16 bits keeps the old
// value: "ge_start;40000;-5" leaves the tilt at 45 and sets the darkness to -5.
TEST_F(ScreenCommandsTest, StartSetsTiltAndNightDarknessUnclampedOnlyWhileNotRunning) {
  struct Row {
    const char* command;
    std::int16_t tilt, night;
  };
  const Row rows[] = {
      {"ge_start", 45, 100},          {"ge_start;30", 30, 100},
      {"ge_start;120;400", 120, 400}, {"ge_start;abc;xyz", 0, 0},
      {"ge_start;40000;-5", 45, -5},  {"ge_start;;7", 0, 7},
      {"ge_start;30;99999", 30, 100},
  };
  for (const Row& row : rows) {
    // The row before has changed both values, and a kept value can be told from a parsed one only
    // if it starts from a known number. EarthRunning has to be off, or the arguments would be
    // ignored.
    state.Tilt = 45;
    state.NightDarkness = 100;
    state.EarthRunning = kFalse;
    EXPECT_EQ(Run(row.command), 3) << row.command;
    EXPECT_EQ(cmd, "LOAD;KESTAVO.SKIN||GE_EMBED") << row.command;
    EXPECT_EQ(state.Tilt, row.tilt) << row.command;
    EXPECT_EQ(state.NightDarkness, row.night) << row.command;
    EXPECT_EQ(state.ShowGps, kTrue) << row.command;
  }
  EXPECT_EQ(desktop.processes().started().size(), std::size(rows));
}

// The flag alone decides: no process exists here, yet nothing is launched, no file is written and
// the GPS display stays off. The host still gets its command, so it can load the skin again.
TEST_F(ScreenCommandsTest, StartWhileRunningOnlyHandsTheHostItsCommand) {
  state.EarthRunning = kTrue;
  state.Tilt = 45;
  EXPECT_EQ(Run("ge_start;10;20"), 3);
  EXPECT_EQ(cmd, "LOAD;KESTAVO.SKIN||GE_EMBED");
  EXPECT_EQ(state.Tilt, 45);
  EXPECT_EQ(state.ShowGps, kFalse);
  EXPECT_TRUE(desktop.processes().started().empty());
  EXPECT_FALSE(File("Mode.kml").has_value());
}

TEST_F(ScreenCommandsTest, StartWithoutGpsObjectStillLaunches) {
  extension.Class_Initialize();
  // Cleared after Class_Initialize, which picks up the installed GPS object; the other way round
  // the test would run with a GPS.
  state.GpsSource = nullptr;
  EXPECT_EQ(Run("ge_start"), 3);
  EXPECT_FALSE(File("GPS.kml").has_value());
  EXPECT_EQ(desktop.processes().started().size(), 1u);
}

TEST_F(ScreenCommandsTest, CloseAlwaysHandsTheHostExit) {
  extension.GpsSuspended = kTrue;
  EXPECT_EQ(Run("GE_CLOSE"), 3);
  EXPECT_EQ(cmd, "EXIT");
  EXPECT_EQ(state.ClosingEarth, kTrue);
  EXPECT_EQ(extension.GpsSuspended, kFalse);
  // Not running: the Closing state ends at the next tick with the clipboard back.
  state.SavedClipboard = "kept";
  // One watchdog tick is run by hand. With no Google Earth to wait for, it is enough to leave
  // Closing.
  TimerGE_Timer(context);
  EXPECT_EQ(CurrentWatchdogState(state), WatchdogState::kSearching);
}

// The first close saves the clipboard text. A save repeated during Closing would take whatever the
// first close left there and lose the user's text, so neither the second close nor the release may
// save again.
TEST_F(ScreenCommandsTest, ASecondCloseKeepsTheUsersClipboardText) {
  StartAndEmbed();
  desktop.clipboard().put_text("the user's text");
  earth.last().set_ignore_close(true);  // still there for the second close
  Run("ge_close");
  Run("ge_close");
  extension.Class_Terminate();  // release during Closing: no third save either
  EXPECT_EQ(state.SavedClipboard, "the user's text");
  earth.last().set_ignore_close(false);
  // With the process gone, the next tick ends Closing and puts the saved text back.
  earth.last().die();
  TimerGE_Timer(context);
  EXPECT_EQ(desktop.clipboard().text(), "the user's text");
}

// An empty appwindow and a missing one differ: the empty value skips the embedding but still
// returns 2, while without the member, as in the next test, the steps run.
TEST_F(ScreenCommandsTest, EmbedWithEmptyAppWindowDoesNothing) {
  form->set("appwindow", Value(""));
  EXPECT_EQ(Run("ge_embed"), 2);
  EXPECT_EQ(state.HostPictureWindow, 0);
  EXPECT_EQ(form->picture(5)->value("Visible"), Value(false));
}

TEST_F(ScreenCommandsTest, EmbedWithoutAppWindowMemberRunsTheEmbeddingSteps) {
  form->remove("appwindow");
  EXPECT_EQ(Run("ge_embed"), 2);
  EXPECT_EQ(state.HostPictureWindow, picture);
  EXPECT_EQ(state.HostPictureRect, desktop.windows().screen_rect(picture));
}

// The work is split in two: the command itself changes the parent window, which is checked before
// the clock moves, and the size follows at a later watchdog tick.
TEST_F(ScreenCommandsTest, EmbedInANewPictureBoxMovesGoogleEarthThere) {
  StartAndEmbed();
  const Hwnd other = desktop.windows().create({.class_name = "ThunderRT6PictureBoxDC",
                                               .parent = host, .rect = {10, 10, 410, 310},
                                               .visible = true});
  form->add_picture(5, other);
  EXPECT_EQ(Run("ge_embed"), 2);
  EXPECT_EQ(desktop.windows().window(Earth().main_window()).parent, other);
  EXPECT_EQ(state.HostPictureWindow, other);
  desktop.advance(100);  // the watchdog sizes it
  EXPECT_EQ(desktop.windows().screen_rect(Earth().render_window()),
            desktop.windows().screen_rect(other));
}

// Each row breaks at most one step and then checks the results of all of them, so a fault that
// stops the later steps shows up. The first row has no fault and gives the values to compare with.
TEST_F(ScreenCommandsTest, EachFailingStepOfEmbedIsSkippedAndTheNextRuns) {
  StartAndEmbed();
  const Hwnd main = Earth().main_window();
  const Hwnd other = desktop.windows().create({.class_name = "ThunderRT6PictureBoxDC",
                                               .parent = host, .rect = {10, 10, 410, 310},
                                               .visible = true});
  enum class Failing { kNothing, kGpsLinkAction, kPictureHwnd, kPictureVisible };
  struct Row {
    const char* name;
    Failing failing;
    Lines actions;
    Hwnd box_after;  // HostPictureWindow, and the main window's parent
    bool shown;      // the new box's Visible
  };
  const Row rows[] = {
      {"nothing failing", Failing::kNothing, {kGpsLinkPaste}, other, true},
      {"action 11 failing", Failing::kGpsLinkAction, {}, other, true},
      // Without the new box's handle the old one stays, and its rectangle is taken.
      {"hwnd failing", Failing::kPictureHwnd, {kGpsLinkPaste}, picture, true},
      {"Visible failing", Failing::kPictureVisible, {kGpsLinkPaste}, other, false},
  };
  for (const Row& row : rows) {
    // Left for another screen while embedded in `picture`; the skin comes back with
    // a new picture box.
    desktop.windows().set_parent(main, picture);
    // All that the command is expected to change is set back by hand. The emptied rectangle and
    // the cleared flag keep a result of the row before from passing as one of this row.
    state.HostPictureWindow = picture;
    state.HostPictureRect = {};
    state.ShowGps = kFalse;
    extension.GpsSuspended = kTrue;
    // A fresh box for each row starts hidden and without the member faults set on the last one.
    const auto box = form->add_picture(5, other);
    desktop.log().clear();
    switch (row.failing) {
      case Failing::kNothing: break;
      // The paste is stopped through a failing log append, not by Google Earth. ShowGps must come
      // back on all the same.
      case Failing::kGpsLinkAction: desktop.faults().fail("AppendFile", 2); break;  // after "PC: "
      case Failing::kPictureHwnd: box->fail_member("hwnd", kErrNoSuchMember); break;
      case Failing::kPictureVisible: box->fail_member("Visible", kErrNoSuchMember); break;
    }
    EXPECT_EQ(Run("ge_embed"), 2) << row.name;
    EXPECT_EQ(Actions(), row.actions) << row.name;
    EXPECT_EQ(state.ShowGps, kTrue) << row.name;
    EXPECT_EQ(extension.GpsSuspended, kFalse) << row.name;
    EXPECT_EQ(state.HostPictureWindow, row.box_after) << row.name;
    EXPECT_EQ(desktop.windows().window(main).parent, row.box_after) << row.name;
    EXPECT_EQ(box->value("Visible"), Value(row.shown)) << row.name;
    // The rectangle belongs to whichever box is recorded: with hwnd failing that is the old one,
    // although the new box has been made visible.
    EXPECT_EQ(state.HostPictureRect, desktop.windows().screen_rect(row.box_after)) << row.name;
  }
}

// The leaving commands return 0, cut the GPS link and note the suspension, and ge_embed undoes all
// three effects on the display. The ASSERT at the top of the loop confirms that the round before
// brought it back, so each command starts from a display that is on.
TEST_F(ScreenCommandsTest, LeavingSuspendsTheGpsDisplayAndEmbedBringsItBack) {
  StartAndEmbed();
  for (const char* leave : {"exit", "main", "ESC", "cancel", "load;other.skin"}) {
    ASSERT_EQ(state.ShowGps, kTrue) << leave;
    desktop.log().clear();
    EXPECT_EQ(Run(leave), 0) << leave;
    EXPECT_EQ(state.ShowGps, kFalse) << leave;
    EXPECT_EQ(extension.GpsSuspended, kTrue) << leave;
    EXPECT_EQ(Actions(), Lines{kGpsLinkCut}) << leave;
    desktop.log().clear();
    EXPECT_EQ(Run("ge_embed"), 2);
    EXPECT_EQ(state.ShowGps, kTrue) << leave;
    EXPECT_EQ(extension.GpsSuspended, kFalse) << leave;
    EXPECT_EQ(Actions(), Lines{kGpsLinkPaste}) << leave;
  }
  EXPECT_FALSE(desktop.windows().key_down(kVkControl));
}

// The skin name is compared without regard to case, and a load without a name does not count as
// leaving.
TEST_F(ScreenCommandsTest, LoadingOwnSkinOrNothingKeepsTheGpsDisplay) {
  StartAndEmbed();
  for (const char* command : {"load;KESTAVO.SKIN", "LOAD;kestavo.skin", "load"}) {
    EXPECT_EQ(Run(command), 0) << command;
    EXPECT_EQ(state.ShowGps, kTrue) << command;
  }
  EXPECT_EQ(Actions(), Lines{});
  // With the display already off, leaving must not mark it as suspended, or the next ge_embed
  // would turn on something that was off before.
  state.ShowGps = kFalse;
  EXPECT_EQ(Run("exit"), 0);  // already off: nothing
  EXPECT_EQ(extension.GpsSuspended, kFalse);
  EXPECT_EQ(Actions(), Lines{});
}

// State carries over from one order to the next, so the second begins with whatever the first left
// behind. The 120 ms after a command let the timers run in between.
TEST_F(ScreenCommandsTest, OddOrdersNeitherCrashNorLeaveControlDown) {
  const char* orders[][6] = {
      {"ge_close", "ge_start", "ge_embed", "ge_close", "ge_close", "ge_embed"},
      {"ge_start", "ge_start", "ge_embed", "ge_embed", "ge_flyto;x", "ge_close"},
      {"ge_embed", "main", "ge_embed", "ge_start", "exit", "ge_togglegps"},
  };
  for (const auto& order : orders) {
    for (const char* command : order) {
      Run(command);
      desktop.advance(120);
    }
    EXPECT_FALSE(desktop.windows().key_down(kVkControl));
  }
  extension.Class_Terminate();  // release, possibly during Closing
  EXPECT_FALSE(desktop.clock().form_exists());
}

}  // namespace
}  // namespace kestavo
