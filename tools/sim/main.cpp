// kestavo-sim: Kestavo in a console front end on the simulated desktop.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "camera/camera_settings.h"
#include "camera/zoom_table.h"
#include "core/log.h"
#include "platform/sim/code_page.h"
#include "sim/drive.h"
#include "sim/profile.h"
#include "sim/progress.h"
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
// Also the code for an exception that escapes Main: main turns it into one line on standard error
// and returns this.
constexpr int kFailed = 1;
constexpr int kUsage = 2;
// Covers the shipped data files, the script, the zoom file and the recording. A recording is read
// once the working folder exists, the others are first checked before that.
constexpr int kMissingFile = 3;
// For a script file this comes back before a session is started. In the shell a bad line is
// skipped, and the code is returned after the release, when standard input is not a terminal.
constexpr int kBadScript = 4;
constexpr int kNoValidFix = 5;

// Printed by --help and by "help" in the shell. The exit codes at its end repeat the constants
// above and the 1 to 3600 style limits live in Parse, so a change there needs one here. The raw
// literal ends at the first closing parenthesis followed directly by a double quote, so the text
// must not contain that pair.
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
                  <folder>/session.txt, and prints the summary: range changes,
                  hunts (a range held under 10 s before the one it left comes
                  back), time at each range, and with a hold the shares of the
                  driving time closer and farther than the table's range
    --drive NAME    a built-in drive: town-and-country (31 min: town with stops,
                    country road, motorway at 130 km/h with a tunnel, a night
                    segment, turns through north)
    --nmea FILE     an NMEA 0183 recording (RMC and GGA), at its own pace
    --zooms FILE    use FILE as Zooms.ini
    --speedup N     pace at N times real time (default: as fast as it goes)
    --zoom-hold S   zoom hold of S seconds (Kestavo.ini [Camera] ZoomHold): a
                    new range only once the speed has held for S; the picture
                    shows the table's range beside the range held
    --zoom-out-hold S, --zoom-in-hold S
                    the hold of a farther and of a closer range alone
                    (ZoomOutHold, ZoomInHold); each wins over --zoom-hold
    --heading-hold V
                    heading hold below V km/h (mph with --mph), Kestavo.ini
                    [Camera] HeadingHold: the heading stays at a standstill
    --progress      a progress bar with a status line on standard error
  nmea --drive NAME [--every N]
                  print a built-in drive as an NMEA 0183 recording (GGA and RMC
                  a fix, from 08:00:00 UTC), every Nth fix (default 1)

Options:
  --folder DIR    the working folder, made if missing. One that holds the drive
                  C: of an earlier run (DIR/C) is refused: its old files would
                  change this run. Default: a new folder kestavo-sim-XXXXXX under
                  $TMPDIR (or /tmp), kept and named at the end
  --fresh         with --folder: empty DIR first, for a re-run. Only a folder that
                  kestavo-sim made (or found empty) is emptied: it knows one by
                  the file .kestavo-sim in it; any other folder is refused
  --data DIR      where the shipped files (Net.kml.ini, GPS.kml.ini, Mode.kml.ini,
                  Zooms.ini, RoadZooms.ini) are; default: $KESTAVO_DATA, else
                  ../share/kestavo beside the program, else the source tree's data/
  --mph           the front end shows miles per hour: the zoom tables'
                  thresholds are mph (default: metric, km/h)
  --help          this text

Script language (one statement a line). A script is UTF-8 text (with or without a
byte-order mark) or UTF-16 with one; its commands reach Kestavo in the ANSI code
page (1252), as Drivolan's strings do: characters beyond it by best fit ("Ł" as
"L") or as "?".
  # comment                 and empty lines: nothing
  wait MS                   let MS milliseconds of virtual time pass (timers tick),
                            at most 86400000 (a day); a long one shows its progress
  show                      print the state, the zoom table, labels and lamps
  gps LAT LON KNOTS HDG     a valid fix for the host's GPS object
  gps off                   the fix is lost (valid False, position kept)
  anything else             a skin command, sent to ProcessCommand exactly as
                            written, blanks included (only the line break goes)
Blanks around wait, show and gps lines are ignored.
A first word one or two letters away from wait, show or gps (GPS, wiat, shwo) is an
error, unless Kestavo knows it as a command; write "word;" to send such a word as a
skin command. A command starting with "ge_" that Kestavo does not know (also one
with a blank before or after its word, such as "ge_close ") is sent all the same,
with a warning that names the nearest command it knows.
Each command prints "> command", its result (0 not consumed, 2 consumed, 3 CMD
replaced), the replaced CMD and what the host did with it, what Google Earth did,
then every label and lamp that Kestavo answers.

