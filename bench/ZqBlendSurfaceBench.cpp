// Fillet and cap builders, the kernel against OCCT in the same run, each pair interleaved size by size:
// - the constant-radius fillet of two perpendicular planar bicubic faces sharing an edge, of 4, 16 and
//   64 spans a side: CreateFilletSurface (the rolling ball marched along the meeting, the fillet surface
//   and both trim curves) against BRepFilletAPI_MakeFillet on the shared edge of the two faces sewn into
//   a shell (sewn once, outside the timing) at the same radius. The counter max_dist is the largest
//   distance of 21 x 21 points of the kernel's fillet from OCCT's fillet surface: the same quarter
//   cylinder, 0 up to OCCT's approximation.
// - the cap of a planar closed cubic boundary of 8, 64 and 512 control vertices: CreateCapSurface (the
//   plane found, the plane sheet trimmed by the boundary) against BRepBuilderAPI_MakeFace on the wire of
//   the boundary with OnlyPlane (OCCT finds the plane and bounds the face). The counters area and
//   base_area are the kernel cap's mesh area and OCCT's face area.
// Targets: the fillet at most 1.0x, the cap within 1.2x.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "BenchRatio.h"
#include "kernel/ZqCVCurve.h"
#include "kernel/ZqIBlendSurfaces.h"
#include "kernel/ZqISurfaces.h"
#include "kernel/ZqMesh.h"
#include "kernel/ZqOcctBaseline.h"
#include "kernel/ZqOcctBlendBaseline.h"
#include "kernel/ZqSurface.h"
#include "kernel/ZqTessellate.h"

