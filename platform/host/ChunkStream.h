// The chunk stream over memory: ChunkWriter (an ISave) and ChunkReader (an ILoad). Scene files are
// written and read through them, and tests of every layer use them on their own to write chunk trees
// by hand (older, legacy or damaged layouts) and to read saved data back without a scene graph.
//
// Layout: a chunk is a uint16 id and a uint64 length that counts the 10-byte header, both
// little-endian, followed by its body (raw data or nested chunks). The writer back-patches a chunk's
// length when it is finished. The reader never trusts the bytes: every read is bounded by the
// enclosing chunk and the buffer, a header that does not fit its parent is refused, and nesting is
// limited. The scene container (magic, object records) lives in SceneFile, not here.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "host/FlatHashMap.h"
#include "host/HostExport.h"
#include "host/Reference.h"
#include "host/Streams.h"

constexpr uint64_t kChunkHeaderSize = 10;
// Deepest nesting a reader accepts, counted from the base of the data.
constexpr int kMaxChunkDepth = 64;

// The low bytes of v at out, least significant first: a single store on little-endian machines.
inline void ChunkPutLittleEndian(uint8_t* out, uint64_t v, int bytes) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  std::memcpy(out, &v, static_cast<size_t>(bytes));
#else
  for (int i = 0; i < bytes; ++i) out[i] = static_cast<uint8_t>(v >> (8 * i));
#endif
}

// The unsigned value T of the bytes at p, least significant first.
template <class T>
inline T ChunkGetLittleEndian(const uint8_t* p) {
  T v = 0;
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  std::memcpy(&v, p, sizeof v);
#else
  for (size_t i = 0; i < sizeof v; ++i) v = static_cast<T>(v | static_cast<T>(p[i]) << (8 * i));
#endif
  return v;
}

// The header at data[pos] when it fits before end: at least kChunkHeaderSize bytes there, and a length
// that counts the header and ends by end. The rule every chunk read follows (ChunkReader::EnterChunk
// enters exactly such a header); for readers that walk a known layout over the bytes themselves.
inline bool ChunkHeaderAt(const uint8_t* data, uint64_t pos, uint64_t end, uint16_t& id, uint64_t& length) {
  const uint64_t left = end - pos;
  if (pos > end || left < kChunkHeaderSize) return false;
  id = ChunkGetLittleEndian<uint16_t>(data + pos);
  length = ChunkGetLittleEndian<uint64_t>(data + pos + 2);
  return length >= kChunkHeaderSize && length <= left;
}

// Writes a chunk tree into a byte buffer it owns.
//
// Reference ids: the writer keeps a table from objects to ids. SetReferenceId fills it; ReferenceIdOf
// answers -1 for null and the table's id for a known object. An unknown object gets the next free id
// (one above the largest so far) and joins the table, unless SetStrictReferences(true) was called:
// then it answers -1 and the writer records an error, which is what a scene save wants for an object
// outside the saved closure.
//
// Numbering: a walk over a graph numbers the objects it meets 0, 1, 2, ... (NumberReferenceTarget),
// without a table: the writer keeps them in a list by number, and each object keeps a hint of its
// number (ReferenceTarget's save number), which a lookup trusts only when the list holds the object
// under it. A scene's table would be far larger than the cache, and a walk or a lookup probes it at
// a random line per object; the hint lies in the line holding the object's class pointer, which the
// walk reads anyway. A writer that numbers nothing never looks at the objects it is given.
//
// The class is final and its common writes inline, so writers holding a ChunkWriter (the scene file's
// container) write without a virtual call.
class KX_HOST_API ChunkWriter final : public ISave {
 public:
  ChunkWriter() = default;

