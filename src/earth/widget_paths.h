// Every widget that Kestavo drives, as one path of names from Google Earth's main
// window, built from the path pieces of earth/surface.h that the embedding, the UI
// actions and the close walk piece by piece. kestavo-check walks these whole, so that
// a user can see where a Google Earth of another layout parts from the one Kestavo
// knows.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <span>

#include "core/shared_state.h"
#include "earth/surface.h"

namespace kestavo::earth {

namespace widget_path_pieces {

template <std::size_t... N>
constexpr auto Join(const std::array<const char*, N>&... pieces) {
  std::array<const char*, (N + ...)> out{};
  std::size_t at = 0;
  ((std::copy(pieces.begin(), pieces.end(), out.begin() + static_cast<std::ptrdiff_t>(at)),
    at += N),
   ...);
  return out;
}
constexpr std::array<const char*, 1> One(const char* name) { return {name}; }

inline constexpr auto kLeftPanel = Join(kSplitterPath, One(kLeftPanelVSplitter));
inline constexpr auto kFrame = Join(kSplitterPath, kCentreFramePath);
inline constexpr auto kRender = Join(kFrame, One(kRenderWindow));
inline constexpr auto kToolbar = Join(kFrame, One(kToolbarFrame));
inline constexpr auto kNavigation = Join(kFrame, One(kNavigationPanel));
inline constexpr auto kSearchPanel = Join(kLeftPanel, kSearchPanelPath);
inline constexpr auto kSearchTabs = Join(kSearchPanel, One(kSearchTabWidget));
inline constexpr auto kSearchTab = Join(kSearchTabs, One(kTabControl));
inline constexpr auto kPages = Join(kSearchTabs, One(kTabPages));
inline constexpr auto kFlyGo = Join(kPages, kFlyFramePath, One(kFlyGoButton));
inline constexpr auto kFlyEdit = Join(kPages, kFlyFramePath, kFlyEditPath);
inline constexpr auto kDirGo = Join(kPages, kDirFramePath, One(kDirGoButton));
inline constexpr auto kDirFrom = Join(kPages, kDirFramePath, kDirFromEditPath);
inline constexpr auto kDirTo = Join(kPages, kDirFramePath, kDirToEditPath);
inline constexpr auto kResults = Join(kSearchPanel, kResultsViewportPath);
inline constexpr auto kControls = Join(kSearchPanel, One(kControlsFrame));
inline constexpr auto kPlay = Join(kControls, One(kPlayButton));
inline constexpr auto kStop = Join(kControls, One(kStopButton));
inline constexpr auto kClear = Join(kControls, One(kClearButton));
inline constexpr auto kPlaces = Join(kLeftPanel, kPlacesViewportPath);

}  // namespace widget_path_pieces

struct WidgetPath {
  const char* handle;          // the name of the SharedState field that keeps it
  Hwnd SharedState::*field;    // that field
  std::span<const char* const> names;  // one lookup each, from the main window
  bool generation_3_only;      // Kestavo's generation 4 has no such widget
};

namespace widget_path_pieces {

// In the order in which Kestavo looks them up.
inline constexpr WidgetPath kWidgetPaths[] = {
    {"LeftPanelWindow", &SharedState::LeftPanelWindow, kLeftPanel, false},
    {"EarthRenderWindow", &SharedState::EarthRenderWindow, kRender, false},
    {"ToolbarWindow", &SharedState::ToolbarWindow, kToolbar, false},
    {"NavigationPanelWindow", &SharedState::NavigationPanelWindow, kNavigation, true},
    {"SearchTabWindow", &SharedState::SearchTabWindow, kSearchTab, false},
    {"FlyToGoButton", &SharedState::FlyToGoButton, kFlyGo, false},
    {"FlyToEditWindow", &SharedState::FlyToEditWindow, kFlyEdit, false},
    {"DirGoButton", &SharedState::DirGoButton, kDirGo, false},
    {"DirFromEditWindow", &SharedState::DirFromEditWindow, kDirFrom, false},
    {"DirToEditWindow", &SharedState::DirToEditWindow, kDirTo, false},
    {"ResultsViewportWindow", &SharedState::ResultsViewportWindow, kResults, false},
    {"PlayButtonWindow", &SharedState::PlayButtonWindow, kPlay, false},
    {"StopButtonWindow", &SharedState::StopButtonWindow, kStop, false},
    {"ClearButtonWindow", &SharedState::ClearButtonWindow, kClear, false},
    {"PlacesViewportWindow", &SharedState::PlacesViewportWindow, kPlaces, false},
};

}  // namespace widget_path_pieces

using widget_path_pieces::kWidgetPaths;

}  // namespace kestavo::earth
