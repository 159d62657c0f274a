/*
 * Turns KML network links into a list of places and feeds what they point at into the car's state.
 * OpenFile and Paste parse KML and hand the links to AddPlace, which reads a link at once through
 * ReadLink and, if it has an interval, starts a timer on the main window. CutSelected goes the
 * other way: it drops an entry, stops its timer and puts its KML on the clipboard, where Paste can
 * pick it up. Apart from the registry lookup, everything works on g_earth, which must be set
 * first.
 */
#include "earth/places.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <utility>

#include "standin/ansi_text.h"

namespace kestavo::earth_standin {
namespace {

using standin::ClipboardText;
using standin::SetClipboard;

std::string LinkKml(const NetworkLink& l) {
  char interval[32];
  std::snprintf(interval, sizeof interval, "%g", l.refresh_seconds);
  return "<NetworkLink><name>" + l.name + "</name><Link><href>" + l.href +
         "</href><refreshMode>onInterval</refreshMode><refreshInterval>" + interval +
         "</refreshInterval></Link></NetworkLink>";
}

}  // namespace

std::string ReadKmlFolder() {
  HKEY key;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Google\\GECommonSettings", 0, KEY_READ, &key) !=
      ERROR_SUCCESS) {
    return {};
  }
  // The size passed is one byte short of the zeroed buffer, so the text stays terminated even if
  // the registry value was stored without its zero.
  char buf[MAX_PATH] = {};
  DWORD size = sizeof buf - 1;
  DWORD type = 0;
  std::string folder;
  if (RegQueryValueExA(key, "KMLPath", nullptr, &type, reinterpret_cast<BYTE*>(buf), &size) ==
          ERROR_SUCCESS &&
      type == REG_SZ) {
    folder = buf;
  }
  RegCloseKey(key);
  return folder;
}

void ReadLink(PlaceEntry& entry) {
  std::optional<View> v = g_earth->xml->ViewOfFile(entry.link.href);
  if (!v) {
    Journal("event read-failed %s: %s", entry.link.href.c_str(),
            g_earth->xml->last_error().c_str());
    return;
  }
  CarState& car = g_earth->car;
  ++car.reads;
  // A file with an overlay and a LookAt but no placemark name changes the darkness alone; taking
  // its camera too would move the car.
  if (!v->placemark_name.empty() || (v->has_look_at && !v->has_overlay)) {
    car.known = true;
    car.view = *v;
  }
  if (v->has_overlay) car.darkness = v->overlay_alpha;
  Journal("event read %s lat=%.6f lon=%.6f hdg=%.1f tilt=%.1f range=%.1f name=%s overlay=%d",
          entry.link.href.c_str(), v->latitude, v->longitude, v->heading, v->tilt, v->range,
          v->placemark_name.c_str(), v->has_overlay ? v->overlay_alpha : -1);
  Redraw(Kind::kRender);
}

namespace {

void AddPlace(const NetworkLink& link, std::string kml) {
  PlaceEntry e{link, std::move(kml), 0};
  Widget* main = Find(Kind::kMain);
  if (!e.link.href.empty() && main) {
    ReadLink(e);
    if (e.link.refresh_seconds > 0) {
      e.timer = g_earth->next_timer++;
      // The floor keeps tiny intervals from flooding the message queue: 0.05 s would be 50 ms and
      // becomes 100, while 2 s stays 2000.
      UINT ms = static_cast<UINT>(std::max(100.0, e.link.refresh_seconds * 1000.0));
      SetTimer(main->hwnd, e.timer, ms, nullptr);
    }
  }
  Journal("event place-added %s href=%s interval=%g", e.link.name.c_str(), e.link.href.c_str(),
          e.link.refresh_seconds);
  g_earth->places.push_back(std::move(e));
  Redraw(Kind::kPlaces);
}

}  // namespace

void OpenFile(const std::string& path, const char* what) {
  auto links = g_earth->xml->LinksOfFile(path);
  if (!links) {
    Journal("event open-failed %s %s: %s", what, path.c_str(), g_earth->xml->last_error().c_str());
    return;
  }
  Journal("event opened %s %s links=%zu", what, path.c_str(), links->size());
  for (const NetworkLink& l : *links) AddPlace(l, LinkKml(l));
}

void CutSelected() {
  auto& places = g_earth->places;
  if (g_earth->selected < 0 || g_earth->selected >= static_cast<int>(places.size())) {
    Journal("event cut nothing");
    return;
  }
  PlaceEntry e = places[static_cast<size_t>(g_earth->selected)];
  places.erase(places.begin() + g_earth->selected);
  if (e.timer) KillTimer(Find(Kind::kMain)->hwnd, e.timer);
  SetClipboard(e.kml);
  Journal("event cut %s", e.link.name.c_str());
  // The selection falls to the last entry left: cutting one of three gives 1, cutting the only one
  // gives -1.
  g_earth->selected = places.empty() ? -1 : static_cast<int>(places.size()) - 1;
  Redraw(Kind::kPlaces);
}

void Paste() {
  std::string text = ClipboardText();
  auto links = g_earth->xml->LinksOfText(text);
  if (!links || links->empty()) {
    Journal("event paste-failed %zu bytes", text.size());
    return;
  }
  Journal("event paste links=%zu", links->size());
  for (const NetworkLink& l : *links) AddPlace(l, text);
  g_earth->selected = static_cast<int>(g_earth->places.size()) - 1;
}

}  // namespace kestavo::earth_standin
