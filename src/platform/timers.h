// Timers on a hidden window of the user-interface thread. A tick runs only while the
// thread handles messages, never in the middle of other work, and never overlaps
// another tick.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace kestavo {

class Timers {
 public:
  using Id = int;
  virtual ~Timers() = default;

  // Creates the hidden top-level window that carries the timers.
  virtual void create_form(const std::string& caption) = 0;
  // Stops every timer and destroys the window.
  virtual void destroy_form() = 0;
  // A new timer, disabled, that calls `on_tick` every `interval_ms` once enabled.
  // The form must exist.
  virtual Id add(std::uint32_t interval_ms, std::function<void()> on_tick) = 0;
  virtual void set_enabled(Id timer, bool enabled) = 0;
  virtual bool enabled(Id timer) = 0;
  // Whether the form's timers can tick on the calling thread: the form exists and
  // belongs to this thread. A form whose thread has ended went with it.
  virtual bool form_ticks_here() = 0;
};

}  // namespace kestavo
