#include "camera/camera_hold.h"

#include <algorithm>
#include <cmath>

#include "camera/zoom_table.h"
#include "core/numbers.h"

namespace kestavo::camera {
namespace {

constexpr double kSecondsPerDay = 86400;
// A clock that goes back by at most this much has passed midnight; one that goes
// back further was set back, and counts as no time passing.
constexpr double kMidnightSlack = 60;
// Clock readings are tenths or thousandths summed up: a run that lasted the hold time
// may add up to a hair less.
constexpr double kClockEpsilon = 1e-6;

// The running count of seconds, advanced to the clock's present moment.
double Tick(CameraHold& hold, Clock& clock) {
  const double now = clock.seconds_since_midnight();
  if (hold.LastMidnight >= 0) {
    double delta = now - hold.LastMidnight;
    if (delta < 0) delta = delta + kSecondsPerDay < kMidnightSlack ? delta + kSecondsPerDay : 0;
    hold.ClockSeconds += delta;
  }
  hold.LastMidnight = now;
  return hold.ClockSeconds;
}

// One fix for the zoom hold: the table's row for it is `row`, at time `t`.
void TakeRow(CameraHold& hold, const std::vector<ZoomRow>& table, std::int32_t row, double t) {
  const std::int32_t held = hold.HeldRow;
  const auto rows = static_cast<std::int32_t>(hold.RunSince.size());
  for (std::int32_t k = 0; k < rows; ++k) {
    const bool there = (k > held && row >= k) || (k < held && row <= k);
    double& since = hold.RunSince[static_cast<std::size_t>(k)];
    if (!there) {
      since = -1;
    } else if (since < 0) {
      since = t;
    }
  }
  const std::int32_t held_range = table[static_cast<std::size_t>(held)][1];
  auto held_long_enough = [&](std::int32_t k) {
    const std::int32_t range = table[static_cast<std::size_t>(k)][1];
    const double wait = range > held_range   ? hold.ZoomOutHoldSeconds
                        : range < held_range ? hold.ZoomInHoldSeconds
                                             : std::min(hold.ZoomOutHoldSeconds,
                                                        hold.ZoomInHoldSeconds);
    return t - hold.RunSince[static_cast<std::size_t>(k)] + kClockEpsilon >= wait;
  };
  // The rows that qualify lie next to the held one: a row farther out in the table
  // has stood for no longer than a nearer one. (In a table whose ranges do not rise
  // with the rows, the first row that has not waited its own direction's hold stops
  // the move there.)
  std::int32_t target = held;
  if (row > held) {
    for (std::int32_t k = held + 1; k <= row && held_long_enough(k); ++k) target = k;
  } else {
    for (std::int32_t k = held - 1; k >= row && held_long_enough(k); --k) target = k;
  }
  if (target == held) return;
  // A turn back (a zoom-in after a zoom-out, or the other way round) waits besides
  // until the held range has stood for the longer of the two holds, so that a
  // short zoom-out hold does not undo a long zoom-in at once.
  const std::int32_t target_range = table[static_cast<std::size_t>(target)][1];
  const int move = target_range > held_range ? 1 : target_range < held_range ? -1 : 0;
  const double longer = std::max(hold.ZoomOutHoldSeconds, hold.ZoomInHoldSeconds);
  if (move != 0 && hold.LastMove != 0 && move != hold.LastMove &&
      t - hold.HeldSince + kClockEpsilon < longer)
    return;
  if (move != 0) hold.LastMove = move;
  hold.HeldSince = t;
  // Rows between the old and the new held row now lie on the other side of it; rows
  // beyond the new one keep their waiting.
  for (std::int32_t k = std::min(held, target); k <= std::max(held, target); ++k)
    hold.RunSince[static_cast<std::size_t>(k)] = -1;
  hold.HeldRow = target;
}

// The hold starts on `row`, as though it had just moved there, in no direction.
void StartHold(CameraHold& hold, std::int32_t row, std::size_t rows, double t) {
  hold.HeldRow = row;
  hold.RunSince.assign(rows, -1);
  hold.HeldSince = t;
  hold.LastMove = 0;
}

}  // namespace

bool ZoomHoldOn(const CameraHold& hold) {
  return hold.ZoomOutHoldSeconds > 0 || hold.ZoomInHoldSeconds > 0;
}

void SetZoomHold(CameraHold& hold, double out_seconds, double in_seconds) {
  hold.ZoomOutHoldSeconds = out_seconds;
  hold.ZoomInHoldSeconds = in_seconds;
  if (!ZoomHoldOn(hold)) {
    hold.HeldRow = -1;
    hold.RunSince.clear();
    return;
  }
  // Whatever waited under the old setting waits afresh from now.
  CameraFixLost(hold);
}

void SetHeadingHold(CameraHold& hold, double speed) {
  hold.HeadingHoldSpeed = speed;
  hold.HaveHeading = false;
  hold.HeldHeading.clear();
}

void ForgetZoomHold(CameraHold& hold) {
  hold.HeldRow = -1;
  hold.RunSince.clear();
  hold.ShownRow = -1;
}

void CameraFixLost(CameraHold& hold) {
  for (double& since : hold.RunSince) since = -1;
}

std::int32_t CameraRange(SharedState& state, Clock& clock, double speed_knots, bool advance) {
  CameraHold& hold = state.Camera;
  const std::vector<ZoomRow>& table = state.ZoomTable;
  const auto rows = static_cast<std::int32_t>(table.size());
  if (!ZoomHoldOn(hold)) {
    const std::int32_t row = ZoomRowForSpeed(state, speed_knots);
    if (advance) hold.ShownRow = row;
    return row < 0 ? 0 : table[static_cast<std::size_t>(row)][1];
  }
  if (table.empty()) return 0;
  // Turned on while writing: the hold starts from the row on show.
  const std::int32_t from = hold.HeldRow >= 0 && hold.RunSince.size() == table.size()
                                ? hold.HeldRow
                                : (hold.ShownRow >= 0 && hold.ShownRow < rows ? hold.ShownRow : -1);
  const std::int32_t row = ZoomRowForSpeed(state, speed_knots);
  if (!advance) return table[static_cast<std::size_t>(from >= 0 ? from : row)][1];
  const double t = Tick(hold, clock);
  if (from < 0) {
    StartHold(hold, row, table.size(), t);
  } else {
    if (from != hold.HeldRow || hold.RunSince.size() != table.size())
      StartHold(hold, from, table.size(), t);
    TakeRow(hold, table, row, t);
  }
  hold.ShownRow = hold.HeldRow;
  return table[static_cast<std::size_t>(hold.HeldRow)][1];
}

const std::string& CameraHeading(SharedState& state, double speed_knots,
                                 const std::string& heading, bool advance) {
  CameraHold& hold = state.Camera;
  if (!(hold.HeadingHoldSpeed > 0)) return heading;
  const bool moving = SpeedInUnit(state, speed_knots) >= hold.HeadingHoldSpeed;
  if (moving || !hold.HaveHeading) {
    if (advance) {
      hold.HeldHeading = heading;
      hold.HaveHeading = true;
    }
    return heading;
  }
  return hold.HeldHeading;
}

std::string CameraSettingText(double value) {
  // The settings are checked to lie from 0 to a few thousand.
  const double thousandths = RoundHalfAway(value * 1000);
  if (!(thousandths >= 0 && thousandths < 1e15)) return "0";
  const auto n = static_cast<std::int64_t>(thousandths);
  std::string text = DecimalText(n / 1000);
  const std::int64_t fraction = n % 1000;
  if (fraction == 0) return text;
  std::string digits = std::to_string(1000 + fraction).substr(1);
  while (digits.back() == '0') digits.pop_back();
  return text + "." + digits;
}

}  // namespace kestavo::camera
