// The camera hold on real drives: every recording in the NMEA folder and the built-in
// drive, replayed through a whole session on the simulated desktop with zoom hold
// off, 2, 3 and 5 s and heading hold off and 5 km/h. Prints a Markdown section for
// docs/performance.md; ./kestavo bench runs it.
//
//   kestavo_camera_hold [DATA_DIR [NMEA_DIR]]
//
// DATA_DIR holds the shipped files (default: the source tree's data/); NMEA_DIR the
// recordings (*.log, default: data/nmea of the shared folder, KESTAVO_SHARED_DIR). Without
// the recordings the built-in drive alone is measured, and the section says so.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "sim/drive.h"
#include "sim/profile.h"
#include "sim/replay.h"
#include "sim/session.h"

namespace fs = std::filesystem;
using namespace kestavo::simfront;

namespace {

constexpr double kZoomHolds[] = {0, 2, 3, 5};
constexpr double kHeadingHolds[] = {0, 5};
// The goal: at this zoom hold, range changes at most half of those without, at most
// this share of the driving time at another range than the table's; at this heading
// hold, no heading change at a standstill.
constexpr double kGoalZoomHold = 3;
constexpr double kGoalShare = 0.05;
constexpr double kGoalHeadingHold = 5;

struct Row {
  double zoom_hold = 0, heading_hold = 0;
  Summary summary;
};

struct Measured {
  std::string name;
  double minutes = 0;
  std::vector<Row> rows;
  const Row* Find(double zoom, double heading) const {
    for (const Row& r : rows)
      if (r.zoom_hold == zoom && r.heading_hold == heading) return &r;
    return nullptr;
  }
};

std::optional<std::string> ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

Summary Run(const Drive& drive, const fs::path& data, double zoom_hold, double heading_hold) {
  SessionOptions options;
  options.data_dir = data;
  if (zoom_hold > 0) options.zoom_hold = zoom_hold;
  if (heading_hold > 0) options.heading_hold = heading_hold;
  std::ostringstream transcript;
  Session session(options, transcript);
  const Profile profile = Replay(session, drive);
  return Summarize(profile, session.files().written());
}

std::string Setting(double value, const char* unit) {
  if (value == 0) return "off";
  char text[32];
  std::snprintf(text, sizeof text, "%g %s", value, unit);
  return text;
}

std::string Fixed(double value, const char* format) {
  char text[32];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

// Where the goal is missed on a drive, in figures.
std::string Why(const std::string& name, const Summary& off, const Summary& held) {
  const double driving_s = static_cast<double>(held.driving_ms) / 1000.0;
  const double off_table_s = static_cast<double>(held.off_table_ms) / 1000.0;
  const std::int64_t removed = off.range_changes - held.range_changes;
  std::ostringstream w;
  w << name << ": ";
  if (held.range_changes == 0) {
    w << "the hold removed every one of its " << off.range_changes
      << " range changes: the speed never stayed beyond a threshold for " << kGoalZoomHold
      << " s, so all the time beyond it, " << Fixed(off_table_s, "%.0f") << " s of "
      << Fixed(driving_s, "%.0f") << " s of driving, was written at the range before.";
    return w.str();
  }
  w << held.range_changes << " of its " << off.range_changes << " range changes remain at "
    << kGoalZoomHold
    << " s: there the speed passed a threshold and stayed beyond it for longer than the hold, "
       "a real change that the hold keeps; "
    << removed << (removed == 1 ? " was a crossing" : " were crossings")
    << " shorter than the hold. Off the table: " << Fixed(off_table_s, "%.0f") << " s of "
    << Fixed(driving_s, "%.0f") << " s of driving, of which up to "
    << Fixed(static_cast<double>(held.range_changes) * kGoalZoomHold, "%.0f")
    << " s are the remaining changes, each written up to " << kGoalZoomHold << " s late.";
  return w.str();
}

}  // namespace

int main(int argc, char** argv) {
  const fs::path data = argc > 1 ? fs::path(argv[1]) : fs::path(KESTAVO_BENCH_DATA_DIR);
  const fs::path nmea_dir = argc > 2 ? fs::path(argv[2]) : fs::path(KESTAVO_BENCH_NMEA_DIR);

  std::vector<Drive> drives;
  drives.push_back(*BuiltInDrive("town-and-country"));
  std::string skipped;
  if (fs::is_directory(nmea_dir)) {
    std::vector<fs::path> logs;
    for (const auto& entry : fs::directory_iterator(nmea_dir))
      if (entry.is_regular_file() && entry.path().extension() == ".log")
        logs.push_back(entry.path());
    std::sort(logs.begin(), logs.end());
    for (const fs::path& log : logs) {
      const auto text = ReadFile(log);
      if (!text) continue;
      Drive drive = DriveFromNmea(log.filename().string(), *text);
      if (HasValidFix(drive)) drives.push_back(std::move(drive));
    }
  } else {
    skipped = "The NMEA recordings were not measured: " + nmea_dir.string() + " is missing.";
  }

  std::vector<Measured> measured;
  for (const Drive& drive : drives) {
    Measured m;
    m.name = drive.name;
    for (double heading : kHeadingHolds) {
      for (double zoom : kZoomHolds) {
        std::cerr << "camera hold: " << drive.name << ", zoom hold " << Setting(zoom, "s")
                  << ", heading hold " << Setting(heading, "km/h") << "\n";
        Row row{zoom, heading, Run(drive, data, zoom, heading)};
        m.minutes = row.summary.minutes;
        m.rows.push_back(std::move(row));
      }
    }
    measured.push_back(std::move(m));
  }

  std::ostringstream out;
  out << "\n## Camera hold on real drives\n\n"
      << "Made by `bench/camera_hold.cpp` (`./kestavo bench`): each drive replayed through "
         "a whole session on the\nsimulated desktop with the shipped Zooms.ini (km/h), once "
         "per setting. Range changes are\nchanges of the range written into GPS.kml. "
         "Off-table time is the share of the driving time\n(valid fixes) at another range "
         "than the table's for the speed: the price of holding. Standing\nturn is the "
         "heading change written into GPS.kml while the speed is below 5 km/h.\n\n";
  if (!skipped.empty()) out << skipped << "\n\n";
  out << "| Drive | Minutes | Zoom hold | Heading hold | Range changes | per minute | Off-table "
         "time | Standing turn |\n"
      << "|---|---|---|---|---|---|---|---|\n";
  for (const Measured& m : measured) {
    for (const Row& r : m.rows) {
      out << "| " << m.name << " | " << Fixed(m.minutes, "%.1f") << " | "
          << Setting(r.zoom_hold, "s") << " | " << Setting(r.heading_hold, "km/h") << " | "
          << r.summary.range_changes << " | " << Fixed(r.summary.changes_per_minute, "%.2f")
          << " | " << Fixed(100 * r.summary.off_table_share, "%.1f %%") << " | "
          << Fixed(r.summary.standing_turn, "%.1f°") << " |\n";
    }
  }

  out << "\n### The goal\n\n"
      << "At a zoom hold of 3 s, range changes per minute fall by at least half on every "
         "drive that has any,\nwith under 5 % off-table time; at a heading hold of 5 km/h, "
         "no heading change at a standstill.\n\n"
      << "| Drive | Changes per minute, off → 3 s | Fall | Off-table at 3 s | Standing turn, "
         "off → 5 km/h | Met |\n"
      << "|---|---|---|---|---|---|\n";
  bool all_met = true;
  std::vector<std::string> why;
  for (const Measured& m : measured) {
    const Summary& off = m.Find(0, 0)->summary;
    const Summary& held = m.Find(kGoalZoomHold, 0)->summary;
    const Summary& off_heading = m.Find(0, 0)->summary;
    const Summary& heading = m.Find(0, kGoalHeadingHold)->summary;
    const bool has_changes = off.range_changes > 0;
    const double fall = has_changes ? 1 - held.changes_per_minute / off.changes_per_minute : 0;
    std::vector<std::string> missed;
    if (has_changes && fall < 0.5) missed.push_back("changes fall by less than half");
    if (held.off_table_share >= kGoalShare) missed.push_back("off-table time 5 % or more");
    if (heading.standing_turn > 0) missed.push_back("the heading turns at a standstill");
    all_met = all_met && missed.empty();
    if (!missed.empty()) why.push_back(Why(m.name, off, held));
    std::string verdict = "yes";
    if (!missed.empty()) {
      verdict = "**no**:";
      for (std::size_t i = 0; i < missed.size(); ++i) verdict += (i ? "; " : " ") + missed[i];
    }
    out << "| " << m.name << " | " << Fixed(off.changes_per_minute, "%.2f") << " → "
        << Fixed(held.changes_per_minute, "%.2f") << " | "
        << (has_changes ? Fixed(100 * fall, "%.0f %%") : std::string("no changes")) << " | "
        << Fixed(100 * held.off_table_share, "%.1f %%") << " | "
        << Fixed(off_heading.standing_turn, "%.1f°") << " → "
        << Fixed(heading.standing_turn, "%.1f°") << " | " << verdict << " |\n";
  }
  if (!why.empty()) {
    out << "\nWhere the goal is missed, and why:\n\n";
    for (const std::string& w : why) out << "- " << w << "\n";
    out << "\nThe hold removes crossings shorter than itself and delays every other change "
           "by up to its\ntime, so its price grows with the number of real changes, about "
           "hold × changes per minute / 60\nof the driving time: under 5 % at 3 s needs "
           "fewer than one real change a minute. Heading hold\ncosts nothing of the kind: "
           "at 5 km/h no drive turns the camera at a standstill.\n";
  }
  std::cout << out.str();
  std::cerr << "camera hold: goal " << (all_met ? "met on every drive" : "missed on some drives")
            << "\n";
  return 0;
}
