// Kestavo.ini: the user's settings file beside the DLL. Optional; Kestavo never
// writes it.
//
//   [Camera]
//   ZoomHold=3        ; seconds a new zoom row must hold, either way (0 or no key: off)
//   ZoomOutHold=2     ; seconds a farther row must hold; wins over ZoomHold
//   ZoomInHold=10     ; seconds a closer row must hold; wins over ZoomHold
//   HeadingHold=5     ; below this speed (km/h or mph, as the front end shows)
//                     ; the heading is held (0 or no key: off)
//
// The usual INI rules: sections, keys and names compare without regard to case;
// blanks around keys and values are ignored; lines starting with ";" or "#" are
// comments; a value may stand in double quotes; the first of a key counts; lines
// end in CR LF, LF or CR. A value is a decimal number with "." as its point.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/context.h"

namespace kestavo::camera {

inline constexpr const char* kSettingsFileName = "Kestavo.ini";

// The settings, by the keys and commands that set them.
enum class CameraSetting { kZoomHold, kZoomOutHold, kZoomInHold, kHeadingHold };

// Whether a value is one that the setting accepts: finite, from 0 to its maximum.
bool ValidCameraValue(CameraSetting setting, double value);

struct CameraSettings {
  double zoom_out_hold = 0;  // seconds
  double zoom_in_hold = 0;   // seconds
  double heading_hold = 0;   // in the front end's unit
  // One log line per value that is not a number in range (that setting is off).
  std::vector<std::string> problems;
};

// The settings of a Kestavo.ini's content. Linear in its length; never raises but
// std::bad_alloc.
CameraSettings ParseCameraSettings(std::string_view content);

// Reads Kestavo.ini from the extension folder and puts its settings in force: a
// missing file or key is off, silently; each bad value is off with one log line; a
// file that cannot be read is all off with one log line. Never raises.
void LoadCameraSettings(Context& ctx);

// What the setting wants, with the bounds that ValidCameraValue checks: "a number of
// seconds from 0 to 3600", "a speed from 0 to 1000".
std::string CameraValueWanted(CameraSetting setting);

// The log line for a bad value of a setting, from a file or a skin command: `where`
// names the source ("Kestavo.ini [Camera] ZoomHold", "ge_zoomhold"). It names the
// bounds that ValidCameraValue checks.
std::string BadCameraValueLine(std::string_view where, std::string_view value,
                               CameraSetting setting);

}  // namespace kestavo::camera
