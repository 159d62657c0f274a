// The display commands on the shared record.
#include <gtest/gtest.h>

#include "unit/extension/extension_fixture.h"

namespace kestavo {
namespace {

class TiltTest : public ExtensionTest {};

TEST_F(TiltTest, SetAndAddTiltRoundHalfToEvenAndClampToZeroToEighty) {
  struct Row {
    std::int16_t before;
    const char* command;
    std::int16_t after;
  };
  // Adding rounds the sum, not the argument: 45 + 2.5 = 47.5 becomes 48 and 45 - 0.5 = 44.5
  // becomes 44. A result must fit 16 bits before it is clamped: 45 + 32722 = 32767 fits and ends
  // at 80, while 32723 overflows and the tilt stays 45. An empty argument counts as 0, but a
  // missing one changes nothing.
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
    // Each row sets its own starting tilt, so the rows do not depend on their order.
    state.Tilt = row.before;
    EXPECT_EQ(Run(row.command), 2) << row.command;
    EXPECT_EQ(state.Tilt, row.after) << "from " << row.before << ": " << row.command;
    EXPECT_EQ(extension.ReturnLabel("ge_tilt", ""), std::to_string(row.after)) << row.command;
  }
}

TEST_F(TiltTest, TiltCommandsTouchNothingElse) {
  state.Tilt = 45;
  // A value other than the start-up 0, so that a stray reset would show.
  state.Darkness = 100;
  Run("ge_settilt;20");
  Run("ge_addtilt;5");
  EXPECT_EQ(state.Darkness, 100);
  EXPECT_EQ(cmd, "ge_addtilt;5");
  // Only the log entries: no window, registry, clipboard or process call.
  for (sim::Area area : {sim::Area::kWindows, sim::Area::kRegistry, sim::Area::kClipboard,
                         sim::Area::kProcesses}) {
    EXPECT_TRUE(desktop.log().lines(area).empty());
  }
}

}  // namespace
}  // namespace kestavo
