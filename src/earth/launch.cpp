#include "earth/launch.h"

#include <string>

#include "core/log.h"
#include "core/steps.h"
#include "earth/registry_reader.h"
#include "earth/surface.h"
#include "kml/startup_files.h"

namespace kestavo::earth {

namespace {

// What follows the program path in the registered command: a blank and "%1" in
// double quotes.
constexpr std::size_t kPlaceholderLength = 5;

}  // namespace

std::string OpenCommandProgram(const std::string& command) {
  // Cut whatever the last five characters are: a command registered without the
  // placeholder loses them all the same.
  if (command.size() < kPlaceholderLength) throw Failure(kErrInvalidCall);
  return command.substr(0, command.size() - kPlaceholderLength);
}

std::string EarthCommandLine(const std::string& program, const std::string& folder) {
  return program + " \"" + folder + "\\" + kml::kNetFileOnCommandLine + "\"";
}

void StartGoogleEarth(Context& ctx) {
  Platform& platform = ctx.platform;
  Steps steps;
  steps.run([&] { WriteLog(platform.files, "startge"); });
  std::string command;
  steps.run([&] { command = ReadRegistryString(platform.registry, kOpenCommandRoot,
                                               kOpenCommandKey, ""); });
  // A command too short to cut stays as it is.
  steps.run([&] { command = OpenCommandProgram(command); });
  steps.run([&] {
    platform.processes.start(EarthCommandLine(command, platform.files.extension_folder()),
                             kSwHide);
  });
  ctx.state.RouteShown = kFalse;
  steps.run([&] { WriteLog(platform.files, steps.error_line()); });
}

}  // namespace kestavo::earth
