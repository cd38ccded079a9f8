// KxModel in scene files: its chunk of every version, the post-load conversion to the current form
// (the older versions' reference shift and new master control, the collection of served control
// vertices, the compaction of the object list) and the registration of the model and its master
// control with the host's class registry.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <new>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

#include "core/KxClassIds.h"
#include "core/KxMasterControl.h"
#include "core/KxModel.h"
#include "core/KxObject.h"
#include "core/KxObjectId2dArray.h"
#include "core/KxValueIo.h"
#include "curves/KxCurve.h"
#include "host/CachedCast.h"
#include "host/ClassRegistry.h"
#include "host/Control.h"
#include "host/FlatHashMap.h"
#include "host/Streams.h"
#include "host/TessApprox.h"
#include "params/KxCV.h"
#include "params/KxPoint.h"

namespace {

constexpr unsigned short kModelChunk = 2045;
constexpr unsigned short kModelChunk2040 = 2040;
constexpr unsigned short kModelChunk2030 = 2030;
constexpr unsigned short kModelChunk2020 = 2020;
constexpr unsigned short kModelChunk1000 = 1000;
constexpr unsigned short kCountsChunk = 2010;
constexpr unsigned short kOldestCountsChunk = 2000;
constexpr uint64_t kCountsBytes = 8;
constexpr uint64_t kOldestCountsBytes = 4;

ReferenceTarget* MakeLoadingModel() { return new KxModel(0); }

// The master control registers itself beside its class.
struct ModelClassRegistration {
  ModelClassRegistration() { ClassRegistry::Register(kKxModelClassId, kKxSuperClassId, &MakeLoadingModel); }
};
const ModelClassRegistration g_modelClassRegistration;

bool IsControlVertexType(Kx::Types type) {
  return type >= Kx::KxNonDependentCVType && type <= Kx::Kx2dCVType;
}

// Whether no id repeats. Ids of a sound model run from 1 to about their count: a bit per possible id
// then fits the cache where a table of them would not; sparse ids are tabled.
bool DistinctIds(const std::vector<unsigned long>& ids, unsigned long largest) {
  if (largest <= 64 * static_cast<unsigned long>(ids.size()) + 64) {
    std::vector<uint64_t> seen(static_cast<size_t>(largest) / 64 + 1, 0);
    for (unsigned long id : ids) {
      uint64_t& word = seen[id / 64];
      const uint64_t bit = uint64_t{1} << (id % 64);
      if ((word & bit) != 0) return false;
      word |= bit;
    }
    return true;
  }
  FlatHashMap<unsigned long, char> seen;
  seen.Reserve(ids.size());
  for (unsigned long id : ids)
    if (!seen.Insert(id, 0).second) return false;
  return true;
}

// Enters the next chunk, runs read inside it and leaves it; the first error wins.
template <class Read>
IOResult ReadInNextChunk(ILoad* iload, Read&& read) {
  IOResult r = iload->EnterChunk();
  if (r != IOResultOk) return r;
  r = read();
  const IOResult left = iload->LeaveChunk();
  return r != IOResultOk ? r : left;
}

// The bases a loaded list's checks ask of an object, found from the last few dynamic types met: a
// model's list mixes a handful of classes, and a cached cast for each base of each object costs more
// than the checks it serves. Without virtual bases (CachedCast's own condition) the offset of a base
// in an object depends on the object's dynamic type alone.
class LoadedBases {
 public:
  struct Bases {
    KxObject* object = nullptr;
    KxCVGridOwner* cvs = nullptr;
    KxPointGridOwner* points = nullptr;
    KxCV* cv = nullptr;
    KxPoint* point = nullptr;
  };