Example:
  ge_start;45;120
  wait 500
  gps 48.137 11.575 30 90
  wait 1000
  ge_nightmode
  show
  ge_close
(tools/sim/examples/night-drive.txt in the source tree is a longer one.)

Exit codes: 0 done; 1 the run failed (Google Earth not embedded, a working folder
that cannot be made or written, or that holds an earlier run); 2 bad command line or
unknown drive; 3 a missing or unreadable file; 4 a bad script line (reported as
SCRIPT:LINE: message), also a bad line typed into shell from a pipe; 5 an NMEA file
with no valid fix.
)";

// Filled by Parse, which checks single values; whether the options fit the command is decided in
// Main. An empty optional means that the option was not given, and Main relies on this to refuse
// replay's options for other commands.
struct Args {
  std::string command;
  std::vector<std::string> operands;
  std::optional<fs::path> folder, data, nmea, zooms;
  std::optional<std::string> drive;
  // Handed on to SessionOptions as optionals, so that "not given" stays distinct from a value of
  // 0.
  std::optional<double> zoom_hold, zoom_out_hold, zoom_in_hold, heading_hold;
  // 0 means no pacing: the replay goes as fast as it can.
  double speedup = 0;
  int every = 1;  // nmea: every how many fixes one is written
  bool progress = false;
  bool mph = false;
  bool fresh = false;  // empty the --folder first, if kestavo-sim's own
  bool help = false;
};

// Returns the exit code, so that a check can print and leave in one statement: "return
// Usage(...)". Parse stores the result in its `error` instead.
int Usage(const std::string& message) {
  std::cerr << "kestavo-sim: " << message << "\n(kestavo-sim --help for usage)\n";
  return kUsage;
}

// The whole file, or nullopt with the system's reason ("No such file or directory").
std::optional<std::string> ReadFile(const fs::path& path, std::string& reason) {
  // Without O_NONBLOCK, opening a named pipe that has no writer would hang here. With it the open
  // returns at once and the file type check below refuses the pipe.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    reason = std::strerror(errno);
    return std::nullopt;
  }
  std::string text;
  struct stat info {};
  // The check is on the open descriptor, not on the path, so the file judged is the file read even
  // if the path is replaced in between.
  if (::fstat(fd, &info) != 0) {
    reason = std::strerror(errno);
  } else if (S_ISDIR(info.st_mode)) {
    // A directory can be opened for reading without an error, so the system's text for this case
    // is supplied by hand.
    reason = std::strerror(EISDIR);
  } else if (!S_ISREG(info.st_mode)) {
    reason = "not a regular file";
  } else {
    char buffer[64 * 1024];
    for (;;) {
      const ssize_t got = ::read(fd, buffer, sizeof buffer);
      // A signal that interrupts the read is no failure: the same read is tried again. A result of
      // 0 is the end of the file, and a negative one leaves its text in `reason`.
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) reason = std::strerror(errno);
      if (got <= 0) break;
      text.append(buffer, static_cast<std::size_t>(got));
    }
  }
  ::close(fd);
  // An empty `reason` is the sign of success, so callers must pass in an empty string: a text left
  // from an earlier call would make a good file fail. A read that fails halfway drops the part
  // already read. An empty file gives an empty string, not nullopt.
  if (!reason.empty()) return std::nullopt;
  return text;
}

// One line on standard error: "kestavo-sim: cannot read the script X: reason".
std::optional<std::string> ReadOrSay(const fs::path& path, const char* what) {
  std::string reason;
  auto text = ReadFile(path, reason);
  if (!text)
    std::cerr << "kestavo-sim: cannot read the " << what << " " << path.string() << ": " << reason
              << "\n";
  return text;
}

// Writes a result file whole; false after one line with the path and the reason.
bool WriteResult(const fs::path& path, const std::string& text) {
  // Cleared so that an old error is not blamed below. If the stream fails without setting errno,
  // the message falls back to "write failed".
  errno = 0;
  std::ofstream out(path, std::ios::binary);
  // The flush brings out a write error, such as a full disk, while it can still be reported; left
  // to the destructor it would go unnoticed.
  if (out) out << text << std::flush;
  if (out) return true;
  std::cerr << "kestavo-sim: cannot write " << path.string() << ": "
            << (errno ? std::strerror(errno) : "write failed") << "\n";
  return false;
}

