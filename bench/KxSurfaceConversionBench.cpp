// The NURBS-data surface, the user-defined texture map and the shared-grid UV-loft, each against the
// kernel doing the same work alone, both sides interleaved in every round (BenchRatio.h).
//
// - NURBS-data build: a NURBS-data surface of n x n poles (4, 32, 256) placed by a non-uniform matrix,
//   its cache dropped and its kernel surface asked for (the rebuild under the lock: a copy of the stored
//   data moved by the transform read from its controller, the material and normal flags) against the kernel copying the same surface and transforming it. Checked:
//   both give the same points.
// - Textured view mesh: a surface whose channel 0 maps through a user-defined texture surface (a 3 x 3
//   map with a moved point), its display dropped and its view mesh asked for (the channel applied, the
//   map handed out, the tessellation) against the kernel tessellating a copy of the same surface with
//   the same map, at about 1k, 100k and 1M triangles. Checked: equal counts and texture vertices.
// - Shared-grid UV-loft: a surface converted into a UV-loft of k x k fit-point curves sharing their
//   k^2 crossings (k = 4, 16, 64), against the kernel sampling the same grid. The ratio shows the
//   model's work per sample; the note gives the time per crossing, which should stay flat in k (each
//   crossing is paired through its grid entry, not searched for).
// Targets: the first two within 1.1x of the kernel.
#include <benchmark/benchmark.h>

#include <cmath>
#include <map>
#include <memory>
#include <vector>

#include "BenchRatio.h"
#include "core/KxModel.h"
#include "host/Hold.h"
#include "host/Matrix3.h"
#include "host/ReferenceHolder.h"
#include "host/SetXFormPacket.h"
#include "kernel/ZqISurfaces.h"
#include "kernel/ZqMesh.h"
#include "kernel/ZqSurface.h"
#include "kernel/ZqTessellate.h"
#include "kernel/ZqTextureSurface.h"
#include "params/KxTransform.h"
#include "surfaces/KxCVSurface.h"
#include "surfaces/KxNonDependentTextureSurface.h"
#include "surfaces/KxNurbsDataSurface.h"
#include "surfaces/KxUVLoftSurface.h"

namespace {

// A wavy bicubic surface of n x n poles over [0, 10]^2 (uniform clamped knots).
std::unique_ptr<ZqSurface> Wavy(int n) {
  std::vector<std::vector<ZqControlVertex>> rows(static_cast<size_t>(n));
  std::vector<const ZqControlVertex*> ptrs;
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < n; ++j)
      rows[i].emplace_back(10.0 * i / (n - 1), 10.0 * j / (n - 1), std::sin(0.7 * i) * std::cos(0.5 * j));
    ptrs.push_back(rows[i].data());
  }
  std::vector<double> k;
  for (int i = 0; i < 4; ++i) k.push_back(0.0);
  for (int i = 1; i < n - 3; ++i) k.push_back(static_cast<double>(i) / (n - 3));
  for (int i = 0; i < 4; ++i) k.push_back(1.0);
  ZqSurface* out = nullptr;
  ZqI::CreateSurfaceFromNurbsDataWithOutHiddenCVs(n, n, ptrs.data(), 4, 4, static_cast<int>(k.size()),
                                                  static_cast<int>(k.size()), k.data(), k.data(), 0, 0, out);
  return std::unique_ptr<ZqSurface>(out);
}

TqGeMatrix3d Placement() {
  TqGeMatrix3d m;
  m.setToTranslation(TqGeVector3d(1, -2, 3));
  m(0, 0) = 2.0;
  m(1, 2) = 0.5;
  return m;
}

bool SamePoints(const ZqSurface* a, const ZqSurface* b) {
  if (a == nullptr || b == nullptr) return false;
  double u0, u1, v0, v1;
  a->ParameterRange(u0, u1, v0, v1);
  for (int i = 0; i <= 8; ++i)
    for (int j = 0; j <= 8; ++j) {
      TqGePoint3d p, q;
      a->Evaluate(u0 + (u1 - u0) * i / 8, v0 + (v1 - v0) * j / 8, p);
      b->Evaluate(u0 + (u1 - u0) * i / 8, v0 + (v1 - v0) * j / 8, q);
      if (p.distanceTo(q) > 1e-9) return false;
    }
  return true;
}

struct Model {
  Model() {
    theHold.Flush();
    model = new KxModel();
    holder.Add(model);
  }
  ReferenceHolder holder;
  KxModel* model = nullptr;
};

void BM_NurbsDataBuild(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  Model m;
  std::unique_ptr<ZqSurface> shape = Wavy(n);
  auto* data = new KxNurbsDataSurface(m.model, *shape);
  data->SetTransform(0, MakeAssignPacket(KxTransform::OvrexMat(Placement())));
  const TqGeMatrix3d placement = Placement();
  std::unique_ptr<ZqSurface> raw(ZqSurface::Cast(shape->Copy()));
  raw->Transform(placement);
  Interval scratch = InfiniteTimeInterval;
  if (!SamePoints(data->GetSurface(0, scratch), raw.get())) state.SkipWithError("the two sides differ");
  kxbench::Interleave(
      state, "NURBS-data build / kernel copy + transform (poles per side)", n,
      [&] {
        data->ClearCaches();
        Interval valid = InfiniteTimeInterval;
        benchmark::DoNotOptimize(data->GetSurface(0, valid));
      },
      [&] {
        std::unique_ptr<ZqSurface> c(ZqSurface::Cast(shape->Copy()));
        c->Transform(placement);
        benchmark::DoNotOptimize(c.get());
      });
}

