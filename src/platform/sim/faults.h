// Fault injection by count: make the Nth call of a kind fail, once or from then on.
//
// A kind is a call kind of the log ("RegOpenKeyExA", "OpenClipboard", "WriteFile") or
// one of the inner steps below that the log shows no line of its own for. A failing
// call fails the way it fails on Windows, as its interface documents:
//   window calls            0 / false / no effect (keybd_event: the event is lost)
//   RegOpenKeyExA, RegQueryValueExA, RegCloseKey
//                           the error code given, else ERROR_ACCESS_DENIED (5);
//                           RegCloseKey ERROR_INVALID_HANDLE (6)
//   clipboard calls         false / nullopt / nullptr; nothing changes
//   "GlobalLock"            the lock inside GetClipboardData and GlobalAlloc fails
//   AppendFile, WriteFile, ReplaceFile, ReadFile
//                           Failure with the number given, else 57 (device I/O);
//                           nothing is written
//   NormalFileExists        false
//   "PowerCut"              replace() stops after the new file is on the disk and
//                           before it takes the old one's place, by throwing
//                           sim::PowerCut (not a Failure, so no step runner eats it)
//   Shell                   Failure with the number given, else 53
//   CreateObject            Failure with the number given, else 429
//   Get, Call, Put          Failure with the number given, else 438
// Counting starts when the fault is armed: nth = 1 is the next call of that kind.
#pragma once

#include <array>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace kestavo::sim {

// The power went while replace() was between writing and renaming.
class PowerCut : public std::runtime_error {
 public:
  PowerCut() : std::runtime_error("simulated power cut") {}
};

// The window manager's calls, as the call log names them: each can fail, and each
// counts for SimWindowManager::before_call.
inline constexpr std::array<std::string_view, 13> kWindowCallKinds = {
    "FindWindowA",         "FindWindowExA",       "IsWindow",            "GetWindowRect",
    "SetParent",           "SetWindowPos",        "ShowWindow",          "GetWindowLongA",
    "SetWindowLongA",      "SendMessageTimeoutA", "PostMessageA",        "keybd_event",
    "SetForegroundWindow",
};

class Faults {
 public:
  // Arms a fault for `kind`; replaces one armed before for the same kind. `error` 0
  // means the kind's usual failure (above). Throws std::invalid_argument for a kind
  // that cannot fail, which is a mistake in the test.
  void fail(std::string_view kind, int nth, bool persistent = false, int error = 0);
  // Disarms one kind, or every kind.
  void clear(std::string_view kind);
  void clear();

  // Counts one call of `kind`: the error number to fail with (0 for the kind's usual
  // failure), or nullopt when the call goes through.
  std::optional<int> hit(std::string_view kind);
  // How many calls of `kind` were failed so far.
  int failures(std::string_view kind) const;

  static bool can_fail(std::string_view kind);

 private:
  struct Armed {
    int nth = 1;
    bool persistent = false;
    int error = 0;
    int seen = 0;
  };
  std::map<std::string, Armed, std::less<>> armed_;
  std::map<std::string, int, std::less<>> failures_;
};

}  // namespace kestavo::sim
