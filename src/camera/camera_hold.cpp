#include "camera/camera_hold.h"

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
void TakeRow(CameraHold& hold, std::int32_t row, double t) {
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
  auto held_long_enough = [&](std::int32_t k) {
    return t - hold.RunSince[static_cast<std::size_t>(k)] + kClockEpsilon >= hold.ZoomHoldSeconds;
  };
  // The rows that qualify lie next to the held one: a row farther out has stood for
  // no longer than a nearer one.
  std::int32_t target = held;
  if (row > held) {
    for (std::int32_t k = held + 1; k <= row && held_long_enough(k); ++k) target = k;
  } else {
    for (std::int32_t k = held - 1; k >= row && held_long_enough(k); --k) target = k;
  }
  if (target == held) return;
  // Rows between the old and the new held row now lie on the other side of it; rows
  // beyond the new one keep their waiting.
  for (std::int32_t k = std::min(held, target); k <= std::max(held, target); ++k)
    hold.RunSince[static_cast<std::size_t>(k)] = -1;
  hold.HeldRow = target;
}

}  // namespace

bool ValidZoomHold(double seconds) {
  return std::isfinite(seconds) && seconds >= 0 && seconds <= kMaxZoomHoldSeconds;
}

bool ValidHeadingHold(double speed) {
  return std::isfinite(speed) && speed >= 0 && speed <= kMaxHeadingHoldSpeed;
}

void SetZoomHold(CameraHold& hold, double seconds) {
  hold.ZoomHoldSeconds = seconds;
  if (seconds <= 0) ForgetZoomHold(hold);
}

void SetHeadingHold(CameraHold& hold, double speed) {
  hold.HeadingHoldSpeed = speed;
  hold.HaveHeading = false;
  hold.HeldHeading.clear();
}

void ForgetZoomHold(CameraHold& hold) {
  hold.HeldRow = -1;
  hold.RunSince.clear();
}

void CameraFixLost(CameraHold& hold) {
  for (double& since : hold.RunSince) since = -1;
}

std::int32_t CameraRange(SharedState& state, Clock& clock, double speed_knots, bool advance) {
  CameraHold& hold = state.Camera;
  if (!(hold.ZoomHoldSeconds > 0)) return ZoomRangeForSpeed(state, speed_knots);
  const std::vector<ZoomRow>& table = state.ZoomTable;
  if (table.empty()) return 0;
  const bool holding = hold.HeldRow >= 0 && hold.RunSince.size() == table.size();
  if (!advance) {
    return holding ? table[static_cast<std::size_t>(hold.HeldRow)][1]
                   : ZoomRangeForSpeed(state, speed_knots);
  }
  const std::int32_t row = ZoomRowForSpeed(state, speed_knots);
  const double t = Tick(hold, clock);
  if (!holding) {
    hold.HeldRow = row;
    hold.RunSince.assign(table.size(), -1);
  } else {
    TakeRow(hold, row, t);
  }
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
