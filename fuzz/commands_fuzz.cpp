// Skin commands into ProcessCommand on the simulated desktop, in any order with the
// timers' ticks between them: a front end with Kestavo's files, Google Earth
// installed, a GPS fix and the host's form with its picture box, made anew for each
// input.
//
// An input is lines (LF). "~N" lets N ms pass (at most 3 s; 32 lines at most), "@LAT,LON,KNOTS,HDG"
// gives the host's GPS a fix and "@" alone takes it away, "!die" makes the Google
// Earth started last die, "!deaf" makes it ignore WM_CLOSE; any other line is a
// skin command as the skin sends it. A command string given back (result 3) is split
// at "||" and offered back, as the front end offers its own commands to every
// extension. The extension is released at the end.
//
// Checked: every result is 0, 2 or 3, nothing raises (the scene has a writable log
// and a form with a Tag, so no failure may reach the host), labels and lamps answer
// and the lamps say "True" or "False", before and after the release.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <unistd.h>

#include "check.h"
#include "core/context.h"
#include "extension/dv_extension.h"
#include "platform/sim/desktop.h"
#include "sim_apps/host_objects.h"
#include "sim_apps/rig.h"
#include "sim_apps/scripted_earth.h"
#include "timers/timer_form.h"

namespace {

using namespace kestavo;

constexpr char kFolder[] = "C:\\Program Files\\Kestavo";
constexpr std::size_t kMaxSteps = 32;
constexpr std::int64_t kMaxWaitMs = 3000;

// The drives live on a RAM disk when there is one: each input makes and removes a
// whole desktop. Removed when the process ends normally.
std::filesystem::path FilesRoot() {
  static const std::filesystem::path root = [] {
    std::filesystem::path base = std::filesystem::temp_directory_path();
    if (std::filesystem::is_directory("/dev/shm")) base = "/dev/shm";
    return base / ("kestavo-fuzz-" + std::to_string(getpid()));
  }();
  static const bool cleanup = [] {
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(root, ec);
    });
    return true;
  }();
  (void)cleanup;
  return root;
}

const char kTemplates[][2][200] = {
    {"Net.kml.ini",
     "<NetworkLink><name>KESTAVO - [TITLE]</name><flyToView>1</flyToView>"
     "<Link><href>[GPSKML]</href></Link></NetworkLink>"},
    {"GPS.kml.ini",
     "<Placemark><name>[TITLE]</name><Point><coordinates>[GPSLON],[GPSLAT],[GPSALT]"
     "</coordinates></Point><range>[GPSRANGE]</range><tilt>[GPSTILT]</tilt></Placemark>"},
    {"Mode.kml.ini", "<ScreenOverlay><color>[DARKNESS]000000</color></ScreenOverlay>"},
    {"Zooms.ini", "0=300\r\n30=600\r\n60=1200\r\n100=3000\r\n"},
    {"RoadZooms.ini", "0=150\r\n50=400\r\n"},
};

struct Scene : sim::ExtensionRig {
  Scene() : ExtensionRig({.files_root = FilesRoot()}) {
    desktop.log().set_recording(false);
    desktop.files().set_extension_folder(kFolder);
    for (const auto& file : kTemplates)
      desktop.files().put(std::string(kFolder) + "\\" + file[0], file[1]);
    desktop.registry().set_string(kHkeyCurrentUser, "Software\\Google\\GECommonSettings",
                                  "KMLPath", "C:\\Users\\driver\\Google Earth");
    desktop.files().put("C:\\Users\\driver\\Google Earth\\myplaces.kml",
                        "<kml><Document><open>1</open>\r\n</Document></kml>\r\n");
    sim::InstallSdk(desktop.automation())->answer("=$ISUNITS$", Value(true));
    gps = sim::InstallGps(desktop.automation());
    gps->set_fix(48.137, 11.575, 520, 0, 0, 8);
    const Hwnd host = desktop.windows().create({.class_name = "ThunderRT6FormDC",
                                                .text = "Drivolan",
                                                .rect = {0, 0, 800, 600},
                                                .visible = true});
    const Hwnd picture = desktop.windows().create({.class_name = "ThunderRT6PictureBoxDC",
                                                   .parent = host,
                                                   .rect = {0, 40, 800, 520},
                                                   .visible = true});
    form->set("appwindow", Value("kestavo"));
    form->add_picture(5, picture);
  }

