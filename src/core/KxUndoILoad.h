// KxUndoILoad: the host load stream over a KxUndoBuffer, from which every class reads its state
// snapshot back (LoadState). Reading is exact replay: each ReadBytes takes the next unread value of
// its kind (a block for more than 4 bytes, a word otherwise) and each EnterChunk the next unread chunk
// record, so LoadState must issue the calls of the SaveState that filled the buffer, with the same
// counts, in the same order. Pointer fix-ups are served at once from the buffer's objects.
//
// A read or fix-up beyond what was written throws the host's TabIndexError (the one exception the
// library lets through). A read whose count differs from the count the value was written with copies
// no more than was stored, zero-fills the rest of the caller's buffer and answers IOResultError.
#pragma once

#include <cstdint>

#include "host/HeapOperators.h"
#include "host/Streams.h"

class KxUndoBuffer;

class KxUndoILoad : public ILoad, public OvrexHeapOperators {
 public:
  // Replays buffer from its start (the caller owns it and keeps it alive). Depth 0.
  explicit KxUndoILoad(KxUndoBuffer* buffer);

  // Enters the next chunk record when it lies exactly one level deeper than the current depth:
  // IOResultOk, or IOResultEnd for a record of id 0 (entered all the same). IOResultEnd, nothing
  // changed, when no record is left or the next one belongs to another level.
  IOResult EnterChunk() override;
  unsigned short EnteredChunkId() override { return m_chunkId; }
  // Depth - 1, IOResultOk; IOResultError, nothing changed, when no chunk is open.
  IOResult LeaveChunk() override;
  // 0: no older chunk layout is ever taken from a snapshot.
  unsigned short UpcomingChunkId() override { return 0; }
  // Copies the next word (count <= 4) or block (count > 4) into buf (see the file comment).
  // *read = the bytes copied from the stored value.
  IOResult ReadBytes(void* buf, unsigned long count, unsigned long* read) override;
  // *where := the object saved under refId at once; refId -1 stores null.
  void RequestPointerFixup(int refId, void** where, int flags = 0) override;
  // A snapshot runs no post-load callbacks: the callback is deleted unrun.
  void QueuePostLoadCallback(PostLoadCallback* callback) override;
  unsigned NarrowCodePage() override { return 0; }
  // An upper bound of what is left to read: 4 bytes per unread word, every unread block's bytes and a
  // scene chunk header's 10 bytes per unread chunk record, so the loaders' count checks made for scene
  // files hold for a replay as well.
  uint64_t BytesLeftInChunk() override;

  // Chunks entered and not left.
  int Depth() const { return m_depth; }

 private:
  KxUndoBuffer* m_buffer;
  int32_t m_nextBlock = 0;
  int32_t m_nextWord = 0;
  int32_t m_nextChunk = 0;
  unsigned short m_chunkId = 0;
  int32_t m_depth = 0;
  uint64_t m_blockBytesRead = 0;
};
