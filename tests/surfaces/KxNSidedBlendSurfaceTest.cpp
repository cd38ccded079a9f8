// The N-sided blend through the model: four straight edges of a square give a flat patch, a surface
// boundary is met with its normals, only three or four boundaries build; corner points; the boundary
// list with its edge ids under edits, undo and redo; deleting a boundary makes the blend free; the
// connected-surface walk; scene round trips and damaged files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "LoftTestSupport.h"
#include "core/KxBitFlags.h"
#include "core/KxModel.h"
#include "host/ReferenceHolder.h"
#include "host/SceneFile.h"
#include "surfaces/KxCVSurface.h"
#include "surfaces/KxNSidedBlendSurface.h"
#include "ui/KxUINSidedBlendSurface.h"

namespace {

using namespace lofttest;

// Builds N-sided blends from curves and surface edges and checks the patch, the boundary list and
// the scene file. A boundary is either a curve, which has no edge id, or a surface with the id of
// the edge used. References and edge ids must therefore stay in step through inserts, deletes,
// undo and loading. StateOf captures both lists for comparison, and ExpectSlotsInStep ties them to
// the reference slots. Boundaries are given end to end, because an open chain builds no surface.
class KxNSidedBlendSurfaceTest : public LoftFixture {
 protected:
  KxCurve* LineCurve(const TqGePoint3d& a, const TqGePoint3d& b) { return NewCurve(curvetest::Line(a, b)); }
  // A quadratic Bezier curve through three control points.
  KxCurve* Quadratic(const TqGePoint3d& a, const TqGePoint3d& b, const TqGePoint3d& c) {
    const ZqControlVertex cvs[3] = {{a.x, a.y, a.z, 1}, {b.x, b.y, b.z, 1}, {c.x, c.y, c.z, 1}};
    // Degree 2 with three control points needs 3 + 2 + 1 = 6 knots. Three equal knots at each end
    // make the curve start at a and end at c.
    const double knots[6] = {0, 0, 0, 1, 1, 1};
    return NewCurve(ZqCVCurve(2, 3, cvs, 6, knots, false));
  }
  // The four sides of the square [0, 10]^2 in z = 0, end to end.
  std::vector<KxCurve*> Square() {
    // Index 0 runs along y = 0, 1 along x = 10, 2 along y = 10 and 3 along x = 0, each starting
    // where the previous one ends.
    return {LineCurve({0, 0, 0}, {10, 0, 0}), LineCurve({10, 0, 0}, {10, 10, 0}),
            LineCurve({10, 10, 0}, {0, 10, 0}), LineCurve({0, 10, 0}, {0, 0, 0})};
  }
  KxNSidedBlendSurface* NewBlend(const std::vector<KxCurve*>& curves) {
    auto* blend = new KxNSidedBlendSurface(model);
    // EXPECT and not ASSERT, because a fatal assertion can only be used in a function returning
    // void.
    for (KxCurve* c : curves) EXPECT_EQ(blend->AppendCurve(c), Kx::Success);
    return blend;
  }
};

// The boundary list at one moment, with entry i of both vectors describing boundary i. Comparing
// ids compares the objects themselves, so an equal-looking copy put back by undo would not pass.
struct BlendState {
  std::vector<ReferenceTarget*> ids;
  std::vector<int32_t> edges;
  bool operator==(const BlendState& o) const { return ids == o.ids && edges == o.edges; }
};

BlendState StateOf(KxNSidedBlendSurface* b) {
  BlendState s;
  for (int i = 0; i < b->CurveCount(); ++i) {
    // GetCurve gives null for a surface boundary, and GetSurface is then asked. If both are null a
    // null id is stored, which keeps the two vectors the same length.
    KxObject* o = b->GetCurve(i) != nullptr ? static_cast<KxObject*>(b->GetCurve(i)) : b->GetSurface(i);
    s.ids.push_back(o != nullptr ? o->ObjectId() : nullptr);
    s.edges.push_back(b->GetEdgeId(i).Edge());
  }
  return s;
}

void ExpectSlotsInStep(KxNSidedBlendSurface* b) {
  // The qualified call gets the base class's own count, so boundary i is expected in slot base +
  // i, after the inherited references.
  const int base = b->KxSurface::ReferenceSlotCount();
  ASSERT_EQ(b->ReferenceSlotCount(), base + b->CurveCount());
  const BlendState s = StateOf(b);
  for (int i = 0; i < b->CurveCount(); ++i) EXPECT_EQ(b->ReferenceSlotTarget(base + i), s.ids[i]) << i;
}

TEST_F(KxNSidedBlendSurfaceTest, FourStraightEdgesOfASquareGiveAFlatPatchMeetingThem) {
  std::vector<KxCurve*> sides = Square();
  KxNSidedBlendSurface* blend = NewBlend(sides);
  ZqSurface* s = SurfaceAt(blend);
  ASSERT_NE(s, nullptr);
  double uLo, uHi, vLo, vHi;
  s->ParameterRange(uLo, uHi, vLo, vHi);
  for (int i = 0; i <= 20; ++i) {
    for (int j = 0; j <= 20; ++j) {
      const TqGePoint3d p = At(*s, uLo + (uHi - uLo) * i / 20, vLo + (vHi - vLo) * j / 20);
      EXPECT_NEAR(p.z, 0.0, 1e-9);
      EXPECT_GT(p.x, -1e-9);
      EXPECT_LT(p.x, 10 + 1e-9);
    }
  }
  // The tolerance is scaled by the side length of 10, which gives 1e-3.
  for (KxCurve* c : sides) EXPECT_LT(LargestDistance(*s, *CurveAt(c)), 1e-4 * 10);
}

TEST_F(KxNSidedBlendSurfaceTest, ASurfaceBoundaryIsMetWithItsNormalsAlongItsEdge) {
  // z = -y^2 over y in [-1, 0], x in [0, 1] as a free CV surface; its u-high edge is the x axis.
  std::vector<std::vector<ZqControlVertex>> rows(3);
  std::vector<const ZqControlVertex*> ptrs;
  // One row of control points for each u. At u = 0.5 the row blend gives y = -0.5 and z = -0.25,
  // which fits z = -y^2. At u = 1 both are 0 and the slope is flat.
  const double ys[3] = {-1, -0.5, 0}, zs[3] = {-1, 0, 0};
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) rows[i].push_back({0.5 * j, ys[i], zs[i], 1});
    // The pointer is taken after the row has been filled, since push_back may move the row's
    // storage.
    ptrs.push_back(rows[i].data());
  }
  const double k[6] = {0, 0, 0, 1, 1, 1};
  ZqSurface* made = nullptr;
  ASSERT_EQ(ZqI::CreateSurfaceFromNurbsDataWithOutHiddenCVs(3, 3, ptrs.data(), 3, 3, 6, 6, k, k, 0, 0, made),
            ZqI::eOk);
  std::unique_ptr<ZqSurface> shape(made);
  auto* base = new KxCVSurface(model, *shape);
  auto* blend = new KxNSidedBlendSurface(model);
  ASSERT_EQ(blend->AppendCurve(base, ZqSurfaceEdgeId(ZqSurfaceEdgeId::kUHigh)), Kx::Success);
  // The first leg of this curve runs along y, which lies in the base's tangent plane at y = 0. The
  // last leg of the fourth boundary does the same, so neither side curve works against the normals
  // asked for at the corners.
  blend->AppendCurve(Quadratic({1, 0, 0}, {1, 0.5, 0}, {1, 1, 0.5}));
  blend->AppendCurve(LineCurve({1, 1, 0.5}, {0, 1, 0.5}));
  blend->AppendCurve(Quadratic({0, 1, 0.5}, {0, 0.5, 0}, {0, 0, 0}));
  ZqSurface* s = SurfaceAt(blend);
  ASSERT_NE(s, nullptr);
  ZqSurface* b = SurfaceAt(base);
  ASSERT_NE(b, nullptr);
  double uLo, uHi, vLo, vHi;
  s->ParameterRange(uLo, uHi, vLo, vHi);
  // The edge (u or v at one end of the box) on the x axis.
  auto edgeUV = [&](int e, double f, double& u, double& v) {
    // Edges 0 and 1 hold u at its low or high end and run along v; edges 2 and 3 hold v and run
    // along u. f goes from 0 to 1 along the edge.
    u = e < 2 ? (e == 0 ? uLo : uHi) : uLo + (uHi - uLo) * f;
    v = e < 2 ? vLo + (vHi - vLo) * f : (e == 2 ? vLo : vHi);
  };
  // The test does not assume which side of the patch the first boundary becomes. It looks for the
  // side lying on the x axis and requires exactly one.
  int found = 0;
  for (int e = 0; e < 4; ++e) {
    bool onAxis = true;
    for (int i = 0; i <= 10 && onAxis; ++i) {
      double u, v;
      edgeUV(e, i / 10.0, u, v);
      const TqGePoint3d p = At(*s, u, v);
      onAxis = std::hypot(p.y, p.z) < 1e-4;
    }
    if (!onAxis) continue;
    ++found;
    double worst = 0.0;
    // Samples 1 to 39 of 40 leave out the corners, where a neighbouring boundary meets the edge as
    // well.
    for (int i = 1; i < 40; ++i) {
      double u, v;
      edgeUV(e, i / 40.0, u, v);
      TqGePoint3d p, q;
      TqGeVector3d n, m;
      ASSERT_EQ(s->EvaluateNormal(u, v, p, n), ZqI::eOk);
      // u = 1 is the base's u-high edge, and x equals v there because the control points are
      // evenly spaced from 0 to 1. The clamp keeps a tiny rounding error in p.x from leaving the
      // surface's range.
      ASSERT_EQ(b->EvaluateNormal(1.0, std::clamp(p.x, 0.0, 1.0), q, m), ZqI::eOk);
      EXPECT_LT(p.distanceTo(q), 1e-4);
      // The absolute value accepts normals pointing to opposite sides, since only the tangent
      // plane has to agree.
      const double cosine = std::fabs(n.dotProduct(m)) / (n.length() * m.length());
      // Rounding can push the cosine just over 1, where acos would return NaN; the min prevents
      // that.
      worst = std::max(worst, std::acos(std::min(1.0, cosine)));
    }
    EXPECT_LT(worst, 0.5 * M_PI / 180.0);  // within half a degree
  }
  EXPECT_EQ(found, 1);
  EXPECT_EQ(blend->GetCurve(0), nullptr);
  EXPECT_EQ(blend->GetSurface(0), base);
  EXPECT_EQ(blend->GetSurface(1), nullptr);
  EXPECT_NE(blend->GetCurve(1), nullptr);
}

