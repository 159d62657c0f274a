// Whole-file operations on Windows paths ("C:\kestavo.txt", the extension folder).
//
// Contents are raw bytes: ANSI text, one byte per character. Callers add the CR LF
// that ends a text file. Every failure raises Failure (53 file not found, 75 path/file
// access, 70 permission denied, 57 device I/O) and leaves no file open.
#pragma once

#include <string>

namespace kestavo {

class Files {
 public:
  virtual ~Files() = default;

  // The folder from which the extension module was loaded, without a trailing
  // backslash, as the ANSI calls reach it: its short (8.3) name when the long one
  // has characters outside the ANSI code page. Raises 76 (path not found) when it
  // has no such name at all.
  virtual std::string extension_folder() = 0;

  // Opens `path` for appending (creating it empty if missing), writes `bytes` at its
  // end and closes it.
  virtual void append(const std::string& path, const std::string& bytes) = 0;
  // Opens `path` for output, created if missing and emptied if present, shared for
  // reading and writing by other processes while it is open; writes `bytes`; closes.
  virtual void write(const std::string& path, const std::string& bytes) = 0;
  // Writes `bytes` into a new file beside `path`, flushes it to the disk and then
  // replaces `path` with it, so that at any moment either the old or the new file
  // stands whole. Does not guarantee that the directory entry itself is on the disk.
  // When another program holds `path` open without sharing deletion (a reader that
  // lets others read and write, but not remove the file), the replace cannot be made:
  // it raises 55 (file already open), `path` stays as it was and no new file is left
  // beside it; write() can still reach such a file in place.
  virtual void replace(const std::string& path, const std::string& bytes) = 0;
  // Reads the whole file. With `create_if_missing`, a missing file is created empty
  // and gives ""; without it, a missing file raises 53.
  virtual std::string read(const std::string& path, bool create_if_missing) = 0;
  // True when a normal file exists at `path`: not a folder, and neither hidden nor a
  // system file. Never raises.
  virtual bool normal_file_exists(const std::string& path) = 0;
};

}  // namespace kestavo
