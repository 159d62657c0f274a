/*
 * Reads NMEA 0183 sentences into fixes and writes fixes back as sentences. CheckedBody verifies a
 * line's checksum, then Reader::feed splits the body at commas and parses the fields. The reader
 * keeps one running fix: GGA sentences update satellites and altitude silently, while RMC
 * sentences update the rest and return the whole fix. ReadRecording drives a single reader over a
 * whole text, and FormatSentences puts GGA before RMC so that both halves meet in the same fix
 * when read back.
 */
#include "nmea/nmea.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <string_view>
#include <system_error>

namespace kestavo::nmea {
namespace {

// Raised inside the reader for a sentence whose fields do not read.
struct Malformed {};

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Keeps empty fields, so positions stay fixed: "A,,B" gives three fields. Even an empty body gives
// one, which is why feed may read f[0] unchecked. The views point into the caller's text and must
// not outlive it.
std::vector<std::string_view> SplitFields(std::string_view body) {
  std::vector<std::string_view> fields;
  std::size_t at = 0;
  while (true) {
    const std::size_t comma = body.find(',', at);
    fields.push_back(body.substr(at, comma == std::string_view::npos ? comma : comma - at));
    if (comma == std::string_view::npos) return fields;
    at = comma + 1;
  }
}

// A decimal number: optional sign, digits with at most one point, at least one
// digit; nothing else (no exponent, no blanks).
double Decimal(std::string_view field) {
  std::size_t digits = 0;
  std::size_t points = 0;
  for (std::size_t i = 0; i < field.size(); ++i) {
    const char c = field[i];
    if (c >= '0' && c <= '9') {
      ++digits;
    } else if (c == '.') {
      ++points;
    } else if (!(i == 0 && (c == '-' || c == '+'))) {
      throw Malformed{};
    }
  }
  // Having a digit also proves that the field is not empty, which the read of *first below relies
  // on.
  if (digits == 0 || points > 1) throw Malformed{};
  const char* first = field.data();
  // std::from_chars accepts a leading minus but not a plus.
  if (*first == '+') ++first;
  double value = 0;
  const auto [end, error] =
      std::from_chars(first, field.data() + field.size(), value, std::chars_format::fixed);
  if (error != std::errc() || end != field.data() + field.size()) throw Malformed{};
  return value;
}

// "ddmm.mm" or "dddmm.mm" and its hemisphere letter, as signed degrees; nullopt when
// both fields are empty.
std::optional<double> Coordinate(std::string_view value, std::string_view hemisphere,
                                 double max_degrees, char positive, char negative) {
  if (value.empty() && hemisphere.empty()) return std::nullopt;
  if (value.empty() || hemisphere.size() != 1) throw Malformed{};
  if (value.front() == '-' || value.front() == '+') throw Malformed{};
  const double raw = Decimal(value);
  // The last two digits before the point are minutes: 4807.038 gives 48 degrees and 7.038 minutes,
  // so 48.1173 degrees.
  const double degrees = std::floor(raw / 100.0);
  const double minutes = raw - degrees * 100.0;
  if (minutes >= 60.0) throw Malformed{};
  const double result = degrees + minutes / 60.0;
  // Checked after the minutes are added, so 9000.0 passes as a latitude but 9000.1 does not.
  if (result > max_degrees) throw Malformed{};
  if (hemisphere.front() == positive) return result;
  if (hemisphere.front() == negative) return -result;
  throw Malformed{};
}

// An empty field counts as 0. The limit of four digits keeps the value at 9999 or less, so the int
// cannot overflow.
int Count(std::string_view field) {
  if (field.empty()) return 0;
  if (field.size() > 4) throw Malformed{};
  int value = 0;
  for (char c : field) {
    if (c < '0' || c > '9') throw Malformed{};
    value = value * 10 + (c - '0');
  }
  return value;
}

// Matches the sentence type after any two-letter talker, so GPRMC and GNRMC are both RMC.
// Addresses starting with P are proprietary and are left out.
bool IsKind(std::string_view address, std::string_view kind) {
  return address.size() == 5 && address[0] != 'P' && address.substr(2) == kind;
}

}  // namespace

std::optional<std::string_view> CheckedBody(std::string_view line) {
  while (!line.empty() && (line.back() == '\r' || line.back() == '\n' || line.back() == ' ')) {
    line.remove_suffix(1);
  }
  // The shortest line accepted is "$*00", with an empty body whose checksum is 0.
  if (line.size() < 4 || (line.front() != '$' && line.front() != '!')) return std::nullopt;
  const std::size_t star = line.size() - 3;
  if (line[star] != '*') return std::nullopt;
  const int high = HexDigit(line[star + 1]);
  const int low = HexDigit(line[star + 2]);
  if (high < 0 || low < 0) return std::nullopt;
  const std::string_view body = line.substr(1, star - 1);
  unsigned sum = 0;
  for (char c : body) {
    // A second start sign or star suggests two sentences run together, so the line is refused
    // whatever its checksum.
    if (c == '*' || c == '$') return std::nullopt;
    sum ^= static_cast<unsigned char>(c);
  }
  // The checksum is the XOR of the characters between the start sign and the star; "4A" stands for
  // 4 * 16 + 10 = 74.
  if (sum != static_cast<unsigned>(high * 16 + low)) return std::nullopt;
  return body;
}

std::optional<Fix> Reader::feed(std::string_view line) {
  const std::optional<std::string_view> body = CheckedBody(line);
  if (!body) {
    ++counts_.bad;
    return std::nullopt;
  }
  const std::vector<std::string_view> f = SplitFields(*body);
  try {
    if (IsKind(f[0], "RMC")) {
      if (f.size() < 12) throw Malformed{};
      if (f[2] != "A" && f[2] != "V") throw Malformed{};
      // The mode field at index 12 is optional. Where present, N overrides an A status.
      const bool valid = f[2] == "A" && !(f.size() > 12 && f[12] == "N");
      const std::optional<double> lat = Coordinate(f[3], f[4], 90.0, 'N', 'S');
      const std::optional<double> lon = Coordinate(f[5], f[6], 180.0, 'E', 'W');
      // Latitude and longitude must come together, and only an invalid fix may lack them.
      if (lat.has_value() != lon.has_value() || (valid && !lat)) throw Malformed{};
      const double speed = f[7].empty() ? 0.0 : Decimal(f[7]);
      const std::optional<double> course =
          f[8].empty() ? std::nullopt : std::optional<double>(Decimal(f[8]));
      if (speed < 0 || (course && (*course < 0 || *course > 360))) throw Malformed{};

      // Changes to fix_ start only after every field has parsed, so a malformed sentence leaves
      // the running fix as it was.
      fix_.valid = valid;
      if (lat) {
        fix_.Lat = *lat;
        fix_.Lon = *lon;
      }
      // An empty speed field is stored as 0, whereas an empty course or position keeps the
      // previous value.
      fix_.speed = speed;
      if (course) fix_.Hdg = *course;
      ++counts_.rmc;
      return fix_;
    }
    if (IsKind(f[0], "GGA")) {
      if (f.size() < 10) throw Malformed{};
      // Called only for the check: a bad coordinate throws and rejects the sentence, but the
      // position itself is taken from RMC.
      Coordinate(f[2], f[3], 90.0, 'N', 'S');
      Coordinate(f[4], f[5], 180.0, 'E', 'W');
      if (!f[6].empty()) Count(f[6]);
      const int sats = Count(f[7]);
      const std::optional<double> alt =
          f[9].empty() ? std::nullopt : std::optional<double>(Decimal(f[9]));
      fix_.Sats = sats;
      if (alt) fix_.Alt = *alt;
      ++counts_.gga;
      // Nothing is returned here; the new satellites and altitude go out with the next RMC.
      return std::nullopt;
    }
  } catch (const Malformed&) {
    ++counts_.bad;
    return std::nullopt;
  }
  ++counts_.other;
  return std::nullopt;
}

std::vector<Fix> ReadRecording(std::string_view text, Counts* counts) {
  Reader reader;
  std::vector<Fix> fixes;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find_first_of("\r\n", at);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(at, end - at);
    // Blank lines and lines starting with # never reach the reader, so they do not count as bad.
    if (!line.empty() && line.front() != '#') {
      if (std::optional<Fix> fix = reader.feed(line)) fixes.push_back(*fix);
    }
    at = end;
    // Steps over "\r\n" as one break and over a lone "\r" or "\n" as well.
    if (at < text.size()) at += text.compare(at, 2, "\r\n") == 0 ? 2 : 1;
  }
  if (counts != nullptr) *counts = reader.counts();
  return fixes;
}

