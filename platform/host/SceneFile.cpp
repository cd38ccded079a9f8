// Scene files: the container around the objects (preamble, header, object records), the save
// traversal, the checked load with its teardown on failure, and the atomic file write.
#include "host/SceneFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <utility>

#include "host/AtomicFile.h"
#include "host/ByteOrder.h"
#include "host/ChunkStream.h"
#include "host/ClassRegistry.h"
#include "host/FlatHashMap.h"
#include "host/HeapOperators.h"
#include "host/Hold.h"
#include "host/Prefetch.h"
#include "host/Reference.h"
#include "host/SceneFileTesting.h"
#include "host/WStr.h"

namespace {

constexpr uint64_t kMagicSize = 8;
constexpr uint64_t kPreambleSize = kMagicSize + 4;
constexpr uint64_t kHeaderBodySize = 16;
constexpr uint64_t kClassBodySize = 12;
// The smallest object record: its header, the class chunk, an empty body, a slot count of 0.
constexpr uint64_t kMinObjectRecordSize =
    kChunkHeaderSize + (kChunkHeaderSize + kClassBodySize) + kChunkHeaderSize + (kChunkHeaderSize + 4);
// Object bodies sit two levels down (record, body), so they may nest this much themselves.
constexpr int kBodyDepthAllowance = kMaxChunkDepth - 2;

AtomicFileFault g_saveFault = AtomicFileFault::None;

void SetError(std::string* error, const std::string& text) {
  if (error) *error = text;
}

std::string ClassText(HostClassId id, uint32_t superClass) {
  char text[64];
  std::snprintf(text, sizeof(text), "(0x%08X, 0x%08X) super 0x%X", id.a, id.b, superClass);
  return text;
}

std::string ObjectText(size_t index, HostClassId id, uint32_t superClass) {
  return "object " + std::to_string(index) + " of class " + ClassText(id, superClass);
}

// Nothing a load does is recorded for undo.
class HoldSuspension {
 public:
  HoldSuspension() { theHold.Suspend(); }
  ~HoldSuspension() { theHold.Resume(); }
  HoldSuspension(const HoldSuspension&) = delete;
  HoldSuspension& operator=(const HoldSuspension&) = delete;
};

// Links every object of a load while the load may still fail. Unlinking the objects from each other
// then never frees one early, and releasing the keeper frees each exactly once, in the order chosen.
// The links are held in blocks of as many objects as a link list keeps in place, so keeping and
// releasing an object touch no list block, index or allocation of the keeper's side: one maker
// linking a whole scene would keep a list as long as the scene, whose index every keep and release
// would look up far off in memory. The blocks come in runs made together, one allocation each, and
// are filled in the order the objects are kept, so a keep or a release in that order (or its reverse)
// only steps to the next slot.
class LoadKeeper {
 public:
  // Ids below count; room for the handles of count objects is made at once, the blocks as objects
  // are kept.
  explicit LoadKeeper(size_t count) : m_count(count) {
    m_runs.reserve(count / kRunSlots + 1);
    m_ids.reserve(count);
    // Only a failed load fills it; a large reservation is never touched otherwise.
    m_positionOf.reserve(count);
  }
  LoadKeeper(const LoadKeeper&) = delete;
  LoadKeeper& operator=(const LoadKeeper&) = delete;
  // Anything still kept goes newest first, as one maker's links would: the runs from the last, the
  // blocks of a run from its last (an array is destroyed in reverse), a block's links newest first.
  ~LoadKeeper() {
    while (!m_runs.empty()) m_runs.pop_back();
  }

  // Keeps object id k, which must not be kept already.
  void Keep(size_t k, ReferenceTarget* object) {
    if (m_slot == kBlockSlots) NextBlock();
    m_block->Keep(m_slot, object);
    ++m_slot;
    m_ids.push_back(static_cast<uint32_t>(k));
  }
  // Lets go of every object, the last kept first: each goes unless something else links it, but
  // handedOver (the root) is let go of without being freed. Each run of blocks is freed once let go
  // of, while it is in the cache; the keeper is empty after.
  void ReleaseNewestKeptFirst(const ReferenceTarget* handedOver) {
    size_t left = m_ids.size();
    for (size_t run = m_runs.size(); left > 0 && run-- > 0;) {
      Block* blocks = m_runs[run].get();
      const size_t last = left - 1 - run * kRunSlots;  // the run's last slot kept
      int top = static_cast<int>(last % kBlockSlots);
      for (size_t b = last / kBlockSlots + 1; b-- > 0; top = static_cast<int>(kBlockSlots) - 1) {
        // A large scene's objects left the cache since they were linked: the lines a release
        // writes in them are fetched a few blocks ahead.
        if (b >= kReleaseAhead) blocks[b - kReleaseAhead].PrefetchTargets();
        for (int i = top; i >= 0; --i) blocks[b].Drop(i, blocks[b].At(i) != handedOver);
      }
      m_runs.pop_back();
      left = run * kRunSlots;
    }
    m_runs.clear();
    m_block = nullptr;
    m_slot = kBlockSlots;
    m_blocksLeft = 0;
    m_ids.clear();
  }
  // Lets go of every object, the highest id first: each goes unless something else links it.
  void ReleaseHighestIdFirst() {
    // Within the room reserved: assigning allocates nothing, so a failed load can always end here.
    m_positionOf.assign(m_count, kNotKept);
    for (size_t n = 0; n < m_ids.size(); ++n) m_positionOf[m_ids[n]] = static_cast<uint32_t>(n);
    for (size_t k = m_count; k-- > 0;) {
      const uint32_t n = m_positionOf[k];
      if (n == kNotKept) continue;
      const size_t block = n / kBlockSlots;
      m_runs[block / kRunBlocks][block % kRunBlocks].Drop(static_cast<int>(n % kBlockSlots), true);
    }
  }

