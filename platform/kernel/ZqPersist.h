// Bounded reading and writing of the kernel's saved records (private to the kernel; no OCCT). Kernel
// objects and value types write little-endian values through ZqWriter and read them back through
// ZqReader, which checks every count against the bytes left in the chunk before anything is allocated,
// so damaged or hostile data fails the read instead of allocating or overrunning. Also the plain
// records of B-spline curves and surfaces as they are saved, with the structural checks that need no
// geometry library (degrees, counts, knot order, finite values, positive weights).
#pragma once

#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "host/HostTypes.h"
#include "host/Streams.h"
#include "kernel/ZqExport.h"

// Chunk ids of kernel records.
constexpr unsigned short kZqObjectChunk = 0x5A00;
constexpr unsigned short kZqTrimPointChunk = 0x5A01;
constexpr unsigned short kZqCurveEndIdChunk = 0x5A02;
constexpr unsigned short kZqSurfaceEdgeIdChunk = 0x5A03;

// Layout version written by this kernel; a record of a newer version is refused.
constexpr uint32_t kZqLayoutVersion = 1;
// Highest degree a record may carry.
constexpr int kZqMaxDegree = 25;
// Deepest nesting of composite records (a trimmed curve's basis, a sheet's base surface).
constexpr int kZqMaxNesting = 4;
// Largest coordinate magnitude of a pole (OCCT treats 2e100 as infinite; products of a few such values
// still fit a double).
constexpr double kZqMaxCoordinate = 1e100;
// Range of a rational pole's weight. Weights further apart than this make the rational form lose all
// precision, and the mesher then refines without end near such a pole.
constexpr double kZqMinWeight = 1e-10;
constexpr double kZqMaxWeight = 1e10;
// Narrowest non-empty knot span: the basis derivatives divide by span widths, so a span must keep its
// reciprocal far inside the double range (as kZqMaxCoordinate keeps the poles) and be more than a few
// roundings of the knot values around it (kZqKnotResolution of their magnitude).
constexpr double kZqMinKnotSpan = 1e-100;
constexpr double kZqKnotResolution = 4 * DBL_EPSILON;

// Appends values to the current chunk of an ISave; remembers the first failure. Given room and a scene
// file's stream, it gathers the values there and hands them to the stream in one write when the room is
// full or at Flush, so a record of many small values costs the stream a call or two; the bytes are the
// same either way. (An undo stream keeps each write apart, as its replay reads them.)
class KX_KERNEL_API ZqWriter {
 public:
  explicit ZqWriter(ISave* isave) : m_save(isave) {}
  ZqWriter(ISave* isave, uint8_t* room, size_t size);
  ZqWriter(const ZqWriter&) = delete;
  ZqWriter& operator=(const ZqWriter&) = delete;
  void Int32(int32_t v) {
    uint8_t b[4];
    const uint32_t u = static_cast<uint32_t>(v);
    for (int i = 0; i < 4; ++i) b[i] = static_cast<uint8_t>(u >> (8 * i));
    Bytes(b, 4);
  }
  void UInt32(uint32_t v) { Int32(static_cast<int32_t>(v)); }
  void Double(double v);
  void Doubles(const double* v, size_t n);
  void Bytes(const void* data, size_t n) {
    if (n <= static_cast<size_t>(m_end - m_at)) {
      if (n != 0) std::memcpy(m_at, data, n);
      m_at += n;
      return;
    }
    WriteThrough(data, n);
  }
  // Hands what the room gathered to the stream (the caller does before closing the chunk).
  void Flush();
  bool Ok() const { return m_ok; }

 private:
  // Bytes that do not fit the room (or with no room): what it holds first, then these.
  void WriteThrough(const void* data, size_t n);
  void Write(const void* data, size_t n);

  ISave* m_save;
  uint8_t* m_room = nullptr;
  uint8_t* m_at = nullptr;
  uint8_t* m_end = nullptr;
  bool m_ok = true;
};

