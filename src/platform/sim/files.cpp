/*
 * Carries out file calls on a real directory, with Windows path rules, failure numbers and
 * attributes laid over it. Parse splits a path into a drive and names; resolve then matches these
 * against the disk and yields a host path with its state. Reads and writes take an injected fault
 * first, then resolve, then check the flags, and touch the file last, while recorded() turns the
 * outcome into one log line. The test-side calls bypass faults and log but work on the same
 * directory and the same attributes map, keyed by host path.
 */
#include "platform/sim/files.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>

#include "platform/failure.h"
#include "platform/sim/ascii.h"

namespace kestavo::sim {

namespace fs = std::filesystem;

namespace {

struct WindowsPath {
  char drive = 'C';
  std::vector<std::string> names;
};

bool IsBadNameChar(char c) {
  return static_cast<unsigned char>(c) < 0x20 || std::string_view("<>:\"|?*").find(c) !=
                                                     std::string_view::npos;
}

// Splits a Windows path into drive and names; raises 75 for what no Windows path is.
WindowsPath Parse(std::string path, const std::string& current_folder) {
  std::replace(path.begin(), path.end(), '/', '\\');
  if (path.empty() || path.starts_with("\\\\")) throw Failure(kErrPathFileAccess);
  WindowsPath out;
  std::string rest;
  const bool has_drive = path.size() >= 2 && path[1] == ':' &&
                         std::isalpha(static_cast<unsigned char>(path[0]));
  if (has_drive) {
    out.drive = static_cast<char>(std::toupper(static_cast<unsigned char>(path[0])));
    rest = path.substr(2);
  } else if (path.front() == '\\') {
    out.drive = static_cast<char>(std::toupper(static_cast<unsigned char>(current_folder[0])));
    rest = path;
  } else {
    // The recursion ends because the folder passed down, "C:\", has a drive of its own. With the
    // current folder "C:\docs", "a.txt" becomes drive C with the names docs and a.txt.
    WindowsPath base = Parse(current_folder, "C:\\");
    out = base;
    rest = "\\" + path;
  }
  std::size_t at = 0;
  // The bound includes the end of the string, where find gives npos and the cut falls on the size;
  // `at` then moves past the end and stops the loop. Empty pieces from leading, doubled or
  // trailing separators are skipped.
  while (at <= rest.size()) {
    const std::size_t cut = std::min(rest.find('\\', at), rest.size());
    std::string name = rest.substr(at, cut - at);
    at = cut + 1;
    if (name.empty() || name == ".") continue;
    if (name == "..") {
      // At the top of the drive there is nothing to drop, so "C:\..\a" is "C:\a".
      if (!out.names.empty()) out.names.pop_back();
      continue;
    }
    // Windows drops trailing dots and blanks of a name.
    while (!name.empty() && (name.back() == '.' || name.back() == ' ')) name.pop_back();
    // A name made of dots and blanks alone, such as "...", is empty after the trimming and raises
    // 75 like a forbidden character. "." and ".." were handled before the trimming, which would
    // have emptied them too.
    if (name.empty() || std::any_of(name.begin(), name.end(), IsBadNameChar)) {
      throw Failure(kErrPathFileAccess);
    }
    out.names.push_back(std::move(name));
  }
  return out;
}

// A Windows name (ANSI bytes) as a name on the host disk, and back. POSIX names are
// bytes already; a Windows host would read them as its own code page or as UTF-8,
// so there each byte becomes the character of the same number.
#ifdef _WIN32
fs::path HostName(const std::string& name) {
  std::wstring wide;
  for (const char c : name) wide += static_cast<wchar_t>(static_cast<unsigned char>(c));
  return fs::path(wide);
}
std::string NameOf(const fs::path& host) {
  std::string name;
  for (const wchar_t c : host.filename().wstring()) {
    // Parse refuses "?" in a name, so an entry with such a character cannot be matched exactly by
    // a path.
    name += c < 0x100 ? static_cast<char>(c) : '?';
  }
  return name;
}
#else
fs::path HostName(const std::string& name) { return fs::path(name); }
std::string NameOf(const fs::path& host) { return host.filename().string(); }
#endif

// The entry of `folder` named `name` regardless of case: the exact name if it is
// there, else the first of the others in sorted order.
std::optional<std::string> FindEntry(const fs::path& folder, const std::string& name) {
  std::error_code ec;
  std::vector<std::string> matches;
  // A folder that cannot be listed ends the scan and counts as having no further entries.
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string entry = NameOf(it->path());
    if (entry == name) return entry;
    if (EqualsNoCase(entry, name)) matches.push_back(entry);
  }
  if (matches.empty()) return std::nullopt;
  // The smallest name makes the choice independent of the order in which the host lists the
  // folder: for "a.txt" among "a.TXT" and "A.txt" it is "A.txt".
  return *std::min_element(matches.begin(), matches.end());
}

// Works on the text of the path without asking the disk. Since resolve has already put existing
// names into their case on the disk, "NET.kml" and "net.kml" lead to the same attributes.
std::string Key(const fs::path& host) { return host.lexically_normal().generic_string(); }

bool WriteWhole(const fs::path& host, const std::string& bytes, std::ios::openmode mode) {
  std::ofstream out(host, std::ios::binary | mode);
  if (!out) return false;
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // A buffered write may fail only when it reaches the disk, so the stream is flushed before its
  // state is returned.
  out.flush();
  return static_cast<bool>(out);
}

}  // namespace

