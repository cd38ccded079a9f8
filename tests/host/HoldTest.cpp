// The undo hold: order of record calls on accept, cancel, undo, redo and discard; nesting and
// suspension; and undo of reference changes, with released objects kept alive by their records and
// freed when the records go.
#include <gtest/gtest.h>

#include <stdexcept>

#include "host/RefChangeRestore.h"
#include "host/RefTestNodes.h"
#include "host/ReferenceHolder.h"

namespace reftest {
namespace {

using HoldRecords = RefGraphTest;
using StrVec = std::vector<std::string>;

TEST_F(HoldRecords, AcceptUndoRedoAndFlushCallRecordsInOrder) {
  theHold.Begin();
  EXPECT_TRUE(theHold.Holding());
  for (const char* name : {"r1", "r2", "r3"}) theHold.Put(new LogRecord(name));
  EXPECT_EQ(theHold.OpenRecordCount(), 3);
  theHold.Accept(L"edit");
  EXPECT_FALSE(theHold.Holding());
  EXPECT_EQ(theHold.UndoDepth(), 1);
  EXPECT_EQ(theHold.UndoName(0), WStr(L"edit"));

  ASSERT_TRUE(theHold.Restore());
  EXPECT_EQ(theHold.UndoDepth(), 0);
  EXPECT_EQ(theHold.RedoDepth(), 1);
  ASSERT_TRUE(theHold.Redo());
  theHold.Flush();
  EXPECT_EQ(theHold.UndoDepth(), 0);
  // Replay never sees Holding() true (the records log " holding" if it did).
  EXPECT_EQ(Events(), (StrVec{"closed r1", "closed r2", "closed r3", "rollback1 r3", "rollback1 r2",
                              "rollback1 r1", "rollforward r1", "rollforward r2", "rollforward r3",
                              "delete r3", "delete r2", "delete r1"}));
}

TEST_F(HoldRecords, CancelRollsBackClosesAndDeletesLeavingNothing) {
  theHold.Begin();
  theHold.Put(new LogRecord("r1"));
  theHold.Put(new LogRecord("r2"));
  theHold.Cancel();
  EXPECT_EQ(Events(),
            (StrVec{"rollback0 r2", "rollback0 r1", "closed r1", "closed r2", "delete r2", "delete r1"}));
  EXPECT_EQ(theHold.OpenRecordCount(), 0);
  EXPECT_EQ(theHold.UndoDepth(), 0);
  EXPECT_EQ(theHold.RedoDepth(), 0);
  EXPECT_FALSE(theHold.Holding());
}

TEST_F(HoldRecords, PutWhenNotHoldingClosesAndDeletesAtOnce) {
  struct Case {
    const char* what;
    bool begin, suspend;
  };
  for (const Case& c : {Case{"no hold", false, false}, Case{"suspended", true, true}}) {
    SCOPED_TRACE(c.what);
    Events().clear();
    if (c.begin) theHold.Begin();
    if (c.suspend) theHold.Suspend();
    theHold.Put(new LogRecord("x"));
    EXPECT_EQ(Events(), (StrVec{"closed x", "delete x"}));
    EXPECT_EQ(theHold.OpenRecordCount(), 0);
    if (c.suspend) theHold.Resume();
    if (c.begin) theHold.Accept();
    EXPECT_EQ(theHold.UndoDepth(), 0);
  }
}

TEST_F(HoldRecords, AnInnerCancelRollsBackWhatWasRecordedSinceItsOwnBegin) {
  theHold.Begin();
  theHold.Put(new LogRecord("outer"));
  theHold.Begin();  // closes what the outer hold holds, so objects record afresh inside
  EXPECT_EQ(Events(), (StrVec{"closed outer"}));
  theHold.Put(new LogRecord("inner"));
  theHold.Begin();
  theHold.Put(new LogRecord("innermost"));
  theHold.Accept();  // stays with the hold around it, and goes with it
  Events().clear();
  theHold.Cancel();
  EXPECT_EQ(Events(), (StrVec{"rollback0 innermost", "rollback0 inner", "closed innermost",
                              "delete innermost", "delete inner"}));
  EXPECT_TRUE(theHold.Holding());
  EXPECT_EQ(theHold.OpenRecordCount(), 1);

  theHold.Put(new LogRecord("later"));
  Events().clear();
  theHold.Accept();
  EXPECT_EQ(Events(), (StrVec{"closed later"}));  // each record is closed once
  EXPECT_EQ(theHold.UndoDepth(), 1);
  Events().clear();
  ASSERT_TRUE(theHold.Restore());
  EXPECT_EQ(Events(), (StrVec{"rollback1 later", "rollback1 outer"}));
  theHold.Accept();  // unmatched: nothing
  theHold.Cancel();
  EXPECT_EQ(theHold.RedoDepth(), 1);
}

TEST_F(HoldRecords, AnInnerCancelOfReferenceChangesLeavesTheOuterOnesAlone) {
  ReferenceHolder holder;
  Node* a = new Node("a");
  Node* b = new Node("b");
  Node* c = new Node("c");
  holder.Add(a);
  theHold.Begin();
  a->ReplaceReference(0, b);
  theHold.Begin();
  a->ReplaceReference(0, c);
  a->ReplaceReference(1, b);
  theHold.Cancel();
  EXPECT_EQ(a->slots, (std::vector<ReferenceTarget*>{b, nullptr}));
  EXPECT_FALSE(IsAlive(c));
  theHold.Accept();
  ASSERT_TRUE(theHold.Restore());
  EXPECT_EQ(a->ReferenceSlotTarget(0), nullptr);
  theHold.Flush();
  EXPECT_FALSE(IsAlive(b));
}

TEST_F(HoldRecords, SuspendAndResumeNest) {
  theHold.Begin();
  theHold.Suspend();
  theHold.Suspend();
  theHold.Resume();
  EXPECT_FALSE(theHold.Holding());
  EXPECT_TRUE(theHold.IsSuspended());
  theHold.Resume();
  EXPECT_TRUE(theHold.Holding());
  theHold.Resume();  // unmatched: ignored
  theHold.Suspend();
  EXPECT_FALSE(theHold.Holding());
  theHold.Resume();
  theHold.Accept();
}

TEST_F(HoldRecords, AcceptDiscardsTheRedoStackUnlessNothingWasRecorded) {
  theHold.Begin();
  theHold.Put(new LogRecord("first"));
  theHold.Accept();
  theHold.Restore();
  theHold.Begin();
  theHold.Accept();  // empty: the redo entry stays
  EXPECT_EQ(theHold.RedoDepth(), 1);
  EXPECT_EQ(theHold.UndoDepth(), 0);
  theHold.Begin();
  theHold.Put(new LogRecord("second"));
  theHold.Accept();
  EXPECT_EQ(theHold.RedoDepth(), 0);
  EXPECT_EQ(theHold.UndoDepth(), 1);
  EXPECT_EQ(CountEvent("delete first"), 1);
}

TEST_F(HoldRecords, AChangeOutsideAnyHoldAfterAnUndoDiscardsTheRedoStack) {
  ReferenceHolder holder;
  Node* a = new Node("a");
  Node* b = new Node("b");
  Node* c = new Node("c");
  holder.Add(a);
  holder.Add(c);
  theHold.Begin();
  a->ReplaceReference(0, b);
  theHold.Accept();
  ASSERT_TRUE(theHold.Restore());

  // Nothing to redo over: suspended, replaying or inside a hold, changes keep the redo stack.
  theHold.Suspend();
  theHold.NoteChange();
  theHold.Resume();
  theHold.Begin();
  theHold.NoteChange();
  theHold.Cancel();
  EXPECT_EQ(theHold.RedoDepth(), 1);

  a->ReplaceReference(0, c);  // an edit with no hold open
  EXPECT_EQ(theHold.RedoDepth(), 0);
  EXPECT_FALSE(theHold.Redo());
  EXPECT_EQ(a->ReferenceSlotTarget(0), c);
  EXPECT_FALSE(IsAlive(b));  // its record went with the redo entry
}

TEST_F(HoldRecords, RestoreAndRedoRefuseWithNothingToDoOrAHoldOpen) {
  EXPECT_FALSE(theHold.Restore());
  EXPECT_FALSE(theHold.Redo());
  theHold.Begin();
  theHold.Put(new LogRecord("r"));
  theHold.Accept();
  theHold.Begin();
  EXPECT_FALSE(theHold.Restore());
  theHold.Accept();
  EXPECT_TRUE(theHold.Restore());
  EXPECT_FALSE(theHold.Restore());
}

TEST_F(HoldRecords, DeletingARecordFreesTheObjectItHeldLast) {
  Node* x = new Node("x");
  theHold.Begin();
  theHold.Put(new KeepAliveRecord(x));
  theHold.Accept();
  EXPECT_TRUE(IsAlive(x));
  theHold.Flush();
  EXPECT_FALSE(IsAlive(x));
  EXPECT_EQ(CountEvent("destroy x"), 1);

  Node* y = new Node("y");
  theHold.Put(new KeepAliveRecord(y));  // no hold: deleted at once
  EXPECT_FALSE(IsAlive(y));
}

TEST_F(HoldRecords, ALocalHoldDeletesWhatItStillOwns) {
  {
    Hold local;
    local.Begin();
    local.Put(new LogRecord("open"));
    local.Accept();
    local.Begin();
    local.Put(new LogRecord("pending"));
  }
  EXPECT_EQ(CountEvent("delete open"), 1);
  EXPECT_EQ(CountEvent("delete pending"), 1);
}

TEST_F(HoldRecords, AnExceptionFromARecordLeaksNoRecord) {
  // Tab's range error is the one exception that may pass through the host.
  class ThrowingRecord : public LogRecord {
   public:
    ThrowingRecord() : LogRecord("thrower") {}
    void RollBack(int) override { throw std::out_of_range("bad index"); }
  };
  theHold.Begin();
  theHold.Put(new LogRecord("quiet"));
  theHold.Put(new ThrowingRecord());
  EXPECT_THROW(theHold.Cancel(), std::out_of_range);
  EXPECT_EQ(CountEvent("delete thrower"), 1);
  EXPECT_EQ(CountEvent("delete quiet"), 1);
  EXPECT_FALSE(theHold.Holding());

  theHold.Begin();
  theHold.Put(new ThrowingRecord());
  theHold.Accept();
  EXPECT_THROW(theHold.Restore(), std::out_of_range);
  EXPECT_FALSE(theHold.Replaying());
  EXPECT_EQ(theHold.RedoDepth(), 1);  // still owned, freed by the fixture's Flush
}

// --- undo of reference changes ----------------------------------------------------------------------

// The observable reference state of a set of makers over a set of targets.
struct RefState {
  std::vector<std::vector<ReferenceTarget*>> slots;
  std::vector<std::vector<int>> links;
  bool operator==(const RefState& o) const { return slots == o.slots && links == o.links; }
};

RefState Capture(std::vector<ReferenceMaker*> makers, std::vector<ReferenceTarget*> targets, int slotCount) {
  RefState state;
  for (ReferenceMaker* m : makers) {
    std::vector<ReferenceTarget*> s;
    for (int i = 0; i < slotCount; ++i) s.push_back(m->ReferenceSlotTarget(i));
    state.slots.push_back(s);
    std::vector<int> l;
    for (ReferenceTarget* t : targets) l.push_back(m->LinkCountTo(t));
    state.links.push_back(l);
  }
  return state;
}

TEST_F(HoldRecords, UndoAndRedoRestoreReferenceSlotsAndRecordsKeepObjectsAlive) {
  for (bool flushAfterUndo : {false, true}) {
    SCOPED_TRACE(flushAfterUndo ? "flush after undo" : "flush after redo");
    Events().clear();
    ReferenceHolder holder;
    Node* m = new Node("m");
    Node* a = new Node("a");
    Node* b = new Node("b");
    Node* c = new Node("c");
    holder.Add(m);
    const int bSlot = holder.Add(b);
    holder.Add(c);
    m->ReplaceReference(0, a);
    m->ReplaceReference(1, b);
    Node* d = new Node("d");
    auto state = [&] { return Capture({&holder, m}, {m, a, b, c, d}, 4); };
    const RefState before = state();

    theHold.Begin();
    m->ReplaceReference(0, c);  // a loses its only link
    m->DeleteReference(1);      // b still held by holder
    m->ReplaceReference(2, d);  // a new object, grows m
    holder.Release(bSlot);      // b's last link
    theHold.Put(new LogRecord("edit"));
    theHold.Accept();
    const RefState after = state();
    EXPECT_EQ(after.slots[1], (std::vector<ReferenceTarget*>{c, nullptr, d, nullptr}));
    EXPECT_TRUE(IsAlive(a));  // kept by the records
    EXPECT_TRUE(IsAlive(b));

    ASSERT_TRUE(theHold.Restore());
    EXPECT_EQ(state(), before);
    EXPECT_EQ(m->LinkCount(), 2);
    ASSERT_TRUE(theHold.Redo());
    EXPECT_EQ(state(), after);
    ASSERT_TRUE(theHold.Restore());
    EXPECT_EQ(state(), before);
    if (!flushAfterUndo) {
      ASSERT_TRUE(theHold.Redo());
    }

    theHold.Flush();
    EXPECT_EQ(state(), flushAfterUndo ? before : after);
    // Whatever only the records held goes with them, once.
    EXPECT_EQ(IsAlive(a), flushAfterUndo);
    EXPECT_EQ(IsAlive(b), flushAfterUndo);
    EXPECT_EQ(IsAlive(d), !flushAfterUndo);
    EXPECT_EQ(CountEvent("destroy a") + CountEvent("destroy b") + CountEvent("destroy d"),
              flushAfterUndo ? 1 : 2);
  }
}

TEST_F(HoldRecords, CancelRestoresSlotsAndFreesWhatTheHoldBrought) {
  ReferenceHolder holder;
  Node* m = new Node("m");
  Node* a = new Node("a");
  holder.Add(m);
  m->ReplaceReference(0, a);
  const RefState before = Capture({&holder, m}, {m, a}, 2);

  theHold.Begin();
  Node* fresh = new Node("fresh");
  m->ReplaceReference(0, fresh);
  EXPECT_EQ(theHold.OpenRecordCount(), 1);
  theHold.Cancel();
  EXPECT_EQ(Capture({&holder, m}, {m, a}, 2), before);
  EXPECT_FALSE(IsAlive(fresh));
  EXPECT_EQ(CountEvent("destroy fresh"), 1);
  EXPECT_EQ(theHold.UndoDepth(), 0);
  EXPECT_EQ(a->DependentCount(), 1);  // no record left linking it
}

TEST_F(HoldRecords, TransferReferencesIsUndoable) {
  ReferenceHolder holder;
  Node* m = new Node("m");
  Node* old = new Node("old");
  Node* successor = new Node("successor");
  holder.Add(m);
  holder.Add(old);
  holder.Add(successor);
  m->ReplaceReference(0, old);
  m->ReplaceReference(1, old);

  theHold.Begin();
  successor->TransferReferences(old, FALSE);
  theHold.Accept();
  EXPECT_EQ(m->slots, (std::vector<ReferenceTarget*>{successor, successor}));
  EXPECT_EQ(holder.Get(1), successor);
  theHold.Restore();
  EXPECT_EQ(m->slots, (std::vector<ReferenceTarget*>{old, old}));
  EXPECT_EQ(holder.Get(1), old);
  EXPECT_EQ(m->LinkCountTo(old), 2);
  EXPECT_EQ(m->LinkCountTo(successor), 0);
  theHold.Redo();
  EXPECT_EQ(m->LinkCountTo(successor), 2);
}

TEST_F(HoldRecords, ReferenceChangesRecordNothingWhileSuspendedOrReplaying) {
  ReferenceHolder holder;
  Node* m = new Node("m");
  Node* a = new Node("a");
  holder.Add(m);
  holder.Add(a);

  theHold.Begin();
  theHold.Suspend();
  m->ReplaceReference(0, a);
  theHold.Resume();
  EXPECT_EQ(theHold.OpenRecordCount(), 0);

  // A record whose undo changes a reference: the change is not recorded anywhere.
  class ReferencingRecord : public RestoreObj {
   public:
    explicit ReferencingRecord(Node* maker) : m_maker(maker) {}
    void RollBack(int) override { m_maker->DeleteReference(0); }
    void RollForward() override {}

   private:
    Node* m_maker;
  };
  theHold.Put(new ReferencingRecord(m));
  theHold.Accept();
  theHold.Restore();
  EXPECT_EQ(m->slots[0], nullptr);
  EXPECT_EQ(theHold.RedoDepth(), 1);
  EXPECT_EQ(theHold.UndoDepth(), 0);
  EXPECT_EQ(theHold.OpenRecordCount(), 0);
  EXPECT_EQ(a->DependentCount(), 1);  // no record links it
}

TEST_F(HoldRecords, RecordMadeWhileItsTargetIsDestroyedForgetsIt) {
  // A dependent told of x's destruction releases another maker's reference to x while the hold is
  // open; the record of that release must not keep a pointer to the freed x.
  Node watcher("watcher");
  ReferenceHolder other;
  Node* x = new Node("x");
  watcher.ReplaceReference(0, x);  // linked first, so told first
  other.Add(x);
  watcher.onMessage = [&other](Node&, ChangePart&) { other.Release(0); };
  theHold.Begin();
  delete x;
  EXPECT_EQ(theHold.OpenRecordCount(), 1);
  theHold.Cancel();  // rolls the release back onto a target that is gone
  EXPECT_EQ(other.Get(0), nullptr);
  EXPECT_EQ(other.LinkCount(), 0);
}

TEST_F(HoldRecords, RecordOutlivingItsMakerDoesNothing) {
  Node* a = new Node("a");
  {
    Node maker("maker");  // never linked: destroyed at the end of the scope
    theHold.Begin();
    maker.ReplaceReference(0, a);
    theHold.Accept();
    ASSERT_EQ(theHold.UndoDepth(), 1);
  }
  EXPECT_TRUE(IsAlive(a));  // the record still links it
  EXPECT_TRUE(theHold.Restore());
  EXPECT_TRUE(theHold.Redo());
  theHold.Flush();
  EXPECT_FALSE(IsAlive(a));
}

TEST_F(HoldRecords, RefChangeRecordDescribesTheChange) {
  ReferenceHolder holder;
  Node* a = new Node("a");
  theHold.Begin();
  holder.Add(a);
  ASSERT_EQ(theHold.OpenRecordCount(), 1);
  const auto* record = dynamic_cast<const RefChangeRestore*>(theHold.OpenRecord(0));
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->Maker(), &holder);
  EXPECT_EQ(record->Slot(), 0);
  EXPECT_EQ(record->OldTarget(), nullptr);
  EXPECT_EQ(record->NewTarget(), a);
  EXPECT_EQ(theHold.OpenRecord(1), nullptr);
  theHold.Accept();
}

}  // namespace
}  // namespace reftest
