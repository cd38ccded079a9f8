// KxModel: replacing an object by another, removing duplicate list entries, and the four trim
// operations by which a curve or surface gets or loses its trimmed successor.
//
// Not here yet, because the classes do not exist so far: the trimmed surface's own base-surface query
// (its base is taken as its first referenced surface: it references its whole surface before its
// generator) and building a trimmed surface (so UnTrimReplaceSurface answers Failure).
#include "core/KxModel.h"
#include "core/KxModelMembers.h"
#include "core/KxObject.h"
#include "core/KxObjectIdSet.h"
#include "curves/KxCurve.h"
#include "surfaces/KxSurface.h"

using kxmodel::ClearListEntry;
using kxmodel::ListPosition;
using kxmodel::Member;

namespace {

// Moves every owner of from to to, one at a time in owner order; bounded by the count seen first, so a
// class that keeps an owner cannot loop.
void TransferOwners(KxObject& from, KxObject& to) {
  for (int n = from.OwnerCount(); n > 0; --n) {
    ReferenceTarget* owner = from.OwnerId(0);
    to.AddOwner(owner);
    from.RemoveOwner(owner);
  }
}

// The has-been-trimmed flag of a curve or surface; other objects carry none (0, and setting changes
// nothing). Asked of the class, not of the kind code, which any object may claim.
int HasBeenTrimmedOf(KxObject& object) {
  if (auto* curve = dynamic_cast<KxCurve*>(&object)) return curve->HasBeenTrimmed();
  if (auto* surface = dynamic_cast<KxSurface*>(&object)) return surface->HasBeenTrimmed();
  return 0;
}

void SetHasBeenTrimmedOf(KxObject& object, int flag) {
  if (auto* curve = dynamic_cast<KxCurve*>(&object)) curve->SetHasBeenTrimmed(flag);
  if (auto* surface = dynamic_cast<KxSurface*>(&object)) surface->SetHasBeenTrimmed(flag);
}

KxSurface* BaseSurfaceOf(KxObject& trimmed) {
  for (int i = 0; i < trimmed.ReferenceSlotCount(); ++i) {
    if (trimmed.IsControllerRef(i)) continue;
    KxSurface* surface = KxSurface::Cast(dynamic_cast<KxObject*>(trimmed.ReferenceSlotTarget(i)));
    if (surface != nullptr) return surface;
  }
  return nullptr;
}

// A new trimmed surface of whole and trimmer, registered with model; null when none can be built.
KxObject* MakeTrimmedSurface(KxModel*, KxSurface*, KxObject*) { return nullptr; }

ReferenceTarget* IdOf(KxObject* object) { return object != nullptr ? object->ObjectId() : nullptr; }

// The steps both trim removals share after the model's undo record: the survivor stops being owned by
// the trimmed object (whose id must not stay behind in its owners), takes over its has-been-trimmed
// flag and owners, and the listeners and the trimmed object's dependents hear of the hand-back, then
// the listeners of the deletion.
void HandBackFromTrim(KxModel& model, KxObject& trim, KxObject& survivor) {
  ReferenceTarget* trimId = trim.ObjectId();
  ReferenceTarget* survivorId = survivor.ObjectId();
  survivor.RemoveOwner(trimId);
  SetHasBeenTrimmedOf(survivor, HasBeenTrimmedOf(trim));
  TransferOwners(trim, survivor);
  model.ObjectTrimReplacedNotify(trimId, survivorId);
  trim.NotifyTrimReplaced(survivorId);
  model.ObjectDeletedNotify(trimId);
}

// The tail of the trim operations: the survivor's EvaluateControllers(0) and Invalidate(1), then the
// model's invalidation. A dependent may have deleted the survivor while hearing of the change; only
// the model is told then.
void RefreshSurvivor(KxModel& model, ReferenceTarget* survivor) {
  if (KxObject* object = Member(model, survivor)) {
    object->EvaluateControllers(0);
    object->Invalidate(1);
  }
  model.InvalidateForEdit(Kx::EditGeometry);
}

}  // namespace

Kx::Status KxModel::ReplaceObject(int t, KxObject* old, KxObject* successor) {
  KxObject* from = Member(*this, IdOf(old));
  KxObject* to = Member(*this, IdOf(successor));
  if (from == nullptr || to == nullptr || from == to) return Kx::Failure;
  ReferenceTarget* oldId = from->ObjectId();
  ReferenceTarget* newId = to->ObjectId();
  from->AddBusy();
  to->AddBusy();

  HoldForUndo(0, 0);
  // The successor may have been registered before the hold: undo must give it back its own name and
  // persistent id, or two objects would share one id.
  to->HoldForUndo(0, 0);
  TransferOwners(*from, *to);
  const WStr name(from->Name());
  to->SetName(name.data());
  to->SetPersistentId(from->PersistentId());
  ObjectReplacedNotify(oldId, newId);
  ObjectDeletedNotify(oldId);
  from->SetAboutToBeDeleted(t, 1);
  from->ReleaseOwnership(t, newId);
  KxObjectIdSet alsoDelete;
  KxObjectIdSet owned;
  from->DeleteAlsoIdSet(alsoDelete, owned);
  from->PrepareForDelete(t);
  TakeOverForSuccessor(t, *from, *to);
  // The successor now sits in old's entry too; its own, later entry goes.
  RemoveDuplicateObject(newId);

  for (int i = 0; i < alsoDelete.Count(); ++i) {
    ReferenceTarget* id = alsoDelete.GetIdByIndex(i);
    KxObject* parent = Member(*this, id);
    if (parent == nullptr) continue;
    parent->RemoveOwner(oldId);
    // A part of old that is its successor has taken old's place; it is not deleted with old.
    if (parent->OwnerCount() == 0 && id != newId) DeleteObject(t, id, nullptr, 1);
  }
  for (int i = 0; i < owned.Count(); ++i) {
    ReferenceTarget* id = owned.GetIdByIndex(i);
    if (alsoDelete.Contains(id)) continue;
    KxObject* parent = Member(*this, id);
    if (parent != nullptr) parent->RemoveOwner(oldId);
  }
  if (Member(*this, newId) != nullptr) to->Invalidate(0);
  InvalidateForEdit(Kx::EditGeometry);
  from->ReleaseBusy();
  to->ReleaseBusy();
  return Kx::Success;
}

