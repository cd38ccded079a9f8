// The edits of the whole CV curve as bookkeeping (the kernel's geometry is tested with the kernel):
// which vertex objects each edit keeps, adds, drops or replaces; undo and redo giving back the vertex
// list, the vertex positions and the template exactly; refused edits changing nothing and leaving no
// undo record; fused vertices; the automatic knot spacing.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "CVCurveTestSupport.h"
#include "host/AnimateMode.h"
#include "params/KxNonDependentCV.h"
#include "params/KxNonDependentCVLite.h"

namespace {

using cvcurvetest::CurveState;
using cvcurvetest::CVCurveFixture;
using cvcurvetest::SameState;

// Open4 has the fewest vertices a cubic can have and serves for the refused removal. Closed8
// serves the edits that need a closed curve, or that must refuse one.
enum class Shape { Open6, Open4, Closed8 };
// What an edit does to the vertex objects.
enum class Ids { AllNew, Kept, OneAdded, OneRemoved, Reversed };

// One row of a test table: edit runs on a newly made curve of the given shape, and ids says what
// must have happened to its vertices. The test of refused edits does not read ids.
struct EditCase {
  const char* name;
  Shape shape;
  std::function<Kx::Status(KxWholeCVCurve*)> edit;
  Ids ids;
};

class KxWholeCVCurveEditTest : public CVCurveFixture {
 protected:
  KxWholeCVCurve* Make(Shape shape) {
    switch (shape) {
      case Shape::Open4:
        return MakeCurve(cvcurvetest::Cubic(4));
      case Shape::Closed8:
        return MakeCurve(cvcurvetest::ClosedCubic());
      default:
        return MakeCurve(cvcurvetest::Cubic(6));
    }
  }
  // Compares objects, not positions: a new vertex at an old place counts as new.
  static bool Contains(const std::vector<ReferenceTarget*>& ids, ReferenceTarget* id) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
  }
  // The model lists exactly the vertices of state (and no other vertex).
  ::testing::AssertionResult ModelHoldsVerticesOf(const CurveState& state) {
    // The check runs both ways: the first loop finds vertices the model has lost, the second those
    // an edit left behind. It holds only while the model has no other curve, which is why the
    // table tests delete theirs after each case.
    const std::vector<KxCV*> listed = ObjectsOf<KxCV>(model);
    for (ReferenceTarget* id : state.ids) {
      if (!Listed(id)) return ::testing::AssertionFailure() << "a vertex of the curve is not listed";
    }
    for (KxCV* cv : listed) {
      if (!Contains(state.ids, cv->ObjectId()))
        return ::testing::AssertionFailure() << "a stray vertex is listed";
    }
    return ::testing::AssertionSuccess();
  }
};

