// Interpolation through fit points for open and closed curves at spacings from even to very uneven
// (every point passed through to 1e-9 at its parameter, closed curves smooth across the seam), and the
// fit point a curve gains at a parameter: its position and the index it takes; and the fit points a curve
// gives within a tolerance (on the curve, chords within the tolerance, ends kept, no repeated start).
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "ZqBuilderTestUtil.h"
#include "kernel/ZqICurves.h"

namespace {

using zqtest::At;
using zqtest::ExpectNear;
using zqtest::TangentAt;

// n points on a wobbly loop; spread 0 is even, larger spreads bunch the points up unevenly.
TqArray<TqGePoint3d> Loop(int n, double spread) {
  TqArray<TqGePoint3d> pts;
  for (int i = 0; i < n; ++i) {
    const double s = (i + spread * std::sin(1.7 * i) * (i % 3 == 0 ? 0.45 : 0.2)) / n;
    const double a = 2 * M_PI * s;
    pts.append(TqGePoint3d((3 + std::cos(5 * a)) * std::cos(a), (3 + std::cos(5 * a)) * std::sin(a),
                           std::sin(3 * a)));
  }
  return pts;
}

std::unique_ptr<ZqCurve> Fit(const TqArray<TqGePoint3d>& pts, int closed) {
  ZqCurve* out = nullptr;
  EXPECT_EQ(ZqI::CreateCurveFromFitPoints(pts, closed, out), ZqI::eOk);
  return std::unique_ptr<ZqCurve>(out);
}

TEST(ZqIFitPoints, PassesThroughEveryPointOpenAndClosedForEverySpacing) {
  for (int n : {2, 3, 4, 5, 9, 40, 500})
    for (double spread : {0.0, 1.0, 2.0})
      for (int closed : {0, 1}) {
        if (closed && n < 3) continue;
        const TqArray<TqGePoint3d> pts = Loop(n, spread);
        std::unique_ptr<ZqCurve> c = Fit(pts, closed);
        ASSERT_TRUE(c) << n << " " << spread << " " << closed;
        const ZqCVCurve* cv = ZqCVCurve::Cast(c.get());
        ASSERT_EQ(cv->NumberOfFitPoints(), n);
        EXPECT_EQ(c->IsPeriodic(), closed != 0);
        EXPECT_EQ(cv->Degree(), closed ? 3 : std::min(3, n - 1));
        for (int i = 0; i < n; ++i) ExpectNear(At(*c, cv->FitParameter(i)), pts[i], 1e-9);
        if (closed) {
          // Smooth across the seam: the tangent at the start is the one at the end.
          double a = 0, b = 0;
          c->ParameterRange(a, b);
          const TqGeVector3d t0 = TangentAt(*c, a), t1 = TangentAt(*c, b);
          EXPECT_LE((t0 - t1).length(), 1e-9 * t0.length()) << n;
        }
      }
}

TEST(ZqIFitPoints, ExtremeSpacingStillPassesThroughThePoints) {
  // Pairs of points a millionth apart between long legs.
  TqArray<TqGePoint3d> pts;
  for (int i = 0; i < 12; ++i) {
    pts.append(TqGePoint3d(std::cos(i * 0.5), std::sin(i * 0.5), 0.1 * i));
    pts.append(TqGePoint3d(std::cos(i * 0.5) + 1e-6, std::sin(i * 0.5), 0.1 * i));
  }
  for (int closed : {0, 1}) {
    std::unique_ptr<ZqCurve> c = Fit(pts, closed);
    ASSERT_TRUE(c);
    const ZqCVCurve* cv = ZqCVCurve::Cast(c.get());
    for (int i = 0; i < pts.length(); ++i) ExpectNear(At(*c, cv->FitParameter(i)), pts[i], 1e-9);
  }
}

TEST(ZqIFitPoints, AdditionalFitPointLiesOnTheCurveWithItsIndex) {
  const TqArray<TqGePoint3d> pts = Loop(6, 1.0);
  for (int closed : {0, 1}) {
    std::unique_ptr<ZqCurve> c = Fit(pts, closed);
    const ZqCVCurve* cv = ZqCVCurve::Cast(c.get());
    double a = 0, b = 0;
    c->ParameterRange(a, b);
    for (int k = 0; k + 1 < 6; ++k) {
      const double u = 0.5 * (cv->FitParameter(k) + cv->FitParameter(k + 1));
      TqGePoint3d p;
      int index = -1;
      ASSERT_EQ(ZqI::GenerateAdditionalCurveFitPoint(u, c.get(), p, index), ZqI::eOk);
      EXPECT_EQ(index, k + 1);
      ExpectNear(p, At(*c, u), 1e-12);
    }
    TqGePoint3d p;
    int index = -1;
    if (closed) {
      // Past the last point of a closed curve: the closing span, and a whole period further the same.
      const double u = 0.5 * (cv->FitParameter(5) + b);
      ASSERT_EQ(ZqI::GenerateAdditionalCurveFitPoint(u + 3 * (b - a), c.get(), p, index), ZqI::eOk);
      EXPECT_EQ(index, 6);
      ExpectNear(p, At(*c, u), 1e-9);
    } else {
      EXPECT_EQ(ZqI::GenerateAdditionalCurveFitPoint(b + 1.0, c.get(), p, index), ZqI::eOutOfRange);
    }
    // On an existing fit point: nothing to add, position and index untouched.
    p = TqGePoint3d(7, 7, 7);
    index = -1;
    EXPECT_EQ(ZqI::GenerateAdditionalCurveFitPoint(cv->FitParameter(2), c.get(), p, index), ZqI::eNoResult);
    EXPECT_EQ(ZqI::GenerateAdditionalCurveFitPoint(a, c.get(), p, index), ZqI::eNoResult);
    EXPECT_EQ(p, TqGePoint3d(7, 7, 7));
    EXPECT_EQ(index, -1);
  }
}

TEST(ZqIFitPoints, AdditionalFitPointNeedsFitData) {
  TqGePoint3d p;
  int index = -1;
  EXPECT_EQ(ZqI::GenerateAdditionalCurveFitPoint(0.5, nullptr, p, index), ZqI::eBadInput);
  const ZqCVCurve plain = zqtest::OpenCubic();
  EXPECT_EQ(ZqI::GenerateAdditionalCurveFitPoint(0.5, &plain, p, index), ZqI::eBadInput);
  std::unique_ptr<ZqCurve> c = Fit(Loop(5, 0.0), 0);
  EXPECT_EQ(ZqI::GenerateAdditionalCurveFitPoint(std::nan(""), c.get(), p, index), ZqI::eBadInput);
  EXPECT_EQ(index, -1);
}

TEST(ZqIFitPoints, FitPointsWithinAToleranceLieOnTheCurveWithChordsWithinIt) {
  const ZqCVCurve circle = zqtest::UnitCircle();
  const ZqCVCurve open = zqtest::OpenCubic();
  for (double tolerance : {0.1, 0.01, 0.0001}) {
    TqArray<TqGePoint3d> pts;
    ASSERT_EQ(ZqI::GenerateCurveFitPointsUsingTolerance(&circle, tolerance, pts), ZqI::eOk);
    ASSERT_GE(pts.length(), 3);
    EXPECT_FALSE(pts.last().isEqualTo(pts[0])) << "a closed curve gives its start once";
    for (int i = 0; i < pts.length(); ++i) {
      EXPECT_NEAR(std::hypot(pts[i].x, pts[i].y), 1.0, 1e-12);
      const TqGePoint3d& q = pts[(i + 1) % pts.length()];
      const double mid = std::hypot(0.5 * (pts[i].x + q.x), 0.5 * (pts[i].y + q.y));
      EXPECT_LE(1.0 - mid, tolerance) << "chord " << i << " sags no more than the tolerance";
    }
    // Finer tolerances need more points.
    TqArray<TqGePoint3d> coarse;
    ASSERT_EQ(ZqI::GenerateCurveFitPointsUsingTolerance(&circle, tolerance * 10, coarse), ZqI::eOk);
    EXPECT_LT(coarse.length(), pts.length());

    ASSERT_EQ(ZqI::GenerateCurveFitPointsUsingTolerance(&open, tolerance, pts), ZqI::eOk);
    double s0 = 0, s1 = 0;
    ASSERT_EQ(open.ParameterRange(s0, s1), ZqI::eOk);
    ExpectNear(pts[0], At(open, s0), 1e-12);
    ExpectNear(pts.last(), At(open, s1), 1e-12);
  }
}

TEST(ZqIFitPoints, FitPointsWithinAToleranceFailEmpty) {
  const ZqCVCurve circle = zqtest::UnitCircle();
  const ZqCurve empty;
  for (double tolerance : {0.0, -0.5, std::nan(""), HUGE_VAL}) {
    TqArray<TqGePoint3d> pts;
    pts.append(TqGePoint3d(9, 9, 9));
    EXPECT_EQ(ZqI::GenerateCurveFitPointsUsingTolerance(&circle, tolerance, pts), ZqI::eBadInput) << tolerance;
    EXPECT_EQ(pts.length(), 0);
  }
  TqArray<TqGePoint3d> pts;
  pts.append(TqGePoint3d(9, 9, 9));
  EXPECT_EQ(ZqI::GenerateCurveFitPointsUsingTolerance(nullptr, 0.1, pts), ZqI::eBadInput);
  EXPECT_EQ(ZqI::GenerateCurveFitPointsUsingTolerance(&empty, 0.1, pts), ZqI::eBadInput);
  EXPECT_EQ(pts.length(), 0);
}

}  // namespace
