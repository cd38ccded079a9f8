// Fit-point curves in a model: the curve passes through every point, open and closed, and keeps doing
// so through moves, inserts, removals, rotations, extensions and reversal; undo and redo of each edit;
// closing and opening rules; range checks and the two-point minimum; shared points; editable points;
// the transform; the trimmed form; connected curves; scene files, older and damaged chunks, snapshots.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "core/KxClassIds.h"
#include "core/KxUndoBuffer.h"
#include "core/KxUndoILoad.h"
#include "core/KxUndoISave.h"
#include "curves/CurveTestObjects.h"
#include "curves/KxFitPointCurve.h"
#include "host/ChunkStream.h"
#include "host/ClassRegistry.h"
#include "host/Matrix3.h"
#include "host/SceneFile.h"
#include "host/SetXFormPacket.h"
#include "kernel/ZqCVCurve.h"
#include "kernel/ZqCurve.h"
#include "params/KxNonDependentPoint.h"
#include "params/KxPointOffsetPoint.h"
#include "params/KxTransform.h"

namespace {

using curvetest::CurveFixture;

// Points on a wavy, unevenly spaced loop.
std::vector<TqGePoint3d> Loop(int n, double radius = 5.0) {
  std::vector<TqGePoint3d> points;
  for (int i = 0; i < n; ++i) {
    // The sine term shifts each index by at most 0.3, so neighbouring angles stay at least 0.4 of
    // a step apart and the points keep their order round the loop. For n = 4, i = 1 the shifted
    // index is about 1.30, an angle of about 2.04 instead of 1.57.
    const double a = 2 * M_PI * (i + 0.3 * std::sin(1.7 * i)) / n;
    // The height sin(3a) takes the loop out of its plane, so the fits are tested in three
    // dimensions. Point 0 has a = 0 and lies at (radius, 0, 0).
    points.emplace_back(radius * std::cos(a), radius * std::sin(a), std::sin(3 * a));
  }
  return points;
}

// The distance from p to the curve: the nearest of dense samples, refined by Newton's method.
double DistanceToCurve(ZqCurve* c, const TqGePoint3d& p) {
  double a = 0, b = 0;
  c->ParameterRange(a, b);
  const int samples = 4000;
  double best = a, bestDistance = 1e300;
  // The loop includes both ends, 4001 evaluations in all, so a point at the start or end of an
  // open curve is met exactly by a sample.
  for (int i = 0; i <= samples; ++i) {
    const double u = a + (b - a) * i / samples;
    TqGePoint3d q;
    c->Evaluate(u, q);
    if (q.distanceTo(p) < bestDistance) {
      bestDistance = q.distanceTo(p);
      best = u;
    }
  }
  // Newton's method looks for a zero of f1, half the derivative of the squared distance; f2 is the
  // derivative of f1. Sampling comes first because Newton only finds the minimum near its starting
  // parameter.
  for (int k = 0; k < 30; ++k) {
    TqGePoint3d q;
    TqGeVector3d d1, d2;
    c->EvaluateSecondDerivative(best, q, d1, d2);
    const TqGeVector3d r = q - p;
    const double f1 = r.dotProduct(d1), f2 = d1.dotProduct(d1) + r.dotProduct(d2);
    // Without positive curvature a step would divide by zero or head for a maximum, so the
    // refinement stops and keeps the parameter it has.
    if (f2 <= 0) break;
    // The clamp keeps the parameter inside the curve's range, also on a periodic curve, where the
    // step stops at the seam instead of wrapping round.
    best = std::min(b, std::max(a, best - f1 / f2));
  }
  TqGePoint3d q;
  c->Evaluate(best, q);
  // Taking the smaller value means a refinement that wandered off can't make the answer worse than
  // the best sample.
  return std::min(bestDistance, q.distanceTo(p));
}

// The helpers build a curve in the fixture's model and read it back through its points, so that
// each test can compare ids, positions and the kernel curve before and after an edit.
class KxFitPointCurveTest : public CurveFixture {
 protected:
  // The curve is built from positions and closed afterwards through SetClosed, so a closed curve
  // needs at least three points here. The check is an EXPECT because an ASSERT can't be used in a
  // function that returns a value.
  KxWholeFitPointCurve* NewCurve(const std::vector<TqGePoint3d>& points, int closed = 0) {
    TqArray<TqGePoint3d> positions;
    for (const TqGePoint3d& p : points) positions.append(p);
    auto* curve = new KxWholeFitPointCurve(model, positions);
    if (closed) {
      EXPECT_EQ(curve->SetClosed(1), Kx::Success);
    }
    return curve;
  }
  static KxPoint* Point(KxWholeFitPointCurve* curve, int i) {
    return KxPoint::Cast(dynamic_cast<KxRuntimeTypeable*>(curve->PointId(i)));
  }
  static TqGePoint3d PositionOf(KxPoint* point, int t = 0) {
    Interval valid = InfiniteTimeInterval;
    TqGePoint3d* p = point != nullptr ? point->GetPoint(t, valid) : nullptr;
    // NaNs make a missing point fail the checks that use it. In DistanceToCurve no comparison with
    // them succeeds, so the result stays at 1e300, far above any tolerance.
    return p != nullptr ? *p : TqGePoint3d(NAN, NAN, NAN);
  }
  // The pointers are compared by identity, so tests can tell the same point object in a new place
  // from a new object at the same position.
  static std::vector<ReferenceTarget*> Ids(KxWholeFitPointCurve* curve) {
    std::vector<ReferenceTarget*> ids;
    for (int i = 0; i < curve->PointCount(); ++i) ids.push_back(curve->PointId(i));
    return ids;
  }
  static std::vector<TqGePoint3d> Positions(KxWholeFitPointCurve* curve) {
    std::vector<TqGePoint3d> positions;
    for (int i = 0; i < curve->PointCount(); ++i) positions.push_back(PositionOf(Point(curve, i)));
    return positions;
  }
  // The kernel curve passes through the position of every point of the curve (to 1e-9).
  static void ExpectThroughPoints(KxWholeFitPointCurve* curve, int t = 0) {
    // The assertion returns from this helper only; the calling test goes on after the recorded
    // failure.
    ZqCurve* c = CurveAt(curve, t);
    ASSERT_NE(c, nullptr);
    // A closed curve is periodic; an open one may still end where it starts (after UnClose).
    EXPECT_EQ(c->IsPeriodic(), curve->IsClosed() != 0);
    // Positions are compared without the curve's transform, so this holds only for curves whose
    // transform is still the identity. The transform test applies the placement itself.
    for (int i = 0; i < curve->PointCount(); ++i) {
      EXPECT_LE(DistanceToCurve(c, PositionOf(Point(curve, i), t)), 1e-9) << "point " << i;
    }
  }
};

TEST_F(KxFitPointCurveTest, TheCurvePassesThroughEveryPointOpenAndClosed) {
  // Three is the smallest count that can be closed, so each size can run both open and closed.
  for (int n : {3, 4, 7, 25}) {
    for (int closed : {0, 1}) {
      SCOPED_TRACE(testing::Message() << n << " points, closed " << closed);
      KxWholeFitPointCurve* curve = NewCurve(Loop(n), closed);
      EXPECT_EQ(curve->IsClosed(), closed);
      // The minimum is two points whether the curve is open or closed: 3 points give 1 and 25 give
      // 23.
      EXPECT_EQ(curve->PointsOverMinimum(), n - 2);
      ExpectThroughPoints(curve);
      // Each point is a free point the curve made and owns.
      KxPoint* first = Point(curve, 0);
      ASSERT_NE(first, nullptr);
      EXPECT_EQ(first->Type(), Kx::KxNonDependentPointType);
      EXPECT_EQ(first->AutoCreated(), 1);
      EXPECT_EQ(first->IsOwnedBy(curve->ObjectId()), 1);
    }
  }
}

TEST_F(KxFitPointCurveTest, AClosedCurveWhoseLastPointLiesOnItsFirstTakesItAsTheClosure) {
  std::vector<TqGePoint3d> points = Loop(6);
  // The seventh point lies 0.004 from the first, at (5.004, 0, 0), near enough to count as the
  // closure and not as a fit point of its own.
  points.push_back(points.front() + TqGeVector3d(0.004, 0, 0));
  KxWholeFitPointCurve* curve = NewCurve(points, 1);
  ZqCurve* c = CurveAt(curve);
  ASSERT_NE(c, nullptr);
  EXPECT_TRUE(c->IsPeriodic());
  // Only the first six points are checked; the closing one stands for the first and the curve need
  // not pass through it.
  for (int i = 0; i < 6; ++i) EXPECT_LE(DistanceToCurve(c, points[static_cast<size_t>(i)]), 1e-9) << i;
  // A curve of fewer than two points has no curve at any time.
  KxWholeFitPointCurve* single = NewCurve({TqGePoint3d(1, 2, 3)});
  EXPECT_EQ(CurveAt(single), nullptr);
  EXPECT_EQ(single->PointsOverMinimum(), 0);
  // Having no curve is a result that doesn't depend on time, so the validity read after the failed
  // build still covers time 1000.
  EXPECT_TRUE(single->ValidityInterval().InInterval(1000));
}

// Points closer together than the closing distance: only the last one, which lies within it of the
// first, closes the curve; the curve passes through every other one.
TEST_F(KxFitPointCurveTest, AClosedCurveThroughDensePointsPassesThroughAllButItsClosure) {
  const int n = 120;
  // The radius is chosen so that neighbours are about 0.003 apart along the circle: 120 steps of
  // 0.003 make a circumference of 0.36 and a radius of about 0.057.
  const double radius = 0.003 * n / (2 * M_PI);
  std::vector<TqGePoint3d> points;
  for (int i = 0; i < n; ++i) {
    // Alternate points lie 0.0005 outside and inside the circle, so neighbours are about 0.0032
    // apart and a fit that skipped one would miss it by far more than 1e-9.
    const double a = 2 * M_PI * i / n, r = radius + (i % 2 == 0 ? 0.0005 : -0.0005);
    points.emplace_back(r * std::cos(a), r * std::sin(a), 0);
  }
  KxWholeFitPointCurve* curve = NewCurve(points, 1);
  const ZqCVCurve* fit = ZqCVCurve::Cast(CurveAt(curve));
  ASSERT_NE(fit, nullptr);
  // Exactly one point is dropped, leaving 119. A fit that also merged close neighbours would
  // report fewer.
  ASSERT_EQ(fit->NumberOfFitPoints(), n - 1);
  for (int i = 0; i < n - 1; ++i) {
    TqGePoint3d p;
    // Evaluating at the fit parameter ties fit point i to input point i, so the order is checked
    // too, which a nearest-distance search would not show.
    ASSERT_EQ(fit->Evaluate(fit->FitParameter(i), p), ZqI::eOk);
    EXPECT_LE(p.distanceTo(points[static_cast<size_t>(i)]), 1e-9) << i;
  }
}

TEST_F(KxFitPointCurveTest, EditsKeepTheCurveThroughItsPoints) {
  KxWholeFitPointCurve* curve = NewCurve(Loop(6), 1);
  ASSERT_EQ(Point(curve, 2)->SetPoint(0, TqGePoint3d(1, 1, 4)), Kx::Success);
  ExpectThroughPoints(curve);
  double a = 0, b = 0;
  // The range is read again after edits that change the curve, because the parameters passed on
  // are fractions of the current range.
  CurveAt(curve)->ParameterRange(a, b);

  ASSERT_EQ(curve->InsertPoint(0, a + 0.37 * (b - a)), Kx::Success);
  EXPECT_EQ(curve->PointCount(), 7);
  ExpectThroughPoints(curve);
  ASSERT_EQ(curve->RemovePoint(4), Kx::Success);
  EXPECT_EQ(curve->PointCount(), 6);
  ExpectThroughPoints(curve);
  const std::vector<ReferenceTarget*> before = Ids(curve);
  // The integer argument picks the overload that takes a point index. It rotates the six ids from
  // 0 1 2 3 4 5 to 2 3 4 5 0 1, so old point 2 comes first and old point 1 last.
  ASSERT_EQ(curve->MakeFirst(0, 2), Kx::Success);
  EXPECT_EQ(Ids(curve)[0], before[2]);
  EXPECT_EQ(Ids(curve)[5], before[1]);
  ExpectThroughPoints(curve);
  CurveAt(curve)->ParameterRange(a, b);
  // The floating-point argument picks the overload that takes a curve parameter. No point lies at
  // that place, so one is inserted to become the first and the count goes from 6 to 7.
  ASSERT_EQ(curve->MakeFirst(0, a + 0.5 * (b - a)), Kx::Success);
  EXPECT_EQ(curve->PointCount(), 7);
  ExpectThroughPoints(curve);
  ASSERT_EQ(curve->Reverse(), Kx::Success);
  ExpectThroughPoints(curve);

  KxWholeFitPointCurve* open = NewCurve({{0, 0, 0}, {1, 2, 0}, {3, 2, 1}, {4, 0, 0}});
  CurveAt(open)->ParameterRange(a, b);
  // A parameter near the start puts the new point before the first one, and one at the end puts it
  // after the last.
  ASSERT_EQ(open->Extend(0, a + 0.1 * (b - a), TqGePoint3d(-2, -1, 0)), Kx::Success);
  EXPECT_TRUE(PositionOf(Point(open, 0)).isEqualTo(TqGePoint3d(-2, -1, 0)));
  ASSERT_EQ(open->Extend(0, b, TqGePoint3d(6, 1, 0)), Kx::Success);
  // The open curve began with four points; one was added in front and one behind, so the last
  // index is 5.
  EXPECT_TRUE(PositionOf(Point(open, 5)).isEqualTo(TqGePoint3d(6, 1, 0)));
  ExpectThroughPoints(open);
  EXPECT_EQ(open->IsClosed(), 0);
}

TEST_F(KxFitPointCurveTest, EveryEditIsUndoneAndRedone) {
  struct Case {
    const char* name;
    // Each edit receives the curve and the start and end of its parameter range, read before the
    // edit.
    std::function<Kx::Status(KxWholeFitPointCurve*, double, double)> edit;
  };
  const Case cases[] = {
      {"insert",
       [](KxWholeFitPointCurve* c, double a, double b) { return c->InsertPoint(0, a + 0.3 * (b - a)); }},
      {"remove", [](KxWholeFitPointCurve* c, double, double) { return c->RemovePoint(1); }},
      {"make first by index", [](KxWholeFitPointCurve* c, double, double) { return c->MakeFirst(0, 3); }},
      {"make first at a parameter",
       [](KxWholeFitPointCurve* c, double a, double b) { return c->MakeFirst(0, a + 0.55 * (b - a)); }},
      {"extend",
       [](KxWholeFitPointCurve* c, double, double b) {
         return c->Extend(0, b, {9, 9, 0});
       }},
      {"reverse", [](KxWholeFitPointCurve* c, double, double) { return c->Reverse(); }},
      {"unclose", [](KxWholeFitPointCurve* c, double, double) { return c->UnClose(0); }},
      {"open", [](KxWholeFitPointCurve* c, double, double) { return c->SetClosed(0); }},
      {"unfuse", [](KxWholeFitPointCurve* c, double, double) { return c->UnFusePoint(0, c->PointId(2)); }},
      {"move",
       [](KxWholeFitPointCurve* c, double, double) {
         return Point(c, 1)->SetPoint(0, {2, 7, 1});
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets a fresh closed curve, made before the hold begins, so undoing the edit
    // doesn't undo the creation of the curve.
    KxWholeFitPointCurve* curve = NewCurve(Loop(5), 1);
    double a = 0, b = 0;
    CurveAt(curve)->ParameterRange(a, b);
    const std::vector<ReferenceTarget*> before = Ids(curve);
    const std::vector<TqGePoint3d> placesBefore = Positions(curve);
    const int closedBefore = curve->IsClosed();
    theHold.Begin();
    ASSERT_EQ(c.edit(curve, a, b), Kx::Success);
    theHold.Accept(L"edit");
    const std::vector<ReferenceTarget*> after = Ids(curve);
    const std::vector<TqGePoint3d> placesAfter = Positions(curve);
    const int closedAfter = curve->IsClosed();
    // Ids, flag and positions are all compared because an edit may change just one of them: moving
    // a point leaves the ids and the flag as they were. This catches an edit that reports success
    // and does nothing.
    EXPECT_TRUE(after != before || closedAfter != closedBefore || placesAfter != placesBefore);
    ExpectThroughPoints(curve);

    ASSERT_TRUE(theHold.Restore());
    // The comparison is by pointer, so undo has to put back the very same point objects; new
    // points at the old positions would fail.
    EXPECT_EQ(Ids(curve), before);
    EXPECT_EQ(Positions(curve), placesBefore);
    EXPECT_EQ(curve->IsClosed(), closedBefore);
    // One slot holds the transform and the others hold one point each, so undo must restore the
    // number of slots along with what they hold. Five points need six slots.
    EXPECT_EQ(curve->ReferenceSlotCount(), 1 + static_cast<int>(before.size()));
    ExpectThroughPoints(curve);
    ASSERT_TRUE(theHold.Redo());
    // Redo must also bring back the same objects the edit first made, so an inserted point has to
    // survive the undo.
    EXPECT_EQ(Ids(curve), after);
    EXPECT_EQ(Positions(curve), placesAfter);
    EXPECT_EQ(curve->IsClosed(), closedAfter);
    ExpectThroughPoints(curve);
  }
}

TEST_F(KxFitPointCurveTest, ClosingNeedsThreePointsAndOpeningAppendsACopyOfTheFirst) {
  KxWholeFitPointCurve* two = NewCurve({{0, 0, 0}, {1, 1, 0}});
  EXPECT_EQ(two->SetClosed(1), Kx::Failure);
  EXPECT_EQ(two->SetClosed(2), Kx::Failure) << "any non-zero flag closes, with the same test";
  EXPECT_EQ(two->IsClosed(), 0);

  KxWholeFitPointCurve* curve = NewCurve({{0, 0, 0}, {4, 0, 0}, {2, 3, 0}});
  // A non-zero flag is stored as 1, so passing 7 still reads back as 1 from IsClosed.
  EXPECT_EQ(curve->SetClosed(7), Kx::Success);
  EXPECT_EQ(curve->IsClosed(), 1);
  // The hold is open only to count records: closing a curve that is already closed must succeed
  // without leaving anything to undo.
  theHold.Begin();
  EXPECT_EQ(curve->SetClosed(1), Kx::Success);
  EXPECT_EQ(theHold.OpenRecordCount(), 0) << "already closed";
  theHold.Accept(L"none");

  const std::vector<ReferenceTarget*> abc = Ids(curve);
  ASSERT_EQ(curve->UnClose(0), Kx::Success);
  EXPECT_EQ(curve->IsClosed(), 0);
  ASSERT_EQ(curve->PointCount(), 4);
  const std::vector<ReferenceTarget*> opened = Ids(curve);
  // The three old points keep their places and only a fourth is appended. It is a separate object
  // at the first point's position, so the first point is not used twice.
  EXPECT_EQ(std::vector<ReferenceTarget*>(opened.begin(), opened.begin() + 3), abc);
  KxPoint* copy = Point(curve, 3);
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(curve->PointId(3), abc[0]);
  EXPECT_TRUE(PositionOf(copy).isEqualTo(TqGePoint3d(0, 0, 0)));
  ExpectThroughPoints(curve);

  // Opening an open curve does nothing.
  ASSERT_EQ(curve->UnClose(0), Kx::Success);
  EXPECT_EQ(curve->PointCount(), 4);
  // Both overloads are tried, by index and by parameter, since each needs its own test of the
  // closed flag.
  EXPECT_EQ(curve->MakeFirst(0, 1), Kx::Failure) << "only a closed curve is rotated";
  EXPECT_EQ(curve->MakeFirst(0, 0.5), Kx::Failure);
}

TEST_F(KxFitPointCurveTest, IndicesAreCheckedAndTheCurveKeepsTwoPoints) {
  KxWholeFitPointCurve* curve = NewCurve(Loop(4), 1);
  const std::vector<ReferenceTarget*> ids = Ids(curve);
  EXPECT_EQ(curve->RemovePoint(-1), Kx::Failure);
  EXPECT_EQ(curve->RemovePoint(4), Kx::Failure);
  EXPECT_EQ(curve->MakeFirst(0, -1), Kx::Failure);
  EXPECT_EQ(curve->MakeFirst(0, 4), Kx::Failure);
  EXPECT_EQ(curve->EditablePointId(-1), nullptr);
  EXPECT_EQ(curve->EditablePointId(4), nullptr);
  // The position is returned by value, so an index out of range gives the origin, which a caller
  // can't tell from a point that lies there.
  EXPECT_TRUE(curve->EditablePoint(0, 9).isEqualTo(TqGePoint3d(0, 0, 0)));
  // After all the refused calls the ids are unchanged, so a failure leaves no partial edit.
  EXPECT_EQ(Ids(curve), ids);

  // Removing to three points keeps it closed, to two opens it; two points are the minimum.
  ASSERT_EQ(curve->RemovePoint(0), Kx::Success);
  EXPECT_EQ(curve->IsClosed(), 1);
  ASSERT_EQ(curve->RemovePoint(0), Kx::Success);
  EXPECT_EQ(curve->IsClosed(), 0);
  EXPECT_EQ(curve->RemovePoint(0), Kx::Failure);
  EXPECT_EQ(curve->PointCount(), 2);
  EXPECT_TRUE(Listed(curve)) << "never deleted by removing its points";
  ExpectThroughPoints(curve);
}

TEST_F(KxFitPointCurveTest, RemovingAPointDeletesItOnlyWhenNothingElseUsesIt) {
  auto* a = new KxNonDependentPoint(model, TqGePoint3d(0, 0, 0));
  auto* b = new KxNonDependentPoint(model, TqGePoint3d(2, 1, 0));
  auto* c = new KxNonDependentPoint(model, TqGePoint3d(4, 0, 0));
  auto* d = new KxNonDependentPoint(model, TqGePoint3d(6, 2, 0));
  KxObjectIdArray ids;
  // The order is a, b, c, b, d: b is used at places 1 and 3, every other point once.
  for (KxPoint* p : std::vector<KxPoint*>{a, b, c, b, d}) ids.Add(p->ObjectId());
  auto* curve = new KxWholeFitPointCurve(model, ids);
  EXPECT_EQ(curve->PointUseCount(b->ObjectId()), 2);
  EXPECT_EQ(b->IsOwnedBy(curve->ObjectId()), 1);
  EXPECT_EQ(b->AutoCreated(), 0) << "given points stay the client's";
  // The persistent ids are noted while the points exist, so the model can be asked about them
  // later without touching a pointer to a deleted point.
  const unsigned long bId = b->PersistentId(), cId = c->PersistentId();
  ASSERT_EQ(curve->RemovePoint(3), Kx::Success);
  EXPECT_NE(model->GetObject(bId), nullptr) << "still used at place 1";
  EXPECT_EQ(curve->PointUseCount(b->ObjectId()), 1);
  // Removing place 3 left a, b, c, d, so place 2 is still c.
  ASSERT_EQ(curve->RemovePoint(2), Kx::Success);
  EXPECT_EQ(model->GetObject(cId), nullptr) << "its only use, and the curve its only owner";
  EXPECT_EQ(curve->PointCount(), 3);
}

TEST_F(KxFitPointCurveTest, EditablePointsAreTheFreePointsInOrder) {
  auto* a = new KxNonDependentPoint(model, TqGePoint3d(0, 0, 0));
  auto* b = new KxNonDependentPoint(model, TqGePoint3d(2, 1, 0));
  auto* offset = new KxPointOffsetPoint(model, b, KxOffsetXYZ);
  auto* c = new KxNonDependentPoint(model, TqGePoint3d(4, 0, 0));
  KxObjectIdArray ids;
  // The point a appears twice and the offset point depends on b, so only a and c count as
  // editable, in order of first use.
  for (KxPoint* p : std::vector<KxPoint*>{a, offset, c, a}) ids.Add(p->ObjectId());
  auto* curve = new KxWholeFitPointCurve(model, ids);
  EXPECT_EQ(curve->EditablePointCount(), 2);
  EXPECT_EQ(curve->EditablePointId(0), a->ObjectId());
  EXPECT_EQ(curve->EditablePointId(1), c->ObjectId());
  EXPECT_TRUE(curve->EditablePoint(0, 1).isEqualTo(TqGePoint3d(4, 0, 0)));
  // Rebuilt after any invalidation.
  auto* e = new KxNonDependentPoint(model, TqGePoint3d(8, 0, 0));
  // The new point takes over place 1 from the offset point, so the free points are now a, e and c.
  ASSERT_EQ(curve->FusePoint(offset->ObjectId(), e->ObjectId()), Kx::Success);
  curve->Invalidate(0);
  EXPECT_EQ(curve->EditablePointCount(), 3);
  EXPECT_EQ(e->IsOwnedBy(curve->ObjectId()), 1);
  int row = -1, col = -1;
  ASSERT_EQ(e->GetPosition(0, row, col), Kx::Success);
  // The row is the point's place in the curve, 1 here. A curve has a single index, so the column
  // is -1.
  EXPECT_EQ(row, 1);
  EXPECT_EQ(col, -1);
}

TEST_F(KxFitPointCurveTest, TheTransformPlacesTheCurveAndNewPointsFollowIt) {
  KxWholeFitPointCurve* curve = NewCurve(Loop(5), 1);
  ASSERT_EQ(curve->SetTransform(0, MakeAssignPacket(RotateZMatrix(0.4f) * TransMatrix(Point3(10, 0, 0)))),
            Kx::Success);
  Interval valid = InfiniteTimeInterval;
  // The points keep their positions before placement while the kernel curve is already placed, so
  // each position goes through this matrix before it is compared.
  const TqGeMatrix3d placement = curve->GetTransform(0, valid);
  ZqCurve* c = CurveAt(curve);
  ASSERT_NE(c, nullptr);
  for (int i = 0; i < curve->PointCount(); ++i) {
    TqGePoint3d p = PositionOf(Point(curve, i));
    EXPECT_LE(DistanceToCurve(c, p.transformBy(placement)), 1e-9) << i;
  }
  double a = 0, b = 0;
  c->ParameterRange(a, b);
  TqGePoint3d onCurve;
  // The target is evaluated before the insert, because the insert changes the curve; afterwards
  // the curve is fetched again instead of using c.
  c->Evaluate(a + 0.31 * (b - a), onCurve);
  ASSERT_EQ(curve->InsertPoint(0, a + 0.31 * (b - a)), Kx::Success);
  // The new point is placed so that the placed curve still passes where it was asked.
  EXPECT_LE(DistanceToCurve(CurveAt(curve), onCurve), 1e-9);
  EXPECT_EQ(curve->IsTransformable(KxObjectIdSet()), 1);
  KxObjectIdSet set;
  curve->AppendTransformAlsoIdSet(set);
  // Five points and the inserted one make six, and the set has the same count.
  EXPECT_EQ(set.Count(), 6);
}

TEST_F(KxFitPointCurveTest, ATrimmedFitPointCurveIsEditedThroughItsInput) {
  KxWholeFitPointCurve* curve = NewCurve(Loop(5), 0);
  ZqCurve* c = CurveAt(curve);
  ASSERT_NE(c, nullptr);
  // The generator cuts the open curve at the middle of its parameter range, and the trimmed curve
  // under test is the piece that comes from this cut.
  auto* g = new curvetest::TestGenerator(model, curve, 0.5 * (Start(c) + End(c)));
  ASSERT_EQ(g->TrimCurve(Kx::TrimKeep), Kx::Success);
  auto* trimmed = KxTrimmedFitPointCurve::Cast(g->Trimmed());
  ASSERT_NE(trimmed, nullptr);
  // All five points of the input are offered, although the trimmed curve covers only a part of it.
  EXPECT_EQ(trimmed->EditablePointCount(), 5);
  EXPECT_EQ(trimmed->GetTransformId(), curve->GetTransformId());
  // Reverse is not passed on to the input, unlike closing and removing points below.
  EXPECT_EQ(trimmed->Reverse(), Kx::Failure);
  EXPECT_EQ(trimmed->CanReverse(), 0);
  ASSERT_EQ(trimmed->SetClosed(1), Kx::Success);
  EXPECT_EQ(curve->IsClosed(), 1);
  ASSERT_EQ(trimmed->RemovePoint(0), Kx::Success);
  EXPECT_EQ(curve->PointCount(), 4);
  // The count comes from the input: four points remain, two more than the minimum.
  EXPECT_EQ(trimmed->PointsOverMinimum(), 2);
  // The trimmed curve must still build after its input was closed and lost a point, although the
  // cut was made on the open, five-point curve.
  EXPECT_NE(CurveAt(trimmed), nullptr);
  // A point of a trimmed curve's input does not know the trimmed curve as its owner's place.
  int row = -1, col = -1;
  EXPECT_EQ(Point(curve, 0)->GetPosition(0, row, col), Kx::Success);
}

TEST_F(KxFitPointCurveTest, CurvesSharingAnEndPointCollectEachOther) {
  auto* shared = new KxNonDependentPoint(model, TqGePoint3d(0, 0, 0));
  auto* inner = new KxNonDependentPoint(model, TqGePoint3d(5, 5, 0));
  std::vector<KxPoint*> made;
  for (int i = 0; i < 6; ++i)
    made.push_back(new KxNonDependentPoint(model, TqGePoint3d(i + 1.0, 3.0 * i, 1)));
  // Curves built from ids use the given point objects themselves, so two curves can share a point.
  // Curves built from positions would each make their own.
  auto curveOf = [&](std::vector<KxPoint*> points) {
    KxObjectIdArray ids;
    for (KxPoint* p : points) ids.Add(p->ObjectId());
    return new KxWholeFitPointCurve(model, ids);
  };
  // The point shared ends the first curve and starts the second. The point inner ends the second
  // but lies in the middle of the third, so the chain stops there.
  KxWholeFitPointCurve* first = curveOf({made[0], made[1], shared});
  KxWholeFitPointCurve* second = curveOf({shared, made[2], inner});
  KxWholeFitPointCurve* third = curveOf({made[3], inner, made[4]});
  KxObjectIdSet set;
  // The starting curve is put in the set by the caller, so the final count of 2 is the first curve
  // and the second.
  set.Add(first->ObjectId());
  first->CollectConnectedCurves(set);
  EXPECT_EQ(set.Contains(second->ObjectId()), 1);
  EXPECT_EQ(set.Contains(third->ObjectId()), 0) << "their shared point is an inner point of the third";
  EXPECT_EQ(set.Count(), 2);
}

TEST_F(KxFitPointCurveTest, AModelWithFitPointCurvesRoundTripsThroughASceneFile) {
  KxWholeFitPointCurve* closed = NewCurve(Loop(7), 1);
  closed->SetName(L"Loop");
  // A second, open curve is saved beside the closed one, so a flag or count read into the wrong
  // curve would show.
  NewCurve({{0, 0, 0}, {1, 2, 0}, {3, 2, 1}});
  std::vector<std::vector<TqGePoint3d>> positions;
  for (KxWholeFitPointCurve* c : {closed}) {
    positions.emplace_back();
    for (int i = 0; i < c->PointCount(); ++i) positions.back().push_back(PositionOf(Point(c, i)));
  }
  std::vector<uint8_t> bytes;
  std::string error;
  ASSERT_TRUE(SceneFile::Save(model, bytes, {}, &error)) << error;
  ReferenceTarget* root = SceneFile::Load(bytes, &error);
  ASSERT_NE(root, nullptr) << error;
  // The loaded root goes to the holder before the next assertion can leave the test, so it is not
  // left without an owner.
  holder.Add(root);
  auto* loaded = dynamic_cast<KxModel*>(root);
  ASSERT_NE(loaded, nullptr);
  std::vector<KxWholeFitPointCurve*> curves;
  for (int i = 0; i < loaded->ObjectListCount(); ++i) {
    if (auto* c = dynamic_cast<KxWholeFitPointCurve*>(loaded->ObjectListEntry(i))) curves.push_back(c);
  }
  ASSERT_EQ(curves.size(), 2u);
  // The first curve found is taken to be the first one made; the name checked next confirms it.
  KxWholeFitPointCurve* back = curves[0];
  EXPECT_STREQ(back->Name(), L"Loop");
  EXPECT_EQ(back->IsClosed(), 1);
  ASSERT_EQ(back->PointCount(), 7);
  for (int i = 0; i < 7; ++i) {
    EXPECT_TRUE(PositionOf(Point(back, i)).isEqualTo(positions[0][static_cast<size_t>(i)])) << i;
    // Ownership must hold after loading too, not just the positions, since removing a point later
    // depends on who owns it.
    EXPECT_EQ(Point(back, i)->IsOwnedBy(back->ObjectId()), 1);
  }
  EXPECT_NE(back->GetTransformId(), nullptr);
  ExpectThroughPoints(back);
  EXPECT_EQ(curves[1]->IsClosed(), 0);
  EXPECT_EQ(curves[1]->PointCount(), 3);
}

TEST_F(KxFitPointCurveTest, OlderDamagedAndUnknownChunks) {
  // Each case writes the last part of the stream by hand and states the result, point count and
  // closed flag expected from loading it.
  struct Case {
    const char* name;
    std::function<void(ChunkWriter&)> tail;
    IOResult result;
    int count, closed;
  };
  const Case cases[] = {
      {"2010",
       [](ChunkWriter& w) {
         // The outer chunk 1000 holds an inner chunk 2010, which stores the point count and then
         // the closed flag.
         w.StartChunk(1000), w.StartChunk(2010), w.WriteInt32(4), w.WriteInt32(1);
         w.FinishChunk(), w.FinishChunk();
       },
       IOResultOk, 4, 1},
      {"older 2000",
       [](ChunkWriter& w) {
         // The older inner chunk 2000 stores only the count, so the curve loads as open.
         w.StartChunk(1000), w.StartChunk(2000), w.WriteInt32(3);
         w.FinishChunk(), w.FinishChunk();
       },
       IOResultOk, 3, 0},
      {"unknown inner",
       [](ChunkWriter& w) {
         // An unknown inner chunk is skipped without an error, and its 3 must not be taken for a
         // count.
         w.StartChunk(1000), w.StartChunk(2222), w.WriteInt32(3);
         w.FinishChunk(), w.FinishChunk();
       },
       IOResultOk, 0, 0},
      {"unknown outer",
       [](ChunkWriter& w) {
         // The known chunk 2010 sits inside an unknown outer chunk, so the whole of it is skipped
         // and its count and flag are not used.
         w.StartChunk(1111), w.StartChunk(2010), w.WriteInt32(3);
         w.WriteInt32(1), w.FinishChunk(), w.FinishChunk();
       },
       IOResultOk, 0, 0},
      {"short 2010",
       [](ChunkWriter& w) {
         // The count is there but the flag is missing. The load fails and the 3 already read must
         // not stay behind as the point count.
         w.StartChunk(1000), w.StartChunk(2010), w.WriteInt32(3);
         w.FinishChunk(), w.FinishChunk();
       },
       IOResultError, 0, 0},
      {"negative count",
       [](ChunkWriter& w) {
         w.StartChunk(1000), w.StartChunk(2000), w.WriteInt32(-5);
         w.FinishChunk(), w.FinishChunk();
       },
       IOResultError, 0, 0},
      {"huge count",
       [](ChunkWriter& w) {
         // The value is 2147483632, which must be refused as an error and leave the curve without
         // point slots.
         w.StartChunk(1000), w.StartChunk(2000), w.WriteInt32(0x7FFFFFF0);
         w.FinishChunk(), w.FinishChunk();
       },
       IOResultError, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KxWholeFitPointCurve donor;
    ChunkWriter writer;
    // The qualified call runs the base class's Save even if the whole curve overrides it, so the
    // stream starts with the base data and the case supplies the rest.
    ASSERT_EQ(donor.KxFitPointCurve::Save(&writer), IOResultOk);
    c.tail(writer);
    const std::vector<uint8_t> bytes = writer.TakeBytes();
    KxWholeFitPointCurve loaded;
    ChunkReader reader(bytes);
    EXPECT_EQ(loaded.Load(&reader), c.result);
    EXPECT_EQ(loaded.PointCount(), c.count);
    EXPECT_EQ(loaded.IsClosed(), c.closed);
    // The slots must agree with the count even after a failed load: a refused count leaves just
    // the transform's slot, and a count of 4 gives five slots.
    EXPECT_EQ(loaded.ReferenceSlotCount(), 1 + c.count);
  }
}

TEST_F(KxFitPointCurveTest, TheSnapshotCarriesTheCountAndTheClosedFlag) {
  KxWholeFitPointCurve* curve = NewCurve(Loop(4), 1);
  KxUndoBuffer buffer;
  {
    // The saving object lives in a scope of its own, so it is finished with the buffer before the
    // loading object opens it.
    KxUndoISave save(&buffer);
    ASSERT_EQ(curve->SaveState(&save, TRUE), IOResultOk);
  }
  // The snapshot is loaded into a different, empty curve, so the values checked below can only
  // have come from the buffer.
  KxWholeFitPointCurve other;
  {
    KxUndoILoad load(&buffer);
    ASSERT_EQ(other.LoadState(&load, TRUE), IOResultOk);
  }
  EXPECT_EQ(other.PointCount(), 4);
  EXPECT_EQ(other.IsClosed(), 1);
}

TEST_F(KxFitPointCurveTest, TypesAndClassRegistry) {
  KxWholeFitPointCurve* curve = NewCurve(Loop(3));
  EXPECT_EQ(curve->Type(), Kx::KxWholeFitPointCurveType);
  EXPECT_EQ(curve->IsKindOf(Kx::KxFitPointCurveType), 1);
  EXPECT_EQ(curve->IsKindOf(Kx::KxCurveType), 1);
  // Three points and the transform take four slots.
  EXPECT_EQ(curve->ReferenceSlotCount(), 4);
  auto* transform = KxTransform::Cast(dynamic_cast<KxRuntimeTypeable*>(curve->GetTransformId()));
  ASSERT_NE(transform, nullptr);
  EXPECT_STREQ(transform->Name(), L"Transform");
  EXPECT_EQ(transform->AutoCreated(), 1);
  for (Kx::Types code : {Kx::KxWholeFitPointCurveType, Kx::KxTrimmedFitPointCurveType}) {
    SCOPED_TRACE(code);
    // The registry is searched by class id and superclass id together, as both are needed to find
    // the factory that makes an object for loading.
    LoadFactory factory = ClassRegistry::Find(KxClassIdOf(code), kKxSuperClassId);
    ASSERT_NE(factory, nullptr);
    ReferenceTarget* loading = factory();
    // The object made must report the same type and class id it was looked up by, or a saved curve
    // would come back as another kind.
    EXPECT_EQ(dynamic_cast<KxRuntimeTypeable*>(loading)->Type(), code);
    EXPECT_EQ(loading->ClassID(), KxClassIdOf(code));
    holder.Add(loading);
  }
}

}  // namespace
