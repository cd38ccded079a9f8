// Persistence of ZqCurveTrimPoint.
#include "kernel/ZqCurveTrimPoint.h"

#include "kernel/ZqPersist.h"

// Stores the point as one chunk, parameter before side, and Load reads in that same order.
IOResult ZqCurveTrimPoint::Save(ISave* isave) const {
  return ZqWriteChunk(isave, kZqTrimPointChunk, [this](ZqWriter& out) {
    out.Double(m_parameter);
    out.Int32(m_side);
    return true;
  });
}

IOResult ZqCurveTrimPoint::Load(ILoad* iload) {
  if (!ZqEnterChunk(iload, kZqTrimPointChunk)) return IOResultError;
  ZqReader in(iload);
  double parameter = 0.0;
  int32_t side = 0;
  // The range test comes before the enum cast, so a stored side of 3 fails and leaves both members
  // untouched.
  const bool ok = in.Finite(parameter) && in.Int32(side) && side >= kUnset && side <= kKeepAfter;
  if (ok) {
    m_parameter = parameter;
    m_side = static_cast<TrimDirection>(side);
  }
  return ZqLeaveChunk(iload, ok);
}
