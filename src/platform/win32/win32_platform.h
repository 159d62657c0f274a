// The real Windows desktop: every platform interface over the system's own calls,
// except Automation, which the COM side provides.
//
//   win32::Win32Platform windows;
//   com::DispatchAutomation automation;          // or any Automation
//   Core core(windows.platform(automation));
//
// All of it belongs to the thread that made it (the front end's user-interface
// thread): the timer form's window and the clipboard are that thread's. This header
// does not include <windows.h>.
#pragma once

#include <functional>
#include <memory>

#include "platform/platform.h"

namespace kestavo::win32 {

// One implementation of each interface; each lives in the file of its name.
std::unique_ptr<WindowManager> MakeWindowManager();
std::unique_ptr<Registry> MakeRegistry();
std::unique_ptr<Clipboard> MakeClipboard();
std::unique_ptr<Processes> MakeProcesses();
std::unique_ptr<Files> MakeFiles();
std::unique_ptr<Clock> MakeClock();
// The timer form is a window of class "KestavoTimerForm", hidden, top-level. It
// ignores WM_CLOSE: only destroy_form (or the end of the Timers object) removes it.
std::unique_ptr<Timers> MakeTimers();
// For `timers` made by MakeTimers: the thread of its form's window, 0 while there is
// no window (none made, destroyed, or gone with its thread). And work for that
// thread: `task` runs from the thread's message loop, in the form's window
// procedure, and must not raise; false, with `task` dropped, when the form has no
// window or its thread cannot take the message. A task may destroy the form and
// `timers`; tasks queued behind it are then never run.
unsigned long TimerFormThread(Timers& timers);
bool RunOnTimerFormThread(Timers& timers, std::function<void()> task);
// Runs the work queued by RunOnTimerFormThread now, on the calling thread, which
// must be the form's and must keep `timers` alive meanwhile.
void RunTimerFormWorkHere(Timers& timers);
std::unique_ptr<Locale> MakeLocale();

class Win32Platform {
 public:
  Win32Platform();
  ~Win32Platform();
  Win32Platform(const Win32Platform&) = delete;
  Win32Platform& operator=(const Win32Platform&) = delete;

  // The bundle for the core, valid as long as this object and `automation`.
  Platform platform(Automation& automation);

  WindowManager& windows() { return *windows_; }
  Registry& registry() { return *registry_; }
  Clipboard& clipboard() { return *clipboard_; }
  Processes& processes() { return *processes_; }
  Files& files() { return *files_; }
  Clock& clock() { return *clock_; }
  Timers& timers() { return *timers_; }
  Locale& locale() { return *locale_; }

 private:
  std::unique_ptr<WindowManager> windows_;
  std::unique_ptr<Registry> registry_;
  std::unique_ptr<Clipboard> clipboard_;
  std::unique_ptr<Processes> processes_;
  std::unique_ptr<Files> files_;
  std::unique_ptr<Clock> clock_;
  std::unique_ptr<Timers> timers_;
  std::unique_ptr<Locale> locale_;
};

}  // namespace kestavo::win32
