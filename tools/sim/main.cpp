// kestavo-sim: Kestavo in a console front end on the simulated desktop.
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "core/log.h"
#include "kml/camera_hold.h"
#include "kml/zoom_table.h"
#include "sim/drive.h"
#include "sim/profile.h"
#include "sim/replay.h"
#include "sim/script.h"
#include "sim/session.h"
#include "sim/svg.h"

namespace fs = std::filesystem;
using namespace kestavo;
using namespace kestavo::simfront;

namespace {

// Exit codes (also in the help text).
constexpr int kOk = 0;
constexpr int kFailed = 1;
constexpr int kUsage = 2;
constexpr int kMissingFile = 3;
constexpr int kBadScript = 4;
constexpr int kNoValidFix = 5;

constexpr char kHelp[] = R"(Usage: kestavo-sim [options] COMMAND

Kestavo on a simulated Windows desktop: the extension with its shipped data files,
a scripted Google Earth, and a front end that sends skin commands, carries out the
host commands returned in CMD ("LOAD;KESTAVO.SKIN||GE_EMBED", "EXIT") and shows
the labels and lamps. The KML files and the log are real files in the working
folder: <folder>/C is drive C:, Kestavo's folder is <folder>/C/Kestavo and its log
<folder>/C/kestavo.txt.

Commands:
  run SCRIPT      run a script of skin commands (language below), then release
  shell           the same, typed line by line ("help" lists, "quit" ends)
  replay --drive NAME | --nmea FILE
                  a whole session with a drive: ge_start, embedding, every fix
                  given to the host's GPS object on the virtual clock, the drive's
                  commands on the way, ge_close and release. Writes
                  <folder>/zoom-profile.svg (speed and chosen range over time, the
                  zoom table's thresholds marked), <folder>/summary.txt and
                  <folder>/session.txt, and prints the summary
    --drive NAME    a built-in drive: town-and-country (31 min: town with stops,
                    country road, motorway at 130 km/h with a tunnel, a night
                    segment, turns through north)
    --nmea FILE     an NMEA 0183 recording (RMC and GGA), at its own pace
    --zooms FILE    use FILE as Zooms.ini
    --speedup N     pace at N times real time (default: as fast as it goes)
    --zoom-hold S   zoom hold of S seconds (Kestavo.ini [Camera] ZoomHold): a
                    new range only once the speed has held for S; the picture
                    shows the table's range beside the range held
    --heading-hold V
                    heading hold below V km/h (mph with --mph), Kestavo.ini
                    [Camera] HeadingHold: the heading stays at a standstill
    --progress      a progress bar with a status line on standard error
  nmea --drive NAME [--every N]
                  print a built-in drive as an NMEA 0183 recording (GGA and RMC
                  a fix, from 08:00:00 UTC), every Nth fix (default 1)

Options:
  --folder DIR    the working folder (made if missing; files in it are kept and
                  overwritten). Default: a new folder kestavo-sim-XXXXXX under
                  $TMPDIR (or /tmp), kept and named at the end
  --data DIR      where the shipped files (Net.kml.ini, GPS.kml.ini, Mode.kml.ini,
                  Zooms.ini, RoadZooms.ini) are; default: $KESTAVO_DATA, else
                  ../share/kestavo beside the program, else the source tree's data/
  --mph           the front end shows miles per hour: the zoom tables'
                  thresholds are mph (default: metric, km/h)
  --help          this text

Script language (one statement a line; blanks around a line are ignored):
  # comment                 and empty lines: nothing
  wait MS                   let MS milliseconds of virtual time pass (timers tick)
  show                      print the state, the zoom table, labels and lamps
  gps LAT LON KNOTS HDG     a valid fix for the host's GPS object
  gps off                   the fix is lost (valid False, position kept)
  anything else             a skin command, sent to ProcessCommand as written
Each command prints "> command", its result (0 not consumed, 2 consumed, 3 CMD
replaced), the replaced CMD and what the host did with it, what Google Earth did,
then the labels (ge_tilt, ge_darkness) and lamps (ge_showgps, ge_running).

Example:
  ge_start;45;120
  wait 500
  gps 48.137 11.575 30 90
  wait 1000
  ge_nightmode
  show
  ge_close
(tools/sim/examples/night-drive.txt in the source tree is a longer one.)

Exit codes: 0 done; 1 the run failed (Google Earth not embedded, a folder that
cannot be made); 2 bad command line or unknown drive; 3 a missing or unreadable
file; 4 a bad script line (reported as SCRIPT:LINE: message); 5 an NMEA file with
no valid fix.
)";

struct Args {
  std::string command;
  std::vector<std::string> operands;
  std::optional<fs::path> folder, data, nmea, zooms;
  std::optional<std::string> drive;
  std::optional<double> zoom_hold, heading_hold;
  double speedup = 0;
  int every = 1;  // nmea: every how many fixes one is written
  bool progress = false;
  bool mph = false;
  bool help = false;
};

int Usage(const std::string& message) {
  std::cerr << "kestavo-sim: " << message << "\n(kestavo-sim --help for usage)\n";
  return kUsage;
}

std::optional<std::string> ReadFile(const fs::path& path) {
  if (!fs::is_regular_file(path)) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

fs::path DataDir(const Args& args) {
  if (args.data) return *args.data;
  if (const char* env = std::getenv("KESTAVO_DATA"); env && *env) return env;
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    const fs::path installed = exe.parent_path().parent_path() / "share" / "kestavo";
    if (fs::is_regular_file(installed / "Zooms.ini")) return installed;
  }
  return KESTAVO_SOURCE_DATA_DIR;
}

std::optional<fs::path> MakeFolder(const Args& args) {
  if (args.folder) {
    std::error_code ec;
    fs::create_directories(*args.folder, ec);
    if (ec || !fs::is_directory(*args.folder)) return std::nullopt;
    return fs::absolute(*args.folder);
  }
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/kestavo-sim-XXXXXX";
  if (!mkdtemp(pattern.data())) return std::nullopt;
  return fs::path(pattern);
}

std::string Clock(std::int64_t ms) {
  char text[48];
  std::snprintf(text, sizeof text, "%02lld:%02lld", static_cast<long long>(ms / 60000),
                static_cast<long long>(ms / 1000 % 60));
  return text;
}

void PrintWhere(Session& session) {
  std::cout << "KML files  " << session.ExtensionFolder().string() << "\n"
            << "log        " << session.HostPath(kLogPath).string() << "\n";
}

int RunScriptFile(Session& session, const Script& script) {
  session.Start();
  nmea::Fix last;
  for (const auto& [line, statement] : script.statements) RunStatement(session, statement, last);
  session.Release();
  return kOk;
}

int Shell(Session& session) {
  const bool prompt = isatty(0);
  session.Start();
  nmea::Fix last;
  std::string line;
  int number = 0;
  for (;;) {
    if (prompt) std::cout << "kestavo> " << std::flush;
    if (!std::getline(std::cin, line)) break;
    ++number;
    if (line == "quit") break;
    if (line == "help") {
      std::cout << kHelp;
      continue;
    }
    auto parsed = ParseLine(line);
    if (auto* error = std::get_if<ParseError>(&parsed)) {
      std::cout << "line " << number << ": " << error->message << "\n";
      continue;
    }
    RunStatement(session, std::get<Statement>(parsed), last);
  }
  session.Release();
  return kOk;
}

class ProgressBar {
 public:
  ProgressBar(bool live, std::string unit) : live_(live), unit_(std::move(unit)) {}
  void Step(const ReplayStep& step) {
    for (const std::string& c : step.commands) {
      if (live_) std::cerr << "\r\033[K";
      std::cerr << "  " << Clock(step.sample.at_ms) << "  " << c << "\n";
    }
    const std::size_t done = step.index + 1;
    const int tenth = static_cast<int>(done * 10 / step.total);
    if (!live_ && tenth == last_tenth_ && done != step.total) return;
    last_tenth_ = tenth;
    const auto& s = step.sample;
    constexpr int kBar = 24;
    const int filled = static_cast<int>(done * kBar / step.total);
    char status[160];
    std::snprintf(status, sizeof status,
                  "%s %9.5f%c %10.5f%c %4.0f %s  range %5d m  darkness %3d%s",
                  Clock(s.at_ms).c_str(), std::fabs(s.lat), s.lat < 0 ? 'S' : 'N',
                  std::fabs(s.lon), s.lon < 0 ? 'W' : 'E', s.speed, unit_.c_str(), s.range, s.darkness,
                  s.valid ? "" : "  (no fix)");
    std::cerr << (live_ ? "\r\033[K[" : "[") << std::string(static_cast<std::size_t>(filled), '#')
              << std::string(static_cast<std::size_t>(kBar - filled), '.') << "] " << status
              << (live_ ? "" : "\n") << std::flush;
  }
  void End() {
    if (live_) std::cerr << "\n";
  }

