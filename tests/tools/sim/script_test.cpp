/*
 * Exercises the script layer from raw bytes to a running session. ScriptText turns bytes into code
 * page text, ParseScript turns text into statements with line numbers, ParseLine sorts one line
 * into a statement, a skin command or an error, and RunStatement carries a statement out on a
 * Session in virtual time. The parsing tests are tables of literal lines and need no session; the
 * fixture near the end starts one for each test and keeps the last GPS fix between statements.
 */
#include "sim/script.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "sim/session.h"

namespace kestavo::simfront {
namespace {

struct LineCase {
  const char* line;
  const char* expect;  // "wait 500", "show", "gps 48 11 30 90", "gps off", "noop",
                       // "command TEXT", or "error TEXT-PART"
};

// Flattens a parse result into one string, so that the table of lines can give each outcome as
// text. An error is taken out first; the visit then puts whichever statement type is held into
// words.
std::string Describe(const std::variant<Statement, ParseError>& parsed) {
  if (const auto* e = std::get_if<ParseError>(&parsed)) return "error " + e->message;
  return std::visit(
      [](const auto& s) -> std::string {
        using T = std::decay_t<decltype(s)>;
        std::ostringstream o;
        // The tests on T must be "if constexpr": the lambda is instantiated for each statement
        // type, and members such as milliseconds or fix are not in all of them, so a plain "if"
        // would not compile.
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

// A semicolon settles the matter before spelling does: "shwo;" is a command while "shwo" is
// refused. The waits of 2147483648 and 9223372036854775808 are one past the signed 32-bit and
// 64-bit ranges, so a number that overflows must end in the same error as one that is merely too
// long a wait.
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
      {"  ge_flyto;New York  \r", "command   ge_flyto;New York  "},
      {"GE_CLOSE", "command GE_CLOSE"},
      // A field separator makes it a skin command, whatever its first word.
      {"wait;5", "command wait;5"},
      {"main", "command main"},
      {"wait", "error wait takes one number"},
      {"wait 5x", "error wait: not a number of milliseconds from 0 to 86400000 (a day): 5x"},
      {"wait -5", "error wait: not a number"},
      {"wait 5 6", "error wait takes one number"},
      {"show all", "error show takes nothing"},
      {"gps 48 11 30", "error gps takes LAT LON KNOTS HEADING"},
      {"gps 91 11 30 90", "error gps: bad latitude: 91"},
      {"gps 48 11 -1 90", "error gps: bad speed: -1"},
      {"gps 48 11 30 north", "error gps: bad heading: north"},
      // A day of virtual time at most.
      {"wait 86400000", "wait 86400000"},
      {"wait 86400001", "error wait: not a number of milliseconds from 0 to 86400000 (a day): 86400001"},
      {"wait 2147483648", "error wait: not a number of milliseconds from 0"},
      {"wait 9223372036854775808", "error wait: not a number of milliseconds from 0"},
      // Near a statement's word, in any case: an error, with the word meant.
      {"wiat 500", "error unknown statement 'wiat'; did you mean 'wait'?"},
      {"shwo", "error unknown statement 'shwo'; did you mean 'show'?"},
      {"GPS 48 11 30 90", "error unknown statement 'GPS'; did you mean 'gps'?"},
      {"Wait 5", "error unknown statement 'Wait'; did you mean 'wait'?"},
      {"waitt 5", "error unknown statement 'waitt'; did you mean 'wait'?"},
      {"sow", "error unknown statement 'sow'; did you mean 'show'?"},
      {"gsp off", "error unknown statement 'gsp'; did you mean 'gps'?"},
      // Not near one, known to Kestavo, or with a ";": a skin command.
      {"gpxx", "command gpxx"},    // two edits from a three-letter word
      {"waiting", "command waiting"},
      {"exit", "command exit"},    // two edits from "wait", but Kestavo's
      {"MAIN", "command MAIN"},
      {"shwo;", "command shwo;"},
  };
  for (const LineCase& c : cases) {
    const std::string got = Describe(ParseLine(c.line));
    // The result is cut to the expected length, so a case may give just the start of a message. A
    // result shorter than expected still fails, as substr then returns all there is.
    EXPECT_EQ(got.substr(0, std::string(c.expect).size()), c.expect) << "line '" << c.line << "'";
  }
}

// A swap costing 1 puts "wiat" as near to "wait" as a missing letter would; as two replacements it
// would cost 2. "ca" to "abc" stays at 3 because a swapped pair is not edited again: swapping to
// "ac" and then inserting the b would have given 2.
TEST(ScriptTest, EditDistanceCountsASwapAsOneEdit) {
  struct Case {
    const char* a;
    const char* b;
    std::size_t distance;
  } const cases[] = {
      {"", "", 0},          {"wait", "wait", 0}, {"wiat", "wait", 1}, {"wai", "wait", 1},
      {"waitx", "wait", 1}, {"wayt", "wait", 1}, {"exit", "wait", 2}, {"", "gps", 3},
      {"ge_nightmod", "ge_nightmode", 1},        {"abc", "cba", 2},   {"ca", "abc", 3},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EditDistance(c.a, c.b), c.distance) << c.a << " / " << c.b;
    EXPECT_EQ(EditDistance(c.b, c.a), c.distance) << c.b << " / " << c.a;
  }
}

// The command word runs up to the first semicolon, blanks included, and case does not matter. So
// "ge_flyto Paris" is one unknown word, while "ge_flyto; Paris " is a known word with an argument.
// "ge_zoomin" leads to "ge_zoominhold" by its nine shared characters, although four are missing.
TEST(ScriptTest, UnknownGeWordsAreSentWithAWarningNamingTheNearestCommand) {
  struct Case {
    const char* line;
    const char* warning;  // "" for none
  } const cases[] = {
      {"ge_nightmod", "warning: unknown command 'ge_nightmod', sent as written; did you mean 'ge_nightmode'?"},
      {"GE_SETTILT;45", ""},
      {"ge_settlit;45", "warning: unknown command 'ge_settlit', sent as written; did you mean 'ge_settilt'?"},
      {"ge_flyto Paris", "warning: unknown command 'ge_flyto Paris', sent as written; did you mean 'ge_flyto'?"},
      {"go_start", ""},  // not Kestavo's prefix: the front end's own business
      // The longest shared start first, then the fewest edits.
      {"ge_zoomin", "warning: unknown command 'ge_zoomin', sent as written; did you mean 'ge_zoominhold'?"},
      {"ge_fyto;Rome", "warning: unknown command 'ge_fyto', sent as written; did you mean 'ge_flyto'?"},
      // A blank around a known word makes another word.
      {"ge_close ", "warning: unknown command 'ge_close ', sent as written; did you mean 'ge_close'?"},
      {" main", "warning: unknown command ' main', sent as written; did you mean 'main'?"},
      {"ge_flyto ;Paris", "warning: unknown command 'ge_flyto ', sent as written; did you mean 'ge_flyto'?"},
      {"ge_flyto; Paris ", ""},  // blanks in an argument are the argument's
  };
  for (const Case& c : cases) {
    const auto parsed = ParseLine(c.line);
    ASSERT_TRUE(std::holds_alternative<Statement>(parsed)) << c.line;
    const auto* command = std::get_if<CommandStatement>(&std::get<Statement>(parsed));
    ASSERT_NE(command, nullptr) << c.line;
    // A warning changes nothing in what is sent: misspelling, case and blanks all stay.
    EXPECT_EQ(command->command, c.line);
    EXPECT_EQ(command->warning, c.warning);
  }
  auto script = ParseScript("ge_start\n\nge_nightmod\nge_close\n");
  ASSERT_TRUE(std::holds_alternative<Script>(script));
  const auto& warnings = std::get<Script>(script).warnings;
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0].line, 3);
}

