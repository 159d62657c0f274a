// The diagnostic log: one plain-text file that every part appends lines to.
#pragma once

#include <string>

#include "platform/files.h"

namespace kestavo {

// The log file. Fixed: it is where users and support look for it.
inline constexpr const char* kLogPath = "C:\\kestavo.txt";

// Appends `text` and CR LF to the log, opening and closing the file for this entry.
// Raises Failure when the file cannot be opened or written; then nothing is written
// and nothing stays open. Text is written byte for byte (ANSI), nothing is escaped.
void WriteLog(Files& files, const std::string& text);

}  // namespace kestavo
