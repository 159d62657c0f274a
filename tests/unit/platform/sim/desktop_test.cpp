/*
 * Checks the desktop that joins the simulated windows, clock, timers, files and processes around
 * one log and one clock. Code under test reaches them through the Platform it hands out, while the
 * test arranges scenes through the desktop's own accessors. The cases cover the lifetime of the
 * temporary file root, the order of calls across interfaces during a wait loop, and a long run
 * with recording switched off.
 */
#include "platform/sim/desktop.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/expect_lines.h"

namespace kestavo::sim {
namespace {

namespace fs = std::filesystem;

TEST(DesktopTest, TheTemporaryRootGoesWithTheDesktopUnlessKept) {
  fs::path dropped;
  fs::path kept;
  {
    Desktop desktop;
    dropped = desktop.files_root();
    desktop.files().write("C:\\kestavo.txt", "x");
    EXPECT_TRUE(fs::exists(dropped / "C" / "kestavo.txt"));
    EXPECT_TRUE(fs::is_directory(dropped / "C" / "Program Files" / "Kestavo"));
  }
  EXPECT_FALSE(fs::exists(dropped));
  {
    DesktopOptions options;
    options.keep_files = true;
    Desktop desktop(options);
    kept = desktop.files_root();
    desktop.files().write("C:\\kestavo.txt", "x");
  }
  EXPECT_TRUE(fs::exists(kept / "C" / "kestavo.txt"));
  {
    DesktopOptions options;
    // Reuses the folder the previous desktop left behind, so its file is found again, here under
    // different case.
    options.files_root = kept;
    Desktop desktop(options);
    EXPECT_EQ(desktop.files().read("c:\\KESTAVO.TXT", false), "x") << "a given root is used";
  }
  EXPECT_TRUE(fs::exists(kept)) << "a given root is never removed";
  // Neither desktop removed this folder, so the test has to.
  fs::remove_all(kept);
}

// The destructor's wait as the core writes it: sleep 100 ms and pump, for at most
// 5 s, while a 50 ms watchdog looks for the closing program's windows.
TEST(DesktopTest, OneLogOrdersEveryInterfaceAndTheWaitLoopRunsTheWatchdog) {
  Desktop desktop;
  Platform p = desktop.platform();
  desktop.processes().install("C:\\ge.exe");
  WindowSpec spec;
  spec.text = "Google Earth";
  spec.process = 2;
  const Hwnd earth = desktop.windows().create(spec);
  desktop.windows().set_handler(earth, [&](Hwnd w, const Message& m) -> std::optional<std::intptr_t> {
    if (m.message != kWmClose) return std::nullopt;
    // The window outlives the close message by 250 ms, which keeps the wait loop going for more
    // than one round.
    desktop.clock().schedule(250, [&desktop, w] { desktop.windows().destroy(w); });
    return 0;  // closes a little later
  });

  bool closing = true;
  p.timers.create_form("Kestavo Control Form");
  // Only this tick can clear closing, and ticks run in pump_messages. Without the pump the loop
  // would sleep on until its 5 s limit.
  const auto watchdog = p.timers.add(50, [&] {
    if (p.windows.find_window("QWidget", std::nullopt) == 0) closing = false;
  });
  p.timers.set_enabled(watchdog, true);
  p.windows.post_message(earth, kWmClose, 0, 0);
  const double start = p.clock.seconds_since_midnight();
  int rounds = 0;
  while (closing && p.clock.seconds_since_midnight() - start < 5) {
    p.clock.sleep(100);
    p.clock.pump_messages();
    ++rounds;
  }
  EXPECT_FALSE(closing);
  EXPECT_EQ(rounds, 3) << "gone at 250 ms, seen by the tick pumped at 300 ms";
  EXPECT_EQ(desktop.clock().elapsed_ms(), 300);
  // Each 100 ms round covers two 50 ms intervals but shows a single Tick, because one pump fires a
  // due timer once. The third lookup returns 0 and ends the loop.
  EXPECT_LINES(desktop.log().lines({"PostMessageA", "Sleep", "Tick", "FindWindowA"}),
               (std::vector<std::string>{
                   "PostMessageA(1001, 0x10, 0, 0) = 1",
                   "Sleep(100)",
                   "Tick(1)",
                   R"(FindWindowA("QWidget", NULL) = 1001)",
                   "Sleep(100)",
                   "Tick(1)",
                   R"(FindWindowA("QWidget", NULL) = 1001)",
                   "Sleep(100)",
                   "Tick(1)",
                   R"(FindWindowA("QWidget", NULL) = 0)",
               }));
  EXPECT_EQ(desktop.log().count(Area::kRegistry), 0u);
}

TEST(DesktopTest, HoursOfDrivingRunWithRecordingOff) {
  Desktop desktop;
  Platform p = desktop.platform();
  // Starting at 21:00 makes the six hours cross midnight exactly once.
  desktop.clock().set_time_of_day(21, 0, 0);
  p.timers.create_form("Kestavo Control Form");
  int watchdog_ticks = 0;
  int gps_ticks = 0;
  double last_seconds = 0;
  int midnights = 0;
  const auto watchdog = p.timers.add(50, [&] {
    ++watchdog_ticks;
    p.windows.find_window("QWidget", "Google Earth");
  });
  const auto gps = p.timers.add(250, [&] {
    ++gps_ticks;
    const double now = p.clock.seconds_since_midnight();
    // Seconds since midnight only fall when the day changes, so a smaller reading counts as a
    // midnight.
    if (now < last_seconds) ++midnights;
    last_seconds = now;
  });
  p.timers.set_enabled(gps, true);
  p.timers.set_enabled(watchdog, true);
  desktop.log().clear();
  // The watchdog looks for a window on every tick, so recording would add hundreds of thousands of
  // lines.
  desktop.log().set_recording(false);
  desktop.advance(6LL * 3600 * 1000);
  desktop.log().set_recording(true);
  // A 50 ms timer ticks 20 times a second, 432000 times in six hours; the 250 ms timer reaches
  // 86400. Advancing the desktop thus delivers every tick, unlike one long sleep followed by one
  // pump.
  EXPECT_EQ(watchdog_ticks, 6 * 3600 * 20);
  EXPECT_EQ(gps_ticks, 6 * 3600 * 4);
  EXPECT_EQ(midnights, 1);
  EXPECT_EQ(desktop.log().size(), 0u);
  // Reading the time is itself a logged call, so the check for an empty log has to come before it.
  EXPECT_EQ(desktop.clock().now_text(), "2024-06-02 03:00:00");
  EXPECT_EQ(desktop.log().size(), 1u) << "recording again";
}

}  // namespace
}  // namespace kestavo::sim
