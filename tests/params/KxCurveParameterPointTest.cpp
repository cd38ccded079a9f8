// Curve parameter points: positions along the curve (ends, interior, clamped), offsets checked against
// the curve's own tangent and normal, following the curve, kernel parameters, animated positions, the
// trim of the curve on either side, input changes and loops, undo and redo of creation, trims, edits
// and the curve's deletion, and saved data.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "PointCurveSupport.h"
#include "core/KxValueIo.h"
#include "curves/KxCurveFamilies.h"
#include "curves/KxSurfaceEdgeCurve.h"
#include "params/KxCurveParameterPoint.h"

namespace {

using pointtest::Line;
using pointtest::NearPoint;
using pointtest::SavedLine;

// Exercises a point placed on one curve by a position from 0 to 1, optionally moved off it by an
// XYZ, normal or tangent offset, and able to trim that curve at its own position. The tests change
// the curve, the position or the trim and then read the point with At and the trimmed curve's
// range with RangeOf, so both must follow the same stored position. Trimmed curves are built on
// the input and depend on the point, which decides what may become a new input and what a deletion
// takes along. Later tests cover undo, the saved chunks and the older forms still read.
class KxCurveParameterPointTest : public pointtest::CurvePointFixture {
 protected:
  // The mode is a plain int so that values naming no offset mode can be passed too. The last
  // argument 0 makes s a normalised position; tests that pass 1 there give a kernel parameter
  // instead.
  KxCurveParameterPoint* PointOn(KxCurve* curve, double s, int mode = 0) {
    return new KxCurveParameterPoint(m_model, curve, s, static_cast<KxParameterPointType>(mode), 0);
  }
};

TEST_F(KxCurveParameterPointTest, TestCurvesAreTakenByNoRealClass) {
  // The test family once borrowed the surface edge curves' codes, and their Cast took its curves.
  for (Kx::Types code :
       {pointtest::LineFamily::kTypeCode, SavedLine::kTypeCode, pointtest::SavedTrimmedLine::kTypeCode}) {
    // A test family's code must find no registered curve family, or a real class could claim the
    // test's curves through its Cast.
    EXPECT_EQ(KxFindCurveFamily(code), nullptr) << code;
  }
  SavedLine* line = NewLine(Line(TqGePoint3d(0, 0, 0), TqGePoint3d(1, 0, 0)));
  EXPECT_EQ(KxSurfaceEdgeCurve::Cast(line), nullptr);
  EXPECT_EQ(KxWholeSurfaceEdgeCurve::Cast(line), nullptr);
  EXPECT_NE(KxCurve::Cast(line), nullptr);
}

// The fixture once left the process without a free-curve maker, so that a later test's curve on a
// deleted input vanished instead of becoming free.
TEST(KxCurvePointFixtureTest, GivesBackTheFreeCurveMakerItFound) {
  // The using declarations make the fixture's SetUp and TearDown callable from outside, and the
  // empty TestBody is needed because the base test class leaves it pure virtual. The test can then
  // run the fixture's life cycle by hand.
  struct Probe : pointtest::CurvePointFixture {
    using CurvePointFixture::SetUp;
    using CurvePointFixture::TearDown;
    void TestBody() override {}
  };
  // Read in a plain TEST, before any fixture is set up here, so that it is the maker the fixture
  // must put back. It must not be null, or the last comparison would prove little.
  const KxCurve::FreeCurveMaker found = KxCurve::GetFreeCurveMaker();
  ASSERT_NE(found, nullptr) << "the library registers its own";
  {
    // The inner block ends the probe's life before the final check, so its destructor is covered
    // as well as TearDown.
    Probe probe;
    probe.SetUp();
    EXPECT_EQ(KxCurve::GetFreeCurveMaker(), &pointtest::MakeFreeSavedLine);
    probe.TearDown();
  }
  EXPECT_EQ(KxCurve::GetFreeCurveMaker(), found);
}

TEST_F(KxCurveParameterPointTest, LiesOnTheCurveAtItsPositionClampedToTheEnds) {
  // A segment of length 8 along x on the kernel range [2, 6]: position s is at x = 8 s.
  SavedLine* curve = NewLine(Line({0, 0, 0}, {8, 0, 0}, 2.0, 6.0));
  struct Case {
    double s;
    double x;
    double u;
  };
  const Case cases[] = {{0.0, 0.0, 2.0}, {1.0, 8.0, 6.0}, {0.25, 2.0, 3.0},
                        {0.6, 4.8, 4.4}, {1.7, 8.0, 6.0}, {-0.3, 0.0, 2.0}};
  for (const Case& c : cases) {
    KxCurveParameterPoint* p = PointOn(curve, c.s);
    EXPECT_TRUE(NearPoint(At(p, 0), TqGePoint3d(c.x, 0, 0), 1e-12)) << "s = " << c.s;
    EXPECT_NEAR(p->GetParameter(0), c.u, 1e-12) << "s = " << c.s;
    EXPECT_NEAR(p->GetNormalizedParameter(0), std::min(1.0, std::max(0.0, c.s)), 1e-15);
  }
  // Made from a kernel parameter, normalised over the range at time 0.
  auto* fromParameter = new KxCurveParameterPoint(m_model, curve, 5.0, KxOffsetXYZ, 1);
  // (5 - 2) / (6 - 2) = 0.75.
  EXPECT_NEAR(fromParameter->GetNormalizedParameter(0), 0.75, 1e-15);
  // Kernel parameter 2.5 is position (2.5 - 2) / 4 = 0.125, which is x = 8 * 0.125 = 1.
  EXPECT_EQ(fromParameter->SetParameter(0, 2.5), Kx::Success);
  EXPECT_NEAR(fromParameter->GetParameter(0), 2.5, 1e-12);
  EXPECT_TRUE(NearPoint(At(fromParameter, 0), TqGePoint3d(1, 0, 0), 1e-12));
  // NaN fails every range comparison, so it has to be refused outright; the stored position stays
  // at 2.5.
  EXPECT_EQ(fromParameter->SetParameter(0, NAN), Kx::Failure);
  EXPECT_NEAR(fromParameter->GetParameter(0), 2.5, 1e-12);
}

TEST_F(KxCurveParameterPointTest, OffsetsFollowTheCurvesOwnTangentAndNormal) {
  // On the unit circle (counter-clockwise in xy) the unit tangent at P is (-Py, Px, 0) and the principal
  // normal points at the centre: -P.
  SavedLine* circle = NewLine(curvetest::UnitCircle());
  const double d = 0.5;
  // Position 0 is included because the circle is closed there, so its tangent and normal must hold
  // at the seam too.
  for (double s : {0.0, 0.1, 0.3, 0.55, 0.8}) {
    KxCurveParameterPoint* p = PointOn(circle, s);
    // All offsets are stored while the mode selects none of them, so the next reading must still
    // lie on the circle. Each SetType below then brings in just its own offset.
    p->SetOffset(0, KxCurveParameterOffsetX, 1.0);
    p->SetOffset(0, KxCurveParameterOffsetY, -2.0);
    p->SetOffset(0, KxCurveParameterOffsetZ, 3.0);
    p->SetOffset(0, KxCurveParameterOffsetNormal, d);
    p->SetOffset(0, KxCurveParameterOffsetTangent, d);
    ASSERT_NE(At(p, 0), nullptr);
    // The plain position is copied because the same point is moved by the mode changes below and
    // each result is compared with it.
    const TqGePoint3d on = *At(p, 0);
    EXPECT_NEAR(std::hypot(on.x, on.y), 1.0, 1e-12) << "s = " << s;
    EXPECT_NEAR(on.z, 0.0, 1e-12);

    p->SetType(KxOffsetXYZ);
    EXPECT_TRUE(NearPoint(At(p, 0), TqGePoint3d(on.x + 1, on.y - 2, on.z + 3), 1e-12)) << "s = " << s;
    p->SetType(KxOffsetNormal);
    // Moving d along -P gives P (1 - d): with d = 0.5, the point at (1, 0) goes to (0.5, 0),
    // towards the centre.
    EXPECT_TRUE(NearPoint(At(p, 0), TqGePoint3d(on.x * (1 - d), on.y * (1 - d), 0), 1e-9)) << "s = " << s;
    p->SetType(KxOffsetTangent);
    // Moving d along (-Py, Px) takes (1, 0) to (1, 0.5) for d = 0.5.
    EXPECT_TRUE(NearPoint(At(p, 0), TqGePoint3d(on.x - d * on.y, on.y + d * on.x, 0), 1e-9)) << "s = " << s;
    p->SetType(static_cast<KxParameterPointType>(7));
    EXPECT_TRUE(NearPoint(At(p, 0), on, 1e-12));
  }
  // On a straight curve the normal offset is perpendicular to the curve and d long.
  SavedLine* line = NewLine(Line({0, 0, 0}, {0, 0, 4}));
  KxCurveParameterPoint* p = PointOn(line, 0.5, KxOffsetNormal);
  p->SetOffset(0, KxCurveParameterOffsetNormal, 2.0);
  ASSERT_NE(At(p, 0), nullptr);
  EXPECT_NEAR(At(p, 0)->z, 2.0, 1e-12);
  EXPECT_NEAR(std::hypot(At(p, 0)->x, At(p, 0)->y), 2.0, 1e-12);
}

TEST_F(KxCurveParameterPointTest, FollowsItsCurveAndFailsWithoutOne) {
  SavedLine* curve = NewLine(Line({0, 0, 0}, {10, 0, 0}));
  KxCurveParameterPoint* p = PointOn(curve, 0.3);
  EXPECT_TRUE(NearPoint(At(p, 0), TqGePoint3d(3, 0, 0), 1e-12));
  // The position is a fraction of the curve and not a distance, so 0.3 moves from x = 3 to y = 6
  // when the curve becomes 20 long.
  const ZqCVCurve moved = Line({0, 0, 0}, {0, 20, 0});
  curve->SetShape(&moved);
  EXPECT_TRUE(NearPoint(At(p, 0), TqGePoint3d(0, 6, 0), 1e-12));
  // With no shape the curve cannot be built. Reading then gives null or 0 and setting a kernel
  // parameter fails, as there is no range to convert it with.
  curve->SetShape(nullptr);
  EXPECT_EQ(At(p, 0), nullptr);
  EXPECT_EQ(p->GetParameter(0), 0.0);
  EXPECT_EQ(p->SetParameter(0, 0.5), Kx::Failure);
  EXPECT_EQ(p->GetErrorPoint(0), nullptr);

  // Made from a kernel parameter on a curve that cannot be built, the value is kept as given.
  auto* kept = new KxCurveParameterPoint(m_model, curve, 0.4, KxOffsetXYZ, 1);
  EXPECT_NEAR(kept->GetNormalizedParameter(0), 0.4, 1e-15);
}

TEST_F(KxCurveParameterPointTest, AnimatedPositionReadsBackAtAndBetweenKeys) {
  SavedLine* curve = NewLine(Line({0, 0, 0}, {10, 0, 0}));
  KxCurveParameterPoint* p = PointOn(curve, 0.2);
  // Animate mode is on only around the one call that should make a key; left on, later edits would
  // key as well.
  SetAnimateMode(true);
  p->SetNormalizedParameter(10, 0.8);
  SetAnimateMode(false);
  EXPECT_TRUE(NearPoint(At(p, 0), TqGePoint3d(2, 0, 0), 1e-6));
  EXPECT_TRUE(NearPoint(At(p, 10), TqGePoint3d(8, 0, 0), 1e-6));
  // Halfway between position 0.2 at time 0 and 0.8 at time 10 lies 0.5, which is x = 5.
  EXPECT_TRUE(NearPoint(At(p, 5), TqGePoint3d(5, 0, 0), 1e-6));
  Interval valid = InfiniteTimeInterval;
  // Only the interval matters here. It starts out infinite and has to shrink until it leaves out
  // time 0, where the position differs; otherwise a caller could reuse the point of time 5 there.
  p->GetPoint(5, valid);
  EXPECT_FALSE(valid.InInterval(0));
  EXPECT_NEAR(p->GetNormalizedParameter(5), 0.5, 1e-6);
}

TEST_F(KxCurveParameterPointTest, TrimsItsCurveOnTheSideTheTrimTypeSays) {
  SavedLine* curve = NewLine(Line({0, 0, 0}, {10, 0, 0}));
  KxCurveParameterPoint* p = PointOn(curve, 0.3);
  // TrimKeep holds on to the part before the point, [0, 0.3], and TrimKeepOther the part after it,
  // [0.3, 1].
  ASSERT_EQ(p->TrimCurve(Kx::TrimKeep), Kx::Success);
  KxCurve* trimmed = p->TrimmedCurve();
  ASSERT_NE(trimmed, nullptr);
  const unsigned long trimmedPid = trimmed->PersistentId();
  EXPECT_EQ(trimmed->BaseCurve(), curve);
  EXPECT_EQ(curve->HasBeenTrimmed(), 1);
  double a = 0, b = 0;
  RangeOf(trimmed, a, b);
  EXPECT_NEAR(a, 0.0, 1e-12);
  EXPECT_NEAR(b, 0.3, 1e-12);
  // The point stays on the whole curve.
  EXPECT_TRUE(NearPoint(At(p, 0), TqGePoint3d(3, 0, 0), 1e-12));

  // Asking for the same type again must not build a second trimmed curve, and changing sides must
  // reuse the present one, so the pointer stays equal through both calls.
  ASSERT_EQ(p->TrimCurve(Kx::TrimKeep), Kx::Success);
  EXPECT_EQ(p->TrimmedCurve(), trimmed);
  ASSERT_EQ(p->TrimCurve(Kx::TrimKeepOther), Kx::Success);
  EXPECT_EQ(p->TrimmedCurve(), trimmed);
  RangeOf(trimmed, a, b);
  EXPECT_NEAR(a, 0.3, 1e-12);
  EXPECT_NEAR(b, 1.0, 1e-12);

  // The cut follows the point, also when its position is animated.
  p->SetNormalizedParameter(0, 0.6);
  RangeOf(trimmed, a, b);
  EXPECT_NEAR(a, 0.6, 1e-12);
  SetAnimateMode(true);
  p->SetNormalizedParameter(10, 0.8);
  SetAnimateMode(false);
  // The position goes from 0.6 at time 0 to 0.8 at time 10, so at time 5 the cut is at 0.7.
  RangeOf(trimmed, a, b, 5);
  EXPECT_NEAR(a, 0.7, 1e-6);

  // Asked for another curve, the point answers the neutral point, valid at that time only.
  Interval valid = InfiniteTimeInterval;
  // The cut applies to the input curve, so even the trimmed curve's own id counts as another
  // curve.
  EXPECT_EQ(p->CurveTrimPoint(3, trimmed->ObjectId(), valid), ZqCurveTrimPoint());
  EXPECT_TRUE(paramstest::SameInterval(valid, Interval(3, 3)));

  // Removing the trim undoes its marks on the input too: the curve no longer counts as trimmed and
  // is top-level again.
  ASSERT_EQ(p->TrimCurve(Kx::TrimNone), Kx::Success);
  EXPECT_EQ(p->TrimmedCurve(), nullptr);
  EXPECT_FALSE(Listed(trimmedPid));
  EXPECT_EQ(curve->HasBeenTrimmed(), 0);
  EXPECT_EQ(curve->IsTopLevel(), 1);
}

TEST_F(KxCurveParameterPointTest, NewInputIsTrimmedTheSameWayAndLoopsAreRefused) {
  SavedLine* first = NewLine(Line({0, 0, 0}, {10, 0, 0}));
  SavedLine* second = NewLine(Line({0, 0, 0}, {0, 10, 0}));
  KxCurveParameterPoint* p = PointOn(first, 0.4);
  p->TrimCurve(Kx::TrimKeepOther);
  const unsigned long oldTrim = p->TrimmedCurve()->PersistentId();
  // A new input replaces the trimmed curve with one on the new base, while the trim type and the
  // position 0.4 carry over, now at (0, 4, 0). The old input is released.
  ASSERT_EQ(p->SetInputCurve(second), Kx::Success);
  EXPECT_FALSE(Listed(oldTrim));
  EXPECT_EQ(first->HasBeenTrimmed(), 0);
  KxCurve* trimmed = p->TrimmedCurve();
  ASSERT_NE(trimmed, nullptr);
  EXPECT_EQ(trimmed->BaseCurve(), second);
  EXPECT_EQ(p->TrimType(), Kx::TrimKeepOther);
  EXPECT_NEAR(p->GetNormalizedParameter(0), 0.4, 1e-15);
  EXPECT_TRUE(NearPoint(At(p, 0), TqGePoint3d(0, 4, 0), 1e-12));

  // The trimmed curve, and any point on it, depend on this point.
  EXPECT_EQ(p->SetInputCurve(trimmed), Kx::Failure);
  KxCurveParameterPoint* onTrim = PointOn(trimmed, 0.5);
  auto* offsetOfIt = new KxCurveParameterPoint(m_model, trimmed, 0.5, KxOffsetXYZ, 0);
  EXPECT_EQ(p->SetInputCurve(trimmed), Kx::Failure);
  EXPECT_EQ(p->InputCurve(), second);
  // The trim keeps [0.4, 1] of the curve, so position 0.5 on it is 0.7 of the whole, which is y =
  // 7.
  EXPECT_TRUE(NearPoint(At(onTrim, 0), TqGePoint3d(0, 7, 0), 1e-12));
  EXPECT_NE(At(offsetOfIt, 0), nullptr);
}

TEST_F(KxCurveParameterPointTest, SelectorsOutOfRangeSelectNothingAndParametersAreNamed) {
  SavedLine* curve = NewLine(Line({0, 0, 0}, {10, 0, 0}));
  KxCurveParameterPoint* p = PointOn(curve, 0.5);
  // A selector that names no offset is ignored quietly: setting reports success and changes
  // nothing, reading gives 0, and there is no id.
  const auto bad = static_cast<KxCurveParameterPointOffsetParam>(5);
  EXPECT_EQ(p->SetOffset(0, bad, 1.0), Kx::Success);
  EXPECT_EQ(p->GetOffset(0, bad), 0.0);
  EXPECT_EQ(p->GetOffsetId(bad), nullptr);
  auto* position = KxReal::Cast(m_model->GetObject(p->GetParameterId()));
  ASSERT_NE(position, nullptr);
  EXPECT_EQ(std::wstring(position->Name()), L"Position");
  // The position is a fraction, so it is bounded to [0, 1] and carries no world units, while the
  // offsets are lengths and do.
  EXPECT_EQ(position->GetBounds(), KxBounds(KxBoundsClosed, 0, 1));
  EXPECT_EQ(position->WorldUnits(), 0);
  auto* tangent = KxReal::Cast(m_model->GetObject(p->GetOffsetId(KxCurveParameterOffsetTangent)));
  ASSERT_NE(tangent, nullptr);
  EXPECT_EQ(std::wstring(tangent->Name()), L"Tangent Offset");
  EXPECT_EQ(tangent->WorldUnits(), 1);
  KxObjectIdSet set;
  ASSERT_EQ(p->AppendTransformAlsoIdSet(set), Kx::Success);
  EXPECT_TRUE(set.Contains(curve->ObjectId()));
}

TEST_F(KxCurveParameterPointTest, UndoAndRedoOfCreationTrimsAndEdits) {
  SavedLine* curve = NewLine(Line({0, 0, 0}, {10, 0, 0}));
  KxCurveParameterPoint* p = nullptr;
  // Four separate undo steps are made: creation, trim, position and side. The restores below take
  // them back in reverse order, and each is checked against the state just before its edit.
  Undoable([&] { p = PointOn(curve, 0.3); });
  const unsigned long pid = p->PersistentId();
  Undoable([&] { p->TrimCurve(Kx::TrimKeep); });
  KxCurve* trimmed = p->TrimmedCurve();
  ASSERT_NE(trimmed, nullptr);
  const unsigned long trimmedPid = trimmed->PersistentId();
  Undoable([&] { p->SetNormalizedParameter(0, 0.7); });
  Undoable([&] { p->TrimCurve(Kx::TrimKeepOther); });
  double a = 0, b = 0;

  ASSERT_TRUE(theHold.Restore());  // the side
  // Undoing the side returns to TrimKeep at position 0.7, so the range is [0, 0.7]; undoing the
  // position then moves the cut back to 0.3.
  RangeOf(trimmed, a, b);
  EXPECT_NEAR(b, 0.7, 1e-12);
  ASSERT_TRUE(theHold.Restore());  // the position
  EXPECT_TRUE(NearPoint(At(p, 0), TqGePoint3d(3, 0, 0), 1e-12));
  RangeOf(trimmed, a, b);
  EXPECT_NEAR(b, 0.3, 1e-12);
  ASSERT_TRUE(theHold.Restore());  // the trim
  EXPECT_EQ(p->TrimType(), Kx::TrimNone);
  EXPECT_EQ(p->TrimmedCurve(), nullptr);
  EXPECT_EQ(curve->HasBeenTrimmed(), 0);
  EXPECT_FALSE(Listed(trimmedPid));
  ASSERT_TRUE(theHold.Restore());  // the creation
  EXPECT_EQ(m_model->GetObject(pid), nullptr);

  // Redo has to bring back the original objects under their old ids, or p and trimmed would no
  // longer be the ones in the model.
  ASSERT_TRUE(theHold.Redo());
  EXPECT_EQ(m_model->GetObject(pid), p);
  EXPECT_TRUE(NearPoint(At(p, 0), TqGePoint3d(3, 0, 0), 1e-12));
  ASSERT_TRUE(theHold.Redo());
  EXPECT_EQ(p->TrimmedCurve(), trimmed);
  // The last two redos repeat the position 0.7 and then TrimKeepOther, which ends at [0.7, 1].
  ASSERT_TRUE(theHold.Redo());
  ASSERT_TRUE(theHold.Redo());
  RangeOf(trimmed, a, b);
  EXPECT_NEAR(a, 0.7, 1e-12);
  EXPECT_NEAR(b, 1.0, 1e-12);
}

TEST_F(KxCurveParameterPointTest, DeletingTheCurveMakesThePointFreeWithItsLastPosition) {
  SavedLine* curve = NewLine(Line({0, 0, 0}, {10, 0, 0}));
  KxCurveParameterPoint* p = PointOn(curve, 0.3, KxOffsetXYZ);
  // The Z offset takes the point off the curve, so the checks after the deletion show that the
  // free point gets the full position with its offset and not just the place on the curve.
  p->SetOffset(0, KxCurveParameterOffsetZ, 1.0);
  p->SetName(L"Pin");
  const unsigned long pid = p->PersistentId();
  ASSERT_TRUE(NearPoint(At(p, 0), TqGePoint3d(3, 0, 1), 1e-12));
  Undoable([&] { m_model->DeleteObject(curve, nullptr); });
  // The free point takes over the id, and the name with it, so anything that refers to the point
  // by id still finds one.
  auto* free = KxNonDependentPoint::Cast(m_model->GetObject(pid));
  ASSERT_NE(free, nullptr);
  EXPECT_TRUE(NearPoint(At(free, 0), TqGePoint3d(3, 0, 1), 1e-12));
  EXPECT_EQ(std::wstring(free->Name()), L"Pin");
  ASSERT_TRUE(theHold.Restore());
  // Undo puts the original point back in place of the free one, with its link to the curve.
  EXPECT_EQ(m_model->GetObject(pid), p);
  EXPECT_EQ(p->InputCurve(), curve);
  EXPECT_TRUE(NearPoint(At(p, 0), TqGePoint3d(3, 0, 1), 1e-12));
  ASSERT_TRUE(theHold.Redo());
  EXPECT_NE(KxNonDependentPoint::Cast(m_model->GetObject(pid)), nullptr);

  // A trimming point: deleting the visible (trimmed) curve takes its hidden input along, and the
  // point becomes free.
  SavedLine* other = NewLine(Line({0, 0, 0}, {0, 10, 0}));
  KxCurveParameterPoint* q = PointOn(other, 0.5);
  q->TrimCurve(Kx::TrimKeep);
  KxCurve* trimmed = q->TrimmedCurve();
  ASSERT_NE(trimmed, nullptr);
  const unsigned long qid = q->PersistentId();
  const unsigned long trimmedPid = trimmed->PersistentId();
  const unsigned long otherPid = other->PersistentId();
  // This is one undo step although three objects change, so a single Restore has to bring back the
  // trimmed curve, its input and the point.
  Undoable([&] { m_model->DeleteObject(trimmed, nullptr); });
  EXPECT_FALSE(Listed(trimmedPid));
  EXPECT_FALSE(Listed(otherPid));
  auto* freeQ = KxNonDependentPoint::Cast(m_model->GetObject(qid));
  ASSERT_NE(freeQ, nullptr);
  EXPECT_TRUE(NearPoint(At(freeQ, 0), TqGePoint3d(0, 5, 0), 1e-12));
  ASSERT_TRUE(theHold.Restore());
  EXPECT_EQ(m_model->GetObject(qid), q);
  EXPECT_EQ(q->TrimmedCurve(), trimmed);
  EXPECT_TRUE(Listed(trimmedPid));
  EXPECT_TRUE(Listed(otherPid));
  double a = 0, b = 0;
  RangeOf(trimmed, a, b);
  EXPECT_NEAR(b, 0.5, 1e-12);
}

TEST_F(KxCurveParameterPointTest, DeletingThePointRemovesItsTrim) {
  SavedLine* curve = NewLine(Line({0, 0, 0}, {10, 0, 0}));
  KxCurveParameterPoint* p = PointOn(curve, 0.3);
  p->TrimCurve(Kx::TrimKeep);
  KxCurve* trimmed = p->TrimmedCurve();
  const unsigned long trimmedPid = trimmed->PersistentId();
  // Here the generator itself is deleted: its trimmed curve has nothing left to cut it and goes,
  // while the input survives and becomes visible again. Undo returns the same trimmed curve and
  // marks the input as trimmed once more.
  Undoable([&] { m_model->DeleteObject(p, nullptr); });
  EXPECT_FALSE(Listed(trimmedPid));
  EXPECT_EQ(curve->IsTopLevel(), 1);
  ASSERT_TRUE(theHold.Restore());
  EXPECT_EQ(p->TrimmedCurve(), trimmed);
  EXPECT_EQ(curve->HasBeenTrimmed(), 1);
}

TEST_F(KxCurveParameterPointTest, RoundTripKeepsPositionOffsetsAndTrim) {
  SavedLine* curve = NewLine(Line({0, 0, 0}, {10, 0, 0}));
  KxCurveParameterPoint* p = PointOn(curve, 0.25, KxOffsetXYZ);
  p->SetOffset(0, KxCurveParameterOffsetY, 2.0);
  p->TrimCurve(Kx::TrimKeepOther);
  const unsigned long pid = p->PersistentId();
  std::string error;
  KxModel* loaded = SavedAndLoaded(&error);
  ASSERT_NE(loaded, nullptr) << error;
  auto* back = KxCurveParameterPoint::Cast(loaded->GetObject(pid));
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->OffsetType(), KxOffsetXYZ);
  EXPECT_EQ(back->TrimType(), Kx::TrimKeepOther);
  // Position 0.25 of a curve of length 10 is x = 2.5, and the saved Y offset adds 2.
  EXPECT_TRUE(NearPoint(At(back, 0), TqGePoint3d(2.5, 2, 0), 1e-12));
  KxCurve* trimmed = back->TrimmedCurve();
  ASSERT_NE(trimmed, nullptr);
  // Both sides of this comparison come from the loaded model, which shows that the trim and the
  // point were joined to the same loaded curve.
  EXPECT_EQ(trimmed->BaseCurve(), back->InputCurve());
  double a = 0, b = 0;
  RangeOf(trimmed, a, b);
  EXPECT_NEAR(a, 0.25, 1e-12);
  // The loaded trim keeps working.
  back->SetNormalizedParameter(0, 0.5);
  RangeOf(trimmed, a, b);
  EXPECT_NEAR(a, 0.5, 1e-12);
  ASSERT_EQ(back->TrimCurve(Kx::TrimNone), Kx::Success);
  EXPECT_EQ(back->InputCurve()->IsTopLevel(), 1);
}

