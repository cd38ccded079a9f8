// The referenceable base: Kill with and without an open hold, deferred deletion through the busy count,
// never-held objects, replacement by TakeOverFrom, the dispatch of the library's messages, reference
// replacement and remapping, the animation tree and the graph view.
#include <gtest/gtest.h>

#include "CoreTestObjects.h"
#include "core/KxHoldInMemoryRestore.h"
#include "core/KxIdToIdMap.h"
#include "host/Control.h"
#include "host/GraphRecorder.h"
#include "host/Hold.h"

using namespace coretest;

namespace {

// An object constructed with the model takes one of the model's reference slots in order of
// creation: the first one made in a test sits in slot 1, the second in slot 2. One constructed
// with nullptr starts outside the model, so the test itself must reference or kill it.
class KxReferenceableTest : public ModelFixture {};

// A parent that, when freed, notes whether its child was still alive: the child must not be freed
// before its Kill has let go of the parent.
class WatchingParent : public TestNamed {
 public:
  // The child is passed through a pointer to a pointer because the parent has to exist before the
  // child that will reference it.
  WatchingParent(KxModel* model, const TestNamed** child) : TestNamed(model), m_child(child) {}
  // The null test covers a parent that is freed before the test has filled in its child.
  ~WatchingParent() override { childAliveAtParentDeath = *m_child != nullptr && IsAlive(*m_child); }
  // Static, because the test reads the result after the parent that wrote it is gone.
  static bool childAliveAtParentDeath;