 private:
  static constexpr size_t kBlockSlots = LinkList<ReferenceTarget>::kInline;
  static constexpr size_t kRunBlocks = 64;
  static constexpr size_t kRunSlots = kRunBlocks * kBlockSlots;
  static constexpr uint32_t kNotKept = UINT32_MAX;
  static constexpr size_t kReleaseAhead = 3;

  // Its slots mirror its links, which it makes and drops itself: a load records nothing and tells
  // nobody (theHold is suspended), so a keep is a link and nothing more.
  class Block : public ReferenceMaker {
   public:
    void Keep(size_t i, ReferenceTarget* object) {
      AddLink(object);
      m_slots[i] = object;
    }
    void Drop(int i, bool mayDestroy) {
      ReferenceTarget* object = m_slots[static_cast<size_t>(i)];
      m_slots[static_cast<size_t>(i)] = nullptr;
      if (object != nullptr) RemoveLink(object, mayDestroy);
    }
    const ReferenceTarget* At(int i) const { return m_slots[static_cast<size_t>(i)]; }
    void PrefetchTargets() const {
      for (const ReferenceTarget* object : m_slots)
        if (object != nullptr) object->PrefetchDependents();
    }

    int ReferenceSlotCount() override { return static_cast<int>(kBlockSlots); }
    ReferenceTarget* ReferenceSlotTarget(int i) override {
      return i >= 0 && i < ReferenceSlotCount() ? m_slots[static_cast<size_t>(i)] : nullptr;
    }
    void AssignReferenceSlot(int i, ReferenceTarget* target) override {
      if (i >= 0 && i < ReferenceSlotCount()) m_slots[static_cast<size_t>(i)] = target;
    }

   private:
    ReferenceTarget* m_slots[kBlockSlots] = {};
  };

  // The next block to fill, in the current run or a new one.
  void NextBlock() {
    if (m_blocksLeft == 0) {
      // The heap operators answer null when out of memory; the load fails as on any exception.
      std::unique_ptr<Block[]> blocks(new Block[kRunBlocks]);
      if (blocks == nullptr) throw std::bad_alloc();
      m_runs.push_back(std::move(blocks));
      m_block = m_runs.back().get();
      m_blocksLeft = kRunBlocks - 1;
    } else {
      ++m_block;
      --m_blocksLeft;
    }
    m_slot = 0;
  }

