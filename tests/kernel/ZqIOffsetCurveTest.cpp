// Offsets of planar curves: a line moves sideways exactly, a circle becomes the concentric circle of
// radius r + d or r - d, a planar cubic (also in a tilted plane) stays at distance d from the input at
// every sampled point, within the stated tolerance; non-planar curves, folding offsets and corners give
// errors and no curve.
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

constexpr double kTol = ZqI::kOffsetTolerance;

std::unique_ptr<ZqCurve> Offset(const ZqCurve& c, double d) {
  ZqCurve* out = nullptr;
  EXPECT_EQ(ZqI::CreateOffsetCurve(&c, d, out), ZqI::eOk) << d;
  return std::unique_ptr<ZqCurve>(out);
}

// Every sample of the offset lies at d from the input's point at the same parameter, across its
// tangent, and to its right seen from normal's side.
void ExpectOffset(const ZqCurve& input, const ZqCurve& offset, double d, const TqGeVector3d& normal) {
  double a = 0, b = 0, oa = 0, ob = 0;
  input.ParameterRange(a, b);
  offset.ParameterRange(oa, ob);
  EXPECT_NEAR(oa, a, 1e-12);
  EXPECT_NEAR(ob, b, 1e-12);
  for (double u : zqtest::Samples(a, b, 257)) {
    const TqGePoint3d p = At(input, u);
    const TqGeVector3d t = TangentAt(input, u).normal();
    const TqGePoint3d expected = p + t.crossProduct(normal) * d;
    EXPECT_LE(At(offset, u).distanceTo(expected), kTol) << u;
  }
}

TEST(ZqIOffsetCurve, LineMovesSidewaysExactly) {
  const ZqCVCurve line = Line({0, 0, 0}, {4, 3, 0});
  for (double d : {1.0, -2.5}) {
    std::unique_ptr<ZqCurve> off = Offset(line, d);
    ASSERT_TRUE(off);
    ExpectOffset(line, *off, d, TqGeVector3d(0, 0, 1));
    // Right of the direction of travel seen from +z for a positive distance.
    ExpectNear(At(*off, 0.0), TqGePoint3d(0.6 * d, -0.8 * d, 0), 1e-12);
  }
}

TEST(ZqIOffsetCurve, CircleGivesTheConcentricCircle) {
  const TqGePoint3d centre(1, -2, 3);
  const ZqCVCurve circle = Circle(centre, 2.0);  // counter-clockwise seen from +z: positive is outwards
  for (double d : {0.5, -0.5, 1.9, -1.9, 10.0}) {
    std::unique_ptr<ZqCurve> off = Offset(circle, d);
    ASSERT_TRUE(off);
    ExpectOffset(circle, *off, d, TqGeVector3d(0, 0, 1));
    for (double u : zqtest::Samples(0, 1, 301)) {
      const TqGePoint3d p = At(*off, u);
      EXPECT_NEAR(p.distanceTo(centre), 2.0 + d, kTol) << d << " " << u;
      EXPECT_NEAR(p.z, centre.z, 1e-12);
    }
    EXPECT_TRUE(off->IsClosed());
  }
}

TEST(ZqIOffsetCurve, PlanarCubicStaysAtTheDistanceInAnyPlane) {
  ZqCVCurve cubic = zqtest::PlanarArcCubic();
  TqGeVector3d normal(0, 0, 1);
  for (int tilted : {0, 1}) {
    if (tilted) {
      // Turn the plane about the x axis: its normal (0, -sin, cos) still points to +z.
      TqGeMatrix3d m;
      const double a = 0.7;
      m.entry[1][1] = std::cos(a), m.entry[1][2] = -std::sin(a);
      m.entry[2][1] = std::sin(a), m.entry[2][2] = std::cos(a);
      ASSERT_EQ(cubic.Transform(m), ZqI::eOk);
      normal = TqGeVector3d(0, -std::sin(a), std::cos(a));
    }
    for (double d : {0.3, -0.3, 1.0}) {
      std::unique_ptr<ZqCurve> off = Offset(cubic, d);
      ASSERT_TRUE(off) << tilted << " " << d;
      ExpectOffset(cubic, *off, d, normal);
    }
  }
}

TEST(ZqIOffsetCurve, ClosedInterpolatedCurveKeepsItsSeam) {
  TqArray<TqGePoint3d> pts;
  for (int i = 0; i < 7; ++i)
    pts.append(TqGePoint3d((4 + 0.5 * std::cos(3.0 * i)) * std::cos(i * 2 * M_PI / 7),
                           (4 + 0.5 * std::cos(3.0 * i)) * std::sin(i * 2 * M_PI / 7), 1));
  ZqCurve* fit = nullptr;
  ASSERT_EQ(ZqI::CreateCurveFromFitPoints(pts, 1, fit), ZqI::eOk);
  std::unique_ptr<ZqCurve> loop(fit);
  std::unique_ptr<ZqCurve> off = Offset(*loop, 0.25);
  ASSERT_TRUE(off);
  ExpectOffset(*loop, *off, 0.25, TqGeVector3d(0, 0, 1));
  EXPECT_TRUE(off->IsClosed());
}

TEST(ZqIOffsetCurve, RefusesWhatItCannotRepresent) {
  const ZqCVCurve twisted = zqtest::OpenCubic();
  const ZqCVCurve circle = Circle({0, 0, 0}, 1.0);
  const ZqControlVertex corner[3] = {{0, 0, 0, 1}, {1, 0, 0, 1}, {1, 1, 0, 1}};
  const double knots[5] = {0, 0, 0.5, 1, 1};
  const ZqCVCurve polyline(1, 3, corner, 5, knots, false);
  struct Case {
    const char* name;
    const ZqCurve* curve;
    double d;
    ZqI::errCode code;
  };
  const Case cases[] = {
      {"not planar", &twisted, 0.5, ZqI::eNotSupported},
      {"folds inside the circle", &circle, -1.0, ZqI::eNoResult},
      {"beyond the centre", &circle, -3.0, ZqI::eNoResult},
      {"corner", &polyline, 0.1, ZqI::eNotSupported},
      {"not finite", &circle, std::nan(""), ZqI::eBadInput},
      {"missing", nullptr, 1.0, ZqI::eBadInput},
  };
  for (const Case& c : cases) {
    ZqCurve* out = reinterpret_cast<ZqCurve*>(0x1);
    EXPECT_EQ(ZqI::CreateOffsetCurve(c.curve, c.d, out), c.code) << c.name;
    EXPECT_EQ(out, nullptr) << c.name;
  }
}

}  // namespace
