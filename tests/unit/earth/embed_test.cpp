/*
 * Runs EmbedGoogleEarth on the simulated desktop and checks the window calls it makes, the handles
 * and rectangles it leaves in the state, and the line it logs. A full run has three stretches:
 * lookups of the layout, which decide the generation, then the moves into the picture box, then
 * the lookups of the search widgets. Each helper spells one stretch from the simulator's windows,
 * and a test joins those it expects. The other tests take away a widget, the picture box or the
 * log to show which stretches still run. The last one tries SetWindowStyleBits alone.
 */
#include "earth/embed.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "earth_fixture.h"
#include "sim_apps/rig.h"

namespace kestavo::earth {
namespace {

using sim::Dec;
using sim::Hex;

class EmbedTest : public EarthTest {
 protected:
  // The lookups of the layout, from the main window to "Navigation Panel", and the
  // check that the main window is still there after them.
  Lines LayoutLookups(const sim::ScriptedEarth& ge) {
    sim::SimWindowManager& w = desktop.windows();
    const Hwnd main = ge.main_window();
    // FindWindowExA looks only at direct children, so every level needs its own lookup with the
    // handle found just before. The left panel hangs on the splitter, while the render window,
    // toolbar and navigation panel are siblings under the frame.
    const Hwnd central = w.path(main, {"qt_central_widget"});
    const Hwnd splitter = w.path(central, {"MainWindowHSplitter"});
    const Hwnd centre = w.path(splitter, {"CenterPanelVSplitter"});
    const Hwnd frame = w.path(centre, {"CenterPanelFrame"});
    return {FindLine(main, "qt_central_widget", central),
            FindLine(central, "MainWindowHSplitter", splitter),
            FindLine(splitter, "LeftPanelVSplitter", ge.left_panel()),
            FindLine(splitter, "CenterPanelVSplitter", centre),
            FindLine(centre, "CenterPanelFrame", frame),
            FindLine(frame, "Render Window", ge.render_window()),
            FindLine(frame, "toolbarFrame", ge.toolbar()),
            FindLine(frame, "Navigation Panel", ge.navigation_panel()),
            "IsWindow(" + Dec(main) + ") = 1"};
  }

  // The nine steps of the embedding, for a main window of Google Earth's usual style
  // (0xcf0000: caption, sizing border and the rest of an overlapped window).
  Lines EmbedSequence(const sim::ScriptedEarth& ge, Hwnd frame) {
    const Hwnd main = ge.main_window();
    const Hwnd render = ge.render_window();
    const std::string m = Dec(main);
    // The rectangle is read first, while the window is still at its own place, because the close
    // puts it back there. 0xcf0000 loses the sizing border (0x40000), giving 0xcb0000, then the
    // dialog frame (0x400000), giving 0x8b0000. SetParent returns the former parent, which for the
    // render window is the given frame. The box {100, 50, 700, 450} is 600 x 400, and the position
    // is 0, 0 because a child is placed relative to its parent.
    return {"GetWindowRect(" + m + ") = 1, {40, 30, 680, 510}",
            "GetWindowLongA(" + m + ", -16) = 0xcf0000",
            "SetWindowLongA(" + m + ", -16, 0xcb0000) = 0xcf0000",
            "GetWindowLongA(" + m + ", -16) = 0xcb0000",
            "SetWindowLongA(" + m + ", -16, 0x8b0000) = 0xcb0000",
            "SetParent(" + m + ", " + Dec(picture) + ") = " + Dec(sim::kDesktopWindow),
            "GetWindowRect(" + Dec(picture) + ") = 1, {100, 50, 700, 450}",
            "SetWindowPos(" + m + ", 0, 0, 0, 600, 400, 0x10) = 1",
            "SetParent(" + Dec(render) + ", " + m + ") = " + Dec(frame),
            "SetWindowPos(" + Dec(render) + ", 0, 0, 0, 600, 400, 0x10) = 1"};
  }

