// The surface base's cached kernel surface: one build per validity interval, a failed build cached
// over the interval its inputs narrowed (asked at several times in both orders), a parent's edit,
// the reverse-normal flag, the lock, the parameter queries, the bounding box, the facades, the walks
// and the trim flag.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "params/KxBounds.h"
#include "surfaces/SurfaceTestObjects.h"
#include "ui/KxUISurface.h"
#include "ui/KxUISurfaceTextures.h"

namespace {

using surfacetest::SurfaceFixture;
using surfacetest::TestSurface;

// The test surfaces let a test set the shape, the validity, a period and a parent, and they count
// their builds. That count is how these tests tell a cached answer from a new one.
class KxSurfaceCacheTest : public SurfaceFixture {};

// A failed evaluation is reported as a test failure here, but the caller still receives a number
// and carries on.
double ZAt(ZqSurface* g, double u, double v) {
  TqGePoint3d p;
  EXPECT_EQ(g->Evaluate(u, v, p), ZqI::eOk);
  return p.z;
}

TEST_F(KxSurfaceCacheTest, RequestsInsideTheValidityBuildOnce) {
  auto shape = surfacetest::FlatPatch();
  TestSurface* surface = NewSurface(shape.get());
  surface->validity = Interval(0, 10);
  // The interval is passed in and out: the surface intersects it with its own validity, so the
  // caller must start from the widest one it accepts.
  Interval valid = InfiniteTimeInterval;
  ZqSurface* first = surface->GetSurface(5, valid);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(valid, Interval(0, 10));
  for (int t : {0, 3, 10}) {
    // Starting from -5 to 7, the surface's 0 to 10 leaves 0 to 7. A cached answer must narrow the
    // caller just as the first build did.
    Interval again(-5, 7);
    EXPECT_EQ(surface->GetSurface(t, again), first) << t;
    EXPECT_EQ(again, Interval(0, 7));
  }
  // The times 0 and 10 were both answered from the cache, so the interval includes its two ends;
  // 11 is the first time outside.
  EXPECT_EQ(surface->builds, 1);
  SurfaceAt(surface, 11);
  EXPECT_EQ(surface->builds, 2);
}

TEST_F(KxSurfaceCacheTest, AFailedBuildIsCachedOverTheIntervalItsInputsNarrowed) {
  // A surface without a shape fails its build, yet it still reports the validity set below.
  TestSurface* surface = NewSurface(nullptr);
  surface->validity = Interval(0, 10);
  Interval valid = InfiniteTimeInterval;
  EXPECT_EQ(surface->GetSurface(2, valid), nullptr);
  EXPECT_EQ(valid, Interval(0, 10)) << "a null answer narrows the caller like a good one";
  EXPECT_EQ(SurfaceAt(surface, 9), nullptr);
  // The bounds are filled with recognisable values to show that a failed query leaves its outputs
  // untouched.
  KxBounds u(KxBoundsNone, 3, 4), v(KxBoundsNone, 3, 4);
  EXPECT_EQ(surface->GetBounds(2, u, v), Kx::Failure);
  EXPECT_EQ(u, KxBounds(KxBoundsNone, 3, 4));
  double a = 0, b = 0, c = 0, d = 0;
  // This query returns no status, so a failure shows as the range 1, 1, 1, 1, which has no width
  // in either direction.
  surface->GetUntrimmedParameterRange(2, a, b, c, d);
  EXPECT_EQ(std::vector<double>({a, b, c, d}), std::vector<double>({1, 1, 1, 1}));
  EXPECT_TRUE(surface->GetBoundingBox(2).IsEmpty());
  EXPECT_EQ(surface->GetMesh(2, KxMeshView), nullptr);
  EXPECT_EQ(surface->GetIsoLinePolyShape(2), nullptr);
  // All the queries above share the one failed attempt; none of them tried the build again.
  EXPECT_EQ(surface->builds, 1);
  EXPECT_EQ(SurfaceAt(surface, 11), nullptr);
  EXPECT_EQ(surface->builds, 2);
}

// A kind that varies in periods of 10 and fails in odd periods, asked in two orders: every answer is
// the one of its own period, each period is built once, and a failure is answered from the cache
// inside its period as a good result is.
TEST_F(KxSurfaceCacheTest, ATimeVaryingKindAnswersEachPeriodOnceInEitherOrder) {
  const std::vector<std::vector<int>> orders = {{0, 5, 12, 15, 21, 29, 33, 38, 40},
                                                {40, 38, 33, 29, 21, 15, 12, 5, 0}};
  for (const std::vector<int>& order : orders) {
    auto shape = surfacetest::FlatPatch();
    TestSurface* surface = NewSurface(shape.get());
    surface->period = 10;
    int builds = 0;
    // No period has the index -1, so the first time asked always counts as a build.
    int lastPeriod = -1;
    for (int t : order) {
      const int k = t / 10;
      Interval valid = InfiniteTimeInterval;
      ZqSurface* g = surface->GetSurface(t, valid);
      // Period k covers 10k to 10k + 9, so time 15 reports 10 to 19 whichever time in the period
      // was asked first.
      EXPECT_EQ(valid, Interval(10 * k, 10 * k + 9)) << t;
      if (k % 2 != 0) {
        EXPECT_EQ(g, nullptr) << t;
      } else {
        ASSERT_NE(g, nullptr) << t;
        // In period k the flat patch sits at height k, so a surface left over from another period
        // gives the wrong z.
        EXPECT_NEAR(ZAt(g, 0.5, 0.5), k, 1e-12) << t;
      }
      // Only the latest interval needs to be held, because each order passes through a period
      // once. Both orders cross five periods and so expect five builds.
      if (k != lastPeriod) ++builds;
      lastPeriod = k;
      EXPECT_EQ(surface->builds, builds) << t;
    }
  }
}

TEST_F(KxSurfaceCacheTest, AParentEditRebuildsTheChildOnce) {
  auto shape = surfacetest::FlatPatch();
  TestSurface* parent = NewSurface(shape.get());
  TestSurface* child = NewSurface(shape.get());
  child->SetParent(parent);
  parent->validity = Interval(0, 20);
  Interval valid = InfiniteTimeInterval;
  ASSERT_NE(child->GetSurface(4, valid), nullptr);
  EXPECT_EQ(valid, Interval(0, 20)) << "the parent's validity narrows the child's";
  SurfaceAt(child, 7);
  ASSERT_EQ(child->builds, 1);
  auto curved = surfacetest::CurvedPatch();
  parent->SetShape(curved.get());
  // The edit invalidates the child at once, before anyone requests it again.
  EXPECT_FALSE(child->ValidityInterval().InInterval(4));
  // Asked twice on purpose: the first request rebuilds the child and its parent, the second must
  // use the cache.
  SurfaceAt(child, 4);
  SurfaceAt(child, 4);
  EXPECT_EQ(child->builds, 2);
  EXPECT_EQ(parent->builds, 2);
  // A parent that cannot be built makes the child fail, over the parent's interval.
  parent->SetShape(nullptr);
  Interval failed = InfiniteTimeInterval;
  EXPECT_EQ(child->GetSurface(4, failed), nullptr);
  EXPECT_EQ(failed, Interval(0, 20));
}

// Cleared by the client, a surface builds again at the next request, wherever that falls, and then
// holds what it built, a failure included; a later change of its parent still reaches what is built on
// it. Static, and varying in periods of 10 (odd ones fail), asked in both orders.
TEST_F(KxSurfaceCacheTest, ClearedCachesAreBuiltOnceAtTheNextRequestAndChangesStillPassOn) {
  struct Row {
    const char* name;
    int period;
    std::vector<int> times;  // in the order asked
  };
  const Row rows[] = {
      {"static", 0, {0, 7, -3}},
      {"periods, forward", 10, {0, 5, 12, 15, 21}},
      {"periods, backward", 10, {21, 15, 12, 5, 0}},
  };
  auto flat = surfacetest::FlatPatch();
  auto curved = surfacetest::CurvedPatch();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    auto periodOf = [&](int t) { return row.period > 0 ? t / row.period : 0; };
    TestSurface* surface = NewSurface(flat.get());
    surface->period = row.period;
    auto check = [&](int t) {
      ZqSurface* g = SurfaceAt(surface, t);
      if (periodOf(t) % 2 != 0) {
        EXPECT_EQ(g, nullptr) << t;
        return;
      }
      ASSERT_NE(g, nullptr) << t;
      EXPECT_NEAR(ZAt(g, 0.5, 0.5), periodOf(t), 1e-12) << t;
    };
    int periods = 0;
    for (size_t i = 0; i < row.times.size(); ++i) {
      // Counts the changes of period along the order asked. Backwards, 21, 15, 12, 5, 0 fall in
      // periods 2, 1, 1, 0, 0, which makes three builds.
      if (i == 0 || periodOf(row.times[i]) != periodOf(row.times[i - 1])) ++periods;
      check(row.times[i]);
    }
    EXPECT_EQ(surface->builds, periods);
    for (int t : row.times) {
      surface->ClearCaches();
      EXPECT_FALSE(surface->HasCachedSurface());
      // The first check after clearing builds and the second is answered from the cache, also when
      // the build fails. This gives the total of one build per clearing below.
      check(t);
      check(t);
      // The two conditions must differ: there is a mesh exactly when the period is even.
      EXPECT_NE(surface->GetMesh(t, KxMeshView) != nullptr, periodOf(t) % 2 != 0) << t;
    }
    EXPECT_EQ(surface->builds, periods + static_cast<int>(row.times.size())) << "one build per clearing";

    // A chain on the surface, built at the first time; a link cleared, then the surface changed.
    TestSurface* child = NewSurface(flat.get());
    TestSurface* grandchild = NewSurface(flat.get());
    child->SetParent(surface);
    grandchild->SetParent(child);
    // The first time of each row lies in an even period (0, 0 and 2), so the whole chain can be
    // built there.
    const int t0 = row.times[0];
    // The first round clears the surface being changed and the second clears the link between it
    // and the grandchild.
    for (TestSurface* cleared : {surface, child}) {
      SurfaceAt(grandchild, t0);
      const int builds = grandchild->builds;
      cleared->ClearCaches();
      // The grandchild still holds its own result, so clearing something beneath it causes no
      // rebuild.
      SurfaceAt(grandchild, t0);
      EXPECT_EQ(grandchild->builds, builds) << "clearing changes no shape";
      // Cleared again so that this link holds nothing when the change arrives. The notice must
      // pass through it even though it has no cached result to invalidate.
      cleared->ClearCaches();
      // The first round switches to the curved shape and the second back to the flat one, so each
      // round makes a real change.
      surface->SetShape(cleared == surface ? curved.get() : flat.get());
      EXPECT_FALSE(child->ValidityInterval().InInterval(t0));
      EXPECT_FALSE(grandchild->ValidityInterval().InInterval(t0)) << "the change passed the cleared link";
      SurfaceAt(grandchild, t0);
      EXPECT_EQ(grandchild->builds, builds + 1);
    }
  }
}

