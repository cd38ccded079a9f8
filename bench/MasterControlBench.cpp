// The master CV control at N vertices, N = 1,000, 10,000 and 100,000. Each benchmark builds a model of
// N free vertices and times one phase of their life:
//   - AddCVs: making the N vertices (each joins the master control);
//   - AnimateCVs: one keyed edit per vertex (each gets a point controller, placed as its
//     sub-controller);
//   - DeleteCVs: deleting every other animated vertex, no hold open;
//   - DeleteCVsInOneHold: the same deletions inside one hold, and UndoDeleteCVs the undo of that hold;
//   - RemoveAnimation: every other vertex loses its animation (moves to the end of the set), in one
//     hold.
// The counter "per_vertex_us" is the time per vertex the phase touches (N, or N / 2 for every other
// one); it stays flat as N grows when each step costs the same at any size. "records_per_vertex" is
// the number of undo records the phase leaves on the open hold per touched vertex. Adding and both
// deletions are timed interleaved (BenchRatio.h) against the same number of plain KxReal objects of a
// model: making N of them, deleting every other one; both sides end with the same objects left in
// their models (checked by the model tests, not here). Building the model before the phase is not
// timed.
#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#include "BenchRatio.h"
#include "core/KxModel.h"
#include "host/AnimateMode.h"
#include "host/Hold.h"
#include "host/ReferenceHolder.h"
#include "params/KxNonDependentCV.h"
#include "params/KxReal.h"

namespace {

enum class Phase { kAdd, kAnimate, kDelete, kDeleteInHold, kUndoDelete, kRemoveAnimation };

ZqControlVertex At(int i, double z) { return ZqControlVertex(i, 0.5 * i, z, 1); }

void Animate(const std::vector<KxNonDependentCV*>& cvs) {
  SetAnimateMode(true);
  for (size_t i = 0; i < cvs.size(); ++i) cvs[i]->SetCV(10, At(static_cast<int>(i), 1.0));
  SetAnimateMode(false);
}

double Seconds(std::chrono::steady_clock::time_point from) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
}

// One pass of the phase over a fresh model of n vertices: the seconds of the phase alone, and the undo
// records it left on the open hold.
double CVPhase(int n, Phase phase, int& records) {
  auto* holder = new ReferenceHolder();
  auto* model = new KxModel();
  holder->Add(model);
  std::vector<KxNonDependentCV*> cvs;
  cvs.reserve(static_cast<size_t>(n));
  if (phase != Phase::kAdd) {
    for (int i = 0; i < n; ++i) cvs.push_back(new KxNonDependentCV(model, At(i, 0.0)));
    if (phase != Phase::kAnimate) Animate(cvs);
  }
  const bool hold =
      phase == Phase::kDeleteInHold || phase == Phase::kUndoDelete || phase == Phase::kRemoveAnimation;
  if (hold) theHold.Begin();
  const int recordsBefore = theHold.OpenRecordCount();
  double seconds = 0.0;
  auto start = std::chrono::steady_clock::now();
  switch (phase) {
    case Phase::kAdd:
      for (int i = 0; i < n; ++i) cvs.push_back(new KxNonDependentCV(model, At(i, 0.0)));
      break;
    case Phase::kAnimate:
      Animate(cvs);
      break;
    case Phase::kDelete:
    case Phase::kDeleteInHold:
    case Phase::kUndoDelete:
      for (int i = 0; i < n; i += 2) model->DeleteObject(cvs[static_cast<size_t>(i)], nullptr);
      break;
    case Phase::kRemoveAnimation:
      for (int i = 0; i < n; i += 2) cvs[static_cast<size_t>(i)]->RemoveAnimation(20);
      break;
  }
  if (phase != Phase::kUndoDelete) seconds = Seconds(start);
  records = theHold.OpenRecordCount() - recordsBefore;
  if (hold) theHold.Accept(L"phase");
  if (phase == Phase::kUndoDelete) {
    start = std::chrono::steady_clock::now();
    theHold.Restore();
    seconds = Seconds(start);
  }
  theHold.Flush();
  delete holder;
  return seconds;
}

