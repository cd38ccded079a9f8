// KxReferenceable: deferred deletion, Kill, message dispatch, reference replacement and remapping, the
// library's message senders, undo-hold entry points, animation tree and graph view.
#include "core/KxReferenceable.h"

#include <unordered_set>
#include <vector>

#include "core/KxDefaultRestore.h"
#include "core/KxGetString.h"
#include "core/KxHoldInMemoryRestore.h"
#include "core/KxIdToIdMap.h"
#include "core/KxObject.h"
#include "host/Hold.h"

namespace {

constexpr int kUnknownString = 38;

// GetString gives null before the library is attached; the fallback keeps the WStr from being
// built from a null pointer.
WStr StringOf(int id, const wchar_t* fallback) {
  const wchar_t* text = GetString(id);
  return WStr(text != nullptr ? text : fallback);
}

// Reads an address back out of a ChangePart. Nothing checks the type, so T must match what the
// sender of that message code passed to PartOf.
template <class T>
T* PayloadOf(ChangePart part) {
  return reinterpret_cast<T*>(part);
}

// Only the address travels, without ownership. Several senders build their payload on the stack,
// so it is gone once NotifyDependents returns and a handler must not keep the pointer.
template <class T>
ChangePart PartOf(T* payload) {
  return reinterpret_cast<ChangePart>(payload);
}

}  // namespace

KxReferenceable::KxReferenceable() = default;

KxReferenceable::KxReferenceable(KxModel*) {}

KxReferenceable::~KxReferenceable() = default;

// --- Deletion ---------------------------------------------------------------------------------------

bool KxReferenceable::DeleteIfUnused() {
  // ReleaseBusy calls again after each decrement, so the release that reaches 0 makes the decision
  // put off here.
  if (m_busy != 0) return false;
  const bool neverHeld = m_flags.GetBit(KxBitFlags::kNeverHeld) != 0;
  // This test comes before the dependent count, so a never-held object with a pending deletion
  // goes even while something still references it.
  if (neverHeld && m_flags.GetBit(KxBitFlags::kDeletePending) != 0) {
    // A never-held object goes when killed, as its Kill would have done had it not been busy.
    delete this;
    return true;
  }
  if (DependentCount() != 0) {
    // Referenced again since the host asked (an undo put it back): it is not garbage any more.
    m_flags.SetBit(KxBitFlags::kDeletePending, FALSE);
    // m_killed is left as it is, so a killed object that is referenced again can still be freed by
    // a later call once those references are gone.
    return false;
  }
  // A live object that merely lost its last busy holder stays. AddBusy then ReleaseBusy on a new,
  // unreferenced object arrives here with the pending bit 0 and m_killed false, and returns false.
  if (m_flags.GetBit(KxBitFlags::kDeletePending) == 0 && !m_killed) return false;
  delete this;
  return true;
}

// The pending bit is set before the busy test, so that the last ReleaseBusy finds it and frees the
// object then. An object that may be held and has gained a dependent by that time is kept.
void KxReferenceable::DestroySelf() {
  m_flags.SetBit(KxBitFlags::kDeletePending, TRUE);
  if (m_busy == 0) delete this;
}

void KxReferenceable::AddBusy() { ++m_busy; }

void KxReferenceable::ReleaseBusy() {
  // Never below 0: a count left negative would keep a pending deletion from ever running.
  if (m_busy <= 0) return;
  // From a count of 2 the first release leaves 1 and frees nothing; the second leaves 0 and may
  // delete this object. A caller must not use the pointer after its own release.
  --m_busy;
  DeleteIfUnused();
}

void KxReferenceable::SetNeverHold() { m_flags.SetBit(KxBitFlags::kNeverHeld, TRUE); }

