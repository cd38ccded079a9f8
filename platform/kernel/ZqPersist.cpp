// Bounded readers and writers of the kernel's saved records, and the structural checks of the
// B-spline records.
#include "kernel/ZqPersist.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <typeinfo>
#include <utility>

#include "host/ChunkStream.h"
#include "host/Streams.h"
#include "kernel/ZqNurbsMath.h"

namespace {

// Upper bound of poles or knots in one record, far above any real model, below int overflow.
constexpr int32_t kMaxItems = 1 << 24;

// Checks that the values fit the chunk and are finite, not their order; knots get that from
// ZqCheckKnots later. Fit parameters are read through here too and have no order check.
bool ReadKnots(ZqReader& in, std::vector<double>& knots) {
  int32_t n = 0;
  if (!in.Count(n, sizeof(double), kMaxItems)) return false;
  return in.FiniteDoubles(knots, n);
}

void WriteKnots(ZqWriter& out, const std::vector<double>& knots) {
  out.Int32(static_cast<int32_t>(knots.size()));
  out.Doubles(knots.data(), knots.size());
}

// Callers have bounded n by kMaxItems, so n * 4 is at most 2^26 and fits an int32. The "||
// in.Fail()" form, used throughout, marks the reader as failed and yields false in one step.
bool ReadPoles(ZqReader& in, int32_t n, bool rational, std::vector<double>& poles) {
  if (!in.FiniteDoubles(poles, n * 4)) return false;
  return ZqCheckPoles(poles, rational) || in.Fail();
}

// Accepts 0 and 1 alone, and leaves flag untouched on failure.
bool ReadFlag(ZqReader& in, bool& flag) {
  int32_t v = 0;
  if (!in.Int32(v)) return false;
  if (v != 0 && v != 1) return in.Fail();
  flag = v == 1;
  return true;
}

// Whether a chunk's body in the stream is just the bytes written to it, so that writes may be gathered
// into one and a body read in one go: the chunk streams of scene files. The undo streams replay every
// write as it was made (a read takes the next write, whatever its size) and cannot be.
bool KeepsPlainBytes(ISave* isave) { return isave != nullptr && typeid(*isave) == typeid(ChunkWriter); }
// Compares the exact dynamic type, so a class derived from ChunkReader does not match. The null
// test must come first, because typeid of a dereferenced null pointer throws.
bool KeepsPlainBytes(ILoad* iload) { return iload != nullptr && typeid(*iload) == typeid(ChunkReader); }

}  // namespace

// For other streams the three room pointers stay null, so the free space is 0 and each non-empty
// write goes straight to the stream. The room belongs to the caller and must outlive the writer;
// there is no flush on destruction.
ZqWriter::ZqWriter(ISave* isave, uint8_t* room, size_t size) : m_save(isave) {
  if (!KeepsPlainBytes(isave)) return;
  m_room = room;
  m_at = room;
  m_end = room + size;
}

// The first failure sticks and later writes are dropped, so callers need to test Ok() just once at
// the end. A short write counts as a failure even if the stream reports success.
void ZqWriter::Write(const void* data, size_t n) {
  if (!m_ok || n == 0) return;
  unsigned long written = 0;
  if (m_save == nullptr || m_save->WriteBytes(data, static_cast<unsigned long>(n), &written) != IOResultOk ||
      written != n)
    m_ok = false;
}

void ZqWriter::Flush() {
  Write(m_room, static_cast<size_t>(m_at - m_room));
  m_at = m_room;
}

// What is already gathered must go out first, or the bytes would change order. With 1020 of 1024
// bytes held, an 8-byte value sends the 1020 and then starts the room afresh; a run larger than
// the whole room goes directly to the stream.
void ZqWriter::WriteThrough(const void* data, size_t n) {
  Flush();
  if (n <= static_cast<size_t>(m_end - m_at)) {
    std::memcpy(m_at, data, n);
    m_at += n;
  } else {
    Write(data, n);
  }
}

// Works on the bit pattern and shifts out the lowest byte first, so the result does not depend on
// the host's byte order: 1.0 is saved as six zero bytes, then F0, 3F.
void ZqWriter::Double(double v) {
  uint64_t u = 0;
  std::memcpy(&u, &v, 8);
  uint8_t b[8];
  for (int i = 0; i < 8; ++i) b[i] = static_cast<uint8_t>(u >> (8 * i));
  Bytes(b, 8);
}