  // ISave.
  void StartChunk(unsigned short id) override {
    if (m_room - m_size < kChunkHeaderSize || m_depth == m_open.size()) {
      StartChunkGrowing(id);
      return;
    }
    m_open[m_depth++] = m_size;
    uint8_t* header = m_data + m_size;
    m_size += kChunkHeaderSize;
    ChunkPutLittleEndian(header, id, 2);
    ChunkPutLittleEndian(header + 2, 0, 8);  // the length is patched at the end
    if (static_cast<int>(m_depth) > m_maxDepth) m_maxDepth = static_cast<int>(m_depth);
  }
  // Closing with no chunk open records an error and changes nothing.
  void FinishChunk() override {
    if (m_depth == 0) {
      Fail("FinishChunk without an open chunk");
      return;
    }
    const size_t start = m_open[--m_depth];
    ChunkPutLittleEndian(m_data + start + 2, m_size - start, 8);
  }
  // Appends count bytes; a null buf with a non-zero count is an error. written receives the count.
  IOResult WriteBytes(const void* buf, unsigned long count, unsigned long* written) override {
    if (count - 1 < kShortWrite && buf != nullptr && m_room - m_size >= count) {
      uint8_t* at = m_data + m_size;
      m_size += count;
      if (count == 4)
        std::memcpy(at, buf, 4);
      else if (count == 8)
        std::memcpy(at, buf, 8);
      else
        std::memcpy(at, buf, count);
      if (written) *written = count;
      return IOResultOk;
    }
    return WriteBytesAtLength(buf, count, written);
  }
  int ReferenceIdOf(ReferenceTarget* p) override;
  unsigned long TargetFileVersion() override { return m_targetVersion; }
  unsigned NarrowCodePage() override { return m_codePage; }
  int ChunkDepth() override { return static_cast<int>(m_depth); }

  void SetTargetFileVersion(unsigned long version) { m_targetVersion = version; }
  void SetNarrowCodePage(unsigned codePage) { m_codePage = codePage; }

  // Reference table. SetReferenceId binds p (non-null) to id >= 0, in place of any number p holds.
  void SetReferenceId(ReferenceTarget* p, int id);
  // Gives p (a live object, non-null) the next number as its id unless it holds an id already;
  // answers the id p holds now and whether it was numbered by this call. Only on a writer that holds
  // no ids yet but numbers: otherwise {-1, false}, nothing numbered. The numbers stand below every id
  // given out later.
  std::pair<int, bool> NumberReferenceTarget(ReferenceTarget* p) {
    // The walk trusts the hints: nothing saves while it reads slots, so no other writer overwrote one.
    const int held = p != nullptr && m_ids.Empty() ? HintedNumber(p) : -1;
    return held >= 0 ? std::pair<int, bool>(held, false) : NumberAnew(p);
  }
  // The numbered objects by number (null where SetReferenceId took one over).
  const std::vector<ReferenceTarget*>& NumberedTargets() const { return m_numbered; }
  // Room for count numbered objects, so a walk of a known size never copies the list.
  void ReserveNumberedTargets(size_t count) { m_numbered.reserve(count); }
  // The id p holds; -1 for null or an object the table does not hold (no error, nothing added).
  int KnownReferenceId(ReferenceTarget* p);
  void SetStrictReferences(bool strict) { m_strict = strict; }
  // The table as a list indexed by id (entries without an object are null): hand it to
  // ChunkReader::SetReferenceTable to read the data back with the same objects.
  std::vector<ReferenceTarget*> ReferenceTable() const;

  // Little-endian values, for hand-written data.
  void WriteUInt16(uint16_t v);
  void WriteInt32(int32_t v);
  void WriteUInt32(uint32_t v);
  void WriteUInt64(uint64_t v);
  void WriteDouble(double v);
  // values[0..count) as little-endian int32s, in one append.
  void WriteInt32s(const int32_t* values, size_t count);
  // A raw chunk header with a length of the caller's choosing, not tracked or back-patched: for
  // damaged data (a length past the parent, a header cut short) and for chunks whose body the
  // caller appends itself.
  void WriteChunkHeader(uint16_t id, uint64_t length);

