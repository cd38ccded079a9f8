// Points, vectors, rays and the growable array: tolerance comparisons with the global tolerance,
// normalisation of zero vectors, ray transforms and array growth.
#include <gtest/gtest.h>

#include <cmath>
#include <type_traits>

#include "geom/TqArray.h"
#include "geom/TqGeLinearEnt3d.h"
#include "geom/TqGeMatrix3d.h"
#include "geom/TqGePoint2d.h"
#include "geom/TqGePoint3d.h"
#include "geom/TqGePolyline3d.h"

namespace {

TEST(TqGePrimitives, ValuesArePlainAndPoint2dIs16Bytes) {
  // Sixteen bytes hold two 8-byte doubles and leave no room for a virtual table pointer or another
  // field.
  EXPECT_EQ(sizeof(TqGePoint2d), 16u);
  EXPECT_TRUE(std::is_standard_layout<TqGePoint3d>::value);
  EXPECT_TRUE(std::is_standard_layout<TqGeVector3d>::value);
  EXPECT_TRUE(std::is_standard_layout<TqGeMatrix3d>::value);
  EXPECT_TRUE(std::is_standard_layout<TqGeRay3d>::value);
  EXPECT_TRUE(std::is_trivially_copyable<TqGePoint2d>::value);
}

TEST(TqGePrimitives, PointEqualityUsesGlobalTolerance) {
  const TqGePoint3d p(1, 2, 3);
  // The offsets are half and twice the tolerance, which keeps the test clear of rounding at the
  // limit itself and holds if the global value changes.
  EXPECT_TRUE(p.isEqualTo(TqGePoint3d(1, 2, 3 + 0.5 * TqGeContext::gTol.equalPoint)));
  EXPECT_FALSE(p.isEqualTo(TqGePoint3d(1, 2, 3 + 2.0 * TqGeContext::gTol.equalPoint)));
  TqGeTol loose;
  loose.equalPoint = 0.1;
  EXPECT_TRUE(p.isEqualTo(TqGePoint3d(1.05, 2, 3), loose));
  EXPECT_DOUBLE_EQ(TqGePoint2d(0, 0).distanceTo(TqGePoint2d(3, 4)), 5.0);
}

// An undefined (NaN) point or vector is equal to nothing, itself included.
TEST(TqGePrimitives, UndefinedValuesAreEqualToNothing) {
  const double nan = std::nan("");
  // Every ordered comparison with NaN is false, so a check that looks for a difference above the
  // tolerance would call these equal; the difference must be shown to lie within it.
  EXPECT_FALSE(TqGePoint3d(nan, 0, 0).isEqualTo(TqGePoint3d(0, 0, 0)));
  EXPECT_FALSE(TqGePoint3d(0, 0, 0).isEqualTo(TqGePoint3d(0, nan, 0)));
  EXPECT_FALSE(TqGePoint2d(nan, nan).isEqualTo(TqGePoint2d(nan, nan)));
  EXPECT_FALSE(TqGeVector3d(0, 0, nan).isEqualTo(TqGeVector3d(0, 0, 1)));
}

TEST(TqGePrimitives, PointVectorArithmetic) {
  const TqGePoint3d a(1, 2, 3), b(4, 6, 3);
  EXPECT_EQ(b - a, TqGeVector3d(3, 4, 0));
  EXPECT_DOUBLE_EQ((b - a).length(), 5.0);
  EXPECT_EQ(a + TqGeVector3d(3, 4, 0), b);
  EXPECT_EQ(TqGeVector3d(1, 0, 0).crossProduct(TqGeVector3d(0, 1, 0)), TqGeVector3d(0, 0, 1));
  // The minus binds before the product, so the vector becomes (-1, 2, -3) and is then doubled.
  EXPECT_EQ(-TqGeVector3d(1, -2, 3) * 2.0, TqGeVector3d(-2, 4, -6));
}

TEST(TqGePrimitives, NormalizeRefusesZeroLengthVectors) {
  TqGeVector3d v(0, 3, 4);
  EXPECT_TRUE(v.normalize(TqGeContext::gTol));
  EXPECT_DOUBLE_EQ(v.length(), 1.0);
  // This length is not zero but counts as zero under the global tolerance. The refusal must leave
  // the vector unchanged, since dividing by so small a length would turn noise into a direction.
  TqGeVector3d zero(0, 0, 1e-14);
  EXPECT_FALSE(zero.normalize(TqGeContext::gTol));
  EXPECT_EQ(zero, TqGeVector3d(0, 0, 1e-14));
}

TEST(TqGePrimitives, RayTransformMovesPointAndTurnsDirection) {
  TqGeRay3d ray;
  EXPECT_EQ(ray.direction(), TqGeVector3d(0, 0, 1));
  ray.set(TqGePoint3d(1, 0, 0), TqGeVector3d(1, 0, 0));
  TqGeMatrix3d m;
  m.setToTranslation(TqGeVector3d(0, 0, 5));
  // Only the upper left entries change, so the translation of 5 along z stays. The point (1, 0, 0)
  // turns to (0, 1, 0) and then moves to (0, 1, 5), while the direction turns without moving.
  m(0, 0) = 0, m(0, 1) = -1, m(1, 0) = 1, m(1, 1) = 0;  // quarter turn about z
  ray.transformBy(m);
  EXPECT_EQ(ray.pointOnLine(), TqGePoint3d(0, 1, 5));
  EXPECT_EQ(ray.direction(), TqGeVector3d(0, 1, 0));
  const TqGeLinearEnt3d& line = ray;
  EXPECT_EQ(line.pointOnLine(), TqGePoint3d(0, 1, 5));
}

TEST(TqGePrimitives, ArrayGrowsByStepAndCopiesDeeply) {
  TqArray<TqGePoint3d> a(0, 8);
  EXPECT_EQ(a.growLength(), 8);
  // Twenty appends pass the growth step of 8 more than once, so elements must survive regrowth,
  // and each append returns the index of its new element.
  for (int i = 0; i < 20; ++i) EXPECT_EQ(a.append(TqGePoint3d(i, 0, 0)), i);
  EXPECT_EQ(a.length(), 20);
  EXPECT_GE(a.physicalLength(), 20);
  TqArray<TqGePoint3d> b = a;
  b[0].x = 99;
  EXPECT_EQ(a[0].x, 0.0);
  a.removeAt(0);
  EXPECT_EQ(a.first().x, 1.0);
  // The insertion fills the place freed by removeAt, so from index 1 on each x equals its index
  // again, which the search for 5 below relies on.
  a.insertAt(0, TqGePoint3d(-1, 0, 0));
  EXPECT_EQ(a.first().x, -1.0);
  EXPECT_EQ(a.last().x, 19.0);
  EXPECT_EQ(a.find(TqGePoint3d(5, 0, 0)), 5);
  a.setLogicalLength(3);
  EXPECT_EQ(a.length(), 3);
  // Source and target are the same array, so the copy must stop at the original three elements:
  // the length goes from 3 to 6, and entries 3 to 5 repeat 0 to 2.
  a.append(a);
  ASSERT_EQ(a.length(), 6);
  EXPECT_EQ(a[3], a[0]);
  EXPECT_EQ(a[5], a[2]);
}

TEST(TqGePrimitives, PolylineKeepsFitPointsInOrder) {
  TqGePolyline3d line;
  line.appendFitPoint(TqGePoint3d(0, 0, 0));
  line.appendFitPoint(TqGePoint3d(1, 0, 0));
  ASSERT_EQ(line.numFitPoints(), 2);
  EXPECT_EQ(line.fitPointAt(1), TqGePoint3d(1, 0, 0));
}

}  // namespace
