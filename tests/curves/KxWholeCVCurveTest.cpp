// The whole CV curve as a model object: made from kernel curves of any kind with one light vertex per
// control point, rebuilt from its vertices (following moves, the curve's transform and animation),
// shared vertices, vertices deleted through the model (taken out, or kept when a curve cannot lose
// them), deletion, the trimmed class handing its
// operations on, and dependent curves made free as whole CV curves.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "CVCurveTestSupport.h"
#include "core/Kx.h"
#include "core/KxClassIds.h"
#include "core/KxObjectIdSet.h"
#include "host/AnimateMode.h"
#include "host/ClassRegistry.h"
#include "host/PolyShape.h"
#include "host/SetXFormPacket.h"
#include "kernel/ZqICurves.h"
#include "kernel/ZqTrimmedCurve.h"
#include "params/KxNonDependentCV.h"
#include "params/KxNonDependentCVLite.h"
#include "params/KxTransform.h"

namespace {

using cvcurvetest::CVCurveFixture;

class KxWholeCVCurveTest : public CVCurveFixture {
 protected:
  // The curve built at t has the curve's vertices at t, no fit points, and evaluates as the curve of
  // those vertices on its knots made afresh.
  static void ExpectTheVerticesCurve(KxWholeCVCurve* curve, int t) {
    Interval valid = InfiniteTimeInterval;
    const ZqCVCurve* built = ZqCVCurve::Cast(curve->GetCurve(t, valid));
    ASSERT_NE(built, nullptr);
    ASSERT_EQ(built->NumberOfCV(), curve->EditableCVCount());
    for (int i = 0; i < built->NumberOfCV(); ++i)
      EXPECT_TRUE(built->ControlVertex(i).Point().isEqualTo(curve->EditableCVPoint(t, i))) << "vertex " << i;
    EXPECT_EQ(built->NumberOfFitPoints(), 0);
    // Its evaluation is the curve of those vertices on its knots, made afresh.
    std::vector<ZqControlVertex> cvs;
    for (int i = 0; i < built->NumberOfCV(); ++i) cvs.push_back(built->ControlVertex(i));
    std::vector<double> knots;
    for (int i = 0; i < built->NumberOfKnots(); ++i) knots.push_back(built->Knot(i));
    const ZqCVCurve fresh(built->Degree(), built->NumberOfCV(), cvs.data(), static_cast<int>(knots.size()),
                          knots.data(), false);
    for (double f : {0.0, 0.3, 0.55, 1.0}) {
      double a = 0, b = 0;
      built->ParameterRange(a, b);
      TqGePoint3d p, q;
      built->Evaluate(a + f * (b - a), p);
      fresh.Evaluate(a + f * (b - a), q);
      EXPECT_TRUE(p.isEqualTo(q)) << "at " << f;
    }
  }
};

TEST_F(KxWholeCVCurveTest, AKernelCurveGivesOneLightVertexPerControlPoint) {
  const ZqCVCurve circle = curvetest::UnitCircle();
  KxWholeCVCurve* curve = MakeCurve(circle);
  ASSERT_EQ(curve->EditableCVCount(), circle.NumberOfCV());
  EXPECT_NE(curve->GetTransformId(), nullptr);
  for (int i = 0; i < curve->EditableCVCount(); ++i) {
    auto* cv = KxNonDependentCVLite::Cast(model->GetObject(curve->EditableCVId(i)));
    ASSERT_NE(cv, nullptr) << i;
    EXPECT_EQ(cv->OwnerId(0), curve->ObjectId());
    EXPECT_TRUE(curve->EditableCVPoint(0, i).isEqualTo(circle.ControlVertex(i).Point()));
  }
  EXPECT_EQ(curve->EditableCVId(-1), nullptr);
  EXPECT_EQ(curve->EditableCVId(circle.NumberOfCV()), nullptr);
  // The rebuilt curve is the circle, weights included.
  for (double u : {0.0, 0.1, 0.37, 0.5, 0.9}) {
    const TqGePoint3d p = PointAt(curve, u);
    EXPECT_NEAR(std::hypot(p.x, p.y), 1.0, 1e-9) << u;
  }
  EXPECT_STREQ(KxCV::Cast(model->GetObject(curve->EditableCVId(2)))->Name(), L"Curve1(3)");
  EXPECT_EQ(curve->SubAnimCount(), circle.NumberOfCV() + 1);
  EXPECT_EQ(std::wstring(curve->SubAnimName(0).data()), L"Transform");
}

TEST_F(KxWholeCVCurveTest, ATrimmedKernelCurveGivesItsKeptPiece) {
  const ZqCVCurve segment = curvetest::Segment(10.0);
  std::unique_ptr<ZqCurve> trimmed(ZqI::CreateTrimmedCurve(&segment));
  ZqTrimmedCurve::Cast(trimmed.get())->AddATrimPoint(ZqCurveTrimPoint(0.5, ZqCurveTrimPoint::kKeepBefore));
  KxWholeCVCurve* curve = MakeCurve(*trimmed);
  ZqCurve* built = CurveAt(curve);
  ASSERT_NE(built, nullptr);
  TqGePoint3d end;
  built->Evaluate(End(built), end);
  EXPECT_NEAR(end.x, 5.0, 1e-9);
}

TEST_F(KxWholeCVCurveTest, ACurveWithoutGeometryBecomesTheUnitDiagonal) {
  const ZqCurve empty;
  KxWholeCVCurve* curve = MakeCurve(empty);
  ASSERT_NE(CurveAt(curve), nullptr);
  EXPECT_TRUE(PointAt(curve, Start(CurveAt(curve))).isEqualTo(TqGePoint3d(0, 0, 0)));
  EXPECT_TRUE(PointAt(curve, End(CurveAt(curve))).isEqualTo(TqGePoint3d(1, 1, 1)));
  EXPECT_GE(curve->EditableCVCount(), 2);
}

TEST_F(KxWholeCVCurveTest, TheCurveFollowsAVertexMoveAndItsAnimation) {
  KxWholeCVCurve* curve = MakeCurve(cvcurvetest::Cubic(6));
  const double u = 0.5;
  const TqGePoint3d before = PointAt(curve, u);
  ASSERT_NE(curve->GetPolyLine(0), nullptr);
  MoveVertex(curve, 2, 0.0, 0.0, 3.0);
  EXPECT_TRUE(curve->ValidityInterval().Empty()) << "the move reached the curve";
  EXPECT_GT(PointAt(curve, u).z, before.z + 0.1);
  EXPECT_NE(curve->GetPolyLine(0), nullptr);

  // Keyed at 10, the curve is valid over a part of time only and differs between 0 and 10.
  SetAnimateMode(true);
  MoveVertex(curve, 3, 0.0, 5.0, 0.0, 10);
  SetAnimateMode(false);
  Interval valid = InfiniteTimeInterval;
  ZqCurve* at10 = curve->GetCurve(10, valid);
  ASSERT_NE(at10, nullptr);
  EXPECT_FALSE(valid == InfiniteTimeInterval);
  TqGePoint3d p10;
  at10->Evaluate(u, p10);
  EXPECT_GT(p10.y, PointAt(curve, u).y + 0.5);
}

TEST_F(KxWholeCVCurveTest, LightVerticesFollowTheCurvesTransform) {
  KxWholeCVCurve* curve = MakeCurve(curvetest::Segment(10.0));
  TqGeMatrix3d shift;
  shift.setToTranslation(TqGeVector3d(0, 4, 0));
  ASSERT_EQ(curve->SetTransform(0, MakeAssignPacket(KxTransform::OvrexMat(shift))), Kx::Success);
  EXPECT_NEAR(curve->EditableCVPoint(0, 1).y, 4.0, 1e-9);
  EXPECT_NEAR(PointAt(curve, 1.0).y, 4.0, 1e-9);
  EXPECT_NEAR(PointAt(curve, 1.0).x, 10.0, 1e-9);
  // World units scale every world position once: the transform's and the vertices' parts alike.
  model->RescaleWorldUnits(2.0f);
  EXPECT_NEAR(PointAt(curve, 1.0).y, 8.0, 1e-6);
  EXPECT_NEAR(PointAt(curve, 1.0).x, 20.0, 1e-6);
}

// Two curves share one free vertex (as the model's fuse leaves them): moving it moves both, deleting
// one curve keeps it for the other.
TEST_F(KxWholeCVCurveTest, AFusedVertexIsSharedByItsCurves) {
  KxWholeCVCurve* a = MakeCurve(cvcurvetest::Cubic(5), L"A");
  KxWholeCVCurve* b = MakeCurve(cvcurvetest::Cubic(5), L"B");
  auto* shared = new KxNonDependentCV(model, ZqControlVertex(4, 0, 0, 1));
  ReferenceTarget* oldA = a->EditableCVId(4);
  ReferenceTarget* oldB = b->EditableCVId(0);
  ASSERT_EQ(a->FuseCV(oldA, shared->ObjectId()), Kx::Success);
  ASSERT_EQ(b->FuseCV(oldB, shared->ObjectId()), Kx::Success);
  model->DeleteObject(oldA, a);
  model->DeleteObject(oldB, b);
  EXPECT_EQ(a->CVUseCount(shared->ObjectId()), 1);
  EXPECT_EQ(shared->OwnerCount(), 2);
  EXPECT_NEAR(PointAt(a, 1.0).x, 4.0, 1e-9);
  EXPECT_NEAR(PointAt(b, 0.0).x, 4.0, 1e-9);

  shared->SetCV(0, ZqControlVertex(4, 7, 0, 1));
  EXPECT_NEAR(PointAt(a, 1.0).y, 7.0, 1e-9);
  EXPECT_NEAR(PointAt(b, 0.0).y, 7.0, 1e-9);

  KxObjectIdSet connected;
  connected.Add(a->ObjectId());
  a->CollectConnectedCurves(connected);
  EXPECT_TRUE(connected.Contains(b->ObjectId()));

  KxObjectIdSet transformed;
  a->AppendTransformAlsoIdSet(transformed);
  EXPECT_TRUE(transformed.Contains(shared->ObjectId()));
  EXPECT_EQ(transformed.Count(), 1) << "light vertices move with the curve's transform";
  KxObjectIdSet copied;
  a->CopyAlsoIdSet(copied);
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(copied.Contains(a->EditableCVId(i))) << i;
  EXPECT_TRUE(copied.Contains(a->GetTransformId()));

  ASSERT_EQ(model->DeleteObject(0, a->ObjectId(), nullptr, 1), Kx::Success);
  EXPECT_TRUE(Listed(shared));
  EXPECT_EQ(shared->OwnerCount(), 1);
  shared->SetCV(0, ZqControlVertex(4, -2, 0, 1));
  EXPECT_NEAR(PointAt(b, 0.0).y, -2.0, 1e-9);
}

TEST_F(KxWholeCVCurveTest, UnfusingGivesTheCurveLightVerticesWhereTheSharedOneWas) {
  KxWholeCVCurve* curve = MakeCurve(cvcurvetest::Cubic(5));
  auto* shared = new KxNonDependentCV(model, ZqControlVertex(1, 2, 3, 1));
  ASSERT_EQ(curve->FuseCV(curve->EditableCVId(1), shared->ObjectId()), Kx::Success);
  ASSERT_EQ(curve->FuseCV(curve->EditableCVId(3), shared->ObjectId()), Kx::Success);
  EXPECT_EQ(curve->CVUseCount(shared->ObjectId()), 2);
  EXPECT_EQ(curve->FuseCV(shared->ObjectId(), curve->ObjectId()), Kx::Failure) << "not a vertex";

  ASSERT_EQ(curve->UnFuseCV(0, shared->ObjectId()), Kx::Success);
  EXPECT_EQ(curve->CVUseCount(shared->ObjectId()), 0);
  for (int i : {1, 3}) {
    auto* lite = KxNonDependentCVLite::Cast(model->GetObject(curve->EditableCVId(i)));
    ASSERT_NE(lite, nullptr);
    EXPECT_TRUE(curve->EditableCVPoint(0, i).isEqualTo(TqGePoint3d(1, 2, 3)));
  }
  EXPECT_NE(curve->EditableCVId(1), curve->EditableCVId(3));
  EXPECT_EQ(curve->UnFuseCV(0, shared->ObjectId()), Kx::Failure);
}

// A vertex the client deletes through the model leaves the curve as RemoveCV takes it out: the other
// vertices are kept, the curve builds and draws, and undo puts the vertex back in its place.
TEST_F(KxWholeCVCurveTest, DeletingAVertexTakesItOutOfTheCurveAsRemoveCVDoes) {
  KxWholeCVCurve* curve = MakeCurve(cvcurvetest::Cubic(6));
  KxWholeCVCurve* twin = MakeCurve(cvcurvetest::Cubic(6));
  ASSERT_EQ(twin->RemoveCV(2), Kx::Success);
  const cvcurvetest::CurveState before = Capture(curve);
  ReferenceTarget* gone = curve->EditableCVId(2);
  ReferenceTarget* next = curve->EditableCVId(3);
  Undoable([&] { ASSERT_EQ(model->DeleteObject(0, gone, nullptr, 1), Kx::Success); });
  EXPECT_LT(model->ObjectListPosition(gone), 0);
  ASSERT_EQ(curve->EditableCVCount(), 5);
  EXPECT_EQ(curve->EditableCVId(2), next);
  for (double u : {0.0, 0.3, 0.5, 0.8, 1.0}) EXPECT_TRUE(PointAt(curve, u).isEqualTo(PointAt(twin, u))) << u;
  EXPECT_NE(curve->GetPolyLine(0), nullptr);
  Undoable([&] { EXPECT_EQ(curve->InsertCV(0, 0.5), Kx::Success) << "the curve edits on"; });
  ASSERT_TRUE(theHold.Restore());
  ASSERT_TRUE(theHold.Restore());
  EXPECT_TRUE(cvcurvetest::SameState(Capture(curve), before));
  EXPECT_EQ(curve->EditableCVId(2), gone);
  EXPECT_EQ(KxCV::Cast(model->GetObject(gone))->OwnerId(0), curve->ObjectId());
}

// A vertex every owner must keep (a cubic of four vertices has none to spare) is not deleted: the
// model answers Failure and nothing changes, also for the owner that could have lost it.
TEST_F(KxWholeCVCurveTest, AVertexACurveCannotLoseIsNotDeleted) {
  KxWholeCVCurve* spare = MakeCurve(cvcurvetest::Cubic(6), L"Spare");
  KxWholeCVCurve* tight = MakeCurve(cvcurvetest::Cubic(4), L"Tight");
  auto* shared = new KxNonDependentCV(model, ZqControlVertex(2, 1, 0, 1));
  for (KxWholeCVCurve* c : {spare, tight}) {
    ReferenceTarget* old = c->EditableCVId(2);
    ASSERT_EQ(c->FuseCV(old, shared->ObjectId()), Kx::Success);
    model->DeleteObject(old, c);
  }
  const cvcurvetest::CurveState spareBefore = Capture(spare);
  const cvcurvetest::CurveState tightBefore = Capture(tight);
  Undoable([&] { EXPECT_EQ(model->DeleteObject(0, shared->ObjectId(), nullptr, 1), Kx::Failure); });
  EXPECT_GE(model->ObjectListPosition(shared->ObjectId()), 0);
  EXPECT_EQ(shared->OwnerCount(), 2);
  EXPECT_TRUE(cvcurvetest::SameState(Capture(spare), spareBefore));
  EXPECT_TRUE(cvcurvetest::SameState(Capture(tight), tightBefore));
  // Its own light vertex goes the same way.
  EXPECT_EQ(model->DeleteObject(0, tight->EditableCVId(0), nullptr, 1), Kx::Failure);
  EXPECT_EQ(tight->EditableCVCount(), 4);
  // With the curve deleted too, in one set, the vertex goes with it.
  KxObjectIdSet both;
  both.Add(shared->ObjectId());
  both.Add(tight->ObjectId());
  ASSERT_EQ(model->DeleteObject(0, both), Kx::Success);
  EXPECT_EQ(ObjectsOf<KxWholeCVCurve>(model).size(), 1u);
  EXPECT_TRUE(ObjectsOf<KxNonDependentCV>(model).empty());
  EXPECT_EQ(spare->EditableCVCount(), 5);
  EXPECT_NE(CurveAt(spare), nullptr);
}

// A deleted vertex's owners are told at once, so a query inside the old validity (the curves are not
// animated) rebuilds; undo brings each shape back (also to a curve built on an owner) and redo takes
// the vertex out again.
TEST_F(KxWholeCVCurveTest, DeletingAVertexReachesEveryOwnerUnderUndo) {
  for (const bool fused : {false, true}) {
    SCOPED_TRACE(fused ? "free vertex shared by two curves" : "light vertex of one curve");
    KxWholeCVCurve* a = MakeCurve(cvcurvetest::Cubic(6), L"A");
    std::vector<KxCurve*> curves{a};
    ReferenceTarget* gone = a->EditableCVId(2);
    if (fused) {
      KxWholeCVCurve* b = MakeCurve(cvcurvetest::Cubic(6), L"B");
      auto* shared = new KxNonDependentCV(model, ZqControlVertex(2, 1, 0, 1));
      for (KxWholeCVCurve* c : {a, b}) {
        ReferenceTarget* old = c->EditableCVId(2);
        ASSERT_EQ(c->FuseCV(old, shared->ObjectId()), Kx::Success);
        model->DeleteObject(old, c);
      }
      gone = shared->ObjectId();
      curves.push_back(b);
    }
    auto* generator = new curvetest::TestGenerator(model, a, 0.6);
    ASSERT_EQ(generator->TrimCurve(Kx::TrimKeep), Kx::Success);
    curves.push_back(KxTrimmedCVCurve::Cast(generator->Trimmed()));
    ASSERT_NE(curves.back(), nullptr);
    std::vector<PolyLine> shapes;
    for (KxCurve* c : curves) {
      ASSERT_NE(c->GetPolyLine(0), nullptr);
      shapes.push_back(*c->GetPolyLine(0));
    }

    Undoable([&] { ASSERT_EQ(model->DeleteObject(0, gone, nullptr, 1), Kx::Success); });
    std::vector<PolyLine> without;
    for (size_t i = 0; i < curves.size(); ++i) {
      PolyLine* line = curves[i]->GetPolyLine(4800);
      ASSERT_NE(line, nullptr) << i;
      EXPECT_NE(*line, shapes[i]) << i;
      without.push_back(*line);
    }
    ASSERT_TRUE(theHold.Restore());
    for (size_t i = 0; i < curves.size(); ++i) {
      PolyLine* line = curves[i]->GetPolyLine(4800);
      ASSERT_NE(line, nullptr) << i;
      EXPECT_EQ(*line, shapes[i]) << i;
    }
    ASSERT_TRUE(theHold.Redo());
    for (size_t i = 0; i < curves.size(); ++i) {
      PolyLine* line = curves[i]->GetPolyLine(4800);
      ASSERT_NE(line, nullptr) << i;
      EXPECT_EQ(*line, without[i]) << i;
    }
  }
}

// Without a hold the vertex is freed at once: the curve has let it go and never reaches it again.
TEST_F(KxWholeCVCurveTest, AFreedVertexIsNotTouchedByTheRebuildNorByDeletingTheCurve) {
  KxWholeCVCurve* curve = MakeCurve(cvcurvetest::Cubic(6));
  ASSERT_EQ(model->DeleteObject(0, curve->EditableCVId(1), nullptr, 1), Kx::Success);
  MoveVertex(curve, 3, 0, 1, 0);
  EXPECT_NE(CurveAt(curve), nullptr);
  KxObjectIdSet alsoDelete, owned;
  curve->DeleteAlsoIdSet(alsoDelete, owned);
  EXPECT_EQ(owned.Count(), 5);
  EXPECT_EQ(model->DeleteObject(0, curve->ObjectId(), nullptr, 1), Kx::Success);
  EXPECT_TRUE(ObjectsOf<KxCV>(model).empty());
}

TEST_F(KxWholeCVCurveTest, DeletingTheCurveDeletesItsLightVerticesAndUndoBringsThemBack) {
  KxWholeCVCurve* curve = MakeCurve(cvcurvetest::Cubic(5));
  const cvcurvetest::CurveState before = Capture(curve);
  Undoable([&] { model->DeleteObject(0, curve->ObjectId(), nullptr, 1); });
  EXPECT_TRUE(ObjectsOf<KxCV>(model).empty());
  EXPECT_TRUE(ObjectsOf<KxTransform>(model).empty());
  ASSERT_TRUE(theHold.Restore());
  EXPECT_TRUE(cvcurvetest::SameState(Capture(curve), before));
  EXPECT_EQ(ObjectsOf<KxCV>(model).size(), 5u);
}

TEST_F(KxWholeCVCurveTest, ATrimmedCVCurveIsEditedThroughItsInput) {
  KxWholeCVCurve* whole = MakeCurve(cvcurvetest::Cubic(6));
  auto* generator = new curvetest::TestGenerator(model, whole, 0.6);
  ASSERT_EQ(generator->TrimCurve(Kx::TrimKeep), Kx::Success);
  auto* trimmed = KxTrimmedCVCurve::Cast(generator->Trimmed());
  ASSERT_NE(trimmed, nullptr);
  EXPECT_EQ(KxCVCurve::Cast(trimmed), trimmed);
  EXPECT_EQ(trimmed->EditableCVCount(), 6);
  EXPECT_EQ(&trimmed->GetCVArray(), &whole->GetCVArray());
  EXPECT_EQ(trimmed->GetTransformId(), whole->GetTransformId());
  EXPECT_EQ(trimmed->CanReverse(), 0);
  EXPECT_EQ(trimmed->Reverse(), Kx::Failure);
  ASSERT_EQ(trimmed->InsertCV(0, 0.3), Kx::Success);
  EXPECT_EQ(whole->EditableCVCount(), 7);
  // A vertex of the input names itself after the curve that lists it in its grid.
  int u = -1, v = -1;
  EXPECT_EQ(KxCV::Cast(model->GetObject(whole->EditableCVId(0)))->GetPosition(0, u, v), Kx::Success);
  EXPECT_EQ(u, 0);
  ZqCurve* cut = CurveAt(trimmed);
  ASSERT_NE(cut, nullptr);
  EXPECT_NEAR(End(cut), 0.6, 1e-9);
  // The trimmed curve is placed by its input's transform.
  TqGeMatrix3d shift;
  shift.setToTranslation(TqGeVector3d(0, 0, 3));
  ASSERT_EQ(trimmed->SetTransform(0, MakeAssignPacket(KxTransform::OvrexMat(shift))), Kx::Success);
  Interval valid = InfiniteTimeInterval;
  EXPECT_TRUE(whole->GetTransform(0, valid).isEqualTo(shift));
  EXPECT_TRUE(trimmed->GetTransform(0, valid).isEqualTo(shift));
  EXPECT_EQ(trimmed->ImplicitTransform(KxObjectIdSet()), 0);
  TqGePoint3d start;
  CurveAt(trimmed)->Evaluate(0.0, start);
  EXPECT_NEAR(start.z, 3.25, 1e-9) << "first vertex at z 0.25, lifted by 3";
}

TEST_F(KxWholeCVCurveTest, ACurveWhoseParentGoesBecomesAWholeCVCurveOfItsShapeUnderUndo) {
  const ZqCVCurve arch = curvetest::Arch();
  auto* parent = new curvetest::LineCurve(model, &arch);
  auto* child = new curvetest::LineCurve(model, &arch);
  child->SetName(L"Child");
  child->SetParent(parent);
  const unsigned long persistentId = child->PersistentId();
  theHold.Begin();
  ASSERT_EQ(model->DeleteObject(0, parent->ObjectId(), nullptr, 1), Kx::Success);
  theHold.Accept(L"delete");
  EXPECT_FALSE(Listed(child));
  const std::vector<KxWholeCVCurve*> free = ObjectsOf<KxWholeCVCurve>(model);
  ASSERT_EQ(free.size(), 1u);
  EXPECT_EQ(free[0]->PersistentId(), persistentId);
  EXPECT_STREQ(free[0]->Name(), L"Child");
  EXPECT_EQ(free[0]->EditableCVCount(), arch.NumberOfCV());
  for (double u : {0.0, 0.3, 0.8, 1.0}) {
    TqGePoint3d expected;
    arch.Evaluate(u, expected);
    EXPECT_TRUE(PointAt(free[0], u).isEqualTo(expected)) << u;
  }
  EXPECT_EQ(free[0]->MakeNonDependent(0), free[0]->ObjectId());

  ASSERT_TRUE(theHold.Restore());
  EXPECT_TRUE(Listed(child));
  EXPECT_EQ(child->Parent(), parent);
  EXPECT_TRUE(ObjectsOf<KxWholeCVCurve>(model).empty());
  EXPECT_TRUE(ObjectsOf<KxCV>(model).empty());
  ASSERT_TRUE(theHold.Redo());
  EXPECT_EQ(ObjectsOf<KxWholeCVCurve>(model).size(), 1u);
}

TEST_F(KxWholeCVCurveTest, ATrimmedCVCurveWhoseInputGoesBecomesAWholeCVCurveOfTheKeptPiece) {
  KxWholeCVCurve* whole = MakeCurve(cvcurvetest::Cubic(6));
  auto* generator = new curvetest::TestGenerator(model, whole, 0.6);
  ASSERT_EQ(generator->TrimCurve(Kx::TrimKeep), Kx::Success);
  KxCurve* trimmed = generator->Trimmed();
  ASSERT_NE(trimmed, nullptr);
  const TqGePoint3d cut = PointAt(trimmed, 0.6);
  const unsigned long persistentId = trimmed->PersistentId();
  Undoable([&] { ASSERT_EQ(model->DeleteObject(0, whole->ObjectId(), nullptr, 1), Kx::Success); });
  const std::vector<KxWholeCVCurve*> free = ObjectsOf<KxWholeCVCurve>(model);
  ASSERT_EQ(free.size(), 1u);
  EXPECT_EQ(free[0]->PersistentId(), persistentId);
  ZqCurve* shape = CurveAt(free[0]);
  ASSERT_NE(shape, nullptr);
  TqGePoint3d end;
  shape->Evaluate(End(shape), end);
  EXPECT_TRUE(end.isEqualTo(cut));
  ASSERT_TRUE(theHold.Restore());
  EXPECT_TRUE(Listed(whole));
  EXPECT_TRUE(Listed(trimmed));
}

TEST(KxWholeCVCurveRegistrationTest, TheClassesAreMadeByTheirLoadingRegistrationAndMakeCurvesFree) {
  EXPECT_EQ(KxCurve::GetFreeCurveMaker(), &KxWholeCVCurve::MakeFreeCurve);
  for (Kx::Types code : {Kx::KxWholeCVCurveType, Kx::KxTrimmedCVCurveType}) {
    LoadFactory factory = ClassRegistry::Find(KxClassIdOf(code), kKxSuperClassId);
    ASSERT_NE(factory, nullptr) << code;
    std::unique_ptr<ReferenceTarget> target(factory());
    auto* made = dynamic_cast<KxRuntimeTypeable*>(target.get());
    ASSERT_NE(made, nullptr) << code;
    EXPECT_EQ(made->Type(), code);
    EXPECT_EQ(made->IsKindOf(Kx::KxCVCurveType), 1);
    EXPECT_EQ(made->IsKindOf(Kx::KxCurveType), 1);
    EXPECT_EQ(target->ClassID(), KxClassIdOf(code));
  }
}

TEST_F(KxWholeCVCurveTest, BothClassesRegisterWithTheModelAsCVCurves) {
  curvetest::TrimListener listener;
  model->EnableNotification(&listener);
  KxWholeCVCurve* whole = MakeCurve(cvcurvetest::Cubic(4));
  auto* generator = new curvetest::TestGenerator(model, whole, 1.0);
  generator->TrimCurve(Kx::TrimKeep);
  model->RemoveNotification(&listener);
  int cvCurves = 0;
  for (const std::string& call : listener.calls) cvCurves += call == "Added 1316" ? 1 : 0;
  EXPECT_EQ(cvCurves, 2);
}

// Rebuilds after a few vertex moves read only the vertices that moved: whatever came in between (a
// vertex at two positions, keys, undo, a reversal, an inserted vertex), the curve built holds every
// vertex where it stands.
TEST_F(KxWholeCVCurveTest, RebuildsAfterVertexMovesHoldEveryVertexWhereItStands) {
  KxWholeCVCurve* curve = MakeCurve(cvcurvetest::Cubic(12));
  auto holds = [&](int t, const char* step) {
    SCOPED_TRACE(step);
    ExpectTheVerticesCurve(curve, t);
  };
  holds(0, "first build");
  for (int k = 0; k < 3; ++k) {
    MoveVertex(curve, 5, 0.0, 0.0, 1.0);
    holds(0, "one vertex moved");
  }
  MoveVertex(curve, 1, 0.0, 2.0, 0.0);
  MoveVertex(curve, 9, 0.0, -2.0, 0.0);
  holds(0, "two vertices moved");
  for (int i = 0; i < 12; ++i) MoveVertex(curve, i, 0.5, 0.0, 0.0);
  holds(0, "every vertex moved");

  Undoable([&] { MoveVertex(curve, 4, 3.0, 0.0, 0.0); });
  holds(0, "moved under undo");
  ASSERT_TRUE(theHold.Restore());
  holds(0, "undone");

  // One vertex at two positions: a light vertex of the curve, and a free one.
  ReferenceTarget* light = curve->EditableCVId(3);
  ASSERT_EQ(curve->FuseCV(curve->EditableCVId(7), light), Kx::Success);
  holds(0, "fused");
  MoveVertex(curve, 3, 0.0, 4.0, 0.0);
  holds(0, "a light vertex at two positions moved");
  auto* shared = new KxNonDependentCV(model, ZqControlVertex(1, 1, 1, 1));
  ASSERT_EQ(curve->FuseCV(curve->EditableCVId(10), shared->ObjectId()), Kx::Success);
  holds(0, "fused with a free vertex");
  shared->SetCV(0, ZqControlVertex(1, 4, 1, 1));
  holds(0, "the free vertex moved");
  MoveVertex(curve, 2, 0.0, 0.0, -1.0);
  holds(0, "a light vertex beside it moved");

  ASSERT_EQ(curve->Reverse(), Kx::Success);
  holds(0, "reversed");
  MoveVertex(curve, 0, 0.0, 1.0, 0.0);
  holds(0, "moved after the reversal");
  ASSERT_EQ(curve->InsertCV(0, 0.4), Kx::Success);
  holds(0, "vertex inserted");
  MoveVertex(curve, 6, 0.0, 1.0, 0.0);
  holds(0, "moved after the insertion");

  // Keyed: asked at several times, in both orders.
  SetAnimateMode(true);
  MoveVertex(curve, 8, 0.0, 0.0, 4.0, 10);
  SetAnimateMode(false);
  for (int t : {10, 0, 5, 10}) holds(t, "keyed");
  MoveVertex(curve, 8, 1.0, 0.0, 0.0, 0);
  MoveVertex(curve, 1, 1.0, 0.0, 0.0, 0);
  for (int t : {0, 10, 5, 0}) holds(t, "keyed and moved");
}

// The kernel curve of the last build is brought up to date in place at the next one: whatever a caller
// did to it while it was cached, the rebuild is the vertices' curve, and what the caller made of it
// (a copy kept, sharing or not) keeps the shape it had.
TEST_F(KxWholeCVCurveTest, ARebuildAfterACallerUsedTheCachedCurveIsTheVerticesCurve) {
  struct Case {
    const char* what;
    std::function<ZqCurve*(ZqCVCurve&)> use;  // answers a copy the caller keeps, or null
  };
  const std::vector<Case> cases = {
      {"read only", [](ZqCVCurve&) -> ZqCurve* { return nullptr; }},
      {"a vertex moved",
       [](ZqCVCurve& c) -> ZqCurve* {
         const ZqControlVertex v = c.ControlVertex(2);
         const ZqControlVertex moved(v.x, v.y + 7.0, v.z, v.w);
         EXPECT_EQ(c.SetControlVertexInner(2, &moved), ZqI::eOk);
         return nullptr;
       }},
      {"reversed",
       [](ZqCVCurve& c) -> ZqCurve* {
         EXPECT_EQ(c.Reverse(), ZqI::eOk);
         return nullptr;
       }},
      {"fit data set",
       [](ZqCVCurve& c) -> ZqCurve* {
         c.SetFitData({0.0}, {TqGePoint3d(9, 9, 9)});
         return nullptr;
       }},
      {"a sharing copy kept", [](ZqCVCurve& c) -> ZqCurve* { return c.SharingCopy(); }},
      {"a copy kept", [](ZqCVCurve& c) -> ZqCurve* { return static_cast<ZqCurve*>(c.Copy()); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    KxWholeCVCurve* curve = MakeCurve(cvcurvetest::Cubic(8));
    auto holds = [&](int t, const char* step) {
      SCOPED_TRACE(step);
      ExpectTheVerticesCurve(curve, t);
    };
    for (int round = 0; round < 3; ++round) {
      holds(0, "before");
      Interval valid = InfiniteTimeInterval;
      auto* cached = ZqCVCurve::Cast(curve->GetCurve(0, valid));
      ASSERT_NE(cached, nullptr);
      std::vector<TqGePoint3d> shape;
      for (int i = 0; i < cached->NumberOfCV(); ++i) shape.push_back(cached->ControlVertex(i).Point());
      std::unique_ptr<ZqCurve> kept(c.use(*cached));
      if (kept != nullptr) {
        const ZqCVCurve* copy = ZqCVCurve::Cast(kept.get());
        ASSERT_NE(copy, nullptr);
        shape.clear();
        for (int i = 0; i < copy->NumberOfCV(); ++i) shape.push_back(copy->ControlVertex(i).Point());
      }
      MoveVertex(curve, 3, 0.0, 0.0, 1.5);
      holds(0, "after a move");
      MoveVertex(curve, 2, 0.5, 0.0, 0.0);
      holds(0, "after a second move");
      if (kept != nullptr) {
        const ZqCVCurve* copy = ZqCVCurve::Cast(kept.get());
        ASSERT_EQ(copy->NumberOfCV(), static_cast<int>(shape.size()));
        for (int i = 0; i < copy->NumberOfCV(); ++i)
          EXPECT_TRUE(copy->ControlVertex(i).Point().isEqualTo(shape[static_cast<size_t>(i)]))
              << "kept " << i;
      }
    }
    Undoable([&] { MoveVertex(curve, 5, 0.0, 2.0, 0.0); });
    holds(0, "moved under undo");
    ASSERT_TRUE(theHold.Restore());
    holds(0, "undone");
    ASSERT_TRUE(theHold.Redo());
    holds(0, "redone");
    curve->ClearCaches();
    holds(0, "caches cleared");
    SetAnimateMode(true);
    MoveVertex(curve, 4, 0.0, 0.0, 3.0, 10);
    SetAnimateMode(false);
    for (int t : {10, 0, 5, 10, 0}) holds(t, "keyed");
  }
}

}  // namespace
