// The zoom table: the speed thresholds and camera ranges read from a zoom file
// ("Zooms.ini", "RoadZooms.ini" or a file a skin names), and the range it gives for a
// speed.
//
// A zoom file is ANSI text. Its lines end in CR LF; a lone LF or a lone CR also ends a
// line, so files saved by other editors read line by line too. Line kinds:
//   "/" as the very first character   a comment (" /30=600" is a data line)
//   no "=" anywhere (an empty line)   skipped
//   anything else                     a data line: the text before the first "="
//                                     is the threshold, the text up to the second
//                                     "=" (or the end) the range; the rest is ignored
// Both texts are read by SettingsNumber and rounded half to even. A value that does
// not fit in 32 bits leaves its cell as it was: 0, except the range of row 0, which
// keeps the default 300. Rows keep the file's order; nothing is sorted or merged.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/context.h"
#include "core/shared_state.h"

namespace kestavo::camera {

inline constexpr double kKmhPerKnot = 1.852;
inline constexpr double kMphPerKnot = 1.150779;

// A speed in knots in the user's unit: km/h with MetricUnits, else mph; not rounded.
double SpeedInUnit(const SharedState& state, double speed_knots);

// The range for a speed in knots: the speed in the user's unit, then the range of
// the last row after row 0 whose threshold is at or below it, else row 0's range; 0
// for an empty table. Changes nothing, never raises.
std::int32_t ZoomRangeForSpeed(const SharedState& state, double speed_knots);
// The row whose range ZoomRangeForSpeed gives; -1 for an empty table.
std::int32_t ZoomRowForSpeed(const SharedState& state, double speed_knots);

// The table when the file is missing or holds no data line: threshold 0, range 300.
inline constexpr ZoomRow kDefaultZoomRow = {0, 300};

// The rows of a zoom file's content: one per data line, or the default row alone when
// there is none. Never empty. Linear in the length of `content`, whatever its lines;
// never raises except std::bad_alloc.
std::vector<ZoomRow> ParseZoomTable(std::string_view content);

// Replaces ctx.state.ZoomTable by the table of `file_name` (a name, not a path) in the
// extension folder. The previous table is discarded first, in every case. A missing
// file, a hidden or system file, a folder, or a file that cannot be read leaves the
// default row; a file that is not there (or hidden) also writes one log line naming
// it. A zoom hold forgets what it held. Never raises.
void LoadZoomTable(Context& ctx, const std::string& file_name);

}  // namespace kestavo::camera
