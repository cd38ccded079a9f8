// Moving one point of a surface fit-point curve and asking for the display poly-line, at 10, 100 and
// 1,000 points: the model side (the point's change reaching the curve through its owner set, GetCurve
// asking every point for its surface parameters, the kernel's fit on the surface, the poly-line from
// the model's kernel curve record) against the kernel doing the same rebuild on the same (u, v), moved
// the same way (ZqI::CreateFitPntCurveOnSurface, then the kernel's linearisation of the result with the
// model's settings), timed interleaved (BenchRatio.h). Before timing, the model's curve and the kernel's are
// checked to be the same curve at 101 parameters (1e-9).
#include <benchmark/benchmark.h>

#include <cmath>
#include <map>
#include <memory>

#include "BenchRatio.h"
#include "core/KxModel.h"
#include "core/KxZqCurveApprox.h"
#include "curves/KxSurfaceFitPointCurve.h"
#include "host/PolyShape.h"
#include "host/ReferenceHolder.h"
#include "kernel/ZqCVSurface.h"
#include "kernel/ZqICurves.h"
#include "kernel/ZqISurfaceCurves.h"
#include "kernel/ZqISurfaces.h"
#include "params/KxSurfaceParameterPoint.h"
#include "surfaces/KxCVSurface.h"

namespace {

// A bicubic 8 x 8 patch over [0, 1]^2, bending in z.
std::unique_ptr<ZqSurface> Patch() {
  const int n = 8;
  std::vector<std::vector<ZqControlVertex>> rows(n);
  std::vector<const ZqControlVertex*> ptrs;
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < n; ++j) rows[i].emplace_back(i, j, std::sin(0.7 * i) * std::cos(0.5 * j));
    ptrs.push_back(rows[i].data());
  }
  std::vector<double> k;
  for (int m = 0; m < n + 4; ++m) k.push_back(m < 4 ? 0.0 : m >= n ? 1.0 : double(m - 3) / (n - 3));
  ZqSurface* out = nullptr;
  ZqI::CreateSurfaceFromNurbsDataWithOutHiddenCVs(n, n, ptrs.data(), 4, 4, n + 4, n + 4, k.data(), k.data(),
                                                  0, 0, out);
  return std::unique_ptr<ZqSurface>(out);
}

TqArray<TqGePoint2d> Parameters(int n) {
  TqArray<TqGePoint2d> uv;
  for (int i = 0; i < n; ++i) {
    const double s = (i + 0.5) / n;
    uv.append(TqGePoint2d(0.05 + 0.9 * s, 0.5 + 0.35 * std::sin(12.0 * s)));
  }
  return uv;
}

// A model holding a CV surface and one open surface fit-point curve of n points on it.
struct Scene {
  explicit Scene(int n) : uv(Parameters(n)) {
    model = new KxModel();
    holder.Add(model);
    surface = new KxCVSurface(model, *Patch());
    curve = new KxWholeSurfaceFitPointCurve(model, surface, uv, 0);
  }
  ReferenceHolder holder;
  KxModel* model = nullptr;
  KxCVSurface* surface = nullptr;
  KxWholeSurfaceFitPointCurve* curve = nullptr;
  TqArray<TqGePoint2d> uv;
};

Scene& SceneOf(int n) {
  static std::map<int, std::unique_ptr<Scene>> scenes;
  std::unique_ptr<Scene>& scene = scenes[n];
  if (!scene) scene = std::make_unique<Scene>(n);
  return *scene;
}

bool SameCurves(const ZqCurve* a, const ZqCurve* b) {
  double a0 = 0, a1 = 0, b0 = 0, b1 = 0;
  if (a == nullptr || b == nullptr || a->ParameterRange(a0, a1) != ZqI::eOk ||
      b->ParameterRange(b0, b1) != ZqI::eOk)
    return false;
  for (int k = 0; k <= 100; ++k) {
    TqGePoint3d p, q;
    if (a->Evaluate(a0 + (a1 - a0) * k / 100, p) != ZqI::eOk ||
        b->Evaluate(b0 + (b1 - b0) * k / 100, q) != ZqI::eOk || p.distanceTo(q) > 1e-9)
      return false;
  }
  return true;
}

void BM_ModelSurfaceFitPointMoveAndPolyLine(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  Scene& scene = SceneOf(n);
  const int k = n / 3;
  auto* moved = KxSurfaceParameterPoint::Cast(scene.model->FindObject(scene.curve->PointId(k)));
  Interval valid = InfiniteTimeInterval;
  const ZqSurface* kernelSurface = scene.surface->GetSurface(0, valid);
  const double home = scene.uv[k].y;
  TqArray<TqGePoint2d> uv = scene.uv;
  auto kernelFit = [&]() {
    ZqCurve* out = nullptr;
    ZqI::CreateFitPntCurveOnSurface(uv, 0, kernelSurface, out);
    return std::unique_ptr<ZqCurve>(out);
  };
  {
    moved->SetNormalizedParameter(0, 1, home);
    Interval v = InfiniteTimeInterval;
    if (moved == nullptr || !SameCurves(scene.curve->GetCurve(0, v), kernelFit().get())) {
      state.SkipWithError("the model's curve is not the kernel's fit");
      return;
    }
  }
  const KxZqCurveApprox approx = scene.model->GetZqCurveApprox();
  int ourStep = 0, baseStep = 0;
  kxbench::Interleave(
      state, "move one point + poly-line: model / kernel fit + linearisation", n,
      [&] {
        // Nudged off and back by turns, so every rebuild fits a different curve.
        moved->SetNormalizedParameter(0, 1, home + ((++ourStep & 1) != 0 ? 0.01 : 0.0));
        benchmark::DoNotOptimize(scene.curve->GetPolyLine(0));
      },
      [&] {
        uv[k].y = home + ((++baseStep & 1) != 0 ? 0.01 : 0.0);
        std::unique_ptr<ZqCurve> c = kernelFit();
        TqArray<TqGePoint3d> points(0, 8);
        Tab<double> parameters;
        if (approx.Plain() == 1) {
          ZqI::LinearizeCurve(c.get(), parameters, points);
        } else {
          ZqI::LinearizeCurve(c.get(), approx.Steps(), approx.Mode(), parameters, points);
        }
        benchmark::DoNotOptimize(points.length());
      });
}

void Sizes(benchmark::internal::Benchmark* b) { b->Arg(10)->Arg(100)->Arg(1000)->Apply(kxbench::Rounds); }

BENCHMARK(BM_ModelSurfaceFitPointMoveAndPolyLine)->Apply(Sizes);

}  // namespace

KX_BENCH_MAIN();
