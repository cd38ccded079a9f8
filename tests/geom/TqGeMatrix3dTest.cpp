// The placement matrix against hand-computed values: products act right to left on column vectors,
// the inverse undoes general affine matrices, mirroring reflects in the plane, and the frame split
// returns the columns.
#include <gtest/gtest.h>

#include <cmath>

#include "geom/TqGeMatrix3d.h"
#include "geom/TqGePlane.h"

namespace {

// Fills the matrix from a table laid out as on paper, so the translation is the fourth entry of
// each of the first three rows. All sixteen entries are overwritten, and nothing of the default
// identity remains.
TqGeMatrix3d FromRows(const double rows[4][4]) {
  TqGeMatrix3d m;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) m(r, c) = rows[r][c];
  return m;
}

void ExpectPointNear(const TqGePoint3d& a, const TqGePoint3d& b, double tol = 1e-12) {
  EXPECT_NEAR(a.x, b.x, tol);
  EXPECT_NEAR(a.y, b.y, tol);
  EXPECT_NEAR(a.z, b.z, tol);
}

TEST(TqGeMatrix3d, DefaultIsIdentityAndKeepsPoints) {
  TqGeMatrix3d m;
  EXPECT_TRUE(m.isIdentity());
  TqGePoint3d p(1.5, -2.0, 3.25);
  p.transformBy(m);
  EXPECT_EQ(p, TqGePoint3d(1.5, -2.0, 3.25));
}

// The two products use the same factors in opposite orders, and the point is chosen so that the
// results differ: (1, 1, 1) doubles to (2, 2, 2) and moves to (3, 2, 2).
TEST(TqGeMatrix3d, ProductAppliesRightFactorFirst) {
  TqGeMatrix3d translate;
  translate.setToTranslation(TqGeVector3d(1, 0, 0));
  TqGeMatrix3d scale;
  scale.setToScaling(2.0);
  // translate * scale: scale first, then translate.
  TqGePoint3d p(1, 1, 1);
  p.transformBy(translate * scale);
  EXPECT_EQ(p, TqGePoint3d(3, 2, 2));
  TqGePoint3d q(1, 1, 1);
  // Here the point moves to (2, 1, 1) first and then doubles, so the translation is scaled too and
  // x ends at 4.
  q.transformBy(scale * translate);
  EXPECT_EQ(q, TqGePoint3d(4, 2, 2));
}

TEST(TqGeMatrix3d, ScalingAboutCenterKeepsCenter) {
  TqGeMatrix3d m;
  m.setToScaling(3.0, TqGePoint3d(1, 2, 3));
  TqGePoint3d c(1, 2, 3);
  c.transformBy(m);
  ExpectPointNear(c, TqGePoint3d(1, 2, 3));
  // This point lies 1 from the centre along x only, so x becomes 1 + 3 * 1 = 4 while y and z stay.
  TqGePoint3d p(2, 2, 3);
  p.transformBy(m);
  ExpectPointNear(p, TqGePoint3d(4, 2, 3));
}

TEST(TqGeMatrix3d, InverseUndoesGeneralAffineMatrices) {
  const double rows[][4][4] = {
      {{2, 0, 0, 1}, {0, 1, 0, 2}, {0, 0, 0.5, 3}, {0, 0, 0, 1}},             // non-uniform scale
      {{0, -1, 0, 0}, {1, 0, 0, 0}, {0, 0, 1, 5}, {0, 0, 0, 1}},              // rotation
      {{1, 0.5, 0.25, -1}, {0.1, 2, 0.3, 4}, {0, -0.7, 3, 2}, {0, 0, 0, 1}},  // shear
      {{-1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}},              // mirror
  };
  for (const auto& r : rows) {
    const TqGeMatrix3d m = FromRows(r);
    ASSERT_FALSE(m.isSingular());
    // The inverse is checked on both sides, since each product rounds differently and a wrong
    // entry may show in only one of them.
    EXPECT_TRUE((m * m.inverse()).isEqualTo(TqGeMatrix3d::kIdentity, 1e-12));
    EXPECT_TRUE((m.inverse() * m).isEqualTo(TqGeMatrix3d::kIdentity, 1e-12));
  }
}

TEST(TqGeMatrix3d, InverseOfKnownMatrix) {
  const double r[4][4] = {{2, 0, 0, 4}, {0, 4, 0, -8}, {0, 0, 8, 16}, {0, 0, 0, 1}};
  // The scales turn into 1/2, 1/4 and 1/8, and each translation is negated and scaled back: -4/2 =
  // -2, 8/4 = 2 and -16/8 = -2. The determinant below is 2 * 4 * 8 = 64.
  const double inv[4][4] = {{0.5, 0, 0, -2}, {0, 0.25, 0, 2}, {0, 0, 0.125, -2}, {0, 0, 0, 1}};
  EXPECT_TRUE(FromRows(r).inverse().isEqualTo(FromRows(inv), 1e-15));
  EXPECT_DOUBLE_EQ(FromRows(r).det(), 64.0);
}

