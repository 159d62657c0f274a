// kestavo-check.exe: says in one command what keeps Kestavo from working on this PC.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "check/checks.h"
#include "check/report.h"
#include "platform/win32/win32_platform.h"

namespace {

// Printed after the reason for a refused command line. kHelp has its own copy of this line, so a
// new option has to be added to both.
constexpr const char* kUsage = "usage: kestavo-check [--earth] [--report FILE] [--help]\n";

// The user's only description of the output, so it has to keep in step with the code: the order of
// the checks in main, the placeholders in CheckFiles, the statuses from Report::exit_status, and
// the 3 from BadCommandLine.
constexpr const char* kHelp =
    "kestavo-check: what keeps Kestavo from working on this PC, in one command.\n"
    "Run it as the user who runs Drivolan, while Drivolan does not show Google Earth.\n"
    "\n"
    "usage: kestavo-check [--earth] [--report FILE] [--help]\n"
    "  --earth        check Google Earth's windows too (one that runs is used, else it is\n"
    "                 started and closed again)\n"
    "  --report FILE  write the same text to FILE as well\n"
    "  --help         this text\n"
    "\n"
    "Each check prints one line: ok, warning or FAILED, what it found, and for a warning\n"
    "or a failure a line of what to do. The checks, in this order:\n"
    "\n"
    "1. Registration. Kestavo.DVExtension in the 32-bit and the 64-bit registry, for the\n"
    "   current user and for all users (the current user's comes first, as Windows\n"
    "   looks it up): the DLL it names, whether that file is there and of the right\n"
    "   architecture, and its version. A warning when only one architecture is\n"
    "   registered (a front end of the other one cannot load Kestavo) or when the two\n"
    "   are of different versions.\n"
    "2. Files, in the folder of the DLL registered for this program's architecture\n"
    "   (without one, this program's own folder):\n"
    "   - the folder is writable (Kestavo writes NET.kml, GPS.kml and Mode.kml there);\n"
    "   - Net.kml.ini, GPS.kml.ini and Mode.kml.ini are there and read as Kestavo reads\n"
    "     them, with their placeholders listed; Net.kml.ini needs [GPSKML], GPS.kml.ini\n"
    "     [GPSLAT] and [GPSLON], Mode.kml.ini [DARKNESS];\n"
    "   - Zooms.ini and RoadZooms.ini are there, with their speed=range rows;\n"
    "   - C:\\kestavo.txt, Kestavo's log, can be opened for appending (nothing is\n"
    "     written to it);\n"
    "   - Kestavo.ini, if there, read by Kestavo's rules, with each setting shown; a\n"
    "     value that is not a number in range fails.\n"
    "3. Google Earth. The KML open command in HKEY_CLASSES_ROOT\\Google Earth.kmlfile\\\n"
    "   shell\\open\\command, through which Kestavo starts Google Earth, and whether\n"
    "   the program it names is there.\n"
    "4. Places. Google Earth's myplaces.kml (its folder is KMLPath in\n"
    "   HKEY_CURRENT_USER\\Software\\Google\\GECommonSettings), if there: whether it is\n"
    "   well-formed, whether it holds Kestavo's entry (KESTAVO - VIEWMODE) once, and\n"
    "   where Kestavo would add it.\n"
    "5. With --earth, Google Earth's windows. A running Google Earth is used and left\n"
    "   running; else Google Earth is started as Kestavo starts it (hidden, with\n"
    "   Net.kml), waited for (up to 60 s) and closed again at the end. Every widget path\n"
    "   that Kestavo uses is walked from the main window: each is found, with its\n"
    "   handle, or missing at a named step, with the windows that are there instead\n"
    "   (class and text). Post that list when the buttons do nothing.\n"
    "\n"
    "Exit status: 0 every check ok, 1 a warning, 2 a failure, 3 a bad command line.\n";

// Returns the exit status so that main can report and leave in one statement. The value 3 lies
// outside the 0 to 2 of Report::exit_status, so a script can tell a mistyped command from a failed
// check.
int BadCommandLine(const std::string& why) {
  std::fprintf(stderr, "kestavo-check: %s\n%s", why.c_str(), kUsage);
  return 3;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace kestavo;
  bool earth = false;
  std::string report_path;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // Arguments are taken from left to right and the first decisive one wins: "--help --foo"
    // prints the help and returns 0, while "--foo --help" is refused with 3.
    if (arg == "--help" || arg == "-h" || arg == "/?") {
      std::fputs(kHelp, stdout);
      return 0;
    }
    if (arg == "--earth") {
      earth = true;
    } else if (arg == "--report") {
      // An empty name is refused here because an empty report_path means further down that no
      // report was asked for.
      if (i + 1 >= argc || argv[i + 1][0] == '\0') return BadCommandLine("--report needs a file");
      // Steps over the file name, so the loop does not take it for an option.
      report_path = argv[++i];
    } else {
      return BadCommandLine("unknown argument " + arg);
    }
  }
  // The report's file is made before the checks, so that a bad name costs no run.
  std::FILE* report_file = nullptr;
  if (!report_path.empty()) {
    // Binary mode matters: Report ends its stored lines with "\r\n", and text mode would turn that
    // into "\r\r\n". An existing file of this name is emptied at this point.
    report_file = std::fopen(report_path.c_str(), "wb");
    if (report_file == nullptr) return BadCommandLine("cannot write the report " + report_path);
  }

  // These pointers own the platform objects for the whole run; system is built from the objects
  // themselves, so they are declared first and live until main returns.
  const std::unique_ptr<Registry> registry = win32::MakeRegistry();
  const std::unique_ptr<Files> files = win32::MakeFiles();
  const std::unique_ptr<Locale> locale = win32::MakeLocale();
  const std::unique_ptr<WindowManager> windows = win32::MakeWindowManager();
  const std::unique_ptr<Processes> processes = win32::MakeProcesses();
  const std::unique_ptr<Clock> clock = win32::MakeClock();
  check::System system{*registry, *files, *locale, *windows, *processes, *clock};

  check::Report report;
  // Names the build's architecture because the file checks depend on it: they look in the folder
  // registered for this architecture.
  report.say(std::string("kestavo-check ") + KESTAVO_VERSION + " (" +
             (sizeof(void*) == 8 ? "x64" : "x86") + ")");
  check::Findings findings;
  // The order is fixed by what passes through findings: the registration check sets the folder
  // that the file check reads, and the file check stores the template that the Places check needs.
  check::CheckRegistration(report, system, findings);
  check::CheckFiles(report, system, findings);
  check::CheckGoogleEarth(report, system, findings);
  check::CheckPlaces(report, system, findings);
  if (earth) check::CheckEarthWindows(report, system, findings);
  // Has to come after the last check and before the text is written below, or the tally would be
  // wrong or absent from the report file.
  report.finish();

  if (report_file != nullptr) {
    const std::string& text = report.text();
    const bool written = std::fwrite(text.data(), 1, text.size(), report_file) == text.size();
    // fclose stands first in the condition, so the file is closed even after a short write. It
    // also flushes the buffer, so a full disk may show only here.
    if (std::fclose(report_file) != 0 || !written) {
      std::fprintf(stderr, "kestavo-check: the report %s could not be written whole\n",
                   report_path.c_str());
      // A report that is not whole counts as a failure, even if every check was ok.
      return 2;
    }
  }
  return report.exit_status();
}