TEST_F(KxNSidedBlendSurfaceTest, OnlyThreeOrFourBoundariesBuildAndFewerThanThreeReadNothing) {
  auto* timed = new curvetest::LineCurve(model, nullptr);
  const ZqCVCurve diagonal = curvetest::Line(TqGePoint3d(0, 0, 0), TqGePoint3d(10, 10, 0));
  timed->SetShape(&diagonal);
  // Valid only from 0 to 9, so this curve works as a probe: if the blend reads it, the caller's
  // interval shrinks to that range.
  timed->rebuildValidity = Interval(0, 9);
  std::vector<KxCurve*> sides = Square();
  auto* blend = NewBlend({timed, sides[0]});
  Interval valid(-100, 100);
  // The count is checked before the boundaries are read, so the interval of -100 to 100 comes back
  // whole.
  EXPECT_EQ(blend->GetSurface(5, valid), nullptr);
  EXPECT_TRUE(valid.InInterval(50));  // two boundaries: nothing was read
  // A triangle builds.
  auto* triangle = NewBlend({sides[0], sides[1], LineCurve({10, 10, 0}, {0, 0, 0})});
  EXPECT_NE(SurfaceAt(triangle), nullptr);
  EXPECT_NE(SurfaceAt(NewBlend(sides)), nullptr);
  // Five boundaries build nothing but narrow the interval by what they read.
  std::vector<KxCurve*> five = sides;
  five.push_back(timed);
  auto* fifth = NewBlend(five);
  valid = Interval(-100, 100);
  EXPECT_EQ(fifth->GetSurface(5, valid), nullptr);
  // Reading the fifth boundary cut the interval to 0 to 9, which leaves out 50 and keeps 5. The
  // null answer thus holds only over that range.
  EXPECT_FALSE(valid.InInterval(50));
  EXPECT_TRUE(valid.InInterval(5));
}

