// KxUndoISave: the host save stream over a KxUndoBuffer, into which every class writes its raw state
// snapshot (SaveState) with the same calls it uses for the scene file. Writes of 4 bytes or less become
// one word each, longer writes one block each; object pointers are kept as they are (the objects stay
// in memory while the undo record lives) and a chunk is remembered only as its (depth, id) record, so
// that chunked loaders find their way back. This is a 64-bit build: a pointer written as its
// sizeof(void*) raw bytes is stored as a block and replays exactly.
#pragma once

#include <cstdint>

#include "host/HeapOperators.h"
#include "host/Streams.h"

class KxUndoBuffer;

class KxUndoISave : public ISave, public OvrexHeapOperators {
 public:
  // Writes into buffer, which the caller owns and keeps alive while the stream is used. Depth 0.
  explicit KxUndoISave(KxUndoBuffer* buffer);

  // Depth + 1, then records (depth, id).
  void StartChunk(unsigned short id) override;
  // Depth - 1; nothing when no chunk is open.
  void FinishChunk() override;
  // Stores count bytes of buf as one word (count <= 4) or one block (count > 4). IOResultOk with
  // *written = count; IOResultError with *written = 0 for a null buf or buffer, or without memory.
  IOResult WriteBytes(const void* buf, unsigned long count, unsigned long* written) override;
  // Appends p (null included) to the buffer's objects: each call gives a new id, its index there.
  // -1 without memory.
  int ReferenceIdOf(ReferenceTarget* p) override;
  // 0: the current version, so named objects write their wide name form.
  unsigned long TargetFileVersion() override { return 0; }
  unsigned NarrowCodePage() override { return 65001; }
  int ChunkDepth() override { return 0; }

  // Chunks open now.
  int Depth() const { return m_depth; }
  // True once a write or record could not be stored (only without memory): the snapshot is incomplete.
  bool Failed() const { return m_failed; }

 private:
  KxUndoBuffer* m_buffer;
  int32_t m_depth = 0;
  bool m_failed = false;
};
