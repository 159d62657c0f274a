#include "sim/drive.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kestavo::simfront {
namespace {

constexpr double kKmhPerKnot = 1.852;

double Metres(const nmea::Fix& a, const nmea::Fix& b) {
  constexpr double kEarth = 6371000.0, kRad = std::numbers::pi / 180.0;
  const double dlat = (b.Lat - a.Lat) * kRad, dlon = (b.Lon - a.Lon) * kRad;
  const double h = std::sin(dlat / 2) * std::sin(dlat / 2) +
                   std::cos(a.Lat * kRad) * std::cos(b.Lat * kRad) * std::sin(dlon / 2) *
                       std::sin(dlon / 2);
  return 2 * kEarth * std::asin(std::sqrt(h));
}

TEST(DriveTest, GeneratedLegsAreIntegratedOnceASecond) {
  // North from the equator: 0 to 36 km/h (10 m/s) in 10 s covers 50 m; then 10 s at
  // 36 km/h turning 90 degrees to the right; then 3 s without a fix.
  const Drive d = GenerateDrive("t", {.lat = 0, .lon = 0, .heading = 0},
                                {{10, 36, 0}, {10, 36, 90}, {3, 36, 0, false}});
  ASSERT_EQ(d.fixes.size(), 24u);
  EXPECT_EQ(d.fixes[0].at_ms, 0);
  EXPECT_EQ(d.fixes[23].at_ms, 23000);
  EXPECT_EQ(d.duration_ms(), 23000);
  EXPECT_NEAR(d.fixes[10].fix.Lat * 111320.0, 50.0, 0.1);
  EXPECT_EQ(d.fixes[10].fix.Lon, 0.0);
  EXPECT_NEAR(d.fixes[10].fix.speed, 36 / kKmhPerKnot, 0.05);
  EXPECT_EQ(d.fixes[10].fix.Hdg, 0.0);
  EXPECT_EQ(d.fixes[20].fix.Hdg, 90.0);
  EXPECT_NEAR(Metres(d.fixes[19].fix, d.fixes[20].fix), 10.0, 0.2);
  // Without a fix: the last position, no speed, valid false; one span to the end.
  EXPECT_FALSE(d.fixes[21].fix.valid);
  EXPECT_EQ(d.fixes[23].fix.Lat, d.fixes[20].fix.Lat);
  EXPECT_EQ(d.fixes[23].fix.speed, 0.0);
  ASSERT_EQ(d.spans.size(), 1u);
  EXPECT_EQ(d.spans[0].from_ms, 21000);
  EXPECT_EQ(d.spans[0].to_ms, 24000);
  EXPECT_EQ(d.spans[0].what, "no fix");
}

TEST(DriveTest, TownAndCountryHasWhatTheDemoShows) {
  EXPECT_FALSE(BuiltInDrive("moon").has_value());
  ASSERT_EQ(BuiltInDriveNames(), std::vector<std::string>{"town-and-country"});
  const auto drive = BuiltInDrive("town-and-country");
  ASSERT_TRUE(drive.has_value());
  const auto& f = drive->fixes;
  EXPECT_GE(drive->duration_ms(), 28 * 60000);
  EXPECT_LE(drive->duration_ms(), 33 * 60000);

  double top = 0;
  int stops = 0, still = 0, no_fix = 0, longest_no_fix = 0;
  bool right_through_north = false, left_through_north = false;
  for (std::size_t i = 0; i < f.size(); ++i) {
    const nmea::Fix& x = f[i].fix;
    ASSERT_EQ(f[i].at_ms, static_cast<std::int64_t>(i) * 1000) << "fix " << i;
    ASSERT_GE(x.Hdg, 0.0) << "fix " << i;
    ASSERT_LT(x.Hdg, 360.0) << "fix " << i;
    top = std::max(top, x.speed * kKmhPerKnot);
    still = (x.valid && x.speed == 0) ? still + 1 : 0;
    if (still == 10) ++stops;
    no_fix = x.valid ? 0 : no_fix + 1;
    longest_no_fix = std::max(longest_no_fix, no_fix);
    if (i > 0 && x.valid && f[i - 1].fix.valid) {
      const double a = f[i - 1].fix.Hdg, b = x.Hdg;
      if (a > 270 && b < 90) right_through_north = true;
      if (a < 90 && b > 270) left_through_north = true;
      // Positions follow the speeds: the distance of a second is the mean speed.
      const double mean = (f[i - 1].fix.speed + x.speed) / 2 * kKmhPerKnot / 3.6;
      ASSERT_NEAR(Metres(f[i - 1].fix, x), mean, 0.15 + mean * 0.02) << "fix " << i;
    }
  }
  EXPECT_NEAR(top, 130.0, 0.1);
  EXPECT_GE(stops, 4);  // at rest for 10 s or more, with a fix
  EXPECT_TRUE(right_through_north);
  EXPECT_TRUE(left_through_north);
  EXPECT_EQ(longest_no_fix, 45);  // the tunnel

  // Night mode on and back within the drive, inside the night span.
  const auto night = std::find_if(drive->spans.begin(), drive->spans.end(),
                                  [](const DriveSpan& s) { return s.what == "night"; });
  ASSERT_NE(night, drive->spans.end());
  auto at = [&](const std::string& command) -> std::int64_t {
    for (const DriveCommand& c : drive->commands)
      if (c.command == command) return c.at_ms;
    return -1;
  };
  EXPECT_EQ(at("ge_nightmode"), night->from_ms);
  EXPECT_EQ(at("ge_daymode"), night->to_ms);
  EXPECT_LT(night->to_ms, drive->duration_ms());
  for (const char* c : {"ge_settilt;60", "ge_togglegps", "main", "ge_embed"})
    EXPECT_GE(at(c), 0) << c;
  EXPECT_LT(at("main"), at("ge_embed"));
  EXPECT_TRUE(std::is_sorted(drive->commands.begin(), drive->commands.end(),
                             [](const DriveCommand& a, const DriveCommand& b) {
                               return a.at_ms < b.at_ms;
                             }));
}

TEST(DriveTest, NmeaRecordingGivesOneFixASecond) {
  const char* recording =
      "$GPGGA,120000,4808.220,N,01134.500,E,1,08,0.9,520.0,M,47.0,M,,*42\r\n"
      "$GPRMC,120000,A,4808.220,N,01134.500,E,016.2,090.0,010624,,,A*78\r\n"
      "$GPRMC,120001,A,4808.220,N,01134.520,E,016.2,090.0,010624,,,A*7C\r\n"  // bad sum
      "$GPRMC,120001,A,4808.220,N,01134.520,E,016.2,090.0,010624,,,A*7B\r\n"
      "$GPRMC,120002,V,4808.220,N,01134.520,E,,,010624,,,N*6C\r\n";
  nmea::Counts counts;
  const Drive d = DriveFromNmea("r.nmea", recording, &counts);
  EXPECT_EQ(counts.rmc, 3u);
  EXPECT_EQ(counts.bad, 1u);
  ASSERT_EQ(d.fixes.size(), 3u);
  EXPECT_EQ(d.fixes[2].at_ms, 2000);
  EXPECT_NEAR(d.fixes[0].fix.Lat, 48.137, 1e-9);
  EXPECT_EQ(d.fixes[1].fix.Alt, 520.0);
  EXPECT_EQ(d.fixes[1].fix.Sats, 8);
  EXPECT_TRUE(HasValidFix(d));
  ASSERT_EQ(d.spans.size(), 1u);
  EXPECT_EQ(d.spans[0].from_ms, 2000);
  EXPECT_EQ(d.spans[0].to_ms, 3000);

  EXPECT_FALSE(HasValidFix(DriveFromNmea("v", "$GPRMC,120000,V,,,,,,,010624,,,N*51\r\n")));
  EXPECT_FALSE(HasValidFix(DriveFromNmea("empty", "")));
}

TEST(DriveTest, NmeaRecordingAccountsForEveryLine) {
  const char* recording =
      "# a comment, not counted\r\n"
      "\r\n"
      "$GPRMC,120000,A,4808.220,N,01134.500,E,016.2,090.0,010624,,,A*78\r\n"
      "$GPRMC,120001,A,4808.220,N,01134.520,E,016.2,090.0,010624,,,A*7C\r\n"  // bad sum
      "GPRMC,120001,A,4808.220,N,01134.520,E,016.2,090.0,010624,,,A*7B\r\n"  // no "$"
      "$GPRMC,120001,A,4808.220,N*\r\n"                                        // no sum
      "$GPRMC,120001,X,4808.220,N,01134.520,E,016.2,090.0,010624,,,A*62\r\n"  // status X
      "$GPGSV,1,1,00*79\r\n"
      "$GPRMC,120002,V,4808.220,N,01134.520,E,,,010624,,,N*6C\r\n";
  NmeaLines lines;
  DriveFromNmea("r.nmea", recording, nullptr, &lines);
  EXPECT_EQ(lines.lines, 7u);
  EXPECT_EQ(lines.counts.rmc, 2u);
  EXPECT_EQ(lines.no_fix, 1u);
  EXPECT_EQ(lines.counts.other, 1u);
  EXPECT_EQ(lines.bad_checksum, 1u);
  EXPECT_EQ(lines.not_a_sentence, 2u);
  EXPECT_EQ(lines.unreadable, 1u);
  EXPECT_EQ(Describe(lines),
            "7 lines: 2 RMC (1 without a fix), 0 GGA, 1 other sentences ignored; 4 dropped "
            "(1 bad checksum, 2 not a sentence, 1 unreadable fields)");
}

TEST(DriveTest, ASilenceOfTheReceiverIsANoFixSpan) {
  // Ten fixes a second, then ten minutes of nothing, then more: the gap runs from a
  // tenth of a second after the last fix before it to the first after it.
  std::string recording;
  auto add = [&](std::int64_t at_ms) {
    recording += nmea::FormatSentences({.valid = true, .Lat = 48, .Lon = 11, .speed = 5}, at_ms);
  };
  for (int i = 0; i < 20; ++i) add(43200000 + i * 100);
  for (int i = 0; i < 20; ++i) add(43200000 + 600000 + i * 100);
  NmeaLines lines;
  const Drive d = DriveFromNmea("gap", recording, nullptr, &lines);
  EXPECT_EQ(lines.gaps, 1u);
  EXPECT_NE(Describe(lines).find("; 1 gap"), std::string::npos) << Describe(lines);
  ASSERT_EQ(d.spans.size(), 1u);
  EXPECT_EQ(d.spans[0].what, "no fix");
  EXPECT_EQ(d.spans[0].from_ms, 2000);
  EXPECT_EQ(d.spans[0].to_ms, 600000);
  // A receiver that misses 4 s of its once-a-second fixes has no gap.
  recording.clear();
  for (int i : {0, 1, 2, 6, 7, 8}) add(43200000 + i * 1000);
  EXPECT_TRUE(DriveFromNmea("short", recording).spans.empty());
}

TEST(DriveTest, NmeaRecordingKeepsItsPace) {
  const char* recording =
      "# a comment\n"
      "$GPRMC,235959.50,A,4808.220,N,01134.500,E,010.0,090.0,010624,,,A*55\r\n"
      "$GPRMC,235959.75,A,4808.220,N,01134.500,E,010.0,090.0,010624,,,A*52\r"
      "$GPRMC,000002,A,4808.220,N,01134.500,E,010.0,090.0,010624,,,A*7D\n"
      "$GPRMC,000002,A,4808.220,N,01134.500,E,010.0,090.0,010624,,,A*7D\r\n"
      "$GPRMC,,A,4808.220,N,01134.500,E,010.0,090.0,010624,,,A*7F\r\n"
      "$GPRMC,000400,A,4808.220,N,01134.500,E,010.0,090.0,010624,,,A*7B\r\n"
      "$GPRMC,020000,A,4808.220,N,01134.500,E,010.0,090.0,010624,,,A*7D\r\n";
  const Drive d = DriveFromNmea("pace", recording);
  std::vector<std::int64_t> at;
  for (const DriveFix& f : d.fixes) at.push_back(f.at_ms);
  // A quarter second; across midnight 2.25 s; the same time, no time, and a time
  // after none each a second; more than an hour later a second.
  EXPECT_EQ(at, (std::vector<std::int64_t>{0, 250, 2500, 3500, 4500, 5500, 6500}));
}

}  // namespace
}  // namespace kestavo::simfront
