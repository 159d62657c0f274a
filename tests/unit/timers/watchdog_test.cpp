#include "timers/watchdog.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "core/context.h"
#include "platform/sim/desktop.h"
#include "sim_apps/rig.h"
#include "sim_apps/scripted_earth.h"
#include "support/expect_lines.h"
#include "timers/timer_form.h"
#include "unit/earth/actions_done.h"

namespace kestavo {
namespace {

// Marks the hand-built windows as Google Earth's own; tests that need a foreign program's window
// use process 9 instead.
constexpr int kEarthProcess = 7;

// Google Earth's main window with the layout of generation 4, built by hand.
constexpr const char* kLayout = R"(
qt_central_widget
  MainWindowHSplitter
    LeftPanelVSplitter
    CenterPanelVSplitter
      CenterPanelFrame
        Render Window
        toolbarFrame
)";

class WatchdogTest : public ::testing::Test, public sim::EarthRig {
 protected:
  WatchdogTest() {
    state.EarthWindowTitle = "Google Earth";
    // The front end's windows are not Qt's.
    host = windows().create(
        {.class_name = "ThunderRT6FormDC", .text = "Drivolan", .rect = {0, 0, 800, 600}, .visible = true});
    // The picture box is 640 by 480 (740 - 100 by 530 - 50), the size an embedded Google Earth has
    // to take. Its handle isn't put into the state here: a test that wants embedding sets
    // state.HostPictureWindow itself.
    picture = windows().create({.class_name = "ThunderRT6PictureBoxDC", .text = "",
                                .parent = host, .rect = {100, 50, 740, 530}, .visible = true});
  }

  // Changes made through this manager don't show up in the call log, so setting up windows doesn't
  // disturb the counts and exact lists of calls that the tests expect.
  sim::SimWindowManager& windows() { return desktop.windows(); }

  // Builds a top-level window that is hidden and 600 by 400, so that embedding has to show it and
  // resize it before a test can pass. A second call overwrites `main` and `render`, without
  // destroying the earlier window.
  Hwnd StartEarth(const char* title = "Google Earth") {
    main = windows().create({.text = title, .rect = {10, 20, 610, 420}, .style = 0x10CF0000,
                             .visible = false, .process = kEarthProcess});
    windows().create_tree(main, kLayout, kEarthProcess);
    render = windows().path(main, {"qt_central_widget", "MainWindowHSplitter",
                                   "CenterPanelVSplitter", "CenterPanelFrame", "Render Window"});
    return main;
  }

  // The state after a successful embedding, without going through it.
  void Running() {
    StartEarth();
    state.EarthMainWindow = main;
    state.EarthRenderWindow = render;
    state.HostPictureWindow = picture;
    // Reparenting and sizing both windows to the picture box's 640 by 480 leaves the next tick
    // nothing to correct; SizeIsKeptAndOnePixelCausesOneRefresh relies on that.
    windows().set_parent(main, picture);
    windows().move(main, {0, 0, 640, 480});
    windows().move(render, {0, 0, 640, 480});
    state.HostPictureRect = windows().screen_rect(picture);
    state.EarthRunning = kTrue;
  }

  // The scripted Google Earth started through its association, its windows built.
  sim::ScriptedEarth& StartScriptedEarth() {
    state.NetKmlTemplate = "<NetworkLink><name>GPS</name></NetworkLink>";
    desktop.processes().start(
        "\"" + std::string(sim::kEarthProgramPath) + "\" \"C:\\Kestavo\\Net.kml\"", kSwHide);
    // The windows appear only after the build delay, so time has to pass before a tick can find
    // them.
    desktop.advance(sim::kEarthBuildDelayMs);
    return installation.last();
  }
  // ... and embedded by a tick, with the call log cleared.
  sim::ScriptedEarth& EmbeddedEarth() {
    sim::ScriptedEarth& ge = StartScriptedEarth();
    state.HostPictureWindow = picture;
    Tick();
    // This is EXPECT and not ASSERT because GoogleTest's fatal assertions work only in functions
    // returning void. A failed embedding is therefore reported, but the test runs on.
    EXPECT_EQ(state.EarthRunning, kTrue) << "embedding for the test's setting failed";
    // Clearing the log here keeps the calls and action lines of the embedding out of what the test
    // counts.
    desktop.log().clear();
    return ge;
  }

