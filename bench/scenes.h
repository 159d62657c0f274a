// Scenes on the simulated desktop for the benchmarks and the instruction counts:
// the same state the unit tests build, held still so that one step can be repeated.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/context.h"
#include "core/shared_state.h"
#include "platform/automation.h"
#include "platform/sim/desktop.h"
#include "sim_apps/rig.h"
#include "sim_apps/scripted_earth.h"

namespace kestavo::bench {

inline constexpr char kFolder[] = "C:\\Car PC\\Kestavo";
inline constexpr char kGpsFile[] = "C:\\Car PC\\Kestavo\\GPS.kml";

enum class Stage {
  kSearching,  // Google Earth not started: every tick looks for it
  kRunning,    // embedded and at the picture box's size
  kClosing,    // told to close, its window still there: every tick waits
};

// The host's GPS object with a fixed fix that answers without a call log, so that
// what a GPS refresh costs is the core's and the file's, not the simulation's.
class FixedGps final : public Object {
 public:
  Value get(const std::string& member) override;
  Value call(const std::string& member, const std::vector<Value>& args) override;
  void put(const std::string& member, const Value& value) override;
};

// A desktop with the front end's window and picture box, a FixedGps,
// the shipped GPS template (read from `data_dir`), and Google Earth in `stage`.
// Recording of calls is off afterwards. `options` place the desktop's drives (a
// temporary folder by default).
class Scene {
 public:
  Scene(const std::string& data_dir, Stage stage, sim::DesktopOptions options = {});

  Context& ctx() { return rig_.context; }
  sim::Desktop& desktop() { return rig_.desktop; }
  SharedState& state() { return rig_.state; }

 private:
  sim::Rig rig_;
  sim::EarthInstallation earth_{rig_.desktop};
};

// The whole text of a file on the machine's own disk; std::runtime_error when it
// cannot be read.
std::string ReadHostFile(const std::string& path);

}  // namespace kestavo::bench
