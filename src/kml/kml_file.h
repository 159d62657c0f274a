// Writing a KML file that another program (Google Earth) may read at any moment.
#pragma once

#include <string>

#include "platform/files.h"

namespace kestavo::kml {

// Writes `text` followed by CR LF to `path`, whole, for a file that Kestavo rewrites
// from memory ("GPS.kml", "Mode.kml", "NET.kml"): nothing is forced to the disk, as a
// power cut costs such a file nothing that the next write does not mend.
//
// The text goes into a new file beside `path`, which then replaces the old one
// (Files::replace, Flush::kNo): a reader opening the file sees the old text or the
// new one, never a part. When the replace cannot be made because a reader holds the
// file open without delete sharing (Failure 55), the text is written in place
// instead, shared (Files::write); a reader may then see the file empty or partly
// written for the moment of the write, and the next write tries the replace again.
// No temporary file is left behind by either path. Any other failure raises Failure
// and leaves the old file as it was.
void WriteKmlFile(Files& files, const std::string& path, const std::string& text);

// WriteKmlFile for text that already ends in its CR LF, written as it is: for a
// caller that builds the bytes in one buffer.
void WriteKmlBytes(Files& files, const std::string& path, const std::string& bytes);

}  // namespace kestavo::kml