  Bases Of(ReferenceTarget* p) {
    if (p == nullptr) return {};
    const std::type_info* type = &typeid(*p);
    char* whole = static_cast<char*>(dynamic_cast<void*>(p));
    for (const Known& known : m_known)
      if (known.type == type) return Apply(known, whole);
    Known& learnt = m_known[m_next++ % kKnown];
    learnt = {type,
              OffsetOf<KxObject>(p, whole),
              OffsetOf<KxCVGridOwner>(p, whole),
              OffsetOf<KxPointGridOwner>(p, whole),
              OffsetOf<KxCV>(p, whole),
              OffsetOf<KxPoint>(p, whole)};
    return Apply(learnt, whole);
  }

 private:
  static constexpr size_t kKnown = 4;
  static constexpr std::ptrdiff_t kAbsent = PTRDIFF_MIN;  // the object is not of that kind
  struct Known {
    const std::type_info* type = nullptr;
    std::ptrdiff_t object, cvs, points, cv, point;
  };

  template <class To>
  static std::ptrdiff_t OffsetOf(ReferenceTarget* p, char* whole) {
    To* to = CachedCast<To>(p);
    return to != nullptr ? reinterpret_cast<char*>(to) - whole : kAbsent;
  }
  template <class To>
  static To* At(char* whole, std::ptrdiff_t offset) {
    return offset != kAbsent ? reinterpret_cast<To*>(whole + offset) : nullptr;
  }
  static Bases Apply(const Known& known, char* whole) {
    return {At<KxObject>(whole, known.object), At<KxCVGridOwner>(whole, known.cvs),
            At<KxPointGridOwner>(whole, known.points), At<KxCV>(whole, known.cv),
            At<KxPoint>(whole, known.point)};
  }

  Known m_known[kKnown] = {};
  size_t m_next = 0;
};

}  // namespace

// Runs with the library's other callbacks (order 5); the loader runs the root model's last.
class KxModelPostLoadCallback : public PostLoadCallback {
 public:
  KxModelPostLoadCallback(KxModel* model, int version) : m_model(model), m_version(version) {}
  void RunAfterLoad(ILoad* iload) override {
    // A refusal makes the loader destroy everything it made and answer the failure.
    std::string reason;
    if (!m_model->ConvertAfterLoad(m_version, reason))
      iload->FailLoad(reason.empty() ? "the model cannot be brought to the current form" : reason.c_str());
    delete this;
  }

 private:
  KxModel* m_model;
  int m_version;
};

// --- Save and load ----------------------------------------------------------------------------------

IOResult KxModel::Save(ISave* isave) {
  if (isave == nullptr) return IOResultError;
  isave->StartChunk(kModelChunk);
  isave->StartChunk(kCountsChunk);
  IOResult r = KxWriteInt32(isave, m_objects.Count());
  if (r == IOResultOk) r = KxWriteInt32(isave, static_cast<int32_t>(m_nextPersistentId));
  isave->FinishChunk();
  if (r == IOResultOk) r = SaveTessSettings(isave);
  isave->FinishChunk();
  return r;
}

IOResult KxModel::Load(ILoad* iload) {
  if (iload == nullptr) return IOResultError;
  IOResult r = iload->EnterChunk();
  if (r != IOResultOk) return r;
  int version = iload->EnteredChunkId();
  switch (version) {
    case kModelChunk:
    case kModelChunk2040:
    case kModelChunk2030:
    case kModelChunk2020:
      r = LoadRecentLayout(iload);
      break;
    case kModelChunk1000:
      r = LoadOldestLayout(iload);
      break;
    default: {
      // Nothing of the post-load conversion or its checks would run on a model read without them: a
      // version this library does not read fails the load.
      const std::string reason =
          "the model chunk has version " + std::to_string(version) + ", which this library does not read";
      iload->FailLoad(reason.c_str());
      r = IOResultError;
      break;
    }
  }
  const IOResult left = iload->LeaveChunk();
  if (r == IOResultOk) r = left;
  if (r != IOResultOk) return r;
  // Version 2020 had the layout of 2030 and converts as it does.
  auto* callback = new (std::nothrow)
      KxModelPostLoadCallback(this, version == kModelChunk2020 ? kModelChunk2030 : version);
  if (callback == nullptr) return IOResultError;
  iload->QueuePostLoadCallback(callback);
  return IOResultOk;
}

