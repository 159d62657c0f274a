#include "sim_apps/scripted_earth.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "platform/sim/desktop.h"
#include "support/expect_lines.h"

namespace kestavo::sim {
namespace {

using Lines = std::vector<std::string>;
using Path = std::initializer_list<std::string_view>;

constexpr char kNetKml[] = "C:\\Program Files\\Kestavo\\Net.kml";

// Packs client coordinates as mouse messages expect them in lparam: y in the high word, x in the
// low one. Point(192, 2) gives 2 * 65536 + 192 = 131264. x must stay within 0 to 65535, or its
// bits would spill into y.
std::intptr_t Point(int x, int y) { return (static_cast<std::intptr_t>(y) << 16) | x; }

class ScriptedEarthTest : public ::testing::Test {
 protected:
  // Starts Google Earth the way the association says, as the shell would for a KML file.
  ScriptedEarth& Open(const std::string& kml_file, int show = kSwHide) {
    const std::optional<RegistryValue> value =
        desktop.registry().value(kHkeyClassesRoot, kEarthOpenCommandKey, "");
    EXPECT_TRUE(value.has_value()) << "no association";
    std::string command = value ? value->bytes : "";
    // Registry strings may carry a terminating zero among their bytes; it must not end up inside
    // the command line. Without one, find gives npos and substr keeps the whole text.
    command = command.substr(0, command.find('\0'));
    const std::size_t placeholder = command.find("%1");
    EXPECT_NE(placeholder, std::string::npos);
    // Only the two characters of %1 are replaced. The quotes around them in the association stay,
    // which keeps a path with spaces, such as kNetKml, a single argument.
    command.replace(placeholder, 2, kml_file);
    desktop.processes().start(command, show);
    return installation.last();
  }
  // The window accessors are useful only after the build delay, so tests that need widgets start
  // here; those that check the time before it call Open.
  ScriptedEarth& OpenAndBuild() {
    ScriptedEarth& ge = Open(kNetKml);
    desktop.advance(kEarthBuildDelayMs);
    return ge;
  }
  // Delivers the message before returning, so a test can check the effect without advancing the
  // clock. Tests that use post_message must advance by at least 1 ms first.
  void Send(Hwnd window, std::uint32_t message, std::uintptr_t wparam, std::intptr_t lparam) {
    desktop.windows().send_message_timeout(window, message, wparam, lparam, 1000);
  }
  void Key(Hwnd window, std::uintptr_t key) {
    Send(window, kWmKeyDown, key, 0);
    Send(window, kWmKeyUp, key, 0);
  }
  void Click(Hwnd window, std::intptr_t point) {
    Send(window, kWmLButtonDown, 0, point);
    Send(window, kWmLButtonUp, 0, point);
  }
  // Control goes through the desktop's keyboard state, not as a message to the window, and the key
  // is sent while it is held. Without the release, later plain keys would still count as Control
  // combinations.
  void CtrlKey(Hwnd window, std::uintptr_t key) {
    desktop.windows().keybd_event(kVkControl, 0, 0, 0);
    Key(window, key);
    desktop.windows().keybd_event(kVkControl, 0, kKeyEventFKeyUp, 0);
  }

