/*
 * Builds the window layout as a flat table in which a row's position is its index and a child
 * names its parent by that index. Rows are appended from the top down, so a parent's index is
 * known before its children are added. Nothing here creates a window; the table only describes
 * them.
 */
#include "earth/widgets.h"

#include <string>

namespace kestavo::earth_standin {

std::vector<WidgetSpec> WidgetTree(int generation) {
  std::vector<WidgetSpec> t;
  auto add = [&t](int parent, std::string_view name, Kind kind, Place place) {
    t.push_back({parent, name, kind, place});
    // The row just pushed is the last, so the first call returns 0 for the main window and the
    // second returns 1.
    return static_cast<int>(t.size()) - 1;
  };
  constexpr Place kFill{0, 0, 0, 0};
  const int main = add(-1, "Google Earth", Kind::kMain, kFill);
  const int central = add(main, "qt_central_widget", Kind::kFrame, kFill);
  const int hsplit = add(central, "MainWindowHSplitter", Kind::kFrame, kFill);
  const int left = add(hsplit, "LeftPanelVSplitter", Kind::kFrame, {0, 0, 260, 0});
  const int centre = add(hsplit, "CenterPanelVSplitter", Kind::kFrame, {260, 0, 0, 0});
  const int frame = add(centre, "CenterPanelFrame", Kind::kFrame, kFill);
  add(frame, "Render Window", Kind::kRender, {0, 28, 0, 0});
  // Any value other than 3 takes the toolbarFrame branch.
  if (generation == 3) {
    add(frame, "Navigation Panel", Kind::kFrame, {0, 0, 0, 28});
  } else {
    add(frame, "toolbarFrame", Kind::kFrame, {0, 0, 0, 28});
  }

  // Search: three wrappers, then the search panel.
  int search = add(left, "Search", Kind::kFrame, {0, 0, 0, 330});
  search = add(search, "Search", Kind::kFrame, kFill);
  search = add(search, "unnamed", Kind::kFrame, kFill);
  const int panel = add(search, "Search", Kind::kFrame, kFill);
  const int tabs = add(panel, "searchTabWidget", Kind::kFrame, {0, 0, 0, 90});
  add(tabs, "tab control", Kind::kTabBar, {0, 0, 0, 22});
  const int pages = add(tabs, "tab pages", Kind::kFrame, {0, 22, 0, 0});
  const int fly_page = add(pages, "fly", Kind::kFlyPage, kFill);
  const int fly = add(fly_page, "mFlyFrame", Kind::kFrame, kFill);
  add(fly, "mFlyGoPixmapButton", Kind::kButton, {-34, 6, 28, 24});
  // In the 260 wide left panel this spans 6 to 260 - 40 = 220, and the button starts at 260 - 34 =
  // 226, 6 further on.
  const int fly_combo = add(fly, "mFlyCombo", Kind::kFrame, {6, 6, -40, 24});
  add(fly_combo, "combo edit", Kind::kEdit, kFill);
  const int dir_page = add(pages, "directions", Kind::kDirPage, kFill);
  const int dir = add(dir_page, "mDirFrame", Kind::kFrame, kFill);
  add(dir, "mDirGoPixmapButton", Kind::kButton, {-34, 36, 28, 24});
  const int from = add(dir, "mDirFromCombo", Kind::kFrame, {6, 6, -40, 24});
  add(from, "combo edit", Kind::kEdit, kFill);
  const int to = add(dir, "mDirToCombo", Kind::kFrame, {6, 36, -40, 24});
  add(to, "combo edit", Kind::kEdit, kFill);
  const int results = add(panel, "unnamed", Kind::kFrame, {0, 90, 0, -34});
  add(results, "qt_viewport", Kind::kResults, kFill);
  // In a panel 330 high the results end at 330 - 34 = 296, where this strip begins, so the two -34
  // values must change together.
  const int controls = add(panel, "mControlsFrame", Kind::kFrame, {0, -34, 0, 34});
  add(controls, "playPixmapButton", Kind::kButton, {6, 5, 28, 24});
  add(controls, "stopPixmapButton", Kind::kButton, {40, 5, 28, 24});
  add(controls, "clearPixmapButton", Kind::kButton, {74, 5, 28, 24});

  // Places.
  int places = add(left, "Places", Kind::kFrame, {0, 330, 0, 0});
  for (std::string_view name : {"Places", "unnamed", "Data", "mLayerTree"}) {
    // Each window becomes the parent of the next, so the viewport lands inside mLayerTree.
    places = add(places, name, Kind::kFrame, kFill);
  }
  add(places, "qt_viewport", Kind::kPlaces, kFill);
  return t;
}

}  // namespace kestavo::earth_standin
