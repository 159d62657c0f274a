// The simulated desktop: one Windows machine's worth of windows, registry,
// clipboard, files, programs, host objects, clock and locale, with one shared call
// log and one set of faults. A test makes a Desktop, sets the scene through the parts'
// test sides, builds the core with platform() and compares what was called.
//
//   sim::Desktop desktop;
//   desktop.registry().set_string(kHkeyCurrentUser, "Software\\Google\\GECommonSettings",
//                                 "KMLPath", "C:\\Users\\me\\Earth");
//   Core core(desktop.platform());
//   ...
//   EXPECT_LINES(desktop.log().lines(sim::Area::kRegistry), kReadKmlPath);
#pragma once

#include <filesystem>
#include <memory>
#include <optional>

#include "platform/platform.h"
#include "platform/sim/automation.h"
#include "platform/sim/call_log.h"
#include "platform/sim/clipboard.h"
#include "platform/sim/clock.h"
#include "platform/sim/faults.h"
#include "platform/sim/files.h"
#include "platform/sim/locale.h"
#include "platform/sim/processes.h"
#include "platform/sim/registry.h"
#include "platform/sim/window_manager.h"

namespace kestavo::sim {

struct DesktopOptions {
  // The directory that holds the drives. Unset: a new temporary directory, removed
  // again with the desktop unless `keep_files`. A given directory is never removed.
  std::optional<std::filesystem::path> files_root;
  bool keep_files = false;
};

class Desktop {
 public:
  explicit Desktop(DesktopOptions options = {});
  ~Desktop();
  Desktop(const Desktop&) = delete;
  Desktop& operator=(const Desktop&) = delete;

  // The interfaces for the core; valid as long as the desktop.
  Platform platform();

  CallLog& log() { return log_; }
  Faults& faults() { return faults_; }
  SimWindowManager& windows() { return windows_; }
  SimRegistry& registry() { return registry_; }
  SimClipboard& clipboard() { return clipboard_; }
  SimProcesses& processes() { return processes_; }
  SimFiles& files() { return *files_; }
  SimAutomation& automation() { return automation_; }
  SimClock& clock() { return clock_; }
  SimLocale& locale() { return locale_; }

  // Shorthand for clock().advance(ms).
  void advance(std::int64_t milliseconds) { clock_.advance(milliseconds); }

  const std::filesystem::path& files_root() const { return root_; }

 private:
  static std::filesystem::path MakeTempRoot();

  std::filesystem::path root_;
  bool remove_root_ = false;
  // Declared in dependency order; destroyed in reverse.
  CallLog log_;
  Faults faults_;
  SimWindowManager windows_;
  SimClock clock_;
  SimProcesses processes_;
  SimRegistry registry_;
  SimClipboard clipboard_;
  std::unique_ptr<SimFiles> files_;
  SimAutomation automation_;
  SimLocale locale_;
};

}  // namespace kestavo::sim
