// A fixed number of GPS refreshes or Running watchdog ticks on the simulated desktop,
// for valgrind's callgrind: only the repeated steps are collected, so the count is
// the same on every run of the same binary.
//
//   valgrind --tool=callgrind --collect-atstart=no kestavo_icount gps 200
#include <valgrind/callgrind.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "bench/scenes.h"
#include "kml/gps_kml.h"
#include "timers/watchdog.h"

int main(int argc, char** argv) {
  using namespace kestavo;
  if (argc != 4) {
    std::fprintf(stderr, "usage: kestavo_icount gps|running COUNT DATA_DIR\n");
    return 2;
  }
  const std::string what = argv[1];
  const long count = std::strtol(argv[2], nullptr, 10);
  if ((what != "gps" && what != "running") || count <= 0) {
    std::fprintf(stderr, "kestavo_icount: bad arguments\n");
    return 2;
  }
  try {
    bench::Scene scene(argv[3], bench::Stage::kRunning);
    auto step = [&] {
      if (what == "gps") {
        kml::WriteGpsKml(scene.ctx(), "GPS");
      } else {
        TimerGE_Timer(scene.ctx());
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
