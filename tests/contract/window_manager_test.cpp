// Window calls: lookups, the two 0 rules, parents, positions, styles and messages.
#include "contract/contract_desktop.h"

namespace kestavo::contract {
namespace {

// Exercises the window calls on windows made by the desktop, whose message record shows what
// reached them. The tests build small trees with top() and child(), change them through
// WindowManager and look again by handle, rectangle, style or lookup. Posted messages arrive only
// when the platform's clock pumps, so the tests that post must pump before they look at the
// effect, while sent messages take effect before the call returns.
class WindowsContract : public ContractTest {
 protected:
  WindowManager& wm() { return platform().windows; }

  // Parent 0 makes it top-level and style 0 leaves it without frame, so a child's offset counts
  // from the rectangle's own corner.
  Hwnd top(const std::string& text, Rect rect = {100, 100, 500, 400}) {
    // Hidden: Wine waits for the X server on every visible top-level window it maps.
    return desktop().create_window({"KestavoContract", text, 0, rect, 0});
  }
  // The rectangle holds left, top, right and bottom relative to the parent, not a width and
  // height.
  Hwnd child(Hwnd parent, const std::string& text, Rect rect = {10, 20, 40, 60},
             const std::string& class_name = "KestavoContract") {
    return desktop().create_window({class_name, text, parent, rect, kWsVisible});
  }
};

TEST_P(WindowsContract, FindWindowFindsTopLevelWindowsRegardlessOfCase) {
  const Hwnd w = top("Kestavo Contract Top");
  EXPECT_EQ(wm().find_window("KestavoContract", "Kestavo Contract Top"), w);
  EXPECT_EQ(wm().find_window("kestavocontract", "KESTAVO CONTRACT TOP"), w);
  // Without a class name the title alone decides.
  EXPECT_EQ(wm().find_window(std::nullopt, "Kestavo Contract Top"), w);
  EXPECT_EQ(wm().find_window("KestavoContract", "No Such Window"), 0);
}

// The second argument is the child after which the search goes on; 0 starts at the beginning.
// "Two" is passed over between the two matches, and the last child has the right title but another
// class, so the search after the second match gives 0.
TEST_P(WindowsContract, FindWindowExWalksDirectChildrenInCreationOrder) {
  const Hwnd parent = top("Parent");
  const Hwnd first = child(parent, "One");
  const Hwnd other = child(parent, "Two");
  const Hwnd second = child(parent, "One");
  child(first, "Deep");
  child(parent, "One", {0, 0, 5, 5}, "KestavoOther");

  EXPECT_EQ(wm().find_window_ex(parent, 0, "KestavoContract", "One"), first);
  EXPECT_EQ(wm().find_window_ex(parent, first, "KestavoContract", "One"), second);
  EXPECT_EQ(wm().find_window_ex(parent, second, "KestavoContract", "One"), 0);
  EXPECT_EQ(wm().find_window_ex(parent, 0, "KESTAVOCONTRACT", "two"), other);
  EXPECT_EQ(wm().find_window_ex(parent, 0, "KestavoContract", "Deep"), 0) << "grandchild";
  // Two failed lookups would also be equal, so the check after this one rules out 0.
  EXPECT_EQ(wm().find_window_ex(first, 0, "KestavoContract", "Deep"), wm().find_window_ex(
      first, 0, "kestavocontract", "deep"));
  EXPECT_NE(wm().find_window_ex(first, 0, "KestavoContract", "Deep"), 0);
}

// Lookup order follows the order of the siblings, not their age. All children share one title, so
// only that order decides which handle comes back.
TEST_P(WindowsContract, RaisingAChildOrGivingItANewParentPutsItFirst) {
  const Hwnd parent = top("Z Parent");
  const Hwnd other_parent = top("Z Other Parent");
  const Hwnd first = child(parent, "Same");
  const Hwnd second = child(parent, "Same");
  const Hwnd resident = child(other_parent, "Same");

  // HWND_TOP (0) without SWP_NOZORDER brings the window to the top of its siblings.
  EXPECT_TRUE(wm().set_window_pos(second, 0, 10, 20, 30, 40, kSwpNoActivate));
  // Raising the second child turns the order first, second into second, first.
  EXPECT_EQ(wm().find_window_ex(parent, 0, "KestavoContract", "Same"), second);
  EXPECT_EQ(wm().find_window_ex(parent, second, "KestavoContract", "Same"), first);
  // With SWP_NOZORDER the order stays.
  EXPECT_TRUE(wm().set_window_pos(first, 0, 10, 20, 30, 40, kSwpNoActivate | kSwpNoZOrder));
  // The 0 passed as the window to insert after is ignored with kSwpNoZOrder, so the first child
  // does not move up.
  EXPECT_EQ(wm().find_window_ex(parent, 0, "KestavoContract", "Same"), second);

  // The answer is the former parent. The moved child then stands ahead of the resident one, though
  // nothing raised it.
  EXPECT_EQ(wm().set_parent(first, other_parent), parent);
  EXPECT_EQ(wm().find_window_ex(other_parent, 0, "KestavoContract", "Same"), first);
  EXPECT_EQ(wm().find_window_ex(other_parent, first, "KestavoContract", "Same"), resident);
}

TEST_P(WindowsContract, FindWindowExUnderZeroParentGivesZero) {
  // Windows itself would search the top-level windows and find this one.
  top("Zero Parent Target");
  // Shows that the window can be found at all, so the 0 below comes from the zero parent and not
  // from a missing window.
  ASSERT_NE(wm().find_window("KestavoContract", "Zero Parent Target"), 0);
  EXPECT_EQ(wm().find_window_ex(0, 0, "KestavoContract", "Zero Parent Target"), 0);
}

TEST_P(WindowsContract, CallsOnZeroTargetDoNothingAndFail) {
  const Hwnd w = top("Bystander");
  // Filled with recognisable numbers to show that a failed call leaves the caller's rectangle
  // untouched.
  Rect rect{1, 2, 3, 4};
  EXPECT_FALSE(wm().get_window_rect(0, rect));
  EXPECT_EQ(rect, (Rect{1, 2, 3, 4}));
  EXPECT_EQ(wm().set_parent(0, w), 0);
  EXPECT_FALSE(wm().set_window_pos(0, 0, 0, 0, 10, 10, kSwpNoActivate));
  EXPECT_FALSE(wm().show_window(0, kSwHide));
  EXPECT_EQ(wm().get_window_long(0, kGwlStyle), 0);
  EXPECT_EQ(wm().set_window_long(0, kGwlStyle, 0), 0);
  // No answer is std::nullopt, distinct from a window that answers 0.
  EXPECT_EQ(wm().send_message_timeout(0, kTestMessage, 1, 2, 1000), std::nullopt);
  // PostMessage(NULL) would post to this thread's queue and succeed.
  EXPECT_FALSE(wm().post_message(0, kTestMessage, 1, 2));
  EXPECT_FALSE(wm().set_foreground_window(0));
  // Pumps first, so that a message posted to the wrong place would have arrived before the
  // bystander's record is checked.
  platform().clock.pump_messages();
  EXPECT_TRUE(desktop().messages(w).empty());
}

TEST_P(WindowsContract, ReparentingKeepsTheRelativePositionAndMovesTheLookups) {
  const Hwnd a = top("Parent A", {100, 100, 400, 300});
  const Hwnd b = top("Parent B", {300, 200, 700, 500});
  const Hwnd c = child(a, "Moving", {10, 20, 40, 60});
  Rect rect;
  ASSERT_TRUE(wm().get_window_rect(c, rect));
  // The offset 10, 20 added to the parent's corner 100, 100 gives 110, 120; the size stays 30 by
  // 40.
  EXPECT_EQ(rect, (Rect{110, 120, 140, 160}));

  EXPECT_EQ(wm().set_parent(c, b), a);
  EXPECT_EQ(wm().find_window_ex(a, 0, "KestavoContract", "Moving"), 0);
  EXPECT_EQ(wm().find_window_ex(b, 0, "KestavoContract", "Moving"), c);
  ASSERT_TRUE(wm().get_window_rect(c, rect));
  // The offset is kept and counted from the new parent's corner: 300 + 10 and 200 + 20 give 310,
  // 220.
  EXPECT_EQ(rect, (Rect{310, 220, 340, 260}));

  // Position is relative to the parent and followed by width and height: 300 + 5 and 200 + 6 give
  // 305, 206, and adding 50 by 60 ends at 355, 266.
  EXPECT_TRUE(wm().set_window_pos(c, 0, 5, 6, 50, 60, kSwpNoActivate | kSwpNoZOrder));
  ASSERT_TRUE(wm().get_window_rect(c, rect));
  EXPECT_EQ(rect, (Rect{305, 206, 355, 266}));

  // Made top-level again, its numbers become screen coordinates.
  EXPECT_EQ(wm().set_parent(c, 0), b);
  EXPECT_EQ(wm().find_window("KestavoContract", "Moving"), c);
  ASSERT_TRUE(wm().get_window_rect(c, rect));
  EXPECT_EQ(rect, (Rect{5, 6, 55, 66}));
}

TEST_P(WindowsContract, GetWindowRectOfAGoneWindowFails) {
  const Hwnd w = top("Short Lived");
  // The close is handled before the call returns, with 0 as the window's answer. From then on the
  // same handle gives no answer at all.
  EXPECT_EQ(wm().send_message_timeout(w, kWmClose, 0, 0, 1000), 0);
  EXPECT_EQ(wm().send_message_timeout(w, kTestMessage, 0, 0, 1000), std::nullopt)
      << "no window, no answer";
  Rect rect{1, 2, 3, 4};
  EXPECT_FALSE(wm().get_window_rect(w, rect));
  EXPECT_EQ(rect, (Rect{1, 2, 3, 4}));
  EXPECT_EQ(wm().find_window("KestavoContract", "Short Lived"), 0);
}

// is_window reports the state at the moment of the call, so a kept handle has to be asked again
// after anything that may close a window.
TEST_P(WindowsContract, IsWindowTellsWhetherTheWindowIsStillThere) {
  const Hwnd parent = top("Is Window Parent");
  const Hwnd kid = child(parent, "Kid");
  const Hwnd other = top("Is Window Other");
  EXPECT_TRUE(wm().is_window(parent));
  EXPECT_TRUE(wm().is_window(kid));
  EXPECT_FALSE(wm().is_window(0));
  // Closing the parent takes its child along.
  EXPECT_EQ(wm().send_message_timeout(parent, kWmClose, 0, 0, 1000), 0);
  EXPECT_FALSE(wm().is_window(parent));
  EXPECT_FALSE(wm().is_window(kid));
  EXPECT_TRUE(wm().is_window(other));
}

TEST_P(WindowsContract, StyleBitsAndVisibility) {
  // The parent is hidden, so the answers below rest on the window's own visible bit and not on
  // whether it can be seen on the screen.
  const Hwnd parent = top("Styled Parent");
  const Hwnd w = desktop().create_window(
      {"KestavoContract", "Framed", parent, {0, 0, 50, 50}, kWsVisible | kWsThickFrame | kWsDlgFrame});
  const std::uint32_t frame = kWsThickFrame | kWsDlgFrame;
  // The call returns a signed number; it is made unsigned so that the bit tests compare like with
  // like.
  const auto style = static_cast<std::uint32_t>(wm().get_window_long(w, kGwlStyle));
  EXPECT_EQ(style & frame, frame);
  EXPECT_EQ(style & kWsVisible, kWsVisible);

  // Writes back the whole style with only the frame bits cleared. The visible bit survives, which
  // the first show_window below depends on. The call returns the style from before the change.
  const std::int32_t before =
      wm().set_window_long(w, kGwlStyle, static_cast<std::int32_t>(style & ~frame));
  EXPECT_EQ(static_cast<std::uint32_t>(before), style);
  EXPECT_EQ(static_cast<std::uint32_t>(wm().get_window_long(w, kGwlStyle)) & frame, 0u);

  // ShowWindow answers whether the window was visible before.
  EXPECT_TRUE(wm().show_window(w, kSwHide));
  EXPECT_EQ(static_cast<std::uint32_t>(wm().get_window_long(w, kGwlStyle)) & kWsVisible, 0u);
  EXPECT_FALSE(wm().show_window(w, kSwHide));
  // Showing a hidden window works although the answer is false; the next call, which answers true,
  // proves it.
  EXPECT_FALSE(wm().show_window(w, kSwShow));
  EXPECT_TRUE(wm().show_window(w, kSwShow));
}

// A sent message is in the record at once, without pumping. The two posted ones stay out until the
// pump and then arrive in the order they were posted; their different numbers make a swap visible.
TEST_P(WindowsContract, SendAnswersAtOncePostWaitsForThePump) {
  const Hwnd w = top("Receiver");
  EXPECT_EQ(wm().send_message_timeout(w, kTestMessage, 3, 4, 1000), 10);
  EXPECT_EQ(desktop().messages(w), (std::vector<ReceivedMessage>{{kTestMessage, 3, 4}}));

  EXPECT_TRUE(wm().post_message(w, kTestMessage + 1, 5, 6));
  EXPECT_TRUE(wm().post_message(w, kTestMessage, 7, 8));
  EXPECT_EQ(desktop().messages(w).size(), 1u) << "delivered before the pump";
  platform().clock.pump_messages();
  EXPECT_EQ(desktop().messages(w), (std::vector<ReceivedMessage>{
                                       {kTestMessage, 3, 4},
                                       {kTestMessage + 1, 5, 6},
                                       {kTestMessage, 7, 8},
                                   }));
}

TEST_P(WindowsContract, PostedCloseDestroysAWindowWithoutHandler) {
  const Hwnd w = top("Closing");
  // Posting succeeds because the window still exists; it is destroyed only when the pump delivers
  // the close.
  EXPECT_TRUE(wm().post_message(w, kWmClose, 0, 0));
  platform().clock.pump_messages();
  EXPECT_EQ(wm().find_window("KestavoContract", "Closing"), 0);
  // Posting to the old handle must report failure, so a caller can notice that the window is gone.
  EXPECT_FALSE(wm().post_message(w, kTestMessage, 0, 0)) << "a destroyed window";
}

KESTAVO_CONTRACT_SUITE(WindowsContract);

}  // namespace
}  // namespace kestavo::contract
