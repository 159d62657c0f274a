// Starting Google Earth on the extension's network-link file.
#pragma once

#include "core/context.h"

namespace kestavo::earth {

// The file that Google Earth is started with, in the extension's folder.
inline constexpr const char* kNetKmlName = "Net.kml";

// Starts Google Earth hidden (SW_HIDE) through its registered KML open command, with
// the extension's "Net.kml" as its one argument, and returns at once: nothing of the
// new process is kept, and finding its window is the watchdog's work. Clears
// RouteShown. Logs "startge", then the error line of the last failure of its steps
// ("err=0 " when none). Every step runs whatever failed before it; nothing leaves.
// There is no guard against a second start: callers start only while EarthRunning
// is false.
void StartGoogleEarth(Context& ctx);

}  // namespace kestavo::earth
