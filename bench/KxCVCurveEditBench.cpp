// Moving control vertices of CV curves and asking their display poly-lines through the model, each
// ratio timed interleaved with the raw kernel doing the same job (BenchRatio.h).
//
// 1. One vertex of an n-vertex cubic CV curve moved and the curve's display poly-line asked. Ours:
//    through the model (the vertex's SetCV, the owner invalidation, the rebuild, the model's
//    linearisation and the host poly-line), without an undo hold and with one open per move (the undo
//    stack emptied outside the timing). Baseline: the same vertex edit on a ZqCVCurve
//    (SetControlVertexInner) and the same linearisation (ZqI::LinearizeCurve), both forms: 8 steps per
//    span and deflection. Before timing, the two sides' points are checked equal (to the host's float
//    points' rounding).
// 2. One free vertex fused into k CV curves (k = 1 .. 1,000), moved, and every curve's poly-line asked
//    again. Baseline: k times the raw kernel's share of one such curve (its first vertex moved and the
//    curve linearised, 8 per span); the ratio should not grow with k.
// 3. The same queries at a time inside the curves' validity, which must rebuild nothing (checked: every
//    poly-line stays the cached one); no baseline.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include "BenchRatio.h"
#include "core/KxModel.h"
#include "curves/KxWholeCVCurve.h"
#include "host/Hold.h"
#include "host/PolyShape.h"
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

// The raw kernel side: a curve of n vertices whose middle one moves by turns, linearised each time.
struct RawCurve {
  RawCurve(int n, int deflection) : curve(Cubic(n)), mid(n / 2), deflection(deflection) {
    base = curve.ControlVertex(mid);
  }
  void Move(int flip) {
    const ZqControlVertex moved(base.x, base.y + 0.5 * flip, base.z, base.w);
    curve.SetControlVertexInner(mid, &moved);
    if (deflection != 0)
      ZqI::LinearizeCurve(&curve, params, points);
    else
      ZqI::LinearizeCurve(&curve, 8, 0, params, points);
    benchmark::DoNotOptimize(points.length());
  }
  ZqCVCurve curve;
  int mid;
  int deflection;
  ZqControlVertex base;
  Tab<double> params;
  TqArray<TqGePoint3d> points;
};

bool SamePoints(const PolyLine* line, const TqArray<TqGePoint3d>& points) {
  if (line == nullptr || line->NumPts() != points.length()) return false;
  for (int k = 0; k < points.length(); ++k) {
    // The host's points are floats: equal to their rounding.
    const Point3& p = line->Pt(k).p;
    const TqGePoint3d& q = points[k];
    auto near = [](double a, double b) { return std::abs(a - b) <= 1e-6 * (1.0 + std::abs(b)); };
    if (!near(p.x, q.x) || !near(p.y, q.y) || !near(p.z, q.z)) return false;
  }
  return true;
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
  RawCurve raw(n, deflection);
  int flip = 0, rawFlip = 0;
  auto move = [&] {
    flip ^= 1;
    cv->SetCV(0, ZqControlVertex(base.x, base.y + 0.5 * flip, base.z, base.w));
    return curve->GetPolyLine(0);
  };
  // Both sides moved once: the same curve.
  const PolyLine* first = move();
  raw.Move(rawFlip ^= 1);
  if (!SamePoints(first, raw.points)) {
    state.SkipWithError("the model's poly-line is not the kernel's");
    return;
  }
  int moves = 0;
  const std::string label = std::string("move vertex + poly-line: model") + (hold ? " in a hold" : "") +
                            " / kernel, " + (deflection != 0 ? "deflection" : "8 per span");
  kxbench::Interleave(
      state, label, n,
      [&](int reps) {
        double total = 0.0;
        auto start = std::chrono::steady_clock::now();
        for (int r = 0; r < reps; ++r) {
          if (hold) theHold.Begin();
          benchmark::DoNotOptimize(move());
          if (hold) {
            theHold.Accept(L"move");
            if (++moves % 256 == 0) {
              total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
              theHold.Flush();
              start = std::chrono::steady_clock::now();
            }
          }
        }
        return total + std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      },
      [&] { raw.Move(rawFlip ^= 1); });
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
  const int k = static_cast<int>(state.range(0));
  FusedCurves fused(k);
  RawCurve raw(8, 0);
  raw.mid = 0;
  raw.base = ZqControlVertex(0, 0, 0, 1);
  int flip = 0, rawFlip = 0;
  // Both sides moved once: every curve's poly-line is the kernel's.
  fused.shared->SetCV(0, ZqControlVertex(0, 0.5, 0, 1));
  raw.Move(1);
  for (KxWholeCVCurve* curve : fused.curves) {
    if (!SamePoints(curve->GetPolyLine(0), raw.points)) {
      state.SkipWithError("a fused curve's poly-line is not the kernel's");
      return;
    }
  }
  kxbench::Interleave(
      state, "fused vertex moved + every poly-line: model / k x kernel", k,
      [&] {
        flip ^= 1;
        fused.shared->SetCV(0, ZqControlVertex(0, 0.5 * flip, 0, 1));
        for (KxWholeCVCurve* curve : fused.curves) benchmark::DoNotOptimize(curve->GetPolyLine(0));
      },
      [&] {
        rawFlip ^= 1;
        for (int i = 0; i < k; ++i) raw.Move(rawFlip);
      });
  state.counters["per_curve_us"] = state.counters["ours_us"] / k;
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

BENCHMARK(BM_ModelMoveVertexAndPolyLine)->Apply(ModelSizes)->Apply(kxbench::Rounds);
BENCHMARK(BM_FusedVertexMovedAndEveryPolyLineAsked)
    ->Arg(1)
    ->Arg(10)
    ->Arg(100)
    ->Arg(1000)
    ->ArgName("curves")
    ->Apply(kxbench::Rounds);
BENCHMARK(BM_QueryInsideValidityRebuildsNothing)->Arg(1)->Arg(10)->Arg(100)->Arg(1000)->ArgName("curves");

}  // namespace

KX_BENCH_MAIN();
