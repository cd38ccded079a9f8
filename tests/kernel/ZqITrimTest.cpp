// ZqI::CreateTrimmedSurface against geometric truths: the areas of the view meshes of cut squares (lines,
// circles, chained cuts, four-line loops in any order), mesh faces whose centroids all lie on the kept
// side of the exact cut (also on a curved bicubic surface, with uv and 3-D curves), the failures that
// give a code and no sheet, and the cut sheet's persistence.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "ZqSurfaceTestUtil.h"
#include "kernel/ZqCVCurve.h"
#include "kernel/ZqCurveOnSurface.h"
#include "kernel/ZqICurves.h"
#include "kernel/ZqITrim.h"
#include "kernel/ZqMesh.h"
#include "kernel/ZqSheetSurface.h"
#include "kernel/ZqTessellate.h"
#include "kernel/ZqTrimmedCurve.h"

namespace {

using zqtest::MakeFlatSquare;

constexpr double kPi = 3.14159265358979323846;

// By default fine enough that a circle's polygon misses well under a thousandth of its area.
void SetFineMesh(ZqSurface& s, float dist = 0.1f, float angle = 1.0f) {
  TessApprox t;
  t.type = 5;
  t.dist = dist;
  t.angle = angle;
  t.maxTris = 0;
  s.SetSurfApprox(&t);
  s.SetCurveApprox(&t);
  s.SetTextureCoordinates(1);  // normalised (u, v) per vertex on channel 1
}

struct Tri {
  double area;
  double u, v;  // centroid in normalised (u, v)
};

// The faces of the view mesh, with 3-D areas and (u, v) centroids.
std::vector<Tri> MeshFaces(ZqSurface& s) {
  ZqMesh mesh;
  ZqSurfaceEntry entry{&s, 0, 0};
  EXPECT_EQ(TessellateSurfaces(&entry, 1, Matrix3::Identity(), &mesh, nullptr, 0, 0, 0, 0, 0), 0);
  std::vector<Tri> tris;
  const Point3* tv = mesh.MapVerts(1);
  const MeshTVFace* tf = mesh.MapFaces(1);
  if (tv == nullptr || tf == nullptr) {
    ADD_FAILURE() << "no texture vertices";
    return tris;
  }
  for (int f = 0; f < mesh.NumFaces(); ++f) {
    const MeshFace& face = mesh.Face(f);
    Point3 a = mesh.Vert(face.v[0]), b = mesh.Vert(face.v[1]), c = mesh.Vert(face.v[2]);
    b -= a;
    c -= a;
    const double cx = b.y * c.z - b.z * c.y, cy = b.z * c.x - b.x * c.z, cz = b.x * c.y - b.y * c.x;
    Tri t{0.5 * std::sqrt(cx * cx + cy * cy + cz * cz), 0.0, 0.0};
    for (int k = 0; k < 3; ++k) {
      t.u += tv[tf[f].t[k]].x / 3.0;
      t.v += tv[tf[f].t[k]].y / 3.0;
    }
    tris.push_back(t);
  }
  return tris;
}

double MeshArea(ZqSurface& s) {
  double total = 0.0;
  for (const Tri& t : MeshFaces(s)) total += t.area;
  return total;
}

// Depth of (u, v) in the trimmed-away region of the exact cut (> 0 inside it).
using AwayDepth = std::function<double(double u, double v)>;

// The greatest depth of a face centroid in the trimmed-away region.
double DeepestAwayCentroid(ZqSurface& s, const AwayDepth& away) {
  double worst = -1.0;
  for (const Tri& t : MeshFaces(s)) worst = std::max(worst, away(t.u, t.v));
  return worst;
}

std::unique_ptr<ZqSurface> Trim(const ZqSurface& w, const ZqCurve& c, bool keepOther) {
  ZqSurface* out = reinterpret_cast<ZqSurface*>(&out);  // must be nulled by the builder
  EXPECT_EQ(ZqI::CreateTrimmedSurface(&w, &c, keepOther, out), ZqI::eOk);
  std::unique_ptr<ZqSurface> s(out);
  if (s) {
    EXPECT_EQ(s->Kind(), ZqKind::kSheetSurface);
    SetFineMesh(*s);
  }
  return s;
}

// The rational quadratic circle's control points about the origin, (x, y, weight).
const double kCirclePts[9][3] = {{1, 0, 1},          {1, 1, M_SQRT1_2},  {0, 1, 1},
                                 {-1, 1, M_SQRT1_2}, {-1, 0, 1},         {-1, -1, M_SQRT1_2},
                                 {0, -1, 1},         {1, -1, M_SQRT1_2}, {1, 0, 1}};
const double kCircleKnots[12] = {0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 4};

ZqCVCurve Line(const TqGePoint3d& p, const TqGePoint3d& q) {
  const ZqControlVertex cvs[2] = {{p.x, p.y, p.z, 1}, {q.x, q.y, q.z, 1}};
  const double knots[4] = {0, 0, 1, 1};
  return ZqCVCurve(1, 2, cvs, 4, knots, false);
}

ZqCVCurve Line3(double u0, double v0, double u1, double v1, double size = 1.0) {
  return Line(TqGePoint3d(size * u0, size * v0, 0), TqGePoint3d(size * u1, size * v1, 0));
}

// The circle of radius r about c in the plane z = c.z, counter-clockwise seen from +z.
ZqCVCurve Circle(const TqGePoint3d& c, double r) {
  std::vector<ZqControlVertex> cvs;
  for (const auto& p : kCirclePts) cvs.emplace_back(c.x + r * p[0], c.y + r * p[1], c.z, p[2]);
  return ZqCVCurve(2, 9, cvs.data(), 12, kCircleKnots, false);
}

// Curves in the (u, v) of s.
ZqCVCurveOnSurface UVLine(const ZqSurface& s, double u0, double v0, double u1, double v1) {
  const ZqControlVertex cvs[2] = {{u0, v0, 0, 1}, {u1, v1, 0, 1}};
  const double knots[4] = {0, 0, 1, 1};
  return ZqCVCurveOnSurface(2, 0, 2, cvs, 4, knots, 0, 0, &s);
}

ZqCVCurveOnSurface UVCircle(const ZqSurface& s, double cu, double cv, double r) {
  std::vector<ZqControlVertex> cvs;
  for (const auto& p : kCirclePts) cvs.emplace_back(cu + r * p[0], cv + r * p[1], 0.0, p[2]);
  return ZqCVCurveOnSurface(3, 1, 9, cvs.data(), 12, kCircleKnots, 1, 0, &s);
}

double OutsideCircle(double u, double v, double cu, double cv, double r) {
  return std::hypot(u - cu, v - cv) - r;
}

TEST(ZqITrim, OpenCutsAcrossTheSquareKeepTheSideLeftOfTheirDirection) {
  auto square = MakeFlatSquare(1.0);
  const ZqCVCurveOnSurface uvUp = UVLine(*square, 0.3, 0.0, 0.3, 1.0);
  const ZqCVCurveOnSurface uvLong = UVLine(*square, 0.3, -0.5, 0.3, 1.5);  // ends outside the box
  ZqTrimmedCurve trimmed(UVLine(*square, 0.3, -1.0, 0.3, 1.0));
  ASSERT_EQ(trimmed.AddATrimPoint(ZqCurveTrimPoint(0.25, ZqCurveTrimPoint::kKeepAfter)), ZqI::eOk);
  const ZqCVCurve up = Line3(0.3, 0.0, 0.3, 1.0), down = Line3(0.3, 1.0, 0.3, 0.0);
  const ZqCVCurve right = Line3(0.0, 0.6, 1.0, 0.6), slant = Line3(0.0, 0.2, 1.0, 0.7);
  struct Case {
    const char* name;
    const ZqCurve* cut;
    double kept;     // area kept
    AwayDepth away;  // depth in the cut-away region
  };
  const std::vector<Case> cases = {
      {"3-D line up", &up, 0.3, [](double u, double) { return u - 0.3; }},
      {"3-D line down", &down, 0.7, [](double u, double) { return 0.3 - u; }},
      {"uv line up", &uvUp, 0.3, [](double u, double) { return u - 0.3; }},
      {"uv line past the box", &uvLong, 0.3, [](double u, double) { return u - 0.3; }},
      {"trimmed uv line", &trimmed, 0.3, [](double u, double) { return u - 0.3; }},
      {"3-D line in +u", &right, 0.4, [](double, double v) { return 0.6 - v; }},
      {"slanted", &slant, 0.55,
       [](double u, double v) { return (0.2 + 0.5 * u - v) / std::hypot(0.5, 1.0); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (bool other : {false, true}) {
      auto sheet = Trim(*square, *c.cut, other);
      ASSERT_TRUE(sheet);
      EXPECT_NEAR(MeshArea(*sheet), other ? 1.0 - c.kept : c.kept, 1e-6) << other;
      const AwayDepth away = other ? AwayDepth([&](double u, double v) { return -c.away(u, v); }) : c.away;
      EXPECT_LE(DeepestAwayCentroid(*sheet, away), 1e-9) << other;
    }
  }
}

TEST(ZqITrim, ChainedCutsNarrowTheSheet) {
  auto square = MakeFlatSquare(1.0);
  const ZqCVCurve up = Line3(0.3, 0.0, 0.3, 1.0), across = Line3(0.0, 0.6, 1.0, 0.6);
  for (bool firstOther : {false, true}) {
    for (bool secondOther : {false, true}) {
      SCOPED_TRACE(testing::Message() << firstOther << secondOther);
      auto first = Trim(*square, up, firstOther);
      ASSERT_TRUE(first);
      auto second = Trim(*first, across, secondOther);
      ASSERT_TRUE(second);
      const double a = firstOther ? 0.7 : 0.3, b = secondOther ? 0.6 : 0.4;
      EXPECT_NEAR(MeshArea(*second), a * b, 1e-6);
      EXPECT_LE(DeepestAwayCentroid(*second,
                                    [&](double u, double v) {
                                      return std::max(firstOther ? 0.3 - u : u - 0.3,
                                                      secondOther ? v - 0.6 : 0.6 - v);
                                    }),
                1e-9);
      // The second cut's uv is the whole surface's, and the first sheet is left as it was.
      EXPECT_NEAR(MeshArea(*first), a, 1e-6);
    }
  }
  // A closed cut of a cut sheet: a hole across the first cut's boundary.
  auto first = Trim(*square, up, false);
  const ZqCVCurve circle = Circle(TqGePoint3d(0.3, 0.5, 0), 0.1);
  auto holed = Trim(*first, circle, true);
  ASSERT_TRUE(holed);
  EXPECT_NEAR(MeshArea(*holed), 0.3 - kPi * 0.01 / 2, 1e-3 * 0.3);
}

TEST(ZqITrim, ClosedCutsKeepTheirInsideOrTheRest) {
  auto square = MakeFlatSquare(1.0);
  const ZqCVCurve circle = Circle(TqGePoint3d(0.5, 0.5, 0), 0.25);
  ZqCVCurve reversed = circle;
  ASSERT_EQ(reversed.Reverse(), ZqI::eOk);
  const ZqCVCurveOnSurface uvCircle = UVCircle(*square, 0.5, 0.5, 0.25);
  for (const ZqCurve* c : {static_cast<const ZqCurve*>(&circle), static_cast<const ZqCurve*>(&reversed),
                           static_cast<const ZqCurve*>(&uvCircle)}) {
    SCOPED_TRACE(c->Kind());
    for (bool other : {false, true}) {
      auto sheet = Trim(*square, *c, other);
      ASSERT_TRUE(sheet);
      const double kept = other ? 1.0 - kPi / 16 : kPi / 16;
      EXPECT_NEAR(MeshArea(*sheet), kept, 1e-3 * kept) << other;
      EXPECT_LE(DeepestAwayCentroid(*sheet,
                                    [&](double u, double v) {
                                      const double d = OutsideCircle(u, v, 0.5, 0.5, 0.25);
                                      return other ? -d : d;
                                    }),
                1e-3)
          << other;
      // Keep-other leaves the natural boundary and adds the circle as a hole.
      const ZqFace* face = ZqSheetSurface::Cast(sheet.get())->GetFaceByIndex(0);
      ASSERT_NE(face, nullptr);
      ASSERT_EQ(face->NumberOfLoops(), other ? 2 : 1);
      EXPECT_EQ(face->GetLoopByIndex(0)->IsANaturalLoop(), other);
    }
  }
}

TEST(ZqITrim, FourLinesChainIntoOneLoopWhateverTheirOrderAndDirection) {
  auto square = MakeFlatSquare(1.0);
  const double lo = 0.2, hi = 0.8;
  std::vector<ZqCVCurve> sides = {Line3(lo, lo, hi, lo), Line3(hi, lo, hi, hi), Line3(hi, hi, lo, hi),
                                  Line3(lo, hi, lo, lo)};
  const std::vector<std::vector<int>> orders = {{0, 1, 2, 3}, {2, 0, 3, 1}, {3, 1, 0, 2}, {1, 3, 2, 0}};
  for (size_t o = 0; o < orders.size(); ++o) {
    for (int flips : {0x0, 0x5, 0xA, 0xF, 0x3}) {  // bit k: curve k of the list runs backwards
      SCOPED_TRACE(testing::Message() << "order " << o << " flips " << flips);
      std::vector<ZqCVCurve> curves;
      Tab<ZqCurve*> list;
      for (size_t k = 0; k < 4; ++k) {
        curves.push_back(sides[orders[o][k]]);
        if ((flips >> k) & 1) {
          ASSERT_EQ(curves.back().Reverse(), ZqI::eOk);
        }
      }
      for (ZqCVCurve& c : curves) {
        ZqCurve* p = &c;
        list.Append(1, &p);
      }
      for (bool other : {false, true}) {
        ZqSurface* out = nullptr;
        ASSERT_EQ(ZqI::CreateTrimmedSurface(square.get(), list, other, out), ZqI::eOk);
        std::unique_ptr<ZqSurface> sheet(out);
        SetFineMesh(*sheet);
        EXPECT_NEAR(MeshArea(*sheet), other ? 0.64 : 0.36, 1e-6);
        EXPECT_LE(DeepestAwayCentroid(*sheet,
                                      [&](double u, double v) {
                                        const double in = std::min({u - lo, hi - u, v - lo, hi - v});
                                        return other ? in : -in;
                                      }),
                  1e-9);
      }
    }
  }
  // An open chain cuts like one open curve, in the first curve's direction: a bent line across.
  ZqCVCurve a = Line3(0.5, 0.5, 0.5, 1.0), b = Line3(0.0, 0.5, 0.5, 0.5);
  for (bool reverseA : {false, true}) {
    ZqCurve* items[2] = {&a, &b};
    Tab<ZqCurve*> bent;
    bent.Append(2, items);
    for (bool other : {false, true}) {
      ZqSurface* out = nullptr;
      ASSERT_EQ(ZqI::CreateTrimmedSurface(square.get(), bent, other, out), ZqI::eOk);
      std::unique_ptr<ZqSurface> corner(out);
      SetFineMesh(*corner);
      // (0, 0.5) -> (0.5, 0.5) -> (0.5, 1) turns left around the top-left quarter; the other way round
      // the rest lies on the left.
      EXPECT_NEAR(MeshArea(*corner), reverseA != other ? 0.75 : 0.25, 1e-6) << reverseA << other;
    }
    ASSERT_EQ(a.Reverse(), ZqI::eOk);
  }
}

// A curved bicubic surface over [0, 1]^2: 6 x 6 control points, non-uniform knots.
std::unique_ptr<ZqSurface> MakeBicubic() {
  std::vector<std::vector<ZqControlVertex>> rows(6);
  std::vector<const ZqControlVertex*> ptrs;
  for (int i = 0; i < 6; ++i) {
    for (int j = 0; j < 6; ++j) rows[i].emplace_back(2.0 * i, 1.5 * j, std::sin(0.9 * i) * std::cos(0.8 * j));
    ptrs.push_back(rows[i].data());
  }
  const double ku[] = {0, 0, 0, 0, 0.3, 0.55, 1, 1, 1, 1}, kv[] = {0, 0, 0, 0, 0.4, 0.7, 1, 1, 1, 1};
  ZqSurface* out = nullptr;
  EXPECT_EQ(
      ZqI::CreateSurfaceFromNurbsDataWithOutHiddenCVs(6, 6, ptrs.data(), 4, 4, 10, 10, ku, kv, 0, 0, out),
      ZqI::eOk);
  return std::unique_ptr<ZqSurface>(out);
}

// On a curved bicubic surface, cuts given in uv and as 3-D curves lying on it.
TEST(ZqITrim, CutsOfACurvedSurfaceKeepOnlyTheirSide) {
  auto curved = MakeBicubic();
  ASSERT_TRUE(curved);
  const ZqCVCurveOnSurface uvCircle = UVCircle(*curved, 0.45, 0.55, 0.3);
  const ZqCVCurveOnSurface uvLine = UVLine(*curved, 0.1, 0.0, 0.7, 1.0);
  // The 3-D circle: points of the surface along a uv circle, fitted by a closed curve.
  TqArray<TqGePoint3d> pts;
  for (int k = 0; k < 96; ++k) {
    TqGePoint3d p;
    ASSERT_EQ(
        curved->Evaluate(0.5 + 0.2 * std::cos(2 * kPi * k / 96), 0.4 + 0.2 * std::sin(2 * kPi * k / 96), p),
        ZqI::eOk);
    pts.append(p);
  }
  ZqCurve* fitted = nullptr;
  ASSERT_EQ(ZqI::CreateCurveFromFitPoints(pts, 1, fitted), ZqI::eOk);
  std::unique_ptr<ZqCurve> circle3(fitted);
  struct Case {
    const char* name;
    const ZqCurve* cut;
    AwayDepth away;
    double tol;
  };
  const std::vector<Case> cases = {
      {"uv circle", &uvCircle, [](double u, double v) { return OutsideCircle(u, v, 0.45, 0.55, 0.3); }, 1e-3},
      {"uv line", &uvLine, [](double u, double v) { return (u - 0.1 - 0.6 * v) / std::hypot(1.0, 0.6); },
       1e-9},
      {"3-D circle", circle3.get(), [](double u, double v) { return OutsideCircle(u, v, 0.5, 0.4, 0.2); },
       2e-3},
  };
  SetFineMesh(*curved, 0.5f, 4.0f);
  const double whole = MeshArea(*curved);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto keep = Trim(*curved, *c.cut, false);
    auto rest = Trim(*curved, *c.cut, true);
    ASSERT_TRUE(keep);
    ASSERT_TRUE(rest);
    SetFineMesh(*keep, 0.5f, 4.0f);
    SetFineMesh(*rest, 0.5f, 4.0f);
    EXPECT_LE(DeepestAwayCentroid(*keep, c.away), c.tol);
    EXPECT_LE(DeepestAwayCentroid(*rest, [&](double u, double v) { return -c.away(u, v); }), c.tol);
    // The two sides make up the whole surface.
    EXPECT_NEAR(MeshArea(*keep) + MeshArea(*rest), whole, 2e-3 * whole);
  }
}

TEST(ZqITrim, FailuresGiveACodeAndNoSheet) {
  auto square = MakeFlatSquare(1.0);
  const ZqCVCurve up = Line3(0.3, 0.0, 0.3, 1.0);
  auto left = Trim(*square, up, false);  // keeps u < 0.3
  ASSERT_TRUE(left);
  auto frame = Trim(*square, Circle(TqGePoint3d(0.5, 0.5, 0), 0.45), false);
  ASSERT_TRUE(frame);
  const ZqCVCurve lifted = Line(TqGePoint3d(0.3, 0, 0.5), TqGePoint3d(0.3, 1, 0.5));
  const ZqCVCurve inside = Line3(0.3, 0.0, 0.3, 0.5);
  const ZqCVCurve point = Line3(0.3, 0.3, 0.3, 0.3);
  const ZqCVCurve farCircle = Circle(TqGePoint3d(0.7, 0.5, 0), 0.1);
  const ZqCVCurveOnSurface flat = UVLine(*square, 0.2, 0.2, 0.8, 0.8);
  const ZqCVCurveOnSurface outside = UVCircle(*square, 3.0, 3.0, 0.5);
  const ZqCVCurveOnSurface strip[4] = {
      UVLine(*square, 0.4, 0.0, 0.6, 0.0), UVLine(*square, 0.6, 0.0, 0.6, 1.0),
      UVLine(*square, 0.6, 1.0, 0.4, 1.0), UVLine(*square, 0.4, 1.0, 0.4, 0.0)};
  ZqCurve empty;
  struct Case {
    const char* name;
    const ZqSurface* w;
    std::vector<const ZqCurve*> cuts;
    bool other;
    ZqI::errCode code;
  };
  const std::vector<Case> cases = {
      {"no surface", nullptr, {&up}, false, ZqI::eBadInput},
      {"no curve", square.get(), {nullptr}, false, ZqI::eBadInput},
      {"empty curve", square.get(), {&empty}, false, ZqI::eBadInput},
      {"no curves", square.get(), {}, false, ZqI::eBadInput},
      {"off the surface", square.get(), {&lifted}, false, ZqI::eBadInput},
      {"stops inside", square.get(), {&inside}, false, ZqI::eBadInput},
      {"no length", square.get(), {&point}, false, ZqI::eBadInput},
      {"loop beside the kept part", left.get(), {&farCircle}, false, ZqI::eNoResult},
      {"loop outside the box", square.get(), {&outside}, false, ZqI::eNoResult},
      {"curves that do not chain", square.get(), {&up, &flat}, false, ZqI::eBadInput},
      {"a strip through a frame leaves two pieces",
       frame.get(),
       {&strip[2], &strip[0], &strip[3], &strip[1]},
       true,
       ZqI::eNotSupported},
  };
  for (const Case& c : cases) {
    ZqSurface* out = reinterpret_cast<ZqSurface*>(&out);
    Tab<ZqCurve*> list;
    for (const ZqCurve* p : c.cuts) {
      ZqCurve* q = const_cast<ZqCurve*>(p);
      list.Append(1, &q);
    }
    EXPECT_EQ(ZqI::CreateTrimmedSurface(c.w, list, c.other, out), c.code) << c.name;
    EXPECT_EQ(out, nullptr) << c.name;
    if (c.cuts.size() == 1) {
      out = reinterpret_cast<ZqSurface*>(&out);
      EXPECT_EQ(ZqI::CreateTrimmedSurface(c.w, c.cuts[0], c.other, out), c.code) << c.name;
      EXPECT_EQ(out, nullptr) << c.name;
    }
  }
  // A cut that leaves the frame as it was (the loop outside it) keeps it whole on the other side.
  auto same = Trim(*frame, Circle(TqGePoint3d(0.03, 0.03, 0), 0.02), true);
  ASSERT_TRUE(same);
  SetFineMesh(*frame);
  EXPECT_NEAR(MeshArea(*same), MeshArea(*frame), 1e-6);
}

TEST(ZqITrim, CutSheetsRoundTripThroughTheirSavedLoops) {
  auto square = MakeFlatSquare(2.0);
  auto first = Trim(*square, Line3(0.3, 0.0, 0.3, 1.0, 2.0), true);
  ASSERT_TRUE(first);
  auto sheet = Trim(*first, Circle(TqGePoint3d(1.2, 1.0, 0), 0.4), true);
  ASSERT_TRUE(sheet);
  ZqSheetSurface loaded;
  ASSERT_EQ(zqtest::LoadFromBytes(zqtest::SaveToBytes(*sheet), loaded), IOResultOk);
  SetFineMesh(loaded);
  const double expected = 4.0 * 0.7 - kPi * 0.16;
  EXPECT_NEAR(MeshArea(*sheet), expected, 1e-3 * expected);
  EXPECT_NEAR(MeshArea(loaded), MeshArea(*sheet), 1e-9);
  const ZqFace* face = loaded.GetFaceByIndex(0);
  ASSERT_NE(face, nullptr);
  EXPECT_EQ(face->NumberOfLoops(), 2);  // the cut outer boundary and the hole
  EXPECT_FALSE(face->GetLoopByIndex(0)->IsANaturalLoop());
  // The outer loop keeps the box's sides as natural edges and the cut as a trim edge.
  int natural = 0;
  const ZqLoop* outer = face->GetLoopByIndex(0);
  for (int k = 0; k < outer->NumberOfEdges(); ++k) natural += outer->GetEdgeByIndex(k)->IsANaturalEdge();
  EXPECT_EQ(natural, outer->NumberOfEdges() - 1);
}

}  // namespace