// Takes the first that applies: --data, KESTAVO_DATA, the installed folder, the source tree. Just
// the installed folder is probed for a file; the others are returned unchecked, and Main finds out
// by reading the shipped files from the result.
fs::path DataDir(const Args& args) {
  if (args.data) return *args.data;
  // A variable that is set but empty counts as not set.
  if (const char* env = std::getenv("KESTAVO_DATA"); env && *env) return env;
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    // Two levels up from the program: /usr/local/bin/kestavo-sim gives /usr/local/share/kestavo.
    const fs::path installed = exe.parent_path().parent_path() / "share" / "kestavo";
    if (fs::is_regular_file(installed / "Zooms.ini")) return installed;
  }
  return KESTAVO_SOURCE_DATA_DIR;
}

// The file by which kestavo-sim knows a working folder of its own: one that it made,
// or found empty. Only such a folder does --fresh empty.
constexpr char kMarkerName[] = ".kestavo-sim";
// The text is for a person who opens the file; HasMarker looks at the name and file type, not at
// the contents.
constexpr char kMarkerText[] =
    "This folder is a kestavo-sim working folder: kestavo-sim --folder DIR --fresh empties it.\n";

// symlink_status does not follow links, so a symbolic link of that name is not taken for the
// marker. A failed lookup counts as no marker, which makes --fresh refuse.
bool HasMarker(const fs::path& folder) {
  std::error_code ec;
  return fs::is_regular_file(fs::symlink_status(folder / kMarkerName, ec));
}

// Everything in `folder` but the marker goes; the error of the first entry that
// cannot be removed.
std::error_code EmptyFolder(const fs::path& folder) {
  std::error_code ec;
  // The names are gathered before anything is removed, because it is unspecified whether a
  // directory iterator sees changes made during the walk. The marker is left out of the list: if
  // emptying stops halfway, the folder is still known as kestavo-sim's and --fresh can be tried
  // again.
  std::vector<fs::path> entries;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    if (it->path().filename() != kMarkerName) entries.push_back(it->path());
  for (const fs::path& entry : entries) {
    // Also catches an error from the listing above, so that nothing is removed on an incomplete
    // list. Going on would let the next remove_all overwrite the error that has to be returned.
    if (ec) break;
    fs::remove_all(entry, ec);  // a link goes itself, not what it points at
  }
  return ec;
}

// The working folder, or nullopt after one line that says why it cannot serve.
std::optional<fs::path> MakeFolder(const Args& args) {
  auto refuse = [](const fs::path& folder, const std::string& why) {
    std::cerr << "kestavo-sim: cannot use the working folder " << folder.string() << ": " << why
              << "\n";
    return std::nullopt;
  };
  fs::path folder;
  bool ours = false;  // made now or found empty: marked as kestavo-sim's
  if (args.folder) {
    folder = *args.folder;
    std::error_code ec;
    // Must be asked before create_directories, after which the folder is there in either case.
    const bool existed = fs::exists(folder, ec);
    fs::create_directories(folder, ec);
    if (ec) return refuse(folder, ec.message());
    if (!fs::is_directory(folder, ec)) return refuse(folder, std::strerror(ENOTDIR));
    const bool empty = fs::is_empty(folder, ec);
    if (ec) return refuse(folder, ec.message());
    // A folder that already held something is not marked, even if this run uses it. Example: DIR
    // holds just notes.txt. It has no C, so the run goes ahead, but no marker is written; the next
    // run finds C and refuses, and --fresh refuses too.
    ours = !existed || empty;
    // For a new or empty folder --fresh has nothing to do and is accepted.
    if (args.fresh && !ours) {
      if (!HasMarker(folder))
        return refuse(folder, "--fresh empties only a working folder that kestavo-sim made (it "
                              "holds the file " + std::string(kMarkerName) +
                              "); this one has other files: remove them yourself or name "
                              "a new folder");
      // Emptying comes before the look for C below, so a marked folder from an earlier run passes
      // that test. The marker survives, which is why `ours` can stay false here.
      if (const std::error_code removed = EmptyFolder(folder))
        return refuse(folder, "--fresh could not empty it: " + removed.message());
    }
    // The simulated drive C: of an earlier run: its GPS.kml, log and Places file
    // would be this run's starting point.
    const bool earlier_run = fs::exists(folder / "C", ec);
    if (ec) return refuse(folder, ec.message());
    // C is the one entry that blocks a run; other files in the folder are left alone. The hint
    // about --fresh is added when the marker is there, since --fresh would be refused without it.
    if (earlier_run)
      return refuse(folder, "it holds the drive C: of an earlier run (" +
                                (folder / "C").string() + "), whose files would change this run; "
                                "remove that folder, name a new one" +
                                (HasMarker(folder) ? ", or add --fresh" : ""));
    // From here on the paths handed to the session and printed at the end no longer depend on the
    // current directory.
    folder = fs::absolute(folder);
  } else {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/kestavo-sim-XXXXXX";
    // mkdtemp replaces the six X in place and creates the folder, so it needs the string's own
    // writable buffer. Afterwards `pattern` holds the real name.
    if (!mkdtemp(pattern.data())) return refuse(pattern, std::strerror(errno));
    folder = pattern;
    ours = true;
  }
  // An existing folder may belong to someone else. Asking here gives the system's reason before a
  // session is started in it.
  if (::access(folder.c_str(), W_OK | X_OK) != 0) return refuse(folder, std::strerror(errno));
  if (ours && !HasMarker(folder)) {
    std::ofstream marker(folder / kMarkerName, std::ios::binary);
    if (!(marker << kMarkerText << std::flush))
      return refuse(folder, std::string("cannot write ") + kMarkerName);
  }
  return folder;
}

