// Template content with the filling: a GPS or mode template of any bytes filled with
// a fix and written as "GPS.kml" or "Mode.kml". Text without "[" passes unchanged;
// the placeholder search itself is checked against a plain one on a split of the
// same bytes. The same bytes as a template file (DecodeTemplate) and as a value
// (XmlText) come out ASCII, the value with no markup character left bare.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <unistd.h>

#include "camera/zoom_table.h"
#include "check.h"
#include "core/context.h"
#include "kml/gps_kml.h"
#include "kml/template.h"
#include "kml/xml_text.h"
#include "platform/sim/desktop.h"
#include "sim_apps/host_objects.h"
#include "sim_apps/rig.h"
#include "timers/timer_form.h"

namespace {

constexpr char kFolder[] = "C:\\Kestavo";

// A RAM disk when there is one: every input writes the file again. Removed when the
// process ends normally.
const std::filesystem::path& FilesRoot() {
  static const std::filesystem::path root = [] {
    std::filesystem::path base = std::filesystem::temp_directory_path();
    if (std::filesystem::is_directory("/dev/shm")) base = "/dev/shm";
    return base / ("kestavo-fuzz-template-" + std::to_string(getpid()));
  }();
  static const bool made = [] {
    std::filesystem::create_directories(root);
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(root, ec);
    });
    return true;
  }();
  (void)made;
  return root;
}

// One desktop for the whole run: each input sets the template and writes the same
// file again, so nothing of an earlier input shows in a later one's result.
struct Scene : kestavo::sim::Rig {
  Scene() : Rig({.files_root = FilesRoot()}) {
    desktop.log().set_recording(false);  // it would grow with every input
    desktop.files().set_extension_folder(kFolder);
    gps = kestavo::sim::InstallGps(desktop.automation());
    context.state.GpsSource = desktop.automation().create("Drivolan.GPS");
    context.state.ZoomTable = kestavo::camera::ParseZoomTable("0=300\r\n30=600\r\n90=2000\r\n");
  }
  std::shared_ptr<kestavo::sim::SimGps> gps;
};

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (Lower(a[i]) != Lower(b[i])) return false;
  return true;
}

// Left to right, no overlaps, replacements not searched again.
std::string PlainReplace(std::string_view text, std::string_view what, std::string_view with) {
  if (what.empty()) return std::string(text);
  std::string out;
  std::size_t i = 0;
  while (i < text.size()) {
    if (i + what.size() <= text.size() && SameNoCase(text.substr(i, what.size()), what)) {
      out += with;
      i += what.size();
    } else {
      out += text[i++];
    }
  }
  return out;
}

bool Ascii(std::string_view text) {
  for (const char c : text)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

// Every "&" starts an entity or a character reference, and nothing else is markup.
bool PlainXmlText(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '<' || c == '>' || c == '"' || c == '\'') return false;
    if (c != '&') continue;
    const std::size_t end = text.find(';', i);
    if (end == std::string_view::npos) return false;
    const std::string_view ref = text.substr(i + 1, end - i - 1);
    bool known = ref == "amp" || ref == "lt" || ref == "gt" || ref == "quot" || ref == "apos";
    if (!known && ref.size() >= 2 && ref[0] == '#') {
      known = ref.substr(1).find_first_not_of("0123456789") == std::string_view::npos;
    }
    if (!known) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  static Scene* scene = new Scene;  // lives for the process, as libFuzzer expects
  const std::uint8_t choice = data[0];
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);

  // ReplaceNoCase on a split of the input: placeholder, replacement, text.
  {
    const std::size_t a = text.find('\x01');
    const std::size_t b = a == std::string_view::npos ? a : text.find('\x01', a + 1);
    if (b != std::string_view::npos) {
      const std::string_view what = text.substr(0, a);
      const std::string_view with = text.substr(a + 1, b - a - 1);
      const std::string_view rest = text.substr(b + 1);
      FUZZ_CHECK(kestavo::kml::ReplaceNoCase(rest, what, with) == PlainReplace(rest, what, with));
    }
  }

  kestavo::Locale& locale = scene->platform.locale;
  FUZZ_CHECK(Ascii(kestavo::kml::DecodeTemplate(text, locale)));
  const std::string value = kestavo::kml::XmlText(text, locale);
  FUZZ_CHECK(Ascii(value) && PlainXmlText(value));

  const bool gps_file = (choice & 1) == 0;
  kestavo::SharedState& s = scene->context.state;
  (gps_file ? s.GpsKmlTemplate : s.ModeKmlTemplate) = std::string(text);
  s.MetricUnits = (choice & 2) ? kestavo::kTrue : kestavo::kFalse;
  s.Tilt = static_cast<std::int16_t>(choice % 91);
  s.Darkness = static_cast<std::int16_t>(choice);
  scene->gps->set_fix(-33.8688 + choice % 60, 151.2093 - choice, 58.5, (choice >> 2) * 1.7,
                      (choice * 7) % 360, static_cast<std::int16_t>(choice % 13));
  const std::string name = gps_file ? "GPS" : "Mode";
  const std::string path = std::string(kFolder) + "\\" + name + ".kml";
  scene->desktop.files().put(path, "");
  kestavo::kml::WriteGpsKml(scene->context, name);

  const auto written = scene->desktop.files().contents(path);
  FUZZ_CHECK(written.has_value());
  FUZZ_CHECK(written->size() >= 2 && written->compare(written->size() - 2, 2, "\r\n") == 0);
  if (text.find('[') == std::string_view::npos) FUZZ_CHECK(*written == std::string(text) + "\r\n");
  return 0;
}
