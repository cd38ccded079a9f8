// Surface-space control vertices: positions stored normalised to the surface's untrimmed parameter box
// and placed back in it at evaluation (also after the surface's range changes and on another surface),
// the whole surface's box for a trimmed input, the refusal of an empty range, typing, the hidden
// surface slot, undo of the surface change and the scene round trip.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "core/KxIdToIdMap.h"
#include "host/Hold.h"
#include "host/Matrix3.h"
#include "host/SetXFormPacket.h"
#include "params/KxTransform.h"
#include "params/Kx2dCV.h"
#include "support/SceneRoundTrip.h"
#include "surfaces/CVSurfaceTestSupport.h"
#include "surfaces/KxCVSurface.h"
#include "surfaces/KxTrimmedSurface.h"
#include "surfaces/SurfaceTestObjects.h"
#include "surfaces/TrimSurfaceTestSupport.h"

namespace {

using surfacetest::TestSurface;

// A flat bicubic patch over u in [u0, u1] and v in [v0, v1], lying on x = u, y = v.
std::unique_ptr<ZqSurface> Box(double u0, double u1, double v0, double v1) {
  std::vector<ZqControlVertex> cvs;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) cvs.emplace_back(u0 + (u1 - u0) * i / 3.0, v0 + (v1 - v0) * j / 3.0, 0.0);
  return cvsurfacetest::FromData(4, 4, cvs, 4, 4, {u0, u0, u0, u0, u1, u1, u1, u1},
                                 {v0, v0, v0, v0, v1, v1, v1, v1});
}

class Kx2dCVTest : public surfacetest::SurfaceFixture {
 protected:
  static ZqControlVertex At(Kx2dCV* cv, int t = 0) {
    Interval valid = InfiniteTimeInterval;
    ZqControlVertex* v = cv->GetCV(t, valid);
    return v != nullptr ? *v : ZqControlVertex(NAN, NAN, NAN, NAN);
  }
};

TEST_F(Kx2dCVTest, StoresItsPlaceNormalisedToTheSurfaceBox) {
  auto* surface = new KxCVSurface(model, *Box(0, 2, 10, 20));
  auto* cv = new Kx2dCV(model, ZqControlVertex(1, 15, 0.25, 1), surface);
  const ZqControlVertex stored = cv->StoredCV();
  EXPECT_NEAR(stored.x, 0.5, 1e-12);
  EXPECT_NEAR(stored.y, 0.5, 1e-12);
  EXPECT_NEAR(stored.z, 0.25, 1e-12);
  const ZqControlVertex back = At(cv);
  EXPECT_NEAR(back.x, 1.0, 1e-12);
  EXPECT_NEAR(back.y, 15.0, 1e-12);
  EXPECT_NEAR(back.z, 0.25, 1e-12);
  EXPECT_NEAR(back.w, 1.0, 1e-12);
  // The weight is the free vertex's, clamped alike.
  EXPECT_EQ(cv->SetCV(0, ZqControlVertex(0.5, 12, 0, 0.0)), Kx::Success);
  EXPECT_NEAR(cv->StoredCV().x, 0.25, 1e-12);
  EXPECT_NEAR(cv->StoredCV().y, 0.2, 1e-12);
  EXPECT_NEAR(At(cv).w, kKxMinCVWeight, 1e-15);
}

TEST_F(Kx2dCVTest, KeepsItsRelativePlaceWhenTheSurfaceRangeChanges) {
  auto box = Box(0, 2, 10, 20);
  TestSurface* surface = NewSurface(box.get());
  auto* cv = new Kx2dCV(model, ZqControlVertex(1, 15, 0, 1), surface);
  EXPECT_NEAR(At(cv).x, 1.0, 1e-12);
  auto wider = Box(0, 4, 10, 30);
  surface->SetShape(wider.get());
  const ZqControlVertex moved = At(cv);
  EXPECT_NEAR(moved.x, 2.0, 1e-12);
  EXPECT_NEAR(moved.y, 20.0, 1e-12);
  // The vertex heard of the change through its reference: its cached value is not reused.
  EXPECT_NEAR(cv->StoredCV().x, 0.5, 1e-12);
}

