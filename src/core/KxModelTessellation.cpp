// KxModel's tessellation settings: the construction defaults taken from the presets, the lookups by
// kind with the two curve locks, the setters with their undo records and display invalidations, and
// the settings chunks that the model's own chunk and snapshot carry.
#include "core/KxApproxRecords.h"
#include "core/KxModel.h"
#include "host/Streams.h"
#include "host/TessApprox.h"

namespace {

// SaveTessSettings writes these three ids, but LoadTessSettings does not look at them: it relies
// on the order of the chunks alone.
constexpr unsigned short kSurfaceSettingsChunk = 5000;
constexpr unsigned short kCurveSettingsChunk = 6000;
constexpr unsigned short kKernelCurveSettingsChunk = 4000;

bool IsPresetNumber(KxTessellationPreset preset) {
  return preset >= KxTessPreset1 && preset <= KxTessPreset3;
}

// The kinds for which SetTess also invalidates the display of surfaces.
bool IsViewType(KxApproxType type) { return type == KxApproxCurveView || type == KxApproxSurfView; }

// Enters the next chunk, runs load inside it and leaves it; the first error wins.
template <class Load>
IOResult LoadInNextChunk(ILoad* iload, Load&& load) {
  IOResult r = iload->EnterChunk();
  if (r != IOResultOk) return r;
  r = load();
  // Left even when load failed, so that enters and leaves stay paired. A failed EnterChunk has
  // already returned above and has nothing to leave.
  const IOResult left = iload->LeaveChunk();
  return r != IOResultOk ? r : left;
}

}  // namespace

// A preset that GetPreset cannot give leaves that setting as KxSurfaceApprox's constructor made
// it. Displacement is not set here at all.
KxSurfaceApprox KxModel::DefaultSurfaceApprox() {
  KxSurfaceApprox settings;
  if (const TessApprox* view = KxSurfaceApprox::GetPreset(KxApproxSurfView, KxTessPreset2))
    settings.SetView(*view);
  if (const TessApprox* render = KxSurfaceApprox::GetPreset(KxApproxSurfRend, KxTessPreset2)) {
    settings.SetRender(*render);
  }
  return settings;
}

KxCurveApprox KxModel::DefaultCurveApprox() {
  KxCurveApprox settings;
  // The curve-view default is no preset of GetPreset, but it is read from the store all the same.
  if (TessApprox* view = KxBuiltInTessRecord(KxApproxCurveView, KxTessPreset2)) {
    // Must come before SetView, which would otherwise take the built-in record as it stood before
    // the read.
    ReadTessPreset(KxApproxCurveView, KxTessPreset2, *view);
    settings.SetView(*view);
  }
  if (const TessApprox* render = KxSurfaceApprox::GetPreset(KxApproxCurveRend, KxTessPreset2)) {
    settings.SetRender(*render);
  }
  return settings;
}

// Finds the settings in force for a kind, or null when it is locked, has none or is unknown. A
// caller that writes through the returned pointer gets no undo record and no invalidation; SetTess
// provides both.
TessApprox* KxModel::GetTess(KxApproxType type) {
  switch (type) {
    case KxApproxCurveView:
      return m_curveApprox.ViewLock() ? nullptr : m_curveApprox.View();
    case KxApproxCurveRend:
      if (m_curveApprox.RenderLock()) return nullptr;
      // The fallback goes through GetTess again, so the view lock applies to it. With no render
      // record and the view lock set, the result is null even though the render lock is clear;
      // with a render record, the view lock plays no part.
      return m_curveApprox.Render() != nullptr ? m_curveApprox.Render() : GetTess(KxApproxCurveView);
    case KxApproxSurfView:
      return m_surfaceApprox.View();
    case KxApproxSurfRend:
      return m_surfaceApprox.Render();
    case KxApproxSurfDisp:
      return m_surfaceApprox.Displacement() != nullptr ? m_surfaceApprox.Displacement()
                                                       : m_surfaceApprox.Render();
    default:
      return nullptr;
  }
}

// Answers from the presence of a record of the kind's own and does not consult ViewLock or
// RenderLock. Surface view and surface render give 0 even when they have a record.
int KxModel::TessLocked(KxApproxType type) {
  switch (type) {
    case KxApproxCurveView:
      return m_curveApprox.View() != nullptr ? 1 : 0;
    case KxApproxCurveRend:
      return m_curveApprox.Render() != nullptr ? 1 : 0;
    case KxApproxSurfDisp:
      return m_surfaceApprox.Displacement() != nullptr ? 1 : 0;
    default:
      return 0;
  }
}

// Holds no undo record and invalidates nothing itself, unlike SetTess, so a caller that needs
// either must see to it. Surface view and surface render are left alone.
void KxModel::ClearTess(KxApproxType type) {
  switch (type) {
    case KxApproxCurveView:
      m_curveApprox.ClearView();
      break;
    case KxApproxCurveRend:
      m_curveApprox.ClearRender();
      break;
    case KxApproxSurfDisp:
      m_surfaceApprox.ClearDisplacement();
      break;
    default:
      break;
  }
}

