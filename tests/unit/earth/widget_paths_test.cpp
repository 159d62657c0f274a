#include "earth/widget_paths.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "earth/ui_actions.h"
#include "earth_fixture.h"

namespace kestavo::earth {
namespace {

// Each path walked whole from the main window reaches the widget that the embedding,
// the UI actions and the close find piece by piece, for the usual Google Earth and for
// ones whose branches are missing.
struct PathsCase {
  const char* name;
  bool search_panel;
  bool places_tree;
};

class WidgetPathsTest : public EarthTest, public ::testing::WithParamInterface<PathsCase> {};

TEST_P(WidgetPathsTest, EveryPathEndsAtTheWidgetKestavoFinds) {
  installation.options().search_panel = GetParam().search_panel;
  installation.options().places_tree = GetParam().places_tree;
  StartEarth();
  // Walked before the embedding moves the render window.
  WindowManager& windows = desktop.windows();
  std::vector<Hwnd> walked;
  for (const WidgetPath& path : kWidgetPaths) {
    Hwnd window = state.EarthMainWindow;
    for (const char* name : path.names) window = Lookup(windows, window, name);
    walked.push_back(window);
  }
  state.HostPictureWindow = picture;
  ASSERT_TRUE(EmbedGoogleEarth(ctx));
  PerformEarthAction(ctx, EarthAction::SelectFirstPlace);

  for (std::size_t i = 0; i < walked.size(); ++i) {
    const WidgetPath& path = kWidgetPaths[i];
    EXPECT_EQ(walked[i], state.*path.field) << path.handle;
    const bool in_search = path.names.size() > 3 && std::string(path.names[3]) == "Search";
    const bool in_places = path.names.size() > 3 && std::string(path.names[3]) == "Places";
    const bool expected = !path.generation_3_only && (!in_search || GetParam().search_panel) &&
                          (!in_places || GetParam().places_tree);
    EXPECT_EQ(walked[i] != 0, expected) << path.handle;
  }
}

INSTANTIATE_TEST_SUITE_P(Layouts, WidgetPathsTest,
                         ::testing::Values(PathsCase{"Whole", true, true},
                                           PathsCase{"NoSearchPanel", false, true},
                                           PathsCase{"NoPlacesTree", true, false}),
                         [](const ::testing::TestParamInfo<PathsCase>& row) {
                           return std::string(row.param.name);
                         });

}  // namespace
}  // namespace kestavo::earth
