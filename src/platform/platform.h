// The bundle of platform interfaces that the core is built with. It is passed
// explicitly; there is no hidden global platform.
#pragma once

#include <type_traits>

#include "platform/automation.h"
#include "platform/clipboard.h"
#include "platform/clock.h"
#include "platform/failure.h"
#include "platform/files.h"
#include "platform/locale.h"
#include "platform/processes.h"
#include "platform/registry.h"
#include "platform/timers.h"
#include "platform/window_manager.h"

namespace kestavo {

struct Platform {
  WindowManager& windows;
  Registry& registry;
  Clipboard& clipboard;
  Processes& processes;
  Files& files;
  Automation& automation;
  Clock& clock;
  Timers& timers;
  Locale& locale;
};

// `p` with the one part that `part` implements replaced by it, every other part as it
// is: a recording window manager, counting files or a clock that fails in front of the
// real ones. `part` must outlive the result.
template <class Part>
Platform WithPart(const Platform& p, Part& part) {
  static_assert(std::is_base_of_v<WindowManager, Part> + std::is_base_of_v<Registry, Part> +
                        std::is_base_of_v<Clipboard, Part> + std::is_base_of_v<Processes, Part> +
                        std::is_base_of_v<Files, Part> + std::is_base_of_v<Automation, Part> +
                        std::is_base_of_v<Clock, Part> + std::is_base_of_v<Timers, Part> +
                        std::is_base_of_v<Locale, Part> ==
                    1,
                "the part implements exactly one of the platform's interfaces");
  auto pick = [&part]<class Interface>(Interface& own) -> Interface& {
    if constexpr (std::is_base_of_v<Interface, Part>) {
      return part;
    } else {
      return own;
    }
  };
  return Platform{pick(p.windows),    pick(p.registry), pick(p.clipboard),
                  pick(p.processes),  pick(p.files),    pick(p.automation),
                  pick(p.clock),      pick(p.timers),   pick(p.locale)};
}

}  // namespace kestavo