void ZqWriter::Doubles(const double* v, size_t n) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  // The saved form is the host's own: one write for the whole run.
  Bytes(v, n * sizeof(double));
#else
  for (size_t i = 0; i < n; ++i) Double(v[i]);
#endif
}

ZqReader::ZqReader(ILoad* iload, uint8_t* room, size_t size) : m_load(iload) {
  if (!KeepsPlainBytes(iload)) return;
  const uint64_t left = iload->BytesLeftInChunk();
  // A chunk too large for the room leaves m_at null, which selects reading value by value. With
  // room for 1024 bytes, a chunk with 600 left is taken whole, one with 5000 left is not.
  if (left > size) return;
  unsigned long read = 0;
  if (left != 0 &&
      (iload->ReadBytes(room, static_cast<unsigned long>(left), &read) != IOResultOk || read != left))
    Fail();
  // Set even after a failed read: m_at being non-null tells the other methods to use the room, and
  // they test m_ok before touching it.
  m_at = room;
  m_end = room + left;
}

bool ZqReader::StreamBytes(void* data, size_t n) {
  if (!m_ok) return false;
  // Reading from the room: the chunk has no more bytes.
  if (m_at != nullptr) return Fail();
  // An empty run makes no stream call, just as the writer makes none for it, so the two stay in
  // step.
  if (n == 0) return true;
  if (m_load == nullptr || m_load->BytesLeftInChunk() < n) return Fail();
  unsigned long read = 0;
  if (m_load->ReadBytes(data, static_cast<unsigned long>(n), &read) != IOResultOk || read != n) return Fail();
  return true;
}

bool ZqReader::Double(double& v) {
  uint8_t b[8];
  if (!Bytes(b, 8)) return false;
  uint64_t u = 0;
  for (int i = 0; i < 8; ++i) u |= static_cast<uint64_t>(b[i]) << (8 * i);
  std::memcpy(&v, &u, 8);
  return true;
}

// On failure v may already hold the NaN or infinity that was read, so it must not be used.
bool ZqReader::Finite(double& v) {
  if (!Double(v)) return false;
  if (!std::isfinite(v)) return Fail();
  return true;
}

// Answers 0 after a failure, so a size check made against it refuses every non-empty run.
uint64_t ZqReader::StreamBytesLeft() { return m_ok && m_load != nullptr ? m_load->BytesLeftInChunk() : 0; }

// The product is taken in 64 bits and compared before the caller allocates: 100 items of 8 bytes
// need 800, so with 500 left the read fails. n is overwritten even when it is refused.
bool ZqReader::Count(int32_t& n, uint64_t bytesEach, int32_t maxCount) {
  if (!Int32(n)) return false;
  if (n < 0 || n > maxCount) return Fail();
  if (static_cast<uint64_t>(n) * bytesEach > BytesLeft()) return Fail();
  return true;
}

bool ZqReader::Doubles(double* out, size_t n) {
  // Divides the bytes left instead of multiplying n, since n * sizeof(double) could wrap for a
  // huge n.
  if (n > BytesLeft() / sizeof(double)) return Fail();
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  return Bytes(out, n * sizeof(double));
#else
  for (size_t i = 0; i < n; ++i)
    if (!Double(out[i])) return false;
  return true;
#endif
}

bool ZqReader::FiniteDoubles(std::vector<double>& out, int32_t n) {
  // Must stay ahead of the resize below, so that the allocation is bounded by the bytes really
  // present.
  if (n < 0 || static_cast<uint64_t>(n) * sizeof(double) > BytesLeft()) return Fail();
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  // The saved form is the host's own: one read for the whole run, then the values checked.
  out.resize(static_cast<size_t>(n));
  if (!Bytes(out.data(), out.size() * sizeof(double))) return false;
  for (double v : out)
    if (!std::isfinite(v)) return Fail();
  return true;
#else
  out.assign(static_cast<size_t>(n), 0.0);
  for (double& v : out)
    if (!Finite(v)) return false;
  return true;
#endif
}

