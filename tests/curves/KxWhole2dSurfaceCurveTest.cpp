// Whole surface-space CV curves: made from a kernel curve on a curved patch they have one surface-space
// vertex per control vertex and the same shape, lie on the surface (nearest-point distance), follow a
// moved vertex and the surface, move to another surface at the same normalised places, identity and
// animation tree, and what deleting the surface or the curve does, under undo.
#include <gtest/gtest.h>

#include <functional>

#include "SurfaceCurveTestSupport.h"
#include "core/KxModel.h"
#include "host/AnimateMode.h"
#include "host/SetXFormPacket.h"
#include "params/KxTransform.h"

namespace {

using surfacecurvetest::DistanceToSurface;
using surfacecurvetest::SurfaceCurveFixture;

class KxWhole2dSurfaceCurveTest : public SurfaceCurveFixture {
 protected:
  // The largest distance between the curve of time t and the kernel's own curve of the template's form
  // on the places its vertices give at t, each asked of the vertex itself; infinite without a curve.
  double GapToVertices(KxWhole2dSurfaceCurve* curve, KxSurface* on, int t) {
    int order = 0, rational = 0, n = 0, k = 0;
    // Only the form comes from the template: order, knots and vertex count. The loop below
    // overwrites each of its control vertices with the vertex object's own place, so a template
    // that lags behind its vertices shows up as a gap.
    TqArray<ZqControlVertex> cvs;
    TqArray<double> knots;
    // Infinity fails the callers' upper-bound check, so a curve without a template cannot pass as
    // a gap of zero.
    if (curve->Template()->UVNurbsCurveData(order, rational, n, cvs, k, knots) != ZqI::eOk) return INFINITY;
    for (int i = 0; i < n; ++i) {
      Interval valid = InfiniteTimeInterval;
      const ZqControlVertex* place = Vertex(curve, i)->GetCV(t, valid);
      if (place == nullptr) return INFINITY;
      cvs[i] = *place;
    }
    ZqCurve* made = nullptr;
    // The status is not looked at: made starts as null, and the null check after the hand-over to
    // the unique_ptr catches a curve that was not created.
    ZqI::CreateCVCurveOnSurface(order, n, cvs.asArrayPtr(), k, knots.asArrayPtr(), 0, 0, SurfaceAt(on, t),
                                made);
    std::unique_ptr<ZqCurve> reference(made);
    double a = 0, b = 0;
    if (reference == nullptr || reference->ParameterRange(a, b) != ZqI::eOk) return INFINITY;
    double gap = 0;
    // The 41 samples pair the curve's normalised parameter with the same fraction of the
    // reference's own range: j = 10 compares 0.25 on the curve with a + (b - a) / 4 on the
    // reference. The largest distance is returned.
    for (int j = 0; j <= 40; ++j) {
      TqGePoint3d expected;
      reference->Evaluate(a + (b - a) * j / 40.0, expected);
      gap = std::max(gap, PointAt(curve, j / 40.0, t).distanceTo(expected));
    }
    return gap;
  }
};

TEST_F(KxWhole2dSurfaceCurveTest, HasOneVertexPerControlVertexAndTheKernelCurvesShape) {
  auto shape = surfacecurvetest::OpenUV(*Kernel(), 7);
  KxWhole2dSurfaceCurve* curve = MakeCurve(*shape);
  ASSERT_EQ(curve->CVCount(), 7);
  EXPECT_EQ(curve->EditableCVCount(), 7);
  for (int i = 0; i < 7; ++i) {
    Kx2dCV* cv = Vertex(curve, i);
    ASSERT_NE(cv, nullptr) << i;
    // Each vertex carries its own surface reference and owner, apart from the curve's, so both are
    // checked per vertex.
    EXPECT_EQ(cv->InputSurface(), surface);
    EXPECT_EQ(cv->IsOwnedBy(curve->ObjectId()), 1);
    EXPECT_EQ(cv->AutoCreated(), 1);
    const ZqControlVertex expected = shape->UVControlVertex(i);
    const TqGePoint3d place = curve->EditableCVPoint(0, i);
    // The tolerance is tight because the (u, v) places must be taken over from the kernel curve,
    // not fitted anew.
    EXPECT_NEAR(place.x, expected.x, 1e-12);
    EXPECT_NEAR(place.y, expected.y, 1e-12);
  }
  double a = 0, b = 0;
  shape->ParameterRange(a, b);
  // The kernel curve keeps its own parameter range while the curve is asked from 0 to 1, so k = 3
  // compares 0.3 with a + 0.3 (b - a).
  for (int k = 0; k <= 10; ++k) {
    TqGePoint3d expected;
    shape->Evaluate(a + (b - a) * k / 10.0, expected);
    EXPECT_LT(PointAt(curve, k / 10.0).distanceTo(expected), 1e-9) << k;
  }
  for (int k = 0; k <= 50; ++k) EXPECT_LT(DistanceToSurface(*Kernel(), PointAt(curve, k / 50.0)), 1e-9) << k;
  // A vertex's place on the surface is the surface at its (u, v).
  TqGePoint3d on, expected;
  // The first argument is the time, the second the vertex index. The point is that of vertex 3
  // itself, not of the curve at some parameter, so it is compared with the surface evaluated at
  // that vertex's (u, v).
  ASSERT_EQ(curve->EditableCV3dPoint(0, 3, on), Kx::Success);
  Kernel()->Evaluate(shape->UVControlVertex(3).x, shape->UVControlVertex(3).y, expected);
  EXPECT_LT(on.distanceTo(expected), 1e-12);
}

TEST_F(KxWhole2dSurfaceCurveTest, AMovedVertexKeepsTheCurveOnTheSurfaceAndUndoPutsItBack) {
  KxWhole2dSurfaceCurve* curve = MakeOpen();
  const TqGePoint3d before = PointAt(curve, 0.45);
  // The edit runs inside Undoable, so the single Restore further down takes back this move.
  Undoable([&] { EXPECT_EQ(curve->SetCV(0, 2, ZqControlVertex(0.45, 0.95, 0, 1)), Kx::Success); });
  const TqGePoint3d moved = PointAt(curve, 0.45);
  // Without this lower bound the distance checks below would also pass for a curve that ignored
  // the edit, since the unmoved curve lies on the surface too.
  EXPECT_GT(moved.distanceTo(before), 0.1);
  for (int k = 0; k <= 40; ++k) EXPECT_LT(DistanceToSurface(*Kernel(), PointAt(curve, k / 40.0)), 1e-9);
  // Moving the vertex object itself reaches the curve as well.
  Vertex(curve, 4)->SetCV(0, ZqControlVertex(0.8, 0.05, 0, 2));
  EXPECT_LT(DistanceToSurface(*Kernel(), PointAt(curve, 0.7)), 1e-9);
  // Restore is meant for the recorded edit of vertex 2. Vertex 4 was set outside Undoable, so it
  // is put back by hand before the curve is compared with its first shape.
  ASSERT_TRUE(theHold.Restore());
  Vertex(curve, 4)->SetCV(0, surfacecurvetest::OpenUV(*Kernel())->UVControlVertex(4));
  EXPECT_LT(PointAt(curve, 0.45).distanceTo(before), 1e-12);
  EXPECT_EQ(curve->SetCV(0, 17, ZqControlVertex(0.5, 0.5, 0, 1)), Kx::Failure);
}

TEST_F(KxWhole2dSurfaceCurveTest, FollowsItsSurface) {
  auto patch = surfacetest::CurvedPatch();
  surfacetest::TestSurface* moving = NewSurface(patch.get());
  // The curve gets a surface of its own, so changing that shape leaves the fixture's shared
  // surface alone.
  KxWhole2dSurfaceCurve* curve = MakeCurve(*surfacecurvetest::OpenUV(*patch), moving);
  const TqGePoint3d before = PointAt(curve, 0.3);
  TqGeMatrix3d lift;
  lift.setToTranslation(TqGeVector3d(0, 0, 4));
  // A copy is lifted rather than the patch itself, so the surface object learns of the new shape
  // through SetShape, the call whose effect is tested.
  std::unique_ptr<ZqSurface> lifted(ZqSurface::Cast(patch->Copy()));
  lifted->Transform(lift);
  moving->SetShape(lifted.get());
  const TqGePoint3d after = PointAt(curve, 0.3);
  // The (u, v) places stay as they were, so a surface lifted by 4 carries the point straight up: z
  // grows by 4 and x does not change.
  EXPECT_NEAR(after.z - before.z, 4.0, 1e-9);
  EXPECT_NEAR(after.x, before.x, 1e-9);
  // Without a kernel surface there is no curve, and none is made up.
  moving->SetShape(nullptr);
  EXPECT_EQ(CurveAt(curve), nullptr);
  // The point starts at a recognisable value to show that the failing call leaves its output
  // argument untouched.
  TqGePoint3d out(7, 7, 7);
  EXPECT_EQ(curve->EditableCV3dPoint(0, 0, out), Kx::Failure);
  EXPECT_EQ(out.x, 7.0);
}

TEST_F(KxWhole2dSurfaceCurveTest, AnotherSurfaceKeepsEveryNormalisedPlace) {
  KxWhole2dSurfaceCurve* curve = MakeOpen();
  // The same patch scaled in its parameters: u in [0, 2], v in [10, 20].
  std::vector<ZqControlVertex> cvs;
  // Vertex (i, j) stands at (4i, 4j) with a height alternating between 0 and 1: (1, 2) gives (4,
  // 8, 1).
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) cvs.emplace_back(4.0 * i, 4.0 * j, (i + j) % 2);
  auto* other = new KxCVSurface(model, *cvsurfacetest::FromData(4, 4, cvs, 4, 4, {0, 0, 0, 0, 2, 2, 2, 2},
                                                                {10, 10, 10, 10, 20, 20, 20, 20}));
  std::vector<ZqControlVertex> stored;
  // The stored places are copied before the change of surface, because they are the normalised
  // values that must survive it.
  for (int i = 0; i < curve->CVCount(); ++i) stored.push_back(Vertex(curve, i)->StoredCV());
  Undoable([&] { EXPECT_EQ(curve->SetInputSurface(other), Kx::Success); });
  EXPECT_EQ(curve->InputSurface(), other);
  for (int i = 0; i < curve->CVCount(); ++i) {
    // Changing the curve's surface has to reach every vertex as well. A vertex left on the old
    // surface would give its place in the wrong parameter box.
    EXPECT_EQ(Vertex(curve, i)->InputSurface(), other);
    EXPECT_NEAR(Vertex(curve, i)->StoredCV().x, stored[i].x, 1e-12);
    const TqGePoint3d place = curve->EditableCVPoint(0, i);
    // The stored place is normalised, the editable one is in the surface's own parameters. A
    // stored (0.45, 0.95) reads as (0.9, 19.5) here: 2 * 0.45 and 10 + 10 * 0.95.
    EXPECT_NEAR(place.x, 2.0 * stored[i].x, 1e-12);
    EXPECT_NEAR(place.y, 10.0 + 10.0 * stored[i].y, 1e-12);
  }
  for (int k = 0; k <= 20; ++k) EXPECT_LT(DistanceToSurface(*Kernel(other), PointAt(curve, k / 20.0)), 1e-9);
  // One undo step must bring back both the curve's surface and that of its vertices, or the two
  // would disagree.
  ASSERT_TRUE(theHold.Restore());
  EXPECT_EQ(curve->InputSurface(), surface);
  EXPECT_EQ(Vertex(curve, 0)->InputSurface(), surface);
  EXPECT_LT(DistanceToSurface(*Kernel(), PointAt(curve, 0.5)), 1e-9);
}

