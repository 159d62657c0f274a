/*
 * Pins down how the simulated window manager behaves, so that tests built on it can rely on its
 * answers. Windows form a tree under the desktop, and lookups, positions, visibility and
 * destruction all follow that tree. Calls are recorded in a CallLog, and Faults or a before_call
 * hook can disturb a chosen one. Sent messages reach a window's handler at once, while posted ones
 * wait for deliver_posted or for the clock to advance. The last test uses a whole Desktop, because
 * a send to a hung process has to use up simulated time.
 */
#include "platform/sim/window_manager.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/sim/desktop.h"
#include "support/expect_lines.h"

namespace kestavo::sim {
namespace {

// Works on a bare manager without a clock, so posted messages move only when a test calls
// deliver_posted. Handles are handed out from 1001 upwards, which is why some expected log lines
// can name them outright.
class WindowsTest : public ::testing::Test {
 protected:
  // Windows belong to the front end's own process unless a test passes another number, which then
  // stands for a foreign program.
  Hwnd top(std::string cls, std::string text, Rect rect = {}, int process = kHostProcess) {
    return windows.create({.class_name = std::move(cls), .text = std::move(text), .rect = rect,
                           .process = process});
  }
  Hwnd child(Hwnd parent, std::string cls, std::string text, Rect rect = {}) {
    return windows.create(
        {.class_name = std::move(cls), .text = std::move(text), .parent = parent, .rect = rect});
  }

