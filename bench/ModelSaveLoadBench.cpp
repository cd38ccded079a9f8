// Saving and loading a whole model of N parameters (KxReal) through a scene file in memory, for
// N = 1,000, 10,000 and 100,000. The counter "per_object" is the time per object; it stays flat as N
// grows when save and load are linear. "bytes_per_object" is the file size per object. The baseline in
// the same run is the host's own scene save and load of N host objects alone: a master point
// controller holding N Point3 controllers, the container's cost without the library's chunks.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "core/KxModel.h"
#include "host/Control.h"
#include "host/ReferenceHolder.h"
#include "host/SceneFile.h"
#include "params/KxReal.h"

namespace {

enum class Side { kModel, kHostBaseline };

ReferenceTarget* Build(Side side, int n) {
  if (side == Side::kModel) {
    auto* model = new KxModel();
    for (int i = 0; i < n; ++i) new KxReal(model, L"Offset", 0.5 * i, 1);
    return model;
  }
  Control* master = NewDefaultMasterPointController();
  master->ResizeSubControllers(n, 0);
  for (int i = 0; i < n; ++i) master->PlaceSubController(i, NewDefaultPoint3Controller());
  return master;
}

void SaveAndLoad(benchmark::State& state, Side side) {
  const int n = static_cast<int>(state.range(0));
  ReferenceHolder holder;
  holder.Add(Build(side, n));
  std::vector<uint8_t> bytes;
  for (auto _ : state) {
    std::string error;
    if (!SceneFile::Save(holder.Get(0), bytes, {}, &error)) state.SkipWithError(error.c_str());
    ReferenceTarget* loaded = SceneFile::Load(bytes, &error);
    if (loaded == nullptr) {
      state.SkipWithError(error.c_str());
      break;
    }
    state.PauseTiming();
    const int slot = holder.Add(loaded);
    holder.Release(slot);  // frees the loaded graph
    state.ResumeTiming();
  }
  state.counters["per_object"] = benchmark::Counter(
      static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["bytes_per_object"] = static_cast<double>(bytes.size()) / n;
}

void BM_ModelSaveLoad(benchmark::State& state) { SaveAndLoad(state, Side::kModel); }
void BM_HostSceneBaseline(benchmark::State& state) { SaveAndLoad(state, Side::kHostBaseline); }

}  // namespace

BENCHMARK(BM_ModelSaveLoad)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HostSceneBaseline)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
