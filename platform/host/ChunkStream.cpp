// The chunk writer and reader over memory: header encoding, length back-patching, bounded reads,
// fix-up and post-load callback queues.
#include "host/ChunkStream.h"

#include <algorithm>
#include <cstring>

#include "host/Reference.h"

namespace {

// Digits are put in front, lowest first; the loop runs at least once, so 0 gives "0x0".
std::string Hex(uint64_t v) {
  static const char kDigits[] = "0123456789abcdef";
  std::string s;
  do {
    s.insert(s.begin(), kDigits[v & 0xF]);
    v >>= 4;
  } while (v != 0);
  return "0x" + s;
}

}  // namespace

// ---------------------------------------------------------------------------------------------------
// ChunkWriter

void ChunkWriter::Fail(const char* text) {
  // The first text stays, and HasError rests on it being non-empty.
  if (m_firstError.empty()) m_firstError = text;
}

void ChunkWriter::Grow(size_t count) {
  const size_t needed = m_size + count;
  // The storage doubles, which keeps appends amortised constant, but the room in it grows a block at
  // a time, since growing zero-fills it: the pages of new storage are touched only as far as the
  // writing goes, and a reused buffer's capacity (perhaps far more than this save needs) is not
  // cleared ahead of it.
  constexpr size_t kBlock = size_t{64} << 10;
  // A first 10-byte header reserves 256 bytes; when those are full, the next one asks for 512.
  if (needed > m_bytes.capacity()) m_bytes.reserve(std::max({needed, 2 * m_bytes.capacity(), size_t{256}}));
  m_bytes.resize(std::min(m_bytes.capacity(), std::max(needed, m_bytes.size() + kBlock)));
  // The vector may have moved, so the cached pointer and room must be taken again before the next
  // write.
  Rebind();
}

// Handles either shortage, open-chunk slots (16 at first, then doubled) or header room. Both are
// settled before StartChunk is called again, or it would come straight back here.
void ChunkWriter::StartChunkGrowing(unsigned short id) {
  if (m_depth == m_open.size()) m_open.resize(std::max<size_t>(16, 2 * m_open.size()));
  if (m_room - m_size < kChunkHeaderSize) Grow(kChunkHeaderSize);
  StartChunk(id);
}

IOResult ChunkWriter::WriteBytesAtLength(const void* buf, unsigned long count, unsigned long* written) {
  // Empty writes land here too, because count - 1 wraps to the largest value in WriteBytes; they
  // succeed even with a null buffer.
  if (count == 0 || !buf) {
    if (written) *written = 0;
    if (count == 0) return IOResultOk;
    Fail("WriteBytes from a null buffer");
    return IOResultError;
  }
  std::memcpy(Extend(count), buf, count);
  if (written) *written = count;
  return IOResultOk;
}

int ChunkWriter::IndexedNumber(ReferenceTarget* p) {
  // Only numbers added since the last call are indexed, and slots emptied by SetReferenceId are
  // passed over.
  for (; m_indexed < m_numbered.size(); ++m_indexed)
    if (m_numbered[m_indexed] != nullptr) m_numberIndex.Insert(m_numbered[m_indexed], static_cast<int>(m_indexed));
  const int* number = m_numberIndex.Find(p);
  return number ? *number : -1;
}

int ChunkWriter::ReferenceIdOf(ReferenceTarget* p) {
  if (!p) return -1;
  const int id = LookUpId(p);
  if (id >= 0) return id;
  if (m_strict) {
    Fail("a saved object refers to an object outside the saved graph");
    return -1;
  }
  // Kept in a local because SetReferenceId moves m_nextId past it.
  const int next = m_nextId;
  SetReferenceId(p, next);
  return next;
}

void ChunkWriter::SetReferenceId(ReferenceTarget* p, int id) {
  if (!p || id < 0) return;
  // A number p already holds must go first, since LookUpId trusts the numbered list before m_ids
  // and would still answer the old one. The slot is set to null, not erased, so the other objects
  // keep their numbers.
  if (!m_numbered.empty()) {
    int number = HintedNumber(p);
    if (number < 0) number = IndexedNumber(p);
    if (number >= 0) {
      m_numbered[static_cast<size_t>(number)] = nullptr;
      m_numberIndex.Erase(p);
    }
  }
  m_ids[p] = id;
  // Keeps m_nextId above every id given: binding 7 while it is 3 makes it 8, binding 2 leaves it
  // alone.
  if (id >= m_nextId) m_nextId = id + 1;
}

