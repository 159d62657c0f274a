/*
 * Checks the way of NMEA text in both directions. CheckedBody strips the framing of one sentence
 * and checks its sum; Reader turns lines fed in order into fixes, carrying some values over from
 * earlier lines; ReadRecording does this for a whole text. FormatSentences goes the other way, and
 * its output is read back for comparison. Made-up sentences get their checksum from a helper,
 * recorded ones keep their own. The tests on real recordings are skipped when no shared folder is
 * set.
 */
#include "nmea/nmea.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace kestavo::nmea {

// Readable failure messages (found by GoogleTest through the types' namespace).
void PrintTo(const Fix& f, std::ostream* os) {
  *os << "{valid " << f.valid << ", Lat " << f.Lat << ", Lon " << f.Lon << ", Alt " << f.Alt
      << ", speed " << f.speed << ", Hdg " << f.Hdg << ", Sats " << f.Sats << "}";
}
// The tables below write their counts in this order: {1, 1, 3, 0} is one RMC, one GGA, three
// others and none bad.
void PrintTo(const Counts& c, std::ostream* os) {
  *os << "{rmc " << c.rmc << ", gga " << c.gga << ", other " << c.other << ", bad " << c.bad << "}";
}

namespace {

// "$" + body + "*" + the checksum, for sentences made up here.
std::string Sentence(const std::string& body) {
  unsigned sum = 0;
  // The sum is the XOR of the characters between "$" and "*": "GPGSV,1,1,00" gives 79. The cast
  // keeps a negative char from setting bits above the low eight, which would print as more than
  // two digits.
  for (char c : body) sum ^= static_cast<unsigned char>(c);
  char checksum[4];
  std::snprintf(checksum, sizeof checksum, "*%02X", sum);
  return "$" + body + checksum;
}

TEST(CheckedBodyTest, FramingAndChecksum) {
  struct Row {
    const char* name;
    std::string line;
    std::optional<std::string> body;
  };
  // Sentences recorded from real receivers.
  const std::string kRmc = "$GPRMC,094737,A,5251.0093,N,00518.8170,E,5.6,230.5,200818,1.4,E,A*1F";
  // Leaves out four characters: the "$" in front and "*1F" at the end.
  const std::string kRmcBody = kRmc.substr(1, kRmc.size() - 4);
  // A row with nullopt is a line to be refused. "star only" is accepted: the XOR of no characters
  // is 0, so "00" is right and the body is empty, not absent.
  const std::vector<Row> rows = {
      {"recorded RMC", kRmc, kRmcBody},
      {"recorded empty RMC", "$GPRMC,,V,,,,,,,,,,N*53", "GPRMC,,V,,,,,,,,,,N"},
      {"with CR LF and blanks", kRmc + " \r\n", kRmcBody},
      {"lower-case hexadecimal", "$GPGSV,1,1,00*79", "GPGSV,1,1,00"},
      {"encapsulation sentence", "!AIVDM,1,1,,A,13aEOK?P00PD2wVMdLDRhgvL289?,0*26",
       "AIVDM,1,1,,A,13aEOK?P00PD2wVMdLDRhgvL289?,0"},
      {"wrong checksum", "$GPRMC,,V,,,,,,,,,,N*54", std::nullopt},
      {"no checksum", "$GPRMC,,V,,,,,,,,,,N", std::nullopt},
      {"one hex digit", "$GPGSV,1,1,00*7", std::nullopt},
      {"not hexadecimal", "$GPGSV,1,1,00*7G", std::nullopt},
      {"text after the checksum", "$GPGSV,1,1,00*79x", std::nullopt},
      {"no start", "GPGSV,1,1,00*79", std::nullopt},
      {"second sentence run in", "$GPGSV,1,1,00*79$GPGSV,1,1,00*79", std::nullopt},
      {"empty", "", std::nullopt},
      {"star only", "$*00", ""},
  };
  for (const Row& row : rows) {
    const std::optional<std::string_view> body = CheckedBody(row.line);
    // The view is copied into a string so that both sides have the same type, while an absent body
    // stays different from an empty one.
    EXPECT_EQ(body ? std::optional<std::string>(std::string(*body)) : std::nullopt, row.body)
        << "row: " << row.name;
  }
}

// Equal fixes; positions to a nanodegree (about a millimetre), as degrees and
// minutes sum up with rounding.
void ExpectFix(const Fix& actual, const Fix& expected, const std::string& context) {
  EXPECT_EQ(actual.valid, expected.valid) << context;
  EXPECT_NEAR(actual.Lat, expected.Lat, 1e-9) << context;
  EXPECT_NEAR(actual.Lon, expected.Lon, 1e-9) << context;
  EXPECT_DOUBLE_EQ(actual.Alt, expected.Alt) << context;
  EXPECT_DOUBLE_EQ(actual.speed, expected.speed) << context;
  EXPECT_DOUBLE_EQ(actual.Hdg, expected.Hdg) << context;
  EXPECT_EQ(actual.Sats, expected.Sats) << context;
}

// Degrees from degrees and minutes.
double Dm(double degrees, double minutes) { return degrees + minutes / 60.0; }

struct FixRow {
  const char* name;
  std::vector<std::string> lines;  // fed in order; the last one's fix is checked
  std::optional<Fix> expected;     // nullopt: the last line gives no fix
  Counts counts;
};

// Each row gets a new Reader, so nothing carries over between rows. Only the result of the last
// line is kept, while the counts cover every line fed.
void ExpectFixes(const std::vector<FixRow>& rows) {
  for (const FixRow& row : rows) {
    Reader reader;
    std::optional<Fix> fix;
    for (const std::string& line : row.lines) fix = reader.feed(line);
    // A mismatch has to end the function, as the next line dereferences both optionals. The rows
    // after it are then not run.
    ASSERT_EQ(fix.has_value(), row.expected.has_value()) << "row: " << row.name;
    if (fix) ExpectFix(*fix, *row.expected, std::string("row: ") + row.name);
    EXPECT_EQ(reader.counts(), row.counts) << "row: " << row.name;
  }
}

const std::string kGga = "$GPGGA,094736,5251.0094,N,00518.8172,E,1,12,0.60,-4,M,46.8,M,,*4B";
const std::string kRmc = "$GPRMC,094737,A,5251.0093,N,00518.8170,E,5.6,230.5,200818,1.4,E,A*1F";
// Position, speed and course are those of kRmc, altitude and satellites those of kGga. The GGA's
// own position is not used: 51.0093 minutes make 52.850155 degrees, and the GGA's 51.0094 would be
// off by more than ExpectFix allows.
const Fix kRecordedFix{true, Dm(52, 51.0093), Dm(5, 18.8170), -4, 5.6, 230.5, 12};

// An RMC gives a fix even when it is invalid; a GGA gives none but leaves its altitude and
// satellites for later ones. Fields that an RMC leaves empty differ: under status V the position
// stays as it was, an empty course keeps the heading, and an empty speed becomes 0. South and west
// are negative, and the limits 90, 180 and 360 are still accepted.
TEST(ReaderTest, RmcGivesTheFixWithTheLastGgaAltitudeAndSatellites) {
  ExpectFixes({
      {"recorded pair", {kGga, kRmc}, kRecordedFix, {1, 1, 0, 0}},
      {"RMC alone",
       {kRmc},
       Fix{true, Dm(52, 51.0093), Dm(5, 18.8170), 0, 5.6, 230.5, 0},
       {1, 0, 0, 0}},
      {"GGA gives no fix", {kGga}, std::nullopt, {0, 1, 0, 0}},
      {"south and west",
       {Sentence("GNRMC,1,A,4134.49795459,S,09345.03431408,W,0.148,124.888,180320,11.5985,E,D")},
       Fix{true, -Dm(41, 34.49795459), -Dm(93, 45.03431408), 0, 0.148, 124.888, 0},
       {1, 0, 0, 0}},
      {"status V is invalid, position kept",
       {kRmc, "$GPRMC,,V,,,,,,,,,,N*53"},
       Fix{false, Dm(52, 51.0093), Dm(5, 18.8170), 0, 0, 230.5, 0},
       {2, 0, 0, 0}},
      {"mode N is invalid",
       {Sentence("GPRMC,1,A,5251.0093,N,00518.8170,E,5.6,230.5,200818,,,N")},
       Fix{false, Dm(52, 51.0093), Dm(5, 18.8170), 0, 5.6, 230.5, 0},
       {1, 0, 0, 0}},
      {"without a mode field (NMEA 2.0)",
       {Sentence("GPRMC,1,A,5251.0093,N,00518.8170,E,5.6,230.5,200818,,")},
       Fix{true, Dm(52, 51.0093), Dm(5, 18.8170), 0, 5.6, 230.5, 0},
       {1, 0, 0, 0}},
      {"empty course keeps the heading, empty speed is 0",
       {kRmc, Sentence("GPRMC,1,A,5251.0000,N,00518.0000,E,,,200818,,,A")},
       Fix{true, Dm(52, 51), Dm(5, 18), 0, 0, 230.5, 0},
       {2, 0, 0, 0}},
      {"course 360 and the poles",
       {Sentence("GPRMC,1,A,9000.000,N,18000.000,W,1,360.0,200818,,,A")},
       Fix{true, 90, -180, 0, 1, 360, 0},
       {1, 0, 0, 0}},
      {"GGA without a fix: 0 satellites, altitude kept",
       {kGga, "$GPGGA,,,,,,0,,,,,,,,*66", kRmc},
       Fix{true, Dm(52, 51.0093), Dm(5, 18.8170), -4, 5.6, 230.5, 0},
       {1, 2, 0, 0}},
      {"other kinds ignored",
       {kGga, "$GPGSV,1,1,00*79", "$PQGSV,2,1,08,02,20,116,,03,,,,05,34,137,,07,06,045,,0,4*52",
        "$GNGNS,191434.96,,,,,NNN,,,,,,*36", kRmc},
       kRecordedFix,
       {1, 1, 3, 0}},
  });
}

TEST(ReaderTest, BadSentencesAreCountedAndChangeNothing) {
  // Each bad line comes between the recorded GGA and RMC: the fix must come out as if
  // it were not there.
  const std::vector<std::string> bad = {
      "$GPRMC,,V,,,,,,,,,,N*54",                                         // wrong checksum
      "$GPGGA,094736,5251.0094,N,00518.8172,E,1,99,0.60,-4,M,46.8,M,,",  // no checksum
      "garbage \x01\xff",
      Sentence("GPRMC,1,X,5251.0093,N,00518.8170,E,5.6,230.5,200818,,,A"),  // status X
      Sentence("GPRMC,1,A,,,,,5.6,230.5,200818,,,A"),  // valid without a position
      Sentence("GPRMC,1,A,5260.0000,N,00518.8170,E,5.6,230.5,200818,,,A"),     // 60 minutes
      Sentence("GPRMC,1,A,9100.0000,N,00518.8170,E,5.6,230.5,200818,,,A"),     // 91 degrees
      Sentence("GPRMC,1,A,5251.0093,X,00518.8170,E,5.6,230.5,200818,,,A"),     // hemisphere
      Sentence("GPRMC,1,A,5251.0093,,00518.8170,E,5.6,230.5,200818,,,A"),      // no hemisphere
      Sentence("GPRMC,1,A,5251.0093,N,,,5.6,230.5,200818,,,A"),                // latitude alone
      Sentence("GPRMC,1,A,-5251.0093,N,00518.8170,E,5.6,230.5,200818,,,A"),    // sign
      Sentence("GPRMC,1,A,5251.0093,N,00518.8170,E,-5.6,230.5,200818,,,A"),    // speed < 0
      Sentence("GPRMC,1,A,5251.0093,N,00518.8170,E,5.6,361,200818,,,A"),       // course
      Sentence("GPRMC,1,A,5251.0093,N,00518.8170,E,5.6.1,230.5,200818,,,A"),   // two points
      Sentence("GPRMC,1,A,5251.0093,N,00518.8170,E,5e1,230.5,200818,,,A"),     // exponent
      Sentence("GPRMC,1,A,5251.0093,N,00518.8170,E,5.6,230.5,200818"),         // too few fields
      Sentence("GPGGA,1,5251.0094,N,00518.8172,E,1,x2,0.60,-4,M,46.8,M,,"),    // satellites
      Sentence("GPGGA,1,5251.0094,N,00518.8172,E,Q,12,0.60,-4,M,46.8,M,,"),    // quality
      Sentence("GPGGA,1,5251.0094,N,00518.8172,E,1,12,0.60,-4 m,M,46.8,M,,"),  // altitude
      Sentence("GPGGA,1,5251.0094,N,00518.8172,E,1,12,0.60"),                  // too few fields
  };
  std::vector<FixRow> rows;
  for (const std::string& line : bad) {
    // The row is named by the sentence itself; the pointer stays good because `bad` outlives the
    // rows and does not change. A refused sentence counts as bad only, not also as RMC, GGA or
    // other, hence one of each recorded kind and one bad.
    rows.push_back({line.c_str(), {kGga, line, kRmc}, kRecordedFix, {1, 1, 0, 1}});
  }
  ExpectFixes(rows);
}

TEST(ReadRecordingTest, LinesCommentsAndLineEnds) {
  Counts counts;
  // The text mixes CR LF, a lone LF and a lone CR as line ends and has none after its last
  // sentence. Comments and empty lines must not show up in the counts.
  const std::vector<Fix> fixes =
      ReadRecording("# Name: test\r\n#\n" + kGga + "\r\n\r\n" + kRmc + "\n" +
                        "$GPRMC,,V,,,,,,,,,,N*53\r" + "$GPRMC,,V,,,,,,,,,,N*00" + "\r\n" + kRmc,
                    &counts);
  ASSERT_EQ(fixes.size(), 3u);
  ExpectFix(fixes[0], kRecordedFix, "first");
  EXPECT_FALSE(fixes[1].valid);
  // Altitude and satellites still come from the one GGA near the top: neither the invalid RMC nor
  // the bad line resets them.
  ExpectFix(fixes[2], kRecordedFix, "after the bad line");
  EXPECT_EQ(counts, (Counts{3, 1, 0, 1}));
  EXPECT_TRUE(ReadRecording("").empty());
}

// ---- The real recordings (see ../shared/data/nmea/README.md) ----

std::string ReadHostFile(const std::string& path) {
  // Binary mode keeps the recorded line ends as they are. A file that cannot be opened gives an
  // empty string, which the callers' ASSERT_FALSE checks turn into a failure.
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(ReadRecordingTest, RealReceivers) {
  if (std::string(KESTAVO_SHARED_DIR).empty()) {
    GTEST_SKIP() << "no shared folder (KESTAVO_SHARED_DIR is empty): no recordings";
  }
  struct Row {
    const char* file;
    Counts counts;  // rmc, gga, other, bad
    std::size_t valid;
    double max_speed;
  };
  // RMC, valid fixes and maximum speed as the recordings' README gives them; GGA and
  // other sentences counted in the files.
  const Row rows[] = {
      {"bundg_zeus_9.log", {146, 138, 4715, 0}, 146, 6.7},
      {"nmea-rtk.log", {122, 122, 0, 0}, 122, 3.252},
      {"bt451.log", {17, 17, 110, 0}, 13, 32.273},
      {"quectel-eg25-g.log", {60, 60, 741, 0}, 23, 6.5},
      {"telit-he910.log", {224, 224, 1110, 0}, 187, 0.30},
  };
  for (const Row& row : rows) {
    const std::string text =
        ReadHostFile(std::string(KESTAVO_SHARED_DIR) + "/data/nmea/" + row.file);
    ASSERT_FALSE(text.empty()) << row.file;
    Counts counts;
    const std::vector<Fix> fixes = ReadRecording(text, &counts);
    EXPECT_EQ(counts, row.counts) << row.file;
    // Each RMC counted gives a fix, valid or not: bt451.log has 17 fixes, of which 13 are valid.
    EXPECT_EQ(fixes.size(), row.counts.rmc) << row.file;
    std::size_t valid = 0;
    double max_speed = 0;
    for (const Fix& fix : fixes) {
      if (!fix.valid) continue;
      ++valid;
      max_speed = std::max(max_speed, fix.speed);
      EXPECT_LE(std::fabs(fix.Lat), 90.0) << row.file;
      EXPECT_LE(std::fabs(fix.Lon), 180.0) << row.file;
      EXPECT_GE(fix.Hdg, 0.0) << row.file;
      EXPECT_LE(fix.Hdg, 360.0) << row.file;
    }
    EXPECT_EQ(valid, row.valid) << row.file;
    // The maximum is one of the parsed speeds, not a computed value, so it needs no wider
    // tolerance.
    EXPECT_DOUBLE_EQ(max_speed, row.max_speed) << row.file;
  }
}

TEST(ReadRecordingTest, RealReceiverPositionsAndHeights) {
  if (std::string(KESTAVO_SHARED_DIR).empty()) {
    GTEST_SKIP() << "no shared folder (KESTAVO_SHARED_DIR is empty): no recordings";
  }
  const std::string folder = std::string(KESTAVO_SHARED_DIR) + "/data/nmea/";
  // The boat on the IJsselmeer: its first fix, with the GGA sent before it.
  const std::vector<Fix> boat = ReadRecording(ReadHostFile(folder + "bundg_zeus_9.log"));
  ASSERT_FALSE(boat.empty());
  ExpectFix(boat.front(), kRecordedFix, "bundg_zeus_9.log");
  // The RTK receiver in Iowa: west, 278 m up, and turning through north.
  const std::vector<Fix> rtk = ReadRecording(ReadHostFile(folder + "nmea-rtk.log"));
  ASSERT_FALSE(rtk.empty());
  EXPECT_NEAR(rtk.front().Lat, Dm(41, 34.49795459), 1e-9);
  EXPECT_NEAR(rtk.front().Lon, -Dm(93, 45.03431408), 1e-9);
  EXPECT_DOUBLE_EQ(rtk.front().Alt, 278.161);
  EXPECT_EQ(rtk.front().Sats, 10);
  // With a predicate, adjacent_find returns the first neighbouring pair that satisfies it, here a
  // heading such as 5 followed by 355, or end() when there is none.
  const auto north = std::adjacent_find(
      rtk.begin(), rtk.end(), [](const Fix& a, const Fix& b) { return a.Hdg < 90 && b.Hdg > 270; });
  EXPECT_NE(north, rtk.end()) << "a turn from east of north to west of it";
}

}  // namespace
}  // namespace kestavo::nmea

