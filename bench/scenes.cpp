#include "bench/scenes.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "earth/embed.h"
#include "platform/failure.h"
#include "platform/sim/window_manager.h"

namespace kestavo::bench {

std::string ReadHostFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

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

Scene::Scene(const std::string& data_dir, Stage stage) {
  desktop_.files().set_extension_folder(kFolder);
  state_.GpsSource = std::make_shared<FixedGps>();
  state_.GpsKmlTemplate = ReadHostFile(data_dir + "/GPS.kml.ini");
  state_.ModeKmlTemplate = ReadHostFile(data_dir + "/Mode.kml.ini");
  state_.Tilt = 45;
  state_.MetricUnits = kTrue;
  state_.ZoomTable = {{0, 300}, {30, 600}, {50, 900}};
  state_.EarthWindowTitle = "Google Earth";

  sim::WindowSpec spec;
  spec.class_name = "ThunderRT6FormDC";
  spec.text = "Drivolan";
  spec.rect = Rect{0, 0, 800, 600};
  spec.visible = true;
  const Hwnd host = desktop_.windows().create(spec);
  spec.class_name = "ThunderRT6PictureBoxDC";
  spec.text = "";
  spec.parent = host;
  spec.rect = Rect{100, 50, 700, 450};
  const Hwnd picture = desktop_.windows().create(spec);

  if (stage != Stage::kSearching) {
    desktop_.processes().start("\"" + std::string(sim::kEarthProgramPath) + "\" \"" +
                                   kFolder + "\\Net.kml\"",
                               0);
    sim::ScriptedEarth& ge = earth_.last();
    desktop_.advance(ge.options().build_delay_ms + ge.options().widgets_delay_ms);
    state_.EarthMainWindow = ge.main_window();
    state_.HostPictureWindow = picture;
    if (stage == Stage::kRunning) {
      if (!earth::EmbedGoogleEarth(ctx_)) throw std::runtime_error("embedding failed");
      state_.EarthRunning = kTrue;
    } else {
      // Released (top-level again) and told to close, which it ignores: the watchdog
      // finds its window on every tick and stays.
      state_.ClosingEarth = kTrue;
    }
  }
  desktop_.log().clear();
  desktop_.log().set_recording(false);
}

}  // namespace kestavo::bench
