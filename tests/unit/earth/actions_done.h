// What the UI actions did to the scripted Google Earth, read back from the simulated
// desktop's call log: one line per action, naming the widgets and what each got.
//
//   EXPECT_EQ(ActionsDone(desktop.log(), ge), (Lines{done::kGpsLinkCut, done::kFullTour}));
//
// An action begins with its "CMD: " log line, and the messages sent after it, up to
// the next action's line, are its own: typing counts to the tab action that starts
// it. An action whose log line failed sent nothing and has no line; one that sent
// nothing (a tour without a route) has an empty line.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/sim/call_log.h"
#include "platform/sim/scripted_earth.h"
#include "platform/window_manager.h"

namespace kestavo::earth {

// The lines of the numbered actions, as ActionsDone spells them. A click without a
// point is at the widget's corner (2, 2).
namespace done {
inline const std::string kFlyToTab = "tab click";
inline const std::string kDirectionsTab = "tab click 192,2";
inline const std::string kPlayTour = "play click";
inline const std::string kStopTour = "stop click";
inline const std::string kClearResults = "clear click";
inline const std::string kFlyToGo = "fly go click";
inline const std::string kDirectionsGo = "directions go click";
inline const std::string kFullTour = "stop click, results Home, results End, play click";
inline const std::string kTurnTour = "stop click, results Home, play click";
inline const std::string kShowRoute = "results Home, results click 192,10, results Return";
inline const std::string kGpsLinkPaste =
    "places Home, places click 192,5, places End, places Ctrl+V";
inline const std::string kGpsLinkCut =
    "places Home, places click 192,5, places End, places Ctrl+X";
inline const std::string kSelectFirstPlace = "places Home, places click 192,10";

// A tab action and the typing into its edit ("fly", "from" or "to").
inline std::string Typed(const std::string& tab, const std::string& edit,
                         const std::string& text) {
  return tab + ", " + edit + " types " + text;
}
}  // namespace done

inline std::vector<std::string> ActionsDone(const sim::CallLog& log,
                                            const sim::ScriptedEarth& ge) {
  const std::map<Hwnd, std::string> names = {
      {ge.search_tab(), "tab"},        {ge.fly_to_go(), "fly go"},
      {ge.fly_to_edit(), "fly"},       {ge.dir_go(), "directions go"},
      {ge.dir_from_edit(), "from"},    {ge.dir_to_edit(), "to"},
      {ge.results_viewport(), "results"}, {ge.play_button(), "play"},
      {ge.stop_button(), "stop"},      {ge.clear_button(), "clear"},
      {ge.places_viewport(), "places"},
  };
  const auto name_of = [&](Hwnd window) {
    const auto it = names.find(window);
    return it != names.end() ? it->second : "window " + sim::Dec(window);
  };
  const auto is_edit = [&](Hwnd window) {
    return window != 0 && (window == ge.fly_to_edit() || window == ge.dir_from_edit() ||
                           window == ge.dir_to_edit());
  };
  const auto key_name = [](std::uint64_t key) -> std::string {
    switch (key) {
      case kVkHome: return "Home";
      case kVkEnd: return "End";
      case kVkReturn: return "Return";
      case kVkTab: return "Tab";
      default:
        if (key >= 'A' && key <= 'Z') return std::string(1, static_cast<char>(key));
        return "key " + sim::Hex(key);
    }
  };
  const auto typed_char = [](std::uint64_t key) {
    if (key == 190) return '.';
    if (key == 109) return '-';
    return static_cast<char>(key);
  };

  struct Sent {
    Hwnd window;
    std::uint64_t message, wparam, lparam;
  };
  std::vector<std::string> actions;
  std::optional<std::vector<std::string>> current;  // the items of the open action
  std::optional<Sent> down;                         // a button or key waiting for its release
  bool control = false;

  const auto item = [&](std::string text) {
    if (!current) current.emplace();
    current->push_back(std::move(text));
  };
  const auto raw = [&](const Sent& m) {
    item(name_of(m.window) + " " + sim::Hex(m.message) + "(" + sim::Hex(m.wparam) + ", " +
         sim::Hex(m.lparam) + ")");
  };
  const auto close_action = [&] {
    if (down) raw(*down);
    down.reset();
    if (!current) return;
    std::string line;
    for (const std::string& part : *current) line += (line.empty() ? "" : ", ") + part;
    actions.push_back(line);
    current.reset();
  };

  for (const sim::Call& call : log.calls()) {
    if (call.raised) continue;
    if (call.kind == "AppendFile" && call.args.size() == 2 &&
        call.args[1].starts_with("\"CMD: ")) {
      close_action();
      current.emplace();
    } else if (call.kind == "keybd_event" && call.args.size() == 4) {
      const std::uint64_t key = std::stoull(call.args[0], nullptr, 16);
      const std::uint64_t flags = std::stoull(call.args[2], nullptr, 16);
      if (key == kVkControl) {
        control = (flags & kKeyEventFKeyUp) == 0;
      } else {
        item("keybd_event " + call.args[0] + " " + call.args[2]);
      }
    } else if (call.kind == "SendMessageTimeoutA" && call.args.size() == 5) {
      const Sent m{call.window, std::stoull(call.args[1], nullptr, 16),
                   std::stoull(call.args[2], nullptr, 16),
                   std::stoull(call.args[3], nullptr, 16)};
      if (m.message == kWmLButtonDown || m.message == kWmKeyDown) {
        if (down) raw(*down);
        down = m;
        continue;
      }
      const bool releases = down && down->window == m.window && down->wparam == m.wparam &&
                            down->lparam == m.lparam &&
                            ((down->message == kWmLButtonDown && m.message == kWmLButtonUp) ||
                             (down->message == kWmKeyDown && m.message == kWmKeyUp));
      if (!releases) {
        if (down) raw(*down);
        down.reset();
        raw(m);
        continue;
      }
      down.reset();
      const std::string name = name_of(m.window);
      if (m.message == kWmLButtonUp) {
        const std::uint64_t x = m.lparam & 0xFFFF, y = m.lparam >> 16;
        item(name + " click" +
             (x == 2 && y == 2 ? "" : " " + std::to_string(x) + "," + std::to_string(y)));
      } else if (is_edit(m.window) && !control) {
        const std::string typing = name + " types ";
        if (current && !current->empty() && current->back().starts_with(typing)) {
          current->back() += typed_char(m.wparam);
        } else {
          item(typing + typed_char(m.wparam));
        }
      } else {
        item(name + " " + (control ? "Ctrl+" : "") + key_name(m.wparam));
      }
    }
  }
  close_action();
  return actions;
}

}  // namespace kestavo::earth
