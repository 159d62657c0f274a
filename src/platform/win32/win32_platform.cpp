/*
 * Builds one implementation of each interface through the Make functions, owns them for as long as
 * the object lives, and bundles them with the caller's Automation for the core.
 */
#include "platform/win32/win32_platform.h"

namespace kestavo::win32 {

Win32Platform::Win32Platform()
    : windows_(MakeWindowManager()),
      registry_(MakeRegistry()),
      clipboard_(MakeClipboard()),
      processes_(MakeProcesses()),
      files_(MakeFiles()),
      clock_(MakeClock()),
      timers_(MakeTimers()),
      locale_(MakeLocale()) {}

Win32Platform::~Win32Platform() = default;

Platform Win32Platform::platform(Automation& automation) {
  return Platform{*windows_,  *registry_, *clipboard_, *processes_, *files_,
                  automation, *clock_,    *timers_,    *locale_};
}

}  // namespace kestavo::win32
