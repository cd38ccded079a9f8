// Moving one control vertex of an n x n bicubic CV surface (n = 8, 32, 128) and asking its view mesh
// through the model, against the raw kernel doing the same in the same run, timed interleaved
// (BenchRatio.h). Before timing, the two sides' meshes are checked equal: the same vertex, face and
// texture-vertex counts and every vertex within 1e-4.
//
// - Model: KxCV::SetCV on the middle vertex (the owner invalidation), then KxModel::GetMesh: the rebuild
//   (the moved vertex read and written into the kernel surface of the previous build, which the surface
//   keeps), the texture channel and settings put on it, the tessellation into the storage of the mesh
//   it replaces (the surface owns its meshes).
// - Kernel: the same vertex set on a ZqCVSurface in a bulk edit (BeginCVMods, SetControlVertexInner,
//   EndCVMods), then TessellateSurfaces into a new mesh; the same settings and texture channel are put
//   on the kernel surface once, before timing.
// Both tessellate on a parametric grid of 2 intervals per span and direction: 2 (2 (n - 3))^2
// triangles. Target: the model side within 1.1x of the kernel side.
#include <benchmark/benchmark.h>

#include <cmath>
#include <map>
#include <memory>
#include <vector>

#include "BenchRatio.h"
#include "core/KxModel.h"
#include "host/Hold.h"
#include "host/ReferenceHolder.h"
#include "kernel/ZqCVSurface.h"
#include "kernel/ZqISurfaces.h"
#include "kernel/ZqMesh.h"
#include "kernel/ZqTessellate.h"
#include "params/KxCV.h"
#include "surfaces/KxCVSurface.h"

namespace {

std::unique_ptr<ZqCVSurface> Bicubic(int n) {
  std::vector<ZqControlVertex> cvs;
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < n; ++j) cvs.emplace_back(i, j, std::sin(0.5 * i) + std::cos(0.3 * j));
  }
  std::vector<const ZqControlVertex*> rows;
  for (int i = 0; i < n; ++i) rows.push_back(cvs.data() + i * n);
  std::vector<double> k;
  for (int m = 0; m < n + 4; ++m) k.push_back(m < 4 ? 0.0 : m >= n ? 1.0 : double(m - 3) / (n - 3));
  ZqSurface* out = nullptr;
  ZqI::CreateSurfaceFromNurbsDataWithOutHiddenCVs(n, n, rows.data(), 4, 4, n + 4, n + 4, k.data(), k.data(),
                                                  0, 0, out);
  return std::unique_ptr<ZqCVSurface>(ZqCVSurface::Cast(out));
}

TessApprox Grid() {
  TessApprox t;
  t.type = 0;
  t.uSteps = t.vSteps = 1;
  t.maxTris = 0;
  t.merge = 0.0f;
  return t;
}

struct Scene {
  explicit Scene(int n) : kernel(Bicubic(n)), settings(Grid()), mid(n / 2) {
    theHold.Flush();
    model = new KxModel();
    holder.Add(model);
    surface = new KxCVSurface(model, *kernel);
    surface->SetTess(settings, KxApproxSurfView);
    cv = KxCV::Cast(model->GetObject(surface->CVIdAt(mid, mid)));
    base = kernel->ControlVertex(mid, mid);
    kernel->SetSurfApprox(&settings);
    kernel->ClearDispApprox();
    kernel->ClearCurveApprox();
    kernel->SetTextureCoordinates(0);
    kernel->SetTextureMapping(1, 1, 0, 0, 0, 0);
  }
  ZqControlVertex Moved(int flip) const {
    return ZqControlVertex(base.x, base.y, base.z + 0.5 * flip, base.w);
  }

  std::unique_ptr<ZqCVSurface> kernel;
  TessApprox settings;
  int mid;
  ReferenceHolder holder;
  KxModel* model = nullptr;
  KxCVSurface* surface = nullptr;
  KxCV* cv = nullptr;
  ZqControlVertex base;
  int flip = 0;
};

Scene& SceneOf(int n) {
  static std::map<int, std::unique_ptr<Scene>> scenes;
  std::unique_ptr<Scene>& scene = scenes[n];
  if (!scene) scene = std::make_unique<Scene>(n);
  return *scene;
}

ZqMesh* KernelMesh(ZqSurface& g, const TessApprox& settings) {
  auto* mesh = new ZqMesh();
  const ZqSurfaceEntry list[1] = {{&g, 0, 0}};
  TessellateSurfaces(list, 1, Matrix3::Identity(), mesh, &settings, 0, 0, 0, 0, 0);
  return mesh;
}

ZqMesh* ModelSide(Scene& scene, int flip) {
  scene.cv->SetCV(0, scene.Moved(flip));
  return scene.model->GetMesh(scene.surface->ObjectId(), 0);
}

std::unique_ptr<ZqMesh> KernelSide(Scene& scene, int flip) {
  const ZqControlVertex moved = scene.Moved(flip);
  scene.kernel->BeginCVMods();
  scene.kernel->SetControlVertexInner(scene.mid, scene.mid, &moved);
  scene.kernel->EndCVMods();
  return std::unique_ptr<ZqMesh>(KernelMesh(*scene.kernel, scene.settings));
}

// Equal counts and the moved vertex's effect on both sides.
bool SameMeshes(Scene& scene) {
  ZqMesh* ours = ModelSide(scene, 1);
  std::unique_ptr<ZqMesh> theirs = KernelSide(scene, 1);
  if (ours == nullptr || ours->NumVerts() != theirs->NumVerts() || ours->NumFaces() != theirs->NumFaces() ||
      ours->NumMapVerts(0) != theirs->NumMapVerts(0))
    return false;
  for (int k = 0; k < ours->NumVerts(); ++k) {
    const Point3 &a = ours->Vert(k), &b = theirs->Vert(k);
    if (std::abs(a.x - b.x) > 1e-4 || std::abs(a.y - b.y) > 1e-4 || std::abs(a.z - b.z) > 1e-4) return false;
  }
  return true;
}

void BM_MoveVertexAndMesh(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  Scene& scene = SceneOf(n);
  if (!SameMeshes(scene)) {
    state.SkipWithError("the two sides' meshes differ");
    return;
  }
  int flipOurs = 0, flipKernel = 0;
  kxbench::Interleave(
      state, "move one vertex + view mesh: model (SetCV, GetMesh) / kernel", n,
      [&] { benchmark::DoNotOptimize(ModelSide(scene, flipOurs ^= 1)); },
      [&] { benchmark::DoNotOptimize(KernelSide(scene, flipKernel ^= 1).get()); });
  state.counters["triangles"] = scene.surface->GetCachedMesh()->NumFaces();
}

BENCHMARK(BM_MoveVertexAndMesh)->Arg(8)->Arg(32)->Arg(128)->Apply(kxbench::Rounds);

}  // namespace

KX_BENCH_MAIN();
