/*
 * Checks the one-line status texts returned by ProgressLine, WaitLine and FitLine, without drawing
 * anything. One test holds them to the terminal's width at sizes from 1 to 200 columns; the other
 * pins down which parts of the line give way as the space shrinks.
 */
#include "sim/progress.h"

#include <gtest/gtest.h>

namespace kestavo::simfront {
namespace {

TEST(ProgressTest, LinesFitTheTerminalLessOneColumn) {
  const ProfileSample wide{.at_ms = 1865000, .speed = 130, .valid = false, .range = 24000,
                           .darkness = 255, .lat = -48.137123, .lon = -111.575123};
  for (int columns : {1, 20, 40, 60, 79, 80, 100, 132, 200}) {
    const std::string line = ProgressLine(wide, 1000, 1869, "km/h", columns);
    // At 1 column the bound leaves no room, so the line must come back empty; at 80 it may hold 79
    // characters.
    EXPECT_LE(line.size() + 1, static_cast<std::size_t>(std::max(columns, 1))) << columns;
    EXPECT_EQ(line.find('\n'), std::string::npos);
    EXPECT_LE(WaitLine(3600000, 86400000, columns).size() + 1, static_cast<std::size_t>(std::max(columns, 1)));
    EXPECT_LE(FitLine(std::string(300, 'x'), columns).size() + 1, static_cast<std::size_t>(std::max(columns, 1)));
  }
}

TEST(ProgressTest, WhatGoesFirstWhenTheLineIsNarrow) {
  const ProfileSample s{.at_ms = 754000, .speed = 50, .valid = true, .range = 600,
                        .darkness = 120, .lat = 48.137, .lon = 11.575};
  // Wide: everything, with the whole bar, half full.
  EXPECT_EQ(ProgressLine(s, 50, 100, "km/h", 120),
            "[############............] 12:34 48.13700N 11.57500E   50 km/h  range   600 m  darkness 120");
  // 80 columns: the position goes, the bar stays whole.
  const std::string at80 = ProgressLine(s, 50, 100, "km/h", 80);
  // The full line has 91 characters and 80 columns allow 79. Without the 20 of the position it has
  // 71, so the bar can keep its 24 cells.
  EXPECT_EQ(at80, "[############............] 12:34   50 km/h  range   600 m  darkness 120");
  // Narrower: the bar shrinks, then the darkness goes.
  EXPECT_EQ(ProgressLine(s, 50, 100, "km/h", 50).find("darkness"), std::string::npos);
  EXPECT_NE(ProgressLine(s, 50, 100, "km/h", 50).find("range   600 m"), std::string::npos);
  EXPECT_EQ(WaitLine(43200000, 86400000, 80), "wait: 12:00:00 of 24:00:00 virtual (50 %)");
}

}  // namespace
}  // namespace kestavo::simfront
