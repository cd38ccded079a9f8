// Whole and trimmed curves: a generator's trim puts a trimmed curve in its input's place and the cut
// follows the generator; chains of trims and their removal in either order; undo and redo of trims and
// untrims; a declining generator; a trimmed curve removed by another path; the generator deleted; the
// chamfer/fillet form of the rebuild; the input's error points.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "curves/CurveTestObjects.h"
#include "curves/KxFilletCurve.h"
#include "host/PolyShape.h"
#include "kernel/ZqCurve.h"
#include "kernel/ZqTrimmedCurve.h"

namespace {

using curvetest::CurveFixture;
using curvetest::LineCurve;
using curvetest::TestGenerator;

// Trims curves with a test generator, which marks a cut at a parameter value, and checks the
// ownership, listing and extent of what is left. Each test sets a generator on a curve, calls
// TrimCurve with a side to keep and reads the result from Trimmed(); TrimNone takes the trim off
// again. The shared segment maps parameters 0 to 1 onto x from 0 to 10, so a cut can be read
// straight from the end points. Tests that need an input without a foreign owner make their own
// LineCurve.
class KxTrimmedCurveTest : public CurveFixture {
 protected:
  // The owner is built on no curve and added to whole by hand. It stands for a dependent that has
  // to pass to the trimmed curve and come back, as the name does.
  KxTrimmedCurveTest() {
    whole = new LineCurve(model, &m_segment);
    whole->SetName(L"Rail");
    owner = new TestGenerator(model, nullptr, 0.0);
    whole->AddOwner(owner->ObjectId());
  }

  // The x of the kept piece's two ends (the segment runs along x from 0 to 10 over [0, 1]).
  static std::pair<double, double> Ends(KxCurve* curve) {
    ZqCurve* c = CurveAt(curve);
    // A curve that cannot be built gives a pair no cut of the segment can produce, so a comparison
    // fails plainly instead of evaluating null.
    if (c == nullptr) return {-1, -1};
    TqGePoint3d a, b;
    c->Evaluate(Start(c), a);
    c->Evaluate(End(c), b);
    return {a.x, b.x};
  }
  // -1 marks a kernel curve that is not a trimmed one, which sets it apart from a trimmed curve
  // without any cut, whose count is 0.
  static int TrimPoints(KxCurve* curve) {
    const ZqTrimmedCurve* trimmed = ZqTrimmedCurve::Cast(CurveAt(curve));
    return trimmed != nullptr ? trimmed->NumberOfTrimPoints() : -1;
  }