  // The installation takes a reference to the desktop, so the desktop must be declared first and
  // outlive it.
  Desktop desktop;
  EarthInstallation installation{desktop};
};

TEST_F(ScriptedEarthTest, TheAssociationStartsItAndItBuildsTheWidgetTreeLater) {
  EXPECT_EQ(EarthInstallation::OpenCommand(),
            "\"C:\\Program Files\\Google\\Google Earth\\googleearth.exe\" \"%1\"");
  ScriptedEarth& ge = Open(kNetKml);
  EXPECT_EQ(ge.arguments(), std::string("\"") + kNetKml + "\"");
  EXPECT_FALSE(ge.built());
  // With nullopt as title, any QWidget window would match, so 0 means that the program has no such
  // top-level window yet.
  EXPECT_EQ(desktop.windows().find_window("QWidget", std::nullopt), 0);
  // Stops 1 ms short of the delay, so that the following single millisecond pins the exact moment
  // of the build.
  desktop.advance(kEarthBuildDelayMs - 1);
  EXPECT_FALSE(ge.built());
  desktop.advance(1);
  ASSERT_TRUE(ge.built());

  SimWindowManager& w = desktop.windows();
  const Hwnd main = ge.main_window();
  EXPECT_EQ(w.find_window("QWidget", "Google Earth"), main);
  EXPECT_EQ(w.window(main).process, ge.pid());
  EXPECT_EQ(w.window(main).parent, 0);
  EXPECT_FALSE(w.is_visible(main)) << "started hidden";
  // Comparing with the whole mask requires both style bits; a plain nonzero test would pass with
  // just one.
  EXPECT_EQ(w.window(main).style & (kWsThickFrame | kWsDlgFrame), kWsThickFrame | kWsDlgFrame);
  EXPECT_EQ(w.screen_rect(main), (Rect{40, 30, 680, 510}));

  // Every path of Google Earth's widget table, from the main window.
  const Path left = {"qt_central_widget", "MainWindowHSplitter", "LeftPanelVSplitter"};
  // path descends one level for each window text and gives 0 when a step is not found, so one
  // wrong name anywhere in a list fails that row.
  const Hwnd left_panel = w.path(main, left);
  const Hwnd frame = w.path(main, {"qt_central_widget", "MainWindowHSplitter",
                                   "CenterPanelVSplitter", "CenterPanelFrame"});
  const Hwnd panel = w.path(left_panel, {"Search", "Search", "unnamed", "Search"});
  const Hwnd tabs = w.path(panel, {"searchTabWidget"});
  // Pairs the window reached by walking the texts with the one the scripted program reports for
  // the same role.
  struct Row {
    const char* name;
    Hwnd found;
    Hwnd accessor;
  };
  const Row rows[] = {
      {"left panel", left_panel, ge.left_panel()},
      {"render window", w.path(frame, {"Render Window"}), ge.render_window()},
      {"toolbar", w.path(frame, {"toolbarFrame"}), ge.toolbar()},
      {"search tab", w.path(tabs, {"tab control"}), ge.search_tab()},
      {"fly-to go", w.path(tabs, {"tab pages", "fly", "mFlyFrame", "mFlyGoPixmapButton"}),
       ge.fly_to_go()},
      {"fly-to edit", w.path(tabs, {"tab pages", "fly", "mFlyFrame", "mFlyCombo", "combo edit"}),
       ge.fly_to_edit()},
      {"directions go",
       w.path(tabs, {"tab pages", "directions", "mDirFrame", "mDirGoPixmapButton"}), ge.dir_go()},
      {"directions from",
       w.path(tabs, {"tab pages", "directions", "mDirFrame", "mDirFromCombo", "combo edit"}),
       ge.dir_from_edit()},
      {"directions to",
       w.path(tabs, {"tab pages", "directions", "mDirFrame", "mDirToCombo", "combo edit"}),
       ge.dir_to_edit()},
      {"results", w.path(panel, {"unnamed", "qt_viewport"}), ge.results_viewport()},
      {"play", w.path(panel, {"mControlsFrame", "playPixmapButton"}), ge.play_button()},
      {"stop", w.path(panel, {"mControlsFrame", "stopPixmapButton"}), ge.stop_button()},
      {"clear", w.path(panel, {"mControlsFrame", "clearPixmapButton"}), ge.clear_button()},
      {"places",
       w.path(left_panel, {"Places", "Places", "unnamed", "Data", "mLayerTree", "qt_viewport"}),
       ge.places_viewport()},
  };
  for (const Row& row : rows) {
    // Checked separately because a path that was not found and an accessor that was never filled
    // would both be 0 and compare equal.
    EXPECT_NE(row.found, 0) << row.name;
    EXPECT_EQ(row.found, row.accessor) << row.name;
    EXPECT_EQ(w.window(row.found).class_name, "QWidget") << row.name;
    EXPECT_EQ(w.window(row.found).process, ge.pid()) << row.name;
  }
  EXPECT_EQ(w.path(frame, {"Navigation Panel"}), 0);
  // The two calls are the search before the build and the one by title after it. The path, style
  // and rectangle queries leave no entry in this log.
  EXPECT_EQ(desktop.log().count(Area::kWindows), 2u) << "only the test's own FindWindowA calls";
}

TEST_F(ScriptedEarthTest, VariantsChangeTheTitleAndTheLayout) {
  // The flags say which parts must exist, in the order toolbar, navigation, search, places,
  // render. For "generation 3, no toolbar" the first two are false: neither the toolbar nor the
  // navigation panel is there.
  struct Row {
    const char* name;
    std::function<void(EarthOptions&)> choose;
    const char* title;
    bool toolbar, navigation, search, places, render;
  };
  const std::vector<Row> rows = {
      {"generation 4", [](EarthOptions&) {}, "Google Earth", true, false, true, true, true},
      {"generation 3, navigation panel",
       [](EarthOptions& o) { o.generation3_navigation_panel = true; }, "Google Earth", true, true,
       true, true, true},
      {"generation 3, no toolbar", [](EarthOptions& o) { o.generation3_no_toolbar = true; },
       "Google Earth", false, false, true, true, true},
      {"Plus", [](EarthOptions& o) { o.plus = true; }, "Google Earth Plus", true, false, true,
       true, true},
      {"no search panel", [](EarthOptions& o) { o.search_panel = false; }, "Google Earth", true,
       false, false, true, true},
      {"no Places tree", [](EarthOptions& o) { o.places_tree = false; }, "Google Earth", true,
       false, true, false, true},
      {"no render window", [](EarthOptions& o) { o.render_window = false; }, "Google Earth", true,
       false, true, true, false},
  };
  for (const Row& row : rows) {
    // A new desktop for each row, not the fixture's, since windows of an earlier variant would
    // also match the search by class and title.
    Desktop d;
    EarthOptions options;
    row.choose(options);
    EarthInstallation earth(d, options);
    // The command is started with %1 still in it; only the window layout is checked here, so it
    // does not matter that no such file exists.
    d.processes().start(EarthInstallation::OpenCommand(), kSwHide);
    d.advance(kEarthBuildDelayMs);
    const ScriptedEarth& ge = earth.last();
    SimWindowManager& w = d.windows();
    const Hwnd main = w.find_window("QWidget", row.title);
    EXPECT_EQ(main, ge.main_window()) << row.name;
    EXPECT_NE(w.path(main, {"qt_central_widget"}), 0) << row.name;
    const Hwnd frame = w.path(main, {"qt_central_widget", "MainWindowHSplitter",
                                     "CenterPanelVSplitter", "CenterPanelFrame"});
    EXPECT_EQ(w.path(frame, {"toolbarFrame"}) != 0, row.toolbar) << row.name;
    EXPECT_EQ(w.path(frame, {"Navigation Panel"}) != 0, row.navigation) << row.name;
    EXPECT_EQ(w.path(frame, {"Render Window"}) != 0, row.render) << row.name;
    EXPECT_EQ(w.path(ge.left_panel(), {"Search"}) != 0, row.search) << row.name;
    EXPECT_EQ(w.path(ge.left_panel(), {"Places"}) != 0, row.places) << row.name;
    // The accessors must agree with the tree: a part that was left out is reported as 0, not as a
    // stale or made-up handle.
    EXPECT_EQ(ge.search_tab() != 0, row.search) << row.name;
    EXPECT_EQ(ge.places_viewport() != 0, row.places) << row.name;
  }
}

TEST_F(ScriptedEarthTest, AMainWindowCanComeBeforeItsWidgetsAndBeShown) {
  // Set before the start, as the program takes it into account when it builds. The main window
  // then appears at kEarthBuildDelayMs and its children 200 ms later.
  installation.options().widgets_delay_ms = 200;
  ScriptedEarth& ge = Open(kNetKml, kSwShow);
  desktop.advance(kEarthBuildDelayMs);
  ASSERT_NE(ge.main_window(), 0);
  EXPECT_TRUE(desktop.windows().is_visible(ge.main_window()));
  EXPECT_TRUE(desktop.windows().children(ge.main_window()).empty());
  desktop.advance(200);
  EXPECT_NE(ge.render_window(), 0);
}

TEST_F(ScriptedEarthTest, WmCloseEndsItATickLaterOrIsIgnored) {
  ScriptedEarth& ge = OpenAndBuild();
  desktop.windows().post_message(ge.main_window(), kWmClose, 0, 0);
  // One tick delivers the posted message. The program has then counted the close but keeps running
  // until its close delay has also passed.
  desktop.advance(1);
  EXPECT_EQ(ge.closes_received(), 1);
  EXPECT_TRUE(ge.running());
  desktop.advance(ge.options().close_delay_ms);
  EXPECT_FALSE(ge.running());
  EXPECT_EQ(desktop.windows().windows_of(ge.pid()).size(), 0u);
  EXPECT_EQ(ge.events(), (Lines{"close"}));

  // Changes what the next started program does. For one that is already running, set_ignore_close
  // is used, as further down.
  installation.options().ignore_close = true;
  ScriptedEarth& stubborn = OpenAndBuild();
  desktop.windows().post_message(stubborn.main_window(), kWmClose, 0, 0);
  desktop.advance(1000);
  EXPECT_TRUE(stubborn.running());
  EXPECT_TRUE(desktop.windows().exists(stubborn.render_window()));
  stubborn.set_ignore_close(false);
  desktop.windows().post_message(stubborn.main_window(), kWmClose, 0, 0);
  desktop.advance(100);
  EXPECT_FALSE(stubborn.running());
  EXPECT_EQ(stubborn.events(), (Lines{"close ignored", "close"}));
}

TEST_F(ScriptedEarthTest, PlacesStartWithTheCommandLineFile) {
  desktop.files().put(kNetKml, "<kml>the network link</kml>\r\n");
  ScriptedEarth& with_file = OpenAndBuild();
  // The built-in folder comes first and the content of the command-line file follows it, byte for
  // byte with its line end.
  EXPECT_EQ(with_file.places(),
            (Lines{"<Folder><name>My Places</name></Folder>", "<kml>the network link</kml>\r\n"}));
  ScriptedEarth& missing = Open("C:\\nowhere\\x.kml");
  // For a file that does not exist, the path itself becomes the entry. The list is filled at the
  // start already, as the clock has not been advanced for this program.
  EXPECT_EQ(missing.places().back(), "C:\\nowhere\\x.kml");
  desktop.processes().start(std::string("\"") + kEarthProgramPath + "\"", kSwHide);
  EXPECT_EQ(installation.last().places(), (Lines{"<Folder><name>My Places</name></Folder>"}))
      << "no file on the command line";
}

TEST_F(ScriptedEarthTest, PlacesSelectPasteAndCutLikeGoogleEarth) {
  installation.options().initial_places = {"<a/>", "<b/>", "<c/>"};
  ScriptedEarth& ge = OpenAndBuild();
  const Hwnd places = ge.places_viewport();
  // No file was put at kNetKml in this test, so the entry is the path text. It is the fourth row,
  // index 3, after the three initial places.
  const std::string link = ge.places().back();
  EXPECT_EQ(ge.selected_place(), std::nullopt);

  Key(places, kVkEnd);
  EXPECT_EQ(ge.selected_place(), 3u);
  Key(places, kVkHome);
  EXPECT_EQ(ge.selected_place(), 0u);
  // The row is the y coordinate divided by the row height: 2 * kPlacesRowHeight + 3 lies three
  // pixels into the third row, index 2.
  Click(places, Point(192, 2 * kPlacesRowHeight + 3));
  EXPECT_EQ(ge.selected_place(), 2u);
  Click(places, Point(192, 40 * kPlacesRowHeight));
  EXPECT_EQ(ge.selected_place(), std::nullopt) << "below the last row";

  // Without Control, V and X are plain letters.
  desktop.clipboard().put_text("<d/>");
  Key(places, kVkV);
  // Selects the last row first, so that the X below would have something to cut if it were taken
  // as a command.
  Key(places, kVkEnd);
  Key(places, kVkX);
  EXPECT_EQ(ge.places().size(), 4u);

  CtrlKey(places, kVkV);
  // The pasted entry goes to the end and becomes the selection, index 4 of five.
  EXPECT_EQ(ge.places(), (Lines{"<a/>", "<b/>", "<c/>", link, "<d/>"}));
  EXPECT_EQ(ge.selected_place(), 4u);
  desktop.clipboard().put_text("just words");
  CtrlKey(places, kVkV);
  EXPECT_EQ(ge.places().size(), 5u) << "text that is no KML is not pasted";

  // Moves the selection from the pasted row to row 0, so the cut takes <a/> and puts it on the
  // clipboard in place of the plain words.
  Key(places, kVkHome);
  CtrlKey(places, kVkX);
  EXPECT_EQ(ge.places(), (Lines{"<b/>", "<c/>", link, "<d/>"}));
  EXPECT_EQ(desktop.clipboard().text(), "<a/>");
  CtrlKey(places, kVkX);
  EXPECT_EQ(ge.places().size(), 4u) << "nothing selected after a cut";
  // The refused paste and the cut without a selection left no event, so an event stands for a
  // change that really happened.
  EXPECT_EQ(ge.events(), (Lines{"paste <d/>", "cut <a/>"}));
  EXPECT_EQ(desktop.log().count(Area::kClipboard), 0u) << "another program's clipboard use";
}

TEST_F(ScriptedEarthTest, TheSearchPanelTakesTabsTypingAndButtons) {
  ScriptedEarth& ge = OpenAndBuild();
  Click(ge.search_tab(), Point(192, 2));
  EXPECT_EQ(ge.search_tab_page(), "directions");
  // Keys type their character: letters, digits, the blank, 190 and 109.
  for (std::uintptr_t key : std::initializer_list<std::uintptr_t>{'A', '7', ' ', 190, 109})
    Key(ge.dir_from_edit(), key);
  // Other keys type nothing: 0x2C is Print Screen, 0x2E Delete, 0xC9 no key.
  for (std::uintptr_t key : std::initializer_list<std::uintptr_t>{0x2C, 0x2E, 0xC9, 0x0D})
    Key(ge.dir_from_edit(), key);
  // A character message types its byte.
  for (std::uintptr_t code : std::initializer_list<std::uintptr_t>{',', 0xC9})
    Send(ge.dir_to_edit(), kWmChar, code, 1);
  Key(ge.dir_to_edit(), 'C');
  Click(ge.dir_go(), Point(2, 2));
  Click(ge.search_tab(), Point(2, 2));
  Key(ge.fly_to_edit(), 'X');
  Click(ge.fly_to_go(), Point(2, 2));
  Click(ge.play_button(), Point(2, 2));
  Click(ge.stop_button(), Point(2, 2));
  // Clear empties the edits of the tab forward only.
  Click(ge.clear_button(), Point(2, 2));
  EXPECT_EQ(ge.edit_text(ge.fly_to_edit()), "");
  EXPECT_EQ(ge.edit_text(ge.dir_to_edit()), ",\xC9" "C");
  Key(ge.fly_to_edit(), 'Y');
  Click(ge.fly_to_go(), Point(2, 2));
  Click(ge.search_tab(), Point(192, 2));
  Click(ge.clear_button(), Point(2, 2));
  EXPECT_EQ(ge.edit_text(ge.dir_from_edit()), "");
  EXPECT_EQ(ge.edit_text(ge.dir_to_edit()), "");
  EXPECT_EQ(ge.events(),
            (Lines{"tab directions", "directions from A7 .- to ,\xC9" "C", "tab fly", "fly to X",
                   "play tour", "stop tour", "clear results", "fly to Y", "tab directions",
                   "clear results"}));
}

TEST_F(ScriptedEarthTest, DialogsHaveTheirTitlesAndButtons) {
  struct Row {
    EarthDialog dialog;
    const char* title;
    Lines children;
  };
  const Row rows[] = {
      {EarthDialog::kEarthQuestion, "Google Earth", {"Button3"}},
      {EarthDialog::kEarthNotice, "Google Earth", {}},
      {EarthDialog::kWarningClose, "Warning", {"Button0Text"}},
      {EarthDialog::kWarningKeys, "Warning", {"Button1"}},
      {EarthDialog::kWarningBoth, "Warning", {"Button0Text", "Button1"}},
      {EarthDialog::kSearchError, "Google Search Error", {}},
  };
  ScriptedEarth& ge = OpenAndBuild();
  for (const Row& row : rows) {
    const Hwnd dialog = ge.raise_dialog(row.dialog);
    SimWindowManager& w = desktop.windows();
    // Several dialogs share their title with the main window, so the search must return the most
    // recently raised window. Each dialog is closed at the end of its round and does not hide the
    // next.
    EXPECT_EQ(w.find_window("QWidget", row.title), dialog) << row.title << ": newest on top";
    Lines children;
    for (Hwnd child : w.children(dialog)) children.push_back(w.window(child).text);
    EXPECT_EQ(children, row.children) << row.title;
    EXPECT_EQ(w.window(dialog).process, ge.pid());
    // Unlike the main window, a dialog is gone after the single tick that delivers the close;
    // there is no further delay.
    w.post_message(dialog, kWmClose, 0, 0);
    desktop.advance(1);
    EXPECT_FALSE(w.exists(dialog)) << row.title;
  }
  EXPECT_EQ(desktop.windows().find_window("QWidget", "Google Earth"), ge.main_window());
  EXPECT_TRUE(ge.running()) << "closing a dialog does not end the program";
}

TEST_F(ScriptedEarthTest, AWarningWithButton1TakesTabThenEnter) {
  ScriptedEarth& ge = OpenAndBuild();
  SimWindowManager& w = desktop.windows();
  const Hwnd keys_only = ge.raise_dialog(EarthDialog::kWarningKeys);
  // Enter alone must not press the button: it takes a Tab before it to reach Button1.
  w.post_message(keys_only, kWmKeyDown, kVkReturn, 0);
  desktop.advance(1);
  EXPECT_TRUE(w.exists(keys_only)) << "Enter without Tab";
  for (std::uintptr_t key : {std::uintptr_t{kVkTab}, std::uintptr_t{kVkReturn}}) {
    w.post_message(keys_only, kWmKeyDown, key, 0);
    w.post_message(keys_only, kWmKeyUp, key, 0);
  }
  desktop.advance(1);
  EXPECT_FALSE(w.exists(keys_only));
  const Hwnd close_only = ge.raise_dialog(EarthDialog::kWarningClose);
  // The same two keys on a warning that only has Button0Text. It stays open, and no second event
  // is recorded.
  w.post_message(close_only, kWmKeyDown, kVkTab, 0);
  w.post_message(close_only, kWmKeyDown, kVkReturn, 0);
  desktop.advance(1);
  EXPECT_TRUE(w.exists(close_only)) << "no Button1 to press";
  EXPECT_EQ(ge.events(), (Lines{"dialog Warning Button1"}));
}

TEST_F(ScriptedEarthTest, ItDiesWhileEmbeddedAndDoesNothingMore) {
  ScriptedEarth& ge = OpenAndBuild();
  WindowSpec spec;
  spec.class_name = "ThunderRT6FormDC";
  spec.text = "Drivolan";
  const Hwnd host = desktop.windows().create(spec);
  // Puts the main window inside the host's and hangs the render window directly under the main
  // one, so the program dies with its windows in another program's tree.
  desktop.windows().set_parent(ge.main_window(), host);
  desktop.windows().set_parent(ge.render_window(), ge.main_window());
  // The dialog is due at 100 ms and the death at 50 ms, so the dialog's moment comes when the
  // program has already ended. It must then be dropped.
  ge.raise_dialog_after(100, EarthDialog::kWarningBoth);
  ge.die_after(50);
  desktop.advance(50);
  EXPECT_FALSE(ge.running());
  EXPECT_FALSE(desktop.windows().exists(ge.render_window()));
  EXPECT_TRUE(desktop.windows().children(host).empty());
  // Only the program's own windows go with it; the host window was created by the test and stays,
  // now without children.
  EXPECT_TRUE(desktop.windows().exists(host));
  desktop.advance(100);
  EXPECT_EQ(desktop.windows().find_window("QWidget", std::nullopt), 0) << "no dialog after death";
  // A direct request on the ended program creates no window either and reports 0.
  EXPECT_EQ(ge.raise_dialog(EarthDialog::kSearchError), 0);
}

}  // namespace
}  // namespace kestavo::sim
