// Chamfers and fillets against known corners: fillets between two lines at a table of angles and
// between a line and a circle have the radius, are tangent to both curves at the trim points and keep
// the seeded sides; chamfer ends lie at the distances along the kept sides; sizes that do not fit, or
// curves that do not meet or are not coplanar, give errors and leave the results alone.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "ZqBuilderTestUtil.h"
#include "kernel/ZqICurves.h"

namespace {

using zqtest::At;
using zqtest::Circle;
using zqtest::ExpectNear;
using zqtest::Line;
using zqtest::TangentAt;

using Side = ZqCurveTrimPoint::TrimDirection;
constexpr Side kUnset = ZqCurveTrimPoint::kUnset;
constexpr Side kBefore = ZqCurveTrimPoint::kKeepBefore;
constexpr Side kAfter = ZqCurveTrimPoint::kKeepAfter;

bool Parallel(const TqGeVector3d& a, const TqGeVector3d& b, double tol = 1e-7) {
  return a.normal().crossProduct(b.normal()).length() <= tol;
}

// The arc has radius r about its centre (sampled), starts on `from` at the from result and ends on
// `to` at the to result, tangent to each there. Returns the centre.
TqGePoint3d ExpectFillet(const ZqCurve& arc, const ZqCurve& from, const ZqCurve& to,
                         const ZqCurveTrimPoint& rf, const ZqCurveTrimPoint& rt, double r) {
  double a = 0, b = 0;
  arc.ParameterRange(a, b);
  const TqGePoint3d p1 = At(arc, a), p2 = At(arc, b);
  ExpectNear(p1, At(from, rf.Parameter()), 1e-7);
  ExpectNear(p2, At(to, rt.Parameter()), 1e-7);
  EXPECT_TRUE(Parallel(TangentAt(arc, a), TangentAt(from, rf.Parameter())));
  EXPECT_TRUE(Parallel(TangentAt(arc, b), TangentAt(to, rt.Parameter())));
  // The centre: from the start point along the arc's normal.
  TqGeVector3d normal;
  EXPECT_EQ(arc.EvaluateNormal(a, normal), ZqI::eOk);
  const TqGePoint3d centre = p1 + normal * r;
  for (double u : zqtest::Samples(a, b, 33)) EXPECT_NEAR(At(arc, u).distanceTo(centre), r, 1e-9);
  return centre;
}

TEST(ZqIFilletCurves, FilletBetweenTwoLinesAtEveryAngle) {
  const double r = 0.5;
  for (double degrees : {20.0, 45.0, 90.0, 135.0, 170.0}) {
    const double t = degrees * M_PI / 180.0;
    const TqGeVector3d dir(std::cos(t), std::sin(t), 0);
    const ZqCVCurve from = Line({-2, 0, 0}, {10, 0, 0});                           // corner at u = 1/6
    const ZqCVCurve to = Line(TqGePoint3d() - dir * 2, TqGePoint3d() + dir * 10);  // corner at 1/6
    ZqCurveTrimPoint rf, rt;
    ZqCurve* out = nullptr;
    ASSERT_EQ(ZqI::CreateFilletCurve(&from, &to, r, {0.9, kUnset}, {0.9, kUnset}, rf, rt, out), ZqI::eOk)
        << degrees;
    std::unique_ptr<ZqCurve> arc(out);
    const TqGePoint3d centre = ExpectFillet(*arc, from, to, rf, rt, r);
    // Tangent points at r / tan(angle / 2) from the corner along the kept rays; the sides keep them.
    const double reach = r / std::tan(t / 2);
    ExpectNear(At(from, rf.Parameter()), TqGePoint3d(reach, 0, 0), 1e-9);
    ExpectNear(At(to, rt.Parameter()), TqGePoint3d() + dir * reach, 1e-9);
    ExpectNear(centre, TqGePoint3d(reach, r, 0), 1e-9);
    EXPECT_EQ(rf.Side(), kAfter);
    EXPECT_EQ(rt.Side(), kAfter);
  }
}

TEST(ZqIFilletCurves, SeedsAndSidesChooseTheQuadrant) {
  const ZqCVCurve from = Line({-10, 0, 0}, {10, 0, 0}), to = Line({0, -10, 0}, {0, 10, 0});
  struct Case {
    ZqCurveTrimPoint seedFrom, seedTo;
    TqGePoint3d centre;
  };
  const Case cases[] = {
      {{0.9, kUnset}, {0.9, kUnset}, {1, 1, 0}},
      {{0.1, kUnset}, {0.9, kUnset}, {-1, 1, 0}},
      {{0.1, kUnset}, {0.1, kUnset}, {-1, -1, 0}},
      {{0.5, kAfter}, {0.6, kBefore}, {1, -1, 0}},
  };
  for (const Case& c : cases) {
    ZqCurveTrimPoint rf, rt;
    ZqCurve* out = nullptr;
    ASSERT_EQ(ZqI::CreateFilletCurve(&from, &to, 1.0, c.seedFrom, c.seedTo, rf, rt, out), ZqI::eOk);
    std::unique_ptr<ZqCurve> arc(out);
    ExpectNear(ExpectFillet(*arc, from, to, rf, rt, 1.0), c.centre, 1e-9);
  }
}

TEST(ZqIFilletCurves, FilletBetweenALineAndACircle) {
  const ZqCVCurve line = Line({-3, 0, 0}, {3, 0, 0});
  const ZqCVCurve circle = Circle({0, 1, 0}, 2.0);  // crosses the line at x = +-sqrt(3)
  for (double r : {0.1, 0.3, 0.6}) {
    // Keep the line beyond the crossing and the circle's upper arc above it (outside the circle).
    for (Side circleSide : {kAfter, kBefore}) {
      ZqCurveTrimPoint rf, rt;
      ZqCurve* out = nullptr;
      const double seedCircle = circleSide == kAfter ? 0.05 : 0.0;
      ASSERT_EQ(
          ZqI::CreateFilletCurve(&line, &circle, r, {0.95, kUnset}, {seedCircle, circleSide}, rf, rt, out),
          ZqI::eOk)
          << r;
      std::unique_ptr<ZqCurve> arc(out);
      const TqGePoint3d centre = ExpectFillet(*arc, line, circle, rf, rt, r);
      EXPECT_NEAR(std::fabs(centre.y), r, 1e-9);  // at r from the line
      const double fromCircle = centre.distanceTo(TqGePoint3d(0, 1, 0));
      EXPECT_NEAR(std::min(std::fabs(fromCircle - 2 - r), std::fabs(fromCircle - 2 + r)), 0.0, 1e-9);
      EXPECT_EQ(rf.Side(), kAfter);
      EXPECT_EQ(rt.Side(), circleSide);
      EXPECT_GT(At(line, rf.Parameter()).x, std::sqrt(3.0));
    }
  }
}

TEST(ZqIFilletCurves, ChamferEndsLieAtTheDistancesAlongTheKeptSides) {
  for (double degrees : {30.0, 90.0, 150.0}) {
    const double t = degrees * M_PI / 180.0;
    const TqGeVector3d dir(std::cos(t), std::sin(t), 0);
    const ZqCVCurve from = Line({-2, 0, 0}, {10, 0, 0});
    const ZqCVCurve to = Line(TqGePoint3d() - dir * 2, TqGePoint3d() + dir * 10);
    ZqCurveTrimPoint rf, rt;
    ZqCurve* out = nullptr;
    ASSERT_EQ(ZqI::CreateChamferCurve(&from, &to, 1.5, 2.5, {0.1, kUnset}, {0.9, kUnset}, rf, rt, out),
              ZqI::eOk);
    std::unique_ptr<ZqCurve> cut(out);
    double a = 0, b = 0;
    cut->ParameterRange(a, b);
    ExpectNear(At(*cut, a), TqGePoint3d(-1.5, 0, 0), 1e-9);
    ExpectNear(At(*cut, b), TqGePoint3d() + dir * 2.5, 1e-9);
    ExpectNear(At(from, rf.Parameter()), TqGePoint3d(-1.5, 0, 0), 1e-9);
    ExpectNear(At(to, rt.Parameter()), TqGePoint3d() + dir * 2.5, 1e-9);
    EXPECT_EQ(rf.Side(), kBefore);
    EXPECT_EQ(rt.Side(), kAfter);
  }
  // Along a circle the distance is the arc length from the corner.
  const ZqCVCurve line = Line({-3, 1, 0}, {0, 1, 0});  // meets the unit circle about (0, 1) at (-1, 1)
  const ZqCVCurve circle = Circle({0, 1, 0}, 1.0);
  ZqCurveTrimPoint rf, rt;
  ZqCurve* out = nullptr;
  ASSERT_EQ(ZqI::CreateChamferCurve(&line, &circle, 0.5, 1.0, {0.0, kUnset}, {0.6, kAfter}, rf, rt, out),
            ZqI::eOk);
  std::unique_ptr<ZqCurve> cut(out);
  ExpectNear(At(circle, rt.Parameter()), TqGePoint3d(-std::cos(1.0), 1 - std::sin(1.0), 0), 1e-7);
  ExpectNear(At(line, rf.Parameter()), TqGePoint3d(-1.5, 1, 0), 1e-9);
}

TEST(ZqIFilletCurves, SizesThatDoNotFitAndBadInputAnswerErrors) {
  const ZqCVCurve from = Line({-1, 0, 0}, {1, 0, 0}), to = Line({0, -1, 0}, {0, 1, 0});
  const ZqCVCurve apart = Line({5, 5, 0}, {6, 7, 0});
  const ZqCVCurve cubic = zqtest::OpenCubic();
  const ZqCurveTrimPoint kept(0.25, kAfter), keptTo(0.5, kBefore);
  struct Case {
    const char* name;
    const ZqCurve* to;
    double size;
    ZqI::errCode fillet, chamfer;
  };
  const Case cases[] = {
      {"too large", &to, 5.0, ZqI::eNoResult, ZqI::eNoResult},
      {"not meeting", &apart, 0.1, ZqI::eNoResult, ZqI::eNoResult},
      {"zero size", &to, 0.0, ZqI::eBadInput, ZqI::eBadInput},
      {"negative size", &to, -1.0, ZqI::eBadInput, ZqI::eBadInput},
      {"not finite", &to, std::nan(""), ZqI::eBadInput, ZqI::eBadInput},
      {"missing curve", nullptr, 0.1, ZqI::eBadInput, ZqI::eBadInput},
  };
  for (const Case& c : cases) {
    ZqCurveTrimPoint rf = kept, rt = keptTo;
    ZqCurve* out = reinterpret_cast<ZqCurve*>(0x1);
    EXPECT_EQ(ZqI::CreateFilletCurve(&from, c.to, c.size, {0.9, kUnset}, {0.9, kUnset}, rf, rt, out),
              c.fillet)
        << c.name;
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(ZqI::CreateChamferCurve(&from, c.to, c.size, c.size, {0.9, kUnset}, {0.9, kUnset}, rf, rt, out),
              c.chamfer)
        << c.name;
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(rf, kept);
    EXPECT_EQ(rt, keptTo);
  }
  // The twisted cubic starts on `from` but leaves its plane.
  ZqCurveTrimPoint rf, rt;
  ZqCurve* out = nullptr;
  EXPECT_EQ(ZqI::CreateFilletCurve(&from, &cubic, 0.1, {0.9, kUnset}, {0.9, kUnset}, rf, rt, out),
            ZqI::eBadInput);
}

}  // namespace
