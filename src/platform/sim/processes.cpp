/*
 * Runs scripted programs inside the test process. A start looks up the program path in the
 * installed map, builds an object from the factory, gives it a pid and then calls its on_start.
 * From there the object receives window messages through on_message and delayed work through the
 * clock, reaching both by its pointer back to SimProcesses. An ended program is only marked and
 * loses its windows; the object stays in programs_, because window handlers, scheduled actions and
 * start records hold plain pointers to it.
 */
#include "platform/sim/processes.h"

#include <stdexcept>

#include "platform/failure.h"
#include "platform/sim/ascii.h"

namespace kestavo::sim {

// ---- Program ----

std::string Program::arguments() const {
  std::string_view rest = command_line_;
  if (!rest.empty() && rest.front() == '"') {
    const std::size_t close = rest.find('"', 1);
    // Without a closing quote the whole line counts as the path and nothing is left for arguments.
    // With one, "C:\a b.exe" /x leaves the blank and /x, and the blank is dropped below.
    rest = close == std::string_view::npos ? std::string_view() : rest.substr(close + 1);
  } else {
    const std::size_t blank = rest.find(' ');
    rest = blank == std::string_view::npos ? std::string_view() : rest.substr(blank);
  }
  const std::size_t start = rest.find_first_not_of(' ');
  return start == std::string_view::npos ? std::string() : std::string(rest.substr(start));
}

Hwnd Program::create_window(WindowSpec spec) {
  spec.process = pid_;
  const Hwnd h = windows().create(spec);
  windows().set_handler(h, [this](Hwnd window, const Message& message) {
    return on_message(window, message);
  });
  return h;
}

std::vector<Hwnd> Program::create_tree(Hwnd parent, std::string_view outline,
                                       std::string_view class_name) {
  std::vector<Hwnd> created = windows().create_tree(parent, outline, pid_, class_name);
  for (Hwnd h : created) {
    windows().set_handler(h, [this](Hwnd window, const Message& message) {
      return on_message(window, message);
    });
  }
  return created;
}

void Program::after(std::int64_t delay_ms, std::function<void()> action) {
  // running_ is read when the action falls due, not when it is scheduled, so exit or kill also
  // silences work already queued.
  clock().schedule(delay_ms, [this, action = std::move(action)] {
    if (running_) action();
  });
}

void Program::exit() {
  if (!running_) return;
  // The hook runs while the windows still exist. Clearing running_ before they are destroyed makes
  // a further exit call during the destruction return at once.
  on_exit();
  running_ = false;
  windows().destroy_windows_of(pid_);
}

// processes_ is null until start sets it, so these helpers cannot be used in a program's
// constructor; on_start is the first place for them.
SimWindowManager& Program::windows() { return processes_->windows(); }
SimClock& Program::clock() { return processes_->clock(); }

Desktop& Program::desktop() {
  if (processes_->desktop() == nullptr) throw std::logic_error("program runs without a desktop");
  return *processes_->desktop();
}

// ---- SimProcesses ----

SimProcesses::SimProcesses(CallLog& log, Faults& faults, SimWindowManager& windows,
                           SimClock& clock, Desktop* desktop)
    : log_(log), faults_(faults), windows_(windows), clock_(clock), desktop_(desktop) {}

SimProcesses::~SimProcesses() = default;

std::string SimProcesses::program_path(std::string_view command_line) {
  if (!command_line.empty() && command_line.front() == '"') {
    const std::size_t close = command_line.find('"', 1);
    return std::string(command_line.substr(1, close == std::string_view::npos
                                                  ? std::string_view::npos
                                                  : close - 1));
  }
  return std::string(command_line.substr(0, command_line.find(' ')));
}

void SimProcesses::start(const std::string& command_line, int show_command) {
  Call call{Area::kProcesses, "Shell", 0, {Quote(command_line), Dec(show_command)}, "", {}};
  // Records the refused start before raising, and does not return, so the checks below need no
  // else.
  const auto fail = [&](int error) {
    call.raised = error;
    log_.add(call);
    throw Failure(error);
  };
  if (command_line.find_first_not_of(' ') == std::string::npos) fail(kErrInvalidCall);
  if (auto fault = faults_.hit("Shell")) fail(*fault != 0 ? *fault : kErrFileNotFound);
  auto it = installed_.find(AsciiLower(program_path(command_line)));
  if (it == installed_.end()) fail(kErrFileNotFound);

  const int pid = next_pid_++;
  std::unique_ptr<Program> program = it->second ? it->second() : nullptr;
  if (!program) program = std::make_unique<Program>();
  program->processes_ = this;
  program->pid_ = pid;
  program->command_line_ = command_line;
  program->show_command_ = show_command;
  program->running_ = true;
  Program* raw = program.get();
  programs_.push_back(std::move(program));
  started_.push_back({pid, command_line, show_command, raw});
  call.result = Dec(pid);
  // Logged before on_start, so that whatever the program does there follows its own Shell entry.
  log_.add(call);
  raw->on_start();
}

void SimProcesses::install(const std::string& path, ProgramFactory factory) {
  installed_.insert_or_assign(AsciiLower(path), std::move(factory));
}

void SimProcesses::uninstall(const std::string& path) { installed_.erase(AsciiLower(path)); }

Program* SimProcesses::program(int pid) const {
  for (const ProcessRecord& record : started_) {
    if (record.pid == pid) return record.program;
  }
  return nullptr;
}

void SimProcesses::kill(int pid) {
  // Unlike exit, this skips on_exit; the object and its start record remain.
  if (Program* p = program(pid)) p->running_ = false;
  windows_.destroy_windows_of(pid);
}

}  // namespace kestavo::sim
