// How the cost of an edit follows the work it does, not the depth of the dependency graph or the size
// of the model. Two groups, every side of a pair run one after the other at each size:
//
// Depth d = 10, 100 and 1,000 (the counter "per_level" is the time divided by d):
//   - TrimAtDepth: one more trim at the tail of a chain of d trims (a point at 0.99 on the last piece
//     trims it; every piece is reached through its input and through its trim point), in a hold that
//     is then cancelled (not timed). Baseline TrimFlat: d trims of d separate curves, one each.
//   - InputChangeAtDepth: SetInputToCurve on the last of a chain of d blends each joining the two
//     before it, alternating between the two curves before it. Baseline InputChangeFlat: the same call
//     on each of d separate blends of two curves.
//   - RootEditAtDepth: a vertex of the root of a chain of d transform curves moves, then the tail is
//     evaluated (d levels told and rebuilt). Baseline RootEditFlat: d roots with one transform curve
//     each, every root edited and every transform curve evaluated (the same d messages and rebuilds,
//     none deeper than one level).
// A pair's ratio stays flat as d grows when the cost per level does not grow with the depth.
//
// Model size N = 1,000, 10,000 and 100,000 objects (N / 5 CV curves of four vertices), 200 edits each
// in its own accepted hold (the edits of curves touch the first 200 curves once each, at every size),
// every undo entry kept. The counters: "per_edit" (time) and
// "bytes_per_edit" (heap left in use by the edits and their undo records, divided by the edits):
//   - AddCurveEdit: a new CV curve of two vertices (adds three objects to the model's list);
//   - InsertCVEdit: InsertCV on a curve of the model (adds a vertex);
//   - baseline VertexMoveEdit: SetCV on a vertex of the model (adds nothing).
// A pair's ratio stays flat as N grows when an edit that adds objects records only what it adds.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <vector>

#include "BenchRatio.h"
#include "core/KxModel.h"
#include "curves/KxBlendCurve.h"
#include "curves/KxTransformCurve.h"
#include "curves/KxWholeCVCurve.h"
#include "geom/TqGeMatrix3d.h"
#include "host/Hold.h"
#include "host/ReferenceHolder.h"
#include "host/SetXFormPacket.h"
#include "kernel/ZqCVCurve.h"
#include "kernel/ZqCurve.h"
#include "params/KxCV.h"
#include "params/KxCurveParameterPoint.h"
#include "params/KxTransform.h"

