// Evaluation of kernel B-spline surfaces and curves (ZqSurface::Evaluate / EvaluatePartials,
// ZqCurve::Evaluate / EvaluateDerivative, through the kernel's span evaluator) against OCCT on copies of
// the same geometry, each pair timed interleaved (BenchRatio.h). OCCT's side is either its span-cached
// adaptor (GeomAdaptor_Surface / GeomAdaptor_Curve Value, D1), its fastest path in span order, or the
// geometry's own D0 / D1 (Geom_BSplineSurface, Geom_BSplineCurve), its fastest path for scattered
// parameters; both are run against every order, so the table shows which is faster where.
// Both sides visit the same parameters in the same order and return the sum of every coordinate they
// computed; the sums are checked equal (1e-9 relative) before timing. Orders: span order (a surface cell
// by cell, 6 x 6 points per cell; a curve span by span, 100 points per span) and the same parameters
// shuffled (scattered: nearly every point in another span). Geometry: bicubic surfaces of 8, 20 and 68
// poles a side (5, 17, 65 spans: 900 to 152k points) and cubic curves of 13, 103 and 1003 poles (1k to
// 100k points), polynomial and rational. Arguments: (case, poles, OCCT path) with case 0 polynomial in
// span order, 1 polynomial scattered, 2 rational in span order, 3 rational scattered; path 0 adaptor,
// 1 direct. The grid evaluator (ZqNurbsMath, basis tables built inside the timing) is compared with the
// adaptor's D1 on the span-order points.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "BenchRatio.h"
#include "kernel/ZqCVCurve.h"
#include "kernel/ZqISurfaces.h"
#include "kernel/ZqNurbsMath.h"
#include "kernel/ZqOcctBaseline.h"
#include "kernel/ZqSurface.h"

namespace {

constexpr int kDegree = 3;
constexpr int kPerCell = 6;  // points per cell and direction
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
  int poles;
  std::unique_ptr<ZqSurface> surface;
  std::unique_ptr<ZqOcctBaseline> occt;
  std::vector<double> grid;   // the tensor grid's parameters per direction
  std::vector<double> uv[2];  // span order, scattered
  std::vector<double> knots;
  std::vector<double> pw;

