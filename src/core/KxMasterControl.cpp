// KxMasterControl: construction, the served vertex set kept in step with the master controller's
// sub-controllers, the animation tree, chunks, the post-load re-placing and the undo snapshot.
#include "core/KxMasterControl.h"

#include <algorithm>
#include <new>
#include <vector>

#include "core/KxClassIds.h"
#include "core/KxGetString.h"
#include "core/KxIdToIdMap.h"
#include "core/KxMasterControlRestore.h"
#include "core/KxModel.h"
#include "host/CachedCast.h"
#include "host/ClassRegistry.h"
#include "host/Control.h"
#include "host/Hold.h"
#include "host/MasterPointControl.h"
#include "host/Streams.h"
#include "params/KxCV.h"

namespace {

constexpr int kPointString = 19;
constexpr int kMasterControlString = 45;

ReferenceTarget* MakeLoadingMasterControl() { return new KxMasterControl(); }

struct MasterControlClassRegistration {
  MasterControlClassRegistration() {
    ClassRegistry::Register(KxClassIdOf(Kx::KxMasterControlType), kKxSuperClassId, &MakeLoadingMasterControl);
  }
};
const MasterControlClassRegistration g_masterControlClassRegistration;

WStr StringOr(int id, const wchar_t* fallback) {
  const wchar_t* text = GetString(id);
  return WStr(text != nullptr ? text : fallback);
}

}  // namespace

// Re-places the sub-controllers once the loaded vertices and their controllers exist. The control
// and the callback know each other, so whichever goes first tells the other.
class KxMasterControl::PostLoad : public PostLoadCallback {
 public:
  explicit PostLoad(KxMasterControl* control) : m_control(control) {}
  ~PostLoad() override {
    if (m_control != nullptr) m_control->m_postLoad = nullptr;
  }
  void RunAfterLoad(ILoad*) override {
    if (m_control != nullptr) m_control->RebuildSubControllers();
    delete this;
  }
  void Forget() { m_control = nullptr; }

 private:
  KxMasterControl* m_control;
};

KxMasterControl::KxMasterControl() = default;

KxMasterControl::KxMasterControl(KxModel* model) {
  SetModel(model);
  ReplaceReference(0, NewDefaultMasterPointController(), TRUE);
}

KxMasterControl::KxMasterControl(const KxMasterControl& other)
    : KxNamedObject(other), m_cvs(other.m_cvs), m_indexed(false) {
  theHold.Suspend();
  ReplaceReference(0, other.m_controller, TRUE);
  theHold.Resume();
}

KxMasterControl::~KxMasterControl() { DetachPostLoad(); }

void KxMasterControl::DetachPostLoad() {
  if (m_postLoad != nullptr) m_postLoad->Forget();
  m_postLoad = nullptr;
}

KxRuntimeTypeable* KxMasterControl::Copy() const { return new KxMasterControl(*this); }

int KxMasterControl::RemapReferences(KxIdToIdMap& map, BOOL notify) {
  KxNamedObject::RemapReferences(map, notify);
  KxObjectIdSet served(0, 19);
  for (int i = 0; i < m_cvs.Count(); ++i) {
    ReferenceTarget* copy = nullptr;
    if (map.Map(m_cvs.GetIdByIndex(i), copy) == Kx::Success && copy != nullptr) served.FAdd(copy);
  }
  m_cvs = served;
  m_indexed = false;
  if (notify && m_controller != nullptr) RebuildSubControllers();
  return 1;
}

// --- The served vertices -----------------------------------------------------------------------------

void KxMasterControl::EnsureIndexed() {
  if (m_indexed) {
    IndexAppended();
    return;
  }
  m_slotOf.Clear();
  m_unindexed.clear();
  const int count = m_cvs.Count();
  m_slotOf.Reserve(static_cast<size_t>(count));
  // The list is made whole at the end: each id's slot is its place among those kept.
  std::vector<ReferenceTarget*> kept;
  kept.reserve(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    ReferenceTarget* id = m_cvs.GetIdByIndex(i);
    if (!m_slotOf.InsertFirst(id, static_cast<int>(kept.size()))) continue;
    kept.push_back(id);
  }
  m_order.Assign(std::move(kept));
  m_indexed = true;
  if (m_order.Count() == count) return;
  // A read set may repeat an id: it keeps its first place.
  m_cvs.Clear();
  m_order.ForEach([&](ReferenceTarget* id) { m_cvs.FAdd(id); });
}

