// The fit-point surface at 10 x 10, 50 x 50 and 200 x 200 points, two comparisons timed interleaved in
// one run (BenchRatio.h):
//
// 1. The kernel's fit, ZqI::CreateFitPntSurface (averaged chord-length parameters, cubic with
//    not-a-knot ends, the collocation matrix of each direction factored once and every row and pole
//    column solved against it), against OCCT's GeomAPI_PointsToBSplineSurface::Interpolate (chord
//    length, degree 3) on the same grid. The set-up checks that ours passes through every point within
//    1e-9 and reports OCCT's largest deviation from the points (counter max_dev_occt, over about
//    25 x 25 of them) and whether the
//    two sides' knots agree (knots_equal). Target: ours at least 2x faster.
// 2. One point moved, then the view mesh asked through the model (the point's invalidation, the rebuild
//    from every point's position, the fit, the texture channel and settings, the tessellation), against
//    the raw kernel doing the same work: the same fit of the same positions and TessellateSurfaces into
//    a new mesh with equal settings. Both meshes are checked to have equal triangle counts. Target: the
//    model side within 1.1x of the kernel side.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>

#include "BenchRatio.h"
#include "core/KxModel.h"
#include "host/Hold.h"
#include "host/ReferenceHolder.h"
#include "kernel/ZqISurfaces.h"
#include "kernel/ZqMesh.h"
#include "kernel/ZqOcctBaseline.h"
#include "kernel/ZqSurface.h"
#include "kernel/ZqTessellate.h"
#include "params/KxNonDependentPoint.h"
#include "surfaces/KxFitPointSurface.h"

namespace {

// A smooth, unevenly spaced n x n grid (U-major).
TqArray<TqGePoint3d> Grid(int n) {
  TqArray<TqGePoint3d> pts;
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      const double u = static_cast<double>(i) / (n - 1), v = static_cast<double>(j) / (n - 1);
      pts.append(TqGePoint3d(10.0 * u + 0.3 * v * v, 10.0 * v + 0.2 * u * u,
                             std::sin(4.0 * u) * std::cos(3.0 * v) + 0.1 * u * v));
    }
  return pts;
}

ZqSurface* OursFit(int n, const TqArray<TqGePoint3d>& pts) {
  ZqSurface* out = nullptr;
  ZqI::CreateFitPntSurface(n, n, pts, out);
  return out;
}

// The largest distance from the surface of the points of every rows-th row and column (about 25 x 25
// of them: a projection per point of a 200 x 200 grid would take minutes).
double LargestFitDeviation(const ZqSurface& s, int n, const TqArray<TqGePoint3d>& pts) {
  const int step = std::max(1, n / 25);
  TqArray<TqGePoint3d> sample;
  for (int i = 0; i < n; i += step)
    for (int j = 0; j < n; j += step) sample.append(pts[i * n + j]);
  return ZqOcctSurfaceBaseline::LargestDistance(s, sample);
}

void BM_FitVsPointsToBSplineSurface(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const TqArray<TqGePoint3d> pts = Grid(n);
  {
    std::unique_ptr<ZqSurface> ours(OursFit(n, pts));
    std::unique_ptr<ZqSurface> occt(ZqOcctSurfaceBaseline::InterpolateGrid(n, n, pts));
    if (!ours || !occt) {
      state.SkipWithError("a side made no surface");
      return;
    }
    // Ours at its own fit parameters: exact interpolation.
    double worst = 0.0;
    const std::vector<double>&pu = ours->FitParametersU(), &pv = ours->FitParametersV();
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) {
        TqGePoint3d p;
        ours->Evaluate(pu[i], pv[j], p);
        worst = std::max(worst, p.distanceTo(pts[i * n + j]));
      }
    if (!(worst < 1e-9)) {
      state.SkipWithError("our fit misses a point");
      return;
    }
    const double occtDeviation = LargestFitDeviation(*occt, n, pts);
    const bool sameKnots = ZqOcctSurfaceBaseline::SameKnots(*ours, *occt, 1e-9);
    state.counters["max_dev_ours"] = worst;
    state.counters["max_dev_occt"] = occtDeviation;
    state.counters["knots_equal"] = sameKnots ? 1 : 0;
    char line[200];
    std::snprintf(line, sizeof(line),
                  "%d x %d: largest deviation from the points, ours %.3g, OCCT %.3g; knots %s", n, n, worst,
                  occtDeviation, sameKnots ? "equal" : "differ");
    kxbench::Note(line);
  }
  kxbench::Interleave(
      state, "CreateFitPntSurface / PointsToBSplineSurface::Interpolate, n x n", n,
      [&] {
        std::unique_ptr<ZqSurface> s(OursFit(n, pts));
        benchmark::DoNotOptimize(s.get());
      },
      [&] {
        std::unique_ptr<ZqSurface> s(ZqOcctSurfaceBaseline::InterpolateGrid(n, n, pts));
        benchmark::DoNotOptimize(s.get());
      });
}

