/*
 * Builds a flat list of widget specs in which a parent stands before its children, and answers
 * queries on it. WidgetTree asks Parts which branches exist and appends specs from the root down,
 * handing each returned index to the children as their parent. IndexOf then finds a widget by role
 * and Depth climbs the parent indices. An index holds only for the tree it came from, since a
 * missing branch shifts the widgets after it.
 */
#include "sim_apps/earth_widgets.h"

#include "earth/surface.h"

namespace kestavo::earth_widgets {

bool Parts::has(Part part) const {
  switch (part) {
    case Part::kAlways: return true;
    case Part::kSearch: return search;
    case Part::kPlaces: return places;
    case Part::kRender: return render;
    case Part::kToolbar: return toolbar;
    case Part::kNavigationPanel: return navigation_panel;
  }
  return false;
}

std::vector<WidgetSpec> WidgetTree(const Parts& parts) {
  using namespace kestavo::earth;
  std::vector<WidgetSpec> t;
  // Adds a widget unless its part is missing; gives its index, -1 when left out (its
  // children then go too: they belong to the same part).
  auto add = [&](int parent, std::string_view name, Kind kind, Place place,
                 Role role = Role::kNone, Part part = Part::kAlways) {
    // The parent test carries an omission down its branch: children of a refused widget pass -1
    // and are refused too, even when their own part is present. The main window also passes -1 and
    // gets in because the list is still empty.
    if (!parts.has(part) || (parent < 0 && !t.empty())) return -1;
    // A name used more than once drops each of its widgets: kComboEdit would take out the fly-to
    // edit and both directions edits.
    if (!t.empty() && !parts.left_out.empty() && name == parts.left_out) return -1;
    t.push_back({parent, name, kind, place, role, part});
    return static_cast<int>(t.size()) - 1;
  };
  constexpr Place kFill{0, 0, 0, 0};
  const int main = add(-1, kMainTitle, Kind::kMain, kFill, Role::kMain);
  const int central = add(main, kCentralWidget, Kind::kFrame, kFill, Role::kCentral);
  const int hsplit = add(central, kMainHSplitter, Kind::kFrame, kFill, Role::kSplitter);
  const int left = add(hsplit, kLeftPanelVSplitter, Kind::kFrame, {0, 0, 260, 0},
                       Role::kLeftPanel);

  // Search: three wrappers, then the search panel.
  constexpr Part kS = Part::kSearch;
  int search = add(left, kSearchPanelPath[0], Kind::kFrame, {0, 0, 0, 330}, Role::kNone, kS);
  search = add(search, kSearchPanelPath[1], Kind::kFrame, kFill, Role::kNone, kS);
  search = add(search, kSearchPanelPath[2], Kind::kFrame, kFill, Role::kNone, kS);
  const int panel = add(search, kSearchPanelPath[3], Kind::kFrame, kFill, Role::kNone, kS);
  const int tabs = add(panel, kSearchTabWidget, Kind::kFrame, {0, 0, 0, 90}, Role::kNone, kS);
  add(tabs, kTabControl, Kind::kTabBar, {0, 0, 0, 22}, Role::kSearchTab, kS);
  const int pages = add(tabs, kTabPages, Kind::kFrame, {0, 22, 0, 0}, Role::kNone, kS);
  const int fly_page = add(pages, kFlyPage, Kind::kFlyPage, kFill, Role::kNone, kS);
  const int fly = add(fly_page, kFlyFrame, Kind::kFrame, kFill, Role::kNone, kS);
  // The negative x counts from the right edge: in a page 260 wide the button spans 226 to 254, and
  // the combo added next runs from 6 to 260 - 40 = 220, which leaves a gap of 6.
  add(fly, kFlyGoButton, Kind::kButton, {-34, 6, 28, 24}, Role::kFlyGo, kS);
  const int fly_combo = add(fly, kFlyCombo, Kind::kFrame, {6, 6, -40, 24}, Role::kNone, kS);
  add(fly_combo, kComboEdit, Kind::kEdit, kFill, Role::kFlyEdit, kS);
  const int dir_page = add(pages, kDirectionsPage, Kind::kDirPage, kFill, Role::kNone, kS);
  const int dir = add(dir_page, kDirFrame, Kind::kFrame, kFill, Role::kNone, kS);
  add(dir, kDirGoButton, Kind::kButton, {-34, 36, 28, 24}, Role::kDirGo, kS);
  const int from = add(dir, kDirFromCombo, Kind::kFrame, {6, 6, -40, 24}, Role::kNone, kS);
  add(from, kComboEdit, Kind::kEdit, kFill, Role::kDirFromEdit, kS);
  const int to = add(dir, kDirToCombo, Kind::kFrame, {6, 36, -40, 24}, Role::kNone, kS);
  add(to, kComboEdit, Kind::kEdit, kFill, Role::kDirToEdit, kS);
  // The results take what the tabs and the controls leave: in the 330 high panel they run from 90
  // to 330 - 34 = 296, where the controls strip begins.
  const int results = add(panel, kResultsViewportPath[0], Kind::kFrame, {0, 90, 0, -34},
                          Role::kNone, kS);
  add(results, kResultsViewportPath[1], Kind::kResults, kFill, Role::kResults, kS);
  const int controls = add(panel, kControlsFrame, Kind::kFrame, {0, -34, 0, 34}, Role::kNone, kS);
  add(controls, kPlayButton, Kind::kButton, {6, 5, 28, 24}, Role::kPlay, kS);
  add(controls, kStopButton, Kind::kButton, {40, 5, 28, 24}, Role::kStop, kS);
  add(controls, kClearButton, Kind::kButton, {74, 5, 28, 24}, Role::kClear, kS);

  // Places: wrappers down to the tree's viewport.
  int places = add(left, kPlacesViewportPath[0], Kind::kFrame, {0, 330, 0, 0}, Role::kNone,
                   Part::kPlaces);
  // The first name was added above and the last is the viewport with its own kind and role, so the
  // loop takes only those between.
  for (std::size_t i = 1; i + 1 < kPlacesViewportPath.size(); ++i) {
    places = add(places, kPlacesViewportPath[i], Kind::kFrame, kFill, Role::kNone, Part::kPlaces);
  }
  add(places, kPlacesViewportPath.back(), Kind::kPlaces, kFill, Role::kPlaces, Part::kPlaces);

  // The centre: the 3D view under its toolbar (generation 4) or navigation panel (3).
  const int centre = add(hsplit, kCenterPanelVSplitter, Kind::kFrame, {260, 0, 0, 0},
                         Role::kCentre);
  const int frame = add(centre, kCenterPanelFrame, Kind::kFrame, kFill, Role::kCentreFrame);
  add(frame, kRenderWindow, Kind::kRender, {0, 28, 0, 0}, Role::kRender, Part::kRender);
  add(frame, kToolbarFrame, Kind::kFrame, {0, 0, 0, 28}, Role::kToolbar, Part::kToolbar);
  add(frame, kNavigationPanel, Kind::kFrame, {0, 0, 0, 28}, Role::kNavigationPanel,
      Part::kNavigationPanel);
  return t;
}

// Scans from the front, so a role borne by several widgets, as kNone is, gives the first of them.
int IndexOf(const std::vector<WidgetSpec>& tree, Role role) {
  for (std::size_t i = 0; i < tree.size(); ++i) {
    if (tree[i].role == role) return static_cast<int>(i);
  }
  return -1;
}

// Counts the steps up to the main window, whose parent -1 ends the loop: the central widget gives
// 1, the splitter in it 2. The index must lie in the tree, so the -1 of a failed IndexOf must not
// be passed on.
int Depth(const std::vector<WidgetSpec>& tree, int index) {
  int depth = 0;
  for (int i = tree[static_cast<std::size_t>(index)].parent; i >= 0;
       i = tree[static_cast<std::size_t>(i)].parent) {
    ++depth;
  }
  return depth;
}

}  // namespace kestavo::earth_widgets
