// Deleting every object of a model of N objects, for N = 1,000, 10,000 and 100,000, timed interleaved
// against a baseline (BenchRatio.h):
// - ours: one by one through KxModel::DeleteObject(obj, nullptr), or as one set through
//   KxModel::DeleteObject(t, set);
// - baseline: the model's own teardown (its destructor kills every object in list order, no lookup at
//   all), the cheapest way the same objects leave.
// Both sides start from a model built the same way (not timed) and end with no object left: the
// deleting side checks the model's list holds no object before the model goes. The ratio stays flat as N
// grows when a deletion costs the same at any model size; "per_object_us" is ours per deleted object.
#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#include "BenchRatio.h"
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

// Seconds that reps deletions of every object of a new model of n objects took, the way given; false
// in ok when objects were left behind.
double DeleteAll(Way way, int n, int reps, bool& ok) {
  double total = 0.0;
  for (int r = 0; r < reps; ++r) {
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
    const auto start = std::chrono::steady_clock::now();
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
    total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (holder != nullptr) {
      for (int i = 0; i < model->ObjectListCount(); ++i) ok = ok && model->ObjectListEntry(i) == nullptr;
      delete holder;
    }
  }
  return total;
}

void Delete(benchmark::State& state, Way way, const char* label) {
  const int n = static_cast<int>(state.range(0));
  bool ok = true;
  kxbench::Interleave(
      state, label, n, [&](int reps) { return DeleteAll(way, n, reps, ok); },
      [&](int reps) { return DeleteAll(Way::kTeardownBaseline, n, reps, ok); });
  if (!ok) state.SkipWithError("objects were left in the model");
  state.counters["per_object_us"] = state.counters["ours_us"] / n;
}

void BM_DeleteOneByOne(benchmark::State& state) {
  Delete(state, Way::kOneByOne, "delete every object one by one / model teardown");
}
void BM_DeleteAsSet(benchmark::State& state) {
  Delete(state, Way::kAsSet, "delete every object as one set / model teardown");
}

void Sizes(benchmark::internal::Benchmark* b) {
  b->Arg(1000)->Arg(10000)->Arg(100000)->Apply(kxbench::Rounds)->Iterations(7)->Unit(benchmark::kMillisecond);
}

}  // namespace

BENCHMARK(BM_DeleteOneByOne)->Apply(Sizes);
BENCHMARK(BM_DeleteAsSet)->Apply(Sizes);

KX_BENCH_MAIN();
