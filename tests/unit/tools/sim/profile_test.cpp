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

}  // namespace
}  // namespace kestavo::simfront
