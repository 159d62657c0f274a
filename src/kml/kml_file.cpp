/*
 * Writes KML bytes by replacing the file whole; only the already-open failure falls through to the
 * write in place, whose own failures reach the caller.
 */
#include "kml/kml_file.h"

#include "platform/failure.h"

namespace kestavo::kml {

void WriteKmlFile(Files& files, const std::string& path, const std::string& text) {
  std::string bytes;
  bytes.reserve(text.size() + 2);
  bytes += text;
  bytes += "\r\n";
  WriteKmlBytes(files, path, bytes);
}

void WriteKmlBytes(Files& files, const std::string& path, const std::string& bytes) {
  try {
    files.replace(path, bytes, Flush::kNo);
    return;
  } catch (const Failure& failure) {
    if (failure.number() != kErrFileAlreadyOpen) throw;
  }
  files.write(path, bytes);
}

}  // namespace kestavo::kml
