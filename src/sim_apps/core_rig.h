// The core's side of a rig, over any platform: a shared record and a timer form of
// its own, and the context over them and the platform given. sim::Rig puts it on a
// simulated desktop; the tests and the timing program of the Windows side put it on
// the real platform:
//
//   win32::Win32Platform windows;
//   com::DispatchAutomation automation;
//   CoreRig rig(windows.platform(automation));
//   kml::WriteGpsKml(rig.context, "GPS");
//
// It holds the platform's parts by reference: they must outlive it. This header
// includes nothing of the simulated desktop.
#pragma once

#include "core/context.h"
#include "core/shared_state.h"
#include "platform/platform.h"

namespace kestavo {

struct CoreRig {
  explicit CoreRig(const Platform& on) : platform(on) {}
  CoreRig(const CoreRig&) = delete;  // the context refers to the members
  CoreRig& operator=(const CoreRig&) = delete;

  Platform platform;
  SharedState state;
  TimerForm timer_form;
  Context context{platform, state, timer_form};
};

}  // namespace kestavo
