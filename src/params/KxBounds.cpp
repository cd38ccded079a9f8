// KxBounds: construction, the clamp table and the three bounds chunks.
#include "params/KxBounds.h"

#include <cstring>

#include "core/KxValueIo.h"
#include "host/Streams.h"

// Keeps a scalar inside a kind of range and stores that range in three chunks. The constructor
// sets one limit to 0 for four of the sign kinds, while SetBounds and LoadChunk take the fields as
// they come; Clamp is not affected, because it compares those kinds with 0 directly. Save and
// LoadChunk work field by field, and the owner has to enter and leave each chunk around LoadChunk.
KxBounds::KxBounds(KxBoundsType kind, double low, double high) : m_kind(kind), m_low(low), m_high(high) {
  if (kind == KxBoundsPositive || kind == KxBoundsNonNegative) m_low = 0.0;
  if (kind == KxBoundsNegative || kind == KxBoundsNonPositive) m_high = 0.0;
}

void KxBounds::GetBounds(KxBoundsType& kind, double& low, double& high) const {
  kind = m_kind;
  low = m_low;
  high = m_high;
}

void KxBounds::SetBounds(KxBoundsType kind, double low, double high) {
  m_kind = kind;
  m_low = low;
  m_high = high;
}

double KxBounds::Clamp(double v) const {
  switch (m_kind) {
    case KxBoundsOpen:
      if (v <= m_low) return m_low + kNudge;
      if (v >= m_high) return m_high - kNudge;
      return v;
    case KxBoundsOpenClosed:
      if (v <= m_low) return m_low + kNudge;
      if (v > m_high) return m_high;
      return v;
    case KxBoundsClosedOpen:
      if (v >= m_high) return m_high - kNudge;
      if (v < m_low) return m_low;
      return v;
    case KxBoundsClosed:
      // With limits 0 and 10, -3 gives 0, 12 gives 10 and 10 stays. The low limit is tested first,
      // so it wins if the limits are reversed.
      if (v < m_low) return m_low;
      if (v > m_high) return m_high;
      return v;
    case KxBoundsPositive:
      return v <= 0.0 ? kNudge : v;
    case KxBoundsNegative:
      return v >= 0.0 ? -kNudge : v;
    case KxBoundsNonNegative:
      return v < 0.0 ? kNudge : v;
    case KxBoundsNonPositive:
      return v > 0.0 ? -kNudge : v;
    case KxBoundsNonZero:
      return v == 0.0 ? kNudge : v;
    case KxBoundsNone:
    default:
      return v;
  }
}

IOResult KxBounds::Save(ISave* isave) const {
  IOResult result = KxWriteRawChunk(isave, kKxBoundsKindChunk, static_cast<int32_t>(m_kind));
  if (result != IOResultOk) return result;
  result = KxWriteRawChunk(isave, kKxBoundsLowChunk, m_low);
  if (result != IOResultOk) return result;
  return KxWriteRawChunk(isave, kKxBoundsHighChunk, m_high);
}

IOResult KxBounds::LoadChunk(ILoad* iload, unsigned short id, bool* consumed) {
  *consumed = true;
  switch (id) {
    case kKxBoundsKindChunk: {
      // Starts from the present kind, so a read that leaves the local alone writes the same value
      // back.
      int32_t kind = static_cast<int32_t>(m_kind);
      const IOResult result = KxReadRaw(iload, kind);
      m_kind = static_cast<KxBoundsType>(kind);
      return result;
    }
    case kKxBoundsLowChunk:
      return KxReadRaw(iload, m_low);
    case kKxBoundsHighChunk:
      return KxReadRaw(iload, m_high);
    // Not an error: consumed turns false and the caller can try the id elsewhere.
    default:
      *consumed = false;
      return IOResultOk;
  }
}
