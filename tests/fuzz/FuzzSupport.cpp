// The fuzz targets' shared pieces: the target list, the host-style query walk and the snapshot codec.
#include "FuzzSupport.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unordered_set>

#include "FuzzEntries.h"
#include "core/KxGeometry.h"
#include "core/KxModel.h"
#include "core/KxObject.h"
#include "core/KxUndoBuffer.h"
#include "params/KxCV.h"
#include "params/KxRay.h"
#include "params/KxReal.h"

namespace kxfuzz {

namespace {

// Times on both sides of zero, so evaluation is asked for before, at and after it.
constexpr int kTimes[] = {-160, 0, 5, 160, 4800};
// The limits bound the work when a loaded file claims very long lists or builds a very large
// graph.
constexpr size_t kMaxWalk = 4096;
constexpr int kMaxChildren = 256;

// The answers are thrown away: what matters is that the calls finish without a crash or a
// sanitizer report.
void QueryAnimatable(Animatable* a) {
  a->IsAnimated();
  for (int t : kTimes) {
    a->IsKeyAtTime(t, 0);
    int next = t;
    a->SeekNextKey(next, 0);
  }
  (void)a->ClassName();
}

// The blocks a snapshot may read as raw model pointers: the object level's and the named level's, the
// first two blocks of every snapshot that has them.
constexpr int kPointerBlocks = 2;

}  // namespace

// Aborting makes the fuzzer record the input as a crash, and unlike assert it also works in builds
// that define NDEBUG.
void Check(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "fuzz check failed: %s\n", what);
  std::abort();
}

const std::vector<Target>& Targets() {
  static const std::vector<Target> targets = {
      {"scene-reader", &SceneReader},   {"scene-classes", &SceneClasses}, {"kernel-record", &KernelRecord},
      {"object-chunks", &ObjectChunks}, {"undo-stream", &UndoStream},
  };
  return targets;
}

// The host-level queries run on any object; those further down need a library object, so other
// classes stop at the cast.
void QueryObject(ReferenceTarget* object) {
  if (object == nullptr) return;
  QueryAnimatable(object);
  const int children = object->SubAnimCount();
  for (int i = 0; i < children && i < kMaxChildren; ++i) {
    Animatable* child = object->SubAnimAt(i);
    (void)object->SubAnimName(i);
    if (child != nullptr) QueryAnimatable(child);
  }
  auto* kx = dynamic_cast<KxObject*>(object);
  if (kx == nullptr) return;
  (void)kx->Name();
  (void)kx->PersistentId();
  for (int i = 0; i < kx->OwnerCount() && i < kMaxChildren; ++i) (void)kx->OwnerId(i);
  for (int t : kTimes) {
    (void)kx->ValidityInterval(t);
    kx->EvaluateControllers(t);
    // Each getter starts from a fresh infinite interval, so whatever one call does to it cannot
    // reach the next.
    Interval valid = InfiniteTimeInterval;
    (void)kx->GetTransform(t, valid);
    if (auto* real = dynamic_cast<KxReal*>(kx)) {
      valid = InfiniteTimeInterval;
      (void)real->GetReal(t, valid);
      (void)real->IsKeyAtTime(t);
    }
    if (auto* ray = dynamic_cast<KxRay*>(kx)) {
      valid = InfiniteTimeInterval;
      (void)ray->GetRay(t, valid);
    }
    if (auto* cv = dynamic_cast<KxCV*>(kx)) {
      valid = InfiniteTimeInterval;
      (void)cv->GetCV(t, valid);
    }
    if (auto* geometry = dynamic_cast<KxGeometry*>(kx)) (void)geometry->GetBoundingBox(t);
  }
}

// The walk collects the graph breadth first and queries it only afterwards, so nothing a query
// changes can disturb the walk. The list holds plain pointers, so the objects must stay alive
// until the second pass ends.
void QueryGraph(ReferenceTarget* root) {
  std::vector<ReferenceTarget*> order;
  std::unordered_set<ReferenceTarget*> seen;
  auto visit = [&](ReferenceTarget* t) {
    // The size test comes before the insertion, so a full list takes nothing more. The set stops
    // cycles and shared objects from being queued twice.
    if (t != nullptr && order.size() < kMaxWalk && seen.insert(t).second) order.push_back(t);
  };
  visit(root);
  // The list grows while it is being read, so the loop uses an index; an iterator could be
  // invalidated by a push.
  for (size_t k = 0; k < order.size(); ++k) {
    ReferenceTarget* o = order[k];
    for (int i = 0; i < o->ReferenceSlotCount() && i < kMaxChildren; ++i) visit(o->ReferenceSlotTarget(i));
    if (auto* model = dynamic_cast<KxModel*>(o))
      for (int i = 0; i < model->ObjectListCount() && i < static_cast<int>(kMaxWalk); ++i)
        visit(model->ObjectListEntry(i));
  }
  for (ReferenceTarget* o : order) QueryObject(o);
}

