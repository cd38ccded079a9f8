// The blend surface in the model: the blend meets both inputs and leaves them along their cross tangents
// (turned by the reverse-tangent flags, scaled by the tensions) for edge-edge, curve-curve and both mixed
// builds, with each input's flags and tension applied to that input; the start parameter's mapping onto
// a closed curve; the setters' refusals, undo and redo; the edge moving onto a replacement's
// corresponding edge; the connected-surface walk; an input's deletion; chunks of every layout and
// damaged ones; the scene round trip and the facade.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "host/ChunkStream.h"
#include "params/KxReal.h"
#include "support/SceneRoundTrip.h"
#include "surfaces/BlendSurfacesTestSupport.h"
#include "surfaces/KxBlendSurface.h"
#include "ui/KxUIBlendSurface.h"

namespace {

using blendtest::At;
using blendtest::CurveAt;
using blendtest::Dist;
using blendtest::Dv;

const TqGeVector3d kX(1, 0, 0), kY(0, 1, 0), kZ(0, 0, 1);

// The plane pointers stay null until a test calls TwoPlanes, so a test that needs other inputs
// makes its own and leaves these alone.
class KxBlendSurfaceTest : public blendtest::Fixture {
 protected:
  // Two unit squares in z = 0 (x in [0, 1]) and z = 1 (x in [2, 3]): a blend runs from the first's u-high
  // edge (x = 1, leaving along +x) to the second's u-low edge (x = 2, leaving along -x).
  void TwoPlanes() {
    s1 = NewPlane(TqGePoint3d(0, 0, 0), kX, kY);
    s2 = NewPlane(TqGePoint3d(2, 0, 1), kX, kY);
  }
  // Tests call this again after each edit instead of reusing the earlier pointer, because the
  // shape to check is the one built from the new values.
  ZqSurface* Kernel(KxSurface* s) { return SurfaceAt(s); }

