// Moving one control vertex of an n x n bicubic CV surface (n = 8, 32, 64) that a trimmed surface cuts by
// a uv circle (centre (0.5, 0.5), radius 0.3: cut 0), or a multi-trimmed surface by four uv lines around
// [0.2, 0.8]^2 (cut 1), against the raw kernel doing the same in the same run. Each pair is timed
// interleaved (bench/BenchRatio.h) and checked to give meshes of equal counts and areas:
//  - edit + trim + mesh: KxCV::SetCV on the middle vertex, then the trimmed surface's view mesh through
//    KxModel::GetMesh (the whole surface's rebuild, the generator asked, the cut, the texture channel
//    and settings, the sheet's tessellation into a new mesh), against the same vertex set on a kernel
//    CV surface (BeginCVMods, SetControlVertexInner, EndCVMods), ZqI::CreateTrimmedSurface with the same
//    curve(s) and TessellateSurfaces of the sheet into a new mesh at the same settings.
//  - edit + trim: the same up to the trimmed surface's kernel surface (KxSurface::GetSurface), against
//    the kernel edit and CreateTrimmedSurface. The model side's edit includes the CV surface's rebuild
//    from all its vertex objects, the kernel side's is one vertex set in place.
//  - trim: the trimmed surface invalidated and rebuilt through the model (its whole surface and
//    generator cached), against CreateTrimmedSurface on the same surface and curves.
//  - mesh: the trimmed surface's display caches dropped and its view mesh asked again through the model,
//    against TessellateSurfaces of the kernel's sheet into a new mesh.
// Target: the model side within 1.1x of the kernel side.
#include <benchmark/benchmark.h>

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "BenchRatio.h"
#include "core/KxModel.h"
#include "curves/KxCurve.h"
#include "host/Hold.h"
#include "host/ReferenceHolder.h"
#include "host/Tab.h"
#include "kernel/ZqCVSurface.h"
#include "kernel/ZqCurveOnSurface.h"
#include "kernel/ZqISurfaces.h"
#include "kernel/ZqITrim.h"
#include "kernel/ZqMesh.h"
#include "kernel/ZqTessellate.h"
#include "params/KxCV.h"
#include "surfaces/KxCVSurface.h"
#include "surfaces/KxMultiTrimmedSurface.h"
#include "surfaces/KxTrimmedSurface.h"

namespace {

// A generator holding one kernel curve in the (u, v) of its surface's chain, answered for any link.
class FixedTrimCurve : public KxCurve {
 public:
  FixedTrimCurve(KxModel* model, KxSurface* surface, const ZqCurve& uv)
      : KxCurve(model, Kx::KxCurveType), m_root(surface), m_uv(ZqCurve::Cast(uv.Copy())) {}
  KxRuntimeTypeable* Copy() const override { return nullptr; }
  // The same curve at every time: built once.
  ZqCurve* ComputeCurve(int, Interval&) override {
    SetValidity(InfiniteTimeInterval);
    return ZqCurve::Cast(m_uv->Copy());
  }
  int IsCurveOnSurface() override { return 1; }
  ZqCurve* SurfaceTrimCurve(int t, ReferenceTarget* surface, int* type, Interval& valid) override {
    KxSurface* asked = KxSurface::Cast(dynamic_cast<KxRuntimeTypeable*>(surface));
    if (asked == nullptr || asked->WholeSurface() != m_root) return nullptr;
    if (type != nullptr) *type = Kx::TrimKeep;
    return GetCurve(t, valid);
  }