IOResult KxModel::LoadRecentLayout(ILoad* iload) {
  int32_t count = 0;
  int32_t next = 0;
  IOResult r = ReadInNextChunk(iload, [&] {
    if (iload->BytesLeftInChunk() < kCountsBytes) return IOResultError;
    IOResult read = KxReadInt32(iload, count);
    if (read == IOResultOk) read = KxReadInt32(iload, next);
    return read;
  });
  if (r != IOResultOk) return r;
  if (count < 0) return IOResultError;
  m_surfaceApprox = KxSurfaceApprox();
  m_curveApprox = KxCurveApprox();
  m_zqCurveApprox = KxZqCurveApprox();
  r = LoadTessSettings(iload);
  if (r != IOResultOk) return r;
  m_nextPersistentId = static_cast<uint32_t>(next);
  return IOResultOk;
}

IOResult KxModel::LoadOldestLayout(ILoad* iload) {
  int32_t count = 0;
  int32_t next = static_cast<int32_t>(m_nextPersistentId);
  IOResult r = ReadInNextChunk(iload, [&] {
    const unsigned short id = iload->EnteredChunkId();
    if (id == kOldestCountsChunk) {
      if (iload->BytesLeftInChunk() < kOldestCountsBytes) return IOResultError;
      return KxReadInt32(iload, count);
    }
    if (id == kCountsChunk) {
      if (iload->BytesLeftInChunk() < kCountsBytes) return IOResultError;
      IOResult read = KxReadInt32(iload, count);
      if (read == IOResultOk) read = KxReadInt32(iload, next);
      return read;
    }
    return IOResultOk;
  });
  if (r != IOResultOk) return r;
  if (count < 0) return IOResultError;
  TessApprox view;
  r = ReadInNextChunk(iload, [&] { return view.Load(iload); });
  if (r != IOResultOk) return r;
  // Recorded and announced as an edit of the settings would be (a load records nothing).
  SetTess(view, KxApproxSurfView, 0);
  r = ReadInNextChunk(iload, [&] { return m_zqCurveApprox.Load(iload); });
  if (r != IOResultOk) return r;
  m_nextPersistentId = static_cast<uint32_t>(next);
  return IOResultOk;
}

// --- Post-load conversion ---------------------------------------------------------------------------

// The checks of a loaded model's list, run over its entries in list order as far as they are asked
// for. The list holds model objects only: anything else (a damaged entry naming a controller) is never
// deleted with the objects, nor saved as one; the first such entry stops the checks with a text. Each
// entry's grids name listed objects of their kind. Persistent ids are given once each and never 0: a
// list breaking that is damaged, and lookups by persistent id (a curve's of its vertices) would miss.
// The oldest layout saves no ids at all, so its objects come with 0 and are given fresh ones after the
// checks; every later version saves each object's. The checks read the objects, their grids and the
// model's index, nothing else, so checking ahead of the owners' settling changes nothing either sees;
// each id read is noted for the model's persistent-id index, built once the checks are done.
class KxModel::LoadedListCheck {
 public:
  LoadedListCheck(KxModel& model, int version, std::string& reason)
      : m_model(model),
        m_version(version),
        m_reason(reason),
        m_listed(model.m_objects.Ids()),
        m_count(static_cast<size_t>(model.m_objects.Count())) {
    m_entries.reserve(m_count);
    m_ids.reserve(m_count);
  }
  LoadedListCheck(const LoadedListCheck&) = delete;
  LoadedListCheck& operator=(const LoadedListCheck&) = delete;

