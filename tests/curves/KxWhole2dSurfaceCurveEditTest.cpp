// Edits of whole surface-space CV curves: each with its vertex bookkeeping and the counts the kernel
// promised, undone and redone; refused edits change nothing and record nothing; the automatic knot
// spacing; fusing, unfusing and removing a fused vertex.
#include <gtest/gtest.h>

#include <functional>

#include "SurfaceCurveTestSupport.h"
#include "core/KxModel.h"
#include "core/KxObjectId2dArray.h"

namespace {

using surfacecurvetest::DistanceToSurface;
using surfacecurvetest::SurfaceCurveFixture;

// Runs edits on CV curves that lie on a surface and compares the curve's state before the edit,
// after it, after undo and after redo. Capture records a state and Same compares two of them,
// vertex identity included, since an edit either keeps its vertex nodes or replaces them.
// RecordsOf runs an edit and counts its undo records, which must be none for a refused edit.
// Fusing adds a case of its own, where one vertex stands at several positions or in two curves.
class KxWhole2dSurfaceCurveEditTest : public SurfaceCurveFixture {
 protected:
  // The samples in shape are needed besides the vertices: a change of knots can bend the curve
  // while every vertex stays where it is.
  struct State {
    std::vector<ReferenceTarget*> ids;
    std::vector<TqGePoint3d> places;
    int periodic = 0;
    std::vector<TqGePoint3d> shape;
  };
  // Takes 17 samples from 0 to 1, both ends included.
  State Capture(KxWhole2dSurfaceCurve* curve) {
    State s;
    s.ids = Ids(curve);
    for (int i = 0; i < curve->CVCount(); ++i) s.places.push_back(curve->EditableCVPoint(0, i));
    s.periodic = curve->IsPeriodic();
    for (int k = 0; k <= 16; ++k) s.shape.push_back(PointAt(curve, k / 16.0));
    return s;
  }
  static ::testing::AssertionResult Same(const State& a, const State& b) {
    // Must come first: with id lists of different lengths, the loop over the places could run past
    // the end of b.
    if (a.ids != b.ids) return ::testing::AssertionFailure() << "ids differ";
    if (a.periodic != b.periodic) return ::testing::AssertionFailure() << "closure differs";
    for (size_t i = 0; i < a.places.size(); ++i)
      if (a.places[i].distanceTo(b.places[i]) > 1e-9) return ::testing::AssertionFailure() << "place " << i;
    // Written as a negated comparison so that a distance that is not a number counts as a
    // difference; a plain greater-than would let it pass.
    for (size_t k = 0; k < a.shape.size(); ++k)
      if (!(a.shape[k].distanceTo(b.shape[k]) <= 1e-9)) return ::testing::AssertionFailure() << "shape " << k;
    return ::testing::AssertionSuccess();
  }
  // Vertices are edited in the surface's parameter space, so whatever an edit does to them, the
  // curve it builds must not leave the surface.
  void ExpectOnSurface(KxCurve* curve) {
    for (int k = 0; k <= 24; ++k)
      EXPECT_LT(DistanceToSurface(*Kernel(), PointAt(curve, k / 24.0)), 1e-9) << k;
  }
};

// One row of the edit table. The edit starts from the closed curve of 8 vertices if loop is set
// and otherwise from the open one of 6; countAfter has to be read against that number.
struct EditCase {
  const char* name;
  bool loop;
  std::function<Kx::Status(KxWhole2dSurfaceCurve*)> edit;
  int countAfter;      // -1: not checked
  bool keepsVertices;  // the old ids stay (in order, one may be added)
};

TEST_F(KxWhole2dSurfaceCurveEditTest, EachEditKeepsItsCountsAndUndoesAndRedoes) {
  // The type of the argument picks the overload: Rebuild with 9 asks for nine vertices, while 1e-3
  // is an amount that leaves the count open. RemoveCV with an index replaces all vertices, but
  // with an id it keeps the other five.
  const std::vector<EditCase> cases = {
      {"Close", false, [](auto* c) { return c->Close(0); }, 6, false},
      {"Open", true, [](auto* c) { return c->Open(0); }, 8, false},
      {"MakeFirst", true, [](auto* c) { return c->MakeFirst(0, 0.3); }, -1, false},
      {"RefineCV", false, [](auto* c) { return c->RefineCV(0, 0.4); }, 7, false},
      {"InsertCV", false, [](auto* c) { return c->InsertCV(0, 0.4); }, 7, true},
      {"RemoveCV index", false, [](auto* c) { return c->RemoveCV(0, 2); }, 5, false},
      {"RemoveCV id", false, [](auto* c) { return c->RemoveCV(0, c->EditableCVId(2)); }, 5, true},
      {"Rebuild count", false, [](auto* c) { return c->Rebuild(0, 9, Kx::Uniform); }, 9, false},
      {"Rebuild amount", false, [](auto* c) { return c->Rebuild(0, 1e-3, Kx::ChordLength); }, -1, false},
      {"Rebuild no knots", false,
       [](auto* c) { return c->Rebuild(0, 7, static_cast<Kx::Parameterization>(5)); }, 7, false},
      {"Reparameterize", false, [](auto* c) { return c->Reparameterize(0, Kx::Centripetal); }, 6, true},
      {"AutoReparameterize", false, [](auto* c) { return c->AutoReparameterize(0, Kx::AutoReParamUniform); },
       6, true},
  };
  for (const EditCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh curve for each row, so no row starts from what an earlier edit left.
    KxWhole2dSurfaceCurve* curve = c.loop ? MakeLoop() : MakeOpen(6);
    const State before = Capture(curve);
    int records = 0;
    records = RecordsOf([&] { EXPECT_EQ(c.edit(curve), Kx::Success); });
    EXPECT_GT(records, 0);
    if (c.countAfter >= 0) {
      EXPECT_EQ(curve->CVCount(), c.countAfter);
    }
    ExpectOnSurface(curve);
    const State after = Capture(curve);
    for (ReferenceTarget* id : after.ids) EXPECT_TRUE(Listed(id));
    size_t kept = 0;
    // Counts the old vertices that are still in the curve. One may be missing in a keeping row,
    // because removing by id takes one of six and leaves five.
    for (ReferenceTarget* id : before.ids) kept += std::count(after.ids.begin(), after.ids.end(), id);
    if (c.keepsVertices) {
      EXPECT_GE(kept, before.ids.size() - 1);
    } else {
      EXPECT_EQ(kept, 0u);
      for (ReferenceTarget* id : before.ids) EXPECT_FALSE(Listed(id));
    }
    // States compare vertex pointers, so undo has to bring back the very nodes the edit removed,
    // and redo the very nodes it made.
    ASSERT_TRUE(theHold.Restore());
    EXPECT_TRUE(Same(Capture(curve), before));
    for (ReferenceTarget* id : before.ids) EXPECT_TRUE(Listed(id));
    ASSERT_TRUE(theHold.Redo());
    EXPECT_TRUE(Same(Capture(curve), after));
  }
}

TEST_F(KxWhole2dSurfaceCurveEditTest, CloseThenOpenMakesTwoNewVertexSets) {
  KxWhole2dSurfaceCurve* curve = MakeOpen(6);
  const std::vector<ReferenceTarget*> first = Ids(curve);
  ASSERT_EQ(curve->Close(0), Kx::Success);
  EXPECT_EQ(curve->IsPeriodic(), 1);
  const std::vector<ReferenceTarget*> second = Ids(curve);
  ASSERT_EQ(curve->Open(0), Kx::Success);
  EXPECT_EQ(curve->IsPeriodic(), 0);
  // Each step replaces all vertices, so neither the original set nor the one made by closing may
  // stay in the model.
  for (ReferenceTarget* id : first) EXPECT_FALSE(Listed(id));
  for (ReferenceTarget* id : second) EXPECT_FALSE(Listed(id));
  EXPECT_EQ(curve->CVCount(), 6);
}

TEST_F(KxWhole2dSurfaceCurveEditTest, InsertKeepsEveryVertexAndAddsOneWhereTheKernelSays) {
  KxWhole2dSurfaceCurve* curve = MakeOpen(6);
  const std::vector<ReferenceTarget*> before = Ids(curve);
  std::vector<TqGePoint3d> places;
  for (int i = 0; i < 6; ++i) places.push_back(curve->EditableCVPoint(0, i));
  ASSERT_EQ(curve->InsertCV(0, 0.55), Kx::Success);
  const std::vector<ReferenceTarget*> after = Ids(curve);
  ASSERT_EQ(after.size(), 7u);
  int added = -1;
  // Walks both lists at once, with j on the next old vertex. If the new one is at 3, positions 0
  // to 2 match, 3 does not, and 4 to 6 match old vertices 3 to 5. A second mismatch fails, as
  // added is then already set.
  for (int i = 0, j = 0; i < 7; ++i) {
    if (j < 6 && after[i] == before[j]) {
      EXPECT_LT(curve->EditableCVPoint(0, i).distanceTo(places[j]), 1e-12);
      ++j;
    } else {
      EXPECT_EQ(added, -1);
      added = i;
    }
  }
  // An insertion inside the curve cannot come before its first vertex. The check also stops the
  // test before -1 is used as an index.
  ASSERT_GE(added, 1);
  EXPECT_EQ(Vertex(curve, added)->InputSurface(), surface);
  EXPECT_EQ(Vertex(curve, added)->IsOwnedBy(curve->ObjectId()), 1);
}

TEST_F(KxWhole2dSurfaceCurveEditTest, RefusedEditsChangeNothingAndRecordNothing) {
  // Four vertices are the fewest this curve can have, so even a valid index cannot be removed.
  KxWhole2dSurfaceCurve* curve = MakeOpen(4);
  KxWhole2dSurfaceCurve* loop = MakeLoop();
  const State before = Capture(curve), loopBefore = Capture(loop);
  const std::vector<std::function<Kx::Status()>> refused = {
      [&] { return curve->InsertCV(0, 0.0); },
      [&] { return curve->InsertCV(0, 2.0); },
      [&] { return curve->RefineCV(0, -1.0); },
      [&] { return curve->RemoveCV(0, 1); },  // at the minimum
      [&] { return curve->RemoveCV(0, -1); },
      [&] { return curve->RemoveCV(0, static_cast<ReferenceTarget*>(loop->EditableCVId(0))); },
      [&] { return curve->Rebuild(0, 2, Kx::Uniform); },
      [&] { return curve->Rebuild(0, -1.0, Kx::Uniform); },
      [&] { return curve->MakeFirst(0, 0.5); },  // open
      [&] { return curve->FuseCV(curve->EditableCVId(0), surface->ObjectId()); },
      [&] { return curve->UnFuseCV(0, loop->EditableCVId(0)); },
      [&] { return loop->RemoveCV(0, 9); },
  };
  for (size_t k = 0; k < refused.size(); ++k) {
    // Starts at -1 so that a zero can only come from RecordsOf.
    int records = -1;
    records = RecordsOf([&] { EXPECT_EQ(refused[k](), Kx::Failure) << k; });
    EXPECT_EQ(records, 0) << k;
  }
  // Both curves are compared, as some of the refused calls act on one while naming a vertex of the
  // other.
  EXPECT_TRUE(Same(Capture(curve), before));
  EXPECT_TRUE(Same(Capture(loop), loopBefore));
  // Without a curve at t (the surface cannot be built) the edits that need it refuse too.
  auto patch = surfacetest::CurvedPatch();
  surfacetest::TestSurface* gone = NewSurface(patch.get());
  KxWhole2dSurfaceCurve* lost = MakeCurve(*surfacecurvetest::OpenUV(*patch), gone);
  // Taken away only after the curve is made. The vertices remain, so the count is still 6, but
  // there is no curve to evaluate.
  gone->SetShape(nullptr);
  EXPECT_EQ(RecordsOf([&] { EXPECT_EQ(lost->Close(0), Kx::Failure); }), 0);
  EXPECT_EQ(RecordsOf([&] { EXPECT_EQ(lost->InsertCV(0, 0.5), Kx::Failure); }), 0);
  EXPECT_EQ(lost->CVCount(), 6);
}

TEST_F(KxWhole2dSurfaceCurveEditTest, TheAutomaticSpacingHoldsAtEveryRebuild) {
  KxWhole2dSurfaceCurve* curve = MakeOpen(7);
  // The same mode again records and invalidates but changes nothing.
  EXPECT_GT(RecordsOf([&] { EXPECT_EQ(curve->AutoReparameterize(0, Kx::AutoReParamOff), Kx::Success); }), 0);
  ASSERT_EQ(curve->AutoReparameterize(0, Kx::AutoReParamUniform), Kx::Success);
  EXPECT_EQ(curve->AutoReparameterize(), Kx::AutoReParamUniform);
  // Moved far, the rebuilt curve still has uniform knots.
  Vertex(curve, 1)->SetCV(0, ZqControlVertex(0.9, 0.9, 0, 1));
  auto* built = ZqCVCurveOnSurface::Cast(CurveAt(curve));
  ASSERT_NE(built, nullptr);
  int order = 0, rational = 0, n = 0, k = 0;
  TqArray<ZqControlVertex> cvs;
  TqArray<double> knots;
  ASSERT_EQ(built->UVNurbsCurveData(order, rational, n, cvs, k, knots), ZqI::eOk);
  // Seven vertices and order 4 give 7 + 4 = 11 knots. The first four coincide, so the first span
  // lies between knots 3 and 4.
  ASSERT_EQ(k, 11);
  for (int i = 4; i < 7; ++i) EXPECT_NEAR(knots[i] - knots[i - 1], knots[4] - knots[3], 1e-12) << i;
  // Mode 0 never touches the knots: a knot spacing set explicitly stays.
  ASSERT_EQ(curve->AutoReparameterize(0, Kx::AutoReParamOff), Kx::Success);
  ASSERT_EQ(curve->Reparameterize(0, Kx::ChordLength), Kx::Success);
  built = ZqCVCurveOnSurface::Cast(CurveAt(curve));
  ASSERT_EQ(built->UVNurbsCurveData(order, rational, n, cvs, k, knots), ZqI::eOk);
  // The vertex moved above makes the chords unequal, so chord-length knots have unequal
  // neighbouring spans. Equal ones would mean the uniform mode was still at work.
  EXPECT_GT(std::abs((knots[5] - knots[4]) - (knots[4] - knots[3])), 1e-6);
}

TEST_F(KxWhole2dSurfaceCurveEditTest, AFusedVertexIsCountedRemovedOnceAndUnfused) {
  KxWhole2dSurfaceCurve* curve = MakeOpen(7);
  ReferenceTarget* kept = curve->EditableCVId(1);
  ReferenceTarget* dropped = curve->EditableCVId(4);
  // The fusion takes this vertex out of the curve, so the holder keeps a reference to it.
  holder.Add(dropped);
  ASSERT_EQ(curve->FuseCV(dropped, kept), Kx::Success);
  EXPECT_EQ(curve->CVUseCount(kept), 2);
  KxObjectId2dArray ids;
  ASSERT_EQ(curve->GetCVArray(ids), Kx::Success);
  // The list goes by position, not by vertex: the shared one is in it twice, at 1 and 4.
  EXPECT_EQ(ids.Ids().Count(), 7);
  // Unfusing gives each position its own vertex at its place.
  const TqGePoint3d fourth = curve->EditableCVPoint(0, 4);
  Undoable([&] { EXPECT_EQ(curve->UnFuseCV(0, kept), Kx::Success); });
  // Neither position keeps the shared vertex; both get a new one.
  EXPECT_EQ(curve->CVUseCount(kept), 0);
  EXPECT_LT(curve->EditableCVPoint(0, 4).distanceTo(fourth), 1e-12);
  EXPECT_NE(curve->EditableCVId(1), curve->EditableCVId(4));
  ASSERT_TRUE(theHold.Restore());
  EXPECT_EQ(curve->CVUseCount(kept), 2);
  // Removing the twice-listed vertex takes both positions and deletes it once.
  Undoable([&] { EXPECT_EQ(curve->RemoveCV(0, kept), Kx::Success); });
  // Two of the seven positions go with the one vertex, which leaves five.
  EXPECT_EQ(curve->CVCount(), 5);
  EXPECT_FALSE(Listed(kept));
  ExpectOnSurface(curve);
  ASSERT_TRUE(theHold.Restore());
  EXPECT_EQ(curve->CVCount(), 7);
  EXPECT_TRUE(Listed(kept));
}

TEST_F(KxWhole2dSurfaceCurveEditTest, TheModelFusesAndUnfusesVerticesOfTwoCurves) {
  KxWhole2dSurfaceCurve* a = MakeOpen(5);
  KxWhole2dSurfaceCurve* b = MakeCurve(*surfacecurvetest::LoopUV(*Kernel()), nullptr, L"UV2");
  ReferenceTarget* end = a->EditableCVId(4);
  ReferenceTarget* other = b->EditableCVId(0);
  ASSERT_EQ(model->FuseCV(end, other), Kx::Success);
  // The model's FuseCV keeps its first argument, whereas the curve's own FuseCV in the test above
  // keeps its second.
  EXPECT_EQ(b->EditableCVId(0), end);
  EXPECT_EQ(model->IsUnFusableCV(end, 0), 1);
  ASSERT_EQ(model->UnFuseCV(end, 0), Kx::Success);
  EXPECT_NE(b->EditableCVId(0), a->EditableCVId(4));
  // Moving one curve to another surface takes a shared vertex apart first.
  ASSERT_EQ(model->FuseCV(a->EditableCVId(0), b->EditableCVId(3)), Kx::Success);
  auto* other2 = new KxCVSurface(model, *surfacetest::FlatPatch(3.0));
  ASSERT_EQ(b->SetInputSurface(other2), Kx::Success);
  // A vertex belongs to one input surface, so it cannot stay shared once the curves lie on
  // different ones. The curve that did not move keeps its vertex on the old surface.
  EXPECT_NE(a->EditableCVId(0), b->EditableCVId(3));
  EXPECT_EQ(Vertex(a, 0)->InputSurface(), surface);
}

}  // namespace
