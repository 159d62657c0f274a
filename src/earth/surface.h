// Google Earth as Kestavo sees it from outside: window class, titles, widget names and
// paths, registry entries and command line. Everything that depends on Google Earth's
// own layout is named here once.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>

#include "platform/registry.h"
#include "platform/window_manager.h"

namespace kestavo::earth {

// Every Google Earth window, top-level or widget, has this class; a widget's window
// text is its object name.
inline constexpr const char* kWidgetClass = "QWidget";

// Top-level windows.
inline constexpr const char* kMainTitle = "Google Earth";
inline constexpr const char* kPlusTitle = "Google Earth Plus";
inline constexpr const char* kSearchErrorTitle = "Google Search Error";
inline constexpr const char* kEarthDialogTitle = "Google Earth";  // with a "Button3" child
inline constexpr const char* kWarningTitle = "Warning";
inline constexpr const char* kHostTitle = "Drivolan";  // the front end's main window

// Widget names.
inline constexpr const char* kCentralWidget = "qt_central_widget";
inline constexpr const char* kMainHSplitter = "MainWindowHSplitter";
inline constexpr const char* kLeftPanelVSplitter = "LeftPanelVSplitter";
inline constexpr const char* kCenterPanelVSplitter = "CenterPanelVSplitter";
inline constexpr const char* kCenterPanelFrame = "CenterPanelFrame";
inline constexpr const char* kRenderWindow = "Render Window";
inline constexpr const char* kToolbarFrame = "toolbarFrame";
inline constexpr const char* kNavigationPanel = "Navigation Panel";
inline constexpr const char* kSearchTabWidget = "searchTabWidget";
inline constexpr const char* kTabControl = "tab control";
inline constexpr const char* kTabPages = "tab pages";
inline constexpr const char* kFlyPage = "fly";
inline constexpr const char* kFlyFrame = "mFlyFrame";
inline constexpr const char* kFlyGoButton = "mFlyGoPixmapButton";
inline constexpr const char* kFlyCombo = "mFlyCombo";
inline constexpr const char* kComboEdit = "combo edit";
inline constexpr const char* kDirectionsPage = "directions";
inline constexpr const char* kDirFrame = "mDirFrame";
inline constexpr const char* kDirGoButton = "mDirGoPixmapButton";
inline constexpr const char* kDirFromCombo = "mDirFromCombo";
inline constexpr const char* kDirToCombo = "mDirToCombo";
inline constexpr const char* kControlsFrame = "mControlsFrame";
inline constexpr const char* kPlayButton = "playPixmapButton";
inline constexpr const char* kStopButton = "stopPixmapButton";
inline constexpr const char* kClearButton = "clearPixmapButton";
inline constexpr const char* kUnnamed = "unnamed";
inline constexpr const char* kViewport = "qt_viewport";
inline constexpr const char* kDialogButton3 = "Button3";
inline constexpr const char* kWarningButton0Text = "Button0Text";
inline constexpr const char* kWarningButton1 = "Button1";

// Paths, one lookup per name, each from the result of the one before.
// From the left panel to the search panel.
inline constexpr std::array<const char*, 4> kSearchPanelPath = {"Search", "Search", kUnnamed,
                                                                "Search"};
// From the left panel to the Places tree's viewport.
inline constexpr std::array<const char*, 6> kPlacesViewportPath = {
    "Places", "Places", kUnnamed, "Data", "mLayerTree", kViewport};
// From the search panel to its results list.
inline constexpr std::array<const char*, 2> kResultsViewportPath = {kUnnamed, kViewport};
// From the main window to the splitter of the left panel and the centre.
inline constexpr std::array<const char*, 2> kSplitterPath = {kCentralWidget, kMainHSplitter};
// From that splitter to the frame of the 3D view.
inline constexpr std::array<const char*, 2> kCentreFramePath = {kCenterPanelVSplitter,
                                                                kCenterPanelFrame};
// From the search tabs' pages to the fly-to and the directions frame.
inline constexpr std::array<const char*, 2> kFlyFramePath = {kFlyPage, kFlyFrame};
inline constexpr std::array<const char*, 2> kDirFramePath = {kDirectionsPage, kDirFrame};
// From those frames to their edit fields.
inline constexpr std::array<const char*, 2> kFlyEditPath = {kFlyCombo, kComboEdit};
inline constexpr std::array<const char*, 2> kDirFromEditPath = {kDirFromCombo, kComboEdit};
inline constexpr std::array<const char*, 2> kDirToEditPath = {kDirToCombo, kComboEdit};

// Registry: the KML open command (default value) and the folder of "myplaces.kml".
inline constexpr std::uint32_t kOpenCommandRoot = kHkeyClassesRoot;
inline constexpr const char* kOpenCommandKey = "Google Earth.kmlfile\\shell\\open\\command";
inline constexpr std::uint32_t kSettingsRoot = kHkeyCurrentUser;
inline constexpr const char* kSettingsKey = "Software\\Google\\GECommonSettings";
inline constexpr const char* kKmlPathValue = "KMLPath";

// FindWindowExA(parent, 0, "QWidget", name); 0 under a 0 parent, as the window
// manager answers it.
inline Hwnd Lookup(WindowManager& windows, Hwnd parent, const char* name) {
  return windows.find_window_ex(parent, 0, kWidgetClass, name);
}

// A chain of lookups; every step is made, also below a 0 result.
template <std::size_t N>
Hwnd LookupPath(WindowManager& windows, Hwnd start, const std::array<const char*, N>& names) {
  Hwnd window = start;
  for (const char* name : names) window = Lookup(windows, window, name);
  return window;
}

// FindWindowA("QWidget", title).
inline Hwnd TopWindow(WindowManager& windows, const char* title) {
  return windows.find_window(std::string(kWidgetClass), std::string(title));
}

// The main window as the watchdog looks for it: "Google Earth Plus" once one with a
// "qt_central_widget" is there (`title` then keeps that title), else the window of
// `title` ("Google Earth" at first).
inline Hwnd FindMainWindow(WindowManager& windows, std::string& title) {
  if (Lookup(windows, TopWindow(windows, kPlusTitle), kCentralWidget) != 0) title = kPlusTitle;
  return TopWindow(windows, title.c_str());
}

}  // namespace kestavo::earth
