// Kestavo's costs on the simulated desktop, each beside its floor in the same run.
// ./kestavo bench runs it and makes docs/performance.md of its JSON output.
//
// Counters: `allocs` are operator new calls per iteration in steady state; `calls`
// are the platform calls of one step as the simulated desktop records them
// (KESTAVO_BENCH_SHOW_CALLS=1 prints them).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/alloc_count.h"
#include "bench/scenes.h"
#include "core/log.h"
#include "earth/ui_actions.h"
#include "kml/gps_kml.h"
#include "kml/kml_file.h"
#include "kml/template.h"
#include "platform/sim/call_log.h"
#include "timers/watchdog.h"

namespace kestavo::bench {
namespace {

std::string DataDir() {
  const char* dir = std::getenv("KESTAVO_DATA_DIR");
  return dir != nullptr ? dir : KESTAVO_BENCH_DATA_DIR;
}

// Runs `step` in steady state and sets the allocations per iteration.
template <typename Step>
void Measure(benchmark::State& state, Step step) {
  for (int i = 0; i < 16; ++i) step();  // warm: buffers, file system caches
  const std::uint64_t before = AllocationCount();
  std::int64_t n = 0;
  for (auto _ : state) {
    step();
    ++n;
  }
  state.counters["allocs"] = n == 0 ? 0.0
                                    : static_cast<double>(AllocationCount() - before) /
                                          static_cast<double>(n);
}

// The platform calls of one `step`, recorded once before the timing.
template <typename Step>
void CountCalls(benchmark::State& state, const char* what, Scene& scene, Step step,
                sim::Area area) {
  sim::CallLog& log = scene.desktop().log();
  log.clear();
  log.set_recording(true);
  step();
  state.counters["calls"] = static_cast<double>(log.count(area));
  if (std::getenv("KESTAVO_BENCH_SHOW_CALLS") != nullptr) {
    std::fprintf(stderr, "%s:\n", what);
    for (const sim::Call& call : log.calls()) {
      if (call.area == area) std::fprintf(stderr, "  %s\n", call.text().c_str());
    }
  }
  log.set_recording(false);
  log.clear();
}

// ---- 1. The GPS refresh against writing the same bytes the same way ----

void BM_GpsRefresh(benchmark::State& state) {
  Scene scene(DataDir(), Stage::kRunning);
  CountCalls(state, "GPS refresh", scene, [&] { kml::WriteGpsKml(scene.ctx(), "GPS"); }, sim::Area::kFiles);
  Measure(state, [&] { kml::WriteGpsKml(scene.ctx(), "GPS"); });
}
BENCHMARK(BM_GpsRefresh);

void BM_GpsRefreshFloor(benchmark::State& state) {
  Scene scene(DataDir(), Stage::kRunning);
  kml::WriteGpsKml(scene.ctx(), "GPS");
  const std::string bytes = scene.desktop().files().contents(kGpsFile).value();
  const std::string path = kGpsFile;
  Files& files = scene.ctx().platform.files;
  Measure(state, [&] { files.replace(path, bytes, Flush::kNo); });
}
BENCHMARK(BM_GpsRefreshFloor);

// ---- 2. Template filling alone ----

std::string TemplateOfSize(std::size_t size) {
  const std::string placemark = ReadHostFile(DataDir() + "/GPS.kml.ini");
  std::string text;
  while (text.size() < size) text += placemark;
  text.resize(size);
  return text;
}

const std::vector<kml::Fill>& GpsFills() {
  static const std::vector<kml::Fill> fills = {
      {"[TITLE]", "GPS"},       {"[GPSPATH]", "C:\\Car PC\\Kestavo\\"},
      {"[GPSLAT]", "48.1372"},  {"[GPSLON]", "11.5756"},
      {"[GPSALT]", "519"},      {"[GPSSPD]", "19 Km/h"},
      {"[GPSHDG]", "230.5"},    {"[GPSSATS]", "8"},
      {"[GPSTILT]", "45"},      {"[GPSRANGE]", "300"},
  };
  return fills;
}

void BM_Fill(benchmark::State& state) {
  const std::string text = TemplateOfSize(static_cast<std::size_t>(state.range(0)));
  Measure(state, [&] {
    std::string out;
    kml::FillPlaceholders(text, GpsFills(), out, "\r\n");
    benchmark::DoNotOptimize(out.data());
  });
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_Fill)->Arg(1 << 10)->Arg(10 << 10)->Arg(100 << 10);

// The former way, one ReplaceNoCase pass per placeholder, for comparison.
void BM_FillInTurn(benchmark::State& state) {
  const std::string text = TemplateOfSize(static_cast<std::size_t>(state.range(0)));
  Measure(state, [&] {
    std::string out = text;
    for (const kml::Fill& fill : GpsFills()) {
      out = kml::ReplaceNoCase(out, fill.placeholder, fill.replacement);
    }
    benchmark::DoNotOptimize(out.data());
  });
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_FillInTurn)->Arg(1 << 10)->Arg(10 << 10)->Arg(100 << 10);

// ---- 3. A watchdog tick in each state ----

void BM_WatchdogTick(benchmark::State& state) {
  const auto stage = static_cast<Stage>(state.range(0));
  Scene scene(DataDir(), stage);
  CountCalls(state, "watchdog tick", scene, [&] { TimerGE_Timer(scene.ctx()); }, sim::Area::kWindows);
  Measure(state, [&] { TimerGE_Timer(scene.ctx()); });
  state.SetLabel(stage == Stage::kSearching ? "Searching"
                 : stage == Stage::kRunning ? "Running"
                                            : "Closing");
}
BENCHMARK(BM_WatchdogTick)
    ->Arg(static_cast<int>(Stage::kSearching))
    ->Arg(static_cast<int>(Stage::kRunning))
    ->Arg(static_cast<int>(Stage::kClosing));

// ---- 4. A UI action against its window calls alone ----

// Files that take the log's lines and do nothing: the action without the log
// entry's open, write and close.
class NoLogFiles final : public Files {
 public:
  explicit NoLogFiles(Files& real) : real_(real) {}
  const std::string& extension_folder() override { return real_.extension_folder(); }
  void append(const std::string&, const std::string& bytes) override {
    benchmark::DoNotOptimize(bytes.data());
  }
  void write(const std::string& p, const std::string& b) override { real_.write(p, b); }
  void replace(const std::string& p, const std::string& b, Flush f) override {
    real_.replace(p, b, f);
  }
  std::string read(const std::string& p, bool c) override { return real_.read(p, c); }
  bool normal_file_exists(const std::string& p) override { return real_.normal_file_exists(p); }