  size_t m_count;
  std::vector<std::unique_ptr<Block[]>> m_runs;
  Block* m_block = nullptr;            // the block being filled
  size_t m_slot = kBlockSlots;         // its next free slot
  size_t m_blocksLeft = 0;             // blocks of the last run after m_block
  std::vector<uint32_t> m_ids;         // the ids kept, in keep order
  std::vector<uint32_t> m_positionOf;  // by id, where it was kept: made by ReleaseHighestIdFirst
};

// Unlinks every object from everything it references (what only they held goes with them), then
// frees them in reverse order. objects[k] must be kept as object k, or be null (never made).
void Teardown(LoadKeeper& keeper, const std::vector<ReferenceTarget*>& objects) {
  for (ReferenceTarget* object : objects) {
    if (object == nullptr) continue;
    try {
      object->DeleteAllRefsFromMe(TRUE);
    } catch (...) {
      // An object that cannot drop its references still goes below; its links go with it.
    }
  }
  keeper.ReleaseHighestIdFirst();
}

// Every object reachable from root through slots whose makers really link their targets (so they are
// alive), in depth-first pre-order (root first).
void CollectLinkedPreOrder(ReferenceTarget* root, std::vector<ReferenceTarget*>& order) {
  FlatHashMap<ReferenceTarget*, int> met;
  met.Insert(root, 0);
  order.push_back(root);
  std::vector<std::pair<ReferenceTarget*, int>> stack{{root, 0}};
  while (!stack.empty()) {
    auto& top = stack.back();
    if (top.second >= top.first->ReferenceSlotCount()) {
      stack.pop_back();
      continue;
    }
    ReferenceTarget* target = top.first->ReferenceSlotTarget(top.second++);
    if (!target || met.Contains(target) || top.first->LinkCountTo(target) == 0) continue;
    met.Insert(target, static_cast<int>(order.size()));
    order.push_back(target);
    stack.push_back({target, 0});
  }
}

void WritePreamble(ChunkWriter& w, const SceneFile::Options& options, int32_t count, int32_t rootId) {
  w.WriteBytes(kSceneMagic, kMagicSize, nullptr);
  w.WriteUInt32(kSceneFormatVersion);
  w.StartChunk(kSceneHeaderChunk);
  w.WriteUInt32(options.targetVersion);
  w.WriteUInt32(options.narrowCodePage);
  w.WriteInt32(count);
  w.WriteInt32(rootId);
  w.FinishChunk();
}

// The class chunk, whose length is known: its header as it stands and its body, in one write.
void WriteClassChunk(ChunkWriter& w, HostClassId classId, uint32_t superClass) {
  constexpr uint64_t kChunkSize = kChunkHeaderSize + kClassBodySize;
  unsigned char chunk[kChunkSize];
  ChunkPutLittleEndian(chunk, kSceneClassChunk, 2);
  ChunkPutLittleEndian(chunk + 2, kChunkSize, 8);
  unsigned char* body = chunk + kChunkHeaderSize;
  PutU32LE(body, classId.a);
  PutU32LE(body + 4, classId.b);
  PutU32LE(body + 8, superClass);
  w.WriteBytes(chunk, kChunkSize, nullptr);
}

// The graph a save writes: every object reachable from the root in depth-first pre-order through the
// slots (root first; object k has reference id k, numbered in the writer: its NumberedTargets), and
// each object's slot list as the walk found it, {count, the ids of the slots' targets (-1 for null)},
// one list after the other in object order: the slot chunks' bodies, written without asking for the
// ids again.
struct SavedGraph {
  std::vector<int32_t> slotLists;
};

// Numbers the graph below root in the writer as it meets the objects. An object's slots are read
// once, when it is met, and followed in order.
void WalkSavedGraph(ReferenceTarget* root, ChunkWriter& w, SavedGraph& g) {
  // The root's slots are a first measure of the graph (a model links each of its objects, which hold
  // a few slots each), so a large graph is not copied as it grows.
  const size_t expected = static_cast<size_t>(std::max(0, root->ReferenceSlotCount())) + 1;
  w.ReserveNumberedTargets(expected);
  g.slotLists.reserve(4 * expected);
  // The targets of the slots not yet followed, a block for each object on the path from the root.
  std::vector<ReferenceTarget*> pending;
  pending.reserve(expected);
  struct Step {
    size_t begin, next, end;  // the object's block in pending
    size_t ids;               // where the id of its first slot goes in g.slotLists
  };
  std::vector<Step> path;
  auto meet = [&](ReferenceTarget* object) {
    const size_t countAt = g.slotLists.size();
    const size_t begin = pending.size();
    const int count = std::max(0, object->ReferenceSlotCount());
    g.slotLists.push_back(count);
    for (int i = 0; i < count; ++i) {
      pending.push_back(object->ReferenceSlotTarget(i));
      g.slotLists.push_back(-1);
    }
    path.push_back({begin, begin, pending.size(), countAt + 1});
  };
  w.NumberReferenceTarget(root);
  meet(root);
  // A block as long as the root's is read far ahead of its targets' turn: each is fetched a few
  // slots early, its first lines (its hint, and its slots when it is new), as it is met a moment later.
  constexpr size_t kAhead = 8;
  constexpr int kLines = 4;
  while (!path.empty()) {
    Step& top = path.back();
    if (top.next == top.end) {
      pending.resize(top.begin);
      path.pop_back();
      continue;
    }
    if (top.next + kAhead < top.end) PrefetchLines(pending[top.next + kAhead], kLines);
    const size_t slot = top.ids + (top.next - top.begin);
    ReferenceTarget* target = pending[top.next++];
    if (!target) continue;
    const std::pair<int, bool> numbered = w.NumberReferenceTarget(target);
    g.slotLists[slot] = numbered.first;
    if (numbered.second) meet(target);
  }
}

// Writes object k's slot list, found at at in g.slotLists, and moves at past it. A slot whose target
// changed since the walk (by a Save) gets its new target's id; false when that one is not in the file.
bool WriteSlots(ChunkWriter& w, const SavedGraph& g, size_t k, size_t& at) {
  const std::vector<ReferenceTarget*>& objects = w.NumberedTargets();
  ReferenceTarget* object = objects[k];
  const int32_t walked = g.slotLists[at];
  const int32_t* ids = g.slotLists.data() + at + 1;
  at += 1 + static_cast<size_t>(walked);
  const int slotCount = std::max(0, object->ReferenceSlotCount());
  if (slotCount == walked) {
    bool same = true;
    for (int i = 0; i < slotCount && same; ++i) {
      ReferenceTarget* target = object->ReferenceSlotTarget(i);
      same = ids[i] < 0 ? target == nullptr : target == objects[static_cast<size_t>(ids[i])];
    }
    if (same) {
      w.WriteInt32s(ids - 1, 1 + static_cast<size_t>(slotCount));
      return true;
    }
  }
  w.WriteInt32(slotCount);
  for (int i = 0; i < slotCount; ++i) {
    ReferenceTarget* target = object->ReferenceSlotTarget(i);
    const int id = w.KnownReferenceId(target);
    if (target && id < 0) return false;
    w.WriteInt32(id);
  }
  return true;
}

constexpr size_t kSaveAhead = 2;
constexpr int kPrefetchedLines = 8;

bool SaveScene(ReferenceTarget* root, ChunkWriter& w, std::string& text) {
  SavedGraph graph;
  WalkSavedGraph(root, w, graph);
  // Objects save through ISave, which numbers nothing more and takes no number over: the list stands.
  const std::vector<ReferenceTarget*>& order = w.NumberedTargets();
  size_t slotListAt = 0;
  w.SetStrictReferences(true);

  WritePreamble(w, {static_cast<uint32_t>(w.TargetFileVersion()), w.NarrowCodePage()},
                static_cast<int32_t>(order.size()), 0);
  for (size_t k = 0; k < order.size(); ++k) {
    ReferenceTarget* object = order[k];
    // A large scene's objects left the cache since the walk met them: each is fetched while the two
    // before it save, its first lines at least (objects are a few hundred bytes).
    if (k + kSaveAhead < order.size()) PrefetchLines(order[k + kSaveAhead], kPrefetchedLines);
    const HostClassId classId = object->ClassID();
    const uint32_t superClass = object->SuperClassID();
    w.StartChunk(kSceneObjectChunk);
    WriteClassChunk(w, classId, superClass);
    w.StartChunk(kSceneBodyChunk);
    const int depth = w.ChunkDepth();
    if (object->Save(&w) != IOResultOk) {
      text = ObjectText(k, classId, superClass) + " failed to save";
      return false;
    }
    if (w.ChunkDepth() != depth) {
      text = ObjectText(k, classId, superClass) + " left its chunks unbalanced";
      return false;
    }
    if (w.HasError()) {
      text = ObjectText(k, classId, superClass) + ": " + w.FirstError();
      return false;
    }
    w.FinishChunk();
    w.StartChunk(kSceneSlotsChunk);
    if (!WriteSlots(w, graph, k, slotListAt)) {
      text = ObjectText(k, classId, superClass) + " changed its references while saving";
      return false;
    }
    w.FinishChunk();
    w.FinishChunk();
  }
  if (w.MaxDepth() > kMaxChunkDepth) {
    text = "chunks nested deeper than " + std::to_string(kMaxChunkDepth) + " could not be read back";
    return false;
  }
  return true;
}

// Where an object's parts lie: its class in the file, its body, and its slot list in Container::slots.
// Records are written as a load reads them and read back by reference id, so they stay narrow: the
// class is read from the file bytes when it is wanted.
struct ObjectRecord {
  uint64_t classAt = 0;  // its class chunk's body: the class id, then the super class
  uint64_t bodyBegin = 0;
  uint64_t bodyEnd = 0;
  size_t slotsAt = 0;  // its slot count in Container::slots, the ids of its slots after it
};

// An object's class as its record names it.
struct RecordClass {
  HostClassId id;
  uint32_t superClass = 0;
};

struct Container {
  const uint8_t* data = nullptr;  // the file the records point into
  uint32_t targetVersion = 0;
  unsigned codePage = 65001;
  int32_t rootId = 0;
  size_t count = 0;                   // the objects the header claims
  std::vector<ObjectRecord> records;  // those read so far, in file order (record k is object k)
  // The slot lists of all records, one after the other: each its count, then its ids. A pass over
  // every slot reads this alone.
  std::vector<int32_t> slots;