 private:
  const TestNamed** m_child;
};
bool WatchingParent::childAliveAtParentDeath = false;

// The object sits in the middle of a chain, so Kill has to cut links both ways: the slots that
// point at it become null, and its own reference to the parent is released. The parent's count
// therefore falls from 2 to 1.
TEST_F(KxReferenceableTest, KillWithoutHoldDropsDependentsAndParentsAndFreesTheObject) {
  auto* parent = new TestNamed(model);
  auto* object = new TestNamed(model);
  auto* dependent = new TestNamed(model);
  object->AddParent(parent);
  dependent->AddParent(object);
  ASSERT_EQ(object->DependentCount(), 2);  // the model and the dependent
  object->Kill();
  EXPECT_FALSE(IsAlive(object));
  EXPECT_EQ(dependent->ReferenceSlotTarget(0), nullptr);
  // Slot 2, since the object was the second one made with the model.
  EXPECT_EQ(model->ReferenceSlotTarget(2), nullptr);
  ASSERT_TRUE(IsAlive(parent));
  EXPECT_EQ(parent->DependentCount(), 1);  // only the model is left
}

// Kill clears the model's slot but cannot take away a client's reference. The object is freed only
// when that last reference is released.
TEST_F(KxReferenceableTest, KilledObjectLivesOnWhileAClientReferencesIt) {
  auto* object = new TestNamed(model);
  ReferenceHolder client;
  client.Add(object);
  object->Kill();
  ASSERT_TRUE(IsAlive(object));
  EXPECT_EQ(model->ReferenceSlotTarget(1), nullptr);
  client.Release(0);
  EXPECT_FALSE(IsAlive(object));
}

TEST_F(KxReferenceableTest, DestroySelfDuringKillWaitsUntilKillHasFinished) {
  const TestNamed* child = nullptr;
  auto* parent = new WatchingParent(model, &child);
  auto* object = new TestNamed(model);
  // Set before Kill runs, since the parent's destructor looks through this pointer.
  child = object;
  object->AddParent(parent);
  // Only the object keeps the parent: the model lets go of it first.
  model->DropReferencesTo(parent);
  ASSERT_TRUE(IsAlive(parent));
  // The flag is static and keeps its value between runs, so it is reset here; otherwise an earlier
  // true could hide a failure.
  WatchingParent::childAliveAtParentDeath = false;
  // The model's reference is the object's last: DestroySelf comes during the killed-message, but the
  // object still has to release its parent afterwards.
  object->Kill();
  // The object's reference was the parent's last, so the parent dies inside the object's Kill,
  // before the object itself is freed.
  EXPECT_FALSE(IsAlive(parent));
  EXPECT_TRUE(WatchingParent::childAliveAtParentDeath);
  EXPECT_FALSE(IsAlive(object));
}

// The life of a killed object under undo: the open hold takes a record that keeps it, undo and
// redo switch the model's slot between the object and null, and flushing the hold drops the last
// thing that keeps it alive.
TEST_F(KxReferenceableTest, KillWithOpenHoldKeepsTheObjectUntilTheHoldLetsGo) {
  auto* object = new TestNamed(model);
  theHold.Begin();
  object->Kill();
  ASSERT_TRUE(IsAlive(object));
  int keepers = 0;
  for (int i = 0; i < theHold.OpenRecordCount(); ++i) {
    // Other kinds of record may be open as well, so only in-memory keepers that name this object
    // are counted.
    auto* record = dynamic_cast<const KxHoldInMemoryRestore*>(theHold.OpenRecord(i));
    keepers += record != nullptr && record->Object() == object;
  }
  EXPECT_EQ(keepers, 1);
  EXPECT_EQ(model->ReferenceSlotTarget(1), nullptr);
  theHold.Accept(L"kill");
  // Accepting only closes the hold. Its records still keep the object, because an undo must be
  // able to bring it back.
  ASSERT_TRUE(IsAlive(object));
  // Undo puts the model's reference back.
  ASSERT_TRUE(theHold.Restore());
  EXPECT_EQ(model->ReferenceSlotTarget(1), object);
  EXPECT_EQ(model->GetObject(1ul), object);
  ASSERT_TRUE(theHold.Redo());
  EXPECT_EQ(model->ReferenceSlotTarget(1), nullptr);
  // After the redo the model's slot is empty again, so only the hold still keeps the object, and
  // Flush frees it.
  theHold.Flush();
  EXPECT_FALSE(IsAlive(object));
}

// The busy count nests: two AddBusy calls need two ReleaseBusy calls. The count goes from 2 to 1
// with the object still alive, then to 0, where the pending deletion is carried out.
TEST_F(KxReferenceableTest, BusyCountDefersDeletion) {
  auto* object = new TestNamed(model);
  object->AddBusy();
  object->AddBusy();
  model->DropReferencesTo(object);  // the last reference goes: DestroySelf only marks it
  ASSERT_TRUE(IsAlive(object));
  EXPECT_EQ(object->BitFlags().GetBit(KxBitFlags::kDeletePending), 1);
  object->ReleaseBusy();
  ASSERT_TRUE(IsAlive(object));
  object->ReleaseBusy();
  EXPECT_FALSE(IsAlive(object));
}

// A pending deletion is not final. If a new reference arrives while the object is busy, the last
// ReleaseBusy must keep the object and leave the pending bit clear, or the client would be left
// with a dangling pointer.
TEST_F(KxReferenceableTest, BusyObjectReferencedAgainBeforeReleaseIsKept) {
  auto* object = new TestNamed(model);
  object->AddBusy();
  model->DropReferencesTo(object);
  ASSERT_EQ(object->BitFlags().GetBit(KxBitFlags::kDeletePending), 1);
  ReferenceHolder client;
  client.Add(object);
  object->ReleaseBusy();
  ASSERT_TRUE(IsAlive(object));
  EXPECT_EQ(object->BitFlags().GetBit(KxBitFlags::kDeletePending), 0);
  // With no busy holder left, losing the last reference frees the object at once.
  client.Release(0);
  EXPECT_FALSE(IsAlive(object));
}

// A never-held object leaves no trace in the undo system, so no record can keep it alive and Kill
// has to free it, directly or through the busy count.
TEST_F(KxReferenceableTest, NeverHeldObjectsAreFreedByKillWithoutRecords) {
  auto* parent = new TestNamed(model);
  auto* copy = new TestNamed(nullptr);
  copy->SetNeverHold();
  copy->AddParent(parent);
  theHold.Begin();
  // The hold is open here, so a count of 0 comes from the never-hold mark and not from a closed
  // hold.
  copy->HoldForUndo(0, 0);
  EXPECT_EQ(theHold.OpenRecordCount(), 0);
  theHold.Accept();

  // Busy: it lets go of its parents now and is freed when the last busy holder releases it.
  copy->AddBusy();
  copy->Kill();
  ASSERT_TRUE(IsAlive(copy));
  EXPECT_EQ(copy->ReferenceSlotTarget(0), nullptr);
  // The copy has already released the parent although it still exists, which leaves only the
  // model's reference.
  EXPECT_EQ(parent->DependentCount(), 1);
  copy->ReleaseBusy();
  EXPECT_FALSE(IsAlive(copy));

  // Without a busy holder the object is gone by the time Kill returns, so the pointer may only be
  // passed to IsAlive afterwards.
  auto* idle = new TestNamed(nullptr);
  idle->SetNeverHold();
  idle->Kill();
  EXPECT_FALSE(IsAlive(idle));
}

// The successor takes over the slots of the model and of the dependent. The first argument travels
// with the message, so the 3 passed here shows up in the dependent's log.
TEST_F(KxReferenceableTest, TakeOverFromMovesReferencesAndFreesTheOldObject) {
  auto* old = new TestNamed(model);
  auto* dependent = new TestNamed(model);
  dependent->AddParent(old);
  auto* successor = new TestNamed(nullptr);
  ReferenceHolder client;
  // Gives the successor a reference of its own before the takeover, since it was made outside the
  // model.
  client.Add(successor);
  EXPECT_EQ(successor->TakeOverFrom(3, old), 1);
  EXPECT_EQ(dependent->handled, (std::vector<std::string>{"ObjectReplaced 3"}));
  EXPECT_EQ(dependent->ReferenceSlotTarget(0), successor);
  EXPECT_EQ(model->ReferenceSlotTarget(1), successor);
  // Nothing references the old object any more, so it does not leak.
  EXPECT_FALSE(IsAlive(old));
  client.Release(0);
}

// The takeover removes the old object's last reference, but its busy count of 1 postpones the
// deletion until ReleaseBusy.
TEST_F(KxReferenceableTest, ReplacedObjectHeldBusyIsFreedWhenReleased) {
  auto* old = new TestNamed(model);
  auto* successor = new TestNamed(nullptr);
  ReferenceHolder client;
  client.Add(successor);
  old->AddBusy();
  successor->TakeOverFrom(0, old);
  ASSERT_TRUE(IsAlive(old));
  old->ReleaseBusy();
  EXPECT_FALSE(IsAlive(old));
  // Releasing more often than holding leaves the count at 0.
  successor->ReleaseBusy();
  EXPECT_EQ(successor->BusyCount(), 0);
  client.Release(0);
}

TEST_F(KxReferenceableTest, HoldKeepsTheObjectForTheHoldUnlessNeverHeld) {
  auto* object = new TestNamed(model);
  auto* copy = new TestNamed(nullptr);
  copy->SetNeverHold();
  // No hold is open yet, so this call must leave nothing behind. The single record counted below
  // comes from the second call on the same object.
  object->Hold();
  theHold.Begin();
  object->Hold();
  copy->Hold();
  ASSERT_EQ(theHold.OpenRecordCount(), 1);
  auto* record = dynamic_cast<const KxHoldInMemoryRestore*>(theHold.OpenRecord(0));
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->Object(), object);
  // The hold hands out const records while RecordSize is called on a non-const one, hence the
  // cast.
  EXPECT_EQ(const_cast<KxHoldInMemoryRestore*>(record)->RecordSize(), 12);
  theHold.Accept();
  // Nothing references the copy and no record keeps it, so the test has to free it by hand.
  copy->Kill();
}