SimFiles::SimFiles(CallLog& log, Faults& faults, fs::path root)
    : log_(log), faults_(faults), root_(std::move(root)) {
  fs::create_directories(root_ / "C");
  make_folder(extension_folder_);
}

// ---- Mapping ----

SimFiles::Resolved SimFiles::resolve(const std::string& path) const {
  const WindowsPath parsed = Parse(path, current_folder_);
  Resolved out;
  out.host = root_ / std::string(1, parsed.drive);
  std::error_code ec;
  // A drive exists when its folder does: "D:\a.txt" raises 76 until make_folder has made something
  // on D.
  if (!fs::is_directory(out.host, ec)) throw Failure(kErrPathNotFound);
  if (parsed.names.empty()) {
    out.exists = out.folder = true;
    return out;
  }
  // Every name but the last must be an existing folder. The drive root has returned above, so
  // there is at least one name here.
  for (std::size_t i = 0; i + 1 < parsed.names.size(); ++i) {
    const auto entry = FindEntry(out.host, parsed.names[i]);
    if (!entry || !fs::is_directory(out.host / HostName(*entry), ec)) {
      throw Failure(kErrPathNotFound);
    }
    out.host /= HostName(*entry);
  }
  if (const auto entry = FindEntry(out.host, parsed.names.back())) {
    out.host /= HostName(*entry);
    out.exists = true;
    out.folder = fs::is_directory(out.host, ec);
  } else {
    // A missing last name is no failure here: the host path keeps the spelling given and `exists`
    // stays false, which lets append, write and replace create the file.
    out.host /= HostName(parsed.names.back());
  }
  return out;
}

SimFiles::Resolved SimFiles::resolve_for_test(const std::string& path) const {
  try {
    return resolve(path);
  } catch (const Failure& failure) {
    // Turns a simulated failure into a test error, so that a wrong path in a test's setup is not
    // taken for a Failure of the code under test.
    throw std::invalid_argument("cannot map " + path + ": " + failure.description());
  }
}

fs::path SimFiles::host_path(const std::string& path) const {
  return resolve_for_test(path).host;
}

SimFiles::Attributes SimFiles::attributes(const fs::path& host) const {
  // Uses find so that asking about a file adds no entry; no entry means all flags are off.
  auto it = attributes_.find(Key(host));
  return it == attributes_.end() ? Attributes{} : it->second;
}

SimFiles::Attributes& SimFiles::attributes_for_test(const std::string& path) {
  const Resolved file = resolve_for_test(path);
  if (!file.exists || file.folder) throw std::invalid_argument("no file " + path);
  // Adds an entry with all flags off if there is none; the setters write through this reference
  // into the map.
  return attributes_[Key(file.host)];
}

void SimFiles::check_writable(const Resolved& file, bool overwrite) const {
  if (file.folder) throw Failure(kErrPathFileAccess);
  if (!file.exists) return;
  const Attributes a = attributes(file.host);
  // The lock is tested first, so a file both locked and read-only raises 70, not 75. `held_open`
  // is left to replace(), since it does not stop a write or append.
  if (a.locked) throw Failure(kErrPermissionDenied);
  if (a.read_only) throw Failure(kErrPathFileAccess);
  if (overwrite && (a.hidden || a.system)) throw Failure(kErrPathFileAccess);
}

// The body receives the call so that it can fill in the result before the line is logged. Failure
// and PowerCut are logged and thrown on; an exception of another type passes through without a log
// line. The two branches exist because a void result cannot be held in a variable.
template <typename Body>
auto SimFiles::recorded(Call call, Body body) {
  try {
    if constexpr (std::is_void_v<decltype(body(call))>) {
      body(call);
      log_.add(std::move(call));
    } else {
      auto result = body(call);
      log_.add(std::move(call));
      return result;
    }
  } catch (const Failure& failure) {
    call.raised = failure.number();
    log_.add(std::move(call));
    throw;
  } catch (const PowerCut&) {
    call.result = "power cut";
    log_.add(std::move(call));
    throw;
  }
}

// ---- The recorded interface ----

