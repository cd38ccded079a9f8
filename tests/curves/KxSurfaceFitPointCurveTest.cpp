// Surface fit-point curves in a model: the curve lies on its surface and passes through its points'
// places, open and closed, over a parameter box far from the unit square; normalised storage of the
// points it makes; every point edit with undo and redo, and refused edits that change and record
// nothing; shared points, fuse and unfuse through the model; moving to another surface; the trimmed
// form handing its operations on; conversion into another surface fit-point curve; deleting the surface
// or a point under undo; scene files, damaged chunks and snapshots.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "core/KxObjectIdArray.h"
#include "curves/KxCVCurve.h"
#include "curves/KxSurfaceFitPointCurve.h"
#include "curves/KxWhole2dSurfaceCurve.h"
#include "host/ChunkStream.h"
#include "host/SceneFile.h"
#include "kernel/ZqCurve.h"
#include "kernel/ZqCurveOnSurface.h"
#include "params/KxCurveParameterPoint.h"
#include "params/KxSurfaceParameterPoint.h"
#include "support/SceneRoundTrip.h"
#include "support/SurfacePointTestSupport.h"
#include "surfaces/KxTrimmedSurface.h"
#include "surfaces/SurfaceTestObjects.h"

namespace {

using surfacepointtest::DistanceToSurface;

// (u, v) over the box [0, 2] x [10, 20]: a wiggle across it, or a loop inside it.
TqArray<TqGePoint2d> Wiggle(int n) {
  TqArray<TqGePoint2d> uv;
  for (int i = 0; i < n; ++i) {
    // Half steps keep the points off both ends: for n = 5, s runs over 0.1, 0.3 up to 0.9 and u
    // from 0.28 to 1.72. With v between 12 and 18 the points stay inside the box.
    const double s = (i + 0.5) / n;
    uv.append(TqGePoint2d(0.1 + 1.8 * s, 15.0 + 3.0 * std::sin(5.0 * s)));
  }
  return uv;
}
// The points go once round an ellipse about (1, 15) with half axes 0.6 and 3.5, so u stays in
// [0.4, 1.6] and v in [11.5, 18.5], clear of the box's border.
TqArray<TqGePoint2d> Loop(int n) {
  TqArray<TqGePoint2d> uv;
  for (int i = 0; i < n; ++i) {
    // The sine makes the spacing uneven. It shifts a point by at most 0.2 of a step, so neighbours
    // stay at least 0.6 of a step apart and keep their order.
    const double a = 2 * M_PI * (i + 0.2 * std::sin(1.3 * i)) / n;
    uv.append(TqGePoint2d(1.0 + 0.6 * std::cos(a), 15.0 + 3.5 * std::sin(a)));
  }
  return uv;
}

// The distance from p to the kernel curve: dense samples refined by Newton's method.
double DistanceToCurve(const ZqCurve* c, const TqGePoint3d& p) {
  double a = 0, b = 0;
  c->ParameterRange(a, b);
  double best = a, bestDistance = 1e300;
  // The dense samples find the right stretch of the curve first, as Newton's method by itself
  // could settle on a distant local minimum.
  for (int i = 0; i <= 3000; ++i) {
    const double u = a + (b - a) * i / 3000;
    TqGePoint3d q;
    c->Evaluate(u, q);
    if (q.distanceTo(p) < bestDistance) bestDistance = q.distanceTo(p), best = u;
  }
  for (int k = 0; k < 30; ++k) {
    TqGePoint3d q;
    TqGeVector3d d1, d2;
    c->EvaluateSecondDerivative(best, q, d1, d2);
    const TqGeVector3d r = q - p;
    // f1 and f2 are half the first and second derivatives of the squared distance, so a zero of f1
    // is a nearest or a farthest point.
    const double f1 = r.dotProduct(d1), f2 = d1.dotProduct(d1) + r.dotProduct(d2);
    // Where f2 is not positive the squared distance is not convex, and a Newton step could head
    // for a maximum. The search then stops at the best parameter so far.
    if (f2 <= 0) break;
    // The step is held inside the curve's range, so the curve is not evaluated past its ends.
    best = std::min(b, std::max(a, best - f1 / f2));
  }
  TqGePoint3d q;
  c->Evaluate(best, q);
  // Taking the smaller value means the refinement can never make the answer worse than the best
  // sample.
  return std::min(bestDistance, q.distanceTo(p));
}

class KxSurfaceFitPointCurveTest : public surfacepointtest::ModelFixture {
 protected:
  // The box [0, 2] x [10, 20] tells surface parameters from normalised ones: its middle is (1, 15)
  // in the first and (0.5, 0.5) in the second, so a mix-up of the two shows.
  KxSurfaceFitPointCurveTest() : surface(NewSurface(0, 2, 10, 20)) {}

  // A curve starts open and is closed by a separate call, which is checked here so that a refused
  // closing does not pass unnoticed. Without a surface of its own the curve goes on the fixture's.
  KxWholeSurfaceFitPointCurve* NewCurve(const TqArray<TqGePoint2d>& uv, int closed = 0,
                                        KxSurface* on = nullptr) {
    auto* curve = new KxWholeSurfaceFitPointCurve(model, on != nullptr ? on : surface, uv, 0);
    if (closed) {
      EXPECT_EQ(curve->SetClosed(1), Kx::Success);
    }
    return curve;
  }
  KxSurfaceParameterPoint* Point(KxWholeSurfaceFitPointCurve* curve, int i) {
    return KxSurfaceParameterPoint::Cast(model->GetObject(curve->PointId(i)));
  }
  static TqGePoint3d PlaceOf(KxPoint* point, int t = 0) {
    Interval valid = InfiniteTimeInterval;
    TqGePoint3d* p = point != nullptr ? point->GetPoint(t, valid) : nullptr;
    // A missing place becomes a point of NaNs. Comparisons with NaN are false, so a distance check
    // on it fails in the ordinary way instead of crashing.
    return p != nullptr ? *p : TqGePoint3d(NAN, NAN, NAN);
  }
  static ZqCurve* CurveAt(KxCurve* curve, int t = 0) {
    Interval valid = InfiniteTimeInterval;
    return curve->GetCurve(t, valid);
  }
  // The ids are pointers in list order, so comparing two of these lists checks both the order and
  // the identity of the points.
  static std::vector<ReferenceTarget*> Ids(KxWholeSurfaceFitPointCurve* curve) {
    std::vector<ReferenceTarget*> ids;
    for (int i = 0; i < curve->PointCount(); ++i) ids.push_back(curve->PointId(i));
    return ids;
  }
  std::vector<TqGePoint3d> Places(KxWholeSurfaceFitPointCurve* curve) {
    std::vector<TqGePoint3d> places;
    for (int i = 0; i < curve->PointCount(); ++i) places.push_back(PlaceOf(Point(curve, i)));
    return places;
  }
  // The curve passes through every point's place (1e-6) and lies on its surface (1e-9).
  void ExpectThroughPointsOnSurface(KxWholeSurfaceFitPointCurve* curve, int t = 0) {
    // An ASSERT in this helper leaves the helper but not the test that called it, so a caller goes
    // on after such a failure.
    ZqCurve* c = CurveAt(curve, t);
    ASSERT_NE(c, nullptr);
    // A closed curve must be built as a periodic one, and an open curve must not.
    EXPECT_EQ(c->IsPeriodic(), curve->IsClosed() != 0);
    for (int i = 0; i < curve->PointCount(); ++i)
      EXPECT_LE(DistanceToCurve(c, PlaceOf(Point(curve, i), t)), 1e-6) << "point " << i;
    double a = 0, b = 0;
    c->ParameterRange(a, b);
    // The surface is taken at the same time as the curve, since a moving surface has another shape
    // at other times.
    ZqSurface* s = KernelOf(curve->InputSurface(), t);
    ASSERT_NE(s, nullptr);
    for (int k = 0; k <= 12; ++k) {
      TqGePoint3d q;
      c->Evaluate(a + (b - a) * k / 12, q);
      EXPECT_LE(DistanceToSurface(*s, q), 1e-9) << "sample " << k;
    }
  }

