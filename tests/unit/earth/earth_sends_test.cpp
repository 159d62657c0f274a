/*
 * Checks how messages reach Google Earth's windows: how a click point is packed, which messages a
 * click or key consists of, and what happens once one goes unanswered. EarthSends scopes opened
 * inside one another share one budget, and the outermost writes the log line when it ends. For
 * that reason the tests open their scopes in inner braces and read the log file after the closing
 * one. HeldControlKey is tested both beside a hung window and by itself, with exceptions passing
 * through its scope.
 */
#include "earth/earth_sends.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/log.h"
#include "platform/failure.h"
#include "platform/sim/desktop.h"
#include "sim_apps/rig.h"
#include "support/expect_lines.h"

namespace kestavo::earth {
namespace {

using Lines = std::vector<std::string>;

TEST(WindowCallsTest, ClickPointsPackYAboveX) {
  EXPECT_EQ(ClickPoint(2, 2), 0x20002);
  EXPECT_EQ(ClickPoint(192, 2), 0x200C0);
  EXPECT_EQ(ClickPoint(192, 5), 0x500C0);
  // y fills the high 16 bits and x the low ones: 10 is 0xA and 192 is 0xC0, which gives 0xA00C0.
  // The last case has both halves at their largest value, where neither may spill into the other.
  EXPECT_EQ(ClickPoint(192, 10), 0xA00C0);
  EXPECT_EQ(ClickPoint(0xFFFF, 0xFFFF), 0xFFFFFFFF);
}

// A widget that was not found is 0: the window manager drops the call, and the budget
// counts nothing for it, before a hang and after one.
TEST(WindowCallsTest, SendsToWindowZeroAreNothingSkipped) {
  struct Row {
    const char* name;
    std::function<void(EarthSends&, Hwnd)> call;
    // How many messages one call makes: a bare send is one, a click or a key is a down and an up.
    std::size_t calls;
  };
  const std::vector<Row> rows = {
      {"send", [](EarthSends& e, Hwnd t) { e.send(t, kWmKeyDown, 0x24, 0); }, 1},
      {"Click", [](EarthSends& e, Hwnd t) { Click(e, t, ClickPoint(2, 2)); }, 2},
      {"Key", [](EarthSends& e, Hwnd t) { Key(e, t, 0x0D); }, 2},
  };
  for (const Row& row : rows) {
    sim::Rig rig;
    sim::Desktop& d = rig.desktop;
    sim::WindowSpec spec;
    spec.process = 7;
    const Hwnd hung = d.windows().create(spec);
    d.windows().set_hung(7, true);
    {
      EarthSends sends(rig.context, "test");
      row.call(sends, 0);
      // The simulated desktop records calls on window 0 too, so the log shows that they were made
      // although no window received them.
      EXPECT_EQ(d.log().lines_on(0).size(), row.calls) << row.name;
      EXPECT_EQ(sends.skipped(), 0u) << row.name << ": nothing to send to is nothing skipped";
      // This send hangs and uses up the budget. The same calls on window 0 are then no longer
      // made, so the log grows by this WM_NULL alone, and the skipped count stays at 1.
      sends.send(hung, kWmNull, 0, 0);
      row.call(sends, 0);
      EXPECT_EQ(sends.skipped(), 1u) << row.name << ": only the unanswered one counts";
      EXPECT_EQ(d.log().size(), row.calls + 1) << row.name << ": nothing tried after the hang";
    }
    EXPECT_EQ(d.files().contents(kLogPath).value_or(""),
              "no answer from Google Earth: test, 1 messages skipped\r\n")
        << row.name;
  }
}

TEST(WindowCallsTest, ClickAndKeySendDownThenUpWithTheSameArgument) {
  sim::Rig rig;
  sim::Desktop& d = rig.desktop;
  Context& c = rig.context;
  const Hwnd w = d.windows().create(sim::WindowSpec{});
  {
    // The scope has to end before the log file is looked at, since a line would be written only
    // then.
    EarthSends sends(c, "test");
    Click(sends, w, ClickPoint(192, 10));
    Key(sends, w, 0xBE);
  }
  const std::string h = std::to_string(w);
  EXPECT_LINES(d.log().lines(),
               (Lines{"SendMessageTimeoutA(" + h + ", 0x201, 0, 0xa00c0, 1000) = 0",
                      "SendMessageTimeoutA(" + h + ", 0x202, 0, 0xa00c0, 1000) = 0",
                      "SendMessageTimeoutA(" + h + ", 0x100, 0xbe, 0, 1000) = 0",
                      "SendMessageTimeoutA(" + h + ", 0x101, 0xbe, 0, 1000) = 0"}));
  EXPECT_FALSE(d.files().exists(kLogPath)) << "all answered: no log line";
}

// Google Earth's widgets belong to its own process; this one stops answering.
class HungEarthTest : public ::testing::Test {
 protected:
  // Both widgets carry this process number, so a single set_hung call silences or revives them
  // together.
  static constexpr int kEarth = 7;
  HungEarthTest() {
    sim::WindowSpec spec;
    spec.process = kEarth;
    edit = d.windows().create(spec);
    button = d.windows().create(spec);
  }
  std::string Log() { return d.files().contents(kLogPath).value_or(""); }

