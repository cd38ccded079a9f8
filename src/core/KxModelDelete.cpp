// KxModel: deleting one object (with the cascade to its auto-created parents) and deleting a set.
//
// A control vertex that an owner cannot lose is not deleted (Failure, nothing changed); any other
// deletion succeeds. The object being deleted is kept busy for the whole operation, so its memory
// outlives the kill even when nothing else holds it; it is freed, if nothing references it any more,
// when the operation releases it. A dependent may delete the object itself while hearing that it is
// being deleted; the operation then stops rather than telling the listeners and killing it a second
// time.
#include <vector>

#include "core/KxModel.h"
#include "core/KxModelMembers.h"
#include "core/KxObject.h"
#include "core/KxObjectIdSet.h"
#include "params/KxCV.h"

using kxmodel::ClearListEntry;
using kxmodel::ListPosition;
using kxmodel::Member;

Kx::Status KxModel::DeleteObject(int t, ReferenceTarget* obj, KxObject* requester, int notify) {
  KxObject* object = Member(*this, obj);
  if (object == nullptr) return Kx::Failure;
  // A vertex leaves its owners' grids as a vertex removal takes it out; one that an owner cannot lose
  // (a curve left with too few vertices) stays, so no owner keeps the id of a vertex that is gone.
  if (requester == nullptr) {
    KxCV* cv = KxCV::Cast(object);
    if (cv != nullptr && !cv->CanLeaveOwners()) return Kx::Failure;
  }
  object->AddBusy();

  object->SetAboutToBeDeleted(t, 1);
  if (requester != nullptr) {
    object->RemoveOwner(requester->ObjectId());
    if (object->OwnerCount() > 0) {
      // Something else still owns it: only the requester's ownership goes.
      object->SetAboutToBeDeleted(t, 0);
      object->ReleaseBusy();
      return Kx::Success;
    }
  }
  HoldForUndo(0, 0);
  if (notify != 0) object->NotifyBeingDeleted(t, obj);
  if (ListPosition(*this, obj) < 0) {
    object->ReleaseBusy();
    return Kx::Success;
  }
  object->PrepareForDelete(t);
  KxObjectIdSet alsoDelete;
  KxObjectIdSet owned;
  object->DeleteAlsoIdSet(alsoDelete, owned);
  ObjectDeletedNotify(obj);
  object->Kill();

  for (int i = 0; i < alsoDelete.Count(); ++i) {
    ReferenceTarget* id = alsoDelete.GetIdByIndex(i);
    KxObject* parent = Member(*this, id);
    if (parent == nullptr) continue;
    parent->RemoveOwner(obj);
    if (parent->OwnerCount() == 0) DeleteObject(t, id, nullptr, 1);
  }
  for (int i = 0; i < owned.Count(); ++i) {
    ReferenceTarget* id = owned.GetIdByIndex(i);
    if (alsoDelete.Contains(id)) continue;
    KxObject* parent = Member(*this, id);
    if (parent != nullptr) parent->RemoveOwner(obj);
  }
  // Normally the kill has emptied the slot already.
  ClearListEntry(*this, obj);

  NotifyDependents(InfiniteTimeInterval, HostAllParts, HostSubAnimLayoutMessage);
  InvalidateForEdit(Kx::EditGeometry);
  object->ReleaseBusy();
  return Kx::Success;
}

Kx::Status KxModel::DeleteObject(ReferenceTarget* obj, KxObject* requester) {
  return DeleteObject(0, obj, requester, 1);
}

Kx::Status KxModel::DeleteObject(int t, KxObjectIdSet set) {
  // Members that are not objects of this model take no part.
  std::vector<KxObject*> members;
  for (int i = 0; i < set.Count(); ++i) {
    KxObject* member = Member(*this, set.GetIdByIndex(i));
    if (member == nullptr) continue;
    member->SetAboutToBeDeleted(t, 1);
    KxObjectIdSet alsoDelete;
    KxObjectIdSet owned;
    member->DeleteAlsoIdSet(alsoDelete, owned);
    for (int j = 0; j < alsoDelete.Count(); ++j) {
      KxObject* parent = Member(*this, alsoDelete.GetIdByIndex(j));
      if (parent != nullptr) parent->SetAboutToBeDeleted(t, 1);
    }
    member->AddBusy();
    members.push_back(member);
  }
  // Every member hears of the deletion before any is deleted.
  for (KxObject* member : members) {
    if (ListPosition(*this, member->ObjectId()) >= 0) member->NotifyBeingDeleted(t, member->ObjectId());
  }
  // A member an earlier member's cascade (or a dependent) has removed is not deleted again.
  for (KxObject* member : members) {
    if (ListPosition(*this, member->ObjectId()) >= 0) DeleteObject(t, member->ObjectId(), nullptr, 0);
  }
  for (KxObject* member : members) member->ReleaseBusy();
  for (int i = 0; i < ObjectListCount(); ++i) {
    auto* survivor = dynamic_cast<KxObject*>(ObjectListEntry(i));
    if (survivor != nullptr) survivor->SetAboutToBeDeleted(t, 0);
  }
  return Kx::Success;
}
