// Screen commands: bringing Google Earth into the host's screen and out again.
#include "extension/commands.h"

namespace kestavo::commands {

// The host command that loads Kestavo's skin and then sends GE_EMBED.
inline constexpr const char* kLoadSkinCommand = "LOAD;KESTAVO.SKIN||GE_EMBED";
inline constexpr const char* kExitCommand = "EXIT";

void GeStart(Command& c) {
  // Whether or not Google Earth was running, the host is asked to show Kestavo's skin.
  c.steps.run([&] { c.CMD = kLoadSkinCommand; });
}

void GeClose(Command& c) {
  c.steps.run([&] { c.CMD = kExitCommand; });
}

}  // namespace kestavo::commands