// On true the caller is inside the chunk and owes a ZqLeaveChunk; on false it must not call it,
// because a chunk with another id has already been left here.
bool ZqEnterChunk(ILoad* iload, unsigned short id) {
  if (iload == nullptr) return false;
  if (iload->EnterChunk() != IOResultOk) return false;
  if (iload->EnteredChunkId() != id) {
    iload->LeaveChunk();
    return false;
  }
  return true;
}

IOResult ZqLeaveChunk(ILoad* iload, bool ok) {
  // Leaves the chunk even when the reading failed, so that the stream's nesting stays balanced.
  const IOResult left = iload->LeaveChunk();
  return ok && left == IOResultOk ? IOResultOk : IOResultError;
}

bool ZqCheckKnots(int degree, bool periodic, int nPoles, const std::vector<double>& knots) {
  return ZqCheckKnots(degree, periodic, nPoles, knots.data(), knots.size());
}

bool ZqCheckKnots(int degree, bool periodic, int nPoles, const double* knots, size_t count) {
  if (degree < 1 || degree > kZqMaxDegree || nPoles < 2) return false;
  for (size_t i = 0; i < count; ++i) {
    // Must come before the comparisons below: a NaN makes each of them false and would slip
    // through.
    if (!std::isfinite(knots[i])) return false;
    if (i == 0) continue;
    const double span = knots[i] - knots[i - 1];
    if (span < 0.0) return false;
    const double magnitude = std::max(std::fabs(knots[i]), std::fabs(knots[i - 1]));
    // Equal knots pass, as they express multiplicity; a non-empty span must be wide enough both
    // absolutely and for its magnitude. Near 1000 the second limit is about 8.9e-13, so a span of
    // 1e-13 is refused there although it would pass near 1.
    if (span > 0.0 && (span < kZqMinKnotSpan || span < kZqKnotResolution * magnitude)) return false;
  }
  if (!periodic) return ZqNurbsMath::IsValidKnotVector(degree, knots, static_cast<int>(count), nPoles);
  // One period: a non-empty domain; the multiplicity count is checked where the curve is built.
  return count >= 2 && knots[0] < knots[count - 1] && static_cast<int>(count) <= nPoles + degree;
}

bool ZqCheckPoles(const std::vector<double>& poles, bool rational) {
  return ZqCheckPoles(poles.data(), poles.size(), rational);
}

// An empty list passes; the minimum of two poles is enforced by ZqCheckKnots or by the readers.
bool ZqCheckPoles(const double* poles, size_t count, bool rational) {
  if (count % 4 != 0) return false;
  for (size_t i = 0; i < count; i += 4) {
    const double* p = &poles[i];
    if (!ZqCheckPole(p[0], p[1], p[2], p[3])) return false;
    if (!rational && p[3] != 1.0) return false;
  }
  return true;
}

bool ZqCheckCurveRecord(const ZqCurveRecord& rec) {
  // Poles go first: NumPoles() divides by 4 and drops a remainder, so a list of 4k + 1 values has
  // to be refused before its count is used.
  return ZqCheckPoles(rec.poles, rec.rational) &&
         ZqCheckKnots(rec.degree, rec.periodic, rec.NumPoles(), rec.knots);
}

void ZqWriteCurveRecord(ZqWriter& out, const ZqCurveRecord& rec) {
  ZqWriteCurveRecord(out, rec.degree, rec.periodic, rec.rational, rec.NumPoles(), rec.poles.data(),
                     static_cast<int32_t>(rec.knots.size()), rec.knots.data());
}

// Writes what it is given without checking it. The order of the fields is the saved layout, which
// the ZqReadCurve steps follow one by one, so a change here has to be matched there.
void ZqWriteCurveRecord(ZqWriter& out, int32_t degree, bool periodic, bool rational, int32_t nPoles,
                        const double* poles, int32_t nKnots, const double* knots) {
  out.Int32(degree);
  out.Int32(periodic ? 1 : 0);
  out.Int32(rational ? 1 : 0);
  out.Int32(nPoles);
  out.Doubles(poles, 4 * static_cast<size_t>(nPoles));
  out.Int32(nKnots);
  out.Doubles(knots, static_cast<size_t>(nKnots));
}

