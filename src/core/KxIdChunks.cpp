// The id containers' shared saved layouts: int32 helpers, the id-list chunk and reference-id runs.
#include "core/KxIdChunks.h"

#include <algorithm>
#include <vector>

#include "host/ByteOrder.h"
#include "host/Streams.h"

IOResult KxWriteReferenceIds(ISave* isave, const Tab<ReferenceTarget*>& ids) {
  for (ReferenceTarget* id : ids) {
    const IOResult r = KxWriteInt32(isave, isave->ReferenceIdOf(id));
    if (r != IOResultOk) return r;
  }
  return IOResultOk;
}

bool KxReadReferenceIds(ILoad* iload, int64_t n, std::vector<int32_t>& refIds) {
  refIds.clear();
  if (n < 0 || static_cast<uint64_t>(n) > iload->BytesLeftInChunk() / 4) return false;
  refIds.resize(static_cast<size_t>(n));
  return KxReadReferenceIds(iload, n, refIds.data());
}

bool KxReadReferenceIds(ILoad* iload, int64_t n, int32_t* refIds) {
  if (n < 0 || static_cast<uint64_t>(n) > iload->BytesLeftInChunk() / 4) return false;
  for (int64_t k = 0; k < n; ++k) {
    if (KxReadInt32(iload, refIds[k]) != IOResultOk) return false;
  }
  return true;
}

IOResult KxWriteReferenceIdRun(ISave* isave, const Tab<ReferenceTarget*>& ids) {
  const size_t n = static_cast<size_t>(std::max(0, ids.Count()));
  if (n == 0) return IOResultOk;
  // A curve's few ids on the stack, a surface's many on the heap.
  constexpr size_t kLocal = 64;
  unsigned char local[4 * kLocal];
  std::vector<unsigned char> heap;
  unsigned char* bytes = local;
  if (n > kLocal) {
    heap.resize(4 * n);
    bytes = heap.data();
  }
  for (size_t k = 0; k < n; ++k) PutI32LE(bytes + 4 * k, isave->ReferenceIdOf(ids[static_cast<int>(k)]));
  return isave->WriteBytes(bytes, static_cast<unsigned long>(4 * n), nullptr);
}

bool KxReadReferenceIdRun(ILoad* iload, int64_t n, int32_t* refIds) {
  if (n < 0 || static_cast<uint64_t>(n) > iload->BytesLeftInChunk() / 4) return false;
  if (n == 0) return true;
  const unsigned long want = 4 * static_cast<unsigned long>(n);
  unsigned long read = 0;
  if (iload->ReadBytes(refIds, want, &read) != IOResultOk || read != want) return false;
#if !(defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__)
  for (int64_t k = 0; k < n; ++k) refIds[k] = GetI32LE(reinterpret_cast<const unsigned char*>(refIds + k));
#endif
  return true;
}

void KxRequestIdFixups(ILoad* iload, const std::vector<int32_t>& refIds, Tab<ReferenceTarget*>& ids,
                       int first) {
  KxRequestIdFixups(iload, refIds.data(), refIds.size(), ids, first);
}

void KxRequestIdFixups(ILoad* iload, const int32_t* refIds, size_t n, Tab<ReferenceTarget*>& ids, int first) {
  for (size_t k = 0; k < n; ++k) {
    ReferenceTarget** slot = ids.Addr(first + static_cast<int>(k));
    if (slot == nullptr) return;
    *slot = nullptr;
    iload->RequestPointerFixup(refIds[k], reinterpret_cast<void**>(slot));
  }
}

IOResult KxSaveIdList(ISave* isave, const Tab<ReferenceTarget*>& ids) {
  isave->StartChunk(kKxIdListChunk);
  isave->StartChunk(kKxIdCountChunk);
  IOResult r = KxWriteInt32(isave, ids.Count());
  isave->FinishChunk();
  for (ReferenceTarget* id : ids) {
    if (r != IOResultOk) break;
    isave->StartChunk(kKxIdEntryChunk);
    r = KxWriteInt32(isave, isave->ReferenceIdOf(id));
    isave->FinishChunk();
  }
  isave->FinishChunk();
  return r;
}

namespace {

// Reads the reference ids of the entry chunks of the current level, at most limit of them (negative:
// no limit). Chunks of other ids are skipped. False on a damaged chunk or more entries than limit.
bool ReadEntryChunks(ILoad* iload, int64_t limit, std::vector<int32_t>& refIds) {
  // An empty list (most owner sets) has no chunk to look for.
  if (iload->BytesLeftInChunk() == 0) return true;
  for (;;) {
    const IOResult entered = iload->EnterChunk();
    if (entered == IOResultEnd) return true;
    if (entered != IOResultOk) return false;
    bool ok = true;
    if (iload->EnteredChunkId() == kKxIdEntryChunk) {
      int32_t refId = 0;
      ok = (limit < 0 || static_cast<int64_t>(refIds.size()) < limit) &&
           KxReadInt32(iload, refId) == IOResultOk;
      if (ok) refIds.push_back(refId);
    }
    if (iload->LeaveChunk() != IOResultOk || !ok) return false;
  }
}

// Reads the body of a 2410 chunk: the count chunk, then the entries. count := the stored count.
bool ReadCountedList(ILoad* iload, int32_t& count, std::vector<int32_t>& refIds) {
  if (iload->EnterChunk() != IOResultOk) return false;
  const bool countRead = KxReadInt32(iload, count) == IOResultOk;
  if (iload->LeaveChunk() != IOResultOk || !countRead) return false;
  if (count < 0 || static_cast<uint64_t>(count) > iload->BytesLeftInChunk() / kKxIdEntryChunkBytes)
    return false;
  // The chunk holds room for them all, so the room is bounded by the file: taken at once, a long list
  // (a model's hundreds of thousands of vertices) is not copied as it grows.
  refIds.reserve(static_cast<size_t>(count));
  return ReadEntryChunks(iload, count, refIds);
}

}  // namespace

IOResult KxLoadIdList(ILoad* iload, Tab<ReferenceTarget*>& ids) {
  ids.ZeroCount();
  IOResult r = iload->EnterChunk();
  if (r != IOResultOk) return r;
  const unsigned short chunkId = iload->EnteredChunkId();
  std::vector<int32_t> refIds;
  int32_t count = 0;
  bool ok = true;
  if (chunkId == kKxIdListChunk) {
    ok = ReadCountedList(iload, count, refIds);
  } else if (chunkId == kKxIdListOlderChunk) {
    ok = ReadEntryChunks(iload, -1, refIds);
    count = static_cast<int32_t>(refIds.size());
  }
  r = iload->LeaveChunk();
  if (!ok) return IOResultError;
  if (r != IOResultOk) return r;
  if (ids.SetCount(count) != count) return IOResultError;
  KxRequestIdFixups(iload, refIds, ids);
  return IOResultOk;
}
