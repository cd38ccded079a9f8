// Ratios of a benchmark against its baseline in the same run: a program declares pairs (ours,
// baseline) by benchmark function name; after the run, for every argument list both were run with, it
// prints ours / baseline of the real time per iteration, taken from the medians when the run has
// repetitions (--benchmark_repetitions=N), else from the single runs. A ratio below 1 means ours is
// faster. Programs that use it end with KX_BENCH_MAIN() instead of linking Google Benchmark's main.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace kxbench {

struct RatioPair {
  std::string label;
  std::string ours;
  std::string baseline;
};

inline std::vector<RatioPair>& Pairs() {
  static std::vector<RatioPair> pairs;
  return pairs;
}

// Registers a pair at static initialisation: `static const bool x = kxbench::AddRatio(...);`.
inline bool AddRatio(const std::string& label, const std::string& ours, const std::string& baseline) {
  Pairs().push_back({label, ours, baseline});
  return true;
}

// Console output as usual, and the real time per iteration (seconds) of every benchmark by function
// name and arguments.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.error_occurred) continue;
      const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
      if (run.run_type == Run::RT_Aggregate && !median) continue;
      const std::string key = run.run_name.function_name + "|" + run.run_name.args;
      const double seconds = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
      Entry& e = m_times[key];
      if (median) {
        e.median = seconds;
        e.hasMedian = true;
      } else if (!e.hasSingle) {
        e.single = seconds;
        e.hasSingle = true;
      }
    }
  }

  void PrintRatios() const {
    if (Pairs().empty()) return;
    std::printf("\nRatios, ours / baseline of the real time per iteration (%s):\n",
                AnyMedian() ? "medians of the repetitions" : "single runs");
    for (const RatioPair& pair : Pairs()) {
      std::vector<std::pair<std::string, double>> rows;  // args, ratio
      for (const auto& [key, ours] : m_times) {
        const size_t bar = key.find('|');
        if (key.substr(0, bar) != pair.ours) continue;
        const std::string args = key.substr(bar + 1);
        auto base = m_times.find(pair.baseline + "|" + args);
        if (base == m_times.end() || !(base->second.Time() > 0.0)) continue;
        rows.emplace_back(args, ours.Time() / base->second.Time());
      }
      // Numeric arguments in numeric order.
      std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) {
        return a.first.size() != b.first.size() ? a.first.size() < b.first.size() : a.first < b.first;
      });
      for (const auto& [args, ratio] : rows)
        std::printf("  %-62s %-8s %9.4g\n", pair.label.c_str(), args.empty() ? "-" : args.c_str(), ratio);
    }
  }

 private:
  struct Entry {
    double single = 0.0, median = 0.0;
    bool hasSingle = false, hasMedian = false;
    double Time() const { return hasMedian ? median : single; }
  };
  bool AnyMedian() const {
    for (const auto& entry : m_times)
      if (entry.second.hasMedian) return true;
    return false;
  }
  std::map<std::string, Entry> m_times;
};

inline int RunWithRatios(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatios();
  benchmark::Shutdown();
  return 0;
}

}  // namespace kxbench

#define KX_BENCH_MAIN() \
  int main(int argc, char** argv) { return kxbench::RunWithRatios(argc, argv); }