TEST_F(KxCurveParameterPointTest, EveryModeValueSavesAndLoadsAndOnlyTheThreeModesOffset) {
  // Any value but the three adds no offset, and SetType takes any: a load that refused one would
  // leave models that save and never load. A trim type outside the three is what a load refuses.
  SavedLine* curve = NewLine(Line({0, 0, 0}, {10, 0, 0}));
  // 0, 7 and -1 name no offset mode, and KxOffsetXYZ stands beside them as the one row in which
  // the stored Y offset shows.
  const int modes[] = {0, 7, -1, KxOffsetXYZ};
  std::vector<unsigned long> pids;
  for (int mode : modes) {
    // The point is made with a real mode first, so that the value under test goes in through
    // SetType.
    KxCurveParameterPoint* p = PointOn(curve, 0.5, KxOffsetNormal);
    p->SetType(static_cast<KxParameterPointType>(mode));
    p->SetOffset(0, KxCurveParameterOffsetY, 2.0);
    pids.push_back(p->PersistentId());
  }
  std::string error;
  KxModel* loaded = SavedAndLoaded(&error);
  ASSERT_NE(loaded, nullptr) << error;
  for (size_t i = 0; i < pids.size(); ++i) {
    SCOPED_TRACE(modes[i]);
    auto* back = KxCurveParameterPoint::Cast(loaded->GetObject(pids[i]));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->OffsetType(), modes[i]);
    const double y = modes[i] == KxOffsetXYZ ? 2.0 : 0.0;
    EXPECT_TRUE(NearPoint(At(back, 0), TqGePoint3d(5, y, 0), 1e-12));
  }
  const HostClassId id = KxClassIdOf(Kx::KxCurveParameterPointType);
  // -1 and 3 lie just outside the valid trim types at either end, which tests both limits.
  for (int32_t trim : {-1, 3}) {
    ChunkWriter w;
    w.StartChunk(kKxCurveParameterPointChunk);
    // The chunk holds three 32-bit integers: offset type, trim type and a last value. The first
    // and last are acceptable here, so the trim type alone makes the load fail.
    for (int32_t v : {int32_t{KxOffsetXYZ}, trim, int32_t{-1}}) w.WriteInt32(v);
    w.FinishChunk();
    EXPECT_EQ(LoadPointBody(id, 7, w.TakeBytes(), &error), nullptr) << trim;
  }
}

