// Fusing control vertices and points into shared ones and unfusing them: what each holder ends with,
// the shapes (moved, animated, sampled before and after), the fused flag, refusals, undo and redo.
#include <gtest/gtest.h>

#include "editing/EditingTestSupport.h"
#include "host/AnimateMode.h"
#include "params/KxNonDependentCV.h"
#include "params/KxNonDependentCVLite.h"
#include "params/KxPointOffsetPoint.h"
#include "surfaces/KxFitPointSurface.h"

namespace {

using editingtest::EditingFixture;
using editingtest::SameSamples;
using editingtest::Samples;

// Runs fuse and unfuse calls on small hand-built curves and grids, then reads the result back from
// the holders by position, since an operation may put another object in a holder's place. Shape
// comparisons sample the holders beforehand and evaluate them again afterwards. Operations that
// succeed and are to be undone go to UndoRedo together with a check lambda, so the check fetches
// ids afresh instead of trusting those read earlier. Refusals are wrapped in one hold, and both
// the undo depth and the bookkeeping text must come out unchanged.
class KxModelFuseTest : public EditingFixture {
 protected:
  // Animate mode is set through a free function and not on the fixture's model, so it is switched
  // off here lest a later test start with it on.
  ~KxModelFuseTest() override { SetAnimateMode(false); }
  static KxCV* CV(ReferenceTarget* id) { return KxCV::Cast(Object(id)); }
  // A 3 x 3 fit-point surface over the square [0, 4]^2 through the given points where not null, new
  // free points elsewhere (entry i + 3 j is grid place (i, j)).
  KxFitPointSurface* Grid(std::vector<ReferenceTarget*> given) {
    // Shorter lists are padded with null up to nine entries. A list of five therefore places its
    // last entry at index 4, which is the centre (1, 1).
    given.resize(9, nullptr);
    KxObjectIdArray ids;
    // j runs outside and i inside, so that ids are appended in the order i + 3 j, the same index
    // that reads the given list.
    for (int j = 0; j < 3; ++j)
      for (int i = 0; i < 3; ++i) {
        ReferenceTarget* id = given[i + 3 * j];
        // Place (2, 1) gets (4, 2, 0.6) and the centre gets (2, 2, 0.3). Tests that supply their
        // own centre point use that same position to keep the grid regular.
        if (id == nullptr) id = FreePoint({2.0 * i, 2.0 * j, 0.3 * i * j})->ObjectId();
        ids.Set(ids.Count(), id);
      }
    return new KxFitPointSurface(model, 3, 3, ids);
  }
};

// Covers the refusals that depend on the arguments alone: the same id twice, no holder, another
// model, the wrong kind of object, or nothing shared to take apart.
TEST_F(KxModelFuseTest, AnObjectIsNeverFusedWithItselfNorWithoutHolders) {
  KxWholeCVCurve* a = Line({0, 0, 0}, {1, 0, 0});
  KxNonDependentPoint* p = FreePoint({0, 0, 0});
  auto* loose1 = new KxNonDependentCV(model, ZqControlVertex(0, 0, 0, 1));
  auto* loose2 = new KxNonDependentCV(model, ZqControlVertex(1, 0, 0, 1));
  KxModel other;
  auto* foreign = new KxNonDependentCV(&other, ZqControlVertex(0, 0, 0, 1));
  // Taken after the last object is built, so a difference at the end can only come from the
  // refused calls.
  const std::vector<std::string> before = Bookkeeping();
  const int undoDepth = theHold.UndoDepth();
  // All refused calls share one hold. Accepting a hold in which nothing was recorded adds no undo
  // entry, so an equal depth shows that none of them left a record behind.
  theHold.Begin();
  EXPECT_EQ(model->FuseCV(a->EditableCVId(0), a->EditableCVId(0)), Kx::Failure);
  EXPECT_EQ(model->FusePoint(p->ObjectId(), p->ObjectId()), Kx::Failure);
  EXPECT_EQ(model->FuseCV(loose1->ObjectId(), loose2->ObjectId()), Kx::Failure)
      << "two vertices without holders";
  EXPECT_EQ(model->FuseCV(a->EditableCVId(0), loose2->ObjectId()), Kx::Failure) << "nothing holds drop";
  EXPECT_EQ(model->FuseCV(a->EditableCVId(0), foreign->ObjectId()), Kx::Failure) << "another model's vertex";
  EXPECT_EQ(model->FuseCV(a->ObjectId(), a->EditableCVId(1)), Kx::Failure) << "not a vertex";
  EXPECT_EQ(model->FusePoint(p->ObjectId(), a->ObjectId()), Kx::Failure);
  EXPECT_EQ(model->UnFuseCV(a->EditableCVId(0), 0), Kx::Failure) << "not shared";
  EXPECT_EQ(model->UnFusePoint(p->ObjectId(), 0), Kx::Failure) << "not shared";
  theHold.Accept(L"refused");
  EXPECT_EQ(theHold.UndoDepth(), undoDepth) << "nothing recorded";
  EXPECT_EQ(Bookkeeping(), before);
}

// Here the sharing is between two positions of a single curve, not between two owners. The fused
// flag must be set all the same, although the owner count gives no hint of it.
TEST_F(KxModelFuseTest, TwoLightVerticesOfOneCurveShareTheKeptOne) {
  KxWholeCVCurve* a = Curve({{0, 0, 0}, {1, 1, 0}, {2, 0, 0}, {3, 1, 0}}, 2);
  ReferenceTarget* keep = a->EditableCVId(1);
  // Both ids are read before the fuse, because afterwards position 2 answers with keep and the
  // dropped vertex can no longer be reached through the curve.
  ReferenceTarget* drop = a->EditableCVId(2);
  // The check still uses this pointer after the vertex has left the model's list, so it is handed
  // to the holder first.
  holder.Add(drop);
  UndoRedo([&] { ASSERT_EQ(model->FuseCV(keep, drop), Kx::Success); },
           [&] {
             EXPECT_EQ(a->EditableCVId(1), keep);
             EXPECT_EQ(a->EditableCVId(2), keep);
             EXPECT_EQ(CV(keep)->Type(), Kx::KxNonDependentCVLiteType) << "one holder: stays light";
             EXPECT_EQ(CV(keep)->IsFused(), 1);
             EXPECT_FALSE(Listed(drop));
           });
}

// A light vertex cannot serve two curves, so the fuse replaces the kept one too: both curves end
// with a new vertex, and the id passed as keep is no longer listed. Callers have to read the id
// from a curve again.
TEST_F(KxModelFuseTest, ALightKeepBecomesAFreeVertexWithItsAnimationSharedByBothCurves) {
  KxWholeCVCurve* a = Line({0, 0, 0}, {1, 0, 0}, L"A");
  KxWholeCVCurve* b = Line({5, 5, 0}, {6, 5, 0}, L"B");
  ReferenceTarget* lite = a->EditableCVId(1);
  // The light vertex is animated: it moves up by time 10.
  SetAnimateMode(true);
  // With animate mode on, the call keys time 10 and leaves the start at y = 0. In between y is 0.3
  // t, so time 5 gives 1.5.
  CV(lite)->SetCV(10, ZqControlVertex(1, 3, 0, 1));
  SetAnimateMode(false);
  auto* freeDrop = new KxNonDependentCV(model, ZqControlVertex(5, 5, 0, 1));
  ReferenceTarget* oldB = b->EditableCVId(0);
  // The curve's own FuseCV only swaps the id at that position. The vertex it replaced stays in the
  // model without a holder and is deleted separately on the next line, which leaves freeDrop held
  // by b alone.
  ASSERT_EQ(b->FuseCV(oldB, freeDrop->ObjectId()), Kx::Success);
  ASSERT_EQ(model->DeleteObject(oldB, b), Kx::Success);
  holder.Add(lite);
  holder.Add(freeDrop);
  ReferenceTarget* shared = nullptr;
  UndoRedo([&] { ASSERT_EQ(model->FuseCV(lite, freeDrop->ObjectId()), Kx::Success); },
           [&] {
             // Assigned within the check because the shared vertex is created by the fuse and has
             // no id before it.
             shared = a->EditableCVId(1);
             ASSERT_EQ(b->EditableCVId(0), shared);
             KxCV* n = CV(shared);
             ASSERT_NE(n, nullptr);
             EXPECT_EQ(n->Type(), Kx::KxNonDependentCVType);
             EXPECT_EQ(n->OwnerCount(), 2);
             EXPECT_EQ(n->IsFused(), 1);
             EXPECT_FALSE(Listed(lite));
             EXPECT_FALSE(Listed(freeDrop->ObjectId()));
             // The times are not in ascending order, so a shape cached for one time and handed out
             // for another would show up.
             for (int t : {10, 0, 5}) {
               EXPECT_LE(CVAt(shared, t).distanceTo(TqGePoint3d(1, 0.3 * t, 0)), 1e-9) << t;
               TqGePoint3d endA, startB;
               // Parameter 1 is the end of a and parameter 0 the start of b, the two places that
               // the shared vertex controls.
               CurveAt(a, t)->Evaluate(1.0, endA);
               CurveAt(b, t)->Evaluate(0.0, startB);
               EXPECT_LE(endA.distanceTo(startB), 1e-9) << "the ends coincide at " << t;
             }
           });
}

// Unlike a light vertex, a kept vertex that is already free keeps its identity through the fuse.
// The pointer held here therefore stays valid for setting keys later.
TEST_F(KxModelFuseTest, MovingTheKeptEndVertexMovesBothCurveEndsAtEveryTime) {
  KxWholeCVCurve* a = Line({0, 0, 0}, {1, 0, 0}, L"A");
  KxWholeCVCurve* b = Curve({{1, 0, 0}, {2, 2, 0}, {3, 0, 0}}, 2, L"B");
  auto* keep = new KxNonDependentCV(model, ZqControlVertex(1, 0, 0, 1));
  ReferenceTarget* oldA = a->EditableCVId(1);
  // Puts the free vertex at a's end first, so that it has a holder when the model is asked to fuse
  // it with b's start.
  ASSERT_EQ(a->FuseCV(oldA, keep->ObjectId()), Kx::Success);
  ASSERT_EQ(model->DeleteObject(oldA, a), Kx::Success);
  ASSERT_EQ(model->FuseCV(keep->ObjectId(), b->EditableCVId(0)), Kx::Success);
  ASSERT_EQ(b->EditableCVId(0), keep->ObjectId());
  EXPECT_EQ(keep->IsFused(), 1);
  SetAnimateMode(true);
  // Keys at 0 and 20 span the motion. At time 5 the expected place is (1, 1, 0.5), a quarter of
  // the way to (1, 4, 2).
  keep->SetCV(0, ZqControlVertex(1, 0, 0, 1));
  keep->SetCV(20, ZqControlVertex(1, 4, 2, 1));
  SetAnimateMode(false);
  for (int t : {20, 0, 10, 5, 15}) {
    TqGePoint3d endA, startB;
    CurveAt(a, t)->Evaluate(1.0, endA);
    CurveAt(b, t)->Evaluate(0.0, startB);
    const TqGePoint3d expected(1, 4.0 * t / 20, 2.0 * t / 20);
    EXPECT_LE(endA.distanceTo(expected), 1e-9) << t;
    EXPECT_LE(startB.distanceTo(expected), 1e-9) << t;
  }
}

// Unfusing turns the shared, animated vertex into separate vertices that stand still at the place
// it had at the given time.
TEST_F(KxModelFuseTest, UnfusingGivesEachCurveItsOwnVertexWithoutChangingAnyShape) {
  KxWholeCVCurve* a = Line({0, 0, 0}, {1, 0, 0}, L"A");
  KxWholeCVCurve* b = Curve({{1, 0, 0}, {2, 2, 0}, {3, 0, 0}}, 2, L"B");
  ASSERT_EQ(model->FuseCV(a->EditableCVId(1), b->EditableCVId(0)), Kx::Success);
  // Read after the fuse, since both vertices were light and the shared one need not be either of
  // them.
  ReferenceTarget* shared = a->EditableCVId(1);
  SetAnimateMode(true);
  CV(shared)->SetCV(10, ZqControlVertex(1, 2, 0, 1));
  SetAnimateMode(false);
  holder.Add(shared);
  // Filled as a at 0, b at 0, a at 10, b at 10, so entries 2 and 3 are the shapes at time 10 that
  // are compared at the end.
  std::vector<std::vector<TqGePoint3d>> before;
  for (int t : {0, 10}) {
    before.push_back(Samples(CurveAt(a, t)));
    before.push_back(Samples(CurveAt(b, t)));
  }
  // The time passed is 10, where the shared vertex is at (1, 2, 0). The new vertices must show
  // that place at time 0 as well, where the shared one was at (1, 0, 0).
  UndoRedo([&] { ASSERT_EQ(model->UnFuseCV(shared, 10), Kx::Success); },
           [&] {
             EXPECT_FALSE(Listed(shared));
             ReferenceTarget* ownA = a->EditableCVId(1);
             ReferenceTarget* ownB = b->EditableCVId(0);
             ASSERT_NE(ownA, ownB);
             for (ReferenceTarget* own : {ownA, ownB}) {
               EXPECT_EQ(CV(own)->Type(), Kx::KxNonDependentCVLiteType);
               EXPECT_EQ(CV(own)->OwnerCount(), 1);
               EXPECT_LE(CVAt(own, 0).distanceTo(TqGePoint3d(1, 2, 0)), 1e-9)
                   << "its place at the unfuse time";
             }
           });
  // The unfused ends keep the place of time 10 at every time: only the shape at 10 is the old one.
  EXPECT_TRUE(SameSamples(Samples(CurveAt(a, 10)), before[2]));
  EXPECT_TRUE(SameSamples(Samples(CurveAt(b, 10)), before[3]));
}

// Deleting curves takes the owner count from 3 to 2 to 1. The flag has to survive the first step
// and drop at the second, when one holder with one position is left.
TEST_F(KxModelFuseTest, TheFusedFlagGoesWhenTheLastSharingOwnerGoes) {
  KxWholeCVCurve* a = Line({0, 0, 0}, {1, 0, 0}, L"A");
  KxWholeCVCurve* b = Line({1, 0, 0}, {2, 0, 0}, L"B");
  KxWholeCVCurve* c = Line({3, 0, 0}, {4, 0, 0}, L"C");
  ASSERT_EQ(model->FuseCV(a->EditableCVId(1), b->EditableCVId(0)), Kx::Success);
  // Fetched only after the first fuse. From then on the vertex is a free one, so the second fuse
  // keeps this very object and the pointer stays good to the end.
  KxCV* shared = CV(a->EditableCVId(1));
  ASSERT_EQ(model->FuseCV(shared->ObjectId(), c->EditableCVId(0)), Kx::Success);
  EXPECT_EQ(shared->OwnerCount(), 3);
  ASSERT_EQ(model->DeleteObject(c->ObjectId(), nullptr), Kx::Success);
  EXPECT_EQ(shared->IsFused(), 1) << "still shared by A and B";
  ASSERT_EQ(model->DeleteObject(b->ObjectId(), nullptr), Kx::Success);
  EXPECT_EQ(shared->OwnerCount(), 1);
  EXPECT_EQ(shared->IsFused(), 0);
  ExpectOwnershipSound("after the deletions");
}

// The kept point takes over more than the dropped one's place in the curve: it also ends with that
// point's name and persistent id, while its own position in the first curve is untouched.
TEST_F(KxModelFuseTest, FusingFreePointsPutsTheKeptOneInTheDroppedOnesPlace) {
  KxNonDependentPoint* keep = FreePoint({2, 0, 0});
  KxNonDependentPoint* drop = FreePoint({2, 0, 0});
  keep->SetName(L"Keep");
  drop->SetName(L"Drop");
  KxWholeFitPointCurve* first = FitCurveThrough({FreePoint({0, 0, 0})->ObjectId(), keep->ObjectId()});
  KxWholeFitPointCurve* second = FitCurveThrough({drop->ObjectId(), FreePoint({4, 1, 0})->ObjectId()});
  // Noted before the fuse, because the check compares the id after the dropped point has left the
  // model.
  const unsigned long dropId = drop->PersistentId();
  holder.Add(drop);
  UndoRedo([&] { ASSERT_EQ(model->FusePoint(keep->ObjectId(), drop->ObjectId()), Kx::Success); },
           [&] {
             EXPECT_EQ(second->PointId(0), keep->ObjectId());
             EXPECT_EQ(first->PointId(1), keep->ObjectId());
             EXPECT_EQ(keep->OwnerCount(), 2);
             EXPECT_EQ(keep->IsFused(), 1);
             EXPECT_STREQ(keep->Name(), L"Drop");
             EXPECT_EQ(keep->PersistentId(), dropId);
             EXPECT_FALSE(Listed(drop->ObjectId()));
           });
}

// Putting the offset point wherever its base is held would make it its own base, a circular
// dependency, so the model has to refuse.
TEST_F(KxModelFuseTest, APointIsNotFusedIntoOneItDependsOn) {
  KxNonDependentPoint* base = FreePoint({0, 0, 0});
  auto* offset = new KxPointOffsetPoint(model, base, KxOffsetXYZ);
  // Gives base a holder besides the offset point, so the refusal cannot be put down to base being
  // held by nothing else.
  FitCurveThrough({base->ObjectId(), FreePoint({3, 0, 0})->ObjectId()});
  const std::vector<std::string> before = Bookkeeping();
  EXPECT_EQ(model->FusePoint(offset->ObjectId(), base->ObjectId()), Kx::Failure);
  EXPECT_EQ(Bookkeeping(), before);
}

// A point placed by the client is not used up by unfusing. Each curve gets a new point, and the
// original stays in the model with no owner at all.
TEST_F(KxModelFuseTest, UnfusingAClientPointGivesEachCurveItsOwnAndKeepsThePoint) {
  KxNonDependentPoint* client = FreePoint({2, 1, 0});
  KxWholeFitPointCurve* first = FitCurveThrough({FreePoint({0, 0, 0})->ObjectId(), client->ObjectId()});
  KxWholeFitPointCurve* second = FitCurveThrough({client->ObjectId(), FreePoint({4, 0, 0})->ObjectId()});
  const std::vector<TqGePoint3d> shapeFirst = Samples(CurveAt(first)), shapeSecond = Samples(CurveAt(second));
  UndoRedo([&] { ASSERT_EQ(model->UnFusePoint(client->ObjectId(), 0), Kx::Success); },
           [&] {
             EXPECT_TRUE(Listed(client->ObjectId())) << "the client's point stays";
             EXPECT_EQ(client->OwnerCount(), 0);
             // These comparisons together require three different points: the client's, the first
             // curve's and the second curve's.
             EXPECT_NE(first->PointId(1), client->ObjectId());
             EXPECT_NE(second->PointId(0), client->ObjectId());
             EXPECT_NE(first->PointId(1), second->PointId(0));
             EXPECT_TRUE(SameSamples(Samples(CurveAt(first)), shapeFirst));
             EXPECT_TRUE(SameSamples(Samples(CurveAt(second)), shapeSecond));
           });
}

// The refusal must come before any holder is changed. The proper holder, which could be unfused,
// must therefore stay as it was when another owner cannot be.
TEST_F(KxModelFuseTest, UnfusingRefusesHoldersWithoutAnUnfuseStepBeforeChangingAnything) {
  KxNonDependentPoint* client = FreePoint({2, 1, 0});
  FitCurveThrough({FreePoint({0, 0, 0})->ObjectId(), client->ObjectId()});
  KxWholeCVCurve* stranger = Line({0, 5, 0}, {1, 5, 0});
  // Owners of kinds that keep no points or vertices of their own (as a damaged file may leave them).
  client->AddOwner(stranger->ObjectId());
  KxWholeCVCurve* a = Line({0, 0, 0}, {1, 0, 0});
  KxWholeCVCurve* b = Line({1, 0, 0}, {2, 0, 0});
  ASSERT_EQ(model->FuseCV(a->EditableCVId(1), b->EditableCVId(0)), Kx::Success);
  KxCV* shared = CV(a->EditableCVId(1));
  shared->AddOwner(client->ObjectId());
  const std::vector<std::string> before = Bookkeeping();
  const int depth = theHold.UndoDepth();
  theHold.Begin();
  // The query answers 1 although the operation then fails, so a positive answer does not promise
  // success and callers still have to check the result.
  EXPECT_EQ(model->IsUnFusablePoint(client->ObjectId(), 0), 1);
  EXPECT_EQ(model->UnFusePoint(client->ObjectId(), 0), Kx::Failure);
  EXPECT_EQ(model->IsUnFusableCV(shared->ObjectId(), 0), 1);
  EXPECT_EQ(model->UnFuseCV(shared->ObjectId(), 0), Kx::Failure);
  EXPECT_EQ(model->FuseCV(a->EditableCVId(0), shared->ObjectId()), Kx::Failure)
      << "a holder without a fuse step";
  theHold.Accept(L"refused");
  EXPECT_EQ(theHold.UndoDepth(), depth);
  EXPECT_EQ(Bookkeeping(), before);
  // The invented owners are taken off again, so that the fixture ends with only the links its
  // holders really have.
  client->RemoveOwner(stranger->ObjectId());
  shared->RemoveOwner(client->ObjectId());
}

// Runs the same unfuse twice. The old point disappears when the surface had marked it as
// auto-created, and stays without owners when the client placed it; the new points and the shapes
// are the same either way.
TEST_F(KxModelFuseTest, UnfusingAPointOfAFitPointSurfaceAndACurveGivesEachItsOwn) {
  for (const int clientKeeps : {0, 1}) {
    SCOPED_TRACE(clientKeeps ? "placed by the client" : "auto-created by the surface");
    KxNonDependentPoint* shared = FreePoint({2, 2, 0.3});
    KxFitPointSurface* surface = Grid({nullptr, nullptr, nullptr, nullptr, shared->ObjectId()});
    // Has to follow the building of the grid, because the surface marks the points it is given as
    // auto-created.
    if (clientKeeps) shared->SetAutoCreated(0);
    KxWholeFitPointCurve* curve = FitCurveThrough({FreePoint({0, 5, 0})->ObjectId(), shared->ObjectId()});
    ASSERT_EQ(shared->OwnerCount(), 2);
    const std::vector<TqGePoint3d> surfaceShape = Samples(SurfaceAt(surface)),
                                   curveShape = Samples(CurveAt(curve));
    holder.Add(shared);
    UndoRedo([&] { ASSERT_EQ(model->UnFusePoint(shared->ObjectId(), 0), Kx::Success); },
             [&] {
               // The surface's new point is again auto-created and has the surface as its one
               // owner, whatever the flag on the old point was.
               ReferenceTarget* own = surface->PointIdAt(1, 1);
               EXPECT_NE(own, shared->ObjectId());
               EXPECT_NE(curve->PointId(1), shared->ObjectId());
               EXPECT_NE(curve->PointId(1), own);
               ASSERT_NE(Object(own), nullptr);
               EXPECT_EQ(Object(own)->OwnerCount(), 1);
               EXPECT_EQ(Object(own)->AutoCreated(), 1);
               EXPECT_EQ(Listed(shared->ObjectId()), clientKeeps == 1);
               if (clientKeeps) {
                 EXPECT_EQ(shared->OwnerCount(), 0) << "neither holder keeps it";
               }
               EXPECT_TRUE(SameSamples(Samples(SurfaceAt(surface)), surfaceShape));
               EXPECT_TRUE(SameSamples(Samples(CurveAt(curve)), curveShape));
             });
  }
}

// Owners and uses are counted separately: a surface holding a point at two places is one owner
// with two uses. That alone makes the point unfusable.
TEST_F(KxModelFuseTest, APointASurfaceHoldsTwiceIsUnfusedIntoOnePerPlace) {
  KxNonDependentPoint* twice = FreePoint({2, 2, 0.3});
  // The same point at (1, 1) and at (2, 2), as a fuse within the grid leaves it.
  KxFitPointSurface* loop = Grid(
      {nullptr, nullptr, nullptr, nullptr, twice->ObjectId(), nullptr, nullptr, nullptr, twice->ObjectId()});
  ASSERT_EQ(loop->PointUseCount(twice->ObjectId()), 2);
  ASSERT_EQ(twice->OwnerCount(), 1);
  EXPECT_EQ(model->IsUnFusablePoint(twice->ObjectId(), 0), 1);
  holder.Add(twice);
  UndoRedo([&] { ASSERT_EQ(model->UnFusePoint(twice->ObjectId(), 0), Kx::Success); },
           [&] {
             EXPECT_FALSE(Listed(twice->ObjectId()));
             EXPECT_NE(loop->PointIdAt(1, 1), loop->PointIdAt(2, 2));
             // The new point must lie where the shared one was, not at (4, 4, 1.2), the regular
             // position for grid place (2, 2).
             EXPECT_LT(PointAt(KxPoint::Cast(Object(loop->PointIdAt(2, 2)))).distanceTo({2, 2, 0.3}), 1e-12);
             // Each point now has one owner and one use and is auto-created, so there is nothing
             // further to unfuse.
             EXPECT_EQ(model->IsUnFusablePoint(loop->PointIdAt(1, 1), 0), 0);
           });
}

// The other direction from unfusing a surface and a curve: here the curve's point is kept and
// replaces one that the surface made for itself.
TEST_F(KxModelFuseTest, FusingACurvePointIntoAFitPointSurfacePutsItInTheGrid) {
  KxFitPointSurface* surface = Grid({});
  ReferenceTarget* drop = surface->PointIdAt(2, 1);
  // Copies the position of the dropped point, (4, 2, 0.6), so the surface must keep its shape when
  // the points are exchanged.
  KxNonDependentPoint* keep = FreePoint(PointAt(KxPoint::Cast(Object(drop))));
  KxWholeFitPointCurve* curve = FitCurveThrough({FreePoint({9, 9, 0})->ObjectId(), keep->ObjectId()});
  const std::vector<TqGePoint3d> shape = Samples(SurfaceAt(surface));
  holder.Add(drop);
  UndoRedo([&] { ASSERT_EQ(model->FusePoint(keep->ObjectId(), drop), Kx::Success); },
           [&] {
             EXPECT_EQ(surface->PointIdAt(2, 1), keep->ObjectId());
             EXPECT_EQ(curve->PointId(1), keep->ObjectId());
             EXPECT_EQ(keep->OwnerCount(), 2);
             EXPECT_EQ(keep->IsFused(), 1);
             EXPECT_FALSE(Listed(drop));
             EXPECT_TRUE(SameSamples(Samples(SurfaceAt(surface)), shape));
             EXPECT_EQ(model->IsUnFusablePoint(keep->ObjectId(), 0), 1);
           });
}

}  // namespace