// Drivolan sends a skin's string as it is: so does a script, but for its line break.
TEST(ScriptTest, SkinCommandsAreSentExactlyAsWrittenStatementsTakeBlanksAround) {
  struct Case {
    const char* line;
    const char* command;  // nullptr: a statement or nothing
  } const cases[] = {
      {"ge_close ", "ge_close "},
      {"ge_close \r", "ge_close "},
      {"\tge_flyto;Paris", "\tge_flyto;Paris"},
      {"ge_flyto;Paris\r\r", "ge_flyto;Paris\r"},  // one line break, one CR
      {"ge_settilt;30 ", "ge_settilt;30 "},
      {"  wait 5  \r", nullptr},
      {"\tshow", nullptr},
      {" gps off ", nullptr},
      {"   # ge_close", nullptr},
  };
  for (const Case& c : cases) {
    const auto parsed = ParseLine(c.line);
    ASSERT_TRUE(std::holds_alternative<Statement>(parsed)) << c.line;
    const auto* command = std::get_if<CommandStatement>(&std::get<Statement>(parsed));
    if (c.command == nullptr) {
      EXPECT_EQ(command, nullptr) << '"' << c.line << "\" is no skin command";
    } else {
      ASSERT_NE(command, nullptr) << c.line;
      // The whole text is compared here, not just its beginning, so trailing blanks and a second
      // CR have to survive.
      EXPECT_EQ(command->command, c.command) << '"' << c.line << '"';
    }
  }
}