TEST_F(KxWhole2dSurfaceCurveTest, IdentityAndTheAnimationTree) {
  KxWhole2dSurfaceCurve* curve = MakeOpen(5);
  EXPECT_EQ(curve->Type(), Kx::KxWhole2dSurfaceCurveType);
  // IsKindOf accepts the base types too, while IsA, two lines down, accepts only the exact type.
  EXPECT_EQ(curve->IsKindOf(Kx::Kx2dSurfaceCurveType), 1);
  EXPECT_EQ(curve->IsKindOf(Kx::KxCurveType), 1);
  EXPECT_EQ(curve->IsA(Kx::Kx2dSurfaceCurveType), 0);
  EXPECT_EQ(Kx2dSurfaceCurve::Cast(curve), curve);
  EXPECT_EQ(curve->ClassID(), HostClassId(0x91919191u, 0x1DEB0700u));
  EXPECT_EQ(curve->IsCurveOnSurface(), 1);
  EXPECT_EQ(curve->BaseSurface(), surface);
  EXPECT_EQ(curve->CanConvertToSurfaceCVCurve(), 1);
  EXPECT_EQ(curve->CanConvertToSurfaceFitPointCurve(), 1);
  EXPECT_EQ(curve->CanTrim(), 1);
  // Six is the surface in slot 0 plus one for each of the five vertices.
  EXPECT_EQ(curve->SubAnimCount(), 6);
  EXPECT_EQ(curve->SubAnimAt(0), surface);
  EXPECT_EQ(std::wstring(curve->SubAnimName(0).data()), L"Patch");
  // The graph shows less than the animation tree: the surface is the one child and the vertices
  // are left out.
  EXPECT_EQ(curve->AnimGraphChildCount(), 1);
  EXPECT_EQ(curve->AnimGraphChildAt(0), surface->ObjectId());
  // The vertices name themselves after their owner and place.
  EXPECT_EQ(std::wstring(Vertex(curve, 2)->Name()), L"UV1(3)");
  // The curve's shape hangs on its surface, so whoever transforms the curve must be told to
  // transform the surface along with it.
  KxObjectIdSet moves;
  EXPECT_EQ(curve->AppendTransformAlsoIdSet(moves), Kx::Success);
  EXPECT_TRUE(moves.Contains(surface->ObjectId()));
  // Four vertices are the minimum for this curve: five leave one to spare, four leave none.
  EXPECT_EQ(curve->CVsOverMinimum(), 1);
  EXPECT_EQ(MakeOpen(4)->CVsOverMinimum(), 0);
}

