// Evaluation of kernel B-spline surfaces and curves (ZqSurface::Evaluate / EvaluatePartials,
// ZqCurve::Evaluate / EvaluateDerivative, through the kernel's span evaluator) against OCCT's
// span-cached GeomAdaptor_Surface / GeomAdaptor_Curve (Value, D1) on copies of the same geometry, in the
// same run. Both sides visit the same parameters in the same order and return the same sum of every
// coordinate they computed (checked before timing). Orders: span order (a surface cell by cell, 6 x 6
// points per cell; a curve span by span, 100 points per span), and the same parameters shuffled
// (scattered: nearly every point in another span). Geometry: a bicubic surface of 20 x 20 poles
// (17 x 17 spans) and a cubic curve of 103 poles (100 spans), polynomial (args 0, 1) and rational
// (args 2, 3); args 0 and 2 are span order, 1 and 3 scattered. The grid evaluator (ZqNurbsMath, basis
// tables built inside the timing) is compared with the adaptor's D1 on the same span-order points.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "BenchRatio.h"
#include "kernel/ZqCVCurve.h"
#include "kernel/ZqISurfaces.h"
#include "kernel/ZqNurbsMath.h"
#include "kernel/ZqOcctBaseline.h"
#include "kernel/ZqSurface.h"

namespace {

constexpr int kPoles = 20;
constexpr int kDegree = 3;
constexpr int kPerCell = 6;  // points per cell and direction
constexpr int kCurvePoles = 103;
constexpr int kPerSpan = 100;

bool Rational(int arg) { return arg >= 2; }
bool Scattered(int arg) { return arg % 2 == 1; }

// Sample parameters inside each span: (k + 0.5) / n of it, so that no sample sits on a knot.
std::vector<double> SpanOffsets(int spans, int perSpan) {
  std::vector<double> t;
  for (int s = 0; s < spans; ++s)
    for (int k = 0; k < perSpan; ++k) t.push_back((s + (k + 0.5) / perSpan) / spans);
  return t;
}

struct SurfaceFixture {
  std::unique_ptr<ZqSurface> surface;
  std::unique_ptr<ZqOcctBaseline> occt;
  std::vector<double> grid;   // the tensor grid's parameters per direction
  std::vector<double> uv[2];  // span order, scattered
  std::vector<double> knots = ZqNurbsMath::ClampedUniformKnots(kDegree, kPoles);
  std::vector<double> pw;

