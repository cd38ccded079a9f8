// Point evaluation of a kernel cubic curve (ZqCurve::Evaluate, through the curve's span-cached
// evaluator) against the uncached de Boor-style evaluation of the numeric core on the same curve, both
// walking the parameters in order as the display and linearisation paths do.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "kernel/ZqCVCurve.h"
#include "kernel/ZqNurbsMath.h"

namespace {

constexpr int kPoles = 103;  // 100 spans at degree 3
constexpr int kSamples = 10000;

struct Fixture {
  Fixture() {
    std::vector<ZqControlVertex> cvs;
    for (int i = 0; i < kPoles; ++i)
      cvs.emplace_back(i, std::sin(0.3 * i), std::cos(0.2 * i), 1.0 + 0.1 * (i % 3));
    knots = ZqNurbsMath::ClampedUniformKnots(3, kPoles);
    curve = ZqCVCurve(3, kPoles, cvs.data(), static_cast<int>(knots.size()), knots.data(), false);
    for (const ZqControlVertex& cv : cvs) homogeneous.insert(homogeneous.end(), {cv.x, cv.y, cv.z, cv.w});
    ZqNurbsMath::ToHomogeneous(homogeneous.data(), kPoles);
  }
  ZqCVCurve curve;
  std::vector<double> knots;
  std::vector<double> homogeneous;
};

const Fixture& Shared() {
  static const Fixture fixture;
  return fixture;
}

void BM_KernelCurveEvaluate(benchmark::State& state) {
  const Fixture& f = Shared();
  for (auto _ : state) {
    TqGePoint3d p;
    for (int i = 0; i < kSamples; ++i) {
      f.curve.Evaluate(static_cast<double>(i) / (kSamples - 1), p);
      benchmark::DoNotOptimize(p);
    }
  }
  state.SetItemsProcessed(state.iterations() * kSamples);
}

void BM_BaselineUncachedCurvePoint(benchmark::State& state) {
  const Fixture& f = Shared();
  for (auto _ : state) {
    double p[3];
    for (int i = 0; i < kSamples; ++i) {
      ZqNurbsMath::CurvePoint(3, f.knots.data(), kPoles, f.homogeneous.data(),
                              static_cast<double>(i) / (kSamples - 1), p);
      benchmark::DoNotOptimize(p);
    }
  }
  state.SetItemsProcessed(state.iterations() * kSamples);
}

BENCHMARK(BM_KernelCurveEvaluate);
BENCHMARK(BM_BaselineUncachedCurvePoint);

}  // namespace
