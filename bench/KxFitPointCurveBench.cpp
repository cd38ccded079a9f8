// Rebuilding a fit-point curve of the model after one of its points moved, at 1,000, 10,000 and
// 100,000 points: the model side (the point's invalidation reaching the curve, GetCurve asking every
// point for its position, the kernel's fit, the curve's transform) against the kernel's fit alone on the
// same positions, moved the same way (ZqI::CreateCurveFromFitPoints), timed interleaved (BenchRatio.h).
// Before timing, the model's curve and the kernel's fit are checked to pass through the same points at
// 101 parameters (1e-9). The ratio, and ours per point ("per_point_us"), must stay flat from the
// smallest to the largest curve: every step is linear in the number of points.
#include <benchmark/benchmark.h>

#include <cmath>
#include <map>
#include <memory>

#include "BenchRatio.h"
#include "core/KxModel.h"
#include "curves/KxFitPointCurve.h"
#include "host/ReferenceHolder.h"
#include "kernel/ZqICurves.h"
#include "params/KxPoint.h"

namespace {

TqArray<TqGePoint3d> Points(int n) {
  TqArray<TqGePoint3d> pts;
  pts.setPhysicalLength(n);
  for (int i = 0; i < n; ++i) {
    const double t = 2.0 * M_PI * (i + 0.3 * std::sin(0.7 * i)) / n;
    pts.append(TqGePoint3d((10 + std::sin(40 * t)) * std::cos(t), (10 + std::sin(40 * t)) * std::sin(t),
                           std::cos(25 * t)));
  }
  return pts;
}

// A model holding one open fit-point curve of n free points, made once per size.
struct Scene {
  explicit Scene(int n) : positions(Points(n)) {
    model = new KxModel();
    holder.Add(model);
    curve = new KxWholeFitPointCurve(model, positions);
  }
  ReferenceHolder holder;
  KxModel* model = nullptr;
  KxWholeFitPointCurve* curve = nullptr;
  TqArray<TqGePoint3d> positions;
};

Scene& SceneOf(int n) {
  static std::map<int, std::unique_ptr<Scene>> scenes;
  std::unique_ptr<Scene>& scene = scenes[n];
  if (!scene) scene = std::make_unique<Scene>(n);
  return *scene;
}

std::unique_ptr<ZqCurve> KernelFit(const TqArray<TqGePoint3d>& pts) {
  ZqCurve* out = nullptr;
  ZqI::CreateCurveFromFitPoints(pts, 0, out);
  return std::unique_ptr<ZqCurve>(out);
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

void BM_ModelFitPointCurveRebuild(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  Scene& scene = SceneOf(n);
  KxPoint* moved = KxPoint::Cast(dynamic_cast<KxRuntimeTypeable*>(scene.curve->PointId(n / 3)));
  const TqGePoint3d home = scene.positions[n / 3];
  TqArray<TqGePoint3d> pts = scene.positions;
  {
    moved->SetPoint(0, home);
    Interval valid = InfiniteTimeInterval;
    if (!SameCurves(scene.curve->GetCurve(0, valid), KernelFit(pts).get())) {
      state.SkipWithError("the model's curve is not the kernel's fit");
      return;
    }
  }
  int ourStep = 0, baseStep = 0;
  kxbench::Interleave(
      state, "move one point + rebuild: model / kernel fit", n,
      [&] {
        // Nudged off and back by turns, so every rebuild fits a different curve.
        moved->SetPoint(0, home + TqGeVector3d(0, 0, (++ourStep & 1) != 0 ? 0.01 : 0.0));
        Interval valid = InfiniteTimeInterval;
        benchmark::DoNotOptimize(scene.curve->GetCurve(0, valid));
      },
      [&] {
        pts[n / 3] = home + TqGeVector3d(0, 0, (++baseStep & 1) != 0 ? 0.01 : 0.0);
        benchmark::DoNotOptimize(KernelFit(pts).get());
      });
  state.counters["per_point_us"] = state.counters["ours_us"] / n;
}

void Sizes(benchmark::internal::Benchmark* b) {
  b->Arg(1000)->Arg(10000)->Arg(100000)->Apply(kxbench::Rounds)->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_ModelFitPointCurveRebuild)->Apply(Sizes);

}  // namespace

KX_BENCH_MAIN();
