/*
 * Keeps the calls in a vector in the order they arrive and turns them into lines for comparison
 * with an expected sequence. The printing helpers at the end make the argument and result strings
 * that go into a Call; text() only joins them and escapes nothing itself. The filters that give
 * lines go through lines_where, except lines_since, which starts at a mark. A position given by
 * add() names the same call until clear().
 */
#include "platform/sim/call_log.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace kestavo::sim {

std::string Call::text() const {
  std::string line = kind;
  line += '(';
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (i > 0) line += ", ";
    line += args[i];
  }
  line += ')';
  // A raised number wins over a result. A call with neither ends at the parenthesis, as in
  // "Sleep(50)".
  if (raised) {
    line += " raises " + std::to_string(*raised);
  } else if (!result.empty()) {
    line += " = " + result;
  }
  return line;
}

std::size_t CallLog::add(Call call) {
  if (!recording_) return kNotRecorded;
  calls_.push_back(std::move(call));
  return calls_.size() - 1;
}

void CallLog::set_result(std::size_t position, std::string result) {
  // kNotRecorded is the largest size_t, so this bound also drops results of calls made while
  // recording was off. Positions must not be kept across clear(), since a later call may then have
  // the same one.
  if (position < calls_.size()) calls_[position].result = std::move(result);
}

std::vector<Call> CallLog::select(const Predicate& keep) const {
  std::vector<Call> kept;
  for (const Call& call : calls_) {
    if (keep(call)) kept.push_back(call);
  }
  return kept;
}

std::vector<std::string> CallLog::lines_where(const Predicate& keep) const {
  std::vector<std::string> out;
  for (const Call& call : calls_) {
    if (keep(call)) out.push_back(call.text());
  }
  return out;
}

std::vector<std::string> CallLog::lines() const {
  return lines_where([](const Call&) { return true; });
}

std::vector<std::string> CallLog::lines(std::initializer_list<std::string_view> kinds) const {
  std::vector<std::string_view> wanted(kinds);
  return lines_where([&](const Call& call) {
    return std::find(wanted.begin(), wanted.end(), call.kind) != wanted.end();
  });
}

std::vector<std::string> CallLog::lines(Area area) const {
  return lines_where([area](const Call& call) { return call.area == area; });
}

std::vector<std::string> CallLog::lines_on(Hwnd window) const {
  return lines_where([window](const Call& call) { return call.window == window; });
}

std::vector<std::string> CallLog::lines_since(std::size_t position) const {
  std::vector<std::string> out;
  // A mark at or past the end gives no lines, so kNotRecorded does too.
  for (std::size_t i = position; i < calls_.size(); ++i) out.push_back(calls_[i].text());
  return out;
}

std::size_t CallLog::count(std::string_view kind) const {
  return static_cast<std::size_t>(std::count_if(
      calls_.begin(), calls_.end(), [kind](const Call& call) { return call.kind == kind; }));
}

std::size_t CallLog::count(Area area) const {
  return static_cast<std::size_t>(std::count_if(
      calls_.begin(), calls_.end(), [area](const Call& call) { return call.area == area; }));
}

std::vector<std::string> Lines(const std::vector<Call>& calls) {
  std::vector<std::string> out;
  out.reserve(calls.size());
  for (const Call& call : calls) out.push_back(call.text());
  return out;
}

