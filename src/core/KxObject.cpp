// KxObject: flags, persistent id, model pointer, and the default object protocol (closures, ownership
// re-pointing, animation removal, graph-view hooks). Its chunks and snapshots are in KxObjectChunks.cpp.
#include "core/KxObject.h"

#include "core/KxIdToIdMap.h"
#include "core/KxModel.h"
#include "core/KxObjectIdSet.h"
#include "host/CachedCast.h"

namespace {

// The model object behind an id, or null for controllers and foreign targets.
KxObject* ObjectOf(ReferenceTarget* id) { return CachedCast<KxObject>(id); }

}  // namespace

// The model pointer stays null here, so until a load or SetModel supplies one, SetPersistentId
// changes the id without reporting it.
KxObject::KxObject() { SetStartFlags(); }

KxObject::KxObject(KxModel* model, Kx::Types) : KxReferenceable(model), m_model(model) { SetStartFlags(); }

KxObject::KxObject(KxModel* model, Kx::Types, const wchar_t*) : KxReferenceable(model), m_model(model) {
  SetStartFlags();
}

// The reference base is default-constructed, so other's references do not come along. m_modelFixup
// stays null too: an entry in a queued load callback belongs to one object and must not be shared.
KxObject::KxObject(const KxObject& other)
    : KxReferenceable(),
      KxRuntimeTypeable(other),
      m_persistentId(other.m_persistentId),
      m_model(other.m_model) {
  BitFlags().SetBit(KxBitFlags::kAutoCreated, other.AutoCreated() != 0);
  BitFlags().SetBit(KxBitFlags::kRenderable, other.IsRenderable());
  BitFlags().SetBit(KxBitFlags::kVisible, other.IsVisible());
}

// A load callback may still hold this object's address. Clearing its entry keeps RunAfterLoad from
// writing a model into a destroyed object.
KxObject::~KxObject() { DetachModelFixup(); }

void KxObject::SetStartFlags() {
  BitFlags().SetBit(KxBitFlags::kAutoCreated, FALSE);
  BitFlags().SetBit(KxBitFlags::kRenderable, TRUE);
  BitFlags().SetBit(KxBitFlags::kVisible, TRUE);
  BitFlags().SetBit(KxBitFlags::kAboutToBeDeleted, FALSE);
}

void KxObject::AssignFrom(const KxObject& other, BOOL includeBase) {
  if (!includeBase) return;
  m_model = other.m_model;
  // The model is stored first, so the id change is reported to the model taken from other.
  SetPersistentId(other.m_persistentId);
  BitFlags().SetBit(KxBitFlags::kAutoCreated, other.AutoCreated() != 0);
  BitFlags().SetBit(KxBitFlags::kRenderable, other.IsRenderable());
  BitFlags().SetBit(KxBitFlags::kVisible, other.IsVisible());
  BitFlags().SetBit(KxBitFlags::kAboutToBeDeleted, FALSE);
}

int KxObject::SetPersistentId(unsigned long id) {
  const uint32_t old = m_persistentId;
  m_persistentId = static_cast<uint32_t>(id);
  // Reported after the new id is stored, with the old one passed along so the index can follow.
  // Going from 7 to 9 calls the model with 7; setting 7 again calls nothing. The comparison uses
  // the id already narrowed to 32 bits.
  if (m_model != nullptr && old != m_persistentId) m_model->PersistentIdChanged(this, old);
  return 1;
}

void KxObject::SetRenderable(int on) {
  // Recorded before the bit changes, so that undo brings back the earlier value.
  HoldForUndo(0, 0);
  BitFlags().SetBit(KxBitFlags::kRenderable, on != 0);
  InvalidateForEdit(Kx::EditGeometry);
}

void KxObject::SetVisible(int on) {
  HoldForUndo(0, 0);
  BitFlags().SetBit(KxBitFlags::kVisible, on != 0);
  InvalidateForEdit(Kx::EditDisplay);
}

void KxObject::SetAboutToBeDeleted(int t, int flag) {
  // Reduces the flag to 0 or 1 to compare it with the stored bit: passing 5 to an object already
  // marked returns below, with no undo record and no invalidation.
  const int wanted = flag != 0 ? 1 : 0;
  if (wanted == IsAboutToBeDeleted()) return;
  HoldForUndo(0, 0);
  // Brings the cache up to date at t while the mark is still off. UpdateGeometryCache is empty at
  // this level, so the work is done by overrides.
  if (wanted) UpdateGeometryCache(t);
  BitFlags().SetBit(KxBitFlags::kAboutToBeDeleted, wanted);
  InvalidateForEdit(Kx::EditDisplay);
}