std::string SimFiles::extension_folder() {
  if (extension_folder_unusable_) {
    log_.add({Area::kFiles, "ExtensionFolder", 0, {}, "Failure 76"});
    throw Failure(kErrPathNotFound);
  }
  log_.add({Area::kFiles, "ExtensionFolder", 0, {}, Quote(extension_folder_)});
  return extension_folder_;
}

void SimFiles::append(const std::string& path, const std::string& bytes) {
  recorded(Call{Area::kFiles, "AppendFile", 0, {Quote(path), QuoteData(bytes)}, "", {}},
           [&](Call&) {
             // The fault comes before the path is looked at, so it wins over a missing folder and
             // leaves the disk untouched. An armed error of 0 gives 57, an armed 70 gives 70.
             if (auto fault = faults_.hit("AppendFile")) throw Failure(*fault ? *fault : kErrDeviceIo);
             const Resolved file = resolve(path);
             check_writable(file, false);
             if (!WriteWhole(file.host, bytes, std::ios::app)) throw Failure(kErrDeviceIo);
           });
}

void SimFiles::write(const std::string& path, const std::string& bytes) {
  recorded(Call{Area::kFiles, "WriteFile", 0, {Quote(path), QuoteData(bytes)}, "", {}},
           [&](Call&) {
             if (auto fault = faults_.hit("WriteFile")) throw Failure(*fault ? *fault : kErrDeviceIo);
             const Resolved file = resolve(path);
             // Must come before the open below, which empties the file: a refused write keeps the
             // old bytes.
             check_writable(file, true);
             if (!WriteWhole(file.host, bytes, std::ios::trunc)) throw Failure(kErrDeviceIo);
           });
}

void SimFiles::replace(const std::string& path, const std::string& bytes) {
  recorded(Call{Area::kFiles, "ReplaceFile", 0, {Quote(path), QuoteData(bytes)}, "", {}},
           [&](Call&) {
             if (auto fault = faults_.hit("ReplaceFile")) {
               throw Failure(*fault ? *fault : kErrDeviceIo);
             }
             const Resolved file = resolve(path);
             check_writable(file, false);
             // The temporary file lies in the target's own folder, so the rename stays within one
             // directory and the old file remains whole until then.
             const fs::path temp = file.host.parent_path() /
                                   HostName(temp_name(NameOf(file.host)));
             std::error_code ec;
             if (!WriteWhole(temp, bytes, std::ios::trunc)) {
               fs::remove(temp, ec);
               throw Failure(kErrDeviceIo);
             }
             // The temporary file stays behind here, unlike in the failures around it, and the old
             // file is untouched. A call that failed earlier does not count towards this fault.
             if (faults_.hit("PowerCut")) throw PowerCut();
             if (file.exists && attributes(file.host).held_open) {
               fs::remove(temp, ec);
               throw Failure(kErrFileAlreadyOpen);
             }
             fs::rename(temp, file.host, ec);
             if (ec) {
               // Overwrites the rename's error code, which is no longer needed: the failure raised
               // is 75 whatever the host reported.
               fs::remove(temp, ec);
               throw Failure(kErrPathFileAccess);
             }
             // For an existing file only hidden and system can still be set here, since the other
             // flags have raised above.
             attributes_.erase(Key(file.host));  // the new file is a plain one
           });
}

std::string SimFiles::read(const std::string& path, bool create_if_missing) {
  return recorded(
      Call{Area::kFiles, "ReadFile", 0, {Quote(path), BoolText(create_if_missing)}, "", {}},
      [&](Call& call) {
        if (auto fault = faults_.hit("ReadFile")) throw Failure(*fault ? *fault : kErrDeviceIo);
        const Resolved file = resolve(path);
        if (file.folder) throw Failure(kErrPathFileAccess);
        std::string bytes;
        if (!file.exists) {
          if (!create_if_missing) throw Failure(kErrFileNotFound);
          // Leaves an empty file on the disk, so the caller gets an empty string and a second read
          // finds the file.
          if (!WriteWhole(file.host, "", std::ios::trunc)) throw Failure(kErrDeviceIo);
        } else {
          // Of the flags, the lock alone stops a read; read-only, hidden, system and held-open
          // files are read as usual.
          if (attributes(file.host).locked) throw Failure(kErrPermissionDenied);
          std::ifstream in(file.host, std::ios::binary);
          if (!in) throw Failure(kErrDeviceIo);
          bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
          if (in.bad()) throw Failure(kErrDeviceIo);
        }
        call.result = QuoteData(bytes);
        return bytes;
      });
}

