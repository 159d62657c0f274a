// The recorded car drives of ../shared/data/drives and the built-in drive, replayed
// through a whole session: every line of a recording accounted for, no error, and
// the recommended camera setting (data/Kestavo.ini.example) meeting its targets:
// hunts at most 15 % of those without a hold, at most 6 % of the driving time closer
// than the table's range, and no heading change at a standstill.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "camera/camera_settings.h"
#include "sim/drive.h"
#include "sim/profile.h"
#include "sim/replay.h"
#include "sim/session.h"

namespace kestavo::simfront {
namespace {

namespace fs = std::filesystem;

constexpr double kMaxHuntShare = 0.15;
constexpr double kMaxCloserShare = 0.06;

// The drives that the shared folder's README lists.
const char* const kRecordedDrives[] = {"genivi-munich", "genivi-geko-regensburg",
                                       "nmeaparser-reno-tahoe"};

std::string ReadWhole(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

fs::path DrivesFolder() { return fs::path(KESTAVO_SHARED_DIR) / "data" / "drives"; }

// Why the recordings cannot be read here, or "" when they can.
std::string WhyNoDrives() {
  if (std::string(KESTAVO_SHARED_DIR).empty())
    return "no shared folder (KESTAVO_SHARED_DIR is empty): recorded drives not replayed";
  if (!fs::is_directory(DrivesFolder()))
    return "no " + DrivesFolder().string() + ": recorded drives not replayed";
  return "";
}

// The lines a reader must account for, counted apart from it: every line that is
// neither empty nor a "#" comment, with CR LF, LF or CR ends.
std::size_t CountLines(const std::string& text) {
  std::size_t count = 0, pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find_first_of("\r\n", pos);
    if (end == std::string::npos) end = text.size();
    if (end > pos && text[pos] != '#') ++count;
    pos = end + (end + 1 < text.size() && text[end] == '\r' && text[end + 1] == '\n' ? 2 : 1);
  }
  return count;
}

// A whole session with the setting; `off` gets the figures without a hold, from the
// same replay: what Kestavo writes without one is the zoom table's range for each
// valid fix, and the range written before for a fix that is not valid.
Summary Replayed(const Drive& drive, const camera::CameraSettings& setting, Summary& off) {
  SessionOptions options;
  options.data_dir = KESTAVO_SOURCE_DIR "/data";
  options.zoom_out_hold = setting.zoom_out_hold;
  options.zoom_in_hold = setting.zoom_in_hold;
  options.heading_hold = setting.heading_hold;
  Profile profile;
  const Summary held = ReplaySummary(drive, options, &profile);
  Profile table = profile;
  table.held = false;
  std::int32_t written = 0;
  for (ProfileSample& sample : table.samples) {
    if (sample.valid) written = sample.table_range;
    sample.range = written;
  }
  off = Summarize(table, {});
  return held;
}

camera::CameraSettings Recommended() {
  const camera::CameraSettings settings = camera::ParseCameraSettings(
      ReadWhole(fs::path(KESTAVO_SOURCE_DIR) / "data" / "Kestavo.ini.example"));
  EXPECT_TRUE(settings.problems.empty());
  EXPECT_GT(settings.zoom_out_hold + settings.zoom_in_hold, 0) << "the example holds the zoom";
  EXPECT_GT(settings.heading_hold, 0) << "the example holds the heading";
  return settings;
}

void ExpectTargetsMet(const Drive& drive) {
  Summary off;
  const Summary held = Replayed(drive, Recommended(), off);
  EXPECT_GT(off.hunts, 0) << drive.name << ": the drive hunts without a hold";
  EXPECT_LE(static_cast<double>(held.hunts), kMaxHuntShare * static_cast<double>(off.hunts))
      << drive.name << ": hunts " << off.hunts << " without a hold";
  EXPECT_LE(held.closer_share, kMaxCloserShare) << drive.name;
  EXPECT_EQ(held.standing_turn, 0) << drive.name;
}

TEST(RecordedDrivesTest, TheFolderHoldsTheDrivesTested) {
  const std::string why = WhyNoDrives();
  if (!why.empty()) GTEST_SKIP() << why;
  std::set<std::string> found, tested(std::begin(kRecordedDrives), std::end(kRecordedDrives));
  for (const auto& entry : fs::directory_iterator(DrivesFolder()))
    if (entry.path().extension() == ".nmea") found.insert(entry.path().stem().string());
  EXPECT_EQ(found, tested) << "a drive added to the folder needs its row here";
}

class RecordedDriveTest : public ::testing::TestWithParam<const char*> {};

TEST_P(RecordedDriveTest, EveryLineAccountedForAndTheTargetsMet) {
  const std::string why = WhyNoDrives();
  if (!why.empty()) GTEST_SKIP() << why;
  const fs::path path = DrivesFolder() / (std::string(GetParam()) + ".nmea");
  ASSERT_TRUE(fs::is_regular_file(path)) << path;
  const std::string text = ReadWhole(path);
  NmeaLines lines;
  const Drive drive = DriveFromNmea(GetParam(), text, nullptr, &lines);
  ASSERT_TRUE(HasValidFix(drive));
  EXPECT_EQ(lines.lines, CountLines(text)) << Describe(lines);
  EXPECT_EQ(lines.counts.rmc + lines.counts.gga + lines.counts.other + lines.counts.bad,
            lines.lines)
      << Describe(lines);
  EXPECT_EQ(lines.bad_checksum + lines.not_a_sentence + lines.unreadable, lines.counts.bad)
      << Describe(lines);
  EXPECT_EQ(drive.fixes.size(), lines.counts.rmc) << Describe(lines);
  const auto earlier = [](const DriveFix& a, const DriveFix& b) { return a.at_ms < b.at_ms; };
  EXPECT_TRUE(std::is_sorted(drive.fixes.begin(), drive.fixes.end(), earlier))
      << "the clock never steps back, also where the recording's time does";
  ExpectTargetsMet(drive);
}

INSTANTIATE_TEST_SUITE_P(Drives, RecordedDriveTest, ::testing::ValuesIn(kRecordedDrives),
                         [](const auto& info) {
                           std::string name = info.param;
                           std::replace(name.begin(), name.end(), '-', '_');
                           return name;
                         });

TEST(BuiltInDriveTest, TheRecommendedSettingMeetsTheTargets) {
  ExpectTargetsMet(*BuiltInDrive("town-and-country"));
}

}  // namespace
}  // namespace kestavo::simfront
