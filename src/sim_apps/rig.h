// What Kestavo runs on in a test, a fuzz target or a benchmark, set up once for all of
// them: a simulated desktop and, over its platform, the core's side (CoreRig: a shared
// record and a timer form of their own, the context over them) and, in ExtensionRig,
// a DVExtension on that context with the host's form. Google Earth is installed by
// those that want it: EarthRig, or a sim::EarthInstallation of their own on the rig's
// desktop.
//
//   struct MyTest : ::testing::Test, sim::ExtensionRig {};
//   extension.ProcessCommand(cmd, form);
#pragma once

#include <memory>
#include <utility>

#include "extension/dv_extension.h"
#include "platform/sim/desktop.h"
#include "sim_apps/core_rig.h"
#include "sim_apps/host_objects.h"
#include "sim_apps/scripted_earth.h"

namespace kestavo::sim {

// Rig's first base: the desktop is made before the core's side, which is made over its
// platform.
struct RigDesktop {
  explicit RigDesktop(DesktopOptions options) : desktop(std::move(options)) {}

  Desktop desktop;
};

// A simulated desktop (`desktop`) with the core's side over its platform (`platform`,
// `state`, `timer_form`, `context`).
struct Rig : RigDesktop, CoreRig {
  explicit Rig(DesktopOptions options = {})
      : RigDesktop(std::move(options)), CoreRig(desktop.platform()) {}
};

// A rig with the scripted Google Earth installed on its desktop.
struct EarthRig : Rig {
  explicit EarthRig(DesktopOptions options = {}) : Rig(std::move(options)) {}

  EarthInstallation installation{desktop};
};

// The front end's side: Kestavo's extension object and the host's form, whose Tag
// ("KESTAVO") names the skin's commands as Kestavo's.
struct ExtensionRig : Rig {
  explicit ExtensionRig(DesktopOptions options = {}) : Rig(std::move(options)) {
    form->set("Tag", Value("KESTAVO"));
  }

  DVExtension extension{context};
  std::shared_ptr<SimForm> form = MakeForm(desktop.automation());
};

}  // namespace kestavo::sim