namespace {

size_t HeapInUse() { return mallinfo2().uordblks; }

ZqCVCurve Polygon(const std::vector<TqGePoint3d>& points, int degree) {
  std::vector<ZqControlVertex> cvs;
  for (const TqGePoint3d& p : points) cvs.emplace_back(p, 1.0);
  const int n = static_cast<int>(points.size());
  std::vector<double> knots(static_cast<size_t>(degree + 1), 0.0);
  for (int i = 1; i < n - degree; ++i) knots.push_back(static_cast<double>(i) / (n - degree));
  knots.insert(knots.end(), static_cast<size_t>(degree + 1), 1.0);
  return ZqCVCurve(degree, n, cvs.data(), static_cast<int>(knots.size()), knots.data(), false);
}

ZqCVCurve Cubic(double y) { return Polygon({{0, y, 0}, {1, y + 2, 0}, {3, y + 1, 0}, {4, y + 3, 0}}, 3); }

SetXFormPacket Translation(double dx) {
  TqGeMatrix3d m;
  m.setToTranslation(TqGeVector3d(dx, 0, 0));
  return MakeAssignPacket(KxTransform::OvrexMat(m));
}

// A model held as a client holds it; the hold emptied when it goes.
struct HeldModel {
  HeldModel() : model(new KxModel()) { holder.Add(model); }
  ~HeldModel() { theHold.Flush(); }
  HeldModel(const HeldModel&) = delete;
  HeldModel& operator=(const HeldModel&) = delete;
  ReferenceHolder holder;
  KxModel* model;
};

void PerLevel(benchmark::State& state, int levels) {
  state.counters["per_level"] =
      benchmark::Counter(static_cast<double>(levels),
                         benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Trims the tail with a new point at 0.99 of it; the new piece, or null.
KxCurve* TrimTail(KxModel* model, KxCurve* tail) {
  auto* p = new KxCurveParameterPoint(model, tail, 0.99, KxOffsetXYZ, 0);
  p->TrimCurve(Kx::TrimKeep);
  return p->TrimmedCurve();
}

void BM_TrimAtDepth(benchmark::State& state) {
  const int depth = static_cast<int>(state.range(0));
  HeldModel m;
  KxCurve* tail = new KxWholeCVCurve(m.model, Cubic(0));
  for (int i = 0; i < depth && tail != nullptr; ++i) tail = TrimTail(m.model, tail);
  for (auto _ : state) {
    theHold.Begin();
    benchmark::DoNotOptimize(TrimTail(m.model, tail));
    state.PauseTiming();
    theHold.Cancel();
    state.ResumeTiming();
  }
  PerLevel(state, depth);
}

void BM_TrimFlat(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  HeldModel m;
  std::vector<KxCurve*> curves;
  for (int i = 0; i < count; ++i) curves.push_back(new KxWholeCVCurve(m.model, Cubic(i)));
  for (auto _ : state) {
    theHold.Begin();
    for (KxCurve* c : curves) benchmark::DoNotOptimize(TrimTail(m.model, c));
    state.PauseTiming();
    theHold.Cancel();
    state.ResumeTiming();
  }
  PerLevel(state, count);
}

void BM_InputChangeAtDepth(benchmark::State& state) {
  const int depth = static_cast<int>(state.range(0));
  HeldModel m;
  KxCurve* a = new KxWholeCVCurve(m.model, Polygon({{0, 0, 0}, {1, 0, 0}}, 1));
  KxCurve* b = new KxWholeCVCurve(m.model, Polygon({{2, 1, 0}, {3, 1, 0}}, 1));
  KxWholeBlendCurve* last = nullptr;
  for (int i = 0; i < depth; ++i) {
    last = new KxWholeBlendCurve(m.model, b, 1.0, a, 0.0);
    a = b;
    b = last;
  }
  KxCurve* choices[2] = {last->InputToCurve(), last->InputFromCurve()};
  int k = 0;
  for (auto _ : state) benchmark::DoNotOptimize(last->SetInputToCurve(choices[k++ & 1], ZqCurveEndId()));
  PerLevel(state, depth);
}

void BM_InputChangeFlat(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  HeldModel m;
  std::vector<KxWholeBlendCurve*> blends;
  std::vector<KxCurve*> choices[2];
  for (int i = 0; i < count; ++i) {
    KxCurve* a = new KxWholeCVCurve(m.model, Polygon({{0, 2.0 * i, 0}, {1, 2.0 * i, 0}}, 1));
    KxCurve* b = new KxWholeCVCurve(m.model, Polygon({{2, 2.0 * i + 1, 0}, {3, 2.0 * i + 1, 0}}, 1));
    blends.push_back(new KxWholeBlendCurve(m.model, b, 1.0, a, 0.0));
    choices[0].push_back(a);
    choices[1].push_back(b);
  }
  int k = 0;
  for (auto _ : state) {
    const std::vector<KxCurve*>& inputs = choices[++k & 1];
    for (size_t i = 0; i < blends.size(); ++i)
      benchmark::DoNotOptimize(blends[i]->SetInputToCurve(inputs[i], ZqCurveEndId()));
  }
  PerLevel(state, count);
}

// Moves the second vertex of root to a height that changes every call.
void EditRoot(KxWholeCVCurve* root, int k) {
  if (auto* cv = dynamic_cast<KxCV*>(root->EditableCVId(1)))
    cv->SetCV(0, ZqControlVertex(1, 2 + (k & 7), 0, 1));
}

ZqCurve* Evaluate(KxCurve* curve) {
  Interval valid = InfiniteTimeInterval;
  return curve->GetCurve(0, valid);
}

void BM_RootEditAtDepth(benchmark::State& state) {
  const int depth = static_cast<int>(state.range(0));
  HeldModel m;
  auto* root = new KxWholeCVCurve(m.model, Cubic(0));
  KxCurve* tail = root;
  for (int i = 0; i < depth; ++i) tail = new KxWholeTransformCurve(m.model, tail, Translation(0.001));
  Evaluate(tail);
  int k = 0;
  for (auto _ : state) {
    EditRoot(root, ++k);
    benchmark::DoNotOptimize(Evaluate(tail));
  }
  PerLevel(state, depth);
}

void BM_RootEditFlat(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  HeldModel m;
  std::vector<KxWholeCVCurve*> roots;
  std::vector<KxCurve*> dependents;
  for (int i = 0; i < count; ++i) {
    roots.push_back(new KxWholeCVCurve(m.model, Cubic(i)));
    dependents.push_back(new KxWholeTransformCurve(m.model, roots.back(), Translation(0.001)));
    Evaluate(dependents.back());
  }
  int k = 0;
  for (auto _ : state) {
    ++k;
    for (KxWholeCVCurve* root : roots) EditRoot(root, k);
    for (KxCurve* c : dependents) benchmark::DoNotOptimize(Evaluate(c));
  }
  PerLevel(state, count);
}

enum class Edit { kAddCurve, kInsertCV, kMoveVertex };

void EditsInModel(benchmark::State& state, Edit edit) {
  constexpr int kEdits = 200;
  const int objects = static_cast<int>(state.range(0));
  double bytes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto* m = new HeldModel();
    std::vector<KxWholeCVCurve*> curves;
    for (int i = 0; i < objects / 5; ++i) curves.push_back(new KxWholeCVCurve(m->model, Cubic(0.01 * i)));
    const size_t before = HeapInUse();
    state.ResumeTiming();
    for (int e = 0; e < kEdits; ++e) {
      KxWholeCVCurve* curve = curves[static_cast<size_t>(e) % curves.size()];
      theHold.Begin();
      switch (edit) {
        case Edit::kAddCurve:
          new KxWholeCVCurve(m->model, Polygon({{0, 0, 0}, {1, 1, 0}}, 1));
          break;
        case Edit::kInsertCV:
          curve->InsertCV(0, 0.5);
          break;
        case Edit::kMoveVertex:
          if (auto* cv = dynamic_cast<KxCV*>(curve->EditableCVId(1)))
            cv->SetCV(0, ZqControlVertex(1, 7, 0, 1));
          break;
      }
      theHold.Accept(L"edit");
    }
    state.PauseTiming();
    bytes = static_cast<double>(HeapInUse()) - static_cast<double>(before);
    delete m;
    state.ResumeTiming();
  }
  state.counters["per_edit"] =
      benchmark::Counter(kEdits, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["bytes_per_edit"] = bytes / kEdits;
}

void BM_AddCurveEdit(benchmark::State& state) { EditsInModel(state, Edit::kAddCurve); }
void BM_InsertCVEdit(benchmark::State& state) { EditsInModel(state, Edit::kInsertCV); }
void BM_VertexMoveEdit(benchmark::State& state) { EditsInModel(state, Edit::kMoveVertex); }

// Each size's pair runs back to back, so both sides see the same machine.
const bool kRegistered = [] {
  // Medians of three runs tame a busy machine.
  auto depthRun = [](benchmark::internal::Benchmark* b, int depth) {
    b->Arg(depth)->Unit(benchmark::kMicrosecond)->Repetitions(3)->ReportAggregatesOnly(true);
  };
  for (int depth : {10, 100, 1000}) {
    depthRun(benchmark::RegisterBenchmark("BM_TrimAtDepth", BM_TrimAtDepth), depth);
    depthRun(benchmark::RegisterBenchmark("BM_TrimFlat", BM_TrimFlat), depth);
    depthRun(benchmark::RegisterBenchmark("BM_InputChangeAtDepth", BM_InputChangeAtDepth), depth);
    depthRun(benchmark::RegisterBenchmark("BM_InputChangeFlat", BM_InputChangeFlat), depth);
    depthRun(benchmark::RegisterBenchmark("BM_RootEditAtDepth", BM_RootEditAtDepth), depth);
    depthRun(benchmark::RegisterBenchmark("BM_RootEditFlat", BM_RootEditFlat), depth);
  }
  for (int objects : {1000, 10000, 100000}) {
    for (auto* f : {BM_AddCurveEdit, BM_InsertCVEdit, BM_VertexMoveEdit}) {
      const char* name = f == BM_AddCurveEdit   ? "BM_AddCurveEdit"
                         : f == BM_InsertCVEdit ? "BM_InsertCVEdit"
                                                : "BM_VertexMoveEdit";
      // One pass of the edits per run; the medians of five tame a busy machine.
      benchmark::RegisterBenchmark(name, f)
          ->Arg(objects)
          ->Unit(benchmark::kMillisecond)
          ->Iterations(1)
          ->Repetitions(5)
          ->ReportAggregatesOnly(true);
    }
  }
  return kxbench::AddRatio("one trim at depth d / d flat trims", "BM_TrimAtDepth", "BM_TrimFlat") &&
         kxbench::AddRatio("input change at depth d / d flat input changes", "BM_InputChangeAtDepth",
                           "BM_InputChangeFlat") &&
         kxbench::AddRatio("root edit at depth d / d flat root edits", "BM_RootEditAtDepth",
                           "BM_RootEditFlat") &&
         kxbench::AddRatio("adding a curve / moving a vertex", "BM_AddCurveEdit", "BM_VertexMoveEdit") &&
         kxbench::AddRatio("InsertCV / moving a vertex", "BM_InsertCVEdit", "BM_VertexMoveEdit");
}();

}  // namespace

KX_BENCH_MAIN()