std::pair<int, bool> ChunkWriter::NumberAnew(ReferenceTarget* p) {
  // Once m_ids holds an entry, numbering stops: a list position could then collide with an id
  // given out by the table.
  if (!p || !m_ids.Empty()) return {-1, false};
  const int number = static_cast<int>(m_numbered.size());
  m_numbered.push_back(p);
  int32_t& hint = static_cast<Animatable*>(p)->m_saveNumber;
  if (hint != number) hint = number;  // a graph saved again as before leaves its lines clean
  m_nextId = number + 1;
  return {number, true};
}

int ChunkWriter::KnownReferenceId(ReferenceTarget* p) { return p ? LookUpId(p) : -1; }

// Reached when the hint did not name p: it may have an id from SetReferenceId, or a number whose
// hint was overwritten.
int ChunkWriter::LookUpIdInTables(ReferenceTarget* p) {
  if (const int* id = m_ids.Find(p)) return *id;
  return m_numbered.empty() ? -1 : IndexedNumber(p);
}

std::vector<ReferenceTarget*> ChunkWriter::ReferenceTable() const {
  // m_nextId lies above every number and id, so each index fits. With A and B numbered 0 and 1 and
  // B then bound to 5, the list has six entries: A at 0, B at 5, null between.
  std::vector<ReferenceTarget*> table(static_cast<size_t>(m_nextId), nullptr);
  std::copy(m_numbered.begin(), m_numbered.end(), table.begin());
  m_ids.ForEach([&](ReferenceTarget* p, int id) { table[static_cast<size_t>(id)] = p; });
  return table;
}

void ChunkWriter::WriteUInt16(uint16_t v) { ChunkPutLittleEndian(Extend(2), v, 2); }
void ChunkWriter::WriteInt32(int32_t v) { ChunkPutLittleEndian(Extend(4), static_cast<uint32_t>(v), 4); }
void ChunkWriter::WriteUInt32(uint32_t v) { ChunkPutLittleEndian(Extend(4), v, 4); }
void ChunkWriter::WriteUInt64(uint64_t v) { ChunkPutLittleEndian(Extend(8), v, 8); }

void ChunkWriter::WriteDouble(double v) {
  uint64_t bits = 0;
  static_assert(sizeof(bits) == sizeof(v), "IEEE double expected");
  // The bit pattern is copied into an integer so the byte order is handled as for other values.
  std::memcpy(&bits, &v, sizeof(v));
  ChunkPutLittleEndian(Extend(8), bits, 8);
}

void ChunkWriter::WriteInt32s(const int32_t* values, size_t count) {
  uint8_t* at = Extend(4 * count);
  for (size_t i = 0; i < count; ++i) ChunkPutLittleEndian(at + 4 * i, static_cast<uint32_t>(values[i]), 4);
}

void ChunkWriter::WriteChunkHeader(uint16_t id, uint64_t length) {
  // The header is not entered in m_open, so FinishChunk never patches it; length must count these
  // 10 bytes too, 14 for a 4-byte body.
  uint8_t* header = Extend(kChunkHeaderSize);
  ChunkPutLittleEndian(header, id, 2);
  ChunkPutLittleEndian(header + 2, length, 8);
}

void ChunkWriter::UseBuffer(std::vector<uint8_t>&& buffer) {
  // Swapping storage after a write would lose the bytes already counted in m_size.
  if (m_size != 0) return;
  // Its bytes stay as room: overwritten as the writing comes, cut off at the end, never cleared first.
  m_bytes.swap(buffer);
  Rebind();
}

const std::vector<uint8_t>& ChunkWriter::Bytes() const {
  // Trimming removes the spare room, so Rebind must lower m_room as well, and the next write goes
  // through Grow. The reference shows the finished bytes only until then.
  m_bytes.resize(m_size);
  Rebind();
  return m_bytes;
}

