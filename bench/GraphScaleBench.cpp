// How the cost of an edit follows the work it does, not the depth of the dependency graph or the size
// of the model. Two groups; the two sides of every pair are timed interleaved (BenchRatio.h), both
// doing the same number of edits of the same kind:
//
// Depth d = 10, 100 and 1,000 (the counter "per_level_us" is ours divided by d):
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
// every undo entry kept; building the model is not timed. The counters: "per_edit_us" (ours) and
// "bytes_per_edit" (heap left in use by ours' edits and their undo records, divided by the edits):
//   - AddCurveEdit: a new CV curve of two vertices (adds three objects to the model's list);
//   - InsertCVEdit: InsertCV on a curve of the model (adds a vertex);
//   - baseline VertexMoveEdit: SetCV on a vertex of the model (adds nothing).
// A pair's ratio stays flat as N grows when an edit that adds objects records only what it adds.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <chrono>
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
  state.counters["per_level_us"] = state.counters["ours_us"] / levels;
}

double Seconds(std::chrono::steady_clock::time_point from) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
}

// Trims the tail with a new point at 0.99 of it; the new piece, or null.
KxCurve* TrimTail(KxModel* model, KxCurve* tail) {
  auto* p = new KxCurveParameterPoint(model, tail, 0.99, KxOffsetXYZ, 0);
  p->TrimCurve(Kx::TrimKeep);
  return p->TrimmedCurve();
}

// Trims inside a hold that is cancelled afterwards (not timed): the seconds of reps calls of trim.
template <class Trim>
double TrimsInCancelledHolds(int reps, Trim&& trim) {
  double total = 0.0;
  for (int k = 0; k < reps; ++k) {
    theHold.Begin();
    const auto start = std::chrono::steady_clock::now();
    trim();
    total += Seconds(start);
    theHold.Cancel();
  }
  return total;
}

void BM_TrimAtDepthVsFlat(benchmark::State& state) {
  const int depth = static_cast<int>(state.range(0));
  HeldModel deep, flat;
  KxCurve* tail = new KxWholeCVCurve(deep.model, Cubic(0));
  for (int i = 0; i < depth && tail != nullptr; ++i) tail = TrimTail(deep.model, tail);
  std::vector<KxCurve*> curves;
  for (int i = 0; i < depth; ++i) curves.push_back(new KxWholeCVCurve(flat.model, Cubic(i)));
  kxbench::Interleave(
      state, "one trim at depth d / d flat trims, d", depth,
      [&](int reps) {
        return TrimsInCancelledHolds(reps, [&] { benchmark::DoNotOptimize(TrimTail(deep.model, tail)); });
      },
      [&](int reps) {
        return TrimsInCancelledHolds(reps, [&] {
          for (KxCurve* c : curves) benchmark::DoNotOptimize(TrimTail(flat.model, c));
        });
      });
  PerLevel(state, depth);
}