void KxModel::SetTess(const TessApprox& value, KxApproxType type, int noUndo) {
  // No record of that type: nothing to store, so nothing to record or invalidate.
  if (!kxapprox::IsRecordType(type)) return;
  const TessApprox* current = kxapprox::Record(m_curveApprox, m_surfaceApprox, type);
  // A missing record never counts as equal, so the first value for a kind is always stored.
  if (current != nullptr && *current == value) return;
  // Held before SetRecord, so that the undo record can capture the old value.
  if (!noUndo) HoldForUndo(0, 0);
  kxapprox::SetRecord(m_curveApprox, m_surfaceApprox, type, value);
  if (IsViewType(type)) InvalidateDisplayByKindOf(Kx::KxSurfaceType);
  // With noUndo set, a changed view kind still has its display invalidated above, but no geometry
  // edit is announced; a changed render kind is then stored without any notice.
  if (!noUndo) InvalidateForEdit(Kx::EditGeometry);
}

Kx::Status KxModel::SetViewPreset(KxTessellationPreset preset) {
  if (!IsPresetNumber(preset)) return Kx::Failure;
  const TessApprox* presetValue = KxSurfaceApprox::GetPreset(KxApproxSurfView, preset);
  if (presetValue == nullptr) return Kx::Failure;
  // Both failure returns lie above this line, so a refused preset leaves no undo record behind.
  HoldForUndo(0, 0);
  TessApprox value = *presetValue;
  // The preset replaces everything except isoU, isoV and aux, which stay as the model has them. If
  // the current isoU is 4 and the preset's is 1, the stored value has 4.
  if (const TessApprox* current = m_surfaceApprox.View()) {
    value.isoU = current->isoU;
    value.isoV = current->isoV;
    value.aux = current->aux;
  }
  m_surfaceApprox.SetView(value);
  InvalidateDisplayByKindOf(Kx::KxSurfaceType);
  InvalidateForEdit(Kx::EditGeometry);
  return Kx::Success;
}

Kx::Status KxModel::SetRendPreset(KxTessellationPreset preset) {
  if (!IsPresetNumber(preset)) return Kx::Failure;
  HoldForUndo(0, 0);
  // Each of the three presets is applied on its own: a missing one is skipped, the others are
  // still set and the result is Success. SetViewPreset fails instead.
  if (const TessApprox* render = KxSurfaceApprox::GetPreset(KxApproxSurfRend, preset)) {
    m_surfaceApprox.SetRender(*render);
  }
  if (const TessApprox* displacement = KxSurfaceApprox::GetPreset(KxApproxSurfDisp, preset)) {
    m_surfaceApprox.SetDisplacement(*displacement);
  }
  if (const TessApprox* curveRender = KxSurfaceApprox::GetPreset(KxApproxCurveRend, preset)) {
    m_curveApprox.SetRender(*curveRender);
  }
  // Render settings change no viewport display.
  InvalidateForEdit(Kx::EditGeometry);
  return Kx::Success;
}

void KxModel::SetLockViewCurveTess(int lock) {
  HoldForUndo(0, 0);
  // Reaches curve render too when that has no record of its own, because GetTess then falls back
  // to curve view.
  m_curveApprox.SetViewLock(lock);
  InvalidateDisplayByKindOf(Kx::KxSurfaceType);
  InvalidateForEdit(Kx::EditGeometry);
}

// Does not compare with the current lock, so setting the same value again still holds an undo
// record and invalidates.
void KxModel::SetLockRendCurveTess(int lock) {
  HoldForUndo(0, 0);
  m_curveApprox.SetRenderLock(lock);
  InvalidateDisplayByKindOf(Kx::KxSurfaceType);
  InvalidateForEdit(Kx::EditGeometry);
}

void KxModel::SetZqCurveApprox(const KxZqCurveApprox& value) {
  if (value == m_zqCurveApprox) return;
  HoldForUndo(0, 0);
  m_zqCurveApprox = value;
  // Curves are invalidated here, where the other setters name surfaces.
  InvalidateDisplayByKindOf(Kx::KxCurveType);
  InvalidateForEdit(Kx::EditGeometry);
}

IOResult KxModel::SaveTessSettings(ISave* isave) const {
  if (isave == nullptr) return IOResultError;
  isave->StartChunk(kSurfaceSettingsChunk);
  IOResult r = m_surfaceApprox.Save(isave);
  // Finished before r is checked, so a failed Save still closes its chunk. The chunks after it are
  // then not started.
  isave->FinishChunk();
  if (r != IOResultOk) return r;
  isave->StartChunk(kCurveSettingsChunk);
  r = m_curveApprox.Save(isave);
  isave->FinishChunk();
  if (r != IOResultOk) return r;
  isave->StartChunk(kKernelCurveSettingsChunk);
  r = m_zqCurveApprox.Save(isave);
  isave->FinishChunk();
  return r;
}

IOResult KxModel::LoadTessSettings(ILoad* iload) {
  if (iload == nullptr) return IOResultError;
  // The settings are loaded straight into the members and nothing is rolled back: if the curve
  // chunk fails, the surface settings already loaded remain.
  IOResult r = LoadInNextChunk(iload, [&] { return m_surfaceApprox.Load(iload); });
  if (r == IOResultOk) r = LoadInNextChunk(iload, [&] { return m_curveApprox.Load(iload); });
  if (r == IOResultOk) r = LoadInNextChunk(iload, [&] { return m_zqCurveApprox.Load(iload); });
  return r;
}
