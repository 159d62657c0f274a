/*
 * Hands a parsed fix to the simulated GPS object in one set_fix call.
 */
#include "nmea/sim_gps.h"

#include <algorithm>
#include <cstdint>

namespace kestavo::nmea {

void FillSimGps(sim::SimGps& gps, const Fix& fix) {
  // Clamped before the cast, which would turn 40000 into -25536.
  const auto sats = static_cast<std::int16_t>(std::clamp(fix.Sats, 0, 32767));
  gps.set_fix(fix.Lat, fix.Lon, fix.Alt, fix.speed, fix.Hdg, sats, fix.valid);
}

}  // namespace kestavo::nmea
