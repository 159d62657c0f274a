/*
 * Checks that FillSimGps copies a Fix into the members of the simulated GPS object, with the
 * satellite count narrowed to 16 bits.
 */
#include "nmea/sim_gps.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "platform/sim/desktop.h"
#include "sim_apps/host_objects.h"

namespace kestavo::nmea {
namespace {

TEST(FillSimGpsTest, EveryMemberFromTheFix) {
  sim::Desktop desktop;
  auto gps = sim::InstallGps(desktop.automation());
  // The numbers all differ, so two swapped members would show.
  FillSimGps(*gps, Fix{false, -41.5, -93.75, 278.25, 5.5, 348.5, 12});
  EXPECT_EQ(gps->value("valid"), Value(false));
  EXPECT_EQ(gps->value("Lat"), Value(-41.5));
  EXPECT_EQ(gps->value("Lon"), Value(-93.75));
  EXPECT_EQ(gps->value("Alt"), Value(278.25));
  EXPECT_EQ(gps->value("speed"), Value(5.5));
  EXPECT_EQ(gps->value("Hdg"), Value(348.5));
  EXPECT_EQ(gps->value("Sats"), Value(std::int16_t{12}));

  // 100000 does not fit 16 bits; the count stops at 32767 instead of wrapping to -31072.
  FillSimGps(*gps, Fix{true, 0, 0, 0, 0, 0, 100000});
  EXPECT_EQ(gps->value("valid"), Value(true));
  EXPECT_EQ(gps->value("Sats"), Value(std::int16_t{32767}));
}

}  // namespace
}  // namespace kestavo::nmea
