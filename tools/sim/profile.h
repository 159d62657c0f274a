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
  int darkness = 0;
  double lat = 0, lon = 0;
};

struct Profile {
  std::vector<ProfileSample> samples;
  std::string unit = "km/h";  // of the speeds and the zoom table's thresholds: or "mph"
};

struct Summary {
  std::int64_t fixes = 0;
  std::int64_t valid_fixes = 0;
  double minutes = 0;                               // the samples' durations
  std::int64_t range_changes = 0;                   // between consecutive written ranges
  double changes_per_minute = 0;
  std::map<std::int32_t, std::int64_t> ms_at_range;  // written ranges only (not 0)
  std::map<std::string, std::int64_t> files_written;  // by file name, lower case
};

// The figures of a profile. A sample whose range is 0 (no GPS file yet) counts as a
// fix but not toward ranges or changes; a change is a written range that differs from
// the written range before it.
Summary Summarize(const Profile& profile, const std::map<std::string, std::int64_t>& files);

// The summary as text lines.
std::string FormatSummary(const Summary& summary);

}  // namespace kestavo::simfront
