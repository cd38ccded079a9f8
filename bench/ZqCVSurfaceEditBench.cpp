// The raw kernel side of moving one control vertex of an n x n bicubic CV surface and asking its mesh:
// a bulk edit of the middle vertex (BeginCVMods / SetControlVertexInner / EndCVMods, alternating between
// two positions so that every iteration is a real change) followed by TessellateSurfaces into a new mesh,
// on a fixed grid of 4 intervals per knot span. The same tessellation of an unchanged surface runs beside
// it as the baseline (equal settings; the triangle counts are checked equal), so the ratio shows what the
// vertex edit adds. Sizes n = 8, 32, 128 (800, 27k and 500k triangles); the model's CV surface is later
// measured against these figures. The two sides are timed interleaved (BenchRatio.h), each warmed up
// by the helper's first call.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "BenchRatio.h"
#include "kernel/ZqCVSurface.h"
#include "kernel/ZqISurfaces.h"
#include "kernel/ZqMesh.h"
#include "kernel/ZqNurbsMath.h"
#include "kernel/ZqTessellate.h"

namespace {

std::unique_ptr<ZqCVSurface> Bicubic(int n) {
  std::vector<std::vector<ZqControlVertex>> rows(static_cast<size_t>(n));
  std::vector<const ZqControlVertex*> ptrs;
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < n; ++j) rows[i].emplace_back(i, j, std::sin(0.4 * i) * std::cos(0.3 * j), 1.0);
    ptrs.push_back(rows[i].data());
  }
  const std::vector<double> k = ZqNurbsMath::ClampedUniformKnots(3, n);
  const int nk = static_cast<int>(k.size());
  ZqSurface* out = nullptr;
  ZqI::CreateSurfaceFromNurbsDataWithOutHiddenCVs(n, n, ptrs.data(), 4, 4, nk, nk, k.data(), k.data(), 0, 0,
                                                  out);
  std::unique_ptr<ZqSurface> owned(out);
  if (ZqCVSurface::Cast(out) == nullptr) return nullptr;
  return std::unique_ptr<ZqCVSurface>(static_cast<ZqCVSurface*>(owned.release()));
}

TessApprox Grid() {
  TessApprox t;
  t.type = 0;
  t.uSteps = 3;
  t.vSteps = 3;
  t.maxTris = 0;
  t.merge = 0.0f;
  return t;
}

// Triangles of the unchanged surface of size n, for the equal-output check.
int BaselineTriangles(int n) {
  std::unique_ptr<ZqCVSurface> s = Bicubic(n);
  const TessApprox settings = Grid();
  ZqSurfaceEntry e{s.get(), 0, 0};
  ZqMesh mesh;
  TessellateSurfaces(&e, 1, Matrix3::Identity(), &mesh, &settings, 0, 0, 0, 0, 0);
  return mesh.NumFaces();
}

void BM_MoveVertexThenMeshVsMeshOnly(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  std::unique_ptr<ZqCVSurface> s = Bicubic(n);
  std::unique_ptr<ZqCVSurface> unchanged = Bicubic(n);
  if (!s || !unchanged) {
    state.SkipWithError("no surface");
    return;
  }
  const TessApprox settings = Grid();
  const int mid = n / 2;
  const ZqControlVertex base = s->ControlVertex(mid, mid);
  ZqSurfaceEntry e{s.get(), 0, 0};
  ZqSurfaceEntry still{unchanged.get(), 0, 0};
  int flip = 0, triangles = 0, baseTriangles = 0;
  kxbench::Interleave(
      state, "vertex edit then mesh / mesh of the unchanged surface, n", n,
      [&] {
        flip ^= 1;
        const ZqControlVertex moved(base.x, base.y, base.z + 0.5 * flip, base.w);
        s->BeginCVMods();
        s->SetControlVertexInner(mid, mid, &moved);
        s->EndCVMods();
        ZqMesh mesh;
        TessellateSurfaces(&e, 1, Matrix3::Identity(), &mesh, &settings, 0, 0, 0, 0, 0);
        triangles = mesh.NumFaces();
        benchmark::DoNotOptimize(mesh.Verts());
      },
      [&] {
        ZqMesh mesh;
        TessellateSurfaces(&still, 1, Matrix3::Identity(), &mesh, &settings, 0, 0, 0, 0, 0);
        baseTriangles = mesh.NumFaces();
        benchmark::DoNotOptimize(mesh.Verts());
      });
  if (triangles != BaselineTriangles(n) || baseTriangles != triangles)
    state.SkipWithError("triangle counts differ");
  state.counters["triangles"] = triangles;
}

BENCHMARK(BM_MoveVertexThenMeshVsMeshOnly)->Arg(8)->Arg(32)->Arg(128)->Apply(kxbench::Rounds);

}  // namespace

KX_BENCH_MAIN()