  // The lookups of the search panel's widgets.
  Lines SearchLookups(const sim::ScriptedEarth& ge) {
    sim::SimWindowManager& w = desktop.windows();
    const Hwnd left = ge.left_panel();
    // "Search" is the name of three windows on this one path, so the handles, not the names, tell
    // the levels apart.
    const Hwnd s1 = w.path(left, {"Search"});
    const Hwnd s2 = w.path(s1, {"Search"});
    const Hwnd unnamed = w.path(s2, {"unnamed"});
    const Hwnd panel = w.path(unnamed, {"Search"});
    const Hwnd tabs = w.path(panel, {"searchTabWidget"});
    const Hwnd pages = w.path(tabs, {"tab pages"});
    const Hwnd fly = w.path(pages, {"fly"});
    const Hwnd fly_frame = w.path(fly, {"mFlyFrame"});
    const Hwnd fly_combo = w.path(fly_frame, {"mFlyCombo"});
    const Hwnd dir = w.path(pages, {"directions"});
    const Hwnd dir_frame = w.path(dir, {"mDirFrame"});
    const Hwnd from = w.path(dir_frame, {"mDirFromCombo"});
    const Hwnd to = w.path(dir_frame, {"mDirToCombo"});
    // The order is that of the expected calls: a Go button before the combo beside it, and each
    // edit straight after its combo. Both direction edits are called "combo edit" and differ only
    // by the combo they are looked up in.
    Lines lines = {FindLine(left, "Search", s1),
                   FindLine(s1, "Search", s2),
                   FindLine(s2, "unnamed", unnamed),
                   FindLine(unnamed, "Search", panel),
                   FindLine(panel, "searchTabWidget", tabs),
                   FindLine(tabs, "tab control", ge.search_tab()),
                   FindLine(tabs, "tab pages", pages),
                   FindLine(pages, "fly", fly),
                   FindLine(fly, "mFlyFrame", fly_frame),
                   FindLine(fly_frame, "mFlyGoPixmapButton", ge.fly_to_go()),
                   FindLine(fly_frame, "mFlyCombo", fly_combo),
                   FindLine(fly_combo, "combo edit", ge.fly_to_edit()),
                   FindLine(pages, "directions", dir),
                   FindLine(dir, "mDirFrame", dir_frame),
                   FindLine(dir_frame, "mDirGoPixmapButton", ge.dir_go()),
                   FindLine(dir_frame, "mDirFromCombo", from),
                   FindLine(from, "combo edit", ge.dir_from_edit()),
                   FindLine(dir_frame, "mDirToCombo", to),
                   FindLine(to, "combo edit", ge.dir_to_edit())};
    return lines;
  }