TEST_F(KxNSidedBlendSurfaceTest, CornerPointsAreTheFirstFourDistinctEndPoints) {
  TqGePoint3d p1, p2, p3, p4;
  // A closed triangle has three distinct end points only.
  auto* triangle = NewBlend(
      {LineCurve({0, 0, 0}, {10, 0, 0}), LineCurve({10, 0, 0}, {5, 8, 0}), LineCurve({5, 8, 0}, {0, 0, 0})});
  // The three lines have six ends, but each corner is shared by two of them, so only three
  // distinct points remain and the call reports failure.
  EXPECT_EQ(triangle->GetCornerPoints(0, p1, p2, p3, p4), 0);
  // An open chain of three has four.
  auto* open = NewBlend({LineCurve({0, 0, 0}, {10, 0, 0}), LineCurve({10, 0, 0}, {10, 10, 0}),
                         LineCurve({10, 10, 0}, {0, 10, 1})});
  ASSERT_EQ(open->GetCornerPoints(0, p1, p2, p3, p4), 1);
  EXPECT_TRUE(p1.isEqualTo(TqGePoint3d(0, 0, 0)));
  EXPECT_TRUE(p2.isEqualTo(TqGePoint3d(10, 0, 0)));
  EXPECT_TRUE(p3.isEqualTo(TqGePoint3d(10, 10, 0)));
  EXPECT_TRUE(p4.isEqualTo(TqGePoint3d(0, 10, 1)));
  // The chain stops at (0, 10, 1) and does not return to (0, 0, 0), so no surface is built and an
  // error mesh is given in its place.
  EXPECT_EQ(SurfaceAt(open), nullptr);
  EXPECT_NE(open->GetErrorMesh(0), nullptr);
  // A surface boundary gives its edge's ends.
  std::unique_ptr<ZqSurface> flat = surfacetest::FlatPatch(10.0);
  auto* base = new KxCVSurface(model, *flat);
  auto* withEdge = new KxNSidedBlendSurface(model);
  // The v-low edge of the patch runs from (0, 0, 0) to (10, 0, 0) and supplies the first two
  // corner points.
  withEdge->AppendCurve(base, ZqSurfaceEdgeId(ZqSurfaceEdgeId::kVLow));
  withEdge->AppendCurve(LineCurve({10, 0, 0}, {5, -5, 3}));
  // The line shares (10, 0, 0) with the edge and adds one new point, making three. The next line
  // adds the fourth.
  EXPECT_EQ(withEdge->GetCornerPoints(0, p1, p2, p3, p4), 0);
  withEdge->AppendCurve(LineCurve({5, -5, 3}, {0, -3, 0}));
  ASSERT_EQ(withEdge->GetCornerPoints(0, p1, p2, p3, p4), 1);
  EXPECT_TRUE(p1.isEqualTo(TqGePoint3d(0, 0, 0)));
  EXPECT_TRUE(p2.isEqualTo(TqGePoint3d(10, 0, 0)));
  EXPECT_TRUE(p3.isEqualTo(TqGePoint3d(5, -5, 3)));
  EXPECT_TRUE(p4.isEqualTo(TqGePoint3d(0, -3, 0)));
}