// Leaves head.nKnots alone, because the knot count is saved after the poles. The pole count is
// accepted if its bytes are there: 10 poles need 320.
bool ZqReadCurveHead(ZqReader& in, ZqCurveHead& head) {
  if (!in.Int32(head.degree) || !ReadFlag(in, head.periodic) || !ReadFlag(in, head.rational)) return false;
  if (head.degree < 1 || head.degree > kZqMaxDegree) return in.Fail();
  if (!in.Count(head.nPoles, 4 * sizeof(double), kMaxItems)) return false;
  return head.nPoles >= 2 || in.Fail();
}

// poles must have room for 4 * head.nPoles values. They are read in place and checked afterwards,
// so after a failure the storage may hold rejected values.
bool ZqReadCurvePoles(ZqReader& in, const ZqCurveHead& head, double* poles) {
  const size_t count = 4 * static_cast<size_t>(head.nPoles);
  // The pole check refuses what is not finite.
  if (!in.Doubles(poles, count)) return false;
  return ZqCheckPoles(poles, count, head.rational) || in.Fail();
}

bool ZqReadCurveKnotCount(ZqReader& in, ZqCurveHead& head) {
  return in.Count(head.nKnots, sizeof(double), kMaxItems);
}

// Needs a head filled by both ZqReadCurveHead and ZqReadCurveKnotCount, since the knots are judged
// against the degree, the period flag and the pole count.
bool ZqReadCurveKnots(ZqReader& in, const ZqCurveHead& head, double* knots) {
  const size_t count = static_cast<size_t>(head.nKnots);
  // The knot check refuses what is not finite.
  if (!in.Doubles(knots, count)) return false;
  return ZqCheckKnots(head.degree, head.periodic, head.nPoles, knots, count) || in.Fail();
}

bool ZqReadCurveRecord(ZqReader& in, ZqCurveRecord& rec) {
  ZqCurveRecord r;
  ZqCurveHead head;
  // Turns a vector into the callback ZqReadCurveRuns expects: it is resized when the run's length
  // is known and checked, and its storage is then filled directly.
  const auto into = [](std::vector<double>& run) {
    return [&run](size_t n) {
      run.resize(n);
      return run.data();
    };
  };
  if (!ZqReadCurveRuns(in, head, into(r.poles), into(r.knots))) return false;
  r.degree = head.degree;
  r.periodic = head.periodic;
  r.rational = head.rational;
  // Everything is read into a local record and moved out last, so a failed read leaves rec as it
  // was.
  rec = std::move(r);
  return true;
}

// The runs start right after the block, so they must be aligned for doubles there.
static_assert(sizeof(ZqCurveBlock) % alignof(double) == 0, "runs follow the block");

// Gets one raw allocation and constructs only the head in it; the runs behind it stay
// uninitialized until the caller fills them. For 4 poles and 8 knots that is 16 + 8 = 24 doubles
// after the block. The class's own operator delete frees it all at once.
std::unique_ptr<ZqCurveBlock> ZqCurveBlock::Allocate(const ZqCurveHead& head, bool savesAsRead) {
  void* memory = ::operator new(sizeof(ZqCurveBlock) + Values(head) * sizeof(double));
  return std::unique_ptr<ZqCurveBlock>(new (memory) ZqCurveBlock(head, savesAsRead));
}

std::unique_ptr<ZqCurveBlock> ZqCurveBlock::Make(const ZqCurveHead& head, const double* poles,
                                                 const double* knots, bool savesAsRead) {
  std::unique_ptr<ZqCurveBlock> block = Allocate(head, savesAsRead);
  double* runs = reinterpret_cast<double*>(block.get() + 1);
  std::copy_n(poles, 4 * static_cast<size_t>(head.nPoles), runs);
  // The knots follow the poles without a gap, where Knots() looks for them: with 4 poles they
  // start at runs[16].
  std::copy_n(knots, static_cast<size_t>(head.nKnots), runs + 4 * static_cast<size_t>(head.nPoles));
  return block;
}

std::unique_ptr<ZqCurveBlock> ZqCurveBlock::Clone() const {
  std::unique_ptr<ZqCurveBlock> block = Allocate(m_head, m_savesAsRead);
  // Poles and knots are contiguous, so one copy of Values(m_head) doubles takes both.
  std::copy_n(Poles(), Values(m_head), reinterpret_cast<double*>(block.get() + 1));
  return block;
}

