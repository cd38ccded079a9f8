// KxBounds: the clamp of a scalar parameter, a bounds kind and two limits, applied whenever the
// parameter is read. Also the plain value in which curves and surfaces report their parameter ranges.
// The bounds write and read their own three chunks inside the chunk level of the parameter that keeps
// them; they have no undo or reference behaviour of their own.
#pragma once

#include <cstdint>

#include "core/KxExport.h"
#include "host/HostTypes.h"

class ISave;
class ILoad;

// The clamp kind (saved as int32). Any other value, as a damaged file may hold, clamps nothing.
enum KxBoundsType : int32_t {
  KxBoundsNone = 0,         // everything kept
  KxBoundsOpen = 1,         // low < v < high
  KxBoundsOpenClosed = 2,   // low < v <= high
  KxBoundsClosedOpen = 3,   // low <= v < high
  KxBoundsClosed = 4,       // low <= v <= high
  KxBoundsPositive = 5,     // v > 0
  KxBoundsNegative = 6,     // v < 0
  KxBoundsNonNegative = 7,  // v >= 0
  KxBoundsNonPositive = 8,  // v <= 0
  KxBoundsNonZero = 9,      // v != 0
};

// Chunk ids of the three fields, written side by side at the owner's level.
constexpr unsigned short kKxBoundsKindChunk = 2001;
constexpr unsigned short kKxBoundsLowChunk = 2002;
constexpr unsigned short kKxBoundsHighChunk = 2003;

class KX_API KxBounds {
 public:
  // The nudge by which an open limit is moved inside the range.
  static constexpr double kNudge = 1e-30;

  // Stores the three values, except that the positive and non-negative kinds force low to 0 and the
  // negative and non-positive kinds force high to 0.
  KxBounds(KxBoundsType kind = KxBoundsNone, double low = -1e30, double high = 1e30);

  // Reads the three fields.
  void GetBounds(KxBoundsType& kind, double& low, double& high) const;
  // Stores the three values as given (nothing forced).
  void SetBounds(KxBoundsType kind, double low, double high);

  KxBoundsType Kind() const { return m_kind; }
  double Low() const { return m_low; }
  double High() const { return m_high; }

  // v kept inside the bounds: a value outside an open limit becomes the limit moved inside by
  // kNudge, one outside a closed limit the limit itself. Kinds 5 to 9 ignore the limits.
  double Clamp(double v) const;

  bool operator==(const KxBounds& o) const {
    return m_kind == o.m_kind && m_low == o.m_low && m_high == o.m_high;
  }
  bool operator!=(const KxBounds& o) const { return !(*this == o); }

  // Writes chunks 2001 {int32 kind}, 2002 {double low}, 2003 {double high} at the current level.
  IOResult Save(ISave* isave) const;
  // Reads the body of the chunk just entered when id is one of the three bounds chunks: *consumed
  // is set to whether it was. A short chunk gives IOResultError and leaves that field unchanged.
  IOResult LoadChunk(ILoad* iload, unsigned short id, bool* consumed);

 private:
  KxBoundsType m_kind;
  double m_low;
  double m_high;
};