namespace {

constexpr double kL = 10.0;
constexpr double kRadius = 2.0;

// A planar bicubic face of n spans a side over the unit square, mapped by f.
template <class F>
std::unique_ptr<ZqSurface> Plane(int n, F f) {
  std::vector<double> knots(4, 0.0);
  for (int i = 1; i < n; ++i) knots.push_back(static_cast<double>(i) / n);
  knots.insert(knots.end(), 4, 1.0);
  const int m = n + 3;
  std::vector<std::vector<ZqControlVertex>> rows(static_cast<size_t>(m));
  std::vector<const ZqControlVertex*> ptrs;
  for (int i = 0; i < m; ++i) {
    for (int j = 0; j < m; ++j) {
      double s[2];
      for (int k = 0; k < 2; ++k) {
        // Greville abscissae: evenly placed poles would bend the map at the ends.
        const int idx = k == 0 ? i : j;
        s[k] = (knots[static_cast<size_t>(idx) + 1] + knots[static_cast<size_t>(idx) + 2] +
                knots[static_cast<size_t>(idx) + 3]) /
               3.0;
      }
      const TqGePoint3d p = f(s[0], s[1]);
      rows[static_cast<size_t>(i)].emplace_back(p.x, p.y, p.z, 1.0);
    }
    ptrs.push_back(rows[static_cast<size_t>(i)].data());
  }
  ZqSurface* out = nullptr;
  ZqI::CreateSurfaceFromNurbsDataWithOutHiddenCVs(m, m, ptrs.data(), 4, 4, static_cast<int>(knots.size()),
                                                  static_cast<int>(knots.size()), knots.data(), knots.data(),
                                                  0, 0, out);
  return std::unique_ptr<ZqSurface>(out);
}

struct Fillet {
  ZqSurface* surface = nullptr;
  ZqCurve *trim1 = nullptr, *trim2 = nullptr;
  ~Fillet() {
    delete surface;
    delete trim1;
    delete trim2;
  }
};

void KernelFillet(const ZqSurface& a, const ZqSurface& b, Fillet& f) {
  ZqI::CreateFilletSurface(&a, TqGePoint2d(0.5, 0.5), &b, TqGePoint2d(0.5, 0.5), kRadius, kRadius, 0,
                           ZqI::kFilletConstant, f.surface, f.trim1, f.trim2);
}

void BM_FilletVsOcct(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const auto floor = Plane(n, [](double s, double t) { return TqGePoint3d(kL * s, kL * t, 0.0); });
  const auto wall = Plane(n, [](double s, double t) { return TqGePoint3d(0.0, kL * s, kL * t); });
  const ZqOcctFilletBaseline baseline(*floor, *wall);
  {
    Fillet ours;
    KernelFillet(*floor, *wall, ours);
    std::unique_ptr<ZqSurface> theirs(baseline.Fillet(kRadius));
    double dist = -1.0;
    if (ours.surface != nullptr && theirs != nullptr) {
      TqArray<TqGePoint3d> pts;
      for (int i = 0; i <= 20; ++i)
        for (int j = 0; j <= 20; ++j) {
          TqGePoint3d p;
          ours.surface->Evaluate(i / 20.0, j / 20.0, p);
          pts.append(p);
        }
      dist = ZqOcctSurfaceBaseline::LargestDistance(*theirs, pts);
    }
    state.counters["max_dist"] = dist;
  }
  kxbench::Interleave(
      state, "CreateFilletSurface / BRepFilletAPI_MakeFillet (row: spans a side)", n,
      [&] {
        Fillet f;
        KernelFillet(*floor, *wall, f);
        benchmark::DoNotOptimize(f.surface);
      },
      [&] { benchmark::DoNotOptimize(baseline.Build(kRadius)); });
}

// A closed cubic boundary of n control vertices in a tilted plane: a five-lobed loop.
ZqCVCurve Boundary(int n) {
  std::vector<double> knots(4, 0.0);
  for (int i = 1; i < n - 3; ++i) knots.push_back(static_cast<double>(i) / (n - 3));
  knots.insert(knots.end(), 4, 1.0);
  const TqGeVector3d x = TqGeVector3d(1, 0.5, 0).normal(), y = TqGeVector3d(-0.5, 1, 0.7).normal();
  std::vector<ZqControlVertex> cvs;
  for (int i = 0; i < n; ++i) {
    const double a = 2.0 * M_PI * (i == n - 1 ? 0 : i) / (n - 1);
    const double r = 3.0 + 0.6 * std::cos(5.0 * a);
    const TqGePoint3d p = TqGePoint3d(1, 2, 3) + x * (r * std::cos(a)) + y * (r * std::sin(a));
    cvs.emplace_back(p.x, p.y, p.z, 1.0);
  }
  return ZqCVCurve(3, n, cvs.data(), static_cast<int>(knots.size()), knots.data(), false);
}

// The area of a fine view mesh (chordal deviation 0.02 per mille of the diagonal).
double MeshArea(ZqSurface& s) {
  TessApprox t;
  t.type = 5;
  t.dist = 0.02f;
  t.angle = 1.0f;
  t.maxTris = 0;
  s.SetSurfApprox(&t);
  s.SetCurveApprox(&t);
  ZqMesh mesh;
  ZqSurfaceEntry entry{&s, 0, 0};
  TessellateSurfaces(&entry, 1, Matrix3::Identity(), &mesh, nullptr, 0, 0, 0, 0, 0);
  double area = 0.0;
  for (int f = 0; f < mesh.NumFaces(); ++f) {
    const MeshFace& face = mesh.Face(f);
    const Point3 a = mesh.Vert(face.v[0]), b = mesh.Vert(face.v[1]), c = mesh.Vert(face.v[2]);
    const TqGeVector3d e1(double(b.x) - a.x, double(b.y) - a.y, double(b.z) - a.z);
    const TqGeVector3d e2(double(c.x) - a.x, double(c.y) - a.y, double(c.z) - a.z);
    area += 0.5 * e1.crossProduct(e2).length();
  }
  return area;
}

void BM_CapVsOcct(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const ZqCVCurve boundary = Boundary(n);
  {
    ZqSurface* out = nullptr;
    ZqI::CreateCapSurface(&boundary, 0.0, out);
    std::unique_ptr<ZqSurface> cap(out);
    double base = -1.0;
    ZqOcctCapBaseline::PlanarFace(boundary, &base);
    state.counters["area"] = cap != nullptr ? MeshArea(*cap) : -1.0;
    state.counters["base_area"] = base;
  }
  kxbench::Interleave(
      state, "CreateCapSurface / BRepBuilderAPI_MakeFace(wire, plane) (row: poles)", n,
      [&] {
        ZqSurface* out = nullptr;
        ZqI::CreateCapSurface(&boundary, 0.0, out);
        delete out;
      },
      [&] { benchmark::DoNotOptimize(ZqOcctCapBaseline::PlanarFace(boundary, nullptr)); });
}

BENCHMARK(BM_FilletVsOcct)->Arg(4)->Arg(16)->Arg(64)->Apply(kxbench::Rounds);
BENCHMARK(BM_CapVsOcct)->Arg(8)->Arg(64)->Arg(512)->Apply(kxbench::Rounds);

}  // namespace

KX_BENCH_MAIN()