TEST_F(KxWholeCVCurveEditTest, EveryEditIsUndoneAndRedoneExactly) {
  const EditCase cases[] = {
      {"MakeFirst", Shape::Closed8, [](KxWholeCVCurve* c) { return c->MakeFirst(0, 0.3); }, Ids::AllNew},
      {"FitThroughPointAndTangent", Shape::Open6,
       [](KxWholeCVCurve* c) {
         return c->FitThroughPointAndTangent(0, 0.5, TqGePoint3d(2.5, 3, 0), TqGeVector3d(6, 0, 0));
       },
       Ids::AllNew},
      {"Extend", Shape::Open6, [](KxWholeCVCurve* c) { return c->Extend(0, 1.0, TqGePoint3d(8, 0, 0)); },
       Ids::AllNew},
      {"Close", Shape::Open6, [](KxWholeCVCurve* c) { return c->Close(0); }, Ids::AllNew},
      {"Open", Shape::Closed8, [](KxWholeCVCurve* c) { return c->Open(0); }, Ids::AllNew},
      {"RefineCV", Shape::Open6, [](KxWholeCVCurve* c) { return c->RefineCV(0, 0.4); }, Ids::AllNew},
      {"RebuildByCount", Shape::Open6, [](KxWholeCVCurve* c) { return c->Rebuild(0, 9, Kx::ChordLength); },
       Ids::AllNew},
      {"RebuildByDistance", Shape::Open6, [](KxWholeCVCurve* c) { return c->Rebuild(0, 0.05, Kx::Uniform); },
       Ids::AllNew},
      {"InsertCV", Shape::Open6, [](KxWholeCVCurve* c) { return c->InsertCV(0, 0.4); }, Ids::OneAdded},
      {"RemoveCV", Shape::Open6, [](KxWholeCVCurve* c) { return c->RemoveCV(2); }, Ids::OneRemoved},
      {"Reverse", Shape::Open6, [](KxWholeCVCurve* c) { return c->Reverse(); }, Ids::Reversed},
      {"SetDegree", Shape::Open6, [](KxWholeCVCurve* c) { return c->SetDegree(2); }, Ids::Kept},
      {"SetDegreeToTheMaximum", Shape::Open6,
       [](KxWholeCVCurve* c) { return c->SetDegree(c->MaximumDegree()); }, Ids::Kept},
      {"Reparameterize", Shape::Open6,
       [](KxWholeCVCurve* c) { return c->Reparameterize(0, Kx::Centripetal); }, Ids::Kept},
      {"AutoReparameterize", Shape::Open6,
       [](KxWholeCVCurve* c) { return c->AutoReparameterize(0, Kx::AutoReParamUniform); }, Ids::Kept},
  };
  for (const EditCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Drops the records of the case before, so that Restore and Redo below work on this case's
    // edit.
    theHold.Flush();
    KxWholeCVCurve* curve = Make(c.shape);
    const CurveState before = Capture(curve);
    // Starts as Failure, so an edit that never ran cannot pass for a success.
    Kx::Status status = Kx::Failure;
    Undoable([&] { status = c.edit(curve); });
    ASSERT_EQ(status, Kx::Success);
    const CurveState after = Capture(curve);
    const size_t n = before.ids.size();
    switch (c.ids) {
      case Ids::AllNew:
        for (ReferenceTarget* id : after.ids) EXPECT_FALSE(Contains(before.ids, id));
        break;
      case Ids::Kept:
        EXPECT_EQ(after.ids, before.ids);
        break;
      case Ids::OneAdded: {
        ASSERT_EQ(after.ids.size(), n + 1);
        size_t added = 0;
        // Counts the ids that are not among the old ones. Six vertices become seven with one new
        // id; had the edit also replaced an old vertex, five old and two new would give 2.
        for (ReferenceTarget* id : after.ids) added += Contains(before.ids, id) ? 0 : 1;
        EXPECT_EQ(added, 1u);
        break;
      }
      case Ids::OneRemoved: {
        std::vector<ReferenceTarget*> expected = before.ids;
        // The 2 is the index the RemoveCV case passes, so the two must change together. Ids 0 to 5
        // become 0, 1, 3, 4, 5, with the others kept in order.
        expected.erase(expected.begin() + 2);
        EXPECT_EQ(after.ids, expected);
        break;
      }
      case Ids::Reversed:
        // Reversing must reorder the same objects, giving 5, 4, 3, 2, 1, 0, and not create
        // vertices at swapped places.
        EXPECT_EQ(after.ids, std::vector<ReferenceTarget*>(before.ids.rbegin(), before.ids.rend()));
        break;
    }
    // Vertex objects and template control vertices pair up by index, so an edit that changes one
    // list must change the other by the same count.
    EXPECT_EQ(static_cast<int>(after.ids.size()), after.templateCVs.size());
    for (ReferenceTarget* id : after.ids)
      EXPECT_EQ(KxCV::Cast(model->GetObject(id))->OwnerId(0), curve->ObjectId());
    EXPECT_TRUE(ModelHoldsVerticesOf(after));

    // Undo must bring back the captured state and also the model's listing: dropped vertices
    // return and added ones disappear.
    ASSERT_TRUE(theHold.Restore());
    EXPECT_TRUE(SameState(Capture(curve), before));
    EXPECT_TRUE(ModelHoldsVerticesOf(before));
    ASSERT_TRUE(theHold.Redo());
    // Redo is held against the state captured after the edit, and the model must again list those
    // same vertex objects, so a redo that made fresh ones would fail.
    EXPECT_TRUE(SameState(Capture(curve), after));
    EXPECT_TRUE(ModelHoldsVerticesOf(after));
    // Empties the model of this curve and its vertices, which the next case would otherwise report
    // as strays.
    model->DeleteObject(0, curve->ObjectId(), nullptr, 1);
  }
}

