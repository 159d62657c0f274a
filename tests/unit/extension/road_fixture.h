// A front end with Kestavo's files, Google Earth installed, a GPS fix and the host's
// form with its picture box, on the simulated desktop.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/context.h"
#include "core/log.h"
#include "extension/dv_extension.h"
#include "platform/sim/desktop.h"
#include "platform/sim/scripted_earth.h"
#include "platform/sim/testing.h"
#include "unit/earth/actions_done.h"

namespace kestavo {

inline constexpr const char* kFolder = "C:\\Program Files\\Kestavo";
inline constexpr const char* kPlaces = "C:\\Users\\driver\\Google Earth\\myplaces.kml";

// A file that cannot be opened gives an empty string instead of an error, so callers have to check
// for one, as the RoadTest constructor does. Binary mode leaves the line ends as they are on disk.
inline std::string ReadShipped(const std::string& name) {
  std::ifstream in(std::string(KESTAVO_SOURCE_DIR) + "/data/" + name, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// An absent file and a text without the part both give false, so a negative check does not prove
// that the file exists.
inline bool Has(const std::optional<std::string>& text, const std::string& part) {
  return text && text->find(part) != std::string::npos;
}

class RoadTest : public ::testing::Test {
 protected:
  RoadTest() {
    desktop.files().set_extension_folder(kFolder);
    for (const char* name :
         {"Net.kml.ini", "GPS.kml.ini", "Mode.kml.ini", "Zooms.ini", "RoadZooms.ini"}) {
      const std::string text = ReadShipped(name);
      // ASSERT_ macros cannot be used in a constructor, so a missing template is reported by name
      // and the set-up goes on.
      EXPECT_FALSE(text.empty()) << name;
      desktop.files().put(std::string(kFolder) + "\\" + name, text);
    }
    desktop.registry().set_string(kHkeyCurrentUser, "Software\\Google\\GECommonSettings",
                                  "KMLPath", "C:\\Users\\driver\\Google Earth");
    desktop.files().put(kPlaces,
                        "<?xml version=\"1.0\"?>\r\n<kml><Document><name>My Places</name>"
                        "<open>1</open>\r\n<Placemark><name>Home</name></Placemark>\r\n"
                        "</Document></kml>\r\n");
    desktop.automation().install_sdk()->answer("=$ISUNITS$", Value(true));
    gps = desktop.automation().install_gps();
    gps->set_fix(48.137, 11.575, 520, 0, 0, 8);

    host = desktop.windows().create({.class_name = "ThunderRT6FormDC", .text = "Drivolan",
                                     .rect = {0, 0, 800, 600}, .visible = true});
    picture = desktop.windows().create({.class_name = "ThunderRT6PictureBoxDC",
                                        .parent = host, .rect = {0, 40, 800, 520},
                                        .visible = true});
    form->set("Tag", Value("KESTAVO"));
    form->set("appwindow", Value("kestavo"));
    // Tests reach this box again as picture(5); adding another under the same index puts it in
    // this one's place.
    form->add_picture(5, picture);
    desktop.clipboard().put_text("the user's clipboard");
  }

  // The command goes in through the member cmd because ProcessCommand writes the host's next
  // command back into it: after Run("ge_close") returns 3, cmd holds "EXIT".
  std::int16_t Run(const std::string& command) {
    cmd = command;
    return extension.ProcessCommand(cmd, form);
  }
  std::optional<std::string> File(const std::string& name) {
    return desktop.files().contents(std::string(kFolder) + "\\" + name);
  }
  std::string Log() { return desktop.files().contents(kLogPath).value_or(""); }
  sim::ScriptedEarth& Earth() { return earth.last(); }
  // Started, embedded and running, with the log and the call log cleared.
  void StartAndEmbed() {
    // Order matters: ge_start launches Google Earth, ge_embed records the picture box, and the
    // clock must pass the build delay before the watchdog can embed. A failed ASSERT leaves this
    // helper but not the calling test, which goes on.
    extension.Class_Initialize();
    Run("ge_start");
    Run("ge_embed");
    desktop.advance(sim::kEarthBuildDelayMs + 100);
    ASSERT_EQ(state.EarthRunning, kTrue);
    desktop.files().put(kLogPath, "");
    desktop.log().clear();
  }
  // The UI actions done since the call log was cleared, each with what it sent
  // (earth::done spells them).
  std::vector<std::string> Actions() { return earth::ActionsDone(desktop.log(), Earth()); }

  // Declaration order is construction order: earth, platform and form are made from desktop,
  // context from platform, state and timer_form, and extension from context. A member moved above
  // one it uses would be built from an unbuilt object.
  sim::Desktop desktop;
  sim::EarthInstallation earth{desktop};
  Platform platform = desktop.platform();
  SharedState state;
  TimerForm timer_form;
  Context context{platform, state, timer_form};
  DVExtension extension{context};
  std::shared_ptr<sim::SimForm> form = desktop.automation().make_form();
  std::shared_ptr<sim::SimGps> gps;
  Hwnd host = 0, picture = 0;
  std::string cmd;
};

}  // namespace kestavo
