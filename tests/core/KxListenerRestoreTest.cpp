// Listeners and their undo records: registration, the record put before each membership call while a
// hold is open, the inverse and repeated calls on undo and redo, replays that skip listeners removed
// (or destroyed) since and models that are gone, loops that survive listeners removing themselves or
// others, and the selection question.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "StructureTestObjects.h"
#include "core/KxListenerRestores.h"
#include "core/KxModel.h"
#include "host/Hold.h"

using namespace seqtest;

namespace {

class KxListenerRestoreTest : public StructureFixture {};

TEST_F(KxListenerRestoreTest, EachRecordReplaysTheInverseCallOnUndoAndTheCallOnRedo) {
  auto* a = new SeqNamed(model, "a");
  auto* b = new SeqNamed(model, "b");
  struct Row {
    std::function<RestoreObj*()> make;
    std::string undo;
    std::string redo;
  };
  const std::vector<Row> rows = {
      {[&] { return new KxNotifyObjectAddedToModelRestore(&listener, model, a, Kx::KxCVCurveType); },
       "L.Deleted a", "L.Added a 1316"},
      {[&] { return new KxNotifyObjectDeletedFromModelRestore(&listener, model, a, Kx::KxRealType); },
       "L.Added a 11", "L.Deleted a"},
      {[&] { return new KxNotifyObjectReplacedRestore(&listener, model, a, b); }, "L.Replaced b a",
       "L.Replaced a b"},
      {[&] { return new KxNotifyObjectTrimReplacedRestore(&listener, model, a, b); }, "L.UnTrimReplaced b a",
       "L.TrimReplaced a b"},
      {[&] { return new KxNotifyObjectUnTrimReplacedRestore(&listener, model, a, b); }, "L.TrimReplaced b a",
       "L.UnTrimReplaced a b"},
  };
  for (const Row& row : rows) {
    std::unique_ptr<RestoreObj> record(row.make());
    EXPECT_EQ(record->RecordSize(), 1);
    Log().clear();
    record->RollBack(1);
    record->RollForward();
    record->HoldClosed();
    EXPECT_EQ(Rendered(), (std::vector<std::string>{row.undo, row.redo}));
  }
}

TEST_F(KxListenerRestoreTest, MembershipCallsPutOneRecordPerListenerRightBeforeEachCall) {
  SeqListener second("M");
  model->EnableNotification(&second);
  new SeqNamed(model, "outside");
  EXPECT_EQ(theHold.OpenRecordCount(), 0);

  theHold.Begin();
  auto* inside = new SeqNamed(model, "inside");
  int records = 0;
  for (int i = 0; i < theHold.OpenRecordCount(); ++i) {
    records += dynamic_cast<const KxNotifyObjectAddedToModelRestore*>(theHold.OpenRecord(i)) != nullptr;
  }
  EXPECT_EQ(records, 2);
  model->DeleteObject(inside, nullptr);
  EXPECT_EQ(listener.callsWithoutOwnRecord, 0);
  EXPECT_EQ(second.callsWithoutOwnRecord, 0);
  theHold.Accept();
  model->RemoveNotification(&second);
}

TEST_F(KxListenerRestoreTest, UndoAndRedoOfAnAddTellEveryListener) {
  SeqListener second("M");
  model->EnableNotification(&second);
  theHold.Begin();
  new SeqNamed(model, "x", Kx::KxCVCurveType);
  theHold.Accept();
  Log().clear();
  ASSERT_TRUE(theHold.Restore());
  // Records are replayed newest first on undo, in order on redo.
  EXPECT_EQ(Rendered({"L.", "M."}), (std::vector<std::string>{"M.Deleted x", "L.Deleted x"}));
  Log().clear();
  ASSERT_TRUE(theHold.Redo());
  EXPECT_EQ(Rendered({"L.", "M."}), (std::vector<std::string>{"L.Added x 1316", "M.Added x 1316"}));
  model->RemoveNotification(&second);
}

TEST_F(KxListenerRestoreTest, ReplaySkipsListenersRemovedOrDestroyedSinceTheCall) {
  auto* gone = new SeqListener("G");
  SeqListener back("B");
  model->EnableNotification(gone);
  model->EnableNotification(&back);
  theHold.Begin();
  new SeqNamed(model, "x");
  theHold.Accept();
  model->RemoveNotification(gone);
  delete gone;
  model->RemoveNotification(&back);
  Log().clear();
  ASSERT_TRUE(theHold.Restore());
  EXPECT_EQ(Rendered({"L.", "G.", "B."}), (std::vector<std::string>{"L.Deleted x"}));
  // Registered again, a listener hears the replays again.
  model->EnableNotification(&back);
  Log().clear();
  ASSERT_TRUE(theHold.Redo());
  EXPECT_EQ(Rendered({"L.", "G.", "B."}), (std::vector<std::string>{"L.Added x 52", "B.Added x 52"}));
  model->RemoveNotification(&back);
}

TEST_F(KxListenerRestoreTest, ListenerRecordsOutliveTheirModel) {
  SeqListener local("K");
  auto* other = new KxModel();
  other->EnableNotification(&local);
  theHold.Begin();
  new SeqNamed(other, "x");
  theHold.Accept();
  // The client destroys the model outright while its records are still on the hold.
  delete other;
  Log().clear();
  ASSERT_TRUE(theHold.Restore());
  ASSERT_TRUE(theHold.Redo());
  EXPECT_EQ(Rendered({"K."}), std::vector<std::string>{});
  theHold.Flush();
}

TEST_F(KxListenerRestoreTest, ListenerRemovingItselfOrAnotherDoesNotMakeTheOthersMissTheCall) {
  SeqListener a("A");
  SeqListener b("B");
  SeqListener c("C");
  model->RemoveNotification(&listener);
  model->EnableNotification(&a);
  model->EnableNotification(&b);
  model->EnableNotification(&c);
  a.onCall = [&] { model->RemoveNotification(&a); };
  new SeqNamed(model, "x");
  EXPECT_EQ(Rendered({"A.", "B.", "C."}),
            (std::vector<std::string>{"A.Added x 52", "B.Added x 52", "C.Added x 52"}));
  EXPECT_EQ(model->ListenerCount(), 2);

  // A listener removed by another before its turn is not called: it may be gone.
  Log().clear();
  b.onCall = [&] { model->RemoveNotification(&c); };
  SeqListener late("D");
  c.onCall = [&] { model->EnableNotification(&late); };
  new SeqNamed(model, "y");
  EXPECT_EQ(Rendered({"A.", "B.", "C.", "D."}), (std::vector<std::string>{"B.Added y 52"}));
  // With a hold open the remaining listener's record still comes right before its call.
  theHold.Begin();
  model->DeleteObject(model->ObjectListEntry(0), nullptr);
  theHold.Accept();
  EXPECT_EQ(b.callsWithoutOwnRecord, 0);
  model->RemoveNotification(&b);
  model->EnableNotification(&listener);
}

TEST_F(KxListenerRestoreTest, RegistrationRefusesDuplicatesAndIgnoresUnknownListeners) {
  SeqListener other("O");
  model->EnableNotification(&listener);
  EXPECT_EQ(model->ListenerCount(), 1);
  model->RemoveNotification(&other);
  EXPECT_EQ(model->ListenerCount(), 1);
  EXPECT_EQ(model->IsNotificationEnabled(&other), 0);
  EXPECT_EQ(model->IsNotificationEnabled(&listener), 1);
  new SeqNamed(model, "x");
  EXPECT_EQ(listener.calls, 1);
}

TEST_F(KxListenerRestoreTest, NullEntryIsSkippedByEveryMembershipCall) {
  model->EnableNotification(nullptr);
  auto* a = new SeqNamed(model, "a");
  auto* b = new SeqNamed(model, "b");
  Log().clear();
  theHold.Begin();
  model->ObjectAddedNotify(a, Kx::KxNamedObjectType);
  model->ObjectDeletedNotify(a);
  model->ObjectReplacedNotify(a, b);
  model->ObjectTrimReplacedNotify(a, b);
  model->ObjectUnTrimReplacedNotify(b, a);
  // One record per call, the registered listener's: none for the null entry.
  EXPECT_EQ(theHold.OpenRecordCount(), 5);
  theHold.Accept();
  EXPECT_EQ(Rendered(), (std::vector<std::string>{"L.Added a 52", "L.Deleted a", "L.Replaced a b",
                                                  "L.TrimReplaced a b", "L.UnTrimReplaced b a"}));
  model->RemoveNotification(nullptr);
}

TEST_F(KxListenerRestoreTest, IsSelectedAnswersWhenAnyListenerSelects) {
  auto* object = new SeqNamed(model, "x");
  model->RemoveNotification(&listener);
  EXPECT_EQ(model->ObjectIsSelectedNotify(object), 0);
  SeqListener no("N");
  SeqListener yes("Y");
  yes.selectedAnswer = 1;
  model->EnableNotification(nullptr);
  model->EnableNotification(&no);
  model->EnableNotification(&yes);
  // The second listener's selection counts although the first says no; the null entry is skipped.
  EXPECT_EQ(model->ObjectIsSelectedNotify(object), 1);
  EXPECT_EQ(no.asked, 1);
  no.selectedAnswer = 1;
  EXPECT_EQ(model->ObjectIsSelectedNotify(object), 1);
  EXPECT_EQ(yes.asked, 1);
  model->RemoveNotification(nullptr);
  model->RemoveNotification(&no);
  model->RemoveNotification(&yes);
  model->EnableNotification(&listener);
}

}  // namespace
