// The blend, cap and fillet builders against geometric truths: blends meet their boundaries and leave
// them along the inputs' own cross tangents (turned by the reverse-tangent flag, scaled by the tension),
// caps of planar boundaries are plane sheets of the enclosed area, the constant fillet of perpendicular
// planes is the quarter cylinder whose trims take the strip off both planes, variable fillets end at
// their two radii; and the edge correspondence between a surface and its replacement.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "ZqBuilderTestUtil.h"
#include "kernel/ZqCVCurve.h"
#include "kernel/ZqCurveOnSurface.h"
#include "kernel/ZqIBlendSurfaces.h"
#include "kernel/ZqIDerivedSurfaces.h"
#include "kernel/ZqISurfaces.h"
#include "kernel/ZqITrim.h"
#include "kernel/ZqMesh.h"
#include "kernel/ZqSheetSurface.h"
#include "kernel/ZqSurfaceEdgeId.h"
#include "kernel/ZqTessellate.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

using Surface = std::unique_ptr<ZqSurface>;

TqGePoint3d At(const ZqSurface& s, double u, double v) {
  TqGePoint3d p;
  EXPECT_EQ(s.Evaluate(u, v, p), ZqI::eOk) << u << " " << v;
  return p;
}

TqGeVector3d Du(const ZqSurface& s, double u, double v) {
  TqGePoint3d p;
  TqGeVector3d du, dv;
  EXPECT_EQ(s.EvaluatePartials(u, v, p, du, dv), ZqI::eOk);
  return du;
}

TqGeVector3d Dv(const ZqSurface& s, double u, double v) {
  TqGePoint3d p;
  TqGeVector3d du, dv;
  EXPECT_EQ(s.EvaluatePartials(u, v, p, du, dv), ZqI::eOk);
  return dv;
}

TqGeVector3d NormalAt(const ZqSurface& s, double u, double v) {
  TqGePoint3d p;
  TqGeVector3d n;
  EXPECT_EQ(s.EvaluateNormal(u, v, p, n), ZqI::eOk);
  return n;
}

double Dist(const TqGePoint3d& a, const TqGePoint3d& b) { return (a - b).length(); }

// A bicubic surface from a function of (s, t) on [0, 1]^2 sampled at 4 x 4 evenly spaced poles: exact
// for functions linear in s and t.
template <class F>
Surface Bicubic(F f) {
  std::vector<std::vector<ZqControlVertex>> rows(4);
  std::vector<const ZqControlVertex*> ptrs;
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      const TqGePoint3d p = f(i / 3.0, j / 3.0);
      rows[i].emplace_back(p.x, p.y, p.z, 1.0);
    }
    ptrs.push_back(rows[i].data());
  }
  const double k[] = {0, 0, 0, 0, 1, 1, 1, 1};
  ZqSurface* out = nullptr;
  EXPECT_EQ(ZqI::CreateSurfaceFromNurbsDataWithOutHiddenCVs(4, 4, ptrs.data(), 4, 4, 8, 8, k, k, 0, 0, out),
            ZqI::eOk);
  return Surface(out);
}

// The area of the view mesh, and the largest distance of a vertex from the plane through o along n.
struct MeshFacts {
  double area = 0.0;
  double offPlane = 0.0;
  int faces = 0;
};

MeshFacts Mesh(ZqSurface& s, const TqGePoint3d& o, const TqGeVector3d& n, float dist = 0.05f) {
  TessApprox t;
  t.type = 5;
  t.dist = dist;
  t.angle = 1.0f;
  t.maxTris = 0;
  s.SetSurfApprox(&t);
  s.SetCurveApprox(&t);
  ZqMesh mesh;
  ZqSurfaceEntry entry{&s, 0, 0};
  EXPECT_EQ(TessellateSurfaces(&entry, 1, Matrix3::Identity(), &mesh, nullptr, 0, 0, 0, 0, 0), 0);
  MeshFacts facts;
  facts.faces = mesh.NumFaces();
  for (int f = 0; f < mesh.NumFaces(); ++f) {
    const MeshFace& face = mesh.Face(f);
    const Point3 a = mesh.Vert(face.v[0]), b = mesh.Vert(face.v[1]), c = mesh.Vert(face.v[2]);
    const TqGeVector3d e1(double(b.x) - a.x, double(b.y) - a.y, double(b.z) - a.z);
    const TqGeVector3d e2(double(c.x) - a.x, double(c.y) - a.y, double(c.z) - a.z);
    facts.area += 0.5 * e1.crossProduct(e2).length();
  }
  for (int i = 0; i < mesh.NumVerts(); ++i) {
    const Point3 p = mesh.Vert(i);
    facts.offPlane = std::max(facts.offPlane, std::fabs((TqGePoint3d(p.x, p.y, p.z) - o).dotProduct(n)));
  }
  return facts;
}