  KxCVSurface* s1 = nullptr;
  KxCVSurface* s2 = nullptr;
};

// Two inputs and two tension objects make up the four references; the slot count is one higher
// than that.
TEST_F(KxBlendSurfaceTest, ANewBlendHasUnitTensionsNoFlagsAndFourOwnReferences) {
  TwoPlanes();
  // Input 0 is the from side and input 1 the to side throughout. Edge 2 is the u-high edge and
  // edge 1 the u-low edge, so this blend spans the gap from x = 1 to x = 2.
  auto* b = new KxBlendSurface(model, s1, ZqSurfaceEdgeId(2), s2, ZqSurfaceEdgeId(1));
  EXPECT_EQ(b->ReferenceSlotCount(), 5);
  EXPECT_EQ(b->InputFromSurface(), s1);
  EXPECT_EQ(b->InputToSurface(), s2);
  // A surface index past 1 still reads as the to input: 7 gives s2. The tension getters below
  // answer differently, with null or 0 for index 2.
  EXPECT_EQ(b->GetSurface(7), s2);
  EXPECT_EQ(b->GetEdgeId(0).Edge(), 2);
  EXPECT_EQ(b->GetEdgeId(1).Edge(), 1);
  for (int i = 0; i < 2; ++i) {
    // The second argument picks the input, not the first; SetTension takes its arguments in the
    // same order, with the value last.
    EXPECT_EQ(b->GetTension(0, i), 1.0);
    EXPECT_EQ(b->InputStartParameter(i), 0.0);
    EXPECT_EQ(b->ReverseInputDirection(i), 0);
    EXPECT_EQ(b->ReverseTangentDirection(i), 0);
    // A tension is an object of its own in the model, reached through its id. Its name counts from
    // 1 while the index counts from 0.
    KxReal* t = KxReal::Cast(model->GetObject(b->GetTensionId(i)));
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(std::wstring(t->Name()), i == 0 ? L"Tension 1" : L"Tension 2");
    EXPECT_NE(t->AutoCreated(), 0);
  }
  EXPECT_EQ(b->GetTensionId(2), nullptr);
  EXPECT_EQ(b->GetTension(0, 2), 0.0);
  ExpectSound();
}

// In the built surface u runs along the edges and v crosses the gap, with v = 0 on the from edge
// and v = 1 on the to edge. The derivative in v is therefore the cross tangent that the tensions
// and flags act on.
TEST_F(KxBlendSurfaceTest, AnEdgeToEdgeBlendMeetsBothEdgesAlongTheirCrossTangents) {
  TwoPlanes();
  auto* b = new KxBlendSurface(model, s1, ZqSurfaceEdgeId(2), s2, ZqSurfaceEdgeId(1));
  const ZqSurface* g = Kernel(b);
  ASSERT_NE(g, nullptr);
  // Each pass overwrites this, so the value from u = 1 is what remains. It can be compared with u
  // = 0.5 further down because both edges are straight and the tangent has the same length all
  // along them.
  double unitLength = 0.0;
  for (double u : {0.0, 0.3, 1.0}) {
    const TqGePoint3d p0 = At(*g, u, 0.0), p1 = At(*g, u, 1.0);
    EXPECT_NEAR(p0.x, 1.0, 1e-9);
    EXPECT_NEAR(p0.z, 0.0, 1e-9);
    EXPECT_NEAR(p1.x, 2.0, 1e-9);
    EXPECT_NEAR(p1.z, 1.0, 1e-9);
    // The blend leaves s1 along +x and arrives at s2 coming from -x, i.e. moving along +x.
    const TqGeVector3d d0 = Dv(*g, u, 0.0), d1 = Dv(*g, u, 1.0);
    EXPECT_NEAR(d0.normal().dotProduct(kX), 1.0, 1e-9);
    EXPECT_NEAR(d1.normal().dotProduct(kX), 1.0, 1e-9);
    unitLength = d0.length();
  }
  // Tension 1 doubled doubles the tangent at the from edge only; the reverse-tangent flag turns it.
  const double arrive = Dv(*g, 0.5, 1.0).length();
  // The length at v = 0 goes from unitLength to twice that, while the length at v = 1 has to match
  // the value taken just before the call.
  ASSERT_EQ(b->SetTension(0, 0, 2.0), Kx::Success);
  g = Kernel(b);
  ASSERT_NE(g, nullptr);
  EXPECT_NEAR(Dv(*g, 0.5, 0.0).length(), 2.0 * unitLength, 1e-9);
  EXPECT_NEAR(Dv(*g, 0.5, 1.0).length(), arrive, 1e-9);
  // The edits pile up on the same blend: the tension is still 2 here. The check normalizes the
  // tangent, so it sees the turn from +x to -x and not the doubled length.
  ASSERT_EQ(b->SetReverseTangentDirection(0, 1), Kx::Success);
  g = Kernel(b);
  ASSERT_NE(g, nullptr);
  EXPECT_NEAR(Dv(*g, 0.5, 0.0).normal().dotProduct(kX), -1.0, 1e-9);
  // The reverse-input flag runs the from edge the other way: u = 0 now lies at y = 1.
  ASSERT_EQ(b->SetReverseInputDirection(0, 1), Kx::Success);
  g = Kernel(b);
  ASSERT_NE(g, nullptr);
  EXPECT_NEAR(At(*g, 0.0, 0.0).y, 1.0, 1e-9);
  ExpectSound();
}

TEST_F(KxBlendSurfaceTest, TwoCurvesWithUnitTensionsGiveTheRuledSurface) {
  KxCurve* a = NewCurve(blendtest::Segment(TqGePoint3d(0, 0, 0), TqGePoint3d(0, 4, 0)));
  KxCurve* c = NewCurve(blendtest::Segment(TqGePoint3d(3, 0, 2), TqGePoint3d(3, 4, 2)));
  auto* b = new KxBlendSurface(model, a, c);
  const ZqSurface* g = Kernel(b);
  ASSERT_NE(g, nullptr);
  // The segments are 4 long in y and u covers [0, 1], so u = 0.25 lies at y = 1. Half way across,
  // the point is (1.5, 1, 1), the mean of (0, 1, 0) and (3, 1, 2).
  for (double u : {0.0, 0.25, 1.0}) {
    EXPECT_LT(Dist(At(*g, u, 0.0), TqGePoint3d(0, 4 * u, 0)), 1e-9);
    EXPECT_LT(Dist(At(*g, u, 1.0), TqGePoint3d(3, 4 * u, 2)), 1e-9);
    EXPECT_LT(Dist(At(*g, u, 0.5), TqGePoint3d(1.5, 4 * u, 1)), 1e-9);
  }
  ExpectSound();
}

// Both mixed builds put the surface at v = 0; each input's own flags and tension act on it, whichever
// of the two is the from input.
TEST_F(KxBlendSurfaceTest, InBothMixedBuildsEachInputKeepsItsOwnFlagsAndTension) {
  TwoPlanes();
  KxCurve* line = NewCurve(blendtest::Segment(TqGePoint3d(2, 0, 1), TqGePoint3d(2, 1, 1)));
  for (int curveIsFrom = 0; curveIsFrom < 2; ++curveIsFrom) {
    SCOPED_TRACE(curveIsFrom ? "curve to surface" : "surface to curve");
    // A fresh blend is made in each pass, so the second one starts from default flags and tensions
    // although it shares s1 and the line with the first.
    auto* b = curveIsFrom ? new KxBlendSurface(model, line, s1, ZqSurfaceEdgeId(2))
                          : new KxBlendSurface(model, s1, ZqSurfaceEdgeId(2), line);
    // Setters address an input by its role, but evaluation goes by kind. With the curve as from
    // input the surface is input 1, and yet it still lies at v = 0. Mixing up these two numberings
    // would apply an edit to the wrong side.
    const int surfaceSide = curveIsFrom ? 1 : 0;
    const int curveSide = 1 - surfaceSide;
    const ZqSurface* g = Kernel(b);
    ASSERT_NE(g, nullptr);
    // These expectations do not depend on curveIsFrom: x = 1 is the edge of s1 and (2, 0.5, 1) the
    // middle of the line in both builds.
    EXPECT_NEAR(At(*g, 0.5, 0.0).x, 1.0, 1e-9);
    EXPECT_LT(Dist(At(*g, 0.5, 1.0), TqGePoint3d(2, 0.5, 1)), 1e-9);
    // Both lengths are taken before the edits, as the reference for which side a tension changed.
    const double leave = Dv(*g, 0.5, 0.0).length();
    const double arrive = Dv(*g, 0.5, 1.0).length();
    EXPECT_NEAR(Dv(*g, 0.5, 0.0).normal().dotProduct(kX), 1.0, 1e-9);
    // The curve's tension changes the curve side only.
    ASSERT_EQ(b->SetTension(0, curveSide, 3.0), Kx::Success);
    g = Kernel(b);
    ASSERT_NE(g, nullptr);
    EXPECT_NEAR(Dv(*g, 0.5, 0.0).length(), leave, 1e-9);
    EXPECT_NEAR(Dv(*g, 0.5, 1.0).length(), 3.0 * arrive, 1e-9);
    // The surface's reverse-tangent flag turns the surface side.
    ASSERT_EQ(b->SetReverseTangentDirection(surfaceSide, 1), Kx::Success);
    g = Kernel(b);
    ASSERT_NE(g, nullptr);
    EXPECT_NEAR(Dv(*g, 0.5, 0.0).normal().dotProduct(kX), -1.0, 1e-9);
    // The surface's reverse-input flag runs the edge the other way; the curve stays as it was.
    ASSERT_EQ(b->SetReverseInputDirection(surfaceSide, 1), Kx::Success);
    g = Kernel(b);
    ASSERT_NE(g, nullptr);
    // The edge of s1 has y equal to u before the flag, so y = 1 at u = 0 shows that it now runs
    // backwards.
    EXPECT_NEAR(At(*g, 0.0, 0.0).y, 1.0, 1e-9);
  }
  ExpectSound();
}

TEST_F(KxBlendSurfaceTest, TheStartParameterMapsOntoTheClosedCurvesRange) {
  // A circle on [0, 10] above a unit square: start 0.3 seams the blend at parameter 3.
  const ZqCVCurve circle = blendtest::Circle(TqGePoint3d(0.5, 0.5, 2), 0.5, 10.0);
  KxCurve* c = NewCurve(circle);
  KxCVSurface* s = NewPlane(TqGePoint3d(0, 0, 0), kX, kY);
  // The curve is the from input, but in a mixed build it ends up at v = 1, which is why the check
  // below evaluates there.
  auto* b = new KxBlendSurface(model, c, s, ZqSurfaceEdgeId(3));
  // The start parameter is a fraction of the curve's range, not a curve parameter: 0.3 on [0, 10]
  // becomes 0 + 0.3 * 10 = 3.
  ASSERT_EQ(b->SetInputStartParameter(0, 0.3), Kx::Success);
  const ZqSurface* g = Kernel(b);
  ASSERT_NE(g, nullptr);
  Interval valid = InfiniteTimeInterval;
  EXPECT_LT(Dist(At(*g, 0.0, 1.0), CurveAt(*c->GetCurve(0, valid), 3.0)), 1e-7);
  // Clamped to [0, 1]; a value that is not finite, or another index, changes nothing.
  EXPECT_EQ(b->SetInputStartParameter(1, 7.0), Kx::Success);
  EXPECT_EQ(b->InputStartParameter(1), 1.0);
  EXPECT_EQ(b->SetInputStartParameter(0, -2.0), Kx::Success);
  EXPECT_EQ(b->InputStartParameter(0), 0.0);
  // The hold is opened by hand so that the number of records can be compared before and after the
  // refused calls. A refusal that recorded anything would leave an undo step with no effect.
  theHold.Begin();
  const int before = theHold.OpenRecordCount();
  EXPECT_EQ(b->SetInputStartParameter(2, 0.5), Kx::Failure);
  EXPECT_EQ(b->SetInputStartParameter(0, std::nan("")), Kx::Failure);
  EXPECT_EQ(b->SetTension(0, 2, 4.0), Kx::Failure);
  // Index -1 tests the lower bound and index 2 the upper one, since the valid indices are 0 and 1.
  EXPECT_EQ(b->SetReverseInputDirection(-1, 1), Kx::Failure);
  EXPECT_EQ(b->SetReverseTangentDirection(2, 1), Kx::Failure);
  EXPECT_EQ(theHold.OpenRecordCount(), before);
  // Reading with a bad index gives 0 and does not fail, just as GetTension does.
  EXPECT_EQ(b->InputStartParameter(2), 0.0);
  theHold.Accept(L"refused");
  ExpectSound();
}

// A tension of 0 is accepted and raised to 1e-30, so the stored value stays above zero. NaN is
// refused instead and leaves the old tension of 1 in place.
TEST_F(KxBlendSurfaceTest, AZeroTensionReadsAsThePositiveBound) {
  TwoPlanes();
  auto* b = new KxBlendSurface(model, s1, ZqSurfaceEdgeId(2), s2, ZqSurfaceEdgeId(1));
  ASSERT_EQ(b->SetTension(0, 0, 0.0), Kx::Success);
  EXPECT_EQ(b->GetTension(0, 0), 1e-30);
  EXPECT_EQ(b->SetTension(0, 1, std::nan("")), Kx::Failure);
  EXPECT_EQ(b->GetTension(0, 1), 1.0);
}

TEST_F(KxBlendSurfaceTest, SettersUndoAndRedo) {
  TwoPlanes();
  KxCurve* line = NewCurve(blendtest::Segment(TqGePoint3d(2, 0, 1), TqGePoint3d(2, 1, 1)));
  auto* b = new KxBlendSurface(model, s1, ZqSurfaceEdgeId(2), s2, ZqSurfaceEdgeId(1));
  // The point is copied out now because the surface is rebuilt several times before the comparison
  // after undo.
  const TqGePoint3d before = At(*Kernel(b), 0.5, 0.5);
  // This step is opened by hand, unlike the three that follow, so that the record count can be
  // read between the two calls.
  theHold.Begin();
  EXPECT_EQ(b->SetReverseTangentDirection(1, 1), Kx::Success);
  const int once = theHold.OpenRecordCount();
  // Setting a flag to the value it already has succeeds but adds no record.
  EXPECT_EQ(b->SetReverseTangentDirection(1, 1), Kx::Success);
  EXPECT_EQ(theHold.OpenRecordCount(), once);
  theHold.Accept(L"flag");
  Undoable([&] { b->SetInputStartParameter(1, 0.25); });
  Undoable([&] { b->SetTension(0, 1, 2.5); });
  // The input and its edge id change together in one step. The edge id is kept even though a curve
  // takes the place of the surface, and redo has to bring back both.
  Undoable([&] { b->SetInputToSurface(line, ZqSurfaceEdgeId(4)); });
  EXPECT_EQ(b->InputToSurface(), line);
  ASSERT_NE(Kernel(b), nullptr);
  // Four steps were recorded, the flag, the start parameter, the tension and the input, so four
  // undos lead back to the new blend.
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(theHold.Restore());
  EXPECT_EQ(b->InputToSurface(), s2);
  EXPECT_EQ(b->InputToEdgeId().Edge(), 1);
  EXPECT_EQ(b->ReverseTangentDirection(1), 0);
  EXPECT_EQ(b->InputStartParameter(1), 0.0);
  EXPECT_EQ(b->GetTension(0, 1), 1.0);
  ASSERT_NE(Kernel(b), nullptr);
  // Comparing a point as well as the fields shows that the surface was rebuilt from the restored
  // values and not left as the last edit made it.
  EXPECT_LT(Dist(At(*Kernel(b), 0.5, 0.5), before), 1e-12);
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(theHold.Redo());
  EXPECT_EQ(b->InputToSurface(), line);
  EXPECT_EQ(b->InputToEdgeId().Edge(), 4);
  EXPECT_EQ(b->ReverseTangentDirection(1), 1);
  EXPECT_EQ(b->InputStartParameter(1), 0.25);
  EXPECT_EQ(b->GetTension(0, 1), 2.5);
  ExpectSound();
}

TEST_F(KxBlendSurfaceTest, InputSettersRefuseWhatCannotBeAnInput) {
  TwoPlanes();
  auto* b = new KxBlendSurface(model, s1, ZqSurfaceEdgeId(2), s2, ZqSurfaceEdgeId(1));
  // This blend has b as its from input, so giving it to b would close a loop of two: b would
  // depend on onB and onB on b. Giving b to itself is the loop of one.
  auto* onB = new KxBlendSurface(model, b, ZqSurfaceEdgeId(1), s2, ZqSurfaceEdgeId(2));
  EXPECT_EQ(b->SetInputFromSurface(b, ZqSurfaceEdgeId(1)), Kx::Failure);
  EXPECT_EQ(b->SetInputFromSurface(onB, ZqSurfaceEdgeId(1)), Kx::Failure);
  // A tension is an object of the same model but neither a surface nor a curve, so it cannot be an
  // input.
  EXPECT_EQ(b->SetInputToSurface(KxReal::Cast(model->GetObject(b->GetTensionId(0))), ZqSurfaceEdgeId(1)),
            Kx::Failure);
  EXPECT_EQ(b->InputFromSurface(), s1);
  EXPECT_EQ(b->InputToSurface(), s2);
  ExpectSound();
}

TEST_F(KxBlendSurfaceTest, ReplacingTheFromSurfaceKeepsTheCorrespondingEdge) {
  // The from surface replaced by its transpose: its u-high edge (x = 1) is the transpose's v-high edge.
  TwoPlanes();
  auto* b = new KxBlendSurface(model, s1, ZqSurfaceEdgeId(2), s2, ZqSurfaceEdgeId(1));
  const TqGePoint3d mid = At(*Kernel(b), 0.5, 0.5);
  // With the axes swapped, (u, v) lies at (v, u, 0), so x = 1 is reached at v = 1, which is edge
  // 4. The edge still runs along +y, so the blend keeps its shape without a change of the reverse
  // flags.
  auto* transposed = NewPlane(TqGePoint3d(0, 0, 0), kY, kX);
  // The replacement goes through the model and not through the blend's own setter, so the blend
  // has to find the new edge id by itself.
  Undoable([&] { model->ReplaceObject(0, s1, transposed); });
  EXPECT_EQ(b->InputFromSurface(), transposed);
  EXPECT_EQ(b->InputFromEdgeId().Edge(), 4);
  ASSERT_NE(Kernel(b), nullptr);
  EXPECT_LT(Dist(At(*Kernel(b), 0.5, 0.5), mid), 1e-9);
  // One undo brings back the edge id too, so its change must be recorded in the same step as the
  // replacement.
  ASSERT_TRUE(theHold.Restore());
  EXPECT_EQ(b->InputFromEdgeId().Edge(), 2);
  ExpectSound();
}

TEST_F(KxBlendSurfaceTest, TheConnectedSurfaceWalkCrossesBlends) {
  TwoPlanes();
  KxCVSurface* s3 = NewPlane(TqGePoint3d(5, 0, 0), kX, kY);
  KxCVSurface* alone = NewPlane(TqGePoint3d(9, 0, 0), kX, kY);
  KxCurve* line = NewCurve(blendtest::Segment(TqGePoint3d(7, 0, 0), TqGePoint3d(7, 1, 0)));
  // The chain is s1, b1, s2, b2, s3, b3, line. Neighbouring blends share a surface, and crossing
  // that surface takes the walk from one blend to the next.
  auto* b1 = new KxBlendSurface(model, s1, ZqSurfaceEdgeId(2), s2, ZqSurfaceEdgeId(1));
  auto* b2 = new KxBlendSurface(model, s2, ZqSurfaceEdgeId(2), s3, ZqSurfaceEdgeId(1));
  auto* b3 = new KxBlendSurface(model, s3, ZqSurfaceEdgeId(2), line);
  // Starting at the end of the chain and at a blend in its middle must give the same set, so the
  // walk has to go both ways, from blend to input and from input to blend. The casts give the list
  // one element type.
  for (KxSurface* start : {static_cast<KxSurface*>(s1), static_cast<KxSurface*>(b2)}) {
    KxObjectIdSet set;
    ASSERT_EQ(model->ConnectedSurfaces(start->ObjectId(), set), Kx::Success);
    for (KxObject* in : std::vector<KxObject*>{s1, s2, s3, b1, b2, b3})
      EXPECT_TRUE(set.Contains(in->ObjectId()));
    // The lone plane touches no blend. The line does belong to b3 but is a curve, so it stays out
    // of a set of surfaces.
    EXPECT_FALSE(set.Contains(alone->ObjectId()));
    EXPECT_FALSE(set.Contains(line->ObjectId()));
  }
}

TEST_F(KxBlendSurfaceTest, DeletingAnInputLeavesAFreeSurfaceOfTheBlendsShape) {
  TwoPlanes();
  auto* b = new KxBlendSurface(model, s1, ZqSurfaceEdgeId(2), s2, ZqSurfaceEdgeId(1));
  // The name is how the test finds the surface that takes the blend's place, since that is another
  // object of another class.
  b->SetName(L"Bridge");
  const TqGePoint3d mid = At(*Kernel(b), 0.5, 0.5);
  ReferenceTarget* s2Id = s2->ObjectId();
  Undoable([&] { model->DeleteObject(0, s2Id, nullptr, 1); });
  std::vector<KxCVSurface*> free;
  for (KxCVSurface* s : sceneroundtrip::ObjectsOf<KxCVSurface>(model))
    if (std::wstring(s->Name()) == L"Bridge") free.push_back(s);
  // Exactly one surface must carry the name, which also rules out a duplicate.
  ASSERT_EQ(free.size(), 1u);
  EXPECT_LT(Dist(At(*Kernel(free[0]), 0.5, 0.5), mid), 1e-9);
  EXPECT_TRUE(sceneroundtrip::ObjectsOf<KxBlendSurface>(model).empty());
  ExpectSound();
  // Undo has to bring back the blend itself, not just an object of the same shape.
  ASSERT_TRUE(theHold.Restore());
  ASSERT_EQ(sceneroundtrip::ObjectsOf<KxBlendSurface>(model).size(), 1u);
  ExpectSound();
}

// The surface chunks of a loose blend, then the given layout.
template <class Write>
std::vector<uint8_t> BlendChunks(Write write) {
  KxBlendSurface donor;
  donor.SetNeverHold();
  ChunkWriter w;
  // The qualified call writes the base surface's part alone and bypasses the blend's own Save. The
  // callback can then write any layout after it, including ones the class itself may not write.
  EXPECT_EQ(donor.KxSurface::Save(&w), IOResultOk);
  write(w);
  return w.TakeBytes();
}

TEST_F(KxBlendSurfaceTest, EveryChunkLayoutLoadsAndDamagedOnesFail) {
  // The flags are in file order: reverse input 0 and 1, then reverse tangent 0 and 1. A layout
  // that lacks some of them expects 0 in their place.
  struct Expect {
    int32_t flags[4];
    double starts[2];
    int32_t edges[2];
  };
  // The two edge ids, from and then to, follow the closed flags chunk but lie inside the outer
  // chunk.
  const auto edges = [](ChunkWriter& w, int a, int b) {
    ZqSurfaceEdgeId(a).Save(&w);
    ZqSurfaceEdgeId(b).Save(&w);
  };
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    bool ok;
    Expect expect;
  };
  const Case cases[] = {
      {"2110",
       BlendChunks([&](ChunkWriter& w) {
         // The fullest layout: four flags and two start parameters in the inner chunk, then the
         // edges. The values 1, 0, 1, 1 read as input 0 reversed, input 1 not, and both tangents
         // reversed.
         w.StartChunk(2110);
         w.StartChunk(2115);
         for (int32_t v : {1, 0, 1, 1}) w.WriteInt32(v);
         w.WriteDouble(0.25);
         w.WriteDouble(0.75);
         w.FinishChunk();
         edges(w, 2, 3);
         w.FinishChunk();
       }),
       true,
       {{1, 0, 1, 1}, {0.25, 0.75}, {2, 3}}},
      {"2000 with 2010",
       BlendChunks([&](ChunkWriter& w) {
         // This layout holds just the two reverse-input flags, so the tangent flags and start
         // parameters must come out as 0.
         w.StartChunk(2000);
         w.StartChunk(2010);
         w.WriteInt32(1);
         w.WriteInt32(1);
         w.FinishChunk();
         edges(w, 4, 1);
         w.FinishChunk();
       }),
       true,
       {{1, 1, 0, 0}, {0, 0}, {4, 1}}},
      {"2000 with 2015",
       BlendChunks([&](ChunkWriter& w) {
         // Four flags but no start parameters, which stay 0.
         w.StartChunk(2000);
         w.StartChunk(2015);
         for (int32_t v : {0, 1, 1, 0}) w.WriteInt32(v);
         w.FinishChunk();
         edges(w, 3, 2);
         w.FinishChunk();
       }),
       true,
       {{0, 1, 1, 0}, {0, 0}, {3, 2}}},
      {"1000",
       BlendChunks([&](ChunkWriter& w) {
         // The 9s must not reach any flag. This chunk sets both edges to 1, unlike the unknown
         // chunk in the next case, which leaves them at 0.
         w.StartChunk(1000);
         for (int32_t v : {9, 9, 9, 9}) w.WriteInt32(v);
         w.FinishChunk();
       }),
       true,
       {{0, 0, 0, 0}, {0, 0}, {1, 1}}},
      {"another id",
       BlendChunks([&](ChunkWriter& w) {
         // An unknown chunk is skipped without an error, and the blend keeps its default values.
         w.StartChunk(4321);
         w.WriteInt32(5);
         w.FinishChunk();
       }),
       true,
       {{0, 0, 0, 0}, {0, 0}, {0, 0}}},
      {"2110 short flags",
       BlendChunks([&](ChunkWriter& w) {
         // The edges here are complete, but the inner chunk ends after one flag, and that alone
         // must fail the load.
         w.StartChunk(2110);
         w.StartChunk(2115);
         w.WriteInt32(1);
         w.FinishChunk();
         edges(w, 2, 3);
         w.FinishChunk();
       }),
       false,
       {}},
      {"2110 without edges",
       BlendChunks([&](ChunkWriter& w) {
         // The flags and starts are complete and can be read before the missing edges are noticed.
         // A loader that stored values as it read them would leave input 0 reversed and its start
         // at 0.25.
         w.StartChunk(2110);
         w.StartChunk(2115);
         for (int32_t v : {1, 0, 1, 1}) w.WriteInt32(v);
         w.WriteDouble(0.25);
         w.WriteDouble(0.75);
         w.FinishChunk();
         w.FinishChunk();
       }),
       false,
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    KxBlendSurface loaded;
    loaded.SetNeverHold();
    ChunkReader r(c.bytes);
    const IOResult result = loaded.Load(&r);
    // A load counts as good only if it returns success and the reader has counted no error, so
    // either kind of report fails it.
    const bool ok = result == IOResultOk && r.ErrorCount() == 0;
    EXPECT_EQ(ok, c.ok);
    if (!c.ok) {
      // Nothing half-read stays.
      EXPECT_EQ(loaded.ReverseInputDirection(0), 0);
      EXPECT_EQ(loaded.InputStartParameter(0), 0.0);
      EXPECT_EQ(loaded.InputFromEdgeId().Edge(), 0);
      continue;
    }
    EXPECT_EQ(loaded.ReverseInputDirection(0), c.expect.flags[0]);
    EXPECT_EQ(loaded.ReverseInputDirection(1), c.expect.flags[1]);
    EXPECT_EQ(loaded.ReverseTangentDirection(0), c.expect.flags[2]);
    EXPECT_EQ(loaded.ReverseTangentDirection(1), c.expect.flags[3]);
    EXPECT_EQ(loaded.InputStartParameter(0), c.expect.starts[0]);
    EXPECT_EQ(loaded.InputStartParameter(1), c.expect.starts[1]);
    EXPECT_EQ(loaded.InputFromEdgeId().Edge(), c.expect.edges[0]);
    EXPECT_EQ(loaded.InputToEdgeId().Edge(), c.expect.edges[1]);
  }
}

TEST_F(KxBlendSurfaceTest, ASceneRoundTripKeepsInputsFieldsAndShape) {
  TwoPlanes();
  KxCurve* line = NewCurve(blendtest::Segment(TqGePoint3d(2, 0, 1), TqGePoint3d(2, 1, 1)));
  auto* b = new KxBlendSurface(model, s1, ZqSurfaceEdgeId(2), s2, ZqSurfaceEdgeId(1));
  // One blend joins two surfaces and the other starts from a curve, so that the two can be told
  // apart after loading.
  auto* m = new KxBlendSurface(model, line, s1, ZqSurfaceEdgeId(2));
  b->SetTension(0, 0, 1.5);
  b->SetReverseTangentDirection(1, 1);
  m->SetInputStartParameter(0, 0.4);
  // The point is off centre in both directions, so a swapped or reversed parameter would show. The
  // edits to m do not touch b, so the point holds for the saved state.
  const TqGePoint3d mid = At(*Kernel(b), 0.3, 0.6);
  ReferenceHolder keep;
  KxModel* loaded = sceneroundtrip::SavedAndLoaded(model, keep);
  ASSERT_NE(loaded, nullptr);
  const std::vector<KxBlendSurface*> blends = sceneroundtrip::ObjectsOf<KxBlendSurface>(loaded);
  ASSERT_EQ(blends.size(), 2u);
  // The order of the loaded blends is not relied on. The kind of the from input decides: a surface
  // for b, a curve for m.
  KxBlendSurface* b2 = blends[0]->InputFromSurface()->IsKindOf(Kx::KxSurfaceType) ? blends[0] : blends[1];
  KxBlendSurface* m2 = b2 == blends[0] ? blends[1] : blends[0];
  EXPECT_EQ(b2->GetTension(0, 0), 1.5);
  EXPECT_EQ(b2->ReverseTangentDirection(1), 1);
  EXPECT_EQ(b2->InputToEdgeId().Edge(), 1);
  EXPECT_EQ(m2->InputStartParameter(0), 0.4);
  EXPECT_TRUE(m2->InputFromSurface()->IsKindOf(Kx::KxCurveType));
  Interval valid = InfiniteTimeInterval;
  // With two arguments GetSurface returns the built surface; with a single index it returns an
  // input.
  ZqSurface* g = b2->GetSurface(0, valid);
  ASSERT_NE(g, nullptr);
  EXPECT_LT(Dist(At(*g, 0.3, 0.6), mid), 1e-9);
  EXPECT_EQ(wholemodel::OwnershipFaults(loaded), std::vector<std::string>{});
}

TEST_F(KxBlendSurfaceTest, TheFacadeIsTheBlendsOwnAndCached) {
  TwoPlanes();
  auto* b = new KxBlendSurface(model, s1, ZqSurfaceEdgeId(2), s2, ZqSurfaceEdgeId(1));
  auto* facade = KxUIBlendSurface::Cast(b->UIObject(0));
  ASSERT_NE(facade, nullptr);
  EXPECT_EQ(facade->Type(), Kx::KxUIBlendSurfaceType);
  EXPECT_EQ(facade->BlendSurface(), b);
  // A second request must return the same facade, not a new one.
  EXPECT_EQ(b->UIObject(0), facade);
  EXPECT_EQ(b->ClassID(), HostClassId(0x91919191u, 0x1DEB0758u));
  // The copy refers to the same s2 and does not clone its inputs. The test deletes the copy itself
  // at the end.
  auto* copy = KxBlendSurface::Cast(b->Copy());
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->InputToSurface(), s2);
  copy->SetNeverHold();
  delete copy;
}

}  // namespace
