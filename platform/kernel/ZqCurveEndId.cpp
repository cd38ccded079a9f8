// Persistence of ZqCurveEndId.
#include "kernel/ZqCurveEndId.h"

#include "kernel/ZqPersist.h"

IOResult ZqCurveEndId::Save(ISave* isave) const {
  return ZqWriteChunk(isave, kZqCurveEndIdChunk, [this](ZqWriter& out) {
    out.Int32(m_end);
    out.Int32(0);
    return true;
  });
}

IOResult ZqCurveEndId::Load(ILoad* iload) {
  if (!ZqEnterChunk(iload, kZqCurveEndIdChunk)) return IOResultError;
  ZqReader in(iload);
  int32_t end = 0, reserved = 0;
  // The reserved word is read past but not tested, while an end other than 0 or 1 fails the load
  // like a short chunk does.
  const bool ok = in.Int32(end) && in.Int32(reserved) && (end == kStart || end == kEnd);
  if (ok) m_end = static_cast<End>(end);
  return ZqLeaveChunk(iload, ok);
}
