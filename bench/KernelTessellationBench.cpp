// Tessellation of an untrimmed bicubic surface (12 x 12 poles, 9 x 9 spans, diagonal about 16), each
// ratio timed interleaved (BenchRatio.h).
//  - GridToMesh / GridPointsCore, k: the full path, TessellateSurfaces into a host mesh (cleared and
//    sized per call), fixed grid of k intervals per span, against the full path's own work with equal
//    output: the grid's points row by row (ZqGridPointRows) and its triangles into reused buffers of the
//    mesh's sizes. k = 3, 8, 16, 25, 79: about 1.5k, 10k, 41k, 100k, 1M triangles. Checked equal before
//    timing: the mesh's vertices are the core's points (as floats) and its faces the core's triangles.
//  - GridToMesh / GridCore, k: the same full path against the grid tessellator alone into a reused
//    ZqTessPatch (points, partials, normals, uv, triangles).
//  - AdaptiveToMesh / BRepMesh (default Watson, Delabella), i: our adaptive (curvature) mode into the
//    host mesh at a requested deflection of 1e-2, 1e-3, 1e-4 of the diagonal (i = 0, 1, 2) against
//    BRepMesh_IncrementalMesh at the deflection whose measured deviation matches ours: searched so that
//    BRepMesh's measured deviation is the largest one not above ours. Measured deviation: the surface
//    sampled on a barycentric lattice of every triangle (its edges and inside), the largest distance to
//    the triangle (ZqMeshDeviation), the same measure on both sides. Counters: requested deflection,
//    both sides' measured deviations and triangle counts, BRepMesh's deflection; all relative to the
//    diagonal. Our mesh's count is checked to equal the grid's plan for the same settings.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "BenchRatio.h"
#include "kernel/ZqGridTessellator.h"
#include "kernel/ZqISurfaces.h"
#include "kernel/ZqMesh.h"
#include "kernel/ZqMeshDeviation.h"
#include "kernel/ZqNurbsMath.h"
#include "kernel/ZqOcctBaseline.h"
#include "kernel/ZqSurface.h"
#include "kernel/ZqTessellate.h"

namespace {

constexpr int kPoles = 12;
constexpr int kDegree = 3;
constexpr double kAngle = 0.5;  // radians, BRepMesh's angular deflection
const double kRelDeflection[3] = {1e-2, 1e-3, 1e-4};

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

