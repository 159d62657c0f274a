/*
 * Condenses a replay's samples into figures and lays them out as text. Summarize goes through the
 * samples once, in order, remembering the last written sample and range between steps, and then
 * derives rates and shares from its sums. FormatSummary works from the finished Summary alone and
 * adds up only the total behind the time-at-range percentages.
 */
#include "sim/profile.h"

#include <cmath>
#include <cstdio>
#include <sstream>

#include "camera/zoom_table.h"

namespace kestavo::simfront {

Summary Summarize(const Profile& profile, const std::map<std::string, std::int64_t>& files) {
  Summary s;
  s.files_written = files;
  std::int32_t previous = 0;
  std::int64_t total_ms = 0;
  // Speeds come in the profile's unit while kStandingKmh is in km/h: with "mph", a speed of 4
  // becomes about 6.4 and is not standing.
  const double to_kmh = profile.unit == "mph" ? camera::kKmhPerKnot / camera::kMphPerKnot : 1.0;
  const ProfileSample* last_written = nullptr;
  // The stretch of one written range before the present one, and the present one.
  std::int32_t before = 0;
  std::int64_t present_ms = 0;
  for (const ProfileSample& sample : profile.samples) {
    if (sample.range != 0) {
      // remainder brings the difference into -180 to 180, so going from 350 to 10 adds 20 degrees,
      // not 340. The first written sample has nothing to be compared with. Samples without a valid
      // fix count here too.
      if (last_written && sample.speed * to_kmh < kStandingKmh)
        s.standing_turn += std::fabs(std::remainder(sample.heading - last_written->heading, 360.0));
      last_written = &sample;
      if (sample.valid) {
        s.driving_ms += sample.duration_ms;
        if (sample.range != sample.table_range) s.off_table_ms += sample.duration_ms;
        if (sample.range < sample.table_range) s.closer_ms += sample.duration_ms;
        if (sample.range > sample.table_range) s.farther_ms += sample.duration_ms;
      }
    }
    ++s.fixes;
    total_ms += sample.duration_ms;
    if (sample.valid) ++s.valid_fixes;
    // Leaves previous and present_ms alone, so a sample without a range neither ends a stretch nor
    // lengthens it.
    if (sample.range == 0) continue;
    s.ms_at_range[sample.range] += sample.duration_ms;
    if (previous != 0 && sample.range != previous) {
      ++s.range_changes;
      // With 500 m, then 1000 m for 4 s, then 500 m again, before is 500 and present_ms 4000 at
      // the return: one hunt. At the first change before is still 0, which no sample here can
      // equal.
      if (sample.range == before && present_ms < kHuntMs) ++s.hunts;
      before = previous;
      present_ms = 0;
    }
    present_ms += sample.duration_ms;
    previous = sample.range;
  }
  s.minutes = static_cast<double>(total_ms) / 60000.0;
  s.changes_per_minute = s.minutes > 0 ? static_cast<double>(s.range_changes) / s.minutes : 0;
  // Gives 0 instead of dividing by zero when no valid fix had a range written.
  auto share = [&](std::int64_t ms) {
    return s.driving_ms > 0 ? static_cast<double>(ms) / static_cast<double>(s.driving_ms) : 0.0;
  };
  s.off_table_share = share(s.off_table_ms);
  s.closer_share = share(s.closer_ms);
  s.farther_share = share(s.farther_ms);
  s.held = profile.held;
  return s;
}

std::string FormatSummary(const Summary& s) {
  std::ostringstream out;
  char line[160];
  std::snprintf(line, sizeof line, "fixes          %lld (%lld valid), %.1f minutes\n",
                static_cast<long long>(s.fixes), static_cast<long long>(s.valid_fixes),
                s.minutes);
  out << line;
  out << "files written ";
  for (const auto& [name, count] : s.files_written) out << " " << name << " " << count;
  out << "\n";
  std::snprintf(line, sizeof line, "range changes  %lld, %.2f per minute\n",
                static_cast<long long>(s.range_changes), s.changes_per_minute);
  out << line;
  std::snprintf(line, sizeof line,
                "hunts          %lld (a range held under %lld s, then back to the one before)\n",
                static_cast<long long>(s.hunts), static_cast<long long>(kHuntMs / 1000));
  out << line;
  // The percentages are of the time with a range written, which is less than the minutes above if
  // samples had range 0.
  std::int64_t total = 0;
  for (const auto& [range, ms] : s.ms_at_range) total += ms;
  out << "time at range\n";
  for (const auto& [range, ms] : s.ms_at_range) {
    std::snprintf(line, sizeof line, "  %6d m  %4lld:%02lld  %5.1f %%\n", range,
                  static_cast<long long>(ms / 60000), static_cast<long long>(ms / 1000 % 60),
                  total > 0 ? 100.0 * static_cast<double>(ms) / static_cast<double>(total) : 0.0);
    out << line;
  }
  if (s.held) {
    std::snprintf(line, sizeof line,
                  "off the table  %.1f %% of the driving time closer than the table's range, "
                  "%.1f %% farther\n",
                  100.0 * s.closer_share, 100.0 * s.farther_share);
    out << line;
    std::snprintf(line, sizeof line,
                  "held           %.1f %% of the driving time at another range than the "
                  "table's\n",
                  100.0 * s.off_table_share);
    out << line;
    std::snprintf(line, sizeof line, "standing turn  %.1f degrees written below %.0f km/h\n",
                  s.standing_turn, kStandingKmh);
    out << line;
  }
  return out.str();
}

}  // namespace kestavo::simfront
