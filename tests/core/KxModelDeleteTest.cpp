// Deleting through the model: the one order of a deletion (undo record, listener call, messages to
// dependents, kill, cascade, invalidation), requesters and shared auto-created parents, set deletion
// with members removed by an earlier member's cascade, undo and redo of a sequence of edits in one
// hold, the lifetime of killed objects, and arguments the model refuses.
#include <gtest/gtest.h>

#include "StructureTestObjects.h"
#include "core/KxDefaultRestore.h"
#include "core/KxMasterControl.h"
#include "core/KxModel.h"
#include "host/Hold.h"

using namespace seqtest;

namespace {

// Adds a lookup into the open hold to the shared fixture. The tests compare entries of an event
// log with exact sequences; they clear it after building their objects when setup events would
// otherwise show up, and pass prefixes to Rendered to narrow the comparison.
class KxModelDeleteTest : public StructureFixture {
 protected:
  // Index of the model's own undo record and of the first listener record in the open hold.
  void FirstRecords(int& modelRecord, int& listenerRecord) const {
    // -1 means not found. The "< 0" checks below keep the first match, so later records of the
    // same kind don't move the index. Only the open hold is read, so call this between Begin and
    // Accept.
    modelRecord = listenerRecord = -1;
    for (int i = 0; i < theHold.OpenRecordCount(); ++i) {
      // The cast gives null for other kinds of record, and the Object() comparison passes over
      // snapshots taken of anything but the model.
      auto* snapshot = dynamic_cast<const KxDefaultRestore*>(theHold.OpenRecord(i));
      if (modelRecord < 0 && snapshot != nullptr && snapshot->Object() == model) modelRecord = i;
      if (listenerRecord < 0 && dynamic_cast<const KxNotifyRestore*>(theHold.OpenRecord(i)) != nullptr) {
        listenerRecord = i;
      }
    }
  }
};

TEST_F(KxModelDeleteTest, DeletionKeepsTheOneOrder) {
  auto* o = new SeqNamed(model, "o");
  auto* p = new SeqNamed(model, "p");
  o->AddPart(p);
  auto* d = new SeqNamed(model, "d");
  d->AddParent(o);
  Log().clear();
  theHold.Begin();
  EXPECT_EQ(model->DeleteObject(0, o, nullptr, 1), Kx::Success);
  int modelRecord = 0;
  int listenerRecord = 0;
  FirstRecords(modelRecord, listenerRecord);
  // Needed beside the next check: a missing model record would be -1, which is less than any
  // listener index and would pass. A missing listener record fails the comparison by itself.
  EXPECT_GE(modelRecord, 0);
  EXPECT_LT(modelRecord, listenerRecord);
  theHold.Accept();
  // The deletion of o runs through its kill and d's invalidation before p is touched. No dependent
  // hears of p's deletion, because o, which used p, is already gone by then. The Layout and Change
  // messages of the model come only after both kills.
  const std::vector<std::string> expected = {
      "d<-BeingDeleted 0 o",  "o.PrepareForDelete 0", "L.Deleted o",    "o.Kill",
      "d<-ObjectKilled o",    "d.Invalidate 1",  // d lost an input
      "p.RemoveOwner o",  // the auto-created part nobody else owns follows
      "p.PrepareForDelete 0", "L.Deleted p",          "p.Kill",         "model<-Layout",
      "model<-Change 0",      "model<-Layout",        "model<-Change 0"};
  EXPECT_EQ(Rendered(), expected);
  EXPECT_EQ(ListIndexOf(o), -1);
  EXPECT_EQ(ListIndexOf(p), -1);
  // d keeps its reference slot, now empty, rather than losing the slot itself.
  EXPECT_EQ(d->ReferenceSlotTarget(0), nullptr);
}

TEST_F(KxModelDeleteTest, OwnedParentsLoseTheOwnerAndCascadesCarryTheCallersTime) {
  auto* o = new SeqNamed(model, "o");
  auto* p = new SeqNamed(model, "p");
  o->AddPart(p);
  auto* e = new SeqNamed(model, "e");
  e->AddParent(p);
  // Owned by o without being its auto-created part: it stays, without o among its owners.
  auto* q = new SeqNamed(model, "q");
  o->AddParent(q);
  q->AddOwner(o);
  Log().clear();
  // Time 7 must reach the cascade: p was never named in the call, yet e hears of it and p prepares
  // with 7, not 0.
  EXPECT_EQ(model->DeleteObject(7, o, nullptr, 1), Kx::Success);
  EXPECT_EQ(Rendered({"e<-BeingDeleted", "q.", "p.PrepareForDelete"}),
            (std::vector<std::string>{"e<-BeingDeleted 7 p", "p.PrepareForDelete 7", "q.RemoveOwner o"}));
  EXPECT_EQ(ListIndexOf(p), -1);
  EXPECT_GE(ListIndexOf(q), 0);
  EXPECT_EQ(q->OwnerCount(), 0);
  EXPECT_EQ(q->IsOwnedBy(o), 0);
}

TEST_F(KxModelDeleteTest, RequesterAndSharedPartsOnlyLoseTheirOwnership) {
  auto* a = new SeqNamed(model, "a");
  auto* b = new SeqNamed(model, "b");
  auto* p = new SeqNamed(model, "p");
  a->AddPart(p);
  b->AddParent(p);
  p->AddOwner(b);
  // With a requester, an object that others still own stays.
  EXPECT_EQ(model->DeleteObject(0, p, a, 1), Kx::Success);
  // p had two owners, a through AddPart and b through AddOwner. The request by a takes one away,
  // so 2 becomes 1 and p is neither removed nor marked.
  EXPECT_GE(ListIndexOf(p), 0);
  EXPECT_EQ(p->OwnerCount(), 1);
  EXPECT_EQ(p->IsAboutToBeDeleted(), 0);
  // Owners are now b, then a, so deleting a leaves b at index 0.
  p->AddOwner(a);
  // A part also owned by another object survives its creator's deletion.
  Log().clear();
  model->DeleteObject(a, nullptr);
  EXPECT_GE(ListIndexOf(p), 0);
  EXPECT_EQ(p->OwnerCount(), 1);
  EXPECT_EQ(p->OwnerId(0), b);
  EXPECT_EQ(Rendered({"L."}), (std::vector<std::string>{"L.Deleted a"}));
  // b was only added as an owner, yet p goes with it as the last one. Compare q in the test above,
  // which never came in through AddPart and stays with no owners.
  model->DeleteObject(b, nullptr);
  EXPECT_EQ(ListIndexOf(p), -1);
}

TEST_F(KxModelDeleteTest, SetDeletionAnnouncesEveryMemberBeforeAnyIsKilled) {
  auto* x = new SeqNamed(model, "x");
  auto* y = new SeqNamed(model, "y");
  y->AddParent(x);
  auto* z = new SeqNamed(model, "z");
  z->AddParent(y);
  KxObjectIdSet set;
  set.Add(x);
  set.Add(y);
  Log().clear();
  EXPECT_EQ(model->DeleteObject(0, set), Kx::Success);
  // Both BeingDeleted messages come before the first PrepareForDelete; then each member runs its
  // own full sequence in the order added. y still hears of x's kill and is invalidated, although
  // it is next to go.
  const std::vector<std::string> expected = {"y<-BeingDeleted 0 x",
                                             "z<-BeingDeleted 0 y",
                                             "x.PrepareForDelete 0",
                                             "L.Deleted x",
                                             "x.Kill",
                                             "y<-ObjectKilled x",
                                             "y.Invalidate 1",
                                             "y.PrepareForDelete 0",
                                             "L.Deleted y",
                                             "y.Kill",
                                             "z<-ObjectKilled y",
                                             "z.Invalidate 1"};
  EXPECT_EQ(Rendered({"x", "y", "z", "L."}), expected);
  EXPECT_EQ(ListIndexOf(x), -1);
  EXPECT_EQ(ListIndexOf(y), -1);
  EXPECT_FALSE(IsAlive(x));
  EXPECT_FALSE(IsAlive(y));
  // z only depends on a deleted member, so it loses its input but is not marked or deleted itself.
  EXPECT_EQ(z->IsAboutToBeDeleted(), 0);
}

TEST_F(KxModelDeleteTest, SetMemberRemovedByAnEarlierCascadeIsNotDeletedTwice) {
  auto* a = new SeqNamed(model, "a");
  auto* p = new SeqNamed(model, "p");
  a->AddPart(p);
  auto* kept = new SeqNamed(model, "kept");
  auto* shared = new SeqNamed(model, "shared");
  a->AddPart(shared);
  kept->AddParent(shared);
  shared->AddOwner(kept);
  KxObjectIdSet set;
  set.Add(a);
  set.Add(p);
  Log().clear();
  theHold.Begin();
  model->DeleteObject(0, set);
  theHold.Accept();
  // a hears of p first because set members are announced up front. The cascade from a then deletes
  // p, so when the set reaches p nothing is left to do and "L.Deleted p" appears once.
  const std::vector<std::string> expected = {
      "a<-BeingDeleted 0 p", "a.PrepareForDelete 0", "L.Deleted a", "a.Kill",
      "p.RemoveOwner a",     "p.PrepareForDelete 0", "L.Deleted p", "p.Kill",
      "shared.RemoveOwner a"};
  EXPECT_EQ(Rendered({"a", "p", "L.", "shared"}), expected);
  // The part marked with its creator but kept by another owner is unmarked afterwards.
  EXPECT_GE(ListIndexOf(shared), 0);
  EXPECT_EQ(shared->IsAboutToBeDeleted(), 0);
  EXPECT_EQ(shared->OwnerId(0), kept);

  // p is already killed here, but the accepted hold keeps it alive, so its id can still be read
  // and the same pointer must come back after the undo.
  const unsigned long pId = p->PersistentId();
  ASSERT_TRUE(theHold.Restore());
  EXPECT_EQ(model->GetObject(pId), p);
  EXPECT_EQ(a->IsAboutToBeDeleted(), 0);
  EXPECT_EQ(p->IsAboutToBeDeleted(), 0);
  EXPECT_EQ(p->OwnerId(0), a);
}

TEST_F(KxModelDeleteTest, UndoAndRedoOfEditsInOneHoldRestoreSnapshotsAndTheObjectList) {
  auto* a = new SeqNamed(model, "a");
  auto* b = new SeqNamed(model, "b");
  auto* c = new SeqNamed(model, "c");
  auto* d = new SeqNamed(model, "d");
  d->AddParent(c);
  const unsigned long cId = c->PersistentId();
  theHold.Begin();
  a->SetValue(1);
  b->SetValue(2);
  model->DeleteObject(c, nullptr);
  auto* e = new SeqNamed(model, "e");
  const unsigned long eId = e->PersistentId();
  // Second change to a in the same hold: undo must go past 1 back to 0, and redo must end at 3,
  // not 1.
  a->SetValue(3);
  theHold.Accept();
  ASSERT_EQ(ListIndexOf(c), -1);

  Log().clear();
  ASSERT_TRUE(theHold.Restore());
  EXPECT_EQ(a->value, 0);
  EXPECT_EQ(b->value, 0);
  // Indexes follow creation: a 0, b 1, c 2, d 3, e 4. c has to return to its old place, and the
  // entry of e becomes empty.
  EXPECT_EQ(model->ObjectListEntry(2), c);
  EXPECT_EQ(model->ObjectListEntry(4), nullptr);
  EXPECT_EQ(d->ReferenceSlotTarget(0), c);
  EXPECT_EQ(model->GetObject(cId), c);
  EXPECT_EQ(model->GetObject(eId), nullptr);
  // Back in the model, c is no longer about to be deleted, so invalidations clear its validity again.
  EXPECT_EQ(c->IsAboutToBeDeleted(), 0);
  // Undo runs backwards, so the later creation of e is taken back before the deletion of c. The
  // redo below reports the two edits in their original order.
  EXPECT_EQ(Rendered({"L."}), (std::vector<std::string>{"L.Deleted e", "L.Added c 52"}));

  Log().clear();
  ASSERT_TRUE(theHold.Redo());
  EXPECT_EQ(a->value, 3);
  EXPECT_EQ(b->value, 2);
  EXPECT_EQ(ListIndexOf(c), -1);
  EXPECT_EQ(model->ObjectListEntry(4), e);
  EXPECT_EQ(d->ReferenceSlotTarget(0), nullptr);
  EXPECT_EQ(model->GetObject(cId), nullptr);
  EXPECT_EQ(model->GetObject(eId), e);
  EXPECT_EQ(Rendered({"L."}), (std::vector<std::string>{"L.Deleted c", "L.Added e 52"}));
}

TEST_F(KxModelDeleteTest, KilledObjectLivesWhileAHoldKeepsItAndGoesWithTheHold) {
  auto* free = new SeqNamed(model, "free");
  model->DeleteObject(free, nullptr);
  // With no hold open, nothing keeps the object and it dies within the call.
  EXPECT_FALSE(IsAlive(free));

  auto* held = new SeqNamed(model, "held");
  theHold.Begin();
  model->DeleteObject(held, nullptr);
  theHold.Accept();
  EXPECT_TRUE(IsAlive(held));
  ASSERT_TRUE(theHold.Restore());
  EXPECT_GE(ListIndexOf(held), 0);
  ASSERT_TRUE(theHold.Redo());
  // Redo removes the object from the model again, but the hold can still undo that, so the object
  // must stay alive until Flush drops the records.
  EXPECT_TRUE(IsAlive(held));
  theHold.Flush();
  EXPECT_FALSE(IsAlive(held));
}

TEST_F(KxModelDeleteTest, DependentDeletingTheObjectWhileHearingOfItStopsTheOuterDeletion) {
  auto* o = new SeqNamed(model, "o");
  auto* d = new SeqNamed(model, "d");
  d->AddParent(o);
  bool reacted = false;
  d->onBeingDeleted = [&](int t, ReferenceTarget* object) {
    if (reacted) return;
    // Set before the nested call, so that another message arriving during it cannot start a third
    // deletion.
    reacted = true;
    model->DeleteObject(t, object, nullptr, 1);
  };
  model->DeleteObject(o, nullptr);
  // Each step appears once: the nested call completes the deletion, and the outer one must notice
  // and not repeat it.
  EXPECT_EQ(Rendered({"L.Deleted", "o."}),
            (std::vector<std::string>{"o.PrepareForDelete 0", "L.Deleted o", "o.Kill"}));
  EXPECT_FALSE(IsAlive(o));
}

TEST_F(KxModelDeleteTest, RefusedArgumentsChangeNothing) {
  auto* o = new SeqNamed(model, "o");
  ReferenceHolder client;
  auto* other = new KxModel();
  // The client keeps the second model alive, and with it foreign, until Release(0) at the end.
  // Slot 0 holds the model and slot 1 will hold o.
  client.Add(other);
  auto* foreign = new SeqNamed(other, "foreign");
  Log().clear();
  EXPECT_EQ(model->DeleteObject(0, nullptr, nullptr, 1), Kx::Failure);
  EXPECT_EQ(model->DeleteObject(foreign, nullptr), Kx::Failure);
  EXPECT_EQ(model->DeleteObject(model->MasterControl(), nullptr), Kx::Failure);
  client.Add(o);
  EXPECT_EQ(model->DeleteObject(o, nullptr), Kx::Success);
  // Deleting it again while a client still holds it changes nothing more.
  ASSERT_TRUE(IsAlive(o));
  EXPECT_EQ(model->DeleteObject(o, nullptr), Kx::Failure);
  EXPECT_EQ(Rendered({"L.", "o."}),
            (std::vector<std::string>{"o.PrepareForDelete 0", "L.Deleted o", "o.Kill"}));
  EXPECT_TRUE(IsAlive(foreign));
  // A set deletion leaves members of another model alone.
  auto* mine = new SeqNamed(model, "mine");
  KxObjectIdSet set;
  // The foreign member goes in first, so the test also shows that skipping it does not stop the
  // deletion of mine or turn the result into a failure.
  set.Add(foreign);
  set.Add(mine);
  EXPECT_EQ(model->DeleteObject(0, set), Kx::Success);
  EXPECT_EQ(ListIndexOf(mine), -1);
  EXPECT_EQ(other->ObjectListEntry(0), foreign);
  EXPECT_EQ(foreign->IsAboutToBeDeleted(), 0);
  // The client held the last reference to o, so o dies here and not at its deletion.
  client.Release(1);
  EXPECT_FALSE(IsAlive(o));
  client.Release(0);
}

}  // namespace