void KxReferenceable::Kill() {
  // A never-held object skips both the undo record and the KxMsgObjectKilled message of the path
  // below.
  if (m_flags.GetBit(KxBitFlags::kNeverHeld) != 0) {
    if (m_busy == 0) {
      delete this;
      return;
    }
    // Busy: let go of the parents now and free the object when the last busy holder releases it.
    DeleteObjectReferences();
    m_flags.SetBit(KxBitFlags::kDeletePending, TRUE);
    return;
  }
  // The record goes into the hold before any reference is dropped, because it is what keeps the
  // object alive for undo once the dependents have let go.
  PutHoldInMemoryRecord();
  m_killed = true;
  // Keeps this object alive while its dependents let go. The last dropped reference can lead to
  // DestroySelf, which then only marks the deletion as pending; without the count, the object
  // could be deleted inside NotifyDependents and the next lines would use freed memory.
  ++m_busy;
  // The cast fixes the address as that of the ReferenceTarget base, which is the type
  // DispatchLibraryMessage reads back for this code.
  NotifyDependents(InfiniteTimeInterval, PartOf(static_cast<ReferenceTarget*>(this)), KxMsgObjectKilled);
  DeleteObjectReferences();
  --m_busy;
  // Freed when the host asked meanwhile, or when nothing references it any more (a replaced object
  // whose references were all transferred is never asked). A busy holder frees it on release.
  DeleteIfUnused();
}

// --- Reference operations ---------------------------------------------------------------------------

void KxReferenceable::NotifyLayout() {
  NotifyDependents(InfiniteTimeInterval, HostAllParts, HostSubAnimLayoutMessage);
}

// The slot changes before the announcement, so a dependent that rereads the tree on the message
// sees the new target. The host's own result is not passed on.
int KxReferenceable::ReplaceReferenceAndNotify(int i, ReferenceTarget* target) {
  ReplaceReference(i, target, TRUE);
  NotifyLayout();
  return 1;
}

int KxReferenceable::DeleteReferenceAndNotify(int i) {
  DeleteReference(i);
  NotifyLayout();
  return 1;
}

int KxReferenceable::RefersTo(ReferenceTarget* target) {
  // Each object is looked at once, however many paths reach it (trims of trims, blends of blends reach
  // most objects twice per level), and without recursion, so the cost follows the objects reachable.
  std::vector<KxReferenceable*> pending{this};
  std::unordered_set<const ReferenceTarget*> seen;
  seen.reserve(64);
  seen.insert(this);
  while (!pending.empty()) {
    KxReferenceable* object = pending.back();
    // The last entry is taken first, so the search goes depth first. If A refers to B and C, and
    // both refer to D, D is expanded once: its second insertion into seen fails.
    pending.pop_back();
    for (int i = 0; i < object->ReferenceSlotCount(); ++i) {
      ReferenceTarget* r = object->ReferenceSlotTarget(i);
      if (r == nullptr || object->IsControllerRef(i)) continue;
      // Compared before the seen test, because seen already contains this object: asking whether
      // it refers to itself answers 1 when a cycle leads back to it. A null target gives 0, since
      // empty slots were skipped.
      if (r == target) return 1;
      if (!seen.insert(r).second) continue;
      // A target of another class can match above but ends its path here, as its slots cannot be
      // listed through this interface.
      if (auto* child = dynamic_cast<KxReferenceable*>(r)) pending.push_back(child);
    }
  }
  return 0;
}

void KxReferenceable::InvalidateForEdit(Kx::EditTypes kind) {
  if (kind == Kx::EditGeometry) {
    Invalidate(1);
  } else if (kind == Kx::EditDisplay) {
    InvalidateDisplay();
  }
}

void KxReferenceable::DropReferencesTo(ReferenceTarget* object) {
  if (object == nullptr) return;
  bool dropped = false;
  // The loop goes on after a match because one object can fill several slots. With object in slots
  // 0 and 2, the snapshot is taken once, while both are still set, and then each is deleted.
  for (int i = 0; i < ReferenceSlotCount(); ++i) {
    if (IsControllerRef(i) || ReferenceSlotTarget(i) != object) continue;
    // The snapshot's undo invalidates this object once the reference is back: the host's own undo of
    // the slot tells nobody.
    if (!dropped) HoldForUndo(0, 0);
    DeleteReference(i);
    dropped = true;
  }
  // A parent gone is a change of input: what was built from it, and cached over its validity, is not
  // what this object shows any more.
  if (dropped) Invalidate(1);
}

