/*
 * Reads a script into statements and runs them one at a time on a session. ParseScript hands each
 * line to ParseLine, stops at the first error and gathers warnings; RunStatement carries out one
 * parsed statement. Parsing touches no session, so a whole script can be checked before any of it
 * runs. A line that is not one of the script's own statements passes as a skin command, and edit
 * distance picks out likely typing errors in both kinds.
 */
#include "sim/script.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>

#include "extension/dispatcher.h"
#include "sim/session.h"

namespace kestavo::simfront {
namespace {

std::string_view Trim(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

// Runs of blanks make no empty words. The views point into the caller's text, which must outlive
// them.
std::vector<std::string_view> Words(std::string_view text) {
  std::vector<std::string_view> words;
  std::size_t at = 0;
  while (at < text.size()) {
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) ++at;
    std::size_t end = at;
    while (end < text.size() && text[end] != ' ' && text[end] != '\t') ++end;
    if (end > at) words.push_back(text.substr(at, end - at));
    at = end;
  }
  return words;
}

template <typename T>
std::optional<T> Read(std::string_view word) {
  T value{};
  const auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), value);
  // The number must fill the whole word, so 500ms is refused, as is a value too large for T.
  if (ec != std::errc() || end != word.data() + word.size()) return std::nullopt;
  return value;
}

ParseError Error(std::string message) { return ParseError{0, std::move(message)}; }

std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

constexpr std::string_view kStatementWords[] = {"wait", "show", "gps"};

// The statement that `word` looks like a misspelling of: two edits at most, one for
// a three-letter word (so that short front-end words are not taken for one).
std::optional<std::string_view> LooksLikeStatement(std::string_view word) {
  // ParseLine matches its words in lower case only, so Wait ends up here, at distance 0 from wait,
  // and is reported.
  const std::string lower = Lower(word);
  // A word the extension knows is not taken for a misspelling, however near it is.
  if (FindCommand(lower)) return std::nullopt;
  for (std::string_view statement : kStatementWords) {
    const std::size_t limit = std::min<std::size_t>(2, statement.size() - 2);
    if (EditDistance(lower, statement) <= limit) return statement;
  }
  return std::nullopt;
}

// A warning for a skin command whose word starts with "ge_" and that the extension
// does not know, naming the nearest word of its table.
std::string UnknownCommandWarning(std::string_view command) {
  // The word ends at the first semicolon; without one, find gives npos and the whole line is the
  // word.
  const std::string word = Lower(command.substr(0, command.find(';')));
  if (!word.starts_with("ge_") || FindCommand(word)) return {};
  std::string_view nearest;
  std::size_t best = std::string_view::npos;
  for (const CommandEntry& entry : CommandTable()) {
    const std::size_t d = EditDistance(word, entry.word);
    // Strictly less, so the earlier entry of the table wins a tie.
    if (d < best) {
      best = d;
      nearest = entry.word;
    }
  }
  return "warning: unknown command '" + std::string(command.substr(0, command.find(';'))) +
         "', sent as written; did you mean '" + std::string(nearest) + "'?";
}

}  // namespace

// Counts insertions, deletions, replacements and swaps of two neighbours, each as one edit: wiat
// is 1 away from wait, not 2.
std::size_t EditDistance(std::string_view a, std::string_view b) {
  // Optimal string alignment over three rows of the table.
  std::vector<std::size_t> before(b.size() + 1), last(b.size() + 1), row(b.size() + 1);
  // From an empty a, the first j characters of b take j insertions.
  for (std::size_t j = 0; j <= b.size(); ++j) last[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
      row[j] = std::min({last[j] + 1, row[j - 1] + 1, last[j - 1] + cost});
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
        row[j] = std::min(row[j], before[j - 2] + 1);
    }
    // After the two swaps, before holds row i - 1 and last holds row i. The oldest row lands in
    // row, where the next pass overwrites it.
    before.swap(last);
    last.swap(row);
  }
  return last[b.size()];
}

