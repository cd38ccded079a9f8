// The raw kernel side of moving one control vertex of a cubic CV curve and asking its display poly-line:
// ZqCVCurve::SetControlVertexInner on the middle vertex (alternating between two positions, so every
// iteration is a real change) followed by ZqI::LinearizeCurve, in the per-span form the display uses by
// default (8 steps per span) and in the deflection form. Baseline, timed interleaved with it
// (BenchRatio.h): the same linearisation of an unchanged copy of the curve, so the ratio shows what the
// vertex edit adds. Before timing, the edited curve with its vertex back in place is checked to give
// the baseline's very poly-line. Sizes 25, 100 and 400 vertices; the model's CV curve is measured
// against these figures (KxCVCurveEditBench).
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include "BenchRatio.h"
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

bool SamePolyLine(const TqArray<TqGePoint3d>& a, const TqArray<TqGePoint3d>& b) {
  if (a.length() != b.length()) return false;
  for (int k = 0; k < a.length(); ++k)
    if (a[k].distanceTo(b[k]) != 0.0) return false;
  return true;
}

void BM_MoveVertexAndLinearize(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const int mode = static_cast<int>(state.range(1));
  ZqCVCurve curve = Cubic(n);
  const ZqCVCurve unchanged = Cubic(n);
  const int mid = n / 2;
  const ZqControlVertex base = curve.ControlVertex(mid);
  Tab<double> params, baseParams;
  TqArray<TqGePoint3d> points, basePoints;
  const ZqControlVertex away(base.x, base.y + 0.5, base.z, base.w);
  curve.SetControlVertexInner(mid, &away);
  Linearize(curve, mode, params, points);
  curve.SetControlVertexInner(mid, &base);
  Linearize(curve, mode, params, points);
  Linearize(unchanged, mode, baseParams, basePoints);
  if (!SamePolyLine(points, basePoints)) {
    state.SkipWithError("the edited curve with its vertex back gives another poly-line");
    return;
  }
  int flip = 0;
  kxbench::Interleave(
      state, std::string("move vertex + poly-line / poly-line, ") + (mode == 0 ? "8 per span" : "deflection"),
      n,
      [&] {
        flip ^= 1;
        const ZqControlVertex moved(base.x, base.y + 0.5 * flip, base.z, base.w);
        curve.SetControlVertexInner(mid, &moved);
        Linearize(curve, mode, params, points);
      },
      [&] { Linearize(unchanged, mode, baseParams, basePoints); });
  state.counters["points"] = points.length();
}

void Sizes(benchmark::internal::Benchmark* b) {
  for (int mode : {0, 1})
    for (int n : {25, 100, 400}) b->Args({n, mode});
  b->ArgNames({"cvs", "deflection"});
}

BENCHMARK(BM_MoveVertexAndLinearize)->Apply(Sizes)->Apply(kxbench::Rounds);

}  // namespace

KX_BENCH_MAIN();
