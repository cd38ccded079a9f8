// The conversions between the host's row-vector Matrix3 and the primitives' column-vector matrix:
// exact both ways for rotations, non-uniform scales, mirrors and translations, and the same placement
// of points on either side.
#include <gtest/gtest.h>

#include <cmath>

#include "geom/TqGeMatrix3d.h"
#include "geom/TqGePlane.h"
#include "geom/TqGePoint3d.h"
#include "host/Matrix3.h"
#include "params/KxTransform.h"

namespace {

struct HostCase {
  const char* name;
  Matrix3 m;
};

std::vector<HostCase> HostCases() {
  const float quarter = static_cast<float>(M_PI / 2);
  Matrix3 shear = Matrix3::Identity();
  shear[1] = Point3(0.25, 1, 0);
  return {
      {"identity", Matrix3::Identity()},
      {"rotate x", RotateXMatrix(0.7f)},
      {"rotate y quarter", RotateYMatrix(quarter)},
      {"rotate z then translate", RotateZMatrix(1.3f) * TransMatrix(Point3(4, -5, 6.5))},
      {"non-uniform scale", ScaleMatrix(Point3(2, 0.5, 3))},
      {"mirror x", ScaleMatrix(Point3(-1, 1, 1))},
      {"mirror z, rotated, moved",
       ScaleMatrix(Point3(1, 1, -2)) * RotateXMatrix(-0.4f) * TransMatrix(Point3(1, 2, 3))},
      {"shear", shear * TransMatrix(Point3(-7, 0, 0.125))},
  };
}

TEST(KxTransformMatrixTest, HostMatrixRowsBecomeColumnsExactlyAndComeBack) {
  for (const HostCase& c : HostCases()) {
    const TqGeMatrix3d g = KxTransform::GeMat(c.m);
    for (int r = 0; r < 3; ++r) {
      for (int col = 0; col < 4; ++col) {
        EXPECT_EQ(g(r, col), static_cast<double>(c.m.GetRow(col)[r])) << c.name << " r" << r << " c" << col;
      }
    }
    EXPECT_EQ(g(3, 0), 0.0) << c.name;
    EXPECT_EQ(g(3, 1), 0.0) << c.name;
    EXPECT_EQ(g(3, 2), 0.0) << c.name;
    EXPECT_EQ(g(3, 3), 1.0) << c.name;
    const Matrix3 back = KxTransform::OvrexMat(g);
    EXPECT_EQ(back, c.m) << c.name;
    EXPECT_EQ(back.GetFlags(), 0) << c.name;
  }
}

TEST(KxTransformMatrixTest, BothMatricesPlacePointsAlike) {
  const Point3 points[] = {Point3(0, 0, 0), Point3(1, 0, 0), Point3(0, 1, 0), Point3(0.5, -2, 3)};
  for (const HostCase& c : HostCases()) {
    const TqGeMatrix3d g = KxTransform::GeMat(c.m);
    for (const Point3& p : points) {
      const Point3 host = p * c.m;
      TqGePoint3d prim(p.x, p.y, p.z);
      prim.transformBy(g);
      EXPECT_NEAR(prim.x, host.x, 1e-5) << c.name;
      EXPECT_NEAR(prim.y, host.y, 1e-5) << c.name;
      EXPECT_NEAR(prim.z, host.z, 1e-5) << c.name;
    }
    // Mirrors stay mirrors.
    EXPECT_EQ(g.det() < 0, c.m.Determinant() < 0) << c.name;
  }
  // A quarter turn about z takes the x axis to +y on both sides.
  const TqGeMatrix3d quarter = KxTransform::GeMat(RotateZMatrix(static_cast<float>(M_PI / 2)));
  TqGePoint3d x(1, 0, 0);
  x.transformBy(quarter);
  EXPECT_NEAR(x.y, 1.0, 1e-6);
}

TEST(KxTransformMatrixTest, PrimitivesMatrixGoesToTheHostAndBackForFloatEntries) {
  TqGeMatrix3d mirror;
  mirror.setToMirroring(TqGePlane(TqGePoint3d(0, 0, 1), TqGeVector3d(0, 0, 1)));
  TqGeMatrix3d scale;
  scale.setToScaling(0.5);
  TqGeMatrix3d general;
  const double entries[3][4] = {{0, -2, 0, 10}, {1.5, 0, 0, -3}, {0, 0, -1, 0.25}};
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 4; ++c) general(r, c) = entries[r][c];
  const TqGeMatrix3d cases[] = {TqGeMatrix3d(), mirror, scale, general, mirror * general};
  for (const TqGeMatrix3d& m : cases) {
    const Matrix3 host = KxTransform::OvrexMat(m);
    // The translation column of m is the host's translation row.
    EXPECT_EQ(host.GetTrans(), Point3(m(0, 3), m(1, 3), m(2, 3)));
    EXPECT_TRUE(KxTransform::GeMat(host).isEqualTo(m, 0.0));
  }
  // Doubles come back through float precision.
  TqGeMatrix3d fine;
  fine(0, 3) = 0.1;
  EXPECT_NEAR(KxTransform::GeMat(KxTransform::OvrexMat(fine))(0, 3), 0.1, 1e-7);
  // The last row is not read.
  TqGeMatrix3d projective;
  projective(3, 0) = 5;
  EXPECT_TRUE(KxTransform::OvrexMat(projective).IsIdentity());
}

}  // namespace
