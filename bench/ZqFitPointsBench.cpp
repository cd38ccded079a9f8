// Interpolation through fit points, open and closed: the kernel's CreateCurveFromFitPoints against
// OCCT's GeomAPI_Interpolate on the same points (both with chord-length parameters) at 1,000, 10,000
// and 100,000 points, timed interleaved (BenchRatio.h). The time per point ("per_point_us", ours) must
// stay flat: the kernel's solve is banded, linear in the number of points. Before timing, both sides'
// pole counts are checked to agree within the two end conditions ("poles_ours", "poles_occt"); that
// the kernel's curve passes through its points is the fit tests' job.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <memory>

#include "BenchRatio.h"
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

ZqCurve* KernelFit(const TqArray<TqGePoint3d>& pts, int closed) {
  ZqCurve* out = nullptr;
  ZqI::CreateCurveFromFitPoints(pts, closed, out);
  return out;
}

void BM_KernelFitVsInterpolate(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const TqArray<TqGePoint3d> pts = Points(n);
  const int closed = static_cast<int>(state.range(1));
  {
    std::unique_ptr<ZqCurve> curve(KernelFit(pts, closed));
    const int ours = curve != nullptr ? curve->AllNumberOfCV() : 0;
    const int occt = ZqOcctCurveBaseline::Interpolate(pts, closed != 0);
    state.counters["poles_ours"] = ours;
    state.counters["poles_occt"] = occt;
    if (ours == 0 || occt == 0 || std::abs(ours - occt) > 2) {
      state.SkipWithError("the sides made curves of different sizes");
      return;
    }
  }
  kxbench::Interleave(
      state,
      closed ? "CreateCurveFromFitPoints / GeomAPI_Interpolate, closed, points"
             : "CreateCurveFromFitPoints / GeomAPI_Interpolate, open, points",
      n,
      [&] {
        std::unique_ptr<ZqCurve> curve(KernelFit(pts, closed));
        benchmark::DoNotOptimize(curve.get());
      },
      [&] { benchmark::DoNotOptimize(ZqOcctCurveBaseline::Interpolate(pts, closed != 0)); });
  state.counters["per_point_us"] = state.counters["ours_us"] / n;
}

BENCHMARK(BM_KernelFitVsInterpolate)->ArgsProduct({{1000, 10000, 100000}, {0, 1}})->Apply(kxbench::Rounds);

}  // namespace

KX_BENCH_MAIN()