TEST_F(KxSurfaceCacheTest, TheReverseFlagIsTheKernelFlipStateXorTheUserFlag) {
  struct Case {
    bool kernel;
    int user;
    bool reverse;
  };
  // The full truth table: the normal is reversed when exactly one of the two flags is set.
  for (const Case& c :
       {Case{false, 0, false}, Case{false, 1, true}, Case{true, 0, true}, Case{true, 1, false}}) {
    auto shape = surfacetest::FlatPatch();
    shape->SetFlipNormalState(c.kernel);
    TestSurface* surface = NewSurface(shape.get());
    surface->SetFlipNormal(c.user);
    ZqSurface* g = SurfaceAt(surface);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->ReverseNormal(), c.reverse) << c.kernel << " " << c.user;
  }
}

TEST_F(KxSurfaceCacheTest, BuildsRunUnderTheProcessLockAndNestedBuildsReenterIt) {
  auto shape = surfacetest::FlatPatch();
  TestSurface* parent = NewSurface(shape.get());
  TestSurface* child = NewSurface(shape.get());
  child->SetParent(parent);
  // With the check on, each surface notes during its own build whether the lock is held. The
  // parent is built inside the child's build, so the same thread takes the lock twice.
  parent->checkLock = child->checkLock = true;
  ASSERT_NE(SurfaceAt(child), nullptr);
  EXPECT_TRUE(child->lockHeldDuringBuild);
  EXPECT_TRUE(parent->lockHeldDuringBuild) << "the parent's build inside the child's re-entered the lock";
  // ASSERT rather than EXPECT, because the unlock below is valid only if the lock was obtained.
  ASSERT_TRUE(KxProcessLock().try_lock()) << "the lock is left after the build";
  KxProcessLock().unlock();
}

