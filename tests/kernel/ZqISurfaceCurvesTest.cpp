// Surface-derived curves against geometric truths: flow lines are the iso lines, the edge curve runs
// along the nearest edge, planes meet in their line, a plane and a cylinder in a circle or two lines, a
// line pierces a plane at its point, projections of a line onto a plane lie beneath it or shifted
// along the direction, a surface offset of a straight curve on a plane is the parallel line. Distances
// to surfaces are measured by OCCT's nearest-point search (ZqOcctSurfaceBaseline), not by the code
// under test.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "ZqBuilderTestUtil.h"
#include "geom/TqArray.h"
#include "kernel/ZqCVCurve.h"
#include "kernel/ZqCurveOnSurface.h"
#include "kernel/ZqIDerivedSurfaces.h"
#include "kernel/ZqISurfaceCurves.h"
#include "kernel/ZqISurfaces.h"
#include "kernel/ZqISweeps.h"
#include "kernel/ZqITrim.h"
#include "kernel/ZqOcctBaseline.h"
#include "kernel/ZqSheetSurface.h"
#include "kernel/ZqSurface.h"
#include "kernel/ZqSurfaceEdgeId.h"

namespace {

using zqtest::At;
using zqtest::Line;

std::unique_ptr<ZqSurface> Extrude(const ZqCurve& profile, const TqGeVector3d& along) {
  ZqSurface* out = nullptr;
  EXPECT_EQ(ZqI::CreateExtrudeSurface(along, &profile, 0.0, out), ZqI::eOk);
  return std::unique_ptr<ZqSurface>(out);
}

// The plane patch p + u a + v b over [0, 1]^2 (linear in u and v).
std::unique_ptr<ZqSurface> Plane(const TqGePoint3d& p, const TqGeVector3d& a, const TqGeVector3d& b) {
  return Extrude(Line(p, p + a), b);
}

// The cylinder of radius r about the z axis from z = z0 to z0 + h.
std::unique_ptr<ZqSurface> Cylinder(double r, double z0, double h) {
  return Extrude(zqtest::Circle(TqGePoint3d(0, 0, z0), r), TqGeVector3d(0, 0, h));
}

// A wavy bicubic over [0, 10] x [0, 6].
std::unique_ptr<ZqSurface> Wavy() {
  std::vector<std::vector<ZqControlVertex>> rows(6);
  std::vector<const ZqControlVertex*> ptrs;
  for (int i = 0; i < 6; ++i) {
    for (int j = 0; j < 5; ++j)
      rows[i].emplace_back(2.0 * i, 1.5 * j, std::sin(0.9 * i) * std::cos(0.8 * j), 1.0);
    ptrs.push_back(rows[i].data());
  }
  const double ku[] = {0, 0, 0, 0, 0.3, 0.55, 1, 1, 1, 1};
  const double kv[] = {0, 0, 0, 0, 0.5, 1, 1, 1, 1};
  ZqSurface* out = nullptr;
  EXPECT_EQ(
      ZqI::CreateSurfaceFromNurbsDataWithOutHiddenCVs(6, 5, ptrs.data(), 4, 4, 10, 9, ku, kv, 0, 0, out),
      ZqI::eOk);
  return std::unique_ptr<ZqSurface>(out);
}

std::vector<double> Params(const ZqCurve& c, int n = 64) {
  double a = 0, b = 0;
  EXPECT_EQ(c.ParameterRange(a, b), ZqI::eOk);
  return zqtest::Samples(a, b, n);
}

TqArray<TqGePoint3d> Points(const ZqCurve& c, int n = 64) {
  TqArray<TqGePoint3d> pts;
  for (double t : Params(c, n)) pts.append(At(c, t));
  return pts;
}

// The largest distance from the curve's samples to the surface, by OCCT's nearest-point search.
double Off(const ZqSurface& s, const ZqCurve& c) {
  return ZqOcctSurfaceBaseline::LargestDistance(s, Points(c));
}

TqGePoint2d UVMid(const ZqCurve& c) {
  const ZqCurveOnSurface* cos = ZqCurveOnSurface::Cast(&c);
  double a = 0, b = 0;
  EXPECT_EQ(cos->UVParameterRange(a, b), ZqI::eOk);
  return cos->UVEvaluate(0.5 * (a + b));
}

// --- flow lines and edges ---------------------------------------------------------------------------

TEST(ZqFlowLineTest, FlowLinesAreTheIsoLinesOnTheirRange) {
  const std::unique_ptr<ZqSurface> s = Wavy();
  for (double p : {0.0, 0.37, 0.5, 1.0}) {
    for (int dir : {0, 1}) {
      ZqCurve* raw = nullptr;
      const ZqI::errCode code = dir == 0 ? ZqI::CreateUFlowLineCurve(s.get(), p, TqGePoint2d(0.5, 0.5), raw)
                                         : ZqI::CreateVFlowLineCurve(s.get(), p, TqGePoint2d(0.5, 0.5), raw);
      ASSERT_EQ(code, ZqI::eOk) << p << " " << dir;
      std::unique_ptr<ZqCurve> flow(raw);
      ASSERT_NE(ZqCurveOnSurface::Cast(flow.get()), nullptr);
      ZqCVCurve iso;
      ASSERT_EQ(dir == 0 ? s->VIsoCurve(p, iso) : s->UIsoCurve(p, iso), ZqI::eOk);
      double a, b, ia, ib;
      ASSERT_EQ(flow->ParameterRange(a, b), ZqI::eOk);
      ASSERT_EQ(iso.ParameterRange(ia, ib), ZqI::eOk);
      EXPECT_DOUBLE_EQ(a, ia);
      EXPECT_DOUBLE_EQ(b, ib);
      for (double t : zqtest::Samples(a, b, 41)) EXPECT_LT(At(*flow, t).distanceTo(At(iso, t)), 1e-9) << t;
    }
  }
}

TEST(ZqFlowLineTest, BadPositionsAndSurfacesGiveCodesAndNoCurve) {
  const std::unique_ptr<ZqSurface> s = Wavy();
  ZqCurve* out = reinterpret_cast<ZqCurve*>(&out);  // a stale value: must come back null
  EXPECT_EQ(ZqI::CreateUFlowLineCurve(s.get(), 1.5, TqGePoint2d(), out), ZqI::eOutOfRange);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(ZqI::CreateVFlowLineCurve(s.get(), -0.2, TqGePoint2d(), out), ZqI::eOutOfRange);
  EXPECT_EQ(ZqI::CreateVFlowLineCurve(s.get(), std::nan(""), TqGePoint2d(), out), ZqI::eBadInput);
  EXPECT_EQ(ZqI::CreateUFlowLineCurve(nullptr, 0.5, TqGePoint2d(), out), ZqI::eBadInput);
  ZqSurface empty;
  EXPECT_EQ(ZqI::CreateUFlowLineCurve(&empty, 0.5, TqGePoint2d(), out), ZqI::eBadInput);
  EXPECT_EQ(out, nullptr);
}

// A 10 x 10 plane with a round hole of radius 2 about (5, 5): the U line through the centre has two
// kept pieces, and the seed picks one; the curve lies on the whole plane.
TEST(ZqFlowLineTest, OnASheetTheFlowLineIsThePieceHoldingTheSeed) {
  const std::unique_ptr<ZqSurface> plane =
      Plane(TqGePoint3d(0, 0, 0), TqGeVector3d(10, 0, 0), TqGeVector3d(0, 10, 0));
  const ZqCVCurve hole = zqtest::Circle(TqGePoint3d(5, 5, 0), 2.0);
  ZqSurface* raw = nullptr;
  ASSERT_EQ(ZqI::CreateTrimmedSurface(plane.get(), &hole, true, raw), ZqI::eOk);
  std::unique_ptr<ZqSurface> sheet(raw);
  ASSERT_NE(ZqSheetSurface::Cast(sheet.get()), nullptr);
  struct Case {
    double seedU, lo, hi;
  } cases[] = {{0.1, 0.0, 0.3}, {0.9, 0.7, 1.0}, {0.45, 0.0, 0.3}, {0.56, 0.7, 1.0}};
  for (const Case& c : cases) {
    ZqCurve* out = nullptr;
    ASSERT_EQ(ZqI::CreateUFlowLineCurve(sheet.get(), 0.5, TqGePoint2d(c.seedU, 0.5), out), ZqI::eOk);
    std::unique_ptr<ZqCurve> flow(out);
    double a, b;
    ASSERT_EQ(flow->ParameterRange(a, b), ZqI::eOk);
    EXPECT_NEAR(a, c.lo, 1e-6) << c.seedU;
    EXPECT_NEAR(b, c.hi, 1e-6) << c.seedU;
    const ZqSurface* base = ZqCurveOnSurface::Cast(flow.get())->BaseSurface();
    EXPECT_EQ(ZqSheetSurface::Cast(base), nullptr);
    // Off the sheet's line through the hole: the whole line.
    ZqCurve* whole = nullptr;
    ASSERT_EQ(ZqI::CreateUFlowLineCurve(sheet.get(), 0.1, TqGePoint2d(c.seedU, 0.1), whole), ZqI::eOk);
    std::unique_ptr<ZqCurve> w(whole);
    ASSERT_EQ(w->ParameterRange(a, b), ZqI::eOk);
    EXPECT_NEAR(a, 0.0, 1e-12);
    EXPECT_NEAR(b, 1.0, 1e-12);
  }
}

TEST(ZqEdgeCurveTest, TheEdgeNearestTheSeedAndItsMiddleFindsItAgain) {
  const std::unique_ptr<ZqSurface> s = Wavy();
  struct Case {
    TqGePoint2d seed;
    int edge;
  } cases[] = {{{0.05, 0.5}, 1}, {{0.97, 0.4}, 2}, {{0.5, 0.02}, 3}, {{0.4, 0.9}, 4}, {{-3.0, 0.5}, 1}};
  for (const Case& c : cases) {
    ZqCurve* out = nullptr;
    ASSERT_EQ(ZqI::CreateEdgeCurve(s.get(), c.seed, out), ZqI::eOk) << c.edge;
    std::unique_ptr<ZqCurve> edge(out);
    ASSERT_NE(ZqCurveOnSurface::Cast(edge.get()), nullptr);
    ZqSurfaceEdgeId again;
    ASSERT_EQ(s->NearestEdge(UVMid(*edge), again), ZqI::eOk);
    EXPECT_EQ(again.Edge(), c.edge);
    ZqCurve* box = nullptr;
    ASSERT_EQ(ZqI::CreateEdgeCurve(s.get(), ZqSurfaceEdgeId(c.edge), box), ZqI::eOk);
    std::unique_ptr<ZqCurve> boxEdge(box);
    for (double t : Params(*edge, 21)) EXPECT_LT(At(*edge, t).distanceTo(At(*boxEdge, t)), 1e-9) << c.edge;
  }
  ZqCurve* out = nullptr;
  EXPECT_EQ(ZqI::CreateEdgeCurve(s.get(), TqGePoint2d(std::nan(""), 0), out), ZqI::eBadInput);
  EXPECT_EQ(out, nullptr);
}

// --- curve-surface intersection ---------------------------------------------------------------------

TEST(ZqCurveSurfaceIntersectTest, ALineThroughAPlanePiercesItAtItsPoint) {
  // The plane z = 1 over [-5, 5]^2.
  const std::unique_ptr<ZqSurface> plane =
      Plane(TqGePoint3d(-5, -5, 1), TqGeVector3d(10, 0, 0), TqGeVector3d(0, 10, 0));
  struct Case {
    TqGePoint3d p, q;
    double t;  // where the line meets z = 1
  } cases[] = {{{0, 0, 0}, {0, 0, 4}, 0.25}, {{1, 2, 3}, {-2, 1, -1}, 0.5}, {{-4, 4, -2}, {3, -1, 2}, 0.75}};
  for (const Case& c : cases) {
    const ZqCVCurve line = Line(c.p, c.q);
    ZqCurveTrimPoint result;
    ASSERT_EQ(ZqI::CurveSurfaceIntersect(&line, plane.get(), ZqCurveTrimPoint(0.1, ZqCurveTrimPoint::kUnset),
                                         result),
              ZqI::eOk);
    EXPECT_NEAR(result.Parameter(), c.t, 1e-9);
    EXPECT_NEAR(At(line, result.Parameter()).z, 1.0, 1e-9);
    EXPECT_EQ(result.Side(), ZqCurveTrimPoint::kKeepBefore);  // the seed lies before the point
  }
  // Parallel above the plane, or passing beside it: no point, result unchanged.
  for (const ZqCVCurve& miss : {Line(TqGePoint3d(-3, 0, 2), TqGePoint3d(3, 0, 2)),
                                Line(TqGePoint3d(8, 0, 0), TqGePoint3d(8, 0, 2))}) {
    ZqCurveTrimPoint result(0.3, ZqCurveTrimPoint::kKeepAfter);
    EXPECT_EQ(ZqI::CurveSurfaceIntersect(&miss, plane.get(), ZqCurveTrimPoint(0.5, ZqCurveTrimPoint::kUnset),
                                         result),
              ZqI::eNoResult);
    EXPECT_EQ(result.Parameter(), 0.3);
  }
}

TEST(ZqCurveSurfaceIntersectTest, TheSeedChoosesAmongCrossingsAndKeepsItsSide) {
  // A line along x through the cylinder of radius 2: crossings at x = -2 (t 0.3) and x = 2 (t 0.7).
  const std::unique_ptr<ZqSurface> cyl = Cylinder(2.0, -1.0, 2.0);
  const ZqCVCurve line = Line(TqGePoint3d(-5, 0, 0), TqGePoint3d(5, 0, 0));
  struct Case {
    double seed;
    ZqCurveTrimPoint::TrimDirection side;
    double t;
    ZqCurveTrimPoint::TrimDirection want;
  } cases[] = {{0.0, ZqCurveTrimPoint::kUnset, 0.3, ZqCurveTrimPoint::kKeepBefore},
               {0.45, ZqCurveTrimPoint::kUnset, 0.3, ZqCurveTrimPoint::kKeepAfter},
               {0.6, ZqCurveTrimPoint::kUnset, 0.7, ZqCurveTrimPoint::kKeepBefore},
               {3.0, ZqCurveTrimPoint::kKeepBefore, 0.7, ZqCurveTrimPoint::kKeepBefore}};
  for (const Case& c : cases) {
    ZqCurveTrimPoint result;
    ASSERT_EQ(ZqI::CurveSurfaceIntersect(&line, cyl.get(), ZqCurveTrimPoint(c.seed, c.side), result),
              ZqI::eOk);
    EXPECT_NEAR(result.Parameter(), c.t, 1e-9) << c.seed;
    EXPECT_EQ(result.Side(), c.want) << c.seed;
  }
  ZqCurveTrimPoint result;
  EXPECT_EQ(ZqI::CurveSurfaceIntersect(nullptr, cyl.get(), ZqCurveTrimPoint(), result), ZqI::eBadInput);
  EXPECT_EQ(ZqI::CurveSurfaceIntersect(&line, nullptr, ZqCurveTrimPoint(), result), ZqI::eBadInput);
  EXPECT_EQ(ZqI::CurveSurfaceIntersect(&line, cyl.get(),
                                       ZqCurveTrimPoint(std::nan(""), ZqCurveTrimPoint::kUnset), result),
            ZqI::eBadInput);
}

TEST(ZqCurveSurfaceIntersectTest, ACurveCrossingAWavySurfaceMeetsItOnIt) {
  const std::unique_ptr<ZqSurface> s = Wavy();
  const ZqCVCurve cubic = zqtest::OpenCubic();  // x in [0, 7], z from 0 to 2: crosses the wave
  ZqCurveTrimPoint result;
  ASSERT_EQ(
      ZqI::CurveSurfaceIntersect(&cubic, s.get(), ZqCurveTrimPoint(0.5, ZqCurveTrimPoint::kUnset), result),
      ZqI::eOk);
  TqArray<TqGePoint3d> hit;
  hit.append(At(cubic, result.Parameter()));
  EXPECT_LT(ZqOcctSurfaceBaseline::LargestDistance(*s, hit), 1e-7);
}

// --- surface-surface intersection -------------------------------------------------------------------

struct Meeting {
  std::unique_ptr<ZqCurve> first, second;
  ZqI::errCode code;
};

Meeting Intersect(const ZqSurface& a, const ZqSurface& b, TqGePoint2d seed) {
  ZqCurve* c1 = nullptr;
  ZqCurve* c2 = nullptr;
  Meeting m;
  m.code = ZqI::SurfaceSurfaceIntersection(&a, &b, seed, TqGePoint2d(0, 0), c1, c2);
  m.first.reset(c1);
  m.second.reset(c2);
  return m;
}

TEST(ZqSurfaceSurfaceIntersectionTest, TwoPlanesMeetAlongTheirLineAcrossTheBox) {
  // z = 0 over [0, 10]^2, and the plane x + z = 4 (slanted), wide enough to cross it.
  const std::unique_ptr<ZqSurface> floor =
      Plane(TqGePoint3d(0, 0, 0), TqGeVector3d(10, 0, 0), TqGeVector3d(0, 10, 0));
  const std::unique_ptr<ZqSurface> slant =
      Plane(TqGePoint3d(8, -2, -4), TqGeVector3d(-8, 0, 8), TqGeVector3d(0, 14, 0));
  const Meeting m = Intersect(*floor, *slant, TqGePoint2d(0.2, 0.3));
  ASSERT_EQ(m.code, ZqI::eOk);
  ASSERT_NE(ZqCurveOnSurface::Cast(m.first.get()), nullptr);
  ASSERT_NE(ZqCurveOnSurface::Cast(m.second.get()), nullptr);
  for (const ZqCurve* c : {m.first.get(), m.second.get()}) {
    for (double t : Params(*c)) {
      const TqGePoint3d p = At(*c, t);
      EXPECT_NEAR(p.z, 0.0, 1e-9);
      EXPECT_NEAR(p.x, 4.0, 1e-9);
    }
  }
  // It runs across the floor's box, from y = 0 to y = 10, and both results agree point for point.
  double a, b;
  ASSERT_EQ(m.first->ParameterRange(a, b), ZqI::eOk);
  EXPECT_NEAR(std::fabs(At(*m.first, b).y - At(*m.first, a).y), 10.0, 1e-9);
  for (double t : Params(*m.first, 16)) EXPECT_LT(At(*m.first, t).distanceTo(At(*m.second, t)), 1e-9);
  // The first result trims the floor.
  ZqSurface* trimmed = nullptr;
  EXPECT_EQ(ZqI::CreateTrimmedSurface(floor.get(), m.first.get(), false, trimmed), ZqI::eOk);
  delete trimmed;
}

TEST(ZqSurfaceSurfaceIntersectionTest, APlaneAndACylinderMeetInTheCircleOrInTwoLines) {
  const std::unique_ptr<ZqSurface> cyl = Cylinder(2.0, 0.0, 4.0);
  // Across the axis at z = 1.5: the circle of radius 2, closed.
  const std::unique_ptr<ZqSurface> across =
      Plane(TqGePoint3d(-5, -5, 1.5), TqGeVector3d(10, 0, 0), TqGeVector3d(0, 10, 0));
  const Meeting circle = Intersect(*across, *cyl, TqGePoint2d(0.5, 0.3));
  ASSERT_EQ(circle.code, ZqI::eOk);
  for (double t : Params(*circle.first, 200)) {
    const TqGePoint3d p = At(*circle.first, t);
    EXPECT_NEAR(std::hypot(p.x, p.y), 2.0, 1e-6);
    EXPECT_NEAR(p.z, 1.5, 1e-9);
  }
  double a, b;
  ASSERT_EQ(circle.first->ParameterRange(a, b), ZqI::eOk);
  EXPECT_LT(At(*circle.first, a).distanceTo(At(*circle.first, b)), 1e-9);
  EXPECT_NEAR(b - a, 4.0 * M_PI, 1e-3);  // arc length of the circle, roughly
  EXPECT_LT(Off(*cyl, *circle.first), 1e-6);
  EXPECT_LT(Off(*across, *circle.second), 1e-6);

  // Along the axis through x = 1: the lines x = 1, y = +-sqrt(3); the seed's side picks one.
  const std::unique_ptr<ZqSurface> along =
      Plane(TqGePoint3d(1, -5, -1), TqGeVector3d(0, 10, 0), TqGeVector3d(0, 0, 6));
  for (double seedU : {0.2, 0.8}) {
    const Meeting line = Intersect(*along, *cyl, TqGePoint2d(seedU, 0.5));
    ASSERT_EQ(line.code, ZqI::eOk);
    const double y = seedU < 0.5 ? -std::sqrt(3.0) : std::sqrt(3.0);
    for (double t : Params(*line.first, 16)) {
      const TqGePoint3d p = At(*line.first, t);
      EXPECT_NEAR(p.x, 1.0, 1e-9);
      EXPECT_NEAR(p.y, y, 1e-7);
    }
    ASSERT_EQ(line.first->ParameterRange(a, b), ZqI::eOk);
    EXPECT_NEAR(std::fabs(At(*line.first, b).z - At(*line.first, a).z), 4.0, 1e-7);  // the cylinder's height
  }
}

TEST(ZqSurfaceSurfaceIntersectionTest, AWavySurfaceAndAPlaneMeetOnBoth) {
  const std::unique_ptr<ZqSurface> s = Wavy();
  const std::unique_ptr<ZqSurface> cut =
      Plane(TqGePoint3d(3, -1, -3), TqGeVector3d(2, 9, 0), TqGeVector3d(0, 0, 6));
  const Meeting m = Intersect(*s, *cut, TqGePoint2d(0.35, 0.5));
  ASSERT_EQ(m.code, ZqI::eOk);
  EXPECT_LT(Off(*s, *m.first), 1e-7);
  EXPECT_LT(Off(*cut, *m.first), 1e-6);
  EXPECT_LT(Off(*s, *m.second), 1e-6);
  EXPECT_LT(Off(*cut, *m.second), 1e-7);
}

TEST(ZqSurfaceSurfaceIntersectionTest, SurfacesThatDoNotMeetGiveNoCurve) {
  const std::unique_ptr<ZqSurface> cyl = Cylinder(2.0, 0.0, 4.0);
  const std::unique_ptr<ZqSurface> above =
      Plane(TqGePoint3d(-5, -5, 6), TqGeVector3d(10, 0, 0), TqGeVector3d(0, 10, 0));
  const Meeting m = Intersect(*above, *cyl, TqGePoint2d(0.5, 0.5));
  EXPECT_EQ(m.code, ZqI::eNoResult);
  EXPECT_EQ(m.first, nullptr);
  EXPECT_EQ(m.second, nullptr);
  // Touching along a line (a tangent plane x = 2): no branch to march.
  const std::unique_ptr<ZqSurface> tangent =
      Plane(TqGePoint3d(2, -5, 0), TqGeVector3d(0, 10, 0), TqGeVector3d(0, 0, 4));
  EXPECT_EQ(Intersect(*tangent, *cyl, TqGePoint2d(0.5, 0.5)).code, ZqI::eNoResult);
  EXPECT_EQ(Intersect(*above, *cyl, TqGePoint2d(std::nan(""), 0.5)).code, ZqI::eBadInput);
}

TEST(ZqSurfaceSurfaceIntersectionTest, OnASheetTheCurveLiesOnTheWholeSurface) {
  const std::unique_ptr<ZqSurface> floor =
      Plane(TqGePoint3d(0, 0, 0), TqGeVector3d(10, 0, 0), TqGeVector3d(0, 10, 0));
  const ZqCVCurve hole = zqtest::Circle(TqGePoint3d(7, 7, 0), 1.0);
  ZqSurface* raw = nullptr;
  ASSERT_EQ(ZqI::CreateTrimmedSurface(floor.get(), &hole, true, raw), ZqI::eOk);
  std::unique_ptr<ZqSurface> sheet(raw);
  const std::unique_ptr<ZqSurface> wall =
      Plane(TqGePoint3d(3, -1, -1), TqGeVector3d(0, 12, 0), TqGeVector3d(0, 0, 2));
  const Meeting m = Intersect(*sheet, *wall, TqGePoint2d(0.3, 0.5));
  ASSERT_EQ(m.code, ZqI::eOk);
  const ZqSurface* base = ZqCurveOnSurface::Cast(m.first.get())->BaseSurface();
  EXPECT_EQ(ZqSheetSurface::Cast(base), nullptr);
  // Its uv cuts the sheet again.
  ZqSurface* again = nullptr;
  EXPECT_EQ(ZqI::CreateTrimmedSurface(sheet.get(), m.first.get(), false, again), ZqI::eOk);
  delete again;
}

// --- projections ------------------------------------------------------------------------------------

TEST(ZqProjectCurveTest, ALineProjectedOntoAPlaneLiesBeneathItOrShiftedAlongTheVector) {
  const std::unique_ptr<ZqSurface> plane =
      Plane(TqGePoint3d(-10, -10, 0), TqGeVector3d(20, 0, 0), TqGeVector3d(0, 20, 0));
  const ZqCVCurve line = Line(TqGePoint3d(-3, -1, 2), TqGePoint3d(4, 2, 3));
  ZqCurve* out = nullptr;
  ASSERT_EQ(ZqI::ProjectCurveToSurfaceAlongNormalVectors(plane.get(), &line, TqGePoint2d(0.5, 0.5), out),
            ZqI::eOk);
  std::unique_ptr<ZqCurve> normal(out);
  ASSERT_NE(ZqCurveOnSurface::Cast(normal.get()), nullptr);
  for (double t : zqtest::Samples(0, 1, 21)) {
    const TqGePoint3d p = At(line, t), q = At(*normal, t);
    EXPECT_LT(q.distanceTo(TqGePoint3d(p.x, p.y, 0)), 1e-9) << t;
  }
  const TqGeVector3d dir(1, 0.5, -2);
  ASSERT_EQ(ZqI::ProjectCurveToSurfaceAlongVector(plane.get(), &line, dir, TqGePoint2d(0.5, 0.5), out),
            ZqI::eOk);
  std::unique_ptr<ZqCurve> shifted(out);
  for (double t : zqtest::Samples(0, 1, 21)) {
    const TqGePoint3d p = At(line, t);
    const double k = p.z / 2.0;  // steps of dir down to z = 0
    EXPECT_LT(At(*shifted, t).distanceTo(TqGePoint3d(p.x + k, p.y + 0.5 * k, 0)), 1e-9) << t;
  }
  // The opposite direction gives the same lines (the line through each point counts both ways).
  ASSERT_EQ(ZqI::ProjectCurveToSurfaceAlongVector(plane.get(), &line, TqGeVector3d(-1, -0.5, 2),
                                                  TqGePoint2d(0.5, 0.5), out),
            ZqI::eOk);
  std::unique_ptr<ZqCurve> back(out);
  for (double t : zqtest::Samples(0, 1, 5)) EXPECT_LT(At(*back, t).distanceTo(At(*shifted, t)), 1e-9);
}

TEST(ZqProjectCurveTest, ProjectionsThatMissGiveNoCurveAndPiecesFollowTheSeed) {
  const std::unique_ptr<ZqSurface> plane =
      Plane(TqGePoint3d(0, 0, 0), TqGeVector3d(10, 0, 0), TqGeVector3d(0, 10, 0));
  const ZqCVCurve far = Line(TqGePoint3d(20, 0, 1), TqGePoint3d(25, 5, 1));
  ZqCurve* out = nullptr;
  EXPECT_EQ(ZqI::ProjectCurveToSurfaceAlongNormalVectors(plane.get(), &far, TqGePoint2d(0.5, 0.5), out),
            ZqI::eNoResult);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(ZqI::ProjectCurveToSurfaceAlongVector(plane.get(), &far, TqGeVector3d(1, 0, 0),
                                                  TqGePoint2d(0.5, 0.5), out),
            ZqI::eNoResult);
  EXPECT_EQ(ZqI::ProjectCurveToSurfaceAlongVector(plane.get(), &far, TqGeVector3d(0, 0, 0),
                                                  TqGePoint2d(0.5, 0.5), out),
            ZqI::eBadInput);
  EXPECT_EQ(out, nullptr);
  // A line running off the plane at x = 10: the projection stops at the edge.
  const ZqCVCurve across = Line(TqGePoint3d(5, 5, 1), TqGePoint3d(15, 5, 1));
  ASSERT_EQ(ZqI::ProjectCurveToSurfaceAlongNormalVectors(plane.get(), &across, TqGePoint2d(0.6, 0.5), out),
            ZqI::eOk);
  std::unique_ptr<ZqCurve> piece(out);
  double a, b;
  ASSERT_EQ(piece->ParameterRange(a, b), ZqI::eOk);
  EXPECT_NEAR(a, 0.0, 1e-12);
  EXPECT_NEAR(b, 0.5, 1e-7);
}

TEST(ZqProjectCurveTest, ALineCrossingAUnitPlaneProjectsFromEdgeToEdge) {
  // On a plane of size 1 the piece's ends sit on both edges it crosses, along the normals as along a
  // vector (the edge test once stopped the normal projection short of a size-1 edge and the fit failed).
  const std::unique_ptr<ZqSurface> plane =
      Plane(TqGePoint3d(0, 0, 0), TqGeVector3d(1, 0, 0), TqGeVector3d(0, 1, 0));
  const ZqCVCurve across = Line(TqGePoint3d(-1, 0.3, 1), TqGePoint3d(2, 0.3, 1));
  for (bool alongVector : {false, true}) {
    ZqCurve* out = nullptr;
    const ZqI::errCode code =
        alongVector
            ? ZqI::ProjectCurveToSurfaceAlongVector(plane.get(), &across, TqGeVector3d(0, 0, -1),
                                                    TqGePoint2d(0.5, 0.5), out)
            : ZqI::ProjectCurveToSurfaceAlongNormalVectors(plane.get(), &across, TqGePoint2d(0.5, 0.5), out);
    ASSERT_EQ(code, ZqI::eOk) << alongVector;
    std::unique_ptr<ZqCurve> piece(out);
    double a = 0, b = 0;
    ASSERT_EQ(piece->ParameterRange(a, b), ZqI::eOk);
    EXPECT_NEAR(a, 1.0 / 3.0, 1e-9) << alongVector;
    EXPECT_NEAR(b, 2.0 / 3.0, 1e-9) << alongVector;
    TqGePoint3d start, end;
    ASSERT_EQ(piece->Evaluate(a, start), ZqI::eOk);
    ASSERT_EQ(piece->Evaluate(b, end), ZqI::eOk);
    EXPECT_LT(start.distanceTo(TqGePoint3d(0, 0.3, 0)), 1e-9);
    EXPECT_LT(end.distanceTo(TqGePoint3d(1, 0.3, 0)), 1e-9);
  }
}

TEST(ZqProjectCurveTest, ACurveProjectedOntoAWavySurfaceLiesOnIt) {
  const std::unique_ptr<ZqSurface> s = Wavy();
  const ZqCVCurve curve = zqtest::PlanarArcCubic();  // over x in [0, 10], y in [0, 3] at z = 0
  for (bool alongVector : {false, true}) {
    ZqCurve* out = nullptr;
    const ZqI::errCode code =
        alongVector
            ? ZqI::ProjectCurveToSurfaceAlongVector(s.get(), &curve, TqGeVector3d(0, 0.2, 1),
                                                    TqGePoint2d(0.5, 0.3), out)
            : ZqI::ProjectCurveToSurfaceAlongNormalVectors(s.get(), &curve, TqGePoint2d(0.5, 0.3), out);
    ASSERT_EQ(code, ZqI::eOk) << alongVector;
    std::unique_ptr<ZqCurve> p(out);
    EXPECT_LT(Off(*s, *p), 1e-7) << alongVector;
  }
}

// --- surface offset curves --------------------------------------------------------------------------

TEST(ZqOffsetCurveOnSurfaceTest, AStraightCurveOnAPlaneGivesTheParallelLineAtTheDistance) {
  const std::unique_ptr<ZqSurface> plane =
      Plane(TqGePoint3d(0, 0, 0), TqGeVector3d(10, 0, 0), TqGeVector3d(0, 10, 0));
  ZqCurve* raw = nullptr;
  ASSERT_EQ(ZqI::CreateUFlowLineCurve(plane.get(), 0.5, TqGePoint2d(0.5, 0.5), raw), ZqI::eOk);
  std::unique_ptr<ZqCurve> flow(raw);
  // A surface-space CV line from (0.1, 0.2) to (0.8, 0.6) in uv: (1, 2) to (8, 6) in space.
  const ZqControlVertex cvs[2] = {{0.1, 0.2, 0, 1}, {0.8, 0.6, 0, 1}};
  const double knots[4] = {0, 0, 1, 1};
  ASSERT_EQ(ZqI::CreateCVCurveOnSurface(2, 2, cvs, 4, knots, 0, 0, plane.get(), raw), ZqI::eOk);
  std::unique_ptr<ZqCurve> diagonal(raw);
  for (const ZqCurve* input : {flow.get(), diagonal.get()}) {
    for (double d : {1.5, -2.0}) {
      ZqCurve* out = nullptr;
      ASSERT_EQ(ZqI::CreateOffsetCurveOnSurface(input, d, out), ZqI::eOk);
      std::unique_ptr<ZqCurve> offset(out);
      ASSERT_NE(ZqCurveOnSurface::Cast(offset.get()), nullptr);
      for (double t : Params(*input, 21)) {
        const TqGePoint3d p = At(*input, t);
        const TqGeVector3d along = zqtest::TangentAt(*input, t).normal();
        // Left of the direction of travel seen from +z: (-y, x).
        const TqGePoint3d want(p.x - d * along.y, p.y + d * along.x, 0.0);
        EXPECT_LT(At(*offset, t).distanceTo(want), 1e-9) << d << " " << t;
      }
    }
  }
  // A plain 3-D curve is not on a surface; an offset off the plane has no curve.
  const ZqCVCurve line = Line(TqGePoint3d(0, 0, 0), TqGePoint3d(1, 0, 0));
  ZqCurve* out = nullptr;
  EXPECT_EQ(ZqI::CreateOffsetCurveOnSurface(&line, 1.0, out), ZqI::eBadInput);
  EXPECT_EQ(ZqI::CreateOffsetCurveOnSurface(flow.get(), 7.0, out), ZqI::eNoResult);
  EXPECT_EQ(ZqI::CreateOffsetCurveOnSurface(flow.get(), std::nan(""), out), ZqI::eBadInput);
  EXPECT_EQ(out, nullptr);
}

TEST(ZqOffsetCurveOnSurfaceTest, AnOffsetOnACylinderStaysOnItAtTheArcDistance) {
  const std::unique_ptr<ZqSurface> cyl = Cylinder(2.0, 0.0, 4.0);
  ZqCurve* raw = nullptr;
  // The cylinder's u runs round the circle, v up the axis: a V flow line is a vertical line.
  ASSERT_EQ(ZqI::CreateVFlowLineCurve(cyl.get(), 0.1, TqGePoint2d(0.1, 0.5), raw), ZqI::eOk);
  std::unique_ptr<ZqCurve> flow(raw);
  ZqCurve* out = nullptr;
  ASSERT_EQ(ZqI::CreateOffsetCurveOnSurface(flow.get(), 1.0, out), ZqI::eOk);
  std::unique_ptr<ZqCurve> offset(out);
  EXPECT_LT(Off(*cyl, *offset), 1e-7);
  for (double t : Params(*flow, 11)) {
    const TqGePoint3d p = At(*flow, t), q = At(*offset, t);
    EXPECT_NEAR(q.z, p.z, 1e-7);
    // The arc between them on the radius-2 circle has length 1 (half a radian).
    const double angle = std::acos((p.x * q.x + p.y * q.y) / 4.0);
    EXPECT_NEAR(angle, 0.5, 1e-3);
  }
}

}  // namespace