  size_t Count() const { return m_count; }
  // Checks the entries before end not checked yet; false once a check failed.
  bool Through(size_t end) {
    end = std::min(end, m_count);
    while (m_sound && m_checked < end) CheckNext();
    return m_sound;
  }
  // Entry at, which Through must have checked.
  const LoadedEntry& Entry(size_t at) const { return m_entries[at]; }
  // Whether the whole list passes, once no id repeats. It is checked to its end (or its first entry
  // that is no model object) the first time; then every listed object is made this model's, whatever
  // model reference its damaged chunks named: one that believed otherwise would leave its vertices and
  // owners untold when it is deleted.
  bool Whole() {
    if (m_judged) return m_passed;
    m_judged = true;
    while (!m_notObject && m_checked < m_count) CheckNext();
    if (m_notObject) {
      m_reason = "the model's object list names something that is not a model object";
      return false;
    }
    if (!m_idsSound || !m_gridsSound || !DistinctIds(m_ids, m_largest)) return false;
    for (KxObject* object : m_strays) object->SetModel(&m_model);
    m_passed = true;
    return true;
  }
  // One above the largest id a counter can pass, 0 for none.
  uint32_t AboveIds() const { return m_above; }
  // The oldest layout's objects, which come without ids.
  const std::vector<KxObject*>& Unnumbered() const { return m_unnumbered; }
  // The object behind id (null for a non-object), as CachedCast finds it.
  KxObject* ObjectOf(ReferenceTarget* id) { return m_bases.Of(id).object; }

 private:
  // Whether the vertex and point grids of the entry at position name only listed objects (or null) of
  // their kind: vertices in a vertex grid, points in a point grid. Grids name their vertices and points
  // by id, without a reference: an entry this model does not list would be left pointing at whatever
  // the load frees for nobody holding it. An entry of another kind (a curve in a vertex grid) would be
  // taken for a vertex, and made to name the grid's owner as its own.
  bool GridsHoldListedObjects(const LoadedEntry& entry, int position) {
    auto listed = [&](const KxObjectId2dArray& grid, auto isKind) {
      for (int k = 0; k < grid.Ids().Count(); ++k) {
        ReferenceTarget* id = grid.Ids()[k];
        if (id != nullptr && (m_model.ObjectListPositionNear(id, position + 1) < 0 || !isKind(id)))
          return false;
      }
      return true;
    };
    auto isVertex = [&](ReferenceTarget* id) { return m_bases.Of(id).cv != nullptr; };
    auto isPoint = [&](ReferenceTarget* id) { return m_bases.Of(id).point != nullptr; };
    if (entry.cvs != nullptr && !listed(entry.cvs->GetCVArray(), isVertex)) return false;
    return entry.points == nullptr || listed(entry.points->GetPointArray(), isPoint);
  }

  void CheckNext() {
    constexpr size_t kAhead = 8;  // objects fetched ahead of the checks
    const size_t i = m_checked++;
    if (i + kAhead < m_count) __builtin_prefetch(m_listed[static_cast<int>(i + kAhead)]);
    const LoadedBases::Bases bases = m_bases.Of(m_listed[static_cast<int>(i)]);
    KxObject* object = bases.object;
    if (object == nullptr) {
      m_notObject = true;
      m_sound = false;
      return;
    }
    m_entries.push_back({object, bases.cvs, bases.points});
    if (m_gridsSound && !GridsHoldListedObjects(m_entries.back(), static_cast<int>(i))) m_gridsSound = false;
    const unsigned long id = object->PersistentId();
    m_model.NoteLoadedPersistentId(i, id);
    if (id == 0 && m_version == kModelChunk1000) {
      m_unnumbered.push_back(object);
    } else if (id == 0) {
      m_idsSound = false;
    } else {
      m_ids.push_back(id);
      m_largest = std::max(m_largest, id);
      if (id < UINT32_MAX) m_above = std::max(m_above, static_cast<uint32_t>(id) + 1);
    }
    if (object->Model() != &m_model) m_strays.push_back(object);
    m_sound = m_idsSound && m_gridsSound;
  }

