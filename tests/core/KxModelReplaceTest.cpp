// Replacing through the model and the trim operations: the one order of each (undo record, owner
// transfer, listener calls, messages to dependents, kill, invalidation), what the successor takes
// over, undo and redo of a replacement and of a trim removal, and arguments the model refuses.
// Curves and trimmed surfaces are stood in for by test objects with the right type codes.
#include <gtest/gtest.h>

#include "StructureTestObjects.h"
#include "core/KxModel.h"
#include "host/Hold.h"
#include "surfaces/KxTrimmedSurface.h"

using namespace seqtest;

namespace {

// Tests build their objects, clear the log and then make the one call under test, so the log holds
// what that call caused. In the entries, a label with a dot is a call on that object, an arrow is
// a message it received, and L is the listener.
class KxModelReplaceTest : public StructureFixture {
 protected:
  // o (named "Old", owned by x, with an auto-created part p) with a dependent d, and its successor n
  // registered last.
  void MakeReplacement() {
    x = new SeqNamed(model, "x");
    o = new SeqNamed(model, "o");
    o->SetName(L"Old");
    o->AddOwner(x);
    p = new SeqNamed(model, "p");
    o->AddPart(p);
    d = new SeqNamed(model, "d");
    // Puts o in reference slot 0 of d, the slot the tests read to see whether d has been
    // re-pointed.
    d->AddParent(o);
    n = new SeqNamed(model, "n");
  }