TEST_F(KxWhole2dSurfaceCurveTest, DeletingTheSurfaceLeavesAFreeCurveOfTheSameShapeUntilUndo) {
  KxWhole2dSurfaceCurve* curve = MakeOpen();
  // The ids are collected first, because the test asks about these same vertices after the
  // deletion has taken them out of the model.
  const std::vector<ReferenceTarget*> ids = Ids(curve);
  // The holder keeps a reference to the curve, whose pointer is still used after the model has
  // dropped it.
  holder.Add(curve);
  const TqGePoint3d mid = PointAt(curve, 0.5);
  const unsigned long pid = curve->PersistentId();
  Undoable([&] { EXPECT_EQ(model->DeleteObject(0, surface->ObjectId(), nullptr, 1), Kx::Success); });
  EXPECT_FALSE(Listed(curve->ObjectId()));
  for (ReferenceTarget* id : ids) EXPECT_FALSE(Listed(id));
  // The free curve is looked up under the old curve's persistent id: the replacement must take
  // that id over, as it does the name.
  auto* free = KxWholeCVCurve::Cast(model->GetObject(pid));
  ASSERT_NE(free, nullptr);
  EXPECT_EQ(std::wstring(free->Name()), L"UV1");
  // The free curve has to match within 1e-4 only, whereas the original brought back by undo must
  // match within 1e-12.
  EXPECT_LT(PointAt(free, 0.5).distanceTo(mid), 1e-4);
  ASSERT_TRUE(theHold.Restore());
  EXPECT_TRUE(Listed(curve->ObjectId()));
  EXPECT_TRUE(Listed(surface->ObjectId()));
  for (ReferenceTarget* id : ids) EXPECT_TRUE(Listed(id));
  EXPECT_LT(PointAt(curve, 0.5).distanceTo(mid), 1e-12);
  ASSERT_TRUE(theHold.Redo());
  EXPECT_FALSE(Listed(curve->ObjectId()));
}