TEST_F(KxWholeCVCurveEditTest, ARefusedEditChangesNothingAndLeavesNoUndoRecord) {
  // Several rows sit just past a limit. Six vertices have the indices 0 to 5, so -1 and 6 are the
  // nearest bad ones; the degree is one above the maximum that the other table accepts; a rebuild
  // to 2 vertices is too few for a cubic, whose order is 4.
  const EditCase cases[] = {
      {"MakeFirstOfAnOpenCurve", Shape::Open6, [](KxWholeCVCurve* c) { return c->MakeFirst(0, 0.3); },
       Ids::Kept},
      {"DegreeAboveTheMaximum", Shape::Open6,
       [](KxWholeCVCurve* c) { return c->SetDegree(c->MaximumDegree() + 1); }, Ids::Kept},
      {"DegreeZero", Shape::Open6, [](KxWholeCVCurve* c) { return c->SetDegree(0); }, Ids::Kept},
      {"RemoveBeforeTheFirst", Shape::Open6, [](KxWholeCVCurve* c) { return c->RemoveCV(-1); }, Ids::Kept},
      {"RemovePastTheLast", Shape::Open6, [](KxWholeCVCurve* c) { return c->RemoveCV(6); }, Ids::Kept},
      {"RemoveBelowTheOrder", Shape::Open4, [](KxWholeCVCurve* c) { return c->RemoveCV(1); }, Ids::Kept},
      {"InsertOffTheRange", Shape::Open6, [](KxWholeCVCurve* c) { return c->InsertCV(0, 2.0); }, Ids::Kept},
      {"RefineOffTheRange", Shape::Open6, [](KxWholeCVCurve* c) { return c->RefineCV(0, -1.0); }, Ids::Kept},
      {"ExtendAClosedCurve", Shape::Closed8,
       [](KxWholeCVCurve* c) { return c->Extend(0, 1.0, TqGePoint3d(9, 9, 9)); }, Ids::Kept},
      {"RebuildBelowTheOrder", Shape::Open6, [](KxWholeCVCurve* c) { return c->Rebuild(0, 2, Kx::Uniform); },
       Ids::Kept},
      {"RebuildWithinANegativeDistance", Shape::Open6,
       [](KxWholeCVCurve* c) { return c->Rebuild(0, -1.0, Kx::Uniform); }, Ids::Kept},
      {"FitWithAZeroTangent", Shape::Open6,
       [](KxWholeCVCurve* c) {
         return c->FitThroughPointAndTangent(0, 0.5, TqGePoint3d(1, 1, 1), TqGeVector3d(0, 0, 0));
       },
       Ids::Kept},
  };
  for (const EditCase& c : cases) {
    SCOPED_TRACE(c.name);
    KxWholeCVCurve* curve = Make(c.shape);
    const CurveState before = Capture(curve);
    // The hold is opened by hand instead of through Undoable, because the record count has to be
    // read while it is still open.
    theHold.Begin();
    EXPECT_EQ(c.edit(curve), Kx::Failure);
    // A record left by a refused edit would become an undo step that changes nothing.
    EXPECT_EQ(theHold.OpenRecordCount(), 0);
    // Closes the hold before the curve is deleted below, so the deletion does not fall into it.
    theHold.Accept(L"refused");
    EXPECT_TRUE(SameState(Capture(curve), before));
    EXPECT_TRUE(ModelHoldsVerticesOf(before));
    model->DeleteObject(0, curve->ObjectId(), nullptr, 1);
  }
}

TEST_F(KxWholeCVCurveEditTest, RemovingAVertexFusedAtTwoPositionsKeepsIt) {
  KxWholeCVCurve* curve = MakeCurve(cvcurvetest::Cubic(6));
  auto* shared = new KxNonDependentCV(model, ZqControlVertex(2, 0, 0, 1));
  ReferenceTarget* old1 = curve->EditableCVId(1);
  ReferenceTarget* old4 = curve->EditableCVId(4);
  // FuseCV puts the shared vertex in the place of the old one but leaves the old one in the model,
  // so both old vertices are deleted by hand afterwards. The curve then reads 0, S, 2, 3, S, 5,
  // with S the shared vertex.
  curve->FuseCV(old1, shared->ObjectId());
  curve->FuseCV(old4, shared->ObjectId());
  model->DeleteObject(old1, curve);
  model->DeleteObject(old4, curve);

  // Removing position 1 leaves 0, 2, 3, S, 5. The vertex still has a use, so it must stay listed,
  // now at index 3.
  ASSERT_EQ(curve->RemoveCV(1), Kx::Success);
  EXPECT_TRUE(Listed(shared));
  EXPECT_EQ(curve->CVUseCount(shared->ObjectId()), 1);
  EXPECT_EQ(curve->EditableCVId(3), shared->ObjectId());
  // This leaves four vertices, the fewest a cubic allows, so the removal is still accepted.
  ASSERT_EQ(curve->RemoveCV(3), Kx::Success);
  EXPECT_FALSE(Listed(shared)) << "its last use went";
}

