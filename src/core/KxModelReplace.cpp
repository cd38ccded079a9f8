// KxModel: replacing an object by another, removing duplicate list entries, and the four trim
// operations by which a curve or surface gets or loses its trimmed successor.
//
// Not here yet, because the classes do not exist so far: the has-been-trimmed flag (it lives on the
// curve and surface bases; until they offer it no object carries one and the flag steps do nothing),
// the trimmed surface's own base-surface query (its base is taken as its first referenced surface: it
// references its whole surface before its generator) and building a trimmed surface (so
// UnTrimReplaceSurface answers Failure).
#include "core/KxModel.h"
#include "core/KxModelMembers.h"
#include "core/KxObject.h"
#include "core/KxObjectIdSet.h"
#include "surfaces/KxSurface.h"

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

int HasBeenTrimmedOf(KxObject&) { return 0; }

void SetHasBeenTrimmedOf(KxObject&, int) {}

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

}  // namespace

Kx::Status KxModel::ReplaceObject(int t, KxObject* old, KxObject* successor) {
  KxObject* from = Member(*this, IdOf(old));
  KxObject* to = Member(*this, IdOf(successor));
  if (from == nullptr || to == nullptr || from == to) return Kx::Failure;
  ReferenceTarget* oldId = from->ObjectId();
  ReferenceTarget* newId = to->ObjectId();
  from->AddBusy();

  HoldForUndo(0, 0);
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
  to->TakeOverFrom(t, from);
  // The successor now sits in old's entry too; its own, later entry goes.
  RemoveDuplicateObject(newId);

  for (int i = 0; i < alsoDelete.Count(); ++i) {
    ReferenceTarget* id = alsoDelete.GetIdByIndex(i);
    KxObject* parent = Member(*this, id);
    if (parent == nullptr) continue;
    parent->RemoveOwner(oldId);
    if (parent->OwnerCount() == 0) DeleteObject(t, id, nullptr, 1);
  }
  for (int i = 0; i < owned.Count(); ++i) {
    ReferenceTarget* id = owned.GetIdByIndex(i);
    if (alsoDelete.Contains(id)) continue;
    KxObject* parent = Member(*this, id);
    if (parent != nullptr) parent->RemoveOwner(oldId);
  }
  to->Invalidate(0);
  InvalidateForEdit(Kx::EditGeometry);
  from->ReleaseBusy();
  return Kx::Success;
}

Kx::Status KxModel::RemoveDuplicateObject(ReferenceTarget* id) {
  if (id == nullptr) return Kx::Failure;
  bool seen = false;
  for (int i = 0; i < ObjectListCount(); ++i) {
    if (ObjectListEntry(i) != id) continue;
    if (seen) {
      DeleteReferenceAndNotify(i + 1);
    } else {
      seen = true;
    }
  }
  return Kx::Success;
}

Kx::Status KxModel::TrimReplaceCurve(KxObject* trimmed, KxObject* whole) {
  KxObject* trim = Member(*this, IdOf(trimmed));
  KxObject* input = Member(*this, IdOf(whole));
  if (trim == nullptr || input == nullptr || trim == input) return Kx::Failure;
  ReferenceTarget* trimId = trim->ObjectId();
  ReferenceTarget* inputId = input->ObjectId();
  trim->AddBusy();

  HoldForUndo(0, 0);
  input->RemoveOwner(trimId);
  SetHasBeenTrimmedOf(*input, HasBeenTrimmedOf(*trim));
  TransferOwners(*trim, *input);
  ObjectTrimReplacedNotify(trimId, inputId);
  trim->NotifyTrimReplaced(inputId);
  ObjectDeletedNotify(trimId);
  trim->NotifyBeingDeleted(0, trimId);
  // A dependent may have deleted the trimmed curve meanwhile; it is not killed twice.
  if (ListPosition(*this, trimId) >= 0) {
    trim->PrepareForDelete(0);
    trim->Kill();
  }
  const int position = ListPosition(*this, trimId);
  if (position >= 0) DeleteReference(position + 1);
  input->EvaluateControllers(0);
  input->Invalidate(1);
  InvalidateForEdit(Kx::EditGeometry);
  trim->ReleaseBusy();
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

  HoldForUndo(0, 0);
  // The trimmed surface goes; its id must not stay behind in the base's owners.
  base->RemoveOwner(trimId);
  SetHasBeenTrimmedOf(*base, HasBeenTrimmedOf(*trim));
  TransferOwners(*trim, *base);
  ObjectTrimReplacedNotify(trimId, baseId);
  trim->NotifyTrimReplaced(baseId);
  ObjectDeletedNotify(trimId);
  trim->SetAboutToBeDeleted(t, 1);
  trim->Kill();
  const int position = ListPosition(*this, trimId);
  if (position >= 0) DeleteReference(position + 1);
  base->EvaluateControllers(0);
  base->Invalidate(1);
  InvalidateForEdit(Kx::EditGeometry);
  trim->ReleaseBusy();
  return Kx::Success;
}

Kx::Status KxModel::UnTrimReplaceCurve(KxObject* whole, KxObject* trimmed) {
  KxObject* input = Member(*this, IdOf(whole));
  KxObject* trim = Member(*this, IdOf(trimmed));
  if (input == nullptr || trim == nullptr || input == trim) return Kx::Failure;
  ReferenceTarget* inputId = input->ObjectId();
  ReferenceTarget* trimId = trim->ObjectId();

  HoldForUndo(0, 0);
  TransferOwners(*input, *trim);
  ObjectUnTrimReplacedNotify(inputId, trimId);
  input->AddOwner(trimId);
  if (input->IsKindOf(Kx::KxCurveType)) SetHasBeenTrimmedOf(*input, 1);
  input->NotifyUnTrimReplaced(trimId);
  trim->EvaluateControllers(0);
  trim->Invalidate(1);
  InvalidateForEdit(Kx::EditGeometry);
  return Kx::Success;
}

Kx::Status KxModel::UnTrimReplaceSurface(KxObject* surface, KxObject* trimmer, ReferenceTarget*& newId) {
  newId = nullptr;
  KxSurface* whole = KxSurface::Cast(Member(*this, IdOf(surface)));
  if (whole == nullptr || trimmer == nullptr) return Kx::Failure;

  HoldForUndo(0, 0);
  KxObject* made = MakeTrimmedSurface(this, whole, trimmer);
  if (made == nullptr) return Kx::Failure;
  TransferOwners(*whole, *made);
  newId = made->ObjectId();
  ObjectUnTrimReplacedNotify(whole->ObjectId(), newId);
  SetHasBeenTrimmedOf(*whole, 1);
  whole->NotifyUnTrimReplaced(newId);
  made->EvaluateControllers(0);
  made->Invalidate(1);
  InvalidateForEdit(Kx::EditGeometry);
  return Kx::Success;
}
