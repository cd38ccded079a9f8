// KxModel: construction and destruction, registration, lookup (by id and through the persistent-id
// index), the model-wide loops, the reference and sub-animation numbering, and the model's handling of
// reference messages.
#include "core/KxModel.h"

#include <algorithm>

#include "core/KxClassIds.h"
#include "core/KxGetString.h"
#include "core/KxMasterControl.h"
#include "core/KxModelTeardown.h"
#include "core/KxNamedObject.h"
#include "core/KxObject.h"
#include "curves/KxCurve.h"
#include "host/CachedCast.h"
#include "surfaces/KxSurface.h"

namespace {

constexpr int kDefaultObjectBaseNameString = 39;
constexpr int kMasterControlNameString = 44;
constexpr uint32_t kModelInterfaceId = 0x13B0u;

KxObject* ObjectOf(ReferenceTarget* id) { return CachedCast<KxObject>(id); }

constexpr int kIndexAhead = 8;  // keys whose index slots (or objects) are fetched ahead of the insertions

bool IsControlVertexType(Kx::Types type) {
  return type >= Kx::KxNonDependentCVType && type <= Kx::Kx2dCVType;
}

// The kinds whose own validity narrows the model's: the objects that hold animation themselves.
bool NarrowsModelValidity(Kx::Types type) {
  switch (type) {
    case Kx::KxExternalModelType:
    case Kx::KxRealType:
    case Kx::KxTransformType:
    case Kx::KxNonDependentTextureSurfaceType:
    case Kx::KxNonDependentCVType:
    case Kx::KxNonDependentCVLiteType:
    case Kx::Kx2dCVType:
    case Kx::KxNonDependentPointType:
      return true;
    default:
      return false;
  }
}

}  // namespace

// --- Construction -----------------------------------------------------------------------------------

KxModel::KxModel() { CreateMasterControl(); }

KxModel::KxModel(int) { m_indexDeferred = true; }

KxModel::KxModel(const KxModel&) : KxReferenceable() {}

KxModel::~KxModel() {
  const KxModelTeardown teardown(this);
  for (int i = 0; i < m_objects.Count(); ++i) {
    auto* object = dynamic_cast<KxReferenceable*>(m_objects.Get(i));
    if (object != nullptr) object->Kill();
  }
  m_listeners.ZeroCount();
}

void KxModel::CreateMasterControl() {
  auto* control = new KxMasterControl(this);
  if (control != nullptr) ReplaceReference(0, control, TRUE);
}

KxMasterControl* KxModel::MasterControl() const { return CachedCast<KxMasterControl>(m_master); }

// --- Registration -----------------------------------------------------------------------------------

int KxModel::AddObject(KxObject* obj, Kx::Types type) { return Register(obj, type, false); }

int KxModel::AddNewCopy(KxObject* copy, Kx::Types type) { return Register(copy, type, true); }

int KxModel::Register(KxObject* obj, Kx::Types type, bool fresh) {
  if (obj == nullptr) return 0;
  obj->SetModel(this);
  obj->SetPersistentId(m_nextPersistentId);
  ++m_nextPersistentId;
  HoldForUndo(0, 0);
  // A model still waiting for its post-load conversion has no master control yet; the conversion
  // collects the control vertices then.
  if (IsControlVertexType(type) && MasterControl() != nullptr) {
    if (fresh) {
      MasterControl()->AddNewControlledCV(obj);
    } else {
      MasterControl()->AddControlledCV(obj);
    }
  }
  ReplaceReferenceAndNotify(m_objects.Count() + 1, obj->ObjectId());
  InvalidateForEdit(Kx::EditGeometry);
  ObjectAddedNotify(obj->ObjectId(), type);
  return 1;
}

void KxModel::ReserveObjects(int count) {
  if (count <= 0) return;
  const int total = m_objects.Count() + count;
  m_objects.Reserve(total);
  ReserveLinks(total + 1);  // and the master control's
  if (m_indexDeferred) return;
  m_slotKeys.reserve(static_cast<size_t>(total));
  m_byId.Reserve(static_cast<size_t>(total));
  m_byPersistentId.Reserve(static_cast<size_t>(total));
}

