// Registration and lookup by persistent id in a model, each ratio timed interleaved (BenchRatio.h).
// BM_IndexedVsScan/N: N objects registered in a fresh model, then each found by its persistent id
// through the model's index, against the same with the list-order scan the index replaces (the first
// entry with that id), N = 1,000, 3,000 and 10,000 (the scan's quadratic total limits the sizes). Both
// sides must find every object. "per_object_us" is ours per object; it stays flat as N grows when
// registration and lookup are constant-time. Model teardown is not timed.
// BM_RandomVsCreationOrder/N: the lookups alone in a model of N objects built once, the ids shuffled
// (what an arbitrary reference pattern, e.g. a scene file's, asks for) against the same ids in creation
// order; N = 1,000, 100,000 and 1,000,000. Both sides find all N. The ratio shows what the index costs
// when lookups do not follow creation.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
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

// One pass: n objects registered in a fresh model, then each found by its persistent id; the seconds of
// that alone (the model's teardown is not timed).
template <bool kIndexed>
double RegisterAndLookUp(int n, bool& allFound) {
  auto* holder = new ReferenceHolder();
  auto* model = new KxModel();
  holder->Add(model);
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < n; ++i) benchmark::DoNotOptimize(new BenchObject(model));
  int found = 0;
  for (unsigned long id = 1; id <= static_cast<unsigned long>(n); ++id) {
    KxObject* object = kIndexed ? model->GetObject(id) : ScanForPersistentId(*model, id);
    found += object != nullptr;
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  allFound = allFound && found == n;
  delete holder;  // releases the model, which kills its objects
  return seconds;
}

void BM_IndexedVsScan(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  bool allFound = true;
  kxbench::Interleave(
      state, "indexed / scan, register and look up", n,
      [&](int reps) {
        double s = 0.0;
        for (int k = 0; k < reps; ++k) s += RegisterAndLookUp<true>(n, allFound);
        return s;
      },
      [&](int reps) {
        double s = 0.0;
        for (int k = 0; k < reps; ++k) s += RegisterAndLookUp<false>(n, allFound);
        return s;
      });
  if (!allFound) state.SkipWithError("an object was not found");
  state.counters["per_object_us"] = state.counters["ours_us"] / n;
}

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

int LookUpAll(KxModel& model, const std::vector<unsigned long>& ids) {
  int found = 0;
  for (unsigned long id : ids) found += model.GetObject(id) != nullptr;
  return found;
}

void BM_RandomVsCreationOrder(benchmark::State& state) {
  LookupModel& m = ModelOf(static_cast<int>(state.range(0)));
  const int n = static_cast<int>(m.ordered.size());
  if (LookUpAll(*m.model, m.shuffled) != n || LookUpAll(*m.model, m.ordered) != n)
    state.SkipWithError("an object was not found");
  kxbench::Interleave(
      state, "lookups in random / creation order", n,
      [&] { benchmark::DoNotOptimize(LookUpAll(*m.model, m.shuffled)); },
      [&] { benchmark::DoNotOptimize(LookUpAll(*m.model, m.ordered)); });
  state.counters["per_lookup_ns"] = state.counters["ours_us"] * 1e3 / n;
}

BENCHMARK(BM_IndexedVsScan)->Arg(1000)->Arg(3000)->Arg(10000)->Apply(kxbench::Rounds);
BENCHMARK(BM_RandomVsCreationOrder)->Arg(1000)->Arg(100000)->Arg(1000000)->Apply(kxbench::Rounds);

}  // namespace

KX_BENCH_MAIN()