TEST_F(Kx2dCVTest, AnotherSurfaceGetsTheSamePlaceUndoably) {
  auto* first = new KxCVSurface(model, *Box(0, 2, 10, 20));
  auto* second = new KxCVSurface(model, *Box(-1, 1, 0, 4));
  auto* cv = new Kx2dCV(model, ZqControlVertex(0.5, 17.5, 0, 1), first);
  Undoable([&] { EXPECT_EQ(cv->SetInputSurface(second), Kx::Success); });
  EXPECT_EQ(cv->InputSurface(), second);
  EXPECT_NEAR(At(cv).x, -0.5, 1e-12);
  EXPECT_NEAR(At(cv).y, 3.0, 1e-12);
  ASSERT_TRUE(theHold.Restore());
  EXPECT_EQ(cv->InputSurface(), first);
  EXPECT_NEAR(At(cv).x, 0.5, 1e-12);
  EXPECT_NEAR(At(cv).y, 17.5, 1e-12);
  ASSERT_TRUE(theHold.Redo());
  EXPECT_EQ(cv->InputSurface(), second);
  EXPECT_NEAR(At(cv).y, 3.0, 1e-12);
}

TEST_F(Kx2dCVTest, ATrimmedInputUsesTheWholeSurfaceBox) {
  auto* whole = new KxCVSurface(model, *Box(0, 2, 10, 20));
  // A trim keeping a small square in the middle: the trimmed part's box is far from the whole's.
  auto* trimmer = new trimtest::UVTrimCurve(model, whole, trimtest::Shape::Circle, 1.0, 15.0, 0.2);
  ASSERT_EQ(trimmer->TrimSurface(Kx::TrimKeep), Kx::Success);
  auto* trimmed = KxTrimmedSurface::Cast(trimmer->TrimmedSurface());
  ASSERT_NE(trimmed, nullptr);
  auto* cv = new Kx2dCV(model, ZqControlVertex(1.5, 12, 0, 1), trimmed);
  EXPECT_NEAR(cv->StoredCV().x, 0.75, 1e-12);
  EXPECT_NEAR(cv->StoredCV().y, 0.2, 1e-12);
  EXPECT_NEAR(At(cv).x, 1.5, 1e-12);
  EXPECT_NEAR(At(cv).y, 12.0, 1e-12);
}

TEST_F(Kx2dCVTest, WithoutAKernelSurfaceOrRangeNothingIsStoredOrEvaluated) {
  auto box = Box(0, 2, 10, 20);
  TestSurface* surface = NewSurface(box.get());
  auto* cv = new Kx2dCV(model, ZqControlVertex(1, 15, 0, 1), surface);
  surface->SetShape(nullptr);
  EXPECT_EQ(cv->SetCV(0, ZqControlVertex(2, 20, 0, 1)), Kx::Failure);
  EXPECT_NEAR(cv->StoredCV().x, 0.5, 1e-12);
  Interval valid = InfiniteTimeInterval;
  EXPECT_EQ(cv->GetCV(0, valid), nullptr);
  auto* lone = new Kx2dCV(model, ZqControlVertex(1, 15, 0, 1), nullptr);
  valid = InfiniteTimeInterval;
  EXPECT_EQ(lone->GetCV(0, valid), nullptr);
}