  // Initialised before the constructor body runs, so its address can be handed to whole there.
  const ZqCVCurve m_segment = curvetest::Segment();
  LineCurve* whole = nullptr;
  TestGenerator* owner = nullptr;
};

TEST_F(KxTrimmedCurveTest, ATrimTakesTheInputsPlaceAndFollowsItsGenerator) {
  auto* g = new TestGenerator(model, whole, 0.3);
  ASSERT_EQ(g->TrimCurve(Kx::TrimKeep), Kx::Success);
  KxCurve* trimmed = g->Trimmed();
  ASSERT_NE(trimmed, nullptr);
  EXPECT_EQ(trimmed->Type(), curvetest::kTrimmedLineType);
  EXPECT_EQ(trimmed->IsTrimmed(), 1);
  EXPECT_EQ(trimmed->BaseCurve(), whole);
  EXPECT_EQ(trimmed->WholeCurve(), whole);
  EXPECT_EQ(trimmed->CurveTrimPointGenerator(), g->ObjectId());
  EXPECT_EQ(dynamic_cast<curvetest::LineFamily*>(trimmed)->ShapeTag(), 7)
      << "family operations reach the input";
  EXPECT_STREQ(trimmed->Name(), L"Rail");
  EXPECT_EQ(trimmed->IsTopLevel(), 1);
  EXPECT_EQ(whole->HasBeenTrimmed(), 1);
  EXPECT_EQ(whole->IsTopLevel(), 0);
  // The owners change places: whole is left with the trimmed curve as its single owner, and the
  // owner it had before now owns the trimmed curve.
  EXPECT_EQ(whole->OwnerCount(), 1);
  EXPECT_EQ(whole->OwnerId(0), trimmed->ObjectId());
  EXPECT_EQ(trimmed->IsOwnedBy(owner->ObjectId()), 1);
  EXPECT_EQ(Ends(trimmed), std::make_pair(0.0, 3.0));

  // Moving the generator is enough. TrimCurve is not called again, yet the next evaluation cuts at
  // 0.6 and the piece ends at x = 6.
  g->SetParameter(0.6);
  EXPECT_EQ(Ends(trimmed), std::make_pair(0.0, 6.0));
  ASSERT_EQ(g->TrimCurve(Kx::TrimKeepOther), Kx::Success);
  EXPECT_EQ(g->Trimmed(), trimmed) << "a change of side keeps the trimmed curve";
  EXPECT_EQ(Ends(trimmed), std::make_pair(6.0, 10.0));

  // Taking the trim off must undo the exchange completely: whole is top level again and its one
  // owner is the original, not the trimmed curve that is gone.
  ASSERT_EQ(g->TrimCurve(Kx::TrimNone), Kx::Success);
  EXPECT_EQ(g->Trimmed(), nullptr);
  EXPECT_TRUE(Listed(whole));
  EXPECT_EQ(whole->HasBeenTrimmed(), 0);
  EXPECT_EQ(whole->IsTopLevel(), 1);
  EXPECT_EQ(whole->OwnerCount(), 1);
  EXPECT_EQ(whole->OwnerId(0), owner->ObjectId());
  EXPECT_EQ(Ends(whole), std::make_pair(0.0, 10.0));
}

TEST_F(KxTrimmedCurveTest, TheModelAndItsListenersHearOfTheTrim) {
  curvetest::TrimListener listener;
  model->EnableNotification(&listener);
  auto* g = new TestGenerator(model, whole, 0.3);
  // Emptied after the generator is made, so that only what the trim itself reports is compared.
  listener.calls.clear();
  g->TrimCurve(Kx::TrimKeep);
  // The order matters as well as the content: the new curve is added before it is reported in its
  // input's place, and on removal the replacement is reported before the deletion.
  EXPECT_EQ(listener.calls, (std::vector<std::string>{"Added 2391", "UnTrimReplaced"}));
  listener.calls.clear();
  g->TrimCurve(Kx::TrimNone);
  EXPECT_EQ(listener.calls, (std::vector<std::string>{"TrimReplaced", "Deleted"}));
  // The listener lives on this test's stack, so it is taken off before its lifetime ends. The trim
  // below goes unheard by it.
  model->RemoveNotification(&listener);
  // The model offers the master control and the top-level curve, not the hidden input.
  g->TrimCurve(Kx::TrimKeep);
  EXPECT_EQ(model->SubAnimCount(), 2);  // the master control and the trimmed curve
}

TEST_F(KxTrimmedCurveTest, TwoTrimsOfOneCurveChainAndComeOffInEitherOrder) {
  for (const bool keepFirstOff : {true, false}) {
    SCOPED_TRACE(keepFirstOff ? "first trim removed first" : "second trim removed first");
    auto* w = new LineCurve(model, &m_segment);
    // Both generators are built on w itself. The cut at 0.7 keeps 0 to 0.7 and the one at 0.2
    // keeps 0.2 to 1, so together they leave 0.2 to 0.7, which is x from 2 to 7.
    auto* a = new TestGenerator(model, w, 0.7);
    auto* b = new TestGenerator(model, w, 0.2);
    a->TrimCurve(Kx::TrimKeep);
    b->TrimCurve(Kx::TrimKeepOther);
    KxCurve* first = a->Trimmed();
    KxCurve* second = b->Trimmed();
    ASSERT_TRUE(first != nullptr && second != nullptr);
    // The later trim of the same input goes in below: w <- second <- first.
    EXPECT_EQ(first->BaseCurve(), second);
    EXPECT_EQ(second->BaseCurve(), w);
    EXPECT_EQ(first->WholeCurve(), w);
    EXPECT_EQ(first->IsTopLevel(), 1);
    EXPECT_EQ(second->IsTopLevel(), 0);
    EXPECT_EQ(second->AutoCreated(), 1);
    EXPECT_EQ(TrimPoints(first), 2);
    EXPECT_EQ(Ends(first), std::make_pair(2.0, 7.0));

    if (keepFirstOff) {
      // Taking off the upper link uncovers second, which still has its own cut at 0.2 and so runs
      // from x = 2 to the end of the line.
      a->TrimCurve(Kx::TrimNone);
      EXPECT_FALSE(Listed(first));
      EXPECT_EQ(second->IsTopLevel(), 1);
      EXPECT_EQ(Ends(second), std::make_pair(2.0, 10.0));
      b->TrimCurve(Kx::TrimNone);
    } else {
      // Taking off the lower link has to join first directly to w. w stays hidden, and only the
      // cut at 0.7 is left.
      b->TrimCurve(Kx::TrimNone);
      EXPECT_FALSE(Listed(second));
      EXPECT_EQ(first->BaseCurve(), w);
      EXPECT_EQ(w->HasBeenTrimmed(), 1);
      EXPECT_EQ(Ends(first), std::make_pair(0.0, 7.0));
      a->TrimCurve(Kx::TrimNone);
    }
    EXPECT_EQ(w->IsTopLevel(), 1);
    // The generators are built on w but do not count as its owners, so with both trims gone the
    // list must be empty.
    EXPECT_EQ(w->OwnerCount(), 0);
    EXPECT_EQ(Ends(w), std::make_pair(0.0, 10.0));
  }
}

TEST_F(KxTrimmedCurveTest, TwoTrimsOfAClosedCurveKeepThePieceThroughItsSeam) {
  const ZqCVCurve circle = curvetest::UnitCircle();
  auto* ring = new LineCurve(model, &circle);
  auto* a = new TestGenerator(model, ring, 0.25);
  auto* b = new TestGenerator(model, ring, 0.75);
  // The first trim keeps 0 to 0.25 and the second 0.75 to 1. On an open curve these would have
  // nothing in common, but on the circle they meet at the seam and form one piece.
  a->TrimCurve(Kx::TrimKeep);
  b->TrimCurve(Kx::TrimKeepOther);
  ZqCurve* piece = CurveAt(a->Trimmed());
  ASSERT_NE(piece, nullptr);
  EXPECT_DOUBLE_EQ(Start(piece), 0.75);
  // The end lies past the circle's own range: 0.25 plus one full turn of 1 is 1.25, which keeps
  // the start below the end across the seam.
  EXPECT_DOUBLE_EQ(End(piece), 1.25);
  PolyLine* line = a->Trimmed()->GetPolyLine(0);
  ASSERT_NE(line, nullptr);
  // The input is closed but its piece is not, so the closed state must not be carried over to the
  // polyline.
  EXPECT_FALSE(line->IsClosed());
  // A quarter turn on either side of the seam stays in the half with x of at least 0. The small
  // allowance covers rounding in the points.
  for (int i = 0; i < line->NumPts(); ++i) EXPECT_GE(line->Pt(i).p.x, -1e-5f) << i;
}

TEST_F(KxTrimmedCurveTest, TrimmingTheTrimmedCurveChainsOnTop) {
  auto* a = new TestGenerator(model, whole, 0.8);
  a->TrimCurve(Kx::TrimKeep);
  KxCurve* first = a->Trimmed();
  // A trimmed curve keeps its input's parameters: 0.3 on first is x = 3, not three tenths of the
  // shortened piece, which would be 2.4.
  auto* c = new TestGenerator(model, first, 0.3);
  c->TrimCurve(Kx::TrimKeepOther);
  KxCurve* second = c->Trimmed();
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->BaseCurve(), first);
  EXPECT_EQ(second->WholeCurve(), whole);
  EXPECT_EQ(first->HasBeenTrimmed(), 1);
  EXPECT_EQ(TrimPoints(second), 2) << "the input's trim points are copied, not wrapped again";
  EXPECT_EQ(Ends(second), std::make_pair(3.0, 8.0));
  EXPECT_EQ(second->IsOwnedBy(owner->ObjectId()), 1);

