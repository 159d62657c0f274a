// The camera hold on the whole road: zoom hold and heading hold as GPS.kml and
// Mode.kml show them, their settings from Kestavo.ini and from skin commands, and the
// ge_gpsfix lamp. The shipped Zooms.ini: 0=300, 20=400, 40=600, 60=900, 80=1300 (km/h);
// RoadZooms.ini: 0=500, 20=650, 40=900, ...
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "camera/zoom_table.h"
#include "kml/gps_kml.h"
#include "unit/extension/road_fixture.h"

namespace kestavo {
namespace {

constexpr std::int64_t kTick = 250;  // the GPS timer's interval

std::string Between(const std::optional<std::string>& text, const std::string& tag) {
  if (!text) return "(no file)";
  const std::string open = "<" + tag + ">";
  const auto from = text->find(open);
  if (from == std::string::npos) return "(no " + tag + ")";
  const auto to = text->find("</" + tag + ">", from);
  return text->substr(from + open.size(), to - from - open.size());
}

class CameraHoldTest : public RoadTest {
 protected:
  // Drives at `kmh` with `heading` for `ms`, a GPS tick at a time.
  void Drive(double kmh, std::int64_t ms, double heading = 90, bool valid = true) {
    gps->set_fix(48.137, 11.575, 520, kmh / camera::kKmhPerKnot, heading, 8, valid);
    for (std::int64_t t = 0; t < ms; t += kTick) desktop.advance(kTick);
  }
  std::string Range(const char* file = "GPS.kml") { return Between(File(file), "range"); }
  std::string Heading(const char* file = "GPS.kml") { return Between(File(file), "heading"); }

