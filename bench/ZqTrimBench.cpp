// Surface trimming and sheet meshing on bicubic surfaces of 8 x 8, 32 x 32 and 64 x 64 control points
// over [0, 1]^2, cut by a uv circle (centre (0.5, 0.5), radius 0.3: argument cut 0) or by a loop of four
// uv lines around [0.2, 0.8]^2 given in a scrambled order and directions (cut 1). OCCT's baseline is
// given the loop already made (its pcurves end to end, counter-clockwise), which the kernel has to find.
// Each pair is timed interleaved (bench/BenchRatio.h):
//  - trim: ZqI::CreateTrimmedSurface (curves into the unit square,
//    chaining, the region boolean, the sheet's loops) against BRepBuilderAPI_MakeFace on the loop.
//  - mesh: TessellateSurfaces of a fresh copy of the cut sheet
//    into a new mesh (its face built, then meshed: 1 per mille of the face's diagonal, 10 degrees)
//    against MakeFace + BRepMesh_IncrementalMesh at that absolute deflection and angle.
//  - trim + mesh: the two kernel steps together, against MakeFace + BRepMesh.
// Counters: triangles and the mesh's area; the two sides' areas are checked equal within 0.5%.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "BenchRatio.h"
#include "host/Tab.h"
#include "kernel/ZqCurveOnSurface.h"
#include "kernel/ZqISurfaces.h"
#include "kernel/ZqITrim.h"
#include "kernel/ZqMesh.h"
#include "kernel/ZqNurbsMath.h"
#include "kernel/ZqOcctTrimBaseline.h"
#include "kernel/ZqSheetSurface.h"
#include "kernel/ZqTessellate.h"

namespace {

constexpr double kDegToRad = 0.017453292519943295;
constexpr float kDist = 1.0f;    // per mille of the face's diagonal
constexpr float kAngle = 10.0f;  // degrees

struct Fixture {
  std::unique_ptr<ZqSurface> surface;
  std::vector<std::unique_ptr<ZqCurve>> cuts;  // the kernel's list, scrambled for the loop
  std::vector<const ZqCurve*> loop;            // the baseline's loop, in order
  std::unique_ptr<ZqSheetSurface> sheet;       // the cut, made once
  std::unique_ptr<ZqOcctTrimBaseline> occt;
  double deflection = 0.0, minSize = 0.0;

  Fixture(int n, int cut) {
    const std::vector<double> knots = ZqNurbsMath::ClampedUniformKnots(3, n);
    std::vector<std::vector<ZqControlVertex>> rows(n);
    std::vector<const ZqControlVertex*> ptrs;
    for (int i = 0; i < n; ++i) {
      for (int j = 0; j < n; ++j) {
        const double x = 10.0 * i / (n - 1), y = 10.0 * j / (n - 1);
        rows[i].emplace_back(x, y, std::sin(0.7 * x) * std::cos(0.5 * y));
      }
      ptrs.push_back(rows[i].data());
    }
    const int nk = static_cast<int>(knots.size());
    ZqSurface* out = nullptr;
    ZqI::CreateSurfaceFromNurbsDataWithOutHiddenCVs(n, n, ptrs.data(), 4, 4, nk, nk, knots.data(),
                                                    knots.data(), 0, 0, out);
    surface.reset(out);
    if (cut == 0) {
      const double w = std::sqrt(0.5);
      const double pts[9][3] = {{1, 0, 1},   {1, 1, w},  {0, 1, 1},  {-1, 1, w}, {-1, 0, 1},
                                {-1, -1, w}, {0, -1, 1}, {1, -1, w}, {1, 0, 1}};
      std::vector<ZqControlVertex> cvs;
      for (const auto& p : pts) cvs.emplace_back(0.5 + 0.3 * p[0], 0.5 + 0.3 * p[1], 0.0, p[2]);
      const double k[12] = {0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 4};
      cuts.emplace_back(new ZqCVCurveOnSurface(3, 1, 9, cvs.data(), 12, k, 1, 0, surface.get()));
      loop.push_back(cuts.back().get());
    } else {
      const double c[4][2] = {{0.2, 0.2}, {0.8, 0.2}, {0.8, 0.8}, {0.2, 0.8}};
      std::vector<std::unique_ptr<ZqCurve>> sides;
      for (int s = 0; s < 4; ++s) {
        const ZqControlVertex cvs[2] = {{c[s][0], c[s][1], 0, 1},
                                        {c[(s + 1) % 4][0], c[(s + 1) % 4][1], 0, 1}};
        const double k[4] = {0, 0, 1, 1};
        sides.emplace_back(new ZqCVCurveOnSurface(2, 0, 2, cvs, 4, k, 0, 0, surface.get()));
        loop.push_back(sides.back().get());
      }
      for (int s : {2, 0, 3, 1}) {
        cuts.emplace_back(static_cast<ZqCurve*>(sides[s]->Copy()));
        if (s % 2 == 1) cuts.back()->Reverse();
      }
      for (auto& s : sides) cuts.push_back(std::move(s));  // kept alive for the baseline's loop
    }
    occt = std::make_unique<ZqOcctTrimBaseline>(*surface, loop);
    sheet.reset(ZqSheetSurface::Cast(Trim()));
    // The baseline's absolute settings from the kernel mesh's own diagonal.
    ZqMesh mesh;
    Mesh1(*sheet, mesh);
    double lo[3] = {1e300, 1e300, 1e300}, hi[3] = {-1e300, -1e300, -1e300};
    for (int v = 0; v < mesh.NumVerts(); ++v) {
      const double p[3] = {mesh.Vert(v).x, mesh.Vert(v).y, mesh.Vert(v).z};
      for (int a = 0; a < 3; ++a) lo[a] = std::min(lo[a], p[a]), hi[a] = std::max(hi[a], p[a]);
    }
    const double diagonal = std::hypot(hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2]);
    deflection = kDist * 1e-3 * diagonal;
    minSize = 1e-5 * diagonal;
  }