void ZqCurveBlock::Write(ZqWriter& out) const {
  ZqWriteCurveRecord(out, m_head.degree, m_head.periodic, m_head.rational, m_head.nPoles, Poles(),
                     m_head.nKnots, Knots());
}

// The parameter count drives the loop, so points must hold at least three values per parameter.
void ZqWriteFitRecord(ZqWriter& out, const ZqFitRecord& rec) {
  const size_t n = rec.parameters.size();
  out.Int32(static_cast<int32_t>(n));
  for (size_t i = 0; i < n; ++i) {
    out.Double(rec.parameters[i]);
    out.Doubles(&rec.points[i * 3], 3);
  }
}

bool ZqReadFitRecord(ZqReader& in, ZqFitRecord& rec) {
  int32_t n = 0;
  // Each item is one parameter and three coordinates, hence 32 bytes. Beyond that the values are
  // only checked to be finite; the order of the parameters is not looked at.
  if (!in.Count(n, 4 * sizeof(double), kMaxItems)) return false;
  ZqFitRecord r;
  r.parameters.resize(static_cast<size_t>(n));
  r.points.resize(static_cast<size_t>(n) * 3);
  for (int32_t i = 0; i < n; ++i) {
    if (!in.Finite(r.parameters[i])) return false;
    for (int k = 0; k < 3; ++k)
      if (!in.Finite(r.points[static_cast<size_t>(i) * 3 + k])) return false;
  }
  rec = std::move(r);
  return true;
}

void ZqWriteSurfaceRecord(ZqWriter& out, const ZqSurfaceRecord& rec, bool withFit) {
  out.Int32(rec.degreeU);
  out.Int32(rec.degreeV);
  out.Int32(rec.periodicU ? 1 : 0);
  out.Int32(rec.periodicV ? 1 : 0);
  out.Int32(rec.rational ? 1 : 0);
  out.Int32(rec.nU);
  out.Int32(rec.nV);
  out.Doubles(rec.poles.data(), rec.poles.size());
  WriteKnots(out, rec.knotsU);
  WriteKnots(out, rec.knotsV);
  // Empty fit lists are still written, as zero counts. The record does not say whether they are
  // present, so the reader must be called with the same withFit.
  if (withFit) {
    WriteKnots(out, rec.fitU);
    WriteKnots(out, rec.fitV);
  }
}

bool ZqReadSurfaceRecord(ZqReader& in, ZqSurfaceRecord& rec, bool withFit) {
  ZqSurfaceRecord r;
  if (!in.Int32(r.degreeU) || !in.Int32(r.degreeV) || !ReadFlag(in, r.periodicU) ||
      !ReadFlag(in, r.periodicV) || !ReadFlag(in, r.rational) || !in.Int32(r.nU) || !in.Int32(r.nV))
    return false;
  if (r.degreeU < 1 || r.degreeU > kZqMaxDegree || r.degreeV < 1 || r.degreeV > kZqMaxDegree)
    return in.Fail();
  if (r.nU < 2 || r.nV < 2 || r.nU > kMaxItems || r.nV > kMaxItems) return in.Fail();
  // Each count may be up to 2^24, so the product needs 64 bits. A net of 10000 x 10000 is 1e8
  // poles, above kMaxItems, and is refused before any pole storage is allocated.
  const uint64_t nPoles = static_cast<uint64_t>(r.nU) * static_cast<uint64_t>(r.nV);
  if (nPoles > static_cast<uint64_t>(kMaxItems) || nPoles * 4 * sizeof(double) > in.BytesLeft())
    return in.Fail();
  if (!ReadPoles(in, static_cast<int32_t>(nPoles), r.rational, r.poles)) return false;
  if (!ReadKnots(in, r.knotsU) || !ReadKnots(in, r.knotsV)) return false;
  if (withFit && (!ReadKnots(in, r.fitU) || !ReadKnots(in, r.fitV))) return false;
  // Done after all runs are read, each direction against its own pole count. The fit parameters
  // take no part in it.
  if (!ZqCheckKnots(r.degreeU, r.periodicU, r.nU, r.knotsU) ||
      !ZqCheckKnots(r.degreeV, r.periodicV, r.nV, r.knotsV))
    return in.Fail();
  rec = std::move(r);
  return true;
}