TEST_F(KxNSidedBlendSurfaceTest, ListEditsKeepTheEdgeIdsInStepAndUndoAndRedoExactly) {
  std::unique_ptr<ZqSurface> flat = surfacetest::FlatPatch(10.0);
  auto* base = new KxCVSurface(model, *flat);
  auto* other = new KxCVSurface(model, *flat);
  std::vector<KxCurve*> sides = Square();
  auto* blend = new KxNSidedBlendSurface(model);
  blend->AppendCurve(base, ZqSurfaceEdgeId(ZqSurfaceEdgeId::kVLow));
  blend->AppendCurve(sides[1]);
  ASSERT_EQ(blend->InsertCurve(other, ZqSurfaceEdgeId(ZqSurfaceEdgeId::kUHigh), 0), Kx::Success);
  // Inserting at 0 must shift the edge ids along with the references, so the id of base moves from
  // index 0 to 1.
  EXPECT_EQ(blend->GetEdgeId(0).Edge(), ZqSurfaceEdgeId::kUHigh);
  EXPECT_EQ(blend->GetEdgeId(1).Edge(), ZqSurfaceEdgeId::kVLow);
  EXPECT_TRUE(blend->GetEdgeId(2).IsNone());
  ExpectSlotsInStep(blend);

  struct Case {
    const char* what;
    std::function<Kx::Status(KxNSidedBlendSurface*)> edit;
  };
  const std::vector<Case> cases = {
      {"append curve", [&](KxNSidedBlendSurface* b) { return b->AppendCurve(sides[2]); }},
      {"append edge",
       [&](KxNSidedBlendSurface* b) {
         // base is already in the list through its v-low edge. The same surface may appear twice,
         // and then the edge ids are what tell the entries apart.
         return b->AppendCurve(base, ZqSurfaceEdgeId(ZqSurfaceEdgeId::kVHigh));
       }},
      {"insert curve", [&](KxNSidedBlendSurface* b) { return b->InsertCurve(sides[3], 1); }},
      {"insert edge",
       [&](KxNSidedBlendSurface* b) {
         // Index 3 equals the count, so this insert appends. The refusals below show that 4 is out
         // of range.
         return b->InsertCurve(other, ZqSurfaceEdgeId(ZqSurfaceEdgeId::kULow), 3);
       }},
      {"delete", [&](KxNSidedBlendSurface* b) { return b->DeleteCurve(1); }},
  };
  for (const Case& k : cases) {
    // Clears older records, so the Restore below can undo this case's edit and nothing earlier.
    theHold.Flush();
    const BlendState before = StateOf(blend);
    Kx::Status status = Kx::Failure;
    Undoable([&] { status = k.edit(blend); });
    ASSERT_EQ(status, Kx::Success) << k.what;
    const BlendState after = StateOf(blend);
    EXPECT_FALSE(after == before) << k.what;
    ExpectSlotsInStep(blend);
    ASSERT_TRUE(theHold.Restore()) << k.what;
    EXPECT_TRUE(StateOf(blend) == before) << k.what;
    ExpectSlotsInStep(blend);
    ASSERT_TRUE(theHold.Redo()) << k.what;
    EXPECT_TRUE(StateOf(blend) == after) << k.what;
    ExpectSlotsInStep(blend);
    // Undone once more so that the next case starts from the same three boundaries.
    ASSERT_TRUE(theHold.Restore()) << k.what;
    EXPECT_TRUE(StateOf(blend) == before) << k.what;
  }
  // Refusals change nothing and record nothing.
  auto* onBlend = new CurveOnObject(model, nullptr);
  // A curve lying on the blend itself. Taking it as a boundary would make the blend depend on its
  // own shape, just as using the blend's own edge would.
  onBlend->SetBase(blend->ObjectId());
  const BlendState before = StateOf(blend);
  // Opened by hand, so that the records made by the refused calls can be counted before the hold
  // is closed.
  theHold.Begin();
  EXPECT_EQ(blend->AppendCurve(static_cast<KxCurve*>(nullptr)), Kx::Failure);
  EXPECT_EQ(blend->AppendCurve(onBlend), Kx::Failure);
  EXPECT_EQ(blend->AppendCurve(blend, ZqSurfaceEdgeId(1)), Kx::Failure);
  EXPECT_EQ(blend->InsertCurve(sides[0], 4), Kx::Failure);
  EXPECT_EQ(blend->DeleteCurve(3), Kx::Failure);
  EXPECT_EQ(theHold.OpenRecordCount(), 0);
  theHold.Accept(L"refused");
  EXPECT_TRUE(StateOf(blend) == before);
}

