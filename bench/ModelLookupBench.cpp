// Registration and lookup by persistent id in a model: N objects are registered, then each is found by
// its persistent id, for N = 1,000 and 100,000. The counter "per_object" is the time per object
// (registration plus lookup); it stays flat as N grows when both are constant-time. The baseline in the
// same run is the list-order scan (the first entry with that id), which grows with N per lookup; it is
// run at sizes where its quadratic total still finishes. Model teardown is not timed.
// BM_LookupCreationOrder/N and BM_LookupRandomOrder/N time the lookups alone in a model of N objects
// built once: every id in creation order, and the same ids shuffled (what an arbitrary reference
// pattern, e.g. a scene file's, asks for); N = 1,000, 100,000 and 1,000,000. The ratio random /
// creation order shows what the index costs when lookups do not follow creation.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <memory>
#include <numeric>
#include <random>
#include <vector>

#include "BenchRatio.h"
#include "core/KxModel.h"
#include "core/KxNamedObject.h"
#include "host/ReferenceHolder.h"

namespace {

class BenchObject : public KxNamedObject {
 public:
  explicit BenchObject(KxModel* model) : KxNamedObject(model, Kx::KxNamedObjectType) {}
  BenchObject(const BenchObject& other) : KxNamedObject(other) {}
  KxRuntimeTypeable* Copy() const override { return new BenchObject(*this); }
};

// The scan the index replaces: the first non-null list entry with the id, in list order.
KxObject* ScanForPersistentId(KxModel& model, unsigned long id) {
  for (int i = 0; i < model.ObjectListCount(); ++i) {
    auto* object = dynamic_cast<KxObject*>(model.ObjectListEntry(i));
    if (object != nullptr && object->PersistentId() == id) return object;
  }
  return nullptr;
}

template <bool kIndexed>
void RegisterAndLookUp(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    auto* holder = new ReferenceHolder();
    auto* model = new KxModel();
    holder->Add(model);
    state.ResumeTiming();

    for (int i = 0; i < n; ++i) benchmark::DoNotOptimize(new BenchObject(model));
    int found = 0;
    for (unsigned long id = 1; id <= static_cast<unsigned long>(n); ++id) {
      KxObject* object = kIndexed ? model->GetObject(id) : ScanForPersistentId(*model, id);
      found += object != nullptr;
    }
    if (found != n) state.SkipWithError("an object was not found");

    state.PauseTiming();
    delete holder;  // releases the model, which kills its objects
    state.ResumeTiming();
  }
  state.counters["per_object"] = benchmark::Counter(
      static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_IndexedLookup(benchmark::State& state) { RegisterAndLookUp<true>(state); }
void BM_ScanLookupBaseline(benchmark::State& state) { RegisterAndLookUp<false>(state); }

// A model of n objects kept for the lookup-only benchmarks, with its ids in creation and shuffled order.
struct LookupModel {
  std::unique_ptr<ReferenceHolder> holder = std::make_unique<ReferenceHolder>();
  KxModel* model = new KxModel();
  std::vector<unsigned long> ordered, shuffled;
  explicit LookupModel(int n) {
    holder->Add(model);
    for (int i = 0; i < n; ++i) ordered.push_back((new BenchObject(model))->PersistentId());
    shuffled = ordered;
    std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(3));
  }
};

LookupModel& ModelOf(int n) {
  static std::map<int, std::unique_ptr<LookupModel>> models;
  auto& m = models[n];
  if (!m) m = std::make_unique<LookupModel>(n);
  return *m;
}

void LookUp(benchmark::State& state, bool random) {
  LookupModel& m = ModelOf(static_cast<int>(state.range(0)));
  const std::vector<unsigned long>& ids = random ? m.shuffled : m.ordered;
  for (auto _ : state) {
    int found = 0;
    for (unsigned long id : ids) found += m.model->GetObject(id) != nullptr;
    if (found != static_cast<int>(ids.size())) state.SkipWithError("an object was not found");
  }
  state.counters["per_lookup"] =
      benchmark::Counter(static_cast<double>(ids.size()),
                         benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_LookupCreationOrder(benchmark::State& state) { LookUp(state, false); }
void BM_LookupRandomOrder(benchmark::State& state) { LookUp(state, true); }

const bool kRatios =
    kxbench::AddRatio("indexed / scan, register and look up", "BM_IndexedLookup", "BM_ScanLookupBaseline") &&
    kxbench::AddRatio("lookups in random / creation order", "BM_LookupRandomOrder", "BM_LookupCreationOrder");

}  // namespace

BENCHMARK(BM_IndexedLookup)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScanLookupBaseline)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LookupCreationOrder)->Arg(1000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LookupRandomOrder)->Arg(1000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

KX_BENCH_MAIN()
