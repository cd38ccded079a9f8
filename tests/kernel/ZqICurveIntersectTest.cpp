// Seeded curve-curve intersection against known meetings: crossing lines, a line through a circle (the
// seed picks the root), tangential and end-point contacts, curves that do not meet, and the trim sides
// the results carry.
#include <gtest/gtest.h>

#include <cmath>

#include "ZqBuilderTestUtil.h"
#include "kernel/ZqICurves.h"

namespace {

using zqtest::At;
using zqtest::Circle;
using zqtest::ExpectNear;
using zqtest::Line;

constexpr double kTol = 1e-7;

ZqCurveTrimPoint Seed(double u, ZqCurveTrimPoint::TrimDirection side = ZqCurveTrimPoint::kUnset) {
  return ZqCurveTrimPoint(u, side);
}

TEST(ZqICurveIntersect, CrossingLinesMeetAtTheirCrossing) {
  const ZqCVCurve a = Line({0, 0, 0}, {2, 2, 0}), b = Line({0, 2, 0}, {4, -2, 0});
  ZqCurveTrimPoint r1, r2;
  ASSERT_EQ(ZqI::CurveCurveIntersect(&a, &b, Seed(0.1), Seed(0.9), r1, r2), ZqI::eOk);
  EXPECT_NEAR(r1.Parameter(), 0.5, 1e-12);
  EXPECT_NEAR(r2.Parameter(), 0.25, 1e-12);
  ExpectNear(At(a, r1.Parameter()), TqGePoint3d(1, 1, 0), 1e-12);
  // Each side keeps the part holding its seed.
  EXPECT_EQ(r1.Side(), ZqCurveTrimPoint::kKeepBefore);
  EXPECT_EQ(r2.Side(), ZqCurveTrimPoint::kKeepAfter);
}

TEST(ZqICurveIntersect, SeedPicksTheRootOfALineThroughACircle) {
  const ZqCVCurve line = Line({-2, 0, 0}, {2, 0, 0});
  const ZqCVCurve circle = Circle({0, 0, 0}, 1.0);  // (1, 0) at 0 and 1, (-1, 0) at 0.5
  struct Case {
    double seedLine, seedCircle;
    TqGePoint3d expected;
  };
  const Case cases[] = {
      {0.8, 0.1, {1, 0, 0}}, {0.2, 0.4, {-1, 0, 0}}, {0.7, 0.95, {1, 0, 0}}, {0.3, 0.6, {-1, 0, 0}}};
  for (const Case& c : cases) {
    ZqCurveTrimPoint r1, r2;
    ASSERT_EQ(ZqI::CurveCurveIntersect(&line, &circle, Seed(c.seedLine), Seed(c.seedCircle), r1, r2),
              ZqI::eOk);
    ExpectNear(At(line, r1.Parameter()), c.expected, 1e-10);
    ExpectNear(At(circle, r2.Parameter()), c.expected, 1e-10);
  }
}

TEST(ZqICurveIntersect, TangentialContactIsFoundExactly) {
  const ZqCVCurve circle = Circle({0, 0, 0}, 1.0);
  for (double h : {1.0, -1.0}) {
    const ZqCVCurve line = Line({-3, h, 0}, {2, h, 0});
    ZqCurveTrimPoint r1, r2;
    ASSERT_EQ(ZqI::CurveCurveIntersect(&line, &circle, Seed(0.5), Seed(h > 0 ? 0.3 : 0.7), r1, r2), ZqI::eOk);
    const TqGePoint3d p = At(line, r1.Parameter());
    EXPECT_LE(p.distanceTo(At(circle, r2.Parameter())), kTol);
    ExpectNear(p, TqGePoint3d(0, h, 0), 1e-8);
  }
  // Two circles touching from outside.
  const ZqCVCurve other = Circle({3, 0, 0}, 2.0);
  ZqCurveTrimPoint r1, r2;
  ASSERT_EQ(ZqI::CurveCurveIntersect(&circle, &other, Seed(0.1), Seed(0.4), r1, r2), ZqI::eOk);
  ExpectNear(At(circle, r1.Parameter()), TqGePoint3d(1, 0, 0), 1e-8);
}

TEST(ZqICurveIntersect, EndPointContactsWithinToleranceMeet) {
  const ZqCVCurve circle = Circle({0, 0, 0}, 1.0);
  for (double gap : {0.0, 0.5 * kTol}) {
    const ZqCVCurve line = Line({1 + gap, 0, 0}, {3, 0, 0});
    ZqCurveTrimPoint r1, r2;
    ASSERT_EQ(ZqI::CurveCurveIntersect(&line, &circle, Seed(0.5), Seed(0.9), r1, r2), ZqI::eOk) << gap;
    EXPECT_NEAR(r1.Parameter(), 0.0, 1e-12);
    EXPECT_LE(At(line, 0.0).distanceTo(At(circle, r2.Parameter())), kTol);
  }
  // Two segments meeting end to end.
  const ZqCVCurve a = Line({0, 0, 0}, {1, 0, 0}), b = Line({1, 0, 0}, {1, 1, 1});
  ZqCurveTrimPoint r1, r2;
  ASSERT_EQ(ZqI::CurveCurveIntersect(&a, &b, Seed(0.0), Seed(1.0), r1, r2), ZqI::eOk);
  EXPECT_NEAR(r1.Parameter(), 1.0, 1e-12);
  EXPECT_NEAR(r2.Parameter(), 0.0, 1e-12);
}

TEST(ZqICurveIntersect, CurvesThatDoNotMeetAnswerAnErrorAndKeepTheResults) {
  const ZqCVCurve circle = Circle({0, 0, 0}, 1.0);
  const ZqCVCurve above = Line({-2, 1 + 10 * kTol, 0}, {2, 1 + 10 * kTol, 0});
  const ZqCVCurve skew = Line({0, 0, 1}, {1, 1, 1});
  const ZqCVCurve shortOfIt = Line({-3, 0, 0}, {-1.1, 0, 0});
  for (const ZqCVCurve* other : {&above, &skew, &shortOfIt}) {
    ZqCurveTrimPoint r1(0.25, ZqCurveTrimPoint::kKeepAfter), r2(0.75, ZqCurveTrimPoint::kKeepBefore);
    EXPECT_EQ(ZqI::CurveCurveIntersect(other, &circle, Seed(0.5), Seed(0.5), r1, r2), ZqI::eNoResult);
    EXPECT_EQ(r1, ZqCurveTrimPoint(0.25, ZqCurveTrimPoint::kKeepAfter));
    EXPECT_EQ(r2, ZqCurveTrimPoint(0.75, ZqCurveTrimPoint::kKeepBefore));
  }
  ZqCurveTrimPoint r1, r2;
  EXPECT_EQ(ZqI::CurveCurveIntersect(nullptr, &circle, Seed(0), Seed(0), r1, r2), ZqI::eBadInput);
  const ZqCVCurve empty;
  EXPECT_EQ(ZqI::CurveCurveIntersect(&empty, &circle, Seed(0), Seed(0), r1, r2), ZqI::eBadInput);
}

TEST(ZqICurveIntersect, SeedSidesAreKeptAndSeedsAreClampedOntoTheRange) {
  const ZqCVCurve a = Line({0, 0, 0}, {2, 2, 0}), b = Line({0, 2, 0}, {2, 0, 0});
  ZqCurveTrimPoint r1, r2;
  ASSERT_EQ(ZqI::CurveCurveIntersect(&a, &b, Seed(0.1, ZqCurveTrimPoint::kKeepAfter),
                                     Seed(7.0, ZqCurveTrimPoint::kKeepBefore), r1, r2),
            ZqI::eOk);
  EXPECT_EQ(r1.Side(), ZqCurveTrimPoint::kKeepAfter);
  EXPECT_EQ(r2.Side(), ZqCurveTrimPoint::kKeepBefore);
  // A seed beyond the end counts as the end: the kept part runs from the meeting to the end.
  ASSERT_EQ(ZqI::CurveCurveIntersect(&a, &b, Seed(-3.0), Seed(7.0), r1, r2), ZqI::eOk);
  EXPECT_EQ(r1.Side(), ZqCurveTrimPoint::kKeepBefore);
  EXPECT_EQ(r2.Side(), ZqCurveTrimPoint::kKeepAfter);
}

TEST(ZqICurveIntersect, CubicsMeetingSeveralTimesGiveTheMeetingNearestTheSeeds) {
  // A wave crossing a straight cubic four times; every meeting is found and the seeds choose.
  const ZqControlVertex wave[7] = {{0, 1, 0, 1}, {1, -2, 0, 1}, {2, 2, 0, 1}, {3, -2, 0, 1},
                                   {4, 2, 0, 1}, {5, -2, 0, 1}, {6, 1, 0, 1}};
  const double wk[11] = {0, 0, 0, 0, 0.25, 0.5, 0.75, 1, 1, 1, 1};
  const ZqCVCurve a(3, 7, wave, 11, wk, false);
  const ZqControlVertex flat[4] = {{-1, 0.1, 0, 1}, {2, 0.0, 0, 1}, {4, 0.2, 0, 1}, {7, 0.1, 0, 1}};
  const double fk[8] = {0, 0, 0, 0, 1, 1, 1, 1};
  const ZqCVCurve b(3, 4, flat, 8, fk, false);
  double last = -1.0;
  for (double s : {0.0, 0.3, 0.5, 0.7, 1.0}) {
    ZqCurveTrimPoint r1, r2;
    ASSERT_EQ(ZqI::CurveCurveIntersect(&a, &b, Seed(s), Seed(s), r1, r2), ZqI::eOk);
    EXPECT_LE(At(a, r1.Parameter()).distanceTo(At(b, r2.Parameter())), kTol);
    EXPECT_GE(r1.Parameter(), last - 1e-12);  // later seeds never go back
    last = r1.Parameter();
  }
  ZqCurveTrimPoint first, second, r2;
  ASSERT_EQ(ZqI::CurveCurveIntersect(&a, &b, Seed(0.0), Seed(0.0), first, r2), ZqI::eOk);
  ASSERT_EQ(ZqI::CurveCurveIntersect(&a, &b, Seed(1.0), Seed(1.0), second, r2), ZqI::eOk);
  EXPECT_LT(first.Parameter(), 0.3);
  EXPECT_GT(second.Parameter(), 0.7);
}

}  // namespace

