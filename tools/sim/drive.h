// Drives for kestavo-sim's replay: a fix per moment, and the skin commands that a
// driver presses on the way.
//
// The built-in drives are generated here from a list of legs (how long, the speed at
// the leg's end, how far the road turns), integrated once a second on a flat-earth
// approximation around the start; no recorded data goes into them. A drive read from
// an NMEA recording keeps the time between its RMC sentences.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "nmea/nmea.h"

namespace kestavo::simfront {

struct DriveFix {
  std::int64_t at_ms = 0;  // from the drive's start
  nmea::Fix fix;
};

// A skin command sent once the replay's clock reaches `at_ms` (before the fix of
// that moment is given).
struct DriveCommand {
  std::int64_t at_ms = 0;
  std::string command;
};

// A span of the drive shown shaded in the picture: "no fix", "night".
struct DriveSpan {
  std::int64_t from_ms = 0;
  std::int64_t to_ms = 0;
  std::string what;
};

struct Drive {
  std::string name;
  std::vector<DriveFix> fixes;          // in time order, one per interval
  std::vector<DriveCommand> commands;   // in time order
  std::vector<DriveSpan> spans;
  std::int64_t duration_ms() const;
};

// One leg of a generated drive: `seconds` long, the speed going linearly from the
// previous leg's end speed to `end_kmh`, the heading turning by `turn_degrees` in
// all (positive to the right). Without a fix the receiver reports the last
// position with valid false.
struct Leg {
  int seconds = 0;
  double end_kmh = 0;
  double turn_degrees = 0;
  bool fix = true;
};

struct Start {
  double lat = 48.137;
  double lon = 11.575;
  double alt = 520;
  double heading = 0;  // degrees
  int sats = 8;
};

// The drive of `legs` from `start`: one fix per second, the first at 0 with the start
// position and speed 0, then one after each second of each leg.
Drive GenerateDrive(std::string name, const Start& start, const std::vector<Leg>& legs);

// The names of the built-in drives ("town-and-country").
std::vector<std::string> BuiltInDriveNames();
// A built-in drive by name; nullopt for an unknown name.
std::optional<Drive> BuiltInDrive(std::string_view name);

// What became of a recording's lines (empty lines and "#" comments not counted).
struct NmeaLines {
  std::size_t lines = 0;
  nmea::Counts counts;         // RMC (each a fix), GGA, other kinds ignored, bad
  std::size_t no_fix = 0;      // RMC sentences whose fix is not valid
  // The bad lines, dropped: a sentence whose checksum is wrong, a line that is no
  // sentence at all, and a sentence whose RMC or GGA fields do not read.
  std::size_t bad_checksum = 0, not_a_sentence = 0, unreadable = 0;
  std::size_t gaps = 0;        // silences between fixes shaded as "no fix"
};

// "156 lines: 17 RMC (4 without a fix), 22 GGA, 110 other sentences ignored;
// 7 dropped (2 bad checksum, 5 not a sentence, 0 unreadable fields); 1 gap".
std::string Describe(const NmeaLines& lines);

// The drive of an NMEA recording: each RMC sentence is one fix, at the time between
// its UTC time and the one before (across midnight too); a sentence without a time
// that reads, with the same time, or more than an hour after the one before comes one
// second later. Lines end in CR LF, LF or CR; empty lines and lines starting with "#"
// are skipped. `counts` receives the reader's counts, `lines` the whole account. No
// commands; a "no fix" span for every run of invalid fixes and for every gap: a
// silence between two fixes of more than 5 s and 5 times the recording's usual step.
Drive DriveFromNmea(std::string name, std::string_view text, nmea::Counts* counts = nullptr,
                    NmeaLines* lines = nullptr);

// True when at least one fix is valid.
bool HasValidFix(const Drive& drive);

// The "no fix" spans of a drive's fixes (runs of invalid fixes, each to the next fix).
std::vector<DriveSpan> NoFixSpans(const std::vector<DriveFix>& fixes);

}  // namespace kestavo::simfront
