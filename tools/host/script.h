// The script of a run: one line each, "#" starts a comment; a line is a skin command
// for ProcessCommand unless it starts with "@" (the directives: host_main.cpp).
#pragma once

#include <string>

namespace kestavo::host_standin {

// Runs the script's lines in turn until its end or a @stop-if-failed that met a
// failure; an unreadable script is a failure.
void RunScript(const std::string& path);

}  // namespace kestavo::host_standin