TEST(ScriptTest, ScriptsAreUtf8OrUtf16TurnedIntoTheAnsiCodePage) {
  struct Case {
    const char* name;
    // A std::string with an explicit length where the text is UTF-16, because its zero bytes would
    // otherwise end the literal early.
    std::string bytes;
    const char* text;  // nullptr: an error
    int error_line;
  };
  const Case cases[] = {
      {"UTF-8", "ge_flyto;K\xC3\xB6ln\n", "ge_flyto;K\xF6ln\n", 0},
      {"UTF-8 with its mark", "\xEF\xBB\xBFge_flyto;M\xC3\xBCnchen", "ge_flyto;M\xFCnchen", 0},
      {"UTF-16 little endian", std::string("\xFF\xFEK\0\xF6\0l\0n\0", 10), "K\xF6ln", 0},
      {"UTF-16 big endian", std::string("\xFE\xFF\0K\0\xF6\0l\0n", 10), "K\xF6ln", 0},
      {"code page 1252's own", "\xE2\x82\xAC \xC5\x93 \xC5\xBD", "\x80 \x9C \x8E", 0},
      {"best fit", "\xC5\x81\xC3\xB3" "d\xC5\xBA \xC5\x91", "L\xF3" "dz o", 0},
      {"no fit", "\xE4\xB8\x8A \xCE\xA9", "? ?", 0},
      {"an emoji: two code units", "a\xF0\x9F\x9A\x97" "b", "a??b", 0},
      {"a broken surrogate in UTF-16", std::string("\xFF\xFE\x3D\xD8" "a\0", 6), "?a", 0},
      {"no UTF-8", "ge_start\nge_flyto;K\xF6ln\n", nullptr, 2},
      {"cut UTF-8", "ge_start\n\nK\xC3", nullptr, 3},
      {"UTF-16 cut in half", std::string("\xFF\xFE" "a\0\n\0b", 7), nullptr, 2},
  };
  for (const Case& c : cases) {
    const auto decoded = ScriptText(c.bytes);
    if (c.text == nullptr) {
      ASSERT_TRUE(std::holds_alternative<ParseError>(decoded)) << c.name;
      EXPECT_EQ(std::get<ParseError>(decoded).line, c.error_line) << c.name;
    } else {
      // The streamed message is evaluated just when the assertion fails, so fetching the
      // ParseError does not throw for a case that decoded.
      ASSERT_TRUE(std::holds_alternative<std::string>(decoded))
          << c.name << ": " << std::get<ParseError>(decoded).message;
      EXPECT_EQ(std::get<std::string>(decoded), c.text) << c.name;
    }
  }
  EXPECT_EQ(std::get<ParseError>(ScriptText("a\xF6")).message,
            "not UTF-8 text (byte 0xF6); save the script as UTF-8 or as UTF-16 with a byte-order mark");
}

