// Deleting every object of a model of N objects, for N = 1,000, 10,000 and 100,000: one by one through
// KxModel::DeleteObject(obj, nullptr), and as one set through KxModel::DeleteObject(t, set). The counter
// "per_object" is the time per deleted object; it stays flat as N grows when a deletion costs the same
// at any model size. The baseline in the same run is the model's own teardown (its destructor kills
// every object in list order, no lookup at all), the cheapest way the same objects leave. Building the
// model is not timed.
#include <benchmark/benchmark.h>

#include <vector>

#include "core/KxModel.h"
#include "core/KxNamedObject.h"
#include "core/KxObjectIdSet.h"
#include "host/ReferenceHolder.h"

namespace {

class BenchObject : public KxNamedObject {
 public:
  explicit BenchObject(KxModel* model) : KxNamedObject(model, Kx::KxNamedObjectType) {}
  BenchObject(const BenchObject& other) : KxNamedObject(other) {}
  KxRuntimeTypeable* Copy() const override { return new BenchObject(*this); }
};

enum class Way { kOneByOne, kAsSet, kTeardownBaseline };

void DeleteAll(benchmark::State& state, Way way) {
  const int n = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    auto* holder = new ReferenceHolder();
    auto* model = new KxModel();
    holder->Add(model);
    std::vector<ReferenceTarget*> ids;
    ids.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) ids.push_back((new BenchObject(model))->ObjectId());
    KxObjectIdSet set;
    if (way == Way::kAsSet) {
      for (ReferenceTarget* id : ids) set.FAdd(id);  // distinct ids: no scan for duplicates
    }
    state.ResumeTiming();

    switch (way) {
      case Way::kOneByOne:
        for (ReferenceTarget* id : ids) model->DeleteObject(id, nullptr);
        break;
      case Way::kAsSet:
        model->DeleteObject(0, set);
        break;
      case Way::kTeardownBaseline:
        delete holder;  // releases the model, which kills its objects
        holder = nullptr;
        break;
    }

    state.PauseTiming();
    delete holder;
    state.ResumeTiming();
  }
  state.counters["per_object"] = benchmark::Counter(
      static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_DeleteOneByOne(benchmark::State& state) { DeleteAll(state, Way::kOneByOne); }
void BM_DeleteAsSet(benchmark::State& state) { DeleteAll(state, Way::kAsSet); }
void BM_TeardownBaseline(benchmark::State& state) { DeleteAll(state, Way::kTeardownBaseline); }

}  // namespace

BENCHMARK(BM_DeleteOneByOne)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DeleteAsSet)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TeardownBaseline)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
