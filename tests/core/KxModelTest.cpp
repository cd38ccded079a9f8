// The model: registration order and reference numbering, persistent ids, lookup by id and persistent id
// (kept in step with kills, id changes and reference undo), listeners, the model-wide loops and the
// model's handling of reference messages.
#include <gtest/gtest.h>

#include "CoreTestObjects.h"
#include "core/KxClassIds.h"
#include "core/KxDefaultRestore.h"
#include "core/KxMasterControl.h"
#include "core/KxModel.h"
#include "host/Control.h"
#include "host/Hold.h"
#include "host/MasterPointControl.h"
#include "host/ReferenceHolder.h"

using namespace coretest;

namespace {

// The fixture supplies a fresh model kept alive by a holder, whose log lets ModelSent count the
// messages the model passes on by message and part. Slot 0 of the model is its master control, so
// list entry n sits in reference slot n + 1.
class KxModelTest : public ModelFixture {};

TEST_F(KxModelTest, NewModelHoldsOnlyItsMasterControl) {
  EXPECT_EQ(model->ReferenceSlotCount(), 1);
  ASSERT_NE(model->MasterControl(), nullptr);
  EXPECT_EQ(model->ReferenceSlotTarget(0), model->MasterControl());
  // One past the last slot answers null, so a caller may probe beyond the end.
  EXPECT_EQ(model->ReferenceSlotTarget(1), nullptr);
  EXPECT_EQ(model->LinkCountTo(model->MasterControl()), 1);
  EXPECT_EQ(model->SubAnimCount(), 1);
  EXPECT_EQ(std::wstring(model->SubAnimName(0).data()), L"Kx Master CV Control");
  // The master control takes no persistent id; the first registered object gets 1.
  EXPECT_EQ(model->NextPersistentId(), 1u);
  EXPECT_EQ(model->ClassID(), HostClassId(0x26F80B86u, 0x1DEB05C7u));
  EXPECT_EQ(model->SuperClassID(), 16u);
  EXPECT_EQ(model->GetInterface(0x13B0), static_cast<void*>(model));
  // Only the model's own interface number gives the model back; its neighbour must give null.
  EXPECT_EQ(model->GetInterface(0x13B1), nullptr);
}

TEST_F(KxModelTest, ClassNameIsTheModelsOwnInEveryForm) {
  // Every library class answers its own name; the model answered an empty one.
  EXPECT_EQ(std::wstring(model->ClassName().data()), L"KxModel");
  KxModel loading(1);
  EXPECT_EQ(std::wstring(loading.ClassName().data()), L"KxModel");
}

TEST_F(KxModelTest, LoadingAndCopyFormsHaveNoMasterControl) {
  // The two forms get a holder of their own, separate from the fixture's, and are released at the
  // end of the test.
  ReferenceHolder local;
  auto* loading = new KxModel(0);
  auto* copy = new KxModel(*model);
  local.Add(loading);
  local.Add(copy);
  EXPECT_EQ(loading->MasterControl(), nullptr);
  EXPECT_EQ(copy->MasterControl(), nullptr);
  // A control vertex registered before the post-load conversion does not need one.
  auto* cv = new TestCV(loading, Kx::KxNonDependentCVType);
  EXPECT_EQ(loading->ObjectListEntry(0), cv->ObjectId());
  local.Release(0);
  local.Release(1);
}

TEST_F(KxModelTest, RegistrationAppendsInOrderWithPersistentIdsFromOne) {
  auto* a = new TestNamed(model);
  auto* b = new TestNamed(model);
  auto* c = new TestNamed(model);
  EXPECT_EQ(model->ReferenceSlotCount(), 4);
  EXPECT_EQ(model->ReferenceSlotTarget(1), a);
  EXPECT_EQ(model->ReferenceSlotTarget(2), b);
  EXPECT_EQ(model->ReferenceSlotTarget(3), c);
  EXPECT_EQ(a->PersistentId(), 1u);
  EXPECT_EQ(b->PersistentId(), 2u);
  EXPECT_EQ(c->PersistentId(), 3u);
  EXPECT_EQ(a->Model(), model);
  // Each registration announces the layout and a geometry change to the model's dependents.
  EXPECT_EQ(ModelSent(HostSubAnimLayoutMessage, HostAllParts), 3);
  EXPECT_EQ(ModelSent(HostChangeMessage, 0), 3);
  // The model holds the object alive through its reference.
  EXPECT_EQ(model->LinkCountTo(b), 1);
  // A null object is answered with 0 and takes up neither a slot nor an id.
  EXPECT_EQ(model->AddObject(nullptr, Kx::KxNamedObjectType), 0);
  EXPECT_EQ(model->ReferenceSlotCount(), 4);
}

TEST_F(KxModelTest, PersistentIdsAreNeverReused) {
  std::vector<TestNamed*> objects;
  for (int i = 0; i < 5; ++i) objects.push_back(new TestNamed(model));
  TestNamed* fifth = objects[4];
  EXPECT_EQ(fifth->PersistentId(), 5u);
  // The killed object's entry is emptied but not removed, so the slot count stays at 6: the master
  // control and five entries.
  fifth->Kill();
  EXPECT_FALSE(IsAlive(fifth));
  EXPECT_EQ(model->ObjectListEntry(4), nullptr);
  EXPECT_EQ(model->ReferenceSlotCount(), 6);
  EXPECT_EQ(model->GetObject(5ul), nullptr);
  // The empty entry is not filled again. The new object goes to the end, in slot 6, and takes id 6
  // although 5 has become free.
  auto* next = new TestNamed(model);
  EXPECT_EQ(next->PersistentId(), 6u);
  EXPECT_EQ(model->ReferenceSlotTarget(6), next);
  EXPECT_EQ(model->GetObject(6ul), next);
}

TEST_F(KxModelTest, LookupByIdAndPersistentId) {
  auto* a = new TestNamed(model);
  // Placed between two named objects so that the lookups below meet an object that is registered
  // but not a named one.
  auto* cv = new TestCV(model, Kx::KxNonDependentCVType);
  auto* b = new TestNamed(model);
  EXPECT_EQ(model->GetObject(a->ObjectId()), a);
  // The cast picks the overload that takes an object id; a plain null would be ambiguous with the
  // persistent id overload.
  EXPECT_EQ(model->GetObject(static_cast<ReferenceTarget*>(nullptr)), nullptr);
  // A real reference target inside the model, but not one in the object list, so it must not be
  // found.
  EXPECT_EQ(model->GetObject(static_cast<ReferenceTarget*>(model->MasterControl()->MasterController())),
            nullptr);
  EXPECT_EQ(model->GetObject(1ul), a);
  EXPECT_EQ(model->GetObject(2ul), cv);
  EXPECT_EQ(model->GetObject(3ul), b);
  // 0 is never given out as an id, and 4 has not been given out yet.
  EXPECT_EQ(model->GetObject(0ul), nullptr);
  EXPECT_EQ(model->GetObject(4ul), nullptr);
  EXPECT_EQ(model->GetNamedObject(3ul), b);
  // The control vertex is found under id 2 by GetObject, yet GetNamedObject answers null because
  // it is not a named object.
  EXPECT_EQ(model->GetNamedObject(2ul), nullptr);
  EXPECT_EQ(model->GetNamedObject(cv->ObjectId()), nullptr);
  EXPECT_EQ(model->GetNamedObject(a->ObjectId()), a);
}

TEST_F(KxModelTest, LookupOfADeletedOrForeignIdFindsNothingWithoutTouchingIt) {
  // A client's id may outlive its object: the lookup answers from the model's index and never reads
  // through the id (the sanitizer build reports any read of the freed object).
  auto* gone = new TestNamed(model);
  ReferenceTarget* stale = gone->ObjectId();
  auto* kept = new TestNamed(model);
  ASSERT_EQ(model->DeleteObject(stale, nullptr), Kx::Success);
  // The undo records could still keep the deleted object alive. Dropping them makes the stale id
  // point at freed memory, which is the case under test.
  theHold.Flush();
  EXPECT_EQ(model->GetObject(stale), nullptr);
  EXPECT_EQ(model->GetNamedObject(stale), nullptr);
  EXPECT_EQ(model->FindObject(stale), nullptr);
  EXPECT_EQ(model->GetObject(kept->ObjectId()), kept);

  // Another model's object is not this model's.
  ReferenceHolder otherHolder;
  // Both models number from 1, so a lookup has to go by the object itself and by the model's own
  // list.
  auto* other = new KxModel();
  otherHolder.Add(other);
  auto* foreign = new TestNamed(other);
  EXPECT_EQ(model->GetObject(foreign->ObjectId()), nullptr);
  EXPECT_EQ(model->GetNamedObject(foreign->ObjectId()), nullptr);
  EXPECT_EQ(other->GetObject(foreign->ObjectId()), foreign);
  EXPECT_EQ(other->GetNamedObject(foreign->ObjectId()), foreign);
  otherHolder.Release(0);
}

TEST_F(KxModelTest, LookupFollowsPersistentIdChangesAndPicksFirstInListOrder) {
  auto* a = new TestNamed(model);
  auto* b = new TestNamed(model);
  // A replacement takes over the replaced object's id; while both carry it, the first in the list wins.
  b->SetPersistentId(a->PersistentId());
  EXPECT_EQ(model->GetObject(1ul), a);
  EXPECT_EQ(model->GetObject(2ul), nullptr);
  // With the first carrier gone, the lookup must move on to the second one instead of answering
  // null.
  a->Kill();
  EXPECT_EQ(model->GetObject(1ul), b);
  b->SetPersistentId(42);
  EXPECT_EQ(model->GetObject(42ul), b);
  EXPECT_EQ(model->GetObject(1ul), nullptr);
}

TEST_F(KxModelTest, IdChangedBehindTheModelsBackIsFoundAfterARebuildAndStillDroppedWhenKilled) {
  auto* object = new TestNamed(model);
  auto* killed = new TestNamed(model);
  // Model pointer cleared: the change is not reported to this model.
  object->SetModel(nullptr);
  killed->SetModel(nullptr);
  object->SetPersistentId(77);
  killed->SetPersistentId(78);
  object->SetModel(model);
  killed->SetModel(model);
  // The object carries 77, but the index has not heard of it until the rebuild reads the ids from
  // the listed objects again.
  EXPECT_EQ(model->GetObject(77ul), nullptr);
  model->RebuildPersistentIdIndex();
  EXPECT_EQ(model->GetObject(77ul), object);
  EXPECT_EQ(model->GetObject(1ul), nullptr);
  // The index has this object under 78 while it now carries 79, and its model pointer is null when
  // it is killed. The model must still empty the entry, so it cannot rely on the object's current
  // id or pointer to find it.
  killed->SetModel(nullptr);
  killed->SetPersistentId(79);
  killed->Kill();
  EXPECT_EQ(model->ObjectListEntry(1), nullptr);
  EXPECT_FALSE(IsAlive(killed));
}

// ObjectListPositionNear takes a guess at where an object is. The guess may save a search but must
// never change the answer, so every id is tried with every hint and compared with
// ObjectListPosition.
TEST_F(KxModelTest, ListPositionNearAHintAnswersAsTheIndexDoes) {
  std::vector<ReferenceTarget*> ids;
  std::vector<TestNamed*> objects;
  for (int i = 0; i < 12; ++i) objects.push_back(new TestNamed(model));
  objects[3]->Kill();  // leaves an empty entry
  // The killed object is left out because its pointer may no longer be used.
  for (int i = 0; i < 12; ++i)
    if (i != 3) ids.push_back(objects[static_cast<size_t>(i)]->ObjectId());
  // Listed elsewhere only: never at the hint or after it.
  auto* foreignModel = new KxModel();
  ReferenceHolder foreignHolder;
  foreignHolder.Add(foreignModel);
  ids.push_back((new TestNamed(foreignModel))->ObjectId());
  auto agrees = [&](const char* what) {
    // Hints run from -2 to two past the list length, so values outside the list on both sides are
    // covered as well as every entry.
    for (ReferenceTarget* id : ids)
      for (int near = -2; near <= model->ObjectListCount() + 2; ++near)
        EXPECT_EQ(model->ObjectListPositionNear(id, near), model->ObjectListPosition(id)) << what << " " << near;
    // Entry 3 is empty, but a null id must not be matched with it; the answer is -1.
    EXPECT_EQ(model->ObjectListPositionNear(nullptr, 0), -1) << what;
  };
  agrees("distinct entries");
  // An object listed twice: a hint at its later entry still finds the first.
  ASSERT_TRUE(model->ReplaceReference(model->ObjectListCount() + 1, ids[5], TRUE));
  // ids has no element for the killed object 3, so its element 5 is object 6, first listed at
  // position 6.
  ASSERT_EQ(model->ObjectListPosition(ids[5]), 6);
  agrees("a repeated entry");
  foreignHolder.Release(0);
}

TEST_F(KxModelTest, NonReferencedObjectWithoutModelStaysUnregistered) {
  // Without a model there is nobody to give it an id, so it keeps 0, and no model reference holds
  // it, so Kill ends it at once.
  auto* cv = new TestCV(nullptr, Kx::KxNonDependentCVType);
  EXPECT_EQ(cv->Model(), nullptr);
  EXPECT_EQ(cv->PersistentId(), 0u);
  cv->Kill();
  EXPECT_FALSE(IsAlive(cv));
}

TEST_F(KxModelTest, LookupFollowsUndoAndRedoOfRegistration) {
  auto* before = new TestNamed(model);
  // Only the second object is registered inside the hold, so undo must take it out and leave the
  // first one with its id.
  theHold.Begin();
  auto* added = new TestNamed(model);
  theHold.Accept(L"add");
  EXPECT_EQ(model->GetObject(2ul), added);
  ASSERT_TRUE(theHold.Restore());
  EXPECT_EQ(model->ObjectListEntry(1), nullptr);
  EXPECT_EQ(model->GetObject(2ul), nullptr);
  EXPECT_EQ(model->GetObject(1ul), before);
  // The undo records keep the undone object alive, so redo can put it back.
  ASSERT_TRUE(IsAlive(added));
  ASSERT_TRUE(theHold.Redo());
  // Redo puts the object back at the same list entry and under the same id, 2, so an id a client
  // kept stays usable.
  EXPECT_EQ(model->ObjectListEntry(1), added);
  EXPECT_EQ(model->GetObject(2ul), added);
}

TEST_F(KxModelTest, RegistrationRecordsTheModelOncePerHold) {
  theHold.Begin();
  new TestNamed(model);
  new TestNamed(model);
  int modelRecords = 0;
  // The records are looked at while the hold is still open. It may also contain records of other
  // types or for other objects, so only those whose object is the model are counted.
  for (int i = 0; i < theHold.OpenRecordCount(); ++i) {
    auto* record = dynamic_cast<const KxDefaultRestore*>(theHold.OpenRecord(i));
    modelRecords += record != nullptr && record->Object() == model;
  }
  // The second registration finds the model already recorded in this hold. The first record holds
  // the state before both, which is all undo needs.
  EXPECT_EQ(modelRecords, 1);
  theHold.Accept();
}

TEST_F(KxModelTest, ListenersHearAddedObjectsWithThePassedType) {
  RecordingListener first;
  RecordingListener second;
  model->EnableNotification(&first);
  // Enabling the same listener twice has no further effect, so the count is 2 and not 3, and each
  // object is announced to it once.
  model->EnableNotification(&first);
  model->EnableNotification(&second);
  EXPECT_EQ(model->ListenerCount(), 2);
  // A curve class may pass its family's code; that code, not Type(), reaches the listeners.
  auto* object = new TestNamed(model, Kx::KxCVCurveType);
  ASSERT_EQ(first.calls.size(), 1u);
  // 1316 is the number of the type passed to the constructor.
  EXPECT_EQ(first.calls[0], "Added 1316");
  EXPECT_EQ(first.ids[0], object->ObjectId());
  EXPECT_EQ(second.calls.size(), 1u);
  model->RemoveNotification(&first);
  // Removing a listener that is no longer registered must be harmless.
  model->RemoveNotification(&first);
  new TestNamed(model);
  EXPECT_EQ(first.calls.size(), 1u);
  EXPECT_EQ(second.calls.size(), 2u);
  // The listeners are locals and the model outlives them, so each is removed before it goes out of
  // scope.
  model->RemoveNotification(&second);
}

TEST_F(KxModelTest, ListenerAskingANewObjectDuringRegistrationGetsNeutralAnswers) {
  RecordingListener listener;
  std::wstring name = L"unset";
  int owners = -1;
  // Runs while the object's constructor is still registering it. GetObject must already find the
  // object then, so it has to be listed and indexed before the listeners are told.
  listener.onAdded = [&](ReferenceTarget* id) {
    KxObject* object = model->GetObject(id);
    name = object->Name();
    owners = object->OwnerCount();
  };
  model->EnableNotification(&listener);
  new TestCV(model, Kx::KxNonDependentCVType);
  // The marker values "unset" and -1 are gone, which proves that the callback ran and that the
  // unfinished object could be asked.
  EXPECT_EQ(name, L"");
  EXPECT_EQ(owners, 0);
  // A named object given a name registers first: the listener sees the name still empty.
  name = L"unset";
  auto* named = new TestNamed(model, L"Given");
  EXPECT_EQ(name, L"");
  EXPECT_EQ(std::wstring(named->Name()), L"Given");
  model->RemoveNotification(&listener);
}

TEST_F(KxModelTest, IsSelectedAsksTheListenersUntilOneSelects) {
  auto* object = new TestNamed(model);
  // With no listener to ask, nothing counts as selected.
  EXPECT_EQ(model->ObjectIsSelectedNotify(object->ObjectId()), 0);
  RecordingListener no;
  RecordingListener yes;
  yes.selectedAnswer = 1;
  model->EnableNotification(&no);
  // A listener that answers no must not end the search as a yes; the next one is asked once it has
  // been added.
  EXPECT_EQ(object->SvIsHighlighted(nullptr, nullptr), false);
  model->EnableNotification(&yes);
  EXPECT_EQ(model->ObjectIsSelectedNotify(object->ObjectId()), 1);
  // Leaves only the listener that answers yes, so the calls below can be checked on it alone.
  model->RemoveNotification(&no);
  EXPECT_EQ(object->SvIsHighlighted(nullptr, nullptr), true);
  EXPECT_EQ(object->HostSelectRequest(0), 1);
  EXPECT_TRUE(object->SvHandleDoubleClick(nullptr, nullptr));
  // The select request and the double click leave one entry each. The earlier questions whether
  // the object is selected are not in the list.
  EXPECT_EQ(yes.calls, (std::vector<std::string>{"Selected", "Selected"}));
  model->RemoveNotification(&yes);
}

TEST_F(KxModelTest, ControlVerticesJoinTheMasterControlAndLeaveWhenDeleted) {
  auto* cv = new TestCV(model, Kx::KxNonDependentCVType);
  auto* other = new TestNamed(model);
  auto* lite = new TestCV(model, Kx::KxNonDependentCVLiteType);
  // A reference to the live set, so the checks after each deletion see its current content without
  // fetching it again.
  const KxObjectIdSet& served = model->MasterControl()->ControlledCVs();
  ASSERT_EQ(served.Count(), 2);
  EXPECT_EQ(served.GetIdByIndex(0), cv->ObjectId());
  EXPECT_EQ(served.GetIdByIndex(1), lite->ObjectId());
  auto* master = dynamic_cast<MasterPointControl*>(model->MasterControl()->MasterController());
  ASSERT_NE(master, nullptr);
  // The set and the master controller's sub-controllers describe the same vertices and must change
  // together: both have two here and one after the deletion.
  EXPECT_EQ(master->SubControllerCount(), 2);
  EXPECT_EQ(model->MasterControl()->ClassID(), HostClassId(0x91919191u, 0x1DEB05CAu));
  EXPECT_EQ(model->MasterControl()->IsKindOf(Kx::KxNamedObjectType), 1);
  // Telling the model about the deletion of something that is not a control vertex leaves the set
  // as it was.
  model->ObjectDeletedNotify(other->ObjectId());
  EXPECT_EQ(served.Count(), 2);
  model->ObjectDeletedNotify(cv->ObjectId());
  ASSERT_EQ(served.Count(), 1);
  EXPECT_EQ(served.GetIdByIndex(0), lite->ObjectId());
  EXPECT_EQ(master->SubControllerCount(), 1);
}

TEST_F(KxModelTest, EveryChangeOfAnObjectReachesTheModelsDependentsAsGeometryChange) {
  auto* object = new TestNamed(model);
  holder.ClearLog();
  // A display-only message from an object to the model becomes a geometry change of the model.
  object->NotifyDependents(InfiniteTimeInterval, 1, HostChangeMessage);
  EXPECT_EQ(ModelSent(HostChangeMessage, 0), 1);
  EXPECT_EQ(ModelSent(HostChangeMessage, 1), 0);
  // Brings the object up to date first, so that the Invalidate after it has something to
  // invalidate and is passed on.
  object->MakeValid();
  object->Invalidate(1);
  EXPECT_EQ(ModelSent(HostChangeMessage, 0), 2);
}

TEST_F(KxModelTest, KilledObjectLeavesANullEntryAndTrimReplacementDoesNotRepointTheModel) {
  auto* a = new TestNamed(model);
  auto* b = new TestNamed(model);
  auto* replacement = new TestNamed(model);
  // Dependents following the trim curve may move to the replacement, but the model must keep both
  // objects: slot 2 still holds b, and the replacement has its own slot.
  b->NotifyTrimReplaced(replacement->ObjectId());
  EXPECT_EQ(model->ReferenceSlotTarget(2), b);
  a->Kill();
  // The entry is emptied in place, so no other object changes its slot and id 2 still leads to b.
  EXPECT_EQ(model->ReferenceSlotTarget(1), nullptr);
  EXPECT_EQ(model->ReferenceSlotCount(), 4);
  EXPECT_EQ(model->GetObject(2ul), b);
}

TEST_F(KxModelTest, DestructorKillsEveryObjectInListOrder) {
  ReferenceHolder client;
  auto* local = new KxModel();
  client.Add(local);
  auto* parent = new TestNamed(local);
  auto* child = new TestNamed(local);
  // The parent comes first in the list and the child depends on it, so killing one may affect the
  // other while the destructor is still walking the list.
  child->AddParent(parent);
  auto* kept = new TestNamed(local);
  client.Add(kept);
  // This was the last reference to the model, so its destructor runs here.
  client.Release(0);
  EXPECT_FALSE(IsAlive(parent));
  EXPECT_FALSE(IsAlive(child));
  // Killed, but a client reference still holds it; it goes with that reference.
  ASSERT_TRUE(IsAlive(kept));
  // The model has let go of the object, leaving the client's reference as the only one.
  EXPECT_EQ(kept->DependentCount(), 1);
  client.Release(1);
  EXPECT_FALSE(IsAlive(kept));
}

TEST_F(KxModelTest, SubAnimationsOfferTopLevelObjectsAndFollowMembershipChanges) {
  // Stays out of the sub-animations because its topLevel is not set, but still takes a slot.
  auto* hidden = new TestNamed(model);
  auto* first = new TestNamed(model);
  auto* second = new TestNamed(model);
  first->topLevel = 1;
  second->topLevel = 1;
  hidden->label = "hidden";
  // The master control and the two top-level objects.
  EXPECT_EQ(model->SubAnimCount(), 3);
  EXPECT_EQ(model->SubAnimAt(0), model->MasterControl());
  EXPECT_EQ(model->SubAnimAt(1), first);
  EXPECT_EQ(model->SubAnimAt(2), second);
  EXPECT_EQ(model->SubAnimAt(3), nullptr);
  EXPECT_EQ(std::wstring(model->SubAnimName(2).data()), std::wstring(second->Name()));
  EXPECT_EQ(std::wstring(model->SubAnimName(3).data()), L" ");
  // These children are numbered by reference slot, hidden objects included: slot 1 belongs to the
  // hidden object and answers null, slot 2 to the first top-level one. That also makes the count 4
  // where SubAnimCount gives 3.
  EXPECT_EQ(model->AnimGraphChildAt(1), nullptr);
  EXPECT_EQ(model->AnimGraphChildAt(2), first);
  EXPECT_EQ(model->AnimGraphChildCount(), 4);
  // Without a new SubAnimCount the set would still name the killed object.
  first->Kill();
  EXPECT_EQ(model->SubAnimAt(1), second);
  EXPECT_EQ(model->SubAnimAt(2), nullptr);
}

TEST_F(KxModelTest, ValidityIsNarrowedOnlyByFreeObjectKinds) {
  auto* curveLike = new TestNamed(model, Kx::KxNamedObjectType, Kx::KxCurveType);
  curveLike->ownValidity = Interval(0, 5);
  // The curve is valid only from 0 to 5, but its kind does not count, so the model stays valid
  // forever.
  EXPECT_EQ(model->ValidityInterval(0), InfiniteTimeInterval);
  auto* parameter = new TestNamed(model, Kx::KxRealType, Kx::KxRealType);
  parameter->ownValidity = Interval(-10, 10);
  auto* point = new TestNamed(model, Kx::KxNonDependentPointType, Kx::KxNonDependentPointType);
  point->ownValidity = Interval(3, 20);
  // The parameter's -10 to 10 and the point's 3 to 20 overlap from 3 to 10. The result is that
  // overlap even though the time asked for, 0, lies outside it.
  EXPECT_EQ(model->ValidityInterval(0), Interval(3, 10));
}

TEST_F(KxModelTest, TypeCodesDecideMasterControlMembershipAndValidityNarrowing) {
  // For one type code, whether the object joins the master control and whether its validity
  // narrows the model's.
  struct Row {
    int type;
    bool controlVertex;
    bool narrows;
  };
  // The codes around each accepted range are listed too: 111 to 113 are control vertices, while
  // 110 and 114 on either side are neither served nor narrowing.
  const Row rows[] = {{5, false, false},    {6, false, true},    {7, false, false},   {8, false, false},
                      {11, false, true},    {12, false, true},   {13, false, false},  {14, false, true},
                      {15, false, false},   {52, false, false},  {110, false, false}, {111, true, true},
                      {112, true, true},    {113, true, true},   {114, false, false}, {200, false, false},
                      {201, false, true},   {202, false, false}, {300, false, false}, {400, false, false},
                      {1300, false, false}, {2300, false, false}};
  for (const Row& row : rows) {
    ReferenceHolder client;
    // A new model for each row, as an object left over from an earlier row would keep its validity
    // narrowed and its vertex set filled.
    auto* local = new KxModel();
    client.Add(local);
    const auto type = static_cast<Kx::Types>(row.type);
    // The code is passed both as the registered type and as the object's kind, so the result does
    // not depend on which of the two the model looks at.
    auto* object = new TestNamed(local, type, type);
    object->ownValidity = Interval(-3, 4);
    EXPECT_EQ(local->MasterControl()->ControlledCVs().Contains(object), row.controlVertex ? 1 : 0)
        << row.type;
    EXPECT_EQ(local->ValidityInterval(0), row.narrows ? Interval(-3, 4) : InfiniteTimeInterval) << row.type;
  }
}

TEST_F(KxModelTest, KindLoopsSelectByKind) {
  auto* other = new TestNamed(model);
  auto* point = new TestNamed(model, Kx::KxNamedObjectType, Kx::KxPointType);
  auto* curve = new TestNamed(model, Kx::KxNamedObjectType, Kx::KxCurveType);
  auto* surface = new TestSurface(model);
  other->label = "other";
  point->label = "point";
  curve->label = "curve";
  surface->label = "surface";

  // The event log is shared, so entries from earlier work are dropped before each loop whose order
  // is checked.
  Events().clear();
  model->RescaleWorldUnits(2.0f);
  // The order goes by kind: surfaces, curves, points, then the rest. The objects were registered
  // the other way round, so walking the list from the front would fail here.
  EXPECT_EQ(Events(),
            (std::vector<std::string>{"surface rescale", "curve rescale", "point rescale", "other rescale"}));

  KxObjectIdSet curves;
  EXPECT_EQ(model->AppendIdSetByKindOf(Kx::KxCurveType, curves), Kx::Success);
  ASSERT_EQ(curves.Count(), 1);
  EXPECT_EQ(curves.GetIdByIndex(0), curve->ObjectId());
  KxObjectIdSet everything;
  model->AppendIdSetByKindOf(Kx::KxObjectType, everything);
  // The surface's texture channel set, its channel 0 and the channel's five parameters are objects too.
  EXPECT_EQ(everything.Count(), 4 + 7);

  // Display invalidation of curves touches curves only.
  for (KxNamedObject* o : std::vector<KxNamedObject*>{other, point, curve})
    static_cast<TestNamed*>(o)->MakeValid();
  // Brings the surface up to date, so the later check that its validity is not empty means it was
  // left alone.
  surface->GetBoundingBox(0);
  holder.ClearLog();
  EXPECT_EQ(model->InvalidateDisplayByKindOf(Kx::KxCurveType), Kx::Success);
  // One display message in all, for the single curve. The point and the surface add none.
  EXPECT_EQ(ModelSent(HostChangeMessage, 1), 1);
  EXPECT_EQ(model->InvalidateByKindOf(Kx::KxPointType), Kx::Success);
  // Invalidating by kind empties the point's validity only; the curve and the surface keep theirs.
  EXPECT_TRUE(point->ValidityInterval().Empty());
  EXPECT_FALSE(curve->ValidityInterval().Empty());
  EXPECT_FALSE(surface->ValidityInterval().Empty());

  Events().clear();
  model->EvaluateControllers(7);
  // Controllers are evaluated in list order, unlike the rescaling by kind above.
  EXPECT_EQ(Events(), (std::vector<std::string>{"other evaluate 7", "point evaluate 7", "curve evaluate 7"}));

  EXPECT_EQ(model->GetMesh(curve->ObjectId(), 0), nullptr);
  EXPECT_EQ(model->GetMesh(surface->ObjectId(), 0), nullptr);
  KxObjectIdSet editable;
  editable.Add(curve->ObjectId());
  // The set is edited in place: the curve is taken out of it, leaving it empty.
  EXPECT_EQ(model->EditableCVSet(editable), 1);
  EXPECT_EQ(editable.Count(), 0);
}

}  // namespace
