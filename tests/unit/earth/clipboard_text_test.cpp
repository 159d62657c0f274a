/*
 * Checks reading and replacing the clipboard's text against a simulated clipboard that logs each
 * call. Both functions open the clipboard, do their work and close it again; the tests compare the
 * logged order of calls and then look at what is left. Failures are injected one at a time to show
 * that the clipboard ends up closed, that no memory block leaks and that the user's text is lost
 * only when emptying has already happened.
 */
#include "earth/clipboard_text.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/sim/desktop.h"
#include "support/expect_lines.h"

namespace kestavo::earth {
namespace {

using Lines = std::vector<std::string>;

class ClipboardTextTest : public ::testing::Test {
 protected:
  std::string Get() { return GetClipboardText(clipboard); }
  void Set(const std::string& text) { SetClipboardText(clipboard, text); }
  Lines Calls() { return desktop.log().lines(sim::Area::kClipboard); }

  sim::Desktop desktop;
  // Refers into desktop, which therefore has to be declared first: members are initialized in the
  // order of their declaration.
  sim::SimClipboard& clipboard = desktop.clipboard();
};

TEST_F(ClipboardTextTest, GetTakesTheWholeTextUpToItsNul) {
  struct Row {
    const char* name;
    std::string on_clipboard;
    std::string expected;
  };
  // The lengths step across 4096, where a fixed buffer would show: 4095 bytes plus the NUL fill it
  // exactly, and 4096 no longer fit. The literal is split after \xDF because the following "e" is
  // itself a hex digit and would join the escape.
  const std::vector<Row> rows = {
      {"short", "hello", "hello"},
      {"bytes above 127", "Stra\xDF" "e \xE9\xFF", "Stra\xDF" "e \xE9\xFF"},
      {"4095 bytes", std::string(4095, 'a'), std::string(4095, 'a')},
      {"4096 bytes", std::string(4096, 'b'), std::string(4096, 'b')},
      // Not cut at 4096: the user's text must come back whole after Kestavo borrowed
      // the clipboard.
      {"4097 bytes", std::string(4097, 'c'), std::string(4097, 'c')},
      {"100000 bytes", std::string(100000, 'd'), std::string(100000, 'd')},
      {"ends at its NUL", std::string("ab\0cd", 5), "ab"},
      {"empty text", "", ""},
  };
  for (const Row& row : rows) {
    clipboard.put_text(row.on_clipboard);
    EXPECT_EQ(Get(), row.expected) << row.name;
    EXPECT_FALSE(clipboard.is_open()) << row.name;
  }
}

TEST_F(ClipboardTextTest, GetWithoutTextGivesEmptyTextAndClosesTheClipboard) {
  // Another format is present, so the clipboard is not empty; it merely has no text to give.
  clipboard.put(sim::kCfBitmap, "image bytes");
  EXPECT_EQ(Get(), "");
  EXPECT_LINES(Calls(), (Lines{"OpenClipboard(0) = 1", "GetClipboardData(CF_TEXT) = NULL",
                               "CloseClipboard() = 1"}));
  EXPECT_TRUE(clipboard.has(sim::kCfBitmap)) << "reading changes nothing";
}

TEST_F(ClipboardTextTest, GetFailuresGiveEmptyTextAndLeaveTheClipboardClosed) {
  struct Row {
    const char* name;
    std::function<void(sim::Desktop&)> arrange;
    Lines calls;
  };
  // A failed open leaves nothing to close, so its log ends there. The other two rows fail after a
  // successful open and must still reach CloseClipboard.
  const std::vector<Row> rows = {
      {"held open elsewhere", [](sim::Desktop& d) { d.clipboard().hold_open_elsewhere(true); },
       {"OpenClipboard(0) = 0"}},
      {"data not given", [](sim::Desktop& d) { d.faults().fail("GetClipboardData", 1); },
       {"OpenClipboard(0) = 1", "GetClipboardData(CF_TEXT) = NULL", "CloseClipboard() = 1"}},
      {"memory not locked", [](sim::Desktop& d) { d.faults().fail("GlobalLock", 1); },
       {"OpenClipboard(0) = 1", "GetClipboardData(CF_TEXT) = NULL", "CloseClipboard() = 1"}},
  };
  for (const Row& row : rows) {
    // Each row gets its own desktop, so a hold or an injected fault cannot reach the next row.
    sim::Desktop d;
    d.clipboard().put_text("user text");
    row.arrange(d);
    EXPECT_EQ(GetClipboardText(d.clipboard()), "") << row.name;
    EXPECT_LINES(d.log().lines(sim::Area::kClipboard), row.calls) << row.name;
    EXPECT_FALSE(d.clipboard().is_open()) << row.name;
  }
}

TEST_F(ClipboardTextTest, SetPreparesTheBlockBeforeOpeningTheClipboard) {
  clipboard.put(sim::kCfBitmap, "image bytes");
  Set("abc");
  // The size is three characters plus the NUL, which makes 4. With the block ready before the
  // open, a failed allocation cannot cost the user the old contents.
  EXPECT_LINES(Calls(), (Lines{"GlobalAlloc(0x42, 4) = block 1", "OpenClipboard(0) = 1",
                               "EmptyClipboard() = 1", "SetClipboardData(CF_TEXT, block 1) = 1",
                               "CloseClipboard() = 1"}));
  EXPECT_EQ(clipboard.text(), "abc");
  EXPECT_FALSE(clipboard.has(sim::kCfBitmap)) << "the other formats are replaced";
  EXPECT_EQ(clipboard.live_blocks(), 0) << "the clipboard owns the block";
}

TEST_F(ClipboardTextTest, SetWithEmptyTextPlacesOneZeroByte) {
  clipboard.put_text("old");
  Set("");
  EXPECT_EQ(Calls().front(), "GlobalAlloc(0x42, 1) = block 1");
  // Empty text is still text: the format is present with its NUL alone, unlike a clipboard that
  // has been emptied.
  EXPECT_EQ(clipboard.data(sim::kCfText), std::string(1, '\0'));
}

TEST_F(ClipboardTextTest, SetThenGetGivesTheSameText) {
  const std::vector<std::string> texts = {
      "", "x", "<kml><NetworkLink/></kml>", "Caf\xE9 \x80 \xFF", "line\r\nline",
      std::string(4096, 'k'), std::string(70000, 'q')};
  // Each round also replaces the previous round's block, so the count after the loop covers
  // replaced blocks as well as new ones.
  for (const std::string& text : texts) {
    Set(text);
    EXPECT_EQ(Get(), text) << text.size() << " bytes";
  }
  EXPECT_EQ(clipboard.live_blocks(), 0);
}

TEST_F(ClipboardTextTest, SetFailuresLeaveTheClipboardAsItWasClosedAndLeakNothing) {
  struct Row {
    const char* name;
    std::function<void(sim::Desktop&)> arrange;
    Lines calls;
    const char* left;  // the clipboard's text afterwards
  };
  // The first three rows stop before EmptyClipboard, so "user" survives. In the last row the
  // clipboard is already empty when SetClipboardData refuses the block. A block that was allocated
  // but not handed over, as in the first and last rows, still belongs to the caller and has to be
  // freed.
  const std::vector<Row> rows = {
      {"held open elsewhere", [](sim::Desktop& d) { d.clipboard().hold_open_elsewhere(true); },
       {"GlobalAlloc(0x42, 4) = block 1", "OpenClipboard(0) = 0"}, "user"},
      {"no memory", [](sim::Desktop& d) { d.faults().fail("GlobalAlloc", 1); },
       {"GlobalAlloc(0x42, 4) = NULL"}, "user"},
      {"memory not locked", [](sim::Desktop& d) { d.faults().fail("GlobalLock", 1); },
       {"GlobalAlloc(0x42, 4) = NULL"}, "user"},
      {"data not taken", [](sim::Desktop& d) { d.faults().fail("SetClipboardData", 1); },
       {"GlobalAlloc(0x42, 4) = block 1", "OpenClipboard(0) = 1", "EmptyClipboard() = 1",
        "SetClipboardData(CF_TEXT, block 1) = 0", "CloseClipboard() = 1"},
       nullptr},
  };
  for (const Row& row : rows) {
    sim::Desktop d;
    // The text goes in before the fault is arranged, so the fault meets only the call under test.
    d.clipboard().put_text("user");
    row.arrange(d);
    SetClipboardText(d.clipboard(), "abc");
    EXPECT_LINES(d.log().lines(sim::Area::kClipboard), row.calls) << row.name;
    EXPECT_FALSE(d.clipboard().is_open()) << row.name;
    EXPECT_EQ(d.clipboard().live_blocks(), 0) << row.name << ": the block leaked";
    if (row.left != nullptr) {
      EXPECT_EQ(d.clipboard().text(), row.left) << row.name;
    } else {
      // nullopt means that no text format is present, which differs from an empty text.
      EXPECT_EQ(d.clipboard().text(), std::nullopt) << row.name << ": emptied, nothing placed";
    }
  }
}

}  // namespace
}  // namespace kestavo::earth