TEST_F(KxWhole2dSurfaceCurveTest, DeletingTheCurveTakesItsVerticesAlong) {
  KxWhole2dSurfaceCurve* curve = MakeOpen();
  const std::vector<ReferenceTarget*> ids = Ids(curve);
  holder.Add(curve);
  Undoable([&] { EXPECT_EQ(model->DeleteObject(0, curve->ObjectId(), nullptr, 1), Kx::Success); });
  for (ReferenceTarget* id : ids) EXPECT_FALSE(Listed(id));
  // The dependence runs one way: the vertices go with their curve, but the surface it lies on
  // stays.
  EXPECT_TRUE(Listed(surface->ObjectId()));
  ASSERT_TRUE(theHold.Restore());
  for (ReferenceTarget* id : ids) EXPECT_TRUE(Listed(id));
  // After the undo the curve must build again, not merely be listed.
  EXPECT_LT(DistanceToSurface(*Kernel(), PointAt(curve, 0.2)), 1e-9);
}

TEST_F(KxWhole2dSurfaceCurveTest, AVertexDeletedThroughTheModelLeavesTheCurveWithTheOthers) {
  KxWhole2dSurfaceCurve* curve = MakeOpen(6);
  const std::vector<ReferenceTarget*> ids = Ids(curve);
  // The vertex is deleted by its own id, not by an edit of the curve, so the model has to make the
  // curve give up the position.
  Undoable([&] { EXPECT_EQ(model->DeleteObject(0, ids[2], nullptr, 1), Kx::Success); });
  ASSERT_EQ(curve->CVCount(), 5);
  EXPECT_EQ(curve->CVUseCount(ids[2]), 0);
  EXPECT_NE(CurveAt(curve), nullptr);
  ASSERT_TRUE(theHold.Restore());
  ASSERT_EQ(curve->CVCount(), 6);
  // Undo must return the same vertex object to the same index, not an equal one in its place.
  EXPECT_EQ(curve->EditableCVId(2), ids[2]);
  // A curve at its minimum refuses to lose a vertex: the model keeps it.
  KxWhole2dSurfaceCurve* least = MakeOpen(4);
  EXPECT_EQ(model->DeleteObject(0, least->EditableCVId(1), nullptr, 1), Kx::Failure);
  EXPECT_EQ(least->CVCount(), 4);
  EXPECT_NE(CurveAt(least), nullptr);
}

