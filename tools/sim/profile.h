// What a replay saw, once per fix, and the figures a user tuning a zoom table reads.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace kestavo::simfront {

struct ProfileSample {
  std::int64_t at_ms = 0;   // when the fix was given, from the drive's start
  std::int64_t duration_ms = 1000;  // how long it stood, to the next fix
  double speed = 0;         // of the fix, in the front end's unit (Profile::unit)
  bool valid = false;       // of the fix
  std::int32_t range = 0;   // in the GPS file after the fix's interval; 0 before any
  std::int32_t table_range = 0;  // the zoom table's range for the fix's speed
  double heading = 0;       // in the GPS file after the fix's interval
  int darkness = 0;
  double lat = 0, lon = 0;
};

struct Profile {
  std::vector<ProfileSample> samples;
  std::string unit = "km/h";  // of the speeds and the zoom table's thresholds: or "mph"
  bool held = false;          // a camera hold was on: the summary and picture show its price
};

// Below this speed (km/h) the car counts as standing for the heading figures.
inline constexpr double kStandingKmh = 5;
// A hunt: a written range that stood for less than this before the range before it
// came back (A, B, A), what a driver sees as the map pumping in and out.
inline constexpr std::int64_t kHuntMs = 10000;

struct Summary {
  std::int64_t fixes = 0;
  std::int64_t valid_fixes = 0;
  double minutes = 0;                               // the samples' durations
  std::int64_t range_changes = 0;                   // between consecutive written ranges
  double changes_per_minute = 0;
  std::int64_t hunts = 0;                           // under kHuntMs, counted at the return
  std::map<std::int32_t, std::int64_t> ms_at_range;  // written ranges only (not 0)
  std::map<std::string, std::int64_t> files_written;  // by file name, lower case
  // The price and the gain of a camera hold. Driving time: valid fixes with a range
  // written. Off-table: of it, the time at another range than the table's for the
  // speed, split into closer (a smaller range: the driver sees less road ahead than
  // the table wants, the costly side) and farther. Standing turn: the heading change
  // written, in degrees (the short way round), from each fix to the next one below
  // kStandingKmh.
  std::int64_t driving_ms = 0;
  std::int64_t off_table_ms = 0;
  std::int64_t closer_ms = 0;
  std::int64_t farther_ms = 0;
  double off_table_share = 0;  // off_table_ms / driving_ms, 0 without driving
  double closer_share = 0;     // closer_ms / driving_ms
  double farther_share = 0;    // farther_ms / driving_ms
  double standing_turn = 0;
  bool held = false;           // Profile::held: FormatSummary shows these figures
};

// The figures of a profile. A sample whose range is 0 (no GPS file yet) counts as a
// fix but not toward ranges or changes; a change is a written range that differs from
// the written range before it. A stretch of one written range lasts the durations of
// its samples, with or without a fix (the file keeps its range meanwhile).
Summary Summarize(const Profile& profile, const std::map<std::string, std::int64_t>& files);

// The summary as text lines.
std::string FormatSummary(const Summary& summary);

}  // namespace kestavo::simfront
