/*
 * Turns the text of the settings file into hold times and a heading speed, then puts them in force
 * on the shared camera record. Loading reads the file, parses it line by line, checks each value
 * against a per-setting rule table, and passes the results to SetZoomHold and SetHeadingHold,
 * which check nothing themselves. Bad values become 0 plus a problem line, and those lines are
 * logged only after the settings are in force.
 */
#include "camera/camera_settings.h"

#include <cmath>
#include <iterator>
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

// The result is a view into `text`, so it lives only as long as the caller's buffer; text of
// blanks alone gives an empty view.
std::string_view Trim(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  const std::size_t last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

struct SettingRule {
  const char* key;        // in Kestavo.ini [Camera]
  double max;
  const char* what;       // the value that is wanted: "a speed"
  const char* turned_off; // what a bad value turns off
};

// The enum value is the index, so the rows must stay in the order of CameraSetting.
const SettingRule& Rule(CameraSetting setting) {
  static const SettingRule kRules[] = {
      {"ZoomHold", kMaxZoomHoldSeconds, "a number of seconds", "zoom hold off"},
      {"ZoomOutHold", kMaxZoomHoldSeconds, "a number of seconds", "zoom-out hold off"},
      {"ZoomInHold", kMaxZoomHoldSeconds, "a number of seconds", "zoom-in hold off"},
      {"HeadingHold", kMaxHeadingHoldSpeed, "a speed", "heading hold off"},
  };
  return kRules[static_cast<std::size_t>(setting)];
}

}  // namespace

bool ValidCameraValue(CameraSetting setting, double value) {
  return std::isfinite(value) && value >= 0 && value <= Rule(setting).max;
}

// Takes the bound from the same rule as ValidCameraValue, so the message and the check cannot
// drift apart.
std::string CameraValueWanted(CameraSetting setting) {
  const SettingRule& rule = Rule(setting);
  return std::string(rule.what) + " from 0 to " + CameraSettingText(rule.max);
}

std::string BadCameraValueLine(std::string_view where, std::string_view value,
                               CameraSetting setting) {
  // Counts bytes: a value of 41 is cut to 40 and gets the dots, one of 40 is shown whole.
  std::string shown(value.substr(0, kMaxValueShown));
  if (value.size() > kMaxValueShown) shown += "...";
  std::string line(where);
  line += ": \"";
  line += shown;
  line += "\" is not ";
  line += CameraValueWanted(setting);
  line += "; ";
  line += Rule(setting).turned_off;
  return line;
}

CameraSettings ParseCameraSettings(std::string_view content) {
  constexpr CameraSetting kKeys[] = {CameraSetting::kZoomHold, CameraSetting::kZoomOutHold,
                                     CameraSetting::kZoomInHold, CameraSetting::kHeadingHold};
  // Per key: the first value of it, once seen (0 for a bad one).
  std::optional<double> values[std::size(kKeys)];
  CameraSettings settings;
  bool in_camera = false;
  std::size_t pos = 0;
  while (pos < content.size()) {
    std::size_t end = content.find_first_of("\r\n", pos);
    if (end == std::string_view::npos) end = content.size();
    const std::string_view line = Trim(content.substr(pos, end - pos));
    // Steps over one character only; the LF of a CR LF pair then yields an empty line, which is
    // skipped below.
    pos = end + 1;
    if (line.empty() || line.front() == ';' || line.front() == '#') continue;
    if (line.front() == '[') {
      const std::size_t close = line.find(']');
      // Any other header, or one without its "]", ends the section; a later [Camera] header opens
      // it again.
      in_camera = close != std::string_view::npos &&
                  EqualsNoCase(Trim(line.substr(1, close - 1)), "Camera");
      continue;
    }
    const std::size_t equals = line.find('=');
    if (!in_camera || equals == std::string_view::npos) continue;
    const std::string_view key = Trim(line.substr(0, equals));
    std::string_view value = Trim(line.substr(equals + 1));
    // The length check keeps a lone quote from counting as both the opening and the closing one.
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
      value = value.substr(1, value.size() - 2);
    for (std::size_t k = 0; k < std::size(kKeys); ++k) {
      const SettingRule& rule = Rule(kKeys[k]);
      // Tests whether a value was seen, not whether it is above 0, so a bad first value also
      // blocks later lines with the same key.
      if (values[k] || !EqualsNoCase(key, rule.key)) continue;
      const std::optional<double> number = WholeNumber(value, ".");
      if (number && ValidCameraValue(kKeys[k], *number)) {
        values[k] = *number;
        continue;
      }
      values[k] = 0;
      settings.problems.push_back(BadCameraValueLine(
          std::string(kSettingsFileName) + " [Camera] " + rule.key, value, kKeys[k]));
    }
  }
  // A direction's own key wins over ZoomHold.
  const double both = values[0].value_or(0);
  // A bad value counts as a key's own too: ZoomHold=3 with ZoomOutHold=abc gives 0 for zooming out
  // and 3 for zooming in.
  settings.zoom_out_hold = values[1].value_or(both);
  settings.zoom_in_hold = values[2].value_or(both);
  settings.heading_hold = values[3].value_or(0);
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
  // Runs even when the file is missing or unreadable, so the zeros replace whatever was in force
  // before.
  SetZoomHold(hold, settings.zoom_out_hold, settings.zoom_in_hold);
  SetHeadingHold(hold, settings.heading_hold);
  for (const std::string& line : settings.problems) {
    // One try per line, so a failed write does not keep the remaining lines from the log.
    try {
      WriteLog(ctx.platform.files, line);
    } catch (const Failure&) {
      // The log is best effort here, as everywhere.
    }
  }
}

}  // namespace kestavo::camera