// --- Lookup -----------------------------------------------------------------------------------------

// Through the index, like FindObject: a stale id (a deleted object's, another model's) is never
// dereferenced.
KxObject* KxModel::GetObject(ReferenceTarget* id) { return FindObject(id); }

KxObject* KxModel::FindObject(const ReferenceTarget* id) const {
  if (id == nullptr) return nullptr;
  const int position = ById().First(id);
  return position >= 0 ? ObjectOf(m_objects.Get(position)) : nullptr;
}

KxObject* KxModel::GetObject(unsigned long persistentId) {
  KxObject* result = nullptr;
  ByPersistentId().Of(static_cast<uint32_t>(persistentId)).ForEach([&](int position) {
    KxObject* object = ObjectOf(m_objects.Get(position));
    if (result == nullptr && object != nullptr && object->PersistentId() == persistentId) result = object;
  });
  return result;
}

KxNamedObject* KxModel::GetNamedObject(ReferenceTarget* id) {
  return dynamic_cast<KxNamedObject*>(FindObject(id));
}

KxNamedObject* KxModel::GetNamedObject(unsigned long persistentId) {
  KxNamedObject* result = nullptr;
  ByPersistentId().Of(static_cast<uint32_t>(persistentId)).ForEach([&](int position) {
    auto* named = dynamic_cast<KxNamedObject*>(m_objects.Get(position));
    if (result == nullptr && named != nullptr && named->PersistentId() == persistentId) result = named;
  });
  return result;
}

WStr KxModel::DefaultObjectBaseName() {
  // Copied once the string table answers; an early caller gets the text without freezing it empty.
  static wchar_t buffer[kKxStringBufferSize] = {0};
  static bool loaded = false;
  if (!loaded) {
    const wchar_t* text = GetString(kDefaultObjectBaseNameString);
    if (text == nullptr) return WStr(L"Obj");
    int n = 0;
    for (; n < kKxStringBufferSize - 1 && text[n] != 0; ++n) buffer[n] = text[n];
    buffer[n] = 0;
    loaded = true;
  }
  return WStr(buffer);
}

Kx::Status KxModel::AppendIdSetByKindOf(Kx::Types kind, KxObjectIdSet& set) {
  for (int i = 0; i < m_objects.Count(); ++i) {
    KxObject* object = ObjectOf(m_objects.Get(i));
    if (object != nullptr && object->IsKindOf(kind)) set.Add(object->ObjectId());
  }
  return Kx::Success;
}

int KxModel::EditableCVSet(KxObjectIdSet& out) {
  out = m_editableCVs;
  return 1;
}

// --- Model-wide operations --------------------------------------------------------------------------

void KxModel::EvaluateControllers(int t) {
  for (int i = 0; i < m_objects.Count(); ++i) {
    KxObject* object = ObjectOf(m_objects.Get(i));
    if (object != nullptr) object->EvaluateControllers(t);
  }
}

Kx::Status KxModel::InvalidateByKindOf(Kx::Types kind) {
  for (int i = 0; i < m_objects.Count(); ++i) {
    KxObject* object = ObjectOf(m_objects.Get(i));
    if (object != nullptr && object->IsKindOf(kind)) object->Invalidate(1);
  }
  return Kx::Success;
}

Kx::Status KxModel::InvalidateDisplayByKindOf(Kx::Types kind) {
  for (int i = 0; i < m_objects.Count(); ++i) {
    KxObject* object = ObjectOf(m_objects.Get(i));
    if (object != nullptr && object->IsKindOf(kind)) object->InvalidateDisplay();
  }
  return Kx::Success;
}

Interval KxModel::ValidityInterval(int t) {
  Interval valid = InfiniteTimeInterval;
  for (int i = 0; i < m_objects.Count(); ++i) {
    KxObject* object = ObjectOf(m_objects.Get(i));
    if (object != nullptr && NarrowsModelValidity(object->Type())) valid &= object->ValidityInterval(t);
  }
  return valid;
}

