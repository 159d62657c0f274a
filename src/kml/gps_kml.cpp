#include "kml/gps_kml.h"

#include <cmath>
#include <new>
#include <variant>

#include "core/numbers.h"
#include "core/values.h"
#include "kml/kml_file.h"
#include "kml/template.h"
#include "platform/failure.h"

namespace kestavo::kml {
namespace {

// A member of the GPS object that must be a number within [low, high]. Raises 94 for
// null, 13 for anything else that is not a number, 6 for a number out of bounds.
Value NumberMember(Object& gps, const char* member, double low, double high, double& number) {
  Value value = gps.get(member);
  if (value.is_null()) throw Failure(kErrInvalidUseOfNull);
  const Value::Storage& v = value.storage();
  if (const auto* i16 = std::get_if<std::int16_t>(&v)) {
    number = *i16;
  } else if (const auto* i32 = std::get_if<std::int32_t>(&v)) {
    number = *i32;
  } else if (const auto* d = std::get_if<double>(&v)) {
    number = *d;
  } else {
    throw Failure(kErrTypeMismatch);
  }
  if (!std::isfinite(number) || number < low || number > high) throw Failure(kErrOverflow);
  return value;
}

// Number text of the user's locale, with a decimal point whatever the locale.
std::string PointText(const Value& value, Locale& locale) {
  std::string text = TextOf(value, locale);
  for (char& c : text) {
    if (c == ',') c = '.';
  }
  return text;
}

struct Fix {
  std::string lat, lon, alt, hdg, sats;
  double speed = 0;
};

// Reads and checks every member before anything is filled, so that a bad fix writes
// nothing.
Fix ReadFix(Object& gps, Locale& locale) {
  Fix fix;
  double number = 0;
  const Value lat = NumberMember(gps, "Lat", -kMaxLatitude, kMaxLatitude, number);
  const Value lon = NumberMember(gps, "Lon", -kMaxLongitude, kMaxLongitude, number);
  const Value alt = NumberMember(gps, "Alt", -kMaxAltitude, kMaxAltitude, number);
  NumberMember(gps, "speed", -kMaxSpeedKnots, kMaxSpeedKnots, fix.speed);
  const Value hdg = NumberMember(gps, "Hdg", -kMaxHeading, kMaxHeading, number);
  const Value sats = NumberMember(gps, "Sats", 0, kMaxSatellites, number);
  fix.lat = PointText(lat, locale);
  fix.lon = PointText(lon, locale);
  fix.alt = PointText(alt, locale);
  fix.hdg = PointText(hdg, locale);
  fix.sats = TextOf(sats, locale);
  return fix;
}

std::string SpeedText(double speedKnots, bool metric) {
  const double converted = speedKnots * (metric ? kKmhPerKnot : kMphPerKnot);
  return DecimalText(static_cast<std::int64_t>(RoundHalfAway(converted))) +
         (metric ? " Km/h" : " Mi/h");
}

void Fill(std::string& text, std::string_view placeholder, std::string_view replacement) {
  text = ReplaceNoCase(text, placeholder, replacement);
}

}  // namespace

void WriteGpsKml(Context& ctx, const std::string& kmlName) {
  try {
    const SharedState& s = ctx.state;
    if (!s.GpsSource) return;
    const bool gps = kmlName == "GPS";
    const bool metric = s.MetricUnits != kFalse;
    std::string text = gps ? s.GpsKmlTemplate : s.ModeKmlTemplate;
    const std::string folder = ctx.platform.files.extension_folder();
    const Fix fix = ReadFix(*s.GpsSource, ctx.platform.locale);

    if (!gps) Fill(text, "[DARKNESS]", HexByteText(s.Darkness));
    Fill(text, "[TITLE]", kmlName);
    Fill(text, "[GPSPATH]", folder + "\\");
    Fill(text, "[GPSLAT]", fix.lat);
    Fill(text, "[GPSLON]", fix.lon);
    Fill(text, "[GPSALT]", fix.alt);
    Fill(text, "[GPSSPD]", SpeedText(fix.speed, metric));
    Fill(text, "[GPSHDG]", fix.hdg);
    Fill(text, "[GPSSATS]", fix.sats);
    Fill(text, "[GPSTILT]", DecimalText(s.Tilt));
    Fill(text, "[GPSRANGE]", DecimalText(ZoomRangeForSpeed(s, fix.speed)));

    WriteKmlFile(ctx.platform.files, folder + "\\" + kmlName + ".kml", text);
  } catch (const Failure&) {
    // Silent by contract: the next call starts afresh.
  } catch (const std::bad_alloc&) {
  }
}

std::int32_t ZoomRangeForSpeed(const SharedState& state, double speedKnots) {
  const std::vector<ZoomRow>& table = state.ZoomTable;
  if (table.empty()) return 0;
  const double speed = speedKnots * (state.MetricUnits != kFalse ? kKmhPerKnot : kMphPerKnot);
  std::int32_t range = table[0][1];
  for (std::size_t row = 1; row < table.size(); ++row) {
    if (table[row][0] <= speed) range = table[row][1];
  }
  return range;
}

}  // namespace kestavo::kml