  // True after a misuse (finish without start, null buffer, unknown reference in strict mode).
  bool HasError() const { return !m_firstError.empty(); }
  const std::string& FirstError() const { return m_firstError; }
  // Deepest nesting reached so far.
  int MaxDepth() const { return m_maxDepth; }

  // The bytes written so far.
  const std::vector<uint8_t>& Bytes() const;
  // Hands the buffer over (chunks still open keep their zero length) and leaves the writer empty.
  std::vector<uint8_t> TakeBytes();
  // Writes into buffer's storage from now on (its bytes dropped, its storage kept): a writer given the
  // buffer of an earlier save neither grows nor clears it again. Only before the first write.
  void UseBuffer(std::vector<uint8_t>&& buffer);

 private:
  // Out of line, so no caller builds the text on its common path.
  [[gnu::noinline]] void Fail(const char* text);
  // The ends of StartChunk and WriteBytes that grow storage, copy long runs or fail, kept apart so the
  // common paths (a header, a value of 4 or 8 bytes, with room for them) call nothing and a short run
  // with room only copies.
  static constexpr unsigned long kShortWrite = 512;
  [[gnu::noinline]] void StartChunkGrowing(unsigned short id);
  [[gnu::noinline]] IOResult WriteBytesAtLength(const void* buf, unsigned long count, unsigned long* written);
  // Room for count more bytes at the end of what is written; answers where they go.
  uint8_t* Extend(size_t count) {
    if (m_room - m_size < count) Grow(count);
    uint8_t* at = m_data + m_size;
    m_size += count;
    return at;
  }
  [[gnu::noinline]] void Grow(size_t count);
  // m_data and m_room after m_bytes changed.
  void Rebind() const {
    m_data = m_bytes.data();
    m_room = m_bytes.size();
  }

  // Storage: its first m_size bytes are written, the rest is room (Bytes() trims it to them). The
  // room's bytes are initialised (old contents of a reused buffer, or zeros), never shown: every byte
  // below m_size is written before it counts.
  mutable std::vector<uint8_t> m_bytes;
  mutable uint8_t* m_data = nullptr;  // m_bytes.data()
  mutable size_t m_room = 0;          // m_bytes.size()
  size_t m_size = 0;
  // Offsets of the headers of the open chunks: the first m_depth entries (the rest is room).
  std::vector<size_t> m_open;
  size_t m_depth = 0;
  int m_maxDepth = 0;
  unsigned long m_targetVersion = 0;
  unsigned m_codePage = 65001;
  // The number p holds by its hint; -1 when the hint does not name p in m_numbered.
  int HintedNumber(ReferenceTarget* p) const {
    const int32_t hint = static_cast<Animatable*>(p)->m_saveNumber;
    return static_cast<uint32_t>(hint) < m_numbered.size() && m_numbered[static_cast<size_t>(hint)] == p ? hint
                                                                                                          : -1;
  }
  // NumberReferenceTarget of an object without a hint naming it.
  std::pair<int, bool> NumberAnew(ReferenceTarget* p);
  // KnownReferenceId of a non-null object.
  int LookUpId(ReferenceTarget* p) {
    if (!m_numbered.empty()) {
      const int number = HintedNumber(p);
      if (number >= 0) return number;
    }
    return LookUpIdInTables(p);
  }
  [[gnu::noinline]] int LookUpIdInTables(ReferenceTarget* p);
  // The number p holds although its hint was written over since (by another writer numbering it while
  // an object saved), or -1: looked up in m_numberIndex, made when first needed.
  [[gnu::noinline]] int IndexedNumber(ReferenceTarget* p);

  FlatHashMap<ReferenceTarget*, int> m_ids;
  int m_nextId = 0;
  std::vector<ReferenceTarget*> m_numbered;
  FlatHashMap<ReferenceTarget*, int> m_numberIndex;  // of m_numbered's first m_indexed entries
  size_t m_indexed = 0;
  bool m_strict = false;
  std::string m_firstError;
};