  KxModel& m_model;
  const int m_version;
  std::string& m_reason;
  const Tab<ReferenceTarget*>& m_listed;
  const size_t m_count;
  LoadedBases m_bases;
  size_t m_checked = 0;  // entries read; m_entries holds them while every one was a model object
  std::vector<LoadedEntry> m_entries;
  std::vector<unsigned long> m_ids;
  std::vector<KxObject*> m_unnumbered;
  std::vector<KxObject*> m_strays;  // objects naming another model
  unsigned long m_largest = 0;
  uint32_t m_above = 0;
  bool m_idsSound = true;
  bool m_gridsSound = true;
  bool m_notObject = false;
  bool m_sound = true;  // no check failed so far
  bool m_judged = false;
  bool m_passed = false;
};

bool KxModel::ConvertAfterLoad(int version, std::string& reason) {
  switch (version) {
    case kModelChunk1000:
    case kModelChunk2030:
      ShiftReferencesUp();
      InstallNewMasterControl();
      if (version == kModelChunk1000) {
        if (!ConvertOlderObjects(reason)) return false;
        SyncMasterControllers();
      }
      break;
    case kModelChunk2040:
      // The control saves no model reference in this version either.
      if (MasterControl() != nullptr) MasterControl()->SetModel(this);
      CollectMasterControlCVs();
      break;
    default:
      // The current version saves its master control: one that is missing (or is something else) is
      // a damaged file. It saves no model reference.
      if (MasterControl() == nullptr) return false;
      MasterControl()->SetModel(this);
      break;
  }
  CompactObjects();
  LoadedListCheck check(*this, version, reason);
  const bool settled = SettleLoadedOwners(check);
  const bool whole = check.Whole();
  // Built from the ids the check noted: no pass of its own over the objects.
  if (m_persistentIdsDeferred) BuildPersistentIdIndex();
  if (!whole || !settled) return false;
  // A damaged counter must not give a loaded object's persistent id again, nor 0.
  m_nextPersistentId = std::max({m_nextPersistentId, uint32_t{1}, check.AboveIds()});
  // Told to the model one by one, so its index finds them by their new ids.
  for (KxObject* object : check.Unnumbered()) {
    if (m_nextPersistentId == UINT32_MAX) return false;
    object->SetPersistentId(m_nextPersistentId++);
  }
  return true;
}

void KxModel::ShiftReferencesUp() {
  for (int i = ReferenceSlotCount(); i >= 1; --i) {
    ReplaceReference(i, ReferenceSlotTarget(i - 1), TRUE);
    ReplaceReference(i - 1, nullptr, TRUE);
  }
}

void KxModel::InstallNewMasterControl() {
  auto* control = new KxMasterControl(this);
  if (control != nullptr) ReplaceReferenceAndNotify(0, control);
}

void KxModel::CollectMasterControlCVs() {
  if (MasterControl() == nullptr) InstallNewMasterControl();
  KxMasterControl* master = MasterControl();
  if (master == nullptr) return;
  for (int i = 0; i < m_objects.Count(); ++i) {
    auto* object = CachedCast<KxObject>(m_objects.Get(i));
    if (object != nullptr && IsControlVertexType(object->Type())) master->AddControlledCV(object);
  }
}

void KxModel::SyncMasterControllers() {
  if (MasterControl() == nullptr) InstallNewMasterControl();
  KxMasterControl* master = MasterControl();
  if (master == nullptr || master->MasterController() == nullptr) return;
  // Sized to the set first, so no placement lengthens the list past it.
  master->MasterController()->ResizeSubControllers(master->ControlledCVs().Count(), 0);
  for (int i = 0; i < m_objects.Count(); ++i) {
    auto* cv = CachedCast<KxCV>(m_objects.Get(i));
    // Placed at the vertex's index in the set; nothing for a vertex the control does not serve.
    if (cv != nullptr && cv->PointController() != nullptr)
      master->UpdateCVController(cv, cv->PointController());
  }
}

