// KxUndoBuffer: the memory behind one state snapshot of an undo record. The in-memory undo streams
// (KxUndoISave writes it, KxUndoILoad replays it) keep four lists here: byte blocks (one per write of
// more than 4 bytes), object pointers (a reference id handed out while saving is an index into
// them), 32-bit words (one per write of 4 bytes or less) and chunk records (depth, id), one per
// started chunk. Values carry no type: a reader must ask for them in the order and sizes written.
// Each block and word also keeps the byte count it was written with, so a reader that asks for a
// different count is told so instead of reading past the stored bytes.
#pragma once

#include <cstdint>

#include "host/Tab.h"

class ReferenceTarget;

class KxUndoBuffer {
 public:
  // One write of more than 4 bytes: a heap copy owned by the buffer.
  struct Block {
    unsigned char* bytes;
    unsigned long size;
  };
  // One write of 4 bytes or less: the bytes in memory order, the rest of the word 0.
  struct Word {
    uint32_t bits;
    uint32_t size;
  };
  // One started chunk: its nesting depth (1 for a chunk at the top) and its id.
  struct ChunkRecord {
    int32_t depth;
    int32_t id;
  };

  KxUndoBuffer() = default;
  KxUndoBuffer(const KxUndoBuffer&) = delete;
  KxUndoBuffer& operator=(const KxUndoBuffer&) = delete;
  // Frees every block.
  ~KxUndoBuffer();

  // Appends a copy of count bytes of data as a block. False, nothing stored, without memory.
  bool AppendBlock(const void* data, unsigned long count);
  // Appends count (at most 4) bytes of data as one word. False, nothing stored, on a larger count or
  // without memory.
  bool AppendWord(const void* data, unsigned long count);
  // Appends p (null included) to the objects; its index, or -1 without memory.
  int AppendObject(ReferenceTarget* p);
  // Appends a chunk record. False without memory.
  bool AppendChunkRecord(int32_t depth, int32_t id);

  // The stored values. The element accessors throw the host's TabIndexError for a position that was
  // never written.
  int BlockCount() const { return m_blocks.Count(); }
  const Block& BlockAt(int i) const { return m_blocks[i]; }
  int WordCount() const { return m_words.Count(); }
  const Word& WordAt(int i) const { return m_words[i]; }
  int ObjectCount() const { return m_objects.Count(); }
  ReferenceTarget* ObjectAt(int i) const { return m_objects[i]; }
  int ChunkRecordCount() const { return m_chunks.Count(); }
  const ChunkRecord& ChunkRecordAt(int i) const { return m_chunks[i]; }
  // Sum of the sizes of all blocks.
  uint64_t BlockBytes() const { return m_blockBytes; }

 private:
  Tab<Block> m_blocks;
  Tab<ReferenceTarget*> m_objects;
  Tab<Word> m_words;
  Tab<ChunkRecord> m_chunks;
  uint64_t m_blockBytes = 0;
};