TEST_F(KxWholeCVCurveEditTest, AnEditReleasesASharedVertexOnlyFromThisCurve) {
  KxWholeCVCurve* a = MakeCurve(cvcurvetest::Cubic(6), L"A");
  KxWholeCVCurve* b = MakeCurve(cvcurvetest::Cubic(6), L"B");
  auto* shared = new KxNonDependentCV(model, ZqControlVertex(5, 0, 0, 1));
  // The last vertex of each curve is replaced by the shared one, which then has both curves as
  // owners.
  for (KxWholeCVCurve* c : {a, b}) {
    ReferenceTarget* old = c->EditableCVId(5);
    c->FuseCV(old, shared->ObjectId());
    model->DeleteObject(old, c);
  }
  // A rebuild replaces the whole vertex list, so the first curve lets go of the shared vertex. The
  // second still uses it, so it must lose one owner and not be deleted.
  ASSERT_EQ(a->Rebuild(0, 8, Kx::ChordLength), Kx::Success);
  EXPECT_TRUE(Listed(shared));
  EXPECT_EQ(shared->OwnerCount(), 1);
  EXPECT_EQ(shared->OwnerId(0), b->ObjectId());
  EXPECT_EQ(a->CVUseCount(shared->ObjectId()), 0);
}

TEST_F(KxWholeCVCurveEditTest, TheStoredKnotSpacingIsAppliedAtEveryRebuild) {
  KxWholeCVCurve* curve = MakeCurve(cvcurvetest::Cubic(6));
  theHold.Begin();
  ASSERT_EQ(curve->AutoReparameterize(0, Kx::AutoReParamOff), Kx::Success);
  EXPECT_GT(theHold.OpenRecordCount(), 0) << "the same mode is still recorded";
  theHold.Accept(L"same mode");
  const CurveState plain = Capture(curve);

  ASSERT_EQ(curve->AutoReparameterize(0, Kx::AutoReParamCentripetal), Kx::Success);
  EXPECT_EQ(curve->AutoReparameterize(), Kx::AutoReParamCentripetal);
  const CurveState spaced = Capture(curve);
  EXPECT_NE(spaced.knots, plain.knots);
  // No knot edit is called here. Centripetal spacing follows the distances between the points, so
  // a vertex moved far away must change the knots at the next build; with uniform spacing they
  // would stay.
  MoveVertex(curve, 3, 0, 20, 0);
  EXPECT_NE(Capture(curve).knots, spaced.knots) << "the moved vertex re-spaced the knots";
}

TEST_F(KxWholeCVCurveEditTest, EditsTakeTheShapeOfTheirTime) {
  KxWholeCVCurve* curve = MakeCurve(cvcurvetest::Cubic(6));
  // Animate mode makes the move a key at time 20. It is switched off before the edit, so that
  // closing the curve does not set keys of its own.
  SetAnimateMode(true);
  MoveVertex(curve, 2, 0, 0, 4, 20);
  SetAnimateMode(false);
  Interval valid = InfiniteTimeInterval;
  TqGePoint3d at20;
  curve->GetCurve(20, valid)->Evaluate(0.4, at20);
  ASSERT_EQ(curve->Close(20), Kx::Success);
  // The new vertices are unanimated and hold the shape of time 20 at every time.
  for (int i = 0; i < curve->EditableCVCount(); ++i) {
    // The lite vertex class together with a null controller shows that the new vertices carry no
    // animation over from the old ones.
    auto* lite = KxNonDependentCVLite::Cast(model->GetObject(curve->EditableCVId(i)));
    ASSERT_NE(lite, nullptr);
    EXPECT_EQ(lite->PointController(), nullptr);
  }
  EXPECT_NEAR(curve->EditableCVPoint(0, 2).z, curve->EditableCVPoint(20, 2).z, 1e-12);
  // The equality above would also hold for vertices taken from time 0. The height shows that Close
  // used the shape of time 20, where the vertex had been raised.
  EXPECT_GT(curve->EditableCVPoint(0, 2).z, 1.0);
}

}  // namespace