  void Tick() { TimerGE_Timer(context); }
  // The window calls that reach the system: those on window 0 stop at the window
  // manager.
  std::vector<std::string> WindowCalls() {
    return desktop.log().lines_where([](const sim::Call& call) {
      return call.area == sim::Area::kWindows && sim::ReachesSystem(call);
    });
  }
  // The messages posted to `window` in this tick, by number.
  std::vector<std::string> PostedTo(Hwnd window) {
    std::vector<std::string> posted;
    for (const sim::Call& call : desktop.log().select([&](const sim::Call& c) {
           return c.kind == "PostMessageA" && c.window == window;
         })) {
      posted.push_back(call.args.at(1));
    }
    return posted;
  }

  TimerForm& form = timer_form;
  Hwnd host = 0, picture = 0, main = 0, render = 0;
};

TEST_F(WatchdogTest, StateFollowsTheTwoFlags) {
  struct Row {
    Flag running, closing;
    WatchdogState expected;
  };
  // The closing flag outranks the running flag: with both set the state is kClosing, not kRunning.
  const Row rows[] = {{kFalse, kFalse, WatchdogState::kSearching},
                      {kTrue, kFalse, WatchdogState::kRunning},
                      {kFalse, kTrue, WatchdogState::kClosing},
                      {kTrue, kTrue, WatchdogState::kClosing}};
  for (const Row& row : rows) {
    state.EarthRunning = row.running;
    state.ClosingEarth = row.closing;
    EXPECT_EQ(CurrentWatchdogState(state), row.expected);
  }
}

TEST_F(WatchdogTest, SearchingWithoutGoogleEarthOnlyLooks) {
  Tick();
  // The whole list is compared, so any further window call in an idle tick fails the test. The
  // Plus title is tried before the title held in the state.
  EXPECT_LINES(WindowCalls(), (std::vector<std::string>{
                                  R"(FindWindowA("QWidget", "Google Earth Plus") = 0)",
                                  R"(FindWindowA("QWidget", "Google Earth") = 0)",
                              }));
  EXPECT_EQ(state.EarthMainWindow, 0);
}

TEST_F(WatchdogTest, PlusEditionIsRecognisedOnlyWithItsCentralWidget) {
  // A window with the right title but no child widgets must not switch the title to the Plus
  // edition.
  const Hwnd bare = windows().create({.text = "Google Earth Plus", .process = kEarthProcess});
  Tick();
  EXPECT_EQ(state.EarthWindowTitle, "Google Earth");
  // The bare window has to go first, or the next search by title could find it instead of the
  // complete one.
  windows().destroy(bare);
  StartEarth("Google Earth Plus");
  Tick();
  EXPECT_EQ(state.EarthWindowTitle, "Google Earth Plus");
  EXPECT_EQ(state.EarthMainWindow, main);
  windows().destroy(main);
  Tick();  // never set back
  EXPECT_EQ(state.EarthWindowTitle, "Google Earth Plus");
  EXPECT_EQ(state.EarthMainWindow, 0);
}

TEST_F(WatchdogTest, FoundButNotEmbeddedUntilThePictureBoxIsKnown) {
  // state.HostPictureWindow is left unset, so the tick may record the window it finds but must
  // neither reparent it nor report it as running.
  StartEarth();
  Tick();
  EXPECT_EQ(state.EarthMainWindow, main);
  EXPECT_EQ(state.EarthRunning, kFalse);
  EXPECT_EQ(windows().window(main).parent, 0);
  EXPECT_EQ(desktop.log().count("SetParent"), 0u);
}

TEST_F(WatchdogTest, EmbedsAndShowsOnceThePictureBoxIsKnown) {
  StartEarth();
  state.HostPictureWindow = picture;
  Tick();
  EXPECT_EQ(state.EarthRunning, kTrue);
  EXPECT_EQ(windows().window(main).parent, picture);
  EXPECT_TRUE(windows().is_visible(main));
  // Comparing screen rectangles checks position and size together: the view must cover the picture
  // box exactly, although the main window started at another place and size.
  EXPECT_EQ(windows().screen_rect(render), windows().screen_rect(picture));
  // Next tick: running, same size, no window moved.
  desktop.log().clear();
  Tick();
  EXPECT_EQ(desktop.log().count("SetWindowPos"), 0u);
  EXPECT_EQ(desktop.log().count("SetParent"), 0u);
}

TEST_F(WatchdogTest, WindowWithoutWidgetsCountsAsGenerationThreeAndStopsTheWatchdog) {
  desktop.clock().create_form("Kestavo Control Form");
  form.loaded = true;
  // The callback is empty because the test calls the tick itself; the timer is registered only so
  // that its enabled flag can be seen to go off.
  form.TimerGE = platform.timers.add(50, [] {});
  platform.timers.set_enabled(form.TimerGE, true);
  main = windows().create({.text = "Google Earth", .process = kEarthProcess});
  state.HostPictureWindow = picture;
  Tick();
  EXPECT_EQ(state.EarthVersion, "3");
  EXPECT_FALSE(platform.timers.enabled(form.TimerGE));
  EXPECT_EQ(state.EarthRunning, kFalse);
  EXPECT_EQ(windows().window(main).parent, 0);
}

// The watchdog on its 50 ms timer, the picture box named, waiting for Google Earth.
struct WatchdogOnItsTimer : sim::EarthRig {
  WatchdogOnItsTimer() {
    state.EarthWindowTitle = "Google Earth";
    const Hwnd host = desktop.windows().create(
        {.class_name = "ThunderRT6FormDC", .text = "Drivolan", .rect = {0, 0, 800, 600},
         .visible = true});
    picture = desktop.windows().create({.class_name = "ThunderRT6PictureBoxDC",
                                        .parent = host, .rect = {100, 50, 740, 530},
                                        .visible = true});
    state.HostPictureWindow = picture;
    desktop.clock().create_form("Kestavo Control Form");
    timer_form.loaded = true;
    timer_form.TimerGE = platform.timers.add(50, [this] { TimerGE_Timer(context); });
    platform.timers.set_enabled(timer_form.TimerGE, true);
  }
  // Google Earth started hidden; its windows are built while the watchdog sleeps, so
  // that the next tick is the first to see them.
  sim::ScriptedEarth& StartEarth(const sim::EarthOptions& options = {}) {
    installation.options() = options;
    const bool watching = Watching();
    platform.timers.set_enabled(timer_form.TimerGE, false);
    desktop.processes().start("\"" + std::string(sim::kEarthProgramPath) + "\" \"Net.kml\"",
                              kSwHide);
    desktop.advance(sim::kEarthBuildDelayMs);
    platform.timers.set_enabled(timer_form.TimerGE, watching);
    return installation.last();
  }
  bool Watching() { return platform.timers.enabled(timer_form.TimerGE); }
  bool Embedded(const sim::ScriptedEarth& ge) {
    return state.EarthRunning && state.EarthMainWindow == ge.main_window() &&
           desktop.windows().exists(ge.main_window()) &&
           desktop.windows().window(ge.main_window()).parent == picture &&
           desktop.windows().is_visible(ge.main_window());
  }

