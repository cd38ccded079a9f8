// Tessellation of an untrimmed bicubic surface (12 x 12 poles, 9 x 9 spans, diagonal about 16).
//  - BM_GridToMesh/k: the full path, TessellateSurfaces into a host mesh (cleared and sized per call),
//    fixed grid of k intervals per span; against BM_GridCore/k, the grid tessellator alone into a reused
//    ZqTessPatch (points, partials, normals, uv, triangles), and BM_GridPointsCore/k, the full path's own
//    work with equal output (points row by row and triangles into reused buffers, no mesh). k = 3, 8, 16,
//    25, 79: about 1.5k, 10k, 41k, 100k, 1M triangles.
//  - BM_AdaptiveToMesh/i against BM_BRepMeshSameDeflection/i: our adaptive (curvature) mode and
//    BRepMesh_IncrementalMesh at the same absolute chordal deflection and angle (i = 0, 1, 2: deflection
//    1e-2, 3e-3, 1e-3 of the diagonal); the triangle counts differ and are reported.
//  - BM_GridToMesh/k against BM_BRepMeshDefault/k and BM_BRepMeshDelabella/k: the mesher's default
//    (Watson) and Delabella algorithms at the deflection that gives about the grid's triangle count,
//    k = 3, 8, 16. The deflection is searched from a coarse start, predicting each step with triangles
//    growing as deflection^-2 (faster than they do), so no probe asks for much more than the target.
// Counters: triangles per run, time per triangle, and the search's largest probe over its target.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "BenchRatio.h"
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
constexpr double kAngle = 0.5;  // radians, both sides
constexpr double kRadToDeg = 57.29577951308232;
const double kRelDeflection[3] = {1e-2, 3e-3, 1e-3};

struct Fixture {
  std::vector<double> knots = ZqNurbsMath::ClampedUniformKnots(kDegree, kPoles);
  std::vector<double> pw;
  std::unique_ptr<ZqSurface> surface;
  std::unique_ptr<ZqOcctBaseline> occt;
  double diagonal = 0.0;

  Fixture() {
    std::vector<std::vector<ZqControlVertex>> rows(kPoles);
    std::vector<const ZqControlVertex*> ptrs;
    double lo[3] = {1e300, 1e300, 1e300}, hi[3] = {-1e300, -1e300, -1e300};
    for (int i = 0; i < kPoles; ++i) {
      for (int j = 0; j < kPoles; ++j) {
        const ZqControlVertex cv(i, j, 1.5 * std::sin(0.7 * i) * std::cos(0.5 * j));
        rows[i].push_back(cv);
        pw.insert(pw.end(), {cv.x, cv.y, cv.z, 1.0});
        const double c[3] = {cv.x, cv.y, cv.z};
        for (int k = 0; k < 3; ++k) {
          lo[k] = std::min(lo[k], c[k]);
          hi[k] = std::max(hi[k], c[k]);
        }
      }
      ptrs.push_back(rows[i].data());
    }
    diagonal = std::sqrt((hi[0] - lo[0]) * (hi[0] - lo[0]) + (hi[1] - lo[1]) * (hi[1] - lo[1]) +
                         (hi[2] - lo[2]) * (hi[2] - lo[2]));
    ZqSurface* out = nullptr;
    const int nk = static_cast<int>(knots.size());
    ZqI::CreateSurfaceFromNurbsDataWithOutHiddenCVs(kPoles, kPoles, ptrs.data(), kDegree + 1, kDegree + 1, nk,
                                                    nk, knots.data(), knots.data(), 0, 0, out);
    surface.reset(out);
    occt = std::make_unique<ZqOcctBaseline>(*surface);
  }

  ZqNetView View() const { return {kDegree, kDegree, kPoles, kPoles, knots.data(), knots.data(), pw.data()}; }