TEST_F(Kx2dCVTest, IsASurfaceSpaceVertexButNotAFreeOne) {
  auto* surface = new KxCVSurface(model, *Box(0, 2, 10, 20));
  auto* cv = new Kx2dCV(model, ZqControlVertex(1, 15, 0, 1), surface);
  EXPECT_EQ(cv->Dimension(), 2);
  EXPECT_EQ(cv->Type(), Kx::Kx2dCVType);
  EXPECT_EQ(cv->IsKindOf(Kx::Kx2dCVType), 1);
  EXPECT_EQ(cv->IsKindOf(Kx::KxCVType), 1);
  EXPECT_EQ(cv->IsKindOf(Kx::KxObjectType), 1);
  EXPECT_EQ(cv->IsKindOf(Kx::KxNonDependentCVType), 0);
  EXPECT_EQ(KxNonDependentCV::Cast(cv), nullptr);
  EXPECT_EQ(Kx2dCV::Cast(cv), cv);
  // Slot 3, the surface, is hidden from the animation views.
  EXPECT_EQ(cv->ReferenceSlotCount(), 4);
  EXPECT_EQ(cv->ReferenceSlotTarget(3), surface->ObjectId());
  EXPECT_EQ(cv->SubAnimAt(3), nullptr);
  EXPECT_EQ(std::wstring(cv->SubAnimName(3).data()), L"Unknown");
  EXPECT_EQ(std::wstring(cv->ControllerSubAnimName(3).data()), L" ");
  // Neither world units nor a parent frame act on surface parameters.
  cv->RescaleWorldUnits(10.0f);
  TqGeMatrix3d shift;
  shift.setToTranslation(TqGeVector3d(5, 5, 5));
  cv->RebaseParentFrame(TqGeMatrix3d(), shift);
  EXPECT_NEAR(At(cv).x, 1.0, 1e-12);
  EXPECT_NEAR(At(cv).y, 15.0, 1e-12);
}

TEST_F(Kx2dCVTest, SurvivesTheSceneFileWithItsSurface) {
  auto* surface = new KxCVSurface(model, *Box(0, 2, 10, 20));
  auto* cv = new Kx2dCV(model, ZqControlVertex(1.5, 11, 0.5, 2), surface);
  const unsigned long pid = cv->PersistentId();
  KxModel* loaded = sceneroundtrip::SavedAndLoaded(model, holder);
  ASSERT_NE(loaded, nullptr);
  auto* back = Kx2dCV::Cast(loaded->GetObject(pid));
  ASSERT_NE(back, nullptr);
  ASSERT_NE(back->InputSurface(), nullptr);
  const ZqControlVertex v = At(back);
  EXPECT_NEAR(v.x, 1.5, 1e-12);
  EXPECT_NEAR(v.y, 11.0, 1e-12);
  EXPECT_NEAR(v.z, 0.5, 1e-12);
  EXPECT_NEAR(v.w, 2.0, 1e-12);
}

TEST_F(Kx2dCVTest, NoChangeOfWorldUnitsOrFrameMovesItsPlaceOnTheSurface) {
  // A vertex whose own transform moves it along the surface: neither the model's rescale nor an import
  // under another frame may touch that transform, whichever of the vertex and the transform comes first.
  auto* surface = new KxCVSurface(model, *Box(0, 10, 0, 10));
  auto* cv = new Kx2dCV(model, ZqControlVertex(3, 4, 0, 1), surface);
  ASSERT_NE(cv->Transform(), nullptr);
  cv->SetTransform(0, MakeAssignPacket(TransMatrix(Point3(0.1f, 0.05f, 0))));
  const ZqControlVertex before = At(cv);
  model->RescaleWorldUnits(2.0f);
  const ZqControlVertex rescaled = At(cv);
  EXPECT_NEAR(rescaled.x, before.x, 1e-5) << "the surface grew; the place on it stays";
  EXPECT_NEAR(rescaled.y, before.y, 1e-5);

  KxModel* into = new KxModel();
  holder.Add(into);
  KxIdToIdMap map;
  ASSERT_EQ(into->Import(model, KxTransform::GeMat(TransMatrix(Point3(5, 0, 0))), TqGeMatrix3d(), 1, map),
            Kx::Success);
  ReferenceTarget* copied = nullptr;
  ASSERT_EQ(map.Map(cv->ObjectId(), copied), Kx::Success);
  const ZqControlVertex moved = At(Kx2dCV::Cast(dynamic_cast<KxObject*>(copied)));
  EXPECT_NEAR(moved.x, rescaled.x, 1e-5) << "parameters do not move with the frame";
  EXPECT_NEAR(moved.y, rescaled.y, 1e-5);
}

}  // namespace
