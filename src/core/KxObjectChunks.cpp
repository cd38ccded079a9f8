// KxObject's saved data: chunk 2000 (flags, model reference, persistent id), the empty chunk 3000 of
// the two branches, the model pointer's way back from a scene file, and the object's state snapshot.
#include <deque>
#include <new>
#include <vector>

#include "core/KxCommonChunks.h"
#include "core/KxIdChunks.h"
#include "core/KxModel.h"
#include "core/KxObject.h"
#include "core/KxValueIo.h"
#include "host/CachedCast.h"
#include "host/FlatHashMap.h"
#include "host/Streams.h"

namespace {

// Bytes of chunk 2000: three flags, the model's reference id and the persistent id.
constexpr uint64_t kObjectChunkBytes = 5 * 4;

IOResult WriteUInt32(ISave* isave, uint32_t value) {
  return KxWriteInt32(isave, static_cast<int32_t>(value));
}

IOResult ReadUInt32(ILoad* iload, uint32_t& value) {
  int32_t v = 0;
  const IOResult r = KxReadInt32(iload, v);
  value = static_cast<uint32_t>(v);
  return r;
}

}  // namespace

// Adopts the loaded model of every object of one load that asked for it: one callback for the load
// rather than one per object. Runs ahead of every other post-load callback (order 0), so the model
// pointers are in place before any conversion looks at them, just as a fix-up would be. The objects of
// a load name one model, mostly: each reference id they name is fixed up once, into the callback's own
// list, so serving the fix-ups writes into no object, and the callback writes each object once.
class KxObject::ModelFixup : public PostLoadCallback {
 public:
  // Asks iload for the target of refId on behalf of object: at once when the stream serves it so
  // (the model is adopted then), else through the callback queued on iload, queueing one first if
  // there is none. False without memory.
  static bool Request(KxObject* object, ILoad* iload, int32_t refId) {
    ModelFixup* open = t_open;
    const bool fresh = open == nullptr || open->m_load != iload;
    if (fresh) {
      open = new (std::nothrow) ModelFixup(iload);
      if (open == nullptr) return false;
    }
    try {
      const uint32_t named = open->Named(refId);
      if (*open->m_lastTarget != Unserved()) {
        // Served at once (an in-memory stream, or a reader whose fix-ups have run).
        object->m_model = CachedCast<KxModel>(*open->m_lastTarget);
        if (fresh) delete open;
        return true;
      }
      // Asked again before the callback ran: the later request holds, as a later fix-up would. The
      // same target asked again at once (a named object's name chunk names its model too) is the
      // request already waiting.
      if (object->m_modelFixup != nullptr) {
        if (!open->m_entries.empty() && object->m_modelFixup == &open->m_entries.back().object &&
            open->m_entries.back().named == named)
          return true;
        object->DetachModelFixup();
      }
      open->m_entries.push_back({object, named});
    } catch (const std::bad_alloc&) {
      if (fresh) delete open;
      return false;
    }
    object->m_modelFixup = &open->m_entries.back().object;
    if (fresh) {
      t_open = open;
      iload->QueuePostLoadCallback(open);  // may run or drop it at once (a stream replaying a snapshot)
    }
    return true;
  }

  ~ModelFixup() override {
    if (t_open == this) t_open = nullptr;
    for (Entry& entry : m_entries)
      if (entry.object != nullptr) entry.object->m_modelFixup = nullptr;
  }
  void RunAfterLoad(ILoad*) override {
    if (t_open == this) t_open = nullptr;
    // Each named target is cast once, not once an object. A large load's objects are out of the cache
    // by now, so each is fetched a few objects ahead.
    std::vector<KxModel*> models(m_targets.size(), nullptr);
    for (size_t n = 0; n < m_targets.size(); ++n)
      if (m_targets[n] != Unserved()) models[n] = CachedCast<KxModel>(m_targets[n]);
    // Walked by iterators: indexing a deque costs a division an entry.
    constexpr size_t kAhead = 8;
    auto ahead = m_entries.begin();
    for (size_t n = 0; n < kAhead && ahead != m_entries.end(); ++n) ++ahead;
    for (Entry& entry : m_entries) {
      if (ahead != m_entries.end()) {
        if (ahead->object != nullptr) __builtin_prefetch(&ahead->object->m_model, 1);
        ++ahead;
      }
      if (entry.object == nullptr) continue;
      // A fix-up never served leaves the object without a model.
      entry.object->m_model = models[entry.named];
      entry.object->m_modelFixup = nullptr;
    }
    // Every object is served: none is left for the destructor to detach.
    m_entries.clear();
    delete this;
  }
  int RunOrder() override { return 0; }

