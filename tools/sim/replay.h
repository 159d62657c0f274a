// A drive through a whole session: the extension created, ge_start (the host loads
// the skin and sends GE_EMBED), Google Earth embedded, then each fix given to the
// host's GPS object and its interval let pass on the virtual clock, with the drive's
// skin commands at their moments, and at the end ge_close (the host runs EXIT) and
// the release.
#pragma once

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "sim/drive.h"
#include "sim/profile.h"
#include "sim/session.h"

namespace kestavo::simfront {

struct ReplayStep {
  std::size_t index = 0;  // of the fix, from 0
  std::size_t total = 0;  // fixes in the drive
  ProfileSample sample;
  // The drive's commands sent before this fix, each with its result: "main -> 0".
  std::vector<std::string> commands;
};

struct ReplayOptions {
  // 0: as fast as it goes. N: paced at N times real time.
  double speedup = 0;
  // Called after each fix's interval.
  std::function<void(const ReplayStep&)> on_step;
};

// Raised when Google Earth does not come up embedded.
class ReplayError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Runs `drive` through `session` (which must be new). The profile has one sample
// per fix.
Profile Replay(Session& session, const Drive& drive, const ReplayOptions& options = {});

// Replays `drive` as fast as it goes through a new session of `options`, its
// transcript discarded, and sums it up with the files written. `profile`, when given,
// receives the replay's profile.
Summary ReplaySummary(const Drive& drive, const SessionOptions& options,
                      Profile* profile = nullptr);

}  // namespace kestavo::simfront