  // The render window's parent before the embedding, which SetParent is expected to return when
  // the render window is moved.
  Hwnd Frame(const sim::ScriptedEarth& ge) {
    return desktop.windows().path(ge.main_window(), {"qt_central_widget", "MainWindowHSplitter",
                                                     "CenterPanelVSplitter", "CenterPanelFrame"});
  }
};

TEST_F(EmbedTest, Generation4IsEmbeddedWithTheNineCallsInOrder) {
  // Loads the form with the watchdog enabled, so that the check of TimerGE further down can tell
  // whether the embedding stopped it.
  LoadTimerForm();
  sim::ScriptedEarth& ge = StartBesidePicture();
  const Hwnd frame = Frame(ge);

  EXPECT_TRUE(EmbedGoogleEarth(ctx));

  EXPECT_LINES(WindowCalls(),
               sim::Concat({LayoutLookups(ge), EmbedSequence(ge, frame), SearchLookups(ge)}));
  EXPECT_LINES(LogLines(), (Lines{"EMbed: " + Dec(ge.search_tab()) + "," + Dec(ge.fly_to_go()) +
                                  "," + Dec(ge.fly_to_edit()) + "," + Dec(ge.dir_go()) + "," +
                                  Dec(ge.dir_from_edit()) + "," + Dec(ge.dir_to_edit())}));
  EXPECT_EQ(state.EarthVersion, "4");
  EXPECT_EQ(state.EarthRenderWindow, ge.render_window());
  EXPECT_EQ(state.LeftPanelWindow, ge.left_panel());
  EXPECT_EQ(state.ToolbarWindow, ge.toolbar());
  // Generation 4 has no "Navigation Panel": the lookup returns 0, and that is part of how the
  // generation is recognised.
  EXPECT_EQ(state.NavigationPanelWindow, 0);
  EXPECT_EQ(state.EarthWindowRect, (Rect{40, 30, 680, 510}));
  EXPECT_EQ(state.HostPictureRect, kPictureRect);
  EXPECT_EQ(state.SearchTabWindow, ge.search_tab());
  EXPECT_EQ(state.FlyToGoButton, ge.fly_to_go());
  EXPECT_EQ(state.FlyToEditWindow, ge.fly_to_edit());
  EXPECT_EQ(state.DirGoButton, ge.dir_go());
  EXPECT_EQ(state.DirFromEditWindow, ge.dir_from_edit());
  EXPECT_EQ(state.DirToEditWindow, ge.dir_to_edit());
  EXPECT_TRUE(desktop.clock().enabled(form.TimerGE)) << "the watchdog goes on";

  // Where the windows are now: a frameless child filling the picture box, not shown,
  // and the render window over the whole of it.
  const sim::Window& main = desktop.windows().window(ge.main_window());
  EXPECT_EQ(main.parent, picture);
  EXPECT_EQ(main.style & (kWsThickFrame | kWsDlgFrame), 0u);
  EXPECT_EQ(main.style | kWsThickFrame | kWsDlgFrame, sim::kWsOverlappedWindow)
      << "no other bit changed";
  EXPECT_FALSE(main.visible());
  // In screen coordinates the window covers the picture box exactly, although its own position was
  // set to 0, 0 inside the box.
  EXPECT_EQ(desktop.windows().screen_rect(ge.main_window()), kPictureRect);
  const sim::Window& render = desktop.windows().window(ge.render_window());
  EXPECT_EQ(render.parent, ge.main_window());
  EXPECT_EQ(render.rect, (Rect{0, 0, 600, 400}));
}

TEST_F(EmbedTest, WhatIsNotGeneration4WithARenderWindowIsNotEmbedded) {
  struct Row {
    const char* name;
    sim::EarthOptions options;
    const char* version;
    // Generation 3 stops the watchdog; generation 4 leaves it on even when the render window is
    // missing and nothing is embedded.
    bool timer_enabled_after;
    std::size_t lookups;
    std::size_t sends;  // WM_NULL, before a missing toolbar frame is believed
  };
  // Each option set changes one thing. A navigation panel or a missing toolbar means generation 3;
  // a missing render window leaves generation 4 but still prevents the embedding.
  sim::EarthOptions navigation;
  navigation.generation3_navigation_panel = true;
  sim::EarthOptions no_toolbar;
  no_toolbar.generation3_no_toolbar = true;
  sim::EarthOptions no_render;
  no_render.render_window = false;
  sim::EarthOptions no_widgets_yet;
  // Far longer than the time the loop lets pass, so the main window exists while its widgets do
  // not. The first lookup fails, nothing below it is asked, and the result is the same as for a
  // missing toolbar.
  no_widgets_yet.widgets_delay_ms = 5000;  // a main window still being built
  const std::vector<Row> rows = {
      {"navigation panel", navigation, "3", false, 8, 0},
      {"no toolbar", no_toolbar, "3", false, 8, 1},
      // Nothing is asked below the missing "qt_central_widget".
      {"main window without widgets", no_widgets_yet, "3", false, 1, 1},
      {"generation 4 without render window", no_render, "4", true, 8, 0},
  };
  for (const Row& row : rows) {
    sim::Rig rig;
    sim::Desktop& d = rig.desktop;
    sim::EarthInstallation earth(d, row.options);
    SharedState& s = rig.state;
    TimerForm& f = rig.timer_form;
    Context& c = rig.context;
    SetUpTimerForm(d, f);
    d.processes().start("\"" + std::string(sim::kEarthProgramPath) + "\" \"x.kml\"", kSwHide);
    d.advance(sim::kEarthBuildDelayMs);
    const sim::ScriptedEarth& ge = earth.last();
    ASSERT_NE(ge.main_window(), 0) << row.name;
    s.EarthMainWindow = ge.main_window();
    // A picture window is given, so a refusal cannot be put down to having nowhere to embed.
    s.HostPictureWindow = d.windows().create(sim::WindowSpec{});
    const Rect before = d.windows().window(ge.main_window()).rect;
    d.log().clear();

    EXPECT_FALSE(EmbedGoogleEarth(c)) << row.name;

    EXPECT_EQ(s.EarthVersion, row.version) << row.name;
    // The handles found by the lookups are stored even though the embedding is refused.
    EXPECT_EQ(s.LeftPanelWindow, ge.left_panel()) << row.name;
    EXPECT_EQ(s.ToolbarWindow, ge.toolbar()) << row.name;
    EXPECT_EQ(s.NavigationPanelWindow, ge.navigation_panel()) << row.name;
    EXPECT_EQ(d.clock().enabled(f.TimerGE), row.timer_enabled_after) << row.name;
    const std::vector<sim::Call> reaching = d.log().select([](const sim::Call& call) {
      return call.area == sim::Area::kWindows && sim::ReachesSystem(call);
    });
    // The 1 is the IsWindow check. With the full 8 lookups and no send this makes 9 calls; the
    // window without widgets has 1 lookup, 1 WM_NULL and the check, so 3.
    EXPECT_EQ(reaching.size(), row.lookups + row.sends + 1)
        << row.name << ": a window call other than the lookups, WM_NULL and the check";
    EXPECT_EQ(d.log().count("IsWindow"), 1u) << row.name;
    EXPECT_LINES(d.log().lines({"SendMessageTimeoutA"}),
                 Lines(row.sends, SendLine(ge.main_window(), kWmNull, 0, 0)))
        << row.name;
    EXPECT_EQ(std::count_if(reaching.begin(), reaching.end(),
                            [](const sim::Call& call) { return call.kind == "FindWindowExA"; }),
              static_cast<std::ptrdiff_t>(row.lookups))
        << row.name;
    EXPECT_EQ(d.log().count(sim::Area::kFiles), 0u) << row.name << ": something was logged";
    EXPECT_EQ(d.windows().window(ge.main_window()).parent, 0) << row.name;
    EXPECT_EQ(d.windows().window(ge.main_window()).rect, before) << row.name;
    EXPECT_EQ(s.EarthRenderWindow, 0) << row.name;
  }
}

TEST_F(EmbedTest, NoMainWindowGivesFalseWithoutAnyCall) {
  LoadTimerForm();
  state.HostPictureWindow = picture;
  desktop.log().clear();
  EXPECT_FALSE(EmbedGoogleEarth(ctx));
  // The unfiltered log is empty, so timers and files were left alone as well, and the version
  // stays empty because no generation was determined.
  EXPECT_EQ(desktop.log().size(), 0u);
  EXPECT_EQ(state.EarthVersion, "");
}

TEST_F(EmbedTest, Generation3WithoutALoadedTimerFormTouchesNoTimer) {
  installation.options().generation3_navigation_panel = true;
  // The timer form is not loaded in this test, so there is no watchdog to stop; the generation is
  // still recorded.
  StartBesidePicture();
  EXPECT_FALSE(EmbedGoogleEarth(ctx));
  EXPECT_EQ(state.EarthVersion, "3");
  EXPECT_EQ(desktop.log().count(sim::Area::kTimers), 0u);
}

TEST_F(EmbedTest, WithoutSearchPanelItEmbedsAndLogsSixZeros) {
  installation.options().search_panel = false;
  sim::ScriptedEarth& ge = StartBesidePicture();
  const Hwnd frame = Frame(ge);
  EXPECT_TRUE(EmbedGoogleEarth(ctx));
  // The search lookups end at the first missing name, after the moves are complete. The six
  // handles stay 0 and are logged as such.
  EXPECT_LINES(WindowCalls(),
               sim::Concat({LayoutLookups(ge), EmbedSequence(ge, frame),
                            {FindLine(ge.left_panel(), "Search", 0)}}))
      << "nothing is looked up under a missing widget";
  EXPECT_LINES(LogLines(), (Lines{"EMbed: 0,0,0,0,0,0"}));
}

TEST_F(EmbedTest, WithoutPictureBoxNothingMovesButTheResultIsTrue) {
  // StartEarth leaves HostPictureWindow at 0, which StartBesidePicture would have set, so the log
  // has to be emptied here by hand.
  sim::ScriptedEarth& ge = StartEarth();
  desktop.log().clear();
  EXPECT_TRUE(EmbedGoogleEarth(ctx));
  // The lookups of both kinds run without the moves between them, and the line with the six
  // handles is still logged.
  EXPECT_LINES(WindowCalls(), sim::Concat({LayoutLookups(ge), SearchLookups(ge)}));
  EXPECT_EQ(state.EarthRenderWindow, 0);
  EXPECT_EQ(LogLines().size(), 1u);
}

TEST_F(EmbedTest, AFailingLogWriteEndsItAfterTheEmbedding) {
  sim::ScriptedEarth& ge = StartBesidePicture();
  // Makes the first append to a file fail, which is the line with the six handles. It is written
  // last, so the windows have moved and every handle is stored by then, and the failure does not
  // undo that.
  desktop.faults().fail("AppendFile", 1, false, kErrPermissionDenied);
  try {
    EmbedGoogleEarth(ctx);
    ADD_FAILURE() << "the log failure did not reach the caller";
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.number(), kErrPermissionDenied);
  }
  EXPECT_EQ(desktop.windows().window(ge.main_window()).parent, picture);
  EXPECT_EQ(state.DirToEditWindow, ge.dir_to_edit()) << "the lookups ran before the log";
}

TEST(SetWindowStyleBitsTest, SetsOrClearsOnlyTheGivenBits) {
  struct Row {
    const char* name;
    std::uint32_t style;
    std::uint32_t bits;
    bool set;
    std::uint32_t expected;
  };
  // With the sizing border at 0x40000 and the dialog frame at 0x400000, clearing both takes
  // 0x440000 from 0xCF0000 and leaves 0x8B0000. The top bit makes the style negative as the signed
  // number GetWindowLongA returns, so that row shows the bits pass through unharmed.
  const Row rows[] = {
      {"clear present bits", 0x10CF0000, kWsThickFrame, false, 0x10CB0000},
      {"clear absent bits", 0x10CB0000, kWsThickFrame, false, 0x10CB0000},
      {"set absent bits", 0x108B0000, kWsDlgFrame, true, 0x10CB0000},
      {"set present bits: unchanged", 0x10CF0000, kWsDlgFrame, true, 0x10CF0000},
      {"two bits at once", 0x00CF0000, kWsDlgFrame | kWsThickFrame, false, 0x008B0000},
      {"the top bit", 0x80000000, 0x80000000, false, 0},
  };
  for (const Row& row : rows) {
    sim::Desktop d;
    const Hwnd window = d.windows().create(sim::WindowSpec{});
    d.windows().set_style(window, row.style);
    SetWindowStyleBits(d.windows(), window, row.bits, row.set);
    EXPECT_EQ(d.windows().window(window).style, row.expected) << row.name;
    // One read and one write are expected for every row, also where the style stays as it was;
    // SetWindowLongA returns the style from before the write.
    EXPECT_LINES(d.log().lines(),
                 (Lines{"GetWindowLongA(" + Dec(window) + ", -16) = " + Hex(row.style),
                        "SetWindowLongA(" + Dec(window) + ", -16, " + Hex(row.expected) +
                            ") = " + Hex(row.style)}))
        << row.name;
  }
}

}  // namespace
}  // namespace kestavo::earth
