// The lines that kestavo-sim redraws on a terminal: the replay's progress bar and the
// progress of a long wait. Each fits in the terminal's width less one column, so that
// redrawing it with a carriage return never wraps onto a new line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "sim/profile.h"

namespace kestavo::simfront {

// The width of the terminal on `fd`; else $COLUMNS; else 80.
int TerminalColumns(int fd);

// "[#####.....] 12:34 48.13700N 11.57500E  50 km/h  range 500 m  darkness 0": the
// position goes first when the line is too wide, then the darkness, then the bar
// shrinks and goes; what still does not fit is cut.
std::string ProgressLine(const ProfileSample& sample, std::size_t done, std::size_t total,
                         const std::string& unit, int columns);

// "wait: 12:00:00 of 24:00:00 virtual (50 %)", fitted the same way.
std::string WaitLine(std::int64_t done_ms, std::int64_t total_ms, int columns);

// `text` cut to `columns` less one.
std::string FitLine(std::string text, int columns);

// "mm:ss" of a drive's time (minutes go past 59).
std::string ClockText(std::int64_t ms);

}  // namespace kestavo::simfront
