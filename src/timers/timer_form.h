// The hidden timer form frmTimers: one per process, carrying the GPS refresh timer
// and the Google Earth watchdog.
#pragma once

#include <cstdint>

#include "core/context.h"

namespace kestavo {

inline constexpr const char* kTimerFormCaption = "Kestavo Control Form";
inline constexpr std::uint32_t kGpsTimerInterval = 250;  // ms
inline constexpr std::uint32_t kGeTimerInterval = 50;    // ms

// Loads the form: creates its window and its two timers, disabled, and runs its
// load, which prepares the KML files and enables both timers. Does nothing while
// the form is loaded. Never raises.
void LoadTimerForm(Context& ctx);
// Stops both timers and destroys the form. Does nothing while it is not loaded.
void UnloadTimerForm(Context& ctx);

// The form's load: resets the flags that track Google Earth, reads the templates,
// adds the view-mode entry to Google Earth's Places once, writes "NET.kml", opens the
// host's GPS object and enables the timers, logging each milestone with an error
// line. Never raises.
void Form_Load(Context& ctx);

// The GPS refresh: rewrites "GPS.kml" from the current fix while Google Earth runs
// embedded and the fix is valid. Never raises.
void TimerGPS_Timer(Context& ctx);

}  // namespace kestavo
