// The point base and free points: the cached position and error point, grid queries and the fused
// flag, making dependent points free (and keeping those that cannot be built), free points placed
// through their transform, keyed, re-parented, rescaled and relaying their message, with undo and redo,
// scene round trips, the older layout and damaged chunks.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "PointTestSupport.h"
#include "core/KxValueIo.h"
#include "host/AnimateMode.h"
#include "host/SceneFile.h"
#include "params/KxPointOffsetPoint.h"
#include "params/KxTransform.h"

namespace {

using cvtest::Translation;
using pointtest::NearPoint;
using pointtest::TestPoint;
using pointtest::TestPointOwner;

class KxPointTest : public pointtest::PointFixture {
 protected:
  static void MoveTransform(KxNonDependentPoint* p, int t, const TqGeMatrix3d& m) {
    p->SetTransform(t, MakeAssignPacket(KxTransform::OvrexMat(m)));
  }
};

// --- Point base ----------------------------------------------------------------------------------------

TEST_F(KxPointTest, PositionIsCachedOverItsValidityAndAFailedBuildIsCachedToo) {
  auto* point = new TestPoint(m_model, 2.0);
  EXPECT_TRUE(NearPoint(At(point, 0), TqGePoint3d(2, 0, 0)));
  EXPECT_TRUE(NearPoint(At(point, 50), TqGePoint3d(2, 0, 0)));
  EXPECT_EQ(point->Builds(), 1);

  point->X()->SetReal(0, -1.0);
  Interval valid(0, 100);
  EXPECT_EQ(point->GetPoint(0, valid), nullptr);
  // An input that does not change: the failure holds at every time.
  EXPECT_TRUE(paramstest::SameInterval(valid, Interval(0, 100)));
  EXPECT_EQ(At(point, 10), nullptr);
  EXPECT_EQ(point->Builds(), 2);

  point->X()->SetReal(0, 3.0);
  EXPECT_TRUE(NearPoint(At(point, 0), TqGePoint3d(3, 0, 0)));
  EXPECT_EQ(point->Builds(), 3);

  // Keyed from -1 at 0 to 5 at 10: the failure at 0 holds, and narrows the caller, only while the
  // input does not change, so the point is there at 10 whichever time is asked first.
  point->X()->SetReal(0, -1.0);
  SetAnimateMode(true);
  point->X()->SetReal(10, 5.0);
  SetAnimateMode(false);
  Interval narrowed(-100, 100);
  EXPECT_EQ(point->GetPoint(0, narrowed), nullptr);
  EXPECT_TRUE(narrowed.InInterval(0));
  EXPECT_FALSE(narrowed.InInterval(10));
  EXPECT_TRUE(NearPoint(At(point, 10), TqGePoint3d(5, 0, 0)));
  EXPECT_EQ(At(point, 0), nullptr);
}

TEST_F(KxPointTest, ErrorPointNeverMakesTheCachedPointStale) {
  auto* point = new TestPoint(m_model, -1.0);
  // Asked before any build, the error point (whose own validity is the instant 0) must not leave the
  // point looking valid with nothing cached.
  EXPECT_TRUE(NearPoint(point->GetErrorPoint(5), TqGePoint3d(-1, -1, -1)));
  point->X()->SetReal(0, 4.0);
  EXPECT_TRUE(NearPoint(At(point, 5), TqGePoint3d(4, 0, 0)));
  // Outside the validity interval the error point request drops the cached point: the next request
  // builds again.
  const int builds = point->Builds();
  point->Invalidate(0);
  point->GetErrorPoint(5);
  EXPECT_TRUE(NearPoint(At(point, 5), TqGePoint3d(4, 0, 0)));
  EXPECT_EQ(point->Builds(), builds + 1);
  auto* free = new KxNonDependentPoint(m_model, TqGePoint3d(1, 2, 3));
  EXPECT_EQ(free->GetErrorPoint(0), nullptr);
}

// The error point asked at a time outside the validity drops the cached point while the interval still
// stands: the point is built again at the next request inside it, in either order of times.
TEST_F(KxPointTest, AnErrorPointAskedElsewhereLeavesNoHoleInTheHeldInterval) {
  for (const std::vector<int>& order : {std::vector<int>{0, 10}, std::vector<int>{10, 0}}) {
    auto* point = new TestPoint(m_model, 3.0);
    SetAnimateMode(true);
    point->X()->SetReal(10, 5.0);
    SetAnimateMode(false);
    for (int t : order) {
      const double x = t == 0 ? 3.0 : 5.0;
      const int other = t == 0 ? 10 : 0;
      EXPECT_TRUE(NearPoint(At(point, t), TqGePoint3d(x, 0, 0))) << t;
      ASSERT_FALSE(point->ValidityInterval().InInterval(other));
      point->GetErrorPoint(other);
      EXPECT_TRUE(NearPoint(At(point, t), TqGePoint3d(x, 0, 0))) << t;
    }
  }
}

TEST_F(KxPointTest, PositionQueriesWithoutOwnersAndWithGridOwnersOfEachKind) {
  auto* point = new KxNonDependentPoint(m_model, TqGePoint3d(0, 0, 0));
  int row = 0, col = 0;
  KxObjectIdSet out;
  EXPECT_EQ(point->IsTopLevel(), 1);
  EXPECT_EQ(point->GetPosition(0, row, col), Kx::Failure);
  EXPECT_EQ(point->GetPointRow(out), Kx::Success);
  EXPECT_EQ(point->GetPointColumn(out), Kx::Success);
  EXPECT_EQ(out.Count(), 0);

  auto* other = new KxNonDependentPoint(m_model, TqGePoint3d(1, 0, 0));
  auto* curve = new TestPointOwner(m_model, Kx::KxWholeFitPointCurveType, 3, 1);
  curve->Place(other, 0, 0);
  curve->Place(point, 2, 0);
  auto* surface = new TestPointOwner(m_model, Kx::KxFitPointSurfaceType, 2, 2);
  surface->Place(point, 1, 0);
  surface->Place(other, 0, 0);
  surface->Place(other, 1, 1);
  EXPECT_EQ(point->IsTopLevel(), 0);

  ASSERT_EQ(point->GetPosition(0, row, col), Kx::Success);
  EXPECT_EQ(row, 2);
  EXPECT_EQ(col, -1);
  ASSERT_EQ(point->GetPosition(1, row, col), Kx::Success);
  EXPECT_EQ(row, 1);
  EXPECT_EQ(col, 0);
  ASSERT_EQ(point->GetPointRow(out), Kx::Success);
  // The curve's row is the point itself; the surface's row 1 holds the point and the other one.
  EXPECT_EQ(out.Count(), 2);
  EXPECT_TRUE(out.Contains(point->ObjectId()));
  EXPECT_TRUE(out.Contains(other->ObjectId()));
  KxObjectIdSet column;
  ASSERT_EQ(point->GetPointColumn(column), Kx::Success);  // the curve is skipped
  EXPECT_EQ(column.Count(), 2);
  EXPECT_TRUE(column.Contains(point->ObjectId()));
  EXPECT_TRUE(column.Contains(other->ObjectId()));

  // A trimmed fit-point curve is not recognised. A grid that lost the point answers success with
  // (-1, -1), told apart from an owner of another kind; the row and column walks, which would read row
  // or column -1, fail there.
  auto* trimmed = new TestPointOwner(m_model, Kx::KxTrimmedFitPointCurveType, 1, 1);
  trimmed->Place(point, 0, 0);
  EXPECT_EQ(point->GetPosition(2, row, col), Kx::Failure);
  trimmed->Grid().Set(0, 0, nullptr);
  curve->Grid().Set(2, 0, nullptr);
  surface->Grid().Set(1, 0, nullptr);
  for (int owner : {0, 1}) {
    row = 7;
    col = 7;
    EXPECT_EQ(point->GetPosition(owner, row, col), Kx::Success) << owner;
    EXPECT_EQ(row, -1) << owner;
    EXPECT_EQ(col, -1) << owner;
  }
  KxObjectIdSet none;
  EXPECT_EQ(point->GetPointRow(none), Kx::Failure);
  EXPECT_EQ(point->GetPointColumn(none), Kx::Failure);
}

TEST_F(KxPointTest, FusedFlagFollowsTheOwnersAndIsNotCopied) {
  auto* point = new KxNonDependentPoint(m_model, TqGePoint3d(0, 0, 0));
  point->SetAutoCreated(1);
  auto* a = new TestPointOwner(m_model, Kx::KxWholeFitPointCurveType, 2, 1);
  auto* b = new TestPointOwner(m_model, Kx::KxWholeFitPointCurveType, 1, 1);
  a->Place(point, 0, 0);
  b->Place(point, 0, 0);
  point->SetFused(1);
  EXPECT_EQ(point->IsFused(), 1);

  auto* copy = static_cast<KxNonDependentPoint*>(point->Copy());
  EXPECT_EQ(copy->IsFused(), 0);
  KxNonDependentPoint assigned;
  assigned = *point;
  EXPECT_EQ(assigned.IsFused(), 1);
  delete copy;

  // Left with one owner that uses it once, an auto-created point is no longer shared; used twice by
  // that owner it stays shared; a client's point with one owner is shared with the client.
  point->RemoveOwner(b->ObjectId());
  EXPECT_EQ(point->IsFused(), 0);
  a->Grid().Set(1, 0, point->ObjectId());
  b->Place(point, 0, 0);
  point->RemoveOwner(b->ObjectId());
  EXPECT_EQ(point->IsFused(), 1);
  a->Grid().Set(1, 0, nullptr);
  point->SetAutoCreated(0);
  b->Place(point, 0, 0);
  point->RemoveOwner(b->ObjectId());
  EXPECT_EQ(point->IsFused(), 1);
  point->RemoveOwner(a->ObjectId());
  EXPECT_EQ(point->IsFused(), 0);
}

TEST_F(KxPointTest, LosingAParentMakesTheDependentPointFreeAtItsLastPosition) {
  auto* point = new TestPoint(m_model, 5.0);
  point->SetName(L"Pin");
  auto* owner = new TestPointOwner(m_model, Kx::KxWholeFitPointCurveType, 1, 1);
  owner->Place(point, 0, 0);
  const unsigned long pid = point->PersistentId();
  ASSERT_TRUE(NearPoint(At(point, 0), TqGePoint3d(5, 0, 0)));

  Undoable([&] { m_model->DeleteObject(point->X(), nullptr); });
  auto* free = KxNonDependentPoint::Cast(m_model->GetObject(pid));
  ASSERT_NE(free, nullptr);
  EXPECT_TRUE(NearPoint(At(free, 0), TqGePoint3d(5, 0, 0)));
  EXPECT_EQ(std::wstring(free->Name()), L"Pin");
  EXPECT_TRUE(free->IsOwnedBy(owner->ObjectId()));
  EXPECT_EQ(free->MakeNonDependent(0), free->ObjectId());

  ASSERT_TRUE(theHold.Restore());
  EXPECT_EQ(m_model->GetObject(pid), point);
  EXPECT_NE(point->X(), nullptr);
  EXPECT_TRUE(NearPoint(At(point, 0), TqGePoint3d(5, 0, 0)));
  ASSERT_TRUE(theHold.Redo());
  EXPECT_NE(KxNonDependentPoint::Cast(m_model->GetObject(pid)), nullptr);
}

TEST_F(KxPointTest, APointThatCannotBeBuiltIsKeptWhenMadeFree) {
  auto* point = new TestPoint(m_model, -1.0);
  const unsigned long pid = point->PersistentId();
  EXPECT_EQ(point->MakeNonDependent(0), nullptr);
  EXPECT_EQ(m_model->GetObject(pid), point);
  EXPECT_EQ(point->IsAboutToBeDeleted(), 0);
  // Its parent going leaves it in the model, answering no point.
  m_model->DeleteObject(point->X(), nullptr);
  EXPECT_EQ(m_model->GetObject(pid), point);
  EXPECT_EQ(point->X(), nullptr);
  EXPECT_EQ(At(point, 0), nullptr);
}

// --- Free points ---------------------------------------------------------------------------------------

TEST_F(KxPointTest, FreePointStoresLocallyAndMovesWithItsTransform) {
  auto* point = new KxNonDependentPoint(m_model, TqGePoint3d(1, 2, 3));
  EXPECT_TRUE(NearPoint(At(point, 0), TqGePoint3d(1, 2, 3)));
  ASSERT_NE(point->Transform(), nullptr);
  EXPECT_EQ(std::wstring(point->Transform()->Name()), L"Transform");
  EXPECT_EQ(point->GetTransformId(), point->Transform());

  MoveTransform(point, 0, Translation(10, 0, 0));
  EXPECT_TRUE(NearPoint(At(point, 0), TqGePoint3d(11, 2, 3)));
  EXPECT_TRUE(NearPoint(point->StoredPoint(), TqGePoint3d(1, 2, 3)));
  point->SetPoint(0, TqGePoint3d(20, 0, 0));
  EXPECT_TRUE(NearPoint(At(point, 0), TqGePoint3d(20, 0, 0)));
  EXPECT_EQ(point->StoredPoint().x, 10.0);
  EXPECT_EQ(point->SetPoint(0, TqGePoint3d()), Kx::Success);
}

TEST_F(KxPointTest, OnlyAnAnimatedEditAwayFromTimeZeroMakesTheController) {
  auto* point = new KxNonDependentPoint(m_model, TqGePoint3d(0, 0, 0));
  point->SetPoint(10, TqGePoint3d(1, 0, 0));  // not animating
  EXPECT_EQ(point->PointController(), nullptr);
  SetAnimateMode(true);
  point->SetPoint(0, TqGePoint3d(2, 0, 0));  // time 0
  EXPECT_EQ(point->PointController(), nullptr);
  point->SetPoint(10, TqGePoint3d(12, 0, 0));
  point->SetPoint(20, TqGePoint3d(12, 0.1, 20));
  SetAnimateMode(false);
  ASSERT_NE(point->PointController(), nullptr);

  struct Case {
    int t;
    TqGePoint3d expected;
  };
  const Case cases[] = {{0, {2, 0, 0}},       {5, {7, 0, 0}},      {10, {12, 0, 0}},
                        {15, {12, 0.05, 10}}, {20, {12, 0.1, 20}}, {30, {12, 0.1, 20}}};
  // The controller keeps floats.
  for (const Case& c : cases) EXPECT_TRUE(NearPoint(At(point, c.t), c.expected, 1e-6)) << "t = " << c.t;
  EXPECT_NE(At(point, 20)->y, 0.1);
  Interval valid = InfiniteTimeInterval;
  point->GetPoint(15, valid);
  EXPECT_FALSE(valid.InInterval(10));
  EXPECT_TRUE(point->ShowAsSubAnim());
  EXPECT_EQ(std::wstring(point->ControllerSubAnimName(0).data()), L"Point");
}

TEST_F(KxPointTest, CreateControllersKeepsAnimationAndRemoveAnimationKeepsThePosition) {
  auto* point = new KxNonDependentPoint(m_model, TqGePoint3d(0, 0, 0));
  EXPECT_FALSE(point->ShowAsSubAnim());
  SetAnimateMode(true);
  point->SetPoint(10, TqGePoint3d(10, 0, 0));
  SetAnimateMode(false);
  Control* controller = point->PointController();
  ASSERT_EQ(point->CreateControllers(), Kx::Success);
  EXPECT_EQ(point->PointController(), controller);
  EXPECT_TRUE(NearPoint(At(point, 10), TqGePoint3d(10, 0, 0)));

  ASSERT_EQ(point->RemoveAnimation(5), Kx::Success);
  EXPECT_EQ(point->PointController(), nullptr);
  EXPECT_TRUE(NearPoint(At(point, 100), TqGePoint3d(5, 0, 0)));
  ASSERT_EQ(point->CreateControllers(), Kx::Success);
  ASSERT_NE(point->PointController(), nullptr);
  EXPECT_TRUE(NearPoint(At(point, 100), TqGePoint3d(5, 0, 0)));
}

TEST_F(KxPointTest, UndoAndRedoOfMovesAndTheFirstKeyedEdit) {
  auto* point = new KxNonDependentPoint(m_model, TqGePoint3d(1, 0, 0));
  Undoable([&] { point->SetPoint(0, TqGePoint3d(2, 0, 0)); });
  Undoable([&] {
    SetAnimateMode(true);
    point->SetPoint(10, TqGePoint3d(3, 0, 0));
    SetAnimateMode(false);
  });
  Undoable([&] { point->SetFused(1); });

  ASSERT_TRUE(theHold.Restore());
  EXPECT_EQ(point->IsFused(), 0);
  ASSERT_TRUE(theHold.Restore());
  EXPECT_EQ(point->PointController(), nullptr);
  EXPECT_TRUE(NearPoint(At(point, 10), TqGePoint3d(2, 0, 0)));
  ASSERT_TRUE(theHold.Restore());
  EXPECT_TRUE(NearPoint(At(point, 0), TqGePoint3d(1, 0, 0)));

  ASSERT_TRUE(theHold.Redo());
  EXPECT_TRUE(NearPoint(At(point, 0), TqGePoint3d(2, 0, 0)));
  ASSERT_TRUE(theHold.Redo());
  ASSERT_NE(point->PointController(), nullptr);
  EXPECT_TRUE(NearPoint(At(point, 5), TqGePoint3d(2.5, 0, 0), 1e-6));
  ASSERT_TRUE(theHold.Redo());
  EXPECT_EQ(point->IsFused(), 1);
}

TEST_F(KxPointTest, RebaseParentFrameKeepsTheWorldPlaceInTheTransformsOrder) {
  const TqGeMatrix3d oldParent = Translation(5, 0, 0);
  const TqGeMatrix3d newParent = Translation(2, 1, 0);
  auto* point = new KxNonDependentPoint(m_model, TqGePoint3d(1, 0, 0));
  point->RebaseParentFrame(oldParent, newParent);
  TqGePoint3d world = *At(point, 0);
  world.transformBy(newParent);
  EXPECT_TRUE(NearPoint(&world, TqGePoint3d(6, 0, 0)));

  // Without a transform of its own the position itself is re-expressed, in the same order.
  KxNonDependentPoint* bare = Held(new KxNonDependentPoint());
  bare->SetPoint(0, TqGePoint3d(1, 0, 0));
  bare->RebaseParentFrame(oldParent, newParent);
  EXPECT_TRUE(NearPoint(At(bare, 0), TqGePoint3d(4, -1, 0)));
}

TEST_F(KxPointTest, RescalingScalesTheOwnPositionAndLeavesTheTransformToTheModel) {
  auto* point = new KxNonDependentPoint(m_model, TqGePoint3d(1, 2, 3));
  MoveTransform(point, 0, Translation(10, 0, 0));
  const TqGeMatrix3d before = point->Transform()->StoredMatrix();
  point->RescaleWorldUnits(2.0f);
  EXPECT_EQ(point->StoredPoint().x, 2.0);
  EXPECT_EQ(point->StoredPoint().z, 6.0);
  EXPECT_TRUE(paramstest::NearMatrix(point->Transform()->StoredMatrix(), before, 0));
  EXPECT_TRUE(NearPoint(At(point, 0), TqGePoint3d(12, 4, 6)));
}

TEST_F(KxPointTest, RelayedPointMessageReachesTheFreePointsDependents) {
  auto* point = new KxNonDependentPoint(m_model, TqGePoint3d(1, 2, 3));
  auto* listener = Held(new paramstest::ChangeCounter());
  listener->Add(point);
  int payload = 7;
  point->RelayPointNotify(&payload);
  EXPECT_EQ(listener->CountOf(KxMsgRelayPoint), 1);
}

// --- Saved data ----------------------------------------------------------------------------------------

TEST_F(KxPointTest, FreePointsRoundTripWithTransformControllerAndFusedFlag) {
  auto* point = new KxNonDependentPoint(m_model, TqGePoint3d(1, 2, 3));
  MoveTransform(point, 0, Translation(0, 0, 7));
  SetAnimateMode(true);
  point->SetPoint(10, TqGePoint3d(4, 5, 13));
  SetAnimateMode(false);
  point->SetFused(1);
  const unsigned long pid = point->PersistentId();

  std::string error;
  KxModel* loaded = SavedAndLoaded(&error);
  ASSERT_NE(loaded, nullptr) << error;
  auto* back = KxNonDependentPoint::Cast(loaded->GetObject(pid));
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->IsFused(), 1);
  ASSERT_NE(back->Transform(), nullptr);
  ASSERT_NE(back->PointController(), nullptr);
  for (int t : {0, 5, 10}) EXPECT_TRUE(NearPoint(At(back, t), *At(point, t))) << t;
}

