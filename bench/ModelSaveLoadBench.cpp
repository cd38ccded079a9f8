// Saving and loading a whole model through a scene file in memory, at three sizes each:
// - BM_CVCurveModelSaveLoad: N free CV curves of degree 3 with their four light vertices and their
//   transforms (six objects per curve, every vertex served by the master control), N = 1,000, 10,000
//   and 100,000;
// - BM_ModelSaveLoad: N parameters (KxReal), the same three sizes.
// "per_object" is the time of one save and one load per curve (or parameter); it stays flat as N grows
// when both are linear. "save_per_object" and "load_per_object" split it (the load includes freeing
// the loaded graph's predecessor, outside the timing). "bytes_per_object" is the file size per curve.
// The baseline in the same run is the host's own scene save and load of N host objects alone: a master
// point controller holding N Point3 controllers, the container's cost without the library's chunks.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

#include "core/KxModel.h"
#include "curves/KxWholeCVCurve.h"
#include "host/Control.h"
#include "host/ReferenceHolder.h"
#include "host/SceneFile.h"
#include "kernel/ZqCVCurve.h"
#include "params/KxReal.h"

namespace {

enum class Side { kCVCurves, kParameters, kHostBaseline };

// A cubic of four vertices, moved along x so no two curves are alike.
ZqCVCurve Cubic(int i) {
  const double x = 0.01 * i;
  const ZqControlVertex cvs[4] = {{x, 0, 0, 1}, {x + 1, 2, 0, 1}, {x + 3, 2, 1, 1}, {x + 4, 0, 0, 1}};
  const double knots[8] = {0, 0, 0, 0, 1, 1, 1, 1};
  return ZqCVCurve(3, 4, cvs, 8, knots, false);
}

ReferenceTarget* Build(Side side, int n) {
  switch (side) {
    case Side::kCVCurves: {
      auto* model = new KxModel();
      for (int i = 0; i < n; ++i) new KxWholeCVCurve(model, Cubic(i));
      return model;
    }
    case Side::kParameters: {
      auto* model = new KxModel();
      for (int i = 0; i < n; ++i) new KxReal(model, L"Offset", 0.5 * i, 1);
      return model;
    }
    case Side::kHostBaseline:
      break;
  }
  Control* master = NewDefaultMasterPointController();
  master->ResizeSubControllers(n, 0);
  for (int i = 0; i < n; ++i) master->PlaceSubController(i, NewDefaultPoint3Controller());
  return master;
}

double Seconds(std::chrono::steady_clock::time_point from) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
}

void SaveAndLoad(benchmark::State& state, Side side) {
  const int n = static_cast<int>(state.range(0));
  ReferenceHolder holder;
  holder.Add(Build(side, n));
  std::vector<uint8_t> bytes;
  double saving = 0;
  double loading = 0;
  for (auto _ : state) {
    std::string error;
    auto start = std::chrono::steady_clock::now();
    if (!SceneFile::Save(holder.Get(0), bytes, {}, &error)) state.SkipWithError(error.c_str());
    saving += Seconds(start);
    start = std::chrono::steady_clock::now();
    ReferenceTarget* loaded = SceneFile::Load(bytes, &error);
    loading += Seconds(start);
    if (loaded == nullptr) {
      state.SkipWithError(error.c_str());
      break;
    }
    state.PauseTiming();
    const int slot = holder.Add(loaded);
    holder.Release(slot);  // frees the loaded graph
    state.ResumeTiming();
  }
  const double runs = static_cast<double>(state.iterations()) * n;
  state.counters["per_object"] = benchmark::Counter(
      static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["save_per_object"] = saving / runs;
  state.counters["load_per_object"] = loading / runs;
  state.counters["bytes_per_object"] = static_cast<double>(bytes.size()) / n;
}

void BM_CVCurveModelSaveLoad(benchmark::State& state) { SaveAndLoad(state, Side::kCVCurves); }
void BM_ModelSaveLoad(benchmark::State& state) { SaveAndLoad(state, Side::kParameters); }
void BM_HostSceneBaseline(benchmark::State& state) { SaveAndLoad(state, Side::kHostBaseline); }

}  // namespace

BENCHMARK(BM_CVCurveModelSaveLoad)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ModelSaveLoad)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HostSceneBaseline)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