// Reads values from the current chunk of an ILoad. Every read past the chunk's end fails; after the
// first failure every read fails. Given room and a scene file's stream, it takes what is left of the
// chunk into it in one read when it fits, and reads every value from there (the stream's calls cost
// more than the values). An undo stream is read value by value, as it was written.
class KX_KERNEL_API ZqReader {
 public:
  explicit ZqReader(ILoad* iload) : m_load(iload) {}
  ZqReader(ILoad* iload, uint8_t* room, size_t size);
  ZqReader(const ZqReader&) = delete;
  ZqReader& operator=(const ZqReader&) = delete;
  bool Int32(int32_t& v) {
    uint8_t b[4];
    if (!Bytes(b, 4)) return false;
    v = static_cast<int32_t>(static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 |
                             static_cast<uint32_t>(b[2]) << 16 | static_cast<uint32_t>(b[3]) << 24);
    return true;
  }
  bool UInt32(uint32_t& v) {
    int32_t i = 0;
    if (!Int32(i)) return false;
    v = static_cast<uint32_t>(i);
    return true;
  }
  bool Double(double& v);
  // A finite double.
  bool Finite(double& v);
  bool Bytes(void* data, size_t n) {
    if (m_at != nullptr && m_ok && n <= static_cast<size_t>(m_end - m_at)) {
      if (n != 0) std::memcpy(data, m_at, n);
      m_at += n;
      return true;
    }
    return StreamBytes(data, n);
  }
  // n doubles into out, unchecked (a caller checks them as its record requires).
  bool Doubles(double* out, size_t n);
  // A count 0 <= n <= maxCount such that n * bytesEach bytes are still in the chunk.
  bool Count(int32_t& n, uint64_t bytesEach, int32_t maxCount = INT32_MAX);
  // n finite doubles into out (n already checked by Count, checked again here).
  bool FiniteDoubles(std::vector<double>& out, int32_t n);
  uint64_t BytesLeft() {
    if (m_at != nullptr) return m_ok ? static_cast<uint64_t>(m_end - m_at) : 0;
    return StreamBytesLeft();
  }
  bool Ok() const { return m_ok; }
  // Marks the read as failed (a value read fine but makes no sense).
  bool Fail() {
    m_ok = false;
    return false;
  }
  // Nesting of composite records read so far (guards recursion on hostile data).
  int depth = 0;

 private:
  // Bytes from the stream, or the failure of a read the room cannot serve.
  bool StreamBytes(void* data, size_t n);
  uint64_t StreamBytesLeft();

  ILoad* m_load;
  // What is left of the chunk, taken into the caller's room (both null when reading from the stream).
  const uint8_t* m_at = nullptr;
  const uint8_t* m_end = nullptr;
  bool m_ok = true;
};

// Bytes of a record gathered on the stack while it is written or read: a curve of a few dozen poles.
constexpr size_t kZqRecordRoom = 1024;

// Writes body inside a chunk of the given id. IOResultError when the body or the stream failed.
template <class Body>
KX_KERNEL_API IOResult ZqWriteChunk(ISave* isave, unsigned short id, Body&& body);

// Enters the next chunk of the current level and checks its id. On a missing chunk, a damaged header or
// another id, false (a chunk that was entered is left again).
KX_KERNEL_API bool ZqEnterChunk(ILoad* iload, unsigned short id);
// Leaves the chunk entered by ZqEnterChunk; ok is the caller's reading result, returned as an IOResult.
KX_KERNEL_API IOResult ZqLeaveChunk(ILoad* iload, bool ok);

// A B-spline curve as saved, 3-D or 2-D (2-D curves keep u, v in x, y and carry z). Poles are
// (x, y, z, w) with w > 0. Knots are flat: for an open curve nPoles + degree + 1 values; for a periodic
// curve one period, each distinct knot repeated by its multiplicity, first and last included.
struct KX_KERNEL_API ZqCurveRecord {
  int32_t degree = 0;
  bool periodic = false;
  bool rational = false;
  std::vector<double> poles;  // 4 per pole
  std::vector<double> knots;
  int NumPoles() const { return static_cast<int>(poles.size() / 4); }
};

