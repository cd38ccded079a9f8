// Moving one control vertex of the input of an offset surface and asking the offset surface's view
// mesh through the model, against the raw kernel doing the same work in the same run, for bicubic
// inputs of 4 x 4, 16 x 16 and 64 x 64 poles (ratio model / kernel; target at most 1.1). The two
// sides run interleaved (BenchRatio.h) and are checked to give equal meshes.
//
// - Model: KxCV::SetCV on the middle vertex (the input's owner invalidation reaches the offset
//   surface), then KxModel::GetMesh of the offset surface: the input's rebuild from its vertices, the
//   kernel's offset, the texture channel and settings, the tessellation into a new mesh.
// - Kernel: the same vertex set on a ZqCVSurface in a bulk edit, ZqI::CreateOffsetSurface, the same
//   settings and texture channel on the result, TessellateSurfaces into a new mesh.
// Both tessellate on a parametric grid of 2 intervals per span and direction.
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
#include "kernel/ZqIDerivedSurfaces.h"
#include "kernel/ZqISurfaces.h"
#include "kernel/ZqMesh.h"
#include "kernel/ZqTessellate.h"
#include "params/KxCV.h"
#include "surfaces/KxCVSurface.h"
#include "surfaces/KxOffsetSurface.h"

namespace {

constexpr double kDistance = 0.1;

// The kernel benchmark's wavy patch: n x n control vertices over a 10 x 10 square, uniform knots.
std::unique_ptr<ZqCVSurface> Bicubic(int n) {
  std::vector<ZqControlVertex> cvs;
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < n; ++j)
      cvs.emplace_back(10.0 * i / (n - 1), 10.0 * j / (n - 1),
                       0.4 * std::sin(0.8 * i * 10.0 / n) * std::cos(0.7 * j * 10.0 / n));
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
    input = new KxCVSurface(model, *kernel);
    offset = new KxOffsetSurface(model, input, kDistance);
    offset->SetTess(settings, KxApproxSurfView);
    cv = KxCV::Cast(model->GetObject(input->CVIdAt(mid, mid)));
    base = kernel->ControlVertex(mid, mid);
  }
  ZqControlVertex Moved(int flip) const {
    return ZqControlVertex(base.x, base.y, base.z + 0.02 * flip, base.w);
  }

  std::unique_ptr<ZqCVSurface> kernel;
  TessApprox settings;
  int mid;
  ReferenceHolder holder;
  KxModel* model = nullptr;
  KxCVSurface* input = nullptr;
  KxOffsetSurface* offset = nullptr;
  KxCV* cv = nullptr;
  ZqControlVertex base;
};

Scene& SceneOf(int n) {
  static std::map<int, std::unique_ptr<Scene>> scenes;
  std::unique_ptr<Scene>& scene = scenes[n];
  if (!scene) scene = std::make_unique<Scene>(n);
  return *scene;
}

ZqMesh* ModelSide(Scene& scene, int flip) {
  scene.cv->SetCV(0, scene.Moved(flip));
  return scene.model->GetMesh(scene.offset->ObjectId(), 0);
}

std::unique_ptr<ZqMesh> KernelSide(Scene& scene, int flip) {
  const ZqControlVertex moved = scene.Moved(flip);
  scene.kernel->BeginCVMods();
  scene.kernel->SetControlVertexInner(scene.mid, scene.mid, &moved);
  scene.kernel->EndCVMods();
  ZqSurface* made = nullptr;
  if (ZqI::CreateOffsetSurface(scene.kernel.get(), kDistance, made) != ZqI::eOk) return nullptr;
  std::unique_ptr<ZqSurface> g(made);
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

// Equal counts and points on both sides after the same move.
bool SameMeshes(Scene& scene) {
  ZqMesh* ours = ModelSide(scene, 1);
  std::unique_ptr<ZqMesh> theirs = KernelSide(scene, 1);
  if (ours == nullptr || theirs == nullptr || ours->NumVerts() != theirs->NumVerts() ||
      ours->NumFaces() != theirs->NumFaces() || ours->NumMapVerts(0) != theirs->NumMapVerts(0))
    return false;
  for (int k = 0; k < ours->NumVerts(); ++k) {
    const Point3 &a = ours->Vert(k), &b = theirs->Vert(k);
    if (std::abs(a.x - b.x) > 1e-4 || std::abs(a.y - b.y) > 1e-4 || std::abs(a.z - b.z) > 1e-4) return false;
  }
  return true;
}

void BM_MoveInputVertexAndMeshOffset(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  Scene& scene = SceneOf(n);
  if (!SameMeshes(scene)) {
    state.SkipWithError("the two sides' meshes differ");
    return;
  }
  int flipOurs = 0, flipBase = 0;
  kxbench::Interleave(
      state, "offset-surface view mesh after a vertex move: model / kernel (row: poles per side)", n,
      [&] { benchmark::DoNotOptimize(ModelSide(scene, flipOurs ^= 1)); },
      [&] { benchmark::DoNotOptimize(KernelSide(scene, flipBase ^= 1).get()); });
}

BENCHMARK(BM_MoveInputVertexAndMeshOffset)->Arg(4)->Arg(16)->Arg(64)->Apply(kxbench::Rounds);

}  // namespace

KX_BENCH_MAIN();