// |a x b| / (|a| |b|): 0 for parallel vectors.
double Sine(const TqGeVector3d& a, const TqGeVector3d& b) {
  return a.crossProduct(b).length() / (a.length() * b.length());
}

// ---- Blends

// A wavy non-rational patch over [0, 4] x [0, 3] and a tilted flat one above it, facing across.
Surface WavyPatch() {
  return Bicubic([](double s, double t) {
    return TqGePoint3d(4.0 * s, 3.0 * t, 0.3 * std::sin(3.0 * s) * std::cos(2.0 * t) + 0.2 * s * t);
  });
}
Surface TiltedPatch() {
  return Bicubic([](double s, double t) { return TqGePoint3d(6.0 + 3.0 * s, 3.0 * t, 2.0 + 1.0 * s); });
}

// The blend's cross tangent at v = 0 and v = 1 against the expected ones, along u.
struct BlendCase {
  const char* name;
  int reverseTangent0, reverseTangent1;
  double tension0, tension1;
};

TEST(ZqIBlendSurface, EdgeToEdgeMeetsBothEdgesAndLeavesAlongTheirCrossTangents) {
  const Surface from = WavyPatch(), to = TiltedPatch();
  // From: u-high of the wavy patch (leaves along +du); to: u-low of the tilted one (leaves along -du).
  const ZqSurfaceEdgeId fromEdge(ZqSurfaceEdgeId::kUHigh), toEdge(ZqSurfaceEdgeId::kULow);
  const BlendCase cases[] = {
      {"plain", 0, 0, 1.0, 1.0}, {"tense", 0, 0, 2.5, 0.5}, {"turned", 1, 1, 1.0, 1.0}};
  double length[3][2] = {};
  for (int c = 0; c < 3; ++c) {
    const BlendCase& k = cases[c];
    ZqSurface* out = nullptr;
    ASSERT_EQ(ZqI::CreateBlendSurface(from.get(), to.get(), fromEdge, toEdge, 0, 0, k.reverseTangent0,
                                      k.reverseTangent1, k.tension0, k.tension1, out),
              ZqI::eOk)
        << k.name;
    const Surface blend(out);
    double u0, u1, v0, v1;
    blend->ParameterRange(u0, u1, v0, v1);
    EXPECT_EQ(u0, 0.0);
    EXPECT_EQ(u1, 1.0);
    for (int i = 0; i <= 10; ++i) {
      const double s = i / 10.0;
      // Boundary rows on the edges (edge parameter v of both patches runs with s).
      EXPECT_LT(Dist(At(*blend, s, 0.0), At(*from, 1.0, s)), 1e-9) << k.name << s;
      EXPECT_LT(Dist(At(*blend, s, 1.0), At(*to, 0.0, s)), 1e-9) << k.name << s;
      const TqGeVector3d b0 = Dv(*blend, s, 0.0), b1 = Dv(*blend, s, 1.0);
      const TqGeVector3d out0 = Du(*from, 1.0, s), in1 = Du(*to, 0.0, s);  // leaving from, entering to
      EXPECT_LT(Sine(b0, out0), 1e-9) << k.name << s;
      EXPECT_LT(Sine(b1, in1), 1e-9) << k.name << s;
      EXPECT_EQ(b0.dotProduct(out0) > 0, k.reverseTangent0 == 0) << k.name << s;
      EXPECT_EQ(b1.dotProduct(in1) > 0, k.reverseTangent1 == 0) << k.name << s;
      if (i == 5) length[c][0] = b0.length(), length[c][1] = b1.length();
    }
  }
  // Lengths scale with the tensions; turning keeps them.
  EXPECT_NEAR(length[1][0] / length[0][0], 2.5, 1e-9);
  EXPECT_NEAR(length[1][1] / length[0][1], 0.5, 1e-9);
  EXPECT_NEAR(length[2][0], length[0][0], 1e-9);
}

TEST(ZqIBlendSurface, ReverseInputRunsThatEdgeTheOtherWay) {
  const Surface from = WavyPatch(), to = TiltedPatch();
  ZqSurface* out = nullptr;
  ASSERT_EQ(ZqI::CreateBlendSurface(from.get(), to.get(), ZqSurfaceEdgeId(ZqSurfaceEdgeId::kUHigh),
                                    ZqSurfaceEdgeId(ZqSurfaceEdgeId::kULow), 0, 1, 0, 0, 1.0, 1.0, out),
            ZqI::eOk);
  const Surface blend(out);
  for (double s : {0.0, 0.3, 1.0}) {
    EXPECT_LT(Dist(At(*blend, s, 0.0), At(*from, 1.0, s)), 1e-9);
    EXPECT_LT(Dist(At(*blend, s, 1.0), At(*to, 0.0, 1.0 - s)), 1e-9);
    EXPECT_LT(Sine(Dv(*blend, s, 1.0), Du(*to, 0.0, 1.0 - s)), 1e-9);
  }
}