  std::int16_t Send(const std::string& command, int depth) {
    std::string cmd = command;
    const std::int16_t result = extension.ProcessCommand(cmd, form);
    FUZZ_CHECK(result == 0 || result == 2 || result == 3);
    if (result == 3 && depth == 0) {
      std::size_t start = 0;
      for (;;) {
        const std::size_t bar = cmd.find("||", start);
        Send(cmd.substr(start, bar == std::string::npos ? std::string::npos : bar - start), 1);
        if (bar == std::string::npos) break;
        start = bar + 2;
      }
    }
    return result;
  }

  void CheckFaces() {
    for (const char* lamp : {"ge_showgps", "ge_running"}) {
      const std::string answer = extension.ReturnIndicator(lamp);
      FUZZ_CHECK(answer == "True" || answer == "False");
    }
    extension.ReturnLabel("ge_tilt", "");
    extension.ReturnLabel("ge_darkness", "");
  }

  sim::EarthInstallation earth{desktop};
  std::shared_ptr<sim::SimGps> gps;
};

double Number(std::string_view text, std::size_t& at) {
  double value = 0;
  bool negative = false;
  if (at < text.size() && text[at] == '-') negative = true, ++at;
  while (at < text.size() && text[at] >= '0' && text[at] <= '9') value = value * 10 + (text[at++] - '0');
  if (at < text.size() && text[at] == '.') {
    double scale = 0.1;
    for (++at; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at, scale /= 10)
      value += (text[at] - '0') * scale;
  }
  if (at < text.size() && text[at] == ',') ++at;
  return negative ? -value : value;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  std::filesystem::remove_all(FilesRoot());
  std::filesystem::create_directories(FilesRoot());
  {
    Scene scene;
    scene.extension.Class_Initialize();
    std::size_t start = 0;
    for (std::size_t step = 0; step < kMaxSteps && start <= input.size(); ++step) {
      std::size_t end = input.find('\n', start);
      if (end == std::string_view::npos) end = input.size();
      const std::string_view line = input.substr(start, end - start);
      start = end + 1;
      if (!line.empty() && line[0] == '~') {
        std::int64_t ms = 0;
        for (std::size_t i = 1; i < line.size() && line[i] >= '0' && line[i] <= '9' && ms <= kMaxWaitMs; ++i)
          ms = ms * 10 + (line[i] - '0');
        scene.desktop.advance(ms > kMaxWaitMs ? kMaxWaitMs : ms);
      } else if (!line.empty() && line[0] == '@') {
        if (line.size() == 1) {
          scene.gps->set_fix(0, 0, 0, 0, 0, 0, false);
        } else {
          std::size_t at = 1;
          const double lat = Number(line, at);
          const double lon = Number(line, at);
          const double knots = Number(line, at);
          const double heading = Number(line, at);
          scene.gps->set_fix(lat, lon, 520, knots, heading, 7);
        }
      } else if (line == "!die" || line == "!deaf") {
        if (!scene.earth.started().empty()) {
          sim::ScriptedEarth& ge = scene.earth.last();
          if (line == "!die") ge.die();
          else ge.set_ignore_close(true);
        }
      } else {
        scene.Send(std::string(line), 0);
      }
      scene.CheckFaces();
      if (end == input.size()) break;
    }
    scene.extension.Class_Terminate();
    scene.desktop.advance(1000);
    scene.CheckFaces();
  }
  return 0;
}
