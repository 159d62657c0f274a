// The GPS file "GPS.kml" and the mode file "Mode.kml": the templates filled with the
// current fix of the host's GPS object and the view settings.
//
// Placeholders (found without regard to case, every occurrence):
//   [DARKNESS]  Darkness as two upper-case hexadecimal digits (mode file only)
//   [TITLE]     the file's name: "GPS" or "Mode"
//   [GPSPATH]   the extension folder and "\"
//   [GPSLAT] [GPSLON] [GPSALT] [GPSHDG]
//               Lat, Lon, Alt, Hdg as number text of the user's locale with every
//               "," made "." (KML never carries a decimal comma)
//   [GPSSPD]    the speed in km/h or mph, rounded half away from zero, and " Km/h" or
//               " Mi/h"
//   [GPSSATS]   Sats as plain text
//   [GPSTILT]   Tilt in decimal
//   [GPSRANGE]  the camera range for the speed (camera/camera_hold.h), in decimal
// Every value goes in as KML text (XmlText): a folder "C:\Tom & J\xFCrgen" as
// "C:\Tom &amp; J&#252;rgen".
// They are filled in this order on the text as the previous ones left it, so a
// replacement holding a later placeholder has that one filled too. "[GPSKML]" is
// left as it is.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/context.h"
#include "core/shared_state.h"

namespace kestavo::kml {

// The bounds of a fix that is written. A member outside them is a fault of the host
// (or an uninitialised value), not a place: latitude, longitude and heading as KML
// allows them; altitude, speed and satellites far beyond anything a car's receiver
// reports.
inline constexpr double kMaxLatitude = 90.0;
inline constexpr double kMaxLongitude = 180.0;
inline constexpr double kMaxHeading = 360.0;
inline constexpr double kMaxAltitude = 100000.0;   // metres, either sign
inline constexpr double kMaxSpeedKnots = 10000.0;  // either sign
inline constexpr double kMaxSatellites = 1000.0;

// Fills the GPS template (kml_name "GPS", compared exactly) or the mode template (any
// other name, which also fills "[DARKNESS]") and writes the extension folder's
// kml_name + ".kml" through WriteKmlFile. The range and the heading are those of the
// camera hold (camera/camera_hold.h): with it off, the table's range and the fix's
// heading.
//
// Any failure ends it silently and leaves the previous file as it was: no GPS object,
// a member (Lat, Lon, Alt, speed, Hdg, Sats) that cannot be read, one that is not a
// number (null, empty, text, a flag, an object), a number that is not finite or lies
// outside the bounds above, or a file that cannot be written. Never raises Failure
// or std::bad_alloc. When the read of a member itself raised (the host's getter
// failed, as opposed to a value that is no usable number), `raised` (if given) gets
// the member and the failure; it is left alone otherwise.
struct MemberFailure {
  std::string member;
  int number = 0;
  std::string description;
};
void WriteGpsKml(Context& ctx, const std::string& kml_name, MemberFailure* raised = nullptr);

// Whether the host's GPS object reports a valid fix: its `valid` read as a flag
// (FlagOf), any value but False. Three readers need three answers for a read that
// fails; each has its function here.
//
// For a command, whose failed step is its error: raises 91 without a GPS object,
// what the getter raises, and FlagOf's failure for a value that is no flag (94 for a
// null, 13 for other text).
bool ReadFixValid(const Context& ctx);
// For a lamp, which answers and does not fail: no object, a getter that raises, a null
// and a value that is no flag are all no fix.
bool FixValidForLamp(const Context& ctx);
// For the GPS tick, whose writing of "GPS.kml" checks the fix's members itself: a
// null is no fix, but a getter that raises (reported in `raised`) or a value that is
// no flag does not stop the tick and counts as a fix. Needs a GPS object; never raises
// Failure.
bool FixValidForTick(const Context& ctx, std::optional<MemberFailure>& raised);

}  // namespace kestavo::kml
