#include "sim/script.h"

#include <charconv>
#include <cmath>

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

template <typename T>
std::optional<T> Read(std::string_view word) {
  T value{};
  const auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), value);
  if (ec != std::errc() || end != word.data() + word.size()) return std::nullopt;
  return value;
}

ParseError Error(std::string message) { return ParseError{0, std::move(message)}; }

}  // namespace

std::variant<Statement, ParseError> ParseLine(std::string_view raw) {
  const std::string_view line = Trim(raw);
  if (line.empty() || line.front() == '#') return Statement{NoOp{}};
  const std::vector<std::string_view> words = Words(line);
  const std::string_view word = words.front();
  // A skin command holds ";" or is one word that is not a statement's.
  if (line.find(';') == std::string_view::npos) {
    if (word == "wait") {
      if (words.size() != 2) return Error("wait takes one number of milliseconds: wait 500");
      const auto ms = Read<std::int64_t>(words[1]);
      if (!ms || *ms < 0) return Error("wait: not a number of milliseconds: " + std::string(words[1]));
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
        if (!d || !std::isfinite(*d) || std::fabs(*d) > kLimits[i] || (i >= 2 && *d < 0))
          return Error(std::string("gps: bad ") + kNames[i] + ": " +
                       std::string(words[static_cast<std::size_t>(i) + 1]));
        v[i] = *d;
      }
      nmea::Fix fix{.valid = true, .Lat = v[0], .Lon = v[1], .Alt = 0, .speed = v[2],
                    .Hdg = v[3], .Sats = 8};
      return Statement{GpsStatement{fix, false}};
    }
  }
  return Statement{CommandStatement{std::string(line)}};
}

std::variant<Script, ParseError> ParseScript(std::string_view text) {
  Script script;
  int number = 0;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t end = text.find('\n', at);
    const std::string_view line =
        text.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at);
    at = end == std::string_view::npos ? text.size() : end + 1;
    ++number;
    auto parsed = ParseLine(line);
    if (auto* error = std::get_if<ParseError>(&parsed)) {
      error->line = number;
      return *error;
    }
    script.statements.emplace_back(number, std::get<Statement>(parsed));
  }
  return script;
}

void RunStatement(Session& session, const Statement& statement, nmea::Fix& last_fix) {
  std::visit(
      [&](const auto& s) {
        using T = std::decay_t<decltype(s)>;
        if constexpr (std::is_same_v<T, WaitStatement>) {
          session.out() << "~ wait " << s.milliseconds << " ms\n";
          session.Wait(s.milliseconds);
        } else if constexpr (std::is_same_v<T, ShowStatement>) {
          session.out() << session.Show();
        } else if constexpr (std::is_same_v<T, GpsStatement>) {
          if (s.off) {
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
