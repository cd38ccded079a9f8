// The multi-trimmed surface: taking its base surface's place, the area kept by four lines in any order
// and direction and by the other side, the list edits (range-checked, undone and redone), what deleting
// or replacing a generator or the base does, deleting the surface, empty generator slots, and facades.
// Every step that changes the model is checked for ownership faults.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "core/WholeModelSupport.h"
#include "surfaces/TrimSurfaceTestSupport.h"
#include "ui/KxUIMultiTrimmedSurface.h"
#include "ui/KxUISurface.h"

namespace {

using trimtest::TrimFixture;
using trimtest::UVTrimCurve;
using trimtest::ViewArea;

// Exercises a surface that trims its base by a list of curves lying on that base. Tests stack it
// over a unit square, append generators and measure the kept region with ViewArea; the list itself
// is read through List and through the reference slots that follow the surface's other references.
// Sides are appended in the order Square returns them unless a test shuffles them. ExpectSound is
// called after the edits, since creating, trimming, deleting and undoing all move ownership
// between surfaces.
class KxMultiTrimmedSurfaceTest : public TrimFixture {
 protected:
  // Comparing with an empty list, not just testing for emptiness, makes a failure print the text
  // of the faults found.
  void ExpectSound() { EXPECT_EQ(wholemodel::OwnershipFaults(model), std::vector<std::string>{}); }