std::vector<std::string> Concat(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> out;
  for (const auto& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

std::string DiffLines(const std::vector<std::string>& expected,
                      const std::vector<std::string>& actual) {
  if (expected == actual) return "";
  // Trim the common head and tail; the longest common subsequence of what is left
  // gives the alignment. Past a few million cells, fall back to listing both.
  std::size_t head = 0;
  while (head < expected.size() && head < actual.size() && expected[head] == actual[head]) ++head;
  // The tail may not reach into the head, or a line would count twice. For expected {a, a} and
  // actual {a} the head is 1, which leaves the tail no room; n is 1 and m is 0, and the result is
  // "  a", "- a".
  std::size_t tail = 0;
  while (tail < expected.size() - head && tail < actual.size() - head &&
         expected[expected.size() - 1 - tail] == actual[actual.size() - 1 - tail]) {
    ++tail;
  }
  const std::size_t n = expected.size() - head - tail;
  const std::size_t m = actual.size() - head - tail;
  std::string out;
  for (std::size_t i = 0; i < head; ++i) out += "  " + expected[i] + "\n";
  if (n * m <= 4'000'000) {
    // lcs[i][j] is the length of the longest common subsequence of expected from i on and actual
    // from j on, within the trimmed middle. The extra row and column stay 0 for an empty rest.
    // Filling from the end lets the walk below go forward and print lines in order.
    std::vector<std::vector<std::uint32_t>> lcs(n + 1, std::vector<std::uint32_t>(m + 1, 0));
    for (std::size_t i = n; i-- > 0;) {
      for (std::size_t j = m; j-- > 0;) {
        lcs[i][j] = expected[head + i] == actual[head + j]
                        ? lcs[i + 1][j + 1] + 1
                        : std::max(lcs[i + 1][j], lcs[i][j + 1]);
      }
    }
    std::size_t i = 0;
    std::size_t j = 0;
    // Equal lines advance both sides; otherwise the line is dropped whose loss keeps the longer
    // common rest. Ties go to expected, so a changed line prints "- " before "+ ": {a, b, c}
    // against {a, x, c} leaves b and x, both lengths are 0, and "- b" comes before "+ x". The test
    // j == m must come before the table is read, as column m + 1 does not exist.
    while (i < n || j < m) {
      if (i < n && j < m && expected[head + i] == actual[head + j]) {
        out += "  " + expected[head + i] + "\n";
        ++i;
        ++j;
      } else if (i < n && (j == m || lcs[i + 1][j] >= lcs[i][j + 1])) {
        out += "- " + expected[head + i] + "\n";
        ++i;
      } else {
        out += "+ " + actual[head + j] + "\n";
        ++j;
      }
    }
  } else {
    for (std::size_t i = 0; i < n; ++i) out += "- " + expected[head + i] + "\n";
    for (std::size_t j = 0; j < m; ++j) out += "+ " + actual[head + j] + "\n";
  }
  for (std::size_t i = expected.size() - tail; i < expected.size(); ++i) {
    out += "  " + expected[i] + "\n";
  }
  return out;
}

std::string Quote(std::string_view text) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out = "\"";
  for (char c : text) {
    // Unsigned, because where char is signed the bytes from 0x80 up would be negative and pass for
    // control bytes. They are printed unchanged.
    const auto byte = static_cast<unsigned char>(c);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\r': out += "\\r"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      default:
        if (byte < 0x20 || byte == 0x7f) {
          // Always two digits: byte 0x01 gives 0 and 1, printed as "\x01".
          out += "\\x";
          out += kDigits[byte >> 4];
          out += kDigits[byte & 0xf];
        } else {
          out += c;
        }
    }
  }
  out += '"';
  return out;
}

std::string QuoteData(std::string_view bytes) {
  // The limit counts raw bytes, before escaping: exactly 64 bytes are still quoted, even if the
  // escapes make the line much longer.
  if (bytes.size() > 64) return std::to_string(bytes.size()) + " bytes";
  return Quote(bytes);
}

std::string QuoteOrNull(const std::optional<std::string>& text) {
  // NULL has no quotes, so a missing text stays distinct from an empty one and from the text
  // "NULL".
  return text ? Quote(*text) : "NULL";
}

std::string Dec(std::int64_t value) { return std::to_string(value); }

std::string Hex(std::uint64_t value) {
  if (value == 0) return "0";
  char buffer[20];
  // 64 bits need at most 16 hexadecimal digits, so the buffer cannot be too small and the error
  // code can be ignored. to_chars writes no NUL; `end` marks where the text stops.
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, 16);
  (void)ec;
  return "0x" + std::string(buffer, end);
}

// The cast to 32 bits comes first to prevent sign extension: -1 prints as 0xffffffff, not with
// sixteen digits.
std::string Hex32(std::int32_t value) { return Hex(static_cast<std::uint32_t>(value)); }

std::string BoolResult(bool value) { return value ? "1" : "0"; }

std::string BoolText(bool value) { return value ? "true" : "false"; }

std::string Number(double value) {
  // Handled apart so that a NaN prints the same whatever its sign bit or the library's own
  // spelling.
  if (std::isnan(value)) return "nan";
  char buffer[64];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  (void)ec;
  return std::string(buffer, end);
}

}  // namespace kestavo::sim
