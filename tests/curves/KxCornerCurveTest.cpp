// Fillet and chamfer curves in a model: fillets between two lines at a table of angles and between a
// line and a circle have the radius, are tangent to both inputs and trim them at the tangent points;
// chamfer ends lie at the distances; a size that does not fit answers no curve and trims nothing;
// trim types, input changes, seeds, sizes, undo, the generator's deletion, trims of the corner curve
// itself, chunks and snapshots.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/KxClassIds.h"
#include "core/KxUndoBuffer.h"
#include "core/KxUndoILoad.h"
#include "core/KxUndoISave.h"
#include "curves/CurveTestObjects.h"
#include "curves/KxChamferCurve.h"
#include "curves/KxFilletCurve.h"
#include "curves/KxFitPointCurve.h"
#include "host/AnimateMode.h"
#include "host/ChunkStream.h"
#include "host/ClassRegistry.h"
#include "host/SceneFile.h"
#include "kernel/ZqCurve.h"
#include "params/KxReal.h"

namespace {

using curvetest::CurveFixture;
using curvetest::LineCurve;
using curvetest::TestGenerator;
using Side = ZqCurveTrimPoint::TrimDirection;

// Works on the kernel curve's own parameter, so trim results and seeds can be passed in directly.
// The curve must not be null.
TqGePoint3d At(ZqCurve* c, double u) {
  TqGePoint3d p;
  c->Evaluate(u, p);
  return p;
}

// Returns the first derivative unnormalised; the position that comes with it is dropped.
TqGeVector3d TangentAt(ZqCurve* c, double u) {
  TqGePoint3d p;
  TqGeVector3d d;
  c->EvaluateDerivative(u, p, d);
  return d;
}

// The length of the cross product of two unit vectors is the sine of the angle between them, so
// opposite directions count as parallel too. That is needed here because an arc may run against
// the direction of the input it touches.
bool Parallel(const TqGeVector3d& a, const TqGeVector3d& b) {
  return a.normal().crossProduct(b.normal()).length() <= 1e-7;
}

::testing::AssertionResult Near(const TqGePoint3d& a, const TqGePoint3d& b, double tol = 1e-9) {
  // Written so that only a proven small distance succeeds: a coordinate that is not a number makes
  // the comparison false and is reported with both points.
  if (a.distanceTo(b) <= tol) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "(" << a.x << ", " << a.y << ", " << a.z << ") is " << a.distanceTo(b) << " from (" << b.x << ", "
         << b.y << ", " << b.z << ")";
}

// Supplies lines as inputs and two ways to look at a result: Ends for where a curve starts and
// stops, ExpectArc for a whole fillet. Most tests put the corner at the origin, so expected
// tangent points can be read off as distances along the lines.
class KxCornerCurveTest : public CurveFixture {
 protected:
  LineCurve* NewLine(const TqGePoint3d& a, const TqGePoint3d& b) {
    const ZqCVCurve shape = curvetest::Line(a, b);
    return new LineCurve(model, &shape);
  }
  // The two end points of a curve's kernel curve at time 0, or nothing.
  static std::vector<TqGePoint3d> Ends(KxCurve* curve) {
    // An empty result means there is no curve. Tests check the size before indexing where a
    // missing curve is a possible outcome.
    ZqCurve* c = CurveAt(curve);
    if (c == nullptr) return {};
    return {At(c, Start(c)), At(c, End(c))};
  }
  // The fillet's arc has radius r about centre (sampled) and is tangent to from and to where it meets
  // them; the trimmed inputs end where the arc meets them.
  static void ExpectArc(KxWholeFilletCurve* fillet, double r, const TqGePoint3d& centre) {
    // Building the arc comes before reading the results, because the rebuild is what sets the trim
    // points used below.
    ZqCurve* arc = CurveAt(fillet);
    ASSERT_NE(arc, nullptr);
    const double a = Start(arc), b = End(arc);
    // The 33 samples include both end points; checking the distance at all of them tells an arc
    // from a curve that merely has the right ends.
    for (int i = 0; i <= 32; ++i)
      EXPECT_NEAR(At(arc, a + (b - a) * i / 32.0).distanceTo(centre), r, 1e-9) << i;
    // The trim parameters belong to the whole inputs, so these are the untrimmed curves and not
    // their trimmed successors.
    ZqCurve* from = CurveAt(fillet->GetFromCurve());
    ZqCurve* to = CurveAt(fillet->GetToCurve());
    const double uf = fillet->FromResult().Parameter(), ut = fillet->ToResult().Parameter();
    // The order is fixed: the arc starts on the from curve and ends on the to curve.
    EXPECT_TRUE(Near(At(arc, a), At(from, uf)));
    EXPECT_TRUE(Near(At(arc, b), At(to, ut)));
    EXPECT_TRUE(Parallel(TangentAt(arc, a), TangentAt(from, uf)));
    EXPECT_TRUE(Parallel(TangentAt(arc, b), TangentAt(to, ut)));
  }
};

TEST_F(KxCornerCurveTest, AFilletBetweenTwoLinesHasItsRadiusAndTrimsBothAtTheTangentPoints) {
  const double r = 0.5;
  // The range runs from a sharp corner, where the tangent points lie far out, to a nearly straight
  // one, where they almost reach the corner.
  for (double degrees : {20.0, 45.0, 90.0, 135.0, 170.0}) {
    SCOPED_TRACE(degrees);
    const double angle = degrees * M_PI / 180.0;
    const TqGeVector3d dir(std::cos(angle), std::sin(angle), 0);
    LineCurve* from = NewLine({-2, 0, 0}, {10, 0, 0});
    // Both lines start 2 before the origin and end 10 beyond it, so they cross at the origin for
    // each angle and have material on both sides of it.
    LineCurve* to = NewLine(TqGePoint3d() - dir * 2, TqGePoint3d() + dir * 10);
    // The seeds pick the quadrant: 0.9 lies beyond the crossing on both lines, so the fillet goes
    // between their far halves.
    auto* fillet = new KxWholeFilletCurve(model, from, 0.9, to, 0.9, r);
    ASSERT_EQ(fillet->TrimFromCurve(Kx::TrimKeep), Kx::Success);
    ASSERT_EQ(fillet->TrimToCurve(Kx::TrimKeep), Kx::Success);
    // The tangent points lie at r / tan(angle / 2) from the corner. With r = 0.5 that is 0.5 at 90
    // degrees and about 2.84 at 20 degrees, so the arc fits on the 10 long halves for all five
    // angles.
    const double reach = r / std::tan(angle / 2);
    // The from line is the x axis, so a centre at height r directly above the tangent point
    // touches it.
    ExpectArc(fillet, r, TqGePoint3d(reach, r, 0));

    KxCurve* trimmedFrom = fillet->TrimmedFromCurve();
    KxCurve* trimmedTo = fillet->TrimmedToCurve();
    ASSERT_TRUE(trimmedFrom != nullptr && trimmedTo != nullptr);
    EXPECT_EQ(trimmedFrom->BaseCurve(), from);
    // The trimmed curve names its generator by object id, not by pointer.
    EXPECT_EQ(trimmedFrom->CurveTrimPointGenerator(), fillet->ObjectId());
    EXPECT_EQ(from->HasBeenTrimmed(), 1);
    // Each input keeps the part beyond the arc, which it meets at the tangent point.
    const std::vector<TqGePoint3d> fromEnds = Ends(trimmedFrom), toEnds = Ends(trimmedTo);
    ASSERT_EQ(fromEnds.size(), 2u);
    ASSERT_EQ(toEnds.size(), 2u);
    // The kept part begins at the cut and runs on to the input's old end, because the seed lies on
    // that side.
    EXPECT_TRUE(Near(fromEnds[0], TqGePoint3d(reach, 0, 0)));
    EXPECT_TRUE(Near(fromEnds[1], TqGePoint3d(10, 0, 0)));
    // The same distance applies on the second line, measured along its own direction.
    EXPECT_TRUE(Near(toEnds[0], TqGePoint3d() + dir * reach));
    EXPECT_TRUE(Near(toEnds[1], TqGePoint3d() + dir * 10));
  }
}

TEST_F(KxCornerCurveTest, AFilletBetweenALineAndACircleHasItsRadiusAndIsTangentToBoth) {
  for (double r : {0.1, 0.3, 0.6}) {
    SCOPED_TRACE(r);
    // The line reaches x = 3 on both sides, which leaves room beyond the crossings for the tangent
    // point of the largest radius.
    LineCurve* line = NewLine({-3, 0, 0}, {3, 0, 0});
    const ZqCVCurve circleShape = curvetest::Circle({0, 1, 0}, 2.0);  // crosses the line at x = +-sqrt(3)
    auto* circle = new LineCurve(model, &circleShape);
    // The line's seed lies close to its right end, beyond the crossing at x = sqrt(3), and so asks
    // for a fillet at that crossing.
    auto* fillet = new KxWholeFilletCurve(model, line, 0.95, circle, 0.05, r);
    ASSERT_EQ(fillet->TrimFromCurve(Kx::TrimKeep), Kx::Success);
    ASSERT_EQ(fillet->TrimToCurve(Kx::TrimKeep), Kx::Success);
    ZqCurve* arc = CurveAt(fillet);
    ASSERT_NE(arc, nullptr);
    // The centre lies at r from the line and at 2 +- r from the circle's centre.
    TqGeVector3d normal;
    // The normal is taken to point from the arc to its centre; stepping r along it finds the
    // centre without assuming which of the possible fillets was built.
    ASSERT_EQ(arc->EvaluateNormal(Start(arc), normal), ZqI::eOk);
    const TqGePoint3d centre = At(arc, Start(arc)) + normal * r;
    // The centre may lie above or below the line, so only its height without the sign is known in
    // advance.
    EXPECT_NEAR(std::fabs(centre.y), r, 1e-9);
    const double fromCircle = centre.distanceTo(TqGePoint3d(0, 1, 0));
    // A circle touching the given one from outside has its centre at 2 + r, one touching from
    // inside at 2 - r. For r = 0.3 that means 2.3 or 1.7, and either is accepted.
    EXPECT_NEAR(std::min(std::fabs(fromCircle - 2 - r), std::fabs(fromCircle - 2 + r)), 0.0, 1e-9);
    ExpectArc(fillet, r, centre);
    // The trimmed inputs start or end where the arc meets them.
    const TqGePoint3d onLine = At(CurveAt(line), fillet->FromResult().Parameter());
    const TqGePoint3d onCircle = At(CurveAt(circle), fillet->ToResult().Parameter());
    const std::vector<TqGePoint3d> lineEnds = Ends(fillet->TrimmedFromCurve());
    const std::vector<TqGePoint3d> circleEnds = Ends(fillet->TrimmedToCurve());
    ASSERT_EQ(lineEnds.size(), 2u);
    ASSERT_EQ(circleEnds.size(), 2u);
    // Which end of the kept part is the cut depends on the side the seed chose, so either may
    // match.
    EXPECT_TRUE(Near(lineEnds[0], onLine) || Near(lineEnds[1], onLine));
    EXPECT_TRUE(Near(circleEnds[0], onCircle) || Near(circleEnds[1], onCircle));
    // This settles what the distance check left open. A centre inside the circle touches the line
    // before the crossing: for r = 0.3 and height 0.3 it lies at sqrt(1.7 * 1.7 - 0.7 * 0.7),
    // about 1.55, which is less than 1.73. Only a fillet outside the circle passes.
    EXPECT_GT(onLine.x, std::sqrt(3.0));
  }
}

TEST_F(KxCornerCurveTest, AChamferEndsAtItsDistancesAlongBothInputs) {
  for (double degrees : {30.0, 90.0, 150.0}) {
    SCOPED_TRACE(degrees);
    const double angle = degrees * M_PI / 180.0;
    const TqGeVector3d dir(std::cos(angle), std::sin(angle), 0);
    LineCurve* from = NewLine({-2, 0, 0}, {10, 0, 0});
    LineCurve* to = NewLine(TqGePoint3d() - dir * 2, TqGePoint3d() + dir * 10);
    auto* chamfer = new KxWholeChamferCurve(model, from, 0.9, to, 0.9);
    // Index 0 is the distance on the from curve and index 1 the one on the to curve. The two
    // values differ so that a swap would show.
    EXPECT_EQ(chamfer->SetDistance(0, 0, 1.5), Kx::Success);
    EXPECT_EQ(chamfer->SetDistance(0, 1, 2.5), Kx::Success);
    EXPECT_DOUBLE_EQ(chamfer->GetDistance(0, 0), 1.5);
    EXPECT_DOUBLE_EQ(chamfer->GetDistance(0, 1), 2.5);
    ASSERT_EQ(chamfer->TrimFromCurve(Kx::TrimKeep), Kx::Success);
    ASSERT_EQ(chamfer->TrimToCurve(Kx::TrimKeep), Kx::Success);
    const std::vector<TqGePoint3d> cut = Ends(chamfer);
    ASSERT_EQ(cut.size(), 2u);
    // Distances are measured from the corner along each input, so unlike a fillet's reach they do
    // not change with the angle. At 90 degrees the cut runs from (1.5, 0, 0) to (0, 2.5, 0).
    EXPECT_TRUE(Near(cut[0], TqGePoint3d(1.5, 0, 0)));
    EXPECT_TRUE(Near(cut[1], TqGePoint3d() + dir * 2.5));
    // The kept parts begin exactly where the cut meets them.
    EXPECT_TRUE(Near(Ends(chamfer->TrimmedFromCurve())[0], TqGePoint3d(1.5, 0, 0)));
    EXPECT_TRUE(Near(Ends(chamfer->TrimmedToCurve())[0], TqGePoint3d() + dir * 2.5));
  }
}

TEST_F(KxCornerCurveTest, ARadiusTooLargeGivesNoCurveAndTrimsNothing) {
  LineCurve* from = NewLine({-2, 0, 0}, {10, 0, 0});
  LineCurve* to = NewLine({0, -2, 0}, {0, 10, 0});
  // At a right angle the tangent points lie at a distance equal to the radius, so 50 would need
  // lines far longer than the 10 available.
  auto* fillet = new KxWholeFilletCurve(model, from, 0.9, to, 0.9, 50.0);
  // Asking for a trim succeeds even though there is nothing to cut with yet: the type is recorded
  // and the trimmed curve exists, ready for a radius that fits.
  ASSERT_EQ(fillet->TrimFromCurve(Kx::TrimKeep), Kx::Success);
  EXPECT_EQ(CurveAt(fillet), nullptr);
  ASSERT_NE(fillet->TrimmedFromCurve(), nullptr);
  EXPECT_TRUE(Near(Ends(fillet->TrimmedFromCurve())[0], TqGePoint3d(-2, 0, 0))) << "the input stays whole";

  // A good radius trims; one that no longer fits takes the cut away again, never leaving the old one.
  ASSERT_EQ(fillet->SetRadius(0, 1.0), Kx::Success);
  ASSERT_NE(CurveAt(fillet), nullptr);
  // With radius 1 the cut is at x = 1.
  EXPECT_TRUE(Near(Ends(fillet->TrimmedFromCurve())[0], TqGePoint3d(1, 0, 0)));
  // 20 is again more than the 10 available. This time there is an earlier cut at x = 1, which must
  // not survive.
  ASSERT_EQ(fillet->SetRadius(0, 20.0), Kx::Success);
  EXPECT_EQ(CurveAt(fillet), nullptr);
  // The trimmed curve has the input's full extent again, starting at -2.
  EXPECT_TRUE(Near(Ends(fillet->TrimmedFromCurve())[0], TqGePoint3d(-2, 0, 0)));
  // The error points show where the inputs were met last.
  PolyLine* error = fillet->GetErrorPolyLine(0);
  // The polyline is asked for while the fillet has no curve, the state in which a user needs
  // something to see.
  ASSERT_NE(error, nullptr);
}

TEST_F(KxCornerCurveTest, TrimTypesKeepChangeAndRemoveTheSuccessor) {
  LineCurve* from = NewLine({-2, 0, 0}, {10, 0, 0});
  LineCurve* to = NewLine({0, -2, 0}, {0, 10, 0});
  auto* fillet = new KxWholeFilletCurve(model, from, 0.9, to, 0.9, 1.0);
  ASSERT_EQ(fillet->TrimFromCurve(Kx::TrimKeep), Kx::Success);
  // The pointer is kept to show later that a change of side works on this same object.
  KxCurve* trimmed = fillet->TrimmedFromCurve();
  EXPECT_EQ(fillet->FromCurveTrimType(), Kx::TrimKeep);
  EXPECT_TRUE(Near(Ends(trimmed)[1], TqGePoint3d(10, 0, 0)));
  // TrimKeep keeps the part that holds the seed. The seed 0.9 lies after the cut, so the side is
  // "after".
  EXPECT_EQ(fillet->FromResult().Side(), ZqCurveTrimPoint::kKeepAfter);

  ASSERT_EQ(fillet->TrimFromCurve(Kx::TrimKeepOther), Kx::Success);
  EXPECT_EQ(fillet->TrimmedFromCurve(), trimmed) << "a change of side keeps the trimmed curve";
  const std::vector<TqGePoint3d> other = Ends(trimmed);
  // The other part runs from the line's start to the cut at x = 1, so the two types divide the
  // line between them.
  EXPECT_TRUE(Near(other[0], TqGePoint3d(-2, 0, 0)));
  EXPECT_TRUE(Near(other[1], TqGePoint3d(1, 0, 0)));
  EXPECT_EQ(fillet->FromResult().Side(), ZqCurveTrimPoint::kKeepBefore);

  // A value that is no trim type is refused before anything changes.
  EXPECT_EQ(fillet->TrimFromCurve(static_cast<Kx::TrimType>(7)), Kx::Failure);
  EXPECT_EQ(fillet->FromCurveTrimType(), Kx::TrimKeepOther);

  ASSERT_EQ(fillet->TrimFromCurve(Kx::TrimNone), Kx::Success);
  EXPECT_EQ(fillet->TrimmedFromCurve(), nullptr);
  // Taking the trim away also takes the trimmed curve out of the model, and the input goes back to
  // the top level as if never cut.
  EXPECT_FALSE(Listed(trimmed));
  EXPECT_EQ(from->HasBeenTrimmed(), 0);
  EXPECT_EQ(from->IsTopLevel(), 1);
  // The to curve was never trimmed, so this asks for what is already there and still counts as a
  // success.
  EXPECT_EQ(fillet->TrimToCurve(Kx::TrimNone), Kx::Success) << "the type already set";
}

TEST_F(KxCornerCurveTest, UndoAndRedoOfATrimAndOfAnInputChange) {
  LineCurve* from = NewLine({-2, 0, 0}, {10, 0, 0});
  LineCurve* to = NewLine({0, -2, 0}, {0, 10, 0});
  // This line is parallel to the first at y = 1, so its corner with the to curve lies at (0, 1,
  // 0).
  LineCurve* other = NewLine({-2, 1, 0}, {10, 1, 0});
  auto* fillet = new KxWholeFilletCurve(model, from, 0.9, to, 0.9, 1.0);
  theHold.Begin();
  fillet->TrimFromCurve(Kx::TrimKeep);
  theHold.Accept(L"trim");
  // Read after the step is accepted, so that redo can be shown to bring back this very object and
  // not a new one.
  KxCurve* trimmed = fillet->TrimmedFromCurve();
  ASSERT_NE(trimmed, nullptr);
  ASSERT_TRUE(theHold.Restore());
  // The type, the trimmed curve and the input's place at the top level are all undone by the one
  // step.
  EXPECT_EQ(fillet->FromCurveTrimType(), Kx::TrimNone);
  EXPECT_EQ(fillet->TrimmedFromCurve(), nullptr);
  EXPECT_EQ(from->IsTopLevel(), 1);
  ASSERT_TRUE(theHold.Redo());
  EXPECT_EQ(fillet->FromCurveTrimType(), Kx::TrimKeep);
  EXPECT_EQ(fillet->TrimmedFromCurve(), trimmed);
  // The cut itself is checked after redo, since restored links alone would not prove that the trim
  // point is in use again.
  EXPECT_TRUE(Near(Ends(trimmed)[0], TqGePoint3d(1, 0, 0)));

  // A new from curve: the old one is untrimmed, the new one trimmed with the same type.
  theHold.Begin();
  // Changing the input replaces the trimmed curve, since a trimmed curve belongs to its base
  // curve. All of this is one undo step.
  ASSERT_EQ(fillet->SetInputFromCurve(other), Kx::Success);
  theHold.Accept(L"input");
  EXPECT_EQ(fillet->GetFromCurve(), other);
  EXPECT_EQ(from->IsTopLevel(), 1);
  EXPECT_FALSE(Listed(trimmed));
  ASSERT_NE(fillet->TrimmedFromCurve(), nullptr);
  EXPECT_EQ(fillet->TrimmedFromCurve()->BaseCurve(), other);
  // With the corner at (0, 1, 0) and radius 1, the tangent point is one unit along the new line.
  EXPECT_TRUE(Near(Ends(fillet->TrimmedFromCurve())[0], TqGePoint3d(1, 1, 0)));
  // Only the input change is undone; the earlier trim stays, which is why the first trimmed curve
  // must be back.
  ASSERT_TRUE(theHold.Restore());
  EXPECT_EQ(fillet->GetFromCurve(), from);
  EXPECT_EQ(fillet->TrimmedFromCurve(), trimmed);
  EXPECT_EQ(other->IsTopLevel(), 1);
  EXPECT_TRUE(Near(Ends(trimmed)[0], TqGePoint3d(1, 0, 0)));

  // An input built on the fillet (its own trimmed successor) is refused.
  EXPECT_EQ(fillet->SetInputToCurve(trimmed), Kx::Failure);
  EXPECT_EQ(fillet->SetInputToCurve(fillet), Kx::Failure);
  EXPECT_EQ(fillet->GetToCurve(), to);
}

TEST_F(KxCornerCurveTest, SeedsAreClampedAndKeepTheSideTheKernelChose) {
  LineCurve* from = NewLine({-2, 0, 0}, {10, 0, 0});
  LineCurve* to = NewLine({0, -2, 0}, {0, 10, 0});
  // 5.0 lies outside the line's parameter range, which ends at 1.
  auto* fillet = new KxWholeFilletCurve(model, from, 5.0, to, 0.9, 1.0);
  EXPECT_DOUBLE_EQ(fillet->GetFromCurveSeed(), 5.0) << "stored as given until the first rebuild";
  ASSERT_NE(CurveAt(fillet), nullptr);
  // The rebuild brings the seed into the range of the curve it belongs to, which is known only
  // once that curve has been evaluated.
  EXPECT_DOUBLE_EQ(fillet->GetFromCurveSeed(), 1.0);
  // 0.05 lies before the corner: 0.05 of the way from -2 to 10 is x = -1.4.
  fillet->SetFromCurveSeed(0.05);
  // A new seed can choose another quadrant, so it invalidates the fillet; the side is read only
  // after the curve has been rebuilt.
  EXPECT_TRUE(fillet->ValidityInterval().Empty());
  ASSERT_NE(CurveAt(fillet), nullptr);
  EXPECT_EQ(fillet->FromResult().Side(), ZqCurveTrimPoint::kKeepBefore) << "the quadrant of the new seed";
  // The tangent point has moved to the other half of the line, confirming that the geometry
  // changed along with the reported side.
  EXPECT_LT(At(CurveAt(fillet), Start(CurveAt(fillet))).x, 0.0);
}

TEST_F(KxCornerCurveTest, AnUnchangedSizeIsNotSetAgain) {
  LineCurve* from = NewLine({-2, 0, 0}, {10, 0, 0});
  LineCurve* to = NewLine({0, -2, 0}, {0, 10, 0});
  auto* fillet = new KxWholeFilletCurve(model, from, 0.9, to, 0.9, 1.0);
  auto* chamfer = new KxWholeChamferCurve(model, from, 0.9, to, 0.9);
  // The parameter objects are fetched so that their controllers can be looked at; the fillet's own
  // value would not show whether a key was made.
  auto* radius = KxReal::Cast(dynamic_cast<KxRuntimeTypeable*>(fillet->GetRadiusId()));
  auto* distance = KxReal::Cast(dynamic_cast<KxRuntimeTypeable*>(chamfer->GetDistanceId(1)));
  ASSERT_TRUE(radius != nullptr && distance != nullptr);
  // A radius is a length, so it follows the model's units.
  EXPECT_EQ(radius->WorldUnits(), 1);
  // With animation on, a real change away from time 0 creates a key, which makes a needless set
  // visible.
  AnimateOn();
  EXPECT_EQ(fillet->SetRadius(10, 1.0), Kx::Success);
  // 1.0 is the chamfer's default distance, so this call changes nothing either.
  EXPECT_EQ(chamfer->SetDistance(10, 1, 1.0), Kx::Success);
  EXPECT_EQ(radius->GetController(), nullptr) << "no key for an unchanged radius";
  EXPECT_EQ(distance->GetController(), nullptr);
  EXPECT_EQ(fillet->SetRadius(10, 2.0), Kx::Success);
  // Switched off again before the checks, so later sets are not recorded as keys.
  AnimateOff();
  // The change to 2.0 makes a key at time 10, and the value at time 0 keeps its old 1.0.
  EXPECT_EQ(radius->IsKeyAtTime(10), 1);
  EXPECT_DOUBLE_EQ(fillet->GetRadius(10), 2.0);
  EXPECT_DOUBLE_EQ(fillet->GetRadius(0), 1.0);
  // Indices other than 0 and 1 do nothing.
  EXPECT_EQ(chamfer->SetDistance(0, 2, 5.0), Kx::Success);
  EXPECT_DOUBLE_EQ(chamfer->GetDistance(0, 2), 0.0);
  // The id is null for an index below the range as well as above it.
  EXPECT_EQ(chamfer->GetDistanceId(-1), nullptr);
}

TEST_F(KxCornerCurveTest, DeletingTheFilletGivesBothInputsTheirPlaceBack) {
  LineCurve* from = NewLine({-2, 0, 0}, {10, 0, 0});
  LineCurve* to = NewLine({0, -2, 0}, {0, 10, 0});
  auto* fillet = new KxWholeFilletCurve(model, from, 0.9, to, 0.9, 1.0);
  fillet->TrimFromCurve(Kx::TrimKeep);
  fillet->TrimToCurve(Kx::TrimKeep);
  // The pointer is taken before the deletion because the fillet can no longer be asked afterwards.
  KxCurve* trimmedFrom = fillet->TrimmedFromCurve();
  ASSERT_EQ(model->DeleteObject(0, fillet->ObjectId(), nullptr, 1), Kx::Success);
  // The trimmed curves exist only through the fillet and go with it, while the inputs stay in the
  // model.
  EXPECT_FALSE(Listed(trimmedFrom));
  EXPECT_TRUE(Listed(from));
  // An input that has a trimmed successor is not at the top level; without the successor it must
  // be again.
  EXPECT_EQ(from->IsTopLevel(), 1);
  EXPECT_EQ(to->IsTopLevel(), 1);
}

TEST_F(KxCornerCurveTest, ATrimmedFilletStillTrimsItsInputsAndAnswersForIt) {
  LineCurve* from = NewLine({-2, 0, 0}, {10, 0, 0});
  LineCurve* to = NewLine({0, -2, 0}, {0, 10, 0});
  auto* fillet = new KxWholeFilletCurve(model, from, 0.9, to, 0.9, 1.0);
  fillet->TrimFromCurve(Kx::TrimKeep);
  // The fillet is cut itself (at half its parameter range).
  ZqCurve* arc = CurveAt(fillet);
  ASSERT_NE(arc, nullptr);
  // The fillet now plays both parts: it trims the from line and is itself the input of another
  // trim.
  auto* g = new TestGenerator(model, fillet, 0.5 * (Start(arc) + End(arc)));
  ASSERT_EQ(g->TrimCurve(Kx::TrimKeep), Kx::Success);
  auto* trimmedFillet = KxTrimmedFilletCurve::Cast(g->Trimmed());
  ASSERT_NE(trimmedFillet, nullptr);
  EXPECT_EQ(trimmedFillet->IsKindOf(Kx::KxFilletCurveType), 1);
  // The trimmed form has no radius of its own and answers with that of the whole fillet.
  EXPECT_DOUBLE_EQ(trimmedFillet->GetRadius(0), 1.0);
  EXPECT_EQ(trimmedFillet->GetFromCurve(), from);
  // Family edits through the trimmed curve reach the whole one and the trims follow.
  ASSERT_EQ(trimmedFillet->SetRadius(0, 2.0), Kx::Success);
  EXPECT_DOUBLE_EQ(fillet->GetRadius(0), 2.0);
  // At a right angle the cut lies one radius from the corner, so radius 2 moves it to x = 2.
  EXPECT_TRUE(Near(Ends(fillet->TrimmedFromCurve())[0], TqGePoint3d(2, 0, 0)));
  Interval valid = InfiniteTimeInterval;
  // A trimmed input may ask either form for its trim point; the trimmed fillet has to pass on the
  // whole fillet's result.
  const ZqCurveTrimPoint asked = trimmedFillet->CurveTrimPoint(0, from->ObjectId(), valid);
  EXPECT_EQ(asked, fillet->FromResult());
  EXPECT_EQ(trimmedFillet->TrimToCurve(Kx::TrimKeep), Kx::Success);
  // The request was made on the trimmed form, but the link is held by the whole fillet.
  EXPECT_NE(fillet->TrimmedToCurve(), nullptr);
}

TEST_F(KxCornerCurveTest, TheCornerChunkRoundTripsWithItsTrimmedLinks) {
  LineCurve* from = NewLine({-2, 0, 0}, {10, 0, 0});
  LineCurve* to = NewLine({0, -2, 0}, {0, 10, 0});
  // The two seeds differ so that reading them back in the wrong order would show.
  auto* fillet = new KxWholeFilletCurve(model, from, 0.9, to, 0.7, 1.0);
  fillet->TrimFromCurve(Kx::TrimKeepOther);
  // Building the curve before saving puts real trim points into the chunk instead of the initial
  // ones.
  ASSERT_NE(CurveAt(fillet), nullptr);
  const ZqCurveTrimPoint result = fillet->FromResult();
  KxCurve* trimmed = fillet->TrimmedFromCurve();
  ChunkWriter writer;
  ASSERT_EQ(fillet->Save(&writer), IOResultOk);
  // The table lists the objects that the stream's reference numbers stand for. Giving it to the
  // reader lets the links resolve to the live objects.
  const std::vector<ReferenceTarget*> table = writer.ReferenceTable();
  const std::vector<uint8_t> bytes = writer.TakeBytes();

  // Read back over the same object, its data changed meanwhile: everything comes from the chunk.
  fillet->SetFromCurveSeed(0.2);
  ChunkReader reader(bytes);
  reader.SetReferenceTable(table);
  ASSERT_EQ(fillet->Load(&reader), IOResultOk);
  EXPECT_EQ(fillet->TrimmedFromCurve(), nullptr) << "linked once the load has finished";
  // Links are resolved first and the callbacks run afterwards, so a callback can count on the
  // pointers being set.
  ASSERT_TRUE(reader.RunPointerFixups());
  ASSERT_TRUE(reader.RunPostLoadCallbacks());
  EXPECT_EQ(fillet->TrimmedFromCurve(), trimmed);
  EXPECT_EQ(fillet->TrimmedToCurve(), nullptr);
  EXPECT_EQ(fillet->FromCurveTrimType(), Kx::TrimKeepOther);
  EXPECT_EQ(fillet->ToCurveTrimType(), Kx::TrimNone);
  // The stored trim point is compared before the curve is asked for, so it has come from the chunk
  // and not from a rebuild.
  EXPECT_EQ(fillet->FromResult(), result);
  // The 0.2 set just before the load has been overwritten.
  EXPECT_DOUBLE_EQ(fillet->GetFromCurveSeed(), 0.9);
  EXPECT_DOUBLE_EQ(fillet->GetToCurveSeed(), 0.7);
}

TEST_F(KxCornerCurveTest, CornerCurvesAndTheirTrimsRoundTripThroughASceneFile) {
  // Inputs the scene file can hold: fit-point curves through two points each.
  auto straight = [&](const TqGePoint3d& a, const TqGePoint3d& b) {
    TqArray<TqGePoint3d> positions;
    positions.append(a);
    positions.append(b);
    return new KxWholeFitPointCurve(model, positions);
  };
  KxWholeFitPointCurve* from = straight({-2, 0, 0}, {10, 0, 0});
  KxWholeFitPointCurve* to = straight({0, -2, 0}, {0, 10, 0});
  KxWholeFitPointCurve* other = straight({-2, 5, 0}, {10, 5, 0});
  auto* fillet = new KxWholeFilletCurve(model, from, 0.5, to, 0.5, 1.5);
  fillet->SetName(L"Round");
  ASSERT_EQ(fillet->TrimFromCurve(Kx::TrimKeep), Kx::Success);
  // The to curve's seed lies before the corner, so TrimKeep would leave only the short piece from
  // y = -2 to -1.5. Keeping the other part leaves the piece up to y = 10, which the next curve
  // needs in order to cross it at y = 5.
  ASSERT_EQ(fillet->TrimToCurve(Kx::TrimKeepOther), Kx::Success);
  // The chamfer's to input is a trimmed curve of the fillet, so the file holds a chain in which
  // one corner curve depends on the output of another.
  auto* chamfer = new KxWholeChamferCurve(model, other, 0.5, fillet->TrimmedToCurve(), 0.9);
  chamfer->SetDistance(0, 1, 2.0);
  ASSERT_EQ(chamfer->TrimFromCurve(Kx::TrimKeep), Kx::Success);
  // The end points are recorded before saving, and the loaded curves are compared with them.
  const std::vector<TqGePoint3d> arc = Ends(fillet), kept = Ends(fillet->TrimmedFromCurve());
  const std::vector<TqGePoint3d> cut = Ends(chamfer);
  ASSERT_EQ(arc.size(), 2u);
  ASSERT_EQ(cut.size(), 2u);

  std::vector<uint8_t> bytes;
  std::string error;
  ASSERT_TRUE(SceneFile::Save(model, bytes, {}, &error)) << error;
  ReferenceTarget* root = SceneFile::Load(bytes, &error);
  ASSERT_NE(root, nullptr) << error;
  // The holder takes the loaded root, which is a second model beside the fixture's own.
  holder.Add(root);
  auto* loaded = dynamic_cast<KxModel*>(root);
  ASSERT_NE(loaded, nullptr);
  // The persistent id is what survives the file, so it serves to find the counterpart of an object
  // in the loaded model.
  auto* back = KxWholeFilletCurve::Cast(loaded->GetObject(fillet->PersistentId()));
  auto* backChamfer = KxWholeChamferCurve::Cast(loaded->GetObject(chamfer->PersistentId()));
  ASSERT_TRUE(back != nullptr && backChamfer != nullptr);
  EXPECT_STREQ(back->Name(), L"Round");
  EXPECT_DOUBLE_EQ(back->GetRadius(0), 1.5);
  EXPECT_EQ(back->FromCurveTrimType(), Kx::TrimKeep);
  EXPECT_EQ(back->ToCurveTrimType(), Kx::TrimKeepOther);
  ASSERT_NE(back->TrimmedFromCurve(), nullptr);
  ASSERT_NE(back->TrimmedToCurve(), nullptr);
  // The comparison stays within the loaded model: the trimmed curve must refer to the loaded
  // input, not to the one it was saved from.
  EXPECT_EQ(back->TrimmedFromCurve()->BaseCurve(), back->GetFromCurve());
  EXPECT_EQ(back->TrimmedFromCurve()->PersistentId(), fillet->TrimmedFromCurve()->PersistentId());
  ASSERT_NE(backChamfer->TrimmedFromCurve(), nullptr);
  // The chain is intact only if the chamfer uses the very curve that the loaded fillet trims.
  EXPECT_EQ(backChamfer->GetToCurve(), back->TrimmedToCurve());
  const std::vector<TqGePoint3d> arcBack = Ends(back), keptBack = Ends(back->TrimmedFromCurve());
  const std::vector<TqGePoint3d> cutBack = Ends(backChamfer);
  ASSERT_EQ(arcBack.size(), 2u);
  ASSERT_EQ(cutBack.size(), 2u);
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_TRUE(Near(arcBack[i], arc[i]));
    EXPECT_TRUE(Near(keptBack[i], kept[i]));
    EXPECT_TRUE(Near(cutBack[i], cut[i]));
  }
  // The loaded trims still follow their generator.
  ASSERT_EQ(back->SetRadius(0, 0.5), Kx::Success);
  // The seeds lie before the corner on both inputs' parameter ranges: the from curve keeps its start.
  EXPECT_TRUE(Near(Ends(back->TrimmedFromCurve())[1], TqGePoint3d(-0.5, 0, 0)));
  ASSERT_EQ(back->TrimFromCurve(Kx::TrimNone), Kx::Success);
  EXPECT_EQ(back->TrimmedFromCurve(), nullptr);
  EXPECT_EQ(back->GetFromCurve()->IsTopLevel(), 1);
}