void UndoStreamCodec::Decode(const uint8_t* data, size_t size, const std::vector<ReferenceTarget*>& pool,
                             KxUndoBuffer& buffer) {
  size_t at = 0;
  // The position never passes size, so the subtraction cannot wrap. When too few bytes are left it
  // returns null without moving, and Decode stops, keeping the records already added.
  auto take = [&](size_t n) -> const uint8_t* {
    if (size - at < n) return nullptr;
    const uint8_t* p = data + at;
    at += n;
    return p;
  };
  while (at < size) {
    const uint8_t op = data[at++];
    switch (op % 4) {
      case 0: {
        // For example, op 12 selects a word (12 % 4 is 0) of 12 / 4 + 1 = 4 bytes.
        const size_t n = (op / 4) % 4 + 1;
        const uint8_t* p = take(n);
        if (p == nullptr) return;
        buffer.AppendWord(p, static_cast<unsigned long>(n));
        break;
      }
      case 1: {
        const uint8_t* h = take(2);
        if (h == nullptr) return;
        // Header bytes 3 and 0 mean a block of 8 bytes. The added 5 leaves sizes 1 to 4 to the
        // word records.
        const size_t n = static_cast<size_t>(h[0] | (h[1] << 8)) + 5;
        const uint8_t* p = take(n);
        if (p == nullptr) return;
        uint64_t bits = 0;
        if (n == sizeof bits) std::memcpy(&bits, p, sizeof bits);
        if (n == sizeof bits && buffer.BlockCount() < kPointerBlocks) {
          // A raw pointer never comes from outside the process: never make one up.
          const ReferenceTarget* model = bits == 0 || pool.size() < 2 ? nullptr : pool[1];
          buffer.AppendBlock(&model, sizeof model);
        } else {
          buffer.AppendBlock(p, static_cast<unsigned long>(n));
        }
        break;
      }
      case 2: {
        const uint8_t* p = take(3);
        if (p == nullptr) return;
        buffer.AppendChunkRecord(p[0] % 8 + 1, p[1] | (p[2] << 8));
        break;
      }
      default: {
        const uint8_t* p = take(1);
        if (p == nullptr) return;
        // The modulo needs a pool with at least one entry. With a single index byte, only the
        // first 256 entries can be reached.
        buffer.AppendObject(pool[p[0] % pool.size()]);
        break;
      }
    }
  }
}

// Records are written grouped by kind, not in the order they were added. Decode appends each kind
// separately, so the order within a kind is what survives.
std::vector<uint8_t> UndoStreamCodec::Encode(const KxUndoBuffer& buffer,
                                             const std::vector<ReferenceTarget*>& pool) {
  std::vector<uint8_t> out;
  for (int i = 0; i < buffer.WordCount(); ++i) {
    const KxUndoBuffer::Word& w = buffer.WordAt(i);
    const uint32_t n = w.size >= 1 && w.size <= 4 ? w.size : 4;
    // Inverse of Decode's size rule: 3 bytes give op 8, and 8 / 4 + 1 is 3 again.
    out.push_back(static_cast<uint8_t>((n - 1) * 4));
    uint8_t bytes[4];
    std::memcpy(bytes, &w.bits, 4);
    out.insert(out.end(), bytes, bytes + n);
  }
  for (int i = 0; i < buffer.BlockCount(); ++i) {
    const KxUndoBuffer::Block& b = buffer.BlockAt(i);
    // Sizes that the 16-bit field plus 5 cannot express are left out.
    if (b.size < 5 || b.size > 0xFFFF + 5) continue;
    const size_t n = b.size - 5;
    out.insert(out.end(), {uint8_t(1), uint8_t(n & 0xFF), uint8_t(n >> 8)});
    // A model pointer goes out as its raw bytes. Decode only looks at whether they are all zero,
    // so an address from another run does no harm.
    out.insert(out.end(), b.bytes, b.bytes + b.size);
  }
  for (int i = 0; i < buffer.ChunkRecordCount(); ++i) {
    const KxUndoBuffer::ChunkRecord& c = buffer.ChunkRecordAt(i);
    // Depth 1 is stored as 0 and read back as 1; depths above 8 wrap round, and only the low 16
    // bits of the id are kept.
    out.insert(out.end(),
               {uint8_t(2), uint8_t((c.depth - 1) & 7), uint8_t(c.id & 0xFF), uint8_t((c.id >> 8) & 0xFF)});
  }
  for (int i = 0; i < buffer.ObjectCount(); ++i) {
    size_t index = 0;
    for (size_t k = 0; k < pool.size(); ++k)
      if (pool[k] == buffer.ObjectAt(i)) index = k;
    out.insert(out.end(), {uint8_t(3), static_cast<uint8_t>(index)});
  }
  return out;
}

}  // namespace kxfuzz
