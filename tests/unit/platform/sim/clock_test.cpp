/*
 * Checks simulated time, which moves only when a test sleeps or advances the clock. Sleeping lets
 * scheduled actions and other processes' windows run, while timers and messages to our own windows
 * wait for pump_messages. The wall clock follows the same time and carries over into the next day,
 * month and year.
 */
#include "platform/sim/clock.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/expect_lines.h"
#include "unit/platform/sim/clock_fixture.h"

namespace kestavo::sim {
namespace {

TEST_F(ClockTest, SleepFiresNoTimerAndPumpFiresEachDueTimerOnce) {
  const auto a = timer("a", 50);
  const auto b = timer("b", 80);
  clock.set_enabled(a, true);
  clock.set_enabled(b, true);
  const std::size_t mark = log.size();
  // Timer a falls due twice and b once in these 100 ms, yet the first pump fires each once,
  // stamped 100. The second pump fires nothing, so missed ticks do not pile up.
  clock.sleep(100);
  EXPECT_TRUE(ticks.empty());
  clock.pump_messages();
  clock.pump_messages();
  EXPECT_EQ(ticks, (std::vector<std::string>{"a@100", "b@100"}));
  EXPECT_LINES(log.lines_since(mark), (std::vector<std::string>{
                                          "Sleep(100)",
                                          "PumpMessages()",
                                          "Tick(1)",
                                          "Tick(2)",
                                          "PumpMessages()",
                                      }));
}

TEST_F(ClockTest, OtherProcessesRunDuringSleepButOurWindowsWaitForThePump) {
  WindowSpec spec;
  spec.process = 7;
  const Hwnd dialog = windows.create(spec);
  const Hwnd ours = windows.create(WindowSpec{});
  std::vector<std::string> seen;
  // The action runs at its own due time within the sleep, so it sees 30 ms and not the 50 ms at
  // which the sleep ends.
  clock.schedule(30, [&] { seen.push_back("action@" + std::to_string(clock.elapsed_ms())); });
  const auto cancelled = clock.schedule(20, [&] { seen.push_back("cancelled"); });
  clock.cancel(cancelled);
  windows.post_message(dialog, kWmClose, 0, 0);
  windows.post_message(ours, kWmClose, 0, 0);
  clock.sleep(50);
  EXPECT_EQ(seen, (std::vector<std::string>{"action@30"}));
  EXPECT_FALSE(windows.exists(dialog));
  EXPECT_TRUE(windows.exists(ours));
  clock.pump_messages();
  EXPECT_FALSE(windows.exists(ours));
}

TEST_F(ClockTest, WallClockCrossesMidnightAndMonths) {
  clock.set_local_time({2024, 2, 28, 23, 59, 59, 900});
  EXPECT_DOUBLE_EQ(clock.seconds_since_midnight(), 86399.9);
  EXPECT_EQ(clock.now_text(), "2024-02-28 23:59:59");
  // 86399.9 s plus 200 ms passes 86400 and wraps to 0.1.
  clock.advance(200);
  EXPECT_DOUBLE_EQ(clock.seconds_since_midnight(), 0.1);
  EXPECT_EQ(clock.now_text(), "2024-02-29 00:00:00") << "a leap day";
  // Only the time changes; the date stays at 29 February, so one more second leads to 1 March.
  clock.set_time_of_day(23, 59, 59);
  clock.sleep(1000);
  EXPECT_EQ(clock.now_text(), "2024-03-01 00:00:00");
  clock.set_local_time({2023, 12, 31, 23, 59, 59, 0});
  clock.advance(1000);
  EXPECT_EQ(clock.local_time(), (LocalTime{2024, 1, 1, 0, 0, 0, 0}));
  EXPECT_EQ(log.lines({"Now"}).front(), R"(Now() = "2024-02-28 23:59:59")");
}

}  // namespace
}  // namespace kestavo::sim