void KxModel::RescaleWorldUnits(float factor) {
  std::unordered_set<const ReferenceTarget*> rescaled;
  std::unordered_set<const ReferenceTarget*>* outer = m_rescaled;
  m_rescaled = &rescaled;
  const Kx::Types passes[] = {Kx::KxSurfaceType, Kx::KxCurveType, Kx::KxPointType};
  for (Kx::Types kind : passes) {
    for (int i = 0; i < m_objects.Count(); ++i) {
      KxObject* object = ObjectOf(m_objects.Get(i));
      if (object != nullptr && object->IsKindOf(kind)) object->RescaleWorldUnits(factor);
    }
  }
  for (int i = 0; i < m_objects.Count(); ++i) {
    KxObject* object = ObjectOf(m_objects.Get(i));
    if (object == nullptr) continue;
    bool done = false;
    for (Kx::Types kind : passes) done = done || object->IsKindOf(kind);
    if (!done) object->RescaleWorldUnits(factor);
  }
  m_rescaled = outer;
}

bool KxModel::FirstRescaleOf(const ReferenceTarget* object) {
  return m_rescaled == nullptr || m_rescaled->insert(object).second;
}

ZqMesh* KxModel::GetMesh(ReferenceTarget* id, int t) {
  KxSurface* surface = KxSurface::Cast(ObjectOf(id));
  return surface != nullptr ? surface->GetMesh(t, KxMeshView) : nullptr;
}

Kx::Status KxModel::GetPolyLineArray(PolyLineArray& out, int t) {
  int next = 0;
  for (int i = 0; i < m_objects.Count(); ++i) {
    auto* curve = dynamic_cast<KxCurve*>(ObjectOf(m_objects.Get(i)));
    if (curve == nullptr) continue;
    PolyLine* line = curve->GetPolyLine(t);
    // Short of memory the array cannot hold the line: reported rather than dropped silently.
    if (next >= out.Count() && out.SetCount(next + 1) <= next) return Kx::Failure;
    out[next++] = line;
  }
  // Entries past the last curve (an earlier, longer answer) go, so the count is the curves' count.
  out.SetCount(next);
  return Kx::Success;
}

Kx::Status KxModel::GetMeshArray(ZqMeshArray& out, int t) {
  int next = 0;
  for (int i = 0; i < m_objects.Count(); ++i) {
    auto* surface = dynamic_cast<KxSurface*>(ObjectOf(m_objects.Get(i)));
    if (surface == nullptr) continue;
    ZqMesh* mesh = surface->GetMesh(t, KxMeshView);
    if (next >= out.Count() && out.SetCount(next + 1) <= next) return Kx::Failure;
    out[next++] = mesh;
  }
  out.SetCount(next);
  return Kx::Success;
}

// --- Persistent-id index ----------------------------------------------------------------------------

void KxModel::IndexPosition(int position, ReferenceTarget* target) const {
  if (target == nullptr || m_indexDeferred) return;
  SlotKey& key = m_slotKeys[static_cast<size_t>(position)];
  key.target = target;
  m_byId.Insert(target, position);
  if (m_persistentIdsDeferred) {
    // The build reads this position's object.
    m_notedKeys = std::min(m_notedKeys, static_cast<size_t>(position));
    return;
  }
  KxObject* object = ObjectOf(target);
  if (object == nullptr) return;
  key.persistentId = static_cast<uint32_t>(object->PersistentId());
  key.hasPersistentId = true;
  m_byPersistentId.Insert(key.persistentId, position);
}

void KxModel::UnindexPosition(int position) {
  if (m_indexDeferred) return;
  SlotKey& key = m_slotKeys[static_cast<size_t>(position)];
  if (key.target == nullptr) return;
  m_byId.Erase(key.target, position);
  if (m_persistentIdsDeferred)
    m_notedKeys = std::min(m_notedKeys, static_cast<size_t>(position));
  else if (key.hasPersistentId)
    m_byPersistentId.Erase(key.persistentId, position);
  key = SlotKey{};
}

int KxModel::ObjectListPosition(const ReferenceTarget* id) const {
  return id != nullptr ? ById().First(id) : -1;
}

