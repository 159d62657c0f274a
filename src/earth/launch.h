// Starting Google Earth on the extension's network-link file.
#pragma once

#include <string>

#include "core/context.h"

namespace kestavo::earth {

// The program part of a registered KML open command: the command less its last five
// characters (meant to be a blank and "%1" in double quotes, cut whatever they are).
// Raises 5 (invalid procedure call) for a command shorter than that.
std::string OpenCommandProgram(const std::string& command);

// The command line that starts `program` (as OpenCommandProgram gives it) on the
// network-link file of the extension folder `folder` (kml::kNetFileOnCommandLine).
std::string EarthCommandLine(const std::string& program, const std::string& folder);

// Starts Google Earth hidden (SW_HIDE) through its registered KML open command, with
// the extension's network-link file as its one argument, and returns at once: nothing
// of the new process is kept, and finding its window is the watchdog's work. Clears
// RouteShown. Logs "startge", then the error line of the last failure of its steps
// ("err=0 " when none). Every step runs whatever failed before it; nothing leaves.
// There is no guard against a second start: callers start only while EarthRunning
// is false.
void StartGoogleEarth(Context& ctx);

}  // namespace kestavo::earth