TEST_F(KxNSidedBlendSurfaceTest, DeletingABoundaryMakesTheBlendAFreeSurfaceOfItsShape) {
  std::vector<KxCurve*> sides = Square();
  KxNSidedBlendSurface* blend = NewBlend(sides);
  ASSERT_NE(SurfaceAt(blend), nullptr);
  ReferenceTarget* id = blend->ObjectId();
  Undoable([&] { model->DeleteObject(sides[2]->ObjectId(), nullptr); });
  // A negative position means the object is no longer in the model's list.
  EXPECT_LT(model->ObjectListPosition(id), 0);
  std::vector<KxCVSurface*> free = sceneroundtrip::ObjectsOf<KxCVSurface>(model);
  // The model held only curves and the blend, so the one CV surface found must be the one that
  // replaced the blend.
  ASSERT_EQ(free.size(), 1u);
  ZqSurface* s = SurfaceAt(free[0]);
  ASSERT_NE(s, nullptr);
  EXPECT_LT(LargestDistance(*s, *CurveAt(sides[0])), 1e-3);
  ASSERT_TRUE(theHold.Restore());
  // Undo brings back the blend under its old id with all four boundaries, including the deleted
  // side.
  EXPECT_GE(model->ObjectListPosition(id), 0);
  EXPECT_EQ(blend->CurveCount(), 4);
  EXPECT_NE(SurfaceAt(blend), nullptr);
}