KxObject* KxObject::Creator() {
  ReferenceTarget* first = OwnerId(0);
  if (first == nullptr) return nullptr;
  // The model resolves the owner's id when there is one; an object without a model falls back to
  // casting the id directly.
  return m_model != nullptr ? m_model->GetObject(first) : ObjectOf(first);
}

// --- Default protocol -------------------------------------------------------------------------------

const wchar_t* KxObject::Name() { return L""; }
void KxObject::SetName(const wchar_t*) {}
unsigned long KxObject::PersistentId() const { return m_persistentId; }

// Looks at direct references only and does not recurse. The two tests are independent, so an
// auto-created parent owned by this object lands in both sets.
Kx::Status KxObject::DeleteAlsoIdSet(KxObjectIdSet& alsoDelete, KxObjectIdSet& owned) {
  for (int i = 0; i < ReferenceSlotCount(); ++i) {
    if (IsControllerRef(i)) continue;
    KxObject* o = ObjectOf(ReferenceSlotTarget(i));
    if (o == nullptr) continue;
    const Kx::Types type = o->Type();
    if (o->AutoCreated() && type != Kx::KxWholeExternalCurveType && type != Kx::KxExternalSurfaceType) {
      alsoDelete.Add(o->ObjectId());
    }
    if (o->IsOwnedBy(ObjectId())) owned.Add(o->ObjectId());
  }
  return Kx::Success;
}

Kx::Status KxObject::CopyAlsoIdSet(KxObjectIdSet& set) {
  for (int i = 0; i < ReferenceSlotCount(); ++i) {
    if (IsControllerRef(i)) continue;
    KxObject* o = ObjectOf(ReferenceSlotTarget(i));
    // Skipping ids already in the set visits shared parents once and ends the recursion on cycles,
    // which is why the id is added before descending. If this object uses B and C, and both use D,
    // the set fills as B, D, C, and D is skipped under C.
    if (o == nullptr || set.Contains(o->ObjectId())) continue;
    set.Add(o->ObjectId());
    o->CopyAlsoIdSet(set);
  }
  return Kx::Success;
}

Kx::Status KxObject::NonDependentCopyAlsoIdSet(KxObjectIdSet&) { return Kx::Success; }
int KxObject::DeletedByDeletingDependents() { return 0; }
void KxObject::AddOwner(ReferenceTarget*) {}
void KxObject::RemoveOwner(ReferenceTarget*) {}
int KxObject::OwnerCount() const { return 0; }
ReferenceTarget* KxObject::OwnerId(int) const { return nullptr; }
int KxObject::IsOwnedBy(ReferenceTarget*) const { return 0; }
int KxObject::AutoCreated() const { return BitFlags().GetBit(KxBitFlags::kAutoCreated); }
void KxObject::SetAutoCreated(KxObject*) {}
void KxObject::SetAutoCreated(int) {}

Kx::Status KxObject::RemoveAnimation(int t) {
  for (int i = 0; i < ReferenceSlotCount(); ++i) {
    if (IsControllerRef(i)) continue;
    KxObject* o = ObjectOf(ReferenceSlotTarget(i));
    // Parents of other kinds are left alone, so the removal does not spread to the geometry this
    // object depends on.
    if (o != nullptr &&
        (o->IsKindOf(Kx::KxRealType) || o->IsKindOf(Kx::KxRayType) || o->IsKindOf(Kx::KxTransformType))) {
      o->RemoveAnimation(t);
    }
  }
  KxObjectIdSet transforms;
  // Adds nothing at this level; the second loop has work only for classes that override it.
  AppendTransformAlsoIdSet(transforms);
  for (int i = 0; i < transforms.Count(); ++i) {
    KxObject* o = ObjectOf(transforms.GetIdByIndex(i));
    if (o != nullptr) o->RemoveAnimation(t);
  }
  return Kx::Success;
}