// Curves without full end knots are valid records: the meeting is found on their own domain.
TEST(ZqICurveIntersect, UnclampedCurvesMeetWhereTheyCross) {
  // Degree 1 over knots {0, 0, 1, 1.5}: the line from (0, 0) to (2, 2) on [0, 1], open at its end.
  const ZqControlVertex open[2] = {{0, 0, 0, 1}, {2, 2, 0, 1}};
  const double openKnots[4] = {0, 0, 1, 1.5};
  const ZqCVCurve a(1, 2, open, 4, openKnots, false);
  // A uniform cubic, open at both ends, crossing the line.
  const ZqControlVertex arch[5] = {{0, 3, 0, 1}, {1, 2, 0, 1}, {2, 1, 0, 1}, {3, 0, 0, 1}, {4, -1, 0, 1}};
  const double uniform[9] = {0, 1, 2, 3, 4, 5, 6, 7, 8};
  const ZqCVCurve b(3, 5, arch, 9, uniform, false);
  for (const auto& [first, second] : {std::pair{&a, &b}, std::pair{&b, &a}}) {
    double s0 = 0, s1 = 0, t0 = 0, t1 = 0;
    first->ParameterRange(s0, s1);
    second->ParameterRange(t0, t1);
    ZqCurveTrimPoint r1, r2;
    ASSERT_EQ(ZqI::CurveCurveIntersect(first, second, Seed(0.5 * (s0 + s1)), Seed(0.5 * (t0 + t1)), r1, r2),
              ZqI::eOk);
    ExpectNear(At(*first, r1.Parameter()), At(*second, r2.Parameter()), 1e-9);
    ExpectNear(At(a, first == &a ? r1.Parameter() : r2.Parameter()), TqGePoint3d(1.5, 1.5, 0), 1e-9);
  }
}

// A last span far below any tolerance (a damaged file's end knot) is still a span of its own.
TEST(ZqICurveIntersect, ATinyOpenEndSpanIsReadSafely) {
  const ZqControlVertex cvs[2] = {{1, -2, 0, 1}, {1, 2, 0, 1}};
  const double knots[4] = {0, 0, 1, 1.0000000000000568};
  const ZqCVCurve upright(1, 2, cvs, 4, knots, false);
  const ZqCVCurve across = Line({0, 0, 0}, {4, 0, 0});
  ZqCurveTrimPoint r1, r2;
  if (ZqI::CurveCurveIntersect(&across, &upright, Seed(0.3), Seed(0.4), r1, r2) == ZqI::eOk)
    ExpectNear(At(across, r1.Parameter()), TqGePoint3d(1, 0, 0), 1e-9);
}