TEST_F(KxReferenceableTest, UndoOfAnEditInvalidatesTheObjectAndAnnouncesTheModelsUndo) {
  auto* object = new TestNamed(model);
  auto* dependent = new TestNamed(model);
  dependent->AddParent(object);
  theHold.Begin();
  object->SetVisible(0);
  theHold.Accept(L"hide");
  // Both objects are made valid after the edit is accepted, so the empty intervals seen after
  // Restore can only come from the undo and not from SetVisible.
  object->MakeValid();
  dependent->MakeValid();
  // Cleared so that the count of 1 below covers the undo alone.
  holder.ClearLog();
  ASSERT_TRUE(theHold.Restore());
  EXPECT_TRUE(object->ValidityInterval().Empty());
  EXPECT_TRUE(dependent->ValidityInterval().Empty());
  EXPECT_EQ(ModelSent(HostChangeMessage, 2), 1);
  // Undo after the object was freed does nothing and does not fail.
  ASSERT_TRUE(theHold.Redo());
  object->Kill();
  theHold.Flush();
  EXPECT_FALSE(IsAlive(object));
}

// Three objects in a chain show that the messages stop after one step: the dependent logs each of
// them, while the grandchild's log stays empty. The dependent's log is compared as a whole, so an
// extra, lost or reordered message fails too.
TEST_F(KxReferenceableTest, LibraryMessagesReachTheirHandlersInDirectDependentsOnly) {
  auto* sender = new TestNamed(model);
  auto* dependent = new TestNamed(model);
  auto* grandchild = new TestNamed(model);
  dependent->AddParent(sender);
  grandchild->AddParent(dependent);
  KxObjectIdSet set;
  int token = 0;

  sender->NotifyBeingDeleted(4, sender);
  sender->NotifyUnTrimReplaced(grandchild);
  sender->NotifyRelayPoint(&token);
  // Payloads are compared by address: the handler must receive the caller's own object, because
  // collecting messages fill the caller's set.
  EXPECT_EQ(dependent->lastPayload, &token);
  sender->NotifyCollectConnectedCurves(set);
  EXPECT_EQ(dependent->lastPayload, &set);
  sender->NotifyCollectConnectedSurfaces(set);
  sender->NotifyCollectTextureUsers(set);
  sender->NotifySurfaceDisplayChanged();
  sender->NotifyDependents(InfiniteTimeInterval, 0, KxMsgUnTrimRequest);
  EXPECT_EQ(dependent->handled,
            (std::vector<std::string>{"BeingDeleted 4 object", "UnTrimReplaced sender", "RelayPoint",
                                      "CollectCurves", "CollectSurfaces", "CollectTextures",
                                      "SurfaceDisplayChanged", "UnTrimRequested"}));
  EXPECT_TRUE(grandchild->handled.empty());
}

