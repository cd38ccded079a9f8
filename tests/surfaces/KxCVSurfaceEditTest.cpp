// The CV surface's edits: which vertex objects each keeps, what it refuses, and undo and redo of each.
#include <gtest/gtest.h>

#include <functional>

#include "host/Hold.h"
#include "surfaces/CVSurfaceTestSupport.h"

namespace {

using cvsurfacetest::CVSurfaceFixture;
using cvsurfacetest::SameState;
using cvsurfacetest::SurfaceState;

class KxCVSurfaceEditTest : public CVSurfaceFixture {};

// Vertices are compared by identity, not position, so a new vertex at an old place does not count
// as kept.
bool Contains(const std::vector<ReferenceTarget*>& ids, ReferenceTarget* id) {
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// Each case captures the surface before and after its edit, then expects undo to give the first
// state and redo the second.
TEST_F(KxCVSurfaceEditTest, EveryEditIsUndoneAndRedoneExactly) {
  struct Case {
    const char* what;
    std::function<Kx::Status(KxCVSurface*)> edit;
  } cases[] = {
      {"degree in U", [](KxCVSurface* s) { return s->SetDegreeInU(2); }},
      {"degree in V", [](KxCVSurface* s) { return s->SetDegreeInV(3); }},
      {"refine U", [](KxCVSurface* s) { return s->RefineUCV(0, 0.6); }},
      {"refine V", [](KxCVSurface* s) { return s->RefineVCV(0, 0.3); }},
      {"insert U", [](KxCVSurface* s) { return s->InsertUCV(0, 0.6); }},
      {"insert V", [](KxCVSurface* s) { return s->InsertVCV(0, 0.3); }},
      {"remove U", [](KxCVSurface* s) { return s->RemoveUCV(1); }},
      {"remove V", [](KxCVSurface* s) { return s->RemoveVCV(2); }},
      {"rebuild by counts", [](KxCVSurface* s) { return s->Rebuild(0, 7, 6, Kx::Uniform); }},
      {"rebuild by tolerance", [](KxCVSurface* s) { return s->Rebuild(0, 0.05, Kx::Centripetal); }},
      {"reparameterize", [](KxCVSurface* s) { return s->Reparameterize(0, Kx::ChordLength); }},
      {"auto reparameterize",
       [](KxCVSurface* s) { return s->AutoReparameterize(0, Kx::AutoReParamCentripetal); }},
      {"close U", [](KxCVSurface* s) { return s->SetClosedInU(1); }},
      {"close V", [](KxCVSurface* s) { return s->SetClosedInV(1); }},
      {"extend", [](KxCVSurface* s) { return s->Extend(0, TqGePoint2d(0.02, 0.5), 1.5); }},
      {"unfuse", [](KxCVSurface* s) { return s->UnFuseCV(0, s->CVIdAt(0, 0)); }},
  };
  for (const Case& c : cases) {
    // Steps left by the case before are dropped, so the undo below applies to this case's edit.
    theHold.Flush();
    // A new surface for each case keeps the edits from building on one another.
    KxCVSurface* s = MakeSurface(*cvsurfacetest::Wavy());
    const SurfaceState before = Capture(s);
    // The result starts as the opposite of what is expected, so an edit that never ran cannot
    // pass.
    Kx::Status result = Kx::Failure;
    Undoable([&] { result = c.edit(s); });
    ASSERT_EQ(result, Kx::Success) << c.what;
    const SurfaceState after = Capture(s);
    theHold.Restore();
    EXPECT_TRUE(SameState(Capture(s), before)) << c.what;
    // The surface is also built between undo and redo, so redo has to work on a state that has
    // been evaluated and not just restored.
    EXPECT_NE(SurfaceAt(s), nullptr) << c.what;
    theHold.Redo();
    EXPECT_TRUE(SameState(Capture(s), after)) << c.what;
  }
}

TEST_F(KxCVSurfaceEditTest, RefusedEditsChangeAndRecordNothing) {
  struct Case {
    const char* what;
    std::function<Kx::Status(KxCVSurface*)> edit;
  } cases[] = {
      {"degree nU", [](KxCVSurface* s) { return s->SetDegreeInU(4); }},
      {"degree below the minimum", [](KxCVSurface* s) { return s->SetDegreeInU(1); }},
      {"degree 0 in V", [](KxCVSurface* s) { return s->SetDegreeInV(0); }},
      {"remove below the order", [](KxCVSurface* s) { return s->RemoveUCV(0); }},
      {"remove a bad index", [](KxCVSurface* s) { return s->RemoveVCV(9); }},
      {"remove a negative index", [](KxCVSurface* s) { return s->RemoveVCV(-1); }},
      {"refine at the end", [](KxCVSurface* s) { return s->RefineUCV(0, 1.0); }},
      {"refine off the range", [](KxCVSurface* s) { return s->RefineVCV(0, 3.0); }},
      {"refine at NaN", [](KxCVSurface* s) { return s->RefineVCV(0, NAN); }},
      {"insert off the range", [](KxCVSurface* s) { return s->InsertUCV(0, -2.0); }},
      {"insert at infinity", [](KxCVSurface* s) { return s->InsertVCV(0, INFINITY); }},
      {"rebuild below the order", [](KxCVSurface* s) { return s->Rebuild(0, 3, 5, Kx::Uniform); }},
      {"rebuild at tolerance 0", [](KxCVSurface* s) { return s->Rebuild(0, 0.0, Kx::Uniform); }},
      {"extend by a negative distance", [](KxCVSurface* s) { return s->Extend(0, TqGePoint2d(0, 0.5), -1); }},
      {"extend by infinity", [](KxCVSurface* s) { return s->Extend(0, TqGePoint2d(0, 0.5), INFINITY); }},
      {"extend beyond the largest coordinate",
       [](KxCVSurface* s) { return s->Extend(0, TqGePoint2d(0, 0.5), 1e300); }},
      {"unfuse a vertex not used", [](KxCVSurface* s) { return s->UnFuseCV(0, s->ObjectId()); }},
      {"fuse a non-vertex", [](KxCVSurface* s) { return s->FuseCV(s->CVIdAt(0, 0), s->ObjectId()); }},
  };
  for (const Case& c : cases) {
    // The check for an undo depth of 0 depends on this: a step left by an earlier case would be
    // counted too.
    theHold.Flush();
    KxCVSurface* s = MakeSurface(*surfacetest::CurvedPatch());
    const SurfaceState before = Capture(s);
    // Starting from success means that an edit which never ran shows up as a fault.
    Kx::Status result = Kx::Success;
    Undoable([&] { result = c.edit(s); });
    EXPECT_EQ(result, Kx::Failure) << c.what;
    EXPECT_TRUE(SameState(Capture(s), before)) << c.what;
    EXPECT_EQ(theHold.UndoDepth(), 0) << c.what << ": the step holds no record";
  }
}

TEST_F(KxCVSurfaceEditTest, InsertKeepsTheOldVertexObjectsAndRefineReplacesThemAll) {
  KxCVSurface* s = MakeSurface(*surfacetest::CurvedPatch());
  // Four rows at order 4 leave none to spare; the insertion raises this to 1.
  EXPECT_EQ(s->CVsOverUMinimum(), 0);
  const SurfaceState before = Capture(s);
  ASSERT_EQ(s->InsertUCV(0, 0.4), Kx::Success);
  EXPECT_EQ(s->NumU(), 5);
  EXPECT_EQ(s->NumV(), 4);
  EXPECT_EQ(s->CVsOverUMinimum(), 1);
  std::vector<ReferenceTarget*> old = before.ids;
  int kept = 0, made = 0;
  for (int i = 0; i < 5; ++i) {
    // The conditional picks the counter to raise. Of the 5 * 4 = 20 vertices, the 16 old ones must
    // be found and the 4 of the new row must not.
    for (int j = 0; j < 4; ++j) (Contains(old, s->CVIdAt(i, j)) ? kept : made) += 1;
  }
  EXPECT_EQ(kept, 16);
  EXPECT_EQ(made, 4);
  // Rows keep their order around the new one.
  EXPECT_EQ(s->CVIdAt(0, 2), old[0 + 2 * 4]);
  // The captured ids run along U first, so the old vertex (i, j) is at i + j * 4. Old row 3 has
  // become row 4, so its last vertex is looked up at 3 + 3 * 4 = 15.
  EXPECT_EQ(s->CVIdAt(4, 3), old[3 + 3 * 4]);
  EXPECT_LE(PointAt(s, 0, 0).distanceTo(TqGePoint3d(0, 0, 0)), 1e-12);
  EXPECT_LE(PointAt(s, 1, 1).distanceTo(TqGePoint3d(10, 10, 0)), 1e-12);

  // A second snapshot is needed because the refinement has to replace the inserted row's vertices
  // as well as the original ones.
  const SurfaceState inserted = Capture(s);
  TqGePoint3d mid = PointAt(s, 0.3, 0.7);
  ASSERT_EQ(s->RefineVCV(0, 0.5), Kx::Success);
  EXPECT_EQ(s->NumV(), 5);
  EXPECT_LE(PointAt(s, 0.3, 0.7).distanceTo(mid), 1e-10) << "refinement keeps the shape";
  for (int k = 0; k < s->EditableCVCount(); ++k) EXPECT_FALSE(Contains(inserted.ids, s->EditableCVId(k)));
}

TEST_F(KxCVSurfaceEditTest, RemovingARowReleasesOnlyWhatNoOneElseHolds) {
  auto shape = cvsurfacetest::Wavy();
  KxCVSurface* s = MakeSurface(*shape, L"S");
  KxCVSurface* other = MakeSurface(*surfacetest::FlatPatch(), L"O");
  // Row 2 gets three kinds of vertex: one shared with another surface, one used again in row 4 of
  // the same surface, and one with no other user. Removing the row must treat each differently.
  ReferenceTarget* withOther = Fuse({{s, 2, 0}, {other, 0, 0}});
  ReferenceTarget* twice = Fuse({{s, 2, 3}, {s, 4, 3}});
  ReferenceTarget* plain = s->CVIdAt(2, 1);
  // The id is held so that it can still be looked up after the removal. The holder does not keep
  // the vertex in the model, as the position below 0 shows.
  holder.Add(plain);
  EXPECT_EQ(s->CVsOverUMinimum(), 2);
  // The row can go because 6 rows at order 4 leave two to spare.
  ASSERT_EQ(s->RemoveUCV(2), Kx::Success);
  EXPECT_EQ(s->NumU(), 5);
  EXPECT_LT(model->ObjectListPosition(plain), 0) << "a light vertex of the row goes";
  ASSERT_GE(model->ObjectListPosition(withOther), 0);
  EXPECT_EQ(KxCV::Cast(model->GetObject(withOther))->IsOwnedBy(other->ObjectId()), 1);
  // The shared vertex stays in the model but loses this surface as an owner, while the other
  // surface still owns it.
  EXPECT_EQ(KxCV::Cast(model->GetObject(withOther))->IsOwnedBy(s->ObjectId()), 0);
  // Removing row 2 moves row 4 down to row 3, so the vertex used twice is now found there, with
  // its use count down from 2 to 1.
  EXPECT_EQ(s->CVIdAt(3, 3), twice) << "the vertex also held further on stays";
  EXPECT_EQ(s->CVUseCount(twice), 1);
  EXPECT_NE(SurfaceAt(s), nullptr);
  EXPECT_NE(SurfaceAt(other), nullptr);
}

TEST_F(KxCVSurfaceEditTest, EdgeCasesOfCountsDegreesClosureAndMode) {
  // A 6 x 3 surface of order 4 in V has no column to spare, never a negative count.
  std::vector<ZqControlVertex> cvs;
  for (int i = 0; i < 6; ++i)
    for (int j = 0; j < 3; ++j) cvs.emplace_back(i, j, 0.1 * i * j);
  // The vertices are listed with V running fastest, unlike captured ids. The knot counts are
  // vertices plus order: 6 + 4 = 10 in U and 3 + 3 = 6 in V.
  KxCVSurface* narrow = MakeSurface(
      *cvsurfacetest::FromData(6, 3, cvs, 4, 3, {0, 0, 0, 0, 0.3, 0.6, 1, 1, 1, 1}, {0, 0, 0, 1, 1, 1}));
  EXPECT_EQ(narrow->CVsOverVMinimum(), 0);

  KxCVSurface* s = MakeSurface(*surfacetest::CurvedPatch());
  const SurfaceState before = Capture(s);
  EXPECT_EQ(s->SetDegreeInU(4), Kx::Failure);
  ASSERT_EQ(s->SetDegreeInU(3), Kx::Success);
  ASSERT_EQ(s->SetDegreeInV(2), Kx::Success);
  EXPECT_EQ(Capture(s).ids, before.ids) << "degree changes keep every vertex object";
  // The order is the degree plus one, so degree 2 gives 3.
  EXPECT_EQ(s->Record()->OrderV(), 3);

  // This is a copy, so the comparison is with the knots as they were before the call.
  const std::vector<double> knots = s->Record()->KnotsU();
  ASSERT_EQ(s->AutoReparameterize(0, Kx::AutoReParamOff), Kx::Success);
  EXPECT_EQ(s->Record()->KnotsU(), knots) << "mode off only stores the mode";

  ASSERT_EQ(s->SetClosedInU(1), Kx::Success);
  EXPECT_EQ(s->IsClosedInU(), 1);
  // The count is read after closing, since that is the number that opening the surface again must
  // keep.
  const int nU = s->NumU();
  const SurfaceState closed = Capture(s);
  theHold.Flush();
  Undoable([&] { EXPECT_EQ(s->SetClosedInU(1), Kx::Success); });
  EXPECT_TRUE(SameState(Capture(s), closed)) << "closing a closed surface does nothing";
  EXPECT_EQ(theHold.UndoDepth(), 0) << "and records nothing";
  // The range is read from the closed surface and not taken as [0, 1], because the seam lies at
  // its two ends.
  double u0, u1, v0, v1;
  SurfaceAt(s)->ParameterRange(u0, u1, v0, v1);
  EXPECT_LE(PointAt(s, u0, 0.4).distanceTo(PointAt(s, u1, 0.4)), 1e-9) << "the seam closes";
  ASSERT_EQ(s->SetClosedInU(0), Kx::Success);
  EXPECT_EQ(s->NumU(), nU);
  EXPECT_EQ(s->IsClosedInU(), 0);
}

TEST_F(KxCVSurfaceEditTest, TheAutomaticModeRespacesTheKnotsAtEveryBuild) {
  KxCVSurface* s = MakeSurface(*cvsurfacetest::Wavy());
  ASSERT_EQ(s->AutoReparameterize(0, Kx::AutoReParamUniform), Kx::Success);
  // Repeated knots give empty spans and are left out; the others must match the first. Knots 0, 0,
  // 0, 0, 0.3, 0.6, 1, 1, 1, 1 have spans 0.3, 0.3 and 0.4 and would fail.
  auto uniform = [](const std::vector<double>& k) {
    std::vector<double> spans;
    for (size_t m = 1; m < k.size(); ++m)
      if (k[m] > k[m - 1]) spans.push_back(k[m] - k[m - 1]);
    for (double d : spans)
      if (std::abs(d - spans[0]) > 1e-12) return false;
    return true;
  };
  EXPECT_TRUE(uniform(s->Record()->KnotsU()));
  EXPECT_TRUE(uniform(s->Record()->KnotsV()));
  MoveVertex(s, 3, 2, 5, 0, 0);
  // The result is not used. The build itself matters, since the knots read next must be those it
  // leaves in the record.
  SurfaceAt(s);
  EXPECT_TRUE(uniform(s->Record()->KnotsU())) << "a build after a move keeps the spacing";
}

TEST_F(KxCVSurfaceEditTest, RebuildGivesTheCountsAndExtendReachesTheDistance) {
  KxCVSurface* s = MakeSurface(*surfacetest::CurvedPatch());
  ASSERT_EQ(s->Rebuild(0, 7, 5, Kx::ChordLength), Kx::Success);
  EXPECT_EQ(s->NumU(), 7);
  EXPECT_EQ(s->NumV(), 5);
  EXPECT_EQ(s->EditableCVCount(), 35);

  KxCVSurface* flat = MakeSurface(*surfacetest::FlatPatch());
  // The picked point at v = 0.97 lies by the v-high edge, so that edge is the one extended. The
  // patch reaches y = 10 there, and a distance of 2 takes it to 12.
  ASSERT_EQ(flat->Extend(0, TqGePoint2d(0.5, 0.97), 2.0), Kx::Success);
  double u0, u1, v0, v1;
  // The range is read after the extension, so the checks use the new end of V wherever it lies.
  SurfaceAt(flat)->ParameterRange(u0, u1, v0, v1);
  EXPECT_LE(PointAt(flat, 0.5 * (u0 + u1), v1).distanceTo(TqGePoint3d(5, 12, 0)), 1e-9);
  EXPECT_LE(PointAt(flat, u0, v0).distanceTo(TqGePoint3d(0, 0, 0)), 1e-9) << "the old region stays";
}

}  // namespace
