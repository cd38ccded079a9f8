// Moving control vertices of section curves and asking the loft's view mesh through the model, against
// the raw kernel doing the same in the same run, interleaved (BenchRatio.h):
//
// - U-loft, 4, 16 and 64 cubic sections of 20 control vertices. Model: KxCV::SetCV on the middle vertex
//   of the middle section (its curve and the loft are invalidated), then KxModel::GetMesh: the section's
//   CV curve rebuilt, the loft rebuilt from every section's kernel curve with its attributes, the
//   texture channel and settings put on it, the tessellation into the storage of the mesh it
//   replaces. Kernel: the same vertex set on the kernel copy of that section (BeginCVMods,
//   SetControlVertexInner, EndCVMods),
//   CreateULoftSurface on the kernel curves, the same settings, TessellateSurfaces into a new mesh.
// - UV-loft, networks of 3 x 3, 6 x 6 and 12 x 12 iso-curves of a bicubic surface. The network's
//   corner is lifted: the first vertex of the first U curve and of the first V curve move together
//   (they are the same point, and neither vertex reaches the curves' other crossings, so the network
//   still meets). Model: both SetCV, then GetMesh; kernel: both edits on its copies,
//   CreateUVLoftSurface, TessellateSurfaces.
// - One-rail sweep, rails of 10, 100 and 1,000 cubic poles (a wavy line along x) with 1, 4 and 16
//   circle sections, parallel. Model: the middle vertex of the rail moved, then GetMesh; kernel: the same
//   edit on its rail, Create1RailSweepSurface, TessellateSurfaces.
// Both sides tessellate on a parametric grid of 2 intervals per span and direction and are checked to
// give meshes of equal counts and positions. Target: the model within 1.1x of the kernel.
#include <benchmark/benchmark.h>

#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "BenchRatio.h"
#include "core/KxModel.h"
#include "curves/KxWholeCVCurve.h"
#include "host/Hold.h"
#include "host/ReferenceHolder.h"
#include "host/Tab.h"
#include "kernel/ZqCVCurve.h"
#include "kernel/ZqCVSurface.h"
#include "kernel/ZqILofts.h"
#include "kernel/ZqISurfaces.h"
#include "kernel/ZqISweeps.h"
#include "kernel/ZqMesh.h"
#include "kernel/ZqTessellate.h"
#include "params/KxCV.h"
#include "surfaces/Kx1RailSweepSurface.h"
#include "surfaces/KxULoftSurface.h"
#include "surfaces/KxUVLoftSurface.h"

