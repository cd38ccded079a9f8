// The extrude and lathe surfaces: cylinders and cones from their profiles, the full turn that closes,
// the start parameter's mapping onto the profile's range, the lathe's angle clamp and constant, the
// amount and angle setters with undo, the axis placement and gizmo shapes, rebuilds, and what deleting
// the profile does.
#include <gtest/gtest.h>

#include <cmath>

#include "core/KxObjectIdSet.h"
#include "host/Hold.h"
#include "host/PolyShape.h"
#include "params/KxRay.h"
#include "surfaces/DependentSurfaceTestSupport.h"
#include "surfaces/KxExtrudeSurface.h"
#include "surfaces/KxLatheSurface.h"
#include "ui/KxUIExtrudeSurface.h"
#include "ui/KxUILatheSurface.h"

namespace {

using namespace dependentsurfacetest;

// Adds two builders to the shared fixture. Both surface kinds under test are placed by an axis
// that starts as the world z axis through the origin, so most checks reduce to a distance from z
// and a height along it.
class KxProfileSweepSurfaceTest : public DependentSurfaceFixture {
 protected:
  // The angle is in degrees, and the identity packet and matrix leave the axis on world z. A null
  // profile is accepted, and one test relies on that to get a lathe that can't build.
  KxLatheSurface* NewLathe(KxCurve* profile, float degrees) {
    return new KxLatheSurface(model, profile, degrees, MakeIdentityPacket(), TqGeMatrix3d());
  }
  // The circle of radius r about (cx, 0, 0) in the xz plane, over [t0, t1].
  static ZqCVCurve UprightCircle(double r, double cx, double t0 = 0.0, double t1 = 1.0) {
    // The matrix starts as the identity and only the changed entries are written. It takes (x, y,
    // 0) to (x + cx, 0, y), so with r = 1 and cx = 4 the point (0, 1, 0) lands on (4, 0, 1).
    ZqCVCurve c = Circle(r, t0, t1);
    TqGeMatrix3d m;
    m(1, 1) = 0.0;
    m(1, 2) = -1.0;
    m(2, 1) = 1.0;
    m(2, 2) = 0.0;
    m(0, 3) = cx;
    // EXPECT rather than ASSERT, because the ASSERT macros return without a value and can't be
    // used in a function that returns a curve.
    EXPECT_EQ(c.Transform(m), ZqI::eOk);
    return c;
  }
};

double AxisDistance(const TqGePoint3d& p) { return std::hypot(p.x, p.y); }

TEST_F(KxProfileSweepSurfaceTest, AnExtrudedCircleIsTheCylinderUpOrDownByTheAmount) {
  KxWholeCVCurve* circle = NewCurve(Circle(2.0));
  // Both extrusions share one profile curve. The negative amount shows that the sign picks the
  // direction along the axis.
  for (float amount : {3.0f, -1.5f}) {
    auto* extrude = new KxExtrudeSurface(model, circle, amount);
    ZqSurface* g = SurfaceAt(extrude);
    ASSERT_NE(g, nullptr) << amount;
    ForGrid(g, 32, [&](double, double b, double, double, const TqGePoint3d& p) {
      EXPECT_NEAR(AxisDistance(p), 2.0, 1e-12);
      // The second grid fraction runs along the amount: for -1.5, b = 0.5 must give z = -0.75.
      EXPECT_NEAR(p.z, b * amount, 1e-12);
    });
  }
}

TEST_F(KxProfileSweepSurfaceTest, OnlyTheAxisDirectionMovesTheExtrusion) {
  auto* extrude = new KxExtrudeSurface(model, NewCurve(Segment({0, 0, 0}, {1, 0, 0})), 2.0f);
  // The axis turned onto +Y and moved far away: the extrusion runs along +Y from the profile.
  TqGeMatrix3d m;
  // The third column becomes (0, 1, 0), so the local z direction points along +Y. The fourth
  // column carries the move to x = 50.
  m(1, 1) = 0.0;
  m(1, 2) = 1.0;
  m(2, 1) = -1.0;
  m(2, 2) = 0.0;
  m(0, 3) = 50.0;
  extrude->SetTransform(0, Assign(m));
  // The gizmo follows the axis position even though the surface ignores it.
  EXPECT_NEAR(extrude->GetGizmoCenter(0).x, 50.0, 1e-12);
  ZqSurface* g = SurfaceAt(extrude);
  ASSERT_NE(g, nullptr);
  // The segment's end (1, 0, 0) plus 2 along +Y is (1, 2, 0). If the axis position leaked into the
  // build, x would be off by 50.
  EXPECT_LE(PointAt(g, 1.0, 1.0).distanceTo(TqGePoint3d(1, 2, 0)), 1e-12);
}

TEST_F(KxProfileSweepSurfaceTest, ALatheOfASegmentIsACylinderOrAConeAndAFullTurnCloses) {
  struct Case {
    const char* name;
    TqGePoint3d a, b;
  } cases[] = {{"cylinder", {2, 0, 0}, {2, 0, 3}}, {"cone", {3, 0, 0}, {0.5, 0, 4}}};
  // The cylinder keeps radius 2 over its height. The cone's radius falls from 3 to 0.5 while z
  // climbs from 0 to 4.
  for (const Case& k : cases) {
    KxWholeCVCurve* profile = NewCurve(Segment(k.a, k.b));
    auto* lathe = NewLathe(profile, 360.0f);
    ZqSurface* g = SurfaceAt(lathe);
    ASSERT_NE(g, nullptr) << k.name;
    ZqCurve* c = CurveAt(profile);
    double u0, u1, v0, v1;
    g->ParameterRange(u0, u1, v0, v1);
    ForGrid(g, 32, [&](double, double, double u, double v, const TqGePoint3d& p) {
      // The surface's u is used directly as the profile's parameter, which requires the lathe to
      // keep the profile's own range in u. Turning about z changes neither the radius nor the
      // height, so both are compared with the profile point.
      const TqGePoint3d q = PointAt(c, u);
      EXPECT_NEAR(AxisDistance(p), AxisDistance(q), 1e-12) << k.name;
      EXPECT_NEAR(p.z, q.z, 1e-12) << k.name;
      // The seam: the turn ends where it started.
      if (v == v0) {
        EXPECT_LE(p.distanceTo(PointAt(g, u, v1)), 1e-12) << k.name;
      }
    });
  }
}

TEST_F(KxProfileSweepSurfaceTest, TheStartParameterMapsOntoTheProfilesRangeAsTheSeam) {
  // A circle on [2, 6]: fraction 0.5 is kernel parameter 4, the point (-r, 0, 0).
  KxWholeCVCurve* circle = NewCurve(Circle(2.0, 2.0, 6.0));
  auto* extrude = new KxExtrudeSurface(model, circle, 1.0f);
  // The circle stands clear of the axis, between x = 3 and x = 5, and has the same range as the
  // extruded one, so a single expected parameter serves both surfaces.
  auto* lathe = NewLathe(NewCurve(UprightCircle(1.0, 4.0, 2.0, 6.0)), 90.0f);
  // The casts give the braced list one element type, which the range loop needs. The setter under
  // test belongs to the common base.
  for (KxProfileSweepSurface* s :
       {static_cast<KxProfileSweepSurface*>(extrude), static_cast<KxProfileSweepSurface*>(lathe)}) {
    EXPECT_EQ(s->SetInputStartParameter(0.5), Kx::Success);
    ZqSurface* g = SurfaceAt(s);
    ASSERT_NE(g, nullptr);
    double u0, u1, v0, v1;
    g->ParameterRange(u0, u1, v0, v1);
    const TqGePoint3d seam = PointAt(g, u0, v0);
    // The fraction maps as 2 + 0.5 * (6 - 2) = 4. At v0 the extrusion has not moved and the lathe
    // has not turned, so both surfaces must show the profile point itself there.
    const TqGePoint3d expected = PointAt(CurveAt(s->InputCurve()), 4.0);
    EXPECT_LE(seam.distanceTo(expected), 1e-9);
  }
  // A finite value outside 0 to 1 is clamped and still reported as a success, unlike the
  // non-finite values below, which are refused.
  EXPECT_EQ(extrude->SetInputStartParameter(1.5), Kx::Success);
  EXPECT_EQ(extrude->InputStartParameter(), 1.0);
  EXPECT_EQ(extrude->SetInputStartParameter(-0.2), Kx::Success);
  EXPECT_EQ(extrude->InputStartParameter(), 0.0);
  // Emptying the undo stack first makes the depth of 0 below prove that the refused calls recorded
  // nothing.
  theHold.Flush();
  for (double bad : {std::nan(""), HUGE_VAL, -HUGE_VAL})
    EXPECT_EQ(lathe->SetInputStartParameter(bad), Kx::Failure);
  // The value set in the loop above survives the three refused calls.
  EXPECT_EQ(lathe->InputStartParameter(), 0.5);
  EXPECT_EQ(theHold.UndoDepth(), 0);
  Undoable([&] { lathe->SetInputStartParameter(0.25); });
  ASSERT_TRUE(theHold.Restore());
  EXPECT_EQ(lathe->InputStartParameter(), 0.5);
}

TEST_F(KxProfileSweepSurfaceTest, TheLatheAngleClampsOnReadingAndTurnsByTheFilesConstant) {
  KxWholeCVCurve* profile = NewCurve(Segment({1, 0, 0}, {1, 0, 1}));
  auto* lathe = NewLathe(profile, 180.0f);
  auto* angle = As<KxReal>(lathe->GetAngleId());
  ASSERT_NE(angle, nullptr);
  EXPECT_EQ(std::wstring(angle->Name()), L"Angle");
  EXPECT_EQ(angle->WorldUnits(), 0);
  // 180 degrees reach the kernel as 3.1415926535, not pi: the end of the turn is 9e-11 off the x axis.
  ZqSurface* half = SurfaceAt(lathe);
  ASSERT_NE(half, nullptr);
  double u0, u1, v0, v1;
  half->ParameterRange(u0, u1, v0, v1);
  // The start of the profile, (1, 0, 0), carried to the end of the half turn.
  const TqGePoint3d end = PointAt(half, u0, v1);
  EXPECT_NEAR(end.x, -1.0, 1e-12);
  EXPECT_NEAR(end.y, std::sin(180.0 * KxLatheSurface::kRadiansPerDegree), 1e-15);
  // The sine of pi in double precision is about 1e-16, so this floor fails if the true pi replaces
  // the shorter constant.
  EXPECT_GT(end.y, 5e-11);

  EXPECT_EQ(lathe->SetAngle(0, 400.0), Kx::Success);
  // The parameter keeps the 400 it was given and only the surface's getter limits it to 360, so
  // code that reads the parameter directly sees the unclamped value.
  EXPECT_EQ(angle->StoredValue(), 400.0);
  EXPECT_EQ(lathe->GetAngle(0), 360.0);
  ZqSurface* full = SurfaceAt(lathe);
  ASSERT_NE(full, nullptr);
  // The range is read again because the surface has been rebuilt for a different angle.
  full->ParameterRange(u0, u1, v0, v1);
  // Turning by 360 times the constant would stop about 1.8e-10 short at radius 1, so this
  // tolerance holds only when a full turn is closed exactly.
  EXPECT_LE(PointAt(full, u1, v0).distanceTo(PointAt(full, u1, v1)), 1e-12);
}

TEST_F(KxProfileSweepSurfaceTest, AmountAndAngleSettersRecordTheSurfacesUndoOnlyForANewValue) {
  auto* extrude = new KxExtrudeSurface(model, NewCurve(Circle(1.0)), 2.0f);
  auto* lathe = NewLathe(NewCurve(Segment({1, 0, 0}, {1, 0, 1})), 90.0f);
  // Builds the surface now, so that the request after the unchanged amount can be answered from
  // the cache.
  ASSERT_NE(SurfaceAt(extrude), nullptr);
  theHold.Flush();
  // The count is read and dropped, so the next reading covers only the builds made from here on.
  NewBuilds();
  // Setting the value already held must leave no undo step and no rebuild.
  Undoable([&] { extrude->SetAmount(0, 2.0); });
  EXPECT_EQ(theHold.UndoDepth(), 0);
  ASSERT_NE(SurfaceAt(extrude), nullptr);
  EXPECT_EQ(NewBuilds(), 0);
  Undoable([&] { EXPECT_EQ(extrude->SetAmount(0, std::nan("")), Kx::Failure); });
  EXPECT_EQ(theHold.UndoDepth(), 0);
  Undoable([&] { extrude->SetAmount(0, 5.0); });
  EXPECT_EQ(theHold.UndoDepth(), 1);
  EXPECT_NEAR(PointAt(SurfaceAt(extrude), 0.0, 1.0).z, 5.0, 1e-12);
  Undoable([&] { lathe->SetAngle(0, 45.0); });
  // Undo runs backwards: the lathe's angle returns first, then the extrusion's amount. The redo
  // that follows therefore brings back the amount, not the angle.
  ASSERT_TRUE(theHold.Restore());
  EXPECT_EQ(lathe->GetAngle(0), 90.0);
  ASSERT_TRUE(theHold.Restore());
  EXPECT_EQ(extrude->GetAmount(0), 2.0);
  // Undoing the amount must also drop the surface built for 5, or the old height would still be
  // served.
  EXPECT_NEAR(PointAt(SurfaceAt(extrude), 0.0, 1.0).z, 2.0, 1e-12);
  ASSERT_TRUE(theHold.Redo());
  EXPECT_EQ(extrude->GetAmount(0), 5.0);
}

TEST_F(KxProfileSweepSurfaceTest, AConstantAmountBuildsOnceAndAnAnimatedOneRebuildsInEitherOrder) {
  KxWholeCVCurve* circle = NewCurve(Circle(1.0));
  auto* extrude = new KxExtrudeSurface(model, circle, 1.0f);
  NewBuilds();
  ASSERT_NE(SurfaceAt(extrude, 0), nullptr);
  // With no animation the first build is valid at every time, so a request at 900 reuses the one
  // made for 0.
  ASSERT_NE(SurfaceAt(extrude, 900), nullptr);
  EXPECT_EQ(NewBuilds(), 1);
  Key(As<KxReal>(extrude->GetAmountId()), {{0, 1.0}, {100, 3.0}});
  // Going forwards and then backwards catches a surface cached for one time being served at
  // another. The expected height is read from the amount itself, so the check does not depend on
  // how the keys interpolate.
  for (const std::vector<int>& order : {std::vector<int>{0, 50, 100}, std::vector<int>{100, 50, 0}}) {
    for (int t : order) EXPECT_NEAR(PointAt(SurfaceAt(extrude, t), 0.0, 1.0).z, extrude->GetAmount(t), 1e-9);
  }
  // No profile curve: null before the kernel.
  auto* none = new KxExtrudeSurface(model, nullptr, 1.0f);
  auto* lathe = NewLathe(nullptr, 90.0f);
  NewBuilds();
  EXPECT_EQ(SurfaceAt(none), nullptr);
  EXPECT_EQ(SurfaceAt(lathe), nullptr);
  EXPECT_EQ(NewBuilds(), 0);
}

TEST_F(KxProfileSweepSurfaceTest, EachKindSharesOneGizmoShapeAlongItsAxis) {
  KxWholeCVCurve* circle = NewCurve(Circle(1.0));
  auto* a = new KxExtrudeSurface(model, circle, 1.0f);
  auto* b = new KxExtrudeSurface(model, circle, 2.0f);
  auto* lathe = NewLathe(circle, 90.0f);
  TqGeMatrix3d m;
  m.setToTranslation(TqGeVector3d(0, 7, 0));
  b->SetTransform(0, Assign(m));
  // A size of 10 gives one line along the axis, from 4 above its centre to 4 below.
  PolyShape* shape = a->GetGizmoPolyShape(0, 10.0);
  ASSERT_NE(shape, nullptr);
  ASSERT_EQ(shape->NumLines(), 1);
  EXPECT_NEAR(shape->Line(0).Pt(0).p.z, 4.0, 1e-6);
  EXPECT_NEAR(shape->Line(0).Pt(1).p.z, -4.0, 1e-6);
  // The second surface refills the same shape, so the pointer obtained from the first now shows
  // the second's line at y = 7. A caller must finish with the shape before asking another surface
  // of the same kind.
  EXPECT_EQ(b->GetGizmoPolyShape(0, 10.0), shape);
  // The old line is replaced, not added to.
  EXPECT_EQ(shape->NumLines(), 1);
  EXPECT_NEAR(shape->Line(0).Pt(0).p.y, 7.0, 1e-6);
  EXPECT_NEAR(b->GetGizmoCenter(0).y, 7.0, 1e-12);
  EXPECT_NE(lathe->GetGizmoPolyShape(0, 10.0), shape);
  EXPECT_EQ(a->HasGizmo(), 1);
}

TEST_F(KxProfileSweepSurfaceTest, TheAxisIsMovedAndTheProfileCollectedByTheTransformOperation) {
  KxWholeCVCurve* profile = NewCurve(Segment({1, 0, 0}, {1, 0, 1}));
  auto* lathe = NewLathe(profile, 90.0f);
  KxObjectIdSet set;
  EXPECT_EQ(lathe->IsTransformable(set), 1);
  // The lathe has an axis of its own, so moving the profile alone would not move the surface
  // rigidly. The ruled surface, which has no axis, answers 1 here.
  EXPECT_EQ(lathe->ImplicitTransform(set), 0);
  lathe->AppendTransformAlsoIdSet(set);
  EXPECT_TRUE(set.Contains(profile->ObjectId()));
  KxObjectIdSet inputs = lathe->InputCurveSet();
  EXPECT_EQ(inputs.Count(), 1);
  EXPECT_TRUE(inputs.Contains(profile->ObjectId()));
  // The lathe's axis position counts: moved to x = 1, the profile turns about itself.
  TqGeMatrix3d m;
  m.setToTranslation(TqGeVector3d(1, 0, 0));
  theHold.Flush();
  Undoable([&] { lathe->SetTransform(0, Assign(m)); });
  ZqSurface* g = SurfaceAt(lathe);
  ASSERT_NE(g, nullptr);
  // The axis now runs through the whole profile, so the radius is zero and the end of the turn is
  // still the starting point.
  EXPECT_LE(PointAt(g, 0.0, 1.0).distanceTo(TqGePoint3d(1, 0, 0)), 1e-12);
  ASSERT_TRUE(theHold.Restore());
  // A quarter turn takes (1, 0, 0) to (0, 1, 0). The looser tolerance leaves room for the
  // shortened constant, which puts x about 4.5e-11 off zero.
  EXPECT_LE(PointAt(SurfaceAt(lathe), 0.0, 1.0).distanceTo(TqGePoint3d(0, 1, 0)), 1e-9);

  auto* axis = As<KxRay>(lathe->GetTransformId());
  ASSERT_NE(axis, nullptr);
  EXPECT_EQ(std::wstring(axis->Name()), L"Axis");
  // Slot 0 belongs to the surface base; the profile, the angle and the axis follow in that order.
  // An index equal to the count answers null.
  EXPECT_EQ(lathe->ReferenceSlotCount(), 4);
  EXPECT_EQ(lathe->ReferenceSlotTarget(1), profile->ObjectId());
  EXPECT_EQ(lathe->ReferenceSlotTarget(2), lathe->GetAngleId());
  EXPECT_EQ(lathe->ReferenceSlotTarget(3), lathe->GetTransformId());
  EXPECT_EQ(lathe->ReferenceSlotTarget(4), nullptr);
  EXPECT_EQ(KxUILatheSurface::Cast(lathe->UIObject(0))->LatheSurface(), lathe);
  auto* extrude = new KxExtrudeSurface(model, profile, 1.0f);
  EXPECT_EQ(KxUIExtrudeSurface::Cast(extrude->UIObject(0))->ExtrudeSurface(), extrude);
  EXPECT_EQ(extrude->ClassID(), HostClassId(0x91919191u, 0x1DEB075Bu));
  EXPECT_EQ(lathe->ClassID(), HostClassId(0x91919191u, 0x1DEB075Cu));
  EXPECT_EQ(std::wstring(As<KxReal>(extrude->GetAmountId())->Name()), L"Amount");
  // A profile built on the surface would make the build recurse.
  EXPECT_EQ(lathe->SetInputCurve(nullptr), Kx::Success);
  EXPECT_EQ(lathe->SetInputCurve(profile), Kx::Success);
  EXPECT_EQ(lathe->GetCurve(), profile);
}

TEST_F(KxProfileSweepSurfaceTest, DeletingTheProfileMakesThemFreeCVSurfaces) {
  KxWholeCVCurve* circle = NewCurve(Circle(1.5));
  auto* extrude = new KxExtrudeSurface(model, circle, 2.0f);
  // The names are how the replacements are found later: deleting the profile swaps each surface
  // for an object of another type, so the old pointers must not be used after that.
  extrude->SetName(L"Ex");
  auto* lathe = NewLathe(NewCurve(UprightCircle(0.5, 3.0)), 360.0f);
  lathe->SetName(L"La");
  model->DeleteObject(0, circle->ObjectId(), nullptr, 1);
  // The lathe can still be read here because only the extrusion's circle has been deleted so far.
  model->DeleteObject(0, lathe->InputCurve()->ObjectId(), nullptr, 1);
  EXPECT_EQ(sceneroundtrip::ObjectsOf<KxExtrudeSurface>(model).size(), 0u);
  EXPECT_EQ(sceneroundtrip::ObjectsOf<KxLatheSurface>(model).size(), 0u);
  int named = 0;
  for (KxCVSurface* s : sceneroundtrip::ObjectsOf<KxCVSurface>(model)) {
    const std::wstring name = s->Name();
    if (name != L"Ex" && name != L"La") continue;
    ++named;
    ZqSurface* g = SurfaceAt(s);
    ASSERT_NE(g, nullptr);
    ForGrid(g, 8, [&](double, double, double, double, const TqGePoint3d& p) {
      if (name == L"Ex") {
        EXPECT_NEAR(AxisDistance(p), 1.5, 1e-9);
      }
    });
  }
  // Without this count the test would pass even if neither replacement existed, since the loop
  // would skip everything.
  EXPECT_EQ(named, 2);
}

}  // namespace