int KxModel::ObjectListPositionNear(const ReferenceTarget* id, int near) const {
  // The list beside near is at hand where a large model's index is not; without repeats the only
  // entry holding id is its first.
  constexpr int kNear = 8;
  if (id == nullptr) return -1;
  const KxPositionIndex<const ReferenceTarget*>& byId = ById();
  const int count = m_objects.Count();
  if (!byId.HasRepeats() && near >= 0 && near < count) {
    ReferenceTarget* const* entry = m_objects.Ids().Addr(near);
    const int end = std::min(count, near + kNear);
    for (int i = near; i < end; ++i, ++entry)
      if (*entry == id) return i;
  }
  return byId.First(id);
}

const KxPositionIndex<const ReferenceTarget*>& KxModel::ById() const {
  if (m_indexDeferred) BuildIdIndex();
  return m_byId;
}

const KxPositionIndex<uint32_t>& KxModel::ByPersistentId() const {
  if (m_indexDeferred) BuildIdIndex();
  if (m_persistentIdsDeferred) BuildPersistentIdIndex();
  return m_byPersistentId;
}

void KxModel::PersistentIdChanged(KxObject* object, uint32_t) {
  if (m_indexDeferred) return;  // the build reads the new id
  if (m_persistentIdsDeferred) {
    // As above, for every position of the object; a key noted before the change is stale.
    m_byId.Of(object->ObjectId()).ForEach(
        [&](int position) { m_notedKeys = std::min(m_notedKeys, static_cast<size_t>(position)); });
    return;
  }
  // A copy: re-indexing a position changes the positions of the id.
  m_byId.Of(object->ObjectId()).ForEach([&](int position) {
    UnindexPosition(position);
    IndexPosition(position, object->ObjectId());
  });
}

void KxModel::RebuildPersistentIdIndex() {
  BuildIndexes();
  ++m_listVersion;
}

void KxModel::BuildIndexes() const {
  BuildIdIndex();
  BuildPersistentIdIndex();
}

void KxModel::BuildIdIndex() const {
  m_indexDeferred = false;
  m_persistentIdsDeferred = true;
  m_notedKeys = 0;
  const int count = m_objects.Count();
  m_byId.Clear();
  m_byId.Reserve(static_cast<size_t>(count));
  // The keys first, then the index in a pass of its own that asks for a key's slot a few keys before
  // inserting it: a large model's indexes are far larger than the cache and every key lands in a
  // random line of them, which one insertion after another pays for in full.
  m_slotKeys.assign(static_cast<size_t>(count), SlotKey{});
  const Tab<ReferenceTarget*>& listed = m_objects.Ids();
  for (int i = 0; i < count; ++i) m_slotKeys[static_cast<size_t>(i)].target = listed[i];
  for (int i = 0; i < count; ++i) {
    if (i + kIndexAhead < count) m_byId.Prefetch(m_slotKeys[static_cast<size_t>(i + kIndexAhead)].target);
    const SlotKey& key = m_slotKeys[static_cast<size_t>(i)];
    if (key.target != nullptr) m_byId.Insert(key.target, i);
  }
}

void KxModel::BuildPersistentIdIndex() const {
  m_persistentIdsDeferred = false;
  const size_t count = m_slotKeys.size();
  m_byPersistentId.Clear();
  m_byPersistentId.Reserve(count);
  // Positions past the run the load's list check noted have their objects read here.
  const size_t noted = std::min(m_notedKeys, count);
  m_notedKeys = 0;
  for (size_t i = noted; i < count; ++i) {
    if (i + kIndexAhead < count) __builtin_prefetch(m_slotKeys[i + kIndexAhead].target);
    SlotKey& key = m_slotKeys[i];
    key.persistentId = 0;
    key.hasPersistentId = false;
    if (KxObject* object = ObjectOf(const_cast<ReferenceTarget*>(key.target))) {
      key.persistentId = static_cast<uint32_t>(object->PersistentId());
      key.hasPersistentId = true;
    }
  }
  for (size_t i = 0; i < count; ++i) {
    if (i + kIndexAhead < count) m_byPersistentId.Prefetch(m_slotKeys[i + kIndexAhead].persistentId);
    const SlotKey& key = m_slotKeys[i];
    if (key.hasPersistentId) m_byPersistentId.Insert(key.persistentId, static_cast<int>(i));
  }
}

// --- References and sub-animations ------------------------------------------------------------------

