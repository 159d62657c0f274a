// kestavo-sim's script language: one statement per line.
//
//   # a comment                  a line whose first non-blank character is "#"
//                                (and an empty line) does nothing
//   wait MS                      lets MS milliseconds of virtual time pass (0 to a day)
//   show                         prints the state, the labels and the lamps
//   gps LAT LON KNOTS HEADING    gives the GPS object a valid fix (degrees, knots)
//   gps off                      the fix is lost (valid False, the position kept)
//   anything else                a skin command, sent as written (ge_start;45;120,
//                                ge_flyto;Paris, main, ...)
// Blanks around a statement are ignored; a skin command goes to ProcessCommand
// exactly as written, blanks included, with only the line break removed (Drivolan
// sends a skin's string as it is). Words of statements are lower case; a first word
// that is one or two edits from a statement's (in any letter case, a swap of two
// neighbours counting as one edit) is an error, unless the extension knows it as a
// command. A skin command whose word (blanks around it left out) starts with "ge_"
// or is the extension's, but that the extension does not know as written, is sent
// all the same, with a warning that names the nearest command.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "nmea/nmea.h"

namespace kestavo::simfront {

struct NoOp {};
// The longest wait: a day of virtual time.
inline constexpr std::int64_t kLongestWaitMs = 24LL * 60 * 60 * 1000;

struct WaitStatement { std::int64_t milliseconds = 0; };
struct ShowStatement {};
struct GpsStatement { nmea::Fix fix; bool off = false; };
struct CommandStatement {
  std::string command;
  std::string warning;  // empty, or why the extension will not know the command
};

using Statement = std::variant<NoOp, WaitStatement, ShowStatement, GpsStatement, CommandStatement>;

struct ParseError {
  int line = 0;  // from 1
  std::string message;
};

// A script's bytes as the text whose lines the front end sends: UTF-8, with or
// without its byte-order mark, or UTF-16 with its mark (either byte order), turned
// into the ANSI code page (1252) with best fit, as the COM face turns Drivolan's
// strings. Bytes that are neither give an error with the line of the first bad one.
std::variant<std::string, ParseError> ScriptText(std::string_view bytes);

// One line (a trailing CR is its line break); the error's line number is 0 (the
// caller knows it).
std::variant<Statement, ParseError> ParseLine(std::string_view line);

struct Script {
  std::vector<std::pair<int, Statement>> statements;  // with their line numbers
  std::vector<ParseError> warnings;                    // of commands that are sent anyway
};

// Edits between two words: insertions, deletions, substitutions, and swaps of two
// neighbouring characters, each counting one.
std::size_t EditDistance(std::string_view a, std::string_view b);

// A whole script (lines end in LF or CR LF); the first bad line's error.
std::variant<Script, ParseError> ParseScript(std::string_view text);

class Session;

// Told how far a wait of more than ten virtual minutes has come (virtual milliseconds
// done of all), after each virtual minute and at its end.
using WaitProgress = std::function<void(std::int64_t done_ms, std::int64_t total_ms)>;

// Carries out one statement; the last fix given stays in `last_fix` so that "gps
// off" keeps its position.
void RunStatement(Session& session, const Statement& statement, nmea::Fix& last_fix,
                  const WaitProgress& progress = {});

}  // namespace kestavo::simfront
