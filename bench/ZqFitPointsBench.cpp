// Interpolation through fit points, open and closed: the kernel's CreateCurveFromFitPoints against
// OCCT's GeomAPI_Interpolate on the same points (both with chord-length parameters) at 1,000, 10,000
// and 100,000 points. The time per point (items per second) must stay flat: the kernel's solve is
// banded, linear in the number of points.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

#include "kernel/ZqICurves.h"
#include "kernel/ZqOcctBaseline.h"

namespace {

// Points on a wavy spiral, unevenly spaced, so the chord-length parameters are not uniform.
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

void BM_KernelFitPoints(benchmark::State& state) {
  const TqArray<TqGePoint3d> pts = Points(static_cast<int>(state.range(0)));
  const int closed = static_cast<int>(state.range(1));
  for (auto _ : state) {
    ZqCurve* out = nullptr;
    ZqI::CreateCurveFromFitPoints(pts, closed, out);
    std::unique_ptr<ZqCurve> curve(out);
    benchmark::DoNotOptimize(out);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_OcctInterpolate(benchmark::State& state) {
  const TqArray<TqGePoint3d> pts = Points(static_cast<int>(state.range(0)));
  const bool closed = state.range(1) != 0;
  for (auto _ : state) benchmark::DoNotOptimize(ZqOcctCurveBaseline::Interpolate(pts, closed));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

BENCHMARK(BM_KernelFitPoints)->ArgsProduct({{1000, 10000, 100000}, {0, 1}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OcctInterpolate)->ArgsProduct({{1000, 10000, 100000}, {0, 1}})->Unit(benchmark::kMillisecond);

}  // namespace