int KxModel::ReferenceSlotCount() { return m_objects.Count() + 1; }

ReferenceTarget* KxModel::ReferenceSlotTarget(int i) {
  if (i == 0) return m_master;
  return i > 0 ? m_objects.Get(i - 1) : nullptr;
}

void KxModel::AssignReferenceSlot(int i, ReferenceTarget* target) {
  if (i < 0) return;
  if (i == 0) {
    m_master = target;
    return;
  }
  const int position = i - 1;
  if (position < m_objects.Count()) {
    if (m_objects.Get(position) == target) return;
    UnindexPosition(position);
  }
  if (m_objects.Set(position, target) != Kx::Success) return;
  // A deferred index sizes its keys when it is built.
  if (!m_indexDeferred && m_slotKeys.size() < static_cast<size_t>(m_objects.Count()))
    m_slotKeys.resize(m_objects.Count());
  m_longestList = std::max(m_longestList, m_objects.Count());
  IndexPosition(position, target);
  ++m_listVersion;
}

void KxModel::RebuildTopLevelSet() {
  m_topLevel.Clear();
  for (int i = 0; i < m_objects.Count(); ++i) {
    KxObject* object = ObjectOf(m_objects.Get(i));
    if (object != nullptr && object->IsTopLevel()) m_topLevel.Add(object->ObjectId());
  }
  m_topLevelVersion = m_listVersion;
}

int KxModel::SubAnimCount() {
  RebuildTopLevelSet();
  return m_topLevel.Count() + 1;
}

Animatable* KxModel::SubAnimAt(int i) {
  if (i == 0) return m_master;
  // The set as SubAnimCount built it, unless objects joined or left since: then it would name killed
  // or wrong objects.
  if (m_topLevelVersion != m_listVersion) RebuildTopLevelSet();
  return i > 0 ? m_topLevel.GetIdByIndex(i - 1) : nullptr;
}

WStr KxModel::SubAnimName(int i) {
  if (i == 0) {
    const wchar_t* text = GetString(kMasterControlNameString);
    return WStr(text != nullptr ? text : L"Kx Master CV Control");
  }
  if (m_topLevelVersion != m_listVersion) RebuildTopLevelSet();
  KxObject* object = i > 0 ? ObjectOf(m_topLevel.GetIdByIndex(i - 1)) : nullptr;
  if (object == nullptr) return WStr(L" ");
  const wchar_t* name = object->Name();
  return WStr(name != nullptr ? name : L"");
}

ReferenceTarget* KxModel::AnimGraphChildAt(int i) {
  ReferenceTarget* target = ReferenceSlotTarget(i);
  KxObject* object = ObjectOf(target);
  return object != nullptr && object->IsTopLevel() ? target : nullptr;
}

// --- Identity, undo, messages -----------------------------------------------------------------------

HostClassId KxModel::ClassID() { return kKxModelClassId; }

uint32_t KxModel::SuperClassID() { return kKxSuperClassId; }

WStr KxModel::ClassName() { return WStr(L"KxModel"); }

void* KxModel::GetInterface(uint32_t id) {
  if (id == kModelInterfaceId) return this;
  return KxReferenceable::GetInterface(id);
}

void KxModel::DisplayChanged() { Invalidate(1); }

void KxModel::ReplaceRefs(ReferenceTarget*, ReferenceTarget*) {}

void KxModel::HoldForUndo(int hint, BOOL) { HoldDefaultRestore(this, hint, FALSE); }

void KxModel::DropKilledObject(ReferenceTarget* object) {
  if (object == nullptr) return;
  if (m_master == object) DeleteReference(0);
  // A copy: deleting a reference unindexes its position.
  ById().Of(object).ForEach([&](int position) { DeleteReference(position + 1); });
}

RefResult KxModel::HandleReferenceMessage(Interval changeInt, ReferenceTarget* sender, ChangePart& part,
                                          MessageCode message) {
  if (message == KxMsgObjectKilled) {
    DropKilledObject(reinterpret_cast<ReferenceTarget*>(part));
    return HostResultStop;
  }
  return KxReferenceable::HandleReferenceMessage(changeInt, sender, part, message);
}