BENCHMARK(BM_FitVsPointsToBSplineSurface)->Arg(10)->Arg(50)->Arg(200)->Apply(kxbench::Rounds);

// The view settings of both sides: a parametric grid of one interval per span and direction.
TessApprox GridSettings() {
  TessApprox t;
  t.type = 0;
  t.uSteps = t.vSteps = 1;
  t.maxTris = 0;
  t.merge = 0.0f;
  return t;
}

struct Scene {
  explicit Scene(int size) : n(size), pts(Grid(size)), settings(GridSettings()) {
    theHold.Flush();
    model = new KxModel();
    holder.Add(model);
    surface = new KxFitPointSurface(model, n, n, pts);
    surface->SetTess(settings, KxApproxSurfView);
    const int mid = n / 2;
    k = mid * n + mid;
    point = KxNonDependentPoint::Cast(model->GetObject(surface->PointIdAt(mid, mid)));
    base = pts[k];
  }
  TqGePoint3d Moved(int flip) const { return TqGePoint3d(base.x, base.y, base.z + 0.25 * flip); }

  int n;
  TqArray<TqGePoint3d> pts;
  TessApprox settings;
  ReferenceHolder holder;
  KxModel* model = nullptr;
  KxFitPointSurface* surface = nullptr;
  KxNonDependentPoint* point = nullptr;
  int k = 0;
  TqGePoint3d base;
  int flip = 0;
};

Scene& SceneOf(int n) {
  static std::map<int, std::unique_ptr<Scene>> scenes;
  std::unique_ptr<Scene>& scene = scenes[n];
  if (!scene) scene = std::make_unique<Scene>(n);
  return *scene;
}

ZqMesh* ModelSide(Scene& scene, int flip) {
  scene.point->SetPoint(0, scene.Moved(flip));
  return scene.model->GetMesh(scene.surface->ObjectId(), 0);
}

// The same fit of the same positions, the settings and texture channel the model puts on its surface,
// and a new mesh.
std::unique_ptr<ZqMesh> KernelSide(Scene& scene, int flip) {
  scene.pts[scene.k] = scene.Moved(flip);
  std::unique_ptr<ZqSurface> g(OursFit(scene.n, scene.pts));
  if (!g) return nullptr;
  g->SetSurfApprox(&scene.settings);
  g->ClearDispApprox();
  g->ClearCurveApprox();
  g->SetTextureCoordinates(0);
  g->SetTextureMapping(1, 1, 0, 0, 0, 0);
  auto mesh = std::make_unique<ZqMesh>();
  const ZqSurfaceEntry list[1] = {{g.get(), 0, 0}};
  TessellateSurfaces(list, 1, Matrix3::Identity(), mesh.get(), &scene.settings, 0, 0, 0, 0, 0);
  return mesh;
}

void BM_MovePointAndMeshVsKernel(benchmark::State& state) {
  Scene& scene = SceneOf(static_cast<int>(state.range(0)));
  {
    ZqMesh* ours = ModelSide(scene, 1);
    std::unique_ptr<ZqMesh> theirs = KernelSide(scene, 1);
    if (ours == nullptr || theirs == nullptr || ours->NumFaces() != theirs->NumFaces() ||
        ours->NumVerts() != theirs->NumVerts() || ours->NumFaces() == 0) {
      state.SkipWithError("the two sides' meshes differ");
      return;
    }
    state.counters["triangles"] = ours->NumFaces();
  }
  kxbench::Interleave(
      state, "moved point, model GetMesh / kernel fit + TessellateSurfaces, n x n", scene.n,
      [&] {
        scene.flip ^= 1;
        benchmark::DoNotOptimize(ModelSide(scene, scene.flip));
      },
      [&] {
        scene.flip ^= 1;
        std::unique_ptr<ZqMesh> mesh = KernelSide(scene, scene.flip);
        benchmark::DoNotOptimize(mesh.get());
      });
}

BENCHMARK(BM_MovePointAndMeshVsKernel)->Arg(10)->Arg(50)->Arg(200)->Apply(kxbench::Rounds);

}  // namespace

KX_BENCH_MAIN()