// The baseline's pass: making n reals, or deleting every other one of n.
double RealPhase(int n, bool deleting) {
  auto* holder = new ReferenceHolder();
  auto* model = new KxModel();
  holder->Add(model);
  std::vector<KxReal*> reals;
  reals.reserve(static_cast<size_t>(n));
  if (deleting) {
    for (int i = 0; i < n; ++i) reals.push_back(new KxReal(model, L"R", i, 0));
  }
  const auto start = std::chrono::steady_clock::now();
  if (deleting) {
    for (int i = 0; i < n; i += 2) model->DeleteObject(reals[static_cast<size_t>(i)], nullptr);
  } else {
    for (int i = 0; i < n; ++i) reals.push_back(new KxReal(model, L"R", i, 0));
  }
  const double seconds = Seconds(start);
  delete holder;
  return seconds;
}

void Report(benchmark::State& state, int touched, int records, double secondsPerPass) {
  state.counters["per_vertex_us"] = secondsPerPass / touched * 1e6;
  state.counters["records_per_vertex"] = static_cast<double>(records) / touched;
}

// A phase against its baseline of reals, interleaved.
void PhaseVsReals(benchmark::State& state, Phase phase, bool deleting, const char* label) {
  const int n = static_cast<int>(state.range(0));
  int records = 0;
  kxbench::Interleave(
      state, label, n,
      [&](int reps) {
        double s = 0.0;
        for (int k = 0; k < reps; ++k) s += CVPhase(n, phase, records);
        return s;
      },
      [&](int reps) {
        double s = 0.0;
        for (int k = 0; k < reps; ++k) s += RealPhase(n, deleting);
        return s;
      });
  Report(state, phase == Phase::kAdd ? n : n / 2, records, state.counters["ours_us"] * 1e-6);
}

// A phase with no baseline: one pass per iteration, timed alone.
void PhaseAlone(benchmark::State& state, Phase phase) {
  const int n = static_cast<int>(state.range(0));
  const int touched = phase == Phase::kAnimate ? n : n / 2;
  int records = 0;
  double total = 0.0;
  for (auto _ : state) {
    const double s = CVPhase(n, phase, records);
    state.SetIterationTime(s);
    total += s;
  }
  Report(state, touched, records, total / static_cast<double>(state.iterations()));
}

void BM_AddCVsVsReals(benchmark::State& state) {
  PhaseVsReals(state, Phase::kAdd, false, "making vertices / making reals");
}
void BM_DeleteCVsVsReals(benchmark::State& state) {
  PhaseVsReals(state, Phase::kDelete, true, "deleting vertices / deleting reals");
}
void BM_DeleteCVsInOneHoldVsReals(benchmark::State& state) {
  PhaseVsReals(state, Phase::kDeleteInHold, true, "deleting vertices in one hold / deleting reals");
}
void BM_AnimateCVs(benchmark::State& state) { PhaseAlone(state, Phase::kAnimate); }
void BM_UndoDeleteCVs(benchmark::State& state) { PhaseAlone(state, Phase::kUndoDelete); }
void BM_RemoveAnimation(benchmark::State& state) { PhaseAlone(state, Phase::kRemoveAnimation); }

void Sizes(benchmark::internal::Benchmark* b) {
  for (int n : {1000, 10000, 100000}) b->Arg(n);
}

void Alone(benchmark::internal::Benchmark* b) {
  Sizes(b);
  b->Unit(benchmark::kMillisecond)
      ->UseManualTime()
      ->Iterations(1)
      ->Repetitions(3)
      ->ReportAggregatesOnly(true);
}

void Interleaved(benchmark::internal::Benchmark* b) {
  Sizes(b);
  kxbench::Rounds(b);
}

BENCHMARK(BM_AddCVsVsReals)->Apply(Interleaved);
BENCHMARK(BM_DeleteCVsVsReals)->Apply(Interleaved);
BENCHMARK(BM_DeleteCVsInOneHoldVsReals)->Apply(Interleaved);
BENCHMARK(BM_AnimateCVs)->Apply(Alone);
BENCHMARK(BM_UndoDeleteCVs)->Apply(Alone);
BENCHMARK(BM_RemoveAnimation)->Apply(Alone);

}  // namespace

KX_BENCH_MAIN()