// Fit data kept with an interpolated curve: parameters and the points through which it passes.
struct KX_KERNEL_API ZqFitRecord {
  std::vector<double> parameters;
  std::vector<double> points;  // 3 per point
};

// int32 degree, periodic, rational, nPoles; poles; int32 nKnots; knots.
KX_KERNEL_API void ZqWriteCurveRecord(ZqWriter& out, const ZqCurveRecord& rec);
// The same record from runs the caller holds: 4 × nPoles pole values, nKnots flat knots.
KX_KERNEL_API void ZqWriteCurveRecord(ZqWriter& out, int32_t degree, bool periodic, bool rational,
                                      int32_t nPoles, const double* poles, int32_t nKnots,
                                      const double* knots);
// Reads and checks a curve record: degree 1..25, at least 2 poles, finite values, poles as
// ZqCheckPoles wants them (weights 1 unless the record is rational), non-decreasing knots, and for an
// open curve the knot count and a usable domain.
KX_KERNEL_API bool ZqReadCurveRecord(ZqReader& in, ZqCurveRecord& rec);

// A curve record's fixed fields as read, and its knot count once read.
struct KX_KERNEL_API ZqCurveHead {
  int32_t degree = 0;
  bool periodic = false;
  bool rational = false;
  int32_t nPoles = 0;
  int32_t nKnots = 0;
};
// The steps of ZqReadCurveRuns. The head: degree, flags and a pole count the chunk has the bytes for.
KX_KERNEL_API bool ZqReadCurveHead(ZqReader& in, ZqCurveHead& head);
// The 4 × nPoles pole values into poles, checked.
KX_KERNEL_API bool ZqReadCurvePoles(ZqReader& in, const ZqCurveHead& head, double* poles);
// The knot count into head.nKnots, checked against the chunk's bytes.
KX_KERNEL_API bool ZqReadCurveKnotCount(ZqReader& in, ZqCurveHead& head);
// The nKnots flat knots into knots, checked against the head.
KX_KERNEL_API bool ZqReadCurveKnots(ZqReader& in, const ZqCurveHead& head, double* knots);

// Reads and checks a curve record as ZqReadCurveRecord does, into storage of the caller's: the poles go
// where poleRoom(4 * nPoles) answers, the knots where knotRoom(nKnots) does, each asked only after its
// count was checked against the chunk's bytes. For readers that build from the runs and keep no record.
template <class PoleRoom, class KnotRoom>
bool ZqReadCurveRuns(ZqReader& in, ZqCurveHead& head, PoleRoom&& poleRoom, KnotRoom&& knotRoom) {
  if (!ZqReadCurveHead(in, head)) return false;
  if (!ZqReadCurvePoles(in, head, poleRoom(4 * static_cast<size_t>(head.nPoles)))) return false;
  if (!ZqReadCurveKnotCount(in, head)) return false;
  return ZqReadCurveKnots(in, head, knotRoom(static_cast<size_t>(head.nKnots)));
}

// A curve record that passed the reader's checks, held in one heap block (the head, then 4 x nPoles pole
// values, then nKnots flat knots) by a kernel curve that builds its geometry only on first use. Whoever
// makes one says whether its fields are exactly what the built curve would write (savesAsRead); such a
// block saves without being built.
class KX_KERNEL_API ZqCurveBlock {
 public:
  // A block holding copies of the runs; throws std::bad_alloc without memory.
  static std::unique_ptr<ZqCurveBlock> Make(const ZqCurveHead& head, const double* poles, const double* knots,
                                            bool savesAsRead);
  std::unique_ptr<ZqCurveBlock> Clone() const;
  ZqCurveBlock(const ZqCurveBlock&) = delete;
  ZqCurveBlock& operator=(const ZqCurveBlock&) = delete;
  // The block and its runs are one allocation.
  static void operator delete(void* p) { ::operator delete(p); }

  const ZqCurveHead& Head() const { return m_head; }
  const double* Poles() const { return reinterpret_cast<const double*>(this + 1); }
  const double* Knots() const { return Poles() + 4 * static_cast<size_t>(m_head.nPoles); }
  bool SavesAsRead() const { return m_savesAsRead; }
  // The record as ZqWriteCurveRecord writes it.
  void Write(ZqWriter& out) const;

