// Time, sleeping and the message loop of the user-interface thread.
#pragma once

#include <cstdint>
#include <string>

namespace kestavo {

class Clock {
 public:
  virtual ~Clock() = default;
  // Seconds since local midnight, resolving at least tenths; restarts at 0 at midnight.
  virtual double seconds_since_midnight() = 0;
  // The local date and time as text in the system's default format.
  virtual std::string now_text() = 0;
  // Sleep: blocks the thread; no timer fires during it.
  virtual void sleep(std::uint32_t milliseconds) = 0;
  // Handles every message pending for this thread, timer ticks that are due included.
  virtual void pump_messages() = 0;
};

}  // namespace kestavo
