// The camera hold on real drives: the built-in drive, every recorded car drive in
// SHARED/drives (*.nmea) and every receiver log in SHARED/nmea (*.log), replayed
// through a whole session on the simulated desktop with the camera hold off, at a
// zoom hold of 3 s, at the trial's 2 s out / 10 s in, and at the recommended
// setting of data/Kestavo.ini.example. Prints a Markdown section for
// docs/performance.md; ./kestavo bench runs it.
//
//   kestavo_camera_hold [DATA_DIR [SHARED_DATA_DIR]]
//
// DATA_DIR holds the shipped files (default: the source tree's data/); SHARED_DATA_DIR
// the recordings (default: data/ of the shared folder, KESTAVO_SHARED_DIR). Without them
// the built-in drive alone is measured, and the section says so.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "camera/camera_settings.h"
#include "sim/drive.h"
#include "sim/profile.h"
#include "sim/replay.h"
#include "sim/session.h"

namespace fs = std::filesystem;
using namespace kestavo::simfront;

namespace {

// The targets of the recommended setting on the built-in drive and the recorded car
// drives: hunts at most this share of those without a hold, at most this share of
// the driving time closer than the table's range, and no turn at a standstill.
constexpr double kGoalHunts = 0.15;
constexpr double kGoalCloser = 0.06;

struct Setting {
  const char* name;
  std::optional<double> zoom, out, in, heading;
};

struct Measured {
  std::string name;
  bool car_drive = false;  // the built-in drive or SHARED/drives: the targets apply
  double minutes = 0;
  std::vector<Summary> rows;  // one per setting
};

// Gives nullopt when the file can't be opened, while an empty file gives an empty string. Binary
// mode keeps the recording's line ends as they are.
std::optional<std::string> ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

Summary Run(const Drive& drive, const fs::path& data, const Setting& setting) {
  SessionOptions options;
  options.data_dir = data;
  options.zoom_hold = setting.zoom;
  options.zoom_out_hold = setting.out;
  options.zoom_in_hold = setting.in;
  options.heading_hold = setting.heading;
  return ReplaySummary(drive, options);
}

std::string Fixed(double value, const char* format) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

// The recordings of a folder with the extension given, by name.
std::vector<Drive> Recordings(const fs::path& folder, const std::string& extension) {
  std::vector<fs::path> paths;
  for (const auto& entry : fs::directory_iterator(folder))
    if (entry.is_regular_file() && entry.path().extension() == extension)
      paths.push_back(entry.path());
  std::sort(paths.begin(), paths.end());
  std::vector<Drive> drives;
  for (const fs::path& path : paths) {
    const auto text = ReadFile(path);
    if (!text) continue;
    Drive drive = DriveFromNmea(path.stem().string(), *text);
    if (HasValidFix(drive)) drives.push_back(std::move(drive));
  }
  return drives;
}

}  // namespace

