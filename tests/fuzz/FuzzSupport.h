// What the fuzz targets share: the walk that queries a loaded graph the way a host does, and the byte
// form of a state snapshot that the undo target reads and the seed tool writes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class KxUndoBuffer;
class ReferenceTarget;

namespace kxfuzz {

// What the first byte of an object-chunk input picks (modulo the count).
enum class ChunkClass : uint8_t {
  kReal,
  kTransform,
  kRay,
  kFreeCV,
  kLiteCV,
  kMasterControl,
  kIdArray,
  kIdSet,
  kId2dArray,
  kIdArrayArray,
  kCurveApprox,
  kSurfaceApprox,
  kZqCurveApprox,
  kTessSettings,
  kCount
};
// What the first byte of an undo-stream input picks (modulo the count): the object whose snapshot is
// replayed.
enum class SnapshotClass : uint8_t {
  kReal,
  kTransform,
  kRay,
  kFreeCV,
  kLiteCV,
  kMasterControl,
  kModel,
  kCount
};

// Queries root and everything reachable from it through slots and the animation tree (up to a few
// thousand objects): key queries, children, names, validity, controllers evaluated, transforms, values,
// vertices and boxes at several times.
void QueryGraph(ReferenceTarget* root);
// The same queries on one object.
void QueryObject(ReferenceTarget* object);

// A state snapshot as bytes: a sequence of records, each an op byte and its operands. op % 4 == 0: a
// word, (op / 4) % 4 + 1 bytes follow; 1: a block, a uint16 size (little-endian, + 5) and the bytes; 2:
// a chunk record, a depth byte (% 8 + 1) and a uint16 id; 3: an object, a byte indexing the pool
// (% pool size). A record cut short ends the snapshot. Snapshots keep their object's model as a raw
// pointer in their first blocks (the object level's, then the named level's): an 8-byte block among
// the first two becomes the address of pool entry 1, the model (null when its bytes are all zero).
struct UndoStreamCodec {
  // Fills buffer from bytes; objects come from pool (never empty).
  static void Decode(const uint8_t* data, size_t size, const std::vector<ReferenceTarget*>& pool,
                     KxUndoBuffer& buffer);
  // The bytes Decode turns back into buffer's values; objects outside pool become pool entry 0.
  static std::vector<uint8_t> Encode(const KxUndoBuffer& buffer, const std::vector<ReferenceTarget*>& pool);
};

}  // namespace kxfuzz
