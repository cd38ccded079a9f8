// What the model does with surfaces: the trim removal hands the removed trimmed surface's
// has-been-trimmed flag to its base, and a sheet's iso-lines come from the kernel's display curves.
#include <gtest/gtest.h>

#include "host/PolyShape.h"
#include "kernel/ZqSheetSurface.h"
#include "surfaces/KxTrimmedSurface.h"
#include "surfaces/SurfaceTestObjects.h"

namespace {

using surfacetest::SurfaceFixture;
using surfacetest::TestSurface;

// These tests change surfaces through the model and read the effect back from the surfaces or from
// the model's object lists. They cover removing a trim, deleting with undo, and the two queries
// whose answer comes from elsewhere: a trimmed surface's range from its base, a sheet's iso-lines
// from its trimmed kernel geometry.
class KxSurfaceModelTest : public SurfaceFixture {};

TEST_F(KxSurfaceModelTest, RemovingATrimGivesTheBaseTheTrimmedSurfacesFlag) {
  for (int chained : {0, 1}) {
    auto shape = surfacetest::FlatPatch();
    TestSurface* base = NewSurface(shape.get());
    auto* trimmed = new KxTrimmedSurface(model, base, nullptr);
    // The base starts with the flag set, so the pass with chained = 0 shows that the trimmed
    // surface's value replaces it and is not merely combined with it.
    base->SetHasBeenTrimmed(1);
    trimmed->SetHasBeenTrimmed(chained);
    ASSERT_EQ(base->IsTopLevel(), 0);
    ASSERT_EQ(model->TrimReplaceSurface(trimmed, 0), Kx::Success);
    EXPECT_EQ(base->HasBeenTrimmed(), chained);
    // With the trim gone, the base becomes top level again unless the flag it was handed says it
    // is still trimmed.
    EXPECT_EQ(base->IsTopLevel(), chained == 0 ? 1 : 0);
  }
}

TEST_F(KxSurfaceModelTest, ATrimmedSurfacesUntrimmedRangeIsItsBases) {
  auto shape = surfacetest::FlatPatch();
  TestSurface* base = NewSurface(shape.get());
  auto* trimmed = new KxTrimmedSurface(model, base, nullptr);
  double a = 0, b = 0, c = 0, d = 0;
  trimmed->GetUntrimmedParameterRange(0, a, b, c, d);
  // b starts at 0, so the 1 must have been written by the call.
  EXPECT_EQ(b, 1.0);
  EXPECT_EQ(c, 0.0) << "the base's box, although the trimmed surface itself cannot be built";
}

TEST_F(KxSurfaceModelTest, DeletingASurfaceTakesItsChannelsAlongAndUndoBringsThemBack) {
  TestSurface* surface = NewSurface(nullptr);
  surface->SetTextureCoordinates(1, 2);
  const auto count = [&](Kx::Types kind) {
    KxObjectIdSet set(0, 19);
    model->AppendIdSetByKindOf(kind, set);
    return set.Count();
  };
  ASSERT_EQ(count(Kx::KxTextureChannelType), 2);
  // Each channel owns five parameters: two tiles, two offsets and the angle.
  ASSERT_EQ(count(Kx::KxRealType), 10);
  Undoable([&] { model->DeleteObject(surface->ObjectId(), nullptr); });
  EXPECT_EQ(count(Kx::KxSurfaceType), 0);
  EXPECT_EQ(count(Kx::KxTextureChannelSetType), 0);
  EXPECT_EQ(count(Kx::KxTextureChannelType), 0);
  EXPECT_EQ(count(Kx::KxRealType), 0);
  // Undo brings back the same objects, so the surface pointer taken before the deletion is used
  // again below.
  ASSERT_TRUE(theHold.Restore());
  EXPECT_EQ(count(Kx::KxTextureChannelType), 2);
  EXPECT_EQ(surface->NumTextureChannels(), 2);
  EXPECT_EQ(surface->TextureCoordinates(2), 1);
}

TEST_F(KxSurfaceModelTest, ASheetsIsoLinesAreItsDisplayCurves) {
  auto base = surfacetest::FlatPatch(10.0);
  ZqSheetSurface sheet(*base);
  const auto edge = [](double u0, double v0, double u1, double v1) {
    // A straight edge in parameter space: degree 1, two points and the knots 0, 0, 1, 1. Each edge
    // must begin where the one before it ended for the loop to close.
    return ZqEdge(1, false, {ZqControlVertex(u0, v0, 0.0), ZqControlVertex(u1, v1, 0.0)},
                  {0.0, 0.0, 1.0, 1.0});
  };
  ASSERT_EQ(sheet.AddLoop(ZqLoop(1, {edge(0.4, 0.4, 0.6, 0.4), edge(0.6, 0.4, 0.6, 0.6),
                                     edge(0.6, 0.6, 0.4, 0.6), edge(0.4, 0.6, 0.4, 0.4)})),
            ZqI::eOk);
  TestSurface* surface = NewSurface(&sheet);
  TessApprox settings;
  settings.isoU = 1;
  settings.isoV = 0;
  surface->SetTess(settings, KxApproxSurfView);
  PolyShape* lines = surface->GetIsoLinePolyShape(0);
  ASSERT_NE(lines, nullptr);
  // The line u = 0.5 in two pieces around the hole, 4 outer and 4 hole edges.
  EXPECT_EQ(lines->NumLines(), 2 + 8);
  // u = 0.5 on a patch of size 10 is x = 5.
  EXPECT_FLOAT_EQ(lines->Line(0).Pt(0).p.x, 5.0f);
}

}  // namespace