bool SimFiles::normal_file_exists(const std::string& path) {
  bool normal = false;
  // An injected fault and an unmappable path both end as false, so the caller sees no Failure; the
  // log line is written in either case.
  if (!faults_.hit("NormalFileExists")) {
    try {
      const Resolved file = resolve(path);
      const Attributes a = attributes(file.host);
      normal = file.exists && !file.folder && !a.hidden && !a.system;
    } catch (const Failure&) {
      normal = false;
    }
  }
  log_.add({Area::kFiles, "NormalFileExists", 0, {Quote(path)}, BoolText(normal)});
  return normal;
}

// ---- The test's side ----

void SimFiles::set_extension_folder(const std::string& folder) {
  // Comes first so that a path that is no Windows path throws before the old setting is lost.
  make_folder(folder);
  extension_folder_ = folder;
  // The limit of 3 keeps the backslash of "C:\", while "C:\Apps\" becomes "C:\Apps".
  while (extension_folder_.size() > 3 && extension_folder_.back() == '\\') {
    extension_folder_.pop_back();
  }
}

void SimFiles::set_current_folder(const std::string& folder) {
  Parse(folder, current_folder_);  // raises for what is no path
  current_folder_ = folder;
}

void SimFiles::make_folder(const std::string& path) {
  const WindowsPath parsed = [&] {
    try {
      return Parse(path, current_folder_);
    } catch (const Failure&) {
      throw std::invalid_argument("not a Windows path: " + path);
    }
  }();
  fs::path host = root_ / std::string(1, parsed.drive);
  // This is how drives other than C come into being.
  fs::create_directories(host);
  for (const std::string& name : parsed.names) {
    // Reuses a folder that exists in another case instead of making a second one beside it, which
    // a case-sensitive host would allow.
    const auto entry = FindEntry(host, name);
    host /= HostName(entry ? *entry : name);
    fs::create_directories(host);
  }
}

void SimFiles::put(const std::string& path, const std::string& bytes) {
  const std::string::size_type cut = path.find_last_of("\\/");
  // In "C:\a.txt" the cut is at 2, the drive's own backslash, and no folder is needed; in
  // "C:\docs\a.txt" it is at 7 and "C:\docs" is made.
  if (cut != std::string::npos && cut > 2) make_folder(path.substr(0, cut));
  const Resolved file = resolve_for_test(path);
  // The flags are neither checked nor reset, so a test can change a file marked read-only or
  // locked and the mark stays.
  if (file.folder || !WriteWhole(file.host, bytes, std::ios::trunc)) {
    throw std::invalid_argument("cannot write " + path);
  }
}

std::optional<std::string> SimFiles::contents(const std::string& path) const {
  Resolved file;
  try {
    file = resolve(path);
  } catch (const Failure&) {
    return std::nullopt;
  }
  // An empty file gives an empty string, which differs from the nullopt for a missing file or a
  // folder.
  if (!file.exists || file.folder) return std::nullopt;
  std::ifstream in(file.host, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool SimFiles::exists(const std::string& path) const {
  try {
    const Resolved file = resolve(path);
    return file.exists && !file.folder;
  } catch (const Failure&) {
    return false;
  }
}

bool SimFiles::folder_exists(const std::string& path) const {
  try {
    const Resolved file = resolve(path);
    return file.exists && file.folder;
  } catch (const Failure&) {
    return false;
  }
}

void SimFiles::remove(const std::string& path) {
  const Resolved file = resolve_for_test(path);
  if (!file.exists) return;
  // Without this, a file put here later under the same name would inherit the old flags.
  attributes_.erase(Key(file.host));
  fs::remove_all(file.host);
}

std::vector<std::string> SimFiles::names(const std::string& folder) const {
  const Resolved dir = resolve_for_test(folder);
  std::vector<std::string> out;
  // A file or a missing last name gives an empty list; a missing folder above it has thrown
  // already.
  if (!dir.folder) return out;
  std::error_code ec;
  for (fs::directory_iterator it(dir.host, ec), end; !ec && it != end; it.increment(ec)) {
    out.push_back(NameOf(it->path()));
  }
  std::sort(out.begin(), out.end());
  return out;
}

void SimFiles::set_read_only(const std::string& path, bool on) {
  attributes_for_test(path).read_only = on;
}

void SimFiles::set_hidden(const std::string& path, bool on) {
  attributes_for_test(path).hidden = on;
}

void SimFiles::set_system(const std::string& path, bool on) {
  attributes_for_test(path).system = on;
}

void SimFiles::lock(const std::string& path, bool on) { attributes_for_test(path).locked = on; }

void SimFiles::hold_open(const std::string& path, bool on) {
  attributes_for_test(path).held_open = on;
}

// For "a.kml" this is "a.kml.kestavo-new", the name a test can look for after a simulated power
// cut.
std::string SimFiles::temp_name(const std::string& name) { return name + ".kestavo-new"; }

}  // namespace kestavo::sim