  double Deviation(const ZqTessPatch& patch) const {
    return MeasuredDeviation(View(), {patch.VertexCount(), patch.xyz.data(), patch.uv.data(),
                                      patch.TriangleCount(), patch.tri.data()});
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

// Curvature mode at a deflection relative to the diagonal, no angle rule.
TessApprox AdaptiveSettings(double relative) {
  TessApprox t;
  t.type = 2;
  t.dist = static_cast<float>(relative * 1e3);  // per mille of the diagonal
  t.angle = 0.0f;
  t.minSub = 0;
  t.maxSub = 10;
  t.maxTris = 0;
  t.merge = 0.0f;
  return t;
}

// The grid tessellator's parameters for those settings, as the mesh path derives them.
ZqGridTessParams AdaptiveParams(double relative, double diagonal) {
  ZqGridTessParams p;
  p.adaptive = true;
  p.chord = static_cast<float>(relative * 1e3) * 1e-3 * diagonal;
  p.minPerSpan = 1;
  p.maxPerSpan = 1 << 10;
  return p;
}

void ToMesh(const TessApprox& settings, ZqMesh& mesh) {
  ZqSurfaceEntry e{Shared().surface.get(), 0, 0};
  TessellateSurfaces(&e, 1, Matrix3::Identity(), &mesh, &settings, 0, 0, 0, 0, 0);
}

// The full path's own work without the mesh: the grid's points row by row and its triangles into
// reused buffers of the mesh's sizes.
struct PointsCore {
  ZqGridPlan plan;
  ZqGridPointRows rows;
  std::vector<float> xyz;
  std::vector<int> tri;
  void Run(const ZqNetView& view, const ZqGridTessParams& params) {
    PlanGrid(view, params, plan);
    rows.Start(view, plan);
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
  }
};

bool SameMesh(ZqMesh& mesh, const PointsCore& core) {
  if (mesh.NumVerts() * 3 != static_cast<int>(core.xyz.size()) ||
      mesh.NumFaces() * 3 != static_cast<int>(core.tri.size()))
    return false;
  for (int i = 0; i < mesh.NumVerts(); ++i) {
    const Point3& p = mesh.Verts()[i];
    if (p.x != core.xyz[i * 3] || p.y != core.xyz[i * 3 + 1] || p.z != core.xyz[i * 3 + 2]) return false;
  }
  for (int t = 0; t < mesh.NumFaces(); ++t)
    for (int k = 0; k < 3; ++k)
      if (static_cast<int>(mesh.Faces()[t].v[k]) != core.tri[t * 3 + k]) return false;
  return true;
}

void PerTriangle(benchmark::State& state, int triangles) { state.counters["triangles"] = triangles; }

void BM_GridToMeshVsPointsCore(benchmark::State& state) {
  Fixture& f = Shared();
  const int k = static_cast<int>(state.range(0));
  const TessApprox settings = GridSettings(k);
  ZqGridTessParams params;
  params.adaptive = false;
  params.uPerSpan = params.vPerSpan = k;
  ZqMesh mesh;
  PointsCore core;
  ToMesh(settings, mesh);
  core.Run(f.View(), params);
  if (!SameMesh(mesh, core)) state.SkipWithError("the mesh and the points core differ");
  kxbench::Interleave(
      state, "grid, k per span: full path into the mesh / points core, equal output", mesh.NumFaces(),
      [&] {
        ToMesh(settings, mesh);
        benchmark::DoNotOptimize(mesh.Verts());
      },
      [&] {
        core.Run(f.View(), params);
        benchmark::DoNotOptimize(core.xyz.data());
        benchmark::DoNotOptimize(core.tri.data());
      });
  PerTriangle(state, mesh.NumFaces());
}

void BM_GridToMeshVsPatchCore(benchmark::State& state) {
  Fixture& f = Shared();
  const int k = static_cast<int>(state.range(0));
  const TessApprox settings = GridSettings(k);
  ZqGridTessParams params;
  params.adaptive = false;
  params.uPerSpan = params.vPerSpan = k;
  ZqMesh mesh;
  ZqTessPatch patch;
  kxbench::Interleave(
      state, "grid, k per span: full path into the mesh / patch core (+normals, uv)", (k * 9) * (k * 9) * 2,
      [&] {
        ToMesh(settings, mesh);
        benchmark::DoNotOptimize(mesh.Verts());
      },
      [&] {
        TessellateGrid(f.View(), params, false, patch);
        benchmark::DoNotOptimize(patch.xyz.data());
      });
  if (mesh.NumFaces() != patch.TriangleCount()) state.SkipWithError("the mesh and the patch differ");
  PerTriangle(state, mesh.NumFaces());
}

// BRepMesh's deflection whose measured deviation is the largest not above target, by bisection in
// log space over [target / 30, 30 target]; with its measured deviation and triangle count.
struct Matched {
  double deflection = 0.0, deviation = 0.0;
  int triangles = 0;
};

Matched MatchDeviation(ZqOcctBaseline::Mesher mesher, double target) {
  Fixture& f = Shared();
  auto probe = [&](double d, Matched& m) {
    ZqTessPatch patch;
    if (!f.occt->Mesh(d, kAngle, mesher, patch)) return false;
    m = {d, f.Deviation(patch), patch.TriangleCount()};
    return true;
  };
  double lo = target / 30.0, hi = target * 30.0;
  Matched best, m;
  if (probe(hi, m) && m.deviation <= target) return m;
  for (int it = 0; it < 14; ++it) {
    const double mid = std::sqrt(lo * hi);
    if (!probe(mid, m)) break;
    if (m.deviation <= target) {
      if (m.deflection > best.deflection) best = m;
      lo = mid;
    } else {
      hi = mid;
    }
  }
  if (best.deflection == 0.0) probe(lo, best);
  return best;
}

struct Ours {
  double deviation = 0.0;
  int triangles = 0;
};

const Ours& OursAt(int i) {
  static std::map<int, Ours> found;
  auto it = found.find(i);
  if (it == found.end()) {
    Fixture& f = Shared();
    ZqTessPatch patch;
    TessellateGrid(f.View(), AdaptiveParams(kRelDeflection[i], f.diagonal), false, patch);
    it = found.emplace(i, Ours{f.Deviation(patch), patch.TriangleCount()}).first;
  }
  return it->second;
}

const Matched& MatchedAt(ZqOcctBaseline::Mesher mesher, int i) {
  static std::map<std::pair<int, int>, Matched> found;
  const auto key = std::make_pair(static_cast<int>(mesher), i);
  auto it = found.find(key);
  if (it == found.end()) it = found.emplace(key, MatchDeviation(mesher, OursAt(i).deviation)).first;
  return it->second;
}

void AdaptiveVsBRep(benchmark::State& state, ZqOcctBaseline::Mesher mesher, const char* label,
                    const char* brepName) {
  Fixture& f = Shared();
  const int i = static_cast<int>(state.range(0));
  const Ours& ours = OursAt(i);
  const Matched& brep = MatchedAt(mesher, i);
  const TessApprox settings = AdaptiveSettings(kRelDeflection[i]);
  ZqMesh mesh;
  ToMesh(settings, mesh);
  if (mesh.NumFaces() != ours.triangles) state.SkipWithError("the mesh is not the grid's plan");
  if (brep.triangles == 0) state.SkipWithError("no BRepMesh deflection matches");
  int triangles = 0;
  kxbench::Interleave(
      state, label, i,
      [&] {
        ToMesh(settings, mesh);
        benchmark::DoNotOptimize(mesh.Verts());
      },
      [&] {
        triangles = f.occt->MeshTriangles(brep.deflection, kAngle, mesher);
        benchmark::DoNotOptimize(triangles);
      });
  state.counters["requested"] = kRelDeflection[i];
  state.counters["ours_measured"] = ours.deviation / f.diagonal;
  state.counters["brep_measured"] = brep.deviation / f.diagonal;
  state.counters["brep_deflection"] = brep.deflection / f.diagonal;
  state.counters["ours_tris"] = ours.triangles;
  state.counters["brep_tris"] = brep.triangles;
  char line[400];
  std::snprintf(
      line, sizeof(line),
      "i=%d requested %-7g | ours measured %.3g, %d triangles | %s requested %.3g, measured %.3g, %d "
      "triangles (of the diagonal)",
      i, kRelDeflection[i], ours.deviation / f.diagonal, ours.triangles, brepName,
      brep.deflection / f.diagonal, brep.deviation / f.diagonal, brep.triangles);
  kxbench::Note(line);
}

void BM_AdaptiveVsBRepMeshDefault(benchmark::State& state) {
  AdaptiveVsBRep(state, ZqOcctBaseline::Mesher::kDefault,
                 "adaptive into the mesh / BRepMesh default, equal measured deviation (i)",
                 "BRepMesh default");
}

void BM_AdaptiveVsBRepMeshDelabella(benchmark::State& state) {
  AdaptiveVsBRep(state, ZqOcctBaseline::Mesher::kDelabella,
                 "adaptive into the mesh / BRepMesh Delabella, equal measured deviation (i)",
                 "BRepMesh Delabella");
}

BENCHMARK(BM_GridToMeshVsPointsCore)->Arg(3)->Arg(8)->Arg(16)->Arg(25)->Arg(79)->Apply(kxbench::Rounds);
BENCHMARK(BM_GridToMeshVsPatchCore)->Arg(3)->Arg(8)->Arg(16)->Arg(25)->Arg(79)->Apply(kxbench::Rounds);
BENCHMARK(BM_AdaptiveVsBRepMeshDefault)->DenseRange(0, 2)->Apply(kxbench::Rounds);
BENCHMARK(BM_AdaptiveVsBRepMeshDelabella)->DenseRange(0, 2)->Apply(kxbench::Rounds);

}  // namespace

KX_BENCH_MAIN()