  KxCVSurface* surface;
};

TEST_F(KxSurfaceFitPointCurveTest, LiesOnTheSurfaceThroughEveryPointOpenAndClosed) {
  // Three points are the fewest that can be closed, so the smallest count covers that limit too.
  for (int n : {3, 4, 9, 30}) {
    for (int closed : {0, 1}) {
      SCOPED_TRACE(testing::Message() << n << " points, closed " << closed);
      KxWholeSurfaceFitPointCurve* curve = NewCurve(closed ? Loop(n) : Wiggle(n), closed);
      EXPECT_EQ(curve->IsClosed(), closed);
      // The minimum is two points for open and closed curves alike: 3 points give 1, 30 give 28.
      EXPECT_EQ(curve->PointsOverMinimum(), n - 2);
      EXPECT_EQ(curve->EditablePointCount(), n);
      ExpectThroughPointsOnSurface(curve);
      KxSurfaceParameterPoint* first = Point(curve, 0);
      ASSERT_NE(first, nullptr);
      // Points that the constructor makes from parameter pairs are marked as auto-created and
      // belong to the curve.
      EXPECT_EQ(first->AutoCreated(), 1);
      EXPECT_EQ(first->IsOwnedBy(curve->ObjectId()), 1);
      EXPECT_EQ(curve->IsCurveOnSurface(), 1);
      EXPECT_EQ(curve->BaseSurface(), surface);
    }
  }
  // Fewer than two points build nothing.
  TqArray<TqGePoint2d> one;
  one.append(TqGePoint2d(1, 15));
  // The curve object itself can be made with one point. What fails is the build, which shows as a
  // null curve.
  EXPECT_EQ(CurveAt(NewCurve(one)), nullptr);
}

TEST_F(KxSurfaceFitPointCurveTest, PointsAreStoredNormalisedAndFollowTheirSurface) {
  TqArray<TqGePoint2d> uv;
  uv.append(TqGePoint2d(1, 15));
  uv.append(TqGePoint2d(0.5, 12));
  uv.append(TqGePoint2d(2, 20));
  KxWholeSurfaceFitPointCurve* curve = NewCurve(uv);
  KxSurfaceParameterPoint* p = Point(curve, 0);
  // The constructor took surface parameters and the point stores fractions of the box: 1 of [0, 2]
  // is 0.5 and 15 of [10, 20] is 0.5.
  EXPECT_NEAR(p->GetNormalizedParameter(0, 0), 0.5, 1e-15);
  EXPECT_NEAR(p->GetNormalizedParameter(0, 1), 0.5, 1e-15);
  // EditablePoint goes the other way and gives surface parameters again.
  const TqGePoint2d back = curve->EditablePoint(0, 0);
  EXPECT_NEAR(back.x, 1.0, 1e-12);
  EXPECT_NEAR(back.y, 15.0, 1e-12);
  // Index 3 is one past the last of the three points and gives u = 0.
  EXPECT_EQ(curve->EditablePoint(0, 3).x, 0.0);
  // Moving a point reshapes the curve through it.
  ASSERT_NE(CurveAt(curve), nullptr);
  // The second index picks the direction, so this moves v to 0.9 of the box, from 12 to 19.
  ASSERT_EQ(Point(curve, 1)->SetNormalizedParameter(0, 1, 0.9), Kx::Success);
  // The curve was built just before the move, so its validity did hold time 0. Losing it is what
  // makes the next request rebuild the curve.
  EXPECT_FALSE(curve->ValidityInterval().InInterval(0));
  ExpectThroughPointsOnSurface(curve);
}

TEST_F(KxSurfaceFitPointCurveTest, EveryEditIsUndoneAndRedone) {
  KxCVSurface* other = NewSurface(-1, 1, 0, 4, 2.0);
  struct Case {
    const char* name;
    std::function<Kx::Status(KxWholeSurfaceFitPointCurve*, double, double)> edit;
  };
  // MakeFirst is called in two forms, told apart by the argument's type: an int is an index into
  // the list, a double is a parameter on the curve.
  const Case cases[] = {
      {"insert", [](auto* c, double a, double b) { return c->InsertPoint(0, a + 0.3 * (b - a)); }},
      {"remove", [](auto* c, double, double) { return c->RemovePoint(1); }},
      {"make first by index", [](auto* c, double, double) { return c->MakeFirst(0, 3); }},
      {"make first at a parameter",
       [](auto* c, double a, double b) { return c->MakeFirst(0, a + 0.55 * (b - a)); }},
      {"reverse", [](auto* c, double, double) { return c->Reverse(); }},
      {"unclose", [](auto* c, double, double) { return c->UnClose(0); }},
      {"open", [](auto* c, double, double) { return c->SetClosed(0); }},
      {"another surface", [other](auto* c, double, double) { return c->SetInputSurface(other); }},
      {"move", [this](auto* c, double, double) { return Point(c, 1)->SetNormalizedParameter(0, 0, 0.2); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets a new closed curve, because MakeFirst and UnClose refuse an open one. It is
    // made before Begin, so its creation is not part of the undo step.
    KxWholeSurfaceFitPointCurve* curve = NewCurve(Loop(5), 1);
    double a = 0, b = 0;
    CurveAt(curve)->ParameterRange(a, b);
    const std::vector<ReferenceTarget*> before = Ids(curve);
    const std::vector<TqGePoint3d> placesBefore = Places(curve);
    KxSurface* surfaceBefore = curve->InputSurface();
    const int closedBefore = curve->IsClosed();
    theHold.Begin();
    ASSERT_EQ(c.edit(curve, a, b), Kx::Success);
    theHold.Accept(L"edit");
    const std::vector<ReferenceTarget*> after = Ids(curve);
    const std::vector<TqGePoint3d> placesAfter = Places(curve);
    KxSurface* surfaceAfter = curve->InputSurface();
    const int closedAfter = curve->IsClosed();
    // Each edit must leave a trace, or the undo check would prove nothing. Opening changes just
    // the flag and moving a point just the places, hence the three alternatives.
    EXPECT_TRUE(after != before || closedAfter != closedBefore || placesAfter != placesBefore);
    ExpectThroughPointsOnSurface(curve);

    ASSERT_TRUE(theHold.Restore());
    // Undo has to bring back the same point objects in the same order, as pointers are compared
    // here, and the places must match exactly.
    EXPECT_EQ(Ids(curve), before);
    EXPECT_EQ(Places(curve), placesBefore);
    EXPECT_EQ(curve->IsClosed(), closedBefore);
    EXPECT_EQ(curve->InputSurface(), surfaceBefore);
    ExpectThroughPointsOnSurface(curve);
    // Redo is held against the state recorded right after the edit, including the ids of points
    // that the edit made.
    ASSERT_TRUE(theHold.Redo());
    EXPECT_EQ(Ids(curve), after);
    EXPECT_EQ(Places(curve), placesAfter);
    EXPECT_EQ(curve->IsClosed(), closedAfter);
    EXPECT_EQ(curve->InputSurface(), surfaceAfter);
    ExpectThroughPointsOnSurface(curve);
  }
}

TEST_F(KxSurfaceFitPointCurveTest, RefusedEditsChangeAndRecordNothing) {
  KxWholeSurfaceFitPointCurve* two = NewCurve(Wiggle(2));
  KxWholeSurfaceFitPointCurve* open = NewCurve(Wiggle(4));
  KxWholeSurfaceFitPointCurve* closed = NewCurve(Loop(4), 1);
  double a = 0, b = 0;
  // The lambdas below read a and b by reference when they run, so the range of the open curve has
  // to be known by then.
  CurveAt(open)->ParameterRange(a, b);
  struct Case {
    const char* name;
    KxWholeSurfaceFitPointCurve* curve;
    std::function<Kx::Status(KxWholeSurfaceFitPointCurve*)> edit;
  };
  // The valid indices of the four-point curves are 0 to 3, so 4 and -1 are the nearest wrong ones.
  // A two-point curve can be neither closed nor shortened, and the parameter a is where the first
  // point already sits.
  const Case cases[] = {
      {"close two points", two, [](auto* c) { return c->SetClosed(1); }},
      {"remove from two points", two, [](auto* c) { return c->RemovePoint(0); }},
      {"remove past the end", open, [](auto* c) { return c->RemovePoint(4); }},
      {"remove before the start", open, [](auto* c) { return c->RemovePoint(-1); }},
      {"rotate an open curve", open, [](auto* c) { return c->MakeFirst(0, 1); }},
      {"start an open curve at a parameter", open, [&](auto* c) { return c->MakeFirst(0, 0.5 * (a + b)); }},
      {"rotate by an index off the list", closed, [](auto* c) { return c->MakeFirst(0, 4); }},
      {"rotate by a negative index", closed, [](auto* c) { return c->MakeFirst(0, -1); }},
      {"insert off the range", open, [&](auto* c) { return c->InsertPoint(0, b + 1.0); }},
      {"insert onto a point", open, [&](auto* c) { return c->InsertPoint(0, a); }},
      {"unclose an open curve", open, [](auto* c) { return c->UnClose(0); }},
      {"unfuse a point it does not list", open,
       [this, closed](auto* c) { return c->UnFusePoint(0, closed->PointId(0)); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<ReferenceTarget*> before = Ids(c.curve);
    const int closedBefore = c.curve->IsClosed();
    const int objects = model->ObjectListCount();
    theHold.Begin();
    EXPECT_EQ(c.edit(c.curve), Kx::Failure);
    // The record count is read while the hold is still open, before Cancel drops whatever was
    // recorded.
    EXPECT_EQ(theHold.OpenRecordCount(), 0);
    theHold.Cancel();
    EXPECT_EQ(Ids(c.curve), before);
    EXPECT_EQ(c.curve->IsClosed(), closedBefore);
    // An equal object count shows that a refused insert or unfuse left no stray point in the
    // model.
    EXPECT_EQ(model->ObjectListCount(), objects);
  }
  // Extend changes nothing and succeeds.
  EXPECT_EQ(open->Extend(0, b, TqGePoint3d(1, 2, 3)), Kx::Success);
  // Extend reports success, yet no point was added for the place it was given.
  EXPECT_EQ(open->PointCount(), 4);
}

TEST_F(KxSurfaceFitPointCurveTest, ClosingOpeningRotatingAndRemovingKeepTheListInOrder) {
  KxWholeSurfaceFitPointCurve* curve = NewCurve(Loop(4), 1);
  const std::vector<ReferenceTarget*> abcd = Ids(curve);
  // Rotation moves the front of the list to its end: with index 2 the order a, b, c, d becomes c,
  // d, a, b.
  ASSERT_EQ(curve->MakeFirst(0, 2), Kx::Success);
  EXPECT_EQ(Ids(curve), (std::vector<ReferenceTarget*>{abcd[2], abcd[3], abcd[0], abcd[1]}));
  // A second rotation by two restores a, b, c, d, so a is the first point again when the curve is
  // unclosed.
  ASSERT_EQ(curve->MakeFirst(0, 2), Kx::Success);
  ASSERT_EQ(curve->UnClose(0), Kx::Success);
  EXPECT_EQ(curve->IsClosed(), 0);
  // Unclosing opens the curve and repeats its first point at the end. The fifth point is a new
  // object at the same place, so the two ends can be moved apart later.
  ASSERT_EQ(curve->PointCount(), 5);
  EXPECT_NE(curve->PointId(4), abcd[0]);
  EXPECT_LT(PlaceOf(Point(curve, 4)).distanceTo(PlaceOf(Point(curve, 0))), 1e-12);
  EXPECT_EQ(Point(curve, 4)->AutoCreated(), 1);
  ExpectThroughPointsOnSurface(curve);
  // Removing down to two points also opens a closed curve; the removed point goes.
  KxWholeSurfaceFitPointCurve* three = NewCurve(Loop(3), 1);
  ReferenceTarget* gone = three->PointId(1);
  // Two points cannot form a closed curve, so removing one of three opens it. The removed point
  // was made by the curve and used by no other, and it leaves the model.
  ASSERT_EQ(three->RemovePoint(1), Kx::Success);
  EXPECT_EQ(three->IsClosed(), 0);
  EXPECT_FALSE(Listed(gone));
  // A point listed twice stays when one place goes.
  KxObjectIdArray ids;
  KxWholeSurfaceFitPointCurve* source = NewCurve(Wiggle(3));
  // The list has four places but three distinct points, because point 1 is listed twice.
  // PointUseCount counts places, while EditablePointCount counts points.
  for (int i : {0, 1, 2, 1}) ids.Add(source->PointId(i));
  auto* twice = new KxWholeSurfaceFitPointCurve(model, surface, ids);
  EXPECT_EQ(twice->PointUseCount(source->PointId(1)), 2);
  EXPECT_EQ(twice->EditablePointCount(), 3);
  // Removing the place at index 3 leaves the same point at index 1, and the source curve uses it
  // too, so it must stay in the model.
  ASSERT_EQ(twice->RemovePoint(3), Kx::Success);
  EXPECT_TRUE(Listed(source->PointId(1)));
  EXPECT_EQ(twice->PointUseCount(source->PointId(1)), 1);
}

TEST_F(KxSurfaceFitPointCurveTest, InsertedPointsLieOnTheCurveAndCountAsEditable) {
  KxWholeSurfaceFitPointCurve* curve = NewCurve(Wiggle(5));
  ZqCurve* c = CurveAt(curve);
  double a = 0, b = 0;
  c->ParameterRange(a, b);
  const double at = a + 0.37 * (b - a);
  TqGePoint3d expected;
  // The place is evaluated before the insertion, because the insertion changes the curve that c
  // stands for.
  c->Evaluate(at, expected);
  ASSERT_EQ(curve->InsertPoint(0, at), Kx::Success);
  EXPECT_EQ(curve->EditablePointCount(), 6);
  int found = -1;
  // InsertPoint returns just a status, so the new point is found by its place.
  for (int i = 0; i < curve->PointCount(); ++i)
    if (PlaceOf(Point(curve, i)).distanceTo(expected) < 1e-9) found = i;
  // With six points the ends are at 0 and 5. A point inserted at 0.37 of the range must come
  // between them, so index 0, 5 or the unset -1 is wrong.
  ASSERT_GE(found, 1);
  EXPECT_LE(found, 4);
  ExpectThroughPointsOnSurface(curve);
}

TEST_F(KxSurfaceFitPointCurveTest, SharedPointsFuseAndUnfuseThroughTheModel) {
  KxWholeSurfaceFitPointCurve* a = NewCurve(Wiggle(3));
  KxWholeSurfaceFitPointCurve* b = NewCurve(Loop(3));
  ReferenceTarget* keep = a->PointId(2);
  ReferenceTarget* drop = b->PointId(0);
  theHold.Begin();
  // The first id is kept and the second is dropped: curve b now lists the point of curve a, and
  // its own point leaves the model.
  ASSERT_EQ(model->FusePoint(keep, drop), Kx::Success);
  theHold.Accept(L"fuse");
  EXPECT_EQ(b->PointId(0), keep);
  EXPECT_FALSE(Listed(drop));
  // The point can be unfused because two curves now share it.
  EXPECT_EQ(model->IsUnFusablePoint(keep, 0), 1);
  ExpectThroughPointsOnSurface(b);
  KxObjectIdSet connected;
  ASSERT_EQ(model->ConnectedCurves(a->ObjectId(), connected), Kx::Success);
  // The shared point is also what connects the curves, so asking from a finds b.
  EXPECT_TRUE(connected.Contains(b->ObjectId()));
  ASSERT_TRUE(theHold.Restore());
  // Undo must give b its own point back and list that point in the model again.
  EXPECT_EQ(b->PointId(0), drop);
  EXPECT_TRUE(Listed(drop));
  ASSERT_TRUE(theHold.Redo());
  EXPECT_EQ(b->PointId(0), keep);

  ASSERT_EQ(model->UnFusePoint(keep, 0), Kx::Success);
  // Unfusing gives the two curves separate points at the same place, so neither shape changes.
  EXPECT_NE(a->PointId(2), b->PointId(0));
  EXPECT_LT(PlaceOf(Point(a, 2)).distanceTo(PlaceOf(Point(b, 0))), 1e-12);
  // With one curve left on the point there is nothing more to unfuse.
  EXPECT_EQ(model->IsUnFusablePoint(a->PointId(2), 0), 0);
}

TEST_F(KxSurfaceFitPointCurveTest, AnotherSurfaceLeavesSharedPointsWithTheirOtherCurves) {
  KxWholeSurfaceFitPointCurve* a = NewCurve(Wiggle(4));
  KxObjectIdArray ids;
  for (int i = 0; i < 3; ++i) ids.Add(a->PointId(i));
  // Built from ids, b takes over the first three points of a instead of making its own, so both
  // curves list the same objects.
  auto* b = new KxWholeSurfaceFitPointCurve(model, surface, ids);
  KxCVSurface* other = NewSurface(-1, 1, 0, 4, 2.0);
  const std::vector<TqGePoint3d> aPlaces = Places(a);
  // The points of b have to lie on its new surface, but moving the shared ones would reshape a. So
  // b must get points of its own.
  ASSERT_EQ(b->SetInputSurface(other), Kx::Success);
  EXPECT_EQ(Places(a), aPlaces);
  for (int i = 0; i < 3; ++i) {
    EXPECT_NE(b->PointId(i), a->PointId(i));
    EXPECT_EQ(Point(b, i)->InputSurface(), other);
    // The new points keep the fractions of the old ones, not their surface parameters: u = 1 in
    // [0, 2] would become u = 0 in [-1, 1].
    EXPECT_NEAR(Point(b, i)->GetNormalizedParameter(0, 0), Point(a, i)->GetNormalizedParameter(0, 0), 1e-12);
  }
  ExpectThroughPointsOnSurface(b);
  ExpectThroughPointsOnSurface(a);
}

TEST_F(KxSurfaceFitPointCurveTest, DeletingTheSurfaceLeavesAFreeCurveOfTheShapeUnderUndo) {
  KxWholeSurfaceFitPointCurve* curve = NewCurve(Wiggle(5));
  const std::vector<ReferenceTarget*> points = Ids(curve);
  // The samples are copied as plain points, because the curve is gone from the model when they are
  // compared.
  std::vector<TqGePoint3d> samples;
  {
    ZqCurve* c = CurveAt(curve);
    double a = 0, b = 0;
    c->ParameterRange(a, b);
    for (int k = 0; k <= 8; ++k) {
      TqGePoint3d q;
      c->Evaluate(a + (b - a) * k / 8, q);
      samples.push_back(q);
    }
  }
  theHold.Begin();
  ASSERT_EQ(model->DeleteObject(surface->ObjectId(), nullptr), Kx::Success);
  theHold.Accept(L"delete");
  EXPECT_FALSE(Listed(curve));
  // The curve's own points go with it, as they lie on the deleted surface as well.
  for (ReferenceTarget* p : points) EXPECT_FALSE(Listed(p));
  std::vector<KxCVCurve*> free = sceneroundtrip::ObjectsOf<KxCVCurve>(model);
  ASSERT_EQ(free.size(), 1u);
  ZqCurve* shape = CurveAt(free[0]);
  ASSERT_NE(shape, nullptr);
  // The free curve is the kernel's NURBS form of the curve on the surface (an approximation).
  for (const TqGePoint3d& q : samples) EXPECT_LE(DistanceToCurve(shape, q), 1e-4);

  ASSERT_TRUE(theHold.Restore());
  EXPECT_TRUE(Listed(curve));
  EXPECT_TRUE(Listed(surface));
  // The undo must return the curve with its own points, the same objects in the same order, and
  // not just a curve of the same shape.
  EXPECT_EQ(Ids(curve), points);
  for (ReferenceTarget* p : points) EXPECT_TRUE(Listed(p));
  ExpectThroughPointsOnSurface(curve);
}

TEST_F(KxSurfaceFitPointCurveTest, DeletingAPointTakesItOutOfTheCurveUnderUndo) {
  KxWholeSurfaceFitPointCurve* curve = NewCurve(Loop(4), 1);
  const std::vector<ReferenceTarget*> before = Ids(curve);
  KxSurfaceParameterPoint* given = Point(curve, 2);
  // Clearing the mark makes this point stand for one that the curve did not make itself.
  given->SetAutoCreated(0);
  theHold.Begin();
  ASSERT_EQ(model->DeleteObject(before[2], nullptr), Kx::Success);
  theHold.Accept(L"delete");
  EXPECT_FALSE(Listed(before[2]));
  // The rest of the list closes up without reordering. The curve goes on through the three points
  // that remain.
  EXPECT_EQ(Ids(curve), (std::vector<ReferenceTarget*>{before[0], before[1], before[3]}));
  ExpectThroughPointsOnSurface(curve);
  ASSERT_TRUE(theHold.Restore());
  EXPECT_EQ(Ids(curve), before);
  EXPECT_TRUE(Listed(before[2]));
  ExpectThroughPointsOnSurface(curve);
}

TEST_F(KxSurfaceFitPointCurveTest, APointReplacedInTheModelIsReplacedInTheCurve) {
  KxWholeSurfaceFitPointCurve* curve = NewCurve(Wiggle(4));
  ReferenceTarget* old = curve->PointId(1);
  // The first 0 after the type marks the pair as normalised, so the point lies at u = 0.8 and v =
  // 16. A later test passes 1 there to give surface parameters.
  auto* successor =
      new KxSurfaceParameterPoint(model, surface, 0.4, 0.6, static_cast<KxParameterPointType>(0), 0, 0);
  theHold.Begin();
  ASSERT_EQ(model->ReplaceObject(0, Point(curve, 1), successor), Kx::Success);
  theHold.Accept(L"replace");
  EXPECT_EQ(curve->PointId(1), successor->ObjectId());
  EXPECT_FALSE(Listed(old));
  // The successor takes over the place in the list and also belongs to the curve, as the old point
  // did.
  EXPECT_EQ(successor->IsOwnedBy(curve->ObjectId()), 1);
  ExpectThroughPointsOnSurface(curve);
  ASSERT_TRUE(theHold.Restore());
  EXPECT_EQ(curve->PointId(1), old);
  EXPECT_TRUE(Listed(old));
  ExpectThroughPointsOnSurface(curve);
}

TEST_F(KxSurfaceFitPointCurveTest, TheTrimmedFormHandsItsOperationsOnButCannotBeReversed) {
  KxWholeSurfaceFitPointCurve* whole = NewCurve(Wiggle(5));
  auto* cut = new KxCurveParameterPoint(model, whole, 0.6, static_cast<KxParameterPointType>(0), 0);
  ASSERT_EQ(cut->TrimCurve(Kx::TrimKeep), Kx::Success);
  auto* trimmed = dynamic_cast<KxTrimmedSurfaceFitPointCurve*>(cut->TrimmedCurve());
  ASSERT_NE(trimmed, nullptr);
  EXPECT_EQ(trimmed->IsKindOf(Kx::KxSurfaceFitPointCurveType), 1);
  EXPECT_EQ(trimmed->Input(), whole);
  // The trimmed form says beforehand that it cannot be reversed, and the call itself fails to
  // match.
  EXPECT_EQ(trimmed->CanReverse(), 0);
  EXPECT_EQ(trimmed->Reverse(), Kx::Failure);
  EXPECT_EQ(trimmed->InputSurface(), surface);
  EXPECT_EQ(trimmed->EditablePointCount(), 5);
  EXPECT_EQ(trimmed->EditablePointId(2), whole->PointId(2));
  // Index 4 is the last of the five points. It is removed from the whole curve, and the trimmed
  // curve is then rebuilt on the shorter list.
  ASSERT_EQ(trimmed->RemovePoint(4), Kx::Success);
  EXPECT_EQ(whole->PointCount(), 4);
  ZqCurve* piece = CurveAt(trimmed);
  ASSERT_NE(piece, nullptr);
  double a = 0, b = 0, wa = 0, wb = 0;
  piece->ParameterRange(a, b);
  CurveAt(whole)->ParameterRange(wa, wb);
  // The piece must cover less than the whole range, which shows that the trim still holds after
  // the edit.
  EXPECT_LT(b - a, wb - wa);
}

TEST_F(KxSurfaceFitPointCurveTest, ConvertsIntoAnotherFitCurveThroughEvenlySpreadPoints) {
  for (int closed : {0, 1}) {
    SCOPED_TRACE(closed);
    KxWholeSurfaceFitPointCurve* curve = NewCurve(closed ? Loop(6) : Wiggle(6), closed);
    curve->SetName(L"wing line");
    // The samples are taken before the conversion, because a successful conversion replaces this
    // curve in the model.
    ZqCurve* before = CurveAt(curve);
    std::vector<TqGePoint3d> samples;
    double a = 0, b = 0;
    before->ParameterRange(a, b);
    for (int k = 0; k <= 10; ++k) {
      TqGePoint3d q;
      before->Evaluate(a + (b - a) * k / 10, q);
      samples.push_back(q);
    }
    // One point cannot carry a curve, so the request is refused and the source stays listed.
    EXPECT_EQ(curve->ConvertToSurfaceFitPointCurve(0, 1), nullptr);
    EXPECT_TRUE(Listed(curve));
    auto* next = dynamic_cast<KxWholeSurfaceFitPointCurve*>(curve->ConvertToSurfaceFitPointCurve(0, 41));
    ASSERT_NE(next, nullptr);
    EXPECT_FALSE(Listed(curve));
    EXPECT_EQ(std::wstring(next->Name()), L"wing line");
    // The 41 places include both ends of the range. On a closed curve these are the same place, so
    // one is left out and 40 points remain.
    EXPECT_EQ(next->PointCount(), closed ? 40 : 41);
    EXPECT_EQ(next->IsClosed(), closed);
    ZqCurve* after = CurveAt(next);
    ASSERT_NE(after, nullptr);
    // The new curve is a fit through the spread points and agrees with the old one elsewhere just
    // nearly, hence the wider tolerance.
    for (const TqGePoint3d& q : samples) EXPECT_LE(DistanceToCurve(after, q), 1e-3);
    ExpectThroughPointsOnSurface(next);
  }
}

TEST_F(KxSurfaceFitPointCurveTest, RoundTripsThroughTheSceneFile) {
  KxWholeSurfaceFitPointCurve* curve = NewCurve(Loop(6), 1);
  // The persistent id is how the curve is found again in the loaded model, where it is a different
  // object.
  const unsigned long pid = curve->PersistentId();
  const std::vector<TqGePoint3d> places = Places(curve);
  ReferenceHolder loadedHolder;
  KxModel* loaded = sceneroundtrip::SavedAndLoaded(model, loadedHolder);
  ASSERT_NE(loaded, nullptr);
  auto* back = dynamic_cast<KxWholeSurfaceFitPointCurve*>(loaded->GetObject(pid));
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->IsClosed(), 1);
  ASSERT_EQ(back->PointCount(), 6);
  ASSERT_NE(back->InputSurface(), nullptr);
  for (int i = 0; i < 6; ++i) {
    auto* p = KxSurfaceParameterPoint::Cast(loaded->GetObject(back->PointId(i)));
    ASSERT_NE(p, nullptr);
    // The loaded points must belong to the loaded curve, so ownership has to survive the file as
    // well as the ids.
    EXPECT_EQ(p->IsOwnedBy(back->ObjectId()), 1);
    // Places are compared index by index, which also checks that the order of the points was kept.
    EXPECT_LT(PlaceOf(p).distanceTo(places[static_cast<size_t>(i)]), 1e-9);
  }
  ZqCurve* c = CurveAt(back);
  ASSERT_NE(c, nullptr);
  for (const TqGePoint3d& q : places) EXPECT_LE(DistanceToCurve(c, q), 1e-6);
}

TEST_F(KxSurfaceFitPointCurveTest, DamagedChunksFailTheLoadAndOtherIdsAreSkipped) {
  KxWholeSurfaceFitPointCurve* curve = NewCurve(Wiggle(3));
  // The curve base's chunks of a saved curve, then the given tail.
  auto load = [&](const std::function<void(ChunkWriter&)>& tail) {
    ChunkWriter w;
    EXPECT_EQ(curve->KxSurfaceFitPointCurve::Save(&w), IOResultOk);
    tail(w);
    const std::vector<uint8_t> bytes = w.TakeBytes();
    ChunkReader r(bytes);
    KxWholeSurfaceFitPointCurve loadedCurve;
    const IOResult result = loadedCurve.Load(&r);
    // The closed flag is returned with the result, because some loads below succeed while reading
    // nothing into the curve.
    return std::make_pair(result, loadedCurve.IsClosed());
  };
  // The array in this chunk is well formed but holds no ids, so the cases below differ in what
  // follows it.
  auto ids = [](ChunkWriter& w) {
    w.StartChunk(kKxSurfaceFitPointIdsChunk);
    KxObjectId2dArray(0, 1).Save(&w);
    w.FinishChunk();
  };
  // Each value is written as four bytes, so leaving one out of the list gives a chunk that is too
  // short.
  auto state = [](ChunkWriter& w, std::vector<int32_t> values) {
    w.StartChunk(kKxSurfaceFitPointStateChunk);
    for (int32_t v : values) w.WriteBytes(&v, 4, nullptr);
    w.FinishChunk();
  };
  // This is the good case that the damaged ones depart from. The first value, 1, comes back as the
  // closed flag.
  EXPECT_EQ(load([&](ChunkWriter& w) { ids(w), state(w, {1, 0, -1}); }), std::make_pair(IOResultOk, 1));
  // The state has two values instead of three here, and in the next case a second value of 7,
  // which the load refuses.
  EXPECT_EQ(load([&](ChunkWriter& w) { ids(w), state(w, {1, 0}); }).first, IOResultError);
  EXPECT_EQ(load([&](ChunkWriter& w) { ids(w), state(w, {1, 7, -1}); }).first, IOResultError);
  // An ids chunk must be followed by the state chunk. Neither the end of the data nor a chunk with
  // another id, as in the next case, will do.
  EXPECT_EQ(load([&](ChunkWriter& w) { ids(w); }).first, IOResultError);
  EXPECT_EQ(load([&](ChunkWriter& w) {
              ids(w);
              w.StartChunk(0x4242);
              w.FinishChunk();
            }).first,
            IOResultError);
  // Two bytes cannot hold the start of an id array. The state chunk after it is well formed, so
  // the error comes from the ids.
  EXPECT_EQ(load([&](ChunkWriter& w) {
              w.StartChunk(kKxSurfaceFitPointIdsChunk);
              w.WriteBytes("\1\0", 2, nullptr);
              w.FinishChunk();
              state(w, {1, 0, -1});
            }).first,
            IOResultError);
  // Another first chunk: no points, the curve stays open.
  EXPECT_EQ(load([&](ChunkWriter& w) { state(w, {1, 0, -1}); }), std::make_pair(IOResultOk, 0));
  // A curve with neither chunk loads as an open curve without an error.
  EXPECT_EQ(load([](ChunkWriter&) {}), std::make_pair(IOResultOk, 0));
}

}  // namespace

namespace {

class KxSurfaceFitPointCurveTrimTest : public surfacepointtest::ModelFixture {
 protected:
  KxSurfaceFitPointCurveTrimTest() : surface(NewSurface(0, 2, 10, 20)) {}
  // The list is collected anew at each call, so it shows what the model holds at that moment.
  std::vector<KxTrimmedSurface*> Trimmed() { return sceneroundtrip::ObjectsOf<KxTrimmedSurface>(model); }
  static ZqCurve* CurveAt(KxCurve* curve, int t = 0) {
    Interval valid = InfiniteTimeInterval;
    return curve->GetCurve(t, valid);
  }
  KxCVSurface* surface;
};

TEST_F(KxSurfaceFitPointCurveTrimTest, TrimsRetrimsAndUntrimsItsSurfaceUnderUndo) {
  auto* curve = new KxWholeSurfaceFitPointCurve(model, surface, Loop(6), 0);
  // The curve is closed before it trims, so that it cuts a region out of the surface.
  ASSERT_EQ(curve->SetClosed(1), Kx::Success);
  EXPECT_EQ(curve->CanTrim(), 1);
  theHold.Begin();
  ASSERT_EQ(curve->TrimSurface(Kx::TrimKeep), Kx::Success);
  theHold.Accept(L"trim");
  ASSERT_EQ(Trimmed().size(), 1u);
  KxTrimmedSurface* trimmed = Trimmed()[0];
  EXPECT_EQ(curve->TrimType(), Kx::TrimKeep);
  EXPECT_EQ(curve->TrimmedSurface(), trimmed);
  EXPECT_EQ(trimmed->WholeSurface(), surface);
  ASSERT_NE(KernelOf(trimmed), nullptr);
  // The curve answers for every surface of its whole surface, and for no other.
  int type = -1;
  Interval valid = InfiniteTimeInterval;
  EXPECT_NE(curve->SurfaceTrimCurve(0, trimmed->ObjectId(), &type, valid), nullptr);
  EXPECT_EQ(type, Kx::TrimKeep);
  KxCVSurface* other = NewSurface();
  type = -1;
  EXPECT_EQ(curve->SurfaceTrimCurve(0, other->ObjectId(), &type, valid), nullptr);
  EXPECT_EQ(type, -1);

  // Changing the side keeps the count at one, so the existing trimmed surface is used again rather
  // than a second one added.
  ASSERT_EQ(curve->TrimSurface(Kx::TrimKeepOther), Kx::Success);
  EXPECT_EQ(Trimmed().size(), 1u);
  theHold.Begin();
  // Asking for the side already in use succeeds but must not open an undo step with a record in
  // it.
  EXPECT_EQ(curve->TrimSurface(Kx::TrimKeepOther), Kx::Success);
  EXPECT_EQ(theHold.OpenRecordCount(), 0);
  theHold.Cancel();
  // Untrimming takes away the trimmed surface and leaves the whole one in the model.
  ASSERT_EQ(curve->TrimSurface(Kx::TrimNone), Kx::Success);
  EXPECT_TRUE(Trimmed().empty());
  EXPECT_EQ(curve->TrimmedSurface(), nullptr);
  EXPECT_TRUE(Listed(surface));

  // Undo of the first trim after the later edits were undone.
  theHold.Flush();
  // The earlier steps were flushed, so the Restore below can act on this trim alone.
  theHold.Begin();
  ASSERT_EQ(curve->TrimSurface(Kx::TrimKeep), Kx::Success);
  theHold.Accept(L"trim again");
  ASSERT_TRUE(theHold.Restore());
  EXPECT_EQ(curve->TrimType(), Kx::TrimNone);
  EXPECT_TRUE(Trimmed().empty());
  ASSERT_TRUE(theHold.Redo());
  // Redo has to bring back both sides of the link: the curve's trim type and the trimmed surface
  // in the model.
  EXPECT_EQ(curve->TrimType(), Kx::TrimKeep);
  EXPECT_EQ(Trimmed().size(), 1u);
}

TEST_F(KxSurfaceFitPointCurveTrimTest, PointsOnATrimmedSurfaceUseTheWholeSurfacesBox) {
  auto* curve = new KxWholeSurfaceFitPointCurve(model, surface, Loop(5), 0);
  ASSERT_EQ(curve->SetClosed(1), Kx::Success);
  ASSERT_EQ(curve->TrimSurface(Kx::TrimKeep), Kx::Success);
  KxSurface* trimmed = curve->TrimmedSurface();
  ASSERT_NE(trimmed, nullptr);
  auto* onWhole =
      new KxSurfaceParameterPoint(model, surface, 0.25, 0.75, static_cast<KxParameterPointType>(0), 0, 0);
  auto* onTrimmed =
      new KxSurfaceParameterPoint(model, trimmed, 0.25, 0.75, static_cast<KxParameterPointType>(0), 0, 0);
  // A quarter of [0, 2] is 0.5 and three quarters of [10, 20] is 17.5. Were the box that of the
  // loop, the same fractions would land elsewhere.
  EXPECT_NEAR(onTrimmed->GetParameter(0, 0), 0.5, 1e-12);
  EXPECT_NEAR(onTrimmed->GetParameter(0, 1), 17.5, 1e-12);
  Interval valid = InfiniteTimeInterval;
  TqGePoint3d* a = onWhole->GetPoint(0, valid);
  TqGePoint3d* b = onTrimmed->GetPoint(0, valid);
  ASSERT_TRUE(a != nullptr && b != nullptr);
  // Equal fractions on the whole and on the trimmed surface must give one place, so trimming does
  // not shift points.
  EXPECT_LT(a->distanceTo(*b), 1e-12);
  // Made from surface parameters of the trimmed surface: normalised over the whole box.
  auto* fromParameters =
      new KxSurfaceParameterPoint(model, trimmed, 1.5, 12.0, static_cast<KxParameterPointType>(0), 1, 0);
  // Surface parameters are turned into fractions of the same whole box: 1.5 / 2 is 0.75 and (12 -
  // 10) / 10 is 0.2.
  EXPECT_NEAR(fromParameters->GetNormalizedParameter(0, 0), 0.75, 1e-12);
  EXPECT_NEAR(fromParameters->GetNormalizedParameter(0, 1), 0.2, 1e-12);
}

TEST_F(KxSurfaceFitPointCurveTrimTest, ConversionHandsTheTrimOver) {
  auto* curve = new KxWholeSurfaceFitPointCurve(model, surface, Loop(6), 0);
  ASSERT_EQ(curve->SetClosed(1), Kx::Success);
  ASSERT_EQ(curve->TrimSurface(Kx::TrimKeepOther), Kx::Success);
  KxSurface* trimmed = curve->TrimmedSurface();
  ASSERT_NE(trimmed, nullptr);
  auto* next = dynamic_cast<KxWholeSurfaceFitPointCurve*>(curve->ConvertToSurfaceFitPointCurve(0, 13));
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(next->TrimType(), Kx::TrimKeepOther);
  // The new curve must take over the same trimmed surface object, so whatever refers to that
  // surface stays valid.
  EXPECT_EQ(next->TrimmedSurface(), trimmed);
  ASSERT_EQ(Trimmed().size(), 1u);
  ASSERT_NE(KernelOf(trimmed), nullptr);
  int type = -1;
  Interval valid = InfiniteTimeInterval;
  EXPECT_NE(next->SurfaceTrimCurve(0, trimmed->ObjectId(), &type, valid), nullptr);
  EXPECT_EQ(type, Kx::TrimKeepOther);
  // The handed-over trim is the new curve's to take away.
  ASSERT_EQ(next->TrimSurface(Kx::TrimNone), Kx::Success);
  EXPECT_TRUE(Trimmed().empty());
}

TEST_F(KxSurfaceFitPointCurveTrimTest, SurfaceCVCurvesAndFitCurvesConvertIntoEachOtherWithTheTrim) {
  auto* curve = new KxWholeSurfaceFitPointCurve(model, surface, Loop(6), 0);
  ASSERT_EQ(curve->SetClosed(1), Kx::Success);
  ASSERT_EQ(curve->TrimSurface(Kx::TrimKeepOther), Kx::Success);
  KxSurface* trimmed = curve->TrimmedSurface();
  ASSERT_NE(trimmed, nullptr);
  std::vector<TqGePoint3d> samples;
  {
    ZqCurve* c = CurveAt(curve);
    double a = 0, b = 0;
    c->ParameterRange(a, b);
    // The last sample stops one step short of the end, since a closed curve is back at its start
    // there.
    for (int k = 0; k < 12; ++k) {
      TqGePoint3d q;
      c->Evaluate(a + (b - a) * k / 12, q);
      samples.push_back(q);
    }
  }
  // A count of 0 leaves the number of vertices to the kernel.
  auto* cv = dynamic_cast<KxWhole2dSurfaceCurve*>(curve->ConvertToSurfaceCVCurve(0, 0));
  ASSERT_NE(cv, nullptr);
  EXPECT_FALSE(Listed(curve));
  EXPECT_EQ(cv->InputSurface(), surface);
  EXPECT_EQ(cv->TrimType(), Kx::TrimKeepOther);
  EXPECT_EQ(cv->TrimmedSurface(), trimmed);
  ZqCurve* shape = CurveAt(cv);
  ASSERT_NE(shape, nullptr);
  // Both curves lie on the same surface, and the vertex form must follow the fit curve closely
  // enough for the trim to stay as it was.
  for (const TqGePoint3d& q : samples) EXPECT_LE(DistanceToCurve(shape, q), 1e-6);

  auto* back = dynamic_cast<KxWholeSurfaceFitPointCurve*>(cv->ConvertToSurfaceFitPointCurve(0, 25));
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->IsClosed(), 1);
  // As in the other conversion, a closed curve gets one point fewer than asked, 24 for 25, because
  // the two ends coincide.
  EXPECT_EQ(back->PointCount(), 24);
  EXPECT_EQ(back->TrimType(), Kx::TrimKeepOther);
  // The same trimmed surface has now passed through two conversions, from the fit curve to the CV
  // curve and back.
  EXPECT_EQ(back->TrimmedSurface(), trimmed);
  ASSERT_EQ(Trimmed().size(), 1u);
  ASSERT_NE(KernelOf(trimmed), nullptr);
}

TEST_F(KxSurfaceFitPointCurveTrimTest, AnotherSurfaceMovesTheTrimAlong) {
  auto* curve = new KxWholeSurfaceFitPointCurve(model, surface, Loop(6), 0);
  ASSERT_EQ(curve->SetClosed(1), Kx::Success);
  ASSERT_EQ(curve->TrimSurface(Kx::TrimKeep), Kx::Success);
  KxCVSurface* other = NewSurface(-1, 1, 0, 4, 2.0);
  ASSERT_EQ(curve->SetInputSurface(other), Kx::Success);
  EXPECT_EQ(curve->InputSurface(), other);
  EXPECT_EQ(curve->TrimType(), Kx::TrimKeep);
  // One trimmed surface means that the old one is gone and the cut has been made on the new
  // surface. The old whole surface stays in the model.
  ASSERT_EQ(Trimmed().size(), 1u);
  EXPECT_EQ(Trimmed()[0]->WholeSurface(), other);
  EXPECT_EQ(curve->TrimmedSurface(), Trimmed()[0]);
  EXPECT_TRUE(Listed(surface));
}

TEST_F(KxSurfaceFitPointCurveTrimTest, TheTrimRoundTripsThroughTheSceneFileAndTheTrimmedFormPassesItOn) {
  auto* curve = new KxWholeSurfaceFitPointCurve(model, surface, Loop(6), 0);
  ASSERT_EQ(curve->SetClosed(1), Kx::Success);
  ASSERT_EQ(curve->TrimSurface(Kx::TrimKeepOther), Kx::Success);
  const unsigned long pid = curve->PersistentId();
  ReferenceHolder loadedHolder;
  KxModel* loaded = sceneroundtrip::SavedAndLoaded(model, loadedHolder);
  ASSERT_NE(loaded, nullptr);
  auto* back = dynamic_cast<KxWholeSurfaceFitPointCurve*>(loaded->GetObject(pid));
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->TrimType(), Kx::TrimKeepOther);
  ASSERT_NE(back->TrimmedSurface(), nullptr);
  // Both sides of this comparison come from the loaded model, so the link to the trimmed surface
  // was resolved there and not to the saved objects.
  EXPECT_EQ(back->TrimmedSurface()->WholeSurface(), back->InputSurface());

  // A trimmed curve answers its input's trim.
  auto* cut = new KxCurveParameterPoint(model, curve, 0.6, static_cast<KxParameterPointType>(0), 0);
  ASSERT_EQ(cut->TrimCurve(Kx::TrimKeep), Kx::Success);
  auto* trimmedCurve = dynamic_cast<KxTrimmedSurfaceFitPointCurve*>(cut->TrimmedCurve());
  ASSERT_NE(trimmedCurve, nullptr);
  // The point trimmed the curve with TrimKeep, but TrimType speaks of the surface trim, which is
  // the input curve's TrimKeepOther. The two different values keep these apart.
  EXPECT_EQ(trimmedCurve->TrimType(), Kx::TrimKeepOther);
  EXPECT_EQ(trimmedCurve->CanTrim(), 1);
  int type = -1;
  Interval valid = InfiniteTimeInterval;
  KxSurface* trimmedSurface = curve->TrimmedSurface();
  ASSERT_NE(trimmedSurface, nullptr);
  // The trimmed curve answers for the surface as its input would, with the input's trim type.
  EXPECT_NE(trimmedCurve->SurfaceTrimCurve(0, trimmedSurface->ObjectId(), &type, valid), nullptr);
  EXPECT_EQ(type, Kx::TrimKeepOther);
}

}  // namespace

namespace {

class KxSurfaceFitPointCurveTimeTest : public surfacepointtest::ModelFixture {};

// On a surface that moves up by k every even period k and cannot be built in odd ones, the curve at
// each time is the curve of that time's surface, whatever order the times are asked in.
TEST_F(KxSurfaceFitPointCurveTimeTest, EachTimeGivesThatTimesCurveInEitherOrder) {
  auto* s = new surfacetest::TestSurface(model, surfacepointtest::Patch(0, 2, 10, 20).get());
  // With a period of 10, time 25 falls in period 2, where the surface is raised by 2. Time 15
  // falls in period 1, where there is none.
  s->period = 10;
  auto* curve = new KxWholeSurfaceFitPointCurve(model, s, Wiggle(5), 0);
  auto sample = [&](int t) {
    Interval valid = InfiniteTimeInterval;
    ZqCurve* c = curve->GetCurve(t, valid);
    // A time without a surface gives a null curve, which is turned into NaNs so that the caller
    // can test for it.
    if (c == nullptr) return TqGePoint3d(NAN, NAN, NAN);
    double a = 0, b = 0;
    c->ParameterRange(a, b);
    TqGePoint3d p;
    // The sample is taken at 0.6 of the range. The surface is merely lifted, so the same parameter
    // must give the same place raised by k.
    c->Evaluate(0.4 * a + 0.6 * b, p);
    return p;
  };
  const TqGePoint3d base = sample(0);
  ASSERT_FALSE(std::isnan(base.x));
  for (const std::vector<int>& order :
       {std::vector<int>{0, 25, 15, 3, 41}, std::vector<int>{41, 3, 15, 25, 0}}) {
    // The times belong to the periods 0, 2, 1, 0 and 4, asked forwards and then backwards. A curve
    // kept from an earlier request beyond its valid interval would show up as a wrong height or a
    // missing NaN.
    for (int t : order) {
      SCOPED_TRACE(t);
      const int k = t / 10;
      const TqGePoint3d p = sample(t);
      if (k % 2 != 0) {
        EXPECT_TRUE(std::isnan(p.x));
        continue;
      }
      EXPECT_LT(p.distanceTo(base + TqGeVector3d(0, 0, k)), 1e-9);
    }
  }
}

}  // namespace