// Unlike DropReferencesTo, this takes no snapshot and does not invalidate, which suits an object
// that is leaving the graph, as in Kill.
void KxReferenceable::DeleteObjectReferences() {
  for (int i = 0; i < ReferenceSlotCount(); ++i) {
    if (!IsControllerRef(i) && ReferenceSlotTarget(i) != nullptr) DeleteReference(i);
  }
}

int KxReferenceable::TakeOverFrom(int t, KxReferenceable* old) {
  // Replacing an object by itself must stop here, or the Kill below would take out the object that
  // has to remain.
  if (old == nullptr || old == this) return 1;
  KxObjectReplacedPayload payload{t, old, this};
  // Announced before the transfer, while the dependents still belong to old; afterwards the
  // message would no longer reach them.
  old->NotifyDependents(InfiniteTimeInterval, PartOf(&payload), KxMsgObjectReplaced);
  // Must come before Kill: a dependent still on old would answer KxMsgObjectKilled by dropping its
  // reference instead of moving to this object.
  TransferReferences(old, FALSE);
  old->Kill();
  return 1;
}

int KxReferenceable::RemapReferences(KxIdToIdMap& map, BOOL notify) {
  SetHostFlag(kKxRemappedHostFlag);
  for (int i = 0; i < ReferenceSlotCount(); ++i) {
    ReferenceTarget* r = ReferenceSlotTarget(i);
    if (r == nullptr) continue;
    if (!IsControllerRef(i)) {
      ReferenceTarget* mapped = nullptr;
      // A target the map cannot translate stays in its slot, so the copy goes on referring to the
      // original object.
      if (map.Map(r, mapped) != Kx::Success || mapped == nullptr) mapped = r;
      if (notify) {
        ReplaceReferenceAndNotify(i, mapped);
      } else {
        // A raw store sends no layout announcement and makes no real reference, unlike the branch
        // above.
        AssignReferenceSlot(i, mapped);
      }
      continue;
    }
    if (notify) {
      RemapDir* directory = map.Directory();
      // Without a directory no clone can be made, and the slot is treated as if cloning had
      // failed.
      ReferenceTarget* clone = directory != nullptr ? directory->CloneOnce(r) : nullptr;
      // An unclonable controller is shared rather than lost.
      ReplaceReferenceAndNotify(i, clone != nullptr ? clone : r);
    } else if (IsSharedControllerRef(i)) {
      // A raw duplicate keeps a shared controller; it takes a real reference to it so the slot cannot
      // outlive the controller.
      if (LinkCountTo(r) == 0) ReplaceReference(i, r, TRUE);
    } else {
      // The raw duplicate would otherwise point at its original's own controller without a
      // reference to it, so the slot is emptied.
      AssignReferenceSlot(i, nullptr);
    }
  }
  return 1;
}

void KxReferenceable::ReplaceRefs(ReferenceTarget* old, ReferenceTarget* successor) {
  if (old == nullptr) return;
  bool moved = false;
  for (int i = 0; i < ReferenceSlotCount(); ++i) {
    // Controller slots are not skipped here, unlike in DropReferencesTo: whichever slot holds old
    // is moved.
    if (ReferenceSlotTarget(i) != old) continue;
    // Taken once, before the first slot changes, so that the snapshot sees every matching slot
    // still holding old.
    if (!moved) HoldForUndo(0, 0);
    ReplaceReferenceAndNotify(i, successor);
    moved = true;
  }
  // A new input: nothing cached from the old one stays (see DropReferencesTo).
  if (moved) Invalidate(0);
}

// --- Undo -------------------------------------------------------------------------------------------

void KxReferenceable::PutHoldInMemoryRecord() {
  if (!theHold.Holding()) return;
  auto* record = new KxHoldInMemoryRestore(this);
  if (record != nullptr) theHold.Put(record);
}

