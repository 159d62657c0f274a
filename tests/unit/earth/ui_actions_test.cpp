/*
 * Drives the Google Earth actions and the typing into its search fields against a simulated
 * desktop, then compares the recorded window, clipboard and log calls line by line. An action
 * first walks the widget tree and stores the handles in the shared state, then writes one CMD line
 * to the log, and only then sends clicks and keys. Because that state, above all RouteShown, and
 * the call log outlive an action, the loops set the flags again and forget old calls before the
 * next case. Typing builds on the actions: it runs the tab action for its field and then sends the
 * characters to the edit.
 */
#include "earth/ui_actions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "earth/clipboard_text.h"
#include "earth_fixture.h"

namespace kestavo::earth {
namespace {

using sim::Dec;

// Click points are packed as in the lParam of a Win32 mouse message, x in the low word and y in
// the high word. 0x20002 is x 2, y 2; 0x200C0 is x 192, y 2; 0xA00C0 is x 192, y 10.
constexpr std::uint64_t kCorner = 0x20002;
constexpr std::uint64_t kTabRight = 0x200C0;
constexpr std::uint64_t kRowTop = 0x500C0;
constexpr std::uint64_t kRow = 0xA00C0;
constexpr char kNetLink[] = "<NetworkLink><name>GPS</name></NetworkLink>";

// Google Test builds a new fixture for every test, so state and desktop changes last through the
// rows of one test but do not reach the next.
class UiActionsTest : public EarthTest {
 protected:
  // The GPS link action pastes this template, so the paste tests can recognise the new Places
  // entry by comparing it with kNetLink.
  UiActionsTest() { state.NetKmlTemplate = kNetLink; }

  // The lookups that every action makes first, for a complete widget tree.
  Lines ActionLookups(const sim::ScriptedEarth& ge) {
    sim::SimWindowManager& w = desktop.windows();
    Lines lines;
    Hwnd at = ge.left_panel();
    // The walk makes one lookup per name, and the window just found becomes the parent of the
    // next. The expected lines must keep this order, since the whole call list is compared.
    for (const char* name : kPlacesViewportPath) {
      const Hwnd next = w.path(at, {name});
      lines.push_back(FindLine(at, name, next));
      at = next;
    }
    // The second path starts again from the left panel, not from the Places viewport where the
    // first walk ended.
    at = ge.left_panel();
    for (const char* name : kSearchPanelPath) {
      const Hwnd next = w.path(at, {name});
      lines.push_back(FindLine(at, name, next));
      at = next;
    }
    const Hwnd panel = at;
    const Hwnd unnamed = w.path(panel, {"unnamed"});
    const Hwnd controls = w.path(panel, {"mControlsFrame"});
    // Both branches hang off the search panel: the results viewport lies under "unnamed" and the
    // three buttons under "mControlsFrame". Each parent is looked up once, so the frame's handle
    // serves three button lookups.
    Lines rest = {FindLine(panel, "unnamed", unnamed),
                  FindLine(unnamed, "qt_viewport", ge.results_viewport()),
                  FindLine(panel, "mControlsFrame", controls),
                  FindLine(controls, "playPixmapButton", ge.play_button()),
                  FindLine(controls, "stopPixmapButton", ge.stop_button()),
                  FindLine(controls, "clearPixmapButton", ge.clear_button())};
    lines.insert(lines.end(), rest.begin(), rest.end());
    return lines;
  }

