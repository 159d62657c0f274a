// The widget tree of the stand-in Google Earth: every window has the class "QWidget"
// and its object name as window text, one level at a time as Google Earth lays it out.
#pragma once

#include <string_view>
#include <vector>

namespace kestavo::earth_standin {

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

// Position in the parent's client area: a negative x or y counts from the right or
// bottom edge; a width or height of 0 or less reaches that far short of the far edge.
struct Place {
  int x, y, w, h;
};

struct WidgetSpec {
  int parent;  // index into the table; -1 for the main window
  std::string_view name;
  Kind kind;
  Place place;
};

// The tree of UI generation "4", or "3" (a "Navigation Panel" in place of
// "toolbarFrame"). Parents come before their children.
std::vector<WidgetSpec> WidgetTree(int generation);

}  // namespace kestavo::earth_standin