// The last two cases lie one below and one above the library's own message codes, and both must be
// passed on with the continue result. This pins both ends of the range, so a new message code
// outside it needs these cases changed.
TEST_F(KxReferenceableTest, MessageResultsFollowTheKindOfMessage) {
  auto* object = new TestNamed(model);
  struct Case {
    MessageCode message;
    ChangePart part;
    RefResult result;
  };
  const Case cases[] = {
      {HostChangeMessage, 0, HostResultStop},
      {HostChangeMessage, 1, HostResultStop},
      {HostMarkDependentsMessage, 0, HostResultStop},
      {KxMsgUnTrimRequest, 0, HostResultStop},
      {KxMsgSurfaceDisplayChanged, 0, HostResultStop},
      {HostTargetDeletedMessage, 0, HostResultContinue},
      {HostSubAnimLayoutMessage, HostAllParts, HostResultContinue},
      {KxMsgBeingDeleted - 1, 0, HostResultContinue},
      {KxMsgSurfaceDisplayChanged + 1, 0, HostResultContinue},
  };
  for (const Case& c : cases) {
    // The cases are const, so the handler is given a copy of the part.
    ChangePart part = c.part;
    EXPECT_EQ(object->HandleReferenceMessage(InfiniteTimeInterval, nullptr, part, c.message), c.result)
        << std::hex << c.message;
  }
  // Part 1 of a change message is a display change; any other part invalidates.
  EXPECT_EQ(object->handled.front(), "DisplayChanged");
}

// Slots 0 and 2 hold the trimmed object and slot 1 already holds the replacement. Both matching
// slots must be moved, not just the first, which gives 3 links to the replacement and 2 layout
// messages, one for each slot that changed.
TEST_F(KxReferenceableTest, TrimReplacementRepointsTheDependentsSlotsWithLayoutAnnouncement) {
  auto* trimmed = new TestNamed(model);
  auto* replacement = new TestNamed(model);
  auto* dependent = new TestNamed(model);
  dependent->AddParent(trimmed);
  dependent->AddParent(replacement);
  dependent->AddParent(trimmed);
  ReferenceHolder watcher;
  // The watcher receives the dependent's messages only because it references it.
  watcher.Add(dependent);
  trimmed->NotifyTrimReplaced(replacement);
  EXPECT_EQ(dependent->ReferenceSlotTarget(0), replacement);
  EXPECT_EQ(dependent->ReferenceSlotTarget(2), replacement);
  EXPECT_EQ(replacement->DependentLinkCount(dependent), 3);
  EXPECT_EQ(watcher.CountOf(HostSubAnimLayoutMessage), 2);
  watcher.Release(0);
}

