// The master CV control at N vertices, N = 1,000, 10,000 and 100,000. Each benchmark builds a model of
// N free vertices and times one phase of their life:
//   - AddCVs: making the N vertices (each joins the master control);
//   - AnimateCVs: one keyed edit per vertex (each gets a point controller, placed as its
//     sub-controller);
//   - DeleteCVs: deleting every other animated vertex, no hold open;
//   - DeleteCVsInOneHold: the same deletions inside one hold, and UndoDeleteCVs the undo of that hold;
//   - RemoveAnimation: every other vertex loses its animation (moves to the end of the set), in one
//     hold.
// The counter "per_vertex" is the time per vertex the phase touches (N, or N / 2 for every other
// one); it stays flat as N grows when each step costs the same at any size. "records_per_vertex" is
// the number of undo records the phase leaves on the open hold per touched vertex. The baseline in
// the same run is the same number of plain KxReal objects of a model: AddReals makes N, DeleteReals
// deletes every other one. Building the model before the phase is not timed.
#include <benchmark/benchmark.h>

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

void Report(benchmark::State& state, int touched, int records) {
  state.counters["per_vertex"] =
      benchmark::Counter(static_cast<double>(touched),
                         benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["records_per_vertex"] = static_cast<double>(records) / touched;
}

void CVPhase(benchmark::State& state, Phase phase) {
  const int n = static_cast<int>(state.range(0));
  const bool everyOther = phase != Phase::kAdd && phase != Phase::kAnimate;
  const int touched = everyOther ? n / 2 : n;
  int records = 0;
  for (auto _ : state) {
    state.PauseTiming();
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
    if (phase != Phase::kUndoDelete) state.ResumeTiming();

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
    if (phase != Phase::kUndoDelete) state.PauseTiming();
    records = theHold.OpenRecordCount() - recordsBefore;
    if (hold) theHold.Accept(L"phase");
    if (phase == Phase::kUndoDelete) {
      state.ResumeTiming();
      theHold.Restore();
      state.PauseTiming();
    }
    theHold.Flush();
    delete holder;
    state.ResumeTiming();
  }
  Report(state, touched, records);
}

void RealPhase(benchmark::State& state, bool deleting) {
  const int n = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    auto* holder = new ReferenceHolder();
    auto* model = new KxModel();
    holder->Add(model);
    std::vector<KxReal*> reals;
    reals.reserve(static_cast<size_t>(n));
    if (deleting) {
      for (int i = 0; i < n; ++i) reals.push_back(new KxReal(model, L"R", i, 0));
    }
    state.ResumeTiming();
    if (deleting) {
      for (int i = 0; i < n; i += 2) model->DeleteObject(reals[static_cast<size_t>(i)], nullptr);
    } else {
      for (int i = 0; i < n; ++i) reals.push_back(new KxReal(model, L"R", i, 0));
    }
    state.PauseTiming();
    delete holder;
    state.ResumeTiming();
  }
  Report(state, deleting ? n / 2 : n, 0);
}

void BM_AddCVs(benchmark::State& state) { CVPhase(state, Phase::kAdd); }
void BM_AnimateCVs(benchmark::State& state) { CVPhase(state, Phase::kAnimate); }
void BM_DeleteCVs(benchmark::State& state) { CVPhase(state, Phase::kDelete); }
void BM_DeleteCVsInOneHold(benchmark::State& state) { CVPhase(state, Phase::kDeleteInHold); }
void BM_UndoDeleteCVs(benchmark::State& state) { CVPhase(state, Phase::kUndoDelete); }
void BM_RemoveAnimation(benchmark::State& state) { CVPhase(state, Phase::kRemoveAnimation); }
void BM_AddRealsBaseline(benchmark::State& state) { RealPhase(state, false); }
void BM_DeleteRealsBaseline(benchmark::State& state) { RealPhase(state, true); }

void Sizes(benchmark::internal::Benchmark* b) {
  for (int n : {1000, 10000, 100000}) b->Arg(n);
  // Each run is one pass over N vertices; the medians of three tame a busy machine.
  b->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)->ReportAggregatesOnly(true);
}

BENCHMARK(BM_AddCVs)->Apply(Sizes);
BENCHMARK(BM_AnimateCVs)->Apply(Sizes);
BENCHMARK(BM_DeleteCVs)->Apply(Sizes);
BENCHMARK(BM_DeleteCVsInOneHold)->Apply(Sizes);
BENCHMARK(BM_UndoDeleteCVs)->Apply(Sizes);
BENCHMARK(BM_RemoveAnimation)->Apply(Sizes);
BENCHMARK(BM_AddRealsBaseline)->Apply(Sizes);
BENCHMARK(BM_DeleteRealsBaseline)->Apply(Sizes);

const bool kRatios =
    kxbench::AddRatio("making vertices / making reals", "BM_AddCVs", "BM_AddRealsBaseline") &&
    kxbench::AddRatio("deleting vertices / deleting reals", "BM_DeleteCVs", "BM_DeleteRealsBaseline") &&
    kxbench::AddRatio("deleting vertices in one hold / deleting reals", "BM_DeleteCVsInOneHold",
                      "BM_DeleteRealsBaseline");

}  // namespace

KX_BENCH_MAIN()