namespace {

constexpr int kCVs = 20;

TessApprox Grid() {
  TessApprox t;
  t.type = 0;
  t.uSteps = t.vSteps = 1;
  t.maxTris = 0;
  t.merge = 0.0f;
  return t;
}

// Wavy open cubics on one uniform knot vector, stacked along z, each shaped differently.
std::vector<ZqCVCurve> Sections(int count) {
  std::vector<double> knots;
  for (int i = 0; i < 4; ++i) knots.push_back(0.0);
  for (int i = 1; i < kCVs - 3; ++i) knots.push_back(static_cast<double>(i) / (kCVs - 3));
  for (int i = 0; i < 4; ++i) knots.push_back(1.0);
  std::vector<ZqCVCurve> sections;
  for (int k = 0; k < count; ++k) {
    std::vector<ZqControlVertex> cvs;
    for (int i = 0; i < kCVs; ++i) {
      const double a = 2.0 * M_PI * i / (kCVs - 1);
      const double r = 5.0 + std::sin(3.0 * a + 0.4 * k) + 0.3 * std::cos(0.7 * k);
      cvs.emplace_back(r * std::cos(a), r * std::sin(a) + 0.2 * i, 2.0 * k + 0.3 * std::sin(a * k), 1.0);
    }
    sections.emplace_back(3, kCVs, cvs.data(), static_cast<int>(knots.size()), knots.data(), false);
  }
  return sections;
}

// The iso-curves of a wavy bicubic surface of n x n vertices at n equally spaced parameters each way.
void Network(int n, std::vector<ZqCVCurve>& u, std::vector<ZqCVCurve>& v) {
  const int m = n + 3;
  std::vector<ZqControlVertex> cvs;
  for (int i = 0; i < m; ++i) {
    for (int j = 0; j < m; ++j) cvs.emplace_back(i, j, std::sin(0.5 * i) + std::cos(0.3 * j));
  }
  std::vector<const ZqControlVertex*> rows;
  for (int i = 0; i < m; ++i) rows.push_back(cvs.data() + i * m);
  std::vector<double> k;
  for (int q = 0; q < m + 4; ++q) k.push_back(q < 4 ? 0.0 : q >= m ? 1.0 : double(q - 3) / (m - 3));
  ZqSurface* out = nullptr;
  ZqI::CreateSurfaceFromNurbsDataWithOutHiddenCVs(m, m, rows.data(), 4, 4, m + 4, m + 4, k.data(), k.data(),
                                                  0, 0, out);
  std::unique_ptr<ZqSurface> s(out);
  u.assign(static_cast<size_t>(n), ZqCVCurve());
  v.assign(static_cast<size_t>(n), ZqCVCurve());
  for (int i = 0; i < n; ++i) {
    s->UIsoCurve(static_cast<double>(i) / (n - 1), u[static_cast<size_t>(i)]);
    s->VIsoCurve(static_cast<double>(i) / (n - 1), v[static_cast<size_t>(i)]);
  }
}

Tab<ZqCurve*> PointersOf(std::vector<ZqCVCurve>& curves) {
  Tab<ZqCurve*> t;
  for (ZqCVCurve& c : curves) {
    ZqCurve* p = &c;
    t.Append(1, &p);
  }
  return t;
}

ZqMesh* KernelMesh(ZqSurface& g, const TessApprox& settings) {
  auto* mesh = new ZqMesh();
  const ZqSurfaceEntry list[1] = {{&g, 0, 0}};
  TessellateSurfaces(list, 1, Matrix3::Identity(), mesh, &settings, 0, 0, 0, 0, 0);
  return mesh;
}

// One loft in a model and the same curves in the kernel, and the vertices an edit moves on both.
struct Scene {
  struct Edit {
    KxCV* cv = nullptr;
    ZqCVCurve* kernel = nullptr;
    int vertex = 0;
    ZqControlVertex base;
  };

  Scene() : settings(Grid()) {
    theHold.Flush();
    model = new KxModel();
    holder.Add(model);
  }
  void Moves(KxCVCurve* curve, ZqCVCurve& kernel, int vertex) {
    Edit e;
    e.cv = KxCV::Cast(model->GetObject(curve->EditableCVId(vertex)));
    e.kernel = &kernel;
    e.vertex = vertex;
    e.base = kernel.ControlVertex(vertex);
    edits.push_back(e);
  }
  static ZqControlVertex Moved(const Edit& e, int flip) {
    return ZqControlVertex(e.base.x, e.base.y, e.base.z + 0.25 * flip, e.base.w);
  }

  ZqMesh* ModelSide(int flip) {
    for (const Edit& e : edits) e.cv->SetCV(0, Moved(e, flip));
    return model->GetMesh(surface->ObjectId(), 0);
  }
  std::unique_ptr<ZqMesh> KernelSide(int flip) {
    for (const Edit& e : edits) {
      const ZqControlVertex value = Moved(e, flip);
      e.kernel->BeginCVMods();
      e.kernel->SetControlVertexInner(e.vertex, &value);
      e.kernel->EndCVMods();
    }
    std::unique_ptr<ZqSurface> g(build());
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
    if (ours == nullptr || theirs == nullptr || ours->NumVerts() != theirs->NumVerts() ||
        ours->NumFaces() != theirs->NumFaces() || ours->NumMapVerts(0) != theirs->NumMapVerts(0))
      return false;
    for (int k = 0; k < ours->NumVerts(); ++k) {
      const Point3 &a = ours->Vert(k), &b = theirs->Vert(k);
      if (std::abs(a.x - b.x) > 1e-4 || std::abs(a.y - b.y) > 1e-4 || std::abs(a.z - b.z) > 1e-4)
        return false;
    }
    return true;
  }