 private:
  KxSurface* m_root;
  std::unique_ptr<ZqCurve> m_uv;
};

std::unique_ptr<ZqCVSurface> Bicubic(int n) {
  std::vector<ZqControlVertex> cvs;
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < n; ++j) {
      const double x = 10.0 * i / (n - 1), y = 10.0 * j / (n - 1);
      cvs.emplace_back(x, y, std::sin(0.7 * x) * std::cos(0.5 * y));
    }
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

std::vector<std::unique_ptr<ZqCurve>> Cuts(int cut, const ZqSurface& s) {
  std::vector<std::unique_ptr<ZqCurve>> cuts;
  if (cut == 0) {
    const double w = std::sqrt(0.5);
    const double pts[9][3] = {{1, 0, 1},   {1, 1, w},  {0, 1, 1},  {-1, 1, w}, {-1, 0, 1},
                              {-1, -1, w}, {0, -1, 1}, {1, -1, w}, {1, 0, 1}};
    std::vector<ZqControlVertex> cvs;
    for (const auto& p : pts) cvs.emplace_back(0.5 + 0.3 * p[0], 0.5 + 0.3 * p[1], 0.0, p[2]);
    const double k[12] = {0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 4};
    cuts.emplace_back(new ZqCVCurveOnSurface(3, 1, 9, cvs.data(), 12, k, 1, 0, &s));
    return cuts;
  }
  const double c[4][2] = {{0.2, 0.2}, {0.8, 0.2}, {0.8, 0.8}, {0.2, 0.8}};
  for (int side : {2, 0, 3, 1}) {
    const ZqControlVertex cvs[2] = {{c[side][0], c[side][1], 0, 1},
                                    {c[(side + 1) % 4][0], c[(side + 1) % 4][1], 0, 1}};
    const double k[4] = {0, 0, 1, 1};
    cuts.emplace_back(new ZqCVCurveOnSurface(2, 0, 2, cvs, 4, k, 0, 0, &s));
  }
  return cuts;
}

TessApprox SheetSettings() {
  TessApprox t;
  t.type = 5;
  t.dist = 1.0f;
  t.angle = 10.0f;
  t.maxTris = 0;
  return t;
}

double Area(const Mesh& m) {
  double total = 0.0;
  for (int f = 0; f < m.NumFaces(); ++f) {
    Point3 a = m.Vert(m.Face(f).v[0]), b = m.Vert(m.Face(f).v[1]), c = m.Vert(m.Face(f).v[2]);
    b -= a;
    c -= a;
    total += 0.5 * std::hypot(b.y * c.z - b.z * c.y, b.z * c.x - b.x * c.z, b.x * c.y - b.y * c.x);
  }
  return total;
}

struct Scene {
  Scene(int n, int cut) : kernel(Bicubic(n)), settings(SheetSettings()), mid(n / 2) {
    theHold.Flush();
    model = new KxModel();
    holder.Add(model);
    whole = new KxCVSurface(model, *kernel);
    cuts = Cuts(cut, *kernel);
    if (cut == 0) {
      auto* g = new FixedTrimCurve(model, whole, *cuts[0]);
      ReferenceTarget* made = nullptr;
      model->UnTrimReplaceSurface(whole, g, made);
      trimmed = KxSurface::Cast(model->GetObject(made));
    } else {
      auto* multi = new KxMultiTrimmedSurface(model, whole);
      for (auto& c : cuts) multi->AppendTrimCurveGenerator(new FixedTrimCurve(model, whole, *c));
      trimmed = multi;
    }
    trimmed->SetTess(settings, KxApproxSurfView);
    cv = KxCV::Cast(model->GetObject(whole->CVIdAt(mid, mid)));
    base = kernel->ControlVertex(mid, mid);
    for (auto& c : cuts) {
      ZqCurve* p = c.get();
      list.Append(1, &p);
    }
    curveSettings = model->GetTess(KxApproxCurveView);
  }
  ZqControlVertex Moved(int f) const { return ZqControlVertex(base.x, base.y, base.z + 0.5 * f, base.w); }

  // The model side's steps.
  ZqSurface* ModelTrim(int f) {
    cv->SetCV(0, Moved(f));
    Interval valid = InfiniteTimeInterval;
    return trimmed->GetSurface(0, valid);
  }
  ZqMesh* ModelMesh() { return model->GetMesh(trimmed->ObjectId(), 0); }

  // The kernel side's steps.
  std::unique_ptr<ZqSurface> KernelTrim(int f) {
    const ZqControlVertex moved = Moved(f);
    kernel->BeginCVMods();
    kernel->SetControlVertexInner(mid, mid, &moved);
    kernel->EndCVMods();
    ZqSurface* out = nullptr;
    ZqI::CreateTrimmedSurface(kernel.get(), list, false, out);
    return std::unique_ptr<ZqSurface>(out);
  }
  std::unique_ptr<ZqMesh> KernelMesh(ZqSurface& sheet) {
    sheet.SetSurfApprox(&settings);
    sheet.ClearDispApprox();
    if (curveSettings != nullptr) {
      sheet.SetCurveApprox(curveSettings);
    } else {
      sheet.ClearCurveApprox();
    }
    sheet.SetTextureCoordinates(0);
    sheet.SetTextureMapping(1, 1, 0, 0, 0, 0);
    auto mesh = std::make_unique<ZqMesh>();
    const ZqSurfaceEntry entry[1] = {{&sheet, 0, 0}};
    TessellateSurfaces(entry, 1, Matrix3::Identity(), mesh.get(), &settings, 0, 0, 0, 0, 0);
    return mesh;
  }

