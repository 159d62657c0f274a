/*
 * Turns a script's bytes into statements and carries them out on a session. ScriptText makes one
 * code-page text of the bytes, ParseScript cuts it into lines, and ParseLine makes of each a
 * Statement or a ParseError. Parsing needs no session; RunStatement takes one, and acts on a
 * single statement at a time. Helpers in the unnamed namespaces tell misspelt statements from skin
 * commands and cut long waits into pieces.
 */
#include "sim/script.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <span>

#include "core/utf8.h"
#include "extension/dispatcher.h"
#include "platform/sim/code_page.h"
#include "sim/session.h"

namespace kestavo::simfront {
namespace {

std::string_view Trim(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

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

// from_chars skips no blanks and takes no plus sign, and the word must be used up to its end:
// "500" is read, "500ms" and "+500" give nullopt.
template <typename T>
std::optional<T> Read(std::string_view word) {
  T value{};
  const auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), value);
  if (ec != std::errc() || end != word.data() + word.size()) return std::nullopt;
  return value;
}

ParseError Error(std::string message) { return ParseError{0, std::move(message)}; }

std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// A word added here needs its own branch in ParseLine; without one it would reach
// LooksLikeStatement, match itself at distance 0 and be refused.
constexpr std::string_view kStatementWords[] = {"wait", "show", "gps"};

// The statement that `word` looks like a misspelling of: two edits at most, one for
// a three-letter word (so that short front-end words are not taken for one).
std::optional<std::string_view> LooksLikeStatement(std::string_view word) {
  const std::string lower = Lower(word);
  // Known commands have to pass first: "main" is two edits from "wait" and would be refused if
  // FindCommand did not know it.
  if (FindCommand(lower)) return std::nullopt;
  for (std::string_view statement : kStatementWords) {
    // Gives 1 for "gps" and 2 for "wait" and "show". "Wait" is at distance 0 once in lower case,
    // so it is reported too, since ParseLine takes only the exact spelling.
    const std::size_t limit = std::min<std::size_t>(2, statement.size() - 2);
    if (EditDistance(lower, statement) <= limit) return statement;
  }
  return std::nullopt;
}

std::size_t SharedPrefix(std::string_view a, std::string_view b) {
  std::size_t n = 0;
  while (n < a.size() && n < b.size() && a[n] == b[n]) ++n;
  return n;
}

// A warning for a skin command that the extension will not know although it looks
// like one of its own: its word, blanks around it left out, starts with "ge_" or is
// a known word (so "ge_close " with its trailing blank, which the extension does not
// take for ge_close, is named). The nearest word of the tables is the one sharing
// the longest start with it, then the one fewest edits away, so that "ge_zoomin"
// gets a "ge_zoom..." word.
std::string UnknownCommandWarning(std::string_view command) {
  // Keeps its blanks, because they are sent as well. For "ge_close ;1" the word looked up ends in
  // a blank, and only the trimmed form is used to find a neighbour.
  const std::string_view written = command.substr(0, command.find(';'));
  const std::string word = Lower(written);
  const std::string bare = Lower(Trim(written));
  if (FindCommand(word) || !(bare.starts_with("ge_") || FindCommand(bare))) return {};
  std::string_view nearest;
  std::size_t longest = 0, fewest = std::string_view::npos;
  for (std::span<const CommandEntry> table : CommandTables()) {
    for (const CommandEntry& entry : table) {
      const std::size_t shared = SharedPrefix(bare, entry.word);
      const std::size_t edits = EditDistance(bare, entry.word);
      // With longest at 0 and fewest at its largest value, the first entry is taken even if it
      // shares no letter. On a full tie the earlier entry stays.
      if (shared > longest || (shared == longest && edits < fewest)) {
        longest = shared;
        fewest = edits;
        nearest = entry.word;
      }
    }
  }
  return "warning: unknown command '" + std::string(written) +
         "', sent as written; did you mean '" + std::string(nearest) + "'?";
}

// The line number (from 1) of the byte or code unit at `at`.
template <typename Text>
int LineAt(const Text& text, std::size_t at) {
  // Counts the line feeds before `at`, so a line feed belongs to the line it ends.
  return 1 + static_cast<int>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(at),
                                         '\n'));
}

}  // namespace

std::size_t EditDistance(std::string_view a, std::string_view b) {
  // Optimal string alignment over three rows of the table.
  std::vector<std::size_t> before(b.size() + 1), last(b.size() + 1), row(b.size() + 1);
  // Making the first j characters of b from nothing takes j insertions. If a is empty, this row is
  // already the answer.
  for (std::size_t j = 0; j <= b.size(); ++j) last[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
      row[j] = std::min({last[j] + 1, row[j - 1] + 1, last[j - 1] + cost});
      // Two neighbours swapped cost one edit on top of the row two back. For "wiat" and "wait"
      // this gives 1 at the third letters, where substitutions alone would give 2.
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
        row[j] = std::min(row[j], before[j - 2] + 1);
    }
    // Rotates the rows: last becomes the one just filled, before the one ahead of it, and row gets
    // the oldest, which the next round overwrites. The result is therefore in last, not row.
    before.swap(last);
    last.swap(row);
  }
  return last[b.size()];
}

