// The mirror surface: the reflected input for every axis in a turned frame, the plane's unit offset,
// refused axes, undo of the axis, the shared gizmo shape and centre, and the placement protocol.
#include <gtest/gtest.h>

#include <limits>

#include "core/KxObjectIdSet.h"
#include "curves/KxMirrorCurve.h"
#include "geom/TqGeContext.h"
#include "host/Hold.h"
#include "host/PolyShape.h"
#include "surfaces/DependentSurfaceTestSupport.h"
#include "surfaces/KxMirrorSurface.h"
#include "ui/KxUIMirrorSurface.h"

namespace {

using namespace dependentsurfacetest;

// Compares mirror surfaces with reflections worked out by hand in the same frame. The plane passes
// through the frame's origin plus the unit normal times the offset, and the gizmo centre is
// expected at that point. Tests build surfaces in the fixture's model and read the result back
// through SurfaceAt and PointAt. Edits that must be undone run inside Undoable and are then driven
// by theHold.Restore and theHold.Redo.
class KxMirrorSurfaceTest : public DependentSurfaceFixture {};

// A frame turned about a slanted axis and moved off the origin.
TqGeMatrix3d TurnedFrame() {
  TqGeMatrix3d m;
  const TqGeVector3d x = TqGeVector3d(1, 1, 0) * std::sqrt(0.5);
  const TqGeVector3d y = TqGeVector3d(-1, 1, 1) * (1.0 / std::sqrt(3.0));
  // x and y are unit vectors with dot product (-1 + 1 + 0) = 0 before scaling, so z = (1, -1, 2) /
  // sqrt(6) already has length one and the frame carries no scale.
  const TqGeVector3d z = x.crossProduct(y);
  const TqGeVector3d axes[3] = {x, y, z};
  for (int j = 0; j < 3; ++j) {
    m(0, j) = axes[j].x;
    m(1, j) = axes[j].y;
    m(2, j) = axes[j].z;
  }
  m(0, 3) = 1.0;
  m(1, 3) = -2.0;
  m(2, 3) = 0.5;
  return m;
}

TEST_F(KxMirrorSurfaceTest, EveryAxisReflectsTheInputInItsPlaneOfTheFrame) {
  KxCVSurface* input = NewCVSurface(*cvsurfacetest::Wavy());
  const double d = 1.5;
  // The axis value also indexes the normals array below, so this needs the enumerators to run from
  // 0 in the order X, Y, Z, XY, YZ, ZX.
  for (int axis = KxMirrorX; axis <= KxMirrorZX; ++axis) {
    auto* mirror =
        new KxMirrorSurface(model, input, Assign(TurnedFrame()), static_cast<KxMirrorAxis>(axis), d);
    // The frame as the transform keeps it (host matrices hold single precision).
    Interval scratch = InfiniteTimeInterval;
    TqGePoint3d o;
    TqGeVector3d x, y, z;
    mirror->GetTransform(0, scratch).getCoordSystem(o, x, y, z);
    const TqGeVector3d normals[6] = {x, y, z, x + y, y + z, z + x};
    TqGeVector3d n = normals[axis];
    // x + y has length sqrt(2). Without this step an offset of 1.5 would put the plane about 2.12
    // from the origin.
    n.normalize(TqGeContext::gTol);
    const TqGePoint3d plane = o + n * d;
    ZqSurface* g = SurfaceAt(mirror);
    ASSERT_NE(g, nullptr) << axis;
    EXPECT_LE(mirror->GetGizmoCenter(0).distanceTo(plane), 1e-12) << axis;
    double worst = 0.0;
    ForGrid(SurfaceAt(input), 20, [&](double, double, double u, double v, const TqGePoint3d& p) {
      // Takes away twice the signed distance to the plane, so a point 2 in front of it lands 2
      // behind. Input and mirror are compared at the same u and v, so the parametrisation must be
      // kept too.
      const TqGePoint3d expected = p - n * (2.0 * (p - plane).dotProduct(n));
      worst = std::max(worst, expected.distanceTo(PointAt(g, u, v)));
    });
    EXPECT_LE(worst, 1e-9) << axis;
  }
}

TEST_F(KxMirrorSurfaceTest, ThePlaneOfASumOfAxesLiesTheOffsetFromTheOrigin) {
  auto* mirror = new KxMirrorSurface(model, NewCVSurface(*surfacetest::FlatPatch()), MakeIdentityPacket(),
                                     KxMirrorXY, 1.0);
  // With an identity frame the centre is (1, 1, 0) / sqrt(2) times 1.0, about (0.707, 0.707, 0).
  const TqGePoint3d c = mirror->GetGizmoCenter(0);
  EXPECT_NEAR(c.distanceTo(TqGePoint3d(0, 0, 0)), 1.0, 1e-12);
  EXPECT_NEAR(c.x, std::sqrt(0.5), 1e-12);
  EXPECT_NEAR(c.y, std::sqrt(0.5), 1e-12);
  auto* plain = new KxMirrorSurface(model, mirror->InputSurface(), MakeIdentityPacket(), KxMirrorX, 2.0);
  // x -> 4 - x across the plane x = 2.
  EXPECT_NEAR(PointAt(SurfaceAt(plain), 1.0, 0.0).x, 4.0 - 10.0, 1e-9);
}

TEST_F(KxMirrorSurfaceTest, AxesOutsideTheSixAreRefusedAndSetAxisUndoes) {
  KxCVSurface* input = NewCVSurface(*surfacetest::FlatPatch());
  auto* bad = new KxMirrorSurface(model, input, MakeIdentityPacket(), static_cast<KxMirrorAxis>(9), 0.0);
  // The constructor replaces a value outside the enum with KxMirrorX, whereas SetAxis refuses it
  // and keeps the current axis.
  EXPECT_EQ(bad->GetAxis(), KxMirrorX);
  auto* mirror = new KxMirrorSurface(model, input, MakeIdentityPacket(), KxMirrorZ, 0.0);
  theHold.Flush();
  EXPECT_EQ(mirror->SetAxis(static_cast<KxMirrorAxis>(6)), Kx::Failure);
  EXPECT_EQ(mirror->SetAxis(static_cast<KxMirrorAxis>(-1)), Kx::Failure);
  // The flush above emptied the undo list, so a depth of 0 shows that the refused calls recorded
  // nothing.
  EXPECT_EQ(theHold.UndoDepth(), 0);
  EXPECT_EQ(mirror->GetAxis(), KxMirrorZ);
  Undoable([&] { EXPECT_EQ(mirror->SetAxis(KxMirrorY), Kx::Success); });
  EXPECT_NEAR(PointAt(SurfaceAt(mirror), 0.0, 1.0).y, -10.0, 1e-9);
  ASSERT_TRUE(theHold.Restore());
  EXPECT_EQ(mirror->GetAxis(), KxMirrorZ);
  EXPECT_NEAR(PointAt(SurfaceAt(mirror), 0.0, 1.0).y, 10.0, 1e-9);
  ASSERT_TRUE(theHold.Redo());
  EXPECT_EQ(mirror->GetAxis(), KxMirrorY);
}

TEST_F(KxMirrorSurfaceTest, AllMirrorSurfacesShareOneGizmoShapeAndTheMirrorCurveHasItsOwn) {
  KxCVSurface* input = NewCVSurface(*surfacetest::FlatPatch());
  auto* a = new KxMirrorSurface(model, input, MakeIdentityPacket(), KxMirrorX, 0.0);
  auto* b = new KxMirrorSurface(model, input, MakeIdentityPacket(), KxMirrorZ, 3.0);
  EXPECT_EQ(a->HasGizmo(), 1);
  PolyShape* first = a->GetGizmoPolyShape(0, 10.0);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->NumLines(), 10);
  // Copied by value because the next call refills the same PolyShape, after which first shows the
  // shape of b.
  const PolyShape ofA = *first;
  PolyShape* second = b->GetGizmoPolyShape(0, 10.0);
  EXPECT_EQ(second, first);
  EXPECT_EQ(second->NumLines(), 10);
  EXPECT_FALSE(*second == ofA);
  // The normal line of b runs along z through (0, 0, 3).
  EXPECT_NEAR(second->Line(0).Pt(0).p.z, 3.0 + 2.2, 1e-5);
  KxWholeCVCurve* curve = NewCurve(Segment({0, 0, 0}, {1, 0, 0}));
  auto* mirrorCurve = new KxWholeMirrorCurve(model, curve, MakeIdentityPacket(), KxMirrorX, 0.0);
  EXPECT_NE(mirrorCurve->GetGizmoPolyShape(0, 10.0), first);
}

