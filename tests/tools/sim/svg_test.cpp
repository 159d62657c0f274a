/*
 * Checks the zoom profile drawing by searching the SVG text that ZoomProfileSvg returns for a
 * drive, a zoom table and a list of marked spans. Most checks count elements or look for labels: a
 * line that breaks shows as one more polyline, and a shaded span as one more title. Where position
 * matters, coordinates are read back out of the text. The last test hands whole drawings to
 * xmllint, which catches broken markup that a text search would miss.
 */
#include "sim/svg.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

namespace kestavo::simfront {
namespace {

// Six fixes one second apart. The one at 4000 ms is not valid and has speed 0 but keeps the range
// 600, so the speed line has a hole where the range line has none.
Profile Sample() {
  Profile p;
  const double kmh[] = {0, 25, 45, 45, 0, 70};
  const std::int32_t range[] = {300, 400, 600, 600, 600, 900};
  for (int i = 0; i < 6; ++i)
    p.samples.push_back(
        {.at_ms = i * 1000, .speed = kmh[i], .valid = i != 4, .range = range[i]});
  return p;
}

std::size_t Count(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  // Moves on by one character after a hit, so overlapping hits would count as well.
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

TEST(SvgTest, MarksThresholdsSpansAndBreaksWithoutAFix) {
  const std::vector<ZoomRow> table = {{0, 300}, {20, 400}, {40, 600}, {60, 900}};
  const std::string svg = ZoomProfileSvg(Sample(), table, {{4000, 5000, "no fix"}}, "a <b> & c");
  // Rows after row 0 are thresholds; row 0's range is what stands below them.
  EXPECT_NE(svg.find(">20 km/h: 400 m<"), std::string::npos);
  EXPECT_NE(svg.find(">60 km/h: 900 m<"), std::string::npos);
  EXPECT_EQ(svg.find(">0 km/h: 300 m<"), std::string::npos);
  EXPECT_NE(svg.find(">below: 300 m<"), std::string::npos);
  // Three dashed lines for the thresholds 20, 40 and 60; row 0 gets none.
  EXPECT_EQ(Count(svg, "stroke-dasharray"), 3u);
  EXPECT_NE(svg.find("<title>no fix</title>"), std::string::npos);
  EXPECT_NE(svg.find("a &lt;b&gt; &amp; c"), std::string::npos);
  EXPECT_EQ(svg.find("a <b>"), std::string::npos);
  // The speed line breaks at the fix that is not valid: two pieces; the range is one.
  EXPECT_EQ(Count(svg, "<polyline"), 3u);
}

TEST(SvgTest, HeldRangeBesideTheTablesRange) {
  const std::vector<ZoomRow> table = {{0, 300}, {20, 400}, {40, 600}, {60, 900}};
  Profile p = Sample();
  for (ProfileSample& s : p.samples) s.table_range = s.range;
  p.samples[2].range = 400;  // held at 400 while the table says 600
  // The table's range already differs from the range at sample 2, yet nothing of it is drawn until
  // held is set.
  EXPECT_EQ(ZoomProfileSvg(p, table, {}, "t").find("table's range"), std::string::npos);
  p.held = true;
  const std::string svg = ZoomProfileSvg(p, table, {}, "t");
  EXPECT_NE(svg.find(">table's range<"), std::string::npos);
  // The table's range is drawn only where there is a fix: two pieces around fix 4.
  EXPECT_EQ(Count(svg, "<polyline"), 3u + 2u);
  // The dashed line follows the table's range, not the range held.
  auto table_line = [](const std::string& text) {
    // Cuts from the line's colour to the end of its group, so a difference elsewhere in the
    // drawing cannot decide the comparison.
    const auto from = text.find("stroke=\"#ef6c00\"");
    return text.substr(from, text.find("</g>", from) - from);
  };
  Profile same = p;
  // Makes the table's range equal to the held 400 at sample 2. A line drawn from range instead of
  // table_range would come out the same in both drawings, and the check would fail.
  same.samples[2].table_range = 400;
  EXPECT_NE(table_line(svg), table_line(ZoomProfileSvg(same, table, {}, "t")));
}

// The texts of the time axis's tick labels, in order.
std::vector<std::string> TickLabels(const std::string& svg) {
  std::vector<std::string> labels;
  const std::string tick = "text-anchor=\"middle\">";
  // A tick label is a text element that directly follows a self-closed element; this pattern tells
  // it from the other texts.
  for (auto at = svg.find("\"/><text x="); at != std::string::npos; at = svg.find("\"/><text x=", at + 1)) {
    const auto open = svg.find(tick, at);
    const auto close = svg.find("</text>", open);
    labels.push_back(svg.substr(open + tick.size(), close - open - tick.size()));
  }
  return labels;
}

TEST(SvgTest, TimeTicksStepByTheSpanAndNeverRepeat) {
  struct Case {
    std::int64_t span_ms;
    const char* unit;
    // Counted in the unit: 180000 ms at 15 seconds is 12 steps, so 13 ticks with both ends, the
    // most allowed below. One second more switches to minutes, and 1866000 ms is 31.1 minutes with
    // ticks at 0, 5 and so on to 30.
    double step;
  } const cases[] = {
      {3000, "seconds", 1},       {12000, "seconds", 1},   {45000, "seconds", 5},
      {180000, "seconds", 15},    {181000, "minutes", 1},  {1866000, "minutes", 5},
      {10 * 3600000, "hours", 1}, {4 * 86400000LL, "hours", 12},
  };
  for (const Case& c : cases) {
    const TimeAxis axis = ChooseTimeAxis(static_cast<double>(c.span_ms));
    EXPECT_STREQ(axis.unit, c.unit) << c.span_ms;
    EXPECT_EQ(axis.step, c.step) << c.span_ms;
    Profile p;
    p.samples.push_back({.at_ms = 0, .duration_ms = c.span_ms, .speed = 10, .valid = true, .range = 300});
    const std::string svg = ZoomProfileSvg(p, {{0, 300}}, {}, "t");
    const std::vector<std::string> labels = TickLabels(svg);
    EXPECT_GE(labels.size(), 2u) << c.span_ms;
    EXPECT_LE(labels.size(), 13u) << c.span_ms;
    // A set drops duplicates, so equal sizes mean that no label is printed twice.
    EXPECT_EQ(std::set<std::string>(labels.begin(), labels.end()).size(), labels.size()) << c.span_ms;
    EXPECT_NE(svg.find(std::string(">time (") + c.unit + ")<"), std::string::npos) << c.span_ms;
  }
}

TEST(SvgTest, AGapBetweenValidFixesBreaksTheSpeedLine) {
  Profile p;
  for (std::int64_t at : {0, 100, 200, 600000, 600100})
    p.samples.push_back({.at_ms = at, .duration_ms = 100, .speed = 10, .valid = true, .range = 300});
  // All five fixes are valid, so no sample marks the break itself. The third ends at 200 + 100 =
  // 300 ms and the next starts at 600000; the span between them is what splits the line, as the
  // drawing without it shows.
  const std::string gap = ZoomProfileSvg(p, {{0, 300}}, {{300, 600000, "no fix"}}, "t");
  const std::string none = ZoomProfileSvg(p, {{0, 300}}, {}, "t");
  // Two pieces of speed and one of range, against one and one.
  EXPECT_EQ(Count(gap, "<polyline"), 3u);
  EXPECT_EQ(Count(none, "<polyline"), 2u);
  EXPECT_NE(gap.find("<title>no fix</title>"), std::string::npos);
}

TEST(SvgTest, SpanLabelsStandAboveTheSpeedPanel) {
  Profile p;
  for (int i = 0; i < 10; ++i)
    p.samples.push_back({.at_ms = i * 1000, .speed = 200, .valid = true, .range = 300});
  const std::string svg = ZoomProfileSvg(p, {{0, 300}}, {{0, 9000, "night"}, {2000, 3000, "no fix"}}, "t");
  // The topmost point of the speed line (the smallest y), against each label's baseline.
  const auto line = svg.find("<polyline points=\"");
  ASSERT_NE(line, std::string::npos);
  // 18 is the length of the searched text up to and including the opening quote; the points that
  // follow are "x,y" pairs parted by blanks.
  std::istringstream points(svg.substr(line + 18, svg.find('"', line + 18) - line - 18));
  double top = 1e9, px, py;
  char comma;
  while (points >> px >> comma >> py) top = std::min(top, py);
  for (const char* what : {">night</text>", ">no fix</text>"}) {
    const auto label = svg.find(what);
    ASSERT_NE(label, std::string::npos) << what;
    // Searches backwards from the label for the y of its own element; 4 skips the attribute's name
    // and quote. In SVG y grows downwards, so a smaller value stands higher.
    const auto y = svg.rfind(" y=\"", label);
    EXPECT_LT(std::stod(svg.substr(y + 4)), top - 10) << what;
  }
}

// Close gaps of a long drive (the Reno drive at 41 and 42 minutes of 184): a label
// that would run into the one before it on its row is left out, its span stays.
TEST(SvgTest, CloseSpansDoNotPrintTheirLabelsOverEachOther) {
  Profile p;
  const std::int64_t minute = 60000;
  p.samples.push_back({.at_ms = 0, .duration_ms = 184 * minute, .speed = 50, .valid = true,
                       .range = 300});
  // The second span starts one minute of 184 after the first, under one percent of the width,
  // which leaves no room for its label. The fourth starts 19 minutes after the first and keeps its
  // own.
  const std::vector<DriveSpan> spans = {{41 * minute, 41 * minute + 30000, "no fix"},
                                        {42 * minute, 42 * minute + 20000, "no fix"},
                                        {42 * minute, 60 * minute, "night"},
                                        {60 * minute, 61 * minute, "no fix"}};
  const std::string svg = ZoomProfileSvg(p, {{0, 300}}, spans, "long");
  EXPECT_EQ(Count(svg, ">no fix</text>"), 2u) << "the one at 42 min is left out";
  EXPECT_EQ(Count(svg, ">night</text>"), 1u) << "a label of the other row is no obstacle";
  EXPECT_EQ(Count(svg, "<title>no fix</title>"), 3u) << "every span is shaded";
}

TEST(SvgTest, WellFormedForXmllint) {
  const std::string xmllint = KESTAVO_XMLLINT;
  if (xmllint.empty()) GTEST_SKIP() << "no xmllint";
  struct Case {
    const char* name;
    Profile profile;
    std::vector<ZoomRow> table;
  };
  // Besides an ordinary drive, the shapes with nothing to scale by: no samples at all, and no
  // table rows.
  const Case cases[] = {
      {"sample", Sample(), {{0, 300}, {20, 400}}},
      {"empty profile, one row", Profile{}, {{0, 300}}},
      {"empty table", Sample(), {}},
  };
  const auto path = std::filesystem::temp_directory_path() / "kestavo-svg-test.svg";
  for (const Case& c : cases) {
    // The title carries a control character that XML 1.0 does not allow, even escaped, and both
    // kinds of quotes.
    std::ofstream(path, std::ios::binary)
        << ZoomProfileSvg(c.profile, c.table, {{0, 1000, "night"}}, "t\x01\"'");
    const std::string command = xmllint + " --noout --nonet '" + path.string() + "'";
    EXPECT_EQ(std::system(command.c_str()), 0) << c.name;
  }
  std::filesystem::remove(path);
}

}  // namespace
}  // namespace kestavo::simfront
