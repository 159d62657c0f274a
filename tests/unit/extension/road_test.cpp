// The whole road of one use on the simulated desktop: start, embed, drive, work the
// skin's buttons, leave and return, close, and release.
#include <gtest/gtest.h>

#include "earth/earth_sends.h"
#include "timers/watchdog.h"
#include "unit/extension/road_fixture.h"

namespace kestavo {
namespace {

TEST_F(RoadTest, FromStartToRelease) {
  extension.Class_Initialize();
  EXPECT_EQ(state.MetricUnits, kTrue);
  EXPECT_EQ(extension.ReturnLabel("ge_tilt", ""), "45");
  EXPECT_TRUE(Has(desktop.files().contents(kPlaces), "KESTAVO - VIEWMODE"));
  EXPECT_TRUE(Has(File("NET.kml"), "GPS.KML"));

  // ge_start: the mode and GPS files, the launch, and the host's next command.
  ASSERT_EQ(Run("ge_start"), 3);
  EXPECT_EQ(cmd, "LOAD;KESTAVO.SKIN||GE_EMBED");
  EXPECT_TRUE(File("Mode.kml").has_value());
  EXPECT_TRUE(Has(File("GPS.kml"), "48.137"));
  ASSERT_EQ(desktop.processes().started().size(), 1u);
  EXPECT_EQ(desktop.processes().started()[0].command_line,
            "\"" + std::string(sim::kEarthProgramPath) + "\" \"" + kFolder + "\\Net.kml\"");
  EXPECT_EQ(desktop.processes().started()[0].show_command, kSwHide);
  EXPECT_EQ(extension.ReturnIndicator("ge_showgps"), "True");
  EXPECT_EQ(extension.ReturnIndicator("ge_running"), "False");

  // The host loads the skin and sends GE_EMBED; the watchdog embeds once Google Earth
  // has built its windows.
  ASSERT_EQ(Run("GE_EMBED"), 2);
  EXPECT_EQ(state.HostPictureWindow, picture);
  EXPECT_EQ(form->picture(5)->value("Visible"), Value(true));
  desktop.advance(sim::kEarthBuildDelayMs + 100);
  ASSERT_EQ(extension.ReturnIndicator("ge_running"), "True");
  const Hwnd main = Earth().main_window();
  EXPECT_EQ(desktop.windows().window(main).parent, picture);
  EXPECT_TRUE(desktop.windows().is_visible(main));
  EXPECT_EQ(desktop.windows().screen_rect(Earth().render_window()),
            desktop.windows().screen_rect(picture));
  EXPECT_TRUE(Has(Log(), "EMbed: "));

  // Driving: the GPS file follows the fix.
  gps->set_fix(48.2, 11.6, 521, 30, 90, 9);
  desktop.advance(300);
  EXPECT_TRUE(Has(File("GPS.kml"), "<latitude>48.2</latitude>"));
  EXPECT_TRUE(Has(File("GPS.kml"), "56 Km/h"));

  // The skin's buttons.
  EXPECT_EQ(Run("ge_flyto;Paris"), 2);
  EXPECT_EQ(Earth().edit_text(Earth().fly_to_edit()), "PARIS");
  EXPECT_EQ(Run("ge_getdirections;gps position;Berlin"), 2);
  EXPECT_EQ(Earth().edit_text(Earth().dir_from_edit()), "48.2 11.6");
  EXPECT_EQ(Earth().edit_text(Earth().dir_to_edit()), "BERLIN");
  EXPECT_EQ(state.RouteShown, kTrue);
  EXPECT_EQ(Run("ge_fulltour"), 2);
  EXPECT_EQ(extension.ReturnIndicator("ge_showgps"), "False");
  EXPECT_EQ(Run("ge_togglegps"), 2);
  EXPECT_EQ(extension.ReturnIndicator("ge_showgps"), "True");
  EXPECT_EQ(Run("ge_settilt;60"), 2);
  EXPECT_EQ(Run("ge_setdarkness;10"), 2);
  EXPECT_TRUE(Has(File("Mode.kml"), "0A000000"));
  EXPECT_EQ(extension.ReturnLabel("GE_DARKNESS", ""), "10");
  desktop.advance(300);
  EXPECT_TRUE(Has(File("GPS.kml"), "<tilt>60</tilt>"));
  EXPECT_FALSE(desktop.windows().key_down(kVkControl));

  // Leaving Kestavo's screen and coming back.
  EXPECT_EQ(Run("main"), 0);
  EXPECT_EQ(extension.ReturnIndicator("ge_showgps"), "False");
  EXPECT_EQ(extension.GpsSuspended, kTrue);
  EXPECT_EQ(Run("ge_embed"), 2);
  EXPECT_EQ(extension.ReturnIndicator("ge_showgps"), "True");
  EXPECT_EQ(extension.GpsSuspended, kFalse);

  // ge_close: the Places cut, the window restored and asked to close.
  const std::size_t places_before = Earth().places().size();
  EXPECT_EQ(Run("ge_close"), 3);
  EXPECT_EQ(cmd, "EXIT");
  EXPECT_EQ(state.SavedClipboard, "the user's clipboard");
  EXPECT_EQ(Earth().places().size(), places_before - 1);
  EXPECT_EQ(desktop.windows().window(main).parent, 0);
  EXPECT_FALSE(desktop.windows().is_visible(main));
  EXPECT_EQ(CurrentWatchdogState(state), WatchdogState::kClosing);

  // The watchdog sees it gone and gives the clipboard back.
  desktop.advance(200);
  EXPECT_EQ(CurrentWatchdogState(state), WatchdogState::kSearching);
  EXPECT_FALSE(Earth().running());
  EXPECT_EQ(desktop.clipboard().text(), "the user's clipboard");
  EXPECT_EQ(extension.ReturnIndicator("ge_running"), "False");
  EXPECT_FALSE(desktop.windows().key_down(kVkControl));

  // Release.
  extension.Class_Terminate();
  const std::string log = Log();
  EXPECT_TRUE(Has(log, "being unloaded\r\nerr=0 \r\nclosed GE\r\nerr=0 \r\n"
                       "unloaded timers (END)\r\nerr=0 \r\n"))
      << log;
  EXPECT_FALSE(desktop.clock().form_exists());
}

TEST_F(RoadTest, AHungGoogleEarthCostsEachCommandOneBoundAtMost) {
  StartAndEmbed();
  desktop.windows().set_hung(Earth().pid(), true);
  const char* commands[] = {"ge_flyto;Paris", "ge_getdirections;gps position;Berlin",
                            "ge_fulltour",    "ge_togglegps",
                            "ge_stop",        "ge_togglegps"};
  for (const char* command : commands) {
    const std::int64_t start = desktop.clock().elapsed_ms();
    EXPECT_EQ(Run(command), 2) << command;
    EXPECT_LE(desktop.clock().elapsed_ms() - start, earth::kSendTimeoutMs) << command;
    const std::int64_t label_start = desktop.clock().elapsed_ms();
    EXPECT_EQ(extension.ReturnLabel("ge_tilt", ""), "45") << command;
    EXPECT_EQ(desktop.clock().elapsed_ms(), label_start) << command << ": labels never wait";
    EXPECT_FALSE(desktop.windows().key_down(kVkControl)) << command;
    desktop.advance(500);  // the timers go on between the commands
  }
  EXPECT_EQ(desktop.clipboard().text(), "the user's clipboard");
  for (const char* command : {"ge_flyto", "ge_getdirections", "ge_fulltour", "ge_togglegps"}) {
    EXPECT_TRUE(Has(Log(), std::string("no answer from Google Earth: ") + command + ", "))
        << command << "\n" << Log();
  }

  // Google Earth answers again: the next command works.
  desktop.windows().set_hung(Earth().pid(), false);
  desktop.advance(100);
  EXPECT_EQ(Run("ge_flyto;Rome"), 2);
  EXPECT_EQ(Earth().edit_text(Earth().fly_to_edit()), "ROME");

  // Hung again at the close: the close is not held up either.
  desktop.windows().set_hung(Earth().pid(), true);
  const std::int64_t start = desktop.clock().elapsed_ms();
  EXPECT_EQ(Run("ge_close"), 3);
  EXPECT_EQ(cmd, "EXIT");
  EXPECT_LE(desktop.clock().elapsed_ms() - start, earth::kSendTimeoutMs);
  EXPECT_FALSE(desktop.windows().key_down(kVkControl));
  EXPECT_TRUE(Has(Log(), "no answer from Google Earth: ge_close, ")) << Log();
}

}  // namespace
}  // namespace kestavo
