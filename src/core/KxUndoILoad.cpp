// KxUndoILoad: replaying a state snapshot out of a KxUndoBuffer.
#include "core/KxUndoILoad.h"

#include <cstring>

#include "core/KxUndoBuffer.h"

namespace {

// What a scene file's chunk header takes, counted for each unread chunk record.
constexpr uint64_t kChunkHeaderBytes = 10;

// Copies the stored value into buf: at most count bytes, the rest of buf zero-filled. Returns the
// bytes copied.
unsigned long CopyOut(void* buf, unsigned long count, const void* stored, unsigned long storedSize) {
  // With count 8 and 6 stored bytes, 6 are copied, the last 2 of buf become 0 and 6 is returned.
  const unsigned long n = count < storedSize ? count : storedSize;
  if (n > 0) std::memcpy(buf, stored, n);
  if (count > n) std::memset(static_cast<unsigned char*>(buf) + n, 0, count - n);
  return n;
}

}  // namespace

KxUndoILoad::KxUndoILoad(KxUndoBuffer* buffer) : m_buffer(buffer) {}

IOResult KxUndoILoad::EnterChunk() {
  if (m_buffer == nullptr || m_nextChunk >= m_buffer->ChunkRecordCount()) return IOResultEnd;
  const KxUndoBuffer::ChunkRecord& record = m_buffer->ChunkRecordAt(m_nextChunk);
  // The records form one flat list in which depth alone shows nesting. With depths 1, 2, 1, once
  // the second chunk has been left the current depth is 1, and the third record is not at 2, so
  // the inner level ends; it can be entered after one more leave.
  if (record.depth != m_depth + 1) return IOResultEnd;
  ++m_depth;
  ++m_nextChunk;
  m_chunkId = static_cast<unsigned short>(record.id);
  return m_chunkId == 0 ? IOResultEnd : IOResultOk;
}

IOResult KxUndoILoad::LeaveChunk() {
  if (m_depth <= 0) return IOResultError;
  // Only the depth changes. Values left unread in the chunk stay next in line, so a loader must
  // read all that was written.
  --m_depth;
  return IOResultOk;
}

IOResult KxUndoILoad::ReadBytes(void* buf, unsigned long count, unsigned long* read) {
  if (read != nullptr) *read = 0;
  if (m_buffer == nullptr || (buf == nullptr && count > 0)) return IOResultError;
  unsigned long copied = 0;
  unsigned long storedSize = 0;
  // The split at 4 bytes must match the writer's, since blocks and words are replayed from
  // separate lists with separate positions.
  if (count > 4) {
    const KxUndoBuffer::Block& block = m_buffer->BlockAt(m_nextBlock);
    ++m_nextBlock;
    // Adds the stored size, not the requested one, so that BytesLeftInChunk subtracts what the
    // block added to the total.
    m_blockBytesRead += block.size;
    storedSize = block.size;
    copied = CopyOut(buf, count, block.bytes, block.size);
  } else {
    const KxUndoBuffer::Word& word = m_buffer->WordAt(m_nextWord);
    ++m_nextWord;
    storedSize = word.size;
    copied = CopyOut(buf, count, &word.bits, word.size);
  }
  if (read != nullptr) *read = copied;
  // On a size mismatch buf is already filled and the position has moved on, so repeating the call
  // reads the next value.
  return storedSize == count ? IOResultOk : IOResultError;
}

// The snapshot holds live pointers, so the reference is resolved at once; -1 stands for a null
// reference.
void KxUndoILoad::RequestPointerFixup(int refId, void** where, int /*flags*/) {
  if (where == nullptr || m_buffer == nullptr) return;
  *where = refId == -1 ? nullptr : static_cast<void*>(m_buffer->ObjectAt(refId));
}

// Takes ownership: the callback is deleted without being run, so the caller must not use it
// afterwards.
void KxUndoILoad::QueuePostLoadCallback(PostLoadCallback* callback) { delete callback; }

// Counts what is left in the whole buffer, each word as 4 bytes whatever its size. Three words, 20
// block bytes and one chunk record give 12 + 20 + 10 = 42.
uint64_t KxUndoILoad::BytesLeftInChunk() {
  if (m_buffer == nullptr) return 0;
  const uint64_t words = static_cast<uint64_t>(m_buffer->WordCount() - m_nextWord);
  const uint64_t chunks = static_cast<uint64_t>(m_buffer->ChunkRecordCount() - m_nextChunk);
  return words * 4 + (m_buffer->BlockBytes() - m_blockBytesRead) + chunks * kChunkHeaderBytes;
}