bool KxModel::SettleLoadedOwners(LoadedListCheck& check) {
  // Whether the owner at a list position vouches for owned: a reference slot of it, or its vertex or
  // point grid, holds it. Small owners are scanned; for a larger one every (owner, owned) pair of the
  // list goes into a table once, so a wide grid is not scanned for each of its entries.
  constexpr int kScanned = 64;
  FlatHashMap<std::pair<const void*, const void*>, char> vouched;
  bool tabled = false;
  auto cvIds = [](const LoadedEntry& e) -> const Tab<ReferenceTarget*>* {
    return e.cvs != nullptr ? &e.cvs->GetCVArray().Ids() : nullptr;
  };
  auto pointIds = [](const LoadedEntry& e) -> const Tab<ReferenceTarget*>* {
    return e.points != nullptr ? &e.points->GetPointArray().Ids() : nullptr;
  };
  // Each step below answers false to stop: the check failed (nothing was changed), or an owner could
  // not be added. An entry is read only once the check has read it, and an object is changed only once
  // the whole list passed.
  auto table = [&] {
    if (!check.Whole()) return false;
    vouched.Reserve(check.Count() * 2);
    auto vouch = [&](const void* owner, const void* owned) { vouched.Insert({owner, owned}, 0); };
    for (size_t i = 0; i < check.Count(); ++i) {
      const LoadedEntry& entry = check.Entry(i);
      ReferenceTarget* owner = entry.object->ObjectId();
      for (int slot = 0; slot < owner->ReferenceSlotCount(); ++slot)
        vouch(owner, owner->ReferenceSlotTarget(slot));
      for (const Tab<ReferenceTarget*>* ids : {cvIds(entry), pointIds(entry)})
        for (int k = 0; ids != nullptr && k < ids->Count(); ++k) vouch(owner, (*ids)[k]);
    }
    tabled = true;
    return true;
  };
  enum class Vouch { kNo, kYes, kStopped };
  auto vouches = [&](int position, ReferenceTarget* owned) {
    if (!check.Through(static_cast<size_t>(position) + 1)) return Vouch::kStopped;
    const LoadedEntry& entry = check.Entry(static_cast<size_t>(position));
    ReferenceTarget* owner = entry.object->ObjectId();
    const Tab<ReferenceTarget*>* cvs = cvIds(entry);
    const Tab<ReferenceTarget*>* points = pointIds(entry);
    const int slots = owner->ReferenceSlotCount();
    if (tabled || slots + (cvs ? cvs->Count() : 0) + (points ? points->Count() : 0) > kScanned) {
      if (!tabled && !table()) return Vouch::kStopped;
      return vouched.Contains({owner, owned}) ? Vouch::kYes : Vouch::kNo;
    }
    for (int slot = 0; slot < slots; ++slot)
      if (owner->ReferenceSlotTarget(slot) == owned) return Vouch::kYes;
    for (const Tab<ReferenceTarget*>* ids : {cvs, points})
      for (int k = 0; ids != nullptr && k < ids->Count(); ++k)
        if ((*ids)[k] == owned) return Vouch::kYes;
    return Vouch::kNo;
  };
  // An owner that does not hold what lists it never tells it when it goes: the owned object would keep
  // a dangling owner. Only a damaged file gives such a pair. Each object is settled once, before any
  // grid holder is added to its owners; what one keeps depends on nothing else's owners.
  std::vector<uint8_t> settled(check.Count(), 0);
  // Neighbouring entries mostly have one owner (a curve's vertices): its position is looked up once.
  ReferenceTarget* lastOwner = nullptr;
  int lastPosition = -1;
  auto positionOf = [&](ReferenceTarget* owner) {
    if (owner != lastOwner) {
      lastOwner = owner;
      lastPosition = ObjectListPosition(owner);
    }
    return lastPosition;
  };
  auto settle = [&](size_t at) {
    if (settled[at] != 0) return true;
    if (!check.Through(at + 1)) return false;
    settled[at] = 1;
    KxObject* object = check.Entry(at).object;
    for (int k = object->OwnerCount() - 1; k >= 0; --k) {
      ReferenceTarget* owner = object->OwnerId(k);
      const int position = positionOf(owner);
      const Vouch vouch = position >= 0 ? vouches(position, object->ObjectId()) : Vouch::kNo;
      if (vouch == Vouch::kStopped) return false;
      if (vouch == Vouch::kYes) continue;
      if (!check.Whole()) return false;
      object->RemoveOwner(owner);
    }
    return true;
  };
  // The holder of a grid lists itself with what the grid holds, which is settled first (settling keeps
  // the holder, which vouches for what its grid holds); the grids name listed objects only (the check
  // of the holder's entry), so each has its entry. One whose only owner is the holder is settled here:
  // settling it would keep that owner and nothing else (a curve's vertices, which follow it).
  auto list = [&](KxObject* holder, int position, const KxObjectId2dArray& grid) {
    ReferenceTarget* const holderId = holder->ObjectId();
    int near = position + 1;
    for (int k = 0; k < grid.Ids().Count(); ++k) {
      ReferenceTarget* id = grid.Ids()[k];
      KxObject* held = check.ObjectOf(id);
      if (held == nullptr) continue;
      if (held->IsOwnedBy(holderId) != 0) {
        if (held->OwnerCount() != 1 || held->OwnerId(0) != holderId) continue;
        const int at = ObjectListPositionNear(id, near);
        if (at < 0) continue;
        settled[static_cast<size_t>(at)] = 1;
        near = at + 1;
        continue;
      }
      if (!settle(static_cast<size_t>(ObjectListPosition(id))) || !check.Whole()) return false;
      held->AddOwner(holderId);
      if (held->IsOwnedBy(holderId) == 0) return false;
    }
    return true;
  };
  // The list is checked a block ahead of the settling, so a large model's objects are still cached
  // when they are settled (one pass over all of them, then another, would fetch each twice).
  constexpr size_t kBlock = 1024;
  for (size_t i = 0; i < check.Count(); ++i) {
    if (i % kBlock == 0 && !check.Through(i + kBlock)) return false;
    if (!settle(i)) return false;
    const LoadedEntry& entry = check.Entry(i);
    if (entry.cvs == nullptr && entry.points == nullptr) continue;
    auto* curve = CachedCast<KxCurve>(entry.object);
    if (curve != nullptr && curve->IsTrimmed() != 0) continue;
    const int position = static_cast<int>(i);
    if (entry.cvs != nullptr && !list(entry.object, position, entry.cvs->GetCVArray())) return false;
    if (entry.points != nullptr && !list(entry.object, position, entry.points->GetPointArray())) return false;
  }
  return true;
}