std::vector<uint8_t> ChunkWriter::TakeBytes() {
  std::vector<uint8_t> out;
  m_bytes.resize(m_size);
  out.swap(m_bytes);
  Rebind();
  m_size = 0;
  // Open chunks are forgotten, since a later FinishChunk would patch an offset in storage that was
  // handed over. Ids and numbers stay.
  m_depth = 0;
  return out;
}

// ---------------------------------------------------------------------------------------------------
// ChunkReader

ChunkReader::ChunkReader(const uint8_t* data, size_t size)
    : m_data(data), m_size(data ? size : 0), m_end(m_size) {}

ChunkReader::~ChunkReader() { DiscardPostLoadCallbacks(); }

void ChunkReader::Fail(const std::string& text) {
  ++m_errorCount;
  if (m_firstError.empty()) m_firstError = text;
}

// EnterChunk has two reasons to refuse, so the header is read again to tell which applies. The
// position does not move, so another EnterChunk at this level is refused again.
IOResult ChunkReader::RefuseChunk() {
  uint16_t id = 0;
  uint64_t length = 0;
  if (!HeaderAt(m_pos, id, length))
    Fail("damaged chunk header at offset " + std::to_string(m_pos));
  else
    Fail("chunks nested deeper than " + std::to_string(kMaxChunkDepth) + " at offset " +
         std::to_string(m_pos));
  return IOResultError;
}

IOResult ChunkReader::LeaveBase() {
  Fail("LeaveChunk at the base level");
  return IOResultError;
}

// Nothing is consumed; a chunk whose id is 0 looks the same as no chunk.
unsigned short ChunkReader::UpcomingChunkId() {
  uint16_t id = 0;
  uint64_t length = 0;
  return HeaderAt(m_pos, id, length) ? id : 0;
}

IOResult ChunkReader::ReadBytesOther(void* buf, unsigned long count, unsigned long* read) {
  // The count is compared with what is left, not added to the position, so a huge count cannot
  // wrap round.
  if (buf == nullptr || count > m_end - m_pos) return ReadBytesShort(buf, count, read);
  if (count > 0) std::memcpy(buf, m_data + m_pos, count);
  m_pos += count;
  if (read) *read = count;
  return IOResultOk;
}

IOResult ChunkReader::ReadBytesShort(void* buf, unsigned long count, unsigned long* read) {
  if (read) *read = 0;
  if (count == 0) return IOResultOk;
  if (!buf) {
    Fail("ReadBytes into a null buffer");
    return IOResultError;
  }
  const uint64_t left = m_end - m_pos;
  const uint64_t n = std::min<uint64_t>(count, left);
  auto* out = static_cast<uint8_t*>(buf);
  // Asked for 8 bytes with 5 left, it copies 5, reports 5, zeroes the other 3 and fails.
  if (n > 0) std::memcpy(out, m_data + m_pos, n);
  m_pos += n;
  if (read) *read = static_cast<unsigned long>(n);
  if (n < count) {
    std::memset(out + n, 0, count - n);
    Fail("read of " + std::to_string(count) + " bytes past the end of chunk " +
         (m_top == m_open ? std::string("(base)") : Hex(m_top[-1].id)) + " at offset " +
         std::to_string(m_pos));
    return IOResultError;
  }
  return IOResultOk;
}

IOResult ChunkReader::ReadValueShort(size_t size) {
  // Eight bytes hold the largest value ReadValue takes; the copy is thrown away, as only the moved
  // position and the recorded error matter.
  uint8_t scratch[8];
  return ReadBytesShort(scratch, static_cast<unsigned long>(size), nullptr);
}

IOResult ChunkReader::ReadDouble(double& v) {
  uint64_t bits = 0;
  const IOResult r = ReadUInt64(bits);
  // ReadUInt64 leaves zero bits on failure, so v becomes 0.0.
  std::memcpy(&v, &bits, sizeof(v));
  return r;
}

void ChunkReader::RequestPointerFixup(int refId, void** where, int /*flags*/) {
  // The place behind where must stay valid until the fix-ups run or are discarded.
  if (!where) return;
  if (m_fixupsRan) {
    ServeLateFixup(refId, where);
    return;
  }
  m_fixups.push_back({refId, where});
}

void ChunkReader::ServeLateFixup(int refId, void** where) {
  if (!ServeFixup({refId, where})) Fail(NoObjectText(refId));
}

