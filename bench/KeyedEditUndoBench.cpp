// Undo cost of keyed edits. N edits, each in its own accepted hold, key a new frame of one animated
// value; every undo entry stays on the stack. N = 1,000 to 100,000. Two ratios, each timed interleaved
// with its baseline (BenchRatio.h):
//   - Controller / no hold: a Point3 key-frame controller's StoreValue at t = 1..N (the host's part of
//     the edit) in holds, against the same controller edits with no hold open (no undo record kept);
//   - Real / no hold: KxReal::SetReal at t = 1..N in holds (the library path: the real's own record plus
//     the controller's), against the same no-hold controller edits.
// Every side checks its last key reads back at t = N. The counters "ours_bytes_per_edit" and
// "base_bytes_per_edit" are the heap the N edits leave in use (key track and undo stack) divided by N;
// the baseline's is the key track's own growth, the floor both share. Ratio and bytes stay flat as N
// grows when an undo record costs a constant. Setting up and freeing are not timed.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <chrono>
#include <cmath>

#include "BenchRatio.h"
#include "core/KxModel.h"
#include "host/AnimateMode.h"
#include "host/Control.h"
#include "host/Hold.h"
#include "host/Point3.h"
#include "host/ReferenceHolder.h"
#include "params/KxReal.h"

namespace {

size_t HeapInUse() { return mallinfo2().uordblks; }

double Since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

enum class Side { kControllerWithUndo, kControllerNoHold, kRealWithUndo };

// Seconds for reps runs of n keyed edits; bytes: the heap one run left in use, per edit. ok turns false
// when the last key does not read back.
double Edits(Side side, int n, int reps, double& bytes, bool& ok) {
  SetAnimateMode(true);
  double total = 0.0;
  for (int r = 0; r < reps; ++r) {
    auto* holder = new ReferenceHolder();
    if (side == Side::kRealWithUndo) {
      auto* model = new KxModel();
      holder->Add(model);
      auto* real = new KxReal(model, L"Tension", 1.0, 0);
      // The first keyed edit makes the controller; it is not one of the measured edits.
      theHold.Begin();
      real->SetReal(0, 1.0);
      theHold.Accept(L"key");
      const size_t before = HeapInUse();
      const auto start = std::chrono::steady_clock::now();
      for (int t = 1; t <= n; ++t) {
        theHold.Begin();
        real->SetReal(t, 0.5 * t);
        theHold.Accept(L"key");
      }
      total += Since(start);
      bytes = static_cast<double>(HeapInUse() - before) / n;
      Interval valid = InfiniteTimeInterval;
      ok = ok && std::abs(real->GetReal(n, valid) - 0.5 * n) < 1e-9;
    } else {
      const bool hold = side == Side::kControllerWithUndo;
      Control* control = NewDefaultPoint3Controller();
      holder->Add(control);
      const size_t before = HeapInUse();
      const auto start = std::chrono::steady_clock::now();
      for (int t = 1; t <= n; ++t) {
        Point3 p(static_cast<float>(t), 0.0f, 1.0f);
        if (hold) theHold.Begin();
        control->StoreValue(t, &p);
        if (hold) theHold.Accept(L"key");
      }
      total += Since(start);
      bytes = static_cast<double>(HeapInUse() - before) / n;
      Point3 last;
      Interval valid = InfiniteTimeInterval;
      control->EvalValue(n, &last, valid);
      ok = ok && last.x == static_cast<float>(n) && last.z == 1.0f;
    }
    theHold.Flush();
    delete holder;
  }
  SetAnimateMode(false);
  return total;
}

void Compare(benchmark::State& state, Side side, const char* label) {
  const int n = static_cast<int>(state.range(0));
  double ours = 0.0, base = 0.0;
  bool ok = true;
  kxbench::Interleave(
      state, label, n, [&](int reps) { return Edits(side, n, reps, ours, ok); },
      [&](int reps) { return Edits(Side::kControllerNoHold, n, reps, base, ok); });
  if (!ok) state.SkipWithError("a last key does not read back");
  state.counters["ours_bytes_per_edit"] = ours;
  state.counters["base_bytes_per_edit"] = base;
}

void BM_ControllerKeyedEditsWithUndo(benchmark::State& state) {
  Compare(state, Side::kControllerWithUndo, "controller keyed edits in holds / no hold");
}
void BM_RealKeyedEditsWithUndo(benchmark::State& state) {
  Compare(state, Side::kRealWithUndo, "KxReal keyed edits in holds / controller, no hold");
}

void Sizes(benchmark::internal::Benchmark* b) {
  for (int n : {1000, 3000, 10000, 30000, 100000}) b->Arg(n);
  b->Apply(kxbench::Rounds)->Iterations(5)->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_ControllerKeyedEditsWithUndo)->Apply(Sizes);
BENCHMARK(BM_RealKeyedEditsWithUndo)->Apply(Sizes);

}  // namespace

KX_BENCH_MAIN();