TEST(ZqIBlendSurface, CurveToCurveLeavesTowardTheOtherCurveAndIsRuledAtUnitTensions) {
  const ZqCVCurve a = zqtest::Line(TqGePoint3d(0, 0, 0), TqGePoint3d(4, 0, 0));
  const ZqCVCurve b = zqtest::OpenCubic();
  for (double tension : {1.0, 2.0}) {
    ZqSurface* out = nullptr;
    ASSERT_EQ(ZqI::CreateBlendSurface(&a, &b, 0, 0, 0, 0, tension, tension, 0.0, 0.0, out), ZqI::eOk);
    const Surface blend(out);
    for (int i = 0; i <= 10; ++i) {
      const double s = i / 10.0;
      const TqGePoint3d p = zqtest::At(a, s), q = zqtest::At(b, s);
      EXPECT_LT(Dist(At(*blend, s, 0.0), p), 1e-9);
      EXPECT_LT(Dist(At(*blend, s, 1.0), q), 1e-9);
      // The tangent is tension x the chord at both ends.
      EXPECT_LT((Dv(*blend, s, 0.0) - (q - p) * tension).length(), 1e-9) << s;
      EXPECT_LT((Dv(*blend, s, 1.0) - (q - p) * tension).length(), 1e-9) << s;
      if (tension == 1.0) {
        EXPECT_LT(Dist(At(*blend, s, 0.4), p + (q - p) * 0.4), 1e-9) << s;
      }
    }
  }
}

TEST(ZqIBlendSurface, ClosedCurvesStartAtTheirStartParameters) {
  const ZqCVCurve small = zqtest::Circle(TqGePoint3d(0, 0, 0), 1.0);
  const ZqCVCurve large = zqtest::Circle(TqGePoint3d(0, 0, 3), 2.0);
  ZqSurface* out = nullptr;
  ASSERT_EQ(ZqI::CreateBlendSurface(&small, &large, 0, 0, 0, 1, 1.0, 1.0, 0.25, 0.5, out), ZqI::eOk);
  const Surface blend(out);
  EXPECT_LT(Dist(At(*blend, 0.0, 0.0), TqGePoint3d(0, 1, 0)), 1e-9);
  EXPECT_LT(Dist(At(*blend, 0.0, 1.0), TqGePoint3d(-2, 0, 3)), 1e-9);
  EXPECT_LT(Dist(At(*blend, 1.0, 0.0), TqGePoint3d(0, 1, 0)), 1e-9);
}

TEST(ZqIBlendSurface, SurfaceToCurveTakesFlagsInSurfaceCurveOrder) {
  const Surface from = WavyPatch();
  const ZqCVCurve line = zqtest::Line(TqGePoint3d(7, 0, 2), TqGePoint3d(7, 3, 3));
  struct Case {
    int reverseSurface, reverseCurve, turnSurface, turnCurve;
    double tensionSurface, tensionCurve;
  };
  const Case cases[] = {{0, 0, 0, 0, 1.0, 1.0}, {0, 1, 0, 0, 1.0, 2.0}, {1, 0, 1, 1, 3.0, 1.0}};
  for (const Case& c : cases) {
    ZqSurface* out = nullptr;
    ASSERT_EQ(ZqI::CreateBlendSurface(from.get(), &line, ZqSurfaceEdgeId(ZqSurfaceEdgeId::kUHigh),
                                      c.reverseSurface, c.reverseCurve, c.turnSurface, c.turnCurve,
                                      c.tensionSurface, c.tensionCurve, 0.0, out),
              ZqI::eOk);
    const Surface blend(out);
    for (int i = 0; i <= 6; ++i) {
      const double s = i / 6.0;
      const double se = c.reverseSurface ? 1.0 - s : s, sc = c.reverseCurve ? 1.0 - s : s;
      const TqGePoint3d p = At(*from, 1.0, se), q = zqtest::At(line, sc);
      EXPECT_LT(Dist(At(*blend, s, 0.0), p), 1e-9);
      EXPECT_LT(Dist(At(*blend, s, 1.0), q), 1e-9);
      const TqGeVector3d out0 = Du(*from, 1.0, se);
      EXPECT_LT(Sine(Dv(*blend, s, 0.0), out0), 1e-9);
      EXPECT_EQ(Dv(*blend, s, 0.0).dotProduct(out0) > 0, c.turnSurface == 0);
      // At the curve: tension x the chord, arriving from the surface (turned: leaving back toward it).
      const TqGeVector3d want = (q - p) * (c.turnCurve ? -c.tensionCurve : c.tensionCurve);
      EXPECT_LT((Dv(*blend, s, 1.0) - want).length(), 1e-9) << s;
    }
  }
}