void KxMasterControl::IndexAppended() {
  if (m_unindexed.empty()) return;
  m_slotOf.Reserve(static_cast<size_t>(m_order.Count()));
  // The index of a large set is cold and scattered: each cell is asked for a few ids early.
  constexpr size_t kAhead = 8;
  for (size_t i = 0; i < m_unindexed.size(); ++i) {
    if (i + kAhead < m_unindexed.size()) m_slotOf.Prefetch(m_unindexed[i + kAhead].first);
    m_slotOf.Insert(m_unindexed[i].first, m_unindexed[i].second);
  }
  m_unindexed.clear();
}

void KxMasterControl::Reindex() {
  m_unindexed.clear();
  m_slotOf.Clear();
  m_order.ForEachSlot([&](int slot, ReferenceTarget* id) { m_slotOf.Insert(id, slot); });
}

ReferenceTarget* KxMasterControl::IdAt(int i) const { return i >= 0 ? m_cvs.GetIdByIndex(i) : nullptr; }

int KxMasterControl::IndexOf(const ReferenceTarget* id) {
  EnsureIndexed();
  const int slot = m_slotOf.First(id);
  return slot >= 0 ? m_order.PositionOfSlot(slot) : -1;
}

Control* KxMasterControl::PointControllerAt(int i) const {
  // By the language's cast: an object may answer the vertex kind without being a KxCV.
  auto* cv = CachedCast<KxCV>(IdAt(i));
  return cv != nullptr ? cv->PointController() : nullptr;
}

void KxMasterControl::AddControlledCV(KxObject* cv) {
  if (cv == nullptr) return;
  int i = IndexOf(cv->ObjectId());
  if (i < 0) i = Append(cv->ObjectId(), false);
  PlaceAt(i);
}

void KxMasterControl::AddNewControlledCV(KxObject* cv) {
  if (cv == nullptr) return;
  if (!m_indexed) EnsureIndexed();
  const int i = Append(cv->ObjectId(), true);
  // A vertex without a point controller only needs its place in the sub-controller list, which is
  // sized once the whole run is in (SizeSubControllers) rather than one step a vertex.
  if (m_controller != nullptr && PointControllerAt(i) != nullptr) PlaceAt(i);
}

void KxMasterControl::SizeSubControllers() {
  if (m_controller != nullptr) m_controller->ResizeSubControllers(m_order.Count(), 0);
}

int KxMasterControl::Append(ReferenceTarget* id, bool indexLater) {
  const int slot = m_order.PushBack(id);
  if (indexLater) {
    m_unindexed.emplace_back(id, slot);
  } else {
    m_slotOf.Insert(id, slot);
  }
  m_cvs.FAdd(id);
  const int i = m_order.Count() - 1;
  RecordServedChange(id, i, true);
  return i;
}

void KxMasterControl::PlaceAt(int i) {
  if (m_controller == nullptr) return;
  m_controller->ResizeSubControllers(m_order.Count(), 0);
  if (Control* point = PointControllerAt(i)) m_controller->PlaceSubController(i, point);
}

void KxMasterControl::ReserveControlledCVs(int count) {
  if (count <= 0) return;
  EnsureIndexed();
  // New vertices' index entries wait until the index is next asked, which is sized then for all of
  // them (IndexAppended): only the waiting list is filled meanwhile.
  m_unindexed.reserve(m_unindexed.size() + static_cast<size_t>(count));
}

void KxMasterControl::UpdateCVController(KxObject* cv, Control* pointController) {
  if (cv == nullptr || m_controller == nullptr) return;
  const int i = IndexOf(cv->ObjectId());
  if (i >= 0) m_controller->PlaceSubController(i, pointController);
}

