// Moving control vertices of CV curves and asking their display poly-lines through the model.
//
// 1. One vertex of an n-vertex cubic CV curve moved and the curve's display poly-line asked, through
//    the model (the vertex's SetCV, the owner invalidation, the rebuild from every vertex, the
//    model's linearisation and the host poly-line) without an undo hold and with one open per move,
//    against the raw kernel doing the same vertex edit (ZqCVCurve::SetControlVertexInner) and the
//    same linearisation in the same run. Both linearisation forms: 8 steps per span and deflection.
// 2. One free vertex fused into k CV curves (k = 1 .. 1,000), moved, and every curve's poly-line
//    asked again (time per curve should not grow with k); and the same queries at a time inside the
//    curves' validity, which must rebuild nothing (checked: every poly-line stays the cached one).
//    The raw kernel's cost of one such curve (vertex edit and linearisation) runs beside them.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "core/KxModel.h"
#include "curves/KxWholeCVCurve.h"
#include "host/Hold.h"
#include "host/ReferenceHolder.h"
#include "kernel/ZqCVCurve.h"
#include "kernel/ZqICurves.h"
#include "kernel/ZqNurbsMath.h"
#include "params/KxNonDependentCV.h"

namespace {

ZqCVCurve Cubic(int n) {
  std::vector<ZqControlVertex> cvs;
  for (int i = 0; i < n; ++i) cvs.emplace_back(i, std::sin(0.3 * i), std::cos(0.2 * i), 1.0);
  const std::vector<double> knots = ZqNurbsMath::ClampedUniformKnots(3, n);
  return ZqCVCurve(3, n, cvs.data(), static_cast<int>(knots.size()), knots.data(), false);
}

// A model kept alive for one benchmark run.
struct ModelScope {
  ModelScope() {
    theHold.Flush();
    model = new KxModel();
    holder.Add(model);
  }
  ~ModelScope() {
    theHold.Flush();
    holder.Release(0);
  }
  ReferenceHolder holder;
  KxModel* model = nullptr;
};

// The model's linearisation form: 8 steps per span (mode 0) or deflection (mode 1).
void UseForm(KxModel* model, int deflection) {
  model->SetZqCurveApprox(deflection != 0 ? KxZqCurveApprox(0, 1, 8) : KxZqCurveApprox(0, 0, 8));
}

void BM_RawMoveVertexAndLinearize(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const int deflection = static_cast<int>(state.range(1));
  ZqCVCurve curve = Cubic(n);
  const int mid = n / 2;
  const ZqControlVertex base = curve.ControlVertex(mid);
  Tab<double> params;
  TqArray<TqGePoint3d> points;
  int flip = 0;
  for (auto _ : state) {
    flip ^= 1;
    const ZqControlVertex moved(base.x, base.y + 0.5 * flip, base.z, base.w);
    curve.SetControlVertexInner(mid, &moved);
    if (deflection != 0)
      ZqI::LinearizeCurve(&curve, params, points);
    else
      ZqI::LinearizeCurve(&curve, 8, 0, params, points);
    benchmark::DoNotOptimize(points.length());
  }
  state.counters["points"] = points.length();
}

// hold 1: every move is made inside an undo hold of its own (accepted); the undo stack is emptied
// outside the timing every 256 moves.
void BM_ModelMoveVertexAndPolyLine(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const int deflection = static_cast<int>(state.range(1));
  const bool hold = state.range(2) != 0;
  ModelScope scope;
  UseForm(scope.model, deflection);
  auto* curve = new KxWholeCVCurve(scope.model, Cubic(n));
  const int mid = n / 2;
  KxCV* cv = KxCV::Cast(scope.model->GetObject(curve->EditableCVId(mid)));
  const ZqControlVertex base = curve->Template()->ControlVertex(mid);
  int flip = 0;
  int moves = 0;
  PolyLine* line = nullptr;
  for (auto _ : state) {
    flip ^= 1;
    if (hold) theHold.Begin();
    cv->SetCV(0, ZqControlVertex(base.x, base.y + 0.5 * flip, base.z, base.w));
    line = curve->GetPolyLine(0);
    benchmark::DoNotOptimize(line);
    if (hold) {
      theHold.Accept(L"move");
      if (++moves % 256 == 0) {
        state.PauseTiming();
        theHold.Flush();
        state.ResumeTiming();
      }
    }
  }
  if (line == nullptr) state.SkipWithError("no poly-line");
}

void MoveSizes(benchmark::internal::Benchmark* b) {
  for (int deflection : {0, 1})
    for (int n : {25, 100, 400}) b->Args({n, deflection});
  b->ArgNames({"cvs", "deflection"});
}

void ModelSizes(benchmark::internal::Benchmark* b) {
  for (int hold : {0, 1})
    for (int deflection : {0, 1})
      for (int n : {25, 100, 400}) b->Args({n, deflection, hold});
  b->ArgNames({"cvs", "deflection", "hold"});
}

// k cubic curves of 8 vertices whose first vertex is one shared free vertex.
struct FusedCurves {
  explicit FusedCurves(int k) {
    UseForm(scope.model, 0);
    shared = new KxNonDependentCV(scope.model, ZqControlVertex(0, 0, 0, 1));
    for (int i = 0; i < k; ++i) {
      auto* curve = new KxWholeCVCurve(scope.model, Cubic(8));
      ReferenceTarget* old = curve->EditableCVId(0);
      curve->FuseCV(old, shared->ObjectId());
      scope.model->DeleteObject(old, curve);
      curves.push_back(curve);
    }
  }
  ModelScope scope;
  KxNonDependentCV* shared = nullptr;
  std::vector<KxWholeCVCurve*> curves;
};

void BM_FusedVertexMovedAndEveryPolyLineAsked(benchmark::State& state) {
  FusedCurves fused(static_cast<int>(state.range(0)));
  int flip = 0;
  for (auto _ : state) {
    flip ^= 1;
    fused.shared->SetCV(0, ZqControlVertex(0, 0.5 * flip, 0, 1));
    for (KxWholeCVCurve* curve : fused.curves) benchmark::DoNotOptimize(curve->GetPolyLine(0));
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
  state.counters["per_curve_us"] = benchmark::Counter(
      static_cast<double>(state.iterations() * state.range(0)),
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert, benchmark::Counter::kIs1000);
}

void BM_QueryInsideValidityRebuildsNothing(benchmark::State& state) {
  FusedCurves fused(static_cast<int>(state.range(0)));
  std::vector<PolyLine*> cached;
  for (KxWholeCVCurve* curve : fused.curves) cached.push_back(curve->GetPolyLine(0));
  bool rebuilt = false;
  int t = 0;
  for (auto _ : state) {
    // Unanimated curves are valid at every time.
    t = (t + 160) % 16000;
    for (size_t i = 0; i < fused.curves.size(); ++i) rebuilt |= fused.curves[i]->GetPolyLine(t) != cached[i];
  }
  if (rebuilt) state.SkipWithError("a query inside the validity interval rebuilt a curve");
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The raw kernel's share of one curve in the fused benchmark: the 8-vertex cubic's first vertex moved
// and the curve linearised (8 steps per span).
void BM_RawFusedCurveShare(benchmark::State& state) {
  ZqCVCurve curve = Cubic(8);
  Tab<double> params;
  TqArray<TqGePoint3d> points;
  int flip = 0;
  for (auto _ : state) {
    flip ^= 1;
    const ZqControlVertex moved(0, 0.5 * flip, 0, 1);
    curve.SetControlVertexInner(0, &moved);
    ZqI::LinearizeCurve(&curve, 8, 0, params, points);
    benchmark::DoNotOptimize(points.length());
  }
}

BENCHMARK(BM_RawMoveVertexAndLinearize)->Apply(MoveSizes);
BENCHMARK(BM_RawFusedCurveShare);
BENCHMARK(BM_ModelMoveVertexAndPolyLine)->Apply(ModelSizes);
BENCHMARK(BM_FusedVertexMovedAndEveryPolyLineAsked)->Arg(1)->Arg(10)->Arg(100)->Arg(1000)->ArgName("curves");
BENCHMARK(BM_QueryInsideValidityRebuildsNothing)->Arg(1)->Arg(10)->Arg(100)->Arg(1000)->ArgName("curves");

}  // namespace
