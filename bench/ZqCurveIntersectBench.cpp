// Seeded intersection of two cubic curves: the kernel's CurveCurveIntersect (subdivision and Newton on
// the span-cached evaluators) against OCCT's GeomAPI_ExtremaCurveCurve on the same pair, keeping the
// zero-distance extremum nearest the same seeds. Sizes are the number of spans of each cubic; the
// counters give each side's gap between its two curve points (its accuracy).
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "kernel/ZqCVCurve.h"
#include "kernel/ZqCurveTrimPoint.h"
#include "kernel/ZqICurves.h"
#include "kernel/ZqNurbsMath.h"
#include "kernel/ZqOcctBaseline.h"

namespace {

constexpr double kTolerance = 1e-7;

// Two cubics of `spans` spans each in z = 0 (a wave and a gently bent curve) crossing about once per span.
struct Pair {
  explicit Pair(int spans) {
    const int n = spans + 3;
    std::vector<ZqControlVertex> wave, bent;
    for (int i = 0; i < n; ++i) {
      const double x = 10.0 * i / (n - 1);
      wave.emplace_back(x, (i % 2 ? 1.5 : -1.5), 0.0, 1.0);
      bent.emplace_back(x, 0.3 * std::sin(0.7 * i), 0.0, 1.0);
    }
    const std::vector<double> knots = ZqNurbsMath::ClampedUniformKnots(3, n);
    a = ZqCVCurve(3, n, wave.data(), static_cast<int>(knots.size()), knots.data(), false);
    b = ZqCVCurve(3, n, bent.data(), static_cast<int>(knots.size()), knots.data(), false);
  }
  ZqCVCurve a, b;
  const double seedU = 0.52, seedV = 0.5;
};

double Gap(const Pair& p, double u, double v) {
  TqGePoint3d pa, pb;
  p.a.Evaluate(u, pa);
  p.b.Evaluate(v, pb);
  return pa.distanceTo(pb);
}

void BM_KernelCurveCurveIntersect(benchmark::State& state) {
  const Pair pair(static_cast<int>(state.range(0)));
  ZqCurveTrimPoint r1, r2;
  for (auto _ : state) {
    const ZqI::errCode code =
        ZqI::CurveCurveIntersect(&pair.a, &pair.b, ZqCurveTrimPoint(pair.seedU, ZqCurveTrimPoint::kUnset),
                                 ZqCurveTrimPoint(pair.seedV, ZqCurveTrimPoint::kUnset), r1, r2);
    benchmark::DoNotOptimize(code);
  }
  state.counters["gap"] = Gap(pair, r1.Parameter(), r2.Parameter());
  state.counters["u"] = r1.Parameter();
}

void BM_OcctExtremaCurveCurve(benchmark::State& state) {
  const Pair pair(static_cast<int>(state.range(0)));
  double u = 0.0, v = 0.0;
  for (auto _ : state) {
    const bool found =
        ZqOcctCurveBaseline::Intersect(pair.a, pair.b, pair.seedU, pair.seedV, kTolerance, u, v);
    benchmark::DoNotOptimize(found);
  }
  state.counters["gap"] = Gap(pair, u, v);
  state.counters["u"] = u;
}

BENCHMARK(BM_KernelCurveCurveIntersect)->Arg(1)->Arg(4)->Arg(16)->Arg(64)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OcctExtremaCurveCurve)->Arg(1)->Arg(4)->Arg(16)->Arg(64)->Unit(benchmark::kMicrosecond);

}  // namespace
