// Free control vertices: placement through their own transform, keyed moves read between keys,
// controllers that are never replaced, fused vertices shared by two owners, undo and redo of moves,
// keys, fuses and deletions, re-parenting, unit rescaling and the upgrade of a light vertex.
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "CVTestSupport.h"
#include "core/KxCommonChunks.h"
#include "core/KxValueIo.h"
#include "params/KxNonDependentCVLite.h"
#include "params/KxTransform.h"

namespace {

using cvtest::NearCV;
using cvtest::Translation;

// Tests here work at two levels: StoredCV gives the position in the vertex's own frame, while At
// and SetCV work on the placed result, after the vertex's transform. Most expected numbers come
// from converting between the two.
class KxNonDependentCVTest : public cvtest::CVFixture {
 protected:
  // Places the vertex through its own transform and leaves its stored position alone. A vertex
  // stored at (1, 1, 1) and moved by (0, 0, 10) therefore reads back as (1, 1, 11).
  static void MoveTransform(KxNonDependentCV* cv, int t, const TqGeMatrix3d& m) {
    cv->SetTransform(t, MakeAssignPacket(KxTransform::OvrexMat(m)));
  }
};

// A weight of 0 is raised to the minimum when stored, whereas a NaN weight makes SetCV fail and
// change nothing. The refused call also carried x = 0, so x still being 1 shows that no part of it
// was stored.
TEST_F(KxNonDependentCVTest, StoresLocallyAndEvaluatesInTheWorld) {
  auto* cv = new KxNonDependentCV(m_model, ZqControlVertex(1, 2, 3, 0));
  EXPECT_TRUE(NearCV(At(cv, 0), ZqControlVertex(1, 2, 3, kKxMinCVWeight)));
  EXPECT_EQ(cv->StoredCV().w, kKxMinCVWeight);
  // A NaN weight is refused with the rest of the vertex (it would save a file that never loads).
  EXPECT_EQ(cv->SetCV(0, ZqControlVertex(0, 0, 0, NAN)), Kx::Failure);
  EXPECT_EQ(cv->StoredCV().w, kKxMinCVWeight);
  EXPECT_EQ(cv->StoredCV().x, 1.0);

  MoveTransform(cv, 0, Translation(10, 0, 0));
  // SetCV takes the placed position and takes the transform back out before storing: 11 less the
  // translation of 10 leaves 1. Evaluation adds the 10 again, so the caller reads back what it
  // set.
  cv->SetCV(0, ZqControlVertex(11, 0, 0, 1));
  EXPECT_EQ(cv->StoredCV().x, 1.0);
  EXPECT_TRUE(NearCV(At(cv, 0), ZqControlVertex(11, 0, 0, 1)));
  ASSERT_NE(cv->Transform(), nullptr);
  EXPECT_EQ(cv->Transform()->Name(), std::wstring(L"Transform"));
}

TEST_F(KxNonDependentCVTest, KeyedMovesReadBackBetweenKeys) {
  auto* cv = new KxNonDependentCV(m_model, ZqControlVertex(0, 0, 0, 1));
  SetAnimateMode(true);
  // The first keyed edit creates both controllers and seeds them at time 0 with the value held so
  // far, here (0, 0, 0) and weight 1. Without that seed the vertex would have nothing to
  // interpolate from before time 10.
  cv->SetCV(10, ZqControlVertex(10, 0, 0, 1));
  Control* point = cv->PointController();
  ASSERT_NE(point, nullptr);
  ASSERT_NE(cv->WeightController(), nullptr);
  cv->SetCV(20, ZqControlVertex(10, 20, 0, 3));
  // The weight passed is 3, which the weight curve already holds from time 20 on, so this edit
  // keys only the position.
  cv->SetCV(40, ZqControlVertex(0, 0, 40, 3));
  SetAnimateMode(false);
  // Later keyed edits add keys to the existing controller. A pointer taken after the first edit
  // stays the current one.
  EXPECT_EQ(cv->PointController(), point);

  struct Case {
    int t;
    ZqControlVertex expected;
  };
  // Position and weight interpolate over different keys. At 5 the position is halfway from the
  // seed to the key at 10, giving x = 5, but the weight is a quarter of the way from 1 at 0 to 3
  // at 20, giving 1.5. At 10 the weight reads 2, although the edit there passed 1, because that
  // edit set no weight key. Past the last key, at 55, the values of 40 hold.
  const Case cases[] = {
      {0, {0, 0, 0, 1}},    {5, {5, 0, 0, 1.5}}, {10, {10, 0, 0, 2}}, {15, {10, 10, 0, 2.5}},
      {30, {5, 10, 20, 3}}, {40, {0, 0, 40, 3}}, {55, {0, 0, 40, 3}},
  };
  for (const Case& c : cases) EXPECT_TRUE(NearCV(At(cv, c.t), c.expected)) << "t = " << c.t;

  // The weight is keyed at 0 (the seed) and 20 only: a keyed edit of the position alone sets no
  // weight key.
  EXPECT_EQ(cv->IsWeightKeyAtTime(10), 0);
  EXPECT_EQ(cv->IsWeightKeyAtTime(20), 1);
  // Naming the base class bypasses virtual dispatch, so the base version is held to the same
  // answer.
  EXPECT_EQ(cv->KxCV::IsWeightKeyAtTime(20), 1);
  // Between keys the validity is the instant asked.
  Interval valid = InfiniteTimeInterval;
  // The interval starts infinite, so any narrowing seen afterwards was done by GetCV.
  cv->GetCV(15, valid);
  EXPECT_TRUE(valid.InInterval(15));
  EXPECT_FALSE(valid.InInterval(10));
}

TEST_F(KxNonDependentCVTest, CreateControllersKeepsExistingAnimation) {
  auto* cv = new KxNonDependentCV(m_model, ZqControlVertex(1, 1, 1, 1));
  ASSERT_EQ(cv->CreateControllers(), Kx::Success);
  Control* point = cv->PointController();
  Control* weight = cv->WeightController();
  ASSERT_NE(point, nullptr);
  ASSERT_NE(weight, nullptr);
  // Index 0 fits because this is the only vertex the test creates. With more than one, the index
  // has to be looked up in ControlledCVs, as the light-vertex copy test does.
  EXPECT_EQ(Master(m_model)->SubControllerAt(0), point);
  SetAnimateMode(true);
  cv->SetCV(10, ZqControlVertex(5, 5, 5, 1));
  SetAnimateMode(false);
  // A second call must succeed without replacing anything. Fresh controllers would drop the key at
  // 10, so the pointers and the value at 10 are both checked.
  ASSERT_EQ(cv->CreateControllers(), Kx::Success);
  EXPECT_EQ(cv->PointController(), point);
  EXPECT_EQ(cv->WeightController(), weight);
  EXPECT_TRUE(NearCV(At(cv, 10), ZqControlVertex(5, 5, 5, 1)));
}

TEST_F(KxNonDependentCVTest, RemoveAnimationFixesThePositionAndStaysServed) {
  auto* cv = new KxNonDependentCV(m_model, ZqControlVertex(0, 0, 0, 1));
  SetAnimateMode(true);
  cv->SetCV(10, ZqControlVertex(10, 0, 0, 1));
  SetAnimateMode(false);
  // The vertex is frozen at its value for the time given: halfway between x = 0 at time 0 and x =
  // 10 at time 10 is 5. Reading at 100 tells the two states apart, since the keyed curve would
  // still give 10 there.
  ASSERT_EQ(cv->RemoveAnimation(5), Kx::Success);
  EXPECT_EQ(cv->PointController(), nullptr);
  EXPECT_EQ(cv->WeightController(), nullptr);
  EXPECT_TRUE(NearCV(At(cv, 100), ZqControlVertex(5, 0, 0, 1)));
  EXPECT_TRUE(m_model->MasterControl()->ControlledCVs().Contains(cv->ObjectId()));
  // With no controllers left, a repeated call is still a success, so callers need not check for
  // animation first.
  EXPECT_EQ(cv->RemoveAnimation(5), Kx::Success);
}

TEST_F(KxNonDependentCVTest, FusedVertexMovesBothOwners) {
  auto* a0 = new KxNonDependentCV(m_model, ZqControlVertex(0, 0, 0, 1));
  auto* shared = new KxNonDependentCV(m_model, ZqControlVertex(1, 0, 0, 1));
  auto* b0 = new KxNonDependentCV(m_model, ZqControlVertex(2, 0, 0, 1));
  cvtest::TestOwner* a = MakeCurve(L"A", {a0, shared});
  cvtest::TestOwner* b = MakeCurve(L"B", {shared, b0});
  shared->SetFused(1);
  EXPECT_EQ(shared->IsFused(), 1);
  EXPECT_EQ(shared->OwnerCount(), 2);
  a->Rebuilt();
  b->Rebuilt();
  // The counts are taken after both owners are marked rebuilt, so an increase can only come from
  // the move below. The checks ask for more than before, not exactly one more, which leaves room
  // for several notifications per move.
  const int before[] = {a->Invalidations(), b->Invalidations()};

  shared->SetCV(0, ZqControlVertex(7, 7, 7, 1));
  EXPECT_GT(a->Invalidations(), before[0]);
  EXPECT_GT(b->Invalidations(), before[1]);
  // Each owner reads the vertex from its own grid and finds the same new place.
  for (cvtest::TestOwner* owner : {a, b}) {
    // The shared vertex is listed second in A and first in B, so its grid position has to be asked
    // for per owner. Owner indices follow the order in which the curves were made: A is 0 and B is
    // 1.
    int u = -1, v = -1;
    const int index = owner == a ? 0 : 1;
    ASSERT_EQ(shared->GetPosition(index, u, v), Kx::Success);
    ReferenceTarget* id = nullptr;
    owner->Grid().Get(u, 0, id);
    EXPECT_TRUE(NearCV(At(KxCV::Cast(m_model->GetObject(id)), 0), ZqControlVertex(7, 7, 7, 1)));
  }

  // Left with one owner that uses it once, the vertex is no longer fused; used twice, it stays so.
  shared->RemoveOwner(b->ObjectId());
  EXPECT_EQ(shared->IsFused(), 0);
  // A second grid slot in A now names the same vertex. SetFused is not called again, yet the flag
  // cleared above is set once B has been added and removed, because A alone still uses the vertex
  // twice.
  a->Grid().SetSize(3, 1);
  a->Grid().Set(2, 0, shared->ObjectId());
  shared->AddOwner(b->ObjectId());
  shared->RemoveOwner(b->ObjectId());
  EXPECT_EQ(shared->IsFused(), 1);
}

// Four separate undo steps are recorded: a move, a first keyed edit, a fuse and a deletion.
// Restore takes them back last first and Redo replays them in the original order, so the checks
// depend on this sequence.
TEST_F(KxNonDependentCVTest, UndoAndRedoOfMovesKeysFusesAndDeletions) {
  auto* cv = new KxNonDependentCV(m_model, ZqControlVertex(1, 0, 0, 1));
  auto* other = new KxNonDependentCV(m_model, ZqControlVertex(5, 0, 0, 1));
  cvtest::TestOwner* a = MakeCurve(L"A", {cv});
  auto* b = new cvtest::TestOwner(m_model, L"B", Kx::KxWholeCVCurveType, 1, 1);
  // B's grid is filled outside any undo step, so undoing the fuse takes back only the added owner
  // and the flag.
  b->Grid().Set(0, 0, cv->ObjectId());

  Undoable([&] { cv->SetCV(0, ZqControlVertex(2, 0, 0, 1)); });
  Undoable([&] {
    SetAnimateMode(true);
    cv->SetCV(10, ZqControlVertex(3, 0, 0, 2));
    SetAnimateMode(false);
  });
  Undoable([&] {
    cv->AddOwner(b->ObjectId());
    cv->SetFused(1);
  });
  Undoable([&] { m_model->DeleteObject(other, nullptr); });
  // The deleted object can still be read here, because the undo step must be able to bring back
  // this same object. The id is kept to check that Restore returns it under the same number and
  // that Redo removes it again.
  const unsigned long otherPid = other->PersistentId();

  ASSERT_TRUE(theHold.Restore());  // the deletion
  EXPECT_EQ(m_model->GetObject(otherPid), other);
  EXPECT_TRUE(m_model->MasterControl()->ControlledCVs().Contains(other->ObjectId()));
  EXPECT_TRUE(NearCV(At(other, 0), ZqControlVertex(5, 0, 0, 1)));

  ASSERT_TRUE(theHold.Restore());  // the fuse
  EXPECT_EQ(cv->IsFused(), 0);
  EXPECT_EQ(cv->OwnerCount(), 1);
  EXPECT_EQ(cv->OwnerId(0), a->ObjectId());

  ASSERT_TRUE(theHold.Restore());  // the first keyed edit
  // Undoing the first keyed edit removes the controllers themselves, not just the key, so time 10
  // falls back to the fixed x = 2 left by the move.
  EXPECT_EQ(cv->PointController(), nullptr);
  EXPECT_TRUE(NearCV(At(cv, 10), ZqControlVertex(2, 0, 0, 1)));

  ASSERT_TRUE(theHold.Restore());  // the move
  EXPECT_TRUE(NearCV(At(cv, 0), ZqControlVertex(1, 0, 0, 1)));

  ASSERT_TRUE(theHold.Redo());
  EXPECT_TRUE(NearCV(At(cv, 0), ZqControlVertex(2, 0, 0, 1)));
  ASSERT_TRUE(theHold.Redo());
  ASSERT_NE(cv->PointController(), nullptr);
  EXPECT_TRUE(NearCV(At(cv, 10), ZqControlVertex(3, 0, 0, 2)));
  // Redo brings back the seed at time 0 as well as the key at 10. Halfway between x = 2 with
  // weight 1 and x = 3 with weight 2 is 2.5 with weight 1.5.
  EXPECT_TRUE(NearCV(At(cv, 5), ZqControlVertex(2.5, 0, 0, 1.5)));
  ASSERT_TRUE(theHold.Redo());
  EXPECT_EQ(cv->IsFused(), 1);
  EXPECT_EQ(cv->OwnerCount(), 2);
  ASSERT_TRUE(theHold.Redo());
  EXPECT_EQ(m_model->GetObject(otherPid), nullptr);
  EXPECT_FALSE(m_model->MasterControl()->ControlledCVs().Contains(other->ObjectId()));
}

TEST_F(KxNonDependentCVTest, RebaseParentFrameKeepsTheWorldPlace) {
  const TqGeMatrix3d oldParent = Translation(5, 0, 0);
  const TqGeMatrix3d newParent = Translation(2, 1, 0);
  // With a transform the transform re-expresses the placement under the new parent.
  auto* cv = new KxNonDependentCV(m_model, ZqControlVertex(1, 0, 0, 1));
  MoveTransform(cv, 0, Translation(0, 3, 0));
  // The vertex reads (1, 3, 0) under the old parent, which puts it at (6, 3, 0) in the world. To
  // stay there under the new parent it must read (4, 2, 0).
  const ZqControlVertex local = At(cv, 0);
  cv->RebaseParentFrame(oldParent, newParent);
  ZqControlVertex moved = At(cv, 0);
  TqGePoint3d world(moved.x, moved.y, moved.z);
  world.transformBy(newParent);
  TqGePoint3d expected(local.x, local.y, local.z);
  expected.transformBy(oldParent);
  EXPECT_TRUE(NearCV(ZqControlVertex(world), ZqControlVertex(expected)));

  // Without one, the position itself (or the point controller's keys) is re-expressed the same way.
  auto* bare = Held(new KxNonDependentCV());
  bare->SetCV(0, ZqControlVertex(1, 0, 0, 1));
  bare->RebaseParentFrame(oldParent, newParent);
  EXPECT_TRUE(NearCV(At(bare, 0), ZqControlVertex(4, -1, 0, 1)));
  bare->CreateControllers();
  bare->RebaseParentFrame(oldParent, newParent);
  EXPECT_TRUE(NearCV(At(bare, 0), ZqControlVertex(7, -2, 0, 1)));
}

TEST_F(KxNonDependentCVTest, WorldUnitRescaleScalesThePlaceOnce) {
  auto* cv = new KxNonDependentCV(m_model, ZqControlVertex(0, 0, 0, 1));
  MoveTransform(cv, 0, Translation(10, 0, 0));
  // The stored position is (1, 2, 0) once the translation of 10 is taken out, and doubling it
  // gives (2, 4, 0). The weight is a ratio, not a length, and stays 0.5.
  cv->SetCV(0, ZqControlVertex(11, 2, 0, 0.5));
  const TqGeMatrix3d transformBefore = cv->Transform()->StoredMatrix();
  cv->RescaleWorldUnits(2);
  // The vertex scales its own position only; its transform is the model's to rescale.
  EXPECT_TRUE(NearCV(cv->StoredCV(), ZqControlVertex(2, 4, 0, 0.5)));
  EXPECT_TRUE(cv->Transform()->StoredMatrix().isEqualTo(transformBefore, 0.0));

  auto* keyed = new KxNonDependentCV(m_model, ZqControlVertex(1, 1, 1, 1));
  MoveTransform(keyed, 0, Translation(0, 0, 10));
  keyed->CreateControllers();
  // Rescaling through the model must reach the point controller and the transform once each: z is
  // 1 times 3 plus 10 times 3, or 33. Scaling the keys twice would give 39, and scaling the
  // transform twice would give 93.
  m_model->RescaleWorldUnits(3);
  EXPECT_TRUE(NearCV(At(keyed, 0), ZqControlVertex(3, 3, 33, 1)));
}

TEST_F(KxNonDependentCVTest, CopyFromLiteAnswersTheSamePlaceWithClonedControllers) {
  auto* placement = new KxTransform(m_model, L"Transform", MakeIdentityPacket());
  placement->SetTransform(0, MakeAssignPacket(KxTransform::OvrexMat(Translation(10, 0, 0))));
  auto* owner = new cvtest::TestOwner(m_model, L"Curve1", Kx::KxWholeCVCurveType, 1, 1);
  // The light vertex is placed by its owner's frame and the free one by a transform, so the
  // owner's placement and its transform object must both carry the same 10 for the two to agree.
  owner->SetPlacement(Translation(10, 0, 0));
  owner->SetTransformId(placement->ObjectId());
  auto* lite = new KxNonDependentCVLite(m_model, owner, ZqControlVertex(11, 0, 0, 1));
  owner->Grid().Set(0, 0, lite->ObjectId());
  SetAnimateMode(true);
  lite->SetCV(10, ZqControlVertex(13, 0, 0, 2));
  SetAnimateMode(false);

  auto* free = new KxNonDependentCV(m_model, ZqControlVertex(0, 0, 0, 1));
  free->CopyFromLite(*lite);
  ASSERT_NE(free->PointController(), nullptr);
  // The copy gets its own controllers, so keying one vertex later cannot move the other. The
  // master control must then serve the clone at the free vertex's index, which is checked last.
  EXPECT_NE(free->PointController(), lite->PointController());
  EXPECT_NE(free->WeightController(), lite->WeightController());
  EXPECT_EQ(free->OwnerId(0), owner->ObjectId());
  for (int t : {0, 5, 10}) EXPECT_TRUE(NearCV(At(free, t), At(lite, t))) << t;
  const int index = m_model->MasterControl()->ControlledCVs().Lookup(free->ObjectId());
  EXPECT_EQ(Master(m_model)->SubControllerAt(index), free->PointController());
}

TEST_F(KxNonDependentCVTest, SaveAndLoadKeepPositionOwnersTransformAndKeys) {
  auto* cv = new KxNonDependentCV(m_model, ZqControlVertex(1, 2, 3, 0.5));
  MoveTransform(cv, 0, Translation(0, 10, 0));
  SetAnimateMode(true);
  cv->SetCV(10, ZqControlVertex(4, 15, 6, 2));
  SetAnimateMode(false);
  MakeCurve(L"Curve1", {cv});
  // The curve uses the vertex only once, so a flag worked out from usage would be 0. Reading back
  // 1 shows that the saved flag itself is restored.
  cv->SetFused(1);
  KxModel* loaded = SavedAndLoaded();
  ASSERT_NE(loaded, nullptr);
  auto cvs = ObjectsOf<KxNonDependentCV>(loaded);
  ASSERT_EQ(cvs.size(), 1u);
  KxNonDependentCV* back = cvs[0];
  EXPECT_EQ(back->IsFused(), 1);
  ASSERT_EQ(back->OwnerCount(), 1);
  EXPECT_EQ(back->CVName(), WStr(L"Curve1(1)"));
  ASSERT_NE(back->Transform(), nullptr);
  // Time 5 tests the keys as well as the end values: y is halfway between 12 and 15, or 13.5, and
  // the weight halfway between 0.5 and 2, or 1.25.
  for (int t : {0, 5, 10}) EXPECT_TRUE(NearCV(At(back, t), At(cv, t))) << t;
}

TEST_F(KxNonDependentCVTest, DamagedValueChunksFailTheLoad) {
  struct Case {
    const char* name;
    bool withOuter;
    bool withValue;
    int valueBytes;
  };
  // The damage moves inward case by case: the outer chunk is absent, then present but empty, then
  // holds a value chunk of 24 bytes. That is three doubles, one short of the x, y, z and weight a
  // vertex needs.
  const Case cases[] = {
      {"no 7700", false, false, 0},
      {"no 7800", true, false, 0},
      {"short 7800", true, true, 24},
  };
  for (const Case& c : cases) {
    ChunkWriter w;
    w.StartChunk(kKxObjectChunk);
    for (int v : {1, 1, 1, -1, 7}) w.WriteInt32(v);
    w.FinishChunk();
    w.StartChunk(kKxBranchChunk);
    w.FinishChunk();
    KxWriteInt32Chunk(&w, kKxCVFusedChunk, 0);
    if (c.withOuter) {
      w.StartChunk(kKxFreeCVChunk);
      if (c.withValue) {
        w.StartChunk(kKxFreeCVValueChunk);
        for (int k = 0; k < c.valueBytes / 8; ++k) w.WriteDouble(1.0);
        w.FinishChunk();
      }
      w.FinishChunk();
    }
    const std::vector<uint8_t> bytes = w.TakeBytes();
    ChunkReader r(bytes);
    KxNonDependentCV* cv = Held(new KxNonDependentCV());
    EXPECT_NE(cv->Load(&r), IOResultOk) << c.name;
  }
}

TEST_F(KxNonDependentCVTest, ValuesNoSetterStoresFailTheLoadOfEitherKind) {
  // A vertex whose file holds such a value would evaluate to NaN, or save a file that never loads.
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* name;
    ZqControlVertex value;
    bool loads;
  };
  // Coordinates must fit in a float even though the file stores doubles, so 3e38 loads and the
  // finite 1e300 does not. Weights of 1e10 load and 1e11 do not. The two accepted rows also show
  // that the surrounding chunks are well formed, so the other rows fail because of their values
  // alone.
  const Case cases[] = {
      {"sound", {1, -2, 3, 0.5}, true},
      {"float-sized coordinates", {3e38, -3e38, 0, 1e10}, true},
      {"NaN x", {nan, 0, 0, 1}, false},
      {"infinite y", {0, inf, 0, 1}, false},
      {"z beyond what animation keeps", {0, 0, 1e300, 1}, false},
      {"NaN weight", {0, 0, 0, nan}, false},
      {"infinite weight", {0, 0, 0, inf}, false},
      {"negative infinite weight", {0, 0, 0, -inf}, false},
      {"weight beyond the kernel's", {0, 0, 0, 1e11}, false},
  };
  for (const Case& c : cases) {
    for (bool lite : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (lite ? ", light vertex" : ", free vertex"));
      ChunkWriter w;
      w.StartChunk(kKxObjectChunk);
      for (int v : {1, 1, 1, -1, 7}) w.WriteInt32(v);
      w.FinishChunk();
      w.StartChunk(kKxBranchChunk);
      w.FinishChunk();
      KxWriteInt32Chunk(&w, kKxCVFusedChunk, 0);
      // The two kinds lay out the same four doubles differently: the light vertex writes them
      // straight into its chunk after one integer, while the free vertex wraps them in a nested
      // value chunk that must be closed before the outer one.
      w.StartChunk(lite ? kKxLiteCVChunk : kKxFreeCVChunk);
      if (lite) w.WriteInt32(-1);
      if (!lite) w.StartChunk(kKxFreeCVValueChunk);
      for (double d : {c.value.x, c.value.y, c.value.z, c.value.w}) w.WriteDouble(d);
      if (!lite) w.FinishChunk();
      w.FinishChunk();
      const std::vector<uint8_t> bytes = w.TakeBytes();
      ChunkReader r(bytes);
      // Both branches are cast to the base pointer because the conditional operator finds no
      // common type for pointers to two sibling classes.
      KxCV* cv = lite ? static_cast<KxCV*>(Held(new KxNonDependentCVLite()))
                      : static_cast<KxCV*>(Held(new KxNonDependentCV()));
      EXPECT_EQ(cv->Load(&r) == IOResultOk, c.loads);
    }
  }
}

}  // namespace