namespace kestavo::nmea {
namespace {

TEST(FormatSentencesTest, ReadsBackAsTheSameFix) {
  struct Row {
    const char* name;
    Fix fix;
    // Milliseconds: 12 * 3600000 + 61500 is 12:01:01.5, and 25 * 3600000 is one hour into the next
    // day. The time is not compared after reading back.
    std::int64_t at_ms;
  };
  // In the last row the minutes are 59.9999994. Rounded to five decimals or fewer they would be
  // written as 60, which Reader refuses, so the degree has to go up instead. The result, 48, is
  // 1e-8 off and within the tolerance of 1e-7.
  const Row rows[] = {
      {"north-east", {true, 48.137154, 11.576124, 519.5, 27.3, 359.9, 9}, 12 * 3600000 + 61500},
      {"south-west", {true, -33.8568, -151.2153, -3.5, 0, 0, 4}, 0},
      {"no fix", {false, 52.5, 13.4, 40, 0, 0, 0}, 23 * 3600000 + 59 * 60000 + 59990},
      {"next day wraps", {true, 0.5, 0.25, 0, 130.5, 90, 12}, 25 * 3600000},
      {"minutes round up to the next degree", {true, 47.99999999, 8.99999999, 0, 1, 1, 5}, 1000},
  };
  for (const Row& row : rows) {
    const std::string text = FormatSentences(row.fix, row.at_ms);
    Counts counts;
    const std::vector<Fix> fixes = ReadRecording(text, &counts);
    ASSERT_EQ(fixes.size(), 1u) << row.name << "\n" << text;
    EXPECT_EQ(counts.bad, 0u) << row.name;
    EXPECT_EQ(counts.gga, 1u) << row.name;
    const Fix& back = fixes[0];
    EXPECT_EQ(back.valid, row.fix.valid) << row.name;
    // This holds for the row without a fix too. ReadRecording gets nothing but this text, so the
    // position must be written even then.
    EXPECT_NEAR(back.Lat, row.fix.Lat, 1e-7) << row.name;
    EXPECT_NEAR(back.Lon, row.fix.Lon, 1e-7) << row.name;
    // Half a unit of the first decimal, the most that rounding to one decimal can change.
    EXPECT_NEAR(back.speed, row.fix.speed, 0.05) << row.name;
    // Without a fix, only validity, position and speed have to survive; heading, altitude and
    // satellites are left open.
    if (row.fix.valid) {
      EXPECT_NEAR(back.Hdg, row.fix.Hdg, 0.05) << row.name;
      EXPECT_NEAR(back.Alt, row.fix.Alt, 0.05) << row.name;
      EXPECT_EQ(back.Sats, row.fix.Sats) << row.name;
    }
  }
}

}  // namespace
}  // namespace kestavo::nmea