// What the session prints, as a terminal shows it: Kestavo's texts are in the ANSI
// code page (1252), as on the car PC; they go out as UTF-8.
class Utf8FromAnsi final : public std::streambuf {
 public:
  // `out` is borrowed and must outlive this object. No buffer is set up, so characters arrive in
  // overflow one at a time and nothing is held back here.
  explicit Utf8FromAnsi(std::streambuf* out) : out_(out) {}

 protected:
  int overflow(int c) override {
    // overflow called with eof carries no character to write; not_eof reports success instead of a
    // failure.
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    const char byte = traits_type::to_char_type(c);
    if (static_cast<unsigned char>(byte) < 0x80) return out_->sputc(byte);
    // In this code page one byte is one character, and one UTF-16 unit holds it, so the first unit
    // is the whole result.
    const char16_t u = sim::Utf16FromAnsi1252(std::string_view(&byte, 1))[0];
    // The three-byte form is built first and its last byte is shared with the two-byte form.
    // Example: byte 0x80 is the euro sign, U+20AC, and becomes E2 82 AC.
    const char utf8[3] = {static_cast<char>(0xE0 | (u >> 12)),
                          static_cast<char>(0x80 | ((u >> 6) & 0x3F)),
                          static_cast<char>(0x80 | (u & 0x3F))};
    // Two bytes are enough below U+0800: byte 0xE9 is U+00E9 and becomes C3 A9. A partly written
    // sequence is reported as eof, which puts the stream in a failed state.
    if (u < 0x800) {
      const char two[2] = {static_cast<char>(0xC0 | (u >> 6)), utf8[2]};
      return out_->sputn(two, 2) == 2 ? c : traits_type::eof();
    }
    return out_->sputn(utf8, 3) == 3 ? c : traits_type::eof();
  }
  // Passes a flush on to the wrapped buffer; without it std::flush on the outer stream would leave
  // the text sitting there.
  int sync() override { return out_->pubsync(); }

 private:
  std::streambuf* out_;
};

void PrintWhere(Session& session) {
  std::cout << "KML files  " << session.ExtensionFolder().string() << "\n"
            << "log        " << session.HostPath(kLogPath).string() << "\n";
}

// Shows a long wait's progress on standard error: redrawn in place on a terminal,
// else a line a tenth.
class WaitReporter {
 public:
  WaitReporter() : live_(isatty(2) != 0) {}
  // The callback holds a pointer to this reporter, so the reporter must outlive each wait that
  // uses it. Both callers keep it beside their statement loop.
  WaitProgress callback() {
    return [this](std::int64_t done, std::int64_t total) { Report(done, total); };
  }

 private:
  void Report(std::int64_t done, std::int64_t total) {
    if (live_) {
      // The carriage return and the erase sequence clear the old line first, so a shorter text
      // leaves no remains. The newline comes with the last report and frees the line for other
      // output.
      std::cerr << "\r\033[K" << WaitLine(done, total, TerminalColumns(2))
                << (done == total ? "\n" : "") << std::flush;
      return;
    }
    // Whole tenths: 25000 of 60000 ms gives 4. A wait of length 0 counts as complete, which also
    // avoids dividing by zero.
    const std::int64_t tenth = total > 0 ? done * 10 / total : 10;
    if (tenth == last_tenth_ && done != total) return;
    // Reset at the end because one reporter serves all waits of a session: the next wait then
    // prints its first line even if it begins at the tenth last shown.
    last_tenth_ = done == total ? -1 : tenth;
    std::cerr << WaitLine(done, total, 1000) << "\n";
  }
  bool live_;
  std::int64_t last_tenth_ = -1;
};

