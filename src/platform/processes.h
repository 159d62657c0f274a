// Starting a program without waiting for it.
#pragma once

#include <string>

namespace kestavo {

class Processes {
 public:
  virtual ~Processes() = default;

  // Starts `command_line` (a quoted or plain program path and its arguments) with the
  // initial window state `show_command` (SW_HIDE, 0, for Google Earth). Keeps no handle
  // of the new process. Raises Failure 53 when the program cannot be started, 5 when
  // the command line is empty.
  virtual void start(const std::string& command_line, int show_command) = 0;
};

}  // namespace kestavo
