// Links, auto-deletion and destruction of the reference graph: who is linked after each reference
// operation, and that DestroySelf comes exactly when the last link goes.
#include <gtest/gtest.h>

#include "host/RefTestNodes.h"
#include "host/ReferenceHolder.h"

namespace reftest {
namespace {

using ReferenceGraph = RefGraphTest;

// The slot index stays valid across the replacement. Only the holder linked a, so moving that link
// to b takes a's last one and a is destroyed within the call.
TEST_F(ReferenceGraph, ReplaceReferenceMovesTheLinkAndFreesTheOldTarget) {
  ReferenceHolder holder;
  Node* a = new Node("a");
  Node* b = new Node("b");
  const int slot = holder.Add(a);
  EXPECT_EQ(holder.LinkCountTo(a), 1);
  ASSERT_EQ(a->DependentCount(), 1);
  EXPECT_EQ(a->DependentAt(0), &holder);

  holder.ReplaceReference(slot, b);
  EXPECT_EQ(holder.Get(slot), b);
  EXPECT_EQ(holder.LinkCountTo(b), 1);
  EXPECT_FALSE(IsAlive(a));
  EXPECT_EQ(CountEvent("destroy a"), 1);
  EXPECT_EQ(b->DependentCount(), 1);
}

// Lifetime follows the number of links, not of distinct makers: x has three links from two holders
// and must survive the first two releases.
TEST_F(ReferenceGraph, DestroySelfExactlyWhenTheLastLinkGoes) {
  ReferenceHolder first;
  ReferenceHolder second;
  Node* x = new Node("x");
  const int s1 = first.Add(x);
  const int s2 = second.Add(x);
  const int s3 = second.Add(x);  // two references from one maker are two links
  EXPECT_EQ(x->DependentCount(), 3);
  EXPECT_EQ(second.LinkCountTo(x), 2);

  first.Release(s1);
  second.Release(s2);
  EXPECT_TRUE(IsAlive(x));
  EXPECT_EQ(CountEvent("destroy x"), 0);
  second.Release(s3);
  EXPECT_FALSE(IsAlive(x));
  EXPECT_EQ(CountEvent("destroy x"), 1);
  // Release empties the slot too, so the holder keeps no pointer to the freed target.
  EXPECT_EQ(second.Get(s3), nullptr);
}

// The filter makes AssignReferenceSlot store null in place of the target, so what the slot holds
// afterwards tells whether the target was taken. ReplaceReference has to answer FALSE and undo its
// link.
TEST_F(ReferenceGraph, ARefusedTargetKeepsNoLinkAndTheSlotItsOldTarget) {
  ReferenceHolder holder;
  Node* a = new Node("a");
  Node* old = new Node("old");
  Node* b = new Node("b");
  holder.Add(a);
  holder.Add(b);
  // Linked before the filter is set. The filter lets old through, so putting it back into the slot
  // works.
  a->ReplaceReference(0, old);
  // Like an object that takes only controllers: anything else is stored as null.
  a->storeFilter = [b](ReferenceTarget* t) { return t == b ? nullptr : t; };

  // With a hold open, a successful replacement could leave an undo record. The count of 0 shows
  // that a refused one leaves nothing to undo.
  theHold.Begin();
  EXPECT_FALSE(a->ReplaceReference(0, b));
  EXPECT_EQ(theHold.OpenRecordCount(), 0);
  theHold.Accept();
  EXPECT_EQ(a->slots[0], old);
  EXPECT_EQ(a->LinkCountTo(old), 1);
  EXPECT_EQ(a->LinkCountTo(b), 0);
  EXPECT_EQ(b->DependentCount(), 1);  // the holder's

  // A node that refuses itself: no self link, and the node (linked by the holder only) stays.
  a->storeFilter = [a](ReferenceTarget* t) { return t == a ? nullptr : t; };
  // Slot 1 lies past the end, so the attempt grows the slots to two and leaves the new one null. A
  // self link left behind would raise the dependent count to 2 and keep the node alive after its
  // holder lets go.
  EXPECT_FALSE(a->ReplaceReference(1, a));
  EXPECT_EQ(a->LinkCountTo(a), 0);
  EXPECT_EQ(a->DependentCount(), 1);
  EXPECT_EQ(a->ReferenceSlotTarget(1), nullptr);

  // A target nobody links, refused: left alone for its owner to free.
  Node* loose = new Node("loose");
  a->storeFilter = [](ReferenceTarget*) { return nullptr; };
  EXPECT_FALSE(a->ReplaceReference(2, loose));
  EXPECT_TRUE(IsAlive(loose));
  EXPECT_EQ(loose->DependentCount(), 0);
  // No link was ever dropped from this node, so auto-deletion never applies and the test has to
  // free it.
  delete loose;
}

TEST_F(ReferenceGraph, ReplaceWithoutDelOldKeepsTheUnlinkedTarget) {
  ReferenceHolder holder;
  Node* x = new Node("x");
  const int slot = holder.Add(x);
  // FALSE drops the link without freeing a target that has none left. Ownership passes to the
  // caller, hence the delete below.
  holder.ReplaceReference(slot, nullptr, FALSE);
  EXPECT_TRUE(IsAlive(x));
  EXPECT_EQ(x->DependentCount(), 0);
  delete x;
}

// A slot and a link are separate things: AssignReferenceSlot only stores the pointer, while
// ReplaceReference also keeps the dependent list. A raw pointer doesn't keep its target alive.
TEST_F(ReferenceGraph, RawSlotStoresNeverLinkNorUnlink) {
  ReferenceHolder holder;
  Node* x = new Node("x");
  const int linked = holder.Add(x);
  // May live on the stack because nothing links it; a linked node is freed with delete when its
  // last link goes.
  Node copy("copy");
  copy.AssignReferenceSlot(0, x);  // a raw duplicate, as copy constructors make
  EXPECT_EQ(copy.LinkCountTo(x), 0);
  EXPECT_EQ(x->DependentCount(), 1);

  // Replacing the raw slot takes no link away from anybody.
  copy.ReplaceReference(0, nullptr);
  EXPECT_TRUE(IsAlive(x));
  EXPECT_EQ(holder.LinkCountTo(x), 1);
  holder.Release(linked);
  EXPECT_FALSE(IsAlive(x));
}

TEST_F(ReferenceGraph, ReplacingARawSlotWithItsOwnTargetLinksIt) {
  Node* x = new Node("x");
  {
    Node maker("maker");
    maker.AssignReferenceSlot(0, x);
    // The slot already shows x, so comparing pointers alone would make this look like no change
    // and leave x unlinked. The link itself has to be checked.
    maker.ReplaceReference(0, x);
    EXPECT_EQ(maker.LinkCountTo(x), 1);
    maker.ReplaceReference(0, x);  // already linked: nothing changes
    EXPECT_EQ(maker.LinkCountTo(x), 1);
  }
  // Leaving the block destroyed maker, whose single link was the only one x had.
  EXPECT_FALSE(IsAlive(x));
}

TEST_F(ReferenceGraph, ReplaceReferenceGrowsSlotsPastTheEnd) {
  Node maker("maker");
  Node* x = new Node("x");
  // The node starts with no slots. Storing at index 3 resizes to 4, with 0 to 2 left null.
  maker.ReplaceReference(3, x);
  EXPECT_EQ(maker.ReferenceSlotCount(), 4);
  EXPECT_EQ(maker.ReferenceSlotTarget(3), x);
  EXPECT_EQ(maker.LinkCountTo(x), 1);
  maker.DeleteReference(3);
  EXPECT_FALSE(IsAlive(x));
}

TEST_F(ReferenceGraph, DeleteAllRefsFromMeReleasesEverySlotAndStrayLink) {
  Node* maker = new Node("maker");
  ReferenceHolder holder;
  holder.Add(maker);
  Node* a = new Node("a");
  Node* b = new Node("b");
  Node* shared = new Node("shared");
  holder.Add(shared);
  maker->ReplaceReference(0, a);
  maker->ReplaceReference(1, shared);
  maker->ReplaceReference(2, b);
  // A raw store clears the slot but not the link, so walking the slots alone would miss b.
  maker->AssignReferenceSlot(2, nullptr);  // b now linked without a slot

  maker->DeleteAllRefsFromMe();
  EXPECT_EQ(maker->LinkCount(), 0);
  // Slots are emptied, not removed: their count stays at three and indexes keep their meaning.
  EXPECT_EQ(maker->slots, (std::vector<ReferenceTarget*>{nullptr, nullptr, nullptr}));
  EXPECT_FALSE(IsAlive(a));
  EXPECT_FALSE(IsAlive(b));
  EXPECT_TRUE(IsAlive(shared));
  // It had two links, from maker and from the holder; only the holder's is left.
  EXPECT_EQ(shared->DependentCount(), 1);
}

TEST_F(ReferenceGraph, DestroyingAMakerFreesAChainInOrder) {
  Node* a = new Node("a");
  Node* b = new Node("b");
  Node* c = new Node("c");
  a->ReplaceReference(0, b);
  b->ReplaceReference(0, c);
  {
    ReferenceHolder holder;
    holder.Add(a);
  }
  EXPECT_FALSE(IsAlive(a));
  EXPECT_FALSE(IsAlive(b));
  EXPECT_FALSE(IsAlive(c));
  // Each node is logged as destroyed before the next one begins: the destructor body of Node runs
  // first, and the base class then drops the links that free the next in the chain.
  EXPECT_EQ(Events(),
            (std::vector<std::string>{"destroy a", "dtor a", "destroy b", "dtor b", "destroy c", "dtor c"}));
}

TEST_F(ReferenceGraph, ReleasingAReferenceCycleFreesBoth) {
  Node* a = new Node("a");
  Node* b = new Node("b");
  a->ReplaceReference(0, b);
  b->ReplaceReference(0, a);
  ReferenceHolder holder;
  // a now has two links, from b and from the holder. Releasing the holder's leaves one, so the
  // count never reaches 0.
  const int slot = holder.Add(a);
  holder.Release(slot);
  // a keeps b, b keeps a: the cycle stays until someone breaks it.
  EXPECT_TRUE(IsAlive(a));
  // Drops a's last link. Destroying a drops b's last link in turn, so b goes while its own
  // DeleteReference is still running.
  b->DeleteReference(0);
  EXPECT_FALSE(IsAlive(a));
  EXPECT_FALSE(IsAlive(b));
}

TEST_F(ReferenceGraph, MakerReleasingItsOnlyReferrerSurvivesItsOwnCall) {
  // a references b, b is the only referrer of a: releasing b frees b, which frees a, while a's own
  // ReplaceReference is still running.
  Node* a = new Node("a");
  Node* b = new Node("b");
  a->ReplaceReference(0, b);
  b->ReplaceReference(0, a);
  // Both nodes are gone when this returns, so neither pointer may be used afterwards except as a
  // key for IsAlive.
  a->DeleteReference(0);
  EXPECT_FALSE(IsAlive(a));
  EXPECT_FALSE(IsAlive(b));
}

TEST_F(ReferenceGraph, DestroyedTargetTellsRemainingDependentsAndUnlinks) {
  ReferenceHolder first;
  Node second("second");
  Node* x = new Node("x");
  first.Add(x);
  second.ReplaceReference(0, x);
  second.ReplaceReference(1, x);
  // A direct delete bypasses DestroySelf and the link count, so the dependents must be told before
  // their pointers go stale.
  delete x;  // destroyed while still referenced

  ASSERT_EQ(first.CountOf(HostTargetDeletedMessage), 1);
  EXPECT_EQ(first.Log()[0].sender, x);
  EXPECT_EQ(first.Log()[0].part, 0u);
  // Two links, one message: the handler in Node clears every slot that holds the sender, so one is
  // enough for both.
  EXPECT_EQ(second.TimesTold(HostTargetDeletedMessage), 1);  // distinct dependents are told once
  EXPECT_EQ(first.LinkCount(), 0);
  EXPECT_EQ(second.LinkCount(), 0);
  EXPECT_EQ(first.Get(0), nullptr);
}

TEST_F(ReferenceGraph, TransferReferencesRepointsDependentsButNotRecordsOrItself) {
  ReferenceHolder holder;
  Node* old = new Node("old");
  Node* successor = new Node("successor");
  Node* m1 = new Node("m1");
  Node* m2 = new Node("m2");
  holder.Add(m1);
  holder.Add(m2);
  holder.Add(successor);
  m1->ReplaceReference(0, old);
  m1->ReplaceReference(1, successor);
  m1->ReplaceReference(2, old);
  m2->ReplaceReference(0, old);
  // The successor itself depends on the old target. Repointing this slot would make it reference
  // itself and never be freed.
  successor->ReplaceReference(0, old);
  // Never handed to the hold, so the test owns it and deletes it below.
  KeepAliveRecord* record = new KeepAliveRecord(old);

  successor->TransferReferences(old, FALSE);
  EXPECT_EQ(m1->slots, (std::vector<ReferenceTarget*>{successor, successor, successor}));
  EXPECT_EQ(m2->slots[0], successor);
  EXPECT_EQ(successor->slots[0], old);
  EXPECT_EQ(record->ReferenceSlotTarget(0), old);
  // One link it already had through slot 1, plus the two moved over from slots 0 and 2.
  EXPECT_EQ(m1->LinkCountTo(successor), 3);
  EXPECT_EQ(m1->LinkCountTo(old), 0);
  // Of five links, two from m1 and one from m2 moved away. The two that stay keep old alive until
  // both are dropped below.
  EXPECT_EQ(old->DependentCount(), 2);  // successor and the record
  EXPECT_TRUE(IsAlive(old));

  delete record;
  successor->DeleteReference(0);
  EXPECT_FALSE(IsAlive(old));
}

TEST_F(ReferenceGraph, TransferReferencesWithoutDelOldLeavesTheOldAlive) {
  ReferenceHolder holder;
  Node* old = new Node("old");
  Node* successor = new Node("successor");
  holder.Add(old);
  holder.Add(successor);
  successor->TransferReferences(old, FALSE);
  EXPECT_EQ(holder.Get(0), successor);
  EXPECT_EQ(old->DependentCount(), 0);
  EXPECT_TRUE(IsAlive(old));
  // The transfer took the holder's link, the only one, and FALSE kept the target from being freed
  // with it.
  delete old;
}

TEST_F(ReferenceGraph, AnimatableDefaultsAndHostFlags) {
  Node n("n");
  EXPECT_EQ(n.ClassID(), HostClassId());
  EXPECT_EQ(n.SuperClassID(), 0u);
  EXPECT_TRUE(n.ClassName().Empty());
  EXPECT_EQ(n.GetInterface(0x13B0), nullptr);
  EXPECT_EQ(n.SubAnimCount(), 0);
  EXPECT_EQ(n.SubAnimAt(0), nullptr);
  EXPECT_EQ(n.InstallSubAnimController(nullptr, 0), FALSE);
  EXPECT_EQ(n.HideOwnTreeLevel(), FALSE);
  EXPECT_EQ(n.IsAnimated(), FALSE);
  EXPECT_EQ(n.IsKeyAtTime(0, 0), FALSE);
  int t = 7;
  EXPECT_EQ(n.SeekNextKey(t, 0), FALSE);
  // A failed seek must leave the caller's time as it was.
  EXPECT_EQ(t, 7);
  const SvGraphNodeReference ref = n.SvTraverseAnimGraph(nullptr, nullptr, 0, 0);
  EXPECT_EQ(ref.node, nullptr);
  EXPECT_EQ(ref.stat, GraphStatusSkip);
  EXPECT_EQ(n.Save(nullptr), IOResultOk);

  // Sets two bits in one call, so the clear below shows that it removes only its own bit.
  n.SetHostFlag(0x1000 | 0x40000);
  n.ClearHostFlag(0x1000);
  EXPECT_FALSE(n.TestHostFlag(0x1000));
  EXPECT_TRUE(n.TestHostFlag(0x40000));
}

TEST_F(ReferenceGraph, HolderLogsMessagesWithPartAndSender) {
  ReferenceHolder holder;
  Node* x = new Node("x");
  holder.Add(x);
  x->NotifyDependents(InfiniteTimeInterval, HostAllParts, HostSubAnimLayoutMessage);
  // The last argument replaces the sender that dependents see; without it they get the node that
  // sends.
  x->NotifyDependents(InfiniteTimeInterval, 1, HostChangeMessage, HostAnyClass, TRUE, &holder);
  ASSERT_EQ(holder.Log().size(), 2u);
  EXPECT_EQ(holder.Log()[0].message, HostSubAnimLayoutMessage);
  EXPECT_EQ(holder.Log()[0].part, HostAllParts);
  EXPECT_EQ(holder.Log()[0].sender, x);
  EXPECT_EQ(holder.Log()[1].sender, &holder);
  EXPECT_EQ(holder.CountOf(HostChangeMessage), 1);
  EXPECT_EQ(holder.Find(x), 0);
}

// A holder lives as long as its client: however many messages reach it, the log keeps the latest
// kLogCapacity and the counts stay exact.
TEST_F(ReferenceGraph, HolderLogKeepsTheLatestMessagesAndCountsThemAll) {
  ReferenceHolder holder;
  Node* x = new Node("x");
  holder.Add(x);
  const int changes = 100000;
  for (int i = 0; i < changes; ++i)
    x->NotifyDependents(InfiniteTimeInterval, static_cast<ChangePart>(i), HostChangeMessage);
  x->NotifyDependents(InfiniteTimeInterval, HostAllParts, HostSubAnimLayoutMessage);
  ASSERT_EQ(holder.Log().size(), ReferenceHolder::kLogCapacity);
  EXPECT_EQ(holder.Log().back().message, HostSubAnimLayoutMessage);
  // Parts number the changes from 0 to 99999, and the layout message is the 100001st entry.
  // Keeping the latest kLogCapacity entries drops 100001 - kLogCapacity from the front, so that is
  // also the part of the oldest one kept.
  EXPECT_EQ(holder.Log().front().part, static_cast<ChangePart>(changes + 1 - ReferenceHolder::kLogCapacity));
  // Counts are kept apart from the log, so messages that have dropped out of it still count.
  // Clearing the log resets both.
  EXPECT_EQ(holder.CountOf(HostChangeMessage), changes);
  EXPECT_EQ(holder.CountOf(HostSubAnimLayoutMessage), 1);
  holder.ClearLog();
  EXPECT_TRUE(holder.Log().empty());
  EXPECT_EQ(holder.CountOf(HostChangeMessage), 0);
}

}  // namespace
}  // namespace reftest