  size_t SlotCountOf(const ObjectRecord& rec) const { return static_cast<size_t>(slots[rec.slotsAt]); }
  const int32_t* SlotsOf(const ObjectRecord& rec) const { return slots.data() + rec.slotsAt + 1; }
  RecordClass ClassOf(const ObjectRecord& rec) const {
    const uint8_t* body = data + rec.classAt;
    return {{GetU32LE(body), GetU32LE(body + 4)}, GetU32LE(body + 8)};
  }
  // "object k of class ...", for the texts of faults.
  std::string ObjectTextOf(size_t k) const {
    const RecordClass rc = ClassOf(records[k]);
    return ObjectText(k, rc.id, rc.superClass);
  }
};

// The container is two fixed levels of chunks (records, and the four chunks of each), so it is read
// straight from the bytes, under the rule a ChunkReader enters chunks by (ChunkHeaderAt).

// The chunk of the given id at pos when its header fits before end; chunkEnd is where it ends (its
// body begins kChunkHeaderSize after pos).
bool ChunkOf(const uint8_t* data, uint64_t pos, uint64_t end, uint16_t id, uint64_t& chunkEnd) {
  uint16_t found = 0;
  uint64_t length = 0;
  if (!ChunkHeaderAt(data, pos, end, found, length) || found != id) return false;
  chunkEnd = pos + length;
  return true;
}

// The texts of record k's faults, made out of line so that reading a sound record builds no string.
[[gnu::noinline]] bool RecordFault(size_t k, const char* what, std::string& text) {
  text = "object record " + std::to_string(k) + what;
  return false;
}
[[gnu::noinline]] bool RecordFault(size_t k, const char* before, int32_t value, const char* after,
                                   std::string& text) {
  text = "object record " + std::to_string(k) + before + std::to_string(value) + after;
  return false;
}

// Reads the object record at pos, which must end by end, into rec, and moves pos past it. Its slot
// list joins c.slots; a damaged record leaves c.slots as it was.
bool ReadRecord(const uint8_t* data, uint64_t& pos, uint64_t end, size_t k, int32_t count, ObjectRecord& rec,
                Container& c, std::string& text) {
  uint64_t recordEnd = 0;
  if (!ChunkOf(data, pos, end, kSceneObjectChunk, recordEnd))
    return RecordFault(k, " is missing or damaged", text);
  uint64_t at = pos + kChunkHeaderSize;
  uint64_t classEnd = 0;
  if (!ChunkOf(data, at, recordEnd, kSceneClassChunk, classEnd) ||
      classEnd - (at + kChunkHeaderSize) < kClassBodySize)
    return RecordFault(k, " has no class", text);
  rec.classAt = at + kChunkHeaderSize;
  at = classEnd;
  uint64_t bodyEnd = 0;
  if (!ChunkOf(data, at, recordEnd, kSceneBodyChunk, bodyEnd)) return RecordFault(k, " has no body", text);
  rec.bodyBegin = at + kChunkHeaderSize;
  rec.bodyEnd = bodyEnd;
  at = bodyEnd;
  uint64_t slotsEnd = 0;
  if (!ChunkOf(data, at, recordEnd, kSceneSlotsChunk, slotsEnd) || slotsEnd - (at + kChunkHeaderSize) < 4)
    return RecordFault(k, " has no slot list", text);
  const uint8_t* list = data + at + kChunkHeaderSize;
  const int32_t slotCount = GetI32LE(list);
  if (slotCount < 0 || static_cast<uint64_t>(slotCount) > (slotsEnd - (at + kChunkHeaderSize) - 4) / 4)
    return RecordFault(k, " claims ", slotCount, " slots, more than its bytes hold", text);
  rec.slotsAt = c.slots.size();
  c.slots.push_back(slotCount);
  const uint8_t* ids = list + 4;
  for (size_t i = 0; i < static_cast<size_t>(slotCount); ++i) {
    const int32_t id = GetI32LE(ids + 4 * i);
    // -1 (null) up to count - 1, in one comparison.
    if (static_cast<uint32_t>(id) + 1 > static_cast<uint32_t>(count)) {
      c.slots.resize(rec.slotsAt);
      return RecordFault(k, " refers to reference id ", id, ", which names no object", text);
    }
    c.slots.push_back(id);
  }
  pos = recordEnd;  // skips anything after the slot list
  return true;
}

// Reads the container of the scene file data[0, size) (its preamble checked) record by record, in file
// order, as far as it is asked: a load reads each record just before it makes and loads the objects it
// leads to, so the record's bytes are read from memory once.
class ContainerCursor {
 public:
  ContainerCursor(const uint8_t* data, uint64_t size) : m_data(data), m_size(size) {}

