// KxModel: replacing an object by another, removing duplicate list entries, and the four trim
// operations by which a curve or surface gets or loses its trimmed successor.
#include <vector>

#include "core/KxModel.h"
#include "core/KxModelMembers.h"
#include "core/KxObject.h"
#include "core/KxObjectIdSet.h"
#include "curves/KxCurve.h"
#include "surfaces/KxSurface.h"
#include "surfaces/KxTrimmedSurface.h"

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

// Whether a trimmed curve among curve's owners has curve as its input.
bool IsCutByAnother(KxModel& model, KxObject& curve) {
  for (int i = 0; i < curve.OwnerCount(); ++i) {
    auto* owner = dynamic_cast<KxCurve*>(Member(model, curve.OwnerId(i)));
    if (owner != nullptr && owner->IsTrimmed() != 0 && owner->BaseCurve() == &curve) return true;
  }
  return false;
}

ReferenceTarget* IdOf(KxObject* object) { return object != nullptr ? object->ObjectId() : nullptr; }

// Whether one of holder's object slots holds target.
bool HoldsInSlot(KxObject& holder, ReferenceTarget* target) {
  for (int i = 0; i < holder.ReferenceSlotCount(); ++i) {
    if (!holder.IsControllerRef(i) && holder.ReferenceSlotTarget(i) == target) return true;
  }
  return false;
}

// After a trimmed surface took over input's owners (moved) and input's dependents heard of it: an owner
// that still holds input and not the trimmed surface (one that did not re-point) is input's owner
// again: owners always hold what lists them. (The curve trim does the same inline.)
void KeepOwnersThatHoldTheInput(KxModel& model, const std::vector<ReferenceTarget*>& moved, KxObject& input,
                                KxObject& trim) {
  for (ReferenceTarget* id : moved) {
    KxObject* owner = Member(model, id);
    if (owner == nullptr || HoldsInSlot(*owner, trim.ObjectId()) || !HoldsInSlot(*owner, input.ObjectId()))
      continue;
    trim.RemoveOwner(id);
    input.AddOwner(id);
  }
}

// The steps both trim removals share after the model's undo record: the survivor stops being owned by
// the trimmed object (whose id must not stay behind in its owners), takes over its has-been-trimmed
// flag and owners, and the listeners and the trimmed object's dependents hear of the hand-back, then
// the listeners of the deletion.
void HandBackFromTrim(KxModel& model, KxObject& trim, KxObject& survivor) {
  ReferenceTarget* trimId = trim.ObjectId();
  ReferenceTarget* survivorId = survivor.ObjectId();
  survivor.RemoveOwner(trimId);
  // A curve that another trimmed curve still cuts (two trims of one piece) stays hidden.
  SetHasBeenTrimmedOf(survivor, HasBeenTrimmedOf(trim) != 0 || IsCutByAnother(model, survivor) ? 1 : 0);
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
  for (int position : ById().Of(id).rest) DeleteReferenceAndNotify(position + 1);
  return Kx::Success;
}

void KxModel::TakeOverForSuccessor(int t, KxObject& old, KxObject& successor) {
  KxObjectReplacedPayload payload{t, old.ObjectId(), successor.ObjectId()};
  old.NotifyDependents(InfiniteTimeInterval, reinterpret_cast<ChangePart>(&payload), KxMsgObjectReplaced);
  // The model re-points its own entries through its index; the host's transfer would walk every slot
  // of the model to find them. The model is then no dependent of old, so the transfer passes it over.
  ById().Of(old.ObjectId()).ForEach([&](int position) {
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
  auto* trim = dynamic_cast<KxTrimmedSurface*>(Member(*this, IdOf(trimmedSurface)));
  if (trim == nullptr) return Kx::Failure;
  KxSurface* base = trim->BaseSurface();
  if (base == nullptr || base == trim || Member(*this, base->ObjectId()) == nullptr) return Kx::Failure;
  ReferenceTarget* trimId = trim->ObjectId();
  ReferenceTarget* baseId = base->ObjectId();
  trim->AddBusy();
  base->AddBusy();

  HoldForUndo(0, 0);
  HandBackFromTrim(*this, *trim, *base);
  // The parts the trimmed surface made for itself (its texture channels) go with it.
  KxObjectIdSet parts;
  KxObjectIdSet owned;
  trim->DeleteAlsoIdSet(parts, owned);
  if (ListPosition(*this, trimId) >= 0) {
    trim->SetAboutToBeDeleted(t, 1);
    trim->Kill();
  }
  ClearListEntry(*this, trimId);
  for (int i = 0; i < parts.Count(); ++i) {
    ReferenceTarget* id = parts.GetIdByIndex(i);
    KxObject* part = Member(*this, id);
    if (id == baseId || part == nullptr) continue;
    part->RemoveOwner(trimId);
    if (part->OwnerCount() == 0) DeleteObject(t, id, nullptr, 1);
  }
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
  std::vector<ReferenceTarget*> moved;
  for (int i = 0; i < input->OwnerCount(); ++i) moved.push_back(input->OwnerId(i));
  TransferOwners(*input, *trim);
  ObjectUnTrimReplacedNotify(inputId, trimId);
  input->AddOwner(trimId);
  if (input->IsKindOf(Kx::KxCurveType)) SetHasBeenTrimmedOf(*input, 1);
  input->NotifyUnTrimReplaced(trimId);
  // An owner that kept the input (a trimmed curve that would have come to depend on itself through the
  // new one) is still the input's owner, not the new curve's: owners always hold what lists them.
  for (ReferenceTarget* id : moved) {
    KxObject* owner = Member(*this, id);
    if (owner == nullptr || HoldsInSlot(*owner, trimId) || !HoldsInSlot(*owner, inputId)) continue;
    trim->RemoveOwner(id);
    input->AddOwner(id);
  }
  RefreshSurvivor(*this, trimId);
  trim->ReleaseBusy();
  return Kx::Success;
}

Kx::Status KxModel::UnTrimReplaceSurface(KxObject* surface, KxObject* trimmer, ReferenceTarget*& newId) {
  newId = nullptr;
  KxSurface* whole = KxSurface::Cast(Member(*this, IdOf(surface)));
  KxObject* generator = Member(*this, IdOf(trimmer));
  if (whole == nullptr || generator == nullptr || generator == whole) return Kx::Failure;

  HoldForUndo(0, 0);
  auto* made = new KxTrimmedSurface(this, whole, generator);
  made->AddBusy();
  ReferenceTarget* wholeId = whole->ObjectId();
  std::vector<ReferenceTarget*> moved;
  for (int i = 0; i < whole->OwnerCount(); ++i) moved.push_back(whole->OwnerId(i));
  TransferOwners(*whole, *made);
  newId = made->ObjectId();
  ObjectUnTrimReplacedNotify(wholeId, newId);
  // The hidden input is the trimmed surface's own: deleting the trimmed surface takes it along.
  whole->AddOwner(newId);
  SetHasBeenTrimmedOf(*whole, 1);
  whole->NotifyUnTrimReplaced(newId);
  KeepOwnersThatHoldTheInput(*this, moved, *whole, *made);
  RefreshSurvivor(*this, newId);
  made->ReleaseBusy();
  return Kx::Success;
}
