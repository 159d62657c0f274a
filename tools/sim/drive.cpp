#include "sim/drive.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <utility>

namespace kestavo::simfront {
namespace {

constexpr double kMetresPerDegree = 111320.0;  // of latitude, and of longitude at the equator
constexpr double kKnotsPerKmh = 1.0 / 1.852;

double Normalised(double degrees) {
  double h = std::fmod(degrees, 360.0);
  if (h < 0) h += 360.0;
  return h;
}

// Town, country road, motorway with a tunnel, and back into town at nightfall: about
// 30 minutes, 0 to 130 km/h, stops at lights, turns through north both ways.
std::vector<Leg> TownAndCountryLegs() {
  return {
      // Parked, then out of the side street; the first turn is right through north
      // (heading 300 to 30).
      {20, 0, 0}, {12, 30, 0}, {8, 20, 90}, {15, 50, 0}, {60, 50, 0},
      // Red light, then on through town.
      {10, 0, 0}, {30, 0, 0}, {12, 50, 0}, {90, 50, 10}, {8, 25, 90},
      {40, 50, 0}, {60, 50, -15}, {10, 0, 0}, {25, 0, 0},
      // Out of town onto the country road.
      {20, 70, 0}, {20, 90, 0}, {120, 95, 25}, {60, 100, -40}, {90, 90, 30},
      {15, 50, 0}, {10, 40, -60}, {20, 80, 0}, {120, 100, 15},
      // Onto the motorway, up to 130; the tunnel loses the fix for 45 s.
      {25, 60, 90}, {30, 120, 0}, {20, 130, 0}, {150, 130, 10}, {45, 130, 0, false},
      {180, 130, -20}, {60, 110, 0},
      // Off the motorway at dusk; the country road back, turning left through north.
      {20, 60, -120}, {10, 40, 0}, {90, 80, -40}, {60, 90, -30}, {60, 70, 20},
      // Into town: lights, a junction, and parking.
      {15, 50, 0}, {90, 50, 10}, {10, 0, 0}, {40, 0, 0}, {12, 45, 0},
      {8, 20, -90}, {30, 40, 0}, {8, 0, 0}, {30, 0, 0}};
}

constexpr std::int64_t kDefaultFixStepMs = 1000;
constexpr double kLongestGapSeconds = 3600;

// The UTC time of day of an RMC sentence (field 1, hhmmss with optional decimals) in
// seconds; nullopt when it is missing or does not read.
std::optional<double> RmcSeconds(std::string_view line) {
  const auto body = nmea::CheckedBody(line);
  if (!body) return std::nullopt;
  const std::size_t comma = body->find(',');
  if (comma == std::string_view::npos) return std::nullopt;
  const std::string_view rest = body->substr(comma + 1);
  const std::string field(rest.substr(0, rest.find(',')));
  if (field.size() < 6) return std::nullopt;
  for (std::size_t i = 0; i < 6; ++i)
    if (field[i] < '0' || field[i] > '9') return std::nullopt;
  double fraction = 0;
  if (field.size() > 6) {
    char* stop = nullptr;
    fraction = std::strtod(field.c_str() + 6, &stop);
    if (field[6] != '.' || *stop != '\0') return std::nullopt;
  }
  auto two = [&](std::size_t at) { return (field[at] - '0') * 10 + (field[at + 1] - '0'); };
  return two(0) * 3600.0 + two(2) * 60.0 + two(4) + fraction;
}

// "$" or "!", then anything, then "*" and two hexadecimal digits (line ends and
// trailing blanks aside): the shape of a sentence, whatever its checksum.
bool LooksLikeSentence(std::string_view line) {
  while (!line.empty() && (line.back() == '\r' || line.back() == '\n' || line.back() == ' '))
    line.remove_suffix(1);
  if (line.size() < 4 || (line.front() != '$' && line.front() != '!')) return false;
  const auto hex = [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; };
  return line[line.size() - 3] == '*' && hex(line[line.size() - 2]) && hex(line.back());
}

// Silences in a recording: between two fixes more than 5 s apart and more than five
// times the usual (median) step. A span runs from one usual step after the fix before
// to the fix after.
std::vector<DriveSpan> GapSpans(const std::vector<DriveFix>& fixes) {
  std::vector<DriveSpan> gaps;
  if (fixes.size() < 3) return gaps;
  std::vector<std::int64_t> steps;
  for (std::size_t i = 1; i < fixes.size(); ++i) steps.push_back(fixes[i].at_ms - fixes[i - 1].at_ms);
  std::nth_element(steps.begin(), steps.begin() + static_cast<std::ptrdiff_t>(steps.size() / 2),
                   steps.end());
  const std::int64_t usual = steps[steps.size() / 2];
  const std::int64_t longest = std::max<std::int64_t>(5000, 5 * usual);
  for (std::size_t i = 1; i < fixes.size(); ++i)
    if (fixes[i].at_ms - fixes[i - 1].at_ms > longest)
      gaps.push_back({fixes[i - 1].at_ms + usual, fixes[i].at_ms, "no fix"});
  return gaps;
}

}  // namespace

std::int64_t Drive::duration_ms() const { return fixes.empty() ? 0 : fixes.back().at_ms; }

Drive GenerateDrive(std::string name, const Start& start, const std::vector<Leg>& legs) {
  Drive drive;
  drive.name = std::move(name);
  nmea::Fix fix{.valid = true, .Lat = start.lat, .Lon = start.lon, .Alt = start.alt,
                .speed = 0, .Hdg = Normalised(start.heading), .Sats = start.sats};
  double lat = start.lat, lon = start.lon, heading = start.heading, kmh = 0;
  std::int64_t at = 0;
  drive.fixes.push_back({at, fix});
  for (const Leg& leg : legs) {
    const double from_kmh = kmh;
    for (int s = 1; s <= leg.seconds; ++s) {
      const double share = static_cast<double>(s) / leg.seconds;
      const double before = kmh;
      kmh = from_kmh + (leg.end_kmh - from_kmh) * share;
      heading += leg.turn_degrees / leg.seconds;
      const double metres = (before + kmh) / 2 / 3.6;  // over this second
      const double rad = heading * std::numbers::pi / 180.0;
      lat += metres * std::cos(rad) / kMetresPerDegree;
      lon += metres * std::sin(rad) /
             (kMetresPerDegree * std::cos(lat * std::numbers::pi / 180.0));
      at += 1000;
      if (leg.fix) {
        // Receivers round: 6 decimals of a degree (about 0.1 m), 0.1 knot, 0.1 degree.
        fix = {.valid = true,
               .Lat = std::round(lat * 1e6) / 1e6,
               .Lon = std::round(lon * 1e6) / 1e6,
               .Alt = start.alt,
               .speed = std::round(kmh * kKnotsPerKmh * 10) / 10,
               .Hdg = std::round(Normalised(heading) * 10) / 10,
               .Sats = start.sats};
      } else {
        // The last position stands; no speed, no satellites.
        fix.valid = false;
        fix.speed = 0;
        fix.Sats = 0;
      }
      drive.fixes.push_back({at, fix});
    }
  }
  drive.spans = NoFixSpans(drive.fixes);
  return drive;
}

std::vector<std::string> BuiltInDriveNames() { return {"town-and-country"}; }

std::optional<Drive> BuiltInDrive(std::string_view name) {
  if (name != "town-and-country") return std::nullopt;
  Drive drive = GenerateDrive("town-and-country", {.heading = 300}, TownAndCountryLegs());
  // Night falls on the motorway after the tunnel (minute 21) and the driver switches
  // night mode on; day mode comes back when parked.
  constexpr std::int64_t kNightFrom = 1260 * 1000;
  const std::int64_t night_to = drive.duration_ms() - 20 * 1000;
  drive.commands = {
      {60 * 1000, "ge_settilt;60"},
      {150 * 1000, "ge_togglegps"},
      {180 * 1000, "ge_togglegps"},
      {300 * 1000, "main"},
      {330 * 1000, "load;KESTAVO.SKIN"},
      {330 * 1000, "ge_embed"},
      {600 * 1000, "ge_addtilt;-15"},
      {kNightFrom, "ge_nightmode"},
      {night_to, "ge_daymode"},
  };
  drive.spans.push_back({kNightFrom, night_to, "night"});
  return drive;
}

std::string Describe(const NmeaLines& n) {
  const std::size_t dropped = n.bad_checksum + n.not_a_sentence + n.unreadable;
  std::string text = std::to_string(n.lines) + " lines: " + std::to_string(n.counts.rmc) +
                     " RMC (" + std::to_string(n.no_fix) + " without a fix), " +
                     std::to_string(n.counts.gga) + " GGA, " + std::to_string(n.counts.other) +
                     " other sentences ignored; ";
  if (dropped == 0) {
    text += "none dropped";
  } else {
    text += std::to_string(dropped) + " dropped (" + std::to_string(n.bad_checksum) +
            " bad checksum, " + std::to_string(n.not_a_sentence) + " not a sentence, " +
            std::to_string(n.unreadable) + " unreadable fields)";
  }
  if (n.gaps > 0) text += "; " + std::to_string(n.gaps) + (n.gaps == 1 ? " gap" : " gaps");
  return text;
}

Drive DriveFromNmea(std::string name, std::string_view text, nmea::Counts* counts,
                    NmeaLines* lines) {
  Drive drive;
  drive.name = std::move(name);
  NmeaLines account;
  nmea::Reader reader;
  std::optional<double> last_time;
  std::int64_t at = 0;
  std::size_t from = 0;
  while (from < text.size()) {
    std::size_t end = text.find_first_of("\r\n", from);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(from, end - from);
    from = end + 1;
    if (line.empty() || line.front() == '#') continue;
    ++account.lines;
    const std::size_t bad_before = reader.counts().bad;
    const auto fix = reader.feed(line);
    if (reader.counts().bad != bad_before) {
      if (!LooksLikeSentence(line)) ++account.not_a_sentence;
      else if (!nmea::CheckedBody(line)) ++account.bad_checksum;
      else ++account.unreadable;
    }
    if (!fix) continue;
    if (!fix->valid) ++account.no_fix;
    const std::optional<double> time = RmcSeconds(line);
    if (!drive.fixes.empty()) {
      std::int64_t step = kDefaultFixStepMs;
      if (time && last_time) {
        double seconds = *time - *last_time;
        if (seconds < 0) seconds += 86400;  // past midnight
        if (seconds > 0 && seconds <= kLongestGapSeconds)
          step = static_cast<std::int64_t>(std::llround(seconds * 1000));
      }
      at += step;
    }
    last_time = time;
    drive.fixes.push_back({at, *fix});
  }
  account.counts = reader.counts();
  if (counts) *counts = account.counts;
  drive.spans = NoFixSpans(drive.fixes);
  const std::vector<DriveSpan> gaps = GapSpans(drive.fixes);
  account.gaps = gaps.size();
  drive.spans.insert(drive.spans.end(), gaps.begin(), gaps.end());
  std::sort(drive.spans.begin(), drive.spans.end(),
            [](const DriveSpan& a, const DriveSpan& b) { return a.from_ms < b.from_ms; });
  if (lines) *lines = account;
  return drive;
}

bool HasValidFix(const Drive& drive) {
  for (const DriveFix& f : drive.fixes)
    if (f.fix.valid) return true;
  return false;
}

std::vector<DriveSpan> NoFixSpans(const std::vector<DriveFix>& fixes) {
  std::vector<DriveSpan> spans;
  for (std::size_t i = 0; i < fixes.size(); ++i) {
    if (fixes[i].fix.valid) continue;
    std::size_t j = i;
    while (j < fixes.size() && !fixes[j].fix.valid) ++j;
    const std::int64_t to = j < fixes.size() ? fixes[j].at_ms : fixes.back().at_ms + 1000;
    spans.push_back({fixes[i].at_ms, to, "no fix"});
    i = j;
  }
  return spans;
}

}  // namespace kestavo::simfront