// A free point that writes the older layout: the empty 1000 chunk of the base, the position in 1000.
class OlderFreePoint : public KxNonDependentPoint {
 public:
  using KxNonDependentPoint::KxNonDependentPoint;
  IOResult Save(ISave* isave) override {
    KxNamedObject::Save(isave);
    isave->StartChunk(kKxPointOlderChunk);
    isave->FinishChunk();
    const TqGePoint3d p = StoredPoint();
    isave->StartChunk(kKxFreePointOlderChunk);
    KxWriteRaw(isave, p.x);
    KxWriteRaw(isave, p.y);
    KxWriteRaw(isave, p.z);
    isave->FinishChunk();
    return IOResultOk;
  }
};

TEST_F(KxPointTest, OlderLayoutLoadsAndWorksOutTheFusedFlag) {
  auto* point = new OlderFreePoint(m_model, TqGePoint3d(1, 2, 3));
  point->SetAutoCreated(1);
  auto* owner = new TestPointOwner(m_model, Kx::KxWholeFitPointCurveType, 2, 1);
  owner->Place(point, 0, 0);
  owner->Place(point, 1, 0);
  const unsigned long pid = point->PersistentId();
  std::string error;
  KxModel* loaded = SavedAndLoaded(&error);
  ASSERT_NE(loaded, nullptr) << error;
  auto* back = KxNonDependentPoint::Cast(loaded->GetObject(pid));
  ASSERT_NE(back, nullptr);
  EXPECT_TRUE(NearPoint(back->StoredPoint(), TqGePoint3d(1, 2, 3)));
  // No fused chunk in the file: the conversion finds the point used twice by its one owner.
  EXPECT_EQ(back->OwnerCount(), 1);
  EXPECT_EQ(back->IsFused(), 1);
}

