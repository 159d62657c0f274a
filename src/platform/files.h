// Whole-file operations on Windows paths ("C:\kestavo.txt", the extension folder).
//
// Contents are raw bytes: ANSI text, one byte per character. Callers add the CR LF
// that ends a text file. Every failure raises Failure (53 file not found, 75 path/file
// access, 70 permission denied, 57 device I/O) and leaves no file open.
#pragma once

#include <string>

namespace kestavo {

// The suffix of the new file that Files::replace() writes beside the one it replaces.
inline constexpr char kReplaceSuffix[] = ".kestavo-new";

// Whether Files::replace forces the new file to the disk.
enum class Flush {
  kNo,      // a file Kestavo regenerates: "GPS.kml", "Mode.kml", "NET.kml"
  kToDisk,  // the user's data: "myplaces.kml"
};

class Files {
 public:
  virtual ~Files() = default;

  // The folder from which the extension module was loaded, without a trailing
  // backslash, as the ANSI calls reach it: its short (8.3) name when the long one
  // has characters outside the ANSI code page. Raises 76 (path not found) when it
  // has no such name at all. It is the module's path as the loader recorded it at the
  // load, so it stays the same while the module is loaded; the text is valid as long
  // as this object.
  virtual const std::string& extension_folder() = 0;

  // Opens `path` for appending (creating it empty if missing), writes `bytes` at its
  // end and closes it.
  virtual void append(const std::string& path, const std::string& bytes) = 0;
  // Opens `path` for output, created if missing and emptied if present, shared for
  // reading and writing by other processes while it is open; writes `bytes`; closes.
  virtual void write(const std::string& path, const std::string& bytes) = 0;
  // Writes `bytes` into a new file beside `path` and then replaces `path` with it, so
  // that a reader sees either the old or the new file whole, never a part.
  //
  // With Flush::kToDisk the new file is flushed to the disk before it is moved, and
  // the move is written through: after a power cut either the old or the new file
  // stands whole. Does not guarantee that the directory entry itself is on the disk.
  // With Flush::kNo nothing is forced to the disk: after a power cut the file may be
  // the old one, the new one, or empty or cut short, and a leftover new file may
  // stand beside it. That is for files rewritten from memory at the next chance.
  // When another program holds `path` open without sharing deletion (a reader that
  // lets others read and write, but not remove the file), the replace cannot be made:
  // it raises 55 (file already open), `path` stays as it was and no new file is left
  // beside it; write() can still reach such a file in place. The new file is named
  // `path` + kReplaceSuffix.
  virtual void replace(const std::string& path, const std::string& bytes, Flush flush) = 0;
  // Reads the whole file. With `create_if_missing`, a missing file is created empty
  // and gives ""; without it, a missing file raises 53.
  virtual std::string read(const std::string& path, bool create_if_missing) = 0;
  // True when a normal file exists at `path`: not a folder, and neither hidden nor a
  // system file. Never raises.
  virtual bool normal_file_exists(const std::string& path) = 0;
};

}  // namespace kestavo
