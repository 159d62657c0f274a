// The stand-in's Places: the network links it opened or was given, each re-read on
// its refresh interval, with cut and paste through the clipboard.
#pragma once

#include <string>

#include "earth/earth.h"

namespace kestavo::earth_standin {

// The folder of "myplaces.kml" (HKCU "Software\Google\GECommonSettings", value
// "KMLPath"); "" when it is not set.
std::string ReadKmlFolder();
// Reads a linked file and takes the car's view or the darkness from it.
void ReadLink(PlaceEntry& entry);
// Adds the network links of a KML file to the Places (`what` names it in the journal).
void OpenFile(const std::string& path, const char* what);
// Ctrl+X / Ctrl+V in the Places.
void CutSelected();
void Paste();

}  // namespace kestavo::earth_standin