// The first word decides, but only in a line without a semicolon: "wait 500" is a wait, while
// "wait;500" goes out as a skin command. Blank lines and comments give a NoOp, so they are no
// error.
std::variant<Statement, ParseError> ParseLine(std::string_view raw) {
  const std::string_view line = Trim(raw);
  if (line.empty() || line.front() == '#') return Statement{NoOp{}};
  const std::vector<std::string_view> words = Words(line);
  // There is at least one word, because the trimmed line is not empty and starts with a non-blank
  // character.
  const std::string_view word = words.front();
  // A skin command holds ";" or is one word that is not a statement's.
  if (line.find(';') == std::string_view::npos) {
    if (word == "wait") {
      if (words.size() != 2) return Error("wait takes one number of milliseconds: wait 500");
      const auto ms = Read<std::int64_t>(words[1]);
      if (!ms || *ms < 0 || *ms > kLongestWaitMs)
        return Error("wait: not a number of milliseconds from 0 to " +
                     std::to_string(kLongestWaitMs) + " (a day): " + std::string(words[1]));
      return Statement{WaitStatement{*ms}};
    }
    if (word == "show") {
      if (words.size() != 1) return Error("show takes nothing");
      return Statement{ShowStatement{}};
    }
    if (word == "gps") {
      if (words.size() == 2 && words[1] == "off") return Statement{GpsStatement{{}, true}};
      if (words.size() != 5) return Error("gps takes LAT LON KNOTS HEADING, or off");
      double v[4];
      static constexpr const char* kNames[] = {"latitude", "longitude", "speed", "heading"};
      static constexpr double kLimits[] = {90, 180, 10000, 360};
      for (int i = 0; i < 4; ++i) {
        const auto d = Read<double>(words[static_cast<std::size_t>(i) + 1]);
        // from_chars also reads nan, which would pass both comparisons, hence isfinite. The limits
        // themselves are allowed, so heading 360 is good; only latitude and longitude may be
        // negative.
        if (!d || !std::isfinite(*d) || std::fabs(*d) > kLimits[i] || (i >= 2 && *d < 0))
          return Error(std::string("gps: bad ") + kNames[i] + ": " +
                       std::string(words[static_cast<std::size_t>(i) + 1]));
        v[i] = *d;
      }
      nmea::Fix fix{.valid = true, .Lat = v[0], .Lon = v[1], .Alt = 0, .speed = v[2],
                    .Hdg = v[3], .Sats = 8};
      return Statement{GpsStatement{fix, false}};
    }
    if (const auto statement = LooksLikeStatement(word))
      return Error("unknown statement '" + std::string(word) + "'; did you mean '" +
                   std::string(*statement) + "'?");
  }
  return Statement{CommandStatement{std::string(line), UnknownCommandWarning(line)}};
}

std::variant<Script, ParseError> ParseScript(std::string_view text) {
  Script script;
  int number = 0;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t end = text.find('\n', at);
    const std::string_view line =
        text.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at);
    // A last line without a newline is still read, and a newline at the very end adds no further
    // line.
    at = end == std::string_view::npos ? text.size() : end + 1;
    ++number;
    auto parsed = ParseLine(line);
    if (auto* error = std::get_if<ParseError>(&parsed)) {
      // The first error ends the parse, and the statements read so far are dropped.
      error->line = number;
      return *error;
    }
    const Statement& statement = std::get<Statement>(parsed);
    if (const auto* command = std::get_if<CommandStatement>(&statement);
        command && !command->warning.empty())
      script.warnings.push_back({number, command->warning});
    script.statements.emplace_back(number, statement);
  }
  return script;
}

namespace {

void Wait(Session& session, std::int64_t milliseconds, const WaitProgress& progress) {
  constexpr std::int64_t kPieceMs = 60 * 1000;
  constexpr std::int64_t kLongWaitMs = 10 * kPieceMs;
  // The loop does not run for 0, so this gives the session its one call.
  if (milliseconds == 0) session.Wait(0);
  for (std::int64_t done = 0; done < milliseconds;) {
    const std::int64_t piece = std::min(kPieceMs, milliseconds - done);
    session.Wait(piece);
    done += piece;
    // A wait of exactly 600000 ms reports nothing; one of 600001 ms reports 11 times, the last
    // after a piece of 1 ms.
    if (progress && milliseconds > kLongWaitMs) progress(done, milliseconds);
  }
}

}  // namespace

// last_fix is the caller's and has to be carried from one statement to the next, since "gps off"
// alters it in place. A NoOp matches no branch and does nothing. A command's warning is not
// printed here.
void RunStatement(Session& session, const Statement& statement, nmea::Fix& last_fix,
                  const WaitProgress& progress) {
  std::visit(
      [&](const auto& s) {
        using T = std::decay_t<decltype(s)>;
        if constexpr (std::is_same_v<T, WaitStatement>) {
          session.out() << "~ wait " << s.milliseconds << " ms\n";
          Wait(session, s.milliseconds, progress);
        } else if constexpr (std::is_same_v<T, ShowStatement>) {
          session.out() << session.Show();
        } else if constexpr (std::is_same_v<T, GpsStatement>) {
          if (s.off) {
            // Only the validity goes; position, speed and heading stay as the last gps statement
            // left them.
            last_fix.valid = false;
            session.out() << "~ gps off\n";
          } else {
            last_fix = s.fix;
            session.out() << "~ gps " << s.fix.Lat << " " << s.fix.Lon << ", " << s.fix.speed
                          << " knots, heading " << s.fix.Hdg << "\n";
          }
          session.SetFix(last_fix);
        } else if constexpr (std::is_same_v<T, CommandStatement>) {
          session.Send(s.command);
        }
      },
      statement);
}

}  // namespace kestavo::simfront
