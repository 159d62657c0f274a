// NMEA fixes into the host's GPS object of the simulated desktop.
#pragma once

#include "nmea/nmea.h"
#include "sim_apps/host_objects.h"

namespace kestavo::nmea {

// Gives `gps` the members of `fix`: valid, Lat, Lon, Alt, speed (knots), Hdg as
// doubles, Sats as a 16-bit value (clamped to 0..32767).
void FillSimGps(sim::SimGps& gps, const Fix& fix);

}  // namespace kestavo::nmea