 private:
  // An object waiting for its model (null once it went or was served) and which target it named. The
  // object holds the address of its entry's first member.
  struct Entry {
    KxObject* object;
    uint32_t named;
  };

  explicit ModelFixup(ILoad* iload) : m_load(iload) {}

  // What a target holds until its fix-up is served: an address no object has.
  static ReferenceTarget* Unserved() { return reinterpret_cast<ReferenceTarget*>(&s_unserved); }
  // The position of refId's target, its fix-up requested when refId is new. Requests keep the order
  // of the first object naming each id, so a bad id fails the load at the request it did before.
  uint32_t Named(int32_t refId) {
    if (m_lastTarget != nullptr && m_lastId == refId) return m_last;
    if (const uint32_t* known = m_positions.Find(refId)) {
      m_last = *known;
      m_lastTarget = &m_targets[m_last];
    } else {
      m_targets.push_back(Unserved());
      try {
        m_positions.Insert(refId, static_cast<uint32_t>(m_targets.size() - 1));
      } catch (...) {
        m_targets.pop_back();
        throw;
      }
      m_last = static_cast<uint32_t>(m_targets.size() - 1);
      m_lastTarget = &m_targets.back();
      m_load->RequestPointerFixup(refId, reinterpret_cast<void**>(m_lastTarget));
    }
    m_lastId = refId;
    return m_last;
  }

  // The callback still taking objects on this thread, and the load it was queued on.
  static thread_local ModelFixup* t_open;
  ILoad* m_load;
  // Deques so entries keep their place while they grow: each object holds the address of its entry,
  // and the stream the address of each target.
  std::deque<Entry> m_entries;
  std::deque<ReferenceTarget*> m_targets;
  FlatHashMap<int32_t, uint32_t> m_positions;  // of each named reference id in m_targets
  // The reference id named last, its position and its target (null before the first).
  int32_t m_lastId = 0;
  uint32_t m_last = 0;
  ReferenceTarget** m_lastTarget = nullptr;
  static char s_unserved;  // its address marks a target not fixed up yet
};

thread_local KxObject::ModelFixup* KxObject::ModelFixup::t_open = nullptr;
char KxObject::ModelFixup::s_unserved = 0;

void KxObject::DetachModelFixup() {
  if (m_modelFixup != nullptr) *m_modelFixup = nullptr;
  m_modelFixup = nullptr;
}

bool KxObject::RequestModelFixup(ILoad* iload, int32_t refId) {
  return ModelFixup::Request(this, iload, refId);
}

void KxObject::SetLoadedFlags(int32_t autoCreated, int32_t renderable, int32_t visible) {
  BitFlags().SetBit(KxBitFlags::kAutoCreated, autoCreated != 0);
  BitFlags().SetBit(KxBitFlags::kRenderable, renderable != 0);
  BitFlags().SetBit(KxBitFlags::kVisible, visible != 0);
  BitFlags().SetBit(KxBitFlags::kAboutToBeDeleted, FALSE);
}

IOResult KxObject::Save(ISave* isave) {
  if (isave == nullptr) return IOResultError;
  isave->StartChunk(kKxObjectChunk);
  const int32_t values[kObjectChunkBytes / 4] = {
      BitFlags().GetBit(KxBitFlags::kAutoCreated), BitFlags().GetBit(KxBitFlags::kRenderable),
      BitFlags().GetBit(KxBitFlags::kVisible), isave->ReferenceIdOf(m_model),
      static_cast<int32_t>(m_persistentId)};
  const IOResult r = KxWriteInt32s(isave, values, static_cast<int>(kObjectChunkBytes / 4));
  isave->FinishChunk();
  return r;
}

