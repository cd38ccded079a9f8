// The offset surface: where it lies, when it rebuilds (kernel builds counted), the distance operations,
// undo of its edits and of its creation, what deleting its input does, the transform answers, its
// facade, its references and the factory.
#include <gtest/gtest.h>

#include <limits>

#include "core/Kx.h"
#include "core/KxObjectIdSet.h"
#include "host/Hold.h"
#include "surfaces/DependentSurfaceTestSupport.h"
#include "surfaces/KxOffsetSurface.h"
#include "ui/KxUIOffsetSurface.h"

namespace {

using namespace dependentsurfacetest;

// Adds nothing to the shared fixture; it gives these tests a suite name of their own. The
// fixture's NewBuilds returns the kernel builds since its last call, so a bare call resets the
// count before a measured step.
class KxOffsetSurfaceTest : public DependentSurfaceFixture {};

TEST_F(KxOffsetSurfaceTest, APlaneIsOffsetAlongItsKernelNormalOnTheSideTheSignSays) {
  KxCVSurface* input = NewCVSurface(*surfacetest::FlatPatch(10.0));
  // One distance of each sign, so a build that ignored the sign would fail for one of them.
  for (double d : {2.5, -1.25}) {
    auto* offset = new KxOffsetSurface(model, input, d);
    ZqSurface* g = SurfaceAt(offset);
    ASSERT_NE(g, nullptr) << d;
    ZqSurface* base = SurfaceAt(input);
    ForGrid(g, 12, [&](double, double, double u, double v, const TqGePoint3d& p) {
      TqGePoint3d q;
      TqGeVector3d n;
      ASSERT_EQ(base->EvaluateNormal(u, v, q, n), ZqI::eOk);
      // The expected point is computed from the input alone: its point at the same (u, v) moved by
      // d along its normal. With d = -1.25 that is 1.25 against the normal. The kernel's own
      // tolerance is the bound.
      EXPECT_LE(p.distanceTo(q + n * d), ZqI::kOffsetSurfaceTolerance) << d;
    });
  }
}

TEST_F(KxOffsetSurfaceTest, AConstantDistanceBuildsOnceForEveryTime) {
  auto* offset = new KxOffsetSurface(model, NewCVSurface(*cvsurfacetest::Wavy()), 0.3);
  NewBuilds();
  ASSERT_NE(SurfaceAt(offset, 0), nullptr);
  EXPECT_EQ(NewBuilds(), 1);
  Interval valid = InfiniteTimeInterval;
  // Two far apart times return the same pointer, so the build is reused and not repeated. The
  // validity passed in stays infinite because nothing the surface depends on is animated.
  EXPECT_EQ(offset->GetSurface(5000, valid), SurfaceAt(offset, -300));
  EXPECT_EQ(valid, InfiniteTimeInterval);
  EXPECT_EQ(NewBuilds(), 0);
}

TEST_F(KxOffsetSurfaceTest, AnAnimatedDistanceRebuildsOutsideItsValidityAtEveryTimeInEitherOrder) {
  KxCVSurface* input = NewCVSurface(*surfacetest::FlatPatch(4.0));
  auto* offset = new KxOffsetSurface(model, input, 1.0);
  Key(As<KxReal>(offset->GetOffsetId()), {{0, 1.0}, {100, 3.0}});
  // z of the corner follows the keys (linear between them), asked forwards and backwards.
  for (const std::vector<int>& order :
       {std::vector<int>{0, 50, 100, 150}, std::vector<int>{150, 100, 50, 0}}) {
    for (int t : order) {
      Interval valid = InfiniteTimeInterval;
      ZqSurface* g = offset->GetSurface(t, valid);
      ASSERT_NE(g, nullptr) << t;
      EXPECT_TRUE(valid.InInterval(t));
      // The absolute value leaves open which way the patch's normal points. The expected distance
      // is read from the surface itself, so only the match between shape and parameter is tested
      // here.
      EXPECT_NEAR(std::fabs(PointAt(g, 0.0, 0.0).z), offset->GetOffset(t), 1e-9) << t;
    }
  }
  // Pins the value the loop took for granted: halfway between the keys, 1 + (3 - 1) * 50 / 100 =
  // 2.
  EXPECT_NEAR(offset->GetOffset(50), 2.0, 1e-9);
}

TEST_F(KxOffsetSurfaceTest, DistanceZeroStillCallsTheKernelAndAMissingInputDoesNot) {
  KxCVSurface* input = NewCVSurface(*cvsurfacetest::Wavy());
  auto* offset = new KxOffsetSurface(model, input, 0.0);
  NewBuilds();
  ZqSurface* g = SurfaceAt(offset);
  EXPECT_EQ(NewBuilds(), 1);
  ASSERT_NE(g, nullptr);
  // At distance zero the surface lies on its input but is an object of its own, so the input's
  // surface is not simply passed through.
  EXPECT_NE(g, SurfaceAt(input));
  EXPECT_LE(MappedDistance(SurfaceAt(input), g, TqGeMatrix3d()), 1e-12);

  // No input, and an input that has no surface: null, no kernel call.
  auto* none = new KxOffsetSurface(model, nullptr, 1.0);
  auto* empty = new surfacetest::TestSurface(model, nullptr);
  auto* onEmpty = new KxOffsetSurface(model, empty, 1.0);
  NewBuilds();
  EXPECT_EQ(SurfaceAt(none), nullptr);
  EXPECT_EQ(SurfaceAt(onEmpty), nullptr);
  EXPECT_EQ(NewBuilds(), 0);
}

TEST_F(KxOffsetSurfaceTest, AnOffsetThatFoldsGivesNoSurfaceCachedUntilTheDistanceChanges) {
  // The wavy patch bends with radii well below 50: a distance of 50 on either side folds.
  auto* offset = new KxOffsetSurface(model, NewCVSurface(*cvsurfacetest::Wavy()), 50.0);
  NewBuilds();
  EXPECT_EQ(SurfaceAt(offset), nullptr);
  EXPECT_EQ(SurfaceAt(offset, 10), nullptr);
  // Two requests at different times cost one build, so the failed result is remembered like a good
  // one. A new distance has to clear it, or the surface would stay missing.
  EXPECT_EQ(NewBuilds(), 1);
  offset->SetOffset(0, 0.05);
  EXPECT_NE(SurfaceAt(offset), nullptr);
}

TEST_F(KxOffsetSurfaceTest, SetOffsetOnlyChangesADifferentValueAndRecordsTheParametersUndo) {
  auto* offset = new KxOffsetSurface(model, NewCVSurface(*surfacetest::FlatPatch()), 2.0);
  ASSERT_NE(SurfaceAt(offset), nullptr);
  // Drops the undo records left by the creation, so the depths checked below count only the edits
  // made in this test.
  theHold.Flush();
  NewBuilds();
  Undoable([&] { EXPECT_EQ(offset->SetOffset(0, 2.0), Kx::Success); });
  // Setting the value already held reports success, yet it leaves no undo step and causes no
  // rebuild.
  EXPECT_EQ(theHold.UndoDepth(), 0);
  ASSERT_NE(SurfaceAt(offset), nullptr);
  EXPECT_EQ(NewBuilds(), 0);
  Undoable([&] { EXPECT_EQ(offset->SetOffset(0, 3.0), Kx::Success); });
  EXPECT_EQ(theHold.UndoDepth(), 1);
  EXPECT_NEAR(std::fabs(PointAt(SurfaceAt(offset), 0.5, 0.5).z), 3.0, 1e-9);
  ASSERT_TRUE(theHold.Restore());
  EXPECT_EQ(offset->GetOffset(0), 2.0);
  EXPECT_NEAR(std::fabs(PointAt(SurfaceAt(offset), 0.5, 0.5).z), 2.0, 1e-9);
  ASSERT_TRUE(theHold.Redo());
  EXPECT_EQ(offset->GetOffset(0), 3.0);
  // A value the real refuses is a failure, and nothing changes.
  Undoable([&] { EXPECT_EQ(offset->SetOffset(0, std::numeric_limits<double>::quiet_NaN()), Kx::Failure); });
  EXPECT_EQ(theHold.UndoDepth(), 1);
  EXPECT_EQ(offset->GetOffset(0), 3.0);
}

TEST_F(KxOffsetSurfaceTest, NegateOffsetFlipsValueAndKeysAndTwiceRestoresThem) {
  auto* offset = new KxOffsetSurface(model, NewCVSurface(*surfacetest::FlatPatch()), 2.5);
  offset->NegateOffset();
  EXPECT_EQ(offset->GetOffset(0), -2.5);
  offset->NegateOffset();
  EXPECT_EQ(offset->GetOffset(0), 2.5);
  // After two negations the constant is 2.5 again. The keys then replace it, and one more negation
  // must reach each key: 1 becomes -1 and 4 becomes -4.
  Key(As<KxReal>(offset->GetOffsetId()), {{0, 1.0}, {10, 4.0}});
  offset->NegateOffset();
  EXPECT_NEAR(offset->GetOffset(10), -4.0, 1e-6);
  EXPECT_NEAR(offset->GetOffset(0), -1.0, 1e-6);
}

TEST_F(KxOffsetSurfaceTest, SetInputSurfaceUndoesAndRefusesACycle) {
  // The sizes differ so that the far corner tells which input was used: its x is 2 on the first
  // patch and 8 on the second. Offsetting a flat patch moves it along z and leaves x alone.
  KxCVSurface* a = NewCVSurface(*surfacetest::FlatPatch(2.0));
  KxCVSurface* b = NewCVSurface(*surfacetest::FlatPatch(8.0));
  auto* offset = new KxOffsetSurface(model, a, 1.0);
  auto* chained = new KxOffsetSurface(model, offset, 1.0);
  theHold.Flush();
  Undoable([&] { EXPECT_EQ(offset->SetInputSurface(b), Kx::Success); });
  EXPECT_EQ(offset->InputSurface(), b);
  EXPECT_NEAR(PointAt(SurfaceAt(offset), 1.0, 1.0).x, 8.0, 1e-9);
  ASSERT_TRUE(theHold.Restore());
  EXPECT_EQ(offset->GetSurface(), a);
  EXPECT_NEAR(PointAt(SurfaceAt(offset), 1.0, 1.0).x, 2.0, 1e-9);
  ASSERT_TRUE(theHold.Redo());
  EXPECT_EQ(offset->InputSurface(), b);
  // The surface itself and a surface built on it would make the build recurse.
  EXPECT_EQ(offset->SetInputSurface(offset), Kx::Failure);
  // The chained surface takes this one as its input, so accepting it would close a loop of two.
  // Both refusals leave the current input in place.
  EXPECT_EQ(offset->SetInputSurface(chained), Kx::Failure);
  EXPECT_EQ(offset->InputSurface(), b);
}

TEST_F(KxOffsetSurfaceTest, CreationUndoesAndRedoes) {
  KxCVSurface* input = NewCVSurface(*surfacetest::FlatPatch());
  theHold.Flush();
  const int before = model->ObjectListCount();
  // The surface brings a distance parameter with it. Counting the reals beforehand shows whether
  // undo removes that parameter too or leaves it behind in the model.
  const size_t reals = sceneroundtrip::ObjectsOf<KxReal>(model).size();
  KxOffsetSurface* offset = nullptr;
  Undoable([&] { offset = new KxOffsetSurface(model, input, 1.5); });
  EXPECT_GT(model->ObjectListCount(), before);
  ASSERT_TRUE(theHold.Restore());
  EXPECT_EQ(sceneroundtrip::ObjectsOf<KxOffsetSurface>(model).size(), 0u);
  EXPECT_EQ(sceneroundtrip::ObjectsOf<KxReal>(model).size(), reals);
  ASSERT_TRUE(theHold.Redo());
  // The surface is looked up by type after the redo, which shows that it is back in the model with
  // its distance and can build again.
  auto surfaces = sceneroundtrip::ObjectsOf<KxOffsetSurface>(model);
  ASSERT_EQ(surfaces.size(), 1u);
  EXPECT_EQ(surfaces[0]->GetOffset(0), 1.5);
  EXPECT_NE(SurfaceAt(surfaces[0]), nullptr);
}

TEST_F(KxOffsetSurfaceTest, DeletingTheInputMakesItAFreeCVSurfaceOfItsShape) {
  KxCVSurface* input = NewCVSurface(*cvsurfacetest::Wavy());
  auto* offset = new KxOffsetSurface(model, input, 0.2);
  offset->SetName(L"Off");
  // The point is taken before the deletion, since the offset surface no longer exists afterwards
  // and the replacement must keep its shape.
  const TqGePoint3d at = PointAt(SurfaceAt(offset), 0.4, 0.6);
  model->DeleteObject(0, input->ObjectId(), nullptr, 1);
  EXPECT_EQ(sceneroundtrip::ObjectsOf<KxOffsetSurface>(model).size(), 0u);
  KxCVSurface* free = nullptr;
  // The replacement is a different object of a different type, so it is found by the name it took
  // over from the offset surface.
  for (KxCVSurface* s : sceneroundtrip::ObjectsOf<KxCVSurface>(model))
    if (std::wstring(s->Name()) == L"Off") free = s;
  ASSERT_NE(free, nullptr);
  ZqSurface* g = SurfaceAt(free);
  ASSERT_NE(g, nullptr);
  EXPECT_LE(PointAt(g, 0.4, 0.6).distanceTo(at), 1e-9);
}

TEST_F(KxOffsetSurfaceTest, TransformAnswersFacadeReferencesAndFactory) {
  KxCVSurface* input = NewCVSurface(*surfacetest::FlatPatch());
  auto* offset = new KxOffsetSurface(model, input, 1.0);
  KxObjectIdSet set;
  EXPECT_EQ(offset->IsTransformable(set), 1);
  EXPECT_EQ(offset->ImplicitTransform(set), 1);
  // The offset surface has no position of its own: to move it, its input must move. So the input
  // is what gets added to the set.
  EXPECT_EQ(offset->AppendTransformAlsoIdSet(set), Kx::Success);
  EXPECT_TRUE(set.Contains(input->ObjectId()));

  // The base class slots come first, followed by the input and then the distance. With a total of
  // 3 that makes b equal to 1, so slot 3 is past the end and gives null.
  const int b = offset->KxSurface::ReferenceSlotCount();
  EXPECT_EQ(offset->ReferenceSlotCount(), 3);
  EXPECT_EQ(offset->ReferenceSlotTarget(b), input->ObjectId());
  EXPECT_EQ(offset->ReferenceSlotTarget(b + 1), offset->GetOffsetId());
  EXPECT_EQ(offset->ReferenceSlotTarget(3), nullptr);
  auto* real = As<KxReal>(offset->GetOffsetId());
  ASSERT_NE(real, nullptr);
  EXPECT_EQ(std::wstring(real->Name()), L"Offset");
  EXPECT_EQ(real->WorldUnits(), 1);
  // The range reaches as far below zero as above it, which lets a distance be negative and lets
  // NegateOffset flip any value within it.
  EXPECT_EQ(real->GetBounds(), KxBounds(KxBoundsNone, -1e30, 1e30));
  EXPECT_EQ(real->AutoCreated(), 1);

  KxUIObject* facade = offset->UIObject(0);
  ASSERT_NE(facade, nullptr);
  EXPECT_EQ(facade, offset->UIObject(0));
  EXPECT_EQ(facade->Type(), Kx::KxUIOffsetSurfaceType);
  EXPECT_EQ(KxUIOffsetSurface::Cast(facade)->OffsetSurface(), offset);
  // The facade is cached per argument: the same argument returns the same object, and a different
  // one gets its own.
  EXPECT_NE(offset->UIObject(420), nullptr);
  EXPECT_NE(offset->UIObject(420), facade);

  EXPECT_EQ(offset->Type(), Kx::KxOffsetSurfaceType);
  EXPECT_TRUE(offset->IsKindOf(Kx::KxSurfaceType));
  EXPECT_EQ(offset->ClassID(), HostClassId(0x91919191u, 0x1DEB0753u));
  // The factory's object belongs to no model, so the test owns it. It starts without an input
  // surface.
  std::unique_ptr<KxRuntimeTypeable> made(Kx::Factory(Kx::KxOffsetSurfaceType));
  ASSERT_NE(KxOffsetSurface::Cast(made.get()), nullptr);
  EXPECT_EQ(KxOffsetSurface::Cast(made.get())->InputSurface(), nullptr);
}

}  // namespace
