// The one record that every part of Kestavo reads and writes.
//
// There is one per host process (SharedState::Process()), shared by every DVExtension
// object, and it outlives them: a new object finds what the previous one left. Tests
// make their own. Fields are public and read and written directly; their declared
// order and zero values are part of the contract. Nothing in it is saved anywhere.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/camera_state.h"
#include "platform/automation.h"
#include "platform/window_manager.h"

namespace kestavo {

// A 16-bit flag as the host knows it: true is -1, false 0, and nothing else is stored.
using Flag = std::int16_t;
inline constexpr Flag kTrue = -1;
inline constexpr Flag kFalse = 0;
constexpr Flag ToFlag(bool b) { return b ? kTrue : kFalse; }
// The front end's Not on a flag: the bitwise complement, so true and false swap (any
// other value would become another non-flag; none is ever stored).
constexpr Flag NotFlag(Flag f) { return static_cast<Flag>(~f); }

// The messages to Google Earth in the command or timer tick that runs now
// (SharedState::SendRun); kept by earth::EarthSends.
struct EarthSendRun {
  int open = 0;              // EarthSends scopes open, the outermost one included
  std::size_t skipped = 0;   // messages not handled since the outermost one opened
};

// One row of the zoom table: column 0 a speed threshold, column 1 the range for
// speeds from that threshold on.
using ZoomRow = std::array<std::int32_t, 2>;

struct SharedState {
  // The record of the host process, made on first use.
  static SharedState& Process();

  std::string EarthWindowTitle;       // title searched for Google Earth's main window
  ObjectRef GpsSource;                // the host's GPS object; empty when not created
  Flag ShowGps = kFalse;              // Google Earth is to follow the car
  Hwnd HostPictureWindow = 0;         // the host's picture box that shows Google Earth
  Hwnd EarthMainWindow = 0;           // Google Earth's top-level window
  Hwnd EarthRenderWindow = 0;         // its 3D view
  std::string EarthVersion;           // "3" or "4": generation of its window layout
  std::string NetKmlTemplate;         // the network-link KML, filled at start-up
  std::string GpsKmlTemplate;         // template of "GPS.kml"
  std::string ModeKmlTemplate;        // template of "Mode.kml"
  Rect HostPictureRect;               // last known screen rectangle of the picture box
  Flag RouteShown = kFalse;           // the search panel holds a driving-directions result
  Flag ClosingEarth = kFalse;         // Google Earth told to close and not yet seen gone
  Flag EarthRunning = kFalse;         // Google Earth runs embedded in the host's screen
  std::int16_t Tilt = 0;              // view tilt in degrees
  std::int16_t Darkness = 0;          // opacity of the darkening overlay, 0..255
  std::int16_t NightDarkness = 0;     // the darkness that night mode restores
  Flag MetricUnits = kFalse;          // the host shows km/h (else mph)
  std::string SavedClipboard;         // the user's clipboard text while it is borrowed
  Flag ClipboardSaved = kFalse;       // SavedClipboard was read, not assumed: the close's end puts it back
  std::vector<ZoomRow> ZoomTable;     // speed thresholds and ranges; empty until loaded
  Rect EarthWindowRect;               // Google Earth's rectangle before embedding
  Hwnd LeftPanelWindow = 0;
  Hwnd NavigationPanelWindow = 0;
  Hwnd ToolbarWindow = 0;
  Hwnd SearchTabWindow = 0;
  Hwnd ClearButtonWindow = 0;
  Hwnd PlayButtonWindow = 0;
  Hwnd StopButtonWindow = 0;
  Hwnd ResultsViewportWindow = 0;
  Hwnd PlacesViewportWindow = 0;
  Hwnd FlyToEditWindow = 0;
  Hwnd FlyToGoButton = 0;
  Hwnd DirFromEditWindow = 0;
  Hwnd DirToEditWindow = 0;
  Hwnd DirGoButton = 0;
  EarthSendRun SendRun;               // not persistent: empty between commands and ticks
  CameraHold Camera;                  // zoom hold and heading hold: settings and what they hold
};

}  // namespace kestavo