TEST_F(KxNSidedBlendSurfaceTest, TheConnectedSurfaceWalkAddsTheBlendAndItsSurfaceBoundaries) {
  std::unique_ptr<ZqSurface> flat = surfacetest::FlatPatch(10.0);
  auto* base = new KxCVSurface(model, *flat);
  auto* blend = new KxNSidedBlendSurface(model);
  blend->AppendCurve(base, ZqSurfaceEdgeId(ZqSurfaceEdgeId::kVLow));
  blend->AppendCurve(LineCurve({10, 0, 0}, {5, -5, 0}));
  blend->AppendCurve(LineCurve({5, -5, 0}, {0, 0, 0}));
  auto* lone = new KxCVSurface(model, *flat);
  for (KxObject* o : std::vector<KxObject*>{base, blend, lone})
    o->BitFlags().SetBit(KxBitFlags::kVisitMark, 0);
  // The walk starts from a set holding only base. The blend joins because base is one of its
  // boundaries, while lone has the same shape but no link to either and must stay out.
  KxObjectIdSet set(0, 19);
  set.Add(base->ObjectId());
  blend->CollectConnectedSurfaces(set);
  EXPECT_GE(set.Lookup(blend->ObjectId()), 0);
  EXPECT_GE(set.Lookup(base->ObjectId()), 0);
  EXPECT_LT(set.Lookup(lone->ObjectId()), 0);
  // Reached with none of its inputs in the set, it adds nothing.
  blend->BitFlags().SetBit(KxBitFlags::kVisitMark, 0);
  KxObjectIdSet other(0, 19);
  other.Add(lone->ObjectId());
  blend->CollectConnectedSurfaces(other);
  // The single entry is lone itself, so the blend did not add its own id or that of base.
  EXPECT_EQ(other.Count(), 1);
}

TEST_F(KxNSidedBlendSurfaceTest, IdentityFacadeAndTransformSet) {
  std::vector<KxCurve*> sides = Square();
  KxNSidedBlendSurface* blend = NewBlend(sides);
  EXPECT_EQ(blend->Type(), Kx::KxNSidedBlendSurfaceType);
  EXPECT_EQ(blend->ClassID(), HostClassId(0x91919191u, 0x1DEB0762u));
  KxUIObject* facade = blend->UIObject(0);
  ASSERT_NE(facade, nullptr);
  EXPECT_EQ(blend->UIObject(42), facade);
  EXPECT_EQ(facade->Type(), Kx::KxUINSidedBlendSurfaceType);
  EXPECT_EQ(KxUINSidedBlendSurface::Cast(facade)->NSidedBlendSurface(), blend);
  // The boundaries are not reported as input curves, yet all four must be named among the objects
  // that are transformed along with the blend.
  EXPECT_EQ(blend->InputCurveSet().Count(), 0);
  KxObjectIdSet also(0, 19);
  blend->AppendTransformAlsoIdSet(also);
  for (KxCurve* c : sides) EXPECT_GE(also.Lookup(c->ObjectId()), 0);
}

