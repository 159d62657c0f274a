// Checks 1 to 4: registration, files, Google Earth in the registry, Places.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "camera/camera_settings.h"
#include "camera/zoom_table.h"
#include "check/checks.h"
#include "check/well_formed.h"
#include "com/guids.h"
#include "core/ascii_case.h"
#include "core/log.h"
#include "earth/launch.h"
#include "earth/registry_reader.h"
#include "earth/surface.h"
#include "kml/startup_files.h"
#include "kml/xml_text.h"
#include "platform/failure.h"

namespace kestavo::check {

namespace {

// Spliced into longer advice after "or ", a colon or an opening bracket, so it stays a lower-case
// clause with no full stop.
constexpr const char* kReinstall =
    "run Kestavo's setup program again, or unpack the zip of this architecture again";

// The registry seen through one view (KEY_WOW64_32KEY or KEY_WOW64_64KEY), so that
// Kestavo's own reader reads either architecture's registration.
class ViewRegistry : public Registry {
 public:
  // Keeps a reference to the wrapped registry and does not own it, so that registry has to outlive
  // the wrapper. ReadRegistration uses both of its wrappers as short-lived locals.
  ViewRegistry(Registry& registry, std::uint32_t view) : registry_(registry), view_(view) {}
  std::int32_t open_key(std::uint32_t root, const std::string& sub_key, std::uint32_t options,
                        std::uint32_t sam, RegKey& key) override {
    // The view flag is added to whatever access the caller asks for. It matters only when a key is
    // opened: the handle then belongs to that view, which is why query_value and close_key pass
    // straight through.
    return registry_.open_key(root, sub_key, options, sam | view_, key);
  }
  std::int32_t query_value(RegKey key, const std::string& value_name, std::uint32_t& type,
                           std::uint8_t* data, std::uint32_t& length) override {
    return registry_.query_value(key, value_name, type, data, length);
  }
  std::int32_t close_key(RegKey key) override { return registry_.close_key(key); }

