/*
 * Exercises the simulated clipboard through a complete write and a complete read. A write
 * allocates a text block, opens the clipboard, empties it, hands the block over and closes; a read
 * opens, copies the text out and closes. Ownership of the block is the main concern: it belongs to
 * the caller until set_text takes it, and live_blocks must return to 0 on success and on failure
 * alike. Faults are armed by call name to stop either path at a chosen step.
 */
#include "platform/sim/clipboard.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/expect_lines.h"

namespace kestavo::sim {
namespace {

class ClipboardTest : public ::testing::Test {
 protected:
  // The whole write as a correct caller makes it; whether the text was placed.
  bool place(const std::string& text) {
    // Allocating before opening means a failed allocation returns with the clipboard untouched.
    auto block = clipboard.make_text_block(text);
    if (!block) return false;
    if (!clipboard.open()) return false;  // the block is freed here
    // The result is ignored on purpose of the flow: even when emptying fails, the text can still
    // be placed.
    clipboard.empty();
    const bool placed = clipboard.set_text(std::move(block));
    // Closing happens whether or not set_text succeeded, so a refused block does not leave the
    // clipboard open.
    clipboard.close();
    return placed;
  }
  // An empty optional stands both for a clipboard that could not be opened and for one without
  // readable text; an empty string means that empty text was there.
  std::optional<std::string> take() {
    if (!clipboard.open()) return std::nullopt;
    auto text = clipboard.get_text();
    clipboard.close();
    return text;
  }

  CallLog log;
  Faults faults;
  SimClipboard clipboard{log, faults};
};

TEST_F(ClipboardTest, TextRoundTripHandsTheBlockToTheClipboard) {
  clipboard.put(kCfDib, "BM-image");
  ASSERT_TRUE(place("abc"));
  EXPECT_EQ(take(), "abc");
  EXPECT_FALSE(clipboard.has(kCfDib)) << "EmptyClipboard removed the image";
  EXPECT_EQ(clipboard.blocks_made(), 1);
  EXPECT_EQ(clipboard.live_blocks(), 0) << "owned by the clipboard, not leaked";
  EXPECT_FALSE(clipboard.is_open());
  // The block for "abc" is 4 bytes long, three characters and the closing zero byte.
  EXPECT_LINES(log.lines(), (std::vector<std::string>{
                                "GlobalAlloc(0x42, 4) = block 1",
                                "OpenClipboard(0) = 1",
                                "EmptyClipboard() = 1",
                                "SetClipboardData(CF_TEXT, block 1) = 1",
                                "CloseClipboard() = 1",
                                "OpenClipboard(0) = 1",
                                R"(GetClipboardData(CF_TEXT) = "abc")",
                                "CloseClipboard() = 1",
                            }));
  ASSERT_TRUE(place(""));
  EXPECT_EQ(clipboard.data(kCfText), std::string(1, '\0')) << "one zero byte";
  EXPECT_EQ(take(), "");
}

TEST_F(ClipboardTest, ContentsAndStates) {
  struct Row {
    const char* name;
    std::function<void(SimClipboard&)> scene;
    std::optional<std::string> expected;
  };
  // The rows share one clipboard. The row that holds it open elsewhere must stay last, because
  // nothing releases it and later reads would fail to open.
  const std::vector<Row> rows = {
      {"nothing", [](SimClipboard& c) { c.clear(); }, std::nullopt},
      {"only an image", [](SimClipboard& c) { c.put(kCfBitmap, "bits"); }, std::nullopt},
      {"text to its first NUL", [](SimClipboard& c) { c.put(kCfText, std::string("ab\0cd", 5)); },
       "ab"},
      {"long text whole", [](SimClipboard& c) { c.put_text(std::string(5000, 'k')); },
       std::string(5000, 'k')},
      {"held open elsewhere",
       [](SimClipboard& c) {
         c.put_text("mine");
         c.hold_open_elsewhere(true);
       },
       std::nullopt},
  };
  for (const Row& row : rows) {
    row.scene(clipboard);
    EXPECT_EQ(take(), row.expected) << row.name;
    EXPECT_FALSE(clipboard.is_open()) << row.name;
  }
}

TEST_F(ClipboardTest, HeldOpenElsewhereNothingChangesAndNothingLeaks) {
  clipboard.put_text("user's");
  clipboard.hold_open_elsewhere(true);
  EXPECT_FALSE(place("ours"));
  EXPECT_EQ(clipboard.text(), "user's");
  EXPECT_EQ(clipboard.live_blocks(), 0) << "the unplaced block was freed";
  EXPECT_FALSE(clipboard.is_open());
  EXPECT_FALSE(clipboard.close()) << "not open";
  EXPECT_FALSE(clipboard.empty()) << "needs the clipboard open";

  clipboard.hold_open_elsewhere(false);
  auto block = clipboard.make_text_block("ours");
  // The block is moved in and freed even though set_text refuses it, so the caller has nothing
  // left to release.
  EXPECT_FALSE(clipboard.set_text(std::move(block))) << "not open";
  EXPECT_EQ(clipboard.live_blocks(), 0);
  ASSERT_TRUE(clipboard.open());
  EXPECT_TRUE(clipboard.open()) << "open again from the same thread";
  EXPECT_TRUE(clipboard.is_open());
  auto kept = clipboard.make_text_block("kept");
  EXPECT_EQ(clipboard.live_blocks(), 1) << "an unplaced block is ours until freed";
  kept.reset();
  EXPECT_EQ(clipboard.live_blocks(), 0);
}

TEST_F(ClipboardTest, InjectedFaultsFailTheStepAndFreeTheBlock) {
  clipboard.put_text("before");
  struct Row {
    const char* kind;
    bool placed;
    std::optional<std::string> after;
  };
  // The expected text shows how far the write got. A failure up to opening leaves "before" in
  // place, while a failed SetClipboardData comes after emptying and leaves no text at all.
  const Row rows[] = {
      {"GlobalAlloc", false, "before"},
      {"GlobalLock", false, "before"},
      {"OpenClipboard", false, "before"},
      {"SetClipboardData", false, std::nullopt},  // emptied already
      {"EmptyClipboard", true, "after"},
      {"CloseClipboard", true, "after"},
  };
  for (const Row& row : rows) {
    faults.fail(row.kind, 1);
    EXPECT_EQ(place("after"), row.placed) << row.kind;
    EXPECT_EQ(clipboard.live_blocks(), 0) << row.kind;
    EXPECT_EQ(clipboard.text(), row.after) << row.kind;
    if (std::string(row.kind) == "CloseClipboard") {
      EXPECT_TRUE(clipboard.is_open()) << "a failed close leaves it open";
      // The fault covered one call only, so this second close goes through.
      clipboard.close();
    }
    // Restores the starting text, since a row may have replaced or lost it.
    clipboard.put_text("before");
  }
  faults.fail("GetClipboardData", 1);
  EXPECT_EQ(take(), std::nullopt);
  // Reading locks the block as well, so the same fault kind that stops a write also stops a read.
  // The last take shows that neither failed read lost the text.
  faults.fail("GlobalLock", 1);
  EXPECT_EQ(take(), std::nullopt);
  EXPECT_EQ(take(), "before");
}

}  // namespace
}  // namespace kestavo::sim
