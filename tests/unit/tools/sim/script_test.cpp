/*
 * Checks that simulator script text parses into the expected statements and error messages, and
 * that running statements changes a session as it should. Describe flattens a parse result into
 * one line of text, so the table of single lines can hold input and outcome as plain strings. The
 * later tests take whole scripts through ParseScript, and single statements through RunStatement
 * with one Fix carried from call to call.
 */
#include "sim/script.h"

#include <gtest/gtest.h>

#include <sstream>

#include "sim/session.h"

namespace kestavo::simfront {
namespace {

struct LineCase {
  const char* line;
  const char* expect;  // "wait 500", "show", "gps 48 11 30 90", "gps off", "noop",
                       // "command TEXT", or "error TEXT-PART"
};

// Gives the message alone for an error, not its line number, so numbers have to be checked on the
// ParseError itself.
std::string Describe(const std::variant<Statement, ParseError>& parsed) {
  if (const auto* e = std::get_if<ParseError>(&parsed)) return "error " + e->message;
  return std::visit(
      [](const auto& s) -> std::string {
        using T = std::decay_t<decltype(s)>;
        // Default stream formatting drops trailing zeros, so 48.5 and 359.9 come out just as the
        // table spells them.
        std::ostringstream o;
        if constexpr (std::is_same_v<T, NoOp>) o << "noop";
        if constexpr (std::is_same_v<T, WaitStatement>) o << "wait " << s.milliseconds;
        if constexpr (std::is_same_v<T, ShowStatement>) o << "show";
        if constexpr (std::is_same_v<T, GpsStatement>) {
          if (s.off) o << "gps off";
          else o << "gps " << s.fix.Lat << " " << s.fix.Lon << " " << s.fix.speed << " " << s.fix.Hdg;
        }
        if constexpr (std::is_same_v<T, CommandStatement>) o << "command " << s.command;
        return o.str();
      },
      std::get<Statement>(parsed));
}

TEST(ScriptTest, Lines) {
  const LineCase cases[] = {
      {"", "noop"},
      {"   \t", "noop"},
      {"# wait x", "noop"},
      {"  # indented comment", "noop"},
      {"wait 500", "wait 500"},
      {"wait 0\r", "wait 0"},
      {"  show  ", "show"},
      {"gps 48.5 -11.25 30 359.9", "gps 48.5 -11.25 30 359.9"},
      {"gps off", "gps off"},
      {"ge_start;45;120", "command ge_start;45;120"},
      {"  ge_flyto;New York  \r", "command ge_flyto;New York"},
      {"GE_CLOSE", "command GE_CLOSE"},
      // A field separator makes it a skin command, whatever its first word.
      {"wait;5", "command wait;5"},
      {"main", "command main"},
      {"wait", "error wait takes one number"},
      {"wait 5x", "error wait: not a number of milliseconds: 5x"},
      {"wait -5", "error wait: not a number"},
      {"wait 5 6", "error wait takes one number"},
      {"show all", "error show takes nothing"},
      {"gps 48 11 30", "error gps takes LAT LON KNOTS HEADING"},
      {"gps 91 11 30 90", "error gps: bad latitude: 91"},
      {"gps 48 11 -1 90", "error gps: bad speed: -1"},
      {"gps 48 11 30 north", "error gps: bad heading: north"},
  };
  for (const LineCase& c : cases) {
    const std::string got = Describe(ParseLine(c.line));
    // The result is cut to the length of the expected text, so "error wait: not a number" matches
    // the longer message that "wait -5" gives.
    EXPECT_EQ(got.substr(0, std::string(c.expect).size()), c.expect) << "line '" << c.line << "'";
  }
}

TEST(ScriptTest, ScriptReportsTheFirstBadLineByNumber) {
  auto good = ParseScript("# start\r\nge_start\r\n\r\nwait 300\r\nshow");
  ASSERT_TRUE(std::holds_alternative<Script>(good));
  const Script& script = std::get<Script>(good);
  ASSERT_EQ(script.statements.size(), 5u);
  // Five lines give five statements, the comment and the empty line included, so index 1 carries
  // line number 2.
  EXPECT_EQ(script.statements[1].first, 2);
  EXPECT_EQ(Describe(script.statements[1].second), "command ge_start");
  EXPECT_EQ(script.statements[4].first, 5);

  auto bad = ParseScript("ge_start\nwait 100\n\ngps 1 2\nwait x\n");
  ASSERT_TRUE(std::holds_alternative<ParseError>(bad));
  EXPECT_EQ(std::get<ParseError>(bad).line, 4);
}

TEST(ScriptTest, GpsOffKeepsThePositionOfTheLastFix) {
  std::ostringstream out;
  SessionOptions options;
  options.data_dir = KESTAVO_SOURCE_DIR "/data";
  Session session(options, out);
  session.Start();
  nmea::Fix last;
  RunStatement(session, std::get<Statement>(ParseLine("gps 48.2 11.6 10 90")), last);
  RunStatement(session, std::get<Statement>(ParseLine("gps off")), last);
  RunStatement(session, std::get<Statement>(ParseLine("show")), last);
  // "gps off" clears only the valid flag. Latitude and speed must still be those of the fix before
  // it.
  EXPECT_FALSE(last.valid);
  EXPECT_EQ(session.gps().value("valid"), Value(false));
  EXPECT_EQ(session.gps().value("Lat"), Value(48.2));
  EXPECT_EQ(session.gps().value("speed"), Value(10.0));
  EXPECT_NE(out.str().find("Tilt=45"), std::string::npos) << out.str();
}

}  // namespace
}  // namespace kestavo::simfront
