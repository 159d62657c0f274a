// The long drive on the virtual clock: one Kestavo session on the simulated desktop,
// Google Earth embedded, the town-and-country road driven again and again with its
// skin commands, one GPS fix a second, the GPS refresh ticking at 4 Hz and the
// watchdog at 20 Hz, until the hours asked for have passed. Prints the resident size
// at the start (Google Earth embedded), after the first lap and at the end, and the
// GPS file's writes.
//
//   kestavo-soak [--hours H] [--max-growth-kib K]
//
// Fails (exit 1) when the resident size grew by more than K KiB (default 4096) from
// the end of the first lap to the end, when Google Earth is not embedded at the end,
// or when the GPS file was written less than 3.5 times for each second with a valid
// fix. The first lap is the warm-up: the allocator, the log's buffers and the
// files' caches settle there.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <ostream>
#include <sstream>
#include <streambuf>
#include <string>
#include <unistd.h>

#include "sim/drive.h"
#include "sim/session.h"

#if defined(__SANITIZE_ADDRESS__)
// AddressSanitizer keeps freed memory in a quarantine, 256 MiB by default, which the
// run fills over some laps: a small one fills within the first lap, so that growth
// after it is the program's, not the sanitizer's. ASAN_OPTIONS still overrides it.
extern "C" const char* __asan_default_options();
extern "C" const char* __asan_default_options() { return "quarantine_size_mb=16"; }
#endif

namespace {

using namespace kestavo;
using namespace kestavo::simfront;

// Resident set in KiB, from /proc/self/statm.
long ResidentKib() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0, resident = 0;
  statm >> pages >> resident;
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

class NullBuffer : public std::streambuf {
 protected:
  int overflow(int c) override { return c; }
};

std::int64_t GpsWrites(const Session& session) {
  const auto& written = session.files().written();
  const auto it = written.find("gps.kml");
  return it == written.end() ? 0 : it->second;
}

}  // namespace

int main(int argc, char** argv) {
  double hours = 24;
  long max_growth_kib = 4096;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--hours" && i + 1 < argc) {
      hours = std::atof(argv[++i]);
    } else if (arg == "--max-growth-kib" && i + 1 < argc) {
      max_growth_kib = std::atol(argv[++i]);
    } else {
      std::fprintf(stderr, "usage: kestavo-soak [--hours H] [--max-growth-kib K]\n");
      return 2;
    }
  }
  const auto road = BuiltInDrive("town-and-country");
  if (!road || road->fixes.empty()) {
    std::fprintf(stderr, "kestavo-soak: no built-in drive\n");
    return 1;
  }
  const std::int64_t total_ms = static_cast<std::int64_t>(hours * 3600.0 * 1000.0);
  const auto real_start = std::chrono::steady_clock::now();

  NullBuffer null_buffer;
  std::ostream quiet(&null_buffer);
  Session session({.data_dir = KESTAVO_SOURCE_DIR "/data"}, quiet);
  session.Start();
  session.SetFix(road->fixes.front().fix);
  session.Send("ge_start");
  if (!session.WaitUntilRunning(10000)) {
    std::fprintf(stderr, "kestavo-soak: Google Earth was not embedded\n");
    return 1;
  }
  const long rss_start = ResidentKib();
  long rss_first_lap = 0;

  std::int64_t driven_ms = 0;
  std::int64_t valid_seconds = 0;
  int laps = 0;
  while (driven_ms < total_ms) {
    std::size_t next_command = 0;
    for (std::size_t i = 0; i < road->fixes.size() && driven_ms < total_ms; ++i) {
      const DriveFix& f = road->fixes[i];
      while (next_command < road->commands.size() && road->commands[next_command].at_ms <= f.at_ms)
        session.Send(road->commands[next_command++].command);
      session.SetFix(f.fix);
      const std::int64_t interval =
          i + 1 < road->fixes.size() ? road->fixes[i + 1].at_ms - f.at_ms : 1000;
      session.Wait(interval);
      driven_ms += interval;
      if (f.fix.valid && session.state().ShowGps != kFalse) valid_seconds += interval / 1000;
    }
    for (; next_command < road->commands.size(); ++next_command)
      session.Send(road->commands[next_command].command);
    if (++laps == 1) rss_first_lap = ResidentKib();
  }
  const bool running = session.state().EarthRunning != kFalse;
  const std::int64_t gps_writes = GpsWrites(session);
  const long rss_end = ResidentKib();
  session.Send("ge_close");
  session.Wait(1000);
  session.Release();

  const double real_s =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - real_start).count();
  std::printf("virtual time      %.2f h (%d laps of %s, %.1f min each)\n",
              static_cast<double>(driven_ms) / 3.6e6, laps, road->name.c_str(),
              static_cast<double>(road->duration_ms()) / 60000.0);
  std::printf("timer ticks       %lld GPS refresh (4 Hz), %lld watchdog (20 Hz)\n",
              static_cast<long long>(driven_ms / 250), static_cast<long long>(driven_ms / 50));
  std::printf("GPS.kml writes    %lld (%lld s with a valid fix and the GPS shown)\n",
              static_cast<long long>(gps_writes), static_cast<long long>(valid_seconds));
  std::printf("resident size     %ld KiB at the start, %ld KiB after the first lap, %ld KiB at the end\n",
              rss_start, rss_first_lap, rss_end);
  std::printf("real time         %.1f s\n", real_s);

  bool ok = true;
  if (rss_end - rss_first_lap > max_growth_kib) {
    std::printf("FAILED: resident size grew by %ld KiB after the first lap (limit %ld KiB)\n",
                rss_end - rss_first_lap, max_growth_kib);
    ok = false;
  }
  if (!running) {
    std::printf("FAILED: Google Earth was no longer embedded at the end\n");
    ok = false;
  }
  if (static_cast<double>(gps_writes) < 3.5 * static_cast<double>(valid_seconds)) {
    std::printf("FAILED: the GPS file was written less than 3.5 times a second\n");
    ok = false;
  }
  return ok ? 0 : 1;
}
