// Rebuilding a fit-point curve of the model after one of its points moved, at 1,000, 10,000 and
// 100,000 points: the model side (the point's invalidation reaching the curve, GetCurve asking every
// point for its position, the kernel's fit, the curve's transform) against the kernel's fit alone on the
// same positions. The time per point (items per second) must stay flat from the smallest to the largest
// curve: every step is linear in the number of points.
#include <benchmark/benchmark.h>

#include <cmath>
#include <map>
#include <memory>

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

void BM_ModelFitPointCurveRebuild(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  Scene& scene = SceneOf(n);
  KxPoint* moved = KxPoint::Cast(dynamic_cast<KxRuntimeTypeable*>(scene.curve->PointId(n / 3)));
  const TqGePoint3d home = scene.positions[n / 3];
  int step = 0;
  for (auto _ : state) {
    // Nudged off and back by turns, so every rebuild fits a different curve.
    moved->SetPoint(0, home + TqGeVector3d(0, 0, (++step & 1) != 0 ? 0.01 : 0.0));
    Interval valid = InfiniteTimeInterval;
    benchmark::DoNotOptimize(scene.curve->GetCurve(0, valid));
  }
  state.SetItemsProcessed(state.iterations() * n);
}

void BM_KernelFitOnly(benchmark::State& state) {
  const TqArray<TqGePoint3d> pts = Points(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    ZqCurve* out = nullptr;
    ZqI::CreateCurveFromFitPoints(pts, 0, out);
    std::unique_ptr<ZqCurve> curve(out);
    benchmark::DoNotOptimize(out);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

BENCHMARK(BM_ModelFitPointCurveRebuild)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KernelFitOnly)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