// Reads a chunk tree out of a byte buffer it does not own (the buffer must outlive the reader).
//
// Fix-ups: RequestPointerFixup queues (id, where) in request order; RunPointerFixups stores
// table[id] (from SetReferenceTable; -1 gives null) into each, and fails on an id outside the table.
// Once they have run, a new request is served at once. Callbacks: QueuePostLoadCallback takes the
// callback over; RunPostLoadCallbacks runs them by RunOrder, queue order within an order, including
// callbacks queued while they run; each deletes itself. Callbacks that never ran are deleted with
// the reader (or by DiscardPostLoadCallbacks).
//
// Errors are also remembered: a damaged header at EnterChunk, a read past the chunk's end, leaving
// the base level, a fix-up id out of range. A container format checks ErrorCount around a loader
// that might ignore a result.
//
// A load enters, reads and leaves chunks a hundred times an object, so those calls are defined here:
// a container reading through the class itself has them inlined, and the failing ends are out of line.
class KX_HOST_API ChunkReader final : public ILoad {
 public:
  struct PointerFixup {
    int refId;
    void** where;
  };

  // The whole buffer is the base level (depth 0).
  ChunkReader(const uint8_t* data, size_t size);
  explicit ChunkReader(const std::vector<uint8_t>& bytes) : ChunkReader(bytes.data(), bytes.size()) {}
  ChunkReader(std::vector<uint8_t>&&) = delete;  // would dangle
  ~ChunkReader() override;
  ChunkReader(const ChunkReader&) = delete;
  ChunkReader& operator=(const ChunkReader&) = delete;

  // ILoad. EnterChunk: IOResultOk (entered), IOResultEnd (none left at this level), IOResultError
  // (header or length does not fit, or the depth limit is reached; nothing entered).
  IOResult EnterChunk() override {
    const uint64_t pos = m_pos;
    const uint64_t end = m_end;
    if (pos >= end) return IOResultEnd;
    uint16_t id = 0;
    uint64_t length = 0;
    if (!HeaderAt(pos, id, length) || m_top == m_limit) return RefuseChunk();
    *m_top++ = {id, end};
    m_end = pos + length;
    m_pos = pos + kChunkHeaderSize;
    m_enteredId = id;
    return IOResultOk;
  }
  unsigned short EnteredChunkId() override { return m_enteredId; }
  // Skips what is left of the current chunk, sub-chunks included; at the base level an error.
  IOResult LeaveChunk() override {
    if (m_top == m_open) return LeaveBase();
    m_pos = m_end;
    m_end = (--m_top)->parentEnd;
    return IOResultOk;
  }
  // Id of the next chunk of this level when its header is sound, else 0.
  unsigned short UpcomingChunkId() override;
  // Copies what the current chunk still has, zero-fills the rest and fails when count was more.
  IOResult ReadBytes(void* buf, unsigned long count, unsigned long* read) override {
    // Values of four and eight bytes are most reads: a fixed-size copy is a single load and store.
    // The rest are mostly short runs (names, matrices, small arrays): a few fixed-size copies.
    const uint64_t pos = m_pos;
    if (count - 4 > kShortRead - 4 || buf == nullptr || count > m_end - pos)
      return ReadBytesOther(buf, count, read);
    if (count == 4)
      std::memcpy(buf, m_data + pos, 4);
    else if (count == 8)
      std::memcpy(buf, m_data + pos, 8);
    else
      CopyShort(static_cast<uint8_t*>(buf), m_data + pos, count);
    m_pos = pos + count;
    if (read) *read = count;
    return IOResultOk;
  }
  void RequestPointerFixup(int refId, void** where, int flags = 0) override;
  void QueuePostLoadCallback(PostLoadCallback* callback) override;
  unsigned NarrowCodePage() override { return m_codePage; }
  uint64_t BytesLeftInChunk() override { return m_end - m_pos; }
  // Remembered as an error; RunPostLoadCallbacks stops after the callback that called it.
  void FailLoad(const char* reason) override;
  // Why RunPostLoadCallbacks answered false: a refusal's reason or the exception's note.
  const std::string& CallbackFailure() const { return m_callbackFailure; }