  TessApprox settings;
  ReferenceHolder holder;
  KxModel* model = nullptr;
  KxSurface* surface = nullptr;
  std::vector<Edit> edits;
  std::function<ZqSurface*()> build;
  int flip = 0;
};

struct ULoftScene : Scene {
  explicit ULoftScene(int count) : sections(Sections(count)) {
    auto* loft = new KxULoftSurface(model);
    std::vector<KxWholeCVCurve*> curves;
    for (const ZqCVCurve& c : sections) {
      curves.push_back(new KxWholeCVCurve(model, c));
      loft->AppendCurve(curves.back());
    }
    surface = loft;
    surface->SetTess(settings, KxApproxSurfView);
    pointers = PointersOf(sections);
    const int zero = 0;
    const double one = 1.0;
    for (size_t k = 0; k < sections.size(); ++k) {
      zeros.Append(1, &zero);
      tensions.Append(1, &one);
    }
    build = [this]() -> ZqSurface* {
      // The model maps each start fraction (0.0) onto its curve's range.
      Tab<double> starts;
      for (ZqCVCurve& c : sections) {
        double a = 0, b = 0;
        c.ParameterRange(a, b);
        starts.Append(1, &a);
      }
      ZqSurface* out = nullptr;
      ZqI::CreateULoftSurface(pointers, zeros, starts, zeros, zeros, tensions, 0.0, 0, 0, out);
      return out;
    };
    const size_t middle = sections.size() / 2;
    Moves(curves[middle], sections[middle], kCVs / 2);
  }
  std::vector<ZqCVCurve> sections;
  Tab<ZqCurve*> pointers;
  Tab<int> zeros;
  Tab<double> tensions;
};

struct UVLoftScene : Scene {
  explicit UVLoftScene(int n) {
    Network(n, u, v);
    auto* loft = new KxUVLoftSurface(model);
    std::vector<KxWholeCVCurve*> uCurves, vCurves;
    for (const ZqCVCurve& c : u) {
      uCurves.push_back(new KxWholeCVCurve(model, c));
      loft->AppendUCurve(uCurves.back());
    }
    for (const ZqCVCurve& c : v) {
      vCurves.push_back(new KxWholeCVCurve(model, c));
      loft->AppendVCurve(vCurves.back());
    }
    surface = loft;
    surface->SetTess(settings, KxApproxSurfView);
    uPointers = PointersOf(u);
    vPointers = PointersOf(v);
    build = [this]() -> ZqSurface* {
      ZqSurface* out = nullptr;
      ZqI::CreateUVLoftSurface(uPointers, vPointers, out);
      return out;
    };
    Moves(uCurves[0], u[0], 0);
    Moves(vCurves[0], v[0], 0);
  }
  std::vector<ZqCVCurve> u, v;
  Tab<ZqCurve*> uPointers, vPointers;
};

// A wavy cubic rail of n poles along x.
ZqCVCurve Rail(int n) {
  std::vector<double> knots;
  for (int i = 0; i < 4; ++i) knots.push_back(0.0);
  for (int i = 1; i < n - 3; ++i) knots.push_back(static_cast<double>(i) / (n - 3));
  for (int i = 0; i < 4; ++i) knots.push_back(1.0);
  std::vector<ZqControlVertex> cvs;
  for (int i = 0; i < n; ++i)
    cvs.emplace_back(100.0 * i / (n - 1), std::sin(0.3 * i), 0.5 * std::cos(0.2 * i), 1.0);
  return ZqCVCurve(3, n, cvs.data(), static_cast<int>(knots.size()), knots.data(), false);
}

// A circle of radius r about (x, 0, 0) in the plane x = const.
ZqCVCurve Ring(double x, double r) {
  const double w = std::sqrt(0.5);
  const ZqControlVertex cvs[9] = {{x, r, 0, 1},   {x, r, r, w},  {x, 0, r, 1},  {x, -r, r, w}, {x, -r, 0, 1},
                                  {x, -r, -r, w}, {x, 0, -r, 1}, {x, r, -r, w}, {x, r, 0, 1}};
  const double knots[12] = {0, 0, 0, 0.25, 0.25, 0.5, 0.5, 0.75, 0.75, 1, 1, 1};
  return ZqCVCurve(2, 9, cvs, 12, knots, false);
}

// Rail poles and section count in one argument: poles * 100 + sections.
struct SweepScene : Scene {
  explicit SweepScene(int code) : rail(Rail(code / 100)) {
    const int poles = code / 100, count = code % 100;
    for (int k = 0; k < count; ++k) sections.push_back(Ring(100.0 * k / std::max(1, count), 1.0 + 0.1 * k));
    auto* sweep = new Kx1RailSweepSurface(model);
    auto* railCurve = new KxWholeCVCurve(model, rail);
    sweep->SetInputRailCurve(railCurve);
    for (const ZqCVCurve& c : sections) sweep->AppendCurve(new KxWholeCVCurve(model, c));
    surface = sweep;
    surface->SetTess(settings, KxApproxSurfView);
    pointers = PointersOf(sections);
    const int zero = 0;
    for (size_t k = 0; k < sections.size(); ++k) zeros.Append(1, &zero);
    build = [this]() -> ZqSurface* {
      Tab<double> starts;
      for (ZqCVCurve& c : sections) {
        double a = 0, b = 0;
        c.ParameterRange(a, b);
        starts.Append(1, &a);
      }
      ZqSurface* out = nullptr;
      ZqI::Create1RailSweepSurface(&rail, pointers, zeros, starts, ZqI::kSweepParallel, TqGeVector3d(0, 0, 0),
                                   out);
      return out;
    };
    Moves(railCurve, rail, poles / 2);
  }
  ZqCVCurve rail;
  std::vector<ZqCVCurve> sections;
  Tab<ZqCurve*> pointers;
  Tab<int> zeros;
};

template <class S>
S& SceneOf(int n) {
  static std::map<int, std::unique_ptr<S>> scenes;
  std::unique_ptr<S>& scene = scenes[n];
  if (!scene) scene = std::make_unique<S>(n);
  return *scene;
}

void BM_ULoftMoveVertexAndMesh(benchmark::State& state) {
  ULoftScene& scene = SceneOf<ULoftScene>(static_cast<int>(state.range(0)));
  if (!scene.Same()) {
    state.SkipWithError("the two sides' meshes differ");
    return;
  }
  kxbench::Interleave(
      state, "U-loft: vertex moved + view mesh, model / kernel, sections", state.range(0),
      [&] {
        scene.flip ^= 1;
        benchmark::DoNotOptimize(scene.ModelSide(scene.flip));
      },
      [&] {
        scene.flip ^= 1;
        benchmark::DoNotOptimize(scene.KernelSide(scene.flip).get());
      });
}

BENCHMARK(BM_ULoftMoveVertexAndMesh)->Arg(4)->Arg(16)->Arg(64)->Apply(kxbench::Rounds);

void BM_UVLoftMoveCornerAndMesh(benchmark::State& state) {
  UVLoftScene& scene = SceneOf<UVLoftScene>(static_cast<int>(state.range(0)));
  if (!scene.Same()) {
    state.SkipWithError("the two sides' meshes differ");
    return;
  }
  kxbench::Interleave(
      state, "UV-loft: corner moved + view mesh, model / kernel, n x n", state.range(0),
      [&] {
        scene.flip ^= 1;
        benchmark::DoNotOptimize(scene.ModelSide(scene.flip));
      },
      [&] {
        scene.flip ^= 1;
        benchmark::DoNotOptimize(scene.KernelSide(scene.flip).get());
      });
}

BENCHMARK(BM_UVLoftMoveCornerAndMesh)->Arg(3)->Arg(6)->Arg(12)->Apply(kxbench::Rounds);

void BM_SweepMoveRailVertexAndMesh(benchmark::State& state) {
  SweepScene& scene = SceneOf<SweepScene>(static_cast<int>(state.range(0)));
  if (!scene.Same()) {
    state.SkipWithError("the two sides' meshes differ");
    return;
  }
  kxbench::Interleave(
      state, "1-rail sweep: rail vertex moved + view mesh, model / kernel, poles*100+sections",
      state.range(0),
      [&] {
        scene.flip ^= 1;
        benchmark::DoNotOptimize(scene.ModelSide(scene.flip));
      },
      [&] {
        scene.flip ^= 1;
        benchmark::DoNotOptimize(scene.KernelSide(scene.flip).get());
      });
}

BENCHMARK(BM_SweepMoveRailVertexAndMesh)
    ->Arg(1001)
    ->Arg(1004)
    ->Arg(1016)
    ->Arg(10001)
    ->Arg(10004)
    ->Arg(10016)
    ->Arg(100001)
    ->Arg(100004)
    ->Arg(100016)
    ->Apply(kxbench::Rounds);

}  // namespace

KX_BENCH_MAIN();
