// Moving a control vertex of a surface-space CV curve and asking its display poly-line through the
// model, timed interleaved with the raw kernel doing the same rebuild (BenchRatio.h).
//
// Ours: one Kx2dCV of an n-vertex cubic curve on a curved bicubic CV surface moved (its SetCV, the
// owner invalidation), then the curve's poly-line asked: the rebuild (a fresh kernel CV curve on the
// surface's kernel surface made from the template's form and every vertex's (u, v) placed from its
// normalised place), the model's linearisation (8 steps per span) and the host poly-line. Baseline: the
// same rebuild on the raw kernel: ZqI::CreateCVCurveOnSurface on the same kernel surface from the
// template's NURBS data with the moved vertex, and ZqI::LinearizeCurve with the same form. Before timing,
// both sides' points are checked equal (to the host's float points' rounding).
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "BenchRatio.h"
#include "core/KxModel.h"
#include "curves/KxWhole2dSurfaceCurve.h"
#include "host/Hold.h"
#include "host/PolyShape.h"
#include "host/ReferenceHolder.h"
#include "kernel/ZqCurveOnSurface.h"
#include "kernel/ZqICurves.h"
#include "kernel/ZqISurfaces.h"
#include "kernel/ZqNurbsMath.h"
#include "kernel/ZqSurface.h"
#include "params/Kx2dCV.h"
#include "surfaces/KxCVSurface.h"

namespace {

// A bicubic 6 x 6 patch over [0, 1]^2 of size 10, bending in z.
std::unique_ptr<ZqSurface> Patch() {
  std::vector<std::vector<ZqControlVertex>> rows(6);
  std::vector<const ZqControlVertex*> ptrs;
  for (int i = 0; i < 6; ++i) {
    for (int j = 0; j < 6; ++j) rows[i].emplace_back(2.0 * i, 2.0 * j, std::sin(0.9 * i) * std::cos(0.7 * j));
    ptrs.push_back(rows[i].data());
  }
  const std::vector<double> k = ZqNurbsMath::ClampedUniformKnots(3, 6);
  ZqSurface* out = nullptr;
  ZqI::CreateSurfaceFromNurbsDataWithOutHiddenCVs(6, 6, ptrs.data(), 4, 4, static_cast<int>(k.size()),
                                                  static_cast<int>(k.size()), k.data(), k.data(), 0, 0, out);
  return std::unique_ptr<ZqSurface>(out);
}

// An open cubic of n vertices in (u, v) winding across the patch.
std::vector<ZqControlVertex> WindingCVs(int n) {
  std::vector<ZqControlVertex> cvs;
  for (int i = 0; i < n; ++i) {
    const double s = static_cast<double>(i) / (n - 1);
    cvs.emplace_back(0.05 + 0.9 * s, 0.5 + 0.4 * std::sin(12.0 * s), 0.0, 1.0);
  }
  return cvs;
}

std::unique_ptr<ZqCVCurveOnSurface> Winding(int n, const ZqSurface& s) {
  const std::vector<ZqControlVertex> cvs = WindingCVs(n);
  const std::vector<double> knots = ZqNurbsMath::ClampedUniformKnots(3, n);
  ZqCurve* out = nullptr;
  ZqI::CreateCVCurveOnSurface(4, n, cvs.data(), static_cast<int>(knots.size()), knots.data(), 0, 0, &s, out);
  return std::unique_ptr<ZqCVCurveOnSurface>(ZqCVCurveOnSurface::Cast(out));
}

struct ModelScope {
  ModelScope() {
    theHold.Flush();
    model = new KxModel();
    holder.Add(model);
    model->SetZqCurveApprox(KxZqCurveApprox(0, 0, 8));
  }
  ~ModelScope() {
    theHold.Flush();
    holder.Release(0);
  }
  ReferenceHolder holder;
  KxModel* model = nullptr;
};

// The raw kernel side: the template's data, its middle vertex moving by turns, rebuilt on the kernel
// surface and linearised each time.
struct RawRebuild {
  RawRebuild(const ZqCVCurveOnSurface& curve, const ZqSurface& s) : surface(s) {
    curve.UVNurbsCurveData(order, rational, count, cvs, knotCount, knots);
    mid = count / 2;
    base = cvs[mid];
  }
  void Move(int flip) {
    cvs[mid] = ZqControlVertex(base.x, base.y + 0.05 * flip, base.z, base.w);
    ZqCurve* made = nullptr;
    ZqI::CreateCVCurveOnSurface(order, count, cvs.asArrayPtr(), knotCount, knots.asArrayPtr(), 0, 0, &surface,
                                made);
    std::unique_ptr<ZqCVCurveOnSurface> built(ZqCVCurveOnSurface::Cast(made));
    ZqI::LinearizeCurve(built.get(), 8, 0, params, points);
    benchmark::DoNotOptimize(points.length());
  }
  const ZqSurface& surface;
  int order = 0, rational = 0, count = 0, knotCount = 0, mid = 0;
  TqArray<ZqControlVertex> cvs;
  TqArray<double> knots;
  ZqControlVertex base;
  Tab<double> params;
  TqArray<TqGePoint3d> points;
};

bool SamePoints(const PolyLine* line, const TqArray<TqGePoint3d>& points) {
  if (line == nullptr || line->NumPts() != points.length()) return false;
  for (int k = 0; k < points.length(); ++k) {
    const Point3& p = line->Pt(k).p;
    const TqGePoint3d& q = points[k];
    auto near = [](double a, double b) { return std::abs(a - b) <= 1e-6 * (1.0 + std::abs(b)); };
    if (!near(p.x, q.x) || !near(p.y, q.y) || !near(p.z, q.z)) return false;
  }
  return true;
}

void BM_SurfaceCurveMoveVertexAndPolyLine(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  ModelScope scope;
  auto* surface = new KxCVSurface(scope.model, *Patch());
  Interval valid = InfiniteTimeInterval;
  const ZqSurface* kernel = surface->GetSurface(0, valid);
  std::unique_ptr<ZqCVCurveOnSurface> shape = Winding(n, *kernel);
  auto* curve = new KxWhole2dSurfaceCurve(scope.model, shape.get(), surface);
  const int mid = n / 2;
  Kx2dCV* cv = Kx2dCV::Cast(scope.model->GetObject(curve->EditableCVId(mid)));
  const ZqControlVertex base = shape->UVControlVertex(mid);
  RawRebuild raw(*shape, *kernel);
  int flip = 0, rawFlip = 0;
  auto move = [&] {
    flip ^= 1;
    cv->SetCV(0, ZqControlVertex(base.x, base.y + 0.05 * flip, base.z, base.w));
    return curve->GetPolyLine(0);
  };
  const PolyLine* first = move();
  raw.Move(rawFlip ^= 1);
  if (!SamePoints(first, raw.points)) {
    state.SkipWithError("the model's poly-line is not the kernel's");
    return;
  }
  kxbench::Interleave(
      state, "surface curve: move vertex + poly-line, model / kernel rebuild", n,
      [&] { benchmark::DoNotOptimize(move()); }, [&] { raw.Move(rawFlip ^= 1); });
}

BENCHMARK(BM_SurfaceCurveMoveVertexAndPolyLine)->Apply(kxbench::Rounds)->Arg(10)->Arg(100)->Arg(1000);

}  // namespace

KX_BENCH_MAIN();