int RunScriptFile(Session& session, const Script& script) {
  session.Start();
  // Lives outside the loop because statements build on each other: "gps off" keeps the position of
  // the fix before it.
  nmea::Fix last;
  WaitReporter waits;
  for (const auto& [line, statement] : script.statements)
    RunStatement(session, statement, last, waits.callback());
  session.Release();
  return kOk;
}

// Typed statements. Fed from a pipe, the exit code is 4 when a line was bad.
int Shell(Session& session) {
  // Asked of standard input, not output: it decides on the prompt and, at the end, whether bad
  // lines change the exit code.
  const bool prompt = isatty(0);
  session.Start();
  nmea::Fix last;
  WaitReporter waits;
  std::string line;
  int number = 0, bad = 0;
  for (;;) {
    if (prompt) std::cout << "kestavo> " << std::flush;
    if (!std::getline(std::cin, line)) break;
    // Counts each line read, blank ones and "help" included, so the number in a message is the
    // line's place in the input.
    ++number;
    // Compared with the raw line before decoding, so "quit" must match exactly; with a blank after
    // it the line goes to the parser like others. The end of input leaves the loop the same way,
    // and both lead to the release below.
    if (line == "quit") break;
    if (line == "help") {
      std::cout << kHelp;
      continue;
    }
    // Each line is decoded by the function that Main uses for a whole script file. Both branches
    // below must have one type, hence the variant spelled out for the error.
    const auto decoded = ScriptText(line);
    auto parsed = std::holds_alternative<ParseError>(decoded)
                      ? std::variant<Statement, ParseError>(std::get<ParseError>(decoded))
                      : ParseLine(std::get<std::string>(decoded));
    if (auto* error = std::get_if<ParseError>(&parsed)) {
      // Standard output is flushed before the message goes to standard error, so the two appear in
      // the right order when they share a terminal or a file.
      std::cout << std::flush;
      std::cerr << "line " << number << ": " << error->message << "\n";
      ++bad;
      continue;
    }
    const Statement& statement = std::get<Statement>(parsed);
    // A warning does not stop the command: it is printed, and the statement runs all the same.
    if (const auto* command = std::get_if<CommandStatement>(&statement);
        command && !command->warning.empty()) {
      std::cout << std::flush;
      std::cerr << "line " << number << ": " << command->warning << "\n";
    }
    RunStatement(session, statement, last, waits.callback());
  }
  session.Release();
  // At a terminal the user has already seen the messages and could retype, so the result is 0.
  // From a pipe or file the exit code is the caller's sign that lines were skipped.
  if (!prompt && bad > 0) {
    std::cout << std::flush;
    std::cerr << "kestavo-sim: " << bad << (bad == 1 ? " line" : " lines")
              << " of standard input failed\n";
    return kBadScript;
  }
  return kOk;
}

// Call Step for each replay step and End once after the last, also when the replay fails: on a
// terminal the bar's line is left open, and the next output would otherwise stick to it.
class ProgressBar {
 public:
  ProgressBar(bool live, std::string unit) : live_(live), unit_(std::move(unit)) {}
  // On a terminal the bar is redrawn in place, fitted to the width it has now; into
  // a file or pipe a line goes out a tenth of the way, uncut.
  void Step(const ReplayStep& step) {
    const int columns = live_ ? TerminalColumns(2) : 1000;
    // A command's line takes the place of the bar, which is then drawn again below it, so the
    // commands scroll up above the bar. Into a file they are written even when the bar line itself
    // is skipped.
    for (const std::string& c : step.commands) {
      if (live_) std::cerr << "\r\033[K";
      std::cerr << FitLine("  " + ClockText(step.sample.at_ms) + "  " + c, columns) << "\n";
    }
    const std::size_t done = step.index + 1;
    // `index` counts from 0, so the last step gives done equal to total and is printed in any
    // case. Example: index 24 of 100 gives done 25 and tenth 2.
    const int tenth = static_cast<int>(done * 10 / step.total);
    if (!live_ && tenth == last_tenth_ && done != step.total) return;
    last_tenth_ = tenth;
    std::cerr << (live_ ? "\r\033[K" : "")
              << ProgressLine(step.sample, done, step.total, unit_, columns)
              << (live_ ? "" : "\n") << std::flush;
  }
  void End() {
    if (live_) std::cerr << "\n";
  }

