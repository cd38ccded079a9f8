// Moving one control vertex on the blended edge of a surface and asking the blend's view mesh through
// the model, against the raw kernel doing the same in the same run, interleaved (BenchRatio.h). The
// blend runs from the u-high edge of an n x n bicubic CV surface (n = 8, 32, 128) to the u-low edge of a
// second one beside it and above it.
//
// - Model: KxCV::SetCV on the middle vertex of the from surface's u-high row (the surface and the blend
//   are invalidated), then KxModel::GetMesh: the from surface rebuilt from its vertices, the blend
//   rebuilt from both kernel surfaces with its tensions and flags, the texture channel and settings put
//   on it, the tessellation into the storage of the mesh it replaces.
// - Kernel: the same vertex set on a ZqCVSurface in a bulk edit (BeginCVMods, SetControlVertexInner,
//   EndCVMods), CreateBlendSurface of the two kernel surfaces, the same settings and texture channel,
//   TessellateSurfaces into a new mesh.
// Both tessellate on a parametric grid of 2 intervals per span and direction and are checked to give
// meshes of equal counts and positions. Target: the model within 1.1x of the kernel.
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
#include "kernel/ZqIBlendSurfaces.h"
#include "kernel/ZqISurfaces.h"
#include "kernel/ZqMesh.h"
#include "kernel/ZqTessellate.h"
#include "params/KxCV.h"
#include "surfaces/KxBlendSurface.h"
#include "surfaces/KxCVSurface.h"

namespace {

// A wavy n x n bicubic surface over [x0, x0 + n - 1] x [0, n - 1] at height z.
std::unique_ptr<ZqCVSurface> Bicubic(int n, double x0, double z) {
  std::vector<ZqControlVertex> cvs;
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < n; ++j)
      cvs.emplace_back(x0 + i, j, z + 0.3 * std::sin(0.5 * i) + 0.2 * std::cos(0.3 * j));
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

ZqMesh* KernelMesh(ZqSurface& g, const TessApprox& settings) {
  auto* mesh = new ZqMesh();
  const ZqSurfaceEntry list[1] = {{&g, 0, 0}};
  TessellateSurfaces(list, 1, Matrix3::Identity(), mesh, &settings, 0, 0, 0, 0, 0);
  return mesh;
}

struct Scene {
  explicit Scene(int n) : from(Bicubic(n, 0.0, 0.0)), to(Bicubic(n, n + 2.0, 3.0)), settings(Grid()) {
    theHold.Flush();
    model = new KxModel();
    holder.Add(model);
    auto* fromSurface = new KxCVSurface(model, *from);
    auto* toSurface = new KxCVSurface(model, *to);
    blend = new KxBlendSurface(model, fromSurface, ZqSurfaceEdgeId(ZqSurfaceEdgeId::kUHigh), toSurface,
                               ZqSurfaceEdgeId(ZqSurfaceEdgeId::kULow));
    blend->SetTess(settings, KxApproxSurfView);
    i = n - 1;
    j = n / 2;
    cv = KxCV::Cast(model->GetObject(fromSurface->CVIdAt(i, j)));
    base = from->ControlVertex(i, j);
  }
  ZqControlVertex Moved(int flip) const {
    return ZqControlVertex(base.x, base.y, base.z + 0.5 * flip, base.w);
  }

  ZqMesh* ModelSide(int flip) {
    cv->SetCV(0, Moved(flip));
    return model->GetMesh(blend->ObjectId(), 0);
  }
  std::unique_ptr<ZqMesh> KernelSide(int flip) {
    const ZqControlVertex moved = Moved(flip);
    from->BeginCVMods();
    from->SetControlVertexInner(i, j, &moved);
    from->EndCVMods();
    ZqSurface* out = nullptr;
    ZqI::CreateBlendSurface(from.get(), to.get(), ZqSurfaceEdgeId(ZqSurfaceEdgeId::kUHigh),
                            ZqSurfaceEdgeId(ZqSurfaceEdgeId::kULow), 0, 0, 0, 0, 1.0, 1.0, out);
    std::unique_ptr<ZqSurface> g(out);
    if (g == nullptr) return nullptr;
    g->SetSurfApprox(&settings);
    g->ClearDispApprox();
    g->ClearCurveApprox();
    g->SetTextureCoordinates(0);
    g->SetTextureMapping(1, 1, 0, 0, 0, 0);
    return std::unique_ptr<ZqMesh>(KernelMesh(*g, settings));
  }
  // Equal counts and positions on both sides.
  bool Same() {
    ZqMesh* ours = ModelSide(1);
    std::unique_ptr<ZqMesh> theirs = KernelSide(1);
    if (ours == nullptr || theirs == nullptr || ours->NumVerts() == 0 ||
        ours->NumVerts() != theirs->NumVerts() || ours->NumFaces() != theirs->NumFaces() ||
        ours->NumMapVerts(0) != theirs->NumMapVerts(0))
      return false;
    for (int k = 0; k < ours->NumVerts(); ++k) {
      const Point3 &a = ours->Vert(k), &b = theirs->Vert(k);
      if (std::abs(a.x - b.x) > 1e-4 || std::abs(a.y - b.y) > 1e-4 || std::abs(a.z - b.z) > 1e-4)
        return false;
    }
    return true;
  }

  std::unique_ptr<ZqCVSurface> from;
  std::unique_ptr<ZqCVSurface> to;
  TessApprox settings;
  ReferenceHolder holder;
  KxModel* model = nullptr;
  KxBlendSurface* blend = nullptr;
  KxCV* cv = nullptr;
  int i = 0, j = 0;
  ZqControlVertex base;
  int flip = 0;
};

Scene& SceneOf(int n) {
  static std::map<int, std::unique_ptr<Scene>> scenes;
  std::unique_ptr<Scene>& scene = scenes[n];
  if (!scene) scene = std::make_unique<Scene>(n);
  return *scene;
}

void BM_BlendMoveEdgeVertexAndMesh(benchmark::State& state) {
  Scene& scene = SceneOf(static_cast<int>(state.range(0)));
  if (!scene.Same()) {
    state.SkipWithError("the two sides' meshes differ");
    return;
  }
  kxbench::Interleave(
      state, "blend: edge vertex moved + view mesh, model / kernel, n x n", state.range(0),
      [&] {
        scene.flip ^= 1;
        benchmark::DoNotOptimize(scene.ModelSide(scene.flip));
      },
      [&] {
        scene.flip ^= 1;
        benchmark::DoNotOptimize(scene.KernelSide(scene.flip).get());
      });
}

BENCHMARK(BM_BlendMoveEdgeVertexAndMesh)->Arg(8)->Arg(32)->Arg(128)->Apply(kxbench::Rounds);

}  // namespace

KX_BENCH_MAIN();