IOResult KxObject::Load(ILoad* iload) {
  if (iload == nullptr) return IOResultError;
  IOResult r = iload->EnterChunk();
  if (r != IOResultOk) return r;
  if (iload->EnteredChunkId() == kKxObjectChunk) {
    // Three flags, the model's reference id and the persistent id, read at once. A short chunk
    // changes nothing rather than leaving half of it read.
    int32_t values[kObjectChunkBytes / 4] = {};
    if (iload->BytesLeftInChunk() < kObjectChunkBytes) r = IOResultError;
    if (r == IOResultOk) r = KxReadInt32s(iload, values, static_cast<int>(kObjectChunkBytes / 4));
    if (r == IOResultOk) {
      SetLoadedFlags(values[0], values[1], values[2]);
      SetPersistentId(static_cast<uint32_t>(values[4]));
      if (!RequestModelFixup(iload, values[3])) r = IOResultError;
    }
  }
  const IOResult left = iload->LeaveChunk();
  return r != IOResultOk ? r : left;
}

IOResult KxObject::SaveBranchChunk(ISave* isave) {
  const IOResult r = KxObject::Save(isave);
  return r != IOResultOk ? r : KxWriteEmptyChunk(isave, kKxBranchChunk);
}

IOResult KxObject::LoadBranchChunk(ILoad* iload) {
  const IOResult r = KxObject::Load(iload);
  if (r != IOResultOk) return r;
  const IOResult entered = iload->EnterChunk();
  if (entered != IOResultOk) return entered;
  return iload->LeaveChunk();
}

IOResult KxObject::SaveModelPointer(ISave* isave, KxModel* model) {
  unsigned long written = 0;
  return isave->WriteBytes(&model, sizeof model, &written);
}

IOResult KxObject::LoadModelPointer(ILoad* iload, KxModel*& model) {
  KxModel* read = nullptr;
  unsigned long count = 0;
  const IOResult r = iload->ReadBytes(&read, sizeof read, &count);
  if (r != IOResultOk || count != sizeof read) return r != IOResultOk ? r : IOResultError;
  model = read;
  return IOResultOk;
}

IOResult KxObject::SaveState(ISave* isave, BOOL) {
  if (isave == nullptr) return IOResultError;
  IOResult r = KxWriteInt32(isave, BitFlags().GetBit(KxBitFlags::kAutoCreated));
  if (r == IOResultOk) r = KxWriteInt32(isave, BitFlags().GetBit(KxBitFlags::kRenderable));
  if (r == IOResultOk) r = KxWriteInt32(isave, BitFlags().GetBit(KxBitFlags::kVisible));
  if (r == IOResultOk) r = SaveModelPointer(isave, m_model);
  if (r == IOResultOk) r = WriteUInt32(isave, m_persistentId);
  return r;
}

IOResult KxObject::LoadState(ILoad* iload, BOOL) {
  if (iload == nullptr) return IOResultError;
  int32_t autoCreated = 0, renderable = 0, visible = 0;
  KxModel* model = nullptr;
  uint32_t persistentId = 0;
  IOResult r = KxReadInt32(iload, autoCreated);
  if (r == IOResultOk) r = KxReadInt32(iload, renderable);
  if (r == IOResultOk) r = KxReadInt32(iload, visible);
  if (r == IOResultOk) r = LoadModelPointer(iload, model);
  if (r == IOResultOk) r = ReadUInt32(iload, persistentId);
  if (r != IOResultOk) return r;
  BitFlags().SetBit(KxBitFlags::kAutoCreated, autoCreated != 0);
  BitFlags().SetBit(KxBitFlags::kRenderable, renderable != 0);
  BitFlags().SetBit(KxBitFlags::kVisible, visible != 0);
  // Every snapshot predates the deletion mark (marking records first), so a restored object is never
  // about to be deleted; left set, it would keep its stale validity through every later invalidation.
  BitFlags().SetBit(KxBitFlags::kAboutToBeDeleted, FALSE);
  m_model = model;
  SetPersistentId(persistentId);
  return IOResultOk;
}