 private:
  bool live_;
  std::string unit_;
  // -1 matches no tenth, so the first step is printed.
  int last_tenth_ = -1;
};

// Relies on Main's check that exactly one of --drive and --nmea was given; the branch for a
// recording uses args.nmea without asking again.
int ReplayCommand(const Args& args, const fs::path& folder, const fs::path& data) {
  Drive drive;
  std::string nmea_account;  // what became of the recording's lines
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
    const auto text = ReadOrSay(*args.nmea, "NMEA file");
    if (!text) return kMissingFile;
    NmeaLines lines;
    drive = DriveFromNmea(args.nmea->filename().string(), *text, nullptr, &lines);
    if (!HasValidFix(drive)) {
      std::cerr << "kestavo-sim: no valid fix in " << args.nmea->string() << " ("
                << Describe(lines) << ")\n";
      return kNoValidFix;
    }
    nmea_account = "nmea           " + Describe(lines) + "\n";
  }
  // The text read here gives the picture its thresholds. The session is told of --zooms
  // separately, by path, through its options.
  const fs::path zooms = args.zooms ? *args.zooms : data / "Zooms.ini";
  const auto zoom_text = ReadOrSay(zooms, "zoom file");
  if (!zoom_text) return kMissingFile;

  // Collects the session's output in memory for session.txt. It is declared before the session
  // that writes into it, so it is destroyed after it.
  std::ostringstream transcript;
  SessionOptions session_options;
  session_options.folder = folder;
  session_options.data_dir = data;
  session_options.zooms = args.zooms;
  session_options.metric = !args.mph;
  session_options.zoom_hold = args.zoom_hold;
  session_options.zoom_out_hold = args.zoom_out_hold;
  session_options.zoom_in_hold = args.zoom_in_hold;
  session_options.heading_hold = args.heading_hold;
  Session session(session_options, transcript);
  ProgressBar bar(isatty(2) != 0, args.mph ? "mph" : "km/h");
  ReplayOptions options{.speedup = args.speedup, .on_step = {}};
  // The callback refers to `bar`, which stays in scope for the whole of Replay. Without --progress
  // the function stays empty.
  if (args.progress) options.on_step = [&](const ReplayStep& step) { bar.Step(step); };
  Profile profile;
  try {
    profile = Replay(session, drive, options);
  } catch (const ReplayError& error) {
    // Closes the bar's line so that the error starts on a line of its own. The three result files
    // are written further down, so a failed replay leaves none of them.
    if (args.progress) bar.End();
    std::cerr << "kestavo-sim: " << error.what() << "\n";
    return kFailed;
  }
  if (args.progress) bar.End();

  const Summary summary = Summarize(profile, session.files().written());
  const std::string summary_text =
      "drive          " + drive.name + "\n" + nmea_account + FormatSummary(summary);
  const fs::path svg = folder / "zoom-profile.svg";
  // Printed before the files are written: if a write fails, the summary has still been shown. The
  // writes run in order and stop at the first failure.
  std::cout << summary_text;
  if (!WriteResult(svg, ZoomProfileSvg(profile, camera::ParseZoomTable(*zoom_text), drive.spans,
                                        drive.name)) ||
      !WriteResult(folder / "summary.txt", summary_text) ||
      !WriteResult(folder / "session.txt", transcript.str()))
    return kFailed;
  PrintWhere(session);
  std::cout << "picture    " << svg.string() << "\n"
            << "session    " << (folder / "session.txt").string() << "\n";
  return kOk;
}

// A built-in drive as an NMEA recording on standard output, for front ends that
// read one (the stand-in front end of the Windows demo).
int NmeaCommand(const Args& args) {
  // Main hands over to this command before its general checks, so the option and operand checks
  // are made here. It needs neither the data files nor a working folder.
  if (!args.drive) return Usage("nmea takes --drive NAME");
  if (!args.operands.empty()) return Usage("unexpected '" + args.operands.front() + "'");
  const std::optional<Drive> drive = BuiltInDrive(*args.drive);
  if (!drive) return Usage("no built-in drive '" + *args.drive + "'");
  // 28800000 ms after midnight; a fix at 1000 ms is written as 08:00:01.
  constexpr std::int64_t kStartOfDay = 8LL * 3600 * 1000;  // the drive starts at 08:00 UTC
  // The step must be at least 1 or the loop would not end; Parse sees to that. With --every 5 the
  // fixes 0, 5, 10 and so on are written, and the drive's last fix may fall between two steps.
  for (std::size_t i = 0; i < drive->fixes.size(); i += static_cast<std::size_t>(args.every)) {
    const DriveFix& f = drive->fixes[i];
    std::cout << nmea::FormatSentences(f.fix, kStartOfDay + f.at_ms);
  }
  return kOk;
}

