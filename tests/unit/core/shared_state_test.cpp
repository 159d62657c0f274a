/*
 * Checks the starting values of the shared record, the swap of the two flag values, and that
 * Process() hands out one object for the whole process. The first check builds its own local
 * record, so it does not depend on what other tests wrote; the last one writes to the process-wide
 * record and puts it back.
 */
#include "core/shared_state.h"

#include <gtest/gtest.h>

#include "core/context.h"

namespace kestavo {
namespace {

TEST(SharedStateTest, EveryFieldStartsAtItsZeroValue) {
  const SharedState s;
  EXPECT_EQ(s.EarthWindowTitle, "");
  EXPECT_EQ(s.GpsSource, nullptr);
  EXPECT_EQ(s.ShowGps, kFalse);
  EXPECT_EQ(s.RouteShown, kFalse);
  EXPECT_EQ(s.ClosingEarth, kFalse);
  EXPECT_EQ(s.EarthRunning, kFalse);
  EXPECT_EQ(s.MetricUnits, kFalse);
  EXPECT_EQ(s.Tilt, 0);
  EXPECT_EQ(s.Darkness, 0);
  EXPECT_EQ(s.NightDarkness, 0);
  EXPECT_EQ(s.HostPictureRect, Rect{});
  EXPECT_EQ(s.EarthWindowRect, Rect{});
  EXPECT_TRUE(s.ZoomTable.empty());  // not allocated until the first load
  EXPECT_TRUE(s.NetKmlTemplate.empty() && s.GpsKmlTemplate.empty() && s.ModeKmlTemplate.empty());
  EXPECT_TRUE(s.SavedClipboard.empty() && s.EarthVersion.empty());
  // The window fields are listed by hand, so a handle added to the record is covered only once it
  // is named here.
  for (Hwnd h : {s.HostPictureWindow, s.EarthMainWindow, s.EarthRenderWindow, s.LeftPanelWindow,
                 s.NavigationPanelWindow, s.ToolbarWindow, s.SearchTabWindow,
                 s.ClearButtonWindow, s.PlayButtonWindow, s.StopButtonWindow,
                 s.ResultsViewportWindow, s.PlacesViewportWindow, s.FlyToEditWindow,
                 s.FlyToGoButton, s.DirFromEditWindow, s.DirToEditWindow, s.DirGoButton}) {
    EXPECT_EQ(h, 0);
  }
}

TEST(SharedStateTest, NotFlagSwapsTrueAndFalse) {
  EXPECT_EQ(NotFlag(kTrue), kFalse);
  EXPECT_EQ(NotFlag(kFalse), kTrue);
  EXPECT_EQ(NotFlag(NotFlag(kTrue)), kTrue);
}

TEST(SharedStateTest, OneRecordPerProcess) {
  SharedState& a = SharedState::Process();
  a.Tilt = 17;
  EXPECT_EQ(&SharedState::Process(), &a);
  EXPECT_EQ(SharedState::Process().Tilt, 17);
  // The record outlives this test, so tests that run later in the same process would otherwise see
  // 17.
  a.Tilt = 0;
  EXPECT_EQ(&TimerForm::Process(), &TimerForm::Process());
}

}  // namespace
}  // namespace kestavo
