#include "camera/camera_settings.h"

#include <optional>

#include "camera/camera_hold.h"
#include "core/ascii_case.h"
#include "core/log.h"
#include "core/numbers.h"
#include "platform/failure.h"

namespace kestavo::camera {
namespace {

// A value from outside goes into the log shortened, on one line.
constexpr std::size_t kMaxValueShown = 40;

std::string_view Trim(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  const std::size_t last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

struct Setting {
  const char* key;
  bool zoom;
  bool seen = false;
};

}  // namespace

std::string BadCameraValueLine(std::string_view where, std::string_view value, bool zoom) {
  std::string shown(value.substr(0, kMaxValueShown));
  if (value.size() > kMaxValueShown) shown += "...";
  std::string line(where);
  line += ": \"";
  line += shown;
  line += zoom ? "\" is not a number of seconds from 0 to 3600; zoom hold off"
               : "\" is not a speed from 0 to 1000; heading hold off";
  return line;
}

CameraSettings ParseCameraSettings(std::string_view content) {
  CameraSettings settings;
  Setting wanted[] = {{"ZoomHold", true}, {"HeadingHold", false}};
  bool in_camera = false;
  std::size_t pos = 0;
  while (pos < content.size()) {
    std::size_t end = content.find_first_of("\r\n", pos);
    if (end == std::string_view::npos) end = content.size();
    const std::string_view line = Trim(content.substr(pos, end - pos));
    pos = end + 1;
    if (line.empty() || line.front() == ';' || line.front() == '#') continue;
    if (line.front() == '[') {
      const std::size_t close = line.find(']');
      in_camera = close != std::string_view::npos &&
                  EqualsNoCase(Trim(line.substr(1, close - 1)), "Camera");
      continue;
    }
    const std::size_t equals = line.find('=');
    if (!in_camera || equals == std::string_view::npos) continue;
    const std::string_view key = Trim(line.substr(0, equals));
    std::string_view value = Trim(line.substr(equals + 1));
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
      value = value.substr(1, value.size() - 2);
    for (Setting& s : wanted) {
      if (s.seen || !EqualsNoCase(key, s.key)) continue;
      s.seen = true;
      const std::optional<double> number = WholeNumber(value, ".");
      const bool valid = number && (s.zoom ? ValidZoomHold(*number) : ValidHeadingHold(*number));
      if (!valid) {
        settings.problems.push_back(BadCameraValueLine(
            std::string(kSettingsFileName) + " [Camera] " + s.key, value, s.zoom));
        continue;
      }
      (s.zoom ? settings.zoom_hold : settings.heading_hold) = *number;
    }
  }
  return settings;
}

void LoadCameraSettings(Context& ctx) {
  CameraHold& hold = ctx.state.Camera;
  CameraSettings settings;
  try {
    Files& files = ctx.platform.files;
    const std::string path = files.extension_folder() + "\\" + kSettingsFileName;
    if (files.normal_file_exists(path)) settings = ParseCameraSettings(files.read(path, false));
  } catch (const Failure& failure) {
    settings = {};
    settings.problems.push_back(std::string(kSettingsFileName) + ": cannot be read (err=" +
                                std::to_string(failure.number()) + " " + failure.description() +
                                "); camera hold off");
  } catch (const std::bad_alloc&) {
    settings = {};
  }
  SetZoomHold(hold, settings.zoom_hold);
  SetHeadingHold(hold, settings.heading_hold);
  for (const std::string& line : settings.problems) {
    try {
      WriteLog(ctx.platform.files, line);
    } catch (const Failure&) {
      // The log is best effort here, as everywhere.
    }
  }
}

}  // namespace kestavo::camera