  void SetNarrowCodePage(unsigned codePage) { m_codePage = codePage; }

  // Little-endian values; on failure the value is zero and the result IOResultError.
  IOResult ReadUInt16(uint16_t& v) { return ReadValue(v); }
  IOResult ReadInt32(int32_t& v) { return ReadValue(v); }
  IOResult ReadUInt32(uint32_t& v) { return ReadValue(v); }
  IOResult ReadUInt64(uint64_t& v) { return ReadValue(v); }
  IOResult ReadDouble(double& v);

  // Makes bytes [begin, end) of the buffer the base level, with at most maxDepth nested chunks below
  // it (kMaxChunkDepth at most), and closes every open chunk. Queued fix-ups and callbacks stay. False
  // (nothing changed) when the range is not inside the buffer. Lets a container read chunk bodies it
  // located earlier.
  bool SetWindow(uint64_t begin, uint64_t end, int maxDepth = kMaxChunkDepth) {
    if (begin > end || end > m_size) return false;
    m_top = m_open;
    m_pos = begin;
    m_end = end;
    m_limit = m_open + std::min(std::max(maxDepth, 0), kMaxChunkDepth);
    return true;
  }
  // Number of chunks open above the base level.
  int Depth() const { return static_cast<int>(m_top - m_open); }
  // Offset of the next byte to read, from the start of the buffer.
  uint64_t Position() const { return m_pos; }

  // Objects by reference id, for the fix-ups.
  void SetReferenceTable(std::vector<ReferenceTarget*> objects) { m_objects = std::move(objects); }
  // The table given last (empty before any).
  const std::vector<ReferenceTarget*>& ReferenceTable() const { return m_objects; }
  // Runs the queued fix-ups in request order. False at the first id outside the table (that slot is
  // set to null, the rest are dropped unrun) with a text in error.
  bool RunPointerFixups(std::string* error = nullptr);
  const std::vector<PointerFixup>& PendingFixups() const { return m_fixups; }
  // Room for count fix-ups, for a container that knows about how many its objects will ask for.
  void ReserveFixups(size_t count) { m_fixups.reserve(count); }
  // Drops queued fix-ups without running them (their targets are going away).
  void DiscardPointerFixups() { m_fixups.clear(); }

  // Runs every queued callback (see the class comment); the reader is their ILoad. False when one
  // raised an exception: that callback (which never reached its own deletion) is deleted, the rest
  // stay queued.
  bool RunPostLoadCallbacks();
  int PendingCallbackCount() const { return static_cast<int>(m_pendingCallbacks); }
  // Deletes the callbacks that have not run, and drops the fix-ups that have not run (a callback may
  // own the places they would store into).
  void DiscardPostLoadCallbacks();

  int ErrorCount() const { return m_errorCount; }
  const std::string& FirstError() const { return m_firstError; }

 private:
  // A chunk open above the base level: its id and where the level around it ends (the chunk's own
  // end is m_end while it is the innermost, or the parentEnd of the chunk inside it).
  struct OpenChunk {
    unsigned short id;
    uint64_t parentEnd;
  };
  // The callbacks of one RunOrder in queue order; those before next have been taken.
  struct CallbackQueue {
    int order;
    std::vector<PostLoadCallback*> callbacks;
    size_t next = 0;
  };

  // The header at pos when it fits the current level.
  bool HeaderAt(uint64_t pos, uint16_t& id, uint64_t& length) const {
    return ChunkHeaderAt(m_data, pos, m_end, id, length);
  }
  template <class T>
  IOResult ReadValue(T& v) {
    if (sizeof v > m_end - m_pos) {
      v = 0;
      return ReadValueShort(sizeof v);
    }
    v = ChunkGetLittleEndian<T>(m_data + m_pos);
    m_pos += sizeof v;
    return IOResultOk;
  }

