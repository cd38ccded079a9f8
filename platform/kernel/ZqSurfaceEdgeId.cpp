// Persistence of ZqSurfaceEdgeId.
#include "kernel/ZqSurfaceEdgeId.h"

#include "kernel/ZqPersist.h"

// Saves the edge number and a zero as one chunk, read back in that order.
IOResult ZqSurfaceEdgeId::Save(ISave* isave) const {
  return ZqWriteChunk(isave, kZqSurfaceEdgeIdChunk, [this](ZqWriter& out) {
    out.Int32(m_edge);
    out.Int32(0);
    return true;
  });
}

IOResult ZqSurfaceEdgeId::Load(ILoad* iload) {
  if (!ZqEnterChunk(iload, kZqSurfaceEdgeIdChunk)) return IOResultError;
  ZqReader in(iload);
  int32_t edge = 0, reserved = 0;
  // The reserved number must be readable, but its value is ignored.
  const bool ok = in.Int32(edge) && in.Int32(reserved) && edge >= 0;
  if (ok) m_edge = edge;
  // The chunk entered above is left even after a failed read.
  return ZqLeaveChunk(iload, ok);
}