// Returns nullopt at the first bad argument, with the message already printed and the exit code in
// `error`; on success `error` is untouched. Options may stand before or after the command, and a
// repeated option takes its last value.
std::optional<Args> Parse(int argc, char** argv, int& error) {
  Args args;
  // Moves the caller's index on to the value, so the loop does not meet it again as an argument.
  // The next word is taken as it stands, even if it begins with "--".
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
      // Parsing goes on after --help, so a later unknown option is still reported as an error.
      args.help = true;
    } else if (a == "--progress") {
      args.progress = true;
    } else if (a == "--mph") {
      args.mph = true;
    } else if (a == "--fresh") {
      args.fresh = true;
    } else if (a == "--folder" || a == "--data" || a == "--nmea" || a == "--zooms" ||
               a == "--drive" || a == "--speedup" || a == "--every" || a == "--zoom-hold" ||
               a == "--zoom-out-hold" || a == "--zoom-in-hold" || a == "--heading-hold") {
      if (!(v = value(i, a.c_str()))) return std::nullopt;
      if (a == "--folder") args.folder = *v;
      if (a == "--data") args.data = *v;
      if (a == "--nmea") args.nmea = *v;
      if (a == "--zooms") args.zooms = *v;
      if (a == "--drive") args.drive = *v;
      if (a == "--every") {
        char* end = nullptr;
        const long every = std::strtol(v->c_str(), &end, 10);
        // The whole word must be a number: "5x" and "2.5" stop at a character that is not the end.
        // An empty word needs its own test because there the parse stops at the end at once. A
        // number too large for long is clamped by strtol and fails the upper limit.
        if (v->empty() || *end != '\0' || every < 1 || every > 3600) {
          error = Usage("--every needs a whole number from 1 to 3600, not '" + *v + "'");
          return std::nullopt;
        }
        args.every = static_cast<int>(every);
      }
      // A pointer to the member of Args lets one loop check and store the value for four flags.
      struct HoldFlag {
        const char* flag;
        camera::CameraSetting setting;
        std::optional<double> Args::*value;
      };
      // A new hold flag needs a row here as well as a place in the list of options above; without
      // the row its value would be read and dropped.
      static constexpr HoldFlag kHoldFlags[] = {
          {"--zoom-hold", camera::CameraSetting::kZoomHold, &Args::zoom_hold},
          {"--zoom-out-hold", camera::CameraSetting::kZoomOutHold, &Args::zoom_out_hold},
          {"--zoom-in-hold", camera::CameraSetting::kZoomInHold, &Args::zoom_in_hold},
          {"--heading-hold", camera::CameraSetting::kHeadingHold, &Args::heading_hold},
      };
      for (const HoldFlag& hold : kHoldFlags) {
        if (a != hold.flag) continue;
        char* end = nullptr;
        const double number = std::strtod(v->c_str(), &end);
        // The permitted range and its wording both come from the camera settings, so the check and
        // the message do not repeat limits here.
        if (v->empty() || *end != '\0' || !camera::ValidCameraValue(hold.setting, number)) {
          error = Usage(a + " needs " + camera::CameraValueWanted(hold.setting) + ", not '" +
                        *v + "'");
          return std::nullopt;
        }
        args.*hold.value = number;
      }
      if (a == "--speedup") {
        char* end = nullptr;
        args.speedup = std::strtod(v->c_str(), &end);
        // strtod also reads "nan" and "inf". The negated comparison is true for a NaN, which a
        // plain "less than 0" would let through, and isfinite refuses infinity.
        if (v->empty() || *end != '\0' || !(args.speedup >= 0) || !std::isfinite(args.speedup)) {
          error = Usage("--speedup needs a number 0 or more, not '" + *v + "'");
          return std::nullopt;
        }
      }
    } else if (a.starts_with("--")) {
      error = Usage("unknown option " + a);
      return std::nullopt;
    } else if (args.command.empty()) {
      // The first bare word is the command and later ones are its operands. A word with a single
      // dash, other than -h, also lands here and is judged by Main.
      args.command = a;
    } else {
      args.operands.push_back(a);
    }
  }
  return args;
}

