// Registration and lookup by persistent id in a model: N objects are registered, then each is found by
// its persistent id, for N = 1,000 and 100,000. The counter "per_object" is the time per object
// (registration plus lookup); it stays flat as N grows when both are constant-time. The baseline in the
// same run is the list-order scan (the first entry with that id), which grows with N per lookup; it is
// run at sizes where its quadratic total still finishes. Model teardown is not timed.
#include <benchmark/benchmark.h>

#include <vector>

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

}  // namespace

BENCHMARK(BM_IndexedLookup)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScanLookupBaseline)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