 private:
  Files& real_;
};

void BM_UiAction(benchmark::State& state) {
  Scene scene(DataDir(), Stage::kRunning);
  CountCalls(state, "UI action", scene, [&] { earth::PerformEarthAction(scene.ctx(), 1); },
             sim::Area::kWindows);
  std::int64_t n = 0;
  Measure(state, [&] {
    earth::PerformEarthAction(scene.ctx(), 1);
    // The log file grows by a line per action; keep it short as a car PC's would be.
    if (++n % 4096 == 0) scene.desktop().files().remove(kLogPath);
  });
}
BENCHMARK(BM_UiAction);

void BM_UiActionFloor(benchmark::State& state) {
  Scene scene(DataDir(), Stage::kRunning);
  NoLogFiles files(scene.ctx().platform.files);
  Platform platform = scene.ctx().platform;
  Platform quiet{platform.windows, platform.registry, platform.clipboard, platform.processes,
                 files,            platform.automation, platform.clock,   platform.timers,
                 platform.locale};
  Context ctx{quiet, scene.ctx().state, scene.ctx().form};
  Measure(state, [&] { earth::PerformEarthAction(ctx, 1); });
}
BENCHMARK(BM_UiActionFloor);

}  // namespace
}  // namespace kestavo::bench

BENCHMARK_MAIN();