std::string ChunkReader::NoObjectText(int refId) {
  return "reference id " + std::to_string(refId) + " names no object";
}

bool ChunkReader::RunPointerFixups(std::string* error) {
  std::vector<PointerFixup> fixups;
  // The queue is emptied and the flag set before the first store, so even after a failure nothing
  // is left over and later requests are served at once.
  fixups.swap(m_fixups);
  m_fixupsRan = true;
  for (const PointerFixup& f : fixups) {
    if (!ServeFixup(f)) {
      const std::string text = NoObjectText(f.refId);
      Fail(text);
      if (error) *error = text;
      return false;
    }
  }
  return true;
}

ChunkReader::CallbackQueue& ChunkReader::FindQueue(int order) {
  const auto at = std::lower_bound(m_callbacks.begin(), m_callbacks.end(), order,
                                   [](const CallbackQueue& q, int o) { return q.order < o; });
  // Kept as an index because the insert may move the queues. With orders 0 and 5 present, order 3
  // finds position 1 and goes between them.
  m_lastQueue = static_cast<size_t>(at - m_callbacks.begin());
  if (at == m_callbacks.end() || at->order != order) m_callbacks.insert(at, CallbackQueue{order, {}, 0});
  return m_callbacks[m_lastQueue];
}

void ChunkReader::QueuePostLoadCallback(PostLoadCallback* callback) {
  if (!callback) return;
  const int order = callback->RunOrder();
  // The last queue is tried first, with its index checked because the list may be empty or have
  // shrunk.
  CallbackQueue& queue = m_lastQueue < m_callbacks.size() && m_callbacks[m_lastQueue].order == order
                             ? m_callbacks[m_lastQueue]
                             : FindQueue(order);
  queue.callbacks.push_back(callback);
  ++m_pendingCallbacks;
}

PostLoadCallback* ChunkReader::TakeCallback() {
  if (!m_callbacks.empty()) {
    // The front queue has the lowest order, so a callback queued during the run with a lower order
    // comes next. Taken entries are stepped over with next, not erased.
    CallbackQueue& queue = m_callbacks.front();
    if (queue.next < queue.callbacks.size()) {
      --m_pendingCallbacks;
      return queue.callbacks[queue.next++];
    }
  }
  return TakeCallbackPastDrained();
}

PostLoadCallback* ChunkReader::TakeCallbackPastDrained() {
  while (!m_callbacks.empty()) {
    CallbackQueue& queue = m_callbacks.front();
    if (queue.next < queue.callbacks.size()) {
      --m_pendingCallbacks;
      return queue.callbacks[queue.next++];
    }
    m_callbacks.erase(m_callbacks.begin());
    // Erasing shifts the queues, so the remembered index starts over; QueuePostLoadCallback checks
    // its order before using it.
    m_lastQueue = 0;
  }
  return nullptr;
}

void ChunkReader::FailLoad(const char* reason) {
  // Counted so that RunPostLoadCallbacks can tell a refusal made by the callback it has just run
  // from an earlier one.
  ++m_refusals;
  m_callbackFailure =
      reason != nullptr && reason[0] != '\0' ? reason : "a post-load callback refused the load";
  Fail(m_callbackFailure);
}

bool ChunkReader::RunPostLoadCallbacks() {
  while (PostLoadCallback* callback = TakeCallback()) {
    const int refusalsBefore = m_refusals;
    try {
      callback->RunAfterLoad(this);  // deletes itself at its end
    } catch (...) {
      delete callback;
      m_callbackFailure = "a post-load callback raised an exception";
      Fail(m_callbackFailure);
      return false;
    }
    // The refusing callback has deleted itself by now, so it is not touched; those behind it stay
    // queued.
    if (m_refusals != refusalsBefore) return false;
  }
  return true;
}

// Taking them through TakeCallback passes over the callbacks that already ran and deleted
// themselves, so none is deleted twice, and brings the pending count to zero.
void ChunkReader::DiscardPostLoadCallbacks() {
  // A callback may hold the places its fix-ups store into: those go with it.
  m_fixups.clear();
  while (PostLoadCallback* callback = TakeCallback()) delete callback;
}
