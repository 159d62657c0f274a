#include "sim/profile.h"

#include <gtest/gtest.h>

namespace kestavo::simfront {
namespace {

Profile Ranges(std::vector<std::int32_t> ranges, std::int64_t interval_ms = 1000) {
  Profile p;
  std::int64_t at = 0;
  for (std::int32_t r : ranges) {
    p.samples.push_back({.at_ms = at, .duration_ms = interval_ms, .valid = r != 0, .range = r});
    at += interval_ms;
  }
  return p;
}

TEST(ProfileTest, FiguresOfAProfileKnownByHand) {
  // 0 (no GPS file yet), then 300 300 400 400 300 600: three changes in 7 fixes.
  const Summary s = Summarize(Ranges({0, 300, 300, 400, 400, 300, 600}), {{"gps.kml", 28}});
  EXPECT_EQ(s.fixes, 7);
  EXPECT_EQ(s.valid_fixes, 6);
  EXPECT_DOUBLE_EQ(s.minutes, 7.0 / 60.0);
  EXPECT_EQ(s.range_changes, 3);
  EXPECT_DOUBLE_EQ(s.changes_per_minute, 3 / (7.0 / 60.0));
  const std::map<std::int32_t, std::int64_t> at{{300, 3000}, {400, 2000}, {600, 1000}};
  EXPECT_EQ(s.ms_at_range, at);
  EXPECT_EQ(s.files_written.at("gps.kml"), 28);

  const std::string text = FormatSummary(s);
  EXPECT_NE(text.find("fixes          7 (6 valid), 0.1 minutes"), std::string::npos) << text;
  EXPECT_NE(text.find("files written  gps.kml 28"), std::string::npos) << text;
  EXPECT_NE(text.find("range changes  3, 25.71 per minute"), std::string::npos) << text;
  EXPECT_NE(text.find("     300 m     0:03   50.0 %"), std::string::npos) << text;
}

TEST(ProfileTest, EdgeProfiles) {
  struct Case {
    const char* name;
    Profile profile;
    std::int64_t changes;
    std::size_t ranges;
  };
  const Case cases[] = {
      {"empty", Ranges({}), 0, 0},
      {"never written", Ranges({0, 0, 0}), 0, 0},
      {"steady", Ranges({900, 900, 900, 900}), 0, 1},
      // A gap before any write does not count as a change; hunting every fix does.
      {"hunting", Ranges({0, 600, 900, 600, 900, 600}), 4, 2},
  };
  for (const Case& c : cases) {
    const Summary s = Summarize(c.profile, {});
    EXPECT_EQ(s.range_changes, c.changes) << c.name;
    EXPECT_EQ(s.ms_at_range.size(), c.ranges) << c.name;
    if (c.profile.samples.empty()) {
      EXPECT_EQ(s.changes_per_minute, 0.0) << c.name;
    }
  }
  // Half-second fixes: time at range counts each fix's duration.
  EXPECT_EQ(Summarize(Ranges({300, 300, 400}, 500), {}).ms_at_range.at(300), 1000);
  Profile uneven = Ranges({300, 400, 300});
  uneven.samples[1].duration_ms = 10000;  // a gap in the recording
  const Summary s = Summarize(uneven, {});
  EXPECT_EQ(s.ms_at_range.at(400), 10000);
  EXPECT_DOUBLE_EQ(s.minutes, 12.0 / 60.0);
}

// The camera hold's figures: time at another range than the table's, of the time with
// a valid fix and a range, and the heading turned while standing (below 5 km/h).
TEST(ProfileTest, PriceAndGainOfACameraHold) {
  struct Fix {
    double kmh;
    bool valid;
    std::int32_t range, table_range;
    double heading;
  };
  const Fix fixes[] = {
      {0, true, 0, 300, 0},         // before the first write: counts for nothing
      {30, true, 400, 400, 90},     //
      {45, true, 400, 600, 90},     // held: off the table
      {45, true, 600, 600, 92},     //
      {3, true, 600, 300, 350},     // standing: 102 degrees the short way round
      {2, true, 600, 300, 10},      // standing: 20 degrees across north
      {0, false, 600, 300, 10},     // no fix: no driving time
      {40, true, 600, 600, 200},    // moving: its turn does not count
  };
  Profile p;
  p.held = true;
  for (std::size_t i = 0; i < std::size(fixes); ++i) {
    const Fix& f = fixes[i];
    p.samples.push_back({.at_ms = static_cast<std::int64_t>(i) * 1000, .speed = f.kmh,
                         .valid = f.valid, .range = f.range, .table_range = f.table_range,
                         .heading = f.heading});
  }
  Summary s = Summarize(p, {});
  EXPECT_EQ(s.driving_ms, 6000);
  EXPECT_EQ(s.off_table_ms, 3000);
  EXPECT_DOUBLE_EQ(s.off_table_share, 0.5);
  EXPECT_DOUBLE_EQ(s.standing_turn, 122);
  std::string text = FormatSummary(s);
  EXPECT_NE(text.find("held           50.0 % of the driving time at another range than the "
                      "table's\nstanding turn  122.0 degrees written below 5 km/h\n"),
            std::string::npos)
      << text;

  // In mph, 4 mph is 6.4 km/h: not standing.
  p.unit = "mph";
  p.samples[4].speed = 4;
  EXPECT_DOUBLE_EQ(Summarize(p, {}).standing_turn, 20);

  // Without a hold the summary is as it was.
  p.held = false;
  text = FormatSummary(Summarize(p, {}));
  EXPECT_EQ(text.find("held"), std::string::npos) << text;
  EXPECT_EQ(text.find("standing"), std::string::npos) << text;
}

}  // namespace
}  // namespace kestavo::simfront
