// KxSurface: the surface's own tessellation settings, which override the model's where present: the
// surface view, render and displacement records, the curve view and render records, the presets and
// the two curve locks. Which record a mesh uses is decided in KxSurfaceDisplay.cpp.
#include "core/KxApproxRecords.h"
#include "host/TessApprox.h"
#include "surfaces/KxSurface.h"

namespace {

bool IsPreset(KxTessellationPreset preset) { return preset >= KxTessPreset1 && preset <= KxTessPreset3; }

}  // namespace

TessApprox* KxSurface::GetTess(KxApproxType type) const {
  return kxapprox::Record(m_curveApprox, m_surfaceApprox, type);
}

int KxSurface::TessLocked(KxApproxType type) const { return GetTess(type) != nullptr ? 1 : 0; }

void KxSurface::SetTess(const TessApprox& settings, KxApproxType type) {
  HoldForUndo(0, 0);
  kxapprox::SetRecord(m_curveApprox, m_surfaceApprox, type, settings);
  InvalidateForEdit(Kx::EditDisplay);
}

void KxSurface::ClearTess(KxApproxType type) {
  HoldForUndo(0, 0);
  kxapprox::ClearRecord(m_curveApprox, m_surfaceApprox, type);
  InvalidateForEdit(Kx::EditGeometry);
}

Kx::Status KxSurface::SetViewPreset(KxTessellationPreset preset) {
  // Outside the three built-in presets there is nothing to copy: the record is kept.
  const TessApprox* value = IsPreset(preset) ? KxSurfaceApprox::GetPreset(KxApproxSurfView, preset) : nullptr;
  if (value == nullptr) return Kx::Failure;
  HoldForUndo(0, 0);
  m_surfaceApprox.SetView(*value);
  InvalidateForEdit(Kx::EditDisplay);
  return Kx::Success;
}

Kx::Status KxSurface::SetRendPreset(KxTessellationPreset preset) {
  if (!IsPreset(preset)) return Kx::Failure;
  const TessApprox* render = KxSurfaceApprox::GetPreset(KxApproxSurfRend, preset);
  const TessApprox* displacement = KxSurfaceApprox::GetPreset(KxApproxSurfDisp, preset);
  if (render == nullptr || displacement == nullptr) return Kx::Failure;
  HoldForUndo(0, 0);
  m_surfaceApprox.SetRender(*render);
  m_surfaceApprox.SetDisplacement(*displacement);
  InvalidateForEdit(Kx::EditDisplay);
  return Kx::Success;
}

void KxSurface::SetLockViewCurveTess(int lock) {
  HoldForUndo(0, 0);
  m_curveApprox.SetViewLock(lock);
  InvalidateForEdit(Kx::EditDisplay);
}

void KxSurface::SetLockRendCurveTess(int lock) {
  HoldForUndo(0, 0);
  m_curveApprox.SetRenderLock(lock);
  InvalidateForEdit(Kx::EditDisplay);
}