  // The sides of the square [0.2, 0.8]^2, counter-clockwise.
  std::vector<UVTrimCurve*> Square(KxSurface* s) {
    // Each side starts where the one before it ends: 0 is the bottom, 1 the right, 2 the top and 3
    // the left. The tests pick sides by these indices.
    return {Line(s, 0.2, 0.2, 0.8, 0.2), Line(s, 0.8, 0.2, 0.8, 0.8), Line(s, 0.8, 0.8, 0.2, 0.8),
            Line(s, 0.2, 0.8, 0.2, 0.2)};
  }
  std::vector<KxCurve*> List(KxMultiTrimmedSurface* m) {
    std::vector<KxCurve*> out;
    // An empty slot counts as an entry and comes out as a null pointer, so positions in the result
    // match generator indices.
    for (int i = 0; i < m->TrimCurveGeneratorCount(); ++i) out.push_back(m->GetTrimCurveGenerator(i));
    return out;
  }
};

TEST_F(KxMultiTrimmedSurfaceTest, ItTakesItsBaseSurfacesPlace) {
  KxCVSurface* s = UnitSquare();
  // The multi-trimmed surface over S owns S; a second one over S goes on top and takes that ownership
  // over, standing on the first.
  auto* lower = new KxMultiTrimmedSurface(model, s);
  listener.names = {{s, "S"}, {lower, "L"}};
  auto* m = new KxMultiTrimmedSurface(model, s);
  listener.names.push_back({m, "M"});
  EXPECT_EQ(std::wstring(m->Name()), L"S");
  // The newer surface goes in between: the chain now reads L over M over S, each owned by exactly
  // the one above it.
  EXPECT_EQ(lower->BaseSurface(), m);
  EXPECT_EQ(m->OwnerCount(), 1);
  EXPECT_EQ(m->OwnerId(0), lower);
  EXPECT_EQ(s->OwnerCount(), 1);
  EXPECT_EQ(s->OwnerId(0), m);
  EXPECT_EQ(s->HasBeenTrimmed(), 1);
  EXPECT_EQ(m->BaseSurface(), s);
  EXPECT_EQ(m->WholeSurface(), s);
  // The event was sent while M was being constructed, before its name was added above, so the log
  // puts in the names when it is read.
  const std::vector<std::string> log = listener.Log();
  EXPECT_NE(std::find(log.begin(), log.end(), "UnTrimReplaced S M"), log.end());
  EXPECT_EQ(SurfaceAt(m), nullptr) << "no generators, no geometry";
  ExpectSound();
}

TEST_F(KxMultiTrimmedSurfaceTest, FourLinesKeepTheSquareTheyBoundInAnyOrderAndDirection) {
  // Each row is an order of appending. In {2, 0, 3, 1} neighbours in the list do not touch, so the
  // loop has to be found from where the curves meet and not from list order.
  const std::vector<std::vector<int>> orders = {{0, 1, 2, 3}, {2, 0, 3, 1}, {3, 2, 1, 0}, {1, 3, 0, 2}};
  for (size_t n = 0; n < orders.size(); ++n) {
    SCOPED_TRACE(n);
    KxCVSurface* s = UnitSquare();
    std::vector<UVTrimCurve*> sides = Square(s);
    // This case goes with the order {3, 2, 1, 0}: left side up, top to the right, right side down,
    // bottom to the left, which is one clockwise loop.
    if (n == 2) {
      // The loop run the other way round, each side reversed.
      sides = {Line(s, 0.8, 0.2, 0.2, 0.2), Line(s, 0.8, 0.8, 0.8, 0.2), Line(s, 0.2, 0.8, 0.8, 0.8),
               Line(s, 0.2, 0.2, 0.2, 0.8)};
    }
    auto* m = new KxMultiTrimmedSurface(model, s);
    for (int k : orders[n])
      ASSERT_EQ(m->AppendTrimCurveGenerator(sides[static_cast<size_t>(k)]), Kx::Success);
    // The generators' own types are not read.
    sides[0]->TrimSurface(Kx::TrimNone);
    // The square has sides of 0.8 - 0.2 = 0.6, so its area is 0.36, and the other side of the unit
    // square is 1 - 0.36 = 0.64.
    EXPECT_NEAR(ViewArea(m), 0.36, 1e-6);
    ASSERT_EQ(m->SetTrimType(Kx::TrimKeepOther), Kx::Success);
    EXPECT_NEAR(ViewArea(m), 0.64, 1e-6);
    ExpectSound();
  }
}

TEST_F(KxMultiTrimmedSurfaceTest, ListEditsAreRangeCheckedAndUndone) {
  KxCVSurface* s = UnitSquare();
  auto* m = new KxMultiTrimmedSurface(model, s);
  std::vector<UVTrimCurve*> sides = Square(s);
  // Taken while the list is empty, this is the slot just before the first generator, so generator
  // i sits at base + 1 + i.
  const int base = m->ReferenceSlotCount() - 1;
  for (UVTrimCurve* c : {sides[0], sides[1], sides[2]})
    ASSERT_EQ(m->AppendTrimCurveGenerator(c), Kx::Success);
  // With three entries an insert may go at 0 to 3, where 3 appends, and a delete may name 0 to 2.
  // Both ends of each range are tried, and the count must stay at 3.
  EXPECT_EQ(m->InsertTrimCurveGenerator(sides[3], 4), Kx::Failure);
  EXPECT_EQ(m->InsertTrimCurveGenerator(sides[3], -1), Kx::Failure);
  EXPECT_EQ(m->InsertTrimCurveGenerator(nullptr, 0), Kx::Failure);
  EXPECT_EQ(m->DeleteTrimCurveGenerator(3), Kx::Failure);
  EXPECT_EQ(m->DeleteTrimCurveGenerator(-1), Kx::Failure);
  EXPECT_EQ(m->TrimCurveGeneratorCount(), 3);
  EXPECT_EQ(m->GetTrimCurveGenerator(3), nullptr);
  EXPECT_EQ(SurfaceAt(m), nullptr) << "three sides do not close";

  Undoable([&] { ASSERT_EQ(m->DeleteTrimCurveGenerator(1), Kx::Success); });
  EXPECT_EQ(List(m), (std::vector<KxCurve*>{sides[0], sides[2]}));
  // Deleting entry 1 closes the gap: the curve that was in slot base + 3 moves down to base + 2
  // and the slot count drops by one.
  EXPECT_EQ(m->ReferenceSlotTarget(base + 1), sides[0]);
  EXPECT_EQ(m->ReferenceSlotTarget(base + 2), sides[2]);
  EXPECT_EQ(m->ReferenceSlotCount(), base + 3);
  ExpectSound();
  ASSERT_TRUE(theHold.Restore());
  EXPECT_EQ(List(m), (std::vector<KxCurve*>{sides[0], sides[1], sides[2]}));
  ExpectSound();
  ASSERT_TRUE(theHold.Redo());
  EXPECT_EQ(List(m), (std::vector<KxCurve*>{sides[0], sides[2]}));
  ExpectSound();

  // Two edits in one undo step. The list goes from {0, 2} to {0, 1, 2} and then to {3, 0, 1, 2},
  // and a single Restore must take back both.
  Undoable([&] {
    ASSERT_EQ(m->InsertTrimCurveGenerator(sides[1], 1), Kx::Success);
    ASSERT_EQ(m->InsertTrimCurveGenerator(sides[3], 0), Kx::Success);
  });
  EXPECT_EQ(List(m), (std::vector<KxCurve*>{sides[3], sides[0], sides[1], sides[2]}));
  EXPECT_NEAR(ViewArea(m), 0.36, 1e-6);
  ASSERT_TRUE(theHold.Restore());
  EXPECT_EQ(List(m), (std::vector<KxCurve*>{sides[0], sides[2]}));
  ASSERT_TRUE(theHold.Redo());
  EXPECT_EQ(List(m), (std::vector<KxCurve*>{sides[3], sides[0], sides[1], sides[2]}));
  EXPECT_NEAR(ViewArea(m), 0.36, 1e-6);
  Undoable([&] { ASSERT_EQ(m->SetTrimType(Kx::TrimKeepOther), Kx::Success); });
  EXPECT_NEAR(ViewArea(m), 0.64, 1e-6);
  ASSERT_TRUE(theHold.Restore());
  EXPECT_EQ(m->TrimType(), Kx::TrimKeep);
  EXPECT_EQ(m->SetTrimType(static_cast<Kx::TrimType>(5)), Kx::Failure);
  ExpectSound();
}

TEST_F(KxMultiTrimmedSurfaceTest, DeletedOrReplacedGeneratorsLeaveTheListUnlessTheyStayOnASurface) {
  KxCVSurface* s = UnitSquare();
  auto* m = new KxMultiTrimmedSurface(model, s);
  std::vector<UVTrimCurve*> sides = Square(s);
  for (UVTrimCurve* c : sides) m->AppendTrimCurveGenerator(c);
  // Another curve on the surface takes the side's place.
  UVTrimCurve* again = Line(s, 0.2, 0.2, 0.8, 0.2);
  ASSERT_EQ(model->ReplaceObject(0, sides[0], again), Kx::Success);
  // The replacement takes over index 0, so the order of the other sides and the area stay as they
  // were.
  EXPECT_EQ(List(m), (std::vector<KxCurve*>{again, sides[1], sides[2], sides[3]}));
  EXPECT_NEAR(ViewArea(m), 0.36, 1e-6);
  ExpectSound();
  // A plain space curve does not.
  KxWholeCVCurve* plain = wholemodel::NewCurve(model, L"plain", wholemodel::Polygon({{0, 0, 0}, {1, 1, 0}}));
  ASSERT_EQ(model->ReplaceObject(0, sides[1], plain), Kx::Success);
  // The entry is removed, not left as an empty slot, so the later sides move up by one.
  EXPECT_EQ(List(m), (std::vector<KxCurve*>{again, sides[2], sides[3]}));
  ExpectSound();
  Undoable([&] { model->DeleteObject(sides[2], nullptr); });
  EXPECT_EQ(List(m), (std::vector<KxCurve*>{again, sides[3]}));
  // Losing a generator does not delete the surface, even though the remaining curves no longer
  // close a loop.
  EXPECT_EQ(Listed(m), 1);
  ExpectSound();
  // Undo must put the curve back at its old index between the other two, not at the end of the
  // list.
  ASSERT_TRUE(theHold.Restore());
  EXPECT_EQ(List(m), (std::vector<KxCurve*>{again, sides[2], sides[3]}));
  ExpectSound();
}

TEST_F(KxMultiTrimmedSurfaceTest, DeletingItShowsAndReleasesTheBase) {
  for (bool kept : {false, true}) {
    SCOPED_TRACE(kept ? "another owner keeps S" : "S only owned by M");
    KxCVSurface* s = UnitSquare();
    auto* m = new KxMultiTrimmedSurface(model, s);
    for (UVTrimCurve* c : Square(s)) m->AppendTrimCurveGenerator(c);
    auto* keeper = new surfacetest::TestSurface(model, nullptr);
    // The link is recorded at both ends, as the parent in keeper and as an owner in S. Without it,
    // M is the sole owner of S.
    if (kept) {
      keeper->SetParent(s);
      s->AddOwner(keeper);
    }
    Undoable([&] { model->DeleteObject(m, nullptr); });
    EXPECT_EQ(Listed(m), 0);
    // S goes with its last owner. When keeper also owns it, S stays in the model, is no longer
    // marked as trimmed and has keeper as its one owner.
    EXPECT_EQ(Listed(s), kept ? 1 : 0);
    if (kept) {
      EXPECT_EQ(s->HasBeenTrimmed(), 0);
      EXPECT_EQ(s->OwnerCount(), 1);
    }
    ExpectSound();
    ASSERT_TRUE(theHold.Restore());
    EXPECT_EQ(Listed(m), 1);
    // Undo has to bring back the trimmed mark as well as the objects, and the generators must
    // bound the same area again.
    EXPECT_EQ(s->HasBeenTrimmed(), 1);
    EXPECT_NEAR(ViewArea(m), 0.36, 1e-6);
    ExpectSound();
  }
}

TEST_F(KxMultiTrimmedSurfaceTest, DeletingTheBaseDeletesIt) {
  KxCVSurface* s = UnitSquare();
  auto* m = new KxMultiTrimmedSurface(model, s);
  for (UVTrimCurve* c : Square(s)) m->AppendTrimCurveGenerator(c);
  model->DeleteObject(s, nullptr);
  // Deletion also runs upwards: M cannot stand without its base, so it leaves the model together
  // with S.
  EXPECT_EQ(Listed(m), 0);
  EXPECT_EQ(Listed(s), 0);
  ExpectSound();
}

TEST_F(KxMultiTrimmedSurfaceTest, ABaseTrimmedAgainGoesUnderIt) {
  KxCVSurface* s = UnitSquare();
  auto* m = new KxMultiTrimmedSurface(model, s);
  for (UVTrimCurve* c : Square(s)) m->AppendTrimCurveGenerator(c);
  UVTrimCurve* g = Line(s, 0.5, 0.0, 0.5, 1.0);
  KxTrimmedSurface* t = Trim(g);
  ASSERT_NE(t, nullptr);
  // The new trim is put between M and S. WholeSurface still passes through both trims to reach S.
  EXPECT_EQ(m->BaseSurface(), t);
  EXPECT_EQ(m->WholeSurface(), s);
  EXPECT_EQ(t->HasBeenTrimmed(), 1);
  // The line u = 0.5 cuts the kept square into halves 0.3 wide and 0.6 high, so the area is 0.18
  // whichever half the trim keeps.
  EXPECT_NEAR(ViewArea(m), 0.3 * 0.6, 1e-6);
  ExpectSound();
  // Ending the single trim takes its surface out of the chain, and M stands directly on S again
  // with its full square.
  ASSERT_EQ(g->TrimSurface(Kx::TrimNone), Kx::Success);
  EXPECT_EQ(m->BaseSurface(), s);
  EXPECT_NEAR(ViewArea(m), 0.36, 1e-6);
  ExpectSound();
}

TEST_F(KxMultiTrimmedSurfaceTest, MakingItFreeFreesItsRootUnderTheList) {
  auto shape = surfacetest::FlatPatch(1.0);
  auto* dependent = new surfacetest::TestSurface(model, shape.get());
  auto* m = new KxMultiTrimmedSurface(model, dependent);
  for (UVTrimCurve* c : Square(dependent)) m->AppendTrimCurveGenerator(c);
  // The call on M converts the surface at the root, not M itself: a free CV surface takes the
  // dependent one's place as base, and the four generators go on trimming it.
  auto* free = KxCVSurface::Cast(model->GetObject(m->MakeNonDependent(0)));
  ASSERT_NE(free, nullptr);
  EXPECT_EQ(m->BaseSurface(), free);
  EXPECT_EQ(free->HasBeenTrimmed(), 1);
  EXPECT_EQ(Listed(dependent), 0);
  EXPECT_EQ(m->TrimCurveGeneratorCount(), 4);
  EXPECT_NEAR(ViewArea(m), 0.36, 1e-6);
  ExpectSound();
}

TEST_F(KxMultiTrimmedSurfaceTest, EmptyGeneratorSlotsAreSkipped) {
  KxCVSurface* s = UnitSquare();
  auto* m = new KxMultiTrimmedSurface(model, s);
  std::vector<UVTrimCurve*> sides = Square(s);
  m->AppendTrimCurveGenerator(sides[0]);
  // One generator is already in, so this is the slot of generator 0. Writing to first + 2 next
  // skips index 1 and leaves it empty.
  const int first = m->ReferenceSlotCount() - 1;
  // The host restores references slot by slot: a slot past the end grows the list, leaving a gap.
  ASSERT_TRUE(m->ReplaceReference(first + 2, sides[1], TRUE));
  ASSERT_TRUE(m->ReplaceReference(first + 3, sides[2], TRUE));
  ASSERT_TRUE(m->ReplaceReference(first + 4, sides[3], TRUE));
  EXPECT_EQ(m->TrimCurveGeneratorCount(), 5);
  EXPECT_EQ(m->GetTrimCurveGenerator(1), nullptr);
  EXPECT_NEAR(ViewArea(m), 0.36, 1e-6);
  // A slot takes curves only.
  EXPECT_FALSE(m->ReplaceReference(first + 1, s, TRUE));
  // The slot before the first generator is not part of the list, so a curve is refused there.
  EXPECT_FALSE(m->ReplaceReference(first - 1, sides[0], TRUE));
}

TEST_F(KxMultiTrimmedSurfaceTest, FacadesAndNullAnswers) {
  KxCVSurface* s = UnitSquare();
  auto* m = new KxMultiTrimmedSurface(model, s);
  KxUIObject* list = m->UIObject(kKxMultiTrimmedListFacade);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(m->UIObject(kKxMultiTrimmedListFacade), list);
  EXPECT_EQ(KxUIMultiTrimmedSurface::Cast(list)->Surface(), m);
  EXPECT_EQ(m->UIObject(42), nullptr) << "a CV surface root has no curve-list facade";
  auto* facade = KxUISurface::Cast(m->UIObject(0));
  ASSERT_NE(facade, nullptr);
  EXPECT_EQ(facade->DisplaySurface(), m);
  m->SetShowNormals(1);
  // Changing a display setting must not create a new facade, because callers may still hold the
  // old pointer.
  EXPECT_EQ(m->UIObject(0), facade);
  EXPECT_EQ(m->UIObject(3), nullptr);
  // Default-constructed, with neither a model nor a base surface. The queries below must answer
  // null instead of following a base that is not there.
  KxMultiTrimmedSurface loose;
  EXPECT_EQ(loose.UIObject(42), nullptr);
  EXPECT_EQ(loose.UIObject(0), nullptr);
  EXPECT_EQ(loose.WholeSurface(), nullptr);
  EXPECT_EQ(loose.MakeNonDependent(0), nullptr);
  EXPECT_EQ(loose.DeletedByDeletingDependents(), 1);
  Interval valid = InfiniteTimeInterval;
  EXPECT_EQ(loose.GetSurface(0, valid), nullptr);
}

}  // namespace