  // The link removed here is the one second is built on, so second has to move down to whole. With
  // the cut at 0.8 gone its piece reaches x = 10.
  a->TrimCurve(Kx::TrimNone);
  EXPECT_EQ(second->BaseCurve(), whole);
  EXPECT_EQ(whole->HasBeenTrimmed(), 1);
  EXPECT_EQ(whole->AutoCreated(), 1);
  EXPECT_EQ(Ends(second), std::make_pair(3.0, 10.0));
  c->TrimCurve(Kx::TrimNone);
  EXPECT_EQ(whole->IsTopLevel(), 1);
  // The owner was passed up twice, from whole to first and on to second, and must still find its
  // way back.
  EXPECT_EQ(whole->IsOwnedBy(owner->ObjectId()), 1);
}

TEST_F(KxTrimmedCurveTest, UndoAndRedoRestoreTrimsAndUntrims) {
  auto* g = new TestGenerator(model, whole, 0.4);
  // The generator is made before the hold begins, so undo takes back the trim alone and g is still
  // there to be asked.
  theHold.Begin();
  g->TrimCurve(Kx::TrimKeep);
  theHold.Accept(L"trim");
  // Undo takes this curve off the model's list and redo must bring back the same object, so the
  // one pointer serves for all the comparisons below.
  KxCurve* trimmed = g->Trimmed();
  ASSERT_NE(trimmed, nullptr);

  // Undo has to restore both sides together: the generator's trim type and result, and the input's
  // flags, owners and name.
  ASSERT_TRUE(theHold.Restore());
  EXPECT_FALSE(Listed(trimmed));
  EXPECT_EQ(g->Trimmed(), nullptr);
  EXPECT_EQ(g->TrimType(), Kx::TrimNone);
  EXPECT_EQ(whole->HasBeenTrimmed(), 0);
  EXPECT_EQ(whole->IsTopLevel(), 1);
  EXPECT_EQ(whole->OwnerCount(), 1);
  EXPECT_EQ(whole->OwnerId(0), owner->ObjectId());
  EXPECT_STREQ(whole->Name(), L"Rail");
  EXPECT_EQ(Ends(whole), std::make_pair(0.0, 10.0));

  ASSERT_TRUE(theHold.Redo());
  EXPECT_TRUE(Listed(trimmed));
  EXPECT_EQ(g->Trimmed(), trimmed);
  EXPECT_EQ(whole->HasBeenTrimmed(), 1);
  EXPECT_EQ(whole->OwnerId(0), trimmed->ObjectId());
  EXPECT_EQ(trimmed->IsOwnedBy(owner->ObjectId()), 1);
  EXPECT_STREQ(trimmed->Name(), L"Rail");
  EXPECT_EQ(Ends(trimmed), std::make_pair(0.0, 4.0));

  // The untrim is a record of its own. Restoring it puts the trimmed curve back between whole and
  // its owner, and redoing it removes the curve once more.
  theHold.Begin();
  g->TrimCurve(Kx::TrimNone);
  theHold.Accept(L"untrim");
  EXPECT_FALSE(Listed(trimmed));
  ASSERT_TRUE(theHold.Restore());
  EXPECT_TRUE(Listed(trimmed));
  EXPECT_EQ(g->Trimmed(), trimmed);
  EXPECT_EQ(whole->HasBeenTrimmed(), 1);
  EXPECT_EQ(whole->IsTopLevel(), 0);
  EXPECT_EQ(trimmed->BaseCurve(), whole);
  EXPECT_EQ(Ends(trimmed), std::make_pair(0.0, 4.0));
  ASSERT_TRUE(theHold.Redo());
  EXPECT_FALSE(Listed(trimmed));
  EXPECT_EQ(whole->HasBeenTrimmed(), 0);
  EXPECT_EQ(whole->OwnerId(0), owner->ObjectId());
}

