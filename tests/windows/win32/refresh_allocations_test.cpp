// The GPS refresh on the real Windows side allocates nothing once its first write is
// done: the extension folder's text, the file's path, the text of "[GPSPATH]", the
// fix's number texts (the latitude's too long for a string's own space), the output
// buffer and the replace's temporary path are kept between writes. Counted by the
// benchmarks' operator new, which this program links.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bench/alloc_count.h"
#include "core/context.h"
#include "kml/gps_kml.h"
#include "platform/win32/win32_platform.h"
#include "sim_apps/core_rig.h"
#include "support/win32_test_side.h"
#include "windows/win32/win32_fixture.h"

namespace kestavo {
namespace {

using testing_support::Fix;
using testing_support::NoAutomation;

TEST(RefreshAllocationsTest, AWriteAfterTheFirstAllocatesNothing) {
  win32::Win32Platform windows;
  NoAutomation automation;
  CoreRig rig(windows.platform(automation));
  SharedState& state = rig.state;
  state.GpsSource = std::make_shared<Fix>();
  // The shipped template's size: its text is too long for a string's own space.
  state.GpsKmlTemplate = "<kml><Placemark><name>[TITLE]</name><description>[GPSSPD] [GPSSATS]"
                         "</description><Point><coordinates>[GPSLON],[GPSLAT],[GPSALT]"
                         "</coordinates></Point><href>[GPSPATH]car.png</href></Placemark></kml>";
  state.ZoomTable = {{0, 300}};
  Context& ctx = rig.context;
  // The extension folder is this program's: the file is written beside it.
  const std::string path = rig.platform.files.extension_folder() + "\\GPS.kml";
  kml::WriteGpsKml(ctx, "GPS");
  win32::TestSide side;
  ASSERT_TRUE(side.contents(path).has_value()) << "the first write made " << path;

  const std::uint64_t before = bench::AllocationCount();
  constexpr int kWrites = 20;
  for (int i = 0; i < kWrites; ++i) kml::WriteGpsKml(ctx, "GPS");
  EXPECT_EQ(bench::AllocationCount() - before, std::uint64_t{0})
      << "allocations in " << kWrites << " writes";
  std::remove(path.c_str());
}

}  // namespace
}  // namespace kestavo
