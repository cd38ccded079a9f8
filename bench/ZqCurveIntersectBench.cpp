// Seeded intersection of two cubic curves, the kernel's CurveCurveIntersect (subdivision and Newton on
// the span-cached evaluators, the meeting nearest the seeds) against each of OCCT's services for the
// job, timed interleaved (BenchRatio.h):
//   - GeomAPI_ExtremaCurveCurve: every extremum of the distance, the zero-distance one nearest the seeds;
//   - Geom2dAPI_InterCurveCurve (planar pair only): every crossing of the curves' xy copies, the one
//     nearest the seeds;
//   - IntTools_EdgeEdge: every common point of edges on the whole curves, the one nearest the seeds.
// Pairs: planar, a wave and a gently bent curve in z = 0 crossing about once per span; spatial, a
// curve winding in x, y and z and its copy turned half a turn about an axis through its point at
// parameter 0.52 (they meet there, and nowhere near). Sizes: spans per curve, 1, 4, 16, 64. Before
// timing, each OCCT answer is checked to be ours: the same parameters within 1e-6 of the ranges.
// Counters: each side's gap between its two curve points.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include "BenchRatio.h"
#include "kernel/ZqCVCurve.h"
#include "kernel/ZqCurveTrimPoint.h"
#include "kernel/ZqICurves.h"
#include "kernel/ZqNurbsMath.h"
#include "kernel/ZqOcctBaseline.h"

