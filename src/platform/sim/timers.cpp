// The timer half of SimClock (see clock.h): the hidden form and its timers.
#include "platform/sim/clock.h"

#include <utility>

#include "platform/failure.h"

namespace kestavo::sim {

void SimClock::create_form(const std::string& caption) {
  // A second call while the form exists keeps the first window and its caption; only the log entry
  // carries the new caption.
  if (form_ == 0) {
    WindowSpec spec;
    spec.class_name = kTimerFormClass;
    spec.text = caption;
    spec.style = kWsOverlappedWindow;
    form_ = windows_.create(spec);
    caption_ = caption;
  }
  log_.add({Area::kTimers, "CreateForm", 0, {Quote(caption)}, Dec(form_)});
}

void SimClock::destroy_form() {
  log_.add({Area::kTimers, "DestroyForm", 0, {}, ""});
  // All timers go with the form, and their ids are unknown from then on.
  timers_.clear();
  if (form_ != 0) windows_.destroy(form_);
  form_ = 0;
}

bool SimClock::form_ticks_here() { return form_ != 0 && windows_.exists(form_); }

Timers::Id SimClock::add(std::uint32_t interval_ms, std::function<void()> on_tick) {
  if (form_ == 0) {
    Call call{Area::kTimers, "AddTimer", 0, {Dec(interval_ms)}, "", kErrObjectNotSet};
    log_.add(std::move(call));
    throw Failure(kErrObjectNotSet);
  }
  const Id id = next_timer_id_++;
  Timer t;
  t.interval = interval_ms;
  // Shared, so that tick can keep the function alive while it runs.
  t.on_tick = std::make_shared<const std::function<void()>>(std::move(on_tick));
  timers_.emplace(id, std::move(t));
  log_.add({Area::kTimers, "AddTimer", 0, {Dec(interval_ms)}, Dec(id)});
  return id;
}

// Looks up a timer for a recorded call. Failures are logged here under the caller's name in kind
// and raised; on success the caller writes the entry. A missing form is reported ahead of an
// unknown id.
SimClock::Timer& SimClock::timer(Id id, const char* kind) {
  auto it = timers_.find(id);
  if (form_ == 0 || it == timers_.end()) {
    const int error = form_ == 0 ? kErrObjectNotSet : kErrInvalidCall;
    log_.add({Area::kTimers, kind, 0, {Dec(id)}, "", error});
    throw Failure(error);
  }
  return it->second;
}

void SimClock::set_enabled(Id id, bool enabled) {
  Timer& t = timer(id, "EnableTimer");
  // Enabling a running timer does not restart its period. With interval 50 enabled at 100 it is
  // due at 150, and enabling again at 120 keeps that; switching it off and on at 120 moves it to
  // 170.
  if (enabled && !t.enabled) {
    t.due = elapsed_ + t.interval;
    t.order = next_order_++;
  }
  t.enabled = enabled;
  log_.add({Area::kTimers, "EnableTimer", 0, {Dec(id), BoolText(enabled)}, ""});
}

bool SimClock::enabled(Id id) {
  const bool on = timer(id, "TimerEnabled").enabled;
  log_.add({Area::kTimers, "TimerEnabled", 0, {Dec(id)}, BoolText(on)});
  return on;
}

Timers::Id SimClock::next_timer(std::int64_t limit) const {
  Id best = 0;
  const Timer* best_timer = nullptr;
  for (const auto& [id, t] : timers_) {
    // An interval of 0 never fires, and a timer due exactly at the limit still counts.
    if (!t.enabled || t.interval == 0 || t.due > limit) continue;
    // Earliest due wins; on a tie, the one enabled first.
    if (best_timer == nullptr || t.due < best_timer->due ||
        (t.due == best_timer->due && t.order < best_timer->order)) {
      best = id;
      best_timer = &t;
    }
  }
  return best;
}

void SimClock::tick(Id id) {
  auto it = timers_.find(id);
  if (it == timers_.end()) return;
  Timer& t = it->second;
  // Set before the callback, so that a change the callback makes to its own timer is not
  // overwritten. The next period counts from now, not from the missed due time.
  t.due = elapsed_ + t.interval;
  ++t.ticks;
  // Held here: the tick may destroy the form and with it this timer.
  const auto on_tick = t.on_tick;
  if (log_.recording()) log_.add({Area::kTimers, "Tick", 0, {Dec(id)}, ""});
  // Clears the flag even when the callback throws.
  struct Guard {
    bool& flag;
    ~Guard() { flag = false; }
  } guard{in_tick_};
  in_tick_ = true;
  if (*on_tick) (*on_tick)();
}

int SimClock::ticks(Id id) const {
  auto it = timers_.find(id);
  return it == timers_.end() ? 0 : it->second.ticks;
}

std::uint32_t SimClock::interval(Id id) const {
  auto it = timers_.find(id);
  return it == timers_.end() ? 0 : it->second.interval;
}

}  // namespace kestavo::sim