 private:
  bool live_;
  std::string unit_;
  int last_tenth_ = -1;
};

int ReplayCommand(const Args& args, const fs::path& folder, const fs::path& data) {
  Drive drive;
  if (args.drive) {
    auto built_in = BuiltInDrive(*args.drive);
    if (!built_in) {
      std::string names;
      for (const auto& n : BuiltInDriveNames()) names += " " + n;
      std::cerr << "kestavo-sim: no built-in drive '" << *args.drive << "' (drives:" << names
                << ")\n";
      return kUsage;
    }
    drive = std::move(*built_in);
  } else {
    const auto text = ReadFile(*args.nmea);
    if (!text) {
      std::cerr << "kestavo-sim: cannot read the NMEA file " << args.nmea->string() << "\n";
      return kMissingFile;
    }
    nmea::Counts counts;
    drive = DriveFromNmea(args.nmea->filename().string(), *text, &counts);
    if (!HasValidFix(drive)) {
      std::cerr << "kestavo-sim: no valid fix in " << args.nmea->string() << " ("
                << counts.rmc << " RMC, " << counts.gga << " GGA, " << counts.other
                << " other, " << counts.bad << " bad sentences)\n";
      return kNoValidFix;
    }
  }
  const fs::path zooms = args.zooms ? *args.zooms : data / "Zooms.ini";
  const auto zoom_text = ReadFile(zooms);
  if (!zoom_text) {
    std::cerr << "kestavo-sim: cannot read the zoom file " << zooms.string() << "\n";
    return kMissingFile;
  }

  std::ostringstream transcript;
  SessionOptions session_options;
  session_options.folder = folder;
  session_options.data_dir = data;
  session_options.zooms = args.zooms;
  session_options.metric = !args.mph;
  session_options.zoom_hold = args.zoom_hold;
  session_options.heading_hold = args.heading_hold;
  Session session(session_options, transcript);
  ProgressBar bar(isatty(2) != 0, args.mph ? "mph" : "km/h");
  ReplayOptions options{.speedup = args.speedup, .on_step = {}};
  if (args.progress) options.on_step = [&](const ReplayStep& step) { bar.Step(step); };
  Profile profile;
  try {
    profile = Replay(session, drive, options);
  } catch (const ReplayError& error) {
    if (args.progress) bar.End();
    std::cerr << "kestavo-sim: " << error.what() << "\n";
    return kFailed;
  }
  if (args.progress) bar.End();

  const Summary summary = Summarize(profile, session.files().written());
  const std::string summary_text = "drive          " + drive.name + "\n" + FormatSummary(summary);
  const fs::path svg = folder / "zoom-profile.svg";
  std::ofstream(svg, std::ios::binary) << ZoomProfileSvg(profile, ParseZoomTable(*zoom_text),
                                                         drive.spans, drive.name);
  std::ofstream(folder / "summary.txt", std::ios::binary) << summary_text;
  std::ofstream(folder / "session.txt", std::ios::binary) << transcript.str();
  std::cout << summary_text;
  PrintWhere(session);
  std::cout << "picture    " << svg.string() << "\n"
            << "session    " << (folder / "session.txt").string() << "\n";
  return kOk;
}

// A built-in drive as an NMEA recording on standard output, for front ends that
// read one (the stand-in front end of the Windows demo).
int NmeaCommand(const Args& args) {
  if (!args.drive) return Usage("nmea takes --drive NAME");
  if (!args.operands.empty()) return Usage("unexpected '" + args.operands.front() + "'");
  const std::optional<Drive> drive = BuiltInDrive(*args.drive);
  if (!drive) return Usage("no built-in drive '" + *args.drive + "'");
  constexpr std::int64_t kStartOfDay = 8LL * 3600 * 1000;  // the drive starts at 08:00 UTC
  for (std::size_t i = 0; i < drive->fixes.size(); i += static_cast<std::size_t>(args.every)) {
    const DriveFix& f = drive->fixes[i];
    std::cout << nmea::FormatSentences(f.fix, kStartOfDay + f.at_ms);
  }
  return kOk;
}

std::optional<Args> Parse(int argc, char** argv, int& error) {
  Args args;
  auto value = [&](int& i, const char* name) -> std::optional<std::string> {
    if (i + 1 >= argc) {
      error = Usage(std::string(name) + " needs a value");
      return std::nullopt;
    }
    return std::string(argv[++i]);
  };
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    std::optional<std::string> v;
    if (a == "--help" || a == "-h" || a == "help") {
      args.help = true;
    } else if (a == "--progress") {
      args.progress = true;
    } else if (a == "--mph") {
      args.mph = true;
    } else if (a == "--folder" || a == "--data" || a == "--nmea" || a == "--zooms" ||
               a == "--drive" || a == "--speedup" || a == "--every" || a == "--zoom-hold" ||
               a == "--heading-hold") {
      if (!(v = value(i, a.c_str()))) return std::nullopt;
      if (a == "--folder") args.folder = *v;
      if (a == "--data") args.data = *v;
      if (a == "--nmea") args.nmea = *v;
      if (a == "--zooms") args.zooms = *v;
      if (a == "--drive") args.drive = *v;
      if (a == "--every") {
        char* end = nullptr;
        const long every = std::strtol(v->c_str(), &end, 10);
        if (v->empty() || *end != '\0' || every < 1 || every > 3600) {
          error = Usage("--every needs a whole number from 1 to 3600, not '" + *v + "'");
          return std::nullopt;
        }
        args.every = static_cast<int>(every);
      }
      if (a == "--zoom-hold" || a == "--heading-hold") {
        const bool zoom = a == "--zoom-hold";
        char* end = nullptr;
        const double number = std::strtod(v->c_str(), &end);
        if (v->empty() || *end != '\0' ||
            !(zoom ? kml::ValidZoomHold(number) : kml::ValidHeadingHold(number))) {
          error = Usage(a +
                        (zoom ? " needs seconds from 0 to 3600" : " needs a speed from 0 to 1000") +
                        ", not '" + *v + "'");
          return std::nullopt;
        }
        (zoom ? args.zoom_hold : args.heading_hold) = number;
      }
      if (a == "--speedup") {
        char* end = nullptr;
        args.speedup = std::strtod(v->c_str(), &end);
        if (v->empty() || *end != '\0' || !(args.speedup >= 0) || !std::isfinite(args.speedup)) {
          error = Usage("--speedup needs a number 0 or more, not '" + *v + "'");
          return std::nullopt;
        }
      }
    } else if (a.starts_with("--")) {
      error = Usage("unknown option " + a);
      return std::nullopt;
    } else if (args.command.empty()) {
      args.command = a;
    } else {
      args.operands.push_back(a);
    }
  }
  return args;
}