  sim::Rig rig;
  sim::Desktop& d = rig.desktop;
  SharedState& s = rig.state;
  Context& c = rig.context;
  Hwnd edit = 0;
  Hwnd button = 0;
};

TEST_F(HungEarthTest, TheFirstUnansweredSendEndsTheActionsSendingWithOneLogLine) {
  d.windows().set_hung(kEarth, true);
  const std::int64_t start = d.clock().elapsed_ms();
  {
    EarthSends command(c, "ge_flyto");
    {
      EarthSends action(c, "action 1");
      Click(action, button, ClickPoint(2, 2));
    }
    EXPECT_EQ(Log(), "") << "an inner scope writes no line";
    // A new scope, but still inside the command's: the hang met by the action above counts here
    // too, and no second timeout is spent.
    EarthSends typing(c, "typing into field 1");
    {
      HeldControlKey control(d.windows());
      for (int i = 0; i < 10; ++i) Key(typing, edit, 0x41);
    }
    // The click makes 2 messages and ten keys make 20. The first one, which was tried and timed
    // out, is counted with the 21 that were never sent.
    EXPECT_EQ(command.skipped(), 22u);
    EXPECT_EQ(Log(), "") << "the line comes when the command is over";
  }
  EXPECT_EQ(d.clock().elapsed_ms() - start, kSendTimeoutMs) << "one bound for the command";
  EXPECT_EQ(d.log().count("SendMessageTimeoutA"), 1u) << "the rest were not even tried";
  EXPECT_FALSE(d.windows().key_down(kVkControl)) << "Control is released all the same";
  EXPECT_EQ(d.log().count("keybd_event"), 2u);
  EXPECT_EQ(Log(), "no answer from Google Earth: ge_flyto, 22 messages skipped\r\n");

  d.windows().set_hung(kEarth, false);
  {
    EarthSends sends(c, "action 1");
    Click(sends, button, ClickPoint(2, 2));
    EXPECT_EQ(sends.skipped(), 0u) << "a new action tries again";
  }
  // One unanswered send from the first command and two from this click.
  EXPECT_EQ(d.log().count("SendMessageTimeoutA"), 3u);
}

TEST_F(HungEarthTest, AnUnwritableLogLosesTheLineButNotTheAction) {
  d.windows().set_hung(kEarth, true);
  d.files().put(kLogPath, "earlier\r\n");
  // The locked file makes the write at the end of the scope fail; reaching the checks after the
  // scope shows that this failure was not passed on.
  d.files().lock(kLogPath);
  bool done = false;
  {
    EarthSends sends(c, "close");
    Key(sends, edit, 0x58);
    done = true;
  }
  EXPECT_TRUE(done);
  EXPECT_EQ(Log(), "earlier\r\n");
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
    bool down_inside = false;
    try {
      HeldControlKey control(d.windows());
      // Read inside the scope, because Control is up again by the time of the checks. The catch
      // below swallows the exception only after the scope has been unwound.
      down_inside = d.windows().key_down(kVkControl);
      row.inside();
    } catch (...) {
    }
    EXPECT_TRUE(down_inside) << row.name;
    EXPECT_FALSE(d.windows().key_down(kVkControl)) << row.name;
    EXPECT_LINES(d.log().lines(), kDownUp) << row.name;
  }
}

}  // namespace
}  // namespace kestavo::earth
