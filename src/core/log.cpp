/*
 * Builds the complete line first, so text and line end go out in one append.
 */
#include "core/log.h"

namespace kestavo {

void WriteLog(Files& files, const std::string& text) {
  std::string line;
  line.reserve(text.size() + 2);
  line += text;
  line += "\r\n";
  files.append(kLogPath, line);
}

}  // namespace kestavo
