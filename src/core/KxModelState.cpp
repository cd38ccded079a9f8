// KxModel's undo snapshot: the length of its object list, the next persistent id and its tessellation
// settings. The list's entries are not part of it: the host's undo of the reference changes puts them
// back. Nor is the master control's vertex set: each change of it is a record of its own
// (KxMasterControlRestore), so the snapshot's size does not grow with the model.
#include <algorithm>
#include <utility>

#include "core/KxIdChunks.h"
#include "core/KxModel.h"
#include "host/Streams.h"

namespace {

// Surface displays are built with the surface view record and the curve records, locks included
// (the locks decide whether the curve records apply at all).
bool SameSurfaceDisplayInputs(const KxSurfaceApprox& s0, const KxCurveApprox& c0, const KxSurfaceApprox& s1,
                              const KxCurveApprox& c1) {
  return s0 == s1 && c0 == c1 && c0.ViewLock() == c1.ViewLock() && c0.RenderLock() == c1.RenderLock();
}

}  // namespace

void KxModel::SetObjectListLength(int count) {
  if (count < 0) count = 0;
  const int old = m_objects.Count();
  if (count == old) return;
  // Dropped entries let go of the model's reference, so no object keeps a link the list forgot.
  for (int i = old - 1; i >= count; --i) {
    if (m_objects.Get(i) != nullptr) DeleteReference(i + 1);
    if (static_cast<size_t>(i) < m_slotKeys.size()) UnindexPosition(i);
  }
  m_objects.SetCount(count);
  m_slotKeys.resize(static_cast<size_t>(m_objects.Count()));
  m_longestList = std::max(m_longestList, m_objects.Count());
  ++m_listVersion;
}

IOResult KxModel::SaveState(ISave* isave, BOOL) {
  if (isave == nullptr) return IOResultError;
  IOResult r = KxWriteInt32(isave, m_objects.Count());
  if (r == IOResultOk) r = KxWriteInt32(isave, static_cast<int32_t>(m_nextPersistentId));
  if (r == IOResultOk) r = SaveTessSettings(isave);
  return r;
}

IOResult KxModel::LoadState(ILoad* iload, BOOL) {
  if (iload == nullptr) return IOResultError;
  int32_t count = 0;
  int32_t next = 0;
  IOResult r = KxReadInt32(iload, count);
  if (r == IOResultOk) r = KxReadInt32(iload, next);
  if (r != IOResultOk) return r;
  // The entries are not part of the snapshot, so its length is backed by no bytes: a snapshot of this
  // model never asks for a list longer than the model has had.
  if (count < 0 || count > m_longestList) return IOResultError;
  SetObjectListLength(count);
  // Persistent ids are never given twice: undo may take an object's registration away, but a redo can
  // bring it back with its id, so the counter keeps whatever it has reached.
  m_nextPersistentId = std::max(m_nextPersistentId, static_cast<uint32_t>(next));

  // The snapshot holds every record the model had, so the records start empty: one missing then is
  // missing again.
  KxSurfaceApprox oldSurface = std::move(m_surfaceApprox);
  KxCurveApprox oldCurve = std::move(m_curveApprox);
  const KxZqCurveApprox oldKernelCurve = m_zqCurveApprox;
  m_surfaceApprox = KxSurfaceApprox();
  m_curveApprox = KxCurveApprox();
  r = LoadTessSettings(iload);
  if (r != IOResultOk) {
    m_surfaceApprox = std::move(oldSurface);
    m_curveApprox = std::move(oldCurve);
    m_zqCurveApprox = oldKernelCurve;
    return r;
  }
  if (!SameSurfaceDisplayInputs(oldSurface, oldCurve, m_surfaceApprox, m_curveApprox)) {
    InvalidateDisplayByKindOf(Kx::KxSurfaceType);
  }
  if (oldKernelCurve != m_zqCurveApprox) InvalidateDisplayByKindOf(Kx::KxCurveType);
  Invalidate(1);
  return r;
}
