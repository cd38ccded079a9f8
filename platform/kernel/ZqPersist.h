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

// Appends values to the current chunk of an ISave; remembers the first failure.
class KX_KERNEL_API ZqWriter {
 public:
  explicit ZqWriter(ISave* isave) : m_save(isave) {}
  void Int32(int32_t v);
  void UInt32(uint32_t v);
  void Double(double v);
  void Doubles(const double* v, size_t n);
  void Bytes(const void* data, size_t n);
  bool Ok() const { return m_ok; }

 private:
  ISave* m_save;
  bool m_ok = true;
};

// Reads values from the current chunk of an ILoad. Every read past the chunk's end fails; after the
// first failure every read fails.
class KX_KERNEL_API ZqReader {
 public:
  explicit ZqReader(ILoad* iload) : m_load(iload) {}
  bool Int32(int32_t& v);
  bool UInt32(uint32_t& v);
  bool Double(double& v);
  // A finite double.
  bool Finite(double& v);
  bool Bytes(void* data, size_t n);
  // A count 0 <= n <= maxCount such that n * bytesEach bytes are still in the chunk.
  bool Count(int32_t& n, uint64_t bytesEach, int32_t maxCount = INT32_MAX);
  // n finite doubles into out (n already checked by Count, checked again here).
  bool FiniteDoubles(std::vector<double>& out, int32_t n);
  uint64_t BytesLeft();
  bool Ok() const { return m_ok; }
  // Marks the read as failed (a value read fine but makes no sense).
  bool Fail() {
    m_ok = false;
    return false;
  }
  // Nesting of composite records read so far (guards recursion on hostile data).
  int depth = 0;

 private:
  ILoad* m_load;
  bool m_ok = true;
};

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
KX_KERNEL_API void ZqWriteCurveRecord(ZqWriter& out, int32_t degree, bool periodic, bool rational, int32_t nPoles,
                                      const double* poles, int32_t nKnots, const double* knots);
// Reads and checks a curve record: degree 1..25, at least 2 poles, finite values, poles as
// ZqCheckPoles wants them (weights 1 unless the record is rational), non-decreasing knots, and for an
// open curve the knot count and a usable domain.
KX_KERNEL_API bool ZqReadCurveRecord(ZqReader& in, ZqCurveRecord& rec);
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

// The same structural checks as the readers apply, for data built in memory.
KX_KERNEL_API bool ZqCheckCurveRecord(const ZqCurveRecord& rec);
// Knots as a record must hold them: finite, non-decreasing, every non-empty span at least kZqMinKnotSpan
// wide and kZqKnotResolution of the knots' magnitude, and the count and domain the degree needs.
KX_KERNEL_API bool ZqCheckKnots(int degree, bool periodic, int nPoles, const std::vector<double>& knots);

template <class Body>
IOResult ZqWriteChunk(ISave* isave, unsigned short id, Body&& body) {
  if (isave == nullptr) return IOResultError;
  isave->StartChunk(id);
  ZqWriter out(isave);
  const bool ok = body(out);
  isave->FinishChunk();
  return ok && out.Ok() ? IOResultOk : IOResultError;
}
