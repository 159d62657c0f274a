// Virtual time for the simulated desktop: the clock, Sleep, the message loop, and
// the timers of the hidden timer form.
//
// Nothing here waits for real. Time moves only when a test lets it (advance) or when
// the code under test sleeps:
// - advance(ms): the thread sits idle in its message loop for ms. Everything due in
//   that span happens in time order: the timed actions of other (scripted) processes,
//   the posted messages, and the ticks of the enabled timers.
// - sleep(ms), Sleep: time passes by ms, other processes go on (their timed actions
//   run and they handle the messages posted to them), but no timer ticks and no
//   message of the front end's own windows is handled.
// - pump_messages: handles what is pending now: posted messages, then each timer
//   that is due ticks once. No time passes.
// Timers follow libuv's rules: a timer that is enabled is due `interval` after it was
// enabled; timers due at the same moment tick in the order in which they were
// enabled; a timer ticks at most once per due moment, however late it runs, and its
// next due moment is `interval` after the moment it ticked (set before its tick runs,
// so a Sleep inside the tick does not shift it). A timer of interval 0 never ticks.
// Ticks never nest: while a tick runs (also inside a Sleep or a message pump that it
// calls) no tick of any timer starts, which keeps the promise of platform/timers.h.
// Wall-clock time is separate from the timers' time: setting the local time moves
// the clock that seconds_since_midnight and now_text read, but no timer.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "platform/clock.h"
#include "platform/sim/call_log.h"
#include "platform/sim/faults.h"
#include "platform/sim/window_manager.h"
#include "platform/timers.h"

namespace kestavo::sim {

struct LocalTime {
  int year = 2024;
  int month = 6;
  int day = 1;
  int hour = 12;
  int minute = 0;
  int second = 0;
  int millisecond = 0;
  friend bool operator==(const LocalTime&, const LocalTime&) = default;
};

// The window class of the hidden timer form.
inline constexpr char kTimerFormClass[] = "KestavoTimerForm";

class SimClock final : public Clock, public Timers {
 public:
  using ActionId = std::uint64_t;

  SimClock(CallLog& log, SimWindowManager& windows);
  ~SimClock() override;
  SimClock(const SimClock&) = delete;
  SimClock& operator=(const SimClock&) = delete;

  // Clock
  double seconds_since_midnight() override;
  // "2024-06-01 12:00:00": year-month-day hour:minute:second, 24 hours.
  std::string now_text() override;
  void sleep(std::uint32_t milliseconds) override;
  void pump_messages() override;

  // Timers. add, set_enabled and enabled raise Failure 91 without a form and 5 for
  // an unknown timer (one of a destroyed form included). A second create_form while
  // the form exists keeps the first one.
  void create_form(const std::string& caption) override;
  void destroy_form() override;
  Id add(std::uint32_t interval_ms, std::function<void()> on_tick) override;
  void set_enabled(Id timer, bool enabled) override;
  bool enabled(Id timer) override;
  // The simulated desktop has one thread: the form ticks while its window exists.
  bool form_ticks_here() override;

  // ---- The test's side: nothing below is recorded. ----

  // Virtual time passes with the thread idle in its message loop (see above).
  void advance(std::int64_t milliseconds);
  // Advances in steps of `step_ms` until `done` holds (checked before each step) or
  // `limit_ms` have passed; whether it held.
  bool advance_until(const std::function<bool()>& done, std::int64_t limit_ms,
                     std::int64_t step_ms = 10);
  // Runs `action` once virtual time has moved `delay_ms` on, during advance or sleep
  // alike (it stands for another process, which does not wait for this thread).
  // Actions due at the same moment run in the order scheduled, before timer ticks.
  ActionId schedule(std::int64_t delay_ms, std::function<void()> action);
  void cancel(ActionId action);

  // Sets the wall clock; timers are not affected.
  void set_local_time(const LocalTime& time);
  void set_time_of_day(int hour, int minute, int second, int millisecond = 0);
  LocalTime local_time() const;
  // Milliseconds of virtual time since the desktop was made.
  std::int64_t elapsed_ms() const { return elapsed_; }

  bool form_exists() const { return form_ != 0; }
  Hwnd form_window() const { return form_; }
  const std::string& form_caption() const { return caption_; }
  bool in_tick() const { return in_tick_; }
  // How often a timer ticked; its interval. Unknown timers give 0.
  int ticks(Id timer) const;
  std::uint32_t interval(Id timer) const;

 private:
  struct Timer {
    std::uint32_t interval = 0;
    std::shared_ptr<const std::function<void()>> on_tick;
    bool enabled = false;
    std::int64_t due = 0;
    std::uint64_t order = 0;  // when it was enabled, for ties
    int ticks = 0;
  };
  struct Action {
    std::int64_t due = 0;
    std::function<void()> run;
  };

  // Moves time to `end`, running what is due on the way; timers only if `with_timers`.
  void pass_time(std::int64_t end, bool with_timers);
  // The enabled timer due first (ties by order), or 0 if none is due by `limit`.
  Id next_timer(std::int64_t limit) const;
  void run_due_actions(std::int64_t limit);
  void tick(Id timer);
  Timer& timer(Id id, const char* kind);

  CallLog& log_;
  SimWindowManager& windows_;
  std::int64_t elapsed_ = 0;
  std::int64_t wall_at_start_ = 0;  // local time, ms since 1970-01-01, at elapsed 0
  Hwnd form_ = 0;
  std::string caption_;
  std::map<Id, Timer> timers_;
  Id next_timer_id_ = 1;
  std::uint64_t next_order_ = 1;
  std::map<std::pair<std::int64_t, ActionId>, std::function<void()>> actions_;
  std::map<ActionId, std::int64_t> action_due_;
  ActionId next_action_ = 1;
  bool in_tick_ = false;
};

}  // namespace kestavo::sim
