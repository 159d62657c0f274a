// The handlers of the dispatch table. Each runs its steps under the dispatcher's
// error rule; what ProcessCommand answers is the table's. Only the
// statements that can raise (reading an argument or a host object's member, a UI
// action, the typing, a log line) run as steps of Command::steps, each on its own;
// ProcessCommand guards the whole handler once more for what no step expects.
#pragma once

#include "earth/ui_actions.h"
#include "extension/dispatcher.h"

namespace kestavo::commands {

// Screen commands: starting, embedding and closing Google Earth, and the host
// leaving Kestavo's screen.
void GeStart(Command& c);
void GeClose(Command& c);
void GeEmbed(Command& c);
void Exit(Command& c);
void Leave(Command& c);  // load, main, esc, cancel

// Navigation and display commands.
void GeFlyTo(Command& c);
void GeGetDirections(Command& c);
void GeClear(Command& c);
void GeFullTour(Command& c);
void GeTurnTour(Command& c);
void GeShowRoute(Command& c);
void GePlay(Command& c);
void GeStop(Command& c);
void GeToggleGps(Command& c);
void GeGpsOff(Command& c);
void GeGpsOn(Command& c);
void GeSetTilt(Command& c);
void GeAddTilt(Command& c);
void GeRoadMode(Command& c);
void GeDayMode(Command& c);
void GeNightMode(Command& c);
void GeSetDarkness(Command& c);
void GeAddDarkness(Command& c);
void GeLoadZooms(Command& c);

// Camera hold: ge_zoomhold and ge_headinghold, in a table of their own that the
// dispatcher searches after CommandTable.
void GeZoomHold(Command& c);
void GeZoomOutHold(Command& c);
void GeZoomInHold(Command& c);
void GeHeadingHold(Command& c);
std::span<const CommandEntry> CameraCommandTable();

}  // namespace kestavo::commands