int Main(int argc, char** argv) {
  int error = kOk;
  const auto parsed = Parse(argc, argv, error);
  if (!parsed) return error;
  const Args& args = *parsed;
  if (args.help) {
    std::cout << kHelp;
    return kOk;
  }
  if (args.command.empty()) return Usage("no command (run, shell, replay or nmea)");
  if (args.command == "nmea") return NmeaCommand(args);
  if (args.command != "run" && args.command != "shell" && args.command != "replay")
    return Usage("unknown command '" + args.command + "'");
  if (args.command == "run" && args.operands.size() != 1) return Usage("run takes one SCRIPT");
  if (args.command != "run" && !args.operands.empty())
    return Usage("unexpected '" + args.operands.front() + "'");
  if (args.command == "replay" && args.drive.has_value() == args.nmea.has_value())
    return Usage("replay takes one of --drive NAME and --nmea FILE");
  if (args.command != "replay" && (args.drive || args.nmea || args.zooms))
    return Usage("--drive, --nmea and --zooms belong to replay");
  if (args.command != "replay" && (args.zoom_hold || args.heading_hold))
    return Usage("--zoom-hold and --heading-hold belong to replay");

  const fs::path data = DataDir(args);
  for (const char* name : kShippedFiles) {
    if (!fs::is_regular_file(data / name)) {
      std::cerr << "kestavo-sim: missing data file " << (data / name).string()
                << " (--data DIR or KESTAVO_DATA names the folder)\n";
      return kMissingFile;
    }
  }
  if (args.zooms && !fs::is_regular_file(*args.zooms)) {
    std::cerr << "kestavo-sim: missing zoom file " << args.zooms->string() << "\n";
    return kMissingFile;
  }

  std::optional<Script> script;
  if (args.command == "run") {
    const auto text = ReadFile(args.operands[0]);
    if (!text) {
      std::cerr << "kestavo-sim: cannot read the script " << args.operands[0] << "\n";
      return kMissingFile;
    }
    auto result = ParseScript(*text);
    if (auto* bad = std::get_if<ParseError>(&result)) {
      std::cerr << args.operands[0] << ":" << bad->line << ": " << bad->message << "\n";
      return kBadScript;
    }
    script = std::get<Script>(std::move(result));
  }

  const auto folder = MakeFolder(args);
  if (!folder) {
    std::cerr << "kestavo-sim: cannot make the working folder\n";
    return kFailed;
  }
  if (args.command == "replay") return ReplayCommand(args, *folder, data);

  SessionOptions session_options;
  session_options.folder = *folder;
  session_options.data_dir = data;
  session_options.metric = !args.mph;
  Session session(session_options, std::cout);
  const int rc = script ? RunScriptFile(session, *script) : Shell(session);
  PrintWhere(session);
  return rc;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return Main(argc, argv);
  } catch (const std::exception& e) {
    std::cerr << "kestavo-sim: " << e.what() << "\n";
    return kFailed;
  }
}