Kx::Status KxModel::RemoveDuplicateObject(ReferenceTarget* id) {
  if (id == nullptr) return Kx::Failure;
  // A copy: each deletion unindexes its position. The first entry stays.
  for (int position : m_byId.Of(id).rest) DeleteReferenceAndNotify(position + 1);
  return Kx::Success;
}

void KxModel::TakeOverForSuccessor(int t, KxObject& old, KxObject& successor) {
  KxObjectReplacedPayload payload{t, old.ObjectId(), successor.ObjectId()};
  old.NotifyDependents(InfiniteTimeInterval, reinterpret_cast<ChangePart>(&payload), KxMsgObjectReplaced);
  // The model re-points its own entries through its index; the host's transfer would walk every slot
  // of the model to find them. The model is then no dependent of old, so the transfer passes it over.
  m_byId.Of(old.ObjectId()).ForEach([&](int position) {
    ReplaceReference(position + 1, successor.ObjectId(), FALSE);
  });
  successor.TransferReferences(old.ObjectId(), FALSE);
  old.Kill();
}

Kx::Status KxModel::TrimReplaceCurve(KxObject* trimmed, KxObject* whole) {
  KxObject* trim = Member(*this, IdOf(trimmed));
  KxObject* input = Member(*this, IdOf(whole));
  if (trim == nullptr || input == nullptr || trim == input) return Kx::Failure;
  ReferenceTarget* trimId = trim->ObjectId();
  ReferenceTarget* inputId = input->ObjectId();
  trim->AddBusy();
  input->AddBusy();

  HoldForUndo(0, 0);
  HandBackFromTrim(*this, *trim, *input);
  trim->NotifyBeingDeleted(0, trimId);
  // A dependent may have deleted the trimmed curve meanwhile; it is not killed twice.
  if (ListPosition(*this, trimId) >= 0) {
    trim->PrepareForDelete(0);
    trim->Kill();
  }
  ClearListEntry(*this, trimId);
  RefreshSurvivor(*this, inputId);
  trim->ReleaseBusy();
  input->ReleaseBusy();
  return Kx::Success;
}

Kx::Status KxModel::TrimReplaceSurface(KxObject* trimmedSurface, int t) {
  KxObject* trim = Member(*this, IdOf(trimmedSurface));
  if (trim == nullptr || !trim->IsKindOf(Kx::KxTrimmedSurfaceType) || KxSurface::Cast(trim) == nullptr) {
    return Kx::Failure;
  }
  KxSurface* base = BaseSurfaceOf(*trim);
  if (base == nullptr || base == trim || Member(*this, base->ObjectId()) == nullptr) return Kx::Failure;
  ReferenceTarget* trimId = trim->ObjectId();
  ReferenceTarget* baseId = base->ObjectId();
  trim->AddBusy();
  base->AddBusy();

  HoldForUndo(0, 0);
  HandBackFromTrim(*this, *trim, *base);
  if (ListPosition(*this, trimId) >= 0) {
    trim->SetAboutToBeDeleted(t, 1);
    trim->Kill();
  }
  ClearListEntry(*this, trimId);
  RefreshSurvivor(*this, baseId);
  trim->ReleaseBusy();
  base->ReleaseBusy();
  return Kx::Success;
}

Kx::Status KxModel::UnTrimReplaceCurve(KxObject* whole, KxObject* trimmed) {
  KxObject* input = Member(*this, IdOf(whole));
  KxObject* trim = Member(*this, IdOf(trimmed));
  if (input == nullptr || trim == nullptr || input == trim) return Kx::Failure;
  ReferenceTarget* inputId = input->ObjectId();
  ReferenceTarget* trimId = trim->ObjectId();
  trim->AddBusy();

  HoldForUndo(0, 0);
  TransferOwners(*input, *trim);
  ObjectUnTrimReplacedNotify(inputId, trimId);
  input->AddOwner(trimId);
  if (input->IsKindOf(Kx::KxCurveType)) SetHasBeenTrimmedOf(*input, 1);
  input->NotifyUnTrimReplaced(trimId);
  RefreshSurvivor(*this, trimId);
  trim->ReleaseBusy();
  return Kx::Success;
}

Kx::Status KxModel::UnTrimReplaceSurface(KxObject* surface, KxObject* trimmer, ReferenceTarget*& newId) {
  newId = nullptr;
  KxSurface* whole = KxSurface::Cast(Member(*this, IdOf(surface)));
  if (whole == nullptr || trimmer == nullptr) return Kx::Failure;

  // Built before the model's undo record: a refused call records nothing. The trimmed surface's
  // registration records the model's state as it was, so the record below adds nothing then.
  KxObject* made = MakeTrimmedSurface(this, whole, trimmer);
  if (made == nullptr) return Kx::Failure;
  HoldForUndo(0, 0);
  made->AddBusy();
  TransferOwners(*whole, *made);
  newId = made->ObjectId();
  ObjectUnTrimReplacedNotify(whole->ObjectId(), newId);
  SetHasBeenTrimmedOf(*whole, 1);
  whole->NotifyUnTrimReplaced(newId);
  RefreshSurvivor(*this, newId);
  made->ReleaseBusy();
  return Kx::Success;
}
