// The Drivolan host's objects on the simulated desktop: its form (with its picture
// boxes), its SDK object and its GPS object, built from SimObject's member table.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/sim/automation.h"

namespace kestavo::sim {

// The host's form: `Tag` and `appwindow` (texts, "" at first) and `pic(n)`, the
// picture boxes, each with `hwnd` (32-bit) and `Visible` (a flag, False at first).
// pic of an index without a box raises 9.
class SimForm : public SimObject {
 public:
  explicit SimForm(SimAutomation& automation);
  // Adds (or replaces) the picture box of an index; gives it.
  SimObjectRef add_picture(int index, Hwnd window);
  SimObjectRef picture(int index) const;

 private:
  SimAutomation& automation_;
  std::map<int, SimObjectRef> pictures_;
};

// "Drivolan.SDK": getinfo(query) gives the answer set for the query, "" for others.
class SimSdk : public SimObject {
 public:
  explicit SimSdk(SimAutomation& automation);
  void answer(const std::string& query, Value answer);
  // The queries asked, in order.
  const std::vector<std::string>& queries() const { return queries_; }

 private:
  std::map<std::string, Value> answers_;
  std::vector<std::string> queries_;
};

// "Drivolan.GPS": stored properties valid (True), Lat, Lon, Alt, speed (knots), Hdg
// (doubles) and Sats (16-bit).
class SimGps : public SimObject {
 public:
  explicit SimGps(SimAutomation& automation);
  void set_fix(double lat, double lon, double alt, double speed_knots, double heading,
               std::int16_t satellites, bool valid = true);
};

// A form of the host, not registered anywhere.
std::shared_ptr<SimForm> MakeForm(SimAutomation& automation);
// Registers "Drivolan.SDK" / "Drivolan.GPS" with one object each, and gives it.
std::shared_ptr<SimSdk> InstallSdk(SimAutomation& automation);
std::shared_ptr<SimGps> InstallGps(SimAutomation& automation);

}  // namespace kestavo::sim