TEST_F(KxTrimmedCurveTest, ADecliningGeneratorLeavesTheInputWhole) {
  auto* g = new TestGenerator(model, whole, 0.4);
  g->TrimCurve(Kx::TrimKeep);
  KxCurve* trimmed = g->Trimmed();
  ASSERT_EQ(Ends(trimmed), std::make_pair(0.0, 4.0));
  // This is a plain field and announces nothing when set. The SetParameter after it is what makes
  // the trimmed curve ask its generator again.
  g->declines = true;
  g->SetParameter(0.5);
  EXPECT_EQ(Ends(trimmed), std::make_pair(0.0, 10.0)) << "no cut at all, never the old one";
  EXPECT_EQ(TrimPoints(trimmed), 0);

  // In a chain only the declining link cuts nothing.
  auto* c = new TestGenerator(model, trimmed, 0.7);
  c->TrimCurve(Kx::TrimKeep);
  g->declines = false;
  g->SetParameter(0.2);
  // The upper link now cuts nothing, while the lower one still cuts at 0.2. The result is x from 0
  // to 2, so a refusal in one link does not cancel the cut of another.
  c->declines = true;
  c->SetParameter(0.9);
  EXPECT_EQ(Ends(c->Trimmed()), std::make_pair(0.0, 2.0));
}