  // A BRepMesh deflection giving about target triangles, and the largest probe over the target.
  struct Search {
    double deflection = 0.0;
    int triangles = 0;
    double worstProbe = 0.0;
  };
  Search FindDeflection(int target, ZqOcctBaseline::Mesher mesher) const {
    Search s;
    double d = 0.05 * diagonal;
    double below = 0.0, above = 0.0;  // deflections known to give too few / too many triangles
    for (int it = 0; it < 16; ++it) {
      const int n = occt->MeshTriangles(d, kAngle, mesher);
      s.worstProbe = std::max(s.worstProbe, static_cast<double>(n) / target);
      s.deflection = d;
      s.triangles = n;
      if (n <= 0 || std::abs(n - target) <= target / 20) break;
      if (n < target) below = d;
      if (n > target) above = d;
      if (below > 0.0 && above > 0.0)
        d = std::sqrt(below * above);
      else
        d *= std::sqrt(static_cast<double>(n) / target);  // steps as if triangles grew with d^-2
    }
    return s;
  }
};

Fixture& Shared() {
  static Fixture f;
  return f;
}

TessApprox GridSettings(int perSpan) {
  TessApprox t;
  t.type = 0;
  t.uSteps = perSpan - 1;
  t.vSteps = perSpan - 1;
  t.maxTris = 0;
  t.merge = 0.0f;
  return t;
}