TEST_F(KxSurfaceCacheTest, AReferenceCycleIsRefusedForTheInstant) {
  auto shape = surfacetest::FlatPatch();
  TestSurface* a = NewSurface(shape.get());
  TestSurface* b = NewSurface(shape.get());
  a->SetParent(b);
  b->SetParent(a);
  Interval valid = InfiniteTimeInterval;
  EXPECT_EQ(a->GetSurface(3, valid), nullptr);
  // The refusal is valid at time 3 alone, so a caller won't carry it over to other times.
  EXPECT_EQ(valid, Interval(3, 3));
}

TEST_F(KxSurfaceCacheTest, ParameterQueriesReadTheKernelBox) {
  auto shape = surfacetest::FlatPatch();
  TestSurface* surface = NewSurface(shape.get());
  KxBounds u, v;
  ASSERT_EQ(surface->GetBounds(0, u, v), Kx::Success);
  EXPECT_EQ(u, KxBounds(KxBoundsClosed, 0, 1));
  EXPECT_EQ(v, KxBounds(KxBoundsClosed, 0, 1));
  double a = 0, b = 0, c = 0, d = 0;
  surface->GetUntrimmedParameterRange(0, a, b, c, d);
  // The order is u start, u end, v start, v end.
  EXPECT_EQ(std::vector<double>({a, b, c, d}), std::vector<double>({0, 1, 0, 1}));
}

