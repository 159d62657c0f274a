// A judged row's two sides, the subject and its floor, timed in alternating blocks in
// one process, so that a noisy stretch of a shared machine falls on both. A block is
// made of rounds of short slices, the subject, the floor, the floor again and the
// subject again (a drift within a round cancels), and gives one ratio per measure: the
// subject's sum over the floor's. The row's ratio is the median of the blocks'
// ratios, shown with their spread (min–max); its verdict is "met" when the whole
// spread is within the target, "missed" when all of it is beyond, and "unclear" when
// the spread straddles the target.
//
// A probe reads the measures (wall time, CPU times) as a fixed number of counters in
// nanoseconds; both sides are read the same way, before and after every slice.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdio>
#include <vector>

namespace kestavo::bench {

// The judged rows' blocks: 11, in slices of about 2 ms of wall time. A block lasts
// about 0.8 s natively; under Wine, where every file call waits for the wineserver to
// be scheduled, 1.5 s.
inline constexpr int kJudgedBlocks = 11;
inline constexpr double kJudgedBlockNs = 800e6;
inline constexpr double kJudgedWineBlockNs = 1500e6;
inline constexpr double kJudgedSliceNs = 2e6;

template <std::size_t N>
struct BlockResult {
  // Per measure: the median cost of one run of each side, and the blocks' ratios.
  std::array<double, N> subject_ns{};
  std::array<double, N> floor_ns{};
  std::array<std::vector<double>, N> ratios;
};

inline double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const std::size_t mid = values.size() / 2;
  return values.size() % 2 == 1 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

// `blocks` blocks of `rounds` rounds, each side run `runs` times per slice. Probe:
// `static constexpr std::size_t kMeasures`, `void read(std::array<double, kMeasures>&)`.
template <typename Probe, typename Subject, typename Floor>
BlockResult<Probe::kMeasures> TimeInBlocks(Probe& probe, int blocks, long rounds, long runs,
                                           Subject&& subject, Floor&& floor) {
  constexpr std::size_t kN = Probe::kMeasures;
  using Counters = std::array<double, kN>;
  // Adds the counters' growth over a slice of `step` to `sum`.
  auto slice = [&](auto& step, Counters& sum) {
    Counters before, after;
    probe.read(before);
    for (long i = 0; i < runs; ++i) step();
    probe.read(after);
    for (std::size_t m = 0; m < kN; ++m) sum[m] += after[m] - before[m];
  };
  for (long i = 0; i < runs; ++i) {  // warm: buffers, caches, the file's blocks
    subject();
    floor();
  }
  BlockResult<kN> result;
  std::array<std::vector<double>, kN> subject_costs, floor_costs;
  const double per_block = static_cast<double>(2 * rounds * runs);
  for (int block = 0; block < blocks; ++block) {
    Counters s{}, f{};
    for (long round = 0; round < rounds; ++round) {
      slice(subject, s);
      slice(floor, f);
      slice(floor, f);
      slice(subject, s);
    }
    for (std::size_t m = 0; m < kN; ++m) {
      subject_costs[m].push_back(s[m] / per_block);
      floor_costs[m].push_back(f[m] / per_block);
      result.ratios[m].push_back(f[m] > 0 ? s[m] / f[m] : 0);
    }
  }
  for (std::size_t m = 0; m < kN; ++m) {
    result.subject_ns[m] = Median(subject_costs[m]);
    result.floor_ns[m] = Median(floor_costs[m]);
  }
  return result;
}

// TimeInBlocks with the judged rows' sizes: the runs per slice and the rounds per
// block of about `block_ns` from a few runs of each side, by the measure `m` (wall
// time).
template <typename Probe, typename Subject, typename Floor>
BlockResult<Probe::kMeasures> TimeJudged(Probe& probe, std::size_t m, double block_ns,
                                         Subject&& subject, Floor&& floor) {
  constexpr int kTrial = 8;
  std::array<double, Probe::kMeasures> before, after;
  probe.read(before);
  for (int i = 0; i < kTrial; ++i) {
    subject();
    floor();
  }
  probe.read(after);
  const double per_run = (after[m] - before[m]) / (2 * kTrial);
  constexpr long kMost = 100000;
  const long runs =
      per_run > 0 ? std::clamp(static_cast<long>(kJudgedSliceNs / per_run), 1L, kMost) : 1;
  const double slice_ns = per_run > 0 ? per_run * static_cast<double>(runs) : kJudgedSliceNs;
  const long rounds = std::clamp(static_cast<long>(block_ns / (4 * slice_ns)), 1L, kMost);
  return TimeInBlocks(probe, kJudgedBlocks, rounds, runs, subject, floor);
}

// "name.measure.subject_ns", ".floor_ns", ".ratio", ".ratio_min", ".ratio_max" and
// ".blocks" lines of every measure.
template <std::size_t N>
void PrintBlocks(const char* name, const std::array<const char*, N>& measures,
                 const BlockResult<N>& result) {
  for (std::size_t m = 0; m < N; ++m) {
    const std::vector<double>& r = result.ratios[m];
    if (r.empty()) continue;
    const auto [low, high] = std::minmax_element(r.begin(), r.end());
    std::printf("%s.%s.subject_ns %.1f\n%s.%s.floor_ns %.1f\n", name, measures[m],
                result.subject_ns[m], name, measures[m], result.floor_ns[m]);
    std::printf("%s.%s.ratio %.4f\n%s.%s.ratio_min %.4f\n%s.%s.ratio_max %.4f\n", name,
                measures[m], Median(r), name, measures[m], *low, name, measures[m], *high);
    std::printf("%s.%s.blocks %zu\n", name, measures[m], r.size());
  }
  std::fflush(stdout);
}

}  // namespace kestavo::bench