// The order matters: command line, data files, zoom file and script are checked before MakeFolder,
// so a mistake in one of them neither creates a folder nor lets --fresh empty one.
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
  if (args.fresh && (!args.folder || args.command == "nmea"))
    return Usage("--fresh needs --folder DIR (and run, shell or replay)");
  // Must come before the checks below, which would refuse its --drive as belonging to replay.
  if (args.command == "nmea") return NmeaCommand(args);
  if (args.command != "run" && args.command != "shell" && args.command != "replay")
    return Usage("unknown command '" + args.command + "'");
  if (args.command == "run" && args.operands.size() != 1) return Usage("run takes one SCRIPT");
  if (args.command != "run" && !args.operands.empty())
    return Usage("unexpected '" + args.operands.front() + "'");
  // Equal means both or neither were given; both cases are refused.
  if (args.command == "replay" && args.drive.has_value() == args.nmea.has_value())
    return Usage("replay takes one of --drive NAME and --nmea FILE");
  if (args.command != "replay" && (args.drive || args.nmea || args.zooms))
    return Usage("--drive, --nmea and --zooms belong to replay");
  if (args.command != "replay" &&
      (args.zoom_hold || args.zoom_out_hold || args.zoom_in_hold || args.heading_hold))
    return Usage("--zoom-hold, --zoom-out-hold, --zoom-in-hold and --heading-hold belong to replay");

  const fs::path data = DataDir(args);
  // The files are read in full and the text dropped, which also finds a file that exists but
  // cannot be read. Zooms.ini must be there even when --zooms names another.
  for (const char* name : kShippedFiles) {
    std::string reason;
    // `reason` is new in each round because ReadFile takes a text left in it for a failure.
    if (!ReadFile(data / name, reason)) {
      std::cerr << "kestavo-sim: cannot read the data file " << (data / name).string() << ": "
                << reason << " (--data DIR or KESTAVO_DATA names the folder)\n";
      return kMissingFile;
    }
  }
  // An early check, so that a bad path is reported before a folder is made; ReplayCommand reads
  // the file again for its contents.
  if (args.zooms && !ReadOrSay(*args.zooms, "zoom file")) return kMissingFile;

  std::optional<Script> script;
  if (args.command == "run") {
    const auto text = ReadOrSay(args.operands[0], "script");
    if (!text) return kMissingFile;
    const auto decoded = ScriptText(*text);
    if (const auto* bad = std::get_if<ParseError>(&decoded)) {
      std::cerr << args.operands[0] << ":" << bad->line << ": " << bad->message << "\n";
      return kBadScript;
    }
    auto result = ParseScript(std::get<std::string>(decoded));
    if (auto* bad = std::get_if<ParseError>(&result)) {
      std::cerr << args.operands[0] << ":" << bad->line << ": " << bad->message << "\n";
      return kBadScript;
    }
    script = std::get<Script>(std::move(result));
    // Warnings are printed together before the run and do not stop it.
    for (const ParseError& warning : script->warnings)
      std::cerr << args.operands[0] << ":" << warning.line << ": " << warning.message << "\n";
  }

  const auto folder = MakeFolder(args);
  if (!folder) return kFailed;
  if (args.command == "replay") return ReplayCommand(args, *folder, data);

  SessionOptions session_options;
  session_options.folder = *folder;
  session_options.data_dir = data;
  session_options.metric = !args.mph;
  // Session output passes through this converter into std::cout's own buffer, while std::cout
  // itself stays unconverted, so the paths printed by PrintWhere go out byte for byte. The
  // converter, the stream and the session are declared in the order in which they depend on each
  // other, and are destroyed in reverse.
  Utf8FromAnsi utf8(std::cout.rdbuf());
  std::ostream out(&utf8);
  Session session(session_options, out);
  // `script` is set for run alone; replay and nmea have returned by now, so an empty one means
  // shell.
  const int rc = script ? RunScriptFile(session, *script) : Shell(session);
  out.flush();
  PrintWhere(session);
  return rc;
}

}  // namespace

// filesystem_error derives from std::exception, so its handler must stand first or it would not be
// reached. Such errors come from the filesystem calls made without an error_code, for example
// fs::absolute in MakeFolder.
int main(int argc, char** argv) {
  try {
    return Main(argc, argv);
  } catch (const fs::filesystem_error& e) {
    // One line with the path and the system's reason, as the other errors.
    std::cerr << "kestavo-sim: cannot write " << e.path1().string() << ": " << e.code().message()
              << "\n";
    return kFailed;
  } catch (const std::exception& e) {
    std::cerr << "kestavo-sim: " << e.what() << "\n";
    return kFailed;
  }
}