TEST_F(KxSurfaceCacheTest, MappingAParameterPointCarriesFractionsAndKeepsAZeroWidthDirection) {
  auto unit = surfacetest::FlatPatch();
  TestSurface* from = NewSurface(unit.get());
  // to: the same patch over the parameter box [2, 6] x [-1, 1].
  ZqNurbsSurfaceData data;
  ASSERT_EQ(unit->NurbsData(data), ZqI::eOk);
  std::vector<const ZqControlVertex*> rows;
  // Each pointer marks the start of a row of four control vertices, so row 2 begins at index 8.
  // They point into data, which must stay alive until the surface has been created.
  for (int i = 0; i < 4; ++i) rows.push_back(&data.cvs[static_cast<size_t>(i) * 4]);
  // Four equal knots at each end make the patch reach its edges exactly at the new limits, 2 and 6
  // in u and -1 and 1 in v.
  const double ku[] = {2, 2, 2, 2, 6, 6, 6, 6}, kv[] = {-1, -1, -1, -1, 1, 1, 1, 1};
  ZqSurface* moved = nullptr;
  ASSERT_EQ(
      ZqI::CreateSurfaceFromNurbsDataWithOutHiddenCVs(4, 4, rows.data(), 4, 4, 8, 8, ku, kv, 0, 0, moved),
      ZqI::eOk);
  // Takes ownership of the created surface, so it is freed even if a later check ends the test.
  std::unique_ptr<ZqSurface> owned(moved);
  TestSurface* to = NewSurface(moved);
  const TqGePoint2d mapped = Kx::MapSurfaceParameterPoint(0, TqGePoint2d(0.25, 0.5), from, to);
  // A quarter of the way from 2 to 6 is 3, and half way from -1 to 1 is 0.
  EXPECT_DOUBLE_EQ(mapped.x, 3.0);
  EXPECT_DOUBLE_EQ(mapped.y, 0.0);
  // A source that cannot be built has the box (1, 1, 1, 1): no width, so the parameters stay.
  TestSurface* broken = NewSurface(nullptr);
  const TqGePoint2d kept = Kx::MapSurfaceParameterPoint(0, TqGePoint2d(0.25, 0.5), broken, to);
  // Dividing by the zero width would give an infinity or a NaN, so that direction has to be
  // skipped.
  EXPECT_TRUE(std::isfinite(kept.x) && std::isfinite(kept.y));
  EXPECT_DOUBLE_EQ(kept.x, 0.25);
  EXPECT_DOUBLE_EQ(kept.y, 0.5);
}