  explicit SurfaceFixture(bool rational) {
    std::vector<std::vector<ZqControlVertex>> rows(kPoles);
    std::vector<const ZqControlVertex*> ptrs;
    for (int i = 0; i < kPoles; ++i) {
      for (int j = 0; j < kPoles; ++j) {
        const double w = rational ? 0.7 + 0.3 * ((i + 2 * j) % 4) / 3.0 : 1.0;
        rows[i].emplace_back(i, j, 1.5 * std::sin(0.7 * i) * std::cos(0.5 * j), w);
        const ZqControlVertex& cv = rows[i].back();
        pw.insert(pw.end(), {cv.x * w, cv.y * w, cv.z * w, w});
      }
      ptrs.push_back(rows[i].data());
    }
    ZqSurface* out = nullptr;
    const int nk = static_cast<int>(knots.size());
    ZqI::CreateSurfaceFromNurbsDataWithOutHiddenCVs(kPoles, kPoles, ptrs.data(), kDegree + 1, kDegree + 1, nk,
                                                    nk, knots.data(), knots.data(), 0, 0, out);
    surface.reset(out);
    occt = std::make_unique<ZqOcctBaseline>(*surface);
    grid = SpanOffsets(kPoles - kDegree, kPerCell);
    const int spans = kPoles - kDegree;
    for (int cu = 0; cu < spans; ++cu)
      for (int cv = 0; cv < spans; ++cv)
        for (int a = 0; a < kPerCell; ++a)
          for (int b = 0; b < kPerCell; ++b)
            uv[0].insert(uv[0].end(), {grid[cu * kPerCell + a], grid[cv * kPerCell + b]});
    std::vector<int> order(uv[0].size() / 2);
    for (size_t k = 0; k < order.size(); ++k) order[k] = static_cast<int>(k);
    std::shuffle(order.begin(), order.end(), std::mt19937(7));
    for (int k : order) uv[1].insert(uv[1].end(), {uv[0][2 * k], uv[0][2 * k + 1]});
  }
  int Count() const { return static_cast<int>(uv[0].size() / 2); }
};

SurfaceFixture& Surface(bool rational) {
  static SurfaceFixture polynomial(false);
  static SurfaceFixture withWeights(true);
  return rational ? withWeights : polynomial;
}

double SumZqValues(const ZqSurface& s, const std::vector<double>& uv) {
  double sum = 0.0;
  TqGePoint3d p;
  for (size_t k = 0; k < uv.size(); k += 2) {
    s.Evaluate(uv[k], uv[k + 1], p);
    sum += p.x + p.y + p.z;
  }
  return sum;
}

double SumZqD1(const ZqSurface& s, const std::vector<double>& uv) {
  double sum = 0.0;
  TqGePoint3d p;
  TqGeVector3d a, b;
  for (size_t k = 0; k < uv.size(); k += 2) {
    s.EvaluatePartials(uv[k], uv[k + 1], p, a, b);
    sum += p.x + p.y + p.z + a.x + a.y + a.z + b.x + b.y + b.z;
  }
  return sum;
}

bool SameSum(double a, double b) { return std::fabs(a - b) <= 1e-9 * std::max(1.0, std::fabs(b)); }

void SetPoints(benchmark::State& state, int count) { state.SetItemsProcessed(state.iterations() * count); }

void BM_SurfaceValue_Zq(benchmark::State& state) {
  SurfaceFixture& f = Surface(Rational(state.range(0)));
  const std::vector<double>& uv = f.uv[Scattered(state.range(0))];
  if (!SameSum(SumZqValues(*f.surface, uv), f.occt->SumSurfaceValues(uv.data(), f.Count())))
    state.SkipWithError("the sides compute different points");
  for (auto _ : state) benchmark::DoNotOptimize(SumZqValues(*f.surface, uv));
  SetPoints(state, f.Count());
}

void BM_SurfaceValue_Occt(benchmark::State& state) {
  SurfaceFixture& f = Surface(Rational(state.range(0)));
  const std::vector<double>& uv = f.uv[Scattered(state.range(0))];
  for (auto _ : state) benchmark::DoNotOptimize(f.occt->SumSurfaceValues(uv.data(), f.Count()));
  SetPoints(state, f.Count());
}

void BM_SurfaceD1_Zq(benchmark::State& state) {
  SurfaceFixture& f = Surface(Rational(state.range(0)));
  const std::vector<double>& uv = f.uv[Scattered(state.range(0))];
  if (!SameSum(SumZqD1(*f.surface, uv), f.occt->SumSurfaceD1(uv.data(), f.Count())))
    state.SkipWithError("the sides compute different partials");
  for (auto _ : state) benchmark::DoNotOptimize(SumZqD1(*f.surface, uv));
  SetPoints(state, f.Count());
}

void BM_SurfaceD1_Occt(benchmark::State& state) {
  SurfaceFixture& f = Surface(Rational(state.range(0)));
  const std::vector<double>& uv = f.uv[Scattered(state.range(0))];
  for (auto _ : state) benchmark::DoNotOptimize(f.occt->SumSurfaceD1(uv.data(), f.Count()));
  SetPoints(state, f.Count());
}

// The grid evaluator on the span-order points as a tensor grid (same points, same sum; the basis
// tables are built inside the timing). Only args 0 and 2 (span order).
void BM_SurfaceD1_Grid(benchmark::State& state) {
  SurfaceFixture& f = Surface(Rational(state.range(0)));
  const int n = static_cast<int>(f.grid.size());
  const int nk = static_cast<int>(f.knots.size());
  std::vector<double> pts(static_cast<size_t>(n) * n * 3), du(pts.size()), dv(pts.size());
  ZqNurbsMath::GridBasis bu, bv;
  ZqNurbsMath::GridEvaluator eval;
  auto run = [&] {
    bu.Build(kDegree, f.knots.data(), nk, kPoles, f.grid.data(), n);
    bv.Build(kDegree, f.knots.data(), nk, kPoles, f.grid.data(), n);
    eval.Evaluate(bu, bv, f.pw.data(), kPoles, kPoles, pts.data(), du.data(), dv.data());
    double sum = 0.0;
    for (size_t k = 0; k < pts.size(); ++k) sum += pts[k] + du[k] + dv[k];
    return sum;
  };
  if (!SameSum(run(), f.occt->SumSurfaceD1(f.uv[0].data(), f.Count())))
    state.SkipWithError("the sides compute different partials");
  for (auto _ : state) benchmark::DoNotOptimize(run());
  SetPoints(state, f.Count());
}

struct CurveFixture {
  ZqCVCurve curve;
  std::unique_ptr<ZqOcctBaseline> occt;
  std::vector<double> u[2];

