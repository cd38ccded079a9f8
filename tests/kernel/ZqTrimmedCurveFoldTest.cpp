// Trimmed curves on closed bases: a piece kept "after one point and before an earlier one" runs
// through the seam, evaluates on the basis, converts into the exact CV piece and survives save/load;
// open bases keep their empty piece.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "kernel/ZqCVCurve.h"
#include "kernel/ZqCurveTestUtil.h"
#include "kernel/ZqICurves.h"
#include "kernel/ZqTrimmedCurve.h"

namespace {

using zqtest::ExpectNear;

// Keeps what lies after one parameter and before the other. The caller may pass after greater than
// before: on a closed basis that selects the piece through the seam, on an open one nothing.
ZqTrimmedCurve Cut(const ZqCurve& basis, double after, double before) {
  ZqTrimmedCurve c(basis);
  EXPECT_EQ(c.AddATrimPoint(ZqCurveTrimPoint(after, ZqCurveTrimPoint::kKeepAfter)), ZqI::eOk);
  EXPECT_EQ(c.AddATrimPoint(ZqCurveTrimPoint(before, ZqCurveTrimPoint::kKeepBefore)), ZqI::eOk);
  return c;
}

TEST(ZqTrimmedCurveFoldTest, APieceThroughTheSeamOfAClosedCurveIsKept) {
  const ZqCVCurve circle = zqtest::UnitCircle();
  const ZqTrimmedCurve piece = Cut(circle, 0.75, 0.25);
  double a = 0, b = 0;
  ASSERT_EQ(piece.ParameterRange(a, b), ZqI::eOk);
  EXPECT_DOUBLE_EQ(a, 0.75);
  // The end is lifted by one full turn of the basis, 0.25 + 1 = 1.25, so the range stays
  // increasing across the seam.
  EXPECT_DOUBLE_EQ(b, 1.25);
  EXPECT_FALSE(piece.IsEmpty());
  EXPECT_FALSE(piece.IsClosed());
  TqGePoint3d p;
  ASSERT_EQ(piece.Evaluate(0.75, p), ZqI::eOk);
  ExpectNear(p, TqGePoint3d(0, -1, 0), 1e-12);
  // Parameter 1 is the seam itself, and 1.25 beyond it folds back to 0.25 on the circle.
  ASSERT_EQ(piece.Evaluate(1.0, p), ZqI::eOk);
  ExpectNear(p, TqGePoint3d(1, 0, 0), 1e-12);
  ASSERT_EQ(piece.Evaluate(1.25, p), ZqI::eOk);
  ExpectNear(p, TqGePoint3d(0, 1, 0), 1e-12);
  // Folded back, 1.3 would be 0.3, a good parameter of the circle, but it lies past the kept end
  // at 1.25 and must be refused.
  EXPECT_EQ(piece.Evaluate(1.3, p), ZqI::eOutOfRange);
  for (double u : zqtest::Samples(0.75, 1.25)) {
    ASSERT_EQ(piece.Evaluate(u, p), ZqI::eOk) << u;
    EXPECT_NEAR(std::hypot(p.x, p.y), 1.0, 1e-12) << u;
    // Both ends of the piece have x = 0, so the small negative allowance absorbs rounding there.
    EXPECT_GE(p.x, -1e-12) << "the right half of the circle";
  }
}

TEST(ZqTrimmedCurveFoldTest, TheWrappedPieceConvertsExactlyAndRoundTrips) {
  const ZqCVCurve circle = zqtest::UnitCircle();
  // Keeps 0.6 to 1.1, half the circle with the seam inside it, so the conversion has to join the
  // parts on either side.
  const ZqTrimmedCurve piece = Cut(circle, 0.6, 0.1);
  std::unique_ptr<ZqCVCurve> cv(piece.ToCVCurve());
  ASSERT_NE(cv, nullptr);
  zqtest::ExpectSameCurve(*cv, piece, 1e-9);

  ZqTrimmedCurve loaded;
  ASSERT_EQ(zqtest::LoadFromBytes(zqtest::SaveToBytes(piece), loaded), IOResultOk);
  zqtest::ExpectSameCurve(loaded, piece);

  // Reversed, it is the same piece of the circle run the other way.
  ZqTrimmedCurve reversed(piece);
  ASSERT_EQ(reversed.Reverse(), ZqI::eOk);
  double a = 0, b = 0;
  // The reversed piece is asked for its own range, since its parameters need not be those of the
  // original.
  reversed.ParameterRange(a, b);
  TqGePoint3d start, end, p0, p1;
  reversed.Evaluate(a, start);
  reversed.Evaluate(b, end);
  piece.ParameterRange(a, b);
  piece.Evaluate(a, p0);
  piece.Evaluate(b, p1);
  ExpectNear(start, p1, 1e-12);
  ExpectNear(end, p0, 1e-12);
}

TEST(ZqTrimmedCurveFoldTest, PeriodicBasesFoldTooAndOpenOnesStayEmpty) {
  TqArray<TqGePoint3d> ring;
  // Eight points 45 degrees apart, with the first not repeated at the end; the curve is created
  // periodic to close the ring.
  for (int i = 0; i < 8; ++i) ring.append(TqGePoint3d(std::cos(i * M_PI / 4), std::sin(i * M_PI / 4), 0));
  ZqCurve* periodic = nullptr;
  ASSERT_EQ(ZqI::CreateCurveFromFitPoints(ring, 1, periodic), ZqI::eOk);
  std::unique_ptr<ZqCurve> owned(periodic);
  ASSERT_TRUE(periodic->IsPeriodic());
  double a = 0, b = 0;
  periodic->ParameterRange(a, b);
  // Taken as fractions of the actual range, so no particular domain is assumed. For a range of 0
  // to 10 the cuts are 8 and 2, and the piece runs from 8 to 12.
  const double after = a + 0.8 * (b - a), before = a + 0.2 * (b - a);
  const ZqTrimmedCurve piece = Cut(*periodic, after, before);
  double lo = 0, hi = 0;
  piece.ParameterRange(lo, hi);
  EXPECT_DOUBLE_EQ(lo, after);
  EXPECT_NEAR(hi, before + (b - a), 1e-12);
  std::unique_ptr<ZqCVCurve> cv(piece.ToCVCurve());
  ASSERT_NE(cv, nullptr);
  zqtest::ExpectSameCurve(*cv, piece, 1e-9);

  const ZqCVCurve open = zqtest::OpenCubic();
  const ZqTrimmedCurve none = Cut(open, 0.7, 0.3);
  // An open curve has no seam to pass through, so nothing is both after 0.7 and before 0.3, and
  // the conversion gives null.
  EXPECT_TRUE(none.IsEmpty());
  EXPECT_EQ(std::unique_ptr<ZqCVCurve>(none.ToCVCurve()), nullptr);
}

}  // namespace