TEST_F(KxCornerCurveTest, OlderDamagedAndUnknownCornerChunks) {
  // Each point has its own parameter, so a value read back tells which position it came from.
  const ZqCurveTrimPoint p[4] = {{0.1, ZqCurveTrimPoint::kKeepBefore},
                                 {0.2, ZqCurveTrimPoint::kKeepAfter},
                                 {0.3, ZqCurveTrimPoint::kKeepAfter},
                                 {0.4, ZqCurveTrimPoint::kKeepBefore}};
  // Writes a run of the points into the chunk that is open, so a case can stop short of the full
  // four.
  auto points = [&](ChunkWriter& w, int first, int count) {
    for (int i = first; i < first + count; ++i) p[i].Save(&w);
  };
  // The tail adds the corner chunk to a stream that already holds the common data. The remaining
  // fields are what the loaded curve must answer afterwards.
  struct Case {
    const char* name;
    std::function<void(ChunkWriter&)> tail;
    IOResult result;
    int fromType;
    double seedFrom, resultFrom;
  };
  // Four points are two seeds followed by two results, so the from seed is 0.1 and the from result
  // 0.3. The oldest layout has results only, so there the first point is the result and the seed
  // stays as it was. Where nothing is taken over, the expected values are type 0, seed 0.5 and
  // result 0.
  const Case cases[] = {
      {"1020: types and points",
       [&](ChunkWriter& w) {
         // The two types sit in an inner chunk, which is finished before the points are written
         // into the outer one.
         w.StartChunk(1020), w.StartChunk(2010), w.WriteInt32(2), w.WriteInt32(1), w.FinishChunk();
         points(w, 0, 4), w.FinishChunk();
       },
       IOResultOk, 2, 0.1, 0.3},
      {"1010: points only", [&](ChunkWriter& w) { w.StartChunk(1010), points(w, 0, 4), w.FinishChunk(); },
       IOResultOk, 0, 0.1, 0.3},
      {"1000: the two results", [&](ChunkWriter& w) { w.StartChunk(1000), points(w, 0, 2), w.FinishChunk(); },
       IOResultOk, 0, 0.5, 0.1},
      {"unknown id", [&](ChunkWriter& w) { w.StartChunk(4444), w.WriteInt32(3), w.FinishChunk(); },
       IOResultOk, 0, 0.5, 0.0},
      {"short 1010", [&](ChunkWriter& w) { w.StartChunk(1010), points(w, 0, 3), w.FinishChunk(); },
       IOResultError, 0, 0.5, 0.0},
      {"1030 with a bad type",
       [&](ChunkWriter& w) {
         // All four points follow and are good, so the type 9 is the only reason for the load to
         // fail. The points must not be taken over either.
         w.StartChunk(1030), w.StartChunk(2010), w.WriteInt32(9), w.WriteInt32(1), w.WriteInt32(-1);
         w.WriteInt32(-1), w.FinishChunk(), points(w, 0, 4), w.FinishChunk();
       },
       IOResultError, 0, 0.5, 0.0},
      {"1030 without its inner chunk", [&](ChunkWriter& w) { w.StartChunk(1030), w.FinishChunk(); },
       IOResultError, 0, 0.5, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KxWholeFilletCurve donor;
    ChunkWriter writer;
    // The qualified call leaves out the corner chunk that the whole fillet would write, so the
    // tail is the only one in the stream.
    ASSERT_EQ(donor.KxFilletCurve::Save(&writer), IOResultOk);
    c.tail(writer);
    // The reader is a chamfer although the data came from a fillet: the corner chunk belongs to
    // what both families share.
    KxWholeChamferCurve loaded;
    // A seed of 0.5 occurs in none of the points, so it shows whether the load replaced it.
    loaded.SetFromCurveSeed(0.5);
    const std::vector<uint8_t> bytes = writer.TakeBytes();
    ChunkReader reader(bytes);
    EXPECT_EQ(loaded.Load(&reader), c.result);
    // After a failed load these must still be the earlier values, so a damaged chunk is not
    // applied in part.
    EXPECT_EQ(loaded.FromCurveTrimType(), c.fromType);
    EXPECT_DOUBLE_EQ(loaded.GetFromCurveSeed(), c.seedFrom);
    EXPECT_DOUBLE_EQ(loaded.FromResult().Parameter(), c.resultFrom);
  }
}

TEST_F(KxCornerCurveTest, TheSnapshotCarriesTypesLinksAndTrimPoints) {
  LineCurve* from = NewLine({-2, 0, 0}, {10, 0, 0});
  LineCurve* to = NewLine({0, -2, 0}, {0, 10, 0});
  auto* chamfer = new KxWholeChamferCurve(model, from, 0.9, to, 0.9);
  chamfer->TrimToCurve(Kx::TrimKeep);
  // Building first gives the snapshot a computed trim point to carry.
  ASSERT_NE(CurveAt(chamfer), nullptr);
  KxUndoBuffer buffer;
  {
    KxUndoISave save(&buffer);
    ASSERT_EQ(chamfer->SaveState(&save, TRUE), IOResultOk);
  }
  // Read after the snapshot but before the seed changes, so it is the state that the load must
  // bring back.
  const ZqCurveTrimPoint result = chamfer->ToResult();
  KxCurve* trimmed = chamfer->TrimmedToCurve();
  // A seed of 0.1 lies on the other side of the corner, so keeping it would lead to a different
  // cut.
  chamfer->SetToCurveSeed(0.1);
  {
    KxUndoILoad load(&buffer);
    ASSERT_EQ(chamfer->LoadState(&load, TRUE), IOResultOk);
  }
  EXPECT_EQ(chamfer->ToCurveTrimType(), Kx::TrimKeep);
  EXPECT_EQ(chamfer->TrimmedToCurve(), trimmed);
  // Compared without asking for the curve again, so a restored value cannot be mistaken for a
  // recomputed one.
  EXPECT_EQ(chamfer->ToResult(), result);
  EXPECT_DOUBLE_EQ(chamfer->GetToCurveSeed(), 0.9);
}

TEST_F(KxCornerCurveTest, TypesAndClassRegistry) {
  LineCurve* from = NewLine({-2, 0, 0}, {10, 0, 0});
  LineCurve* to = NewLine({0, -2, 0}, {0, 10, 0});
  // The listener is put in place before the curves are made, because they register from their
  // constructors.
  curvetest::TrimListener listener;
  model->EnableNotification(&listener);
  auto* fillet = new KxWholeFilletCurve(model, from, 0.9, to, 0.9, 1.0);
  auto* chamfer = new KxWholeChamferCurve(model, from, 0.9, to, 0.9);
  fillet->TrimFromCurve(Kx::TrimKeep);
  // Taken off before the comparison, so the list covers just the two constructions and the one
  // trim.
  model->RemoveNotification(&listener);
  // Each registers under its own code before its size parameters (code 11); the from curve's trimmed
  // successor registers under its own family's trimmed code (the test line's, 2391).
  EXPECT_EQ(listener.calls, (std::vector<std::string>{"Added 306", "Added 11", "Added 305", "Added 11",
                                                      "Added 11", "Added 2391", "UnTrimReplaced"}));
  EXPECT_EQ(fillet->Type(), Kx::KxWholeFilletCurveType);
  EXPECT_EQ(fillet->IsKindOf(Kx::KxFilletCurveType), 1);
  EXPECT_EQ(fillet->IsKindOf(Kx::KxCurveType), 1);
  EXPECT_EQ(fillet->IsKindOf(Kx::KxChamferCurveType), 0);
  // A cast to the right family gives back the same object; one to the other family gives null,
  // although both are corner curves.
  EXPECT_EQ(KxChamferCurve::Cast(chamfer), chamfer);
  EXPECT_EQ(KxFilletCurve::Cast(chamfer), nullptr);
  EXPECT_EQ(fillet->ReferenceSlotCount(), 3);
  // The chamfer has one slot more than the fillet because it has two distances where the fillet
  // has one radius.
  EXPECT_EQ(chamfer->ReferenceSlotCount(), 4);
  EXPECT_EQ(fillet->ReferenceSlotTarget(3), nullptr);
  EXPECT_EQ(fillet->ClassID(), KxClassIdOf(Kx::KxWholeFilletCurveType));

  for (Kx::Types code : {Kx::KxWholeChamferCurveType, Kx::KxTrimmedChamferCurveType,
                         Kx::KxWholeFilletCurveType, Kx::KxTrimmedFilletCurveType}) {
    SCOPED_TRACE(code);
    // Looked up by class id, the way a loader finds the class for a stored object.
    LoadFactory factory = ClassRegistry::Find(KxClassIdOf(code), kKxSuperClassId);
    ASSERT_NE(factory, nullptr);
    ReferenceTarget* loading = factory();
    // The code is asked of the new object itself, so a factory registered under another family's
    // id would be caught.
    EXPECT_EQ(dynamic_cast<KxRuntimeTypeable*>(loading)->Type(), code);
    EXPECT_EQ(loading->ClassID(), KxClassIdOf(code));
    holder.Add(loading);
  }
}

}  // namespace
