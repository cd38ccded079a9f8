// Ratios of a benchmark against its baseline, timed interleaved in one benchmark: every iteration of
// the benchmark is one round that runs both sides on the same inputs, one after the other, the side
// that goes first alternating from round to round, each side repeated enough to take about 2 ms. A
// round gives each side's time per call and their ratio; the benchmark reports the medians over the
// rounds (counters "ours_us", "base_us" and "ratio", ours / baseline: below 1 means ours is faster), so
// a load that comes and goes on the machine hits both sides alike. Its own time is ours per call.
//
// Use: register with ->Apply(kxbench::Rounds) (kRounds rounds; ->Iterations(n) after it for another
// count) and call kxbench::Interleave(state, label, size, ours,
// baseline) in the benchmark instead of the usual loop; label says what the ratio compares, size is the
// row's argument in the table. A side is a callable run once per call, or, for sides that
// time themselves (to leave out per-call setup), one that takes a repetition count and answers the
// seconds those repetitions took. Programs end with KX_BENCH_MAIN(), which prints the table of every
// ratio after the run.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace kxbench {

constexpr int kRounds = 15;
constexpr double kRoundSideSeconds = 2e-3;

struct RatioRow {
  std::string label;
  long long size = 0;
  double ours = 0.0, base = 0.0, ratio = 0.0;  // seconds per call, medians
  int rounds = 0;
};

inline std::vector<RatioRow>& Rows() {
  static std::vector<RatioRow> rows;
  return rows;
}

// Lines printed after the table (a benchmark's facts beside its ratio, such as measured accuracies).
inline std::vector<std::string>& Notes() {
  static std::vector<std::string> notes;
  return notes;
}

inline void Note(const std::string& line) { Notes().push_back(line); }

inline void Rounds(benchmark::internal::Benchmark* b) {
  b->Iterations(kRounds)->UseManualTime()->Unit(benchmark::kMicrosecond);
}

inline double Median(std::vector<double> v) {
  if (v.empty()) return 0.0;
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

namespace detail {

inline double Now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// A side as "seconds for reps calls".
template <class Side>
double RunReps(Side& side, int reps) {
  if constexpr (std::is_invocable_r_v<double, Side&, int>) {
    return side(reps);
  } else {
    const double start = Now();
    for (int k = 0; k < reps; ++k) side();
    return Now() - start;
  }
}

inline int RepsFor(double secondsPerCall) {
  if (!(secondsPerCall > 0.0)) return 1000;
  return static_cast<int>(std::clamp(std::ceil(kRoundSideSeconds / secondsPerCall), 1.0, 1e6));
}

}  // namespace detail

// Times ours and baseline interleaved over the state's rounds (see the header).
template <class Ours, class Baseline>
void Interleave(benchmark::State& state, const std::string& label, long long size, Ours&& ours,
                Baseline&& baseline) {
  // One warm-up call each, which also sizes the repetitions.
  const int repsOurs = detail::RepsFor(detail::RunReps(ours, 1));
  const int repsBase = detail::RepsFor(detail::RunReps(baseline, 1));
  std::vector<double> tOurs, tBase, ratios;
  int round = 0;
  for (auto _ : state) {
    double a = 0.0, b = 0.0;
    if (round++ % 2 == 0) {
      a = detail::RunReps(ours, repsOurs) / repsOurs;
      b = detail::RunReps(baseline, repsBase) / repsBase;
    } else {
      b = detail::RunReps(baseline, repsBase) / repsBase;
      a = detail::RunReps(ours, repsOurs) / repsOurs;
    }
    state.SetIterationTime(a);
    tOurs.push_back(a);
    tBase.push_back(b);
    if (b > 0.0) ratios.push_back(a / b);
  }
  RatioRow row{label, size, Median(tOurs), Median(tBase), Median(ratios), static_cast<int>(ratios.size())};
  state.counters["ours_us"] = row.ours * 1e6;
  state.counters["base_us"] = row.base * 1e6;
  state.counters["ratio"] = row.ratio;
  Rows().push_back(std::move(row));
}

inline void PrintRatios() {
  if (Rows().empty()) return;
  std::printf("\nRatios, ours / baseline, medians over interleaved rounds:\n");
  std::printf("  %-66s %9s %12s %12s %8s %6s\n", "ours / baseline", "size", "ours us", "base us", "ratio",
              "rounds");
  for (const RatioRow& r : Rows())
    std::printf("  %-66s %9lld %12.4g %12.4g %8.4g %6d\n", r.label.c_str(), r.size, r.ours * 1e6,
                r.base * 1e6, r.ratio, r.rounds);
  for (const std::string& line : Notes()) std::printf("  %s\n", line.c_str());
}

inline int RunWithRatios(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  PrintRatios();
  benchmark::Shutdown();
  return 0;
}

}  // namespace kxbench

#define KX_BENCH_MAIN() \
  int main(int argc, char** argv) { return kxbench::RunWithRatios(argc, argv); }