TEST(ZqIBlendSurface, RefusesWhatCannotBeBlended) {
  const Surface from = WavyPatch();
  const ZqCVCurve line = zqtest::Line(TqGePoint3d(7, 0, 2), TqGePoint3d(7, 3, 3));
  const ZqSurfaceEdgeId edge(ZqSurfaceEdgeId::kUHigh);
  ZqSurface* out = reinterpret_cast<ZqSurface*>(&out);
  EXPECT_EQ(ZqI::CreateBlendSurface(from.get(), nullptr, edge, edge, 0, 0, 0, 0, 1, 1, out), ZqI::eBadInput);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(ZqI::CreateBlendSurface(from.get(), from.get(), edge, ZqSurfaceEdgeId(), 0, 0, 0, 0, 1, 1, out),
            ZqI::eBadInput);
  EXPECT_EQ(ZqI::CreateBlendSurface(from.get(), &line, edge, 0, 0, 0, 0, NAN, 1, 0.0, out), ZqI::eBadInput);
  EXPECT_EQ(ZqI::CreateBlendSurface(&line, &line, 0, 0, 0, 0, 1, 1, 0, 0, out), ZqI::eBadInput);
  const ZqCVCurve empty;
  EXPECT_EQ(ZqI::CreateBlendSurface(&line, &empty, 0, 0, 0, 0, 1, 1, 0, 0, out), ZqI::eBadInput);
  EXPECT_EQ(out, nullptr);
}

// ---- Caps

// A closed polyline (degree 1) through the points, back to the first.
ZqCVCurve Polyline(const std::vector<TqGePoint3d>& points) {
  std::vector<ZqControlVertex> cvs;
  std::vector<double> knots = {0.0};
  const int n = static_cast<int>(points.size());
  for (int i = 0; i <= n; ++i) {
    const TqGePoint3d& p = points[static_cast<size_t>(i % n)];
    cvs.emplace_back(p.x, p.y, p.z, 1.0);
    knots.push_back(static_cast<double>(i) / n);
  }
  knots.push_back(1.0);
  return ZqCVCurve(1, n + 1, cvs.data(), static_cast<int>(knots.size()), knots.data(), false);
}

void ExpectOneFaceOneLoopOneEdge(const ZqSurface& s) {
  const ZqSheetSurface* sheet = ZqSheetSurface::Cast(&s);
  ASSERT_NE(sheet, nullptr);
  ASSERT_EQ(sheet->NumberOfFaces(), 1);
  const ZqFace* face = sheet->GetFaceByIndex(0);
  ASSERT_EQ(face->NumberOfLoops(), 1);
  EXPECT_EQ(face->GetLoopByIndex(0)->LoopType(), 0);
  EXPECT_FALSE(face->GetLoopByIndex(0)->IsANaturalLoop());
  EXPECT_EQ(face->GetLoopByIndex(0)->NumberOfEdges(), 1);
}

TEST(ZqICapSurface, PlanarSquareCapsToAPlaneSheetOfItsArea) {
  // A square of side 3 in a tilted plane through (1, 2, 3).
  const TqGeVector3d x = TqGeVector3d(1, 1, 0).normal(), y = TqGeVector3d(-1, 1, 2).normal();
  const TqGeVector3d n = x.crossProduct(y).normal();
  const TqGePoint3d o(1, 2, 3);
  const double side = 3.0;
  const ZqCVCurve square = Polyline({o, o + x * side, o + x * side + y * side, o + y * side});
  ZqSurface* out = nullptr;
  ASSERT_EQ(ZqI::CreateCapSurface(&square, 0.0, out), ZqI::eOk);
  const Surface cap(out);
  ExpectOneFaceOneLoopOneEdge(*cap);
  const MeshFacts m = Mesh(*cap, o, n);
  EXPECT_NEAR(m.area, side * side, 1e-6 * side * side);
  EXPECT_LT(m.offPlane, 1e-5);
  // The normal is the one the boundary turns about (counter-clockwise).
  EXPECT_GT(NormalAt(*cap, 0.5, 0.5).dotProduct(n), 0.999999);
}

TEST(ZqICapSurface, CircleCapsToItsDiscWithinTheChordError) {
  for (double r : {0.5, 4.0}) {
    const ZqCVCurve circle = zqtest::Circle(TqGePoint3d(1, -2, 0.5), r);
    ZqSurface* out = nullptr;
    ASSERT_EQ(ZqI::CreateCapSurface(&circle, 0.0, out), ZqI::eOk);
    const Surface cap(out);
    ExpectOneFaceOneLoopOneEdge(*cap);
    // Deflection 0.05 per mille of the diagonal: a polygon's area misses at most 2 pi r times the chord
    // error it allows.
    const MeshFacts m = Mesh(*cap, TqGePoint3d(1, -2, 0.5), TqGeVector3d(0, 0, 1));
    const double deflection = 0.05e-3 * 2.0 * std::sqrt(2.0) * r;
    EXPECT_LT(m.area, kPi * r * r * (1 + 1e-6)) << r;
    EXPECT_GT(m.area, kPi * r * r - 2.0 * kPi * r * deflection * 4.0) << r;
    EXPECT_LT(m.offPlane, 1e-5 * r);
  }
}

