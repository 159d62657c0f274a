/*
 * Models the host's scriptable objects: their constructors set up properties and methods by name,
 * and the C++ methods beside them prepare and read the same state. A form finds its picture boxes
 * by index, and the SDK object looks up prepared answers by query. The Install functions register
 * an object and return it too, so the caller can go on changing it.
 */
#include "sim_apps/host_objects.h"

#include <cmath>
#include <utility>

#include "platform/failure.h"

namespace kestavo::sim {

namespace {

// A numeric argument as an index; 13 for anything else, 6 when it does not fit.
int IndexOf(const Value& value) {
  const auto& s = value.storage();
  if (const auto* i = std::get_if<std::int16_t>(&s)) return *i;
  if (const auto* i = std::get_if<std::int32_t>(&s)) return *i;
  if (const auto* d = std::get_if<double>(&s)) {
    // The test is negated so that NaN, for which the comparison is false, is refused as well. It
    // must come before the cast, which is undefined for a value out of range.
    if (!(std::fabs(*d) < 2147483647.0)) throw Failure(kErrOverflow);
    // Under the default rounding mode halves go to the even number: 0.5 gives 0, while 1.5 and 2.5
    // both give 2.
    return static_cast<int>(std::nearbyint(*d));
  }
  throw Failure(kErrTypeMismatch);
}

}  // namespace

SimForm::SimForm(SimAutomation& automation) : SimObject(automation, "form"), automation_(automation) {
  property("Tag", "");
  property("appwindow", "");
  method("pic", [this](const std::vector<Value>& args) -> Value {
    if (args.size() != 1) throw Failure(kErrInvalidCall);
    auto it = pictures_.find(IndexOf(args[0]));
    if (it == pictures_.end()) throw Failure(kErrSubscript);
    return ObjectRef(it->second);
  });
}

SimObjectRef SimForm::add_picture(int index, Hwnd window) {
  auto box = automation_.make_object("pic(" + std::to_string(index) + ")");
  box->property("hwnd", static_cast<std::int32_t>(window));
  box->property("Visible", false);
  pictures_[index] = box;
  return box;
}

SimObjectRef SimForm::picture(int index) const {
  auto it = pictures_.find(index);
  return it == pictures_.end() ? nullptr : it->second;
}

SimSdk::SimSdk(SimAutomation& automation) : SimObject(automation, "Drivolan.SDK") {
  method("getinfo", [this](const std::vector<Value>& args) -> Value {
    if (args.size() != 1 || !args[0].is_text()) throw Failure(kErrInvalidCall);
    const std::string& query = std::get<std::string>(args[0].storage());
    // Logged before the lookup, so a query without an answer is recorded too; a malformed call has
    // already thrown and is not.
    queries_.push_back(query);
    auto it = answers_.find(query);
    return it == answers_.end() ? Value("") : it->second;
  });
}

void SimSdk::answer(const std::string& query, Value answer) {
  // A second answer for the same query replaces the first; a plain insert would keep the old one.
  answers_.insert_or_assign(query, std::move(answer));
}

SimGps::SimGps(SimAutomation& automation) : SimObject(automation, "Drivolan.GPS") {
  set_fix(48.1372, 11.5756, 519.0, 0.0, 0.0, 8, true);
}

void SimGps::set_fix(double lat, double lon, double alt, double speed_knots, double heading,
                     std::int16_t satellites, bool valid) {
  set("valid", valid);
  set("Lat", lat);
  set("Lon", lon);
  set("Alt", alt);
  set("speed", speed_knots);
  set("Hdg", heading);
  set("Sats", satellites);
}

std::shared_ptr<SimForm> MakeForm(SimAutomation& automation) {
  return std::make_shared<SimForm>(automation);
}

std::shared_ptr<SimSdk> InstallSdk(SimAutomation& automation) {
  auto sdk = std::make_shared<SimSdk>(automation);
  automation.register_instance("Drivolan.SDK", sdk);
  return sdk;
}

std::shared_ptr<SimGps> InstallGps(SimAutomation& automation) {
  auto gps = std::make_shared<SimGps>(automation);
  automation.register_instance("Drivolan.GPS", gps);
  return gps;
}

}  // namespace kestavo::sim
