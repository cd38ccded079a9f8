// Undo cost of keyed edits. N edits, each in its own accepted hold, key a new frame of one animated
// value; every undo entry stays on the stack. N = 1,000 to 100,000. The counters: "per_edit", the time
// per edit, and "bytes_per_edit", the heap the N edits leave in use (key track and undo stack) divided
// by N. Both stay flat as N grows when an undo record costs a constant. Three sides in the same run:
//   - Controller: Point3 key-frame controller, StoreValue at t = 1..N (the host's part of the edit);
//   - Real: KxReal::SetReal at t = 1..N (the library path: the real's own record plus the controller's);
//   - NoHold baseline: the same controller edits with no hold open, so no undo record is kept; its
//     bytes_per_edit is the key track's own growth, the floor every side shares.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include "core/KxModel.h"
#include "host/AnimateMode.h"
#include "host/Control.h"
#include "host/Hold.h"
#include "host/Point3.h"
#include "host/ReferenceHolder.h"
#include "params/KxReal.h"

namespace {

size_t HeapInUse() { return mallinfo2().uordblks; }

// Animate mode on for the edits, the hold emptied afterwards.
class AnimatedEdits {
 public:
  AnimatedEdits() { SetAnimateMode(true); }
  ~AnimatedEdits() {
    theHold.Flush();
    SetAnimateMode(false);
  }
  AnimatedEdits(const AnimatedEdits&) = delete;
  AnimatedEdits& operator=(const AnimatedEdits&) = delete;
};

void Report(benchmark::State& state, int n, double bytes) {
  state.counters["per_edit"] = benchmark::Counter(
      static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["bytes_per_edit"] = bytes / n;
}

template <bool kHold>
void ControllerEdits(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  AnimatedEdits mode;
  double bytes = 0;
  for (auto _ : state) {
    auto* holder = new ReferenceHolder();
    Control* control = NewDefaultPoint3Controller();
    holder->Add(control);
    const size_t before = HeapInUse();
    for (int t = 1; t <= n; ++t) {
      Point3 p(static_cast<float>(t), 0.0f, 1.0f);
      if (kHold) theHold.Begin();
      control->StoreValue(t, &p);
      if (kHold) theHold.Accept(L"key");
    }
    bytes = static_cast<double>(HeapInUse() - before);
    state.PauseTiming();
    theHold.Flush();
    delete holder;
    state.ResumeTiming();
  }
  Report(state, n, bytes);
}

void BM_ControllerKeyedEditsWithUndo(benchmark::State& state) { ControllerEdits<true>(state); }
void BM_ControllerKeyedEditsNoHoldBaseline(benchmark::State& state) { ControllerEdits<false>(state); }

void BM_RealKeyedEditsWithUndo(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  AnimatedEdits mode;
  double bytes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto* holder = new ReferenceHolder();
    auto* model = new KxModel();
    holder->Add(model);
    auto* real = new KxReal(model, L"Tension", 1.0, 0);
    // The first keyed edit makes the controller; it is not one of the measured edits.
    theHold.Begin();
    real->SetReal(1, 1.0);
    theHold.Accept(L"key");
    state.ResumeTiming();
    const size_t before = HeapInUse();
    for (int t = 2; t <= n + 1; ++t) {
      theHold.Begin();
      real->SetReal(t, 0.5 * t);
      theHold.Accept(L"key");
    }
    bytes = static_cast<double>(HeapInUse() - before);
    state.PauseTiming();
    theHold.Flush();
    delete holder;
    state.ResumeTiming();
  }
  Report(state, n, bytes);
}

void Sizes(benchmark::internal::Benchmark* b) {
  for (int n : {1000, 3000, 10000, 30000, 100000}) b->Arg(n);
  b->Unit(benchmark::kMillisecond)->Iterations(1);
}

BENCHMARK(BM_ControllerKeyedEditsWithUndo)->Apply(Sizes);
BENCHMARK(BM_ControllerKeyedEditsNoHoldBaseline)->Apply(Sizes);
BENCHMARK(BM_RealKeyedEditsWithUndo)->Apply(Sizes);

}  // namespace
