// The cap surface in the model: planar boundaries cap to plane sheets of the enclosed area (a square
// exactly, a circle within its tessellation's chord error) with every mesh vertex in the plane, from a
// curve or from a closed surface edge; the seam and corner points on the boundary's range; a cap that
// cannot be built; the setters with undo and redo; the edge kept on a replacing surface; the connected
// walk; what deleting the input leaves; chunks of every layout and damaged ones; the scene round trip.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "host/ChunkStream.h"
#include "kernel/ZqMesh.h"
#include "kernel/ZqSheetSurface.h"
#include "support/SceneRoundTrip.h"
#include "surfaces/BlendSurfacesTestSupport.h"
#include "surfaces/KxBlendSurface.h"
#include "surfaces/KxCapSurface.h"
#include "surfaces/KxTrimmedSurface.h"
#include "curves/KxWhole2dSurfaceCurve.h"
#include "surfaces/TrimSurfaceTestSupport.h"
#include "ui/KxUICapSurface.h"

namespace {

using blendtest::CurveAt;
using blendtest::Dist;
using blendtest::kPi;

const TqGeVector3d kX(1, 0, 0), kY(0, 1, 0);

// The closed square of side a in the plane z = h, corner (0, 0, h), on [0, 4].
ZqCVCurve Square(double a, double h) {
  // The first corner is repeated as the fifth vertex to close the curve. Degree 1 with 5 vertices
  // needs 7 knots, and the single steps between them give each side one unit of the parameter: the
  // corner (a, a, h) lies at 2.
  const ZqControlVertex cvs[5] = {{0, 0, h, 1}, {a, 0, h, 1}, {a, a, h, 1}, {0, a, h, 1}, {0, 0, h, 1}};
  const double knots[7] = {0, 0, 1, 2, 3, 4, 4};
  return ZqCVCurve(1, 5, cvs, 7, knots, false);
}

class KxCapSurfaceTest : public blendtest::Fixture {
 protected:
  // The largest distance of a view-mesh vertex from the plane z = h.
  static double OffPlane(KxSurface* s, double h) {
    const ZqMesh* mesh = s->GetMesh(0, KxMeshView);
    // A missing or empty mesh gives 1e30 instead of 0, so the callers' upper bounds fail rather
    // than pass on a mesh without vertices.
    double worst = mesh == nullptr || mesh->NumVerts() == 0 ? 1e30 : 0.0;
    for (int i = 0; mesh != nullptr && i < mesh->NumVerts(); ++i)
      worst = std::fmax(worst, std::fabs(mesh->Vert(i).z - h));
    return worst;
  }
};

TEST_F(KxCapSurfaceTest, PlanarBoundariesCapToPlaneSheetsOfTheEnclosedArea) {
  const double r = 1.5;
  auto* square = new KxCapSurface(model, NewCurve(Square(2.0, 0.5)));
  auto* circle = new KxCapSurface(model, NewCurve(blendtest::Circle(TqGePoint3d(1, 2, -1), r)));
  // The fine settings must be in place before the area is measured, because the tolerance used for
  // the circle is derived from them.
  trimtest::SetFineView(circle);
  ASSERT_NE(SurfaceAt(square), nullptr);
  ASSERT_NE(SurfaceAt(circle), nullptr);
  // The square has straight sides, so its tessellation loses nothing at the boundary and the area
  // can be held to 2 * 2 = 4 within 4e-6.
  EXPECT_NEAR(trimtest::ViewArea(square), 4.0, 4e-6);
  // The fine settings keep the polygon's chord within 0.002 of the circle: it misses at most that
  // strip along the boundary.
  EXPECT_NEAR(trimtest::ViewArea(circle), kPi * r * r, 2.0 * kPi * r * 0.002);
  EXPECT_LT(OffPlane(square, 0.5), 1e-6);
  EXPECT_LT(OffPlane(circle, -1.0), 1e-6);
  ExpectSound();
}

TEST_F(KxCapSurfaceTest, AClosedSurfaceEdgeCapsLikeItsCurve) {
  // A cylinder wall, the ruled blend of two circles; its v-low edge is the lower circle.
  const double r = 0.8;
  KxCurve* low = NewCurve(blendtest::Circle(TqGePoint3d(0, 0, 0), r));
  KxCurve* high = NewCurve(blendtest::Circle(TqGePoint3d(0, 0, 2), r));
  auto* wall = new KxBlendSurface(model, low, high);
  ASSERT_NE(SurfaceAt(wall), nullptr);
  // Edge 3 is the wall's v-low edge. The cap takes a surface and an edge here instead of a curve,
  // but the area expected is again that of the disc.
  auto* cap = new KxCapSurface(model, wall, ZqSurfaceEdgeId(3));
  trimtest::SetFineView(cap);
  ASSERT_NE(SurfaceAt(cap), nullptr);
  EXPECT_NEAR(trimtest::ViewArea(cap), kPi * r * r, 2.0 * kPi * r * 0.002);
  EXPECT_LT(OffPlane(cap, 0.0), 1e-6);
  ZqSurfaceEdgeId edge;
  // The edge comes back through the argument and the surface as the result. The curve input has to
  // be null, since the cap has one kind of input at a time.
  EXPECT_EQ(cap->InputSurface(edge), wall);
  EXPECT_EQ(edge.Edge(), 3);
  EXPECT_EQ(cap->InputCurve(), nullptr);
  // Both the wall and its cap are reached from either circle's wall.
  KxObjectIdSet set;
  ASSERT_EQ(model->ConnectedSurfaces(wall->ObjectId(), set), Kx::Success);
  EXPECT_TRUE(set.Contains(cap->ObjectId()));
  ExpectSound();
}

TEST_F(KxCapSurfaceTest, TheSeamAndCornerPointsLieOnTheBoundarysRange) {
  // A circle on [1, 3]: start 0.25 seams at 1.5, the corners at 1.4, 1.8, 2.2 and 2.6.
  const ZqCVCurve circle = blendtest::Circle(TqGePoint3d(0, 0, 0), 1.0, 2.0, 1.0);
  KxCurve* c = NewCurve(circle);
  auto* cap = new KxCapSurface(model, c);
  // The start is a fraction of the curve's range: 0.25 on [1, 3] is 1 + 0.25 * 2 = 1.5.
  ASSERT_EQ(cap->SetInputStartParameter(0.25), Kx::Success);
  EXPECT_EQ(cap->InputStartParameter(), 0.25);
  const ZqSheetSurface* sheet = ZqSheetSurface::Cast(SurfaceAt(cap));
  ASSERT_NE(sheet, nullptr);
  // The first edge of the boundary loop begins at the seam. Its start point is in the sheet's own
  // parameters, so it is evaluated on the sheet before being compared with the curve.
  const TqGePoint2d seam = sheet->GetFaceByIndex(0)->GetLoopByIndex(0)->GetEdgeByIndex(0)->StartPoint();
  EXPECT_LT(Dist(blendtest::At(*sheet, seam.x, seam.y), CurveAt(circle, 1.5)), 1e-9);
  TqGePoint3d p[4];
  ASSERT_EQ(cap->GetCornerPoints(0, p[0], p[1], p[2], p[3]), 1);
  // The corners sit at fifths of the range: 1 + 2 * 0.2 = 1.4, then 1.8, 2.2 and 2.6. They are not
  // shifted by the start parameter set above.
  const double at[4] = {1.4, 1.8, 2.2, 2.6};
  for (int k = 0; k < 4; ++k) EXPECT_LT(Dist(p[k], CurveAt(circle, at[k])), 1e-12) << k;
  // A value past the range is accepted and clamped to 1. The NaN below cannot be clamped to
  // anything meaningful, so it is refused and the stored value stays.
  EXPECT_EQ(cap->SetInputStartParameter(3.0), Kx::Success);
  EXPECT_EQ(cap->InputStartParameter(), 1.0);
  EXPECT_EQ(cap->SetInputStartParameter(std::nan("")), Kx::Failure);
  EXPECT_EQ(cap->InputStartParameter(), 1.0);
}

TEST_F(KxCapSurfaceTest, AnOpenBoundaryGivesNoCapButAnErrorDisplay) {
  auto* cap =
      new KxCapSurface(model, NewCurve(blendtest::Segment(TqGePoint3d(0, 0, 0), TqGePoint3d(5, 0, 0))));
  EXPECT_EQ(SurfaceAt(cap), nullptr);
  EXPECT_NE(cap->GetErrorMesh(0), nullptr);
  auto* none = new KxCapSurface(model, static_cast<KxCurve*>(nullptr));
  EXPECT_EQ(SurfaceAt(none), nullptr);
  TqGePoint3d p[4];
  // Without an input there are no corners. The result 0 tells the caller not to use the four
  // points.
  EXPECT_EQ(none->GetCornerPoints(0, p[0], p[1], p[2], p[3]), 0);
  ExpectSound();
}

TEST_F(KxCapSurfaceTest, SettersUndoAndRedo) {
  KxCVSurface* plane = NewPlane(TqGePoint3d(0, 0, 0), kX, kY);
  KxCurve* c = NewCurve(Square(1.0, 0.0));
  auto* cap = new KxCapSurface(model, plane, ZqSurfaceEdgeId(2));
  Undoable([&] { cap->SetInputCurve(c); });
  ZqSurfaceEdgeId edge;
  EXPECT_EQ(cap->InputCurve(), c);
  EXPECT_EQ(cap->InputSurface(edge), nullptr);
  EXPECT_EQ(edge.Edge(), 2);  // kept for when a surface is set again
  Undoable([&] { cap->SetInputStartParameter(0.5); });
  ASSERT_NE(SurfaceAt(cap), nullptr);
  // A cap cannot be its own input, since it would then depend on itself. The refusal must also
  // leave the history alone, because the two Restore calls below count on exactly two steps.
  EXPECT_EQ(cap->SetInputSurface(cap, ZqSurfaceEdgeId(1)), Kx::Failure);
  // The first Restore takes back the start parameter and the second the change of input. The Redo
  // calls below repeat them in the original order.
  ASSERT_TRUE(theHold.Restore());
  ASSERT_TRUE(theHold.Restore());
  EXPECT_EQ(cap->InputSurface(edge), plane);
  EXPECT_EQ(cap->InputStartParameter(), 0.0);
  ASSERT_TRUE(theHold.Redo());
  ASSERT_TRUE(theHold.Redo());
  EXPECT_EQ(cap->InputCurve(), c);
  EXPECT_EQ(cap->InputStartParameter(), 0.5);
  ASSERT_NE(SurfaceAt(cap), nullptr);
  ExpectSound();
}

TEST_F(KxCapSurfaceTest, ReplacingTheInputSurfaceKeepsTheCorrespondingEdge) {
  KxCVSurface* plane = NewPlane(TqGePoint3d(0, 0, 0), kX, kY);
  auto* cap = new KxCapSurface(model, plane, ZqSurfaceEdgeId(2));
  // The replacement covers the plane with its two axes exchanged, so the border that was edge 2 on
  // the old surface is edge 4 on this one. Keeping the number 2 would move the cap to another
  // side.
  KxCVSurface* transposed = NewPlane(TqGePoint3d(0, 0, 0), kY, kX);
  Undoable([&] { model->ReplaceObject(0, plane, transposed); });
  ZqSurfaceEdgeId edge;
  EXPECT_EQ(cap->InputSurface(edge), transposed);
  EXPECT_EQ(edge.Edge(), 4);
  ASSERT_TRUE(theHold.Restore());
  EXPECT_EQ(cap->InputSurface(edge), plane);
  EXPECT_EQ(edge.Edge(), 2);
  ExpectSound();
}

TEST_F(KxCapSurfaceTest, DeletingTheInputLeavesAFreeSurfaceNamedLikeTheCap) {
  KxCurve* c = NewCurve(Square(2.0, 0.0));
  auto* cap = new KxCapSurface(model, c);
  cap->SetName(L"Lid");
  ASSERT_NE(SurfaceAt(cap), nullptr);
  Undoable([&] { model->DeleteObject(0, c->ObjectId(), nullptr, 1); });
  EXPECT_TRUE(sceneroundtrip::ObjectsOf<KxCapSurface>(model).empty());
  int named = 0;
  // The replacement is a new object, so it is found by the name it took over. The count makes sure
  // that there is exactly one and that the loop's checks ran.
  for (KxSurface* s : sceneroundtrip::ObjectsOf<KxSurface>(model)) {
    if (std::wstring(s->Name()) != L"Lid") continue;
    ++named;
    // The free surface keeps the boundary's trim: the square's area, not its base sheet's.
    EXPECT_NE(KxTrimmedSurface::Cast(s), nullptr);
    EXPECT_NEAR(trimtest::ViewArea(s), 4.0, 1e-4);
  }
  EXPECT_EQ(named, 1);
  ExpectSound();
  ASSERT_TRUE(theHold.Restore());
  ASSERT_EQ(sceneroundtrip::ObjectsOf<KxCapSurface>(model).size(), 1u);
  ExpectSound();
}

TEST_F(KxCapSurfaceTest, MadeFreeTheCapIsACVSurfaceTrimmedByItsBoundaryOnTheSurface) {
  const double r = 1.5;
  auto* cap = new KxCapSurface(model, NewCurve(blendtest::Circle(TqGePoint3d(1, 2, -1), r)));
  cap->SetName(L"Lid");
  trimtest::SetFineView(cap);
  // The area is measured before the conversion, because the cap no longer exists afterwards.
  const double area = trimtest::ViewArea(cap);
  ASSERT_NEAR(area, kPi * r * r, 2.0 * kPi * r * 0.002);
  ReferenceTarget* id = nullptr;
  Undoable([&] { id = cap->MakeNonDependent(0); });
  ASSERT_NE(id, nullptr);
  auto* trimmed = KxTrimmedSurface::Cast(model->FindObject(id));
  ASSERT_NE(trimmed, nullptr);
  EXPECT_TRUE(sceneroundtrip::ObjectsOf<KxCapSurface>(model).empty());
  EXPECT_EQ(std::wstring(trimmed->Name()), L"Lid");
  // The boundary now lives on the free CV surface as a surface-space curve, and still bounds the disc.
  const auto curves = sceneroundtrip::ObjectsOf<KxWhole2dSurfaceCurve>(model);
  ASSERT_EQ(curves.size(), 1u);
  EXPECT_EQ(curves[0]->TrimmedSurface(), trimmed);
  // The trimmed surface is a new object, so it gets the fine settings again before its area is
  // compared. Otherwise the two areas could differ through tessellation alone.
  trimtest::SetFineView(trimmed);
  EXPECT_NEAR(trimtest::ViewArea(trimmed), area, 1e-3 * area);
  EXPECT_LT(OffPlane(trimmed, -1.0), 1e-6);
  ExpectSound();
  ASSERT_TRUE(theHold.Restore());
  ASSERT_EQ(sceneroundtrip::ObjectsOf<KxCapSurface>(model).size(), 1u);
  // Undo has to remove the boundary curve as well as bring back the cap, or the curve would be
  // left without the surface it was made for.
  EXPECT_TRUE(sceneroundtrip::ObjectsOf<KxWhole2dSurfaceCurve>(model).empty());
  ExpectSound();
}

// Builds the bytes of a cap with a hand-written chunk of its own. The qualified KxSurface::Save
// writes just the base class part, and the callback then adds whatever layout the case needs, so
// old and damaged forms can be made that Save itself would not produce.
template <class Write>
std::vector<uint8_t> CapChunks(Write write) {
  KxCapSurface donor;
  donor.SetNeverHold();
  ChunkWriter w;
  EXPECT_EQ(donor.KxSurface::Save(&w), IOResultOk);
  write(w);
  return w.TakeBytes();
}

TEST_F(KxCapSurfaceTest, EveryChunkLayoutLoadsAndDamagedOnesFail) {
  // For a case that should fail, start and edge give the values expected after the failure, which
  // are those of a new cap.
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    bool ok;
    double start;
    int32_t edge;
  };
  const Case cases[] = {
      {"2600", CapChunks([](ChunkWriter& w) {
         // In this layout the start has a nested chunk of its own and the edge follows it inside
         // the outer one. The 2500 layout below stores the start directly, and 2000 has the edge
         // alone, so its start stays 0.
         w.StartChunk(2600);
         w.StartChunk(2601);
         w.WriteDouble(0.75);
         w.FinishChunk();
         ZqSurfaceEdgeId(4).Save(&w);
         w.FinishChunk();
       }),
       true, 0.75, 4},
      {"2500", CapChunks([](ChunkWriter& w) {
         w.StartChunk(2500);
         w.WriteDouble(0.5);
         ZqSurfaceEdgeId(2).Save(&w);
         w.FinishChunk();
       }),
       true, 0.5, 2},
      {"2000", CapChunks([](ChunkWriter& w) {
         w.StartChunk(2000);
         ZqSurfaceEdgeId(3).Save(&w);
         w.FinishChunk();
       }),
       true, 0.0, 3},
      {"another id", CapChunks([](ChunkWriter& w) {
         // A chunk with an unknown id is skipped without an error, and the cap keeps its defaults.
         w.StartChunk(2222);
         w.WriteDouble(0.5);
         w.FinishChunk();
       }),
       true, 0.0, 0},
      {"2600 a start past the range is clamped", CapChunks([](ChunkWriter& w) {
         w.StartChunk(2600);
         w.StartChunk(2601);
         w.WriteDouble(7.0);
         w.FinishChunk();
         ZqSurfaceEdgeId(1).Save(&w);
         w.FinishChunk();
       }),
       true, 1.0, 1},
      {"2600 without its edge", CapChunks([](ChunkWriter& w) {
         // The start can be read here but the edge is absent. The load fails, and the 0.25 must
         // not remain in the cap.
         w.StartChunk(2600);
         w.StartChunk(2601);
         w.WriteDouble(0.25);
         w.FinishChunk();
         w.FinishChunk();
       }),
       false, 0.0, 0},
      {"2500 short", CapChunks([](ChunkWriter& w) {
         // Four bytes are written where the layout begins with an eight-byte double, so the first
         // read already runs out of data.
         w.StartChunk(2500);
         w.WriteInt32(1);
         w.FinishChunk();
       }),
       false, 0.0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    KxCapSurface loaded;
    loaded.SetNeverHold();
    ChunkReader r(c.bytes);
    const IOResult result = loaded.Load(&r);
    // An error can show in the returned result or in the reader's count, so a good load needs both
    // to be clear.
    EXPECT_EQ(result == IOResultOk && r.ErrorCount() == 0, c.ok);
    ZqSurfaceEdgeId edge;
    loaded.InputSurface(edge);
    EXPECT_EQ(loaded.InputStartParameter(), c.start);
    EXPECT_EQ(edge.Edge(), c.edge);
  }
}

TEST_F(KxCapSurfaceTest, ASceneRoundTripKeepsTheInputStartAndShape) {
  KxCVSurface* plane = NewPlane(TqGePoint3d(0, 0, 0), kX, kY);
  auto* onEdge = new KxCapSurface(model, plane, ZqSurfaceEdgeId(4));
  auto* onCurve = new KxCapSurface(model, NewCurve(Square(2.0, 1.0)));
  onCurve->SetInputStartParameter(0.3);
  const double area = trimtest::ViewArea(onCurve);
  (void)onEdge;
  ReferenceHolder keep;
  KxModel* loaded = sceneroundtrip::SavedAndLoaded(model, keep);
  ASSERT_NE(loaded, nullptr);
  const std::vector<KxCapSurface*> caps = sceneroundtrip::ObjectsOf<KxCapSurface>(loaded);
  ASSERT_EQ(caps.size(), 2u);
  // The two caps are told apart by their input, because their order in the loaded model is not
  // assumed.
  KxCapSurface* curveCap = caps[0]->InputCurve() != nullptr ? caps[0] : caps[1];
  KxCapSurface* edgeCap = curveCap == caps[0] ? caps[1] : caps[0];
  EXPECT_EQ(curveCap->InputStartParameter(), 0.3);
  EXPECT_NEAR(trimtest::ViewArea(curveCap), area, 1e-9);
  ZqSurfaceEdgeId edge;
  EXPECT_NE(edgeCap->InputSurface(edge), nullptr);
  EXPECT_EQ(edge.Edge(), 4);
  // The list is compared with an empty one instead of testing its size, so a failure prints the
  // faults themselves.
  EXPECT_EQ(wholemodel::OwnershipFaults(loaded), std::vector<std::string>{});
}

TEST_F(KxCapSurfaceTest, TheFacadeIsTheCapsOwnAndCached) {
  auto* cap = new KxCapSurface(model, NewCurve(Square(1.0, 0.0)));
  auto* facade = KxUICapSurface::Cast(cap->UIObject(0));
  ASSERT_NE(facade, nullptr);
  EXPECT_EQ(facade->Type(), Kx::KxUICapSurfaceType);
  EXPECT_EQ(facade->CapSurface(), cap);
  // The second call must return the same facade rather than make another, so that pointers to it
  // stay comparable.
  EXPECT_EQ(cap->UIObject(0), facade);
  EXPECT_EQ(cap->ClassID(), HostClassId(0x91919191u, 0x1DEB075Fu));
}

}  // namespace
