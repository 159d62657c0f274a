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

// A hunt is a range that stood under 10 s before the range it left came back.
TEST(ProfileTest, HuntsUnderTenSeconds) {
  struct Case {
    const char* name;
    std::vector<std::int32_t> ranges;  // a fix a second
    std::int64_t hunts;
  };
  const auto repeat = [](std::int32_t range, int seconds) {
    return std::vector<std::int32_t>(static_cast<std::size_t>(seconds), range);
  };
  const auto join = [](std::initializer_list<std::vector<std::int32_t>> parts) {
    std::vector<std::int32_t> all;
    for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
  };
  const Case cases[] = {
      {"out and back in 9 s", join({repeat(300, 5), repeat(600, 9), repeat(300, 5)}), 1},
      {"out and back in 10 s is no hunt", join({repeat(300, 5), repeat(600, 10), repeat(300, 5)}),
       0},
      {"in and out again", join({repeat(600, 5), repeat(300, 2), repeat(600, 5)}), 1},
      {"a staircase is no hunt", join({repeat(300, 5), repeat(400, 2), repeat(600, 5)}), 0},
      {"a hunt at every return", {300, 600, 300, 600, 300}, 3},
      {"before the first write nothing counts", {0, 0, 300, 0}, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Summarize(Ranges(c.ranges), {}).hunts, c.hunts) << c.name;
  }
  // The time without a fix counts for the range written before it.
  Profile gap = Ranges(join({repeat(300, 5), repeat(600, 4), repeat(300, 5)}));
  gap.samples[6].valid = false;
  gap.samples[6].duration_ms = 20000;
  EXPECT_EQ(Summarize(gap, {}).hunts, 0);
  const std::string text = FormatSummary(Summarize(Ranges({300, 600, 300}), {}));
  EXPECT_NE(text.find("hunts          1 (a range held under 10 s, then back to the one before)"),
            std::string::npos)
      << text;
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
      {45, true, 400, 600, 90},     // held: off the table, closer
      {45, true, 600, 600, 92},     //
      {3, true, 600, 300, 350},     // standing: 102 degrees the short way round; farther
      {2, true, 600, 300, 10},      // standing: 20 degrees across north; farther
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
  EXPECT_EQ(s.closer_ms, 1000);
  EXPECT_EQ(s.farther_ms, 2000);
  EXPECT_DOUBLE_EQ(s.closer_share, 1.0 / 6.0);
  EXPECT_DOUBLE_EQ(s.farther_share, 2.0 / 6.0);
  EXPECT_DOUBLE_EQ(s.standing_turn, 122);
  std::string text = FormatSummary(s);
  EXPECT_NE(text.find("off the table  16.7 % of the driving time closer than the table's range, "
                      "33.3 % farther\n"),
            std::string::npos)
      << text;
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
  EXPECT_EQ(text.find("\nheld"), std::string::npos) << text;
  EXPECT_EQ(text.find("off the table"), std::string::npos) << text;
  EXPECT_EQ(text.find("standing"), std::string::npos) << text;
}

}  // namespace
}  // namespace kestavo::simfront