  explicit CurveFixture(bool rational) {
    std::vector<ZqControlVertex> cvs;
    for (int i = 0; i < kCurvePoles; ++i)
      cvs.emplace_back(i, std::sin(0.3 * i), std::cos(0.2 * i), rational ? 1.0 + 0.1 * (i % 3) : 1.0);
    const std::vector<double> knots = ZqNurbsMath::ClampedUniformKnots(kDegree, kCurvePoles);
    curve = ZqCVCurve(kDegree, kCurvePoles, cvs.data(), static_cast<int>(knots.size()), knots.data(), false);
    occt = std::make_unique<ZqOcctBaseline>(curve);
    u[0] = SpanOffsets(kCurvePoles - kDegree, kPerSpan);
    u[1] = u[0];
    std::shuffle(u[1].begin(), u[1].end(), std::mt19937(11));
  }
  int Count() const { return static_cast<int>(u[0].size()); }
};

CurveFixture& Curve(bool rational) {
  static CurveFixture polynomial(false);
  static CurveFixture withWeights(true);
  return rational ? withWeights : polynomial;
}

double SumZqCurveValues(const ZqCurve& c, const std::vector<double>& u) {
  double sum = 0.0;
  TqGePoint3d p;
  for (double t : u) {
    c.Evaluate(t, p);
    sum += p.x + p.y + p.z;
  }
  return sum;
}

double SumZqCurveD1(const ZqCurve& c, const std::vector<double>& u) {
  double sum = 0.0;
  TqGePoint3d p;
  TqGeVector3d d;
  for (double t : u) {
    c.EvaluateDerivative(t, p, d);
    sum += p.x + p.y + p.z + d.x + d.y + d.z;
  }
  return sum;
}

void BM_CurveValue_Zq(benchmark::State& state) {
  CurveFixture& f = Curve(Rational(state.range(0)));
  const std::vector<double>& u = f.u[Scattered(state.range(0))];
  if (!SameSum(SumZqCurveValues(f.curve, u), f.occt->SumCurveValues(u.data(), f.Count())))
    state.SkipWithError("the sides compute different points");
  for (auto _ : state) benchmark::DoNotOptimize(SumZqCurveValues(f.curve, u));
  SetPoints(state, f.Count());
}

void BM_CurveValue_Occt(benchmark::State& state) {
  CurveFixture& f = Curve(Rational(state.range(0)));
  const std::vector<double>& u = f.u[Scattered(state.range(0))];
  for (auto _ : state) benchmark::DoNotOptimize(f.occt->SumCurveValues(u.data(), f.Count()));
  SetPoints(state, f.Count());
}

void BM_CurveD1_Zq(benchmark::State& state) {
  CurveFixture& f = Curve(Rational(state.range(0)));
  const std::vector<double>& u = f.u[Scattered(state.range(0))];
  if (!SameSum(SumZqCurveD1(f.curve, u), f.occt->SumCurveD1(u.data(), f.Count())))
    state.SkipWithError("the sides compute different derivatives");
  for (auto _ : state) benchmark::DoNotOptimize(SumZqCurveD1(f.curve, u));
  SetPoints(state, f.Count());
}

void BM_CurveD1_Occt(benchmark::State& state) {
  CurveFixture& f = Curve(Rational(state.range(0)));
  const std::vector<double>& u = f.u[Scattered(state.range(0))];
  for (auto _ : state) benchmark::DoNotOptimize(f.occt->SumCurveD1(u.data(), f.Count()));
  SetPoints(state, f.Count());
}

void AllOrders(benchmark::internal::Benchmark* b) { b->DenseRange(0, 3)->Unit(benchmark::kMicrosecond); }

BENCHMARK(BM_SurfaceValue_Zq)->Apply(AllOrders);
BENCHMARK(BM_SurfaceValue_Occt)->Apply(AllOrders);
BENCHMARK(BM_SurfaceD1_Zq)->Apply(AllOrders);
BENCHMARK(BM_SurfaceD1_Occt)->Apply(AllOrders);
BENCHMARK(BM_SurfaceD1_Grid)->Arg(0)->Arg(2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CurveValue_Zq)->Apply(AllOrders);
BENCHMARK(BM_CurveValue_Occt)->Apply(AllOrders);
BENCHMARK(BM_CurveD1_Zq)->Apply(AllOrders);
BENCHMARK(BM_CurveD1_Occt)->Apply(AllOrders);

const bool kRatios =
    kxbench::AddRatio("surface point: ZqSurface::Evaluate / adaptor Value", "BM_SurfaceValue_Zq",
                      "BM_SurfaceValue_Occt") &&
    kxbench::AddRatio("surface D1: ZqSurface::EvaluatePartials / adaptor D1", "BM_SurfaceD1_Zq",
                      "BM_SurfaceD1_Occt") &&
    kxbench::AddRatio("surface D1: grid evaluator / adaptor D1", "BM_SurfaceD1_Grid", "BM_SurfaceD1_Occt") &&
    kxbench::AddRatio("curve point: ZqCurve::Evaluate / adaptor Value", "BM_CurveValue_Zq",
                      "BM_CurveValue_Occt") &&
    kxbench::AddRatio("curve D1: ZqCurve::EvaluateDerivative / adaptor D1", "BM_CurveD1_Zq",
                      "BM_CurveD1_Occt");

}  // namespace

KX_BENCH_MAIN()