TEST_F(KxSurfaceCacheTest, TheBoundingBoxIsThatOfTheControlVerticesElseOfTheErrorMesh) {
  auto shape = surfacetest::CurvedPatch();
  TestSurface* surface = NewSurface(shape.get());
  const Box3 box = surface->GetBoundingBox(0);
  EXPECT_FLOAT_EQ(box.pmin.z, -1.0f) << "the lowest control vertex, below the surface itself";
  EXPECT_FLOAT_EQ(box.pmax.z, 3.0f);
  EXPECT_FLOAT_EQ(box.pmax.x, 10.0f);

  TestSurface* broken = NewSurface(nullptr);
  // With no shape to measure, the box comes from these corners of the error display, which reach x
  // = 4 and z = 1.
  broken->corners = {{0, 0, 0}, {4, 0, 0}, {4, 2, 1}, {0, 2, 0}};
  const Box3 error = broken->GetBoundingBox(0);
  EXPECT_FLOAT_EQ(error.pmax.x, 4.0f);
  EXPECT_FLOAT_EQ(error.pmax.z, 1.0f);
  broken->SetHasBeenTrimmed(1);
  EXPECT_TRUE(broken->GetBoundingBox(0).IsEmpty()) << "a trimmed-away surface has no error display";
}

TEST_F(KxSurfaceCacheTest, FacadesAreCachedPerCode) {
  TestSurface* surface = NewSurface(nullptr);
  KxUIObject* textures = surface->UIObject(kKxSurfaceTexturesFacade);
  ASSERT_NE(textures, nullptr);
  // The second request must return the same object, since callers compare and keep facade
  // pointers.
  EXPECT_EQ(surface->UIObject(kKxSurfaceTexturesFacade), textures);
  EXPECT_TRUE(textures->IsA(Kx::KxUISurfaceTexturesType));
  // An unknown code answers null and does not fall back to the general facade.
  EXPECT_EQ(surface->UIObject(7), nullptr);
  KxUIObject* facade = surface->UIObject(0);
  ASSERT_NE(facade, nullptr);
  EXPECT_NE(facade, textures);
  EXPECT_EQ(surface->UIObject(0), facade);
  auto* ui = dynamic_cast<KxUISurface*>(facade);
  ASSERT_NE(ui, nullptr);
  EXPECT_EQ(ui->DisplaySurface(), surface);
  TestSurface* other = NewSurface(nullptr);
  // The caller owns the copy. Changing its display surface leaves both its real surface and the
  // original facade as they were.
  std::unique_ptr<KxUISurface> copy(ui->Copy());
  copy->SetDisplaySurface(other);
  EXPECT_EQ(copy->Surface(), surface);
  EXPECT_EQ(copy->DisplaySurface(), other);
  EXPECT_EQ(ui->DisplaySurface(), surface);
}

