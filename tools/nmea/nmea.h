// A small NMEA 0183 reader: GPS fixes from RMC and GGA sentences.
//
// A sentence is "$" (or "!"), an address such as "GPRMC", comma-separated fields, "*"
// and two hexadecimal digits: the XOR of every byte between the "$" and the "*".
// Trailing CR, LF and blanks are ignored. A sentence without a checksum, with a wrong
// one, with anything after it, or RMC or GGA fields that do not read is bad: it is
// counted and skipped, and changes nothing. Sentences of other kinds (GSV, VTG,
// proprietary ones, ...) are counted and ignored. Any talker reads ("GP", "GN",
// "GL", ...).
//
// RMC carries the fix: status "A" (and a mode other than "N", when given) makes it
// valid; position, speed over ground in knots and course. Every RMC gives a fix. GGA
// carries the altitude above mean sea level and the satellites in use; the next RMC
// takes them over. Empty fields keep what the fix had (an empty position of an
// invalid RMC keeps the last one; an empty course keeps the last heading, as a
// receiver at rest often sends none), except an empty speed, which is 0, and empty
// satellites, which are 0. A valid RMC must carry a position.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

namespace kestavo::nmea {

// The members of the host's GPS object.
struct Fix {
  bool valid = false;
  double Lat = 0;    // degrees, north positive
  double Lon = 0;    // degrees, east positive
  double Alt = 0;    // metres above mean sea level
  double speed = 0;  // knots
  double Hdg = 0;    // course over ground, degrees
  int Sats = 0;      // satellites in use

  friend bool operator==(const Fix&, const Fix&) = default;
};

struct Counts {
  std::size_t rmc = 0;    // RMC sentences read (each gave a fix)
  std::size_t gga = 0;    // GGA sentences read
  std::size_t other = 0;  // sentences of other kinds, ignored
  std::size_t bad = 0;    // lines skipped as bad sentences

  friend bool operator==(const Counts&, const Counts&) = default;
};

// The text between "$" and "*" when `line` is a sentence with a correct checksum,
// else nullopt.
std::optional<std::string_view> CheckedBody(std::string_view line);

class Reader {
 public:
  // Reads one line (a sentence with or without its line end). Gives the fix when the
  // line is an RMC sentence, nullopt otherwise.
  std::optional<Fix> feed(std::string_view line);

  // The fix as the sentences so far leave it.
  const Fix& fix() const { return fix_; }
  const Counts& counts() const { return counts_; }

 private:
  Fix fix_;
  Counts counts_;
};

// The fixes of a recording: lines ending in CR LF, LF or CR (mixed too); empty lines
// and lines starting with "#" are comments and are not counted. `counts`, when
// given, receives the reader's counts.
std::vector<Fix> ReadRecording(std::string_view text, Counts* counts = nullptr);

// The fix as an RMC and a GGA sentence, each with its checksum and CR LF, stamped
// with the UTC time of day `at_ms` after midnight (days wrap) and the date 01-06-24.
// Reading them back gives the same fix to the sentences' precision (1e-6 minute, 0.1
// knot, 0.1 degree, 0.1 m).
std::string FormatSentences(const Fix& fix, std::int64_t at_ms);

}  // namespace kestavo::nmea
