// KxUndoBuffer: the four lists of a state snapshot and the ownership of its blocks.
#include "core/KxUndoBuffer.h"

#include <cstdlib>
#include <cstring>

// Stores each write as its own copy, in a heap block or a single word, and frees the blocks here;
// object pointers are kept as given and not deleted.
KxUndoBuffer::~KxUndoBuffer() {
  for (Block& block : m_blocks) std::free(block.bytes);
}

bool KxUndoBuffer::AppendBlock(const void* data, unsigned long count) {
  if (data == nullptr && count > 0) return false;
  // malloc(0) may return null, which would look like a lack of memory, so an empty block gets one
  // byte.
  unsigned char* copy = static_cast<unsigned char*>(std::malloc(count > 0 ? count : 1));
  if (copy == nullptr) return false;
  if (count > 0) std::memcpy(copy, data, count);
  const Block block{copy, count};
  if (m_blocks.Append(1, &block) < 0) {
    // No list entry owns the copy yet, so the destructor would not free it.
    std::free(copy);
    return false;
  }
  m_blockBytes += count;
  return true;
}

bool KxUndoBuffer::AppendWord(const void* data, unsigned long count) {
  if (count > 4 || (data == nullptr && count > 0)) return false;
  // Bits start at 0 so that a write of 1 to 3 bytes leaves the rest of the word defined.
  Word word{0, static_cast<uint32_t>(count)};
  if (count > 0) std::memcpy(&word.bits, data, count);
  return m_words.Append(1, &word) >= 0;
}

int KxUndoBuffer::AppendObject(ReferenceTarget* p) { return m_objects.Append(1, &p); }

bool KxUndoBuffer::AppendChunkRecord(int32_t depth, int32_t id) {
  const ChunkRecord record{depth, id};
  return m_chunks.Append(1, &record) >= 0;
}
