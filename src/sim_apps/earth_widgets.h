// Google Earth's widget tree, written once for the two stand-in Google Earths: the
// scripted one of the simulated desktop and the Windows program of the end-to-end
// tests both build their windows from it. Every widget has the class "QWidget" and
// its object name as window text; the names are those of earth/surface.h.
#pragma once

#include <string_view>
#include <vector>

namespace kestavo::earth_widgets {

// What a widget does with its messages, beyond journalling them.
enum class Kind {
  kFrame,        // nothing
  kMain,         // the main window: close, layout
  kRender,       // draws the view
  kTabBar,       // a click chooses the fly-to or the directions page
  kFlyPage,      // shown while the fly-to tab is forward
  kDirPage,      // shown while the directions tab is forward
  kEdit,         // takes typed keys
  kButton,       // journals its clicks
  kPlaces,       // the Places tree's viewport: selection, Ctrl+V, Ctrl+X
  kResults,      // the search results' viewport
};

// The widgets that a stand-in reaches by handle.
enum class Role {
  kNone,
  kMain,
  kCentral,
  kSplitter,
  kLeftPanel,
  kCentre,
  kCentreFrame,
  kRender,
  kToolbar,
  kNavigationPanel,
  kSearchTab,
  kFlyGo,
  kFlyEdit,
  kDirGo,
  kDirFromEdit,
  kDirToEdit,
  kResults,
  kPlay,
  kStop,
  kClear,
  kPlaces,
};

// The branches that some Google Earths lack; a widget belongs to its branch's root's.
enum class Part { kAlways, kSearch, kPlaces, kRender, kToolbar, kNavigationPanel };

// Which parts a Google Earth has. Generation 4 has a "toolbarFrame" and no
// "Navigation Panel"; generation 3 lacks the one or has the other.
struct Parts {
  bool search = true;
  bool places = true;
  bool render = true;
  bool toolbar = true;
  bool navigation_panel = false;
  // The widgets of this name, with all below them, are left out ("" leaves out none;
  // the main window stays):
  // a Google Earth whose layout differs from the one Kestavo knows.
  std::string_view left_out;

  bool has(Part part) const;
};

// Position in the parent's client area: a negative x or y counts from the right or
// bottom edge; a width or height of 0 or less reaches that far short of the far edge.
struct Place {
  int x, y, w, h;
};

struct WidgetSpec {
  int parent;  // index into the list; -1 for the main window
  std::string_view name;
  Kind kind;
  Place place;
  Role role;
  Part part;
};

// The tree of a Google Earth with `parts`: the main window first, then depth first,
// each widget's children in their window order (the order FindWindowEx meets them).
std::vector<WidgetSpec> WidgetTree(const Parts& parts = {});
// The index of the widget with `role` in `tree`, -1 when it has none.
int IndexOf(const std::vector<WidgetSpec>& tree, Role role);
// How many levels below the main window the widget at `index` lies (the main window: 0).
int Depth(const std::vector<WidgetSpec>& tree, int index);

}  // namespace kestavo::earth_widgets