TEST(ZqICapSurface, TrimEdgeStartsAtTheStartParameter) {
  const ZqCVCurve circle = zqtest::Circle(TqGePoint3d(0, 0, 0), 2.0);
  ZqSurface* out = nullptr;
  ASSERT_EQ(ZqI::CreateCapSurface(&circle, 0.25, out), ZqI::eOk);
  const Surface cap(out);
  const ZqEdge* edge =
      ZqSheetSurface::Cast(cap.get())->GetFaceByIndex(0)->GetLoopByIndex(0)->GetEdgeByIndex(0);
  const TqGePoint2d uv = edge->StartPoint();
  EXPECT_LT(Dist(At(*cap, uv.x, uv.y), TqGePoint3d(0, 2, 0)), 1e-9);
}

TEST(ZqICapSurface, TrimEdgeDataRebuildsTheBoundaryAsACurveOnTheSheet) {
  // What a cap's conversion to a free trimmed surface does with the edge: its NURBS data, as a CV curve
  // on the sheet (closed, periodic flags), runs along the boundary.
  const ZqCVCurve circle = zqtest::Circle(TqGePoint3d(1, 1, 1), 1.5);
  ZqSurface* out = nullptr;
  ASSERT_EQ(ZqI::CreateCapSurface(&circle, 0.0, out), ZqI::eOk);
  const Surface cap(out);
  const ZqEdge* edge =
      ZqSheetSurface::Cast(cap.get())->GetFaceByIndex(0)->GetLoopByIndex(0)->GetEdgeByIndex(0);
  int order = 0, rational = 0, count = 0, knotCount = 0;
  TqArray<ZqControlVertex> cvs;
  TqArray<double> knots;
  ASSERT_EQ(edge->NurbsCurveData(order, rational, count, cvs, knotCount, knots), ZqI::eOk);
  ZqCurve* rebuilt = nullptr;
  ASSERT_EQ(ZqI::CreateCVCurveOnSurface(order, count, cvs.asArrayPtr(), knotCount, knots.asArrayPtr(), 1, 1,
                                        cap.get(), rebuilt),
            ZqI::eOk);
  const std::unique_ptr<ZqCurve> curve(rebuilt);
  double a = 0.0, b = 0.0;
  ASSERT_EQ(curve->ParameterRange(a, b), ZqI::eOk);
  for (int k = 0; k <= 32; ++k) {
    const TqGePoint3d p = zqtest::At(*curve, a + (b - a) * k / 32);
    EXPECT_NEAR(std::hypot(p.x - 1, p.y - 1), 1.5, 1e-9);
    EXPECT_NEAR(p.z, 1.0, 1e-12);
  }
}

TEST(ZqICapSurface, NonPlanarBoundaryCapsToAPlateThroughIt) {
  // A saddle-shaped loop: the unit circle lifted by 0.3 cos 2a.
  std::vector<TqGePoint3d> points;
  for (int k = 0; k < 16; ++k) {
    const double a = 2.0 * kPi * k / 16;
    points.emplace_back(std::cos(a), std::sin(a), 0.3 * std::cos(2.0 * a));
  }
  const ZqCVCurve loop = Polyline(points);
  ZqSurface* out = nullptr;
  ASSERT_EQ(ZqI::CreateCapSurface(&loop, 0.0, out), ZqI::eOk);
  const Surface cap(out);
  ExpectOneFaceOneLoopOneEdge(*cap);
  const ZqEdge* edge =
      ZqSheetSurface::Cast(cap.get())->GetFaceByIndex(0)->GetLoopByIndex(0)->GetEdgeByIndex(0);
  for (const TqGePoint2d& uv : edge->Sample(64)) {
    const TqGePoint3d p = At(*cap, uv.x, uv.y);
    double best = HUGE_VAL;
    for (int j = 0; j <= 4096; ++j) best = std::min(best, Dist(p, zqtest::At(loop, j / 4096.0)));
    EXPECT_LT(best, 1e-3 * 2.0 * std::hypot(1.0, 0.3));  // the size: the box diagonal
  }
}

TEST(ZqICapSurface, RefusesOpenAndEmptyBoundaries) {
  const ZqCVCurve open = zqtest::OpenCubic(), empty;
  const ZqCVCurve flat = Polyline({TqGePoint3d(0, 0, 0), TqGePoint3d(1, 0, 0), TqGePoint3d(2, 0, 0)});
  for (const ZqCurve* c : {static_cast<const ZqCurve*>(nullptr), static_cast<const ZqCurve*>(&open),
                           static_cast<const ZqCurve*>(&empty), static_cast<const ZqCurve*>(&flat)}) {
    ZqSurface* out = nullptr;
    EXPECT_NE(ZqI::CreateCapSurface(c, 0.0, out), ZqI::eOk);
    EXPECT_EQ(out, nullptr);
  }
}

