// The bundle of platform interfaces that the core is built with. It is passed
// explicitly; there is no hidden global platform.
#pragma once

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

}  // namespace kestavo
