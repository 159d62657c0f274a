// Starting programs on the simulated desktop, and scripted programs that live there.
//
// A start is recorded ("Shell") with its command line and show state. A test
// registers the programs that exist, by path; starting one makes a Program object
// from the registered factory and calls its on_start hook. The program can then
// build its windows at once or some virtual milliseconds later (after), answer the
// messages sent or posted to its windows (on_message), raise dialogs and die (exit),
// all on the desktop's clock. Starting a path that is not registered raises 53, as
// Shell does for a missing program.
//
// The program path of a command line is its first token: the text between the
// leading double quotes, or else everything up to the first blank. It is compared
// with the registered paths without regard to case.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/processes.h"
#include "platform/sim/call_log.h"
#include "platform/sim/clock.h"
#include "platform/sim/faults.h"
#include "platform/sim/window_manager.h"

namespace kestavo::sim {

class Desktop;
class SimProcesses;

// A scripted program. Override the hooks; use the protected helpers to act.
class Program {
 public:
  virtual ~Program() = default;

  // Right after the start; the program's command line is known by then.
  virtual void on_start() {}
  // A message to one of the windows that this program created. nullopt leaves it to
  // the default handling (WM_CLOSE destroys the window); a value is the answer
  // (return 0 for WM_CLOSE to ignore it).
  virtual std::optional<std::intptr_t> on_message(Hwnd window, const Message& message) {
    (void)window;
    (void)message;
    return std::nullopt;
  }
  // When the program ends through exit(), before its windows go.
  virtual void on_exit() {}

  int pid() const { return pid_; }
  const std::string& command_line() const { return command_line_; }
  // The command line less the program path token and the blanks after it.
  std::string arguments() const;
  int show_command() const { return show_command_; }
  bool running() const { return running_; }

 protected:
  // A window of this program; its messages go to on_message. `spec.process` is set.
  Hwnd create_window(WindowSpec spec);
  // A tree of windows of this program (see SimWindowManager::create_tree).
  std::vector<Hwnd> create_tree(Hwnd parent, std::string_view outline,
                                std::string_view class_name = "QWidget");
  // Runs `action` `delay_ms` of virtual time from now, unless the program has ended.
  void after(std::int64_t delay_ms, std::function<void()> action);
  // Ends the program: on_exit, then every window of it is destroyed.
  void exit();

  SimWindowManager& windows();
  SimClock& clock();
  // The whole desktop (clipboard, files, ...); std::logic_error when the processes
  // were made without one.
  Desktop& desktop();

 private:
  friend class SimProcesses;
  SimProcesses* processes_ = nullptr;
  int pid_ = 0;
  std::string command_line_;
  int show_command_ = 0;
  bool running_ = false;
};

using ProgramFactory = std::function<std::unique_ptr<Program>()>;

struct ProcessRecord {
  int pid = 0;
  std::string command_line;
  int show_command = 0;
  Program* program = nullptr;  // owned by SimProcesses
};

class SimProcesses final : public Processes {
 public:
  SimProcesses(CallLog& log, Faults& faults, SimWindowManager& windows, SimClock& clock,
               Desktop* desktop = nullptr);
  ~SimProcesses() override;

  void start(const std::string& command_line, int show_command) override;

  // ---- The test's side: nothing below is recorded. ----

  // Makes `path` startable. Without a factory the program starts and does nothing.
  void install(const std::string& path, ProgramFactory factory = nullptr);
  void uninstall(const std::string& path);
  // The program path of a command line (see the top of this file).
  static std::string program_path(std::string_view command_line);

  // Every successful start, oldest first.
  const std::vector<ProcessRecord>& started() const { return started_; }
  Program* program(int pid) const;
  // Ends a process as if killed: no on_exit, its windows are destroyed.
  void kill(int pid);

  SimWindowManager& windows() { return windows_; }
  SimClock& clock() { return clock_; }
  Desktop* desktop() { return desktop_; }

 private:
  CallLog& log_;
  Faults& faults_;
  SimWindowManager& windows_;
  SimClock& clock_;
  Desktop* desktop_;
  std::map<std::string, ProgramFactory> installed_;  // by lower-case path
  std::vector<std::unique_ptr<Program>> programs_;
  std::vector<ProcessRecord> started_;
  int next_pid_ = kHostProcess + 1;
};

}  // namespace kestavo::sim