TEST_F(KxReferenceableTest, InvalidateForEditChoosesByKind) {
  auto* object = new TestNamed(model);
  auto* dependent = new TestNamed(model);
  dependent->AddParent(object);
  object->MakeValid();
  dependent->MakeValid();
  // The edit kind that must not invalidate goes first. After the geometry edit both intervals are
  // empty, and a wrong invalidation could no longer be seen.
  object->InvalidateForEdit(static_cast<Kx::EditTypes>(2));
  EXPECT_FALSE(object->ValidityInterval().Empty());
  EXPECT_FALSE(dependent->ValidityInterval().Empty());
  object->InvalidateForEdit(Kx::EditGeometry);
  EXPECT_TRUE(object->ValidityInterval().Empty());
  EXPECT_TRUE(dependent->ValidityInterval().Empty());
}

// Remapping is checked on a raw copy without notification and then on an object with real
// references and notification. In both, mapped targets are replaced and unmapped ones stay, but
// controllers are treated differently: emptied in the raw copy, cloned in the real one.
TEST_F(KxReferenceableTest, RemapReferencesRepointsObjectsAndTreatsControllersByKind) {
  auto* source = new TestNamed(model);
  auto* mappedTo = new TestNamed(model);
  auto* unmapped = new TestNamed(model);
  Control* own = NewDefaultFloatController();
  Control* shared = NewDefaultFloatController();

  // A raw duplicate: slots stored without references, as a copy constructor leaves them.
  auto* raw = new TestNamed(nullptr);
  // The order matters for the Release calls below: index 0 is raw, 1 is the shared controller and
  // 2 is the unshared one.
  ReferenceHolder client;
  client.Add(raw);
  client.Add(shared);
  client.Add(own);  // outlives its clone's replacement below, so the addresses compared are both live
  raw->AssignReferenceSlot(0, source);
  raw->AssignReferenceSlot(1, unmapped);
  raw->AssignReferenceSlot(2, own);
  raw->AssignReferenceSlot(3, shared);
  // Slots 2 and 3 are treated as controllers, and slot 3 is also marked shared, so the two
  // controllers take different paths.
  raw->controllerSlots = {2, 3};
  raw->sharedSlots = {3};
  KxIdToIdMap map;
  map.AddMapping(source, mappedTo);
  holder.ClearLog();
  EXPECT_EQ(raw->RemapReferences(map, 0), 1);
  EXPECT_TRUE(raw->TestHostFlag(0x40000));
  EXPECT_EQ(raw->ReferenceSlotTarget(0), mappedTo);
  EXPECT_EQ(raw->ReferenceSlotTarget(1), unmapped);
  EXPECT_EQ(raw->ReferenceSlotTarget(2), nullptr);  // unshared controller emptied silently
  EXPECT_EQ(raw->ReferenceSlotTarget(3), shared);
  // The raw slot is repointed without making a reference, just as it was stored.
  EXPECT_EQ(raw->LinkCountTo(mappedTo), 0);
  // The shared controller gets a real reference, so the slot cannot outlive it.
  EXPECT_EQ(raw->LinkCountTo(shared), 1);
  // Drops the client's reference to the shared controller, so the slot now relies on the one that
  // remapping made.
  client.Release(1);
  EXPECT_EQ(raw->ReferenceSlotTarget(3), shared);

  // Real references with notify: the object slot is replaced and the controller cloned.
  auto* real = new TestNamed(model);
  real->AddParent(source);
  real->AddParent(own);
  real->controllerSlots = {1};
  ReferenceHolder watcher;
  watcher.Add(real);
  EXPECT_EQ(real->RemapReferences(map, 1), 1);
  EXPECT_EQ(real->ReferenceSlotTarget(0), mappedTo);
  EXPECT_EQ(real->LinkCountTo(mappedTo), 1);
  // With real references the link itself moves: the source loses it and the mapped object gains
  // it.
  EXPECT_EQ(real->LinkCountTo(source), 0);
  ASSERT_NE(real->ReferenceSlotTarget(1), nullptr);
  EXPECT_NE(real->ReferenceSlotTarget(1), own);
  // One message for the replaced object slot and one for the cloned controller.
  EXPECT_EQ(watcher.CountOf(HostSubAnimLayoutMessage), 2);
  watcher.Release(0);
  client.Release(0);
}