void KxReferenceable::Hold() {
  if (m_flags.GetBit(KxBitFlags::kNeverHeld) == 0) PutHoldInMemoryRecord();
}

void KxReferenceable::HoldDefaultRestore(KxModel* model, int, BOOL force) {
  if (force) ClearHostFlag(kKxHeldInHoldHostFlag);
  // Returns before NoteChange, so editing a never-held object does not touch the redo stack.
  if (m_flags.GetBit(KxBitFlags::kNeverHeld) != 0) return;
  // An edit of the scene: outside any hold it makes the redo stack stale.
  theHold.NoteChange();
  if (!theHold.Holding()) return;
  // The open hold already has a record from before the first edit, which is the state undo must
  // return to; a later one would only capture an intermediate state.
  if (TestHostFlag(kKxHeldInHoldHostFlag)) return;
  auto* record = new KxDefaultRestore(this, model);
  if (record != nullptr) theHold.Put(record);
}

// --- Default virtual behaviour ----------------------------------------------------------------------

IOResult KxReferenceable::SaveState(ISave*, BOOL) { return IOResultOk; }
IOResult KxReferenceable::LoadState(ILoad*, BOOL) { return IOResultOk; }
BOOL KxReferenceable::IsControllerRef(int) { return FALSE; }
BOOL KxReferenceable::IsSharedControllerRef(int) { return FALSE; }
WStr KxReferenceable::ControllerSubAnimName(int) { return StringOf(kUnknownString, L"Unknown"); }
BOOL KxReferenceable::ShowAsSubAnim() { return TRUE; }
BOOL KxReferenceable::ShowInAnimGraph() { return TRUE; }
int KxReferenceable::AnimGraphChildCount() { return ReferenceSlotCount(); }

// A null does not end the list. AnimGraphChildCount counts the empty and hidden slots too, so i
// stays the slot index and SvTraverseAnimGraph skips the nulls.
ReferenceTarget* KxReferenceable::AnimGraphChildAt(int i) {
  ReferenceTarget* r = ReferenceSlotTarget(i);
  if (r == nullptr || IsControllerRef(i)) return nullptr;
  auto* child = dynamic_cast<KxReferenceable*>(r);
  return child != nullptr && child->ShowInAnimGraph() ? r : nullptr;
}

void KxReferenceable::PrepareForDelete(int) {}
void KxReferenceable::ReleaseOwnership(int, ReferenceTarget*) {}
void KxReferenceable::DisplayChanged() {}
void KxReferenceable::SurfaceDisplayChanged() {}
void KxReferenceable::DependentBeingDeleted(int, ReferenceTarget*) {}
void KxReferenceable::ObjectReplaced(int, ReferenceTarget*, ReferenceTarget*) {}
void KxReferenceable::UnTrimReplaced(ReferenceTarget*, ReferenceTarget*) {}
void KxReferenceable::UnTrimRequested(void*) {}
void KxReferenceable::RelayPointNotify(void*) {}
void KxReferenceable::CollectConnectedCurves(KxObjectIdSet&) {}
void KxReferenceable::CollectConnectedSurfaces(KxObjectIdSet&) {}
void KxReferenceable::CollectTextureUsers(KxObjectIdSet&) {}

// Part 0 marks a geometry change. A dependent's HandleReferenceMessage answers it with its own
// Invalidate(1), so by default the change climbs the graph; the part 1 of InvalidateDisplay ends
// at DisplayChanged unless an override sends it on.
void KxReferenceable::Invalidate(int) { NotifyDependents(InfiniteTimeInterval, 0, HostChangeMessage); }

void KxReferenceable::InvalidateDisplay() { NotifyDependents(InfiniteTimeInterval, 1, HostChangeMessage); }

// --- Senders ----------------------------------------------------------------------------------------

