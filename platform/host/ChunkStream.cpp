// The chunk writer and reader over memory: header encoding, length back-patching, bounded reads,
// fix-up and post-load callback queues.
#include "host/ChunkStream.h"

#include <algorithm>
#include <cstring>

namespace {

uint64_t GetLittleEndian(const uint8_t* p, int bytes) {
  uint64_t v = 0;
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  std::memcpy(&v, p, static_cast<size_t>(bytes));
#else
  for (int i = 0; i < bytes; ++i) v |= static_cast<uint64_t>(p[i]) << (8 * i);
#endif
  return v;
}

// The header at pos when it fits before end (PeekHeader's work, inlined where chunks are entered).
inline bool HeaderAt(const uint8_t* data, uint64_t pos, uint64_t end, uint16_t& id, uint64_t& length) {
  const uint64_t left = end - pos;
  if (left < kChunkHeaderSize) return false;
  id = static_cast<uint16_t>(GetLittleEndian(data + pos, 2));
  length = GetLittleEndian(data + pos + 2, 8);
  return length >= kChunkHeaderSize && length <= left;
}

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
  if (m_firstError.empty()) m_firstError = text;
}

void ChunkWriter::Grow(size_t count) {
  const size_t needed = m_size + count;
  // Inside the storage's capacity (a reused buffer's may be far more than this save needs) the room
  // grows a block at a time, since growing zero-fills it; beyond it, doubling keeps appends amortised
  // constant.
  constexpr size_t kBlock = size_t{64} << 10;
  if (needed <= m_bytes.capacity()) {
    m_bytes.resize(std::min(m_bytes.capacity(), std::max(needed, m_bytes.size() + kBlock)));
  } else {
    m_bytes.resize(std::max({needed, 2 * m_bytes.size(), size_t{256}}));
  }
  Rebind();
}

void ChunkWriter::StartChunkGrowing(unsigned short id) {
  if (m_depth == m_open.size()) m_open.resize(std::max<size_t>(16, 2 * m_open.size()));
  if (m_room - m_size < kChunkHeaderSize) Grow(kChunkHeaderSize);
  StartChunk(id);
}