  // Copies count bytes, 4 to kShortRead of them, by two to four copies of a fixed size that overlap
  // where count is not their multiple.
  static constexpr unsigned long kShortRead = 64;
  static void CopyShort(uint8_t* to, const uint8_t* from, unsigned long count) {
    if (count >= 32) {
      std::memcpy(to, from, 16);
      std::memcpy(to + 16, from + 16, 16);
      std::memcpy(to + count - 32, from + count - 32, 16);
      std::memcpy(to + count - 16, from + count - 16, 16);
    } else if (count >= 16) {
      std::memcpy(to, from, 16);
      std::memcpy(to + count - 16, from + count - 16, 16);
    } else if (count >= 8) {
      std::memcpy(to, from, 8);
      std::memcpy(to + count - 8, from + count - 8, 8);
    } else {
      std::memcpy(to, from, 4);
      std::memcpy(to + count - 4, from + count - 4, 4);
    }
  }

  // The failing and rare ends of the calls above, kept apart so the common paths stay lean.
  [[gnu::noinline]] IOResult RefuseChunk();
  [[gnu::noinline]] IOResult LeaveBase();
  // ReadBytes of a count below four or above kShortRead, and every read that fails.
  [[gnu::noinline]] IOResult ReadBytesOther(void* buf, unsigned long count, unsigned long* read);
  [[gnu::noinline]] IOResult ReadBytesShort(void* buf, unsigned long count, unsigned long* read);
  // Takes what is left of the chunk and fails, as a short read of size bytes does.
  [[gnu::noinline]] IOResult ReadValueShort(size_t size);
  void Fail(const std::string& text);
  // Stores the object of f.refId at f.where (null for -1); false, storing null, for an id the table
  // does not hold.
  bool ServeFixup(const PointerFixup& f) {
    if (f.refId < -1 || f.refId >= static_cast<int64_t>(m_objects.size())) {
      *f.where = nullptr;
      return false;
    }
    *f.where = f.refId < 0 ? nullptr : m_objects[static_cast<size_t>(f.refId)];
    return true;
  }
  [[gnu::noinline]] static std::string NoObjectText(int refId);
  // A request once the fix-ups have run: served at once.
  [[gnu::noinline]] void ServeLateFixup(int refId, void** where);

  // The position and the end of the level are apart: side by side, the compiler packs EnterChunk's
  // stores of the two into vector operations that cost more than they save.
  uint64_t m_pos = 0;
  const uint8_t* m_data;
  uint64_t m_size;
  uint64_t m_end;  // where the current level ends: its chunk's end, or the base level's
  // The open chunks, from m_open up to m_top; m_limit is as far as they may go.
  OpenChunk m_open[kMaxChunkDepth];
  OpenChunk* m_top = m_open;
  OpenChunk* m_limit = m_open + kMaxChunkDepth;
  unsigned short m_enteredId = 0;
  unsigned m_codePage = 65001;

  std::vector<ReferenceTarget*> m_objects;
  std::vector<PointerFixup> m_fixups;
  bool m_fixupsRan = false;

  // The next callback to run (lowest order first, queue order within it); null when none is left.
  PostLoadCallback* TakeCallback();
  // TakeCallback once the first queue is drained: drops the drained queues first.
  [[gnu::noinline]] PostLoadCallback* TakeCallbackPastDrained();
  // The queue of order, made when there is none; it becomes the last queue.
  [[gnu::noinline]] CallbackQueue& FindQueue(int order);

  // One queue per RunOrder, by ascending order (a load uses a handful); m_lastQueue is where the last
  // callback went, which is where most next ones go.
  std::vector<CallbackQueue> m_callbacks;
  size_t m_lastQueue = 0;
  size_t m_pendingCallbacks = 0;

  int m_errorCount = 0;
  int m_refusals = 0;
  std::string m_callbackFailure;
  std::string m_firstError;
};