void BM_InputChangeAtDepthVsFlat(benchmark::State& state) {
  const int depth = static_cast<int>(state.range(0));
  HeldModel deep, flat;
  KxCurve* a = new KxWholeCVCurve(deep.model, Polygon({{0, 0, 0}, {1, 0, 0}}, 1));
  KxCurve* b = new KxWholeCVCurve(deep.model, Polygon({{2, 1, 0}, {3, 1, 0}}, 1));
  KxWholeBlendCurve* last = nullptr;
  for (int i = 0; i < depth; ++i) {
    last = new KxWholeBlendCurve(deep.model, b, 1.0, a, 0.0);
    a = b;
    b = last;
  }
  KxCurve* choices[2] = {last->InputToCurve(), last->InputFromCurve()};
  std::vector<KxWholeBlendCurve*> blends;
  std::vector<KxCurve*> flatChoices[2];
  for (int i = 0; i < depth; ++i) {
    KxCurve* fa = new KxWholeCVCurve(flat.model, Polygon({{0, 2.0 * i, 0}, {1, 2.0 * i, 0}}, 1));
    KxCurve* fb = new KxWholeCVCurve(flat.model, Polygon({{2, 2.0 * i + 1, 0}, {3, 2.0 * i + 1, 0}}, 1));
    blends.push_back(new KxWholeBlendCurve(flat.model, fb, 1.0, fa, 0.0));
    flatChoices[0].push_back(fa);
    flatChoices[1].push_back(fb);
  }
  int k = 0, f = 0;
  kxbench::Interleave(
      state, "input change at depth d / d flat input changes, d", depth,
      [&] { benchmark::DoNotOptimize(last->SetInputToCurve(choices[k++ & 1], ZqCurveEndId())); },
      [&] {
        const std::vector<KxCurve*>& inputs = flatChoices[++f & 1];
        for (size_t i = 0; i < blends.size(); ++i)
          benchmark::DoNotOptimize(blends[i]->SetInputToCurve(inputs[i], ZqCurveEndId()));
      });
  PerLevel(state, depth);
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

void BM_RootEditAtDepthVsFlat(benchmark::State& state) {
  const int depth = static_cast<int>(state.range(0));
  HeldModel deep, flat;
  auto* root = new KxWholeCVCurve(deep.model, Cubic(0));
  KxCurve* tail = root;
  for (int i = 0; i < depth; ++i) tail = new KxWholeTransformCurve(deep.model, tail, Translation(0.001));
  Evaluate(tail);
  std::vector<KxWholeCVCurve*> roots;
  std::vector<KxCurve*> dependents;
  for (int i = 0; i < depth; ++i) {
    roots.push_back(new KxWholeCVCurve(flat.model, Cubic(i)));
    dependents.push_back(new KxWholeTransformCurve(flat.model, roots.back(), Translation(0.001)));
    Evaluate(dependents.back());
  }
  int k = 0, f = 0;
  kxbench::Interleave(
      state, "root edit at depth d / d flat root edits, d", depth,
      [&] {
        EditRoot(root, ++k);
        benchmark::DoNotOptimize(Evaluate(tail));
      },
      [&] {
        ++f;
        for (KxWholeCVCurve* r : roots) EditRoot(r, f);
        for (KxCurve* c : dependents) benchmark::DoNotOptimize(Evaluate(c));
      });
  PerLevel(state, depth);
}

enum class Edit { kAddCurve, kInsertCV, kMoveVertex };

constexpr int kEdits = 200;

// One pass: a fresh model of objects / 5 curves (not timed), then kEdits edits each in its own accepted
// hold; the seconds of the edits, and the heap they left in use.
double EditsInModel(int objects, Edit edit, double& bytes) {
  auto* m = new HeldModel();
  std::vector<KxWholeCVCurve*> curves;
  for (int i = 0; i < objects / 5; ++i) curves.push_back(new KxWholeCVCurve(m->model, Cubic(0.01 * i)));
  const size_t before = HeapInUse();
  const auto start = std::chrono::steady_clock::now();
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
        if (auto* cv = dynamic_cast<KxCV*>(curve->EditableCVId(1))) cv->SetCV(0, ZqControlVertex(1, 7, 0, 1));
        break;
    }
    theHold.Accept(L"edit");
  }
  const double seconds = Seconds(start);
  bytes = static_cast<double>(HeapInUse()) - static_cast<double>(before);
  delete m;
  return seconds;
}

void EditVsVertexMove(benchmark::State& state, Edit edit, const char* label) {
  const int objects = static_cast<int>(state.range(0));
  double bytes = 0.0, baseBytes = 0.0;
  kxbench::Interleave(
      state, label, objects,
      [&](int reps) {
        double s = 0.0;
        for (int k = 0; k < reps; ++k) s += EditsInModel(objects, edit, bytes);
        return s;
      },
      [&](int reps) {
        double s = 0.0;
        for (int k = 0; k < reps; ++k) s += EditsInModel(objects, Edit::kMoveVertex, baseBytes);
        return s;
      });
  state.counters["per_edit_us"] = state.counters["ours_us"] / kEdits;
  state.counters["bytes_per_edit"] = bytes / kEdits;
  state.counters["base_bytes_per_edit"] = baseBytes / kEdits;
}

void BM_AddCurveVsVertexMove(benchmark::State& state) {
  EditVsVertexMove(state, Edit::kAddCurve, "adding a curve / moving a vertex, objects");
}
void BM_InsertCVVsVertexMove(benchmark::State& state) {
  EditVsVertexMove(state, Edit::kInsertCV, "InsertCV / moving a vertex, objects");
}

void Depths(benchmark::internal::Benchmark* b) { b->Arg(10)->Arg(100)->Arg(1000)->Apply(kxbench::Rounds); }
void Sizes(benchmark::internal::Benchmark* b) {
  b->Arg(1000)->Arg(10000)->Arg(100000)->Apply(kxbench::Rounds)->Iterations(5);
}

BENCHMARK(BM_TrimAtDepthVsFlat)->Apply(Depths);
BENCHMARK(BM_InputChangeAtDepthVsFlat)->Apply(Depths);
BENCHMARK(BM_RootEditAtDepthVsFlat)->Apply(Depths);
BENCHMARK(BM_AddCurveVsVertexMove)->Apply(Sizes);
BENCHMARK(BM_InsertCVVsVertexMove)->Apply(Sizes);

}  // namespace

KX_BENCH_MAIN()
