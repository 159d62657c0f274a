// Zoom hold and heading hold: the range and heading that WriteGpsKml writes when the
// camera hold is on (CameraHold in the shared record). Off, they are the zoom table's
// range for the speed and the fix's own heading, exactly as without a hold.
//
// Zoom hold, with a zoom-out hold of O and a zoom-in hold of I seconds, measured on
// the clock (not in ticks):
// - the written range is that of a row of the zoom table (HeldRow); the first write,
//   and the first after a new table, takes the table's row for the speed at once; a
//   hold turned on (or set anew) while Kestavo writes starts from the row written
//   last, and every waiting starts from the setting;
// - the held row moves to another row k only once the table's row for the speed has
//   stayed at k or beyond it (seen from the held row) for the hold of k's direction:
//   O when k's range is farther than the held one's, I when it is closer, the shorter
//   of the two when it is the same. When several rows qualify it moves to the
//   farthest of them in the table, the one that held. For a table with rising
//   thresholds and ranges this is: a wider range needs the speed at or above the new
//   threshold for O, a closer range needs it below the old threshold for I;
// - a turn back, a move the other way than the last move (a zoom-in after a
//   zoom-out, or a zoom-out after a zoom-in), waits besides until the held row has
//   stood for the longer of O and I: with a short O and a long I, moving off after a
//   stop does not undo the zoom-in of the stop at once. With O equal to I this adds
//   nothing, as a row on the other side waits its hold from the move anyway;
// - the GPS file's writes drive the hold; the mode file shows the range held;
// - a lost fix keeps the range held and restarts the waiting: time without a fix
//   counts for no row.
// Heading hold, with a speed V in the user's unit (km/h with MetricUnits, else mph):
// below V the heading written is the last one taken at or above V (or, before the car
// has reached V, the first one written), so the camera does not spin at a standstill;
// at V and above the fix's heading is written and taken.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/shared_state.h"
#include "platform/clock.h"

namespace kestavo::camera {

inline constexpr double kMaxZoomHoldSeconds = 3600;
inline constexpr double kMaxHeadingHoldSpeed = 1000;

// Whether the zoom hold is on: either direction's hold above 0.
bool ZoomHoldOn(const CameraHold& hold);

// Puts a setting in force. New zoom hold times keep the row held (or, with the hold
// off until now, the row written last) and restart every waiting; both 0 (off)
// forget what is held. A new heading speed forgets the heading held. Values are not
// checked here.
void SetZoomHold(CameraHold& hold, double out_seconds, double in_seconds);
void SetHeadingHold(CameraHold& hold, double speed);

// A new zoom table: the next write takes the new table's row at once.
void ForgetZoomHold(CameraHold& hold);
// The host's GPS object reports no valid fix: the range stays, the waiting restarts.
void CameraFixLost(CameraHold& hold);

// The range to write for a fix of `speed_knots`. With `advance` (the GPS file) the
// zoom hold takes this fix at the clock's present moment; without it (the mode file)
// it only reads. Reads the clock only while the zoom hold is on. Never raises but
// std::bad_alloc.
std::int32_t CameraRange(SharedState& state, Clock& clock, double speed_knots, bool advance);

// The heading text to write for a fix of `speed_knots` whose heading text is
// `heading`; `advance` as for CameraRange. Never raises but std::bad_alloc.
const std::string& CameraHeading(SharedState& state, double speed_knots,
                                 const std::string& heading, bool advance);

// A setting's value (from 0 up) as the labels show it: a decimal number with a point
// and at most three decimals ("0", "3", "1.5").
std::string CameraSettingText(double value);

}  // namespace kestavo::camera
