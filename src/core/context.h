// What every procedure of the core works with: the platform, the shared record and
// the timer form.
#pragma once

#include <string>

#include "core/shared_state.h"
#include "platform/platform.h"

namespace kestavo {

// The hidden timer form frmTimers: loaded once per process, carrying TimerGPS and
// TimerGE. Its handlers live in timers/; lower layers only need to reach the timers.
struct TimerForm {
  bool loaded = false;
  Timers::Id TimerGPS = -1;
  Timers::Id TimerGE = -1;
  // The path of the KML file that the GPS writer writes, kept between its writes so
  // that a refresh makes no new text for it. The writer rebuilds it in place from the
  // extension folder on every write, so it never names a file of an earlier folder.
  std::string KmlPath;

  static TimerForm& Process();
};

struct Context {
  Platform& platform;
  SharedState& state;
  TimerForm& form;
};

}  // namespace kestavo