void KxMasterControl::RemoveControlledCV(KxObject* obj) {
  if (obj == nullptr || !obj->IsKindOf(Kx::KxCVType)) return;
  const int i = IndexOf(obj->ObjectId());
  if (i >= 0) {
    RecordServedChange(obj->ObjectId(), i, false);
    if (auto* master = dynamic_cast<MasterPointControl*>(m_controller)) {
      // Each later sub-controller moves down with its vertex, as one step of the master.
      if (i < master->SubControllerCount()) master->EraseSubController(i);
    } else if (m_controller != nullptr) {
      if (m_controller->SubControllerAt(i) != nullptr) m_controller->DeleteReference(i);
      const int count = m_order.Count();
      for (int j = i; j + 1 < count; ++j)
        m_controller->PlaceSubController(j, m_controller->SubControllerAt(j + 1));
    }
    m_slotOf.Erase(obj->ObjectId(), m_order.SlotOf(i));
    if (m_order.Erase(i)) Reindex();
    m_cvs.RemoveAt(i);
  }
  if (m_controller != nullptr) m_controller->ResizeSubControllers(m_order.Count(), 0);
}

void KxMasterControl::RecordServedChange(ReferenceTarget* id, int index, bool joined) {
  if (BitFlags().GetBit(KxBitFlags::kNeverHeld) != 0) return;
  // An edit of the scene: outside any hold it makes the redo stack stale.
  theHold.NoteChange();
  if (!theHold.Holding()) return;
  if (auto* record = new KxMasterControlRestore(this, id, index, joined)) theHold.Put(record);
}

void KxMasterControl::RestoreServed(ReferenceTarget* id, int index) {
  if (id == nullptr || IndexOf(id) >= 0) return;
  index = std::min(std::max(index, 0), m_order.Count());
  if (m_order.Insert(index, id)) {
    Reindex();
  } else {
    m_slotOf.Insert(id, m_order.SlotOf(index));
  }
  m_cvs.FInsertAt(index, id);
}

void KxMasterControl::RestoreUnserved(ReferenceTarget* id) {
  const int i = IndexOf(id);
  if (i < 0) return;
  m_slotOf.Erase(id, m_order.SlotOf(i));
  if (m_order.Erase(i)) Reindex();
  m_cvs.RemoveAt(i);
}

KxModel* KxMasterControl::ServedModel() {
  if (Model() != nullptr) return Model();
  for (int i = 0; i < DependentCount(); ++i) {
    auto* model = dynamic_cast<KxModel*>(DependentAt(i));
    if (model != nullptr && model->MasterControl() == this) return model;
  }
  return nullptr;
}

void KxMasterControl::RebuildSubControllers() {
  // Only the ids of the model's own list are known to be live objects; nothing else is looked at.
  KxModel* model = ServedModel();
  m_slotOf.Clear();
  m_unindexed.clear();
  m_slotOf.Reserve(static_cast<size_t>(m_cvs.Count()));
  // Each vertex's point controller is read while the vertex is at hand: a loaded model's vertices
  // are too many to stay cached until the placing below. Resizing the list cannot change them: each
  // vertex links its own.
  std::vector<Control*> points;
  if (m_controller != nullptr) points.reserve(static_cast<size_t>(m_cvs.Count()));
  // Each id's vertex and its place in the control's index are fetched a few ids ahead (its place in
  // the model's list is found beside the one before). The list is made whole at the end: each id's
  // slot is its place among those kept.
  constexpr int kAhead = 8;
  const int count = m_cvs.Count();
  std::vector<ReferenceTarget*> kept;
  kept.reserve(static_cast<size_t>(count));
  int near = 0;
  for (int i = 0; i < count; ++i) {
    if (i + kAhead < count) {
      ReferenceTarget* ahead = m_cvs.GetIdByIndex(i + kAhead);
      m_slotOf.Prefetch(ahead);
      __builtin_prefetch(ahead);
    }
    ReferenceTarget* id = m_cvs.GetIdByIndex(i);
    if (model == nullptr || id == nullptr) continue;
    // The set mostly keeps the list's order: each vertex is looked for after the one before.
    const int position = model->ObjectListPositionNear(id, near);
    if (position < 0) continue;
    near = position + 1;
    auto* cv = CachedCast<KxCV>(id);
    if (cv == nullptr || !m_slotOf.InsertFirst(id, static_cast<int>(kept.size()))) continue;
    kept.push_back(id);
    if (m_controller != nullptr) points.push_back(cv->PointController());
  }
  m_order.Assign(std::move(kept));
  m_indexed = true;
  // The order keeps the set's first entries in the set's order: as long as the set, it is the set.
  if (m_order.Count() != m_cvs.Count()) {
    m_cvs.Clear();
    m_order.ForEach([&](ReferenceTarget* id) { m_cvs.FAdd(id); });
  }
  if (m_controller == nullptr) return;
  m_controller->ResizeSubControllers(m_order.Count(), 0);
  // Once the list has the set's length, an empty slot for a vertex without a point controller (most
  // of a loaded model's) is already what placing would make it.
  const bool sized = m_controller->ReferenceSlotCount() == m_order.Count();
  for (size_t i = 0; i < points.size(); ++i) {
    const int at = static_cast<int>(i);
    if (sized && points[i] == nullptr && m_controller->ReferenceSlotTarget(at) == nullptr) continue;
    m_controller->PlaceSubController(at, points[i]);
  }
}