void KxModel::CompactObjects() {
  // An object listed twice holds two of the model's references; the later entry's goes. The id index
  // (built here if it waited for the load) knows each entry's first position.
  const KxPositionIndex<const ReferenceTarget*>& byId = ById();
  bool dense = true;
  // Without a repeated id only empty entries can go: the list is read, the index not asked.
  if (!byId.HasRepeats()) {
    const Tab<ReferenceTarget*>& listed = m_objects.Ids();
    for (int i = 0; i < listed.Count() && dense; ++i) dense = listed[i] != nullptr;
    if (dense) {
      ++m_listVersion;
      return;
    }
    dense = true;
  }
  for (int i = 0; i < m_objects.Count(); ++i) {
    ReferenceTarget* entry = m_objects.Get(i);
    if (entry == nullptr) {
      dense = false;
    } else if (byId.First(entry) != i) {
      DeleteReference(i + 1);
      dense = false;
    }
  }
  if (dense) {
    // Nothing moves: indexes kept in step since they were built stay true.
    ++m_listVersion;
    return;
  }
  std::vector<ReferenceTarget*> kept;
  kept.reserve(static_cast<size_t>(m_objects.Count()));
  for (int i = 0; i < m_objects.Count(); ++i) {
    if (m_objects.Get(i) != nullptr) kept.push_back(m_objects.Get(i));
  }
  // The entries move without their references: the model's links to them stay as they are.
  m_objects.Clear();
  for (ReferenceTarget* entry : kept) m_objects.Add(entry);
  RebuildPersistentIdIndex();
}
