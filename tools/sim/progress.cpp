/*
 * Builds one-line status texts and fits them to a terminal's width. TerminalColumns finds a column
 * count, which ProgressLine and WaitLine take as an argument. Both count bytes as columns, which
 * holds for ASCII text, and leave the last column free. Nothing is printed here or kept between
 * calls.
 */
#include "sim/progress.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace kestavo::simfront {
namespace {

constexpr int kWidestBar = 24;
constexpr int kNarrowestBar = 10;

// done must not exceed total, or the number of dots would go below zero. The division rounds down,
// so 1 of 3 at width 10 fills 3 places and the bar is full only at the end. A total of 0 gives a
// full bar.
std::string Bar(std::size_t done, std::size_t total, int width) {
  const int filled = total == 0 ? width : static_cast<int>(done * static_cast<std::size_t>(width) / total);
  return "[" + std::string(static_cast<std::size_t>(filled), '#') +
         std::string(static_cast<std::size_t>(width - filled), '.') + "] ";
}

std::string Format(const char* format, auto... values) {
  char text[96];
  std::snprintf(text, sizeof text, format, values...);
  return text;
}

}  // namespace

int TerminalColumns(int fd) {
  winsize size{};
  // A width of 0 tells nothing, so it is passed over for $COLUMNS just as a failed call is.
  if (ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
  if (const char* columns = std::getenv("COLUMNS"); columns && *columns) {
    const int n = std::atoi(columns);
    if (n > 0) return n;
  }
  return 80;
}

std::string FitLine(std::string text, int columns) {
  const std::size_t room = columns > 1 ? static_cast<std::size_t>(columns - 1) : 0;
  if (text.size() > room) text.resize(room);
  return text;
}

std::string ClockText(std::int64_t ms) {
  return Format("%02lld:%02lld", static_cast<long long>(ms / 60000),
                static_cast<long long>(ms / 1000 % 60));
}

std::string ProgressLine(const ProfileSample& s, std::size_t done, std::size_t total,
                         const std::string& unit, int columns) {
  const std::string clock = ClockText(s.at_ms);
  const std::string position = Format(" %.5f%c %.5f%c", std::fabs(s.lat), s.lat < 0 ? 'S' : 'N',
                                      std::fabs(s.lon), s.lon < 0 ? 'W' : 'E');
  const std::string speed = Format(" %4.0f ", s.speed) + unit;
  const std::string range = Format("  range %5d m", s.range);
  const std::string darkness = Format("  darkness %3d", s.darkness);
  const std::string no_fix = s.valid ? "" : "  (no fix)";
  const std::size_t room = columns > 1 ? static_cast<std::size_t>(columns - 1) : 0;
  const std::string full = clock + position + speed + range + darkness + no_fix;
  const std::string shorter = clock + speed + range + darkness + no_fix;
  const std::string shortest = clock + speed + range + no_fix;
  // The first text that fits wins. The full one is tried only with the widest bar; the other two
  // shrink the bar from 24 to 10 before more is given up. The 3 is for the brackets and the space
  // after them.
  for (const std::string* status : {&full, &shorter, &shortest}) {
    for (int bar = kWidestBar; bar >= kNarrowestBar; --bar) {
      if (status->size() + static_cast<std::size_t>(bar) + 3 <= room)
        return Bar(done, total, bar) + *status;
      if (status == &full) break;  // the position goes before the bar shrinks
    }
  }
  // Not even the narrowest bar fits, so the line goes without one and is cut if need be.
  return FitLine(shortest, columns);
}

std::string WaitLine(std::int64_t done_ms, std::int64_t total_ms, int columns) {
  auto hms = [](std::int64_t ms) {
    const long long s = ms / 1000;
    return Format("%02lld:%02lld:%02lld", s / 3600, s / 60 % 60, s % 60);
  };
  // A total of 0 counts as finished, which also keeps the division from a zero divisor.
  const long long percent = total_ms > 0 ? done_ms * 100 / total_ms : 100;
  return FitLine("wait: " + hms(done_ms) + " of " + hms(total_ms) + " virtual (" +
                     std::to_string(percent) + " %)",
                 columns);
}

}  // namespace kestavo::simfront