  // Not owned here. Once a replacement has killed o and p, their pointers serve only for IsAlive.
  SeqNamed* x = nullptr;
  SeqNamed* o = nullptr;
  SeqNamed* p = nullptr;
  SeqNamed* d = nullptr;
  SeqNamed* n = nullptr;
};

// The owner is moved before anyone is told, so x already owns n when the listener and d hear of
// the change. d is re-pointed before o is killed and thus does not lose its input. The part p,
// left without an owner, is deleted after o. The invalidation of n comes last, when the structure
// is settled, and from n it reaches d.
TEST_F(KxModelReplaceTest, ReplacementKeepsTheOneOrder) {
  MakeReplacement();
  Log().clear();
  EXPECT_EQ(model->ReplaceObject(0, o, n), Kx::Success);
  const std::vector<std::string> expected = {
      "n.AddOwner x",         "o.RemoveOwner x",         "L.Replaced o n", "L.Deleted o",
      "p.RemoveOwner o",  // old lets go of what it owns
      "o.PrepareForDelete 0", "d<-ObjectReplaced 0 o n", "o.Kill",
      "model<-Layout",  // the successor's own later entry goes
      "p.RemoveOwner o",      "p.PrepareForDelete 0",    "L.Deleted p",    "p.Kill",
      "model<-Layout",        "model<-Change 0",         "n.Invalidate 0", "model<-Change 0",
      "d.Invalidate 1",       "model<-Change 0"};
  EXPECT_EQ(Rendered(), expected);
}

TEST_F(KxModelReplaceTest, SuccessorTakesNamePersistentIdOwnersReferencesAndPlace) {
  MakeReplacement();
  // With the objects made in the order x, o, p, d, n, o sits at index 1 and n at 4. The
  // replacement moves n to 1, and index 4 then reads null.
  const int oldIndex = ListIndexOf(o);
  const int newIndex = ListIndexOf(n);
  const unsigned long oldId = o->PersistentId();
  const unsigned long droppedId = n->PersistentId();
  model->ReplaceObject(0, o, n);
  EXPECT_EQ(std::wstring(n->Name()), L"Old");
  EXPECT_EQ(n->PersistentId(), oldId);
  EXPECT_EQ(model->GetObject(oldId), n);
  EXPECT_EQ(model->GetObject(droppedId), nullptr);
  EXPECT_EQ(model->ObjectListEntry(oldIndex), n);
  EXPECT_EQ(model->ObjectListEntry(newIndex), nullptr);
  EXPECT_EQ(n->OwnerCount(), 1);
  EXPECT_EQ(n->OwnerId(0), x);
  EXPECT_EQ(d->ReferenceSlotTarget(0), n);
  EXPECT_FALSE(IsAlive(o));
  EXPECT_FALSE(IsAlive(p));
  // The id that n gave up is not handed out again: if n had 5 and took over 2, the next new object
  // gets at least 6.
  EXPECT_GT(model->NextPersistentId(), droppedId);
}

TEST_F(KxModelReplaceTest, UndoPutsTheOldObjectBackAndRedoTheSuccessor) {
  x = new SeqNamed(model, "x");
  o = new SeqNamed(model, "o");
  d = new SeqNamed(model, "d");
  d->AddParent(o);
  const unsigned long oldId = o->PersistentId();
  theHold.Begin();
  // Made inside the hold, so undo takes the successor out of the model altogether and redo has to
  // bring it back before it can replace o again.
  n = new SeqNamed(model, "n");
  model->ReplaceObject(0, o, n);
  theHold.Accept();
  Log().clear();
  ASSERT_TRUE(theHold.Restore());
  EXPECT_EQ(model->ObjectListEntry(1), o);
  EXPECT_EQ(ListIndexOf(n), -1);
  EXPECT_EQ(d->ReferenceSlotTarget(0), o);
  EXPECT_EQ(model->GetObject(oldId), o);
  // Rendered with prefixes keeps just the entries that start with one of them. Undo reports the
  // replacement in reverse, with o added first so that it is known when it takes the place of n.
  EXPECT_EQ(Rendered({"L."}), (std::vector<std::string>{"L.Added o 52", "L.Replaced n o", "L.Deleted n"}));
  Log().clear();
  ASSERT_TRUE(theHold.Redo());
  EXPECT_EQ(model->ObjectListEntry(1), n);
  EXPECT_EQ(model->ObjectListEntry(3), nullptr);
  EXPECT_EQ(d->ReferenceSlotTarget(0), n);
  EXPECT_EQ(model->GetObject(oldId), n);
  EXPECT_EQ(Rendered({"L."}), (std::vector<std::string>{"L.Added n 52", "L.Replaced o n", "L.Deleted o"}));
}

// Unlike a successor made within the hold, this one has to outlive the undo, so the name and id it
// gave up must come back. With ids 1 and 2, the replacement leaves 1 on the successor and 2
// unused, undo gives each object its own again, and redo repeats the first result.
TEST_F(KxModelReplaceTest, UndoGivesASuccessorMadeBeforeTheHoldItsOwnNameAndId) {
  auto* old = new SeqNamed(model, "o");
  old->SetName(L"Old");
  auto* successor = new SeqNamed(model, "n");
  successor->SetName(L"New");
  const unsigned long oldId = old->PersistentId();
  const unsigned long newId = successor->PersistentId();
  theHold.Begin();
  model->ReplaceObject(0, old, successor);
  theHold.Accept();
  ASSERT_TRUE(theHold.Restore());
  EXPECT_EQ(successor->PersistentId(), newId);
  EXPECT_EQ(std::wstring(successor->Name()), L"New");
  EXPECT_EQ(model->GetObject(oldId), old);
  EXPECT_EQ(model->GetObject(newId), successor);
  ASSERT_TRUE(theHold.Redo());
  EXPECT_EQ(successor->PersistentId(), oldId);
  EXPECT_EQ(model->GetObject(oldId), successor);
  EXPECT_EQ(model->GetObject(newId), nullptr);
}

TEST_F(KxModelReplaceTest, SuccessorThatWasAPartOfTheOldObjectSurvives) {
  o = new SeqNamed(model, "o");
  p = new SeqNamed(model, "p");
  o->AddPart(p);
  // Parts of the old object normally die with it. Here the part is the successor, so it must lose
  // o as its owner and still escape that deletion; it ends without owners in the place of o.
  EXPECT_EQ(model->ReplaceObject(0, o, p), Kx::Success);
  ASSERT_TRUE(IsAlive(p));
  EXPECT_FALSE(IsAlive(o));
  EXPECT_EQ(ListIndexOf(p), 0);
  EXPECT_EQ(p->OwnerCount(), 0);
}

// A dependent of the removed trim deleting the survivor while it hears of the removal.
TEST_F(KxModelReplaceTest, SurvivorDeletedByADependentMeanwhileIsNotTouchedAfterwards) {
  auto* whole = new SeqNamed(model, "w", Kx::KxNamedObjectType, Kx::KxCurveType);
  auto* trimmed = new SeqNamed(model, "t", Kx::KxNamedObjectType, Kx::KxCurveType);
  trimmed->AddParent(whole);
  model->UnTrimReplaceCurve(whole, trimmed);
  d = new SeqNamed(model, "d");
  d->AddParent(trimmed);
  // d stays on the trimmed curve instead of moving to the survivor, so it is still a dependent
  // when the deletion is announced and its callback runs.
  d->repointOnTrim = false;
  // Deletes the survivor in the middle of the call, between the messages and the final update of
  // the survivor.
  d->onBeingDeleted = [&](int, ReferenceTarget*) { model->DeleteObject(whole, nullptr); };
  Log().clear();
  EXPECT_EQ(model->TrimReplaceCurve(trimmed, whole), Kx::Success);
  EXPECT_FALSE(IsAlive(whole));
  EXPECT_FALSE(IsAlive(trimmed));
  // A trim removal otherwise ends by evaluating and invalidating the survivor. With the survivor
  // dead, neither call may appear, though the operation still reports success.
  EXPECT_EQ(Rendered({"w.Evaluate", "w.Invalidate"}), std::vector<std::string>{});
}

// Ownership starts as x over t over w and ends as x over w. The two dependents show both outcomes:
// d follows to w when told of the removal, while e stays on t, hears of the deletion and the kill,
// and loses its input. w is brought up to date last, after t is gone.
TEST_F(KxModelReplaceTest, CurveTrimRemovalKeepsTheOneOrder) {
  auto* w = new SeqNamed(model, "w", Kx::KxCVCurveType, Kx::KxWholeCVCurveType);
  auto* t = new SeqNamed(model, "t", Kx::KxCVCurveType, Kx::KxTrimmedCVCurveType);
  t->AddParent(w);
  w->AddOwner(t);
  x = new SeqNamed(model, "x");
  t->AddOwner(x);
  d = new SeqNamed(model, "d");
  d->AddParent(t);
  auto* e = new SeqNamed(model, "e");
  e->AddParent(t);
  e->repointOnTrim = false;
  Log().clear();
  theHold.Begin();
  EXPECT_EQ(model->TrimReplaceCurve(t, w), Kx::Success);
  theHold.Accept();
  const std::vector<std::string> expected = {"w.RemoveOwner t",     "w.AddOwner x",         "t.RemoveOwner x",
                                             "L.TrimReplaced t w",  "d<-TrimReplaced t w",
                                             "model<-Layout",   // d re-points to w
                                             "d.Invalidate 0",  // and drops what it built on t
                                             "model<-Change 0",     "e<-TrimReplaced t w",  "L.Deleted t",
                                             "e<-BeingDeleted 0 t", "t.PrepareForDelete 0", "t.Kill",
                                             "e<-ObjectKilled t",
                                             "e.Invalidate 1",  // e lost an input
                                             "w.Evaluate 0",        "w.Invalidate 1",
                                             "model<-Change 0"};
  EXPECT_EQ(Rendered(), expected);
  EXPECT_EQ(d->ReferenceSlotTarget(0), w);
  EXPECT_EQ(w->OwnerCount(), 1);
  EXPECT_EQ(w->OwnerId(0), x);
  EXPECT_EQ(ListIndexOf(t), -1);

  // Undoing the removal reports the trim coming back.
  Log().clear();
  // Undo adds t again before it reports the trim, with the arguments turned round to w t.
  ASSERT_TRUE(theHold.Restore());
  EXPECT_EQ(Rendered({"L."}), (std::vector<std::string>{"L.Added t 2316", "L.UnTrimReplaced w t"}));
  EXPECT_GE(ListIndexOf(t), 0);
}

TEST_F(KxModelReplaceTest, CurveTrimKeepsTheOneOrder) {
  auto* w = new SeqNamed(model, "w", Kx::KxCVCurveType, Kx::KxWholeCVCurveType);
  x = new SeqNamed(model, "x");
  w->AddOwner(x);
  d = new SeqNamed(model, "d");
  d->AddParent(w);
  // Cleared before t exists, so the expected entries begin with its registration.
  Log().clear();
  // The trimmed curve is built on its input and registers itself first.
  auto* t = new SeqNamed(model, "t", Kx::KxCVCurveType, Kx::KxTrimmedCVCurveType);
  t->AddParent(w);
  // As the calls here are used, UnTrimReplaceCurve puts a trim on and TrimReplaceCurve takes it
  // off. x passes from w to t before t becomes the owner of w, so w ends with t as its single
  // owner. t depends on w too and receives the same message as d.
  EXPECT_EQ(model->UnTrimReplaceCurve(w, t), Kx::Success);
  const std::vector<std::string> expected = {
      "model<-Layout", "model<-Change 0",       "L.Added t 1316",  // registration
      "t.AddOwner x",  "w.RemoveOwner x",       "L.UnTrimReplaced w t",
      "w.AddOwner t",  "d<-UnTrimReplaced w t", "t<-UnTrimReplaced w t",
      "t.Evaluate 0",  "t.Invalidate 1",        "model<-Change 0"};
  EXPECT_EQ(Rendered(), expected);
  EXPECT_EQ(w->OwnerCount(), 1);
  EXPECT_EQ(w->OwnerId(0), t);
  EXPECT_EQ(t->OwnerId(0), x);
}

TEST_F(KxModelReplaceTest, SurfaceTrimRemovalKeepsTheOneOrderAndLeavesNoDeadOwner) {
  auto* base = new SeqSurface(model, "b");
  auto* generator = new SeqNamed(model, "g");
  auto* trimmed = new KxTrimmedSurface(model, base, generator);
  // A real trimmed surface gets no label from a constructor argument as the test objects do, so
  // one is entered by hand for the log.
  Labels()[trimmed] = "s";
  // The trim's ownership of its base is set up by hand, because this test builds the trimmed
  // surface directly instead of through UnTrimReplaceSurface.
  base->AddOwner(trimmed);
  x = new SeqNamed(model, "x");
  trimmed->AddOwner(x);
  d = new SeqNamed(model, "d");
  d->AddParent(trimmed);
  Log().clear();
  EXPECT_EQ(model->TrimReplaceSurface(trimmed, 5), Kx::Success);
  // The base takes over the trimmed surface's has-been-trimmed flag (a geometry change) and owners; the
  // trimmed surface's own texture channels go after its kill.
  const std::vector<std::string> expected = {
      "b.RemoveOwner s", "b.Invalidate 1", "b.AddOwner x",    "L.TrimReplaced s b", "d<-TrimReplaced s b",
      "model<-Layout",   "d.Invalidate 0", "model<-Change 0", "L.Deleted s",        "model<-Change 1"};
  std::vector<std::string> rendered = Rendered();
  // Must stop the test here: the ranges below take 10 entries from the front and 5 from the back,
  // and a shorter log would put their iterators out of bounds. The entries in between are not
  // pinned down.
  ASSERT_GE(rendered.size(), expected.size() + 5);
  EXPECT_EQ(std::vector<std::string>(rendered.begin(), rendered.begin() + expected.size()), expected);
  // Last the base is brought up to date, which reaches its new dependent d.
  EXPECT_EQ(std::vector<std::string>(rendered.end() - 5, rendered.end()),
            (std::vector<std::string>{"b.Evaluate 0", "b.Invalidate 1", "model<-Change 0", "d.Invalidate 1",
                                      "model<-Change 0"}));
  EXPECT_EQ(base->OwnerCount(), 1);
  EXPECT_EQ(base->OwnerId(0), x);
  EXPECT_EQ(d->ReferenceSlotTarget(0), base);
  EXPECT_EQ(ListIndexOf(trimmed), -1);
}

TEST_F(KxModelReplaceTest, SurfaceTrimKeepsTheOneOrder) {
  auto* surface = new SeqSurface(model, "w");
  x = new SeqNamed(model, "x");
  surface->AddOwner(x);
  d = new SeqNamed(model, "d");
  d->AddParent(surface);
  auto* generator = new SeqNamed(model, "g");
  Log().clear();
  ReferenceTarget* newId = nullptr;
  EXPECT_EQ(model->UnTrimReplaceSurface(surface, generator, newId), Kx::Success);
  ASSERT_NE(newId, nullptr);
  // The model made this object itself, so its address is known only now. The label still names it
  // in entries logged during the call, because they are turned into text afterwards.
  Labels()[newId] = "t";
  // The trimmed surface registers itself (with its texture channels) first.
  EXPECT_EQ(Rendered({"L.Added t", "L.UnTrim", "w.", "d<-", "x."}),
            (std::vector<std::string>{"L.Added t 414", "w.RemoveOwner x", "L.UnTrimReplaced w t",
                                      "w.AddOwner t", "w.Invalidate 1", "d<-UnTrimReplaced w t"}));
  EXPECT_EQ(surface->OwnerCount(), 1);
  EXPECT_EQ(surface->OwnerId(0), newId);
  auto* trimmed = dynamic_cast<KxTrimmedSurface*>(newId);
  ASSERT_NE(trimmed, nullptr);
  EXPECT_EQ(trimmed->OwnerId(0), x);
  EXPECT_EQ(trimmed->BaseSurface(), surface);
  EXPECT_EQ(trimmed->TrimCurveGenerator(), generator);
  EXPECT_EQ(surface->HasBeenTrimmed(), 1);
}

TEST_F(KxModelReplaceTest, SurfaceTrimWithAForeignGeneratorRecordsNothing) {
  auto* surface = new SeqSurface(model, "s");
  ReferenceHolder client;
  auto* other = new KxModel();
  // Held by a client of its own so that the second model and its object stay alive until the
  // release at the end.
  client.Add(other);
  auto* foreign = new SeqNamed(other, "foreign");
  const int count = model->ObjectListCount();
  Log().clear();
  theHold.Begin();
  // Starts as a valid pointer, so the null check below proves that the call cleared it.
  ReferenceTarget* newId = surface;
  EXPECT_EQ(model->UnTrimReplaceSurface(surface, foreign, newId), Kx::Failure);
  EXPECT_EQ(newId, nullptr);
  // Read while the hold is still open. A refusal after a first record would leave an undo step
  // that undoes nothing.
  EXPECT_EQ(theHold.OpenRecordCount(), 0);
  theHold.Accept();
  EXPECT_EQ(model->ObjectListCount(), count);
  EXPECT_EQ(Rendered(), std::vector<std::string>{});
  client.Release(0);
}

TEST_F(KxModelReplaceTest, RefusedArgumentsChangeNothing) {
  auto* a = new SeqNamed(model, "a");
  auto* b = new SeqNamed(model, "b");
  auto* plain = new SeqSurface(model, "plain");
  // Carries the type code of a trimmed surface without being built on a base, so a test of the
  // code alone would let it through.
  auto* baseless = new SeqSurface(model, "baseless", Kx::KxTrimmedSurfaceType, Kx::KxTrimmedSurfaceType);
  ReferenceHolder client;
  auto* other = new KxModel();
  client.Add(other);
  auto* foreign = new SeqNamed(other, "foreign");
  Log().clear();
  EXPECT_EQ(model->ReplaceObject(0, nullptr, b), Kx::Failure);
  EXPECT_EQ(model->ReplaceObject(0, a, nullptr), Kx::Failure);
  EXPECT_EQ(model->ReplaceObject(0, a, a), Kx::Failure);
  EXPECT_EQ(model->ReplaceObject(0, a, foreign), Kx::Failure);
  EXPECT_EQ(model->TrimReplaceCurve(nullptr, a), Kx::Failure);
  EXPECT_EQ(model->TrimReplaceCurve(a, foreign), Kx::Failure);
  EXPECT_EQ(model->UnTrimReplaceCurve(a, nullptr), Kx::Failure);
  EXPECT_EQ(model->TrimReplaceSurface(nullptr, 0), Kx::Failure);
  // One refusal for each step of the check: a is no surface, plain is a surface without a trim,
  // and baseless claims a trim but has no base to return to.
  EXPECT_EQ(model->TrimReplaceSurface(a, 0), Kx::Failure);
  EXPECT_EQ(model->TrimReplaceSurface(plain, 0), Kx::Failure);
  EXPECT_EQ(model->TrimReplaceSurface(baseless, 0), Kx::Failure);
  EXPECT_EQ(model->RemoveDuplicateObject(nullptr), Kx::Failure);
  // Wrong kinds hand back no id rather than leaving the caller's variable as it was.
  ReferenceTarget* newId = a;
  EXPECT_EQ(model->UnTrimReplaceSurface(a, b, newId), Kx::Failure);
  EXPECT_EQ(newId, nullptr);
  newId = a;
  EXPECT_EQ(model->UnTrimReplaceSurface(plain, nullptr, newId), Kx::Failure);
  EXPECT_EQ(newId, nullptr);
  // The log was cleared before the first refused call, so one empty result covers them all: no
  // listener call, message or invalidation came from any of them.
  EXPECT_EQ(Rendered(), std::vector<std::string>{});
  // Each surface registers its texture channel set, channel 0 and the channel's five parameters.
  EXPECT_EQ(model->ObjectListCount(), 4 + 2 * 7);
  client.Release(0);
}

}  // namespace