// Each slot is one entry of the animation tree, an empty one included, so three slots give a count
// of 3. An object parent is shown under its own name, whereas a controller or an empty slot is
// shown as Unknown.
TEST_F(KxReferenceableTest, AnimationTreeAndGraphViewShowTheSlots) {
  auto* object = new TestNamed(model);
  auto* parent = new TestNamed(model);
  auto* hiddenParent = new TestNamed(model);
  Control* controller = NewDefaultFloatController();
  object->AddParent(parent);
  object->AddParent(controller);
  object->controllerSlots = {1};
  object->AssignReferenceSlot(2, nullptr);
  EXPECT_EQ(object->SubAnimCount(), 3);
  EXPECT_EQ(object->SubAnimAt(0), parent);
  EXPECT_EQ(object->SubAnimAt(1), controller);
  EXPECT_EQ(object->SubAnimAt(2), nullptr);
  EXPECT_EQ(std::wstring(object->SubAnimName(0).data()), std::wstring(parent->Name()));
  EXPECT_EQ(std::wstring(object->SubAnimName(1).data()), L"Unknown");
  EXPECT_EQ(std::wstring(object->SubAnimName(2).data()), L"Unknown");

  // Installing a controller works for controller slots only.
  Control* replacement = NewDefaultFloatController();
  ReferenceHolder keep;
  // Keeps the replacement alive through the refused install, after which nothing else would
  // reference it.
  keep.Add(replacement);
  // Slot 0 is not listed as a controller slot, so the install is refused and the parent stays in
  // place.
  EXPECT_EQ(object->InstallSubAnimController(replacement, 0), FALSE);
  EXPECT_EQ(object->ReferenceSlotTarget(0), parent);
  EXPECT_EQ(object->InstallSubAnimController(replacement, 1), TRUE);
  EXPECT_EQ(object->ReferenceSlotTarget(1), replacement);

  object->AddParent(hiddenParent);
  RecordingGraphManager manager;
  const SvGraphNodeReference result = object->SvTraverseAnimGraph(&manager, model, 7, 0);
  EXPECT_EQ(result.stat, GraphStatusProceed);
  // Back at 0, so each level that the traversal opened was closed again.
  EXPECT_EQ(manager.Level(), 0);
  int links = 0;
  for (const auto& call : manager.Calls()) {
    if (call.kind == RecordingGraphManager::LinkCall) {
      ++links;
      EXPECT_EQ(call.parent, manager.NodeOf(object));
      EXPECT_EQ(call.linkKind, 1);
    }
  }
  EXPECT_EQ(links, 2);  // the two object parents, not the controller
  EXPECT_NE(manager.NodeOf(hiddenParent), nullptr);
  // Controllers are left out of the graph view altogether: they get neither a link nor a node.
  EXPECT_EQ(manager.NodeOf(replacement), nullptr);
  keep.Release(0);
}

// The search follows references from dependent to parent: leaf reaches root through middle. It
// does not run backwards, so root does not refer to leaf although leaf depends on it.
TEST_F(KxReferenceableTest, RefersToFollowsObjectReferencesAtAnyDepth) {
  auto* root = new TestNamed(model);
  auto* middle = new TestNamed(model);
  auto* leaf = new TestNamed(model);
  auto* stranger = new TestNamed(model);
  middle->AddParent(root);
  leaf->AddParent(middle);
  EXPECT_EQ(leaf->RefersTo(root), 1);
  EXPECT_EQ(leaf->RefersTo(middle), 1);
  EXPECT_EQ(leaf->RefersTo(stranger), 0);
  EXPECT_EQ(root->RefersTo(leaf), 0);
}

}  // namespace