  // Declared before `windows`, which is built from both.
  CallLog log;
  Faults faults;
  SimWindowManager windows{log, faults};
};

// The Z order decides between several matches, and a new window starts on top. Class and title
// must match in full, apart from letter case.
TEST_F(WindowsTest, FindWindowSearchesTopLevelWindowsNewestFirstIgnoringCase) {
  const Hwnd earth = top("QWidget", "Google Earth");
  const Hwnd host = top("ThunderRT6FormDC", "Drivolan");
  const Hwnd warning = top("QWidget", "Warning");
  child(host, "QWidget", "Inner");  // a child is never found by FindWindowA
  struct Row {
    const char* name;
    std::optional<std::string> cls;
    std::optional<std::string> title;
    Hwnd expected;
  };
  // nullopt leaves a criterion out, whereas an empty title is a criterion: it asks for a window
  // with empty text, and none exists here. With neither given, the topmost window is the answer.
  const Row rows[] = {
      {"class and title", "QWidget", "Google Earth", earth},
      {"class case", "qwidget", "Google Earth", earth},
      {"title case", "QWidget", "GOOGLE earth", earth},
      {"title only", std::nullopt, "Drivolan", host},
      {"class only, newest first", "QWidget", std::nullopt, warning},
      {"neither, top of Z order", std::nullopt, std::nullopt, warning},
      {"wrong class", "Button", "Drivolan", 0},
      {"prefix is no match", "QWidget", "Google", 0},
      {"child not searched", "QWidget", "Inner", 0},
      {"empty title matches empty text only", "QWidget", "", 0},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(windows.find_window(row.cls, row.title), row.expected) << row.name;
  }
}

// Unlike find_window, this goes from the oldest child to the newest and looks one level deep.
// Passing the last hit as `after` continues the search, which is how a caller walks through
// windows of the same class and title.
TEST_F(WindowsTest, FindWindowExSearchesDirectChildrenInCreationOrderAfterChildAfter) {
  const Hwnd parent = top("QWidget", "main");
  const Hwnd search1 = child(parent, "QWidget", "Search");
  const Hwnd places = child(parent, "QWidget", "Places");
  const Hwnd search2 = child(parent, "QWidget", "Search");
  const Hwnd other = child(parent, "Edit", "Search");
  child(places, "QWidget", "deep");
  const Hwnd stranger = top("QWidget", "Search");
  struct Row {
    const char* name;
    Hwnd parent;
    Hwnd after;
    const char* cls;
    const char* title;
    Hwnd expected;
  };
  // An `after` that is not a child of the parent ends the search with 0 instead of starting it
  // over. Top-level windows are reached through kDesktopWindow; a parent of 0 finds nothing.
  const Row rows[] = {
      {"first match", parent, 0, "QWidget", "Search", search1},
      {"after the first", parent, search1, "QWidget", "Search", search2},
      {"after the last", parent, search2, "QWidget", "Search", 0},
      {"after a window that is no child", parent, stranger, "QWidget", "Search", 0},
      {"class decides", parent, 0, "Edit", "Search", other},
      {"case of both", parent, 0, "qwidget", "PLACES", places},
      {"grandchild not searched", parent, 0, "QWidget", "deep", 0},
      {"desktop as parent: top level", kDesktopWindow, 0, "QWidget", "Search", stranger},
      {"unknown parent", 9999, 0, "QWidget", "Search", 0},
      {"0 parent", 0, 0, "QWidget", "Search", 0},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(windows.find_window_ex(row.parent, row.after, row.cls, row.title), row.expected)
        << row.name;
  }
}

// A caller whose lookup failed passes the resulting 0 on to the next call. Such calls must show up
// in the log, fail, and leave windows, output arguments and armed faults alone.
TEST_F(WindowsTest, ZeroParentAndZeroTargetAreRecordedButTouchNothing) {
  const Hwnd w = top("QWidget", "Google Earth", {0, 0, 10, 10});
  // Armed faults must not be consumed by calls that never reach a window.
  faults.fail("FindWindowExA", 1);
  faults.fail("PostMessageA", 1);
  Rect rect{1, 2, 3, 4};
  EXPECT_EQ(windows.find_window_ex(0, 0, "QWidget", "Google Earth"), 0);
  EXPECT_FALSE(windows.get_window_rect(0, rect));
  EXPECT_EQ(windows.set_parent(0, w), 0);
  EXPECT_FALSE(windows.set_window_pos(0, 0, 5, 5, 5, 5, 0));
  EXPECT_FALSE(windows.show_window(0, kSwShow));
  EXPECT_EQ(windows.get_window_long(0, kGwlStyle), 0);
  EXPECT_EQ(windows.set_window_long(0, kGwlStyle, 1), 0);
  EXPECT_EQ(windows.send_message_timeout(0, kWmClose, 0, 0, 1000), std::nullopt);
  EXPECT_FALSE(windows.post_message(0, kWmClose, 0, 0));
  EXPECT_FALSE(windows.set_foreground_window(0));
  // Nothing was queued by the post to window 0, so even a full delivery has no effect.
  windows.deliver_posted(true);
  EXPECT_EQ(rect, (Rect{1, 2, 3, 4}));
  EXPECT_TRUE(windows.exists(w));
  EXPECT_EQ(windows.foreground(), 0);
  EXPECT_TRUE(windows.journal().empty());
  EXPECT_LINES(log.lines(), (std::vector<std::string>{
                                R"(FindWindowExA(0, 0, "QWidget", "Google Earth") = 0)",
                                "GetWindowRect(0) = 0",
                                "SetParent(0, 1001) = 0",
                                "SetWindowPos(0, 0, 5, 5, 5, 5, 0) = 0",
                                "ShowWindow(0, 5) = 0",
                                "GetWindowLongA(0, -16) = 0",
                                "SetWindowLongA(0, -16, 0x1) = 0",
                                "SendMessageTimeoutA(0, 0x10, 0, 0, 1000) = none",
                                "PostMessageA(0, 0x10, 0, 0) = 0",
                                "SetForegroundWindow(0) = 0",
                            }));
  // The fault hits this lookup, which would otherwise succeed; the same call right after it finds
  // the window.
  EXPECT_EQ(windows.find_window_ex(kDesktopWindow, 0, "QWidget", "Google Earth"), 0)
      << "the armed fault is still there for the first real lookup";
  EXPECT_EQ(windows.find_window_ex(kDesktopWindow, 0, "QWidget", "Google Earth"), w);
}

// before_call stands for another program acting between two calls of the front end. Its count
// differs from that of a fault: a call with a 0 parent counts here, but does not use up a fault.
TEST_F(WindowsTest, AnotherProgramsDoingFallsBeforeTheNthCallOfAKind) {
  const Hwnd main = top("QWidget", "Google Earth", {}, 7);
  const Hwnd central = child(main, "QWidget", "qt_central_widget");
  int runs = 0;
  // The hook runs before the second lookup does its work, so that lookup already sees the windows
  // gone.
  windows.before_call("FindWindowExA", 2, [&] {
    ++runs;
    windows.destroy_windows_of(7);
  });
  // The first call counts although its 0 parent keeps it from looking.
  EXPECT_EQ(windows.find_window_ex(0, 0, "QWidget", "qt_central_widget"), 0);
  EXPECT_TRUE(windows.is_window(main)) << "not yet";
  EXPECT_EQ(runs, 0);
  EXPECT_EQ(windows.find_window_ex(main, 0, "QWidget", "qt_central_widget"), 0)
      << "the windows went just before the second lookup";
  EXPECT_EQ(runs, 1);
  EXPECT_FALSE(windows.is_window(main));
  EXPECT_FALSE(windows.is_window(central));
  EXPECT_FALSE(windows.is_window(0));
  // Windows of the same process come back, and the third lookup finds them: the hook fires once
  // and does not stay armed.
  const Hwnd again = top("QWidget", "Google Earth", {}, 7);
  child(again, "QWidget", "qt_central_widget");
  EXPECT_NE(windows.find_window_ex(again, 0, "QWidget", "qt_central_widget"), 0) << "only once";
  EXPECT_EQ(runs, 1);
  EXPECT_LINES(log.lines({"IsWindow"}), (std::vector<std::string>{
                                            "IsWindow(" + Dec(main) + ") = 1",
                                            "IsWindow(" + Dec(main) + ") = 0",
                                            "IsWindow(" + Dec(central) + ") = 0",
                                            "IsWindow(0) = 0",
                                        }));

  // A new one replaces one not yet run; it counts from when it is armed.
  windows.before_call("IsWindow", 5, [&] { runs += 10; });
  // Four IsWindow calls have been made by now. That a count of 1 is met by the very next one shows
  // that counting starts when the hook is armed.
  windows.before_call("IsWindow", 1, [&] { windows.destroy(again); });
  EXPECT_FALSE(windows.is_window(again));
  EXPECT_EQ(runs, 1);
  // A call name that cannot be hooked is refused, so a misspelt name fails the test at once
  // instead of leaving a hook that never runs. The count starts at 1, so 0 is refused as well.
  EXPECT_THROW(windows.before_call("RegOpenKeyExA", 1, [] {}), std::invalid_argument);
  EXPECT_THROW(windows.before_call("IsWindow", 0, [] {}), std::invalid_argument);
}

// A child's rectangle is stored relative to its parent, while get_window_rect answers in screen
// coordinates by adding the origins of all ancestors. The box at (100, 50) in a host at (10, 20)
// is therefore reported at (110, 70).
TEST_F(WindowsTest, EmbeddingMapsChildPositionsToScreenAndBack) {
  const Hwnd host = top("ThunderRT6FormDC", "Drivolan", {10, 20, 810, 620});
  const Hwnd box = child(host, "ThunderRT6PictureBoxDC", "", {100, 50, 740, 530});
  const Hwnd earth = top("QWidget", "Google Earth", {30, 40, 670, 520}, 7);
  const Hwnd render = child(earth, "QWidget", "Render Window", {5, 6, 105, 106});
  Rect r;
  ASSERT_TRUE(windows.get_window_rect(box, r));
  EXPECT_EQ(r, (Rect{110, 70, 750, 550}));

  // The stored numbers stay the same and only their meaning changes: (30, 40) was a place on the
  // screen and is now an offset in the box, so the window jumps to (140, 110). A caller has to
  // position the window again after embedding it.
  EXPECT_EQ(windows.set_parent(earth, box), kDesktopWindow) << "previous parent of a top-level";
  ASSERT_TRUE(windows.get_window_rect(earth, r));
  EXPECT_EQ(r, (Rect{140, 110, 780, 590})) << "keeps its offset, now inside the box";
  EXPECT_TRUE(windows.set_window_pos(earth, 0, 0, 0, 640, 480, kSwpNoActivate));
  ASSERT_TRUE(windows.get_window_rect(earth, r));
  EXPECT_EQ(r, (Rect{110, 70, 750, 550})) << "at (0, 0) in the box: the box's origin";
  ASSERT_TRUE(windows.get_window_rect(render, r));
  EXPECT_EQ(r, (Rect{115, 76, 215, 176})) << "grandchildren follow";

  // The host goes to (0, 0), and Earth at (0, 0) in the box is now found at the box's own offset,
  // (100, 50).
  windows.move(host, {0, 0, 800, 600});
  ASSERT_TRUE(windows.get_window_rect(earth, r));
  EXPECT_EQ(r, (Rect{100, 50, 740, 530})) << "moving an ancestor moves the child";

  // `render` lies below `earth`, which now lies below `box`, so this would close a circle in the
  // tree. A result of 0 means failure; a successful call on a top-level window returns
  // kDesktopWindow instead.
  EXPECT_EQ(windows.set_parent(box, render), 0) << "no window goes below its own descendant";
  EXPECT_EQ(windows.set_parent(earth, 9999), 0) << "unknown new parent";
  // A new parent of 0 makes the window top-level again, and find_window can find it once more. Its
  // position is not converted back, so it has to be placed again, as is done below.
  EXPECT_EQ(windows.set_parent(earth, 0), box);
  EXPECT_EQ(windows.window(earth).parent, 0);
  EXPECT_EQ(windows.find_window("QWidget", "Google Earth"), earth);
  ASSERT_TRUE(windows.get_window_rect(earth, r));
  EXPECT_EQ(r, (Rect{0, 0, 640, 480})) << "the relative numbers become screen coordinates";
  EXPECT_TRUE(windows.set_window_pos(earth, 0, 30, 40, 640, 480, 0));
  ASSERT_TRUE(windows.get_window_rect(earth, r));
  EXPECT_EQ(r, (Rect{30, 40, 670, 520}));
}

TEST_F(WindowsTest, SetWindowPosFlagsAndZOrder) {
  const Hwnd older = top("QWidget", "Google Earth", {1, 2, 3, 4});
  const Hwnd newer = top("QWidget", "Google Earth");
  EXPECT_EQ(windows.find_window("QWidget", std::nullopt), newer);
  // kSwpNoMove makes the call ignore 50 and 60. The corner stays at (1, 2), and the size of 70 by
  // 80 gives a right edge of 71 and a bottom edge of 82.
  EXPECT_TRUE(windows.set_window_pos(older, 0, 50, 60, 70, 80, kSwpNoMove | kSwpNoZOrder));
  EXPECT_EQ(windows.window(older).rect, (Rect{1, 2, 71, 82}));
  EXPECT_EQ(windows.find_window("QWidget", std::nullopt), newer) << "SWP_NOZORDER";
  // Without kSwpNoZOrder, the 0 in the second argument means the top of the Z order, so this call
  // also raises the window. The size of -5 by 0 becomes empty, with right equal to left and bottom
  // equal to top.
  EXPECT_TRUE(windows.set_window_pos(older, 0, 50, 60, -5, 0, kSwpShowWindow));
  EXPECT_EQ(windows.window(older).rect, (Rect{50, 60, 50, 60})) << "negative sizes clamp to 0";
  EXPECT_TRUE(windows.is_visible(older));
  EXPECT_EQ(windows.find_window("QWidget", std::nullopt), older) << "HWND_TOP";
  // With move and size both switched off, only the place in the Z order changes.
  EXPECT_TRUE(windows.set_window_pos(older, kHwndBottom, 0, 0, 0, 0, kSwpNoMove | kSwpNoSize));
  EXPECT_EQ(windows.find_window("QWidget", std::nullopt), newer);
  EXPECT_TRUE(windows.set_foreground_window(older));
  EXPECT_EQ(windows.foreground(), older);
  EXPECT_EQ(windows.find_window("QWidget", std::nullopt), older) << "foreground comes to the top";
  EXPECT_FALSE(windows.set_window_pos(9999, 0, 0, 0, 1, 1, 0));
}

// The visible state is the WS_VISIBLE bit of the style word, not a separate flag. Showing a window
// changes its style, and writing a style can hide the window.
TEST_F(WindowsTest, StyleWordAndVisibilityAreOne) {
  WindowSpec spec;
  spec.text = "Google Earth";
  spec.style = kWsOverlappedWindow;
  const Hwnd w = windows.create(spec);
  EXPECT_EQ(windows.get_window_long(w, kGwlStyle), static_cast<std::int32_t>(kWsOverlappedWindow));
  // The return value tells the earlier state, not success: false for the first call on the hidden
  // window, true for the second.
  EXPECT_FALSE(windows.show_window(w, kSwShow)) << "answers: was it visible before";
  EXPECT_TRUE(windows.show_window(w, kSwShow));
  EXPECT_EQ(static_cast<std::uint32_t>(windows.get_window_long(w, kGwlStyle)),
            kWsOverlappedWindow | kWsVisible);
  // The new word is built from the plain style without the visible bit, so taking away the sizing
  // frame also hides the window. Code that wants to keep it visible has to start from the word it
  // read. The return value is the old word.
  const auto old = windows.set_window_long(
      w, kGwlStyle, static_cast<std::int32_t>(kWsOverlappedWindow & ~kWsThickFrame));
  EXPECT_EQ(static_cast<std::uint32_t>(old), kWsOverlappedWindow | kWsVisible);
  EXPECT_FALSE(windows.window(w).visible()) << "the new word lacks WS_VISIBLE";
  EXPECT_TRUE(windows.set_window_long(w, kGwlUserData, 42) == 0);
  EXPECT_EQ(windows.get_window_long(w, kGwlUserData), 42);
  EXPECT_EQ(windows.get_window_long(9999, kGwlStyle), 0);
  // Styles are recorded in hexadecimal, user data in decimal. Showing the window adds 0x10000000
  // to 0xcf0000; dropping the frame bit 0x40000 leaves 0xcb0000.
  EXPECT_LINES(log.lines({"GetWindowLongA", "SetWindowLongA"}),
               (std::vector<std::string>{
                   "GetWindowLongA(1001, -16) = 0xcf0000",
                   "GetWindowLongA(1001, -16) = 0x10cf0000",
                   "SetWindowLongA(1001, -16, 0xcb0000) = 0x10cf0000",
                   "SetWindowLongA(1001, -21, 42) = 0",
                   "GetWindowLongA(1001, -21) = 42",
                   "GetWindowLongA(9999, -16) = 0",
               }));
  // The parent was hidden by the style change above. show_window sets the child's own bit, but
  // is_visible asks for the ancestors as well.
  const Hwnd kid = child(w, "QWidget", "kid");
  EXPECT_TRUE(windows.show_window(kid, kSwShow) == false);
  EXPECT_FALSE(windows.is_visible(kid)) << "a hidden parent hides its children";
}

TEST_F(WindowsTest, SentMessagesReachTheHandlerAtOnceWithTheCtrlState) {
  const Hwnd places = top("QWidget", "qt_viewport");
  std::vector<std::string> seen;
  // The handler's return value becomes the result of the send, so 7 and 0 show which branch
  // answered.
  windows.set_handler(places, [&](Hwnd, const Message& m) -> std::optional<std::intptr_t> {
    seen.push_back(m.text());
    return m.message == kWmKeyDown ? 7 : 0;
  });
  EXPECT_EQ(windows.send_message_timeout(places, kWmKeyDown, kVkEnd, 0, 1000), 7);
  // The key state is kept by the manager and not passed with the message. Each message notes
  // whether Ctrl is down when it is handled, so the key has to go down before the send and up
  // after it.
  windows.keybd_event(kVkControl, 0, 0, 0);
  EXPECT_TRUE(windows.key_down(kVkControl));
  EXPECT_EQ(windows.send_message_timeout(places, kWmKeyDown, 0x58, 0, 1000), 7);
  windows.keybd_event(kVkControl, 0, kKeyEventFKeyUp, 0);
  EXPECT_FALSE(windows.key_down(kVkControl));
  EXPECT_EQ(windows.send_message_timeout(places, kWmKeyUp, 0x58, 0, 1000), 0);
  EXPECT_EQ(seen, (std::vector<std::string>{"0x100(0x23, 0)", "0x100(0x58, 0) ctrl",
                                            "0x101(0x58, 0)"}));
  // keybd_event changes the key state but sends no message to the window, so only the three sends
  // are counted.
  EXPECT_EQ(windows.messages(places).size(), 3u);
  EXPECT_LINES(log.lines(), (std::vector<std::string>{
                                "SendMessageTimeoutA(1001, 0x100, 0x23, 0, 1000) = 7",
                                "keybd_event(0x11, 0, 0, 0)",
                                "SendMessageTimeoutA(1001, 0x100, 0x58, 0, 1000) = 7",
                                "keybd_event(0x11, 0, 0x2, 0)",
                                "SendMessageTimeoutA(1001, 0x101, 0x58, 0, 1000) = 0",
                            }));
}

// Posting only queues a message; the effect comes with delivery. The flag of deliver_posted
// chooses whether windows of the front end's own process are served too, as their messages wait
// until that process pumps them.
TEST_F(WindowsTest, PostedMessagesWaitForDeliveryAndWmCloseDestroysByDefault) {
  const Hwnd host = top("ThunderRT6FormDC", "Drivolan");
  const Hwnd dialog = top("QWidget", "Warning", {}, 7);
  const Hwnd button = child(dialog, "QWidget", "Button1");
  const Hwnd stubborn = top("QWidget", "Google Earth", {}, 7);
  // A value returned by a handler means that the message is dealt with; nullopt asks for the
  // default action, which for WM_CLOSE destroys the window. Returning 0 here therefore keeps the
  // window alive.
  windows.set_handler(stubborn, [](Hwnd, const Message& m) -> std::optional<std::intptr_t> {
    if (m.message == kWmClose) return 0;  // ignores WM_CLOSE
    return std::nullopt;
  });
  windows.set_foreground_window(dialog);
  EXPECT_TRUE(windows.post_message(dialog, kWmClose, 0, 0));
  EXPECT_TRUE(windows.post_message(stubborn, kWmClose, 0, 0));
  EXPECT_TRUE(windows.post_message(host, kWmClose, 0, 0));
  EXPECT_TRUE(windows.exists(dialog)) << "PostMessageA returns before delivery";
  EXPECT_EQ(windows.pending_posted(), 3u);

  // Two of the three queued messages go to process 7 and are used up, one by closing the dialog
  // and one by the handler that ignores it. The message for the host stays queued.
  windows.deliver_posted(false);  // other processes only
  EXPECT_FALSE(windows.exists(dialog));
  EXPECT_FALSE(windows.exists(button)) << "children go with their parent";
  // The record of a destroyed window can still be read through its old handle, with `destroyed`
  // set. Lookups and messages treat the handle as gone.
  EXPECT_TRUE(windows.window(button).destroyed);
  EXPECT_EQ(windows.foreground(), 0);
  EXPECT_TRUE(windows.exists(stubborn));
  EXPECT_EQ(windows.messages(stubborn).front(), (Message{kWmClose, 0, 0, true, false}));
  EXPECT_TRUE(windows.exists(host)) << "the front end's own window waits for its pump";
  EXPECT_EQ(windows.pending_posted(), 1u);
  windows.deliver_posted(true);
  EXPECT_FALSE(windows.exists(host));

  EXPECT_FALSE(windows.post_message(dialog, kWmClose, 0, 0)) << "destroyed";
  EXPECT_EQ(windows.send_message_timeout(dialog, kWmClose, 0, 0, 1000), std::nullopt);
  EXPECT_EQ(windows.find_window("QWidget", "Warning"), 0);
  // Created after a window was destroyed, yet with a higher handle, so a stale handle cannot come
  // to mean a new window.
  const Hwnd next = top("QWidget", "Warning");
  EXPECT_GT(next, stubborn) << "handles are never reused";
}

TEST_F(WindowsTest, TreesFromOutlinesAndPaths) {
  const Hwnd earth = top("QWidget", "Google Earth");
  // Two blanks of indent make a level, and the handles come back in the order of the lines; the
  // line break that opens the text makes no window. "unnamed" goes back to the first level, so its
  // parent is made[0] and not the splitter above it.
  const std::vector<Hwnd> made = windows.create_tree(earth, R"(
qt_central_widget
  MainWindowHSplitter
    LeftPanelVSplitter
    CenterPanelVSplitter
      CenterPanelFrame
  unnamed
)", 9);
  ASSERT_EQ(made.size(), 6u);
  EXPECT_EQ(windows.window(made[2]).parent, made[1]);
  EXPECT_EQ(windows.window(made[3]).parent, made[1]);
  EXPECT_EQ(windows.window(made[5]).parent, made[0]);
  EXPECT_EQ(windows.window(made[4]).process, 9);
  EXPECT_EQ(windows.path(earth, {"qt_central_widget", "MainWindowHSplitter",
                                "CenterPanelVSplitter", "CenterPanelFrame"}),
            made[4]);
  // A step that is not found ends the walk with 0, even if a later name exists elsewhere in the
  // tree.
  EXPECT_EQ(windows.path(earth, {"qt_central_widget", "nothing", "CenterPanelFrame"}), 0);
  // Starting from 0, the first name is looked up among the top-level windows.
  EXPECT_EQ(windows.path(0, {"Google Earth", "qt_central_widget"}), made[0]);
  EXPECT_EQ(windows.windows_of(9), made);
  // Only the tree belongs to process 9, so its parent window stays and is merely left without
  // children.
  windows.destroy_windows_of(9);
  EXPECT_TRUE(windows.children(earth).empty());
  EXPECT_NE(windows.dump().find("\"Google Earth\""), std::string::npos);
}

// A timed-out send is late, not lost: the window still handles it once its process answers again.
// A caller that gets nullopt must therefore not assume that the message had no effect.
TEST(HungProcessTest, SendsWaitTheirTimeoutAndAreHandledWhenTheProcessAnswersAgain) {
  constexpr int kEarth = 7;
  Desktop d;
  SimWindowManager& w = d.windows();
  WindowSpec spec;
  spec.process = kEarth;
  const Hwnd earth = w.create(spec);
  const Hwnd own = w.create(WindowSpec{});
  std::vector<std::string> seen;
  w.set_handler(earth, [&](Hwnd, const Message& m) -> std::optional<std::intptr_t> {
    seen.push_back(m.text());
    return 5;
  });
  d.clock().create_form("frmTimers");
  // Due every 100 ms, it would tick several times in the 1000 ms wait if timers ran during a
  // blocked send.
  const Timers::Id timer = d.clock().add(100, [] {});
  d.clock().set_enabled(timer, true);

  w.set_hung(kEarth, true);
  const std::int64_t start = d.clock().elapsed_ms();
  EXPECT_EQ(w.send_message_timeout(earth, kWmKeyDown, 0x41, 0, 1000), std::nullopt);
  EXPECT_EQ(d.clock().elapsed_ms() - start, 1000) << "the wait takes the whole bound";
  EXPECT_EQ(d.clock().ticks(timer), 0) << "the thread was blocked: no tick";
  // Posting succeeds even to a hung process, since it only queues the message.
  EXPECT_TRUE(w.post_message(earth, kWmKeyUp, 0x41, 0));
  d.advance(50);
  EXPECT_TRUE(seen.empty()) << "a hung process handles nothing";
  EXPECT_EQ(w.send_message_timeout(own, kWmKeyDown, 0x42, 0, 1000), 0)
      << "only the hung process is hung";
  // 1000 ms for the timed-out send plus the 50 advanced; the send to the other window took no
  // time.
  EXPECT_EQ(d.clock().elapsed_ms() - start, 1050);

  // Ending the hang hands over the waiting send within this call. The posted message needs the
  // clock to move on, and so arrives after it.
  w.set_hung(kEarth, false);
  EXPECT_EQ(seen, std::vector<std::string>{"0x100(0x41, 0)"}) << "the late send, at once";
  d.advance(10);
  EXPECT_EQ(seen, (std::vector<std::string>{"0x100(0x41, 0)", "0x101(0x41, 0) posted"}));
  EXPECT_EQ(w.send_message_timeout(earth, kWmKeyDown, 0x43, 0, 1000), 5);
  EXPECT_EQ(d.log().lines({"SendMessageTimeoutA"}),
            (std::vector<std::string>{
                "SendMessageTimeoutA(" + Dec(earth) + ", 0x100, 0x41, 0, 1000) = none",
                "SendMessageTimeoutA(" + Dec(own) + ", 0x100, 0x42, 0, 1000) = 0",
                "SendMessageTimeoutA(" + Dec(earth) + ", 0x100, 0x43, 0, 1000) = 5"}));
}

}  // namespace
}  // namespace kestavo::sim
