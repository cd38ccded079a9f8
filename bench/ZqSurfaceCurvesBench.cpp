// The kernel's surface-derived curves against OCCT's services for the same job, timed interleaved
// (BenchRatio.h), on the same inputs at the same tolerance:
//   - SurfaceSurfaceIntersection (seeded march of one branch, fitted as curves on both surfaces) against
//     GeomAPI_IntSS (every branch, approximated), of which the branch nearest the seed's point is taken;
//   - CurveSurfaceIntersect (sampled signed distance, Newton) against GeomAPI_IntCS, the crossing
//     nearest the seed parameter;
//   - ProjectCurveToSurfaceAlongNormalVectors (followed nearest points, fitted in uv) against
//     ProjLib_CompProjectedCurve (its uv curves approximated at 1e-6).
// Inputs: a wavy bicubic floor over [0, 10]^2 (z = 0.6 sin cos of the CV index), a wavy wall x ~ 5
// standing across it, a cubic weaving through the floor about once per span, and a cubic floating above
// it; sizes are spans per direction of every surface and curve, 2, 6 and 16. Before timing, the answers
// are checked equal: OCCT's branch within 1e-5 of ours, the crossing parameters within 1e-6; for the
// projection, ours is checked against the truth (its distance from each curve point is the nearest
// distance GeomAPI_ProjectPointOnSurf finds, within 1e-9) and OCCT's approximated projection is noted
// with its distance from ours (it strays from the nearest points on the finer floors).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "BenchRatio.h"
#include "geom/TqArray.h"
#include "kernel/ZqCVCurve.h"
#include "kernel/ZqISurfaceCurves.h"
#include "kernel/ZqISurfaces.h"
#include "kernel/ZqNurbsMath.h"
#include "kernel/ZqOcctBaseline.h"
#include "kernel/ZqOcctSurfaceCurveBaseline.h"
#include "kernel/ZqSurface.h"

namespace {

std::unique_ptr<ZqSurface> Bicubic(int spans, bool wall, double amplitude = 0.6) {
  const int n = spans + 3;
  std::vector<std::vector<ZqControlVertex>> rows(static_cast<size_t>(n));
  std::vector<const ZqControlVertex*> ptrs;
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < n; ++j) {
      const double s = 10.0 * i / (n - 1), t = 10.0 * j / (n - 1);
      if (wall)
        rows[i].emplace_back(5.0 + 0.5 * std::sin(0.7 * i) + 0.3 * std::cos(0.9 * j), s, -3.0 + 0.6 * t, 1.0);
      else
        rows[i].emplace_back(s, t, amplitude * std::sin(0.9 * i) * std::cos(0.8 * j), 1.0);
    }
    ptrs.push_back(rows[i].data());
  }
  std::vector<double> k = ZqNurbsMath::ClampedUniformKnots(3, n);
  ZqSurface* out = nullptr;
  ZqI::CreateSurfaceFromNurbsDataWithOutHiddenCVs(n, n, ptrs.data(), 4, 4, static_cast<int>(k.size()),
                                                  static_cast<int>(k.size()), k.data(), k.data(), 0, 0, out);
  return std::unique_ptr<ZqSurface>(out);
}

ZqCVCurve Cubic(int spans, bool above) {
  const int n = spans + 3;
  std::vector<ZqControlVertex> cvs;
  for (int i = 0; i < n; ++i) {
    const double x = above ? 0.5 + 9.0 * i / (n - 1) : 10.0 * i / (n - 1);
    const double z = above ? 0.4 + 0.1 * std::cos(1.0 * i) : (i % 2 ? 1.2 : -1.2);
    cvs.emplace_back(x, 5.0 + 3.0 * std::sin(0.6 * i), z, 1.0);
  }
  const std::vector<double> knots = ZqNurbsMath::ClampedUniformKnots(3, n);
  return ZqCVCurve(3, n, cvs.data(), static_cast<int>(knots.size()), knots.data(), false);
}

const TqGePoint2d kSeed(0.5, 0.5);
constexpr double kTolerance = 1e-7;
// The projection's 3-D tolerance: ours fits within 1e-7 of the surfaces' size (about 14 here).
constexpr double kProjTolerance = 1e-6;

bool OursSS(const ZqSurface& a, const ZqSurface& b, std::unique_ptr<ZqCurve>* keep) {
  ZqCurve* c1 = nullptr;
  ZqCurve* c2 = nullptr;
  const bool ok = ZqI::SurfaceSurfaceIntersection(&a, &b, kSeed, TqGePoint2d(0, 0), c1, c2) == ZqI::eOk;
  delete c2;
  if (keep != nullptr)
    keep->reset(c1);
  else
    delete c1;
  return ok;
}

