// Link bookkeeping of the host reference graph, each against a baseline timed interleaved with it
// (BenchRatio.h): a graph that keeps both sides of every link in plain vectors and scans them (the
// newest matching entry is erased), whose time per item grows with N. N = 1,000, 10,000 and 100,000.
// - Link then delete: a maker links N new targets through new slots, then deletes them in creation
//   order, in reverse or at random, each target freed with its last link; both sides end with no link
//   left (checked).
// - Notify: a target with N dependents notifies them once; both sides check every dependent was told
//   as often as the target notified.
// - Model teardown (no baseline): a model of N objects released.
// The ratio falls as N grows while ours stays constant per item ("per_item_us") and the scans do not.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "BenchRatio.h"
#include "core/KxModel.h"
#include "core/KxNamedObject.h"
#include "host/Reference.h"
#include "host/ReferenceHolder.h"

namespace {

enum Order { kCreation, kReverse, kRandom };

// The order in which the N slots are deleted.
std::vector<int> DeletionOrder(int n, Order order) {
  std::vector<int> slots(static_cast<size_t>(n));
  std::iota(slots.begin(), slots.end(), 0);
  if (order == kReverse) std::reverse(slots.begin(), slots.end());
  if (order == kRandom) std::shuffle(slots.begin(), slots.end(), std::mt19937(12345));
  return slots;
}

// A maker whose slot list grows with every new slot, as the model's does.
class ListMaker : public ReferenceTarget {
 public:
  int ReferenceSlotCount() override { return static_cast<int>(m_slots.size()); }
  ReferenceTarget* ReferenceSlotTarget(int i) override {
    return i >= 0 && i < ReferenceSlotCount() ? m_slots[static_cast<size_t>(i)] : nullptr;
  }
  void AssignReferenceSlot(int i, ReferenceTarget* target) override {
    if (i < 0) return;
    if (i >= ReferenceSlotCount()) m_slots.resize(static_cast<size_t>(i) + 1, nullptr);
    m_slots[static_cast<size_t>(i)] = target;
  }

 private:
  std::vector<ReferenceTarget*> m_slots;
};

// A dependent that counts the messages it gets and ends every branch.
class CountingMaker : public ReferenceMaker {
 public:
  explicit CountingMaker(ReferenceTarget* target) { ReplaceReference(0, target); }
  ~CountingMaker() override { DeleteAllRefsFromMe(); }
  int ReferenceSlotCount() override { return 1; }
  ReferenceTarget* ReferenceSlotTarget(int i) override { return i == 0 ? m_target : nullptr; }
  void AssignReferenceSlot(int i, ReferenceTarget* target) override {
    if (i == 0) m_target = target;
  }
  RefResult HandleReferenceMessage(Interval, ReferenceTarget*, ChangePart&, MessageCode) override {
    ++m_received;
    return HostResultStop;
  }
  long Received() const { return m_received; }