  SurfaceFixture(bool rational, int poles)
      : poles(poles), knots(ZqNurbsMath::ClampedUniformKnots(kDegree, poles)) {
    std::vector<std::vector<ZqControlVertex>> rows(poles);
    std::vector<const ZqControlVertex*> ptrs;
    for (int i = 0; i < poles; ++i) {
      for (int j = 0; j < poles; ++j) {
        const double w = rational ? 0.7 + 0.3 * ((i + 2 * j) % 4) / 3.0 : 1.0;
        rows[i].emplace_back(i, j, 1.5 * std::sin(0.7 * i) * std::cos(0.5 * j), w);
        const ZqControlVertex& cv = rows[i].back();
        pw.insert(pw.end(), {cv.x * w, cv.y * w, cv.z * w, w});
      }
      ptrs.push_back(rows[i].data());
    }
    ZqSurface* out = nullptr;
    const int nk = static_cast<int>(knots.size());
    ZqI::CreateSurfaceFromNurbsDataWithOutHiddenCVs(poles, poles, ptrs.data(), kDegree + 1, kDegree + 1, nk,
                                                    nk, knots.data(), knots.data(), 0, 0, out);
    surface.reset(out);
    occt = std::make_unique<ZqOcctBaseline>(*surface);
    grid = SpanOffsets(poles - kDegree, kPerCell);
    const int spans = poles - kDegree;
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

SurfaceFixture& Surface(bool rational, int poles) {
  static std::map<std::pair<bool, int>, std::unique_ptr<SurfaceFixture>> made;
  auto& f = made[{rational, poles}];
  if (!f) f = std::make_unique<SurfaceFixture>(rational, poles);
  return *f;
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

ZqOcctBaseline::Access Path(const benchmark::State& state) {
  return state.range(2) == 1 ? ZqOcctBaseline::Access::kDirect : ZqOcctBaseline::Access::kAdaptor;
}

// "ours / OCCT's path (case)"; occt names the OCCT call: "D0" for points, "D1" for partials.
std::string Label(const char* ours, const char* occt, const benchmark::State& state) {
  static const char* kCases[4] = {"polynomial, span order", "polynomial, scattered", "rational, span order",
                                  "rational, scattered"};
  const bool direct = Path(state) == ZqOcctBaseline::Access::kDirect;
  return std::string(ours) + (direct ? " / direct " : " / adaptor ") + occt + " (" + kCases[state.range(0)] +
         ")";
}

void BM_SurfaceValue(benchmark::State& state) {
  SurfaceFixture& f = Surface(Rational(state.range(0)), static_cast<int>(state.range(1)));
  const std::vector<double>& uv = f.uv[Scattered(state.range(0))];
  const ZqOcctBaseline::Access path = Path(state);
  if (!SameSum(SumZqValues(*f.surface, uv), f.occt->SumSurfaceValues(uv.data(), f.Count(), path)))
    state.SkipWithError("the sides compute different points");
  kxbench::Interleave(
      state, Label("surface ZqSurface::Evaluate", "D0", state), f.Count(),
      [&] { benchmark::DoNotOptimize(SumZqValues(*f.surface, uv)); },
      [&] { benchmark::DoNotOptimize(f.occt->SumSurfaceValues(uv.data(), f.Count(), path)); });
}

void BM_SurfaceD1(benchmark::State& state) {
  SurfaceFixture& f = Surface(Rational(state.range(0)), static_cast<int>(state.range(1)));
  const std::vector<double>& uv = f.uv[Scattered(state.range(0))];
  const ZqOcctBaseline::Access path = Path(state);
  if (!SameSum(SumZqD1(*f.surface, uv), f.occt->SumSurfaceD1(uv.data(), f.Count(), path)))
    state.SkipWithError("the sides compute different partials");
  kxbench::Interleave(
      state, Label("surface ZqSurface::EvaluatePartials", "D1", state), f.Count(),
      [&] { benchmark::DoNotOptimize(SumZqD1(*f.surface, uv)); },
      [&] { benchmark::DoNotOptimize(f.occt->SumSurfaceD1(uv.data(), f.Count(), path)); });
}

// The grid evaluator on the span-order points as a tensor grid (same points, same sum; the basis
// tables are built inside the timing) against the adaptor's D1. Cases 0 and 2 (span order).
void BM_SurfaceD1Grid(benchmark::State& state) {
  SurfaceFixture& f = Surface(Rational(state.range(0)), static_cast<int>(state.range(1)));
  const int n = static_cast<int>(f.grid.size());
  const int nk = static_cast<int>(f.knots.size());
  const int poles = f.poles;
  std::vector<double> pts(static_cast<size_t>(n) * n * 3), du(pts.size()), dv(pts.size());
  ZqNurbsMath::GridBasis bu, bv;
  ZqNurbsMath::GridEvaluator eval;
  auto run = [&] {
    bu.Build(kDegree, f.knots.data(), nk, poles, f.grid.data(), n);
    bv.Build(kDegree, f.knots.data(), nk, poles, f.grid.data(), n);
    eval.Evaluate(bu, bv, f.pw.data(), poles, poles, pts.data(), du.data(), dv.data());
    double sum = 0.0;
    for (size_t k = 0; k < pts.size(); ++k) sum += pts[k] + du[k] + dv[k];
    return sum;
  };
  if (!SameSum(run(), f.occt->SumSurfaceD1(f.uv[0].data(), f.Count())))
    state.SkipWithError("the sides compute different partials");
  kxbench::Interleave(
      state,
      std::string("surface grid evaluator / adaptor D1 (") +
          (Rational(state.range(0)) ? "rational" : "polynomial") + ", span order)",
      f.Count(), [&] { benchmark::DoNotOptimize(run()); },
      [&] { benchmark::DoNotOptimize(f.occt->SumSurfaceD1(f.uv[0].data(), f.Count())); });
}

struct CurveFixture {
  ZqCVCurve curve;
  std::unique_ptr<ZqOcctBaseline> occt;
  std::vector<double> u[2];

  CurveFixture(bool rational, int poles) {
    std::vector<ZqControlVertex> cvs;
    for (int i = 0; i < poles; ++i)
      cvs.emplace_back(i, std::sin(0.3 * i), std::cos(0.2 * i), rational ? 1.0 + 0.1 * (i % 3) : 1.0);
    const std::vector<double> knots = ZqNurbsMath::ClampedUniformKnots(kDegree, poles);
    curve = ZqCVCurve(kDegree, poles, cvs.data(), static_cast<int>(knots.size()), knots.data(), false);
    occt = std::make_unique<ZqOcctBaseline>(curve);
    u[0] = SpanOffsets(poles - kDegree, kPerSpan);
    u[1] = u[0];
    std::shuffle(u[1].begin(), u[1].end(), std::mt19937(11));
  }
  int Count() const { return static_cast<int>(u[0].size()); }
};

CurveFixture& Curve(bool rational, int poles) {
  static std::map<std::pair<bool, int>, std::unique_ptr<CurveFixture>> made;
  auto& f = made[{rational, poles}];
  if (!f) f = std::make_unique<CurveFixture>(rational, poles);
  return *f;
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

void BM_CurveValue(benchmark::State& state) {
  CurveFixture& f = Curve(Rational(state.range(0)), static_cast<int>(state.range(1)));
  const std::vector<double>& u = f.u[Scattered(state.range(0))];
  const ZqOcctBaseline::Access path = Path(state);
  if (!SameSum(SumZqCurveValues(f.curve, u), f.occt->SumCurveValues(u.data(), f.Count(), path)))
    state.SkipWithError("the sides compute different points");
  kxbench::Interleave(
      state, Label("curve ZqCurve::Evaluate", "D0", state), f.Count(),
      [&] { benchmark::DoNotOptimize(SumZqCurveValues(f.curve, u)); },
      [&] { benchmark::DoNotOptimize(f.occt->SumCurveValues(u.data(), f.Count(), path)); });
}

void BM_CurveD1(benchmark::State& state) {
  CurveFixture& f = Curve(Rational(state.range(0)), static_cast<int>(state.range(1)));
  const std::vector<double>& u = f.u[Scattered(state.range(0))];
  const ZqOcctBaseline::Access path = Path(state);
  if (!SameSum(SumZqCurveD1(f.curve, u), f.occt->SumCurveD1(u.data(), f.Count(), path)))
    state.SkipWithError("the sides compute different derivatives");
  kxbench::Interleave(
      state, Label("curve ZqCurve::EvaluateDerivative", "D1", state), f.Count(),
      [&] { benchmark::DoNotOptimize(SumZqCurveD1(f.curve, u)); },
      [&] { benchmark::DoNotOptimize(f.occt->SumCurveD1(u.data(), f.Count(), path)); });
}

void SurfaceCases(benchmark::internal::Benchmark* b) {
  for (int c = 0; c < 4; ++c)
    for (int poles : {8, 20, 68})
      for (int path : {0, 1}) b->Args({c, poles, path});
  kxbench::Rounds(b);
}

void CurveCases(benchmark::internal::Benchmark* b) {
  for (int c = 0; c < 4; ++c)
    for (int poles : {13, 103, 1003})
      for (int path : {0, 1}) b->Args({c, poles, path});
  kxbench::Rounds(b);
}

void GridCases(benchmark::internal::Benchmark* b) {
  for (int c : {0, 2})
    for (int poles : {8, 20, 68}) b->Args({c, poles, 0});
  kxbench::Rounds(b);
}

BENCHMARK(BM_SurfaceValue)->Apply(SurfaceCases);
BENCHMARK(BM_SurfaceD1)->Apply(SurfaceCases);
BENCHMARK(BM_SurfaceD1Grid)->Apply(GridCases);
BENCHMARK(BM_CurveValue)->Apply(CurveCases);
BENCHMARK(BM_CurveD1)->Apply(CurveCases);

}  // namespace

KX_BENCH_MAIN()