int main(int argc, char** argv) {
  const fs::path data = argc > 1 ? fs::path(argv[1]) : fs::path(KESTAVO_BENCH_DATA_DIR);
  const fs::path shared = argc > 2 ? fs::path(argv[2]) : fs::path(KESTAVO_BENCH_SHARED_DATA_DIR);

  const auto example = ReadFile(data / "Kestavo.ini.example");
  if (!example) {
    std::cerr << "camera hold: no " << (data / "Kestavo.ini.example").string() << "\n";
    return 1;
  }
  const kestavo::camera::CameraSettings recommended =
      kestavo::camera::ParseCameraSettings(*example);
  const Setting settings[] = {
      {"off", {}, {}, {}, {}},
      {"zoom hold 3 s", 3, {}, {}, {}},
      {"out 2 s, in 10 s", {}, 2, 10, {}},
      {"recommended", {}, recommended.zoom_out_hold, recommended.zoom_in_hold,
       recommended.heading_hold},
  };
  constexpr std::size_t kOff = 0, kRecommended = 3;

  std::vector<std::pair<Drive, bool>> drives;
  drives.emplace_back(*BuiltInDrive("town-and-country"), true);
  std::vector<std::string> missing;
  for (const auto& [folder, extension, car] :
       {std::tuple{shared / "drives", std::string(".nmea"), true},
        std::tuple{shared / "nmea", std::string(".log"), false}}) {
    if (!fs::is_directory(folder)) {
      missing.push_back(folder.string());
      continue;
    }
    for (Drive& d : Recordings(folder, extension)) drives.emplace_back(std::move(d), car);
  }

  std::vector<Measured> measured;
  for (const auto& [drive, car] : drives) {
    Measured m;
    m.name = drive.name;
    m.car_drive = car;
    for (const Setting& setting : settings) {
      std::cerr << "camera hold: " << drive.name << ", " << setting.name << "\n";
      m.rows.push_back(Run(drive, data, setting));
      m.minutes = m.rows.back().minutes;
    }
    measured.push_back(std::move(m));
  }

  std::ostringstream out;
  out << "\n## Camera hold on real drives\n\n"
      << "Made by `bench/camera_hold.cpp` (`./kestavo bench`): each drive replayed through a "
         "whole session on the\nsimulated desktop with the shipped Zooms.ini (km/h), once per "
         "setting; the recorded car drives\nof `../shared/data/drives` and the receiver logs of "
         "`../shared/data/nmea`. The figures come from the\nranges written into GPS.kml on the "
         "virtual clock. A hunt is a range held under 10 s before the\nrange it left comes "
         "back (A, B, A): the map pumping in and out. Closer and farther are the\nshares of "
         "the driving time (valid fixes) at a range closer or farther than the table's for "
         "the\nspeed; closer is the costly one, the driver sees less road ahead. Standing "
         "turn is the heading\nchange written into GPS.kml below 5 km/h. The recommended "
         "setting is data/Kestavo.ini.example's:\nZoomOutHold="
      << recommended.zoom_out_hold << ", ZoomInHold=" << recommended.zoom_in_hold
      << ", HeadingHold=" << recommended.heading_hold
      << " (a turn back, in after out or out after in, waits besides\nuntil the range "
         "on show has stood for the longer hold).\n\n";
  for (const std::string& folder : missing)
    out << "Not measured: " << folder << " is missing.\n\n";
  out << "| Drive | Minutes | Setting | Changes per minute | Hunts | Closer | Farther | "
         "Standing turn |\n"
      << "|---|---|---|---|---|---|---|---|\n";
  for (const Measured& m : measured) {
    for (std::size_t i = 0; i < m.rows.size(); ++i) {
      const Summary& r = m.rows[i];
      out << "| " << m.name << " | " << Fixed(m.minutes, "%.1f") << " | " << settings[i].name
          << " | " << Fixed(r.changes_per_minute, "%.2f") << " | " << r.hunts << " | "
          << Fixed(100 * r.closer_share, "%.1f %%") << " | "
          << Fixed(100 * r.farther_share, "%.1f %%") << " | "
          << Fixed(r.standing_turn, "%.1f°") << " |\n";
    }
  }

  out << "\n### The targets\n\n"
      << "With the recommended setting, on the built-in drive and each recorded car drive: "
         "hunts at most\n15 % of those without a hold, at most 6 % of the driving time closer "
         "than the table's range, and\nno heading change at a standstill.\n\n"
      << "| Drive | Hunts, off → recommended | Share | Closer | Standing turn, off → "
         "recommended | Met |\n"
      << "|---|---|---|---|---|---|\n";
  bool all_met = true;
  for (const Measured& m : measured) {
    if (!m.car_drive) continue;
    const Summary& off = m.rows[kOff];
    const Summary& rec = m.rows[kRecommended];
    const double share =
        off.hunts > 0 ? static_cast<double>(rec.hunts) / static_cast<double>(off.hunts) : 0;
    std::vector<std::string> missed;
    if (off.hunts > 0 ? share > kGoalHunts : rec.hunts > 0)
      missed.push_back("hunts above 15 % of those without a hold");
    if (rec.closer_share > kGoalCloser) missed.push_back("closer than the table over 6 %");
    if (rec.standing_turn > 0) missed.push_back("the heading turns at a standstill");
    all_met = all_met && missed.empty();
    std::string verdict = "yes";
    if (!missed.empty()) {
      verdict = "**no**:";
      for (std::size_t i = 0; i < missed.size(); ++i) verdict += (i ? "; " : " ") + missed[i];
    }
    out << "| " << m.name << " | " << off.hunts << " → " << rec.hunts << " | "
        << (off.hunts > 0 ? Fixed(100 * share, "%.0f %%") : std::string("no hunts")) << " | "
        << Fixed(100 * rec.closer_share, "%.1f %%") << " | "
        << Fixed(off.standing_turn, "%.1f°") << " → " << Fixed(rec.standing_turn, "%.1f°")
        << " | " << verdict << " |\n";
  }
  out << "\nThe zoom-out hold is short because a late zoom-out costs road ahead; the zoom-in "
         "hold is long because\na late zoom-in only shows more around the car. The turn-back "
         "rule is what removes the last hunts:\nwithout it a stop of over 10 s zooms in, and "
         "the car moving off soon after zooms out again\nwithin 10 s, a hunt.\n";
  std::cout << out.str();
  std::cerr << "camera hold: targets " << (all_met ? "met on every drive" : "missed on some drives")
            << "\n";
  return 0;
}