 private:
  Registry& registry_;
  std::uint32_t view_;
};

// Drops the high bits of each character, so it suits ASCII text only; here it turns the wide
// ProgID constant into a narrow key name.
std::string Narrow(const wchar_t* ascii) {
  std::string out;
  for (; *ascii != 0; ++ascii) out += static_cast<char>(*ascii);
  return out;
}

// Cuts at the last separator of either kind: "C:\\K\\Kestavo.dll" gives "C:\\K". A bare file name,
// or an empty string, gives ".", so callers can put a backslash and a name after the result.
std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.find_last_of("\\/");
  return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

bool Is64BitWindows() {
  // A 64-bit process can run only on 64-bit Windows, so pointer size settles it. A 32-bit process
  // has to ask whether it runs under WOW64; if that call fails, the answer is false and only the
  // 32-bit view gets checked.
  if (sizeof(void*) == 8) return true;
  BOOL wow64 = FALSE;
  return IsWow64Process(GetCurrentProcess(), &wow64) && wow64;
}

// The file version from the version resource, "a.b.c.d"; "" when it has none.
std::string FileVersion(const std::string& path) {
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeA(path.c_str(), &ignored);
  // A size of 0 covers both a file that cannot be opened and one without a version resource.
  // Either way the caller gets "", which CheckOneView prints as "unknown".
  if (size == 0) return "";
  std::vector<char> data(size);
  if (!GetFileVersionInfoA(path.c_str(), 0, size, data.data())) return "";
  VS_FIXEDFILEINFO* info = nullptr;
  UINT length = 0;
  // On success info points into data rather than to a copy, so the string has to be built while
  // the vector is alive.
  if (!VerQueryValueA(data.data(), "\\", reinterpret_cast<void**>(&info), &length) ||
      info == nullptr) {
    return "";
  }
  return std::to_string(HIWORD(info->dwFileVersionMS)) + "." +
         std::to_string(LOWORD(info->dwFileVersionMS)) + "." +
         std::to_string(HIWORD(info->dwFileVersionLS)) + "." +
         std::to_string(LOWORD(info->dwFileVersionLS));
}

// 32 or 64 for a Windows module of x86 or x64, 0 for anything else.
int ModuleBits(Files& files, const std::string& path) {
  std::string bytes;
  try {
    bytes = files.read(path, false);
  } catch (const Failure&) {
    return 0;
  }
  // The 0x40 minimum makes the four bytes at 0x3c readable, and it keeps the subtraction of 6
  // below from wrapping round.
  if (bytes.size() < 0x40 || bytes[0] != 'M' || bytes[1] != 'Z') return 0;
  std::uint32_t pe = 0;
  std::memcpy(&pe, bytes.data() + 0x3c, 4);
  // Six bytes are needed from pe on: four of signature and two of machine. In a file of 256 bytes
  // the last offset accepted is 250, whose machine field ends exactly at the end. The explicit
  // length 4 keeps the two zero bytes in the compared string.
  if (pe > bytes.size() - 6 || bytes.compare(pe, 4, std::string("PE\0\0", 4)) != 0) return 0;
  std::uint16_t machine = 0;
  std::memcpy(&machine, bytes.data() + pe + 4, 2);
  if (machine == IMAGE_FILE_MACHINE_I386) return 32;
  if (machine == IMAGE_FILE_MACHINE_AMD64) return 64;
  return 0;
}

// What one registry view says about Kestavo. ReadRegistration fills bits, scope and path;
// CheckOneView adds version and usable later, so those two mean nothing before it has run.
struct Registered {
  int bits = 0;            // the view: 32 or 64
  std::string scope;       // "for the current user" or "for all users"
  std::string path;        // "" when not registered in this view
  // Stays "" when the file is not there or has no version resource.
  std::string version;
  bool usable = false;     // the file is there and of the view's architecture
};

// The registration that a front end of `bits` finds: the current user's before all
// users', as COM looks them up.
Registered ReadRegistration(Registry& registry, int bits) {
  ViewRegistry view(registry, bits == 64 ? KEY_WOW64_64KEY : KEY_WOW64_32KEY);
  // A ProgID is a key that Windows shares between the views; Wine keeps it in the
  // 64-bit view alone.
  ViewRegistry other(registry, bits == 64 ? KEY_WOW64_32KEY : KEY_WOW64_64KEY);
  const std::string prog_id = "Software\\Classes\\" + Narrow(com::kProgId) + "\\CLSID";
  Registered found;
  found.bits = bits;
  // The order of this array is the lookup order; swapping the rows would report the wrong DLL
  // whenever both scopes are registered.
  const struct {
    std::uint32_t root;
    const char* scope;
  } scopes[] = {{kHkeyCurrentUser, "for the current user"}, {kHkeyLocalMachine, "for all users"}};
  for (const auto& scope : scopes) {
    std::string clsid = earth::ReadRegistryString(view, scope.root, prog_id, "");
    // Only the CLSID may come from the other view. The InprocServer32 path below is read from this
    // view alone, since a DLL path found in the other one would belong to the other architecture.
    if (clsid.empty()) clsid = earth::ReadRegistryString(other, scope.root, prog_id, "");
    if (clsid.empty()) continue;
    const std::string path = earth::ReadRegistryString(
        view, scope.root, "Software\\Classes\\CLSID\\" + clsid + "\\InprocServer32", "");
    if (path.empty()) continue;
    found.scope = scope.scope;
    found.path = path;
    return found;
  }
  return found;
}

std::string FrontEnd(int bits) { return std::to_string(bits) + "-bit front ends"; }
// On 64-bit Windows the 64-bit regsvr32 is in System32 and the 32-bit one in SysWOW64; 32-bit
// Windows has System32 alone. So 32 bits on 64-bit Windows is the one case that gives SysWOW64.
std::string Regsvr32(int bits) {
  return bits == 64 || !Is64BitWindows() ? "C:\\Windows\\System32\\regsvr32.exe"
                                         : "C:\\Windows\\SysWOW64\\regsvr32.exe";
}
const char* ArchFolder(int bits) { return bits == 64 ? "x64" : "x86"; }

// Reports on the DLL that one view names and completes r for the comparison in CheckRegistration.
// The file has to exist before its headers are read: ModuleBits gives 0 for an absent file too,
// and the user would be told that it is no Windows DLL.
void CheckOneView(Report& report, Files& files, Registered& r) {
  const std::string check = "registration (" + FrontEnd(r.bits) + ")";
  if (r.path.empty()) return;  // reported with the other view
  if (!files.normal_file_exists(r.path)) {
    report.add(Verdict::kFailed, check,
               "Kestavo.DVExtension " + r.scope + " names " + r.path + ", which is not there",
               "register the " + std::string(ArchFolder(r.bits)) +
                   " Kestavo.dll from the folder where it is (" + Regsvr32(r.bits) +
                   " Kestavo.dll), or " + kReinstall);
    return;
  }
  const int bits = ModuleBits(files, r.path);
  // Set before the architecture test, so a DLL of the wrong architecture still has its version
  // recorded.
  r.version = FileVersion(r.path);
  if (bits != r.bits) {
    report.add(Verdict::kFailed, check,
               r.path + " (" + r.scope + ") is " +
                   (bits == 0 ? std::string("no Windows DLL") : std::to_string(bits) + "-bit") +
                   ": " + FrontEnd(r.bits) + " cannot load it",
               "register the " + std::string(ArchFolder(r.bits)) + " Kestavo.dll with " +
                   Regsvr32(r.bits) + ", or " + kReinstall);
    return;
  }
  // Reached only when the file exists and its architecture matches the view; CheckRegistration
  // compares versions and says all is well only on the strength of this flag.
  r.usable = true;
  report.add(Verdict::kOk, check,
             r.path + ", version " + (r.version.empty() ? "unknown" : r.version) + ", " + r.scope);
}

// If Windows gives no path, length is 0 and the empty string turns into "." in FolderOf.
std::string OwnFolder() {
  char path[MAX_PATH] = {};
  const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
  return FolderOf(std::string(path, length));
}

// An empty result can mean an empty file or a failed read; only *error tells them apart. Its text
// starts with "err=", so after a failure it is never empty, and callers test error.empty() rather
// than the content.
std::string ReadOrEmpty(Files& files, const std::string& path, std::string* error) {
  try {
    return files.read(path, false);
  } catch (const Failure& failure) {
    if (error) *error = "err=" + std::to_string(failure.number()) + " " + failure.description();
    return "";
  }
}

// The placeholders of a template: bracketed words without brackets inside.
std::vector<std::string> Placeholders(const std::string& text) {
  std::vector<std::string> found;
  for (std::size_t at = text.find('['); at != std::string::npos; at = text.find('[', at + 1)) {
    const std::size_t end = text.find_first_of("[]", at + 1);
    // The end of the text is tested first, so text[end] is never read out of range. In "[[gpslat]"
    // the first bracket meets another "[" and is skipped, and the search goes on from the second,
    // which yields "[GPSLAT]". "[]" is skipped as empty.
    if (end == std::string::npos || text[end] != ']' || end == at + 1) continue;
    std::string word = text.substr(at, end - at + 1);
    for (char& c : word) c = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    bool seen = false;
    for (const std::string& w : found) seen = seen || w == word;
    if (!seen) found.push_back(word);
  }
  return found;
}

std::string Joined(const std::vector<std::string>& words) {
  std::string out;
  for (const std::string& w : words) out += (out.empty() ? "" : " ") + w;
  return out;
}

// "%g" drops trailing zeros: 2.0 prints as "2" and 1.50 as "1.5". It keeps six significant digits.
std::string Number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

// The bytes of the shipped data file `name`; nullopt once its failure is reported
// (`missing` says what goes wrong without it).
std::optional<std::string> ReadDataFile(Report& report, Files& files, const std::string& folder,
                                        const char* name, const std::string& missing) {
  const std::string path = folder + "\\" + name;
  const std::string check = std::string("data file ") + name;
  // Absence and a failed read are told apart because the user has to do different things: put the
  // file back, or grant read access.
  if (!files.normal_file_exists(path)) {
    report.add(Verdict::kFailed, check, "missing in " + folder + ": " + missing,
               std::string("put the shipped ") + name + " back beside Kestavo.dll: " +
                   kReinstall);
    return std::nullopt;
  }
  std::string error;
  std::string bytes = ReadOrEmpty(files, path, &error);
  if (!error.empty()) {
    report.add(Verdict::kFailed, check, "cannot be read (" + error + ")",
               "give the user who runs Drivolan read access to " + path);
    return std::nullopt;
  }
  // An empty file is returned as an empty string, not as nullopt, so callers judge its content
  // themselves.
  return bytes;
}

// The names in needed are compared with the output of Placeholders, so they have to be upper case
// and bracketed. The text in use is set into two messages, before "is empty" and before "does not
// work", and has to read well in both.
struct TemplateFile {
  const char* name;
  std::vector<const char*> needed;  // without these Kestavo's file does not work
  const char* use;
};

}  // namespace

// Reports on each view by itself, then adds at most one line on the views together. It also
// settles findings.folder, which CheckFiles and CheckPlaces rely on, so it has to run before them.
void CheckRegistration(Report& report, System& system, Findings& findings) {
  const bool windows64 = Is64BitWindows();
  std::vector<Registered> views;
  views.push_back(ReadRegistration(system.registry, 32));
  // On 32-bit Windows there is one view only, so views holds one entry and the branches below that
  // speak of two architectures cannot be reached.
  if (windows64) views.push_back(ReadRegistration(system.registry, 64));
  // Has to come before the comparison below, which reads the version and usable that this call
  // fills in through the reference.
  for (Registered& r : views) CheckOneView(report, system.files, r);

  std::vector<const Registered*> registered;
  std::vector<const Registered*> missing;
  // The conditional picks which of the two lists takes the entry. Both hold pointers into views,
  // so views must not grow from here on.
  for (const Registered& r : views) (r.path.empty() ? missing : registered).push_back(&r);
  if (registered.empty()) {
    report.add(Verdict::kFailed, "registration",
               std::string("Kestavo.DVExtension is not registered in the ") +
                   (windows64 ? "32-bit or the 64-bit registry" : "registry"),
               "run Kestavo's setup program, or register Kestavo.dll in each architecture's "
               "folder with that architecture's regsvr32 (INSTALL.txt)");
  } else if (!missing.empty()) {
    // With something registered and something missing there are exactly two views, one of each
    // kind, so the registered architecture is simply the other one.
    const int bits = missing.front()->bits;
    const int other_bits = bits == 32 ? 64 : 32;
    report.add(Verdict::kWarning, "registration",
               "Kestavo.DVExtension is registered for " + FrontEnd(other_bits) + " only: a " +
                   std::to_string(bits) + "-bit Drivolan cannot load it",
               "register the " + std::string(ArchFolder(bits)) + " Kestavo.dll with " +
                   Regsvr32(bits) + " (or run the setup program, which registers both)");
  } else if (registered.size() == 2 && registered[0]->version != registered[1]->version &&
             registered[0]->usable && registered[1]->usable) {
    report.add(Verdict::kWarning, "registration",
               "the 32-bit Kestavo is version " + registered[0]->version +
                   ", the 64-bit one version " + registered[1]->version,
               "install both from the same release (the setup program installs both)");
  } else if (std::all_of(views.begin(), views.end(),
                         [](const Registered& r) { return r.usable; })) {
    report.add(Verdict::kOk, "registration",
               windows64 ? "both architectures are registered" : "registered");
  }

  // The folder whose files Kestavo of this program's architecture uses.
  const int own_bits = sizeof(void*) == 8 ? 64 : 32;
  // This program's own folder is the fallback; the loop replaces it when the matching view names a
  // DLL. Only the path is tested, so the registered folder is used even if CheckOneView failed
  // that DLL.
  findings.folder = OwnFolder();
  findings.folder_registered = false;
  for (const Registered& r : views) {
    if (r.bits == own_bits && !r.path.empty()) {
      findings.folder = FolderOf(r.path);
      findings.folder_registered = true;
    }
  }
}

// Checks whatever lies in findings.folder, and leaves the decoded network link template in
// findings for CheckPlaces. A failure in one file does not stop the others from being checked.
void CheckFiles(Report& report, System& system, Findings& findings) {
  Files& files = system.files;
  const std::string& folder = findings.folder;

  // Kestavo writes its KML files there.
  const std::string probe = folder + "\\kestavo-check.tmp";
  // Creating a file is the real test of write access. CREATE_NEW cannot overwrite a file that is
  // already there, and the delete-on-close flag makes CloseHandle remove the probe, so a
  // successful check leaves nothing behind.
  const HANDLE handle = CreateFileA(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (handle != INVALID_HANDLE_VALUE) {
    CloseHandle(handle);
    report.add(Verdict::kOk, "extension folder",
               folder + " is writable" +
                   (findings.folder_registered
                        ? ""
                        : " (this program's own: no Kestavo of its architecture is registered)"));
  } else {
    report.add(Verdict::kFailed, "extension folder",
               folder + " cannot be written (error " + std::to_string(GetLastError()) +
                   "): Kestavo cannot write NET.kml, GPS.kml and Mode.kml there",
               "give the user who runs Drivolan write access to " + folder +
                   " (the setup program does so for all users), or unpack Kestavo where that "
                   "user can write");
  }

  // One row for each template: its file, the placeholders it cannot do without, and what it
  // provides, as worded in the messages.
  const std::vector<TemplateFile> templates = {
      {kml::kNetTemplateFile, {"[GPSKML]"}, "the network link that Google Earth follows"},
      {kml::kGpsTemplateFile, {"[GPSLAT]", "[GPSLON]"}, "the car's position"},
      {kml::kModeTemplateFile, {"[DARKNESS]"}, "the night darkening"},
  };
  for (const TemplateFile& t : templates) {
    const std::string check = std::string("data file ") + t.name;
    const std::optional<std::string> bytes =
        ReadDataFile(report, files, folder, t.name, std::string(t.use) + " is empty");
    // Tests whether there was a result, not whether the file is empty; ReadDataFile has already
    // reported the failure.
    if (!bytes) continue;
    const std::string text = kml::DecodeTemplate(*bytes, system.locale);
    if (t.name == std::string(kml::kNetTemplateFile)) {
      // Stored before the placeholders are judged, so CheckPlaces can work with a template that
      // fails the test below. The flag is separate because the decoded text may itself be empty.
      findings.net_template = text;
      findings.net_template_read = true;
    }
    const std::vector<std::string> found = Placeholders(text);
    std::vector<std::string> lacking;
    for (const char* needed : t.needed) {
      bool there = false;
      // Extra placeholders do no harm: only needed ones that were not found count, and the full
      // list is shown in either case.
      for (const std::string& f : found) there = there || f == needed;
      if (!there) lacking.push_back(needed);
    }
    const std::string list = found.empty() ? "no placeholders" : "placeholders " + Joined(found);
    if (!lacking.empty()) {
      report.add(Verdict::kFailed, check,
                 list + "; without " + Joined(lacking) + " " + t.use + " does not work",
                 std::string("put the shipped ") + t.name + " back (" + kReinstall +
                     "), or add " + Joined(lacking) + " where the value belongs (skins.md, "
                     "\"KML templates\")");
    } else {
      report.add(Verdict::kOk, check, list);
    }
  }

  for (const char* name : {"Zooms.ini", "RoadZooms.ini"}) {
    const std::string check = std::string("data file ") + name;
    const std::optional<std::string> content =
        ReadDataFile(report, files, folder, name, "the camera stays at the range 300");
    if (!content) continue;
    const std::vector<ZoomRow> rows = camera::ParseZoomTable(*content);
    std::string table;
    for (const ZoomRow& row : rows) {
      table += (table.empty() ? "" : " ") + std::to_string(row[0]) + "=" +
               std::to_string(row[1]);
    }
    // Kestavo's own default row is what a file without a row of its own reads as.
    if (rows == std::vector<ZoomRow>{camera::kDefaultZoomRow}) {
      report.add(Verdict::kWarning, check,
                 "holds no speed=range row but 0=300: the camera stays at the range 300",
                 std::string("put the shipped ") + name + " back, or write rows such as 30=600 "
                 "(skins.md, \"Zoom files\")");
    } else {
      report.add(Verdict::kOk, check,
                 std::to_string(rows.size()) + (rows.size() == 1 ? " row: " : " rows: ") + table);
    }
  }

  // The log: opened for appending only, so that nothing is written and nothing lost.
  const HANDLE log = CreateFileA(kLogPath, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                 nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (log != INVALID_HANDLE_VALUE) {
    // With OPEN_ALWAYS the call succeeds either way, and the last error tells whether the file was
    // already there. It has to be read before CloseHandle or any other call can change it.
    const bool created = GetLastError() != ERROR_ALREADY_EXISTS;
    CloseHandle(log);
    report.add(Verdict::kOk, "log", std::string(kLogPath) + " is writable" +
                                        (created ? " (made now, empty)" : ""));
  } else {
    report.add(Verdict::kFailed, "log",
               std::string(kLogPath) + " cannot be written (error " +
                   std::to_string(GetLastError()) +
                   "): Kestavo logs every command before it runs it, so every command fails",
               std::string("as an administrator, create ") + kLogPath +
                   " and give the users write access to it (icacls C:\\kestavo.txt /grant "
                   "*S-1-5-32-545:M); the setup program does so for all users");
  }

  const std::string ini = folder + "\\" + camera::kSettingsFileName;
  const std::string ini_check = camera::kSettingsFileName;
  // This file is optional, so its absence is ok and ends the matter; the shipped data files above
  // fail when absent.
  if (!files.normal_file_exists(ini)) {
    report.add(Verdict::kOk, ini_check, "none (optional): zoom hold and heading hold are off");
  } else {
    std::string error;
    const std::string content = ReadOrEmpty(files, ini, &error);
    if (!error.empty()) {
      report.add(Verdict::kFailed, ini_check, "cannot be read (" + error + "): all settings off",
                 "give the user who runs Drivolan read access to " + ini);
    } else {
      const camera::CameraSettings settings = camera::ParseCameraSettings(content);
      // Zero and anything below it shows as "off". The heading hold is worded apart from these two
      // because it is a threshold, shown as "below" its value, and not a time in seconds.
      const auto seconds = [](double hold) {
        return hold > 0 ? Number(hold) + " s" : std::string("off");
      };
      const std::string shown =
          "[Camera] ZoomOutHold=" + seconds(settings.zoom_out_hold) +
          ", ZoomInHold=" + seconds(settings.zoom_in_hold) + ", HeadingHold=" +
          (settings.heading_hold > 0 ? "below " + Number(settings.heading_hold)
                                     : std::string("off"));
      // The settings are shown even when some value was refused, so the user sees what is in
      // force. The parser's complaints follow as detail lines, which do not add to the count of
      // checks.
      if (settings.problems.empty()) {
        report.add(Verdict::kOk, ini_check, shown);
      } else {
        report.add(Verdict::kFailed, ini_check, shown,
                   "write each value as a number with \".\" as its point, 0 for off "
                   "(skins.md, \"Kestavo.ini\")");
        for (const std::string& problem : settings.problems) report.detail(problem);
      }
    }
  }
}

// Tests the command in steps and stops at the first that decides the result: a command exists, its
// program exists, its ending has the expected form.
void CheckGoogleEarth(Report& report, System& system, Findings& findings) {
  const std::string key = std::string("HKEY_CLASSES_ROOT\\") + earth::kOpenCommandKey;
  const std::string command =
      earth::ReadRegistryString(system.registry, earth::kOpenCommandRoot,
                                earth::kOpenCommandKey, "");
  if (command.empty()) {
    report.add(Verdict::kFailed, "Google Earth", "not found: " + key + " has no command",
               "install Google Earth (desktop), or repair it so that it opens .kml files: "
               "Kestavo starts it through that command");
    return;
  }
  // Recorded as soon as a command exists, even if the checks below then fail or warn.
  findings.open_command = command;
  // Commands of fewer than five characters are used whole and not handed to OpenCommandProgram;
  // the ending that is cut, a blank and "%1" in quotes, is five characters long.
  std::string file = command.size() >= 5 ? earth::OpenCommandProgram(command) : command;
  // The file test needs the bare path, so one pair of enclosing quotes is taken off. The size test
  // keeps a lone quote mark from counting as both the first and the last character.
  if (file.size() >= 2 && file.front() == '"' && file.back() == '"') {
    file = file.substr(1, file.size() - 2);
  }
  if (!system.files.normal_file_exists(file)) {
    report.add(Verdict::kFailed, "Google Earth",
               key + " names " + file + ", which is not there",
               "install Google Earth (desktop) again, so that its KML open command names its "
               "program");
    return;
  }
  // The size test keeps the subtraction from wrapping round on a short command, which is then
  // compared whole and gets the warning.
  const std::string tail = command.substr(command.size() >= 5 ? command.size() - 5 : 0);
  if (tail != " \"%1\"") {
    report.add(Verdict::kWarning, "Google Earth",
               "the command " + command + " does not end in a blank and \"%1\" in quotes: "
               "Kestavo cuts its last five characters all the same",
               "repair Google Earth so that it registers \"<program>\" \"%1\" for .kml files");
    return;
  }
  report.add(Verdict::kOk, "Google Earth", file + " (from " + key + ")");
}

// Looks at the Places file without changing it and returns at the first test that decides. It uses
// the folder and the template that the earlier checks left in findings.
void CheckPlaces(Report& report, System& system, const Findings& findings) {
  const std::string check = "Places";
  const std::string folder = earth::ReadRegistryString(system.registry, earth::kSettingsRoot,
                                                       earth::kSettingsKey, earth::kKmlPathValue);
  if (folder.empty()) {
    report.add(Verdict::kWarning, check,
               std::string("no KMLPath in HKEY_CURRENT_USER\\") + earth::kSettingsKey +
                   ": Kestavo adds no view-mode entry to Google Earth's Places",
               "start Google Earth once as this user and quit it, so that it records where its "
               "Places are");
    return;
  }
  const std::string path = folder + "\\" + kml::kMyPlacesFile;
  if (!system.files.normal_file_exists(path)) {
    report.add(Verdict::kOk, check, path + " is not there yet: Kestavo writes it with its entry");
    return;
  }
  std::string error;
  const std::string places = ReadOrEmpty(system.files, path, &error);
  if (!error.empty()) {
    report.add(Verdict::kFailed, check, path + " cannot be read (" + error + ")",
               "give the user who runs Drivolan read and write access to " + path);
    return;
  }
  const XmlProblem problem = CheckWellFormed(places);
  if (problem.line != 0) {
    report.add(Verdict::kFailed, check,
               path + " is not well-formed XML: line " + std::to_string(problem.line) + ", " +
                   problem.reason,
               "restore it from the copy that Google Earth keeps beside it "
               "(myplaces.backup.kml), or mend that line; Google Earth may drop your places "
               "from a broken file");
    return;
  }
  // Counted as Kestavo looks for it: anywhere, in any case.
  std::size_t entries = 0;
  // Each search starts one character after the last hit, so the loop always moves on and ends when
  // nothing more is found.
  for (std::size_t at = FindNoCase(places, kml::kViewModeMarker); at != std::string::npos;
       at = FindNoCase(places, kml::kViewModeMarker, at + 1)) {
    ++entries;
  }
  if (entries == 1) {
    report.add(Verdict::kOk, check, path + " is well-formed and holds Kestavo's entry once");
    return;
  }
  if (entries > 1) {
    report.add(Verdict::kWarning, check,
               path + " holds Kestavo's entry " + std::to_string(entries) + " times",
               std::string("delete all but one ") + kml::kViewModeMarker +
                   " in Google Earth's Places");
    return;
  }
  if (!findings.net_template_read) {
    // Its own failure above; where the entry would go depends on it.
    report.add(Verdict::kOk, check,
               path + " is well-formed; without " + kml::kNetTemplateFile +
                   " Kestavo adds no entry to it");
    return;
  }
  // A trial run on strings in memory: the outcome and the edited text serve to predict what
  // Kestavo would do, and nothing is written to disk.
  const kml::MyPlacesEdit edit = kml::EditMyPlaces(
      places, findings.net_template, kml::XmlText(findings.folder, system.locale));
  switch (edit.outcome) {
    case kml::MyPlacesOutcome::kInserted: {
      std::size_t at = 0;
      while (at < places.size() && at < edit.text.size() && places[at] == edit.text[at]) ++at;
      std::size_t line = 1;
      for (std::size_t i = 0; i < at; ++i) line += places[i] == '\n' ? 1 : 0;
      report.add(Verdict::kOk, check,
                 path + " is well-formed; Kestavo adds its entry at its next start, at line " +
                     std::to_string(line) + " (after the first " + kml::kOpenMark + ")");
      break;
    }
    case kml::MyPlacesOutcome::kTemplateAlone:
      report.add(Verdict::kOk, check, path + " is empty: Kestavo writes its entry into it");
      break;
    case kml::MyPlacesOutcome::kNoInsertionPoint:
      report.add(Verdict::kWarning, check,
                 path + " has no " + kml::kOpenMark + ": Kestavo cannot add its entry",
                 "open a folder of My Places in Google Earth and quit it, so that it saves the "
                 "file with an open folder");
      break;
    // Entries already in the Places file were dealt with by the count above, so both outcomes are
    // put down to the template and share one message.
    case kml::MyPlacesOutcome::kNoMarkerInEntry:
    case kml::MyPlacesOutcome::kAlreadyPresent:
      report.add(Verdict::kWarning, check,
                 std::string(kml::kNetTemplateFile) + " has no " + "KESTAVO - [TITLE]" +
                     ": Kestavo adds no entry to " + path,
                 std::string("put the shipped ") + kml::kNetTemplateFile + " back: " + kReinstall);
      break;
  }
}

}  // namespace kestavo::check