namespace {

// "ddmm.mmmmmm" (or "dddmm.mmmmmm") and the hemisphere letter of signed degrees.
std::string FormatCoordinate(double degrees, int width, char positive, char negative) {
  const char hemisphere = degrees < 0 ? negative : positive;
  const double magnitude = std::fabs(degrees);
  int whole = static_cast<int>(magnitude);
  double minutes = (magnitude - whole) * 60.0;
  // Carries into the degrees, since 60 minutes would be rejected by Coordinate on reading.
  if (minutes >= 59.9999995) {  // would print as 60.000000
    minutes = 0;
    ++whole;
  }
  char text[32];
  // Minutes are padded to nine characters to keep two digits before the point: -33.5 with width 2
  // gives "3330.000000,S".
  std::snprintf(text, sizeof text, "%0*d%09.6f,%c", width, whole, minutes, hemisphere);
  return text;
}

std::string Sentence(const std::string& body) {
  unsigned char sum = 0;
  for (char c : body) sum = static_cast<unsigned char>(sum ^ static_cast<unsigned char>(c));
  char tail[8];
  std::snprintf(tail, sizeof tail, "*%02X\r\n", sum);
  return "$" + body + tail;
}

}  // namespace

std::string FormatSentences(const Fix& fix, std::int64_t at_ms) {
  constexpr std::int64_t kDayMs = 24LL * 3600 * 1000;
  // The second modulo brings negative times into the day: -1 becomes 86399999, written as
  // 235959.99.
  const std::int64_t t = ((at_ms % kDayMs) + kDayMs) % kDayMs;
  char time[16];
  std::snprintf(time, sizeof time, "%02d%02d%02d.%02d", static_cast<int>(t / 3600000),
                static_cast<int>(t / 60000 % 60), static_cast<int>(t / 1000 % 60),
                static_cast<int>(t % 1000 / 10));
  const std::string lat = FormatCoordinate(fix.Lat, 2, 'N', 'S');
  const std::string lon = FormatCoordinate(fix.Lon, 3, 'E', 'W');
  char rest[96];
  // The date is constant whatever at_ms is. The trailing commas bring the sentence to the twelve
  // fields that feed requires.
  std::snprintf(rest, sizeof rest, ",%.1f,%.1f,010624,,", fix.speed, fix.Hdg);
  const std::string rmc =
      std::string("GPRMC,") + time + (fix.valid ? ",A," : ",V,") + lat + "," + lon + rest;
  char gga_tail[64];
  std::snprintf(gga_tail, sizeof gga_tail, ",%d,%02d,1.0,%.1f,M,47.0,M,,", fix.valid ? 1 : 0,
                fix.Sats, fix.Alt);
  const std::string gga = std::string("GPGGA,") + time + "," + lat + "," + lon + gga_tail;
  return Sentence(gga) + Sentence(rmc);
}

}  // namespace kestavo::nmea
