// A DVExtension on a fresh simulated desktop with its own shared record, and the
// host's form with a Tag.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "core/context.h"
#include "core/log.h"
#include "extension/dv_extension.h"
#include "platform/sim/desktop.h"
#include "sim_apps/host_objects.h"

namespace kestavo {

class ExtensionTest : public ::testing::Test {
 protected:
  ExtensionTest() { form->set("Tag", Value("KESTAVO")); }

  // ProcessCommand with a copy of `command`; the replaced CMD lands in `cmd`.
  std::int16_t Run(const std::string& command) {
    cmd = command;
    return extension.ProcessCommand(cmd, form);
  }
  std::string Log() { return desktop.files().contents(kLogPath).value_or(""); }

  sim::Desktop desktop;
  Platform platform = desktop.platform();
  SharedState state;
  TimerForm timer_form;
  Context context{platform, state, timer_form};
  DVExtension extension{context};
  std::shared_ptr<sim::SimForm> form = sim::MakeForm(desktop.automation());
  std::string cmd;
};

}  // namespace kestavo