// ---- Fillets

// The floor z = 0 over [0, L]^2 (u along x, v along y) and the wall x = 0 over y, z in [0, L] (u along
// y, v along z).
constexpr double kL = 2.0;
Surface Floor() {
  return Bicubic([](double s, double t) { return TqGePoint3d(kL * s, kL * t, 0.0); });
}
Surface Wall() {
  return Bicubic([](double s, double t) { return TqGePoint3d(0.0, kL * s, kL * t); });
}

struct Fillet {
  Surface surface;
  std::unique_ptr<ZqCurve> trim1, trim2;
};

Fillet MakeFillet(const ZqSurface& a, const ZqSurface& b, double r1, double r2, ZqI::VariableFilletType type,
                  ZqI::errCode expect = ZqI::eOk) {
  ZqSurface* out = nullptr;
  ZqCurve *t1 = nullptr, *t2 = nullptr;
  EXPECT_EQ(ZqI::CreateFilletSurface(&a, TqGePoint2d(0.5, 0.5), &b, TqGePoint2d(0.5, 0.5), r1, r2, 0, type,
                                     out, t1, t2),
            expect);
  return Fillet{Surface(out), std::unique_ptr<ZqCurve>(t1), std::unique_ptr<ZqCurve>(t2)};
}

TEST(ZqIFilletSurface, ConstantFilletOfPerpendicularPlanesIsTheQuarterCylinder) {
  const Surface floor = Floor(), wall = Wall();
  const double r = 0.3;
  const Fillet f = MakeFillet(*floor, *wall, r, r, ZqI::kFilletConstant);
  ASSERT_NE(f.surface, nullptr);
  double ylo = HUGE_VAL, yhi = -HUGE_VAL;
  for (int i = 0; i <= 20; ++i)
    for (int j = 0; j <= 20; ++j) {
      const TqGePoint3d p = At(*f.surface, i / 20.0, j / 20.0);
      // On the cylinder about the axis x = z = r (at r from both planes), on the quarter facing the corner.
      EXPECT_NEAR(std::hypot(p.x - r, p.z - r), r, 1e-9 * r) << i << " " << j;
      EXPECT_LE(p.x, r + 1e-12);
      EXPECT_LE(p.z, r + 1e-12);
      ylo = std::min(ylo, p.y), yhi = std::max(yhi, p.y);
    }
  // It runs the whole length of the meeting.
  EXPECT_NEAR(ylo, 0.0, 1e-12);
  EXPECT_NEAR(yhi, kL, 1e-12);
  // It leaves the floor at x = r tangentially, and meets the wall at z = r tangentially.
  for (double u : {0.0, 0.37, 1.0}) {
    const TqGePoint3d a = At(*f.surface, u, 0.0), b = At(*f.surface, u, 1.0);
    EXPECT_NEAR(a.x, r, 1e-9);
    EXPECT_NEAR(a.z, 0.0, 1e-12);
    EXPECT_NEAR(b.x, 0.0, 1e-12);
    EXPECT_NEAR(b.z, r, 1e-9);
    EXPECT_LT(Sine(NormalAt(*f.surface, u, 0.0), TqGeVector3d(0, 0, 1)), 1e-9);
    EXPECT_LT(Sine(NormalAt(*f.surface, u, 1.0), TqGeVector3d(1, 0, 0)), 1e-9);
  }
  // The trim curves lie along the touching lines on their planes.
  ASSERT_NE(f.trim1, nullptr);
  ASSERT_NE(f.trim2, nullptr);
  const ZqCurveOnSurface* t1 = ZqCurveOnSurface::Cast(f.trim1.get());
  const ZqCurveOnSurface* t2 = ZqCurveOnSurface::Cast(f.trim2.get());
  ASSERT_NE(t1, nullptr);
  ASSERT_NE(t2, nullptr);
  for (double t : {0.0, 0.5, 1.0}) {
    EXPECT_NEAR(t1->UVEvaluate(t).x, r / kL, 1e-9);
    EXPECT_NEAR(t2->UVEvaluate(t).y, r / kL, 1e-9);
  }
}

