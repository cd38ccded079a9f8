// KxUndoISave: writing a state snapshot into a KxUndoBuffer.
#include "core/KxUndoISave.h"

#include "core/KxUndoBuffer.h"

// Turns the stream calls of a SaveState into words, blocks, chunk records and object entries of
// the buffer. A failed store sets m_failed, which nothing here clears, so a caller can run the
// whole save and ask Failed() once afterwards.
KxUndoISave::KxUndoISave(KxUndoBuffer* buffer) : m_buffer(buffer) {}

void KxUndoISave::StartChunk(unsigned short id) {
  // Raised before the record is appended, so an outermost chunk is recorded at depth 1.
  ++m_depth;
  if (m_buffer == nullptr || !m_buffer->AppendChunkRecord(m_depth, id)) m_failed = true;
}

void KxUndoISave::FinishChunk() {
  if (m_depth > 0) --m_depth;
}

IOResult KxUndoISave::WriteBytes(const void* buf, unsigned long count, unsigned long* written) {
  if (written != nullptr) *written = 0;
  bool stored = false;
  if (m_buffer != nullptr && (buf != nullptr || count == 0))
    stored = count > 4 ? m_buffer->AppendBlock(buf, count) : m_buffer->AppendWord(buf, count);
  if (!stored) {
    m_failed = true;
    return IOResultError;
  }
  if (written != nullptr) *written = count;
  return IOResultOk;
}

int KxUndoISave::ReferenceIdOf(ReferenceTarget* p) {
  const int id = m_buffer != nullptr ? m_buffer->AppendObject(p) : -1;
  if (id < 0) m_failed = true;
  return id;
}
