// Edits of CV curves on surfaces: the count contracts (inserting adds exactly one vertex at the reported
// index and keeps the others, removing takes exactly one), refinement and knot spacing keep the shape or
// the vertices, closing and opening, refitting to a count, and refused edits leaving the curve as it was.
#include <gtest/gtest.h>

#include <cmath>

#include "ZqSurfaceTestUtil.h"
#include "kernel/ZqCurveOnSurface.h"

namespace {

using zqtest::MakeWavy;

// An open cubic uv curve of 6 CVs with z values 0.25 k.
std::unique_ptr<ZqCVCurveOnSurface> MakeOpen(const ZqSurface& s) {
  // The six vertices are all different, so a vertex that is lost, swapped or shifted by one index
  // fails the comparisons below.
  const std::vector<ZqControlVertex> cvs = {{0.1, 0.2, 0.0, 1.0},  {0.25, 0.8, 0.25, 1.0},
                                            {0.4, 0.5, 0.5, 1.0},  {0.6, 0.1, 0.75, 1.0},
                                            {0.75, 0.6, 1.0, 1.0}, {0.9, 0.4, 1.25, 1.0}};
  // Ten knots are 6 vertices plus order 4. The fourfold end knots clamp the curve to its first and
  // last vertex, and the inner 0.3 and 0.6 are uneven, so even spacing has something to change.
  const std::vector<double> knots = {0, 0, 0, 0, 0.3, 0.6, 1, 1, 1, 1};
  ZqCurve* out = nullptr;
  // EXPECT is used because the ASSERT macros return without a value and do not compile in a
  // function that returns one.
  EXPECT_EQ(ZqI::CreateCVCurveOnSurface(4, 6, cvs.data(), 10, knots.data(), 0, 0, &s, out), ZqI::eOk);
  return std::unique_ptr<ZqCVCurveOnSurface>(ZqCVCurveOnSurface::Cast(out));
}

struct Data {
  int order = 0, rational = 0, n = 0, k = 0;
  TqArray<ZqControlVertex> cvs;
  TqArray<double> knots;
};

Data DataOf(const ZqCVCurveOnSurface& c) {
  Data d;
  EXPECT_EQ(c.UVNurbsCurveData(d.order, d.rational, d.n, d.cvs, d.k, d.knots), ZqI::eOk);
  return d;
}

bool SameCV(const ZqControlVertex& a, const ZqControlVertex& b, double tol = 1e-12) {
  return std::abs(a.x - b.x) <= tol && std::abs(a.y - b.y) <= tol && std::abs(a.z - b.z) <= tol &&
         std::abs(a.w - b.w) <= tol;
}

::testing::AssertionResult SameData(const Data& a, const Data& b) {
  // The counts must agree before the loops run, because they index both arrays with the counts of
  // a.
  if (a.order != b.order || a.n != b.n || a.k != b.k) return ::testing::AssertionFailure() << "counts differ";
  for (int i = 0; i < a.n; ++i)
    if (!SameCV(a.cvs[i], b.cvs[i])) return ::testing::AssertionFailure() << "cv " << i;
  for (int i = 0; i < a.k; ++i)
    if (std::abs(a.knots[i] - b.knots[i]) > 1e-12) return ::testing::AssertionFailure() << "knot " << i;
  return ::testing::AssertionSuccess();
}

TEST(ZqCVCurveOnSurfaceEdit, InsertAddsExactlyOneVertexAndKeepsTheOthers) {
  auto s = MakeWavy();
  // These fall in the first span, on the existing knot 0.3, in the middle span and in the last
  // span.
  for (double u : {0.05, 0.3, 0.45, 0.9}) {
    auto c = MakeOpen(*s);
    const Data before = DataOf(*c);
    // An index the call never writes stays -1 and fails the lower bound below.
    int index = -1;
    ASSERT_EQ(c->UVInsertCV(u, index), ZqI::eOk) << u;
    ASSERT_EQ(c->UVNumberOfCV(), before.n + 1);
    // The new vertex must land strictly between the old ends: with 6 old vertices the index is 1
    // to 5, never 0 or the new last index 6.
    ASSERT_GE(index, 1);
    ASSERT_LT(index, before.n);
    // Here i walks the new vertices and j the old ones. With index 3, new 0 to 2 match old 0 to 2,
    // and new 4 to 6 match old 3 to 5.
    for (int i = 0, j = 0; i < c->UVNumberOfCV(); ++i) {
      if (i == index) continue;
      EXPECT_TRUE(SameCV(c->UVControlVertex(i), before.cvs[j++])) << "u " << u << " cv " << i;
    }
  }
}

TEST(ZqCVCurveOnSurfaceEdit, RemoveTakesExactlyOneVertex) {
  auto s = MakeWavy();
  for (int i : {0, 2, 5}) {
    auto c = MakeOpen(*s);
    const Data before = DataOf(*c);
    ASSERT_EQ(c->UVRemoveControlPoint(i), ZqI::eOk);
    ASSERT_EQ(c->UVNumberOfCV(), before.n - 1);
    // Here k walks the old vertices and j the remaining ones. After removing 2, old 3 is compared
    // with new 2.
    for (int k = 0, j = 0; k < before.n; ++k) {
      if (k == i) continue;
      EXPECT_TRUE(SameCV(c->UVControlVertex(j++), before.cvs[k])) << "removed " << i << " kept " << k;
    }
  }
}

TEST(ZqCVCurveOnSurfaceEdit, RefinementKeepsTheShape) {
  auto s = MakeWavy();
  auto c = MakeOpen(*s);
  // The edit works in place, so the reference shape has to be copied first.
  std::unique_ptr<ZqCVCurveOnSurface> before(ZqCVCurveOnSurface::Cast(c->Copy()));
  // Unlike UVInsertCV, which keeps the old vertices, this keeps the shape, so points are compared
  // rather than vertices.
  ASSERT_EQ(c->UVAddKnot(0.45), ZqI::eOk);
  EXPECT_EQ(c->UVNumberOfCV(), before->UVNumberOfCV() + 1);
  for (int k = 0; k <= 20; ++k) {
    const double t = k / 20.0;
    const TqGePoint2d a = before->UVEvaluate(t), b = c->UVEvaluate(t);
    EXPECT_NEAR(a.x, b.x, 1e-12);
    EXPECT_NEAR(a.y, b.y, 1e-12);
  }
}

TEST(ZqCVCurveOnSurfaceEdit, KnotSpacingKeepsTheVertices) {
  auto s = MakeWavy();
  auto c = MakeOpen(*s);
  const Data before = DataOf(*c);
  ASSERT_EQ(c->UVSetUniformKnots(), ZqI::eOk);
  const Data uniform = DataOf(*c);
  ASSERT_EQ(uniform.n, before.n);
  for (int i = 0; i < before.n; ++i) EXPECT_TRUE(SameCV(uniform.cvs[i], before.cvs[i]));
  // Two inner knots of a 6-vertex cubic, evenly placed over the same range.
  EXPECT_NEAR(uniform.knots[4], 1.0 / 3.0, 1e-12);
  EXPECT_NEAR(uniform.knots[5], 2.0 / 3.0, 1e-12);
  ASSERT_EQ(c->UVSetChordLengthKnots(), ZqI::eOk);
  ASSERT_EQ(c->UVSetCentripetalKnots(), ZqI::eOk);
  EXPECT_EQ(c->UVNumberOfCV(), before.n);
}

TEST(ZqCVCurveOnSurfaceEdit, ClosesAndOpensOnTheSameVertices) {
  auto s = MakeWavy();
  auto c = MakeOpen(*s);
  const Data before = DataOf(*c);
  // The end vertices (0.1, 0.2) and (0.9, 0.4) do not coincide, so closing has no duplicate to
  // drop and the count stays 6.
  ASSERT_EQ(c->UVChangeToPeriodic(), ZqI::eOk);
  EXPECT_TRUE(c->IsPeriodic());
  EXPECT_EQ(c->UVNumberOfCV(), before.n);
  ASSERT_EQ(c->UVChangeToOpen(), ZqI::eOk);
  EXPECT_FALSE(c->IsPeriodic());
  ASSERT_EQ(c->UVNumberOfCV(), before.n);
  for (int i = 0; i < before.n; ++i) EXPECT_TRUE(SameCV(c->UVControlVertex(i), before.cvs[i]));
  // Open and closed curves evaluate on the surface through its copy.
  TqGePoint3d p;
  EXPECT_EQ(c->Evaluate(0.5, p), ZqI::eOk);
}

TEST(ZqCVCurveOnSurfaceEdit, RedistributesToExactlyTheCountKeepingTheEnds) {
  auto s = MakeWavy();
  // 4 is the least a cubic can have; 9 and 20 both exceed the original 6.
  for (int count : {4, 9, 20}) {
    auto c = MakeOpen(*s);
    const TqGePoint2d a = c->UVEvaluate(0.0), b = c->UVEvaluate(1.0);
    ASSERT_EQ(c->UVRedistributeControlPoints(count), ZqI::eOk);
    EXPECT_EQ(c->UVNumberOfCV(), count);
    double lo = 0.0, hi = 0.0;
    // The ends are read from the refitted curve's own range instead of assuming it is still 0 to
    // 1.
    c->UVParameterRange(lo, hi);
    EXPECT_NEAR(c->UVEvaluate(lo).x, a.x, 1e-9);
    EXPECT_NEAR(c->UVEvaluate(hi).y, b.y, 1e-9);
  }
  auto c = MakeOpen(*s);
  // A double argument selects the refit to a tolerance, an int the refit to a count. The resulting
  // count is not fixed here, only bounded below by the order.
  ASSERT_EQ(c->UVRedistributeControlPoints(1e-3), ZqI::eOk);
  EXPECT_GE(c->UVNumberOfCV(), 4);
}

TEST(ZqCVCurveOnSurfaceEdit, RefusedEditsLeaveTheCurveAsItWas) {
  auto s = MakeWavy();
  auto c = MakeOpen(*s);
  const Data before = DataOf(*c);
  // A sentinel: a refused insertion must leave the caller's index alone.
  int index = 7;
  EXPECT_NE(c->UVInsertCV(0.0, index), ZqI::eOk);  // an end of the range
  EXPECT_EQ(index, 7);
  EXPECT_NE(c->UVInsertCV(1.5, index), ZqI::eOk);
  EXPECT_NE(c->UVRemoveControlPoint(-1), ZqI::eOk);
  // Valid indices are 0 to 5, so 6 is the first one past the end.
  EXPECT_NE(c->UVRemoveControlPoint(6), ZqI::eOk);
  EXPECT_NE(c->UVAddKnot(std::nan("")), ZqI::eOk);
  EXPECT_NE(c->UVRedistributeControlPoints(2), ZqI::eOk);
  EXPECT_NE(c->UVRedistributeControlPoints(-1.0), ZqI::eOk);
  // While a bulk vertex edit is open, even a knot inside the range is refused. It must be closed
  // again before the removals below, which are expected to succeed.
  c->BeginCVMods();
  EXPECT_EQ(c->UVAddKnot(0.5), ZqI::eNotSupported);
  c->EndCVMods();
  EXPECT_TRUE(SameData(DataOf(*c), before));
  // Down to the order, then no further.
  for (int i = 0; i < 2; ++i) ASSERT_EQ(c->UVRemoveControlPoint(0), ZqI::eOk);
  // Two removals took 6 vertices to 4, the order of a cubic, so a third cannot be granted.
  EXPECT_EQ(c->UVRemoveControlPoint(0), ZqI::eNotSupported);
  EXPECT_EQ(c->UVNumberOfCV(), 4);
  ZqCVCurveOnSurface empty;
  EXPECT_EQ(empty.UVInsertCV(0.5, index), ZqI::eNoResult);
}

}  // namespace