TEST(ZqIFilletSurface, FilletOfAFloorAndACylinderIsTheTorusAboutTheirCorner) {
  // A quarter of the cylinder of radius R about the z axis, height 3, standing on the floor z = 0.
  const double R = 2.0, r = 0.5;
  const ZqCVCurve line = zqtest::Line(TqGePoint3d(R, 0, 0), TqGePoint3d(R, 0, 3));
  ZqSurface* made = nullptr;
  ASSERT_EQ(ZqI::CreateLatheSurface(&line, 0.0, TqGeRay3d(TqGePoint3d(0, 0, 0), TqGeVector3d(0, 0, 1)), 0.0,
                                    kPi / 2, made),
            ZqI::eOk);
  const Surface cylinder(made);
  const Surface floor =
      Bicubic([](double s, double t) { return TqGePoint3d(-0.5 + 4.5 * s, -0.5 + 4.5 * t, 0.0); });
  ZqSurface* out = nullptr;
  ZqCurve *t1 = nullptr, *t2 = nullptr;
  ASSERT_EQ(ZqI::CreateFilletSurface(floor.get(), TqGePoint2d(0.6, 0.6), cylinder.get(),
                                     TqGePoint2d(0.5, 0.5), r, r, 0, ZqI::kFilletConstant, out, t1, t2),
            ZqI::eOk);
  const Surface fillet(out);
  std::unique_ptr<ZqCurve> trim1(t1), trim2(t2);
  // Every point at r from the circle of the ball's centres (radius R + r at height r).
  for (int i = 0; i <= 40; ++i)
    for (int j = 0; j <= 10; ++j) {
      const TqGePoint3d p = At(*fillet, i / 40.0, j / 10.0);
      EXPECT_NEAR(std::hypot(std::hypot(p.x, p.y) - (R + r), p.z - r), r, ZqI::kFilletTolerance * r)
          << i << " " << j;
    }
  // From the floor at R + r to the cylinder at height r, round the whole quarter.
  for (double u : {0.0, 0.5, 1.0}) {
    const TqGePoint3d a = At(*fillet, u, 0.0), b = At(*fillet, u, 1.0);
    EXPECT_NEAR(a.z, 0.0, 1e-9);
    EXPECT_NEAR(std::hypot(a.x, a.y), R + r, 1e-9);
    EXPECT_NEAR(std::hypot(b.x, b.y), R, 1e-9);
    EXPECT_NEAR(b.z, r, 1e-9);
  }
  const TqGePoint3d s = At(*fillet, 0.0, 1.0), e = At(*fillet, 1.0, 1.0);
  EXPECT_NEAR(std::fabs(std::atan2(e.y, e.x) - std::atan2(s.y, s.x)), kPi / 2, 1e-9);
}

TEST(ZqIFilletSurface, FilletOfCurvedSurfacesTouchesBothAlongItsTrimCurves) {
  // A wavy floor and a leaning, bent wall: the fillet's edges lie on them where the trim curves say,
  // and it is tangent to them there.
  const Surface floor = Bicubic([](double s, double t) {
    return TqGePoint3d(-1.0 + 4.0 * s, 4.0 * t, 0.1 * std::sin(3.0 * s) * std::cos(2.0 * t));
  });
  const Surface wall = Bicubic([](double s, double t) {
    return TqGePoint3d(0.3 * t + 0.2 * std::sin(2.0 * s), 4.0 * s, -0.5 + 3.0 * t);
  });
  const double r = 0.4;
  ZqSurface* out = nullptr;
  ZqCurve *t1 = nullptr, *t2 = nullptr;
  ASSERT_EQ(ZqI::CreateFilletSurface(floor.get(), TqGePoint2d(0.6, 0.5), wall.get(), TqGePoint2d(0.5, 0.7), r,
                                     r, 0, ZqI::kFilletConstant, out, t1, t2),
            ZqI::eOk);
  const Surface fillet(out);
  std::unique_ptr<ZqCurve> trim1(t1), trim2(t2);
  const ZqCurveOnSurface* on[2] = {ZqCurveOnSurface::Cast(t1), ZqCurveOnSurface::Cast(t2)};
  const ZqSurface* input[2] = {floor.get(), wall.get()};
  ASSERT_NE(on[0], nullptr);
  ASSERT_NE(on[1], nullptr);
  for (int k = 0; k < 2; ++k) {
    double a = 0.0, b = 0.0;
    ASSERT_EQ(on[k]->ParameterRange(a, b), ZqI::eOk);
    // The trim curves may run either way: match each fillet edge point with the nearer end's direction.
    const TqGePoint3d edgeStart = At(*fillet, 0.0, k);
    const bool same = Dist(zqtest::At(*on[k], a), edgeStart) < Dist(zqtest::At(*on[k], b), edgeStart);
    for (int i = 0; i <= 40; ++i) {
      const double u = i / 40.0;
      const TqGePoint2d uv = on[k]->UVEvaluate(same ? a + (b - a) * u : b - (b - a) * u);
      EXPECT_LT(Dist(At(*fillet, u, k), At(*input[k], uv.x, uv.y)), 1e-5 * r) << k << " " << u;
      EXPECT_LT(Sine(NormalAt(*fillet, u, k), NormalAt(*input[k], uv.x, uv.y)), 1e-4) << k << " " << u;
    }
  }
}