// Singularity depends on the linear part only: far-off and finely scaled placements invert.
TEST(TqGeMatrix3d, FarAndSmallPlacementsInvert) {
  const double rows[][4][4] = {
      {{0, -1, 0, 1e5}, {1, 0, 0, -2e5}, {0, 0, 1, 3e4}, {0, 0, 0, 1}},    // far-off rotation
      {{1e-5, 0, 0, 7}, {0, 1e-5, 0, 0}, {0, 0, 1e-5, 0}, {0, 0, 0, 1}},   // unit change
      {{2e3, 0, 0, 1e7}, {0, 1e-3, 0, 0}, {0, 0, 1, -1e7}, {0, 0, 0, 1}},  // strongly non-uniform
  };
  for (const auto& r : rows) {
    const TqGeMatrix3d m = FromRows(r);
    // The unit change has a determinant of only 1e-15, so a fixed small limit on the determinant
    // itself would reject it although it inverts well.
    ASSERT_FALSE(m.isSingular());
    TqGePoint3d p(0.25, -3, 8), q = p;
    q.transformBy(m);
    q.transformBy(m.inverse());
    // On the way back, large translations such as 1e7 cancel and cost digits, hence a tolerance
    // wider than the default 1e-12.
    ExpectPointNear(q, p, 1e-9);
  }
}

TEST(TqGeMatrix3d, SingularMatrixDoesNotInvert) {
  // The second row is twice the first, so the linear part has determinant zero.
  const double r[4][4] = {{1, 2, 3, 0}, {2, 4, 6, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
  TqGeMatrix3d m = FromRows(r);
  EXPECT_TRUE(m.isSingular());
  // A refused invert reports false and leaves the matrix as it was, whereas inverse returns the
  // identity, so a caller who must notice the failure needs isSingular or the result of invert.
  EXPECT_FALSE(m.invert());
  EXPECT_TRUE(m.isEqualTo(FromRows(r), 0.0));
  EXPECT_TRUE(m.inverse().isIdentity());
}

TEST(TqGeMatrix3d, MirroringReflectsInPlane) {
  struct Case {
    TqGePoint3d planePoint;
    TqGeVector3d normal;  // not normalised on purpose
    TqGePoint3d p, expected;
  };
  // In the second case z = 3 lies 1 above the plane z = 2 and lands 1 below it, at 1. In the last,
  // the diagonal normal swaps x and y and negates both, so (1, 0, 0) goes to (0, -1, 0).
  const Case cases[] = {
      {{0, 0, 0}, {0, 0, 1}, {1, 2, 3}, {1, 2, -3}},
      {{0, 0, 2}, {0, 0, 5}, {1, 2, 3}, {1, 2, 1}},
      {{1, 0, 0}, {-3, 0, 0}, {4, 1, 1}, {-2, 1, 1}},
      {{0, 0, 0}, {1, 1, 0}, {1, 0, 0}, {0, -1, 0}},
  };
  for (const Case& c : cases) {
    TqGeMatrix3d m;
    m.setToMirroring(TqGePlane(c.planePoint, c.normal));
    TqGePoint3d p = c.p;
    p.transformBy(m);
    ExpectPointNear(p, c.expected);
    // A reflection keeps volume but flips handedness, hence -1, and applying it twice gives the
    // identity. A normal used without normalising would break both.
    EXPECT_NEAR(m.det(), -1.0, 1e-12);
    EXPECT_TRUE((m * m).isEqualTo(TqGeMatrix3d::kIdentity, 1e-12));
  }
}

TEST(TqGeMatrix3d, MirroringInPlaneWithoutNormalIsIdentity) {
  TqGeMatrix3d m;
  m.setToMirroring(TqGePlane(TqGePoint3d(1, 2, 3), TqGeVector3d(0, 0, 0)));
  EXPECT_TRUE(m.isIdentity());
}

TEST(TqGeMatrix3d, CoordSystemIsColumnsAndOrigin) {
  // The twelve values differ from one another, so a swapped row and column or a misplaced axis
  // shows at once. The linear part is singular, which does not matter because nothing here inverts
  // it.
  const double r[4][4] = {{1, 4, 7, 10}, {2, 5, 8, 11}, {3, 6, 9, 12}, {0, 0, 0, 1}};
  TqGePoint3d o;
  TqGeVector3d x, y, z;
  FromRows(r).getCoordSystem(o, x, y, z);
  EXPECT_EQ(o, TqGePoint3d(10, 11, 12));
  EXPECT_EQ(x, TqGeVector3d(1, 2, 3));
  EXPECT_EQ(y, TqGeVector3d(4, 5, 6));
  EXPECT_EQ(z, TqGeVector3d(7, 8, 9));
  TqGeMatrix3d back;
  back.setCoordSystem(o, x, y, z);
  EXPECT_TRUE(back.isEqualTo(FromRows(r), 0.0));
}

TEST(TqGeMatrix3d, TranslationIsLastColumn) {
  TqGeMatrix3d m;
  m.setToScaling(2.0);
  // Setting the translation replaces the last column only, so the scale of 2 set before it must
  // survive.
  m.setTranslation(TqGeVector3d(1, 2, 3));
  EXPECT_EQ(m.translation(), TqGeVector3d(1, 2, 3));
  EXPECT_EQ(m(0, 0), 2.0);
  TqGeVector3d v(1, 1, 1);
  v.transformBy(m);  // vectors ignore the translation
  EXPECT_EQ(v, TqGeVector3d(2, 2, 2));
}

}  // namespace
