/*
 * Runs simulated time: elapsed_ counts milliseconds, and the wall clock is an offset added to it.
 * sleep, timed-out sends and advance all move time through pass_time, which stops at each due
 * action, and at each due timer where timers are allowed, before it reaches the end. pump_messages
 * handles what is due now without moving time itself. Timers do not tick during a sleep or while
 * in_tick_ is set, but scheduled actions do run then.
 */
#include "platform/sim/clock.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

namespace kestavo::sim {

namespace {

constexpr std::int64_t kMsPerDay = 86'400'000;

// Days since 1970-01-01 of a date in the proleptic Gregorian calendar.
std::int64_t DaysFromCivil(int year, int month, int day) {
  // Years are counted from March, so that a leap day falls at the end. For 1970-01-01, y is 1969,
  // era 4, yoe 369, mp 10 and doy 306, so doe is 135080; 4 * 146097 + 135080 - 719468 = 0.
  const std::int64_t y = month <= 2 ? year - 1 : year;
  // Subtracting 399 makes the division round down for negative years: -1 belongs to era -1, not 0.
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const std::int64_t yoe = y - era * 400;
  const std::int64_t mp = (month + 9) % 12;
  const std::int64_t doy = (153 * mp + 2) / 5 + day - 1;
  const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

void CivilFromDays(std::int64_t z, int& year, int& month, int& day) {
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const std::int64_t doe = z - era * 146097;
  // The corrections take out the leap days before dividing by 365. The last day of an era, 146096,
  // gives (146096 - 100 + 4 - 1) / 365 = 399, where plain division would give 400.
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  year = static_cast<int>(yoe + era * 400 + (month <= 2 ? 1 : 0));
}

// For positive b the result is in 0 to b - 1, also for negative a, where % alone would be
// negative. This gives times before 1970 a proper time of day.
std::int64_t FloorMod(std::int64_t a, std::int64_t b) {
  const std::int64_t m = a % b;
  return m < 0 ? m + b : m;
}

}  // namespace

SimClock::SimClock(CallLog& log, SimWindowManager& windows) : log_(log), windows_(windows) {
  set_local_time(LocalTime{});
  // A send that times out blocks the thread as Sleep does, but is no call of its own.
  windows_.set_waiter([this](std::uint32_t milliseconds) {
    pass_time(elapsed_ + milliseconds, false);
  });
}

// The waiter captures `this`, so it must not stay behind. The window manager has to outlive the
// clock.
SimClock::~SimClock() { windows_.set_waiter(nullptr); }

// ---- Clock ----

double SimClock::seconds_since_midnight() {
  const std::int64_t ms = FloorMod(wall_at_start_ + elapsed_, kMsPerDay);
  const double seconds = static_cast<double>(ms) / 1000.0;
  // add() would drop the call anyway; the check saves formatting the number in long unrecorded
  // runs.
  if (log_.recording()) log_.add({Area::kClock, "SecondsSinceMidnight", 0, {}, Number(seconds)});
  return seconds;
}

std::string SimClock::now_text() {
  const LocalTime t = local_time();
  char buffer[40];
  std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day,
                t.hour, t.minute, t.second);
  std::string text = buffer;
  log_.add({Area::kClock, "Now", 0, {}, Quote(text)});
  return text;
}

void SimClock::sleep(std::uint32_t milliseconds) {
  // Logged before time passes, so calls made by actions during the sleep come after it in the log.
  log_.add({Area::kClock, "Sleep", 0, {Dec(milliseconds)}, ""});
  pass_time(elapsed_ + milliseconds, false);
}

void SimClock::pump_messages() {
  log_.add({Area::kClock, "PumpMessages", 0, {}, ""});
  windows_.deliver_posted(true);
  run_due_actions(elapsed_);
  if (in_tick_) return;
  // Each timer that is due now ticks once; one that a tick makes due again waits.
  std::map<Id, bool> done;
  for (Id id = next_timer(elapsed_); id != 0 && !done[id]; id = next_timer(elapsed_)) {
    done[id] = true;
    tick(id);
    windows_.deliver_posted(true);
  }
}

// ---- Time passing ----

void SimClock::run_due_actions(std::int64_t limit) {
  // Keys are (due, id) and ids grow, so actions due at the same time run in the order they were
  // scheduled.
  while (!actions_.empty() && actions_.begin()->first.first <= limit) {
    auto it = actions_.begin();
    if (it->first.first > elapsed_) elapsed_ = it->first.first;
    // The action is moved out and both entries are erased before it runs, because it may itself
    // schedule or cancel actions and change these maps.
    std::function<void()> run = std::move(it->second);
    action_due_.erase(it->first.second);
    actions_.erase(it);
    run();
  }
}

void SimClock::pass_time(std::int64_t end, bool with_timers) {
  constexpr std::int64_t kNever = INT64_MAX;
  for (;;) {
    // Repeated on each round, since an action or a tick may have posted messages. The due times
    // are read anew for the same reason.
    windows_.deliver_posted(with_timers && !in_tick_);
    // What was due by `end` happens, even when a tick's Sleep has already carried
    // the time past it (a message loop would handle it as soon as the tick returns).
    const std::int64_t action_due = actions_.empty() ? kNever : actions_.begin()->first.first;
    const Id timer_id = with_timers && !in_tick_ ? next_timer(end) : 0;
    const std::int64_t timer_due = timer_id != 0 ? timers_.at(timer_id).due : kNever;
    if (std::min(action_due, timer_due) > end) break;
    // An action goes before a timer due at the same time. The limit is action_due, not `end`, so
    // that timers in between get their turn: actions at 30 and 70 and a timer at 50 run as 30, 50,
    // 70.
    if (action_due <= timer_due) {
      elapsed_ = std::max(elapsed_, action_due);
      run_due_actions(action_due);
    } else {
      elapsed_ = std::max(elapsed_, timer_due);
      tick(timer_id);
    }
  }
  // A sleep inside an action or tick may have gone past `end`; time is never set back.
  if (end > elapsed_) elapsed_ = end;
}

void SimClock::advance(std::int64_t milliseconds) {
  // Zero is let through and handles what is due now.
  if (milliseconds < 0) return;
  pass_time(elapsed_ + milliseconds, true);
}

bool SimClock::advance_until(const std::function<bool()>& done, std::int64_t limit_ms,
                             std::int64_t step_ms) {
  const std::int64_t end = elapsed_ + limit_ms;
  // The condition is checked before the first step and once more at the limit, but not within a
  // step. A limit of 100 with step 30 advances by 30, 30, 30 and 10. step_ms must be above 0, or
  // time would stand still.
  while (!done()) {
    if (elapsed_ >= end) return false;
    advance(std::min(step_ms, end - elapsed_));
  }
  return true;
}

SimClock::ActionId SimClock::schedule(std::int64_t delay_ms, std::function<void()> action) {
  const ActionId id = next_action_++;
  // A negative delay counts as 0. Even then the action waits for the next pump or passing of time.
  const std::int64_t due = elapsed_ + std::max<std::int64_t>(delay_ms, 0);
  actions_.emplace(std::make_pair(due, id), std::move(action));
  action_due_.emplace(id, due);
  return id;
}

void SimClock::cancel(ActionId action) {
  // actions_ is keyed by due time and id, so the due time is looked up here first. An action that
  // has started or was cancelled is no longer found, and nothing happens.
  auto it = action_due_.find(action);
  if (it == action_due_.end()) return;
  actions_.erase(std::make_pair(it->second, action));
  action_due_.erase(it);
}

// ---- Wall clock ----

void SimClock::set_local_time(const LocalTime& t) {
  const std::int64_t wall = DaysFromCivil(t.year, t.month, t.day) * kMsPerDay +
                            ((t.hour * 60LL + t.minute) * 60 + t.second) * 1000 + t.millisecond;
  // Only the offset changes, so due times, which count in elapsed_, are unaffected. Setting
  // 10:00:00 when 5000 ms have elapsed stores 09:59:55.
  wall_at_start_ = wall - elapsed_;
}

void SimClock::set_time_of_day(int hour, int minute, int second, int millisecond) {
  LocalTime t = local_time();
  t.hour = hour;
  t.minute = minute;
  t.second = second;
  t.millisecond = millisecond;
  set_local_time(t);
}

LocalTime SimClock::local_time() const {
  const std::int64_t wall = wall_at_start_ + elapsed_;
  // Taking off the time of day first makes the division exact and rounds down before 1970: -1 ms
  // gives day -1, 1969-12-31.
  const std::int64_t days = (wall - FloorMod(wall, kMsPerDay)) / kMsPerDay;
  std::int64_t ms = FloorMod(wall, kMsPerDay);
  LocalTime t;
  CivilFromDays(days, t.year, t.month, t.day);
  t.hour = static_cast<int>(ms / 3'600'000);
  ms %= 3'600'000;
  t.minute = static_cast<int>(ms / 60'000);
  ms %= 60'000;
  t.second = static_cast<int>(ms / 1000);
  t.millisecond = static_cast<int>(ms % 1000);
  return t;
}

}  // namespace kestavo::sim