  // The header: c's version, code page and root id, and a record for each object. False with a text.
  bool ReadHeader(Container& c, std::string& text) {
    c.data = m_data;
    uint64_t headerEnd = 0;
    if (!ChunkOf(m_data, m_pos, m_size, kSceneHeaderChunk, headerEnd) ||
        headerEnd - (m_pos + kChunkHeaderSize) < kHeaderBodySize) {
      text = "the scene header is missing or damaged";
      return false;
    }
    const uint8_t* header = m_data + m_pos + kChunkHeaderSize;
    c.targetVersion = GetU32LE(header);
    c.codePage = GetU32LE(header + 4);
    const int32_t count = GetI32LE(header + 8);
    c.rootId = GetI32LE(header + 12);
    m_pos = headerEnd;
    if (count < 1) {
      text = "the scene holds no object";
      return false;
    }
    if (static_cast<uint64_t>(count) > (m_size - m_pos) / kMinObjectRecordSize) {
      text = "the scene claims " + std::to_string(count) + " objects, more than the file holds";
      return false;
    }
    if (c.rootId < 0 || c.rootId >= count) {
      text = "the root id " + std::to_string(c.rootId) + " names no object";
      return false;
    }
    c.count = static_cast<size_t>(count);
    // Room only: each record is written once, when it is read (a large scene's records would leave
    // the cache between a clearing here and their reading). Objects hold a few slots each besides
    // their counts; the count is bounded by the file's size (checked above).
    c.records.reserve(c.count);
    c.slots.reserve(5 * c.count);
    return true;
  }
  // Reads the records up to record k; false with the text of the first damaged one, which stays the
  // next to read (asked again, the answer is the same).
  bool ReadThrough(size_t k, Container& c, std::string& text) {
    const auto count = static_cast<int32_t>(c.count);
    for (; m_next <= k; ++m_next) {
      ObjectRecord rec;
      if (!ReadRecord(m_data, m_pos, m_size, m_next, count, rec, c, text)) return false;
      c.records.push_back(rec);
    }
    return true;
  }
  // True once record k has been read.
  bool HasRead(size_t k) const { return k < m_next; }
  // Reads the records left and checks that nothing follows the last one.
  bool ReadRest(Container& c, std::string& text) {
    if (c.count != 0 && !ReadThrough(c.count - 1, c, text)) return false;
    if (m_pos != m_size) {
      text = "unexpected data after the last object record";
      return false;
    }
    return true;
  }

 private:
  const uint8_t* m_data;
  uint64_t m_size;
  uint64_t m_pos = kPreambleSize;
  size_t m_next = 0;  // the next record to read
};

// The factories of the records' classes. A scene holds few classes: the registry is asked once for
// each of the last few met.
class ClassCache {
 public:
  // Null for a class the registry does not know.
  LoadFactory Find(const RecordClass& rc) {
    for (size_t i = 0; i < m_count; ++i)
      if (m_recent[i].classId == rc.id && m_recent[i].superClass == rc.superClass) return m_recent[i].factory;
    const LoadFactory factory = ClassRegistry::Find(rc.id, rc.superClass);
    if (factory)
      m_recent[m_count < kRecent ? m_count++ : m_replace++ % kRecent] = {rc.id, rc.superClass, factory};
    return factory;
  }

 private:
  struct Known {
    HostClassId classId;
    uint32_t superClass;
    LoadFactory factory;
  };
  static constexpr size_t kRecent = 8;
  Known m_recent[kRecent];
  size_t m_count = 0;
  size_t m_replace = 0;
};

// Whether the registry knows the class of every record read; false, with a text, at the first (in file
// order) whose class it does not know.
bool ResolveClasses(const Container& c, ClassCache& classes, std::string& text) {
  for (size_t k = 0; k < c.records.size(); ++k) {
    if (!classes.Find(c.ClassOf(c.records[k]))) {
      text = c.ObjectTextOf(k) + " is of an unknown class";
      return false;
    }
  }
  return true;
}

// The saved graph walked from the root in post-order: every object after the targets of its slots.
// Slots leading from an object back to itself are a reference cycle, which keeps its objects alive
// once the root is gone and makes queries that follow slots never end; an object the walk never meets
// would be held by nothing.
class PostOrderWalk {
 public:
  enum class End { kWhole, kStopped, kCycle };

  explicit PostOrderWalk(size_t count) : m_state(count, kUnseen) {}