TEST_F(KxTrimmedCurveTest, ATrimmedCurveRemovedByAnotherPathLeavesNothingDangling) {
  auto* g = new TestGenerator(model, whole, 0.4);
  g->TrimCurve(Kx::TrimKeep);
  KxCurve* trimmed = g->Trimmed();
  // This deletion does not go through the generator, which must still forget the curve. Its later
  // TrimNone has nothing to remove and succeeds.
  ASSERT_EQ(model->DeleteObject(0, trimmed->ObjectId(), nullptr, 1), Kx::Success);
  EXPECT_FALSE(Listed(whole)) << "deleting a trimmed curve deletes its hidden input";
  EXPECT_EQ(g->Trimmed(), nullptr);
  EXPECT_EQ(g->TrimCurve(Kx::TrimNone), Kx::Success);

  // Replaced by a free curve that takes its persistent id: no longer the generator's trim either.
  auto* w = new LineCurve(model, &m_segment);
  auto* h = new TestGenerator(model, w, 0.5);
  h->TrimCurve(Kx::TrimKeep);
  KxCurve* other = h->Trimmed();
  ASSERT_NE(other, nullptr);
  // Read beforehand, because other must not be used once free has taken its place.
  const unsigned long otherId = other->PersistentId();
  auto* free = new LineCurve(model, &m_segment);
  ASSERT_EQ(model->ReplaceObject(0, other, free), Kx::Success);
  EXPECT_EQ(free->PersistentId(), otherId);
  EXPECT_EQ(h->Trimmed(), nullptr);
  // Although free sits under the persistent id of the old trim, removing the trim must leave it
  // alone.
  EXPECT_EQ(h->TrimCurve(Kx::TrimNone), Kx::Success);
  EXPECT_TRUE(Listed(free));
}

TEST_F(KxTrimmedCurveTest, DeletingTheGeneratorGivesTheInputItsPlaceBack) {
  auto* g = new TestGenerator(model, whole, 0.4);
  g->TrimCurve(Kx::TrimKeep);
  KxCurve* trimmed = g->Trimmed();
  // Begun after the trim, so undo takes back the deletion only and ends in the trimmed state.
  theHold.Begin();
  ASSERT_EQ(model->DeleteObject(0, g->ObjectId(), nullptr, 1), Kx::Success);
  theHold.Accept(L"delete");
  // Deleting the generator works as an untrim: whole survives with its owner and name, whereas
  // deleting the trimmed curve takes whole with it.
  EXPECT_FALSE(Listed(trimmed));
  EXPECT_EQ(whole->IsTopLevel(), 1);
  EXPECT_EQ(whole->OwnerCount(), 1);
  EXPECT_EQ(whole->OwnerId(0), owner->ObjectId());
  EXPECT_STREQ(whole->Name(), L"Rail");
  ASSERT_TRUE(theHold.Restore());
  EXPECT_TRUE(Listed(trimmed));
  EXPECT_TRUE(Listed(g));
  EXPECT_EQ(g->Trimmed(), trimmed);
  EXPECT_EQ(whole->HasBeenTrimmed(), 1);
  EXPECT_EQ(Ends(trimmed), std::make_pair(0.0, 4.0));
}