TEST(ZqIFilletSurface, TrimsKeepThePlanesAwayFromTheFilletOrTheStrip) {
  const Surface floor = Floor(), wall = Wall();
  const double r = 0.3;
  const Fillet f = MakeFillet(*floor, *wall, r, r, ZqI::kFilletConstant);
  ASSERT_NE(f.trim1, nullptr);
  struct Side {
    const ZqSurface* plane;
    const ZqCurve* trim;
    TqGeVector3d normal;
  };
  const Side sides[] = {{floor.get(), f.trim1.get(), TqGeVector3d(0, 0, 1)},
                        {wall.get(), f.trim2.get(), TqGeVector3d(1, 0, 0)}};
  for (const Side& s : sides)
    for (bool other : {false, true}) {
      ZqSurface* out = nullptr;
      ASSERT_EQ(ZqI::CreateTrimmedSurface(s.plane, s.trim, other, out), ZqI::eOk) << other;
      const Surface trimmed(out);
      const double kept = other ? r * kL : (kL - r) * kL;
      EXPECT_NEAR(Mesh(*trimmed, TqGePoint3d(0, 0, 0), s.normal).area, kept, 1e-6 * kL * kL) << other;
    }
}

TEST(ZqIFilletSurface, VariableFilletsEndAtTheirTwoRadii) {
  const Surface floor = Floor(), wall = Wall();
  const double r1 = 0.2, r2 = 0.5;
  for (ZqI::VariableFilletType type : {ZqI::kFilletLinear, ZqI::kFilletCubic}) {
    const Fillet f = MakeFillet(*floor, *wall, r1, r2, type);
    ASSERT_NE(f.surface, nullptr) << type;
    for (const auto& [u, r] : {std::pair<double, double>{0.0, r1}, std::pair<double, double>{1.0, r2}}) {
      const double y = At(*f.surface, u, 0.0).y;
      EXPECT_NEAR(y, u == 0.0 ? 0.0 : kL, 1e-9) << type;
      for (double v : {0.0, 0.3, 0.7, 1.0}) {
        const TqGePoint3d p = At(*f.surface, u, v);
        EXPECT_NEAR(Dist(p, TqGePoint3d(r, y, r)), r, 1e-9) << type << " " << u << " " << v;
      }
    }
    // The radius law in the middle: halfway for both (the cubic is symmetric about its middle).
    const TqGePoint3d mid = At(*f.surface, 0.5, 0.0);
    EXPECT_NEAR(mid.x, 0.5 * (r1 + r2), 0.02) << type;
  }
}

TEST(ZqIFilletSurface, RefusesRadiiAndSurfacesWithoutABall) {
  const Surface floor = Floor(), wall = Wall();
  const Surface ceiling = Bicubic([](double s, double t) { return TqGePoint3d(kL * s, kL * t, 1.0); });
  MakeFillet(*floor, *wall, 0.0, 0.0, ZqI::kFilletConstant, ZqI::eBadInput);
  MakeFillet(*floor, *wall, NAN, NAN, ZqI::kFilletConstant, ZqI::eBadInput);
  MakeFillet(*floor, *wall, 0.2, -1.0, ZqI::kFilletLinear, ZqI::eBadInput);
  MakeFillet(*floor, *ceiling, 0.2, 0.2, ZqI::kFilletConstant, ZqI::eNoResult);
  // A ball wider than the planes touches neither inside its box.
  MakeFillet(*floor, *wall, 5.0, 5.0, ZqI::kFilletConstant, ZqI::eNoResult);
}

// ---- Edge correspondence

TEST(ZqSurfaceCorrespondingEdge, MapsEdgesOntoCopiesMovedAndTransposedSurfaces) {
  const Surface wavy = WavyPatch();
  const Surface copy(static_cast<ZqSurface*>(wavy->Copy()));
  // The same patch with u and v exchanged: u-low becomes v-low, and so on.
  const Surface transposed = Bicubic([](double s, double t) {
    return TqGePoint3d(4.0 * t, 3.0 * s, 0.3 * std::sin(3.0 * t) * std::cos(2.0 * s) + 0.2 * s * t);
  });
  const int swapped[5] = {0, 3, 4, 1, 2};
  for (int e = 1; e <= 4; ++e) {
    ZqSurfaceEdgeId found;
    int reversed = -1;
    ASSERT_EQ(copy->CorrespondingEdge(ZqSurfaceEdgeId(e), wavy.get(), found, reversed), ZqI::eOk);
    EXPECT_EQ(found.Edge(), e);
    EXPECT_EQ(reversed, 0);
    ASSERT_EQ(transposed->CorrespondingEdge(ZqSurfaceEdgeId(e), wavy.get(), found, reversed), ZqI::eOk);
    EXPECT_EQ(found.Edge(), swapped[e]);
  }
  ZqSurfaceEdgeId untouched(2);
  int reversed = 0;
  EXPECT_EQ(copy->CorrespondingEdge(ZqSurfaceEdgeId(), wavy.get(), untouched, reversed), ZqI::eBadInput);
  EXPECT_EQ(copy->CorrespondingEdge(ZqSurfaceEdgeId(1), nullptr, untouched, reversed), ZqI::eBadInput);
  EXPECT_EQ(untouched.Edge(), 2);
}

}  // namespace