namespace {

constexpr double kTolerance = 1e-7;
constexpr double kSeedU = 0.52, kSeedV = 0.5;

ZqCVCurve Cubic(const std::vector<ZqControlVertex>& cvs) {
  const int n = static_cast<int>(cvs.size());
  const std::vector<double> knots = ZqNurbsMath::ClampedUniformKnots(3, n);
  return ZqCVCurve(3, n, cvs.data(), static_cast<int>(knots.size()), knots.data(), false);
}

struct Pair {
  Pair(int spans, bool spatial) {
    const int n = spans + 3;
    std::vector<ZqControlVertex> first, second;
    for (int i = 0; i < n; ++i) {
      const double x = 10.0 * i / (n - 1);
      if (!spatial) {
        first.emplace_back(x, (i % 2 ? 1.5 : -1.5), 0.0, 1.0);
        second.emplace_back(x, 0.3 * std::sin(0.7 * i), 0.0, 1.0);
      } else {
        first.emplace_back(x, 1.5 * std::sin(0.9 * i), 1.2 * std::cos(0.6 * i), 1.0);
      }
    }
    a = Cubic(first);
    if (spatial) {
      // Half a turn about the axis through a(0.52) along (0.3, 0.5, 0.8) normalised: p -> 2 c + 2 (d.(p - c))
      // d - p.
      TqGePoint3d c;
      a.Evaluate(kSeedU, c);
      const double len = std::sqrt(0.09 + 0.25 + 0.64);
      const double d[3] = {0.3 / len, 0.5 / len, 0.8 / len};
      for (const ZqControlVertex& cv : first) {
        const double q[3] = {cv.x - c.x, cv.y - c.y, cv.z - c.z};
        const double dot = q[0] * d[0] + q[1] * d[1] + q[2] * d[2];
        second.emplace_back(c.x + 2 * dot * d[0] - q[0], c.y + 2 * dot * d[1] - q[1],
                            c.z + 2 * dot * d[2] - q[2], 1.0);
      }
    }
    b = Cubic(second);
  }
  ZqCVCurve a, b;
};

double Gap(const Pair& p, double u, double v) {
  TqGePoint3d pa, pb;
  p.a.Evaluate(u, pa);
  p.b.Evaluate(v, pb);
  return pa.distanceTo(pb);
}

bool Ours(const Pair& pair, double& u, double& v) {
  ZqCurveTrimPoint r1, r2;
  const ZqI::errCode code =
      ZqI::CurveCurveIntersect(&pair.a, &pair.b, ZqCurveTrimPoint(kSeedU, ZqCurveTrimPoint::kUnset),
                               ZqCurveTrimPoint(kSeedV, ZqCurveTrimPoint::kUnset), r1, r2);
  u = r1.Parameter();
  v = r2.Parameter();
  return code == ZqI::eOk;
}

enum class Baseline { kExtrema, kInter2d, kEdgeEdge };

bool Occt(Baseline which, const Pair& pair, double& u, double& v) {
  switch (which) {
    case Baseline::kExtrema:
      return ZqOcctCurveBaseline::Intersect(pair.a, pair.b, kSeedU, kSeedV, kTolerance, u, v);
    case Baseline::kInter2d:
      return ZqOcctCurveBaseline::Intersect2d(pair.a, pair.b, kSeedU, kSeedV, kTolerance, u, v);
    case Baseline::kEdgeEdge:
      break;
  }
  return ZqOcctCurveBaseline::IntersectEdges(pair.a, pair.b, kSeedU, kSeedV, kTolerance, u, v);
}

void Intersect(benchmark::State& state, bool spatial, Baseline which, const std::string& label) {
  const int spans = static_cast<int>(state.range(0));
  const Pair pair(spans, spatial);
  double u = 0, v = 0, ou = 0, ov = 0;
  if (!Ours(pair, u, v) || !Occt(which, pair, ou, ov)) {
    state.SkipWithError("a side found no intersection");
    return;
  }
  if (std::fabs(u - ou) > 1e-6 || std::fabs(v - ov) > 1e-6) {
    state.SkipWithError(("the sides found different points: ours " + std::to_string(u) + ", " +
                         std::to_string(v) + "; OCCT " + std::to_string(ou) + ", " + std::to_string(ov))
                            .c_str());
    return;
  }
  kxbench::Interleave(
      state, label + (spatial ? " (spatial)" : " (planar)") + ", spans", spans,
      [&] {
        double s, t;
        benchmark::DoNotOptimize(Ours(pair, s, t));
      },
      [&] {
        double s, t;
        benchmark::DoNotOptimize(Occt(which, pair, s, t));
      });
  state.counters["gap_ours"] = Gap(pair, u, v);
  state.counters["gap_occt"] = Gap(pair, ou, ov);
}

void BM_PlanarVsExtrema(benchmark::State& s) {
  Intersect(s, false, Baseline::kExtrema, "CurveCurveIntersect / GeomAPI_ExtremaCurveCurve");
}
void BM_PlanarVsInterCurveCurve(benchmark::State& s) {
  Intersect(s, false, Baseline::kInter2d, "CurveCurveIntersect / Geom2dAPI_InterCurveCurve");
}
void BM_PlanarVsEdgeEdge(benchmark::State& s) {
  Intersect(s, false, Baseline::kEdgeEdge, "CurveCurveIntersect / IntTools_EdgeEdge");
}
void BM_SpatialVsExtrema(benchmark::State& s) {
  Intersect(s, true, Baseline::kExtrema, "CurveCurveIntersect / GeomAPI_ExtremaCurveCurve");
}
void BM_SpatialVsEdgeEdge(benchmark::State& s) {
  Intersect(s, true, Baseline::kEdgeEdge, "CurveCurveIntersect / IntTools_EdgeEdge");
}

void Sizes(benchmark::internal::Benchmark* b) { b->Arg(1)->Arg(4)->Arg(16)->Arg(64)->Apply(kxbench::Rounds); }

BENCHMARK(BM_PlanarVsExtrema)->Apply(Sizes);
BENCHMARK(BM_PlanarVsInterCurveCurve)->Apply(Sizes);
BENCHMARK(BM_PlanarVsEdgeEdge)->Apply(Sizes);
BENCHMARK(BM_SpatialVsExtrema)->Apply(Sizes);
BENCHMARK(BM_SpatialVsEdgeEdge)->Apply(Sizes);

}  // namespace

KX_BENCH_MAIN()
