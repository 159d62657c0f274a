// One front end with Kestavo on the simulated desktop: the shipped data files in the
// extension folder, Google Earth installed (scripted), the host's form with its
// picture box, its SDK object (metric units) and its GPS object.
//
// Commands go through Send, which carries out what a front end does with the result:
// a replaced CMD is split at "||" into host commands, each offered to the extension
// first (as the host offers its own words "load", "exit", ... to every extension)
// and, when not consumed, carried out by the host itself. Everything is reported to
// the output stream given.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "extension/dv_extension.h"
#include "nmea/nmea.h"
#include "platform/sim/desktop.h"
#include "sim_apps/core_rig.h"
#include "sim_apps/host_objects.h"
#include "sim_apps/scripted_earth.h"
#include "timers/timer_form.h"

namespace kestavo::simfront {

inline constexpr char kExtensionFolder[] = "C:\\Kestavo";
inline constexpr char kEarthKmlFolder[] = "C:\\Users\\driver\\Google Earth";
inline constexpr char kShippedFiles[][16] = {KESTAVO_SHIPPED_FILES};  // data/*.ini, from CMake

// Counts every write and replace by file name (lower case), and passes every call on.
class CountingFiles final : public Files {
 public:
  explicit CountingFiles(Files& inner) : inner_(inner) {}
  const std::string& extension_folder() override { return inner_.extension_folder(); }
  void append(const std::string& path, const std::string& bytes) override;
  void write(const std::string& path, const std::string& bytes) override;
  void replace(const std::string& path, const std::string& bytes, Flush flush) override;
  std::string read(const std::string& path, bool create_if_missing) override {
    return inner_.read(path, create_if_missing);
  }
  bool normal_file_exists(const std::string& path) override {
    return inner_.normal_file_exists(path);
  }
  // Writes and replaces per file name ("gps.kml"), appends not included.
  const std::map<std::string, std::int64_t>& written() const { return written_; }

 private:
  void count(const std::string& path);
  Files& inner_;
  std::map<std::string, std::int64_t> written_;
};

struct SessionOptions {
  // The working folder: drive C is <folder>/C. Unset: a temporary folder that goes
  // with the session.
  std::optional<std::filesystem::path> folder;
  // Where the shipped data files are read from.
  std::filesystem::path data_dir;
  // A zoom file used as "Zooms.ini" instead of the shipped one.
  std::optional<std::filesystem::path> zooms;
  // What the host's SDK answers for "=$ISUNITS$": metric units (km/h) or mph.
  bool metric = true;
  // Keep the call log (tests); long runs switch it off.
  bool record_calls = false;
  // The camera hold: written into Kestavo.ini ([Camera] ZoomHold, ZoomOutHold,
  // ZoomInHold, HeadingHold) when any is set.
  std::optional<double> zoom_hold, zoom_out_hold, zoom_in_hold, heading_hold;
};

// The outcome of one command as the front end saw it.
struct SendResult {
  std::int16_t result = 0;
  std::string cmd;  // CMD after the call
};

class Session {
 public:
  // Sets the scene; raises std::runtime_error when a data file is missing.
  explicit Session(SessionOptions options, std::ostream& out);
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // Class_Initialize, once.
  void Start();
  // Class_Terminate, once (also done by the destructor, silently, if not done).
  void Release();
  bool released() const { return released_; }

  // One skin command (and the host commands it gives back), reported to the output.
  SendResult Send(const std::string& command);
  // Lets virtual time pass with the front end idle.
  void Wait(std::int64_t milliseconds);
  // Gives the host's GPS object a fix.
  void SetFix(const nmea::Fix& fix);
  // Waits (virtual time, in steps) until Google Earth is embedded; whether it was
  // within `limit_ms`.
  bool WaitUntilRunning(std::int64_t limit_ms);

  // Every label and lamp of Kestavo's tables, in their order:
  // "labels ge_tilt=45 ge_darkness=0 ...  lamps ge_showgps=True ge_running=False ..."
  std::string LabelsAndLamps() const;
  // A few lines: state, labels and lamps, the files in the extension folder.
  std::string Show();

  // The range in the GPS file as written last; nullopt when there is none.
  std::optional<std::int32_t> WrittenRange();
  // The heading in the GPS file as written last; nullopt when there is none.
  std::optional<double> WrittenHeading();

  std::ostream& out() { return out_; }
  sim::Desktop& desktop() { return desktop_; }
  sim::SimGps& gps() { return *gps_; }
  SharedState& state() { return core_.state; }
  DVExtension& extension() { return extension_; }
  const CountingFiles& files() const { return counting_; }
  // The host path of a file of the simulated desktop ("C:\kestavo.txt").
  std::filesystem::path HostPath(const std::string& windows_path);
  std::filesystem::path ExtensionFolder() { return HostPath(kExtensionFolder); }
  const std::filesystem::path& folder() const { return desktop_.files_root(); }

 private:
  void CarryOut(const std::string& host_commands, int depth);
  // Prints what the scripted Google Earth did since the last report.
  void ReportEarthEvents();
  static sim::DesktopOptions DesktopFor(const SessionOptions& options);

  std::ostream& out_;
  sim::Desktop desktop_;
  sim::EarthInstallation earth_{desktop_};
  CountingFiles counting_;
  CoreRig core_;  // over the desktop's platform, its files counted
  DVExtension extension_{core_.context};
  std::shared_ptr<sim::SimForm> form_;
  std::shared_ptr<sim::SimGps> gps_;
  std::vector<std::size_t> earth_events_seen_;  // per Google Earth started
  bool started_ = false;
  bool released_ = false;
};

}  // namespace kestavo::simfront