TEST_F(KxNSidedBlendSurfaceTest, ABlendWithEdgeIdsComesBackFromASceneAndDamagedFilesFailCleanly) {
  std::unique_ptr<ZqSurface> flat = surfacetest::FlatPatch(10.0);
  auto* base = new KxCVSurface(model, *flat);
  auto* blend = new KxNSidedBlendSurface(model);
  // The v-low edge goes from (0, 0, 0) to (10, 0, 0), and the three lines lead from there back to
  // the origin, so the loop closes.
  blend->AppendCurve(base, ZqSurfaceEdgeId(ZqSurfaceEdgeId::kVLow));
  blend->AppendCurve(LineCurve({10, 0, 0}, {10, -10, 2}));
  blend->AppendCurve(LineCurve({10, -10, 2}, {0, -10, 2}));
  blend->AppendCurve(LineCurve({0, -10, 2}, {0, 0, 0}));
  ZqSurface* original = SurfaceAt(blend);
  ASSERT_NE(original, nullptr);
  ReferenceHolder keep;
  KxModel* loaded = sceneroundtrip::SavedAndLoaded(model, keep);
  ASSERT_NE(loaded, nullptr);
  auto blends = sceneroundtrip::ObjectsOf<KxNSidedBlendSurface>(loaded);
  ASSERT_EQ(blends.size(), 1u);
  KxNSidedBlendSurface* back = blends[0];
  ASSERT_EQ(back->CurveCount(), 4);
  // The edge id is data of the blend, not of the referenced surface, so it has to come back with
  // the list; a curve entry must again come back with none.
  EXPECT_EQ(back->GetEdgeId(0).Edge(), ZqSurfaceEdgeId::kVLow);
  EXPECT_NE(back->GetSurface(0), nullptr);
  EXPECT_TRUE(back->GetEdgeId(3).IsNone());
  ZqSurface* again = SurfaceAt(back);
  ASSERT_NE(again, nullptr);
  double uLo, uHi, vLo, vHi;
  // The original's range is used for both surfaces, so the loaded blend must agree in its
  // parametrisation as well as in its shape.
  original->ParameterRange(uLo, uHi, vLo, vHi);
  for (int i = 0; i <= 6; ++i)
    for (int j = 0; j <= 6; ++j) {
      const double u = uLo + (uHi - uLo) * i / 6, v = vLo + (vHi - vLo) * j / 6;
      EXPECT_LT(At(*original, u, v).distanceTo(At(*again, u, v)), 1e-9);
    }

  std::vector<uint8_t> bytes;
  std::string error;
  ASSERT_TRUE(SceneFile::Save(model, bytes, {}, &error)) << error;
  std::vector<SceneFile::RawObject> objects;
  ASSERT_TRUE(SceneFile::Decompose(bytes, objects));
  // Both indices start one past the end, meaning not found, and the assertion after the loop
  // depends on that for the blend.
  size_t at = objects.size(), modelAt = objects.size();
  for (size_t k = 0; k < objects.size(); ++k) {
    if (objects[k].classId == KxClassIdOf(Kx::KxNSidedBlendSurfaceType)) at = k;
    if (objects[k].classId == kKxModelClassId) modelAt = k;
  }
  ASSERT_LT(at, objects.size());
  for (int damage = 0; damage < 2; ++damage) {
    std::vector<SceneFile::RawObject> damaged = objects;
    std::vector<int32_t>& slots = damaged[at].slots;
    // Points the last boundary at the model, which is neither a curve nor a surface. The other
    // damage adds a boundary slot that the saved body was not written for. In both cases the whole
    // load must return null.
    if (damage == 0) slots.back() = static_cast<int32_t>(modelAt);
    if (damage == 1) slots.push_back(slots.back());
    EXPECT_EQ(SceneFile::Load(SceneFile::Compose(damaged), &error), nullptr) << damage;
  }
  const std::vector<uint8_t>& body = objects[at].body;
  for (size_t b = 0; b < body.size(); ++b) {
    // Starting from a fresh copy each time means that exactly one byte differs. XOR with a
    // non-zero value always changes it.
    std::vector<SceneFile::RawObject> damaged = objects;
    damaged[at].body[b] ^= 0x5A;
    ReferenceHolder hold;
    ReferenceTarget* root = SceneFile::Load(SceneFile::Compose(damaged), &error);
    // Refusing the file is an acceptable result. If it loads, the blend must withstand the reads
    // below.
    if (root == nullptr) continue;
    hold.Add(root);
    for (KxNSidedBlendSurface* l :
         sceneroundtrip::ObjectsOf<KxNSidedBlendSurface>(dynamic_cast<KxModel*>(root))) {
      // The results are not checked, because a changed byte may still give a valid blend with
      // another shape. The calls only have to return, whatever edge ids or counts were loaded.
      SurfaceAt(l);
      l->GetMesh(0, KxMeshView);
      TqGePoint3d p1, p2, p3, p4;
      l->GetCornerPoints(0, p1, p2, p3, p4);
      StateOf(l);
    }
  }
}

}  // namespace
