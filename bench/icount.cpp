// A fixed number of GPS refreshes or Running watchdog ticks on the simulated desktop,
// for valgrind's callgrind: only the repeated steps are collected, so the count is
// the same on every run of the same binary. With "own" the calls into the platform
// (the simulated desktop and the host's GPS object, bench/boundary.h) are left out
// as well, so that what is counted is Kestavo's own code and the library code it
// calls itself.
//
//   valgrind --tool=callgrind --collect-atstart=no kestavo_icount gps|running COUNT DATA [own]
#include <valgrind/callgrind.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "bench/boundary.h"
#include "bench/scenes.h"
#include "kml/gps_kml.h"
#include "timers/watchdog.h"

namespace {

// Collection stops on the way into the platform and starts again on the way out.
int g_depth = 0;
void Enter() {
  if (g_depth++ == 0) CALLGRIND_TOGGLE_COLLECT;
}
void Leave() {
  if (--g_depth == 0) CALLGRIND_TOGGLE_COLLECT;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace kestavo;
  if (argc != 4 && argc != 5) {
    std::fprintf(stderr, "usage: kestavo_icount gps|running COUNT DATA_DIR [own]\n");
    return 2;
  }
  const std::string what = argv[1];
  const long count = std::strtol(argv[2], nullptr, 10);
  const bool own = argc == 5;
  if ((what != "gps" && what != "running") || count <= 0 ||
      (own && std::string(argv[4]) != "own")) {
    std::fprintf(stderr, "kestavo_icount: bad arguments\n");
    return 2;
  }
  try {
    bench::Scene scene(argv[3], bench::Stage::kRunning);
    bench::BoundaryPlatform boundary(scene.ctx().platform, {&Enter, &Leave});
    if (own) scene.state().GpsSource = boundary.wrap(scene.state().GpsSource);
    Context ctx = own ? Context{boundary.platform(), scene.state(), scene.ctx().form} : scene.ctx();
    auto step = [&] {
      if (what == "gps") {
        kml::WriteGpsKml(ctx, "GPS");
      } else {
        TimerGE_Timer(ctx);
      }
    };
    for (int i = 0; i < 8; ++i) step();  // steady state first
    CALLGRIND_TOGGLE_COLLECT;
    for (long i = 0; i < count; ++i) step();
    CALLGRIND_TOGGLE_COLLECT;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "kestavo_icount: %s\n", e.what());
    return 1;
  }
  return 0;
}