std::variant<std::string, ParseError> ScriptText(std::string_view bytes) {
  std::u16string units;
  if (bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF")) {
    const bool big_endian = bytes[0] == '\xFE';
    bytes.remove_prefix(2);
    units = Utf16Units(bytes, big_endian);
    // Checked after decoding because the error's line is counted in the decoded units.
    if (bytes.size() % 2 != 0)
      return ParseError{LineAt(units, units.size()),
                        "UTF-16 text with an odd number of bytes: its last character is cut"};
  } else {
    if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
    // UTF-8 text never has fewer bytes than it has UTF-16 units, so this is room enough.
    units.reserve(bytes.size());
    for (std::size_t at = 0, length = 0; at < bytes.size(); at += length) {
      const char32_t c = Utf8At(bytes, at, length);
      // A length of 0 marks a byte that cannot be decoded. It must end the loop, since `at` would
      // no longer move.
      if (length == 0) {
        char byte[8];
        std::snprintf(byte, sizeof byte, "0x%02X", static_cast<unsigned char>(bytes[at]));
        return ParseError{LineAt(bytes, at),
                          std::string("not UTF-8 text (byte ") + byte +
                              "); save the script as UTF-8 or as UTF-16 with a byte-order mark"};
      }
      if (c < 0x10000) {
        units += static_cast<char16_t>(c);
      } else {
        // Characters from 0x10000 up need a surrogate pair: 0x1F600 leaves 0xF600, whose upper
        // bits give 0xD83D and whose lower ten give 0xDE00.
        units += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
        units += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
      }
    }
  }
  return sim::AnsiFromUtf16BestFit1252(units);
}

std::variant<Statement, ParseError> ParseLine(std::string_view raw) {
  // The line break goes; a skin command keeps every other character as written.
  if (raw.ends_with('\r')) raw.remove_suffix(1);
  const std::string_view line = Trim(raw);
  if (line.empty() || line.front() == '#') return Statement{NoOp{}};
  // Never empty here: the trimmed line has at least one character and does not begin with a blank.
  const std::vector<std::string_view> words = Words(line);
  // A line such as "wait;500" passes over the statements below and goes out as a skin command.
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
      // The fix in this statement stays at its defaults; RunStatement looks only at `off` and
      // reuses the last position.
      if (words.size() == 2 && words[1] == "off") return Statement{GpsStatement{{}, true}};
      if (words.size() != 5) return Error("gps takes LAT LON KNOTS HEADING, or off");
      double v[4];
      static constexpr const char* kNames[] = {"latitude", "longitude", "speed", "heading"};
      static constexpr double kLimits[] = {90, 180, 10000, 360};
      for (int i = 0; i < 4; ++i) {
        const auto d = Read<double>(words[static_cast<std::size_t>(i) + 1]);
        // from_chars also reads "nan" and "inf", and nan would slip through the comparisons, hence
        // isfinite. Latitude and longitude may be negative, speed and heading may not. The limits
        // themselves pass, so a heading of 360 is accepted.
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
  // Takes raw, not line: the trimmed text would lose blanks that are to be sent and that the
  // warning depends on.
  return Statement{CommandStatement{std::string(raw), UnknownCommandWarning(raw)}};
}

std::variant<Script, ParseError> ParseScript(std::string_view text) {
  Script script;
  int number = 0;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t end = text.find('\n', at);
    const std::string_view line =
        text.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at);
    // Steps past the line feed, so a text ending in one yields no extra empty line, while a last
    // line without one is still parsed.
    at = end == std::string_view::npos ? text.size() : end + 1;
    ++number;
    auto parsed = ParseLine(line);
    if (auto* error = std::get_if<ParseError>(&parsed)) {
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

// Passes the time in pieces of a minute so that progress can be told in between. A wait of 630000
// ms makes eleven pieces, the last of 30000, and eleven calls; one of exactly 600000 ms makes
// none.
void Wait(Session& session, std::int64_t milliseconds, const WaitProgress& progress) {
  constexpr std::int64_t kPieceMs = 60 * 1000;
  constexpr std::int64_t kLongWaitMs = 10 * kPieceMs;
  // The loop does not run for 0, so this is what lets "wait 0" reach the session.
  if (milliseconds == 0) session.Wait(0);
  for (std::int64_t done = 0; done < milliseconds;) {
    const std::int64_t piece = std::min(kPieceMs, milliseconds - done);
    session.Wait(piece);
    done += piece;
    if (progress && milliseconds > kLongWaitMs) progress(done, milliseconds);
  }
}

}  // namespace

// A NoOp matches none of the branches and does nothing. A command's warning is not printed here;
// it is left to the caller.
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
            // Only the flag changes, so the session gets the earlier position marked as not valid.
            // If no fix was given before, that is whatever the caller put in last_fix.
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
