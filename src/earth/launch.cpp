#include "earth/launch.h"

#include <string>

#include "core/log.h"
#include "core/steps.h"
#include "earth/registry_reader.h"
#include "earth/surface.h"

namespace kestavo::earth {

namespace {

// What follows the program path in the registered command: a blank and "%1" in
// double quotes.
constexpr std::size_t kPlaceholderLength = 5;

}  // namespace

void StartGoogleEarth(Context& ctx) {
  Platform& platform = ctx.platform;
  Steps steps;
  steps.run([&] { WriteLog(platform.files, "startge"); });
  std::string command;
  steps.run([&] { command = ReadRegistryString(platform.registry, kOpenCommandRoot,
                                               kOpenCommandKey, ""); });
  steps.run([&] {
    // Cut whatever the last five characters are: a command registered without the
    // placeholder loses them all the same. A shorter command stays as it is.
    if (command.size() < kPlaceholderLength) throw Failure(kErrInvalidCall);
    command.resize(command.size() - kPlaceholderLength);
  });
  steps.run([&] {
    const std::string line =
        command + " \"" + platform.files.extension_folder() + "\\" + kNetKmlName + "\"";
    platform.processes.start(line, kSwHide);
  });
  ctx.state.RouteShown = kFalse;
  steps.run([&] { WriteLog(platform.files, steps.error_line()); });
}

}  // namespace kestavo::earth