  Hwnd picture = 0;
};

TEST(WatchdogEndingEarthTest, AGoogleEarthEndingWhileATickLooksAtItLeavesTheWatchdogSearching) {
  enum class Then {
    kSearchesOn,        // the tick ends, nothing of it is kept
    kEmbeddedThenGone,  // gone after the check: an end while being embedded
    kStopped,           // a real generation-3 window, which stays: the watchdog stops
  };
  struct Row {
    const char* step;  // Google Earth's windows go just before this call of the tick
    const char* kind;  // nullptr: they stay
    int nth;
    Then then;
    bool generation3 = false;
    // They go one after another in a call of Google Earth's own thread, which answers
    // no message meanwhile: just before this call only the render window and the
    // toolbar frame have gone, the others go before its next answer.
    bool under_way = false;
  };
  // A searching tick: FindWindowA("Google Earth Plus"), the lookup below its 0 (the
  // first FindWindowExA, which the window manager answers without looking),
  // FindWindowA("Google Earth"), the embedding's eight layout lookups and its check,
  // then the embedding itself and the show.
  const Row rows[] = {
      {"the main window's lookup", "FindWindowA", 2, Then::kSearchesOn},
      {"qt_central_widget", "FindWindowExA", 2, Then::kSearchesOn},
      {"MainWindowHSplitter", "FindWindowExA", 3, Then::kSearchesOn},
      {"LeftPanelVSplitter", "FindWindowExA", 4, Then::kSearchesOn},
      {"CenterPanelVSplitter", "FindWindowExA", 5, Then::kSearchesOn},
      {"CenterPanelFrame", "FindWindowExA", 6, Then::kSearchesOn},
      {"Render Window", "FindWindowExA", 7, Then::kSearchesOn},
      {"toolbarFrame", "FindWindowExA", 8, Then::kSearchesOn},
      {"toolbarFrame, a teardown under way", "FindWindowExA", 8, Then::kSearchesOn, false, true},
      {"Navigation Panel", "FindWindowExA", 9, Then::kSearchesOn},
      {"the check that the main window is there", "IsWindow", 1, Then::kSearchesOn},
      {"the embedding's first call", "GetWindowRect", 1, Then::kEmbeddedThenGone},
      {"the main window's new parent", "SetParent", 1, Then::kEmbeddedThenGone},
      {"the search panel's lookups", "FindWindowExA", 10, Then::kEmbeddedThenGone},
      {"showing the main window", "ShowWindow", 1, Then::kEmbeddedThenGone},
      {"a generation-3 window that stays", nullptr, 0, Then::kStopped, true},
  };
  for (const Row& row : rows) {
    WatchdogOnItsTimer rig;
    sim::EarthOptions options;
    options.generation3_navigation_panel = row.generation3;
    sim::ScriptedEarth& first = rig.StartEarth(options);
    sim::SimWindowManager& windows = rig.desktop.windows();
    if (row.under_way) {
      windows.before_call(row.kind, row.nth, [&] {
        windows.destroy(first.render_window());
        windows.destroy(first.toolbar());
        windows.set_handler(first.main_window(), [&](Hwnd, const sim::Message&) {
          first.die();
          return std::optional<std::intptr_t>();
        });
      });
    } else if (row.kind != nullptr) {
      windows.before_call(row.kind, row.nth, [&] { first.die(); });
    }
    rig.desktop.log().clear();
    TimerGE_Timer(rig.context);  // the tick that finds it
    const SharedState& s = rig.state;
    switch (row.then) {
      case Then::kSearchesOn:
        EXPECT_FALSE(first.running()) << row.step << ": it did not end in that tick";
        EXPECT_EQ(CurrentWatchdogState(s), WatchdogState::kSearching) << row.step;
        EXPECT_TRUE(rig.Watching()) << row.step;
        EXPECT_EQ(s.EarthVersion, "") << row.step << ": a generation decided";
        EXPECT_EQ(s.LeftPanelWindow, 0) << row.step << ": a widget of it kept";
        EXPECT_EQ(s.EarthMainWindow, 0) << row.step;
        EXPECT_EQ(rig.desktop.log().count(sim::Area::kFiles), 0u) << row.step;
        break;
      case Then::kEmbeddedThenGone:
        EXPECT_FALSE(first.running()) << row.step << ": it did not end in that tick";
        // The same tick's size check finds no render window.
        EXPECT_EQ(CurrentWatchdogState(s), WatchdogState::kClosing) << row.step;
        EXPECT_TRUE(rig.Watching()) << row.step;
        rig.desktop.advance(100);  // no Google Earth window is left: the close ends
        EXPECT_EQ(CurrentWatchdogState(s), WatchdogState::kSearching) << row.step;
        break;
      case Then::kStopped:
        EXPECT_EQ(s.EarthVersion, "3") << row.step;
        EXPECT_FALSE(rig.Watching()) << row.step;
        EXPECT_EQ(rig.desktop.log().count("IsWindow"), 1u) << row.step;
        first.die();
        break;
    }

    const sim::ScriptedEarth& next = rig.StartEarth();
    rig.desktop.advance(200);
    if (row.then == Then::kStopped) {
      EXPECT_FALSE(rig.Watching()) << row.step;
      EXPECT_FALSE(rig.Embedded(next)) << row.step << ": the watchdog did not stop";
    } else {
      EXPECT_TRUE(rig.Watching()) << row.step;
      EXPECT_TRUE(rig.Embedded(next)) << row.step << ": the next Google Earth is not embedded";
    }
  }
}

TEST_F(WatchdogTest, SizeIsKeptAndOnePixelCausesOneRefresh) {
  Running();
  Tick();
  EXPECT_EQ(desktop.log().count("SetWindowPos"), 0u);

  // The view's right edge moves to 100 + 641 = 741 while the picture box ends at 740, and this
  // single pixel must be enough to set both windows back to 640 by 480.
  windows().move(render, {0, 0, 641, 480});  // Google Earth changed its view's size
  desktop.log().clear();
  Tick();
  const std::string p = std::to_string(picture), m = std::to_string(main),
                    r = std::to_string(render);
  std::vector<std::string> sizing;
  for (const std::string& line : WindowCalls()) {
    // rfind with position 0 tests for a prefix. Other window calls of the tick are dropped, so the
    // check covers only measuring and sizing, in their order.
    if (line.rfind("GetWindowRect", 0) == 0 || line.rfind("SetWindowPos", 0) == 0) {
      sizing.push_back(line);
    }
  }
  EXPECT_LINES(sizing, (std::vector<std::string>{
                           "GetWindowRect(" + r + ") = 1, {100, 50, 741, 530}",
                           "GetWindowRect(" + p + ") = 1, {100, 50, 740, 530}",
                           "SetWindowPos(" + m + ", 0, 0, 0, 640, 480, 0x10) = 1",
                           "SetWindowPos(" + r + ", 0, 0, 0, 640, 480, 0x10) = 1",
                       }));
  EXPECT_EQ(windows().screen_rect(render), windows().screen_rect(picture));
}

TEST_F(WatchdogTest, RenderWindowGoneWhileRunningStartsClosingAndTheEndRestoresTheClipboard) {
  Running();
  state.SavedClipboard = "the user's text";
  state.ClipboardSaved = kTrue;
  desktop.clipboard().put_text("cut KML");
  // Only the view is destroyed. Running() made `main` a child of the picture box, out of reach of
  // FindWindowA, which looks at top-level windows.
  windows().destroy(render);
  Tick();
  EXPECT_EQ(CurrentWatchdogState(state), WatchdogState::kClosing);

  // Any program's top-level Qt window keeps the state, ours or another's.
  const Hwnd other = windows().create({.text = "Some Qt program", .process = 9});
  Tick();
  EXPECT_EQ(CurrentWatchdogState(state), WatchdogState::kClosing);
  EXPECT_EQ(desktop.clipboard().text(), "cut KML");

  // With no top-level Qt window left, the next tick ends the close, and only then is the saved
  // text put back in place of "cut KML".
  windows().destroy(other);
  Tick();
  EXPECT_EQ(CurrentWatchdogState(state), WatchdogState::kSearching);
  EXPECT_EQ(state.EarthRunning, kFalse);
  EXPECT_EQ(desktop.clipboard().text(), "the user's text");
}

TEST_F(WatchdogTest, TheEndOfAClosePutsBackOnlyTextThatWasRead) {
  state.ClosingEarth = kTrue;
  state.SavedClipboard = "";
  // The flag decides, not the saved text: restoring here would overwrite what the user has on the
  // clipboard, so the clipboard must not even be opened.
  state.ClipboardSaved = kFalse;  // the close could not read the clipboard
  desktop.clipboard().put_text("the user's text");
  Tick();
  EXPECT_EQ(CurrentWatchdogState(state), WatchdogState::kSearching);
  EXPECT_EQ(desktop.clipboard().text(), "the user's text");
  EXPECT_EQ(desktop.log().count("OpenClipboard"), 0u);
}

TEST_F(WatchdogTest, ClosingTickOnlyLooksForQtWindows) {
  state.ClosingEarth = kTrue;
  const Hwnd other = windows().create({.text = "x", .process = 9});
  Tick();
  // The NULL title makes a window of any name match, and this must be the only window call of a
  // closing tick.
  EXPECT_LINES(WindowCalls(), (std::vector<std::string>{
                                  "FindWindowA(\"QWidget\", NULL) = " + std::to_string(other)}));
}

TEST_F(WatchdogTest, SearchErrorDialogClearsTheRouteAndIsLeftAlone) {
  Running();
  state.RouteShown = kTrue;
  const Hwnd dialog =
      windows().create({.text = "Google Search Error", .process = kEarthProcess});
  Tick();
  EXPECT_EQ(state.RouteShown, kFalse);
  EXPECT_TRUE(windows().exists(dialog));
  EXPECT_TRUE(windows().messages(dialog).empty());
}

TEST_F(WatchdogTest, EarthDialogWithoutButton3IsLeftAlone) {
  Running();
  // The dialog shares its title with the main window, so the title can't tell whether to close it;
  // without the button it gets no message and the tick doesn't sleep.
  const Hwnd dialog = windows().create({.text = "Google Earth", .process = kEarthProcess});
  Tick();
  EXPECT_TRUE(windows().messages(dialog).empty());
  EXPECT_EQ(desktop.log().count("Sleep"), 0u);
}

TEST_F(WatchdogTest, EarthDialogWithButton3IsClosedAndTheGpsLinkRenewed) {
  sim::ScriptedEarth& ge = EmbeddedEarth();
  state.ShowGps = kTrue;
  // The link is cut and pasted back, so the number of places must come out unchanged, with the
  // link now last.
  const std::size_t places = ge.places().size();
  // Dialogs come first in the Z order, so the dialog is what FindWindowA finds.
  const Hwnd dialog = ge.raise_dialog(sim::EarthDialog::kEarthQuestion);
  Tick();
  // Advancing by 0 delivers the posted WM_CLOSE without letting time pass; before that the dialog
  // may still exist.
  desktop.advance(0);
  EXPECT_FALSE(windows().exists(dialog));
  EXPECT_EQ(windows().foreground(), host);
  EXPECT_EQ(state.ShowGps, kTrue);
  // Action 12, then action 11 cutting the link and pasting it back.
  EXPECT_EQ(earth::ActionsDone(desktop.log(), ge),
            (std::vector<std::string>{earth::done::kSelectFirstPlace, earth::done::kGpsLinkCut,
                                      earth::done::kGpsLinkPaste}));
  EXPECT_EQ(ge.places().size(), places);
  EXPECT_EQ(ge.places().back(), state.NetKmlTemplate);
  const auto sleeps = desktop.log().lines({"Sleep"});
  EXPECT_LINES(sleeps, (std::vector<std::string>{"Sleep(50)"}));
}

TEST_F(WatchdogTest, WarningWithBothButtonsGetsCloseThenTabAndEnterInOneTick) {
  Running();
  const Hwnd warning = windows().create({.text = "Warning", .process = kEarthProcess});
  windows().create_tree(warning, "Button0Text\nButton1", kEarthProcess);
  windows().set_handler(warning, [](Hwnd, const sim::Message& m) -> std::optional<std::intptr_t> {
    if (m.message == kWmClose) return 0;  // keep it open to see the keys arrive
    return std::nullopt;
  });
  Tick();
  // The keys must arrive after WM_CLOSE, each as a down and up pair, Tab before Enter.
  desktop.advance(0);
  std::vector<std::string> received;
  for (const sim::Message& m : windows().messages(warning)) received.push_back(m.text());
  EXPECT_LINES(received, (std::vector<std::string>{
                             "0x10(0, 0) posted",
                             "0x100(0x9, 0) posted",
                             "0x101(0x9, 0) posted",
                             "0x100(0xd, 0) posted",
                             "0x101(0xd, 0) posted",
                         }));
  EXPECT_LINES(desktop.log().lines({"Sleep"}), (std::vector<std::string>{"Sleep(10)"}));
}

TEST_F(WatchdogTest, EachUiActionOfTheDialogTickFailsAloneAndTheTickGoesOn) {
  sim::ScriptedEarth& ge = EmbeddedEarth();
  using namespace earth::done;
  const std::vector<std::string> actions = {kSelectFirstPlace, kGpsLinkCut, kGpsLinkPaste};
  // failing 0: none; k: the log line of the k-th action, the only step here that can
  // fail.
  for (std::size_t failing = 0; failing <= actions.size(); ++failing) {
    const Hwnd question = ge.raise_dialog(sim::EarthDialog::kEarthQuestion);
    const Hwnd warning = ge.raise_dialog(sim::EarthDialog::kWarningBoth);
    // Log and faults are cleared after the dialogs are raised, so the k-th AppendFile counted
    // below is the k-th of this tick, and the fault of the previous round is gone.
    desktop.log().clear();
    desktop.faults().clear();
    if (failing > 0) desktop.faults().fail("AppendFile", static_cast<int>(failing));
    Tick();
    std::vector<std::string> expected = actions;
    // The failed action alone drops out of the expected list: with failing = 2 the element at
    // index 1, kGpsLinkCut, is erased and the other two stay.
    if (failing > 0) expected.erase(expected.begin() + static_cast<long>(failing) - 1);
    const std::string name = "action " + std::to_string(failing) + " failing";
    EXPECT_EQ(earth::ActionsDone(desktop.log(), ge), expected) << name;
    EXPECT_EQ(state.ShowGps, kTrue) << name;
    EXPECT_EQ(windows().foreground(), host) << name;
    EXPECT_EQ(PostedTo(question), (std::vector<std::string>{"0x10"})) << name;
    // The step after the actions: the Warning is closed and gets Tab and Enter.
    EXPECT_EQ(PostedTo(warning),
              (std::vector<std::string>{"0x10", "0x100", "0x101", "0x100", "0x101"}))
        << name;
    EXPECT_EQ(state.EarthRunning, kTrue) << name;
    // A Ctrl key left down by a failed action would turn the user's later key presses into
    // shortcuts.
    EXPECT_FALSE(windows().key_down(kVkControl)) << name;
    desktop.advance(100);  // the dialogs take what was posted and go
  }
}

TEST_F(WatchdogTest, EmbeddingWhoseLogLineFailsCountsAsEmbedded) {
  const sim::ScriptedEarth& ge = StartScriptedEarth();
  state.HostPictureWindow = picture;
  // The fault must be set before the embedding tick, which is why EmbeddedEarth() can't be used
  // here.
  desktop.faults().fail("AppendFile", 1);  // the "EMbed: " line
  Tick();
  // Proves that the fault was really hit; otherwise the checks below would pass without testing
  // anything.
  EXPECT_EQ(desktop.faults().failures("AppendFile"), 1);
  EXPECT_EQ(windows().window(ge.main_window()).parent, picture);
  EXPECT_EQ(state.EarthRunning, kTrue);
  EXPECT_TRUE(windows().is_visible(ge.main_window()));
}

// The desktop's clock, with a Sleep that throws what no step expects: a stand-in for
// memory running out or a fault of our own in a step that cannot fail.
class ThrowingSleep : public Clock {
 public:
  explicit ThrowingSleep(Clock& clock) : clock_(clock) {}
  double seconds_since_midnight() override { return clock_.seconds_since_midnight(); }
  std::string now_text() override { return clock_.now_text(); }
  void sleep(std::uint32_t) override { throw std::logic_error("unforeseen"); }
  void pump_messages() override { clock_.pump_messages(); }

 private:
  // Borrowed, not owned: the wrapped clock has to outlive this object.
  Clock& clock_;
};

TEST_F(WatchdogTest, AFaultNoStepExpectsEndsTheTickWithoutLeavingIt) {
  sim::ScriptedEarth& ge = EmbeddedEarth();
  ge.raise_dialog(sim::EarthDialog::kEarthQuestion);
  ThrowingSleep clock(platform.clock);
  Platform broken = WithPart(platform, clock);
  Context broken_context{broken, state, form};
  EXPECT_NO_THROW(TimerGE_Timer(broken_context));
  // It ended at the Sleep after the dialog's WM_CLOSE, before the actions.
  EXPECT_EQ(earth::ActionsDone(desktop.log(), ge), std::vector<std::string>{});
  EXPECT_EQ(state.SendRun.open, 0) << "the tick's sending scope is closed";
  // The next tick, with a clock that works, does the whole of it.
  desktop.log().clear();
  Tick();
  EXPECT_EQ(earth::ActionsDone(desktop.log(), ge),
            (std::vector<std::string>{earth::done::kSelectFirstPlace, earth::done::kGpsLinkCut,
                                      earth::done::kGpsLinkPaste}));
}

}  // namespace
}  // namespace kestavo
