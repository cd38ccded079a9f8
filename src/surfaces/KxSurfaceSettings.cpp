// KxSurface: the surface's own tessellation settings, which override the model's where present: the
// surface view, render and displacement records, the curve view and render records, the presets and
// the two curve locks. Which record a mesh uses is decided in KxSurfaceDisplay.cpp.
#include "host/TessApprox.h"
#include "surfaces/KxSurface.h"

namespace {

bool IsPreset(KxTessellationPreset preset) { return preset >= KxTessPreset1 && preset <= KxTessPreset3; }

}  // namespace

TessApprox* KxSurface::GetTess(KxApproxType type) const {
  switch (type) {
    case KxApproxCurveView:
      return m_curveApprox.View();
    case KxApproxCurveRend:
      return m_curveApprox.Render();
    case KxApproxSurfView:
      return m_surfaceApprox.View();
    case KxApproxSurfRend:
      return m_surfaceApprox.Render();
    case KxApproxSurfDisp:
      return m_surfaceApprox.Displacement();
    default:
      return nullptr;
  }
}

int KxSurface::TessLocked(KxApproxType type) const { return GetTess(type) != nullptr ? 1 : 0; }

void KxSurface::SetTess(const TessApprox& settings, KxApproxType type) {
  HoldForUndo(0, 0);
  switch (type) {
    case KxApproxCurveView:
      m_curveApprox.SetView(settings);
      break;
    case KxApproxCurveRend:
      m_curveApprox.SetRender(settings);
      break;
    case KxApproxSurfView:
      m_surfaceApprox.SetView(settings);
      break;
    case KxApproxSurfRend:
      m_surfaceApprox.SetRender(settings);
      break;
    case KxApproxSurfDisp:
      m_surfaceApprox.SetDisplacement(settings);
      break;
    default:
      break;
  }
  InvalidateForEdit(Kx::EditDisplay);
}

void KxSurface::ClearTess(KxApproxType type) {
  HoldForUndo(0, 0);
  switch (type) {
    case KxApproxCurveView:
      m_curveApprox.ClearView();
      break;
    case KxApproxCurveRend:
      m_curveApprox.ClearRender();
      break;
    case KxApproxSurfView:
      m_surfaceApprox.ClearView();
      break;
    case KxApproxSurfRend:
      m_surfaceApprox.ClearRender();
      break;
    case KxApproxSurfDisp:
      m_surfaceApprox.ClearDisplacement();
      break;
    default:
      break;
  }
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
