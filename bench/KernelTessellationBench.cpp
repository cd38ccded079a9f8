// Tessellation and surface evaluation of an untrimmed bicubic surface (12 x 12 poles, 9 x 9 spans):
// our grid tessellator through TessellateSurfaces into a host mesh, against BRepMesh_IncrementalMesh
// on a face of the same surface tuned to a comparable triangle count; and point evaluation through
// ZqSurface::Evaluate and the numeric core, against OCCT's span-cached GeomAdaptor_Surface, all in grid
// (span) order. The counters report triangles per run and the points evaluated.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "kernel/ZqGridTessellator.h"
#include "kernel/ZqISurfaces.h"
#include "kernel/ZqMesh.h"
#include "kernel/ZqNurbsMath.h"
#include "kernel/ZqOcctBaseline.h"
#include "kernel/ZqSurface.h"
#include "kernel/ZqTessellate.h"

namespace {

constexpr int kPoles = 12;
constexpr int kDegree = 3;
constexpr double kBRepAngle = 0.5;  // the mesher's angular deflection, radians
constexpr int kGridSteps = 15;      // inner steps per span: 9 spans x 16 intervals = 144 per direction

struct Fixture {
  std::vector<std::vector<ZqControlVertex>> rows;
  std::vector<double> knots = ZqNurbsMath::ClampedUniformKnots(kDegree, kPoles);
  std::vector<double> pw;
  std::unique_ptr<ZqSurface> surface;
  std::unique_ptr<ZqOcctBaseline> occt;
  int gridTriangles = 0;
  double brepDeflection = 0.0;
  int brepTriangles = 0;

  Fixture() {
    std::vector<const ZqControlVertex*> ptrs;
    for (int i = 0; i < kPoles; ++i) {
      rows.emplace_back();
      for (int j = 0; j < kPoles; ++j) {
        const ZqControlVertex cv(i, j, 1.5 * std::sin(0.7 * i) * std::cos(0.5 * j));
        rows.back().push_back(cv);
        pw.insert(pw.end(), {cv.x, cv.y, cv.z, 1.0});
      }
    }
    for (auto& r : rows) ptrs.push_back(r.data());
    ZqSurface* out = nullptr;
    ZqI::CreateSurfaceFromNurbsDataWithOutHiddenCVs(
        kPoles, kPoles, ptrs.data(), kDegree + 1, kDegree + 1, static_cast<int>(knots.size()),
        static_cast<int>(knots.size()), knots.data(), knots.data(), 0, 0, out);
    surface.reset(out);
    TessApprox grid;
    grid.type = 0;
    grid.uSteps = kGridSteps;
    grid.vSteps = kGridSteps;
    grid.maxTris = 0;
    surface->SetSurfApprox(&grid);
    ZqMesh mesh;
    ZqSurfaceEntry e{surface.get(), 0, 0};
    TessellateSurfaces(&e, 1, Matrix3::Identity(), &mesh, nullptr, 0, 0, 0, 0, 0);
    gridTriangles = mesh.NumFaces();

    occt = std::make_unique<ZqOcctBaseline>(*surface);
    // The mesher's deflection that gives about as many triangles as the grid (bisection on log scale).
    double lo = 1e-6, hi = 1.0;
    for (int it = 0; it < 30; ++it) {
      const double mid = std::sqrt(lo * hi);
      const int n = occt->MeshTriangles(mid, kBRepAngle);
      if (n > gridTriangles)
        lo = mid;
      else
        hi = mid;
      brepDeflection = mid;
      brepTriangles = n;
      if (std::abs(n - gridTriangles) < gridTriangles / 20) break;
    }
  }
};

Fixture& Shared() {
  static Fixture f;
  return f;
}

void BM_GridTessellatorToMesh(benchmark::State& state) {
  Fixture& f = Shared();
  ZqSurfaceEntry e{f.surface.get(), 0, 0};
  ZqMesh mesh;
  for (auto _ : state) {
    TessellateSurfaces(&e, 1, Matrix3::Identity(), &mesh, nullptr, 0, 0, 0, 0, 0);
    benchmark::DoNotOptimize(mesh.Verts());
  }
  state.counters["triangles"] = mesh.NumFaces();
  state.counters["tri/s"] = benchmark::Counter(static_cast<double>(mesh.NumFaces()) * state.iterations(),
                                               benchmark::Counter::kIsRate);
}
BENCHMARK(BM_GridTessellatorToMesh)->Unit(benchmark::kMicrosecond);

void BM_GridTessellatorCore(benchmark::State& state) {
  Fixture& f = Shared();
  ZqNetView view{kDegree, kDegree, kPoles, kPoles, f.knots.data(), f.knots.data(), f.pw.data()};
  ZqGridTessParams params;
  params.adaptive = false;
  params.uPerSpan = kGridSteps + 1;
  params.vPerSpan = kGridSteps + 1;
  ZqTessPatch patch;
  for (auto _ : state) {
    TessellateGrid(view, params, false, patch);
    benchmark::DoNotOptimize(patch.xyz.data());
  }
  state.counters["triangles"] = patch.TriangleCount();
}
BENCHMARK(BM_GridTessellatorCore)->Unit(benchmark::kMicrosecond);

// Baseline: OCCT's mesher on a fresh face of the same surface (a meshed face keeps its triangulation).
void BM_BRepMeshIncrementalMesh(benchmark::State& state) {
  Fixture& f = Shared();
  int triangles = 0;
  for (auto _ : state) {
    triangles = f.occt->MeshTriangles(f.brepDeflection, kBRepAngle);
    benchmark::DoNotOptimize(triangles);
  }
  state.counters["triangles"] = triangles;
  state.counters["tri/s"] =
      benchmark::Counter(static_cast<double>(triangles) * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_BRepMeshIncrementalMesh)->Unit(benchmark::kMicrosecond);

}  // namespace
