// Behaviours of trim-point generators and CV-curve edits that nothing else pins down: a copied
// generator cuts nothing, the corner curves' copy and remap sets and the intersection point's
// transform and copy sets reach what they must, an undo keeps an intersection point's two seeds
// apart, the corner's error points lie on its inputs; Close and Open change the closure, chord-length
// spacing follows the chords, InsertCV puts its new vertex where the kernel put the control point, and
// edits at a time other than 0 take the shape of that time.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "CVCurveTestSupport.h"
#include "core/KxIdToIdMap.h"
#include "core/KxObjectIdSet.h"
#include "curves/KxFilletCurve.h"
#include "curves/KxTransformCurve.h"
#include "host/AnimateMode.h"
#include "host/PolyShape.h"
#include "host/SetXFormPacket.h"
#include "kernel/ZqCVCurve.h"
#include "params/KxCurveCurveIntersectionPoint.h"
#include "params/KxCurveParameterPoint.h"
#include "params/KxNonDependentCVLite.h"
#include "params/KxTransform.h"

namespace {

using cvcurvetest::CVCurveFixture;

class KxGeneratorAndEditGuardsTest : public CVCurveFixture {
 protected:
  KxWholeCVCurve* Line(const TqGePoint3d& a, const TqGePoint3d& b) {
    return MakeCurve(curvetest::Line(a, b));
  }
  static SetXFormPacket Moved(double x) {
    TqGeMatrix3d m;
    m.setToTranslation(TqGeVector3d(x, 0, 0));
    return MakeAssignPacket(KxTransform::OvrexMat(m));
  }
  static TqGePoint3d At(ZqCurve* curve, double s) {
    double start = 0, end = 0;
    TqGePoint3d p(NAN, NAN, NAN);
    if (curve != nullptr && curve->ParameterRange(start, end) == ZqI::eOk)
      curve->Evaluate(start + (end - start) * s, p);
    return p;
  }
  // Distance from p to curve, sampled finely.
  static double DistanceTo(ZqCurve* curve, const TqGePoint3d& p) {
    double best = INFINITY;
    for (int k = 0; k <= 2000; ++k) best = std::min(best, At(curve, k / 2000.0).distanceTo(p));
    return best;
  }
};

TEST_F(KxGeneratorAndEditGuardsTest, ACopiedGeneratorSeesNoSuccessorAndCutsNothing) {
  KxWholeCVCurve* across = Line({0, 0, 0}, {10, 0, 0});
  KxWholeCVCurve* upright = Line({4, -5, 0}, {4, 5, 0});
  auto* point = new KxCurveParameterPoint(model, across, 0.3, KxOffsetXYZ, 0);
  ASSERT_EQ(point->TrimCurve(Kx::TrimKeep), Kx::Success);
  auto* x = new KxCurveCurveIntersectionPoint(model, upright, 0.5, Line({0, 2, 0}, {10, 2, 0}), 0.5);
  ASSERT_EQ(x->TrimCurve1(Kx::TrimKeep), Kx::Success);
  auto* fillet = new KxWholeFilletCurve(model, Line({0, 20, 0}, {10, 20, 0}), 0.1,
                                        Line({0, 20, 0}, {0, 30, 0}), 0.1, 1.0);
  ASSERT_EQ(fillet->TrimFromCurve(Kx::TrimKeep), Kx::Success);
  ASSERT_NE(point->TrimmedCurve(), nullptr);
  ASSERT_NE(x->TrimmedCurve1(), nullptr);
  ASSERT_NE(fillet->TrimmedFromCurve(), nullptr);

  std::unique_ptr<KxCurveParameterPoint> pointCopy(KxCurveParameterPoint::Cast(point->Copy()));
  std::unique_ptr<KxCurveCurveIntersectionPoint> xCopy(KxCurveCurveIntersectionPoint::Cast(x->Copy()));
  std::unique_ptr<KxWholeFilletCurve> filletCopy(KxWholeFilletCurve::Cast(fillet->Copy()));
  ASSERT_NE(pointCopy, nullptr);
  ASSERT_NE(xCopy, nullptr);
  ASSERT_NE(filletCopy, nullptr);
  EXPECT_EQ(pointCopy->TrimmedCurve(), nullptr);
  EXPECT_EQ(xCopy->TrimmedCurve1(), nullptr);
  EXPECT_EQ(filletCopy->TrimmedFromCurve(), nullptr);
  // Asked by the curve the originals cut, the copies answer the empty trim point.
  Interval valid = InfiniteTimeInterval;
  EXPECT_EQ(pointCopy->CurveTrimPoint(0, across->ObjectId(), valid).Side(), ZqCurveTrimPoint::kUnset);
  EXPECT_EQ(xCopy->CurveTrimPoint(0, upright->ObjectId(), valid).Side(), ZqCurveTrimPoint::kUnset);
  // The originals still cut.
  EXPECT_NE(point->CurveTrimPoint(0, across->ObjectId(), valid).Side(), ZqCurveTrimPoint::kUnset);
}

TEST_F(KxGeneratorAndEditGuardsTest, CornerCopyAndRemapSetsReachBothSuccessors) {
  KxWholeCVCurve* from = Line({-2, 0, 0}, {10, 0, 0});
  KxWholeCVCurve* to = Line({0, -2, 0}, {0, 10, 0});
  auto* fillet = new KxWholeFilletCurve(model, from, 0.9, to, 0.9, 1.0);
  ASSERT_EQ(fillet->TrimFromCurve(Kx::TrimKeep), Kx::Success);
  ASSERT_EQ(fillet->TrimToCurve(Kx::TrimKeepOther), Kx::Success);
  KxCurve* a = fillet->TrimmedFromCurve();
  KxCurve* b = fillet->TrimmedToCurve();
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  KxObjectIdSet set;
  ASSERT_EQ(fillet->CopyAlsoIdSet(set), Kx::Success);
  EXPECT_TRUE(set.Contains(a->ObjectId()));
  EXPECT_TRUE(set.Contains(b->ObjectId()));
  EXPECT_TRUE(set.Contains(from->ObjectId())) << "a successor's own set: its input";
  EXPECT_TRUE(set.Contains(to->ObjectId()));

  // A copy remaps both successors through the map, each to its own image.
  auto* aImage = Line({-2, 1, 0}, {10, 1, 0});
  auto* bImage = Line({1, -2, 0}, {1, 10, 0});
  auto* aTrimmer = new KxCurveParameterPoint(model, aImage, 0.5, KxOffsetXYZ, 0);
  auto* bTrimmer = new KxCurveParameterPoint(model, bImage, 0.5, KxOffsetXYZ, 0);
  ASSERT_EQ(aTrimmer->TrimCurve(Kx::TrimKeep), Kx::Success);
  ASSERT_EQ(bTrimmer->TrimCurve(Kx::TrimKeep), Kx::Success);
  std::unique_ptr<KxWholeFilletCurve> copy(KxWholeFilletCurve::Cast(fillet->Copy()));
  ASSERT_NE(copy, nullptr);
  KxIdToIdMap map;
  map.AddMapping(a->ObjectId(), aTrimmer->TrimmedCurve()->ObjectId());
  map.AddMapping(b->ObjectId(), bTrimmer->TrimmedCurve()->ObjectId());
  copy->RemapReferences(map, FALSE);
  // The images are cut by other generators, so the copy links them but does not cut them.
  KxObjectIdSet copySet;
  copy->CopyAlsoIdSet(copySet);
  EXPECT_FALSE(copySet.Contains(a->ObjectId()));
  EXPECT_FALSE(copySet.Contains(b->ObjectId()));
}

TEST_F(KxGeneratorAndEditGuardsTest, AnIntersectionPointsTransformAndCopySetsHoldItsCurvesSets) {
  KxWholeCVCurve* base = Line({0, 0, 0}, {10, 0, 0});
  auto* moved = new KxWholeTransformCurve(model, base, Moved(1.0));
  KxWholeCVCurve* upright = Line({4, -5, 0}, {4, 5, 0});
  auto* x = new KxCurveCurveIntersectionPoint(model, moved, 0.4, upright, 0.5);
  KxObjectIdSet transforms;
  ASSERT_EQ(x->AppendTransformAlsoIdSet(transforms), Kx::Success);
  EXPECT_TRUE(transforms.Contains(moved->ObjectId()));
  EXPECT_TRUE(transforms.Contains(upright->ObjectId()));
  KxObjectIdSet movedOwn;
  moved->AppendTransformAlsoIdSet(movedOwn);
  for (int i = 0; i < movedOwn.Count(); ++i) EXPECT_TRUE(transforms.Contains(movedOwn.GetIdByIndex(i))) << i;
  KxObjectIdSet copies;
  ASSERT_EQ(x->CopyAlsoIdSet(copies), Kx::Success);
  EXPECT_TRUE(copies.Contains(moved->ObjectId()));
  EXPECT_TRUE(copies.Contains(upright->ObjectId()));
  EXPECT_TRUE(copies.Contains(base->ObjectId())) << "the transform curve's input";
  EXPECT_TRUE(copies.Contains(moved->GetTransformId())) << "and its transform";
}

TEST_F(KxGeneratorAndEditGuardsTest, UndoKeepsAnIntersectionPointsTwoSeedsApart) {
  auto* x = new KxCurveCurveIntersectionPoint(model, Line({0, 0, 0}, {10, 0, 0}), 0.2,
                                              Line({4, -5, 0}, {4, 5, 0}), 0.7);
  Undoable([&] {
    x->SetCurve1Seed(0.9);
    x->SetCurve2Seed(0.1);
  });
  EXPECT_DOUBLE_EQ(x->GetCurve1Seed(), 0.9);
  EXPECT_DOUBLE_EQ(x->GetCurve2Seed(), 0.1);
  ASSERT_TRUE(theHold.Restore());
  EXPECT_DOUBLE_EQ(x->GetCurve1Seed(), 0.2);
  EXPECT_DOUBLE_EQ(x->GetCurve2Seed(), 0.7);
  ASSERT_TRUE(theHold.Redo());
  EXPECT_DOUBLE_EQ(x->GetCurve1Seed(), 0.9);
  EXPECT_DOUBLE_EQ(x->GetCurve2Seed(), 0.1);
}

// A fillet grown too large for its lines: its error points are where its last good build met each
// input.
TEST_F(KxGeneratorAndEditGuardsTest, CornerErrorPointsAreWhereTheLastGoodBuildMetTheInputs) {
  KxWholeCVCurve* from = Line({0, 0, 0}, {10, 0, 0});
  KxWholeCVCurve* to = Line({0, 0, 0}, {0, 10, 0});
  auto* fillet = new KxWholeFilletCurve(model, from, 0.3, to, 0.6, 50.0);
  EXPECT_EQ(CurveAt(fillet), nullptr);
  ASSERT_EQ(fillet->SetRadius(0, 1.0), Kx::Success);
  ASSERT_NE(CurveAt(fillet), nullptr);
  ASSERT_EQ(fillet->SetRadius(0, 50.0), Kx::Success);
  EXPECT_EQ(CurveAt(fillet), nullptr);
  PolyLine* after = fillet->GetErrorPolyLine(0);
  ASSERT_NE(after, nullptr);
  ASSERT_EQ(after->NumPts(), 2);
  // Where the radius-1 fillet met the lines: one unit from the corner on each.
  EXPECT_NEAR(after->Pt(0).p.x, 1.0, 1e-4);
  EXPECT_NEAR(after->Pt(0).p.y, 0.0, 1e-6);
  EXPECT_NEAR(after->Pt(1).p.x, 0.0, 1e-6);
  EXPECT_NEAR(after->Pt(1).p.y, 1.0, 1e-4);
}

TEST_F(KxGeneratorAndEditGuardsTest, CloseAndOpenChangeTheClosure) {
  KxWholeCVCurve* curve = MakeCurve(cvcurvetest::Cubic(6));
  ASSERT_FALSE(CurveAt(curve)->IsClosed());
  ASSERT_EQ(curve->Close(0), Kx::Success);
  ZqCurve* closed = CurveAt(curve);
  ASSERT_NE(closed, nullptr);
  EXPECT_TRUE(closed->IsClosed());
  EXPECT_TRUE(curve->Template()->IsPeriodic());
  EXPECT_LT(At(closed, 0.0).distanceTo(At(closed, 1.0)), 1e-9) << "its ends meet";
  PolyLine* line = curve->GetPolyLine(0);
  ASSERT_NE(line, nullptr);
  EXPECT_TRUE(line->IsClosed());
  ASSERT_EQ(curve->Open(0), Kx::Success);
  ZqCurve* open = CurveAt(curve);
  ASSERT_NE(open, nullptr);
  EXPECT_FALSE(open->IsClosed());
  EXPECT_FALSE(curve->Template()->IsPeriodic());
  EXPECT_FALSE(curve->GetPolyLine(0)->IsClosed());
}

TEST_F(KxGeneratorAndEditGuardsTest, ChordLengthSpacingPutsTheKnotsAtTheChords) {
  // A polyline of degree 1 with chords of 1, 3 and 4: its knots are 0, 1/8, 4/8 and 1.
  const ZqControlVertex cvs[4] = {{0, 0, 0, 1}, {1, 0, 0, 1}, {1, 3, 0, 1}, {5, 3, 0, 1}};
  const double knots[6] = {0, 0, 1.0 / 3, 2.0 / 3, 1, 1};
  KxWholeCVCurve* curve = MakeCurve(ZqCVCurve(1, 4, cvs, 6, knots, false));
  ASSERT_EQ(curve->Reparameterize(0, Kx::ChordLength), Kx::Success);
  const ZqCVCurve* t = curve->Template();
  ASSERT_EQ(t->NumberOfKnots(), 6);
  const double expected[6] = {0, 0, 0.125, 0.5, 1, 1};
  double start = t->Knot(0), end = t->Knot(5);
  for (int i = 0; i < 6; ++i) EXPECT_NEAR((t->Knot(i) - start) / (end - start), expected[i], 1e-9) << i;
  // Uniform spacing, for contrast, is what the curve was made with.
  ASSERT_EQ(curve->Reparameterize(0, Kx::Uniform), Kx::Success);
  EXPECT_NEAR((curve->Template()->Knot(2) - start) / (end - start), 1.0 / 3, 1e-9);
}

TEST_F(KxGeneratorAndEditGuardsTest, InsertCVPutsTheNewVertexWhereTheKernelPutItsControlPoint) {
  KxWholeCVCurve* curve = MakeCurve(cvcurvetest::Cubic(6));
  std::vector<ReferenceTarget*> before;
  for (int i = 0; i < curve->EditableCVCount(); ++i) before.push_back(curve->EditableCVId(i));
  ASSERT_EQ(curve->InsertCV(0, 0.5), Kx::Success);
  ASSERT_EQ(curve->EditableCVCount(), 7);
  // Exactly one id is new; the others keep their order around it.
  int fresh = -1;
  for (int i = 0, j = 0; i < 7; ++i) {
    if (j < 6 && curve->EditableCVId(i) == before[static_cast<size_t>(j)]) {
      ++j;
    } else {
      EXPECT_EQ(fresh, -1) << "a second new id at " << i;
      fresh = i;
    }
  }
  ASSERT_GE(fresh, 0);
  const ZqControlVertex placed = curve->Template()->ControlVertex(fresh);
  EXPECT_TRUE(curve->EditableCVPoint(0, fresh).isEqualTo(placed.Point()));
  EXPECT_NE(KxNonDependentCVLite::Cast(model->GetObject(curve->EditableCVId(fresh))), nullptr);
}

// With a vertex keyed to move at 10, RefineCV and Reparameterize at 10 start from the shape of time 10,
// and RemoveCV keeps the other vertices' animation.
TEST_F(KxGeneratorAndEditGuardsTest, EditsAtATimeOtherThanZeroStartFromThatTimesShape) {
  for (int edit = 0; edit < 3; ++edit) {
    SCOPED_TRACE(edit == 0 ? "RefineCV" : edit == 1 ? "Reparameterize" : "RemoveCV");
    KxWholeCVCurve* curve = MakeCurve(cvcurvetest::Cubic(6));
    KxCV* keyed = KxCV::Cast(model->GetObject(curve->EditableCVId(3)));
    ASSERT_NE(keyed, nullptr);
    SetAnimateMode(true);
    Interval valid = InfiniteTimeInterval;
    const ZqControlVertex v = *keyed->GetCV(0, valid);
    keyed->SetCV(10, ZqControlVertex(v.x, v.y + 5, v.z, v.w));
    SetAnimateMode(false);
    valid = InfiniteTimeInterval;
    const TqGePoint3d at10 = At(curve->GetCurve(10, valid), 0.5);
    const TqGePoint3d at0 = PointAt(curve, 0.5);
    ASSERT_GT(at10.distanceTo(at0), 0.1);
    if (edit == 0) {
      ASSERT_EQ(curve->RefineCV(10, 0.4), Kx::Success);
      // The vertices are made anew from the shape of 10, unanimated: that shape at every time.
      EXPECT_LT(PointAt(curve, 0.5).distanceTo(at10), 1e-9);
      valid = InfiniteTimeInterval;
      EXPECT_LT(At(curve->GetCurve(10, valid), 0.5).distanceTo(at10), 1e-9);
    } else if (edit == 1) {
      ASSERT_EQ(curve->Reparameterize(10, Kx::ChordLength), Kx::Success);
      // The vertices stay: the curve still moves with the key.
      const TqGePoint3d still = PointAt(curve, 0.5);
      valid = InfiniteTimeInterval;
      ZqCurve* moved = curve->GetCurve(10, valid);
      EXPECT_GT(At(moved, 0.5).distanceTo(still), 0.1);
      EXPECT_LT(DistanceTo(moved, TqGePoint3d(v.x, v.y + 5, v.z)), 5.0);
    } else {
      ASSERT_EQ(curve->RemoveCV(1), Kx::Success);
      EXPECT_EQ(curve->EditableCVId(2), keyed->ObjectId());
      const TqGePoint3d still = PointAt(curve, 0.5);
      valid = InfiniteTimeInterval;
      EXPECT_GT(At(curve->GetCurve(10, valid), 0.5).distanceTo(still), 0.1) << "still keyed";
    }
  }
}

}  // namespace