TEST(ScriptTest, ScriptReportsTheFirstBadLineByNumber) {
  auto good = ParseScript("# start\r\nge_start\r\n\r\nwait 300\r\nshow");
  ASSERT_TRUE(std::holds_alternative<Script>(good));
  const Script& script = std::get<Script>(good);
  // Comment and blank lines stay in the list as statements, so five lines give five entries, and
  // the last needs no line break. In each pair, "first" is the line number.
  ASSERT_EQ(script.statements.size(), 5u);
  EXPECT_EQ(script.statements[1].first, 2);
  EXPECT_EQ(Describe(script.statements[1].second), "command ge_start");
  EXPECT_EQ(script.statements[4].first, 5);

  auto bad = ParseScript("ge_start\nwait 100\n\ngps 1 2\nwait x\n");
  ASSERT_TRUE(std::holds_alternative<ParseError>(bad));
  EXPECT_EQ(std::get<ParseError>(bad).line, 4);
}

// A started session on the shipped data files, for running statements.
class ScriptSessionTest : public ::testing::Test {
 protected:
  static SessionOptions Options() {
    SessionOptions options;
    options.data_dir = KESTAVO_SOURCE_DIR "/data";
    return options;
  }
  void SetUp() override { session.Start(); }
  // Must stay declared above the session: members are built in this order and destroyed in
  // reverse, so the stream outlives the session that was given it.
  std::ostringstream out;
  Session session{Options(), out};
  nmea::Fix last;
};

TEST_F(ScriptSessionTest, GpsOffKeepsThePositionOfTheLastFix) {
  RunStatement(session, std::get<Statement>(ParseLine("gps 48.2 11.6 10 90")), last);
  RunStatement(session, std::get<Statement>(ParseLine("gps off")), last);
  RunStatement(session, std::get<Statement>(ParseLine("show")), last);
  EXPECT_FALSE(last.valid);
  // Turning GPS off clears the valid flag, while latitude 48.2 and speed 10 from the first
  // statement are still what the session reports.
  EXPECT_EQ(session.gps().value("valid"), Value(false));
  EXPECT_EQ(session.gps().value("Lat"), Value(48.2));
  EXPECT_EQ(session.gps().value("speed"), Value(10.0));
  EXPECT_NE(out.str().find("Tilt=45"), std::string::npos) << out.str();
}

TEST_F(ScriptSessionTest, AWaitOfADayPassesInVirtualTimeAndReportsItsProgress) {
  std::vector<std::int64_t> told;
  const auto before = session.desktop().clock().elapsed_ms();
  // A day is 1440 minutes, so the callback is due 1440 times, with "done" running from 60000 up to
  // the total itself.
  RunStatement(session, std::get<Statement>(ParseLine("wait 86400000")), last,
               [&](std::int64_t done, std::int64_t total) {
                 EXPECT_EQ(total, kLongestWaitMs);
                 told.push_back(done);
               });
  EXPECT_EQ(session.desktop().clock().elapsed_ms() - before, kLongestWaitMs);
  // Told every virtual minute, up to the end.
  ASSERT_EQ(told.size(), 24u * 60);
  EXPECT_EQ(told.front(), 60000);
  EXPECT_EQ(told.back(), kLongestWaitMs);
  EXPECT_TRUE(std::is_sorted(told.begin(), told.end()));
  // Ten minutes is not long: nothing told.
  told.clear();
  // This wait also has whole minutes in it, so an empty list shows that a wait's length decides
  // whether progress is told at all.
  RunStatement(session, std::get<Statement>(ParseLine("wait 600000")), last,
               [&](std::int64_t done, std::int64_t) { told.push_back(done); });
  EXPECT_TRUE(told.empty());
}

}  // namespace
}  // namespace kestavo::simfront
