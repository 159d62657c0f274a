// Operating Google Earth's search panel, tour buttons and Places tree the way a user
// would: clicks and keys sent to its widgets.
#pragma once

#include <cstdint>
#include <string>

#include "core/context.h"

namespace kestavo::earth {

// The numbered UI actions. A number outside 1..12 is a valid action that performs
// nothing after PerformEarthAction's lookups and its log line.
enum class EarthAction : std::int32_t {
  FlyToTab = 1,           // click the search panel's fly-to tab
  DirectionsTab = 2,      // click its directions tab
  PlayTour = 3,           // click play (only while RouteShown)
  StopTour = 4,           // click stop
  ClearResults = 5,       // RouteShown false; click clear
  FlyToGo = 6,            // RouteShown false; click the fly-to Go button
  DirectionsGo = 7,       // RouteShown true; click the directions Go button
  FullTour = 8,           // stop, Home and End in the results, play (only while RouteShown)
  TurnTour = 9,           // stop, Home in the results, play (only while RouteShown)
  ShowRoute = 10,         // Home, a click on the first row, Enter in the results (only while
                          // RouteShown)
  GpsLinkInPlaces = 11,   // paste the network link (ShowGps) or cut the last Places entry
  SelectFirstPlace = 12,  // Home and a click on the first row in Places
};

// Looks up the Places tree's viewport from LeftPanelWindow into
// PlacesViewportWindow, which holds each step's result while the chain runs.
void LookUpPlacesViewport(WindowManager& windows, SharedState& state);

// Looks up the Places viewport, the results list and the play, stop and clear
// buttons (stored in SharedState, fresh on every call, 0 when not found), logs
// "CMD: " and those five handles, then performs `action`. Actions whose widget was
// not found send nothing to it. Action 11 borrows the clipboard and gives the user's
// text back afterwards (not when one of its steps fails), and holds Control only
// around its one key, released also on failure. When the user's text cannot be read
// (another program holds the clipboard), or the link cannot be placed for a paste,
// it sends Home, the click and End only: no Ctrl+V or Ctrl+X, nothing written back,
// kLogClipboardBusy logged.
// No error handling of its own: a failure (the log write, for one) ends the call
// where it happens and goes to the caller.
void PerformEarthAction(Context& ctx, EarthAction action);

// Brings the right search tab forward (field 1: fly-to, action 1; fields 2 and 3:
// directions from and to, action 2) and types `text` into that edit, character by
// character, each upper-cased (code page 1252): A-Z, 0-9 and the blank as WM_KEYDOWN
// and WM_KEYUP with their code as the key code, "." and "-" the same with 190 and
// 109; every other character as one WM_CHAR with its ANSI code; control characters
// (below 0x20, and 0x7F) not at all. Nothing is cleared first. Any other field number
// does nothing at all; a field whose edit was not found gets the tab action only. A
// text of more than 32767 characters writes one log line and raises Failure 6
// (overflow) after the tab action and before any key. No error handling of its own.
void TypeIntoEarthField(Context& ctx, std::int32_t field, const std::string& text);

}  // namespace kestavo::earth