TEST_F(KxWhole2dSurfaceCurveTest, AKernelCurveNotOnASurfaceGivesNoTemplate) {
  ZqCVCurveOnSurface empty;
  // MakeCurve still returns an object here. It has no vertices and no template, and the calls
  // below must answer with null or Failure instead of reaching for them.
  KxWhole2dSurfaceCurve* curve = MakeCurve(empty);
  EXPECT_EQ(curve->CVCount(), 0);
  EXPECT_EQ(curve->Template(), nullptr);
  EXPECT_EQ(CurveAt(curve), nullptr);
  EXPECT_EQ(curve->Close(0), Kx::Failure);
  EXPECT_EQ(curve->UnFuseCV(0, nullptr), Kx::Failure);
}

}  // namespace

TEST_F(KxWhole2dSurfaceCurveTest, EveryRebuildFollowsWhateverChangedItsVertices) {
  auto patch = surfacetest::CurvedPatch();
  surfacetest::TestSurface* moving = NewSurface(patch.get());
  // Eight vertices, because the steps below use the indices 0 to 7.
  KxWhole2dSurfaceCurve* curve = MakeCurve(*surfacecurvetest::OpenUV(*patch, 8), moving);
  // Another surface of another parameter box, for a vertex that leaves the curve's own.
  std::vector<ZqControlVertex> net;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) net.emplace_back(4.0 * i, 4.0 * j, (i + j) % 2);
  auto* other = new KxCVSurface(model, *cvsurfacetest::FromData(4, 4, net, 4, 4, {0, 0, 0, 0, 2, 2, 2, 2},
                                                                {10, 10, 10, 10, 20, 20, 20, 20}));
  std::unique_ptr<ZqSurface> lifted(ZqSurface::Cast(patch->Copy()));
  TqGeMatrix3d lift;
  lift.setToTranslation(TqGeVector3d(0, 0, 4));
  lifted->Transform(lift);
  // The vertex is read first and only x and y are replaced, so the rest of its control vertex
  // stays as it was.
  auto move = [&](int i, double u, double v, int t = 0) {
    Kx2dCV* cv = Vertex(curve, i);
    Interval valid = InfiniteTimeInterval;
    ZqControlVertex at = *cv->GetCV(t, valid);
    at.x = u;
    at.y = v;
    cv->SetCV(t, at);
  };
  // The change runs once, then the gap is measured at each of the times in the order given. An
  // ASSERT that fails inside a change leaves only that lambda, and the loop goes on.
  struct Step {
    const char* what;
    std::function<void()> change;
    std::vector<int> times;
  };
  // The steps share one curve and each starts from what the last one left, so their order matters:
  // the undo and redo steps need the recorded move just before them. Times such as 10, 0, 5, 0, 10
  // go back and forth so that a shape kept from one time and used at another is noticed.
  const std::vector<Step> steps = {
      {"first build", [] {}, {0}},
      {"one vertex moved", [&] { move(2, 0.35, 0.2); }, {0, 7}},
      {"two vertices moved between builds", [&] { move(2, 0.3, 0.8), move(5, 0.6, 0.3); }, {0}},
      {"the same vertex moved twice between builds", [&] { move(4, 0.5, 0.9), move(4, 0.55, 0.1); }, {0}},
      {"a move in an undo step", [&] { Undoable([&] { move(1, 0.2, 0.95); }); }, {0}},
      {"that move undone", [&] { ASSERT_TRUE(theHold.Restore()); }, {0}},
      {"and redone", [&] { ASSERT_TRUE(theHold.Redo()); }, {0}},
      {"a vertex's own transform moved",
       [&] {
         // The shift is in the surface's parameters: 0.05 in u and -0.1 in v.
         TqGeMatrix3d shift;
         shift.setToTranslation(TqGeVector3d(0.05, -0.1, 0));
         Vertex(curve, 6)->SetTransform(0, MakeAssignPacket(KxTransform::OvrexMat(shift)));
       },
       {0}},
      {"a vertex put on another surface", [&] { Vertex(curve, 3)->SetInputSurface(other); }, {0}},
      {"and moved there", [&] { move(3, 1.2, 14.0); }, {0}},
      {"and put back", [&] { Vertex(curve, 3)->SetInputSurface(moving); }, {0}},
      {"the surface changed", [&] { moving->SetShape(lifted.get()); }, {0}},
      {"a vertex moved after that", [&] { move(2, 0.4, 0.4); }, {0}},
      {"one vertex standing at two places, moved",
       [&] {
         // Position 7 takes over the vertex of position 0, so the move that follows must change
         // both places of the control polygon.
         ASSERT_EQ(curve->FuseCV(curve->EditableCVId(7), curve->EditableCVId(0)), Kx::Success);
         move(0, 0.15, 0.15);
       },
       {0}},
      {"a vertex keyed at time 10",
       [&] {
         // Animate mode is on only for this move, which makes it a key at time 10. The next step
         // needs it off again to move a vertex that stays still.
         SetAnimateMode(true);
         move(5, 0.7, 0.9, 10);
         SetAnimateMode(false);
       },
       {10, 0, 5, 0, 10}},
      {"a still vertex moved beside the keyed one", [&] { move(1, 0.25, 0.3); }, {5, 10, 0}},
  };
  for (const Step& step : steps) {
    step.change();
    // The reference is built on moving even while vertex 3 refers to the other surface, so the
    // curve must use the place that vertex gives just as it is.
    for (int t : step.times) EXPECT_LT(GapToVertices(curve, moving, t), 1e-9) << step.what << " at " << t;
  }
  // The fused vertex drives both of its places.
  EXPECT_EQ(curve->EditableCVId(7), curve->EditableCVId(0));
  // The fused vertex stands first and last, so the two ends of the curve must meet.
  EXPECT_LT(PointAt(curve, 1.0).distanceTo(PointAt(curve, 0.0)), 1e-9);
}
