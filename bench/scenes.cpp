#include "bench/scenes.h"

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <utility>

#include "earth/embed.h"
#include "platform/failure.h"
#include "platform/sim/window_manager.h"

namespace kestavo::bench {

// Binary mode keeps line endings as they are on disk. An empty file gives an empty string, not an
// exception.
std::string ReadHostFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Names match case-sensitively: "Lat" answers 48.1372, "lat" throws.
Value FixedGps::get(const std::string& member) {
  if (member == "Lat") return Value(48.1372);
  if (member == "Lon") return Value(11.5756);
  if (member == "Alt") return Value(519.0);
  if (member == "speed") return Value(10.0);
  if (member == "Hdg") return Value(230.5);
  if (member == "Sats") return Value(std::int16_t{8});
  if (member == "valid") return Value(true);
  throw Failure(kErrNoSuchMember);
}

Value FixedGps::call(const std::string&, const std::vector<Value>&) {
  throw Failure(kErrNoSuchMember);
}

void FixedGps::put(const std::string&, const Value&) { throw Failure(kErrNoSuchMember); }

Scene::Scene(const std::string& data_dir, Stage stage, sim::DesktopOptions options)
    : rig_(std::move(options)) {
  rig_.desktop.files().set_extension_folder(kFolder);
  rig_.state.GpsSource = std::make_shared<FixedGps>();
  rig_.state.GpsKmlTemplate = ReadHostFile(data_dir + "/GPS.kml.ini");
  rig_.state.ModeKmlTemplate = ReadHostFile(data_dir + "/Mode.kml.ini");
  rig_.state.Tilt = 45;
  rig_.state.MetricUnits = kTrue;
  rig_.state.ZoomTable = {{0, 300}, {30, 600}, {50, 900}};
  rig_.state.EarthWindowTitle = "Google Earth";

  sim::WindowSpec spec;
  spec.class_name = "ThunderRT6FormDC";
  spec.text = "Drivolan";
  spec.rect = Rect{0, 0, 800, 600};
  spec.visible = true;
  const Hwnd host = rig_.desktop.windows().create(spec);
  spec.class_name = "ThunderRT6PictureBoxDC";
  spec.text = "";
  spec.parent = host;
  spec.rect = Rect{100, 50, 700, 450};
  const Hwnd picture = rig_.desktop.windows().create(spec);

  if (stage != Stage::kSearching) {
    rig_.desktop.processes().start("\"" + std::string(sim::kEarthProgramPath) + "\" \"" +
                                   kFolder + "\\Net.kml\"",
                               0);
    sim::ScriptedEarth& ge = earth_.last();
    rig_.desktop.advance(ge.options().build_delay_ms + ge.options().widgets_delay_ms);
    rig_.state.EarthMainWindow = ge.main_window();
    rig_.state.HostPictureWindow = picture;
    if (stage == Stage::kRunning) {
      if (!earth::EmbedGoogleEarth(rig_.context)) throw std::runtime_error("embedding failed");
      rig_.state.EarthRunning = kTrue;
    } else {
      // Released (top-level again) and told to close, which it ignores: the watchdog
      // finds its window on every tick and stays.
      rig_.state.ClosingEarth = kTrue;
    }
  }
  rig_.desktop.log().clear();
  rig_.desktop.log().set_recording(false);
}

}  // namespace kestavo::bench