  // The handles are logged in decimal in a fixed order: Places, results, play, stop, clear. A
  // widget that was not found shows as 0.
  std::string CmdLine(const sim::ScriptedEarth& ge) {
    return "CMD: " + Dec(ge.places_viewport()) + "," + Dec(ge.results_viewport()) + "," +
           Dec(ge.play_button()) + "," + Dec(ge.stop_button()) + "," + Dec(ge.clear_button());
  }
};

TEST_F(UiActionsTest, EachActionSendsItsStepsAfterTheLookups) {
  const sim::ScriptedEarth& ge = StartEmbedded();
  const Hwnd tab = ge.search_tab();
  const Hwnd results = ge.results_viewport();
  const Hwnd places = ge.places_viewport();
  // One action with the route flag before and after it. The messages list holds only what follows
  // the lookups; an empty list means that the action looks up and logs but sends nothing.
  struct Row {
    std::int32_t action;
    Flag route_before;
    Lines messages;
    Flag route_after;
  };
  // Actions 3, 8, 9 and 10 send only while a route is shown, so they appear with both flags. Stop,
  // action 4, works either way and leaves the flag alone. Actions 5 and 6 drop the flag and 7
  // raises it. Numbers outside the known actions, such as 0, 13 or -1, still do the lookups and
  // the log line. Action 11 uses the clipboard and has tests of its own.
  const std::vector<Row> rows = {
      {1, kFalse, ClickLines(tab, kCorner), kFalse},
      {2, kFalse, ClickLines(tab, kTabRight), kFalse},
      {3, kTrue, ClickLines(ge.play_button(), kCorner), kTrue},
      {3, kFalse, {}, kFalse},
      {4, kFalse, ClickLines(ge.stop_button(), kCorner), kFalse},
      {4, kTrue, ClickLines(ge.stop_button(), kCorner), kTrue},
      {5, kTrue, ClickLines(ge.clear_button(), kCorner), kFalse},
      {6, kTrue, ClickLines(ge.fly_to_go(), kCorner), kFalse},
      {7, kFalse, ClickLines(ge.dir_go(), kCorner), kTrue},
      {8, kTrue,
       sim::Concat({ClickLines(ge.stop_button(), kCorner), KeyLines(results, kVkHome),
                    KeyLines(results, kVkEnd), ClickLines(ge.play_button(), kCorner)}),
       kTrue},
      {8, kFalse, {}, kFalse},
      {9, kTrue,
       sim::Concat({ClickLines(ge.stop_button(), kCorner), KeyLines(results, kVkHome),
                    ClickLines(ge.play_button(), kCorner)}),
       kTrue},
      {9, kFalse, {}, kFalse},
      {10, kTrue,
       sim::Concat({KeyLines(results, kVkHome), ClickLines(results, kRow),
                    KeyLines(results, kVkReturn)}),
       kTrue},
      {10, kFalse, {}, kFalse},
      {12, kFalse, sim::Concat({KeyLines(places, kVkHome), ClickLines(places, kRow)}), kFalse},
      {0, kTrue, {}, kTrue},
      {13, kTrue, {}, kTrue},
      {-1, kTrue, {}, kTrue},
      {0x7FFFFFFF, kTrue, {}, kTrue},
  };
  for (const Row& row : rows) {
    const std::string name =
        "action " + std::to_string(row.action) + (row.route_before ? " with route" : "");
    // The flag is set for every row because the row before may have changed it, as action 7 does.
    state.RouteShown = row.route_before;
    ForgetCalls();
    PerformEarthAction(ctx, static_cast<EarthAction>(row.action));
    EXPECT_LINES(WindowCalls(), sim::Concat({ActionLookups(ge), row.messages})) << name;
    EXPECT_LINES(LogLines(), (Lines{CmdLine(ge)})) << name;
    EXPECT_EQ(state.RouteShown, row.route_after) << name;
    EXPECT_EQ(desktop.log().count(sim::Area::kClipboard), 0u) << name;
  }
  // The last row is an unknown action, so these handles also show that the lookups fill the state
  // when no step follows.
  EXPECT_EQ(state.PlacesViewportWindow, places);
  EXPECT_EQ(state.ResultsViewportWindow, results);
  EXPECT_EQ(state.PlayButtonWindow, ge.play_button());
  EXPECT_EQ(state.StopButtonWindow, ge.stop_button());
  EXPECT_EQ(state.ClearButtonWindow, ge.clear_button());
}

TEST_F(UiActionsTest, RouteActionsFollowDirectionsUntilClearedOrFlownAway) {
  sim::ScriptedEarth& ge = StartEmbedded();
  const auto play_clicks = [&] {
    // A click is two messages, button down and button up, so half the message count is the number
    // of clicks.
    return desktop.windows().messages(ge.play_button()).size() / 2;
  };
  PerformEarthAction(ctx, EarthAction::PlayTour);
  EXPECT_EQ(play_clicks(), 0u) << "no route yet";
  PerformEarthAction(ctx, EarthAction::DirectionsGo);
  PerformEarthAction(ctx, EarthAction::PlayTour);
  PerformEarthAction(ctx, EarthAction::FullTour);
  PerformEarthAction(ctx, EarthAction::TurnTour);
  // PlayTour, FullTour and TurnTour press play once each. The earlier PlayTour came before any
  // directions and added nothing.
  EXPECT_EQ(play_clicks(), 3u);
  PerformEarthAction(ctx, EarthAction::ClearResults);
  PerformEarthAction(ctx, EarthAction::PlayTour);
  EXPECT_EQ(play_clicks(), 3u) << "cleared";
  PerformEarthAction(ctx, EarthAction::DirectionsGo);
  PerformEarthAction(ctx, EarthAction::FlyToGo);
  // FlyToGo has dropped the route that DirectionsGo raised, so ShowRoute and FullTour send nothing
  // and the count stays at 3.
  PerformEarthAction(ctx, EarthAction::ShowRoute);
  PerformEarthAction(ctx, EarthAction::FullTour);
  EXPECT_EQ(play_clicks(), 3u) << "flown elsewhere";
  // The two stops come from FullTour and TurnTour, which press stop before play. The names in the
  // directions and fly-to events are blank because nothing was typed into the edits.
  EXPECT_EQ(ge.events(), (Lines{"directions from  to ", "play tour", "stop tour", "play tour",
                                "stop tour", "play tour", "clear results", "directions from  to ",
                                "fly to "}));
}

TEST_F(UiActionsTest, WithoutGoogleEarthNothingIsAskedOrSent) {
  // LeftPanelWindow 0: no lookup goes to the window manager, no message to window 0.
  for (std::int32_t action = 0; action <= 12; ++action) {
    // With the route shown, actions 3, 8, 9 and 10 get past their route check, so the empty call
    // list is due to the zero handles alone. Actions 5 and 6 clear the flag, hence the reset in
    // every pass.
    state.RouteShown = kTrue;
    state.ShowGps = kFalse;
    ForgetCalls();
    PerformEarthAction(ctx, static_cast<EarthAction>(action));
    // Action 11 presses Control for the whole system whatever the target.
    const Lines expected = action == 11 ? Lines{kControlDown, kControlUp} : Lines{};
    EXPECT_LINES(WindowCalls(), expected) << "action " << action;
    EXPECT_LINES(LogLines(), (Lines{"CMD: 0,0,0,0,0"})) << "action " << action;
  }
}

TEST_F(UiActionsTest, AFailingLogWriteEndsTheActionBeforeItsSteps) {
  sim::ScriptedEarth& ge = StartEmbedded();
  // The first append is the CMD line, written between the lookups and the steps. Its failure
  // therefore leaves the handles stored, but no click is sent and RouteShown stays false although
  // DirectionsGo would raise it.
  desktop.faults().fail("AppendFile", 1);
  EXPECT_THROW(PerformEarthAction(ctx, EarthAction::DirectionsGo), Failure);
  EXPECT_EQ(desktop.log().count("SendMessageTimeoutA"), 0u);
  EXPECT_EQ(state.RouteShown, kFalse);
  EXPECT_EQ(state.ClearButtonWindow, ge.clear_button()) << "the lookups ran";
}

TEST_F(UiActionsTest, GpsLinkOnPastesTheNetworkLinkAndGivesTheClipboardBack) {
  sim::ScriptedEarth& ge = StartEmbedded();
  const std::size_t entries = ge.places().size();
  desktop.clipboard().put_text("user's text");
  state.ShowGps = kTrue;
  const Hwnd places = ge.places_viewport();

  PerformEarthAction(ctx, EarthAction::GpsLinkInPlaces);

  // The order protects the user's text: it is read before the link replaces it and written back
  // only after Ctrl+V, because an earlier restore would make Google Earth paste the user's text
  // instead. Home, the click on the top row and End move to the last entry first. Block sizes
  // include the closing zero: the link has 43 characters and takes 44 bytes, "user's text" has 11
  // and takes 12.
  EXPECT_LINES(
      desktop.log().lines_where([](const sim::Call& c) {
        // Lookups are left out here; clipboard calls and the other window calls stay in one list,
        // so their order relative to each other is checked.
        return c.area == sim::Area::kClipboard ||
               (c.area == sim::Area::kWindows && c.kind != "FindWindowExA");
      }),
      sim::Concat({{"OpenClipboard(0) = 1", "GetClipboardData(CF_TEXT) = \"user's text\"",
                    "CloseClipboard() = 1", "GlobalAlloc(0x42, 44) = block 1",
                    "OpenClipboard(0) = 1", "EmptyClipboard() = 1",
                    "SetClipboardData(CF_TEXT, block 1) = 1", "CloseClipboard() = 1"},
                   KeyLines(places, kVkHome), ClickLines(places, kRowTop),
                   KeyLines(places, kVkEnd), {kControlDown}, KeyLines(places, kVkV),
                   {kControlUp},
                   {"GlobalAlloc(0x42, 12) = block 2", "OpenClipboard(0) = 1",
                    "EmptyClipboard() = 1", "SetClipboardData(CF_TEXT, block 2) = 1",
                    "CloseClipboard() = 1"}}));
  EXPECT_EQ(ge.places().size(), entries + 1);
  EXPECT_EQ(ge.places().back(), kNetLink) << "Ctrl+V came with the link on the clipboard";
  EXPECT_EQ(desktop.clipboard().text(), "user's text");
  EXPECT_EQ(state.SavedClipboard, "user's text");
  // The Control key is pressed for the whole system, not for one window, so a key left down would
  // affect every other program.
  EXPECT_FALSE(desktop.windows().key_down(kVkControl));
}

TEST_F(UiActionsTest, GpsLinkOffCutsTheLastEntryWithoutWritingTheClipboardFirst) {
  sim::ScriptedEarth& ge = StartEmbedded();
  std::vector<std::string> places = ge.places();
  desktop.clipboard().put_text("user's text");
  state.ShowGps = kFalse;

  PerformEarthAction(ctx, EarthAction::GpsLinkInPlaces);

  // The only allocation comes after Ctrl+X. The cut itself puts the entry's text on the clipboard,
  // so the saved text has to be written back afterwards.
  EXPECT_LINES(desktop.log().lines({"GlobalAlloc", "SendMessageTimeoutA", "keybd_event"}),
               sim::Concat({KeyLines(ge.places_viewport(), kVkHome),
                            ClickLines(ge.places_viewport(), kRowTop),
                            KeyLines(ge.places_viewport(), kVkEnd), {kControlDown},
                            KeyLines(ge.places_viewport(), kVkX), {kControlUp},
                            {"GlobalAlloc(0x42, 12) = block 1"}}));
  // The list was copied before the action, so dropping its last element gives exactly what the cut
  // should leave.
  places.pop_back();
  EXPECT_EQ(ge.places(), places);
  EXPECT_EQ(desktop.clipboard().text(), "user's text") << "the cut entry's text is replaced";
}

TEST_F(UiActionsTest, GpsLinkLeavesAClipboardItCannotReadAndPlacesAsTheyWere) {
  // The user copied KML of their own: a paste of it would land in Places.
  const std::string user = "<Placemark><name>Mine</name></Placemark>";
  // In all three rows the action still moves to the last entry but stops before Control. Going on
  // would paste whatever the clipboard holds, or let a cut overwrite text that could not be saved.
  struct Row {
    const char* name;
    Flag show;
    int failing_open;  // 0: another program holds the clipboard at the read
  };
  const Row rows[] = {
      {"cut, clipboard held at the read", kFalse, 0},
      {"paste, clipboard held at the read", kTrue, 0},
      {"paste, the link cannot be placed", kTrue, 2},
  };
  sim::ScriptedEarth& ge = StartEmbedded();
  sim::SimClipboard& clipboard = desktop.clipboard();
  // The other program lets go while Google Earth handles End, before the action would
  // write its saved text back.
  desktop.windows().set_handler(ge.places_viewport(), [&](Hwnd w, const sim::Message& m) {
    if (m.message == kWmKeyDown && m.wparam == kVkEnd) clipboard.hold_open_elsewhere(false);
    return ge.on_message(w, m);
  });
  for (const Row& row : rows) {
    clipboard.put_text(user);
    if (row.failing_open == 0) clipboard.hold_open_elsewhere(true);
    // The action opens the clipboard first to read the user's text and a second time to place the
    // link, so failing the second open hits the link only.
    if (row.failing_open != 0) desktop.faults().fail("OpenClipboard", row.failing_open);
    ForgetCalls();
    const std::vector<std::string> places = ge.places();
    state.ShowGps = row.show;
    PerformEarthAction(ctx, EarthAction::GpsLinkInPlaces);
    EXPECT_EQ(ge.places(), places) << "row: " << row.name;
    EXPECT_EQ(clipboard.text(), user) << "row: " << row.name;
    EXPECT_EQ(desktop.log().count("keybd_event"), 0u) << "row: " << row.name << ": no Ctrl key";
    // Home, the click and End are two messages each, which makes 6.
    EXPECT_EQ(desktop.log().count("SendMessageTimeoutA"), 6u) << "row: " << row.name
                                                              << ": Home, click, End";
    EXPECT_EQ(LogLines().back(), kLogClipboardBusy) << "row: " << row.name;
  }
}

TEST_F(UiActionsTest, GpsLinkWithoutUserTextLeavesTheEmptyText) {
  sim::ScriptedEarth& ge = StartEmbedded();
  // A bitmap offers no CF_TEXT, so the saved text is empty. Placing the link empties the clipboard
  // of all formats, and only text is written back.
  desktop.clipboard().put(sim::kCfBitmap, "a picture");
  state.ShowGps = kTrue;
  PerformEarthAction(ctx, EarthAction::GpsLinkInPlaces);
  EXPECT_EQ(state.SavedClipboard, "");
  EXPECT_EQ(desktop.clipboard().text(), "");
  EXPECT_FALSE(desktop.clipboard().has(sim::kCfBitmap)) << "the picture is not restored";
  EXPECT_EQ(ge.places().back(), kNetLink);
}

TEST_F(UiActionsTest, ControlIsReleasedWhenTheKeyBetweenFails) {
  sim::ScriptedEarth& ge = StartEmbedded();
  desktop.clipboard().put_text("user's text");
  for (Flag show : {kTrue, kFalse}) {
    desktop.windows().set_handler(ge.places_viewport(),
                                  [](Hwnd, const sim::Message& m) -> std::optional<std::intptr_t> {
                                    // Home and End arrive without Control and pass. The first
                                    // key-up with Control held is that of V or X, so the failure
                                    // falls between pressing and releasing Control, for the paste
                                    // as well as the cut.
                                    if (m.message == kWmKeyUp && m.ctrl_down) {
                                      throw Failure(kErrOutOfMemory);
                                    }
                                    return 0;
                                  });
    state.ShowGps = show;
    ForgetCalls();
    EXPECT_THROW(PerformEarthAction(ctx, EarthAction::GpsLinkInPlaces), Failure) << show;
    EXPECT_FALSE(desktop.windows().key_down(kVkControl)) << show;
    EXPECT_EQ(desktop.log().lines({"keybd_event"}), (Lines{kControlDown, kControlUp})) << show;
  }
}

TEST_F(UiActionsTest, SelectFirstPlaceSelectsTheFirstRow) {
  sim::ScriptedEarth& ge = StartEmbedded();
  // With a single entry, the first row could not be told from the last.
  ASSERT_GE(ge.places().size(), 2u);
  PerformEarthAction(ctx, EarthAction::SelectFirstPlace);
  EXPECT_EQ(ge.selected_place(), 0u);
}

// ---- Typing ----

TEST_F(UiActionsTest, TypingRunsTheTabActionThenOneKeyPerCharacter) {
  sim::ScriptedEarth& ge = StartEmbedded();
  TypeIntoEarthField(ctx, 1, "a.b-c");
  const Hwnd edit = ge.fly_to_edit();
  // A letter goes out as the key of its capital, so "a" becomes 0x41. The full stop and the minus
  // have key codes that differ from their character codes: 190 and 109.
  EXPECT_LINES(desktop.log().lines({"SendMessageTimeoutA"}),
               sim::Concat({ClickLines(ge.search_tab(), kCorner), KeyLines(edit, 0x41),
                            KeyLines(edit, 190), KeyLines(edit, 0x42), KeyLines(edit, 109),
                            KeyLines(edit, 0x43)}));
  EXPECT_EQ(ge.edit_text(edit), "A.B-C");
  // Only the tab action logs; typing that succeeds adds no line.
  EXPECT_LINES(LogLines(), (Lines{CmdLine(ge)}));
}

TEST_F(UiActionsTest, TheFieldChoosesEditAndTab) {
  sim::ScriptedEarth& ge = StartEmbedded();
  struct Row {
    std::int32_t field;
    Hwnd edit;
    std::uint64_t tab_point;
  };
  // Field 1 lies on the tab at the left corner, while fields 2 and 3 share the one further right
  // and differ only in their edit.
  const Row rows[] = {{1, ge.fly_to_edit(), kCorner},
                      {2, ge.dir_from_edit(), kTabRight},
                      {3, ge.dir_to_edit(), kTabRight}};
  for (const Row& row : rows) {
    ForgetCalls();
    TypeIntoEarthField(ctx, row.field, "7");
    EXPECT_LINES(desktop.log().lines({"SendMessageTimeoutA"}),
                 sim::Concat({ClickLines(ge.search_tab(), row.tab_point), KeyLines(row.edit, '7')}))
        << "field " << row.field;
  }
  // 65537 is 0x10001, which would turn into field 1 if it were cut to 16 bits. An unknown field
  // must not even cause the lookups or the CMD line.
  for (std::int32_t field : {0, 4, -1, 65537}) {
    ForgetCalls();
    TypeIntoEarthField(ctx, field, "7");
    EXPECT_EQ(desktop.log().size(), 0u) << "field " << field << " did something";
  }
}

// What each character becomes: its own key for A-Z, 0-9, the blank, "." and "-"
// (their messages unchanged), WM_CHAR with the upper-cased code for the rest, and
// nothing for control characters.
TEST_F(UiActionsTest, EachCharacterIsTypedAsItsKeyOrAsACharacterMessage) {
  sim::ScriptedEarth& ge = StartEmbedded();
  const Hwnd edit = ge.dir_to_edit();
  // With own_key the character is a key-down and key-up pair carrying a virtual key code; without
  // it, a single WM_CHAR carrying the character code.
  struct Sent {
    bool own_key;
    std::uint64_t code;
  };
  constexpr bool kKey = true, kChar = false;
  struct Row {
    const char* name;
    std::string text;
    // Upper-casing follows Windows-1252, where a capital is not always 0x20 lower: 0xFC becomes
    // 0xDC, but 0x9A becomes 0x8A and 0xFF becomes 0x9F. Bytes such as 0xDF have no capital there
    // and go out unchanged.
    std::vector<Sent> sent;
    const char* arrives;  // the scripted Google Earth's edit afterwards
  };
  // Many punctuation codes equal the virtual key code of something else: the comma, 0x2C, is Print
  // Screen, the apostrophe, 0x27, is Right and "#", 0x23, is End. Sent as keys they would act
  // instead of type, hence WM_CHAR. The last row checks the reverse: byte 190 must not become the
  // full stop key, and "m", whose code is 109, must become M and not minus. The control character
  // row gives its length, 8, because the text contains a zero byte.
  const std::vector<Row> rows = {
      {"letters and digits", "Zz09", {{kKey, 'Z'}, {kKey, 'Z'}, {kKey, '0'}, {kKey, '9'}}, "ZZ09"},
      {"blank, full stop and minus", " .-", {{kKey, ' '}, {kKey, 190}, {kKey, 109}}, " .-"},
      {"a comma is no Print Screen key", "Paris, France",
       {{kKey, 'P'}, {kKey, 'A'}, {kKey, 'R'}, {kKey, 'I'}, {kKey, 'S'}, {kChar, ','},
        {kKey, ' '}, {kKey, 'F'}, {kKey, 'R'}, {kKey, 'A'}, {kKey, 'N'}, {kKey, 'C'},
        {kKey, 'E'}},
       "PARIS, FRANCE"},
      {"other punctuation", ";/'()&+#",
       {{kChar, ';'}, {kChar, '/'}, {kChar, '\''}, {kChar, '('}, {kChar, ')'}, {kChar, '&'},
        {kChar, '+'}, {kChar, '#'}},
       ";/'()&+#"},
      {"accented letters upper-cased", "M\xFCnchen",
       {{kKey, 'M'}, {kChar, 0xDC}, {kKey, 'N'}, {kKey, 'C'}, {kKey, 'H'}, {kKey, 'E'},
        {kKey, 'N'}},
       "M\xDCNCHEN"},
      {"capitals below 0xC0", "\x9A\x9C\x9E\xFF",
       {{kChar, 0x8A}, {kChar, 0x8C}, {kChar, 0x8E}, {kChar, 0x9F}}, "\x8A\x8C\x8E\x9F"},
      {"no capital", "\xDF\xB5\xF7\x80",
       {{kChar, 0xDF}, {kChar, 0xB5}, {kChar, 0xF7}, {kChar, 0x80}}, "\xDF\xB5\xF7\x80"},
      {"control characters are not sent", std::string("a\0\t\r\n\x1F\x7F" "b", 8),
       {{kKey, 'A'}, {kKey, 'B'}}, "AB"},
      {"190 and 109 themselves", "\xBEm", {{kChar, 190}, {kKey, 'M'}}, "\xBEM"},
  };
  for (const Row& row : rows) {
    ForgetCalls();
    state.RouteShown = kFalse;
    // Every row expects only its own text in the edit, so these two actions reset the panel first.
    // Their calls are then forgotten, so that the expected list can begin with the click of the
    // typing's own tab action.
    PerformEarthAction(ctx, EarthAction::DirectionsTab);
    PerformEarthAction(ctx, EarthAction::ClearResults);
    ForgetCalls();
    TypeIntoEarthField(ctx, 3, row.text);
    Lines expected = ClickLines(ge.search_tab(), kTabRight);
    for (const Sent& sent : row.sent) {
      const Lines lines = sent.own_key ? KeyLines(edit, sent.code)
                                       : Lines{SendLine(edit, kWmChar, sent.code, 1)};
      expected.insert(expected.end(), lines.begin(), lines.end());
    }
    EXPECT_LINES(desktop.log().lines({"SendMessageTimeoutA"}), expected) << row.name;
    EXPECT_EQ(ge.edit_text(edit), row.arrives) << row.name;
  }
}

TEST_F(UiActionsTest, TextsBeyond32767CharactersOverflowBeforeAnyKey) {
  sim::ScriptedEarth& ge = StartEmbedded();
  struct Row {
    std::size_t length;
    bool overflows;
  };
  // 32767 is the largest signed 16-bit number and the longest text accepted; one character more
  // raises the overflow.
  const Row rows[] = {{0, false}, {32767, false}, {32768, true}, {100000, true}};
  for (const Row& row : rows) {
    ForgetCalls();
    // The messages are counted per window for each row, so those of the row before have to go.
    desktop.windows().clear_messages();
    const std::string text(row.length, 'k');
    if (row.overflows) {
      // The error number matters as well as the throw, and EXPECT_THROW checks only the type.
      try {
        TypeIntoEarthField(ctx, 1, text);
        ADD_FAILURE() << row.length << " characters did not overflow";
      } catch (const Failure& failure) {
        EXPECT_EQ(failure.number(), kErrOverflow) << row.length;
      }
    } else {
      TypeIntoEarthField(ctx, 1, text);
    }
    EXPECT_EQ(desktop.windows().messages(ge.search_tab()).size(), 2u)
        << row.length << ": the tab action runs first";
    // Each "k" is a key-down and a key-up. The length is checked before the first character, so a
    // text that is too long leaves no partial input.
    EXPECT_EQ(desktop.windows().messages(ge.fly_to_edit()).size(),
              row.overflows ? 0u : 2 * row.length)
        << row.length;
  }
  // Nothing empties the edit between the rows. It holds exactly the text of the 32767 row, which
  // shows that the two longer texts added nothing.
  EXPECT_EQ(ge.edit_text(ge.fly_to_edit()), std::string(32767, 'K'));
}

TEST_F(UiActionsTest, ATextTooLongToTypeLogsOneLine) {
  sim::ScriptedEarth& ge = StartEmbedded();
  EXPECT_THROW(TypeIntoEarthField(ctx, 2, std::string(40000, 'k')), Failure);
  EXPECT_LINES(LogLines(),
               (Lines{CmdLine(ge),
                      "typing into field 2: 40000 characters, more than 32767; nothing typed"}));
}

TEST_F(UiActionsTest, AFieldWithoutEditGetsTheTabActionOnly) {
  // The option has to be set before the start, which builds the widget tree from it.
  installation.options().search_panel = false;
  StartEmbedded();
  TypeIntoEarthField(ctx, 2, std::string(40000, 'x'));  // no overflow: nothing to type into
  // The log counts sends to window 0 too, while WindowCalls leaves them out. That is why this
  // count is 2 and the loop below finds none.
  EXPECT_EQ(desktop.log().count("SendMessageTimeoutA"), 2u) << "the tab's click, on window 0";
  for (const std::string& line : WindowCalls()) {
    EXPECT_FALSE(line.starts_with("SendMessageTimeoutA")) << line << ": a send reached a window";
  }
  // Only the search branch is absent, so the Places viewport is still found and the four search
  // handles are 0.
  EXPECT_LINES(LogLines(), (Lines{"CMD: " + Dec(state.PlacesViewportWindow) + ",0,0,0,0"}));
}

TEST_F(UiActionsTest, AFailingTabActionTypesNothing) {
  StartEmbedded();
  // The failure comes from the CMD line inside the tab action and passes through the typing
  // unchanged, so neither the tab click nor a key is sent.
  desktop.faults().fail("AppendFile", 1);
  EXPECT_THROW(TypeIntoEarthField(ctx, 1, "abc"), Failure);
  EXPECT_EQ(desktop.log().count("SendMessageTimeoutA"), 0u);
}

}  // namespace
}  // namespace kestavo::earth