void PerTriangle(benchmark::State& state, int triangles) {
  state.counters["triangles"] = triangles;
  state.counters["time/tri"] = benchmark::Counter(static_cast<double>(triangles) * state.iterations(),
                                                  benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_GridToMesh(benchmark::State& state) {
  Fixture& f = Shared();
  const TessApprox settings = GridSettings(static_cast<int>(state.range(0)));
  ZqSurfaceEntry e{f.surface.get(), 0, 0};
  ZqMesh mesh;
  for (auto _ : state) {
    TessellateSurfaces(&e, 1, Matrix3::Identity(), &mesh, &settings, 0, 0, 0, 0, 0);
    benchmark::DoNotOptimize(mesh.Verts());
  }
  PerTriangle(state, mesh.NumFaces());
}

void BM_GridCore(benchmark::State& state) {
  Fixture& f = Shared();
  ZqGridTessParams params;
  params.adaptive = false;
  params.uPerSpan = params.vPerSpan = static_cast<int>(state.range(0));
  ZqTessPatch patch;
  for (auto _ : state) {
    TessellateGrid(f.View(), params, false, patch);
    benchmark::DoNotOptimize(patch.xyz.data());
  }
  PerTriangle(state, patch.TriangleCount());
}

// The full path's own work without the mesh: the grid's points row by row (ZqGridPointRows) and its
// triangles into reused buffers of the same sizes as the mesh gets (equal output).
void BM_GridPointsCore(benchmark::State& state) {
  Fixture& f = Shared();
  ZqGridTessParams params;
  params.adaptive = false;
  params.uPerSpan = params.vPerSpan = static_cast<int>(state.range(0));
  ZqGridPlan plan;
  ZqGridPointRows rows;
  std::vector<float> xyz;
  std::vector<int> tri;
  for (auto _ : state) {
    PlanGrid(f.View(), params, plan);
    rows.Start(f.View(), plan);
    const int cu = static_cast<int>(plan.u.size()), cv = static_cast<int>(plan.v.size());
    xyz.resize(static_cast<size_t>(plan.VertexCount()) * 3);
    tri.resize(static_cast<size_t>(plan.TriangleCount()) * 3);
    for (int i = 0; i < cu; ++i) {
      const double* row = rows.Row(i);
      for (int k = 0; k < cv * 3; ++k) xyz[static_cast<size_t>(i) * cv * 3 + k] = static_cast<float>(row[k]);
    }
    uint8_t vis[2];
    size_t t = 0;
    for (int i = 0; i + 1 < cu; ++i)
      for (int j = 0; j + 1 < cv; ++j, t += 6) GridCellTriangles(i, j, cv, false, &tri[t], vis);
    benchmark::DoNotOptimize(xyz.data());
    benchmark::DoNotOptimize(tri.data());
  }
  PerTriangle(state, plan.TriangleCount());
}

void BM_AdaptiveToMesh(benchmark::State& state) {
  Fixture& f = Shared();
  TessApprox t;
  t.type = 2;
  t.dist = static_cast<float>(kRelDeflection[state.range(0)] * 1e3);  // per mille of the diagonal
  t.angle = static_cast<float>(kAngle * kRadToDeg);
  t.minSub = 0;
  t.maxSub = 10;
  t.maxTris = 0;
  t.merge = 0.0f;
  ZqSurfaceEntry e{f.surface.get(), 0, 0};
  ZqMesh mesh;
  for (auto _ : state) {
    TessellateSurfaces(&e, 1, Matrix3::Identity(), &mesh, &t, 0, 0, 0, 0, 0);
    benchmark::DoNotOptimize(mesh.Verts());
  }
  PerTriangle(state, mesh.NumFaces());
}

void RunBRep(benchmark::State& state, double deflection, ZqOcctBaseline::Mesher mesher) {
  Fixture& f = Shared();
  int triangles = 0;
  for (auto _ : state) {
    triangles = f.occt->MeshTriangles(deflection, kAngle, mesher);
    benchmark::DoNotOptimize(triangles);
  }
  PerTriangle(state, triangles);
}

void BM_BRepMeshSameDeflection(benchmark::State& state) {
  Fixture& f = Shared();
  RunBRep(state, kRelDeflection[state.range(0)] * f.diagonal, ZqOcctBaseline::Mesher::kDefault);
}

// The searched deflection per (mesher, k), found once.
const Fixture::Search& SearchFor(ZqOcctBaseline::Mesher mesher, int perSpan) {
  static std::map<std::pair<int, int>, Fixture::Search> found;
  const auto key = std::make_pair(static_cast<int>(mesher), perSpan);
  auto it = found.find(key);
  if (it == found.end()) {
    const int target = 2 * (kPoles - kDegree) * perSpan * (kPoles - kDegree) * perSpan;
    it = found.emplace(key, Shared().FindDeflection(target, mesher)).first;
  }
  return it->second;
}

void BRepAtGridCount(benchmark::State& state, ZqOcctBaseline::Mesher mesher) {
  const Fixture::Search& s = SearchFor(mesher, static_cast<int>(state.range(0)));
  RunBRep(state, s.deflection, mesher);
  state.counters["search_worst/target"] = s.worstProbe;
}

void BM_BRepMeshDefault(benchmark::State& state) { BRepAtGridCount(state, ZqOcctBaseline::Mesher::kDefault); }
void BM_BRepMeshDelabella(benchmark::State& state) {
  BRepAtGridCount(state, ZqOcctBaseline::Mesher::kDelabella);
}

BENCHMARK(BM_GridToMesh)->Arg(3)->Arg(8)->Arg(16)->Arg(25)->Arg(79)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GridCore)->Arg(3)->Arg(8)->Arg(16)->Arg(25)->Arg(79)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GridPointsCore)->Arg(3)->Arg(8)->Arg(16)->Arg(25)->Arg(79)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AdaptiveToMesh)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BRepMeshSameDeflection)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BRepMeshDefault)->Arg(3)->Arg(8)->Arg(16)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BRepMeshDelabella)->Arg(3)->Arg(8)->Arg(16)->Unit(benchmark::kMicrosecond);

const bool kRatios = kxbench::AddRatio("grid: full path into the mesh / points core, equal output",
                                       "BM_GridToMesh", "BM_GridPointsCore") &&
                     kxbench::AddRatio("grid: full path into the mesh / patch core (+normals, uv)",
                                       "BM_GridToMesh", "BM_GridCore") &&
                     kxbench::AddRatio("adaptive into the mesh / BRepMesh, same deflection",
                                       "BM_AdaptiveToMesh", "BM_BRepMeshSameDeflection") &&
                     kxbench::AddRatio("grid into the mesh / BRepMesh default, same count", "BM_GridToMesh",
                                       "BM_BRepMeshDefault") &&
                     kxbench::AddRatio("grid into the mesh / BRepMesh Delabella, same count", "BM_GridToMesh",
                                       "BM_BRepMeshDelabella");

}  // namespace

KX_BENCH_MAIN()