 private:
  ReferenceTarget* m_target = nullptr;
  long m_received = 0;
};

// The baseline: both sides of every link in plain vectors, found by scanning.
struct ScanNode {
  std::vector<ScanNode*> slots;
  std::vector<ScanNode*> links;       // maker side, one entry per link
  std::vector<ScanNode*> dependents;  // target side, one entry per link
  long received = 0;
};

void ScanAddLink(ScanNode* maker, ScanNode* target) {
  maker->links.push_back(target);
  target->dependents.push_back(maker);
}

// Erases the newest entry equal to value; false when none.
bool EraseNewest(std::vector<ScanNode*>& list, const ScanNode* value) {
  auto it = std::find(list.rbegin(), list.rend(), value);
  if (it == list.rend()) return false;
  list.erase(std::next(it).base());
  return true;
}

void ScanDeleteSlot(ScanNode* maker, int i) {
  ScanNode* old = maker->slots[static_cast<size_t>(i)];
  maker->slots[static_cast<size_t>(i)] = nullptr;
  if (!old || !EraseNewest(maker->links, old)) return;
  EraseNewest(old->dependents, maker);
  if (old->dependents.empty()) delete old;
}

const char* OrderName(Order order) {
  return order == kCreation ? "in creation order" : order == kReverse ? "in reverse" : "at random";
}

template <Order kOrder>
void BM_LinkThenDelete(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const std::vector<int> order = DeletionOrder(n, kOrder);
  bool ok = true;
  kxbench::Interleave(
      state, std::string("link N targets, delete ") + OrderName(kOrder) + ": links / scanned vectors", n,
      [&] {
        auto* maker = new ListMaker();
        for (int i = 0; i < n; ++i) maker->ReplaceReference(i, new ReferenceTarget());
        for (int i : order) maker->DeleteReference(i);
        ok = ok && maker->LinkCount() == 0;
        delete maker;
      },
      [&] {
        auto* maker = new ScanNode();
        for (int i = 0; i < n; ++i) {
          auto* target = new ScanNode();
          maker->slots.push_back(target);
          ScanAddLink(maker, target);
        }
        for (int i : order) ScanDeleteSlot(maker, i);
        ok = ok && maker->links.empty();
        delete maker;
      });
  if (!ok) state.SkipWithError("links left");
  state.counters["per_item_us"] = state.counters["ours_us"] / n;
}

void BM_NotifyDependents(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  auto* keeper = new ReferenceHolder();
  auto* target = new ReferenceTarget();
  keeper->Add(target);
  std::vector<CountingMaker*> dependents;
  for (int i = 0; i < n; ++i) dependents.push_back(new CountingMaker(target));
  // The former notification: distinct dependents in first-link order, each checked to be still linked
  // by a scan of the dependent list before it is told.
  ScanNode scanTarget;
  std::vector<ScanNode> scanDependents(static_cast<size_t>(n));
  for (ScanNode& m : scanDependents) ScanAddLink(&m, &scanTarget);
  long ours = 0, theirs = 0;
  kxbench::Interleave(
      state, "notify N dependents: links / scanned vectors", n,
      [&] {
        target->NotifyDependents(InfiniteTimeInterval, 0, HostChangeMessage);
        ++ours;
      },
      [&] {
        std::vector<ScanNode*> snapshot = scanTarget.dependents;
        for (ScanNode* m : snapshot) {
          if (std::find(scanTarget.dependents.begin(), scanTarget.dependents.end(), m) ==
              scanTarget.dependents.end())
            continue;
          ++m->received;
        }
        benchmark::ClobberMemory();
        ++theirs;
      });
  if (dependents.back()->Received() != ours || scanDependents.back().received != theirs)
    state.SkipWithError("a dependent was not told");
  for (CountingMaker* m : dependents) delete m;
  delete keeper;
  state.counters["per_item_us"] = state.counters["ours_us"] / n;
}

class BenchObject : public KxNamedObject {
 public:
  explicit BenchObject(KxModel* model) : KxNamedObject(model, Kx::KxNamedObjectType) {}
  BenchObject(const BenchObject& other) : KxNamedObject(other) {}
  KxRuntimeTypeable* Copy() const override { return new BenchObject(*this); }
};

// Releasing a model of N objects (each object is killed and dropped from the model's slots).
void BM_ModelTeardown(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    auto* holder = new ReferenceHolder();
    auto* model = new KxModel();
    holder->Add(model);
    for (int i = 0; i < n; ++i) benchmark::DoNotOptimize(new BenchObject(model));
    state.ResumeTiming();
    delete holder;
  }
  state.counters["per_object"] = benchmark::Counter(
      static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

}  // namespace

void Sizes(benchmark::internal::Benchmark* b) {
  // The scans are quadratic: a few rounds suffice at the largest size.
  b->Arg(1000)->Arg(10000)->Arg(100000)->Apply(kxbench::Rounds)->Iterations(3)->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_LinkThenDelete<kCreation>)->Apply(Sizes);
BENCHMARK(BM_LinkThenDelete<kReverse>)->Apply(Sizes);
BENCHMARK(BM_LinkThenDelete<kRandom>)->Apply(Sizes);
BENCHMARK(BM_NotifyDependents)->Apply(Sizes);
BENCHMARK(BM_ModelTeardown)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

KX_BENCH_MAIN();
