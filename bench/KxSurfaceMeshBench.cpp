// One surface's view mesh through KxModel::GetMesh against the kernel alone, at about 2,000, 30,000
// and 500,000 triangles (a bicubic patch meshed on a parametric grid of 32, 122 and 500 intervals per
// direction). The two sides run by turns in every iteration (the counters model_ms, kernel_ms and
// ratio), and are checked to give meshes of equal counts.
//
// - After a geometry change: the model side invalidates a surface whose build copies a fixed bicubic
//   kernel surface, then asks the model for the mesh (the rebuild under the lock, the texture channel,
//   the settings, the tessellation into the storage of the mesh it replaces). The kernel side copies the same kernel surface,
//   puts the same settings and texture channel on it and tessellates it into a new mesh.
// - After a display change: the model side drops the surface's display caches only; the kernel side
//   tessellates its prepared surface into a new mesh.
// Target: the model side within 1.1x of the kernel side.
#include <benchmark/benchmark.h>

#include <chrono>
#include <map>
#include <memory>
#include <vector>

#include "core/KxModel.h"
#include "host/Hold.h"
#include "host/ReferenceHolder.h"
#include "kernel/ZqISurfaces.h"
#include "kernel/ZqMesh.h"
#include "kernel/ZqSurface.h"
#include "kernel/ZqTessellate.h"
#include "surfaces/KxSurface.h"

namespace {

// A curved bicubic Bezier patch of size 10.
std::unique_ptr<ZqSurface> Patch() {
  const double z[16] = {0, 1, 1, 0, 1, 3, 2, 1, 0, 2, 3, 1, -1, 0, 1, 0};
  std::vector<std::vector<ZqControlVertex>> rows(4);
  std::vector<const ZqControlVertex*> ptrs;
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) rows[i].emplace_back(10.0 * i / 3.0, 10.0 * j / 3.0, z[i * 4 + j]);
    ptrs.push_back(rows[i].data());
  }
  const double k[] = {0, 0, 0, 0, 1, 1, 1, 1};
  ZqSurface* out = nullptr;
  ZqI::CreateSurfaceFromNurbsDataWithOutHiddenCVs(4, 4, ptrs.data(), 4, 4, 8, 8, k, k, 0, 0, out);
  return std::unique_ptr<ZqSurface>(out);
}

// A grid of n intervals per direction on the one-span patch: 2 n^2 triangles.
TessApprox Grid(int n) {
  TessApprox t;
  t.type = 0;
  t.uSteps = t.vSteps = n - 1;
  t.maxTris = 0;
  t.merge = 0.0f;
  return t;
}

// The surface kind of the benchmark: its build copies the fixed kernel surface.
class CopySurface : public KxSurface {
 public:
  CopySurface(KxModel* model, const ZqSurface& shape) : KxSurface(model, Kx::KxSurfaceType), m_shape(shape) {}
  KxRuntimeTypeable* Copy() const override { return nullptr; }
  ZqSurface* ComputeSurface(int, Interval&) override { return ZqSurface::Cast(m_shape.Copy()); }

 private:
  const ZqSurface& m_shape;
};

struct Scene {
  explicit Scene(int n) : shape(Patch()), settings(Grid(n)) {
    model = new KxModel();
    holder.Add(model);
    surface = new CopySurface(model, *shape);
    surface->SetTess(settings, KxApproxSurfView);
    prepared.reset(ZqSurface::Cast(shape->Copy()));
    Prepare(*prepared);
  }
  // What the model puts on its kernel surface for a view mesh: the settings and texture channel 0
  // with the default mapping.
  void Prepare(ZqSurface& g) const {
    g.SetSurfApprox(&settings);
    g.ClearDispApprox();
    g.ClearCurveApprox();
    g.SetTextureCoordinates(0);
    g.SetTextureMapping(1, 1, 0, 0, 0, 0);
  }
  std::unique_ptr<ZqSurface> shape;
  TessApprox settings;
  ReferenceHolder holder;
  KxModel* model = nullptr;
  CopySurface* surface = nullptr;
  std::unique_ptr<ZqSurface> prepared;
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

// Equal counts of the two sides, once per size.
bool SameCounts(Scene& scene) {
  ZqMesh* ours = scene.model->GetMesh(scene.surface->ObjectId(), 0);
  std::unique_ptr<ZqMesh> theirs(KernelMesh(*scene.prepared, scene.settings));
  return ours != nullptr && ours->NumVerts() == theirs->NumVerts() &&
         ours->NumFaces() == theirs->NumFaces() && ours->NumMapVerts(0) == theirs->NumMapVerts(0);
}

void Check(benchmark::State& state, Scene& scene) {
  if (!SameCounts(scene)) state.SkipWithError("the two sides' meshes differ");
}

// Runs the model side and the kernel side by turns in every iteration, timing each, so both see the
// same machine state however busy it is; the iteration time is the model side's, and the counters give
// both sides' mean times and their ratio.
template <class Model, class Kernel>
void Interleaved(benchmark::State& state, Model model, Kernel kernel) {
  Scene& scene = SceneOf(static_cast<int>(state.range(0)));
  Check(state, scene);
  using Clock = std::chrono::steady_clock;
  double ours = 0.0, theirs = 0.0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    model(scene);
    const auto t1 = Clock::now();
    kernel(scene);
    const auto t2 = Clock::now();
    const double a = std::chrono::duration<double>(t1 - t0).count();
    ours += a;
    theirs += std::chrono::duration<double>(t2 - t1).count();
    state.SetIterationTime(a);
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["model_ms"] = 1e3 * ours / n;
  state.counters["kernel_ms"] = 1e3 * theirs / n;
  state.counters["ratio"] = theirs > 0.0 ? ours / theirs : 0.0;
  state.counters["triangles"] = scene.surface->GetCachedMesh()->NumFaces();
}

void ModelAfterGeometryChange(Scene& scene) {
  scene.surface->InvalidateForEdit(Kx::EditGeometry);
  benchmark::DoNotOptimize(scene.model->GetMesh(scene.surface->ObjectId(), 0));
}

void KernelCopySettingsTessellate(Scene& scene) {
  std::unique_ptr<ZqSurface> g(ZqSurface::Cast(scene.shape->Copy()));
  scene.Prepare(*g);
  std::unique_ptr<ZqMesh> mesh(KernelMesh(*g, scene.settings));
  benchmark::DoNotOptimize(mesh.get());
}

void ModelAfterDisplayChange(Scene& scene) {
  scene.surface->InvalidateForEdit(Kx::EditDisplay);
  benchmark::DoNotOptimize(scene.model->GetMesh(scene.surface->ObjectId(), 0));
}

void KernelTessellate(Scene& scene) {
  std::unique_ptr<ZqMesh> mesh(KernelMesh(*scene.prepared, scene.settings));
  benchmark::DoNotOptimize(mesh.get());
}

void BM_MeshAfterGeometryChange(benchmark::State& state) {
  Interleaved(state, ModelAfterGeometryChange, KernelCopySettingsTessellate);
}

void BM_MeshAfterDisplayChange(benchmark::State& state) {
  Interleaved(state, ModelAfterDisplayChange, KernelTessellate);
}

BENCHMARK(BM_MeshAfterGeometryChange)
    ->Arg(32)
    ->Arg(122)
    ->Arg(500)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MeshAfterDisplayChange)
    ->Arg(32)
    ->Arg(122)
    ->Arg(500)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
