// The "myplaces.kml" edit: every places text either comes out byte for byte as the
// user's text around one inserted entry, or stays unchanged. Only the entry is
// filled (the two placeholders, flyToView 1 to 0); the user's own entries keep them
// as written. A template that would not carry the marker (the empty one) leaves
// every text unchanged.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "check.h"
#include "kml/startup_files.h"
#include "kml/template.h"

namespace {

constexpr std::string_view kFolder = "C:\\Program Files\\Kestavo";
// The shipped network-link template, and an empty one.
constexpr std::string_view kTemplates[] = {
    "<NetworkLink>\r\n\t<name>KESTAVO - [TITLE]</name>\r\n\t<visibility>1</visibility>\r\n"
    "\t<open>0</open>\r\n\t<refreshVisibility>0</refreshVisibility>\r\n"
    "\t<flyToView>1</flyToView>\r\n\t<Link>\r\n\t\t<href>[GPSKML]</href>\r\n"
    "\t\t<refreshMode>onInterval</refreshMode>\r\n\t\t<refreshInterval>1</refreshInterval>\r\n"
    "\t</Link>\r\n</NetworkLink>\r\n",
    "",
};

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::size_t FindPlain(std::string_view text, std::string_view what) {
  for (std::size_t i = 0; i + what.size() <= text.size(); ++i) {
    std::size_t k = 0;
    while (k < what.size() && Lower(text[i + k]) == Lower(what[k])) ++k;
    if (k == what.size()) return i;
  }
  return std::string_view::npos;
}

std::string Fill(std::string_view text) {
  std::string out = kestavo::kml::ReplaceNoCase(text, "[GPSKML]", std::string(kFolder) + "\\Mode.KML");
  out = kestavo::kml::ReplaceNoCase(out, "[TITLE]", "VIEWMODE");
  return kestavo::kml::ReplaceNoCase(out, "<flyToView>1</flyToView>", "<flyToView>0</flyToView>");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view templ = kTemplates[data[0] % 2];
  const std::string_view places(reinterpret_cast<const char*>(data + 1), size - 1);
  const kestavo::kml::MyPlacesEdit edit = kestavo::kml::EditMyPlaces(places, templ, kFolder);
  const std::string entry = Fill(templ);

  using kestavo::kml::MyPlacesOutcome;
  const bool marked = FindPlain(places, kestavo::kml::kViewModeMarker) != std::string_view::npos;
  const std::size_t open = FindPlain(places, kestavo::kml::kOpenMark);
  switch (edit.outcome) {
    case MyPlacesOutcome::kAlreadyPresent:
      FUZZ_CHECK(marked);
      FUZZ_CHECK(edit.text == places);
      return 0;
    case MyPlacesOutcome::kNoInsertionPoint:
      FUZZ_CHECK(!marked && !places.empty() && open == std::string_view::npos);
      FUZZ_CHECK(edit.text == places);
      return 0;
    case MyPlacesOutcome::kNoMarkerInEntry:
      FUZZ_CHECK(!marked && templ.empty());
      FUZZ_CHECK(edit.text == places);
      return 0;
    case MyPlacesOutcome::kTemplateAlone:
      FUZZ_CHECK(!marked && places.empty());
      FUZZ_CHECK(edit.text == entry);
      return 0;
    case MyPlacesOutcome::kInserted:
      break;
  }
  FUZZ_CHECK(!marked && open != std::string_view::npos && !templ.empty());
  // The entry goes in after the first mark and at most one white-space character.
  std::size_t cut = open + std::string_view(kestavo::kml::kOpenMark).size();
  if (cut < places.size() && std::string_view(" \t\r\n").find(places[cut]) != std::string_view::npos)
    ++cut;
  const std::string_view before = places.substr(0, cut);
  const std::string_view after = places.substr(cut);
  FUZZ_CHECK(edit.text == std::string(before) + entry + std::string(after));
  // Exactly one view-mode entry now, where there was none.
  const std::size_t first = FindPlain(edit.text, kestavo::kml::kViewModeMarker);
  FUZZ_CHECK(first != std::string::npos);
  FUZZ_CHECK(FindPlain(std::string_view(edit.text).substr(first + 1),
                       kestavo::kml::kViewModeMarker) == std::string_view::npos);
  return 0;
}
