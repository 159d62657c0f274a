#include "sim/replay.h"

#include <gtest/gtest.h>

#include <sstream>

namespace kestavo::simfront {
namespace {

constexpr double kKmhPerKnot = 1.852;

nmea::Fix At(double kmh, bool valid = true) {
  return {.valid = valid, .Lat = 48.137, .Lon = 11.575, .Alt = 520, .speed = kmh / kKmhPerKnot,
          .Hdg = 90, .Sats = 8};
}

SessionOptions Shipped() {
  SessionOptions options;
  options.data_dir = KESTAVO_SOURCE_DIR "/data";
  return options;
}

// The shipped Zooms.ini: 0=300, 20=400, 40=600, 60=900, ... (km/h).
TEST(ReplayTest, SmallDriveKnownByHand) {
  Drive drive;
  drive.name = "by hand";
  const double kmh[] = {0, 0, 30, 30, 50, 50, 10};
  for (int i = 0; i < 7; ++i) drive.fixes.push_back({i * 1000, At(kmh[i])});
  // Entering a tunnel at 50 km/h: the range stays as written last (600), it does not
  // follow the invalid fix's speed of 0.
  drive.fixes[5].fix = At(0, false);
  drive.commands = {{2000, "ge_setdarkness;50"}, {6000, "ge_settilt;70"}};

  std::ostringstream out;
  Session session(Shipped(), out);
  std::vector<ReplayStep> steps;
  const Profile profile = Replay(session, drive, {.speedup = 0, .on_step = [&](const ReplayStep& s) {
                                                    steps.push_back(s);
                                                  }});

  ASSERT_EQ(profile.samples.size(), 7u);
  std::vector<std::int32_t> ranges;
  for (const ProfileSample& s : profile.samples) ranges.push_back(s.range);
  EXPECT_EQ(ranges, (std::vector<std::int32_t>{300, 300, 400, 400, 600, 600, 300}));
  EXPECT_EQ(profile.samples[1].darkness, 0);
  EXPECT_EQ(profile.samples[2].darkness, 50);
  ASSERT_EQ(steps.size(), 7u);
  EXPECT_EQ(steps[2].commands, std::vector<std::string>{"ge_setdarkness;50 -> 2"});
  EXPECT_EQ(steps[6].total, 7u);

  const Summary s = Summarize(profile, session.files().written());
  EXPECT_EQ(s.fixes, 7);
  EXPECT_EQ(s.valid_fixes, 6);
  EXPECT_EQ(s.range_changes, 3);
  const std::map<std::int32_t, std::int64_t> at{{300, 3000}, {400, 2000}, {600, 2000}};
  EXPECT_EQ(s.ms_at_range, at);
  // Mode.kml at ge_start and for the darkness; NET.kml and Places once at start-up.
  EXPECT_EQ(s.files_written.at("mode.kml"), 2);
  EXPECT_EQ(s.files_written.at("net.kml"), 1);
  EXPECT_EQ(s.files_written.at("myplaces.kml"), 1);
  // GPS.kml: once at ge_start, then every 250 ms tick with a valid fix: 6 valid
  // seconds give 24, and a tick or two on each side of the drive (after embedding,
  // before the watchdog sees Google Earth gone).
  EXPECT_GE(s.files_written.at("gps.kml"), 1 + 24);
  EXPECT_LE(s.files_written.at("gps.kml"), 1 + 24 + 4);

  // The whole session ran: the tilt reached the GPS file, then close and release.
  EXPECT_NE(out.str().find("CMD replaced by \"EXIT\""), std::string::npos) << out.str();
  EXPECT_TRUE(session.released());
  EXPECT_EQ(session.state().EarthRunning, kFalse);
  const auto gps = session.desktop().files().contents(std::string(kExtensionFolder) + "\\GPS.kml");
  ASSERT_TRUE(gps.has_value());
  EXPECT_NE(gps->find("<tilt>70</tilt>"), std::string::npos);
}

TEST(ReplayTest, MilesPerHourFrontEndReadsThresholdsInMph) {
  // 30 mph is 48.3 km/h: 400 with thresholds in mph (20=400, 40=600), 600 in km/h.
  Drive drive;
  drive.fixes.push_back({0, At(30 * 1.609344)});
  std::ostringstream out;
  SessionOptions options = Shipped();
  options.metric = false;
  Session session(options, out);
  const Profile profile = Replay(session, drive);
  EXPECT_EQ(profile.unit, "mph");
  ASSERT_EQ(profile.samples.size(), 1u);
  EXPECT_NEAR(profile.samples[0].speed, 30.0, 0.01);
  EXPECT_EQ(profile.samples[0].range, 400);
}

// --zoom-hold and --heading-hold reach Kestavo through its Kestavo.ini; the profile
// carries the table's range beside the range held.
TEST(ReplayTest, CameraHoldFromTheSessionsKestavoIni) {
  Drive drive;
  const double kmh[] = {30, 30, 45, 45, 30, 45, 45, 45, 45, 45, 0, 0};
  const double heading[] = {90, 90, 90, 90, 90, 90, 90, 90, 90, 95, 200, 10};
  for (int i = 0; i < 12; ++i) {
    drive.fixes.push_back({i * 1000, At(kmh[i])});
    drive.fixes.back().fix.Hdg = heading[i];
  }
  SessionOptions options = Shipped();
  options.zoom_hold = 3;
  options.heading_hold = 5;
  std::ostringstream out;
  Session session(options, out);
  const Profile profile = Replay(session, drive);
  EXPECT_TRUE(profile.held);
  EXPECT_EQ(session.state().Camera.ZoomOutHoldSeconds, 3);
  EXPECT_EQ(session.state().Camera.ZoomInHoldSeconds, 3);
  std::vector<std::int32_t> ranges, table;
  for (const ProfileSample& s : profile.samples) {
    ranges.push_back(s.range);
    table.push_back(s.table_range);
  }
  // 45 km/h for 2 s is held away; for 5 s it is taken 3 s after the first tick at 45,
  // so the fix after next shows it. At the stop the heading of the last fix at 5 km/h
  // or more stays.
  EXPECT_EQ(ranges, (std::vector<std::int32_t>{400, 400, 400, 400, 400, 400, 400, 400, 600, 600,
                                               600, 600}));
  EXPECT_EQ(table, (std::vector<std::int32_t>{400, 400, 600, 600, 400, 600, 600, 600, 600, 600,
                                              300, 300}));
  EXPECT_EQ(profile.samples[11].heading, 95);
  const Summary s = Summarize(profile, session.files().written());
  EXPECT_EQ(s.range_changes, 1);
  EXPECT_EQ(s.standing_turn, 0);
  EXPECT_EQ(s.off_table_ms, 2000 + 3000 + 2000);  // held at 400 twice, at 600 at the stop
}

TEST(ReplayTest, GoogleEarthThatNeverComesUpIsAnError) {
  std::ostringstream out;
  Session session(Shipped(), out);
  session.desktop().registry().set_string(kHkeyClassesRoot, sim::kEarthOpenCommandKey, "",
                                          "\"C:\\nowhere\\googleearth.exe\" \"%1\"");
  Drive drive;
  drive.fixes.push_back({0, At(30)});
  EXPECT_THROW(Replay(session, drive), ReplayError);
}

TEST(ReplayTest, TownAndCountryRunsInAFewSecondsOfRealTime) {
  const auto drive = BuiltInDrive("town-and-country");
  ASSERT_TRUE(drive.has_value());
  std::ostringstream out;
  Session session(Shipped(), out);
  const Profile profile = Replay(session, *drive);
  ASSERT_EQ(profile.samples.size(), drive->fixes.size());
  const Summary s = Summarize(profile, session.files().written());
  // Every range written is one of the table's; the motorway reaches the top row.
  for (const auto& [range, ms] : s.ms_at_range)
    EXPECT_TRUE(range == 300 || range == 400 || range == 600 || range == 900 || range == 1300 ||
                range == 1800 || range == 2400)
        << range;
  EXPECT_GT(s.ms_at_range.at(2400), 5 * 60000);
  // The night segment darkened the screen, and the day came back.
  EXPECT_TRUE(std::any_of(profile.samples.begin(), profile.samples.end(),
                          [](const ProfileSample& p) { return p.darkness > 0; }));
  EXPECT_EQ(profile.samples.back().darkness, 0);
  EXPECT_NE(out.str().find("> main\n  result 0"), std::string::npos);
}

}  // namespace
}  // namespace kestavo::simfront