TEST_F(KxTrimmedCurveTest, TheChamferFilletFormDropsEmptyPiecesAndHoldsAFailureAsLongAsItsInput) {
  // A real fillet between two test lines: its trimmed class has the chamfer/fillet row of the family
  // table, which no test class borrows.
  const ZqCVCurve fromShape = curvetest::Line({-2, 0, 0}, {10, 0, 0});
  // The two lines cross at right angles at the origin, which gives the arc a corner to round.
  const ZqCVCurve toShape = curvetest::Line({0, -2, 0}, {0, 10, 0});
  auto* from = new LineCurve(model, &fromShape);
  auto* arc = new KxWholeFilletCurve(model, from, 0.9, new LineCurve(model, &toShape), 0.9, 1.0);
  // Must hold before going on, as the start of this curve is read below to place a generator.
  ASSERT_NE(CurveAt(arc), nullptr);
  auto* line = new LineCurve(model, &m_segment);
  // Each cut sits at the very start of its curve, so keeping what lies before it leaves a piece
  // without length.
  auto* ga = new TestGenerator(model, arc, Start(CurveAt(arc)));
  auto* gl = new TestGenerator(model, line, 0.0);
  ga->TrimCurve(Kx::TrimKeep);
  gl->TrimCurve(Kx::TrimKeep);
  EXPECT_EQ(ga->Trimmed()->Type(), Kx::KxTrimmedFilletCurveType);
  EXPECT_EQ(CurveAt(ga->Trimmed()), nullptr) << "nothing is left of the fillet's piece";
  EXPECT_EQ(CurveAt(gl->Trimmed()), nullptr) << "nor of the standard form's: it could not be evaluated";

  // The arc is built on from, so taking the line's shape away takes the arc's geometry with it.
  from->SetShape(nullptr);
  line->SetShape(nullptr);
  EXPECT_EQ(CurveAt(ga->Trimmed()), nullptr);
  EXPECT_EQ(CurveAt(gl->Trimmed()), nullptr);
  // Both forms hold the failure as long as their inputs do: here, at every time.
  EXPECT_TRUE(ga->Trimmed()->ValidityInterval().InInterval(0));
  EXPECT_TRUE(gl->Trimmed()->ValidityInterval().InInterval(0));
  // An input that comes back reaches both.
  from->SetShape(&fromShape);
  line->SetShape(&m_segment);
  EXPECT_EQ(CurveAt(ga->Trimmed()), nullptr) << "nothing is left of the fillet's piece";
  EXPECT_EQ(CurveAt(gl->Trimmed()), nullptr) << "nor of the standard form's";
  // A generator that leaves a piece again gives the standard form its geometry back.
  gl->SetParameter(0.5);
  EXPECT_NE(CurveAt(gl->Trimmed()), nullptr);
}

TEST_F(KxTrimmedCurveTest, ATrimmedCurveShowsItsInputsErrorPoints) {
  whole->hasErrorPoints = true;
  whole->errorPoints = {TqGePoint3d(1, 1, 1)};
  auto* g = new TestGenerator(model, whole, 0.4);
  g->TrimCurve(Kx::TrimKeep);
  KxCurve* trimmed = g->Trimmed();
  // The points are already set, but they are shown only when the input has no curve, so nothing
  // comes back until its shape is taken away.
  EXPECT_EQ(trimmed->GetErrorPolyLine(0), nullptr) << "the input can be built";
  whole->SetShape(nullptr);
  PolyLine* line = trimmed->GetErrorPolyLine(0);
  ASSERT_NE(line, nullptr);
  ASSERT_EQ(line->NumPts(), 1);
  EXPECT_EQ(line->Pt(0).p, Point3(1, 1, 1));
}

TEST_F(KxTrimmedCurveTest, GeneratorsThatDependOnTheTrimmedCurveAreRefused) {
  auto* g = new TestGenerator(model, whole, 0.4);
  g->TrimCurve(Kx::TrimKeep);
  KxCurve* trimmed = g->Trimmed();
  // A fresh trimmed curve whose would-be generator is built on it.
  auto* loose = new curvetest::TrimmedLine(model, whole);
  auto* onLoose = new TestGenerator(model, loose, 0.5);
  // Accepting this would close a loop: loose would need the cut of onLoose, which in turn needs
  // loose. The refusal must also leave the generator unset.
  EXPECT_EQ(loose->SetCurveTrimPointGenerator(onLoose->ObjectId()), nullptr);
  EXPECT_EQ(loose->CurveTrimPointGenerator(), nullptr);
  // An untrimmed curve has no generator to set, and a trimmed curve cannot be its own.
  EXPECT_EQ(whole->SetCurveTrimPointGenerator(nullptr), nullptr);
  EXPECT_EQ(trimmed->SetCurveTrimPointGenerator(trimmed->ObjectId()), nullptr);
}

}  // namespace