int KxObject::IsTransformable(const KxObjectIdSet&) { return 0; }
int KxObject::ImplicitTransform(const KxObjectIdSet&) { return 0; }
Kx::Status KxObject::AppendTransformAlsoIdSet(KxObjectIdSet&) { return Kx::Success; }
Kx::Status KxObject::SetTransform(int, const SetXFormPacket&) { return Kx::Success; }
TqGeMatrix3d KxObject::GetTransform(int, Interval&) { return TqGeMatrix3d::kIdentity; }
void KxObject::RebaseParentFrame(const TqGeMatrix3d&, const TqGeMatrix3d&) {}
void KxObject::UpdateGeometryCache(int) {}
ZqCurveTrimPoint KxObject::CurveTrimPoint(int, ReferenceTarget*, Interval&) { return ZqCurveTrimPoint(); }
ZqCurve* KxObject::SurfaceTrimCurve(int, ReferenceTarget*, int*, Interval&) { return nullptr; }
int KxObject::IsTopLevel() { return 0; }
Interval KxObject::ValidityInterval(int) { return EmptyTimeInterval; }
void KxObject::EvaluateControllers(int) {}
ReferenceTarget* KxObject::MakeNonDependent(int) { return nullptr; }
int KxObject::HasGizmo() { return 0; }
PolyShape* KxObject::GetGizmoPolyShape(int, double) { return nullptr; }
TqGePoint3d KxObject::GetGizmoCenter(int) { return TqGePoint3d(0.0, 0.0, 0.0); }
// Conversion uses the copy closure by default, through a virtual call, so overriding CopyAlsoIdSet
// changes this one as well.
Kx::Status KxObject::ConvertAlsoIdSet(KxObjectIdSet& set) { return CopyAlsoIdSet(set); }
int KxObject::ConvertRemapReferences(KxIdToIdMap& map, BOOL notify) { return RemapReferences(map, notify); }

// --- Overrides --------------------------------------------------------------------------------------

int KxObject::RemapReferences(KxIdToIdMap& map, BOOL notify) {
  KxReferenceable::RemapReferences(map, notify);
  const int count = OwnerCount();
  if (count == 0) return 1;
  // New owners are gathered before the old ones are touched, since OwnerId(i) reads by position.
  // With owners A and B and a map holding only A to X, X is gathered, B clears AutoCreated, both
  // old owners are removed and X is added.
  KxObjectIdSet mapped;
  for (int i = 0; i < count; ++i) {
    ReferenceTarget* to = nullptr;
    if (map.Map(OwnerId(i), to) == Kx::Success && to != nullptr) {
      mapped.Add(to);
    } else {
      // The literal 0 selects the int overload, not the KxObject* one, because int is the exact
      // match.
      SetAutoCreated(0);
    }
  }
  // Bounded by the count seen, so a class whose RemoveOwner keeps the owner cannot loop forever.
  for (int guard = OwnerCount(); guard > 0 && OwnerCount() > 0; --guard) RemoveOwner(OwnerId(0));
  // Adding comes after the removal, so an owner mapped to itself is not stripped again.
  for (int i = 0; i < mapped.Count(); ++i) AddOwner(mapped.GetIdByIndex(i));
  return 1;
}

void KxObject::ReleaseOwnership(int, ReferenceTarget*) {
  for (int i = 0; i < ReferenceSlotCount(); ++i) {
    if (IsControllerRef(i)) continue;
    KxObject* o = ObjectOf(ReferenceSlotTarget(i));
    // The owned object keeps the owner's id, so the link is cut on the parent's side; the
    // reference to the parent stays.
    if (o != nullptr && o->IsOwnedBy(ObjectId()) == 1) o->RemoveOwner(ObjectId());
  }
}

void KxObject::HoldForUndo(int hint, BOOL force) { HoldDefaultRestore(m_model, hint, force); }

void KxObject::RescaleWorldUnits(float) {}

BOOL KxObject::IsAnimated() {
  for (int i = 0; i < ReferenceSlotCount(); ++i) {
    ReferenceTarget* r = ReferenceSlotTarget(i);
    if (r == nullptr) continue;
    // A filled controller slot counts as animation without asking the controller; empty slots were
    // skipped above. Other references answer for themselves, so animation further up the chain is
    // found too.
    if (IsControllerRef(i)) return TRUE;
    if (r->IsAnimated()) return TRUE;
  }
  return FALSE;
}

int KxObject::HostSelectRequest(int) {
  if (m_model != nullptr) m_model->ObjectSelectedNotify(ObjectId());
  return 1;
}

WStr KxObject::SvGetName(IGraphObjectManager*, GraphNode*, bool) {
  const wchar_t* name = Name();
  // An override of Name may return null, which becomes an empty string here.
  return WStr(name != nullptr ? name : L"");
}

bool KxObject::SvHandleDoubleClick(IGraphObjectManager*, GraphNode*) {
  // Same notification as HostSelectRequest; the double click counts as handled even without a
  // model.
  if (m_model != nullptr) m_model->ObjectSelectedNotify(ObjectId());
  return true;
}

bool KxObject::SvIsHighlighted(IGraphObjectManager*, GraphNode*) {
  // The null test comes first, so an object without a model is not highlighted.
  return m_model != nullptr && m_model->ObjectIsSelectedNotify(ObjectId()) != 0;
}