void BM_SurfaceSurface(benchmark::State& state) {
  const int spans = static_cast<int>(state.range(0));
  const std::unique_ptr<ZqSurface> floor = Bicubic(spans, false), wall = Bicubic(spans, true);
  std::unique_ptr<ZqCurve> ours;
  TqArray<TqGePoint3d> theirs;
  if (!OursSS(*floor, *wall, &ours) ||
      !ZqOcctSurfaceCurveBaseline::IntersectSurfaces(*floor, *wall, kSeed, kTolerance, 64, &theirs)) {
    state.SkipWithError("a side found no meeting");
    return;
  }
  const double gap = ZqOcctSurfaceCurveBaseline::LargestDistance(*ours, theirs);
  if (!(gap >= 0.0 && gap < 1e-5)) {
    state.SkipWithError(("the branches differ by " + std::to_string(gap)).c_str());
    return;
  }
  kxbench::Interleave(
      state, "SurfaceSurfaceIntersection / GeomAPI_IntSS, spans", spans,
      [&] { benchmark::DoNotOptimize(OursSS(*floor, *wall, nullptr)); },
      [&] {
        benchmark::DoNotOptimize(
            ZqOcctSurfaceCurveBaseline::IntersectSurfaces(*floor, *wall, kSeed, kTolerance, 1, nullptr));
      });
  state.counters["gap"] = gap;
}

void BM_CurveSurface(benchmark::State& state) {
  const int spans = static_cast<int>(state.range(0));
  const std::unique_ptr<ZqSurface> floor = Bicubic(spans, false);
  const ZqCVCurve weave = Cubic(spans, false);
  const ZqCurveTrimPoint seed(0.5, ZqCurveTrimPoint::kUnset);
  ZqCurveTrimPoint result;
  double theirs = 0;
  if (ZqI::CurveSurfaceIntersect(&weave, floor.get(), seed, result) != ZqI::eOk ||
      !ZqOcctSurfaceCurveBaseline::IntersectCurve(weave, *floor, 0.5, theirs)) {
    state.SkipWithError("a side found no crossing");
    return;
  }
  if (std::fabs(result.Parameter() - theirs) > 1e-6) {
    state.SkipWithError(("the crossings differ: ours " + std::to_string(result.Parameter()) + ", OCCT " +
                         std::to_string(theirs))
                            .c_str());
    return;
  }
  kxbench::Interleave(
      state, "CurveSurfaceIntersect / GeomAPI_IntCS, spans", spans,
      [&] {
        ZqCurveTrimPoint r;
        benchmark::DoNotOptimize(ZqI::CurveSurfaceIntersect(&weave, floor.get(), seed, r));
      },
      [&] {
        double t;
        benchmark::DoNotOptimize(ZqOcctSurfaceCurveBaseline::IntersectCurve(weave, *floor, 0.5, t));
      });
}

void BM_NormalProjection(benchmark::State& state) {
  const int spans = static_cast<int>(state.range(0));
  const std::unique_ptr<ZqSurface> floor = Bicubic(spans, false, 0.15);
  const ZqCVCurve above = Cubic(spans, true);
  ZqCurve* raw = nullptr;
  TqArray<TqGePoint3d> theirs;
  if (ZqI::ProjectCurveToSurfaceAlongNormalVectors(floor.get(), &above, kSeed, raw) != ZqI::eOk ||
      !ZqOcctSurfaceCurveBaseline::ProjectAlongNormals(above, *floor, kProjTolerance, 64, &theirs)) {
    delete raw;
    state.SkipWithError("a side found no projection");
    return;
  }
  const std::unique_ptr<ZqCurve> ours(raw);
  // Ours against the truth: at each sample, its distance from the curve point is the nearest distance
  // to the surface that OCCT's point projection finds.
  double a = 0, b = 0, worstFoot = 0.0;
  ours->ParameterRange(a, b);
  for (int i = 0; i <= 64; ++i) {
    TqGePoint3d p, c;
    ours->Evaluate(a + (b - a) * i / 64, p);
    above.Evaluate(a + (b - a) * i / 64, c);
    TqArray<TqGePoint3d> one;
    one.append(c);
    worstFoot =
        std::max(worstFoot, std::fabs(c.distanceTo(p) - ZqOcctSurfaceBaseline::LargestDistance(*floor, one)));
  }
  const double gap = ZqOcctSurfaceCurveBaseline::LargestDistance(*ours, theirs);
  kxbench::Note("normal projection, " + std::to_string(spans) + " spans: ours off the nearest points by " +
                std::to_string(worstFoot) + ", OCCT's approximated projection off ours by up to " +
                std::to_string(gap));
  if (!(worstFoot < 1e-9) || !(gap >= 0.0 && gap < 0.05)) {
    state.SkipWithError(("the projections differ: ours off the nearest points by " +
                         std::to_string(worstFoot) + ", OCCT's off ours by " + std::to_string(gap))
                            .c_str());
    return;
  }
  kxbench::Interleave(
      state, "ProjectCurveToSurfaceAlongNormalVectors / ProjLib_CompProjectedCurve, spans", spans,
      [&] {
        ZqCurve* c = nullptr;
        benchmark::DoNotOptimize(ZqI::ProjectCurveToSurfaceAlongNormalVectors(floor.get(), &above, kSeed, c));
        delete c;
      },
      [&] {
        benchmark::DoNotOptimize(
            ZqOcctSurfaceCurveBaseline::ProjectAlongNormals(above, *floor, kProjTolerance, 1, nullptr));
      });
  state.counters["gap"] = gap;
}

void Sizes(benchmark::internal::Benchmark* b) { b->Arg(2)->Arg(6)->Arg(16)->Apply(kxbench::Rounds); }

BENCHMARK(BM_SurfaceSurface)->Apply(Sizes);
BENCHMARK(BM_CurveSurface)->Apply(Sizes);
BENCHMARK(BM_NormalProjection)->Apply(Sizes);

}  // namespace

KX_BENCH_MAIN()
