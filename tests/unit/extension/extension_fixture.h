// A DVExtension on a fresh simulated desktop with its own shared record, and the
// host's form with a Tag.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "core/log.h"
#include "sim_apps/rig.h"

namespace kestavo {

class ExtensionTest : public ::testing::Test, protected sim::ExtensionRig {
 protected:
  // ProcessCommand with a copy of `command`; the replaced CMD lands in `cmd`.
  std::int16_t Run(const std::string& command) {
    cmd = command;
    return extension.ProcessCommand(cmd, form);
  }
  std::string Log() { return desktop.files().contents(kLogPath).value_or(""); }

  std::string cmd;
};

}  // namespace kestavo
