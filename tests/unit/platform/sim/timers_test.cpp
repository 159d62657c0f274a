/*
 * Drives the timers of SimClock and compares the order and time of their ticks. Timers made with
 * the fixture's timer helper note each tick in ticks as name@milliseconds before running their
 * optional action. Time moves only when a test calls advance or an action sleeps, so the expected
 * sequences are exact. The timers belong to a form and end with it.
 */
#include "platform/sim/clock.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/failure.h"
#include "support/expect_lines.h"
#include "unit/platform/sim/clock_fixture.h"

namespace kestavo::sim {
namespace {

using TimersTest = ClockTest;

TEST_F(TimersTest, DueTimersTickInTimeThenStartOrder) {
  const auto a = timer("a", 50);
  const auto b = timer("b", 50);
  const auto c = timer("c", 30);
  clock.set_enabled(b, true);  // started first: ticks first when both are due
  clock.set_enabled(a, true);
  clock.set_enabled(c, true);
  clock.advance(100);
  // b and a are both due at 50 and 100 and keep their start order, although a was added first. c
  // has its own rhythm of 30 and is next due at 120.
  EXPECT_EQ(ticks, (std::vector<std::string>{"c@30", "b@50", "a@50", "c@60", "c@90", "b@100",
                                             "a@100"}));
  EXPECT_EQ(clock.elapsed_ms(), 100);
  EXPECT_EQ(clock.ticks(c), 3);

  ticks.clear();
  clock.set_enabled(b, false);
  clock.set_enabled(b, true);  // restarted: due 50 from now, and last in order
  clock.advance(50);
  // At 150 all three are due. c was started before b's restart, so b, first until now, comes last.
  EXPECT_EQ(ticks, (std::vector<std::string>{"c@120", "a@150", "c@150", "b@150"}));
}

TEST_F(TimersTest, ALateTimerTicksOnceAndSleepInsideATickShiftsNothing) {
  const auto slow = timer("slow", 50, [this] { clock.sleep(50); });
  const auto fast = timer("fast", 20);
  clock.set_enabled(slow, true);
  clock.set_enabled(fast, true);
  // The second tick of slow begins at 100 and sleeps to 150, past the target of 120. fast was due
  // at 120 and still gets its tick, at 150. slow is next due at 150, beyond the target, and stays
  // quiet.
  clock.advance(120);
  // fast was due at 60 and 80 while slow slept; it ticks once, at 100, and then
  // keeps its rhythm from there.
  EXPECT_EQ(ticks, (std::vector<std::string>{"fast@20", "fast@40", "slow@50", "fast@100",
                                             "slow@100", "fast@150"}));
  EXPECT_EQ(clock.elapsed_ms(), 150) << "the last sleep overran the advance";
}

TEST_F(TimersTest, TicksNeverNest) {
  const auto b = timer("b", 10);
  const auto a = timer("a", 10, [this] {
    clock.sleep(30);
    clock.pump_messages();  // b is due, but a tick is running
    ticks.push_back("a done");
  });
  // a must start first: both are due at 10, and b has to be waiting while a sleeps to 40.
  clock.set_enabled(a, true);
  clock.set_enabled(b, true);
  clock.advance(10);
  EXPECT_EQ(ticks, (std::vector<std::string>{"a@10", "a done", "b@40"}));
  EXPECT_FALSE(clock.in_tick());
}

TEST_F(TimersTest, TheFormCarriesTheTimers) {
  ASSERT_TRUE(clock.form_exists());
  const Window& form = windows.window(clock.form_window());
  EXPECT_EQ(form.text, "Kestavo Control Form");
  EXPECT_EQ(form.class_name, kTimerFormClass);
  EXPECT_FALSE(form.visible());
  EXPECT_EQ(windows.find_window(std::nullopt, "Kestavo Control Form"), clock.form_window());

  const auto never = timer("never", 0);
  const auto t = timer("t", 50);
  clock.set_enabled(never, true);
  clock.set_enabled(t, true);
  EXPECT_TRUE(clock.enabled(t));
  EXPECT_EQ(clock.interval(t), 50u);
  clock.advance(100);
  EXPECT_EQ(clock.ticks(never), 0) << "interval 0 never ticks";
  EXPECT_THROW(clock.set_enabled(99, true), Failure);

  clock.destroy_form();
  // form still refers to the window's record, which stays readable after the window is destroyed.
  EXPECT_FALSE(windows.exists(form.handle));
  clock.advance(100);
  // The two ticks are those of t at 50 and 100, from before the form was destroyed.
  EXPECT_EQ(ticks.size(), 2u) << "no tick after the form went";
  try {
    clock.add(50, [] {});
    ADD_FAILURE() << "add without a form";
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.number(), kErrObjectNotSet);
  }
  try {
    // The id was valid before; with the form gone it raises the same error as adding a timer.
    clock.enabled(t);
    ADD_FAILURE() << "a timer of the destroyed form";
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.number(), kErrObjectNotSet);
  }
  // Refused calls are logged with their error number. Reading the interval, the tick count or the
  // existence of the form leaves no line.
  EXPECT_LINES(log.lines(Area::kTimers),
               (std::vector<std::string>{
                   R"(CreateForm("Kestavo Control Form") = 1001)",
                   "AddTimer(0) = 1",
                   "AddTimer(50) = 2",
                   "EnableTimer(1, true)",
                   "EnableTimer(2, true)",
                   "TimerEnabled(2) = true",
                   "Tick(2)",
                   "Tick(2)",
                   "EnableTimer(99) raises 5",
                   "DestroyForm()",
                   "AddTimer(50) raises 91",
                   "TimerEnabled(2) raises 91",
               }));
}

}  // namespace
}  // namespace kestavo::sim
