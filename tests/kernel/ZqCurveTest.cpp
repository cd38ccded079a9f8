// Kernel curves against known geometry: the rational circle lies on its circle, normals, ends,
// reversal, re-starting closed curves, knot re-spacing by hand-computed averages, transforms by any
// affine matrix compared with the matrix applied point by point, and the NURBS data round trip.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <iterator>
#include <memory>
#include <string>

#include "ZqCurveTestUtil.h"
#include "geom/TqGePlane.h"
#include "kernel/ZqCVCurve.h"
#include "kernel/ZqICurves.h"
#include "kernel/ZqTrimmedCurve.h"

namespace {

using zqtest::ExpectNear;
using zqtest::ExpectSameCurve;
using zqtest::Samples;

TEST(ZqCurve, RationalCircleLiesExactlyOnItsCircle) {
  const ZqCVCurve circle = zqtest::UnitCircle();
  ASSERT_TRUE(circle.IsValid());
  EXPECT_EQ(circle.Kind(), ZqKind::kCVCurve);
  EXPECT_EQ(circle.Order(), 3);
  EXPECT_TRUE(circle.IsClosed());
  EXPECT_FALSE(circle.IsPeriodic());
  double a = 0, b = 0;
  ASSERT_EQ(circle.ParameterRange(a, b), ZqI::eOk);
  EXPECT_EQ(a, 0.0);
  EXPECT_EQ(b, 1.0);
  // 401 samples step by 1/400, so the inner knots 0.25, 0.5 and 0.75 are hit exactly as well as
  // points inside each span.
  for (double u : Samples(0, 1, 401)) {
    TqGePoint3d p;
    ASSERT_EQ(circle.Evaluate(u, p), ZqI::eOk);
    EXPECT_NEAR(std::hypot(p.x, p.y), 1.0, 1e-14) << u;
    // Exact comparison is sound here: the control vertices all have z = 0, so the weighted sum is
    // 0 before and after division by the weight.
    EXPECT_EQ(p.z, 0.0);
    // The principal normal of a circle points at its centre.
    TqGeVector3d n;
    ASSERT_EQ(circle.EvaluateNormal(u, n), ZqI::eOk);
    // The radius is 1, so the vector from p to the centre is -p and already has unit length. The
    // check therefore covers both direction and length of n.
    EXPECT_NEAR(n.x, -p.x, 1e-9);
    EXPECT_NEAR(n.y, -p.y, 1e-9);
  }
  // Quarter parameters fall on the axes (the knots).
  TqGePoint3d q;
  circle.Evaluate(0.25, q);
  ExpectNear(q, TqGePoint3d(0, 1, 0), 1e-15);
  circle.Evaluate(0.5, q);
  ExpectNear(q, TqGePoint3d(-1, 0, 0), 1e-15);
}

TEST(ZqCurve, NormalOfStraightCurveIsPerpendicularToTangent) {
  // Evenly spaced poles on the diagonal give C(u) = (2u, 2u, 2u). The second derivative vanishes,
  // so curvature gives no normal direction and EvaluateNormal has to pick some perpendicular. The
  // test fixes only unit length and perpendicularity, not which one.
  const ZqControlVertex cvs[3] = {{0, 0, 0, 1}, {1, 1, 1, 1}, {2, 2, 2, 1}};
  const double knots[6] = {0, 0, 0, 1, 1, 1};
  const ZqCVCurve line(2, 3, cvs, 6, knots, false);
  ASSERT_TRUE(line.IsValid());
  for (double u : {0.0, 0.3, 1.0}) {
    TqGeVector3d n;
    ASSERT_EQ(line.EvaluateNormal(u, n), ZqI::eOk);
    EXPECT_NEAR(n.length(), 1.0, 1e-12);
    EXPECT_NEAR(n.dotProduct(TqGeVector3d(1, 1, 1)), 0.0, 1e-12);
  }
}

TEST(ZqCurve, ParameterQueriesAndEnds) {
  const ZqCVCurve c = zqtest::OpenCubic();
  EXPECT_TRUE(c.IsValidParameter(0.0));
  EXPECT_TRUE(c.IsValidParameter(1.0));
  EXPECT_FALSE(c.IsValidParameter(1.5));
  // NaN compares false with both bounds, so a range check written as "reject if below a or above
  // b" would let it through. This line guards against that form.
  EXPECT_FALSE(c.IsValidParameter(std::nan("")));
  TqGePoint3d p;
  EXPECT_EQ(c.Evaluate(1.5, p), ZqI::eOutOfRange);
  ZqCurveEndId end;
  // The parameter need not be an end itself: 0.9 is answered with the end at 1 and 0.2 with the
  // start at 0.
  ASSERT_EQ(c.GetEndId(0.9, end), ZqI::eOk);
  EXPECT_TRUE(end.IsEnd());
  ASSERT_EQ(c.GetEndId(0.2, end), ZqI::eOk);
  EXPECT_TRUE(end.IsStart());
  EXPECT_NE(c.PointNearestToStart(0.05), 0);
  EXPECT_EQ(c.PointNearestToStart(0.95), 0);
  // An open curve has no wrapped vertices, so this equals the plain count of 6. The periodic
  // round-trip test below shows the larger count for a periodic curve.
  EXPECT_EQ(c.AllNumberOfCV(), 6);
  int maxDegree = 0;
  ASSERT_EQ(c.SafeToIncreaseDegree(maxDegree), ZqI::eOk);
  EXPECT_EQ(maxDegree, 5);
}

TEST(ZqCurve, DerivativeMatchesFiniteDifference) {
  const ZqCVCurve c = zqtest::OpenCubic();
  const double h = 1e-6;
  // These parameters keep clear of the ends and of the knots 0.3 and 0.6, so u - h and u + h stay
  // in range and in one polynomial span. The central difference then errs far less than the 1e-5
  // allowed.
  for (double u : {0.1, 0.45, 0.8}) {
    TqGePoint3d p, p0, p1;
    TqGeVector3d d;
    ASSERT_EQ(c.EvaluateDerivative(u, p, d), ZqI::eOk);
    c.Evaluate(u - h, p0);
    c.Evaluate(u + h, p1);
    const TqGeVector3d fd = (p1 - p0) / (2 * h);
    EXPECT_NEAR(d.x, fd.x, 1e-5);
    EXPECT_NEAR(d.y, fd.y, 1e-5);
    EXPECT_NEAR(d.z, fd.z, 1e-5);
  }
}

TEST(ZqCurve, EmptyCurveAnswersWithoutGeometry) {
  ZqCVCurve empty;
  EXPECT_FALSE(empty.IsValid());
  // Only failure is required of the calls below, not a particular error code, so the code may
  // change without breaking this test.
  double a = 1, b = 2;
  EXPECT_NE(empty.ParameterRange(a, b), ZqI::eOk);
  TqGePoint3d p;
  EXPECT_NE(empty.Evaluate(0.0, p), ZqI::eOk);
  EXPECT_NE(empty.Transform(TqGeMatrix3d()), ZqI::eOk);
  EXPECT_NE(empty.Reverse(), ZqI::eOk);
  EXPECT_EQ(empty.Order(), 0);
  EXPECT_FALSE(empty.IsClosed());
  EXPECT_EQ(empty.ToCVCurve(), nullptr);
}

TEST(ZqCurve, BadConstructionDataGivesInvalidCurve) {
  const ZqControlVertex cvs[3] = {{0, 0, 0, 1}, {1, 1, 0, 1}, {2, 0, 0, 1}};
  const ZqControlVertex zeroWeight[3] = {{0, 0, 0, 1}, {1, 1, 0, 0}, {2, 0, 0, 1}};
  const double good[6] = {0, 0, 0, 1, 1, 1};
  const double descending[6] = {0, 0, 0, 1, 0.5, 1};
  // The control case: each line after it changes one argument, so a refusal can be put down to
  // that change alone.
  EXPECT_TRUE(ZqCVCurve(2, 3, cvs, 6, good, false).IsValid());
  EXPECT_FALSE(ZqCVCurve(2, 3, cvs, 6, descending, false).IsValid());
  EXPECT_FALSE(ZqCVCurve(2, 3, zeroWeight, 6, good, false).IsValid());
  // The knot count must be vertices + degree + 1, here 3 + 2 + 1 = 6, so 5 knots are one short.
  EXPECT_FALSE(ZqCVCurve(2, 3, cvs, 5, good, false).IsValid());
  // Degree 3 needs at least 4 vertices and, with 3 of them, would call for 7 knots; neither holds.
  EXPECT_FALSE(ZqCVCurve(3, 3, cvs, 6, good, false).IsValid());
  EXPECT_FALSE(ZqCVCurve(0, 3, cvs, 6, good, false).IsValid());
  EXPECT_FALSE(ZqCVCurve(2, 3, nullptr, 6, good, false).IsValid());
}

// Any affine matrix, applied to the curve, moves every curve point as the matrix moves the point.
class ZqCurveTransform : public ::testing::TestWithParam<int> {};

TqGeMatrix3d TransformCase(int i) {
  // The matrix starts as the identity, so each case writes only the entries that differ from it.
  TqGeMatrix3d m;
  switch (i) {
    case 0:  // non-uniform scale with translation
      // The negative z scale makes the determinant 2 * 0.5 * -3 = -3, so this case also flips
      // handedness.
      m(0, 0) = 2.0, m(1, 1) = 0.5, m(2, 2) = -3.0;
      m.setTranslation(TqGeVector3d(1, 2, 3));
      break;
    case 1:  // mirror in an oblique plane
      m.setToMirroring(TqGePlane(TqGePoint3d(1, 0, 0), TqGeVector3d(1, 2, -1)));
      break;
    case 2:  // rotation with uniform scale
      // A quarter turn about z with scale 2: (1, 0, 0) goes to (0, 2, 0), and the translation
      // below carries it on to (-4, 2, 1).
      m(0, 0) = 0, m(0, 1) = -2, m(1, 0) = 2, m(1, 1) = 0, m(2, 2) = 2;
      m.setTranslation(TqGeVector3d(-4, 0, 1));
      break;
    case 3:  // shear
      m(0, 1) = 0.7, m(2, 0) = -0.3;
      break;
    default:  // projection onto the xy plane (singular but affine)
      // Flattening z makes the determinant 0. The matrix has no inverse, so Transform must work
      // without one.
      m(2, 2) = 0.0;
      break;
  }
  return m;
}

TEST_P(ZqCurveTransform, MatchesMatrixAppliedPointByPoint) {
  const TqGeMatrix3d m = TransformCase(GetParam());
  const ZqCVCurve circle = zqtest::UnitCircle();
  const ZqCVCurve cubic = zqtest::OpenCubic();
  std::unique_ptr<ZqCurve> trimmed(ZqI::CreateTrimmedCurve(&cubic));
  ASSERT_TRUE(trimmed);
  // The trim gives the third curve a range of its own, which is why the loop asks each original
  // for its range instead of assuming [0, 1].
  ZqTrimmedCurve::Cast(trimmed.get())->AddATrimPoint(ZqCurveTrimPoint(0.7, ZqCurveTrimPoint::kKeepBefore));
  const ZqCurve* originals[] = {&circle, &cubic, trimmed.get()};
  for (const ZqCurve* original : originals) {
    // The edit goes to a copy owned here, leaving the original as the source of the expected
    // points.
    std::unique_ptr<ZqCurve> moved(ZqCurve::Cast(original->Copy()));
    ASSERT_TRUE(moved);
    ASSERT_EQ(moved->Transform(m), ZqI::eOk);
    double a = 0, b = 0;
    original->ParameterRange(a, b);
    for (double u : Samples(a, b)) {
      TqGePoint3d p, q;
      ASSERT_EQ(original->Evaluate(u, p), ZqI::eOk);
      // Both curves are evaluated at the same u, so the test demands an unchanged parametrisation
      // and not just the right shape.
      ASSERT_EQ(moved->Evaluate(u, q), ZqI::eOk);
      ExpectNear(q, p.transformBy(m), 1e-12);
    }
  }
}

// Range leaves out its end, so the cases are 0 to 4 and 4 reaches the default branch. A new case
// in TransformCase is not run until the 5 here is raised.
INSTANTIATE_TEST_SUITE_P(AffineMatrices, ZqCurveTransform, ::testing::Range(0, 5));

TEST(ZqCurve, TransformRefusesNonAffineMatrix) {
  ZqCVCurve c = zqtest::OpenCubic();
  const ZqCVCurve before = c;
  TqGeMatrix3d projective;
  // A non-zero entry in the bottom row makes the homogeneous divisor depend on x, so the matrix is
  // no longer affine.
  projective(3, 0) = 0.5;
  EXPECT_EQ(c.Transform(projective), ZqI::eBadInput);
  TqGeMatrix3d nan;
  nan(1, 1) = std::nan("");
  EXPECT_EQ(c.Transform(nan), ZqI::eBadInput);
  // Zero tolerance: a refused transform must leave the curve exactly as it was, not merely close.
  ExpectSameCurve(c, before, 0.0);
}

// A matrix whose result overflows the double range is refused and changes nothing, so the curve can
// still be saved and read back.
TEST(ZqCurve, TransformRefusesResultsPastDoubleRange) {
  TqGeMatrix3d uniform, stretch;
  // The cubic reaches x = 7, and 7 * 1e308 exceeds the largest double, about 1.8e308. Both
  // matrices are finite themselves; only the product overflows, so checking the matrix entries
  // alone would not catch it.
  uniform.setToScaling(1e308);
  stretch(0, 0) = 1e308;
  for (const TqGeMatrix3d& m : {uniform, stretch}) {
    ZqCVCurve c = zqtest::OpenCubic();
    EXPECT_NE(c.Transform(m), ZqI::eOk);
    ExpectSameCurve(c, zqtest::OpenCubic(), 0.0);
    ZqCVCurve loaded;
    EXPECT_EQ(zqtest::LoadFromBytes(zqtest::SaveToBytes(c), loaded), IOResultOk);
  }
}

// Scales far from 1, uniform or not, stay exact: a non-uniform one is never handed to gp_Trsf (which
// would make it uniform), however large its entries. Coordinates past kZqMaxCoordinate are refused.
TEST(ZqCurve, TransformKeepsScalesOfAnyMagnitude) {
  const ZqCVCurve cubic = zqtest::OpenCubic();
  {
    TqGeMatrix3d m;
    // The largest x becomes 7e160, which a double holds easily, so this refusal comes from the
    // coordinate limit and not from overflow. The 1e90 case below must still pass.
    m(0, 0) = 1e160;
    ZqCVCurve c = cubic;
    EXPECT_EQ(c.Transform(m), ZqI::eOutOfRange);
    ExpectSameCurve(c, cubic, 0.0);
  }
  // For a uniform 1e-160 the determinant would be 1e-480, which underflows to 0. A determinant
  // test would therefore take this regular matrix for a singular one.
  for (double f : {1e90, 1e-160}) {
    for (bool uniform : {false, true}) {
      TqGeMatrix3d m;
      m(0, 0) = f;
      if (uniform) m(1, 1) = m(2, 2) = f;
      ZqCVCurve c = cubic;
      ASSERT_EQ(c.Transform(m), ZqI::eOk) << f;
      for (double u : Samples(0, 1, 11)) {
        TqGePoint3d p, q;
        cubic.Evaluate(u, p);
        c.Evaluate(u, q);
        // Dividing by f first makes the tolerance relative to the scale. Compared undivided,
        // results near 1e-160 would pass even if they were all 0, and results near 1e90 would fail
        // on rounding.
        EXPECT_NEAR(q.x / f, p.x, 1e-12) << f;
        EXPECT_NEAR(uniform ? q.y / f : q.y, p.y, 1e-12) << f;
        EXPECT_NEAR(uniform ? q.z / f : q.z, p.z, 1e-12) << f;
      }
    }
  }
}

TEST(ZqCurve, ReverseKeepsRangeAndRunsBackwards) {
  const ZqCVCurve original = zqtest::OpenCubic();
  ZqCVCurve reversed = original;
  ASSERT_EQ(reversed.Reverse(), ZqI::eOk);
  EXPECT_EQ(reversed.ControlVertex(0), original.ControlVertex(5));
  for (double u : Samples(0, 1)) {
    TqGePoint3d p, q;
    original.Evaluate(u, p);
    // On [0, 1] the mirrored parameter a + b - u is 1 - u, so the range has to survive the
    // reversal for the points to match.
    reversed.Evaluate(1.0 - u, q);
    ExpectNear(p, q, 1e-12);
  }
}

TEST(ZqCurve, MakeParameterStartRestartsClosedCurves) {
  ZqCVCurve circle = zqtest::UnitCircle();
  TqGePoint3d atU;
  circle.Evaluate(0.3, atU);
  // 0.3 lies inside the span from 0.25 to 0.5, so the new seam does not fall on an existing knot.
  ASSERT_EQ(circle.MakeParameterStart(0.3), ZqI::eOk);
  double a = 0, b = 0;
  // The range is read again because restarting is not assumed to keep [0, 1]; the checks below use
  // whatever ends the curve now reports.
  circle.ParameterRange(a, b);
  TqGePoint3d start, end;
  circle.Evaluate(a, start);
  circle.Evaluate(b, end);
  ExpectNear(start, atU, 1e-12);
  ExpectNear(end, atU, 1e-12);
  EXPECT_TRUE(circle.IsClosed());
  for (double u : Samples(a, b)) {
    TqGePoint3d p;
    circle.Evaluate(u, p);
    EXPECT_NEAR(std::hypot(p.x, p.y), 1.0, 1e-12);
  }
  ZqCVCurve open = zqtest::OpenCubic();
  // The cubic ends at (0, 0, 0) and (7, 1, 0), so it cannot start in the middle without a jump.
  EXPECT_EQ(open.MakeParameterStart(0.5), ZqI::eBadInput);
}

TEST(ZqCurve, MakeParameterStartOnPeriodicCurve) {
  TqArray<TqGePoint3d> pts;
  for (int i = 0; i < 6; ++i)
    pts.append(TqGePoint3d(std::cos(i * M_PI / 3), std::sin(i * M_PI / 3), 0.1 * i));
  ZqCurve* out = nullptr;
  // The argument 1 asks for a closed fit, which comes back as a periodic curve. The caller owns
  // the result.
  ASSERT_EQ(ZqI::CreateCurveFromFitPoints(pts, 1, out), ZqI::eOk);
  std::unique_ptr<ZqCurve> c(out);
  ASSERT_TRUE(c->IsPeriodic());
  double a = 0, b = 0;
  c->ParameterRange(a, b);
  const double u = a + 0.37 * (b - a);
  TqGePoint3d atU;
  c->Evaluate(u, atU);
  ASSERT_EQ(c->MakeParameterStart(u), ZqI::eOk);
  double a2 = 0, b2 = 0;
  c->ParameterRange(a2, b2);
  TqGePoint3d start;
  c->Evaluate(a2, start);
  ExpectNear(start, atU, 1e-9);
  // The start of the range may move, but its length must remain one period.
  EXPECT_NEAR(b2 - a2, b - a, 1e-9);
}

// A parameter many periods away names the same place; folding it must not take a step per period.
TEST(ZqCurve, MakeParameterStartFoldsFarParameters) {
  TqArray<TqGePoint3d> pts;
  for (int i = 0; i < 5; ++i) pts.append(TqGePoint3d(std::cos(i * 1.2), std::sin(i * 1.2), 0));
  ZqCurve* out = nullptr;
  ASSERT_EQ(ZqI::CreateCurveFromFitPoints(pts, 1, out), ZqI::eOk);
  const std::unique_ptr<ZqCurve> original(out);
  double a = 0, b = 0;
  original->ParameterRange(a, b);
  // With the period as unit, 7.37 folds to 0.37 and -3.5 to 0.5. At 1e300 adding or subtracting
  // one period changes nothing in a double, so a loop that steps by periods would not end.
  for (double u : {a + 7.37 * (b - a), a - 3.5 * (b - a), 1e300}) {
    std::unique_ptr<ZqCurve> c(ZqCurve::Cast(original->Copy()));
    ASSERT_EQ(c->MakeParameterStart(u), ZqI::eOk) << u;
    TqGePoint3d expected, start;
    // fmod keeps the sign of its first argument: -3.5 periods leave -0.5, and the added period
    // brings that to 0.5, inside the range. For u above a nothing is added.
    original->Evaluate(a + std::fmod(u - a, b - a) + (u < a ? b - a : 0.0), expected);
    double a2 = 0, b2 = 0;
    c->ParameterRange(a2, b2);
    c->Evaluate(a2, start);
    ExpectNear(start, expected, 1e-9);
    EXPECT_NEAR(b2 - a2, b - a, 1e-9);
  }
}

// After every in-place edit the curve evaluates as a curve freshly built from its own NURBS data: no
// edit leaves the span-cached evaluator on the old shape.
TEST(ZqCurve, EveryEditReloadsTheEvaluator) {
  TqGeMatrix3d stretch;
  stretch(0, 0) = 3.0, stretch(1, 2) = 0.5;
  const ZqControlVertex moved(2, -4, 3, 1.5);
  const std::function<ZqI::errCode(ZqCVCurve&)> edits[] = {
      [&](ZqCVCurve& c) { return c.SetControlVertexInner(2, &moved); },
      [&](ZqCVCurve& c) {
        c.BeginCVMods();
        c.SetControlVertexInner(4, &moved);
        return c.EndCVMods();
      },
      [&](ZqCVCurve& c) { return c.Transform(stretch); },
      [](ZqCVCurve& c) { return c.Reverse(); },
      [](ZqCVCurve& c) { return c.SetCentripetalKnots(); },
      [](ZqCVCurve& c) { return c.MakeParameterStart(0.4); },
  };
  for (size_t i = 0; i < std::size(edits); ++i) {
    ZqCVCurve c = zqtest::UnitCircle();
    TqGePoint3d warm;
    // Warming comes before the edit so that there is old state to go stale; on a curve not yet
    // evaluated, a missing reload would go unnoticed. Steps of 1/8 reach all four spans.
    for (double u : Samples(0, 1, 9)) c.Evaluate(u, warm);
    ASSERT_EQ(edits[i](c), ZqI::eOk) << i;
    int order = 0, rational = 0, n = 0, nk = 0;
    TqArray<ZqControlVertex> cvs;
    TqArray<double> knots;
    ASSERT_EQ(c.NurbsCurveData(order, rational, n, cvs, nk, knots), ZqI::eOk);
    // The constructor takes the degree, one less than the order. This curve has not been evaluated
    // before, so it cannot hold anything from before the edit.
    const ZqCVCurve fresh(order - 1, n, cvs.asArrayPtr(), nk, knots.asArrayPtr(), c.IsPeriodic());
    SCOPED_TRACE(i);
    ExpectSameCurve(c, fresh, 1e-12);
  }
}

// A vertex OCCT would refuse (a weight at the bottom of the double range) is refused before anything
// changes, and a bulk edit that sets a vertex twice keeps the last value.
TEST(ZqCurve, VertexEditsAreWholeOrNothing) {
  const ZqCVCurve before = zqtest::OpenCubic();
  ZqCVCurve c = before;
  TqGePoint3d warm;
  c.Evaluate(0.5, warm);
  // 1e-310 is positive but subnormal, so a plain "greater than 0" test would accept it. The other
  // values cover zero, a negative weight, NaN and infinity.
  for (double w : {1e-310, 0.0, -1.0, std::nan(""), HUGE_VAL}) {
    const ZqControlVertex tiny(9, 9, 9, w);
    EXPECT_NE(c.SetControlVertexInner(2, &tiny), ZqI::eOk) << w;
  }
  EXPECT_EQ(c.ControlVertex(2), before.ControlVertex(2));
  ExpectSameCurve(c, before, 0.0);

  const ZqControlVertex moved(9, 9, 9, 1);
  // The value is read before the bulk edit opens and written last, so the net change is nil. If
  // the first write won, vertex 2 would end as (9, 9, 9).
  const ZqControlVertex original = c.ControlVertex(2);
  c.BeginCVMods();
  c.SetControlVertexInner(2, &moved);
  c.SetControlVertexInner(2, &original);
  ASSERT_EQ(c.EndCVMods(), ZqI::eOk);
  EXPECT_EQ(c.ControlVertex(2), original);
  ExpectSameCurve(c, before, 0.0);
}

// A sharing copy behaves as a copy of its own: a vertex edit on either side (both evaluators warm,
// alone or in bulk) leaves the other as it was; once the copy is gone the original edits as before.
TEST(ZqCurve, ASharingCopyIsACopyOfItsOwn) {
  const ZqCVCurve before = zqtest::UnitCircle();
  const ZqControlVertex moved(2, -4, 3, 1.5);
  // The reference is edited on an independent copy, so it shows what the edit should give when
  // nothing is shared.
  ZqCVCurve expected = before;
  ASSERT_EQ(expected.SetControlVertexInner(2, &moved), ZqI::eOk);
  for (const bool bulk : {false, true}) {
    for (const bool editCopy : {false, true}) {
      SCOPED_TRACE(std::string(bulk ? "bulk" : "single") +
                   (editCopy ? ", copy edited" : ", original edited"));
      ZqCVCurve original = before;
      std::unique_ptr<ZqCVCurve> copy(original.SharingCopy());
      ASSERT_TRUE(copy);
      ExpectSameCurve(*copy, before, 0.0);
      // These references pick which side is edited, so one body serves all four combinations of
      // bulk or single edit and copy or original.
      ZqCVCurve& edited = editCopy ? *copy : original;
      const ZqCVCurve& other = editCopy ? original : *copy;
      TqGePoint3d warm;
      for (double u : Samples(0, 1, 9)) {
        edited.Evaluate(u, warm);
        other.Evaluate(u, warm);
      }
      if (bulk) edited.BeginCVMods();
      ASSERT_EQ(edited.SetControlVertexInner(2, &moved), ZqI::eOk);
      if (bulk) {
        ASSERT_EQ(edited.EndCVMods(), ZqI::eOk);
      }
      EXPECT_EQ(edited.ControlVertex(2), moved);
      EXPECT_EQ(other.ControlVertex(2), before.ControlVertex(2));
      ExpectSameCurve(edited, expected, 0.0);
      // The untouched side is checked at zero tolerance by its points as well as its vertex, since
      // its evaluator could change even where the stored vertex does not.
      ExpectSameCurve(other, before, 0.0);
    }
  }
  ZqCVCurve original = before;
  // The caller owns the sharing copy. Deleting it at once leaves the original as sole user, which
  // must still evaluate and accept edits.
  delete original.SharingCopy();
  TqGePoint3d warm;
  original.Evaluate(0.3, warm);
  ASSERT_EQ(original.SetControlVertexInner(2, &moved), ZqI::eOk);
  ExpectSameCurve(original, expected, 0.0);
}

// Knots from the control polygon (The NURBS Book Eqs. 9.5, 9.6, 9.8): legs 1, 2, 3.
TEST(ZqCurve, KnotSpacingAveragesPolygonParameters) {
  const ZqControlVertex cvs[4] = {{0, 0, 0, 1}, {1, 0, 0, 1}, {1, 2, 0, 1}, {1, 2, 3, 1}};
  // Four vertices of degree 2 leave one inner knot, index 3. Its starting value 0.9 matches none
  // of the expected results, so a setter that did nothing would fail.
  const double knots[7] = {0, 0, 0, 0.9, 1, 1, 1};
  struct Case {
    int mode;
    double inner;
  };
  // Centripetal spacing uses square roots of the legs: the parameters are 0, about 0.241, about
  // 0.582 and 1, and the inner knot is the mean of the middle two, about 0.412. Chord length gives
  // 1/3.
  const double s1 = 1.0, s2 = std::sqrt(2.0), s3 = std::sqrt(3.0), sum = s1 + s2 + s3;
  const Case cases[] = {
      {0, (1.0 / 6 + 3.0 / 6) / 2},           // chord length: t = 0, 1/6, 1/2, 1
      {1, (s1 / sum + (s1 + s2) / sum) / 2},  // centripetal
      {2, 0.5},                               // uniform: t = 0, 1/3, 2/3, 1
  };
  for (const Case& c : cases) {
    ZqCVCurve curve(2, 4, cvs, 7, knots, false);
    ASSERT_TRUE(curve.IsValid());
    const ZqI::errCode code = c.mode == 0   ? curve.SetChordLengthKnots()
                              : c.mode == 1 ? curve.SetCentripetalKnots()
                                            : curve.SetUniformKnots();
    ASSERT_EQ(code, ZqI::eOk);
    ASSERT_EQ(curve.NumberOfKnots(), 7);
    EXPECT_NEAR(curve.Knot(3), c.inner, 1e-15) << c.mode;
    EXPECT_EQ(curve.Knot(0), 0.0);
    EXPECT_EQ(curve.Knot(6), 1.0);
    // Re-spacing touches the knots only; the vertices must stay exactly equal.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(curve.ControlVertex(i), cvs[i]);
  }
}

// Uniform spacing means equally long spans, whatever the vertex count (averaging even parameters would
// make the end spans longer).
TEST(ZqCurve, UniformKnotSpacingGivesEqualSpans) {
  for (int n : {4, 5, 7, 12})
    for (int degree : {1, 2, 3}) {
      std::vector<ZqControlVertex> cvs;
      // x = i * i spaces the vertices unevenly, so knots derived from the polygon would not come
      // out uniform by luck.
      for (int i = 0; i < n; ++i) cvs.emplace_back(i * i, std::sin(i), 0.0, 1.0);
      std::vector<double> knots(static_cast<size_t>(degree + 1), 2.0);
      // Inner knots start out quadratically spaced over [2, 5]. For n = 5 and degree 2 they are
      // about 2.333 and 3.333, where uniform spacing must give 3 and 4.
      for (int i = 1; i < n - degree; ++i) knots.push_back(2.0 + 3.0 * i * i / ((n - degree) * (n - degree)));
      knots.insert(knots.end(), static_cast<size_t>(degree + 1), 5.0);
      ZqCVCurve c(degree, n, cvs.data(), static_cast<int>(knots.size()), knots.data(), false);
      ASSERT_TRUE(c.IsValid());
      ASSERT_EQ(c.SetUniformKnots(), ZqI::eOk);
      const double step = 3.0 / (n - degree);
      // The curve's range runs from knot index degree to knot index n, which makes n - degree
      // spans. The repeated end knots outside it have zero length and are left out.
      for (int k = degree; k < n; ++k)
        EXPECT_NEAR(c.Knot(k + 1) - c.Knot(k), step, 1e-12) << n << " " << degree;
      for (int i = 0; i < n; ++i) EXPECT_EQ(c.ControlVertex(i), cvs[i]);
    }
}

TEST(ZqCurve, KnotSpacingKeepsRangeAndSurvivesCoincidentVertices) {
  // The legs are 0, 0, 0, 1, so the polygon parameters are 0, 0, 0, 0, 1 and plain averaging would
  // put both inner knots on the start knot, five equal knots for degree 2. The test asks for
  // success and an unchanged range, not for particular inner knots.
  const ZqControlVertex cvs[5] = {{0, 0, 0, 1}, {0, 0, 0, 1}, {0, 0, 0, 1}, {0, 0, 0, 1}, {1, 0, 0, 1}};
  const double knots[8] = {2, 2, 2, 3, 4, 5, 5, 5};
  ZqCVCurve c(2, 5, cvs, 8, knots, false);
  ASSERT_TRUE(c.IsValid());
  ASSERT_EQ(c.SetChordLengthKnots(), ZqI::eOk);
  double a = 0, b = 0;
  c.ParameterRange(a, b);
  EXPECT_EQ(a, 2.0);
  EXPECT_EQ(b, 5.0);
}

TEST(ZqCurve, NurbsCurveDataDescribesTheCurveCompletely) {
  const ZqCVCurve circle = zqtest::UnitCircle();
  int order = 0, rational = 0, n = 0, nk = 0;
  TqArray<ZqControlVertex> cvs;
  TqArray<double> knots;
  ASSERT_EQ(circle.NurbsCurveData(order, rational, n, cvs, nk, knots), ZqI::eOk);
  EXPECT_EQ(order, 3);
  EXPECT_EQ(rational, 1);
  ASSERT_EQ(n, 9);
  ASSERT_EQ(nk, 12);
  EXPECT_EQ(cvs.length(), 9);
  EXPECT_NEAR(cvs[1].Weight(), std::sqrt(2.0) / 2, 1e-15);
  // Point() is the position itself, not the position times the weight: this corner has weight
  // sqrt(2)/2 but still reads (-1, 1, 0).
  EXPECT_EQ(cvs[3].Point(), TqGePoint3d(-1, 1, 0));
  EXPECT_EQ(knots[3], 0.25);
  const ZqCVCurve rebuilt(order - 1, n, cvs.asArrayPtr(), nk, knots.asArrayPtr(), false);
  ExpectSameCurve(rebuilt, circle, 0.0);
}

TEST(ZqCurve, NurbsCurveDataRoundTripsPeriodicCurves) {
  TqArray<TqGePoint3d> pts;
  for (int i = 0; i < 7; ++i) pts.append(TqGePoint3d(std::cos(i * 0.9), std::sin(i * 0.9), i % 2));
  ZqCurve* out = nullptr;
  ASSERT_EQ(ZqI::CreateCurveFromFitPoints(pts, 1, out), ZqI::eOk);
  std::unique_ptr<ZqCurve> c(out);
  int order = 0, rational = 0, n = 0, nk = 0;
  TqArray<ZqControlVertex> cvs;
  TqArray<double> knots;
  ASSERT_EQ(c->NurbsCurveData(order, rational, n, cvs, nk, knots), ZqI::eOk);
  // A periodic curve returns n distinct vertices, while AllNumberOfCV adds the degree, order - 1,
  // on top.
  EXPECT_EQ(c->AllNumberOfCV(), n + order - 1);
  // The periodic flag has to be passed along, because NurbsCurveData has no output for it.
  const ZqCVCurve rebuilt(order - 1, n, cvs.asArrayPtr(), nk, knots.asArrayPtr(), true);
  ASSERT_TRUE(rebuilt.IsPeriodic());
  ExpectSameCurve(rebuilt, *c, 0.0);
}

TEST(ZqCurve, BulkControlVertexEditAppliesAtEnd) {
  ZqCVCurve c = zqtest::OpenCubic();
  c.BeginCVMods();
  const ZqControlVertex moved(10, 10, 10, 2.0);
  EXPECT_EQ(c.SetControlVertexInner(2, &moved), ZqI::eOk);
  EXPECT_EQ(c.ControlVertex(2), zqtest::OpenCubic().ControlVertex(2));  // not applied yet
  const ZqControlVertex bad(1, 1, 1, 0.0);
  // Bad input is refused at the call, not held back until EndCVMods, and it does not spoil the
  // edits already queued: EndCVMods below still succeeds and vertex 3 keeps its value.
  EXPECT_EQ(c.SetControlVertexInner(3, &bad), ZqI::eBadInput);
  // The cubic has vertices 0 to 5, so 6 is the first index past the end.
  EXPECT_EQ(c.SetControlVertexInner(6, &moved), ZqI::eOutOfRange);
  EXPECT_EQ(c.SetControlVertexInner(1, nullptr), ZqI::eBadInput);
  ASSERT_EQ(c.EndCVMods(), ZqI::eOk);
  EXPECT_EQ(c.ControlVertex(2), moved);
  EXPECT_EQ(c.ControlVertex(3), zqtest::OpenCubic().ControlVertex(3));
  // The evaluator sees the new vertex: the curve moved.
  TqGePoint3d p, q;
  c.Evaluate(0.45, p);
  zqtest::OpenCubic().Evaluate(0.45, q);
  EXPECT_GT(p.distanceTo(q), 0.1);
}

TEST(ZqCurve, RewritingSameVerticesKeepsFitData) {
  TqArray<TqGePoint3d> pts;
  for (int i = 0; i < 5; ++i) pts.append(TqGePoint3d(i, i * i, 0));
  ZqCurve* out = nullptr;
  ASSERT_EQ(ZqI::CreateCurveFromFitPoints(pts, 0, out), ZqI::eOk);
  std::unique_ptr<ZqCVCurve> c(ZqCVCurve::Cast(out));
  ASSERT_TRUE(c);
  c->BeginCVMods();
  // Each vertex is written back with its own value. Keeping the fit data therefore depends on
  // comparing values, not on whether a bulk edit took place.
  for (int i = 0; i < c->NumberOfCV(); ++i) {
    const ZqControlVertex cv = c->ControlVertex(i);
    c->SetControlVertexInner(i, &cv);
  }
  ASSERT_EQ(c->EndCVMods(), ZqI::eOk);
  EXPECT_EQ(c->NumberOfFitPoints(), 5);
  // A real move drops the fit data: the curve no longer passes through it.
  c->BeginCVMods();
  const ZqControlVertex moved(0, 0, 5, 1);
  c->SetControlVertexInner(1, &moved);
  c->EndCVMods();
  EXPECT_FALSE(c->HasFitData());
}

TEST(ZqCurve, ClosureUsesGlobalTolerance) {
  // The gap is half the point tolerance, so the first polygon counts as closed. Four gaps are
  // twice the tolerance, so the second counts as open.
  const double gap = 0.5 * TqGeContext::gTol.equalPoint;
  const ZqControlVertex nearly[4] = {{0, 0, 0, 1}, {1, 0, 0, 1}, {1, 1, 0, 1}, {gap, 0, 0, 1}};
  const ZqControlVertex open[4] = {{0, 0, 0, 1}, {1, 0, 0, 1}, {1, 1, 0, 1}, {4 * gap, 0, 0, 1}};
  const double knots[6] = {0, 0, 0.3, 0.6, 1, 1};
  EXPECT_TRUE(ZqCVCurve(1, 4, nearly, 6, knots, false).IsClosed());
  EXPECT_FALSE(ZqCVCurve(1, 4, open, 6, knots, false).IsClosed());
  // A full open knot vector makes an open curve whatever the periodic flag says.
  const ZqCVCurve flagged(1, 4, open, 6, knots, true);
  ASSERT_TRUE(flagged.IsValid());
  EXPECT_FALSE(flagged.IsPeriodic());
}

TEST(ZqCurve, CastTellsKinds) {
  ZqCVCurve cv = zqtest::OpenCubic();
  std::unique_ptr<ZqCurve> trimmed(ZqI::CreateTrimmedCurve(&cv));
  // The pointer is widened to the base class first, so Cast has to tell the kind from the object
  // and not from the static type.
  EXPECT_EQ(ZqCVCurve::Cast(static_cast<ZqObject*>(&cv)), &cv);
  EXPECT_EQ(ZqTrimmedCurve::Cast(static_cast<ZqObject*>(&cv)), nullptr);
  EXPECT_NE(ZqTrimmedCurve::Cast(trimmed.get()), nullptr);
  EXPECT_EQ(ZqCVCurve::Cast(trimmed.get()), nullptr);
  EXPECT_NE(ZqCurve::Cast(trimmed.get()), nullptr);
  // A null pointer casts to null, so callers can test the result once instead of checking the
  // input too.
  EXPECT_EQ(ZqCurve::Cast(static_cast<ZqObject*>(nullptr)), nullptr);
  EXPECT_EQ(trimmed->Kind(), ZqKind::kTrimmedCurve);
}

TEST(ZqCurve, FactoryMakesEmptyObjectsOfSavedKinds) {
  for (int kind : {ZqKind::kCurve, ZqKind::kCVCurve, ZqKind::kTrimmedCurve}) {
    std::unique_ptr<ZqObject> o(ZqI::Factory(kind));
    ASSERT_TRUE(o) << kind;
    EXPECT_EQ(o->Kind(), kind);
    EXPECT_FALSE(o->IsValid());
    // The kind is known even without geometry: an object fresh from the factory is a curve
    // although it is not yet valid.
    EXPECT_TRUE(o->IsCurve());
  }
  EXPECT_EQ(ZqI::Factory(12345), nullptr);
  EXPECT_EQ(ZqI::Factory(-1), nullptr);
}

}  // namespace