  // Walks from c's root. enter(id) is asked before object id's slots are followed (it may read the
  // record), emit(id) once the targets of its slots are emitted; either answering false stops the
  // walk. A cycle stops it with a text.
  template <class Enter, class Emit>
  End Run(const Container& c, Enter enter, Emit emit, std::string& text) {
    // An object on the path from the root, with the slots it has not followed yet (positions in
    // c.slots, which may grow as records are read).
    struct Step {
      int32_t id;
      size_t next;
      size_t end;
    };
    std::vector<Step> path;
    path.reserve(64);
    auto open = [&](int32_t id) {
      if (!enter(id)) return false;
      const ObjectRecord& rec = c.records[static_cast<size_t>(id)];
      m_state[static_cast<size_t>(id)] = kOnPath;
      const size_t first = rec.slotsAt + 1;
      path.push_back({id, first, first + c.SlotCountOf(rec)});
      return true;
    };
    if (!open(c.rootId)) return End::kStopped;
    while (!path.empty()) {
      Step& top = path.back();
      // The next slot whose target is not emitted yet; null slots and emitted targets are passed over.
      int32_t target = -1;
      while (top.next != top.end) {
        const int32_t id = c.slots[top.next++];
        if (id >= 0 && m_state[static_cast<size_t>(id)] != kDone) {
          target = id;
          break;
        }
      }
      if (target < 0) {
        const int32_t id = top.id;
        m_state[static_cast<size_t>(id)] = kDone;
        ++m_emitted;
        path.pop_back();
        if (!emit(id)) return End::kStopped;
        continue;
      }
      if (m_state[static_cast<size_t>(target)] == kOnPath) {
        const size_t slot = top.next - 1 - (c.records[static_cast<size_t>(top.id)].slotsAt + 1);
        text = "slot " + std::to_string(slot) + " of object " + std::to_string(top.id) +
               " leads back to object " + std::to_string(target) + ": a reference cycle";
        return End::kCycle;
      }
      if (!open(target)) return End::kStopped;  // top is not used past this
    }
    return End::kWhole;
  }

  // Whether every object was emitted.
  bool EmittedAll() const { return m_emitted == m_state.size(); }
  // After a whole walk: false, with a text naming the first, when it did not meet every object.
  bool MetAll(std::string& text) const {
    if (EmittedAll()) return true;
    for (size_t k = 0; k < m_state.size(); ++k) {
      if (m_state[k] == kUnseen) {
        text = "object " + std::to_string(k) + " cannot be reached from the root";
        break;
      }
    }
    return false;
  }