TEST_F(KxSurfaceCacheTest, ATrimmedAwaySurfaceIsHiddenAndLeavesConnectedWalks) {
  auto shape = surfacetest::FlatPatch();
  TestSurface* base = NewSurface(shape.get());
  TestSurface* dependent = NewSurface(shape.get());
  dependent->SetParent(base);
  // The corners give the surface an error display, so the null answers below come from the trim
  // flag and not from a lack of data.
  base->corners = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
  EXPECT_EQ(base->IsTopLevel(), 1);
  base->SetHasBeenTrimmed(1);
  EXPECT_EQ(base->IsTopLevel(), 0);
  EXPECT_EQ(base->GetErrorMesh(0), nullptr);
  EXPECT_EQ(base->GetErrorIsoLinePolyShape(0), nullptr);

  // The walk: a surface in the set passes it to its dependents; the trimmed one then leaves the set.
  KxObjectIdSet set(0, 19);
  set.Add(base->ObjectId());
  set.Add(dependent->ObjectId());
  base->CollectConnectedSurfaces(set);
  EXPECT_EQ(set.Contains(base->ObjectId()), 0);
  EXPECT_EQ(set.Contains(dependent->ObjectId()), 1);
  EXPECT_EQ(dependent->BitFlags().GetBit(KxBitFlags::kVisitMark), 1) << "the dependent was walked";
  // A second visit stops at the mark.
  set.Add(base->ObjectId());
  base->CollectConnectedSurfaces(set);
  EXPECT_EQ(set.Contains(base->ObjectId()), 1);
}

TEST_F(KxSurfaceCacheTest, TextureUsersAreTheSurfacesHoldingTheChannels) {
  TestSurface* surface = NewSurface(nullptr);
  KxObjectIdSet set(0, 19);
  // The search starts at a channel and goes back up to the surface that holds it.
  surface->TextureChannelSet()->GetChannelByIndex(0)->CollectTextureUsers(set);
  EXPECT_EQ(set.Count(), 1);
  EXPECT_EQ(set.Contains(surface->ObjectId()), 1);
}

TEST_F(KxSurfaceCacheTest, CopiedPropertiesAreIndependentChannels) {
  TestSurface* source = NewSurface(nullptr);
  source->SetTextureUTile(0, 3.0f, 0);
  source->SetTextureCoordinates(1, 4);
  source->SetFlipNormal(1);
  source->SetShowNormals(1);
  source->SetMaterialId(6);
  source->SetHasBeenTrimmed(1);
  TestSurface* target = NewSurface(nullptr);
  target->CopySurfaceProperties(source);
  EXPECT_NE(target->TextureChannelSet(), source->TextureChannelSet());
  KxObjectIdSet sets(0, 19);
  model->AppendIdSetByKindOf(Kx::KxTextureChannelSetType, sets);
  EXPECT_EQ(sets.Count(), 2) << "the previous set left the model";
  // Channels are counted, not numbered: using channel 4 beside channel 0 gives two, not five.
  EXPECT_EQ(target->NumTextureChannels(), 2);
  EXPECT_FLOAT_EQ(target->TextureUTile(0, 0), 3.0f);
  EXPECT_EQ(target->TextureCoordinates(4), 1);
  EXPECT_EQ(target->FlipNormal(), 1);
  EXPECT_EQ(target->ShowNormals(), 1);
  EXPECT_EQ(target->MaterialId(), 6);
  // Being trimmed away is a state of the source itself, so it is not copied with the display
  // properties.
  EXPECT_EQ(target->HasBeenTrimmed(), 0);
  // Written after the copy to show that the channels are separate: the source keeps its 3.
  target->SetTextureUTile(0, 5.0f, 0);
  EXPECT_FLOAT_EQ(source->TextureUTile(0, 0), 3.0f);
  EXPECT_NE(target->GetUTileId(0), source->GetUTileId(0));
}

TEST_F(KxSurfaceCacheTest, ASurfaceWithoutAShapeIsKeptWhenMadeFree) {
  TestSurface* surface = NewSurface(nullptr);
  // With no shape there is nothing to turn into a free surface. The null answer must leave the
  // original in the model, not marked for deletion.
  EXPECT_EQ(surface->MakeNonDependent(0), nullptr);
  EXPECT_GE(model->ObjectListPosition(surface->ObjectId()), 0);
  EXPECT_EQ(surface->IsAboutToBeDeleted(), 0);
}

}  // namespace