  std::unique_ptr<ZqCVSurface> kernel;
  TessApprox settings;
  int mid;
  ReferenceHolder holder;
  KxModel* model = nullptr;
  KxCVSurface* whole = nullptr;
  KxSurface* trimmed = nullptr;
  KxCV* cv = nullptr;
  ZqControlVertex base;
  std::vector<std::unique_ptr<ZqCurve>> cuts;
  Tab<ZqCurve*> list;
  const TessApprox* curveSettings = nullptr;
  // Each side moves its own vertex up and down by turns, so that in every round both mesh the same shape.
  int modelFlip = 0;
  int kernelFlip = 0;
};

Scene& SceneOf(int n, int cut) {
  static std::map<std::pair<int, int>, std::unique_ptr<Scene>> scenes;
  std::unique_ptr<Scene>& scene = scenes[{n, cut}];
  if (!scene) scene = std::make_unique<Scene>(n, cut);
  return *scene;
}

// Equal counts and areas within 1e-4 of the two sides' meshes after the same edit.
bool SameMeshes(Scene& scene) {
  scene.ModelTrim(1);
  ZqMesh* ours = scene.ModelMesh();
  std::unique_ptr<ZqSurface> sheet = scene.KernelTrim(1);
  if (ours == nullptr || sheet == nullptr) return false;
  std::unique_ptr<ZqMesh> theirs = scene.KernelMesh(*sheet);
  return ours->NumFaces() == theirs->NumFaces() && ours->NumVerts() == theirs->NumVerts() &&
         std::abs(Area(*ours) - Area(*theirs)) <= 1e-4 * Area(*theirs);
}

std::string Label(const char* what, int cut) {
  return std::string(what) + (cut == 0 ? ", circle" : ", 4-line loop");
}

void BM_EditTrimAndMesh(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0)), cut = static_cast<int>(state.range(1));
  Scene& scene = SceneOf(n, cut);
  if (!SameMeshes(scene)) {
    state.SkipWithError("the two sides' meshes differ");
    return;
  }
  kxbench::Interleave(
      state, Label("edit + trim + mesh: model GetMesh / kernel trim + tessellate", cut), n,
      [&] {
        scene.modelFlip ^= 1;
        scene.ModelTrim(scene.modelFlip);
        benchmark::DoNotOptimize(scene.ModelMesh());
      },
      [&] {
        scene.kernelFlip ^= 1;
        std::unique_ptr<ZqSurface> sheet = scene.KernelTrim(scene.kernelFlip);
        benchmark::DoNotOptimize(scene.KernelMesh(*sheet).get());
      });
}

void BM_EditAndTrim(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0)), cut = static_cast<int>(state.range(1));
  Scene& scene = SceneOf(n, cut);
  kxbench::Interleave(
      state, Label("edit + trim: model GetSurface / kernel CreateTrimmedSurface", cut), n,
      [&] {
        scene.modelFlip ^= 1;
        benchmark::DoNotOptimize(scene.ModelTrim(scene.modelFlip));
      },
      [&] {
        scene.kernelFlip ^= 1;
        benchmark::DoNotOptimize(scene.KernelTrim(scene.kernelFlip).get());
      });
}

void BM_Trim(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0)), cut = static_cast<int>(state.range(1));
  Scene& scene = SceneOf(n, cut);
  scene.ModelTrim(scene.modelFlip);
  scene.KernelTrim(scene.kernelFlip);
  kxbench::Interleave(
      state, Label("trim: model rebuild / kernel CreateTrimmedSurface", cut), n,
      [&] {
        scene.trimmed->InvalidateForEdit(Kx::EditGeometry);
        Interval valid = InfiniteTimeInterval;
        benchmark::DoNotOptimize(scene.trimmed->GetSurface(0, valid));
      },
      [&] {
        ZqSurface* out = nullptr;
        ZqI::CreateTrimmedSurface(scene.kernel.get(), scene.list, false, out);
        std::unique_ptr<ZqSurface> sheet(out);
        benchmark::DoNotOptimize(sheet.get());
      });
}

void BM_SheetMesh(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0)), cut = static_cast<int>(state.range(1));
  Scene& scene = SceneOf(n, cut);
  scene.modelFlip = scene.kernelFlip = 0;
  scene.ModelTrim(0);
  std::unique_ptr<ZqSurface> sheet = scene.KernelTrim(0);
  kxbench::Interleave(
      state, Label("mesh: model GetMesh / kernel tessellate", cut), n,
      [&] {
        scene.trimmed->InvalidateDisplay();
        benchmark::DoNotOptimize(scene.ModelMesh());
      },
      [&] { benchmark::DoNotOptimize(scene.KernelMesh(*sheet).get()); });
}

void Sizes(benchmark::internal::Benchmark* b) {
  for (int cut : {0, 1}) {
    for (int n : {8, 32, 64}) b->Args({n, cut});
  }
  kxbench::Rounds(b);
}

BENCHMARK(BM_EditTrimAndMesh)->Apply(Sizes);
BENCHMARK(BM_EditAndTrim)->Apply(Sizes);
BENCHMARK(BM_Trim)->Apply(Sizes);
BENCHMARK(BM_SheetMesh)->Apply(Sizes);

}  // namespace

KX_BENCH_MAIN();
