// The clock's tests and the timers' tests share this fixture.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/sim/clock.h"

namespace kestavo::sim {

class ClockTest : public ::testing::Test {
 protected:
  ClockTest() { clock.create_form("Kestavo Control Form"); }

  // A timer that notes "name@ms" on each tick and then runs `extra`.
  Timers::Id timer(const std::string& name, std::uint32_t interval,
                   std::function<void()> extra = nullptr) {
    return clock.add(interval, [this, name, extra] {
      ticks.push_back(name + "@" + std::to_string(clock.elapsed_ms()));
      if (extra) extra();
    });
  }

  CallLog log;
  Faults faults;
  SimWindowManager windows{log, faults};
  SimClock clock{log, windows};
  std::vector<std::string> ticks;
};

}  // namespace kestavo::sim
