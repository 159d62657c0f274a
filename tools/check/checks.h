// The checks of kestavo-check, in the order in which it runs them. Each adds its
// lines to the report; none raises.
#pragma once

#include <string>

#include "check/report.h"
#include "platform/platform.h"

namespace kestavo::check {

// What the checks find and the later ones use.
struct Findings {
  std::string folder;        // the extension folder: that of this architecture's DLL
  bool folder_registered = false;  // else this program's own folder
  std::string net_template;  // "Net.kml.ini" as Kestavo reads it
  bool net_template_read = false;
  std::string open_command;  // Google Earth's KML open command ("" when missing)
};

// The Windows calls the checks use, Kestavo's own platform where it has them.
struct System {
  Registry& registry;
  Files& files;
  Locale& locale;
  WindowManager& windows;
  Processes& processes;
  Clock& clock;
};

// 1. Kestavo.DVExtension in both registry views, for all users and the current user.
void CheckRegistration(Report& report, System& system, Findings& findings);
// 2. The extension folder, the shipped data files, the log and Kestavo.ini.
void CheckFiles(Report& report, System& system, Findings& findings);
// 3. Google Earth's KML open command and its program.
void CheckGoogleEarth(Report& report, System& system, Findings& findings);
// 4. Google Earth's myplaces.kml.
void CheckPlaces(Report& report, System& system, const Findings& findings);
// 5. Google Earth's windows: started as Kestavo starts it unless one runs, every
//    widget path walked, and closed again when this check started it.
void CheckEarthWindows(Report& report, System& system, const Findings& findings);

}  // namespace kestavo::check
