/*
 * Runs CloseGoogleEarth against a simulated desktop with a scripted Google Earth and compares the
 * recorded calls, the state and the windows with what a close should leave. StartEmbedded embeds
 * Google Earth and then empties the log, so the recorded lines begin with the close itself. A full
 * close saves the clipboard, walks down to the Places view, cuts the last entry and then gives the
 * main window back its frame and place. WM_CLOSE is posted, not sent, so Google Earth ends only
 * once a test advances the simulated clock. The later tests break one link of that chain at a
 * time: no tree, lost messages, a busy clipboard, a hung process.
 */
#include "earth/close.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/log.h"
#include "earth/clipboard_text.h"
#include "earth/earth_sends.h"
#include "earth_fixture.h"
#include "sim_apps/rig.h"

namespace kestavo::earth {
namespace {

using sim::Dec;


class CloseTest : public EarthTest {
 protected:
  // The Places lookups from the left panel.
  Lines PlacesLookups(const sim::ScriptedEarth& ge) {
    Lines lines;
    Hwnd at = ge.left_panel();
    // Each window found is the parent of the next lookup, so the lines match only a walk down the
    // same path in the same order. This suits a complete tree; a walk that stops at a missing
    // widget has fewer lines, and the test without a Places tree spells its single lookup itself.
    for (const char* name : kPlacesViewportPath) {
      const Hwnd next = desktop.windows().path(at, {name});
      lines.push_back(FindLine(at, name, next));
      at = next;
    }
    return lines;
  }
  // End, then Ctrl+X, with Control released around the cut.
  Lines CutSequence(Hwnd places) {
    // KeyLines gives a down and an up, so Google Earth receives four messages: End down, End up, X
    // down, X up. Control goes down after End is finished, because End must arrive as a plain key
    // to select the last entry.
    return sim::Concat({KeyLines(places, kVkEnd), {kControlDown}, KeyLines(places, kVkX),
                        {kControlUp}});
  }
  // Hidden, top-level, frame back, old place, WM_CLOSE posted; for a main window whose
  // style lost both frame bits when it was embedded.
  Lines ReleaseSequence(Hwnd main, const Rect& r) {
    const std::string m = Dec(main);
    // Most results are the old values: SetParent returns the picture box as former parent,
    // SetWindowLongA the previous style. The frame comes back one bit at a time, 0x8b0000 |
    // 0x400000 = 0xcb0000 and then | 0x40000 = 0xcf0000. SetWindowPos takes a size, not a corner,
    // so {40, 30, 680, 510} becomes 40, 30, 640, 480.
    return {"ShowWindow(" + m + ", 0) = 0",
            "SetParent(" + m + ", 0) = " + Dec(picture),
            "GetWindowLongA(" + m + ", -16) = 0x8b0000",
            "SetWindowLongA(" + m + ", -16, 0xcb0000) = 0x8b0000",
            "GetWindowLongA(" + m + ", -16) = 0xcb0000",
            "SetWindowLongA(" + m + ", -16, 0xcf0000) = 0xcb0000",
            "SetWindowPos(" + m + ", 0, " + Dec(r.left) + ", " + Dec(r.top) + ", " +
                Dec(r.width()) + ", " + Dec(r.height()) + ", 0) = 1",
            "PostMessageA(" + m + ", 0x10, 0, 0) = 1"};
  }
  // Spelt for one clipboard content: a test that expects these lines has to put "user's text" on
  // the clipboard before the close.
  const Lines kSaveClipboard = {"OpenClipboard(0) = 1",
                                "GetClipboardData(CF_TEXT) = \"user's text\"",
                                "CloseClipboard() = 1"};
};

TEST_F(CloseTest, CutsTheLastPlaceThenReleasesAndClosesGoogleEarth) {
  sim::ScriptedEarth& ge = StartEmbedded();
  // Copied before the close, because the cut shortens the list; the last entry is what the
  // clipboard must hold afterwards.
  const std::vector<std::string> places_before = ge.places();
  const std::string link = places_before.back();
  desktop.clipboard().put_text("user's text");
  state.ShowGps = kTrue;

  CloseGoogleEarth(ctx);

  // The rectangle is the one Google Earth had before it was embedded, saved in EarthWindowRect,
  // and not the picture box's {100, 50, 700, 450}.
  EXPECT_LINES(desktop.log().lines(),
               sim::Concat({kSaveClipboard, PlacesLookups(ge), CutSequence(ge.places_viewport()),
                            ReleaseSequence(ge.main_window(), Rect{40, 30, 680, 510})}));
  EXPECT_EQ(state.SavedClipboard, "user's text");
  EXPECT_EQ(state.PlacesViewportWindow, ge.places_viewport());
  EXPECT_EQ(state.ShowGps, kFalse);
  EXPECT_EQ(state.EarthMainWindow, ge.main_window()) << "no handle is cleared";
  EXPECT_EQ(state.LeftPanelWindow, ge.left_panel());

  // Google Earth cut its last entry, the network link, with Ctrl held for X only.
  EXPECT_EQ(ge.places(), std::vector<std::string>(places_before.begin(), places_before.end() - 1));
  EXPECT_EQ(desktop.clipboard().text(), link);
  const std::vector<sim::Message>& received = desktop.windows().messages(ge.places_viewport());
  // An assertion, since the indexes below would run past the end of a shorter list. Index 0 is End
  // down, 2 is X down and 3 is X up, each with the state of Control at the time it arrived.
  ASSERT_EQ(received.size(), 4u);
  EXPECT_FALSE(received[0].ctrl_down);
  EXPECT_TRUE(received[2].ctrl_down);
  EXPECT_TRUE(received[3].ctrl_down);
  EXPECT_FALSE(desktop.windows().key_down(kVkControl));

  // Hidden, top-level, framed, at its old place, and closing.
  const sim::Window& main = desktop.windows().window(ge.main_window());
  EXPECT_EQ(main.parent, 0);
  EXPECT_FALSE(main.visible());
  EXPECT_EQ(main.style, sim::kWsOverlappedWindow);
  EXPECT_EQ(main.rect, (Rect{40, 30, 680, 510}));
  EXPECT_TRUE(ge.running()) << "nothing waits for the close";
  // The posted WM_CLOSE is handled only when simulated time passes, which is why Google Earth
  // still runs just before this.
  desktop.advance(50);
  EXPECT_FALSE(ge.running());
  EXPECT_EQ(desktop.windows().find_window("QWidget", std::nullopt), 0);
}

TEST_F(CloseTest, TheSavedRectangleAndStyleComeBack) {
  sim::ScriptedEarth& ge = StartEmbedded();
  // Differs from the rectangle the embedding saved, so the expected 600 x 400 at 10, 20 can come
  // only from the state at the time of the close.
  state.EarthWindowRect = Rect{10, 20, 610, 420};
  // A style word that had the sizing border already set keeps it.
  desktop.windows().set_style(ge.main_window(), 0x10040000);
  CloseGoogleEarth(ctx);
  const std::string m = Dec(ge.main_window());
  EXPECT_LINES(desktop.log().lines({"GetWindowLongA", "SetWindowLongA", "SetWindowPos"}),
               (Lines{"GetWindowLongA(" + m + ", -16) = 0x40000",
                      "SetWindowLongA(" + m + ", -16, 0x440000) = 0x40000",
                      "GetWindowLongA(" + m + ", -16) = 0x440000",
                      "SetWindowLongA(" + m + ", -16, 0x440000) = 0x440000",
                      "SetWindowPos(" + m + ", 0, 10, 20, 600, 400, 0) = 1"}))
      << "the visible bit went with ShowWindow first";
  EXPECT_EQ(desktop.windows().window(ge.main_window()).rect, (Rect{10, 20, 610, 420}));
}

TEST_F(CloseTest, WithoutPlacesTreeNothingIsCutButTheClipboardIsStillSaved) {
  installation.options().places_tree = false;
  sim::ScriptedEarth& ge = StartEmbedded();
  desktop.clipboard().put_text("user's text");
  CloseGoogleEarth(ctx);
  // The walk ends at the first missing name, so there is one lookup and no key. The WM_NULL takes
  // the place of the key messages as the test for a hang, and it has to come before ShowWindow and
  // SetParent, which would wait for a hung process.
  EXPECT_LINES(desktop.log().lines_where(sim::ReachesSystem),
               sim::Concat({kSaveClipboard, {FindLine(ge.left_panel(), "Places", 0)},
                            {SendLine(ge.main_window(), kWmNull, 0, 0)},
                            ReleaseSequence(ge.main_window(), Rect{40, 30, 680, 510})}))
      << "nothing to cut: a WM_NULL asks whether Google Earth answers";
  EXPECT_EQ(state.SavedClipboard, "user's text");
  EXPECT_EQ(desktop.clipboard().text(), "user's text");
}

TEST_F(CloseTest, BeforeAnyStartNoMessageShowOrPositionCallIsMade) {
  // Nothing was found: every handle is 0.
  state.ShowGps = kTrue;
  CloseGoogleEarth(ctx);
  // WindowCalls leaves out calls on window 0, so this alone would not show the WM_CLOSE; the next
  // check counts it in the unfiltered log.
  EXPECT_LINES(WindowCalls(), Lines{}) << "a call on a window other than 0";
  EXPECT_EQ(desktop.log().count("PostMessageA"), 1u) << "the WM_CLOSE, on window 0";
  EXPECT_EQ(state.ShowGps, kFalse);
  EXPECT_EQ(desktop.clipboard().texts_set(), 0);
}

TEST_F(CloseTest, ShowGpsIsFalseAfterwardsWhateverItWas) {
  for (Flag before : {kTrue, kFalse}) {
    state.ShowGps = before;
    CloseGoogleEarth(ctx);
    EXPECT_EQ(state.ShowGps, kFalse) << before;
  }
}

TEST_F(CloseTest, ControlIsReleasedWhenTheCutFails) {
  sim::ScriptedEarth& ge = StartEmbedded();
  // Whatever fails while Control is down: here Google Earth's answer to the X key.
  desktop.windows().set_handler(ge.places_viewport(),
                                [](Hwnd, const sim::Message& m) -> std::optional<std::intptr_t> {
                                  if (m.message == kWmKeyDown && m.wparam == kVkX) {
                                    throw Failure(kErrDeviceIo);
                                  }
                                  return 0;
                                });
  EXPECT_THROW(CloseGoogleEarth(ctx), Failure);
  EXPECT_FALSE(desktop.windows().key_down(kVkControl));
  // ShowWindow is in the filter to show that the release never began: it is the first step after
  // the cut, and the Failure leaves CloseGoogleEarth before it.
  const Lines keys = desktop.log().lines({"keybd_event", "ShowWindow"});
  EXPECT_LINES(keys, (Lines{kControlDown, kControlUp}))
      << "the failure ends the close after Control is up";
}

TEST_F(CloseTest, LostMessagesOrALostControlDownLeaveControlUp) {
  struct Row {
    const char* name;
    const char* kind;
    int nth;
    bool persistent;
  };
  // The sends come in the order End down, End up, X down, X up, so the third is X down. A
  // persistent fault goes on failing from the given call; the others hit one call only.
  const Row rows[] = {
      {"every key message lost", "SendMessageTimeoutA", 1, true},
      {"X down lost", "SendMessageTimeoutA", 3, false},
      {"Control down lost", "keybd_event", 1, false},
  };
  for (const Row& row : rows) {
    sim::Rig rig;
    sim::Desktop& d = rig.desktop;
    sim::EarthInstallation earth(d);
    SharedState& s = rig.state;
    Context& c = rig.context;
    d.processes().start("\"" + std::string(sim::kEarthProgramPath) + "\" \"n.kml\"", kSwHide);
    d.advance(sim::kEarthBuildDelayMs);
    // This rig has no picture box and was never embedded; the two handles set here are enough for
    // the close to find the Places view and the main window.
    s.EarthMainWindow = earth.last().main_window();
    s.LeftPanelWindow = earth.last().left_panel();
    d.faults().fail(row.kind, row.nth, row.persistent);
    CloseGoogleEarth(c);
    EXPECT_FALSE(d.windows().key_down(kVkControl)) << row.name;
    // The up is expected even where the down was lost, since the close must not depend on the down
    // having worked.
    EXPECT_EQ(d.log().lines({"keybd_event"}), (Lines{kControlDown, kControlUp})) << row.name;
    EXPECT_EQ(d.log().count("PostMessageA"), 1u) << row.name << ": the close goes on";
  }
}

TEST_F(CloseTest, AClipboardHeldByAnotherProgramIsNeitherCutIntoNorRestored) {
  sim::ScriptedEarth& ge = StartEmbedded();
  const std::vector<std::string> places = ge.places();
  sim::SimClipboard& clipboard = desktop.clipboard();
  clipboard.put_text("user's text");
  clipboard.hold_open_elsewhere(true);
  // It lets go while Google Earth handles End.
  desktop.windows().set_handler(ge.places_viewport(), [&](Hwnd w, const sim::Message& m) {
    if (m.message == kWmKeyDown && m.wparam == kVkEnd) clipboard.hold_open_elsewhere(false);
    return ge.on_message(w, m);
  });
  state.ClipboardSaved = kTrue;  // left from an earlier action
  CloseGoogleEarth(ctx);
  EXPECT_EQ(desktop.log().count("keybd_event"), 0u) << "no Ctrl+X";
  EXPECT_EQ(ge.places(), places);
  EXPECT_EQ(state.ClipboardSaved, kFalse) << "the close's end puts nothing back";
  EXPECT_EQ(clipboard.text(), "user's text");
  EXPECT_EQ(LogLines(), Lines{kLogClipboardBusy});
  EXPECT_EQ(desktop.log().count("PostMessageA"), 1u) << "the close goes on";
}

TEST_F(CloseTest, ClosingAGoogleEarthThatHasGoneOrClosingTwiceIsHarmless) {
  sim::ScriptedEarth& ge = StartEmbedded();
  const std::string link = ge.places().back();
  desktop.clipboard().put_text("user's text");
  CloseGoogleEarth(ctx);
  desktop.advance(50);
  // The second close has to meet windows that are gone. The handles in the state are still the old
  // ones, and with a living Google Earth the second close would cut one more place.
  ASSERT_FALSE(ge.running());
  CloseGoogleEarth(ctx);
  EXPECT_EQ(desktop.log().count("keybd_event"), 2u) << "no Places tree left to cut from";
  EXPECT_FALSE(desktop.windows().key_down(kVkControl));
  EXPECT_EQ(state.ShowGps, kFalse);
  // The second close saves what the first one cut: only the watchdog's restore in
  // between keeps the user's text.
  EXPECT_EQ(state.SavedClipboard, link);
}

TEST_F(CloseTest, AHungGoogleEarthIsOnlyAskedToCloseAndNothingWaitsForIt) {
  struct Row {
    const char* name;
    bool places_tree;
  };
  for (const Row row : {Row{"with a Places tree", true}, Row{"without one", false}}) {
    sim::Rig rig;
    sim::Desktop& d = rig.desktop;
    sim::EarthInstallation earth(d);
    earth.options().places_tree = row.places_tree;
    SharedState& s = rig.state;
    Context& c = rig.context;
    d.processes().start("\"" + std::string(sim::kEarthProgramPath) + "\" \"n.kml\"", kSwHide);
    d.advance(sim::kEarthBuildDelayMs);
    sim::ScriptedEarth& ge = earth.last();
    s.EarthMainWindow = ge.main_window();
    s.LeftPanelWindow = ge.left_panel();
    s.ShowGps = kTrue;
    // Emptied so that the counts below cover the close alone.
    d.log().clear();
    d.windows().set_hung(ge.pid(), true);

    const std::int64_t start = d.clock().elapsed_ms();
    CloseGoogleEarth(c);
    // One timeout in both rows. With a tree the unanswered message is End down, without one it is
    // the WM_NULL; after it no further message is tried. PostMessageA does not wait, so it is the
    // one window call still made on the main window.
    EXPECT_EQ(d.clock().elapsed_ms() - start, kSendTimeoutMs) << row.name;
    EXPECT_EQ(d.log().count("SendMessageTimeoutA"), 1u) << row.name;
    for (const char* call : {"ShowWindow", "SetParent", "SetWindowLongA", "SetWindowPos"}) {
      EXPECT_EQ(d.log().count(call), 0u) << row.name << ": " << call << " would wait";
    }
    EXPECT_EQ(d.log().lines({"PostMessageA"}),
              (Lines{"PostMessageA(" + Dec(ge.main_window()) + ", 0x10, 0, 0) = 1"}))
        << row.name;
    EXPECT_FALSE(d.windows().key_down(kVkControl)) << row.name;
    EXPECT_EQ(s.ShowGps, kFalse) << row.name;
    EXPECT_NE(d.files().contents(kLogPath).value_or("").find("no answer from Google Earth: close, "),
              std::string::npos)
        << row.name;

    // Once it answers again it handles the close.
    d.windows().set_hung(ge.pid(), false);
    d.advance(100);
    EXPECT_FALSE(ge.running()) << row.name;
  }
}

TEST_F(CloseTest, AGoogleEarthThatIgnoresWmCloseStaysHidden) {
  installation.options().ignore_close = true;
  sim::ScriptedEarth& ge = StartEmbedded();
  CloseGoogleEarth(ctx);
  // WM_CLOSE has been handled and refused by then. The window was hidden before the message was
  // posted, so a refusal leaves it running as an invisible top-level window.
  desktop.advance(1000);
  EXPECT_TRUE(ge.running());
  EXPECT_EQ(ge.events().back(), "close ignored");
  EXPECT_FALSE(desktop.windows().is_visible(ge.main_window()));
  EXPECT_NE(desktop.windows().find_window("QWidget", std::nullopt), 0);
}

}  // namespace
}  // namespace kestavo::earth
