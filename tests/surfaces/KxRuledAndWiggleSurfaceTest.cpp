// The ruled surface (segments between two curves, reversed and started as asked, its index-checked
// setters with undo) and the wiggle surface (its formula, its parameters, the factory).
#include <gtest/gtest.h>

#include <cmath>

#include "core/Kx.h"
#include "core/KxObjectIdSet.h"
#include "host/Hold.h"
#include "surfaces/DependentSurfaceTestSupport.h"
#include "surfaces/KxRuledSurface.h"
#include "surfaces/KxWiggleSurface.h"
#include "ui/KxUIRuledSurface.h"

namespace {

using namespace dependentsurfacetest;

// Adds nothing to the shared fixture; it gives the ruled surface tests a suite name of their own.
class KxRuledSurfaceTest : public DependentSurfaceFixture {};

// The distance of p from the segment ab, and the fraction of its foot along it.
double SegmentDistance(const TqGePoint3d& p, const TqGePoint3d& a, const TqGePoint3d& b, double& fraction) {
  const TqGeVector3d ab = b - a;
  const double len2 = ab.dotProduct(ab);
  // The fraction is returned unclamped, so a point beyond an end shows up as below 0 or above 1. A
  // segment of zero length gives 0, which avoids the division and measures the distance from a.
  fraction = len2 > 0.0 ? (p - a).dotProduct(ab) / len2 : 0.0;
  // Only the distance uses the clamped value. With a = (0, 0, 0), b = (4, 0, 0) and p = (5, 1, 0),
  // the fraction is 20 / 16 = 1.25, f is 1 and the distance is taken from b, about 1.414.
  const double f = std::min(1.0, std::max(0.0, fraction));
  return p.distanceTo(a + ab * f);
}

TEST_F(KxRuledSurfaceTest, EveryPointLiesOnTheSegmentBetweenTheCurvesAsReversedAndStarted) {
  KxWholeCVCurve* from = NewCurve(Segment({0, 0, 0}, {4, 0, 0}));
  KxWholeCVCurve* to = NewCurve(Cubic({{0, 1, 2}, {1, 3, 2.5}, {3, -1, 1.5}, {4, 1, 2}}));
  KxWholeCVCurve* ring = NewCurve(Circle(1.0, 0.0, 1.0, 5.0));
  struct Case {
    const char* name;
    KxCurve* to;
    int reverse0, reverse1;
    double start1;
  } cases[] = {{"plain", to, 0, 0, 0.0},
               {"from reversed", to, 1, 0, 0.0},
               {"both reversed", to, 1, 1, 0.0},
               {"ring started", ring, 0, 0, 0.25},
               {"ring started and reversed", ring, 0, 1, 0.6}};
  for (const Case& k : cases) {
    auto* ruled = new KxRuledSurface(model, from, k.to);
    // All three settings are made before the first request, so the first build already has to
    // honour them.
    ruled->SetReverseInputDirection(0, k.reverse0);
    ruled->SetReverseInputDirection(1, k.reverse1);
    ruled->SetInputStartParameter(1, k.start1);
    ZqSurface* g = SurfaceAt(ruled);
    ASSERT_NE(g, nullptr) << k.name;
    ZqCurve* a = CurveAt(from);
    ZqCurve* b = CurveAt(k.to);
    const bool closed = k.to == ring;
    ForGrid(g, 16, [&](double fu, double fv, double u, double v, const TqGePoint3d& p) {
      (void)u;
      (void)v;
      // The curves are evaluated on [0, 1], so a grid fraction serves as a curve parameter and a
      // reversed curve is read at 1 - fu.
      const double ta = k.reverse0 ? 1.0 - fu : fu;
      double tb = k.reverse1 ? 1.0 - fu : fu;
      // The reversal comes first and the start is added afterwards, wrapping round the ring. With
      // start 0.6, reversed, fu = 0.25 gives 0.75, then 1.35, then 0.35.
      if (closed) tb = std::fmod(k.start1 + tb, 1.0);
      double fraction = 0.0;
      EXPECT_LE(SegmentDistance(p, PointAt(a, ta), PointAt(b, tb), fraction), 1e-9) << k.name << " " << fu;
      // Non-rational inputs: at the fraction v of the segment.
      if (!closed) {
        // The ring is a rational circle whose weights shift points along the segment, so for it
        // only the distance is checked.
        EXPECT_NEAR(fraction, fv, 1e-9) << k.name;
      }
    });
  }
}

TEST_F(KxRuledSurfaceTest, IndexedSettersCheckTheirIndexAndRecordOneUndoStepPerChange) {
  KxWholeCVCurve* from = NewCurve(Segment({0, 0, 0}, {1, 0, 0}));
  KxWholeCVCurve* to = NewCurve(Segment({0, 1, 0}, {1, 1, 1}));
  auto* ruled = new KxRuledSurface(model, from, to);
  // The surface is built before any change, so the later point checks also prove that each setter
  // drops the cached result.
  ASSERT_NE(SurfaceAt(ruled), nullptr);
  theHold.Flush();
  // Only 0 (from) and 1 (to) are valid for the setters. A bad index or a NaN is refused without an
  // undo step, while the getter answers 0.0 for a bad index.
  EXPECT_EQ(ruled->SetInputStartParameter(2, 0.5), Kx::Failure);
  EXPECT_EQ(ruled->SetInputStartParameter(0, std::nan("")), Kx::Failure);
  EXPECT_EQ(ruled->InputStartParameter(2), 0.0);
  EXPECT_EQ(ruled->SetReverseInputDirection(5, 1), Kx::Failure);
  EXPECT_EQ(theHold.UndoDepth(), 0);

  Undoable([&] {
    EXPECT_EQ(ruled->SetReverseInputDirection(0, 1), Kx::Success);
    // Repeating the value is a success, and a single Restore further down takes the direction back
    // to 0.
    EXPECT_EQ(ruled->SetReverseInputDirection(0, 1), Kx::Success);
  });
  EXPECT_EQ(ruled->ReverseInputDirection(0), 1);
  // With the from curve reversed, the corner (0, 0) is its far end, (1, 0, 0).
  EXPECT_LE(PointAt(SurfaceAt(ruled), 0.0, 0.0).distanceTo(TqGePoint3d(1, 0, 0)), 1e-12);
  Undoable([&] { ruled->SetInputStartParameter(1, 3.0); });
  // A start of 3.0 is clamped to the end of the range, as on the extrude and lathe surfaces.
  EXPECT_EQ(ruled->InputStartParameter(1), 1.0);
  // The start parameter was changed last, so it is undone first. After the second Restore, Redo
  // replays the older step, the direction.
  ASSERT_TRUE(theHold.Restore());
  EXPECT_EQ(ruled->InputStartParameter(1), 0.0);
  ASSERT_TRUE(theHold.Restore());
  EXPECT_EQ(ruled->ReverseInputDirection(0), 0);
  EXPECT_LE(PointAt(SurfaceAt(ruled), 0.0, 0.0).distanceTo(TqGePoint3d(0, 0, 0)), 1e-12);
  ASSERT_TRUE(theHold.Redo());
  EXPECT_EQ(ruled->ReverseInputDirection(0), 1);

  KxWholeCVCurve* other = NewCurve(Segment({0, 2, 0}, {1, 2, 0}));
  Undoable([&] { EXPECT_EQ(ruled->SetInputToCurve(other), Kx::Success); });
  // The getter does not check its index as the setters do: 0 gives the from curve and 7 still
  // gives the to curve.
  EXPECT_EQ(ruled->GetCurve(7), other);
  ASSERT_TRUE(theHold.Restore());
  EXPECT_EQ(ruled->InputToCurve(), to);
  EXPECT_EQ(ruled->GetCurve(0), from);
}

TEST_F(KxRuledSurfaceTest, AMissingCurveGivesNullBeforeTheKernelAndDeletingOneMakesItFree) {
  KxWholeCVCurve* from = NewCurve(Segment({0, 0, 0}, {1, 0, 0}));
  KxWholeCVCurve* to = NewCurve(Segment({0, 1, 0}, {1, 1, 1}));
  // This one stays incomplete for the whole test. It depends on the from curve alone, so deleting
  // the to curve must not touch it.
  auto* half = new KxRuledSurface(model, from, nullptr);
  NewBuilds();
  EXPECT_EQ(SurfaceAt(half), nullptr);
  EXPECT_EQ(NewBuilds(), 0);
  auto* ruled = new KxRuledSurface(model, from, to);
  ruled->SetName(L"Ruled");
  // The midpoint is recorded before the deletion, so the free surface can be compared with the
  // shape it replaces.
  const TqGePoint3d at = PointAt(SurfaceAt(ruled), 0.5, 0.5);
  // The incomplete surface added nothing to the count; this is the complete one's single build.
  EXPECT_EQ(NewBuilds(), 1);
  model->DeleteObject(0, to->ObjectId(), nullptr, 1);
  EXPECT_EQ(sceneroundtrip::ObjectsOf<KxRuledSurface>(model).size(), 1u);  // the one without a to curve
  bool found = false;
  for (KxCVSurface* s : sceneroundtrip::ObjectsOf<KxCVSurface>(model)) {
    // The replacement is a different object, so it is looked up by the name it took over.
    if (std::wstring(s->Name()) != L"Ruled") continue;
    found = true;
    EXPECT_LE(PointAt(SurfaceAt(s), 0.5, 0.5).distanceTo(at), 1e-9);
  }
  EXPECT_TRUE(found);
}

TEST_F(KxRuledSurfaceTest, ProtocolReferencesAndFacade) {
  KxWholeCVCurve* from = NewCurve(Segment({0, 0, 0}, {1, 0, 0}));
  KxWholeCVCurve* to = NewCurve(Segment({0, 1, 0}, {1, 1, 1}));
  auto* ruled = new KxRuledSurface(model, from, to);
  KxObjectIdSet set;
  EXPECT_EQ(ruled->IsTransformable(set), 1);
  // The shape comes entirely from the two curves, so moving both moves the surface and it needs no
  // transform of its own. That is why both curves are added to the set below.
  EXPECT_EQ(ruled->ImplicitTransform(set), 1);
  ruled->AppendTransformAlsoIdSet(set);
  EXPECT_TRUE(set.Contains(from->ObjectId()));
  EXPECT_TRUE(set.Contains(to->ObjectId()));
  KxObjectIdSet inputs = ruled->InputCurveSet();
  EXPECT_EQ(inputs.Count(), 2);
  // Slot 0 belongs to the surface base, then come the from curve and the to curve.
  EXPECT_EQ(ruled->ReferenceSlotCount(), 3);
  EXPECT_EQ(ruled->ReferenceSlotTarget(1), from->ObjectId());
  EXPECT_EQ(ruled->ReferenceSlotTarget(2), to->ObjectId());
  EXPECT_EQ(ruled->ReferenceSlotTarget(3), nullptr);
  KxUIObject* facade = ruled->UIObject(0);
  ASSERT_NE(KxUIRuledSurface::Cast(facade), nullptr);
  // Another facade code must not be answered with the ruled facade cached for code 0.
  EXPECT_NE(ruled->UIObject(42), facade);
  EXPECT_EQ(ruled->ClassID(), HostClassId(0x91919191u, 0x1DEB075Du));
}

// Also an empty fixture, used to group the wiggle tests.
class KxWiggleSurfaceTest : public DependentSurfaceFixture {};

TEST_F(KxWiggleSurfaceTest, TheSheetMatchesItsFormulaAndFollowsItsParameters) {
  auto* wiggle = new KxWiggleSurface(model, 6.0, 4.0, 0.5);
  // Takes the expected values as arguments and requests the surface afresh each time, so it can be
  // repeated after every parameter change.
  auto check = [&](double width, double depth, double height) {
    ZqSurface* g = SurfaceAt(wiggle);
    ASSERT_NE(g, nullptr);
    ForGrid(g, 40, [&](double a, double b, double, double, const TqGePoint3d& p) {
      EXPECT_NEAR(p.x, width * a, 1e-12);
      EXPECT_NEAR(p.y, depth * b, 1e-12);
      // x and y are linear and match almost exactly, while the sine product is only approximated.
      // The tolerance therefore scales with the height, using its absolute value because a later
      // call passes -2.
      EXPECT_NEAR(p.z, height * std::sin(2 * M_PI * a) * std::sin(2 * M_PI * b),
                  ZqI::kWigglyTolerance * std::fabs(height));
    });
  };
  check(6.0, 4.0, 0.5);
  // The qualified call gets the base's own slot count, which is where this kind's slots begin:
  // width at b, depth at b + 1, height at b + 2.
  const int b = wiggle->KxSurface::ReferenceSlotCount();
  auto* width = As<KxReal>(wiggle->ReferenceSlotTarget(b));
  auto* height = As<KxReal>(wiggle->ReferenceSlotTarget(b + 2));
  ASSERT_NE(width, nullptr);
  ASSERT_NE(height, nullptr);
  EXPECT_EQ(std::wstring(width->Name()), L"Width");
  EXPECT_EQ(std::wstring(As<KxReal>(wiggle->ReferenceSlotTarget(b + 1))->Name()), L"Depth");
  EXPECT_EQ(std::wstring(height->Name()), L"Wiggle");
  NewBuilds();
  // The parameter is changed directly, not through the surface, so the surface has to learn of it
  // by notification and rebuild once.
  width->SetReal(0, 8.0);
  check(8.0, 4.0, 0.5);
  EXPECT_EQ(NewBuilds(), 1);
  wiggle->SetHeight(0, -2.0);
  EXPECT_EQ(Value(height, 0), -2.0);
  wiggle->SetDepth(0, 3.0);
  wiggle->SetWidth(0, 5.0);
  check(5.0, 3.0, -2.0);
  NewBuilds();
  // Writing the width already held keeps the cached surface.
  wiggle->SetWidth(0, 5.0);
  ASSERT_NE(SurfaceAt(wiggle), nullptr);
  EXPECT_EQ(NewBuilds(), 0);
  EXPECT_EQ(wiggle->ReferenceSlotCount(), 4);
  EXPECT_EQ(wiggle->ReferenceSlotTarget(4), nullptr);
}

TEST_F(KxWiggleSurfaceTest, AnimatedParametersRebuildOutsideTheirValidityAndAZeroWidthBuildsNothing) {
  auto* wiggle = new KxWiggleSurface(model, 2.0, 2.0, 1.0);
  Key(As<KxReal>(wiggle->ReferenceSlotTarget(wiggle->KxSurface::ReferenceSlotCount() + 2)),
      {{0, 1.0}, {10, 3.0}});
  // Time 10 is asked again after 0 and 5, so a result left over from another time would show.
  for (int t : {10, 0, 5, 10}) {
    // The keys run from 1 at time 0 to 3 at time 10, so time 5 gives 2. A quarter of the way along
    // both directions each sine is 1, so z is the height itself.
    const double expected = 1.0 + 0.2 * t;
    EXPECT_NEAR(PointAt(SurfaceAt(wiggle, t), 0.25, 0.25).z, expected, 1e-4 * expected) << t;
  }
  auto* flat = new KxWiggleSurface(model, 0.0, 2.0, 1.0);
  NewBuilds();
  EXPECT_EQ(SurfaceAt(flat), nullptr);
  // Unlike a missing curve, a zero width does reach the kernel, which refuses it. The failure is
  // then kept, so the request at time 40 starts no second build.
  EXPECT_EQ(NewBuilds(), 1);
  EXPECT_EQ(SurfaceAt(flat, 40), nullptr);
  EXPECT_EQ(NewBuilds(), 0);
}

TEST_F(KxWiggleSurfaceTest, TheFactoryMakesAnEmptyOneWithTheSurfacesOwnFacade) {
  // The factory's object is held by the test and not handed to the model, so the unique_ptr has to
  // free it. The cast pointer is only a view of it.
  std::unique_ptr<KxRuntimeTypeable> made(Kx::Factory(Kx::KxWiggleSurfaceType));
  auto* empty = KxWiggleSurface::Cast(made.get());
  ASSERT_NE(empty, nullptr);
  // An object from the factory has no parameters yet, so its slots must be read as possibly null.
  EXPECT_EQ(empty->ReferenceSlotTarget(1), nullptr);
  auto* wiggle = new KxWiggleSurface(model, 1.0, 1.0, 1.0);
  // This kind has no facade class of its own and answers with the general surface one.
  EXPECT_EQ(wiggle->UIObject(0)->Type(), Kx::KxUISurfaceType);
  KxObjectIdSet set;
  // There is no input curve and no axis to move, so it is neither transformable nor given a gizmo.
  EXPECT_EQ(wiggle->IsTransformable(set), 0);
  EXPECT_EQ(wiggle->HasGizmo(), 0);
  EXPECT_EQ(wiggle->ClassID(), HostClassId(0x91919191u, 0x1DEB0754u));
}

}  // namespace