IOResult ChunkWriter::WriteBytesAtLength(const void* buf, unsigned long count, unsigned long* written) {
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

int ChunkWriter::ReferenceIdOf(ReferenceTarget* p) {
  if (!p) return -1;
  if (const int* id = m_ids.Find(p)) return *id;
  if (m_strict) {
    Fail("a saved object refers to an object outside the saved graph");
    return -1;
  }
  const int id = m_nextId;
  SetReferenceId(p, id);
  return id;
}

void ChunkWriter::SetReferenceId(ReferenceTarget* p, int id) {
  if (!p || id < 0) return;
  m_ids[p] = id;
  if (id >= m_nextId) m_nextId = id + 1;
}

int ChunkWriter::BindReferenceId(ReferenceTarget* p, int id) {
  if (!p || id < 0) return -1;
  const auto bound = m_ids.Insert(p, id);
  if (!bound.second) return *bound.first;
  if (id >= m_nextId) m_nextId = id + 1;
  return id;
}

int ChunkWriter::KnownReferenceId(ReferenceTarget* p) const {
  const int* id = p ? m_ids.Find(p) : nullptr;
  return id ? *id : -1;
}

std::vector<ReferenceTarget*> ChunkWriter::ReferenceTable() const {
  std::vector<ReferenceTarget*> table(static_cast<size_t>(m_nextId), nullptr);
  m_ids.ForEach([&](ReferenceTarget* p, int id) { table[static_cast<size_t>(id)] = p; });
  return table;
}

void ChunkWriter::WriteUInt16(uint16_t v) { PutLittleEndian(Extend(2), v, 2); }
void ChunkWriter::WriteInt32(int32_t v) { PutLittleEndian(Extend(4), static_cast<uint32_t>(v), 4); }
void ChunkWriter::WriteUInt32(uint32_t v) { PutLittleEndian(Extend(4), v, 4); }
void ChunkWriter::WriteUInt64(uint64_t v) { PutLittleEndian(Extend(8), v, 8); }

void ChunkWriter::WriteDouble(double v) {
  uint64_t bits = 0;
  static_assert(sizeof(bits) == sizeof(v), "IEEE double expected");
  std::memcpy(&bits, &v, sizeof(v));
  PutLittleEndian(Extend(8), bits, 8);
}

void ChunkWriter::WriteInt32s(const int32_t* values, size_t count) {
  uint8_t* at = Extend(4 * count);
  for (size_t i = 0; i < count; ++i) PutLittleEndian(at + 4 * i, static_cast<uint32_t>(values[i]), 4);
}

void ChunkWriter::WriteChunkHeader(uint16_t id, uint64_t length) {
  uint8_t* header = Extend(kChunkHeaderSize);
  PutLittleEndian(header, id, 2);
  PutLittleEndian(header + 2, length, 8);
}

void ChunkWriter::UseBuffer(std::vector<uint8_t>&& buffer) {
  if (m_size != 0) return;
  // Its bytes stay as room: overwritten as the writing comes, cut off at the end, never cleared first.
  m_bytes.swap(buffer);
  Rebind();
}

const std::vector<uint8_t>& ChunkWriter::Bytes() const {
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
  m_depth = 0;
  return out;
}

// ---------------------------------------------------------------------------------------------------
// ChunkReader

ChunkReader::ChunkReader(const uint8_t* data, size_t size)
    : m_data(data), m_size(data ? size : 0), m_baseEnd(m_size), m_pos(0) {}

ChunkReader::~ChunkReader() { DiscardPostLoadCallbacks(); }

void ChunkReader::Fail(const std::string& text) {
  ++m_errorCount;
  if (m_firstError.empty()) m_firstError = text;
}

bool ChunkReader::PeekHeader(uint16_t& id, uint64_t& length) const {
  return HeaderAt(m_data, m_pos, LevelEnd(), id, length);
}

IOResult ChunkReader::EnterChunk() {
  if (m_pos >= LevelEnd()) return IOResultEnd;
  uint16_t id = 0;
  uint64_t length = 0;
  if (!HeaderAt(m_data, m_pos, LevelEnd(), id, length) || Depth() >= m_maxDepth) return RefuseChunk();
  m_open.push_back({id, m_pos + length});
  m_pos += kChunkHeaderSize;
  m_enteredId = id;
  return IOResultOk;
}

IOResult ChunkReader::RefuseChunk() {
  uint16_t id = 0;
  uint64_t length = 0;
  if (!PeekHeader(id, length))
    Fail("damaged chunk header at offset " + std::to_string(m_pos));
  else
    Fail("chunks nested deeper than " + std::to_string(kMaxChunkDepth) + " at offset " +
         std::to_string(m_pos));
  return IOResultError;
}

IOResult ChunkReader::LeaveChunk() {
  if (m_open.empty()) {
    Fail("LeaveChunk at the base level");
    return IOResultError;
  }
  m_pos = m_open.back().end;
  m_open.pop_back();
  return IOResultOk;
}

unsigned short ChunkReader::UpcomingChunkId() {
  uint16_t id = 0;
  uint64_t length = 0;
  return PeekHeader(id, length) ? id : 0;
}

IOResult ChunkReader::ReadBytes(void* buf, unsigned long count, unsigned long* read) {
  if (buf != nullptr && count <= LevelEnd() - m_pos) {  // the common case: all there
    if (count == 4)
      std::memcpy(buf, m_data + m_pos, 4);
    else if (count == 8)
      std::memcpy(buf, m_data + m_pos, 8);
    else if (count > 0)
      std::memcpy(buf, m_data + m_pos, count);
    m_pos += count;
    if (read) *read = count;
    return IOResultOk;
  }
  return ReadBytesShort(buf, count, read);
}

IOResult ChunkReader::ReadBytesShort(void* buf, unsigned long count, unsigned long* read) {
  if (read) *read = 0;
  if (count == 0) return IOResultOk;
  if (!buf) {
    Fail("ReadBytes into a null buffer");
    return IOResultError;
  }
  const uint64_t left = LevelEnd() - m_pos;
  const uint64_t n = std::min<uint64_t>(count, left);
  auto* out = static_cast<uint8_t*>(buf);
  if (n > 0) std::memcpy(out, m_data + m_pos, n);
  m_pos += n;
  if (read) *read = static_cast<unsigned long>(n);
  if (n < count) {
    std::memset(out + n, 0, count - n);
    Fail("read of " + std::to_string(count) + " bytes past the end of chunk " +
         (m_open.empty() ? std::string("(base)") : Hex(m_open.back().id)) + " at offset " +
         std::to_string(m_pos));
    return IOResultError;
  }
  return IOResultOk;
}

IOResult ChunkReader::ReadUInt16(uint16_t& v) {
  uint8_t b[2];
  const IOResult r = ReadBytes(b, sizeof(b), nullptr);
  v = static_cast<uint16_t>(GetLittleEndian(b, 2));
  return r;
}

IOResult ChunkReader::ReadInt32(int32_t& v) {
  uint32_t u = 0;
  const IOResult r = ReadUInt32(u);
  v = static_cast<int32_t>(u);
  return r;
}

IOResult ChunkReader::ReadUInt32(uint32_t& v) {
  uint8_t b[4];
  const IOResult r = ReadBytes(b, sizeof(b), nullptr);
  v = static_cast<uint32_t>(GetLittleEndian(b, 4));
  return r;
}

IOResult ChunkReader::ReadUInt64(uint64_t& v) {
  uint8_t b[8];
  const IOResult r = ReadBytes(b, sizeof(b), nullptr);
  v = GetLittleEndian(b, 8);
  return r;
}

IOResult ChunkReader::ReadDouble(double& v) {
  uint64_t bits = 0;
  const IOResult r = ReadUInt64(bits);
  std::memcpy(&v, &bits, sizeof(v));
  return r;
}

bool ChunkReader::SetWindow(uint64_t begin, uint64_t end, int maxDepth) {
  if (begin > end || end > m_size) return false;
  m_open.clear();
  m_pos = begin;
  m_baseEnd = end;
  m_maxDepth = std::max(0, maxDepth);
  return true;
}

void ChunkReader::RequestPointerFixup(int refId, void** where, int /*flags*/) {
  if (!where) return;
  if (!m_fixupsRan) {
    m_fixups.push_back({refId, where});
    return;
  }
  if (refId >= static_cast<int64_t>(m_objects.size()) || refId < -1) {
    *where = nullptr;
    Fail("reference id " + std::to_string(refId) + " names no object");
    return;
  }
  *where = refId < 0 ? nullptr : m_objects[static_cast<size_t>(refId)];
}

bool ChunkReader::RunPointerFixups(std::string* error) {
  std::vector<PointerFixup> fixups;
  fixups.swap(m_fixups);
  m_fixupsRan = true;
  for (const PointerFixup& f : fixups) {
    if (f.refId < -1 || f.refId >= static_cast<int64_t>(m_objects.size())) {
      *f.where = nullptr;
      const std::string text = "reference id " + std::to_string(f.refId) + " names no object";
      Fail(text);
      if (error) *error = text;
      return false;
    }
    *f.where = f.refId < 0 ? nullptr : m_objects[static_cast<size_t>(f.refId)];
  }
  return true;
}

void ChunkReader::QueuePostLoadCallback(PostLoadCallback* callback) {
  if (!callback) return;
  m_callbacks[callback->RunOrder()].callbacks.push_back(callback);
  ++m_pendingCallbacks;
}

PostLoadCallback* ChunkReader::TakeCallback() {
  while (!m_callbacks.empty()) {
    CallbackQueue& queue = m_callbacks.begin()->second;
    if (queue.next < queue.callbacks.size()) {
      --m_pendingCallbacks;
      return queue.callbacks[queue.next++];
    }
    m_callbacks.erase(m_callbacks.begin());
  }
  return nullptr;
}

void ChunkReader::FailLoad(const char* reason) {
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
    if (m_refusals != refusalsBefore) return false;
  }
  return true;
}

void ChunkReader::DiscardPostLoadCallbacks() {
  while (PostLoadCallback* callback = TakeCallback()) delete callback;
}
