#include "kml/gps_kml.h"

#include <cmath>
#include <new>
#include <span>
#include <utility>
#include <variant>

#include "camera/camera_hold.h"
#include "camera/zoom_table.h"
#include "core/numbers.h"
#include "core/steps.h"
#include "core/values.h"
#include "kml/kml_file.h"
#include "kml/template.h"
#include "kml/xml_text.h"
#include "platform/failure.h"

namespace kestavo::kml {
namespace {

// What the host's getter of `member` raised, told apart from the checks of its value.
struct GetterRaised {
  const char* member;
  Failure failure;
};

// A member of the GPS object that must be a number within [low, high]. Raises 94 for
// null, 13 for anything else that is not a number, 6 for a number out of bounds, and
// GetterRaised for a getter that fails.
Value NumberMember(Object& gps, const char* member, double low, double high, double& number) {
  Value value;
  try {
    value = gps.get(member);
  } catch (const Failure& failure) {
    throw GetterRaised{member, failure};
  }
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

// A number member's text in `out` (kept by the caller, so that its space is reused):
// the user's locale's, as KML text.
void NumberText(const Value& value, Locale& locale, std::string& out) {
  if (const auto* d = std::get_if<double>(&value.storage())) {
    locale.number_text_into(*d, out);
  } else {
    out = TextOf(value, locale);  // an integer's few digits fit a string's own space
  }
  out = XmlText(std::move(out), locale);  // plain text comes back as it was, moved
}

// The same with a decimal point whatever the locale.
void PointText(const Value& value, Locale& locale, std::string& out) {
  NumberText(value, locale, out);
  for (char& c : out) {
    if (c == ',') c = '.';
  }
}

// Reads and checks every member before anything is filled, so that a bad fix writes
// nothing; the texts go into the writer's buffers. Returns the speed in knots.
double ReadFix(Object& gps, Locale& locale, KmlWriterBuffers& texts) {
  double speed = 0;
  double number = 0;
  const Value lat = NumberMember(gps, "Lat", -kMaxLatitude, kMaxLatitude, number);
  const Value lon = NumberMember(gps, "Lon", -kMaxLongitude, kMaxLongitude, number);
  const Value alt = NumberMember(gps, "Alt", -kMaxAltitude, kMaxAltitude, number);
  NumberMember(gps, "speed", -kMaxSpeedKnots, kMaxSpeedKnots, speed);
  const Value hdg = NumberMember(gps, "Hdg", -kMaxHeading, kMaxHeading, number);
  const Value sats = NumberMember(gps, "Sats", 0, kMaxSatellites, number);
  PointText(lat, locale, texts.lat);
  PointText(lon, locale, texts.lon);
  PointText(alt, locale, texts.alt);
  PointText(hdg, locale, texts.hdg);
  NumberText(sats, locale, texts.sats);
  return speed;
}

std::string SpeedText(const SharedState& state, double speed_knots) {
  const bool metric = state.MetricUnits != kFalse;
  const double converted = camera::SpeedInUnit(state, speed_knots);
  return DecimalText(static_cast<std::int64_t>(RoundHalfAway(converted))) +
         (metric ? " Km/h" : " Mi/h");
}

}  // namespace

void WriteGpsKml(Context& ctx, const std::string& kml_name, MemberFailure* raised) {
  try {
    SharedState& s = ctx.state;
    if (!s.GpsSource) return;
    const bool gps = kml_name == "GPS";
    const std::string& templ = gps ? s.GpsKmlTemplate : s.ModeKmlTemplate;
    const std::string& folder = ctx.platform.files.extension_folder();
    // The fix's texts, the file's path (whose first part is also the text of
    // "[GPSPATH]") and its bytes: their buffers are the form's, so that a refresh
    // allocates nothing for them.
    KmlWriterBuffers& buffers = ctx.form.KmlWriter;
    const double speed_knots = ReadFix(*s.GpsSource, ctx.platform.locale, buffers);

    const std::string darkness = gps ? std::string() : HexByteText(s.Darkness);
    std::string& path = buffers.path;
    path.assign(folder);
    path += '\\';
    if (buffers.path_text.empty() || buffers.folder != folder) {
      buffers.path_text = XmlText(path, ctx.platform.locale);
      buffers.folder = folder;
    }
    const std::string& path_text = buffers.path_text;
    path += kml_name;
    path += ".kml";
    const std::string speed = SpeedText(s, speed_knots);
    const std::string tilt = DecimalText(s.Tilt);
    // The GPS file's writes drive the camera hold; the mode file shows what it holds.
    const std::string range =
        DecimalText(camera::CameraRange(s, ctx.platform.clock, speed_knots, gps));
    const std::string& heading = camera::CameraHeading(s, speed_knots, buffers.hdg, gps);
    // In this order: a replacement that holds a later placeholder has it filled too.
    const Fill fills[] = {
        {"[DARKNESS]", darkness},  {"[TITLE]", kml_name},    {"[GPSPATH]", path_text},
        {"[GPSLAT]", buffers.lat}, {"[GPSLON]", buffers.lon}, {"[GPSALT]", buffers.alt},
        {"[GPSSPD]", speed},       {"[GPSHDG]", heading},     {"[GPSSATS]", buffers.sats},
        {"[GPSTILT]", tilt},       {"[GPSRANGE]", range},
    };
    const std::span<const Fill> used = gps ? std::span<const Fill>(fills).subspan(1)
                                           : std::span<const Fill>(fills);
    std::string& bytes = buffers.bytes;
    bytes.clear();
    FillPlaceholders(templ, used, bytes, "\r\n");
    WriteKmlBytes(ctx.platform.files, path, bytes);
  } catch (const GetterRaised& getter) {
    // Silent by contract; the caller may tell.
    try {
      if (raised) {
        *raised = {getter.member, getter.failure.number(), getter.failure.description()};
      }
    } catch (const std::bad_alloc&) {
    }
  } catch (const Failure&) {
    // Silent by contract: the next call starts afresh.
  } catch (const std::bad_alloc&) {
  }
}

namespace {

// `valid` read as a flag: any value but False is a fix (FlagOf raises 94 for a null).
bool IsFix(const Value& valid, Locale& locale) { return FlagOf(valid, locale) != kFalse; }

}  // namespace

bool ReadFixValid(const Context& ctx) {
  if (!ctx.state.GpsSource) throw Failure(kErrObjectNotSet);
  return IsFix(ctx.state.GpsSource->get("valid"), ctx.platform.locale);
}

bool FixValidForLamp(const Context& ctx) {
  // No object and a null are a lamp's everyday answers, and the host asks often: they
  // are given without raising.
  if (!ctx.state.GpsSource) return false;
  try {
    const Value valid = ctx.state.GpsSource->get("valid");
    return !valid.is_null() && IsFix(valid, ctx.platform.locale);
  } catch (const Failure&) {
    return false;
  }
}

bool FixValidForTick(const Context& ctx, std::optional<MemberFailure>& raised) {
  bool valid = true;
  Steps().run([&] {
    Value v;
    try {
      v = ctx.state.GpsSource->get("valid");
    } catch (const Failure& failure) {
      raised = MemberFailure{"valid", failure.number(), failure.description()};
      return;
    }
    valid = !v.is_null() && IsFix(v, ctx.platform.locale);
  });
  return valid;
}

}  // namespace kestavo::kml
