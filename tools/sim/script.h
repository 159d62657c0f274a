// kestavo-sim's script language: one statement per line.
//
//   # a comment                  a line whose first non-blank character is "#"
//                                (and an empty line) does nothing
//   wait MS                      lets MS milliseconds of virtual time pass (0 or more)
//   show                         prints the state, the labels and the lamps
//   gps LAT LON KNOTS HEADING    gives the GPS object a valid fix (degrees, knots)
//   gps off                      the fix is lost (valid False, the position kept)
//   anything else                a skin command, sent as written (ge_start;45;120,
//                                ge_flyto;Paris, main, ...)
// Blanks around a line are ignored. Words of statements are lower case.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "nmea/nmea.h"

namespace kestavo::simfront {

struct NoOp {};
struct WaitStatement { std::int64_t milliseconds = 0; };
struct ShowStatement {};
struct GpsStatement { nmea::Fix fix; bool off = false; };
struct CommandStatement { std::string command; };

using Statement = std::variant<NoOp, WaitStatement, ShowStatement, GpsStatement, CommandStatement>;

struct ParseError {
  int line = 0;  // from 1
  std::string message;
};

// One line; the error's line number is 0 (the caller knows it).
std::variant<Statement, ParseError> ParseLine(std::string_view line);

struct Script {
  std::vector<std::pair<int, Statement>> statements;  // with their line numbers
};

// A whole script (lines end in LF or CR LF); the first bad line's error.
std::variant<Script, ParseError> ParseScript(std::string_view text);

class Session;

// Carries out one statement; the last fix given stays in `last_fix` so that "gps
// off" keeps its position.
void RunStatement(Session& session, const Statement& statement, nmea::Fix& last_fix);

}  // namespace kestavo::simfront
