// The Google Earth watchdog: every 50 ms it finds Google Earth after a launch, embeds
// it once the host's picture box is known, keeps it at the box's size, answers its
// dialogs, notices when it has gone and finishes a close.
#pragma once

#include "core/context.h"

namespace kestavo {

// How the watchdog sees Google Earth, from the two flags of the shared record.
enum class WatchdogState {
  kSearching,  // not running, not closing: look for the main window, embed it
  kRunning,    // embedded: answer dialogs, keep the size, notice the end
  kClosing,    // told to close (or gone): wait until no Google Earth window is left
};

WatchdogState CurrentWatchdogState(const SharedState& s);

// One tick. Never raises: a failing step is skipped and the tick goes on.
void TimerGE_Timer(Context& ctx);

}  // namespace kestavo