 private:
  enum : uint8_t { kUnseen, kOnPath, kDone };
  std::vector<uint8_t> m_state;
  size_t m_emitted = 0;
};

// Reads what is left of the container and checks the whole of it as a check before any object was
// made would: damaged records or data after the last, then unknown classes, then a cycle or an object
// the walk does not meet. False with the text of the first fault.
bool CheckWholeContainer(ContainerCursor& cursor, Container& c, ClassCache& classes, std::string& text) {
  if (!cursor.ReadRest(c, text) || !ResolveClasses(c, classes, text)) return false;
  PostOrderWalk walk(c.count);
  const auto yes = [](int32_t) { return true; };
  return walk.Run(c, yes, yes, text) == PostOrderWalk::End::kWhole && walk.MetAll(text);
}

// The whole container of a scene file with its preamble checked, without its classes.
bool ReadContainer(const uint8_t* data, uint64_t size, Container& c, std::string& text) {
  ContainerCursor cursor(data, size);
  return cursor.ReadHeader(c, text) && cursor.ReadRest(c, text);
}

// Makes, loads and links the objects of the container whose header cursor has read, reading its
// records as the walk meets them. Any fault, of the container or of an object, destroys every object
// made; the text is the container's first fault when it has one, as if it had been checked whole before
// any object was made, else the object's.
ReferenceTarget* BuildScene(ChunkReader& r, ContainerCursor& cursor, Container& c, std::string& text) {
  HoldSuspension suspension;
  LoadKeeper keeper(c.count);
  ClassCache classes;
  // By reference id; null until the object is made. The reader takes it over as the fix-ups' table,
  // without a copy: made is where it is.
  std::vector<ReferenceTarget*> created(c.count, nullptr);
  const std::vector<ReferenceTarget*>* made = &created;
  auto fail = [&](const std::string& why) -> ReferenceTarget* {
    r.DiscardPostLoadCallbacks();
    r.DiscardPointerFixups();
    Teardown(keeper, *made);
    text = why;
    return nullptr;
  };
  // A failure before the container was read whole.
  auto failWhileReading = [&](const std::string& why) -> ReferenceTarget* {
    fail(why);
    std::string fault;
    try {
      if (!CheckWholeContainer(cursor, c, classes, fault)) text = fault;
    } catch (...) {
      // Out of memory again: the object's text stands.
    }
    return nullptr;
  };

  PostOrderWalk walk(c.count);
  std::string why;
  try {
    // Each object is made just before it loads, right after its record was read, so its load finds
    // both still in the cache.
    r.SetNarrowCodePage(c.codePage);
    // Objects ask for a few fix-ups each; the count is bounded by the file's size (ReadHeader).
    r.ReserveFixups(4 * c.count);
    const auto enter = [&](int32_t id) {
      return cursor.HasRead(static_cast<size_t>(id)) || cursor.ReadThrough(static_cast<size_t>(id), c, why);
    };
    const auto emit = [&](int32_t id) {
      const size_t k = static_cast<size_t>(id);
      const ObjectRecord& rec = c.records[k];
      const LoadFactory factory = classes.Find(c.ClassOf(rec));
      if (!factory) {
        why = c.ObjectTextOf(k) + " is of an unknown class";
        return false;
      }
      ReferenceTarget* object = factory();
      if (!object) {
        why = c.ObjectTextOf(k) + " could not be created";
        return false;
      }
      // Every object made so far is kept, so one made twice has dependents; a new one has none, and
      // only an object linked already is looked for among those made.
      if (object->DependentCount() > 0 &&
          std::find(created.begin(), created.end(), object) != created.end()) {
        why = c.ObjectTextOf(k) + ": its factory returned an object twice";
        return false;
      }
      created[k] = object;
      keeper.Keep(k, object);

      r.SetWindow(rec.bodyBegin, rec.bodyEnd, kBodyDepthAllowance);
      const int errorsBefore = r.ErrorCount();
      if (object->Load(&r) != IOResultOk) {
        why = c.ObjectTextOf(k) + " failed to load" +
              (r.ErrorCount() != errorsBefore ? ": " + r.FirstError() : std::string());
        return false;
      }
      if (r.ErrorCount() != errorsBefore) {
        why = c.ObjectTextOf(k) + ": " + r.FirstError();
        return false;
      }
      return true;
    };
    if (walk.Run(c, enter, emit, why) != PostOrderWalk::End::kWhole) return failWhileReading(why);
    // The records the walk did not need, the classes of all, and whether it met every object. A walk
    // that made every object gave each its class, so the records are not read again for them.
    if (!cursor.ReadRest(c, why)) return fail(why);
    if (!walk.EmittedAll() && (!ResolveClasses(c, classes, why) || !walk.MetAll(why))) return fail(why);
    r.SetWindow(0, 0, 0);  // callbacks read nothing

    // The slot lists lie in object order, so the records are not read again for them. A model's slots
    // name every object of a large scene, each in a line that left the cache since it loaded: the lines
    // a link writes into its target are fetched a few slots ahead.
    constexpr size_t kLinkAhead = 8;
    const int32_t* list = c.slots.data();
    for (size_t k = 0; k < c.count; ++k) {
      const auto slotCount = static_cast<size_t>(list[0]);
      const int32_t* slots = list + 1;
      list = slots + slotCount;
      ReferenceTarget* object = created[k];
      for (size_t i = 0; i < slotCount; ++i) {
        if (i + kLinkAhead < slotCount && slots[i + kLinkAhead] >= 0) {
          if (const ReferenceTarget* ahead = created[static_cast<size_t>(slots[i + kLinkAhead])])
            ahead->PrefetchDependents();
        }
        if (slots[i] < 0) continue;
        // An object refusing a saved target (a damaged file) keeps no link to it; the load fails.
        if (!object->ReplaceReference(static_cast<int>(i), created[static_cast<size_t>(slots[i])], TRUE))
          return fail(c.ObjectTextOf(k) + " refused object " + std::to_string(slots[i]) + " in its slot " +
                      std::to_string(i));
      }
    }

    r.SetReferenceTable(std::move(created));
    made = &r.ReferenceTable();
    std::string fixupError;
    if (!r.RunPointerFixups(&fixupError)) return fail("a pointer fix-up failed: " + fixupError);
  } catch (...) {
    return failWhileReading("an object raised an exception while loading");
  }

  // From here the load cannot fail for the container's sake. Every object but the root is linked by
  // a slot now; the root is handed over unlinked. Newest kept first, so each block lets go of its
  // newest link.
  ReferenceTarget* root = (*made)[static_cast<size_t>(c.rootId)];
  keeper.ReleaseNewestKeptFirst(root);

  if (!r.RunPostLoadCallbacks()) {
    // A callback failed half-way; what the graph holds now is unknown, so all of it goes.
    r.DiscardPostLoadCallbacks();
    std::vector<ReferenceTarget*> present;
    CollectLinkedPreOrder(root, present);
    LoadKeeper finalKeeper(present.size());
    for (size_t k = 0; k < present.size(); ++k) finalKeeper.Keep(k, present[k]);
    Teardown(finalKeeper, present);
    text = r.CallbackFailure();
    return nullptr;
  }
  return root;
}

bool CheckPreamble(const uint8_t* data, size_t size, std::string& text) {
  if (size < kPreambleSize || std::memcmp(data, kSceneMagic, kMagicSize) != 0) {
    text = "not a scene file";
    return false;
  }
  const uint32_t version = GetU32LE(data + kMagicSize);
  if (version != kSceneFormatVersion) {
    text = "unsupported scene format version " + std::to_string(version);
    return false;
  }
  return true;
}

ReferenceTarget* LoadScene(const uint8_t* data, size_t size, std::string& text) {
  if (!CheckPreamble(data, size, text)) return nullptr;
  Container c;
  ContainerCursor cursor(data, size);
  if (!cursor.ReadHeader(c, text)) return nullptr;
  ChunkReader r(data, size);
  return BuildScene(r, cursor, c, text);
}

std::string SystemError(const std::string& what, const std::string& path) {
  return what + " " + path + ": " + std::strerror(errno);
}

// Reads exactly count bytes from fd; false with a text when it fails or the file ends first.
bool ReadFully(int fd, uint8_t* out, size_t count, std::string& text, const std::string& path) {
  size_t done = 0;
  while (done < count) {
    const ssize_t n = read(fd, out + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      text = SystemError("cannot read", path);
      return false;
    }
    if (n == 0) {
      text = "the file shrank while being read: " + path;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

bool SceneFile::Save(ReferenceTarget* root, std::vector<uint8_t>& out, const Options& options,
                     std::string* error) {
  if (!root) {
    out.clear();
    SetError(error, "no root object to save");
    return false;
  }
  if (!WStr::CanConvertCodePage(options.narrowCodePage)) {
    // Every narrow name would be written empty; the caller must choose a page that holds them.
    out.clear();
    SetError(error,
             "the narrow code page " + std::to_string(options.narrowCodePage) + " cannot be converted");
    return false;
  }
  std::string text;
  try {
    ChunkWriter w;
    // The caller's buffer, of an earlier save perhaps, is written over: a save as large neither grows
    // nor clears it.
    w.UseBuffer(std::move(out));
    out.clear();
    w.SetTargetFileVersion(options.targetVersion);
    w.SetNarrowCodePage(options.narrowCodePage);
    if (!SaveScene(root, w, text)) {
      SetError(error, text);
      return false;
    }
    out = w.TakeBytes();
    return true;
  } catch (const std::bad_alloc&) {
    text = "out of memory while saving";
  } catch (...) {
    text = "an object raised an exception while saving";
  }
  out.clear();
  SetError(error, text);
  return false;
}

ReferenceTarget* SceneFile::Load(const std::vector<uint8_t>& in, std::string* error) {
  HeapRun run;  // the loaded objects side by side, in the order they are made
  std::string text;
  ReferenceTarget* root = nullptr;
  try {
    root = LoadScene(in.data(), in.size(), text);
  } catch (...) {
    // Only the container's own bookkeeping can get here (out of memory before any object exists).
    root = nullptr;
    text = "out of memory while loading";
  }
  if (!root) SetError(error, text.empty() ? "the scene could not be loaded" : text);
  return root;
}

bool SceneFile::SaveFile(ReferenceTarget* root, const std::string& path, const Options& options,
                         std::string* error) {
  const AtomicFileFault fault = g_saveFault;
  g_saveFault = AtomicFileFault::None;
  std::vector<uint8_t> bytes;
  if (!Save(root, bytes, options, error)) return false;
  return ReplaceFileAtomically(path, bytes.data(), bytes.size(), 0666, error, fault);
}

ReferenceTarget* SceneFile::LoadFile(const std::string& path, std::string* error) {
  // Non-blocking, so a FIFO or a device opens at once and is turned away as not a regular file.
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    SetError(error, SystemError("cannot open", path));
    return nullptr;
  }
  std::vector<uint8_t> bytes;
  std::string text;
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    text = "not a regular file: " + path;
  } else {
    const uint64_t size = static_cast<uint64_t>(st.st_size);
    // The preamble is checked before the rest is read, so a large file of another kind costs nothing.
    uint8_t preamble[kPreambleSize];
    if (size < kPreambleSize || !ReadFully(fd, preamble, kPreambleSize, text, path)) {
      if (text.empty()) text = "not a scene file: " + path;
    } else if (!CheckPreamble(preamble, kPreambleSize, text)) {
      text += ": " + path;
    } else {
      try {
        bytes.resize(static_cast<size_t>(size));
      } catch (...) {
        text = "the file is too large to read: " + path;
      }
      if (text.empty()) {
        std::memcpy(bytes.data(), preamble, kPreambleSize);
        ReadFully(fd, bytes.data() + kPreambleSize, bytes.size() - kPreambleSize, text, path);
      }
    }
  }
  close(fd);
  if (!text.empty()) {
    SetError(error, text);
    return nullptr;
  }
  return Load(bytes, error);
}

std::vector<uint8_t> SceneFile::Compose(const std::vector<RawObject>& objects, const Options& options,
                                        int32_t rootId) {
  ChunkWriter w;
  WritePreamble(w, options, static_cast<int32_t>(objects.size()), rootId);
  for (const RawObject& object : objects) {
    w.StartChunk(kSceneObjectChunk);
    WriteClassChunk(w, object.classId, object.superClass);
    w.StartChunk(kSceneBodyChunk);
    w.WriteBytes(object.body.data(), object.body.size(), nullptr);
    w.FinishChunk();
    w.StartChunk(kSceneSlotsChunk);
    w.WriteInt32(static_cast<int32_t>(object.slots.size()));
    for (int32_t id : object.slots) w.WriteInt32(id);
    w.FinishChunk();
    w.FinishChunk();
  }
  return w.TakeBytes();
}

bool SceneFile::Decompose(const std::vector<uint8_t>& in, std::vector<RawObject>& objects, Options* options,
                          int32_t* rootId) {
  std::string text;
  if (!CheckPreamble(in.data(), in.size(), text)) return false;
  Container c;
  if (!ReadContainer(in.data(), in.size(), c, text)) return false;
  objects.clear();
  for (const ObjectRecord& rec : c.records) {
    RawObject object;
    const RecordClass rc = c.ClassOf(rec);
    object.classId = rc.id;
    object.superClass = rc.superClass;
    object.body.assign(in.begin() + static_cast<std::ptrdiff_t>(rec.bodyBegin),
                       in.begin() + static_cast<std::ptrdiff_t>(rec.bodyEnd));
    object.slots.assign(c.SlotsOf(rec), c.SlotsOf(rec) + c.SlotCountOf(rec));
    objects.push_back(std::move(object));
  }
  if (options) *options = {c.targetVersion, c.codePage};
  if (rootId) *rootId = c.rootId;
  return true;
}

void InjectSceneSaveFaultForTesting(AtomicFileFault fault) { g_saveFault = fault; }
