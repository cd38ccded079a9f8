// KxObject's saved data: chunk 2000 (flags, model reference, persistent id), the empty chunk 3000 of
// the two branches, the model pointer's way back from a scene file, and the object's state snapshot.
#include <deque>
#include <new>

#include "core/KxCommonChunks.h"
#include "core/KxIdChunks.h"
#include "core/KxModel.h"
#include "core/KxObject.h"
#include "core/KxValueIo.h"
#include "host/CachedCast.h"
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
// pointers are in place before any conversion looks at them, just as a fix-up would be.
class KxObject::ModelFixup : public PostLoadCallback {
 public:
  // Adds object to the callback queued on iload, queueing one first if there is none. False without
  // memory.
  static bool Add(KxObject* object, ILoad* iload) {
    ModelFixup* open = t_open;
    const bool fresh = open == nullptr || open->m_load != iload;
    if (fresh) {
      open = new (std::nothrow) ModelFixup(iload);
      if (open == nullptr) return false;
    }
    try {
      open->m_objects.push_back(object);
    } catch (const std::bad_alloc&) {
      if (fresh) delete open;
      return false;
    }
    object->m_modelFixup = &open->m_objects.back();
    if (fresh) {
      t_open = open;
      iload->QueuePostLoadCallback(open);  // may run or drop it at once (a stream replaying a snapshot)
    }
    return true;
  }

  ~ModelFixup() override {
    if (t_open == this) t_open = nullptr;
    for (KxObject* object : m_objects)
      if (object != nullptr) object->m_modelFixup = nullptr;
  }
  void RunAfterLoad(ILoad*) override {
    if (t_open == this) t_open = nullptr;
    // The objects of one load name one model: it is cast once, not once an object. A large load's
    // objects are out of the cache by now, so each is fetched a few objects ahead.
    ReferenceTarget* named = nullptr;
    KxModel* model = nullptr;
    constexpr size_t kAhead = 8;
    const size_t count = m_objects.size();
    for (size_t i = 0; i < count; ++i) {
      if (i + kAhead < count && m_objects[i + kAhead] != nullptr)
        __builtin_prefetch(&m_objects[i + kAhead]->m_loadedModel, 1);
      KxObject*& object = m_objects[i];
      if (object == nullptr) continue;
      object->m_modelFixup = nullptr;
      if (object->m_loadedModel != named) {
        named = object->m_loadedModel;
        model = CachedCast<KxModel>(named);
      }
      // As AdoptLoadedModel: a fix-up never served leaves the object without a model.
      object->m_model = named == object->ObjectId() ? nullptr : model;
      object->m_loadedModel = nullptr;
      object = nullptr;
    }
    delete this;
  }
  int RunOrder() override { return 0; }

 private:
  explicit ModelFixup(ILoad* iload) : m_load(iload) {}

  // The callback still taking objects on this thread, and the load it was queued on.
  static thread_local ModelFixup* t_open;
  ILoad* m_load;
  // A deque so entries keep their place while it grows: each object holds the address of its own.
  std::deque<KxObject*> m_objects;
};

thread_local KxObject::ModelFixup* KxObject::ModelFixup::t_open = nullptr;

void KxObject::DetachModelFixup() {
  if (m_modelFixup != nullptr) *m_modelFixup = nullptr;
  m_modelFixup = nullptr;
}

void KxObject::AdoptLoadedModel() {
  m_model = m_loadedModel == ObjectId() ? nullptr : CachedCast<KxModel>(m_loadedModel);
  m_loadedModel = nullptr;
}

bool KxObject::RequestModelFixup(ILoad* iload, int32_t refId) {
  m_loadedModel = ObjectId();
  iload->RequestPointerFixup(refId, reinterpret_cast<void**>(&m_loadedModel));
  if (m_loadedModel != ObjectId()) {
    // Served at once (an in-memory stream, or a reader whose fix-ups have run).
    AdoptLoadedModel();
    return true;
  }
  if (m_modelFixup != nullptr) return true;
  return ModelFixup::Add(this, iload);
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