// A point that writes the older chunk 1010, whose position is a kernel parameter.
class OlderCurveParameterPoint : public KxCurveParameterPoint {
 public:
  using KxCurveParameterPoint::KxCurveParameterPoint;
  // Calls KxPoint::Save directly and so skips KxCurveParameterPoint::Save, which leaves the older
  // chunk as the only one for the position data. The three integers must stay in this order, as
  // the loader reads them by place.
  IOResult Save(ISave* isave) override {
    KxPoint::Save(isave);
    isave->StartChunk(kKxCurveParameterPointRawChunk);
    KxWriteInt32(isave, OffsetType());
    KxWriteInt32(isave, Kx::TrimNone);
    KxWriteInt32(isave, -1);
    isave->FinishChunk();
    return IOResultOk;
  }
};

TEST_F(KxCurveParameterPointTest, OlderFilesHaveTheirRawPositionNormalised) {
  SavedLine* curve = NewLine(Line({0, 0, 0}, {8, 0, 0}, 2.0, 6.0));
  auto* p = new OlderCurveParameterPoint(m_model, curve, 0.0, KxOffsetXYZ, 0);
  // The value is written straight into the position's KxReal, because the point's own setters work
  // with positions from 0 to 1 and this has to be the kernel parameter 5.
  KxReal::Cast(m_model->GetObject(p->GetParameterId()))->SetReal(0, 5.0);
  const unsigned long pid = p->PersistentId();
  std::string error;
  KxModel* loaded = SavedAndLoaded(&error);
  ASSERT_NE(loaded, nullptr) << error;
  auto* back = KxCurveParameterPoint::Cast(loaded->GetObject(pid));
  ASSERT_NE(back, nullptr);
  // The load turns 5 into (5 - 2) / (6 - 2) = 0.75, at x = 6. Taken as a position as it stands, 5
  // would be clamped to the end at x = 8.
  EXPECT_NEAR(back->GetNormalizedParameter(0), 0.75, 1e-12);
  EXPECT_TRUE(NearPoint(At(back, 0), TqGePoint3d(6, 0, 0), 1e-12));
}

TEST_F(KxCurveParameterPointTest, DamagedChunksFailTheLoadCleanly) {
  const HostClassId id = KxClassIdOf(Kx::KxCurveParameterPointType);
  std::string error;
  // Ten bytes are too few for the three 32-bit integers of this chunk, so the read runs out part
  // way and the load has to fail.
  EXPECT_EQ(LoadPointBody(id, 7, Chunk(kKxCurveParameterPointChunk, std::vector<uint8_t>(10, 0)), &error),
            nullptr);
  // The length would fit three integers here, so it is the unknown chunk id that is refused.
  EXPECT_EQ(LoadPointBody(id, 7, Chunk(0x4242, std::vector<uint8_t>(12, 0)), &error), nullptr);
  // The oldest form is shorter: eight bytes are a complete body for it, and the load must accept
  // them.
  ReferenceTarget* loaded = Held(
      LoadPointBody(id, 7, Chunk(kKxCurveParameterPointOldestChunk, std::vector<uint8_t>(8, 0)), &error));
  EXPECT_NE(loaded, nullptr) << error;
}

}  // namespace