// The surface kind of the mesh benchmark: its build copies a fixed kernel surface.
class CopySurface : public KxSurface {
 public:
  CopySurface(KxModel* model, const ZqSurface& shape) : KxSurface(model, Kx::KxSurfaceType), m_shape(shape) {}
  KxRuntimeTypeable* Copy() const override { return nullptr; }
  ZqSurface* ComputeSurface(int, Interval&) override { return ZqSurface::Cast(m_shape.Copy()); }

 private:
  const ZqSurface& m_shape;
};

TessApprox Grid(int n) {
  TessApprox t;
  t.type = 0;
  t.uSteps = t.vSteps = n - 1;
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

void BM_TexturedViewMesh(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  Model m;
  std::unique_ptr<ZqSurface> shape = Wavy(4);
  const TessApprox settings = Grid(n);
  auto* surface = new CopySurface(m.model, *shape);
  surface->SetTess(settings, KxApproxSurfView);
  auto* map =
      KxNonDependentTextureSurface::Cast(surface->GetTextureChannel(0)->CreateTextureSurface(surface));
  surface->SetUseTextureSurface(1, 0);
  map->Rebuild(0, 3, 3);
  map->SetControlPoint(0, 1, 1, TqGePoint2d(0.6, 0.45));
  Interval scratch = InfiniteTimeInterval;
  std::unique_ptr<ZqSurface> texture(ZqSurface::Cast(map->GetTextureSurface(0, nullptr, scratch)->Copy()));
  // The kernel side: the same surface with the same settings, channel and map.
  std::unique_ptr<ZqSurface> prepared(ZqSurface::Cast(shape->Copy()));
  prepared->SetSurfApprox(&settings);
  prepared->SetTextureCoordinates(0);
  prepared->SetTextureMapping(1, 1, 0, 0, 0, 0);
  prepared->SetTextureSurface(texture.get(), 0);
  {
    const ZqMesh* ours = surface->GetMesh(0, KxMeshView);
    std::unique_ptr<ZqMesh> theirs(KernelMesh(*prepared, settings));
    bool same = ours != nullptr && ours->NumFaces() == theirs->NumFaces() &&
                ours->NumMapVerts(0) == theirs->NumMapVerts(0);
    for (int k = 0; same && k < ours->NumMapVerts(0); k += 97) {
      const Point3 a = ours->MapVerts(0)[k], b = theirs->MapVerts(0)[k];
      same = std::fabs(a.x - b.x) + std::fabs(a.y - b.y) < 1e-6f;
    }
    if (!same) state.SkipWithError("the two sides' meshes differ");
    state.counters["triangles"] = ours != nullptr ? ours->NumFaces() : 0;
  }
  kxbench::Interleave(
      state, "textured view mesh / kernel tessellation (intervals per side)", n,
      [&] {
        surface->InvalidateForEdit(Kx::EditDisplay);
        benchmark::DoNotOptimize(surface->GetMesh(0, KxMeshView));
      },
      [&] {
        std::unique_ptr<ZqMesh> mesh(KernelMesh(*prepared, settings));
        benchmark::DoNotOptimize(mesh.get());
      });
}

void BM_SharedGridUVLoft(benchmark::State& state) {
  const int k = static_cast<int>(state.range(0));
  std::unique_ptr<ZqSurface> shape = Wavy(8);
  double u0, u1, v0, v1;
  shape->ParameterRange(u0, u1, v0, v1);
  // One model per conversion, made outside the timing.
  std::vector<std::unique_ptr<Model>> models;
  std::vector<KxCVSurface*> sources;
  auto ours = [&](int reps) {
    models.clear();
    sources.clear();
    for (int r = 0; r < reps; ++r) {
      models.push_back(std::make_unique<Model>());
      sources.push_back(new KxCVSurface(models.back()->model, *shape));
    }
    const double t0 = kxbench::detail::Now();
    for (KxCVSurface* s : sources) benchmark::DoNotOptimize(s->ConvertToUVLoft(0, k, k, 0, 1, 0, 1));
    const double seconds = kxbench::detail::Now() - t0;
    models.clear();
    return seconds;
  };
  auto kernel = [&] {
    std::vector<TqGePoint3d> table(static_cast<size_t>(k) * k);
    for (int i = 0; i < k; ++i)
      for (int j = 0; j < k; ++j)
        shape->Evaluate(u0 + (u1 - u0) * i / (k - 1), v0 + (v1 - v0) * j / (k - 1), table[i * k + j]);
    benchmark::DoNotOptimize(table.data());
  };
  kxbench::Interleave(state, "shared-grid UV-loft / kernel sampling of its grid (curves per direction)", k,
                      ours, kernel);
  const double perCrossing = kxbench::Rows().back().ours / (static_cast<double>(k) * k);
  state.counters["us_per_crossing"] = perCrossing * 1e6;
  kxbench::Note("shared-grid UV-loft, " + std::to_string(k) + " x " + std::to_string(k) + ": " +
                std::to_string(perCrossing * 1e6) + " us per crossing");
}

BENCHMARK(BM_NurbsDataBuild)->Arg(4)->Arg(32)->Arg(256)->Apply(kxbench::Rounds);
// 2 (n - 1)^2 triangles: about 1k, 100k and 1M.
BENCHMARK(BM_TexturedViewMesh)->Arg(23)->Arg(225)->Arg(708)->Apply(kxbench::Rounds);
BENCHMARK(BM_SharedGridUVLoft)->Arg(4)->Arg(16)->Arg(64)->Apply(kxbench::Rounds);

}  // namespace

KX_BENCH_MAIN()