TEST_F(KxPointTest, DamagedFreePointChunksFailTheLoadCleanly) {
  struct Case {
    const char* name;
    std::vector<uint8_t> tail;  // chunks after the base's
  };
  auto positioned = [](double x, double y, double z) {
    std::vector<uint8_t> body(24);
    const double xyz[3] = {x, y, z};
    std::memcpy(body.data(), xyz, sizeof(xyz));
    return Chunk(kKxFreePointChunk, body);
  };
  const Case cases[] = {
      {"short position", Chunk(kKxFreePointChunk, std::vector<uint8_t>(20, 0))},
      {"no position", Chunk(0x4242, std::vector<uint8_t>(24, 0))},
      // Positions no setter stores: the point would answer them, or save a file that never loads.
      {"NaN x", positioned(std::numeric_limits<double>::quiet_NaN(), 0, 0)},
      {"infinite y", positioned(0, -std::numeric_limits<double>::infinity(), 0)},
      {"z beyond what animation keeps", positioned(0, 0, 1e300)},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_EQ(LoadPointBody(KxClassIdOf(Kx::KxNonDependentPointType), 2, c.tail, &error), nullptr) << c.name;
  }
  // Unknown chunks before the position are skipped.
  std::vector<uint8_t> tail = Chunk(0x4242, {1, 2, 3});
  const std::vector<uint8_t> position = Chunk(kKxFreePointChunk, std::vector<uint8_t>(24, 0));
  tail.insert(tail.end(), position.begin(), position.end());
  std::string error;
  ReferenceTarget* loaded = Held(LoadPointBody(KxClassIdOf(Kx::KxNonDependentPointType), 2, tail, &error));
  EXPECT_NE(KxNonDependentPoint::Cast(dynamic_cast<KxRuntimeTypeable*>(loaded)), nullptr) << error;
}

}  // namespace

namespace {

TEST(KxPointRegistration, LoadingConstructorsMakeEmptyPointsOfEveryBuiltKind) {
  for (Kx::Types code : {Kx::KxNonDependentPointType, Kx::KxCurveCurveIntersectionPointType,
                         Kx::KxCurveParameterPointType, Kx::KxPointOffsetPointType}) {
    LoadFactory factory = ClassRegistry::Find(KxClassIdOf(code), kKxSuperClassId);
    ASSERT_NE(factory, nullptr) << code;
    ReferenceTarget* made = factory();
    ASSERT_NE(made, nullptr) << code;
    EXPECT_EQ(dynamic_cast<KxRuntimeTypeable*>(made)->Type(), code);
    EXPECT_EQ(dynamic_cast<KxObject*>(made)->Model(), nullptr);
    delete made;
  }
}

}  // namespace