 private:
  ZqCurveBlock(const ZqCurveHead& head, bool savesAsRead) : m_head(head), m_savesAsRead(savesAsRead) {}
  static std::unique_ptr<ZqCurveBlock> Allocate(const ZqCurveHead& head, bool savesAsRead);
  // The number of run values of a head.
  static size_t Values(const ZqCurveHead& head) {
    return 4 * static_cast<size_t>(head.nPoles) + static_cast<size_t>(head.nKnots);
  }

  alignas(double) ZqCurveHead m_head;  // so that the runs after the block are aligned
  bool m_savesAsRead;
};

// int32 n; n x {f64 parameter; f64 x, y, z}.
KX_KERNEL_API void ZqWriteFitRecord(ZqWriter& out, const ZqFitRecord& rec);
KX_KERNEL_API bool ZqReadFitRecord(ZqReader& in, ZqFitRecord& rec);

// A B-spline surface as saved: poles U outer (index i * nV + j), flat knots per direction as for curves.
struct KX_KERNEL_API ZqSurfaceRecord {
  int32_t degreeU = 0, degreeV = 0;
  bool periodicU = false, periodicV = false;
  bool rational = false;
  int32_t nU = 0, nV = 0;
  std::vector<double> poles;  // 4 per pole
  std::vector<double> knotsU, knotsV;
  std::vector<double> fitU, fitV;  // fit parameters per direction, empty when none
};

// int32 degU, degV, perU, perV, rational, nU, nV; poles; knots U, V and fit parameters U, V, each
// count-prefixed.
KX_KERNEL_API void ZqWriteSurfaceRecord(ZqWriter& out, const ZqSurfaceRecord& rec, bool withFit = true);
// Reads and checks a surface record as the curve record is checked, per direction.
KX_KERNEL_API bool ZqReadSurfaceRecord(ZqReader& in, ZqSurfaceRecord& rec, bool withFit = true);

// Whether a pole is usable: finite coordinates within kZqMaxCoordinate and a weight within
// [kZqMinWeight, kZqMaxWeight]. Inline: the builders check every pole of large nets.
inline bool ZqCheckPole(double x, double y, double z, double w) {
  // Written so that NaN fails every comparison.
  return std::fabs(x) <= kZqMaxCoordinate && std::fabs(y) <= kZqMaxCoordinate &&
         std::fabs(z) <= kZqMaxCoordinate && w >= kZqMinWeight && w <= kZqMaxWeight;
}
// The same for a flat (x, y, z, w) list; a non-rational list must have every weight exactly 1.
KX_KERNEL_API bool ZqCheckPoles(const std::vector<double>& poles, bool rational);
// The same for count values at poles.
KX_KERNEL_API bool ZqCheckPoles(const double* poles, size_t count, bool rational);

// The same structural checks as the readers apply, for data built in memory.
KX_KERNEL_API bool ZqCheckCurveRecord(const ZqCurveRecord& rec);
// Knots as a record must hold them: finite, non-decreasing, every non-empty span at least kZqMinKnotSpan
// wide and kZqKnotResolution of the knots' magnitude, and the count and domain the degree needs.
KX_KERNEL_API bool ZqCheckKnots(int degree, bool periodic, int nPoles, const std::vector<double>& knots);
// The same for count knots at knots.
KX_KERNEL_API bool ZqCheckKnots(int degree, bool periodic, int nPoles, const double* knots, size_t count);

template <class Body>
IOResult ZqWriteChunk(ISave* isave, unsigned short id, Body&& body) {
  if (isave == nullptr) return IOResultError;
  isave->StartChunk(id);
  uint8_t room[kZqRecordRoom];
  ZqWriter out(isave, room, sizeof room);
  const bool ok = body(out);
  out.Flush();
  isave->FinishChunk();
  return ok && out.Ok() ? IOResultOk : IOResultError;
}
