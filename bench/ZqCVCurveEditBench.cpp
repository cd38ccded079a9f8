// The raw kernel side of moving one control vertex of a cubic CV curve and asking its display poly-line:
// ZqCVCurve::SetControlVertexInner on the middle vertex (alternating between two positions, so every
// iteration is a real change) followed by ZqI::LinearizeCurve, in the per-span form the display uses by
// default (8 steps per span) and in the deflection form. The same linearisation of an unchanged curve
// runs beside it as the baseline, so the ratio shows what the vertex edit adds. Sizes 25, 100 and 400
// vertices; the model's CV curve is later measured against these figures.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "kernel/ZqCVCurve.h"
#include "kernel/ZqICurves.h"
#include "kernel/ZqNurbsMath.h"

namespace {

ZqCVCurve Cubic(int n) {
  std::vector<ZqControlVertex> cvs;
  for (int i = 0; i < n; ++i) cvs.emplace_back(i, std::sin(0.3 * i), std::cos(0.2 * i), 1.0);
  const std::vector<double> knots = ZqNurbsMath::ClampedUniformKnots(3, n);
  return ZqCVCurve(3, n, cvs.data(), static_cast<int>(knots.size()), knots.data(), false);
}

// mode 0: 8 steps per span; mode 1: the deflection form.
void Linearize(const ZqCVCurve& curve, int mode, Tab<double>& params, TqArray<TqGePoint3d>& points) {
  if (mode == 0)
    ZqI::LinearizeCurve(&curve, 8, 0, params, points);
  else
    ZqI::LinearizeCurve(&curve, params, points);
  benchmark::DoNotOptimize(points.length());
}

void BM_MoveVertexAndLinearize(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const int mode = static_cast<int>(state.range(1));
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
    Linearize(curve, mode, params, points);
  }
  state.counters["points"] = points.length();
}

void BM_BaselineLinearizeOnly(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const int mode = static_cast<int>(state.range(1));
  const ZqCVCurve curve = Cubic(n);
  Tab<double> params;
  TqArray<TqGePoint3d> points;
  for (auto _ : state) Linearize(curve, mode, params, points);
  state.counters["points"] = points.length();
}

void Sizes(benchmark::internal::Benchmark* b) {
  for (int mode : {0, 1})
    for (int n : {25, 100, 400}) b->Args({n, mode});
  b->ArgNames({"cvs", "deflection"});
}

BENCHMARK(BM_MoveVertexAndLinearize)->Apply(Sizes);
BENCHMARK(BM_BaselineLinearizeOnly)->Apply(Sizes);

}  // namespace
