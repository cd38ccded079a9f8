// Surface offset curves: the offset of a straight edge of a plane is the parallel line at the distance
// inside the plane, that of a cylinder's rim the rim moved along the axis; no curve but the input's end
// points when the offset leaves the surface; following the input and an animated distance asked at
// several times in both orders, undo and redo, the input checks (curves on surfaces only, the
// constructor included), a replaced input, the negated distance, the trimmed form's hand-on and scene
// round trips.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/KxObjectIdSet.h"
#include "curves/CurveTestObjects.h"
#include "curves/KxSurfaceEdgeCurve.h"
#include "curves/KxSurfaceOffsetCurve.h"
#include "curves/SurfaceDerivedTestSupport.h"
#include "host/AnimateMode.h"
#include "host/PolyShape.h"
#include "kernel/ZqISurfaceCurves.h"
#include "params/KxReal.h"

namespace {

using derivedtest::Floor;
using derivedtest::Samples;

// The kernel's stated accuracy on a surface of size 10, and a margin.
constexpr double kTol = 1e-5;

// The side of travel a positive distance goes to on the floor (normal +z): N x T.
TqGeVector3d LeftOf(const ZqCurve* c) {
  double a = 0, b = 0;
  c->ParameterRange(a, b);
  TqGePoint3d p;
  TqGeVector3d tangent;
  EXPECT_EQ(c->EvaluateDerivative(0.5 * (a + b), p, tangent), ZqI::eOk);
  TqGeVector3d left = TqGeVector3d(0, 0, 1).crossProduct(tangent);
  left.normalize();
  return left;
}

class KxSurfaceOffsetCurveTest : public derivedtest::DerivedCurveFixture {
 protected:
  ~KxSurfaceOffsetCurveTest() override { SetAnimateMode(false); }
  KxWholeSurfaceEdgeCurve* Edge(KxSurface* s, TqGePoint2d seed) {
    return new KxWholeSurfaceEdgeCurve(model, Kx::SurfDirectionU, s, 0.0, seed);
  }
  // Whether offset is the edge's line moved by d to its left, over the same stretch.
  static ::testing::AssertionResult IsParallel(KxCurve* edge, KxCurve* offset, double d) {
    ZqCurve* e = CurveAt(edge);
    ZqCurve* o = CurveAt(offset);
    if (e == nullptr || o == nullptr) return ::testing::AssertionFailure() << "no curve";
    const TqGeVector3d shift = LeftOf(e) * d;
    const std::vector<TqGePoint3d> from = Samples(e, 1);
    const TqGePoint3d a = from[0] + shift, b = from[1] + shift;
    const TqGeVector3d dir = (b - a) / a.distanceTo(b);
    for (const TqGePoint3d& q : Samples(o, 30)) {
      const TqGeVector3d v = q - a;
      const double off = (v - dir * v.dotProduct(dir)).length();
      if (off > kTol) return ::testing::AssertionFailure() << "a point lies " << off << " off the parallel";
    }
    const std::vector<TqGePoint3d> ends = Samples(o, 1);
    if (ends[0].distanceTo(a) > kTol || ends[1].distanceTo(b) > kTol)
      return ::testing::AssertionFailure() << "the ends are not beside the input's";
    return ::testing::AssertionSuccess();
  }
};

TEST_F(KxSurfaceOffsetCurveTest, AnEdgeOfAPlaneGivesTheParallelLineAtTheDistance) {
  KxCVSurface* s = NewCVSurface(*Floor());
  const TqGePoint2d seeds[] = {{0.5, 0.0}, {0.5, 1.0}, {0.0, 0.5}, {1.0, 0.5}};
  for (const TqGePoint2d& seed : seeds) {
    SCOPED_TRACE(testing::Message() << "edge at " << seed.x << ", " << seed.y);
    KxWholeSurfaceEdgeCurve* edge = Edge(s, seed);
    ZqCurve* e = CurveAt(edge);
    ASSERT_NE(e, nullptr);
    // Inward is to the left or to the right, whichever way the edge runs.
    const TqGePoint3d middle = Samples(e, 2)[1];
    const double inward = (TqGePoint3d(5, 5, 0) - middle).dotProduct(LeftOf(e)) > 0 ? 1.0 : -1.0;
    for (double d : {2.5, 0.5}) {
      auto* offset = new KxWholeSurfaceOffsetCurve(model, edge, inward * d);
      EXPECT_TRUE(IsParallel(edge, offset, inward * d)) << d;
      EXPECT_LE(derivedtest::WorstPlaneDistance(CurveAt(offset), middle, {0, 0, 1}), kTol)
          << "in the plane";
      EXPECT_EQ(offset->IsCurveOnSurface(), 0);
      EXPECT_EQ(offset->BaseSurface(), nullptr);
      EXPECT_EQ(offset->CanConvertToSurfaceCVCurve(), 0);
    }
  }
}

TEST_F(KxSurfaceOffsetCurveTest, TheRimOfACylinderMovesAlongTheAxisOnTheSurface) {
  KxCVSurface* cylinder = NewCVSurface(*derivedtest::Cylinder(2.0, 0.0, 5.0));
  KxWholeSurfaceEdgeCurve* rim = Edge(cylinder, {0.5, 0.0});
  ASSERT_NE(CurveAt(rim), nullptr);
  for (const TqGePoint3d& p : Samples(CurveAt(rim), 20)) ASSERT_NEAR(p.z, 0.0, 1e-9);
  // Exactly one side of the rim lies on the cylinder, and its offset is the circle 1.5 above.
  auto* up = new KxWholeSurfaceOffsetCurve(model, rim, 1.5);
  auto* down = new KxWholeSurfaceOffsetCurve(model, rim, -1.5);
  ASSERT_NE(CurveAt(up) == nullptr, CurveAt(down) == nullptr);
  ZqCurve* o = CurveAt(up) != nullptr ? CurveAt(up) : CurveAt(down);
  for (const TqGePoint3d& p : Samples(o, 40)) {
    EXPECT_NEAR(std::hypot(p.x, p.y), 2.0, kTol);
    EXPECT_NEAR(p.z, 1.5, kTol);
  }
}

TEST_F(KxSurfaceOffsetCurveTest, AnOffsetLeavingTheSurfaceGivesNoCurveButTheInputsEnds) {
  KxCVSurface* s = NewCVSurface(*Floor());
  KxWholeSurfaceEdgeCurve* edge = Edge(s, {0.5, 0.0});
  const double outward = LeftOf(CurveAt(edge)).y > 0 ? -1.0 : 1.0;
  auto* offset = new KxWholeSurfaceOffsetCurve(model, edge, outward * 1.0);
  EXPECT_EQ(CurveAt(offset), nullptr);
  PolyLine* error = offset->GetErrorPolyLine(0);
  ASSERT_NE(error, nullptr);
  ASSERT_EQ(error->NumPts(), 2);
  EXPECT_NEAR(std::fabs(error->Pt(1).p.x - error->Pt(0).p.x), 10.0, 1e-9);
  EXPECT_NEAR(error->Pt(0).p.y, 0.0, 1e-9);
  // Back on the surface, the curve is there again.
  ASSERT_EQ(offset->SetOffset(0, -outward * 1.0), Kx::Success);
  EXPECT_TRUE(IsParallel(edge, offset, -outward * 1.0));
}

TEST_F(KxSurfaceOffsetCurveTest, ItFollowsItsInputAndAnAnimatedDistanceAtSeveralTimes) {
  surfacetest::TestSurface* moving = NewSurface(Floor().get());
  KxWholeSurfaceEdgeCurve* edge = Edge(moving, {0.5, 0.0});
  const double inward = LeftOf(CurveAt(edge)).y > 0 ? 1.0 : -1.0;
  auto* offset = new KxWholeSurfaceOffsetCurve(model, edge, inward * 1.0);
  EXPECT_TRUE(IsParallel(edge, offset, inward * 1.0));
  moving->SetShape(Floor(4.0).get());
  EXPECT_TRUE(IsParallel(edge, offset, inward * 1.0));
  EXPECT_NEAR(std::fabs(Samples(CurveAt(offset), 1)[1].x - Samples(CurveAt(offset), 1)[0].x), 4.0, kTol);

  SetAnimateMode(true);
  ASSERT_EQ(offset->SetOffset(10, inward * 3.0), Kx::Success);
  SetAnimateMode(false);
  for (int t : {10, 0, 5, 10, 0}) {
    SCOPED_TRACE(t);
    const double d = offset->GetOffset(t);
    Interval valid = InfiniteTimeInterval;
    ZqCurve* o = offset->GetCurve(t, valid);
    ASSERT_NE(o, nullptr);
    for (const TqGePoint3d& p : Samples(o, 10)) EXPECT_NEAR(p.y, std::fabs(d), kTol);
    if (t == 5) {
      EXPECT_NEAR(std::fabs(d), 2.0, 0.6);
      EXPECT_FALSE(valid.InInterval(0)) << "the distance narrows the validity";
    }
  }
}

TEST_F(KxSurfaceOffsetCurveTest, UndoRedoAndTheInputChecks) {
  KxCVSurface* s = NewCVSurface(*Floor());
  KxWholeSurfaceEdgeCurve* bottom = Edge(s, {0.5, 0.0});
  KxWholeSurfaceEdgeCurve* top = Edge(s, {0.5, 1.0});
  const double inBottom = LeftOf(CurveAt(bottom)).y > 0 ? 1.0 : -1.0;
  auto* offset = new KxWholeSurfaceOffsetCurve(model, bottom, inBottom);

  theHold.Begin();
  ASSERT_EQ(offset->SetOffset(0, inBottom), Kx::Success);
  EXPECT_EQ(theHold.OpenRecordCount(), 0) << "the present value records nothing";
  theHold.Accept(L"nothing");
  Undoable([&] { EXPECT_EQ(offset->SetOffset(0, inBottom * 2), Kx::Success); });
  EXPECT_EQ(offset->SetOffset(0, std::numeric_limits<double>::quiet_NaN()), Kx::Failure) << "a refused value is no success";
  EXPECT_EQ(offset->GetOffset(0), inBottom * 2);
  Undoable([&] { EXPECT_EQ(offset->SetInputCurve(top), Kx::Success); });
  // On the top edge the distance goes inward or leaves the square, as the edge runs.
  const bool inward = (LeftOf(CurveAt(top)).y < 0) == (offset->GetOffset(0) > 0);
  if (inward) {
    EXPECT_TRUE(IsParallel(top, offset, offset->GetOffset(0)));
  } else {
    EXPECT_EQ(CurveAt(offset), nullptr);
  }
  ASSERT_TRUE(theHold.Restore());
  EXPECT_EQ(offset->InputCurve(), bottom);
  ASSERT_TRUE(theHold.Restore());
  EXPECT_EQ(offset->GetOffset(0), inBottom);
  EXPECT_TRUE(IsParallel(bottom, offset, inBottom));
  ASSERT_TRUE(theHold.Redo());
  EXPECT_TRUE(IsParallel(bottom, offset, inBottom * 2));
  ASSERT_TRUE(theHold.Redo());
  EXPECT_EQ(offset->InputCurve(), top);

  // Only curves on surfaces are taken: not a plain curve, not another surface offset curve, not itself.
  const ZqCVCurve segment = curvetest::Segment();
  auto* plain = new curvetest::LineCurve(model, &segment);
  auto* beside = new KxWholeSurfaceOffsetCurve(model, bottom, inBottom);
  for (KxCurve* refused : {static_cast<KxCurve*>(plain), static_cast<KxCurve*>(beside),
                           static_cast<KxCurve*>(offset), static_cast<KxCurve*>(nullptr)}) {
    EXPECT_EQ(offset->SetInputCurve(refused), Kx::Failure);
    EXPECT_EQ(offset->InputCurve(), top);
  }
  // Nor by the constructor: a plain curve leaves it without input.
  auto* unplaced = new KxWholeSurfaceOffsetCurve(model, plain, 1.0);
  EXPECT_EQ(unplaced->InputCurve(), nullptr);
  EXPECT_EQ(CurveAt(unplaced), nullptr);
  EXPECT_EQ(unplaced->GetErrorPolyLine(0), nullptr);
}

TEST_F(KxSurfaceOffsetCurveTest, AnInputReplacedByACurveOffTheSurfaceLeavesAFreeCurve) {
  KxCVSurface* s = NewCVSurface(*Floor());
  KxWholeSurfaceEdgeCurve* edge = Edge(s, {0.5, 0.0});
  const double inward = LeftOf(CurveAt(edge)).y > 0 ? 1.0 : -1.0;
  auto* offset = new KxWholeSurfaceOffsetCurve(model, edge, inward * 2.0);
  auto* kept = new KxWholeSurfaceOffsetCurve(model, edge, inward * 1.0);
  offset->SetName(L"beside");
  ReferenceTarget* offsetId = offset->ObjectId();
  ASSERT_NE(CurveAt(offset), nullptr);
  // Another edge curve takes the edge's place: the offset curves follow it.
  KxWholeSurfaceEdgeCurve* other = Edge(s, {0.0, 0.5});
  ASSERT_EQ(model->ReplaceObject(0, edge, other), Kx::Success);
  EXPECT_EQ(kept->InputCurve(), other);
  if (LeftOf(CurveAt(other)).x * kept->GetOffset(0) > 0) {
    EXPECT_TRUE(IsParallel(other, kept, kept->GetOffset(0)));
  } else {
    EXPECT_EQ(CurveAt(kept), nullptr) << "that side leaves the square";
  }
  // A plain curve takes it: an offset curve with a shape becomes a free curve of it.
  ASSERT_EQ(offset->SetOffset(0, LeftOf(CurveAt(other)).x > 0 ? 2.0 : -2.0), Kx::Success);
  ASSERT_NE(CurveAt(offset), nullptr);
  const ZqCVCurve segment = curvetest::Segment();
  auto* plain = new curvetest::LineCurve(model, &segment);
  ASSERT_EQ(model->ReplaceObject(0, other, plain), Kx::Success);
  EXPECT_LT(model->ObjectListPosition(offsetId), 0);
  bool found = false;
  for (int i = 0; i < model->ObjectListCount(); ++i) {
    KxCurve* c = KxCurve::Cast(dynamic_cast<KxRuntimeTypeable*>(model->ObjectListEntry(i)));
    if (c != nullptr && std::wstring(c->Name()) == L"beside") found = !KxSurfaceOffsetCurve::Cast(c);
  }
  EXPECT_TRUE(found);
}

TEST_F(KxSurfaceOffsetCurveTest, NegateOffsetNegatesEveryKeyAndTheTrimmedFormHandsItsOperationsOn) {
  KxCVSurface* s = NewCVSurface(*Floor());
  KxWholeSurfaceEdgeCurve* edge = Edge(s, {0.5, 0.0});
  auto* whole = new KxWholeSurfaceOffsetCurve(model, edge, 1.0);
  SetAnimateMode(true);
  ASSERT_EQ(whole->SetOffset(20, 3.0), Kx::Success);
  SetAnimateMode(false);
  ASSERT_EQ(whole->NegateOffset(), Kx::Success);
  EXPECT_EQ(whole->GetOffset(0), -1.0);
  EXPECT_EQ(whole->GetOffset(20), -3.0);

  auto* g = new curvetest::TestGenerator(model, whole, 0.5);
  ASSERT_EQ(g->TrimCurve(Kx::TrimKeep), Kx::Success);
  auto* trimmed = KxTrimmedSurfaceOffsetCurve::Cast(g->Trimmed());
  ASSERT_NE(trimmed, nullptr);
  EXPECT_EQ(trimmed->InputCurve(), edge);
  EXPECT_EQ(trimmed->GetOffsetId(), whole->GetOffsetId());
  EXPECT_EQ(trimmed->GetOffset(20), -3.0);
  ASSERT_EQ(trimmed->SetOffset(0, 0.5), Kx::Success);
  EXPECT_EQ(whole->GetOffset(0), 0.5);
  EXPECT_EQ(trimmed->SetInputCurve(trimmed), Kx::Failure);
}

TEST_F(KxSurfaceOffsetCurveTest, ASceneRoundTripKeepsTheInputAndTheDistance) {
  KxCVSurface* s = NewCVSurface(*Floor());
  KxWholeSurfaceEdgeCurve* edge = Edge(s, {0.5, 0.0});
  const double inward = LeftOf(CurveAt(edge)).y > 0 ? 1.0 : -1.0;
  new KxWholeSurfaceOffsetCurve(model, edge, inward * 1.25);
  KxModel* loaded = RoundTrip();
  ASSERT_NE(loaded, nullptr);
  const auto offsets = sceneroundtrip::ObjectsOf<KxWholeSurfaceOffsetCurve>(loaded);
  ASSERT_EQ(offsets.size(), 1u);
  EXPECT_EQ(offsets[0]->GetOffset(0), inward * 1.25);
  auto* real = dynamic_cast<KxReal*>(offsets[0]->GetOffsetId());
  ASSERT_NE(real, nullptr);
  EXPECT_EQ(real->WorldUnits(), 1);
  ASSERT_NE(offsets[0]->InputCurve(), nullptr);
  EXPECT_TRUE(IsParallel(offsets[0]->InputCurve(), offsets[0], inward * 1.25));
}

}  // namespace
