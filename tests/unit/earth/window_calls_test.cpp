/*
 * Checks the small wrappers through which messages and window changes reach Google Earth, using
 * the call log of a simulated desktop. The wrappers drop a call aimed at window 0, a click or key
 * is a down message followed by an up message, and a held Control key is released when its scope
 * ends.
 */
#include "earth/window_calls.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/failure.h"
#include "platform/sim/desktop.h"
#include "platform/sim/testing.h"

namespace kestavo::earth {
namespace {

using Lines = std::vector<std::string>;

TEST(WindowCallsTest, ClickPointsPackYAboveX) {
  EXPECT_EQ(ClickPoint(2, 2), 0x20002);
  // 2 * 65536 + 192 is 131264, or 0x200C0.
  EXPECT_EQ(ClickPoint(192, 2), 0x200C0);
  EXPECT_EQ(ClickPoint(192, 5), 0x500C0);
  EXPECT_EQ(ClickPoint(192, 10), 0xA00C0);
  EXPECT_EQ(ClickPoint(0xFFFF, 0xFFFF), 0xFFFFFFFF);
}

TEST(WindowCallsTest, NoCallReachesWindowZero) {
  struct Row {
    const char* name;
    // The handle passed in is the target. Other arguments may be 0 without stopping the call, as
    // the Reparent row shows.
    std::function<void(WindowManager&, Hwnd)> call;
    // Click and Key count 2 because each sends a down and an up message.
    std::size_t calls;  // for a real target
  };
  const std::vector<Row> rows = {
      {"SendTo", [](WindowManager& w, Hwnd t) { SendTo(w, t, kWmKeyDown, 0x24, 0); }, 1},
      {"PostTo", [](WindowManager& w, Hwnd t) { PostTo(w, t, kWmClose, 0, 0); }, 1},
      {"Show", [](WindowManager& w, Hwnd t) { Show(w, t, kSwShow); }, 1},
      {"Place", [](WindowManager& w, Hwnd t) { Place(w, t, 0, 0, 0, 10, 10, kSwpNoActivate); }, 1},
      {"Reparent", [](WindowManager& w, Hwnd t) { Reparent(w, t, 0); }, 1},
      {"BringToFront", [](WindowManager& w, Hwnd t) { BringToFront(w, t); }, 1},
      {"Click", [](WindowManager& w, Hwnd t) { Click(w, t, ClickPoint(2, 2)); }, 2},
      {"Key", [](WindowManager& w, Hwnd t) { Key(w, t, 0x0D); }, 2},
  };
  for (const Row& row : rows) {
    sim::Desktop d;
    const Hwnd window = d.windows().create(sim::WindowSpec{});
    row.call(d.windows(), 0);
    EXPECT_EQ(d.log().size(), 0u) << row.name << " made a call on window 0";
    row.call(d.windows(), window);
    EXPECT_EQ(d.log().lines_on(window).size(), row.calls) << row.name;
    // Equal to the count on the window itself, so no call went anywhere else.
    EXPECT_EQ(d.log().size(), row.calls) << row.name;
  }
}

TEST(WindowCallsTest, ClickAndKeySendDownThenUpWithTheSameArgument) {
  sim::Desktop d;
  const Hwnd w = d.windows().create(sim::WindowSpec{});
  Click(d.windows(), w, ClickPoint(192, 10));
  Key(d.windows(), w, 0xBE);
  const std::string h = std::to_string(w);
  // A click carries its point in the last argument and 0 before it; a key carries its code in the
  // third argument and 0 after it.
  EXPECT_LINES(d.log().lines(),
               (Lines{"SendMessageA(" + h + ", 0x201, 0, 0xa00c0) = 0",
                      "SendMessageA(" + h + ", 0x202, 0, 0xa00c0) = 0",
                      "SendMessageA(" + h + ", 0x100, 0xbe, 0) = 0",
                      "SendMessageA(" + h + ", 0x101, 0xbe, 0) = 0"}));
}

TEST(WindowCallsTest, HeldControlKeyIsReleasedHoweverTheScopeEnds) {
  const Lines kDownUp = {"keybd_event(0x11, 0, 0, 0)", "keybd_event(0x11, 0, 0x2, 0)"};
  struct Row {
    const char* name;
    std::function<void()> inside;
  };
  const std::vector<Row> rows = {
      {"normal end", [] {}},
      {"Failure", [] { throw Failure(kErrDeviceIo); }},
      {"other exception", [] { throw std::runtime_error("bug"); }},
  };
  for (const Row& row : rows) {
    sim::Desktop d;
    // Declared outside the try block so that it is still readable after a row has thrown.
    bool down_inside = false;
    try {
      // Leaving the try block destroys this object, by a normal end or by unwinding, so Control is
      // up before the checks below.
      HeldControlKey control(d.windows());
      down_inside = d.windows().key_down(kVkControl);
      row.inside();
    } catch (...) {
    }
    EXPECT_TRUE(down_inside) << row.name;
    EXPECT_FALSE(d.windows().key_down(kVkControl)) << row.name;
    // The exact list also rules out a second release.
    EXPECT_LINES(d.log().lines(), kDownUp) << row.name;
  }
}

}  // namespace
}  // namespace kestavo::earth
