/*
 * Builds a simulated desktop with a host window, form, GPS object and data files, then drives the
 * extension on it command by command and prints what happened. A command goes from Send to
 * ProcessCommand; depending on the result, the host's own action is printed or the replaced text
 * goes through CarryOut, which may call itself again. Two flags, started_ and released_, pair
 * Class_Initialize with Class_Terminate across Start, Release and the destructor. Start belongs
 * before the first Send, since Send itself does not check for it. The scripted Google Earth's
 * events are collected by position, so each report continues where the last one stopped.
 */
#include "sim/session.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <locale>
#include <sstream>
#include <stdexcept>

#include "core/log.h"
#include "extension/labels.h"
#include "nmea/sim_gps.h"
#include "sim_apps/host_objects.h"

namespace kestavo::simfront {
namespace {

std::string Lower(std::string text) {
  // The cast to unsigned char matters: std::tolower is undefined for negative values, which a
  // signed char holds for bytes of 0x80 and above.
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// Takes both separators, so "C:\Kestavo\GPS.kml" and "GPS.kml" both give "gps.kml" and share one
// counter.
std::string BaseName(const std::string& path) {
  const auto at = path.find_last_of("\\/");
  return Lower(at == std::string::npos ? path : path.substr(at + 1));
}

std::string ReadWhole(const std::filesystem::path& path) {
  // Binary mode keeps the bytes as they are on disk; text mode on Windows would turn CRLF into LF.
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

constexpr char kPlacesStart[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
    "<kml xmlns=\"http://www.opengis.net/kml/2.2\">\r\n<Document>\r\n"
    "<name>My Places</name>\r\n<open>1</open>\r\n</Document>\r\n</kml>\r\n";

// What the front end itself does with a command that no extension consumed.
std::string HostAction(const std::string& command) {
  // Only the first semicolon splits: "Load;a;b" gives the word "load" and the argument "a;b".
  // Without one, find returns npos and substr(0, npos) takes the whole command as the word.
  const std::size_t semicolon = command.find(';');
  const std::string word = Lower(command.substr(0, semicolon));
  const std::string arg = semicolon == std::string::npos ? "" : command.substr(semicolon + 1);
  if (word == "load") return "host: loads the skin " + arg;
  if (word == "exit") return "host: leaves Kestavo's screen";
  if (word == "main") return "host: shows its main screen";
  if (word == "esc" || word == "cancel") return "host: goes back a screen";
  return "host: runs " + command;
}

}  // namespace

void CountingFiles::count(const std::string& path) { ++written_[BaseName(path)]; }

void CountingFiles::append(const std::string& path, const std::string& bytes) {
  inner_.append(path, bytes);
}
// Counts after the inner call, so a write that throws is not counted. The same order holds in
// replace.
void CountingFiles::write(const std::string& path, const std::string& bytes) {
  inner_.write(path, bytes);
  count(path);
}
void CountingFiles::replace(const std::string& path, const std::string& bytes, Flush flush) {
  inner_.replace(path, bytes, flush);
  count(path);
}

// Static because it runs in the constructor's initializer list, before any member exists. The
// folder is created here, ahead of the desktop that gets it as its root.
sim::DesktopOptions Session::DesktopFor(const SessionOptions& options) {
  sim::DesktopOptions d;
  if (options.folder) {
    std::filesystem::create_directories(*options.folder);
    d.files_root = *options.folder;
  }
  return d;
}

// Members are built in the order the class declares them, and that order carries the dependencies:
// counting_ refers to the files inside desktop_, core_ gets counting_ in place of the plain files,
// and extension_ takes core_'s context. Moving a declaration can leave one of them using an object
// not yet built.
Session::Session(SessionOptions options, std::ostream& out)
    : out_(out),
      desktop_(DesktopFor(options)),
      counting_(desktop_.files()),
      core_(WithPart(desktop_.platform(), counting_)),
      form_(sim::MakeForm(desktop_.automation())) {
  desktop_.log().set_recording(options.record_calls);
  // The scene's files are put directly into the desktop's files, bypassing counting_, so written()
  // counts only what goes through the extension's side.
  sim::SimFiles& files = desktop_.files();
  files.set_extension_folder(kExtensionFolder);
  for (const char* name : kShippedFiles) {
    std::filesystem::path from = options.data_dir / name;
    if (options.zooms && std::string(name) == "Zooms.ini") from = *options.zooms;
    // Checks a replacement zoom file as well as the shipped ones. Throwing here ends construction,
    // so ~Session does not run and the extension is not terminated.
    if (!std::filesystem::is_regular_file(from))
      throw std::runtime_error("missing file: " + from.string());
    files.put(std::string(kExtensionFolder) + "\\" + name, ReadWhole(from));
  }
  if (options.zoom_hold || options.zoom_out_hold || options.zoom_in_hold ||
      options.heading_hold) {
    std::ostringstream ini;
    // The classic locale fixes the decimal point: a hold of 2.5 is written as "ZoomHold=2.5" even
    // where the global locale would print "2,5".
    ini.imbue(std::locale::classic());
    ini << "[Camera]\r\n";
    if (options.zoom_hold) ini << "ZoomHold=" << *options.zoom_hold << "\r\n";
    if (options.zoom_out_hold) ini << "ZoomOutHold=" << *options.zoom_out_hold << "\r\n";
    if (options.zoom_in_hold) ini << "ZoomInHold=" << *options.zoom_in_hold << "\r\n";
    if (options.heading_hold) ini << "HeadingHold=" << *options.heading_hold << "\r\n";
    files.put(std::string(kExtensionFolder) + "\\Kestavo.ini", ini.str());
  }
  desktop_.registry().set_string(kHkeyCurrentUser, "Software\\Google\\GECommonSettings",
                                 "KMLPath", kEarthKmlFolder);
  const std::string places = std::string(kEarthKmlFolder) + "\\myplaces.kml";
  // A working folder given by the caller may still hold this file from an earlier session; it is
  // then kept with its content.
  if (!files.exists(places)) files.put(places, kPlacesStart);
  sim::InstallSdk(desktop_.automation())->answer("=$ISUNITS$", Value(options.metric));
  gps_ = sim::InstallGps(desktop_.automation());
  gps_->set_fix(0, 0, 0, 0, 0, 0, false);

  sim::WindowSpec host_spec;
  host_spec.class_name = "ThunderRT6FormDC";
  host_spec.text = "Drivolan";
  host_spec.rect = {0, 0, 800, 600};
  host_spec.visible = true;
  // The host window comes first because its handle becomes the picture box's parent.
  const Hwnd host = desktop_.windows().create(host_spec);
  sim::WindowSpec picture_spec;
  picture_spec.class_name = "ThunderRT6PictureBoxDC";
  picture_spec.parent = host;
  picture_spec.rect = {0, 40, 800, 520};
  picture_spec.visible = true;
  const Hwnd picture = desktop_.windows().create(picture_spec);
  form_->set("Tag", Value("KESTAVO"));
  form_->set("appwindow", Value("kestavo"));
  form_->add_picture(5, picture);
  desktop_.clipboard().put_text("the driver's clipboard");
}

// Runs before the members are destroyed, so the extension can still use the desktop and core while
// it shuts down. Nothing may escape: an exception leaving a destructor ends the program.
Session::~Session() {
  if (started_ && !released_) {
    try {
      extension_.Class_Terminate();
    } catch (...) {
      // A failing shutdown at the end of a run changes nothing that is reported.
    }
  }
}

void Session::Start() {
  if (started_) return;
  // Set before the call, so if Class_Initialize throws, a second Start does nothing, but the
  // destructor still calls Class_Terminate.
  started_ = true;
  extension_.Class_Initialize();
  out_ << "created DVExtension: " << LabelsAndLamps() << "\n";
}

void Session::Release() {
  if (!started_ || released_) return;
  // Set before the call, so a failing Class_Terminate is reported once and not tried again by the
  // destructor.
  released_ = true;
  try {
    extension_.Class_Terminate();
    out_ << "released DVExtension\n";
  } catch (const Failure& failure) {
    out_ << "released DVExtension: err=" << failure.number() << " " << failure.description()
         << "\n";
  }
}

SendResult Session::Send(const std::string& command) {
  SendResult sent;
  sent.cmd = command;
  out_ << "> " << command << "\n";
  try {
    // sent.cmd is handed over as the text the extension may replace, while `command` keeps the
    // original for the comparison below.
    sent.result = extension_.ProcessCommand(sent.cmd, form_);
  } catch (const Failure& failure) {
    out_ << "  failed: err=" << failure.number() << " " << failure.description() << "\n";
    // After a failure the result stays 0, yet no host action is printed. Google Earth events that
    // came up meanwhile appear with the next report.
    return sent;
  }
  out_ << "  result " << sent.result;
  if (sent.cmd != command) out_ << ", CMD replaced by \"" << sent.cmd << "\"";
  out_ << "\n";
  // Result 3 means the replaced text holds host commands; 0 means not consumed, so the host acts
  // on the original command. Other results need nothing more. Events are reported afterwards, so
  // those caused by the host commands are included.
  if (sent.result == 3) CarryOut(sent.cmd, 1);
  if (sent.result == 0) out_ << "    " << HostAction(command) << "\n";
  ReportEarthEvents();
  out_ << "  " << LabelsAndLamps() << "\n";
  return sent;
}

void Session::CarryOut(const std::string& host_commands, int depth) {
  const std::string indent(static_cast<std::size_t>(2 + 2 * depth), ' ');
  std::size_t from = 0;
  // With "a||b" (size 4) the first pass takes "a" and sets from to 3; the second finds no bar,
  // takes "b" and sets from to 5, which ends the loop. Empty pieces, as after a trailing "||", are
  // skipped.
  while (from <= host_commands.size()) {
    const std::size_t bar = host_commands.find("||", from);
    const std::string one =
        host_commands.substr(from, bar == std::string::npos ? std::string::npos : bar - from);
    from = bar == std::string::npos ? host_commands.size() + 1 : bar + 2;
    if (one.empty()) continue;
    std::string cmd = one;
    std::int16_t result = 0;
    try {
      result = extension_.ProcessCommand(cmd, form_);
    } catch (const Failure& failure) {
      out_ << indent << "host: " << one << ": err=" << failure.number() << " "
           << failure.description() << "\n";
      // One failing command does not stop those after it.
      continue;
    }
    if (result == 0) {
      out_ << indent << HostAction(one) << "\n";
    } else {
      out_ << indent << "host: " << one << " -> result " << result << "\n";
      // Send starts at depth 1, so replacements nest down to depth 4. There a result 3 is still
      // printed but not carried out, which ends a command that keeps giving itself back.
      if (result == 3 && depth < 4) CarryOut(cmd, depth + 1);
    }
  }
}

void Session::ReportEarthEvents() {
  const auto& started = earth_.started();
  for (std::size_t i = 0; i < started.size(); ++i) {
    const auto& events = started[i]->events();
    if (i >= earth_events_seen_.size()) earth_events_seen_.push_back(0);
    // `seen` is a reference into earth_events_seen_, so the loop itself moves the stored position.
    // With 3 events reported and 5 recorded, it prints indexes 3 and 4 and leaves 5 stored.
    for (std::size_t& seen = earth_events_seen_[i]; seen < events.size(); ++seen) {
      // One line each: a pasted or cut KML entry shows its start.
      std::string event = events[seen];
      for (char& c : event)
        if (c == '\r' || c == '\n' || c == '\t') c = ' ';
      if (event.size() > 100) event = event.substr(0, 100) + "...";
      out_ << "  Google Earth: " << event << "\n";
    }
  }
}

void Session::Wait(std::int64_t milliseconds) {
  desktop_.advance(milliseconds);
  ReportEarthEvents();
}

void Session::SetFix(const nmea::Fix& fix) { nmea::FillSimGps(*gps_, fix); }

bool Session::WaitUntilRunning(std::int64_t limit_ms) {
  // Events that occur during this wait are not printed here; the next Send or Wait reports them.
  return desktop_.clock().advance_until([&] { return core_.state.EarthRunning != kFalse; },
                                        limit_ms, 50);
}

std::string Session::LabelsAndLamps() const {
  // Every name of Kestavo's own tables, asked as the front end asks.
  std::string text = "labels";
  for (const NamedAnswer& label : LabelTable())
    text += std::string(" ") + label.name + "=" + extension_.ReturnLabel(label.name, "");
  text += "  lamps";
  for (const NamedAnswer& lamp : IndicatorTable())
    text += std::string(" ") + lamp.name + "=" + extension_.ReturnIndicator(lamp.name);
  return text;
}

std::string Session::Show() {
  const SharedState& state = core_.state;
  std::ostringstream s;
  const double seconds = static_cast<double>(desktop_.clock().elapsed_ms()) / 1000.0;
  s << "time " << seconds << " s (virtual)\n";
  s << "state Tilt=" << state.Tilt << " Darkness=" << state.Darkness
    << " NightDarkness=" << state.NightDarkness << " ShowGps=" << (state.ShowGps ? 1 : 0)
    << " EarthRunning=" << (state.EarthRunning ? 1 : 0)
    << " RouteShown=" << (state.RouteShown ? 1 : 0)
    << " GpsSuspended=" << (extension_.GpsSuspended ? 1 : 0) << "\n";
  s << "zoom table";
  for (const ZoomRow& row : state.ZoomTable) s << " " << row[0] << "=" << row[1];
  s << "\n";
  if (const auto range = WrittenRange()) s << "GPS.kml range " << *range << "\n";
  s << LabelsAndLamps() << "\n";
  s << "folder " << ExtensionFolder().string() << "\n";
  return s.str();
}

std::optional<std::int32_t> Session::WrittenRange() {
  const auto text = desktop_.files().contents(
      std::string(kExtensionFolder) + "\\GPS.kml");
  if (!text) return std::nullopt;
  const auto open = text->find("<range>");
  if (open == std::string::npos) return std::nullopt;
  try {
    // Skips the 7 characters of "<range>"; stoi then stops at the first character that is no
    // digit, so "450</range>" gives 450. It throws when there is no number or it does not fit an
    // int, and both count as no range.
    return std::stoi(text->substr(open + 7));
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

std::optional<double> Session::WrittenHeading() {
  const auto text = desktop_.files().contents(std::string(kExtensionFolder) + "\\GPS.kml");
  if (!text) return std::nullopt;
  const auto open = text->find("<heading>");
  if (open == std::string::npos) return std::nullopt;
  char* end = nullptr;
  const std::string rest = text->substr(open + 9, 32);
  const double heading = std::strtod(rest.c_str(), &end);
  // strtod returns 0 for text without a number too; only an unmoved `end` tells that apart from a
  // real heading of 0.
  if (end == rest.c_str()) return std::nullopt;
  return heading;
}

std::filesystem::path Session::HostPath(const std::string& windows_path) {
  return desktop_.files().host_path(windows_path);
}

}  // namespace kestavo::simfront
