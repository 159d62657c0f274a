// Kestavo's costs on the simulated desktop, each beside its floor in the same run.
// ./kestavo bench runs it and makes docs/performance.md of its CSV output; the GPS
// refresh, whose rows are judged, is kestavo_judged's (bench/judged.cpp).
//
// Counters: `allocs` are operator new calls per iteration in steady state; `calls`
// are the platform calls of one step as the simulated desktop records them
// (KESTAVO_BENCH_SHOW_CALLS=1 prints them).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "bench/alloc_count.h"
#include "bench/scenes.h"
#include "core/log.h"
#include "earth/ui_actions.h"
#include "kml/template.h"
#include "platform/files.h"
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

// ---- 4. A UI action against its window calls and its log line ----

// The window manager, keeping every call made through it so that the same calls can
// be made again, straight to the window manager below.
class RecordingWindows final : public WindowManager {
 public:
  explicit RecordingWindows(WindowManager& inner) : inner_(inner) {}
  using Replay = std::function<void(WindowManager&)>;
  const std::vector<Replay>& calls() const { return calls_; }

  Hwnd find_window(const std::optional<std::string>& c,
                   const std::optional<std::string>& t) override {
    calls_.push_back([=](WindowManager& w) { w.find_window(c, t); });
    return inner_.find_window(c, t);
  }
  Hwnd find_window_ex(Hwnd p, Hwnd a, const std::string& c, const std::string& t) override {
    calls_.push_back([=](WindowManager& w) { w.find_window_ex(p, a, c, t); });
    return inner_.find_window_ex(p, a, c, t);
  }
  bool is_window(Hwnd h) override {
    calls_.push_back([=](WindowManager& w) { w.is_window(h); });
    return inner_.is_window(h);
  }
  bool get_window_rect(Hwnd h, Rect& r) override {
    calls_.push_back([=](WindowManager& w) { Rect out; w.get_window_rect(h, out); });
    return inner_.get_window_rect(h, r);
  }
  Hwnd set_parent(Hwnd c, Hwnd p) override {
    calls_.push_back([=](WindowManager& w) { w.set_parent(c, p); });
    return inner_.set_parent(c, p);
  }
  bool set_window_pos(Hwnd h, Hwnd a, int x, int y, int cx, int cy, std::uint32_t f) override {
    calls_.push_back([=](WindowManager& w) { w.set_window_pos(h, a, x, y, cx, cy, f); });
    return inner_.set_window_pos(h, a, x, y, cx, cy, f);
  }
  bool show_window(Hwnd h, int c) override {
    calls_.push_back([=](WindowManager& w) { w.show_window(h, c); });
    return inner_.show_window(h, c);
  }
  std::int32_t get_window_long(Hwnd h, int i) override {
    calls_.push_back([=](WindowManager& w) { w.get_window_long(h, i); });
    return inner_.get_window_long(h, i);
  }
  std::int32_t set_window_long(Hwnd h, int i, std::int32_t v) override {
    calls_.push_back([=](WindowManager& w) { w.set_window_long(h, i, v); });
    return inner_.set_window_long(h, i, v);
  }
  std::optional<std::intptr_t> send_message_timeout(Hwnd h, std::uint32_t m, std::uintptr_t wp,
                                                    std::intptr_t lp, std::uint32_t t) override {
    calls_.push_back([=](WindowManager& w) { w.send_message_timeout(h, m, wp, lp, t); });
    return inner_.send_message_timeout(h, m, wp, lp, t);
  }
  bool post_message(Hwnd h, std::uint32_t m, std::uintptr_t wp, std::intptr_t lp) override {
    calls_.push_back([=](WindowManager& w) { w.post_message(h, m, wp, lp); });
    return inner_.post_message(h, m, wp, lp);
  }
  void keybd_event(std::uint8_t k, std::uint8_t s, std::uint32_t f, std::uintptr_t e) override {
    calls_.push_back([=](WindowManager& w) { w.keybd_event(k, s, f, e); });
    inner_.keybd_event(k, s, f, e);
  }
  bool set_foreground_window(Hwnd h) override {
    calls_.push_back([=](WindowManager& w) { w.set_foreground_window(h); });
    return inner_.set_foreground_window(h);
  }

 private:
  WindowManager& inner_;
  std::vector<Replay> calls_;
};

// Keeps the log file short, as a car PC's would be: it grows by a line per action.
void TrimLog(Scene& scene, std::int64_t& n) {
  if (++n % 4096 == 0) scene.desktop().files().remove(kLogPath);
}

void BM_UiAction(benchmark::State& state) {
  Scene scene(DataDir(), Stage::kRunning);
  CountCalls(
      state, "UI action", scene,
      [&] { earth::PerformEarthAction(scene.ctx(), earth::EarthAction::FlyToTab); },
      sim::Area::kWindows);
  std::int64_t n = 0;
  Measure(state, [&] {
    earth::PerformEarthAction(scene.ctx(), earth::EarthAction::FlyToTab);
    TrimLog(scene, n);
  });
}
BENCHMARK(BM_UiAction);

// The action's own window calls, made again straight to the (simulated) window
// manager, and its log line appended to the same file the plainest way: open for
// appending, write, close.
void BM_UiActionFloor(benchmark::State& state) {
  Scene scene(DataDir(), Stage::kRunning);
  const Platform& p = scene.ctx().platform;
  RecordingWindows recording(p.windows);
  Platform recorded = WithPart(p, recording);
  Context ctx{recorded, scene.ctx().state, scene.ctx().form};
  scene.desktop().files().remove(kLogPath);
  earth::PerformEarthAction(ctx, earth::EarthAction::FlyToTab);
  const std::string line = scene.desktop().files().contents(kLogPath).value();
  const std::string log = scene.desktop().files().host_path(kLogPath).string();
  std::int64_t n = 0;
  Measure(state, [&] {
    for (const RecordingWindows::Replay& call : recording.calls()) call(p.windows);
    const int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
    if (fd < 0 || ::write(fd, line.data(), line.size()) != static_cast<ssize_t>(line.size()) ||
        ::close(fd) != 0) {
      state.SkipWithError("the bare append failed");
    }
    TrimLog(scene, n);
  });
  state.counters["calls"] = static_cast<double>(recording.calls().size());
}
BENCHMARK(BM_UiActionFloor);

// Run last: Google Benchmark's CSV takes its columns from the first benchmark's
// counters, and the fills have no `calls`.
BENCHMARK(BM_Fill)->Arg(1 << 10)->Arg(10 << 10)->Arg(100 << 10);
BENCHMARK(BM_FillInTurn)->Arg(1 << 10)->Arg(10 << 10)->Arg(100 << 10);

}  // namespace
}  // namespace kestavo::bench

BENCHMARK_MAIN();