  ZqSurface* Trim() const {
    Tab<ZqCurve*> list;
    const size_t count = cuts.size() == 1 ? 1 : 4;
    for (size_t k = 0; k < count; ++k) {
      ZqCurve* p = cuts[k].get();
      list.Append(1, &p);
    }
    ZqSurface* out = nullptr;
    ZqI::CreateTrimmedSurface(surface.get(), list, false, out);
    if (out != nullptr) {
      TessApprox t;
      t.type = 5;
      t.dist = kDist;
      t.angle = kAngle;
      out->SetSurfApprox(&t);
    }
    return out;
  }

  static void Mesh1(ZqSurface& s, ZqMesh& mesh) {
    ZqSurfaceEntry entry{&s, 0, 0};
    TessellateSurfaces(&entry, 1, Matrix3::Identity(), &mesh, nullptr, 0, 0, 0, 0, 0);
  }

  static double Area(const Mesh& m) {
    double total = 0.0;
    for (int f = 0; f < m.NumFaces(); ++f) {
      Point3 a = m.Vert(m.Face(f).v[0]), b = m.Vert(m.Face(f).v[1]), c = m.Vert(m.Face(f).v[2]);
      b -= a;
      c -= a;
      total += 0.5 * std::hypot(b.y * c.z - b.z * c.y, b.z * c.x - b.x * c.z, b.x * c.y - b.y * c.x);
    }
    return total;
  }

  // The baseline's mesh area, against which the kernel's is checked.
  double OcctArea() const {
    double area = 0.0;
    occt->MakeFaceAndMesh(deflection, kAngle * kDegToRad, minSize, area);
    return area;
  }
};

void CheckAreas(benchmark::State& state, double ours, double theirs, int tris) {
  state.counters["tris"] = tris;
  state.counters["area"] = ours;
  if (!(std::fabs(ours - theirs) <= 5e-3 * theirs)) state.SkipWithError("mesh areas differ");
}

std::string TrimLabel(const char* what, int cut) {
  return std::string(what) + (cut == 0 ? ", circle" : ", 4-line loop") + " (row: poles a side)";
}

void BM_TrimVsOcctFace(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0)), cut = static_cast<int>(state.range(1));
  const Fixture f(n, cut);
  if (!f.sheet) return state.SkipWithError("no sheet");
  if (!f.occt->MakeFace()) return state.SkipWithError("no face");
  kxbench::Interleave(
      state, TrimLabel("CreateTrimmedSurface / MakeFace (trim)", cut), n,
      [&] {
        std::unique_ptr<ZqSurface> s(f.Trim());
        benchmark::DoNotOptimize(s.get());
      },
      [&] { benchmark::DoNotOptimize(f.occt->MakeFace()); });
}

void BM_SheetMeshVsOcct(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0)), cut = static_cast<int>(state.range(1));
  const Fixture f(n, cut);
  if (!f.sheet) return state.SkipWithError("no sheet");
  ZqMesh check;
  ZqSheetSurface first(*f.sheet);
  Fixture::Mesh1(first, check);
  CheckAreas(state, Fixture::Area(check), f.OcctArea(), check.NumFaces());
  double area = 0.0;
  kxbench::Interleave(
      state, TrimLabel("sheet mesh / MakeFace + BRepMesh (mesh)", cut), n,
      [&] {
        ZqSheetSurface fresh(*f.sheet);  // its own face cache: built and meshed again
        ZqMesh mesh;
        Fixture::Mesh1(fresh, mesh);
        benchmark::DoNotOptimize(mesh.NumFaces());
      },
      [&] {
        benchmark::DoNotOptimize(f.occt->MakeFaceAndMesh(f.deflection, kAngle * kDegToRad, f.minSize, area));
      });
}

void BM_TrimMeshVsOcct(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0)), cut = static_cast<int>(state.range(1));
  const Fixture f(n, cut);
  if (!f.sheet) return state.SkipWithError("no sheet");
  double area = 0.0;
  kxbench::Interleave(
      state, TrimLabel("trim + sheet mesh / MakeFace + BRepMesh", cut), n,
      [&] {
        std::unique_ptr<ZqSurface> s(f.Trim());
        ZqMesh mesh;
        Fixture::Mesh1(*s, mesh);
        benchmark::DoNotOptimize(mesh.NumFaces());
      },
      [&] {
        benchmark::DoNotOptimize(f.occt->MakeFaceAndMesh(f.deflection, kAngle * kDegToRad, f.minSize, area));
      });
}

BENCHMARK(BM_TrimVsOcctFace)->ArgsProduct({{8, 32, 64}, {0, 1}})->Apply(kxbench::Rounds);
BENCHMARK(BM_SheetMeshVsOcct)->ArgsProduct({{8, 32, 64}, {0, 1}})->Apply(kxbench::Rounds);
BENCHMARK(BM_TrimMeshVsOcct)->ArgsProduct({{8, 32, 64}, {0, 1}})->Apply(kxbench::Rounds);

}  // namespace

KX_BENCH_MAIN()
