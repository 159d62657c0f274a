// Time, Sleep, the message pump and the timers of the hidden form. On the real
// desktop time is real: waits are short and the bounds allow for a busy machine.
#include <chrono>

#include "platform/failure.h"
#include "support/raised_by.h"
#include "contract/contract_desktop.h"

namespace kestavo::contract {
namespace {

using testing_support::RaisedBy;

constexpr char kCaption[] = "Kestavo Control Form";

class ClockContract : public ContractTest {
 protected:
  ClockContract() { timers().create_form(kCaption); }
  ~ClockContract() override { timers().destroy_form(); }

  Timers& timers() { return platform().timers; }
  Clock& clock() { return platform().clock; }

};

TEST_P(ClockContract, TheFormIsAHiddenTopLevelWindowUntilDestroyed) {
  const Hwnd form = platform().windows.find_window(std::nullopt, kCaption);
  ASSERT_NE(form, 0);
  EXPECT_EQ(static_cast<std::uint32_t>(platform().windows.get_window_long(form, kGwlStyle)) &
                kWsVisible,
            0u);
  timers().create_form(kCaption);  // a second one keeps the first
  EXPECT_EQ(platform().windows.find_window(std::nullopt, kCaption), form);
  const Timers::Id timer = timers().add(20, [] {});
  timers().destroy_form();
  EXPECT_EQ(platform().windows.find_window(std::nullopt, kCaption), 0);
  EXPECT_EQ(RaisedBy([&] { timers().add(20, [] {}); }), kErrObjectNotSet);
  EXPECT_EQ(RaisedBy([&] { timers().set_enabled(timer, true); }), kErrObjectNotSet);
  timers().create_form(kCaption);
  EXPECT_EQ(RaisedBy([&] { timers().set_enabled(timer, true); }), kErrInvalidCall)
      << "a timer of the destroyed form";
}

TEST_P(ClockContract, EnabledTimersTickWhileTheThreadIdles) {
  int ticks = 0;
  int zero_ticks = 0;
  const Timers::Id timer = timers().add(20, [&] { ++ticks; });
  const Timers::Id zero = timers().add(0, [&] { ++zero_ticks; });
  EXPECT_FALSE(timers().enabled(timer));
  desktop().idle(100);
  EXPECT_EQ(ticks, 0) << "disabled";

  timers().set_enabled(timer, true);
  timers().set_enabled(zero, true);
  EXPECT_TRUE(timers().enabled(timer));
  desktop().idle(200);
  if (desktop().real_time()) {
    EXPECT_GE(ticks, 3);
    EXPECT_LE(ticks, 11);
  } else {
    EXPECT_EQ(ticks, 10);
  }
  EXPECT_EQ(zero_ticks, 0) << "an interval of 0 never ticks";

  timers().set_enabled(timer, false);
  const int stopped_at = ticks;
  desktop().idle(100);
  EXPECT_EQ(ticks, stopped_at);
}

TEST_P(ClockContract, NoTickDuringSleepAndOneForTheWholeDelay) {
  int ticks = 0;
  const Timers::Id timer = timers().add(20, [&] { ++ticks; });
  timers().set_enabled(timer, true);
  clock().sleep(120);
  EXPECT_EQ(ticks, 0);
  // The six intervals missed in the sleep give one tick, not six. On the real desktop
  // a busy machine may hold the thread inside a pump for longer than an interval, and
  // then the next tick is due by right: one more for each interval so spent.
  const auto start = std::chrono::steady_clock::now();
  const auto allowed = [&] {
    const auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - start);
    return desktop().real_time() ? 1 + static_cast<int>(spent.count() / 20) : 1;
  };
  clock().pump_messages();
  EXPECT_GE(ticks, 1);
  EXPECT_LE(ticks, allowed()) << "however late, a timer ticks once per pump";
  clock().pump_messages();
  EXPECT_LE(ticks, allowed()) << "a second pump at once adds no tick";
}

TEST_P(ClockContract, TicksNeverNest) {
  int running = 0;
  int nested = 0;
  int ticks = 0;
  auto body = [&](bool pumps) {
    return [&, pumps] {
      if (running > 0) ++nested;
      ++running;
      ++ticks;
      if (pumps) {
        clock().sleep(50);
        clock().pump_messages();
      }
      --running;
    };
  };
  const Timers::Id a = timers().add(20, body(true));
  const Timers::Id b = timers().add(20, body(false));
  timers().set_enabled(a, true);
  timers().set_enabled(b, true);
  desktop().idle(200);
  EXPECT_GT(ticks, 0);
  EXPECT_EQ(nested, 0);
}

TEST_P(ClockContract, ATickMayStopItsOwnTimer) {
  int ticks = 0;
  Timers::Id timer = 0;
  timer = timers().add(20, [&] {
    ++ticks;
    timers().set_enabled(timer, false);
  });
  timers().set_enabled(timer, true);
  desktop().idle(150);
  EXPECT_EQ(ticks, 1);
  EXPECT_FALSE(timers().enabled(timer));
}

TEST_P(ClockContract, TheClockMovesWithTime) {
  const double before = clock().seconds_since_midnight();
  desktop().idle(200);
  const double after = clock().seconds_since_midnight();
  EXPECT_GE(before, 0.0);
  EXPECT_LT(after, 86400.0);
  if (after < before) GTEST_SKIP() << "midnight passed";
  EXPECT_GE(after - before, 0.15);
  EXPECT_LT(after - before, desktop().real_time() ? 2.0 : 0.25);
  EXPECT_FALSE(clock().now_text().empty());
}

KESTAVO_CONTRACT_SUITE(ClockContract);

}  // namespace
}  // namespace kestavo::contract