// --- The animation tree ------------------------------------------------------------------------------

Animatable* KxMasterControl::SubAnimAt(int i) {
  if (i == 0) return m_controller;
  return i > 0 ? PointControllerAt(i - 1) : nullptr;
}

WStr KxMasterControl::SubAnimName(int i) {
  if (i == 0) return StringOr(kMasterControlString, L"Master CV Control");
  auto* cv = i > 0 ? CachedCast<KxObject>(IdAt(i - 1)) : nullptr;
  if (cv == nullptr) return WStr(L" ");
  const wchar_t* name = cv->Name();
  return WStr(name != nullptr ? name : L" ");
}

BOOL KxMasterControl::IsAnimated() { return m_controller != nullptr ? m_controller->IsAnimated() : FALSE; }

WStr KxMasterControl::ControllerSubAnimName(int i) {
  return i == 0 ? StringOr(kPointString, L"Point") : WStr(L" ");
}

HostClassId KxMasterControl::ClassID() { return KxClassIdOf(Kx::KxMasterControlType); }

uint32_t KxMasterControl::SuperClassID() { return kKxSuperClassId; }

WStr KxMasterControl::ClassName() { return WStr(L"KxMasterControl"); }

BOOL KxMasterControl::HideOwnTreeLevel() { return TRUE; }

ReferenceTarget* KxMasterControl::ReferenceSlotTarget(int i) { return i == 0 ? m_controller : nullptr; }

void KxMasterControl::AssignReferenceSlot(int i, ReferenceTarget* target) {
  if (i == 0) m_controller = ControlOfKind(target, kMasterPointControlSuperClass);
}

BOOL KxMasterControl::IsControllerRef(int i) { return i == 0 ? TRUE : FALSE; }

// --- Persistence -------------------------------------------------------------------------------------

IOResult KxMasterControl::Save(ISave* isave) {
  isave->StartChunk(kKxMasterControlChunk);
  const IOResult r = m_cvs.Save(isave);
  isave->FinishChunk();
  return r;
}

IOResult KxMasterControl::Load(ILoad* iload) {
  IOResult r = iload->EnterChunk();
  if (r != IOResultOk) return r;
  IOResult read = IOResultOk;
  if (iload->EnteredChunkId() == kKxMasterControlChunk) {
    read = m_cvs.Load(iload);
    m_indexed = false;
    if (read == IOResultOk && m_postLoad == nullptr) {
      auto* callback = new (std::nothrow) PostLoad(this);
      if (callback == nullptr) {
        read = IOResultError;
      } else {
        m_postLoad = callback;
        iload->QueuePostLoadCallback(callback);
      }
    }
  }
  r = iload->LeaveChunk();
  if (read != IOResultOk) return read;
  return r;
}

IOResult KxMasterControl::SaveState(ISave* isave, BOOL) { return m_cvs.Save(isave); }

IOResult KxMasterControl::LoadState(ILoad* iload, BOOL) {
  const IOResult r = m_cvs.Load(iload);
  m_indexed = false;
  return r;
}