void KxReferenceable::NotifyBeingDeleted(int t, ReferenceTarget* object) {
  KxBeingDeletedPayload payload{t, object};
  NotifyDependents(InfiniteTimeInterval, PartOf(&payload), KxMsgBeingDeleted);
}

void KxReferenceable::NotifySurfaceDisplayChanged() {
  NotifyDependents(InfiniteTimeInterval, 0, KxMsgSurfaceDisplayChanged);
}

void KxReferenceable::NotifyUnTrimReplaced(ReferenceTarget* successor) {
  KxUnTrimReplacedPayload payload{this, successor};
  NotifyDependents(InfiniteTimeInterval, PartOf(&payload), KxMsgUnTrimReplaced);
}

// A dependent answers with ReplaceRefs, moving its slots from this object to replacement. The
// message of NotifyUnTrimReplaced, in contrast, does nothing by default.
void KxReferenceable::NotifyTrimReplaced(ReferenceTarget* replacement) {
  KxTrimReplacedPayload payload{this, replacement};
  NotifyDependents(InfiniteTimeInterval, PartOf(&payload), KxMsgTrimReplaced);
}

void KxReferenceable::NotifyRelayPoint(void* payload) {
  NotifyDependents(InfiniteTimeInterval, PartOf(payload), KxMsgRelayPoint);
}

// The set travels by address, so the handlers of all dependents work on the caller's one set.
void KxReferenceable::NotifyCollectConnectedCurves(KxObjectIdSet& set) {
  NotifyDependents(InfiniteTimeInterval, PartOf(&set), KxMsgCollectConnectedCurves);
}

void KxReferenceable::NotifyCollectConnectedSurfaces(KxObjectIdSet& set) {
  NotifyDependents(InfiniteTimeInterval, PartOf(&set), KxMsgCollectConnectedSurfaces);
}

void KxReferenceable::NotifyCollectTextureUsers(KxObjectIdSet& set) {
  NotifyDependents(InfiniteTimeInterval, PartOf(&set), KxMsgCollectTextureUsers);
}

// --- Messages ---------------------------------------------------------------------------------------

void KxReferenceable::DispatchLibraryMessage(ChangePart part, MessageCode message) {
  // Cases that dereference their payload skip the handler when part is 0; those that hand on a
  // bare pointer leave the null to the handler.
  switch (message) {
    case KxMsgBeingDeleted: {
      auto* p = PayloadOf<KxBeingDeletedPayload>(part);
      if (p != nullptr) DependentBeingDeleted(p->t, p->object);
      break;
    }
    case KxMsgRelayPoint:
      RelayPointNotify(PayloadOf<void>(part));
      break;
    case KxMsgUnTrimReplaced: {
      auto* p = PayloadOf<KxUnTrimReplacedPayload>(part);
      if (p != nullptr) UnTrimReplaced(p->sender, p->successor);
      break;
    }
    case KxMsgTrimReplaced: {
      auto* p = PayloadOf<KxTrimReplacedPayload>(part);
      if (p != nullptr) ReplaceRefs(p->trimmed, p->replacement);
      break;
    }
    case KxMsgUnTrimRequest:
      UnTrimRequested(PayloadOf<void>(part));
      break;
    case KxMsgCollectConnectedCurves:
      if (part != 0) CollectConnectedCurves(*PayloadOf<KxObjectIdSet>(part));
      break;
    case KxMsgCollectConnectedSurfaces:
      if (part != 0) CollectConnectedSurfaces(*PayloadOf<KxObjectIdSet>(part));
      break;
    case KxMsgObjectReplaced: {
      auto* p = PayloadOf<KxObjectReplacedPayload>(part);
      if (p != nullptr) ObjectReplaced(p->t, p->old, p->successor);
      break;
    }
    // Here the part is the killed object itself, not a payload struct; DropReferencesTo returns on
    // null.
    case KxMsgObjectKilled:
      DropReferencesTo(PayloadOf<ReferenceTarget>(part));
      break;
    case KxMsgCollectTextureUsers:
      if (part != 0) CollectTextureUsers(*PayloadOf<KxObjectIdSet>(part));
      break;
    case KxMsgSurfaceDisplayChanged:
      SurfaceDisplayChanged();
      break;
    default:
      break;
  }
}

