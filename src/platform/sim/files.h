// Windows paths mapped into a real directory on the disk.
//
// "C:\kestavo.txt" is <root>/C/kestavo.txt: each drive letter is a folder below the
// root (C exists from the start), and each name of the path is looked up among the
// existing entries without regard to case, as Windows does; a name that exists in
// another case is used as it exists (writing "NET.kml" over "net.kml" keeps
// "net.kml"). A new file gets the name as given. Both "\" and "/" separate names; "."
// and ".." are resolved; a path without a drive is taken below the current folder
// ("C:\" unless changed), one that starts with "\" below the current drive.
//
// Failures, as the classic runtime reports them:
//   53 file not found      reading a missing file without create_if_missing
//   76 path not found      a folder on the way is missing, or a drive that is not there
//   75 path/file access    the path is a folder; writing a read-only file; replacing
//                          a read-only file; overwriting (write) a hidden or system
//                          file, as CreateFile(CREATE_ALWAYS) refuses to; a name with
//                          characters Windows does not allow; UNC paths
//   70 permission denied   any open of a file that another program holds locked
//   55 file already open   replacing a file that another program holds open without
//                          delete sharing (hold_open); its other calls go through
//   57 device I/O          the disk itself failed (a fault, or the host refused)
// Attributes (read-only, hidden, system) and locks live in the simulation only; the
// files on the disk stay plain files.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/sim/call_log.h"
#include "platform/sim/faults.h"

namespace kestavo::sim {

inline constexpr char kDefaultExtensionFolder[] = "C:\\Program Files\\Kestavo";

class SimFiles final : public Files {
 public:
  // `root` must exist; the drive C and the extension folder are created in it.
  SimFiles(CallLog& log, Faults& faults, std::filesystem::path root);

  std::string extension_folder() override;
  void append(const std::string& path, const std::string& bytes) override;
  void write(const std::string& path, const std::string& bytes) override;
  void replace(const std::string& path, const std::string& bytes) override;
  std::string read(const std::string& path, bool create_if_missing) override;
  bool normal_file_exists(const std::string& path) override;

  // ---- The test's side: nothing below is recorded. ----
  // Paths are Windows paths as above; a path that cannot be mapped throws
  // std::invalid_argument.

  const std::filesystem::path& root() const { return root_; }
  // Sets the extension folder (without a trailing backslash) and creates it.
  void set_extension_folder(const std::string& folder);
  // A folder whose name has no ANSI form and no short name: extension_folder()
  // raises 76 (path not found), as on Windows.
  void set_extension_folder_unusable(bool unusable = true) { extension_folder_unusable_ = unusable; }
  void set_current_folder(const std::string& folder);
  // The file on the disk that a path stands for (existing names in their case).
  std::filesystem::path host_path(const std::string& path) const;

  // Creates or overwrites a file, with the folders it needs.
  void put(const std::string& path, const std::string& bytes);
  std::optional<std::string> contents(const std::string& path) const;
  bool exists(const std::string& path) const;
  bool folder_exists(const std::string& path) const;
  void make_folder(const std::string& path);  // with the folders above it
  void remove(const std::string& path);       // a file or a whole folder
  // The names in a folder, sorted, as they are on the disk.
  std::vector<std::string> names(const std::string& folder) const;

  // Attributes of an existing file (std::invalid_argument if it is missing).
  void set_read_only(const std::string& path, bool on = true);
  void set_hidden(const std::string& path, bool on = true);
  void set_system(const std::string& path, bool on = true);
  // Another program holds the file open without sharing.
  void lock(const std::string& path, bool on = true);
  // Another program holds the file open sharing reading and writing but not deletion,
  // as Google Earth does with a KML file it reads: reads, writes and appends go
  // through; replace() writes the new file, fails to put it in place, removes it again
  // and raises 55.
  void hold_open(const std::string& path, bool on = true);

  // The name of the temporary file that replace() writes beside `name`.
  static std::string temp_name(const std::string& name);

 private:
  struct Attributes {
    bool read_only = false;
    bool hidden = false;
    bool system = false;
    bool locked = false;
    bool held_open = false;  // shared for reading and writing, not for deletion
  };
  struct Resolved {
    std::filesystem::path host;
    bool exists = false;
    bool folder = false;
  };

  // Maps a Windows path; raises Failure 76 or 75 (see above).
  Resolved resolve(const std::string& path) const;
  Resolved resolve_for_test(const std::string& path) const;
  Attributes attributes(const std::filesystem::path& host) const;
  Attributes& attributes_for_test(const std::string& path);
  // Checks that an existing file may be opened for writing.
  void check_writable(const Resolved& file, bool overwrite) const;
  // Runs one recorded call: records it with its result or its failure.
  template <typename Body>
  auto recorded(Call call, Body body);

  CallLog& log_;
  Faults& faults_;
  std::filesystem::path root_;
  std::string extension_folder_ = kDefaultExtensionFolder;
  bool extension_folder_unusable_ = false;
  std::string current_folder_ = "C:\\";
  std::map<std::string, Attributes> attributes_;  // by host path
};

}  // namespace kestavo::sim