TEST_F(KxMirrorSurfaceTest, PlacementProtocolReferencesAndFacade) {
  KxCVSurface* input = NewCVSurface(*surfacetest::FlatPatch());
  auto* mirror = new KxMirrorSurface(model, input, MakeIdentityPacket(), KxMirrorX, 1.0);
  KxObjectIdSet set;
  set.Add(input->ObjectId());
  EXPECT_EQ(mirror->IsTransformable(set), 1);
  EXPECT_EQ(mirror->ImplicitTransform(set), 0);
  KxObjectIdSet also;
  mirror->AppendTransformAlsoIdSet(also);
  EXPECT_TRUE(also.Contains(input->ObjectId()));
  TqGeMatrix3d m;
  m.setToTranslation(TqGeVector3d(5, 0, 0));
  theHold.Flush();
  Undoable([&] { mirror->SetTransform(0, Assign(m)); });
  // The frame's shift of 5 plus the offset of 1 along x gives 6. Undoing the move leaves the
  // offset alone.
  EXPECT_NEAR(mirror->GetGizmoCenter(0).x, 6.0, 1e-12);
  ASSERT_TRUE(theHold.Restore());
  EXPECT_NEAR(mirror->GetGizmoCenter(0).x, 1.0, 1e-12);

  EXPECT_EQ(mirror->ReferenceSlotCount(), 4);
  EXPECT_EQ(mirror->ReferenceSlotTarget(1), input->ObjectId());
  EXPECT_EQ(mirror->ReferenceSlotTarget(2), mirror->GetTransformId());
  EXPECT_EQ(mirror->ReferenceSlotTarget(3), mirror->GetOffsetId());
  EXPECT_EQ(mirror->ReferenceSlotTarget(4), nullptr);
  // The offset setter only sets a different value, through the real.
  mirror->SetOffset(0, 2.0);
  EXPECT_EQ(mirror->GetOffset(0), 2.0);
  // The frame is back at identity, so x = 0 goes across the plane x = 2 to 4.
  EXPECT_NEAR(PointAt(SurfaceAt(mirror), 0.0, 0.0).x, 4.0, 1e-9);
  // NaN compares unequal to every number, so a test for a changed value alone would let it
  // through.
  EXPECT_EQ(mirror->SetOffset(0, std::numeric_limits<double>::quiet_NaN()), Kx::Failure) << "a refused value is no success";
  EXPECT_EQ(mirror->GetOffset(0), 2.0);
  ASSERT_NE(KxUIMirrorSurface::Cast(mirror->UIObject(0)), nullptr);
  EXPECT_EQ(mirror->ClassID(), HostClassId(0x91919191u, 0x1DEB075Au));
}

}  // namespace