RefResult KxReferenceable::HandleReferenceMessage(Interval, ReferenceTarget*, ChangePart& part,
                                                  MessageCode message) {
  if (message == HostChangeMessage) {
    // The whole value is compared, not a bit: 1 is display only, while 0 or 3 both count as a
    // geometry change.
    if (part == 1) {
      DisplayChanged();
    } else {
      Invalidate(1);
    }
    return HostResultStop;
  }
  if (message == HostMarkDependentsMessage) return HostResultStop;
  // The codes run without a gap from 0x97 to 0xA1 above the base, so a range test is enough. A
  // code added past the end needs this upper bound moved as well as a case in the switch.
  if (message >= KxMsgBeingDeleted && message <= KxMsgSurfaceDisplayChanged) {
    DispatchLibraryMessage(part, message);
    return HostResultStop;
  }
  return HostResultContinue;
}

// --- Animation tree and graph view ------------------------------------------------------------------

int KxReferenceable::SubAnimCount() { return ReferenceSlotCount(); }

// Child and slot numbers are the same: an empty or hidden slot gives null instead of shifting
// later children, and InstallSubAnimController relies on this. Controllers are returned without
// asking ShowAsSubAnim.
Animatable* KxReferenceable::SubAnimAt(int i) {
  ReferenceTarget* r = ReferenceSlotTarget(i);
  if (r == nullptr) return nullptr;
  if (IsControllerRef(i)) return r;
  auto* child = dynamic_cast<KxReferenceable*>(r);
  return child != nullptr && child->ShowAsSubAnim() ? r : nullptr;
}

WStr KxReferenceable::SubAnimName(int i) {
  if (IsControllerRef(i)) return ControllerSubAnimName(i);
  ReferenceTarget* r = ReferenceSlotTarget(i);
  // The cast of an empty slot gives null, so it falls through to "Unknown", as does a child that
  // is not a KxObject and so has no Name to ask for.
  auto* child = dynamic_cast<KxObject*>(r);
  if (child != nullptr && child->ShowAsSubAnim()) {
    const wchar_t* name = child->Name();
    return WStr(name != nullptr ? name : L"");
  }
  return StringOf(kUnknownString, L"Unknown");
}

BOOL KxReferenceable::InstallSubAnimController(Animatable* controller, int childIndex) {
  if (!IsControllerRef(childIndex)) return FALSE;
  auto* target = dynamic_cast<ReferenceTarget*>(controller);
  // A non-null controller that is no ReferenceTarget cannot be stored and is refused; a null one
  // passes and empties the slot.
  if (controller != nullptr && target == nullptr) return FALSE;
  ReplaceReferenceAndNotify(childIndex, target);
  return TRUE;
}

SvGraphNodeReference KxReferenceable::SvTraverseAnimGraph(IGraphObjectManager* manager, Animatable* owner,
                                                          int id, unsigned long flags) {
  SvGraphNodeReference result;
  if (manager == nullptr) return result;
  // Entered before the node is added and left on the single way out below, so the two calls stay
  // paired whatever AddGraphNode answers.
  manager->EnterGraphLevel(this, 0x80000000u);
  result = manager->AddGraphNode(this, owner, id, flags);
  // With another status the walk does not descend; the caller still receives the node and links it
  // unless the status is GraphStatusSkip.
  if (result.stat == GraphStatusProceed) {
    for (int i = 0; i < AnimGraphChildCount(); ++i) {
      ReferenceTarget* c = AnimGraphChildAt(i);
      if (c == nullptr) continue;
      SvGraphNodeReference child = c->SvTraverseAnimGraph(manager, this, i, flags);
      if (child.stat != GraphStatusSkip) manager->LinkGraphNodes(result.node, child.node, 1);
    }
  }
  manager->LeaveGraphLevel();
  return result;
}
