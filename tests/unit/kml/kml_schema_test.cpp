// The KML that Kestavo writes, from the templates that ship in data/, checked two
// ways: against the OGC KML 2.2 schema with xmllint, and by range checks of our own
// for what the schema lets through (a tilt beyond 90, a range of 0 or less).
//
// The outputs: "GPS.kml" and "Mode.kml" for every valid fix of the receiver
// recordings in the shared folder; both for darkness 0, 10 and 255 in both unit
// systems; both with a decimal comma in the locale; "NET.kml" as written; and a
// realistic "myplaces.kml" after the view-mode edit. Then all four again for
// extension folders beyond ASCII and with markup characters in their names, and for
// the templates as editors save them (a UTF-8 mark, UTF-16, ANSI bytes under a UTF-8
// declaration).
#include <gtest/gtest.h>

#include <charconv>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "camera/zoom_table.h"
#include "core/context.h"
#include "core/shared_state.h"
#include "core/steps.h"
#include "kml/gps_kml.h"
#include "kml/startup_files.h"
#include "nmea/nmea.h"
#include "nmea/sim_gps.h"
#include "platform/sim/desktop.h"
#include "sim_apps/host_objects.h"
#include "sim_apps/rig.h"

namespace kestavo::kml {
namespace {

constexpr char kExtension[] = "C:\\Program Files\\Kestavo";
constexpr char kKmlFolder[] = "C:\\Users\\driver\\AppData\\LocalLow\\Google\\GoogleEarth";
const char* const kDataFiles[] = {"Net.kml.ini", "GPS.kml.ini", "Mode.kml.ini", "Zooms.ini",
                                  "RoadZooms.ini"};
const char* const kRecordings[] = {"bundg_zeus_9.log", "nmea-rtk.log", "bt451.log",
                                   "quectel-eg25-g.log", "telit-he910.log"};

bool HaveSharedFolder() { return !std::string(KESTAVO_SHARED_DIR).empty(); }

std::string ReadHostFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string DataFile(const char* name) {
  return ReadHostFile(std::string(KESTAVO_SOURCE_DIR) + "/data/" + name);
}

// A realistic "myplaces.kml" as Google Earth keeps it: the user's places in a folder,
// one network link of the user's own that flies to its view, styles kept inline.
constexpr char kRealisticMyPlaces[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
    "<kml xmlns=\"http://www.opengis.net/kml/2.2\">\r\n"
    "<Document>\r\n"
    "\t<name>My Places.kml</name>\r\n"
    "\t<open>1</open>\r\n"
    "\t<Folder>\r\n"
    "\t\t<name>My Places</name>\r\n"
    "\t\t<open>1</open>\r\n"
    "\t\t<Placemark>\r\n"
    "\t\t\t<name>Home</name>\r\n"
    "\t\t\t<LookAt>\r\n"
    "\t\t\t\t<longitude>11.5756</longitude>\r\n"
    "\t\t\t\t<latitude>48.1372</latitude>\r\n"
    "\t\t\t\t<altitude>0</altitude>\r\n"
    "\t\t\t\t<heading>0</heading>\r\n"
    "\t\t\t\t<tilt>0</tilt>\r\n"
    "\t\t\t\t<range>1200</range>\r\n"
    "\t\t\t</LookAt>\r\n"
    "\t\t\t<Style>\r\n"
    "\t\t\t\t<IconStyle><scale>1.1</scale></IconStyle>\r\n"
    "\t\t\t</Style>\r\n"
    "\t\t\t<Point>\r\n"
    "\t\t\t\t<coordinates>11.5756,48.1372,0</coordinates>\r\n"
    "\t\t\t</Point>\r\n"
    "\t\t</Placemark>\r\n"
    "\t\t<NetworkLink>\r\n"
    "\t\t\t<name>Traffic</name>\r\n"
    "\t\t\t<flyToView>1</flyToView>\r\n"
    "\t\t\t<Link>\r\n"
    "\t\t\t\t<href>http://example.com/traffic.kml</href>\r\n"
    "\t\t\t\t<refreshMode>onInterval</refreshMode>\r\n"
    "\t\t\t\t<refreshInterval>300</refreshInterval>\r\n"
    "\t\t\t</Link>\r\n"
    "\t\t</NetworkLink>\r\n"
    "\t\t<Folder>\r\n"
    "\t\t\t<name>Holiday</name>\r\n"
    "\t\t\t<open>0</open>\r\n"
    "\t\t\t<Placemark>\r\n"
    "\t\t\t\t<name>Camp site</name>\r\n"
    "\t\t\t\t<description>Gate closes at 22:00</description>\r\n"
    "\t\t\t\t<Point><coordinates>13.0421,47.8095,0</coordinates></Point>\r\n"
    "\t\t\t</Placemark>\r\n"
    "\t\t</Folder>\r\n"
    "\t</Folder>\r\n"
    "</Document>\r\n"
    "</kml>\r\n";

// The extension as the timer form's load leaves it, on a simulated desktop, with the
// shipped templates and zoom table.
// `encode` turns each shipped template into the bytes of the file.
class Scene {
 public:
  explicit Scene(std::string folder = kExtension,
                 const std::function<std::string(const std::string&)>& encode = nullptr)
      : folder_(std::move(folder)) {
    desktop_.log().set_recording(false);  // thousands of writes; nothing compares calls
    desktop_.files().set_extension_folder(folder_);
    for (const char* name : kDataFiles) {
      const std::string text = DataFile(name);
      const bool templ = std::string_view(name).ends_with(".kml.ini");
      desktop_.files().put(folder_ + "\\" + name, encode && templ ? encode(text) : text);
    }
    Steps steps;
    ReadTemplates(ctx_, steps);
    EXPECT_FALSE(steps.failed()) << steps.error_line();
    camera::LoadZoomTable(ctx_, "Zooms.ini");
    state_.GpsSource = gps_;
    state_.Tilt = 45;
    state_.Darkness = 100;
    state_.MetricUnits = kTrue;
  }

  sim::Desktop& desktop() { return desktop_; }
  Context& ctx() { return ctx_; }
  SharedState& state() { return state_; }
  sim::SimGps& gps() { return *gps_; }
  std::string file(const char* name) {
    return desktop_.files().contents(folder_ + "\\" + name).value_or("");
  }

 private:
  std::string folder_;
  sim::Rig rig_;
  sim::Desktop& desktop_ = rig_.desktop;
  std::shared_ptr<sim::SimGps> gps_ = sim::InstallGps(desktop_.automation());
  SharedState& state_ = rig_.state;
  Context& ctx_ = rig_.context;
};

struct Output {
  std::string name;
  std::string text;
};

void AddGpsAndMode(Scene& scene, const std::string& name, std::vector<Output>& out) {
  WriteGpsKml(scene.ctx(), "GPS");
  WriteGpsKml(scene.ctx(), "Mode");
  out.push_back({name + "-GPS.kml", scene.file("GPS.kml")});
  out.push_back({name + "-Mode.kml", scene.file("Mode.kml")});
}

void AddPlacesAndNet(Scene& scene, const std::string& name, std::vector<Output>& out) {
  Steps steps;
  const std::string places = std::string(kKmlFolder) + "\\myplaces.kml";
  scene.desktop().files().put(places, kRealisticMyPlaces);
  UpdateMyPlaces(scene.ctx(), steps, kKmlFolder, [] {});
  WriteNetFile(scene.ctx(), steps);
  EXPECT_FALSE(steps.failed()) << name << ": " << steps.error_line();
  const std::string edited = scene.desktop().files().contents(places).value_or("");
  EXPECT_NE(edited, kRealisticMyPlaces) << name << ": the entry went in";
  out.push_back({name + "myplaces.kml", edited});
  out.push_back({name + "NET.kml", scene.file("NET.kml")});
}

// UTF-16 bytes with the byte-order mark, of ASCII text with its declaration saying so.
std::string Utf16(const std::string& ascii, bool big_endian) {
  std::string text = ascii;
  const std::size_t utf8 = text.find("encoding=\"UTF-8\"");
  if (utf8 != std::string::npos) text.replace(utf8, 16, "encoding=\"UTF-16\"");
  std::string out = big_endian ? "\xFE\xFF" : "\xFF\xFE";
  for (const char c : text) out += big_endian ? std::string{'\0', c} : std::string{c, '\0'};
  return out;
}

// Folders with letters of code page 1252 beyond ASCII, and with "&" and "'", which
// Windows allows in names; templates in each form an editor may save.
constexpr std::size_t kFolderAndTemplateCases = 6;
void AddFolderAndTemplateCases(std::vector<Output>& out) {
  struct Case {
    const char* name;
    const char* folder;
    std::function<std::string(const std::string&)> encode;
  };
  const Case cases[kFolderAndTemplateCases] = {
      {"juergen", "C:\\Users\\J\xFCrgen Z\xFCrich\\Kestavo", nullptr},
      {"markup", "C:\\Users\\Tom & Jerry's\\Kestavo", nullptr},
      {"utf8-mark", "C:\\Users\\J\xFCrgen Z\xFCrich\\Kestavo",
       [](const std::string& t) { return "\xEF\xBB\xBF" + t; }},
      {"utf16le", "C:\\Users\\J\xFCrgen Z\xFCrich\\Kestavo",
       [](const std::string& t) { return Utf16(t, false); }},
      {"utf16be", "C:\\Kestavo", [](const std::string& t) { return Utf16(t, true); }},
      // Older Notepad: code page 1252 bytes in a file that declares UTF-8.
      {"ansi-bytes", "C:\\Users\\J\xFCrgen Z\xFCrich\\Kestavo",
       [](const std::string& t) {
         std::string text = t;
         const std::size_t at = text.find("<name>");
         if (at != std::string::npos) text.insert(at + 6, "Fahrt \xFC\x80 ");
         return text;
       }},
  };
  for (const Case& c : cases) {
    Scene scene(c.folder, c.encode);
    scene.gps().set_fix(48.1372, 11.5756, 519.0, 27.0, 90.0, 8);
    AddGpsAndMode(scene, c.name, out);
    AddPlacesAndNet(scene, std::string(c.name) + "-", out);
  }
}

// Every output the checks cover; the recordings' fixes only with the shared folder,
// and only when `recordings` asks for them.
std::vector<Output> AllOutputs(bool recordings = true) {
  std::vector<Output> out;
  Scene scene;
  if (recordings && HaveSharedFolder()) {
    for (const char* recording : kRecordings) {
      const std::vector<nmea::Fix> fixes = nmea::ReadRecording(
          ReadHostFile(std::string(KESTAVO_SHARED_DIR) + "/data/nmea/" + recording));
      int n = 0;
      for (const nmea::Fix& fix : fixes) {
        if (!fix.valid) continue;
        nmea::FillSimGps(scene.gps(), fix);
        AddGpsAndMode(scene, std::string(recording) + "-" + std::to_string(n++), out);
      }
    }
  }
  scene.gps().set_fix(52.8501550, 5.3136167, -4.0, 32.273, 221.5, 9);
  for (const bool metric : {true, false}) {
    scene.state().MetricUnits = ToFlag(metric);
    for (const int darkness : {0, 10, 255}) {
      scene.state().Darkness = static_cast<std::int16_t>(darkness);
      AddGpsAndMode(
          scene,
          std::string(metric ? "metric" : "imperial") + "-darkness-" + std::to_string(darkness),
          out);
    }
  }
  scene.desktop().locale().set_decimal_separator(",");
  scene.gps().set_fix(-33.8567844, 151.2152967, 12.5, 27.75, 359.9, 11);
  AddGpsAndMode(scene, "decimal-comma", out);

  AddPlacesAndNet(scene, "", out);
  AddFolderAndTemplateCases(out);
  return out;
}

// The texts of every <tag>...</tag> in `kml`.
std::vector<std::string> Elements(const std::string& kml, const std::string& tag) {
  std::vector<std::string> found;
  const std::string open = "<" + tag + ">";
  const std::string close = "</" + tag + ">";
  for (std::size_t at = kml.find(open); at != std::string::npos; at = kml.find(open, at)) {
    at += open.size();
    const std::size_t end = kml.find(close, at);
    if (end == std::string::npos) break;
    found.push_back(kml.substr(at, end - at));
  }
  return found;
}

// The whole text as a number with a decimal point, nullopt for anything else.
std::optional<double> Number(std::string_view text) {
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Range checks of one output; "" when it passes, else what failed.
std::string RangeProblems(const Output& out) {
  std::string problems;
  const auto check = [&](const std::string& tag, double low, double high, bool open_low) {
    for (const std::string& text : Elements(out.text, tag)) {
      const std::optional<double> value = Number(text);
      if (!value || *value < low || *value > high || (open_low && *value == low)) {
        problems += " " + tag + "=" + text;
      }
    }
  };
  check("tilt", 0, 90, false);
  check("range", 0, 1e7, true);
  check("latitude", -90, 90, false);
  check("longitude", -180, 180, false);
  check("heading", -360, 360, false);
  for (const std::string& tuple : Elements(out.text, "coordinates")) {
    const std::size_t comma = tuple.find(',');
    const std::optional<double> lon = Number(tuple.substr(0, comma));
    const std::size_t second = tuple.find(',', comma + 1);
    const std::optional<double> lat = comma == std::string::npos
                                          ? std::nullopt
                                          : Number(tuple.substr(comma + 1, second - comma - 1));
    if (!lon || !lat || *lon < -180 || *lon > 180 || *lat < -90 || *lat > 90) {
      problems += " coordinates=" + tuple;
    }
  }
  if (out.text.find("[GPS") != std::string::npos || out.text.find("[TITLE]") != std::string::npos ||
      out.text.find("[DARKNESS]") != std::string::npos) {
    problems += " placeholder left";
  }
  return problems;
}

TEST(ShippedDataTest, AnsiTextWithCrLfLineEnds) {
  for (const char* name : kDataFiles) {
    const std::string text = DataFile(name);
    ASSERT_FALSE(text.empty()) << name;
    EXPECT_TRUE(text.ends_with("\r\n")) << name;
    for (std::size_t i = 0; i < text.size(); ++i) {
      const unsigned char c = static_cast<unsigned char>(text[i]);
      ASSERT_TRUE(c < 0x80 && c != 0) << name << ": byte " << i << " is not plain ANSI text";
      ASSERT_EQ(c == '\n', i > 0 && text[i - 1] == '\r' && c == '\n') << name << ": byte " << i;
      if (c == '\r') {
        ASSERT_EQ(text[i + 1], '\n') << name << ": lone CR at " << i;
      }
    }
  }
}

TEST(ShippedDataTest, TemplatesCarryWhatTheFilesNeed) {
  const std::string net = DataFile("Net.kml.ini");
  EXPECT_TRUE(net.starts_with("<NetworkLink>")) << "a bare element, also a fragment";
  EXPECT_EQ(net.find("<?xml"), std::string::npos);
  EXPECT_NE(net.find("KESTAVO - [TITLE]"), std::string::npos) << "the marker once filled";
  EXPECT_NE(net.find("<href>[GPSKML]</href>"), std::string::npos);
  EXPECT_NE(net.find("<flyToView>1</flyToView>"), std::string::npos);
  EXPECT_EQ(net.find("<open>1</open>"), std::string::npos);
  EXPECT_EQ(Elements(net, "refreshMode"), std::vector<std::string>{"onInterval"});
  const std::vector<std::string> interval = Elements(net, "refreshInterval");
  ASSERT_EQ(interval.size(), 1u);
  EXPECT_LE(Number(interval[0]).value_or(99), 1.0) << "at most a second between reloads";

  const std::string gps = DataFile("GPS.kml.ini");
  for (const char* placeholder :
       {"[GPSLAT]", "[GPSLON]", "[GPSSPD]", "[GPSHDG]", "[GPSTILT]", "[GPSRANGE]"}) {
    EXPECT_NE(gps.find(placeholder), std::string::npos) << "GPS.kml.ini lacks " << placeholder;
  }
  EXPECT_EQ(Elements(gps, "name"), std::vector<std::string>{"[GPSSPD]"});
  EXPECT_NE(DataFile("Mode.kml.ini").find("<color>[DARKNESS]000000</color>"), std::string::npos);
}

TEST(ShippedDataTest, ZoomTablesRiseWithPositiveRanges) {
  for (const char* name : {"Zooms.ini", "RoadZooms.ini"}) {
    const std::vector<ZoomRow> rows = camera::ParseZoomTable(DataFile(name));
    ASSERT_GT(rows.size(), 2u) << name;
    EXPECT_EQ(rows[0][0], 0) << name;
    for (std::size_t i = 0; i < rows.size(); ++i) {
      EXPECT_GT(rows[i][1], 0) << name << " row " << i;
      if (i > 0) {
        EXPECT_GT(rows[i][0], rows[i - 1][0]) << name << " row " << i;
        EXPECT_GT(rows[i][1], rows[i - 1][1]) << name << " row " << i;
      }
    }
  }
  // Road mode looks further ahead than town mode at every speed.
  SharedState town;
  town.ZoomTable = camera::ParseZoomTable(DataFile("Zooms.ini"));
  SharedState road;
  road.ZoomTable = camera::ParseZoomTable(DataFile("RoadZooms.ini"));
  for (double knots = 0; knots < 100; knots += 0.5) {
    ASSERT_GT(camera::ZoomRangeForSpeed(road, knots), camera::ZoomRangeForSpeed(town, knots)) << knots << " knots";
  }
}

TEST(KmlOutputTest, ValuesWithinRange) {
  const std::vector<Output> outputs = AllOutputs();
  const std::size_t expected =
      (HaveSharedFolder() ? 2 * 491 : 0) + 12 + 2 + 2 + 4 * kFolderAndTemplateCases;
  ASSERT_EQ(outputs.size(), expected);
  for (const Output& out : outputs) {
    EXPECT_EQ(RangeProblems(out), "") << out.name << ":\n" << out.text;
  }
  // The range checks themselves catch what they are for.
  EXPECT_NE(RangeProblems({"x", "<tilt>91</tilt><range>300</range>"}), "");
  EXPECT_NE(RangeProblems({"x", "<range>0</range>"}), "");
  EXPECT_NE(RangeProblems({"x", "<latitude>48,5</latitude>"}), "");
  EXPECT_NE(RangeProblems({"x", "<coordinates>181,0,0</coordinates>"}), "");
  if (!HaveSharedFolder()) GTEST_SKIP() << "no shared folder: recordings not replayed";
}

// One command's output and exit status; the output goes through a file of `desktop`.
struct CommandRun {
  int status;
  std::string output;
};
CommandRun RunCommand(sim::Desktop& desktop, const std::string& command) {
  const std::string report = (desktop.files_root() / "command.txt").string();
  const int status = std::system((command + " > '" + report + "' 2>&1").c_str());
  return {status, ReadHostFile(report)};
}

TEST(KmlOutputTest, ValidAgainstTheOgcSchema) {
  if (std::string(KESTAVO_XMLLINT).empty()) {
    GTEST_SKIP() << "no xmllint (KESTAVO_XMLLINT is empty, as under Wine)";
  }
  if (!HaveSharedFolder()) GTEST_SKIP() << "no shared folder: no KML schema";
  const std::vector<Output> outputs = AllOutputs();

  sim::Desktop desktop;  // its disk folder holds the files for xmllint and goes with it
  std::string command = std::string(KESTAVO_XMLLINT) + " --nonet --noout --schema '" +
                        KESTAVO_SHARED_DIR + "/data/kml-schema/ogckml22.xsd'";
  for (const Output& out : outputs) {
    const std::string path = "C:\\schema\\" + out.name;
    desktop.files().put(path, out.text);
    command += " '" + desktop.files().host_path(path).string() + "'";
  }
  const auto [status, text] = RunCommand(desktop, command);

  std::size_t validated = 0;
  std::size_t failed = 0;
  for (std::size_t at = 0; at < text.size();) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    const std::string_view line(text.data() + at, end - at);
    if (line.ends_with(" validates")) ++validated;
    if (line.ends_with(" fails to validate")) ++failed;
    at = end + 1;
  }
  RecordProperty("validated", static_cast<int>(validated));
  const std::string head = text.substr(0, 4000);  // the first of xmllint's complaints
  EXPECT_EQ(status, 0) << head;
  EXPECT_EQ(failed, 0u) << head;
  EXPECT_EQ(validated, outputs.size()) << head;
}

// GDAL's LIBKML driver maps KML onto layers and takes a file only with a container
// (Document or Folder) at its root. The plain KML driver is skipped, so that only
// LIBKML can open the file.
TEST(KmlOutputTest, ReadByGdalsLibkmlDriver) {
  if (std::string(KESTAVO_OGRINFO).empty()) {
    GTEST_SKIP() << "no ogrinfo (Debian's gdal-bin; KESTAVO_OGRINFO is empty, as under Wine)";
  }
  sim::Desktop desktop;
  const std::string ogrinfo = std::string(KESTAVO_OGRINFO) + " --config GDAL_SKIP KML";
  const CommandRun formats = RunCommand(desktop, ogrinfo + " --formats");
  ASSERT_EQ(formats.status, 0) << formats.output;
  if (formats.output.find("LIBKML") == std::string::npos) {
    GTEST_SKIP() << "this GDAL has no LIBKML driver";
  }
  // The recordings' fixes add nothing here that the other GPS files do not show.
  const std::vector<Output> outputs = AllOutputs(false);
  std::size_t nets = 0;
  for (const Output& out : outputs) {
    if (out.name.ends_with("NET.kml")) ++nets;
    const std::string path = "C:\\libkml\\" + out.name;
    desktop.files().put(path, out.text);
    const CommandRun run = RunCommand(
        desktop, ogrinfo + " -ro '" + desktop.files().host_path(path).string() + "'");
    EXPECT_TRUE(run.status == 0 &&
                run.output.find("using driver `LIBKML' successful") != std::string::npos)
        << out.name << ":\n" << run.output << "\n" << out.text;
  }
  EXPECT_EQ(nets, 1 + kFolderAndTemplateCases);
}

}  // namespace
}  // namespace kestavo::kml
