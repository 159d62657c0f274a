/*
 * Assembles one simulated machine whose parts share a call log and a fault set, above a root
 * directory that is either given or freshly made. The core reaches the parts through platform(),
 * while a test reaches the same objects through the accessors.
 */
#include "platform/sim/desktop.h"

#include <atomic>
#include <chrono>
#include <random>
#include <string>
#include <system_error>

namespace kestavo::sim {

namespace fs = std::filesystem;

fs::path Desktop::MakeTempRoot() {
  static std::atomic<unsigned> counter{0};
  std::random_device device;
  const auto stamp = static_cast<unsigned long long>(
      std::chrono::steady_clock::now().time_since_epoch().count());
  for (int attempt = 0;; ++attempt) {
    const std::string name = "kestavo-sim-" + std::to_string(device() ^ stamp) + "-" +
                             std::to_string(counter++);
    const fs::path candidate = fs::temp_directory_path() / name;
    std::error_code ec;
    // A name already taken gives false without an error, so a directory is accepted when this call
    // made it; the 102nd failed try throws.
    if (fs::create_directory(candidate, ec)) return candidate;
    if (attempt > 100) throw fs::filesystem_error("cannot make a temporary folder", candidate, ec);
  }
}

Desktop::Desktop(DesktopOptions options)
    : root_(options.files_root ? *options.files_root : MakeTempRoot()),
      remove_root_(!options.files_root && !options.keep_files),
      windows_(log_, faults_),
      clock_(log_, windows_),
      processes_(log_, faults_, windows_, clock_, this),
      registry_(log_, faults_),
      clipboard_(log_, faults_),
      automation_(log_, faults_),
      locale_(log_) {
  fs::create_directories(root_);
  // Built here because SimFiles needs the root to exist.
  files_ = std::make_unique<SimFiles>(log_, faults_, root_);
}

Desktop::~Desktop() {
  files_.reset();
  if (remove_root_) {
    // The error code keeps a failed cleanup from throwing out of the destructor.
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
}

Platform Desktop::platform() {
  return Platform{windows_, registry_, clipboard_, processes_, *files_,
                  automation_, clock_,  clock_,     locale_};
}

}  // namespace kestavo::sim