  // A drive in segments, each a speed for a time, with the range read after it.
  // The ticks of a segment of N ms span N - 250 ms at its speed.
  struct Segment {
    double kmh;
    std::int64_t ms;
    const char* range;
  };
  struct Case {
    const char* name;
    std::vector<Segment> segments;
  };
  // Each case starts on the table's range.
  void ExpectRanges(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
      Run("ge_loadzooms;Zooms.ini");
      int i = 0;
      for (const Segment& seg : c.segments) {
        Drive(seg.kmh, seg.ms);
        EXPECT_EQ(Range(), seg.range) << c.name << ", segment " << i;
        ++i;
      }
    }
  }
};

// Zoom hold at 3 s.
TEST_F(CameraHoldTest, ZoomHoldChangesOnlyOnceTheNewRowHasHeld) {
  const std::vector<Case> cases = {
      {"up and back within the hold",
       {{30, 2000, "400"}, {45, 2000, "400"}, {30, 4000, "400"}}},
      {"up for longer than the hold",
       {{30, 2000, "400"}, {45, 3000, "400"}, {45, 250, "600"}, {45, 2000, "600"}}},
      {"down and back within the hold", {{45, 2000, "600"}, {35, 2750, "600"}, {45, 4000, "600"}}},
      {"down for longer than the hold", {{45, 2000, "600"}, {35, 3250, "400"}}},
      {"noise around a threshold", {{38, 1000, "400"}, {41, 1000, "400"}, {39, 1000, "400"},
                                    {42, 2000, "400"}, {38, 1000, "400"}}},
      {"two rows up at once", {{30, 2000, "400"}, {65, 3250, "900"}}},
      {"two rows down at once", {{65, 2000, "900"}, {10, 3250, "300"}}},
      {"up to the row that held", {{30, 2000, "400"}, {65, 1000, "400"}, {50, 2250, "600"}}},
      {"down to the row that held", {{65, 2000, "900"}, {10, 1000, "900"}, {30, 2250, "400"}}},
      {"up past the row that held", {{30, 2000, "400"}, {50, 2000, "400"}, {65, 1250, "600"}}},
      {"down past the row that held", {{65, 2000, "900"}, {35, 2000, "900"}, {10, 1250, "400"}}},
      {"two rows up, then one back", {{30, 2000, "400"}, {65, 3250, "900"}, {50, 2000, "900"}}},
  };
  StartAndEmbed();
  Run("ge_zoomhold;3");
  ExpectRanges(cases);
}

// A hold of its own for each direction: a zoom-out after 1 s, a zoom-in after 10 s.
// A turn back waits besides until the range held has stood for the longer hold.
TEST_F(CameraHoldTest, EachDirectionWaitsItsOwnHold) {
  const std::vector<Case> cases = {
      {"out after 1 s", {{30, 2000, "400"}, {45, 1000, "400"}, {45, 250, "600"}}},
      {"in only after 10 s",
       {{45, 2000, "600"}, {30, 9000, "600"}, {30, 1000, "600"}, {30, 250, "400"}}},
      {"a dip under 10 s stays out", {{45, 2000, "600"}, {30, 8000, "600"}, {45, 10000, "600"}}},
      {"out, then in at once waits 10 s",
       {{30, 2000, "400"}, {45, 1250, "600"}, {30, 9000, "600"}, {30, 1250, "400"}}},
      {"in, then out again waits until the closer range stood 10 s",
       {{45, 2000, "600"}, {30, 10250, "400"}, {45, 5000, "400"}, {45, 5000, "600"}}},
      {"out twice in a row does not wait for the turn",
       {{10, 2000, "300"}, {30, 1250, "400"}, {45, 1250, "600"}}},
  };
  StartAndEmbed();
  Run("ge_zoomouthold;1");
  Run("ge_zoominhold;10");
  ASSERT_EQ(extension.ReturnLabel("ge_zoomhold", ""), "1/10");
  ExpectRanges(cases);
}

// A hold turned on while the car drives starts from the range on show, and its
// waiting from the command: a speed change just after it waits the whole hold.
TEST_F(CameraHoldTest, AHoldStartsFromTheCommand) {
  StartAndEmbed();
  Drive(30, 2000);
  ASSERT_EQ(Range(), "400");
  Run("ge_zoomhold;30");
  Drive(45, 29000);
  EXPECT_EQ(Range(), "400") << "the change waits for the hold";
  Drive(45, 1250);
  EXPECT_EQ(Range(), "600");
  // A new time restarts the waiting from the command.
  Drive(30, 5000);
  Run("ge_zoomhold;10");
  Drive(30, 9000);
  EXPECT_EQ(Range(), "600");
  Drive(30, 1250);
  EXPECT_EQ(Range(), "400");
}

// The hold is time on the clock: a GPS refresh that comes late (the front end's
// thread was blocked) counts the time that passed, not the ticks.
TEST_F(CameraHoldTest, ZoomHoldIsMeasuredOnTheClock) {
  StartAndEmbed();
  Run("ge_zoomhold;1.5");
  Drive(30, 1000);
  Drive(45, 1250);
  EXPECT_EQ(Range(), "400") << "the ticks at 45 km/h span 1 s";
  Drive(45, 500);
  EXPECT_EQ(Range(), "600");

  Drive(30, 250);
  desktop.clock().sleep(4000);  // no tick in these 4 s
  Drive(30, 250);
  EXPECT_EQ(Range(), "400") << "two ticks 4 s apart, both below 40 km/h";
}

TEST_F(CameraHoldTest, LostFixHoldsTheRangeAndRestartsTheWait) {
  StartAndEmbed();
  Run("ge_zoomhold;3");
  Drive(30, 2000);
  Drive(45, 2000);
  Drive(0, 5000, 90, false);  // a tunnel: no fix, nothing written
  EXPECT_EQ(Range(), "400");
  Drive(45, 2000);
  EXPECT_EQ(Range(), "400") << "the time without a fix does not count";
  Drive(45, 1250);
  EXPECT_EQ(Range(), "600");
}

TEST_F(CameraHoldTest, NewTableTakesItsRangeAtOnce) {
  StartAndEmbed();
  Run("ge_zoomhold;3");
  Drive(30, 2000);
  Drive(45, 2000);
  ASSERT_EQ(Range(), "400");
  ASSERT_EQ(Range("Mode.kml"), "300") << "written by ge_start, before the drive";
  // Road mode: the mode file at once, the GPS file at the next tick.
  Run("ge_roadmode");
  EXPECT_EQ(Range("Mode.kml"), "900");
  Drive(45, 250);
  EXPECT_EQ(Range(), "900");
  Drive(30, 2000);
  EXPECT_EQ(Range(), "900") << "and holds on the new table";
  Run("ge_daymode");
  EXPECT_EQ(Range("Mode.kml"), "400");
  Drive(45, 2000);
  Run("ge_nightmode");
  EXPECT_EQ(Range("Mode.kml"), "600");
  Drive(30, 2000);
  Run("ge_loadzooms;RoadZooms.ini");
  Drive(30, 250);
  EXPECT_EQ(Range(), "650");
  Drive(45, 1000);
  Run("ge_setdarkness;10");
  EXPECT_EQ(Range("Mode.kml"), "650") << "the mode file shows the range held";
}

TEST_F(CameraHoldTest, HeadingHoldAtAStopAndOnMovingOff) {
  StartAndEmbed();
  Run("ge_headinghold;5");
  Drive(30, 500, 90);
  EXPECT_EQ(Heading(), "90");
  // Standing at the lights, the receiver's heading is noise.
  for (double heading : {200.0, 10.0, 310.5, 123.0}) {
    Drive(0.4, 500, heading);
    EXPECT_EQ(Heading(), "90") << heading;
  }
  Drive(4.9, 500, 95);
  EXPECT_EQ(Heading(), "90") << "4.9 km/h is below 5";
  Run("ge_setdarkness;20");
  EXPECT_EQ(Heading("Mode.kml"), "90");
  Drive(5.5, 250, 97);
  EXPECT_EQ(Heading(), "97") << "moving off, the car turns again at once";
  Drive(2, 250, 180);
  EXPECT_EQ(Heading(), "97");

  // Standing from the start: the first heading written stays.
  Run("ge_headinghold;8");
  Drive(0, 250, 45);
  Drive(0, 250, 300);
  EXPECT_EQ(Heading(), "45");
  // In mph the threshold is mph: 10 km/h is 6.2 mph, below 8.
  state.MetricUnits = kFalse;
  Drive(10, 250, 60);
  EXPECT_EQ(Heading(), "45");
  Drive(14, 250, 60);
  EXPECT_EQ(Heading(), "60");

  Run("ge_headinghold;0");
  Drive(0, 250, 222);
  EXPECT_EQ(Heading(), "222");
}

TEST_F(CameraHoldTest, SettingsFromKestavoIni) {
  struct Case {
    const char* name;
    std::optional<std::string> ini;  // none: no file
    const char* zoom;
    const char* heading;
    std::vector<std::string> log;  // lines about the settings
    const char* zoom_out = nullptr;  // the labels of the two directions, when they differ
    const char* zoom_in = nullptr;
  };
  const std::string bad_zoom = "\" is not a number of seconds from 0 to 3600; zoom hold off";
  const std::string bad_heading = "\" is not a speed from 0 to 1000; heading hold off";
  const Case cases[] = {
      {"no file", std::nullopt, "0", "0", {}},
      {"both", "[Camera]\r\nZoomHold=3\r\nHeadingHold=5\r\n", "3", "5", {}},
      {"any case, blanks, LF, comments, quotes",
       "; mine\n[ camera ]\n  zoomhold = 2.5\n# x\nHEADINGHOLD=\"7\"\n", "2.5", "7", {}},
      {"the first key counts", "[Camera]\r\nZoomHold=2\r\nZoomHold=9\r\n", "2", "0", {}},
      {"another section", "[Other]\r\nZoomHold=3\r\n[Camera]\r\nHeadingHold=4\r\n", "0", "4",
       {}},
      {"no section", "ZoomHold=3\r\n", "0", "0", {}},
      {"bad values",
       "[Camera]\r\nZoomHold=3s\r\nHeadingHold=-1\r\n", "0", "0",
       {"Kestavo.ini [Camera] ZoomHold: \"3s" + bad_zoom,
        "Kestavo.ini [Camera] HeadingHold: \"-1" + bad_heading}},
      {"out of range and empty", "[Camera]\r\nZoomHold=1e9\r\nHeadingHold=\r\n", "0", "0",
       {"Kestavo.ini [Camera] ZoomHold: \"1e9" + bad_zoom,
        "Kestavo.ini [Camera] HeadingHold: \"" + bad_heading}},
      {"a long value is shortened",
       "[Camera]\r\nZoomHold=" + std::string(100, 'x') + "\r\nHeadingHold=1\r\n", "0", "1",
       {"Kestavo.ini [Camera] ZoomHold: \"" + std::string(40, 'x') + "..." + bad_zoom}},
      {"directions win over ZoomHold, in any order",
       "[Camera]\r\nZoomOutHold=1\r\nZoomHold=3\r\nzoominhold=10\r\n", "1/10", "0", {}, "1",
       "10"},
      {"one direction, ZoomHold for the other", "[Camera]\r\nZoomHold=3\r\nZoomInHold=8\r\n",
       "3/8", "0", {}, "3", "8"},
      {"one direction alone", "[Camera]\r\nZoomOutHold=2\r\n", "2/0", "0", {}, "2", "0"},
      {"a bad direction is off, ZoomHold stays for the other",
       "[Camera]\r\nZoomHold=4\r\nZoomOutHold=x\r\n", "0/4", "0",
       {"Kestavo.ini [Camera] ZoomOutHold: \"x\" is not a number of seconds from 0 to 3600; "
        "zoom-out hold off"},
       "0", "4"},
  };
  const std::string ini_path = std::string(kFolder) + "\\Kestavo.ini";
  for (const Case& c : cases) {
    if (c.ini) {
      desktop.files().put(ini_path, *c.ini);
    } else {
      desktop.files().remove(ini_path);
    }
    // A started extension with settings of its own: the start puts the file's in force.
    Run("ge_zoomhold;11");
    Run("ge_headinghold;12");
    desktop.files().put(kLogPath, "");
    extension.Class_Initialize();
    EXPECT_EQ(extension.ReturnLabel("ge_zoomhold", ""), c.zoom) << c.name;
    EXPECT_EQ(extension.ReturnLabel("GE_HeadingHold", ""), c.heading) << c.name;
    EXPECT_EQ(extension.ReturnLabel("ge_zoomouthold", ""), c.zoom_out ? c.zoom_out : c.zoom)
        << c.name;
    EXPECT_EQ(extension.ReturnLabel("ge_zoominhold", ""), c.zoom_in ? c.zoom_in : c.zoom)
        << c.name;
    std::vector<std::string> lines;
    const std::string log = Log();
    for (std::size_t at = log.find("Kestavo.ini"); at != std::string::npos;
         at = log.find("Kestavo.ini", at + 1)) {
      lines.push_back(log.substr(at, log.find("\r\n", at) - at));
    }
    EXPECT_EQ(lines, c.log) << c.name;
    Run("ge_zoomhold;0");
    Run("ge_headinghold;0");
  }
}

TEST_F(CameraHoldTest, SettingsFromCommands) {
  struct Case {
    const char* command;
    const char* zoom;
    const char* heading;
    const char* log;  // a line about the value, or ""
  };
  const Case cases[] = {
      {"ge_zoomhold;2", "2", "0", ""},
      {"GE_ZOOMHOLD;1.5", "1.5", "0", ""},
      {"ge_zoomhold;3600", "3600", "0", ""},
      {"ge_zoomhold;3600.5", "0", "0",
       "ge_zoomhold: \"3600.5\" is not a number of seconds from 0 to 3600; zoom hold off"},
      {"ge_headinghold;5", "0", "5", ""},
      {"ge_headinghold;-2", "0", "0",
       "ge_headinghold: \"-2\" is not a speed from 0 to 1000; heading hold off"},
      {"ge_headinghold;7 km/h", "0", "7", ""},
      {"ge_headinghold;abc", "0", "0", ""},
      {"ge_zoomouthold;2", "2/0", "0", ""},
      {"ge_zoominhold;10", "2/10", "0", ""},
      {"ge_zoomhold;5", "5", "0", ""},
      {"ge_zoominhold;-1", "5/0", "0",
       "ge_zoominhold: \"-1\" is not a number of seconds from 0 to 3600; zoom-in hold off"},
      {"ge_zoomouthold;4000", "0", "0",
       "ge_zoomouthold: \"4000\" is not a number of seconds from 0 to 3600; zoom-out hold off"},
  };
  extension.Class_Initialize();
  for (const Case& c : cases) {
    desktop.files().put(kLogPath, "");
    EXPECT_EQ(Run(c.command), 2) << c.command;
    EXPECT_EQ(extension.ReturnLabel("ge_zoomhold", ""), c.zoom) << c.command;
    EXPECT_EQ(extension.ReturnLabel("ge_headinghold", ""), c.heading) << c.command;
    const std::string log = Log();
    const std::string expected = "PC: " + std::string(c.command) + " : KESTAVO\r\n" +
                                 (*c.log ? std::string(c.log) + "\r\n" : "");
    EXPECT_EQ(log, expected) << c.command;
  }
  // Without an argument the setting stays.
  Run("ge_zoomhold;4");
  Run("ge_zoomhold");
  EXPECT_EQ(extension.ReturnLabel("ge_zoomhold", ""), "4");
}

TEST_F(CameraHoldTest, GpsFixLamp) {
  EXPECT_EQ(extension.ReturnIndicator("ge_gpsfix"), "False") << "no GPS object yet";
  extension.Class_Initialize();
  EXPECT_EQ(extension.ReturnIndicator("ge_gpsfix"), "True");
  EXPECT_EQ(extension.ReturnIndicator("GE_GpsFix"), "True");
  EXPECT_EQ(extension.ReturnIndicator("ge_gpsfix "), "False");
  gps->set_fix(48.137, 11.575, 520, 0, 0, 8, false);
  EXPECT_EQ(extension.ReturnIndicator("ge_gpsfix"), "False");
  gps->set("valid", Value::null());
  EXPECT_EQ(extension.ReturnIndicator("ge_gpsfix"), "False");
  gps->set("valid", Value("True"));
  EXPECT_EQ(extension.ReturnIndicator("ge_gpsfix"), "True");
  gps->fail_member("valid", 438);
  EXPECT_EQ(extension.ReturnIndicator("ge_gpsfix"), "False") << "a failing member is no fix";
}

}  // namespace
}  // namespace kestavo
