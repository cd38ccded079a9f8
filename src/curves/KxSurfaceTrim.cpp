// KxSurfaceTrim: the lookup of a curve's trimmed surface, trimming and untrimming through the model,
// the generator query, copies, the scene-file fields and the undo snapshot of the trim state.
#include "curves/KxSurfaceTrim.h"

#include "core/KxIdToIdMap.h"
#include "core/KxModel.h"
#include "core/KxObjectIdSet.h"
#include "core/KxValueIo.h"
#include "curves/KxCurve.h"
#include "host/Streams.h"
#include "surfaces/KxSurface.h"
#include "surfaces/KxTrimmedSurface.h"

KxSurfaceTrimmer* KxSurfaceTrimmer::Of(KxObject* object) { return dynamic_cast<KxSurfaceTrimmer*>(object); }

KxSurface* KxSurfaceTrim::Trimmed(const KxObject& curve) const {
  KxModel* model = curve.Model();
  if (m_id == nullptr || model == nullptr) return nullptr;
  // Found by id value alone: a surface removed meanwhile is never touched. A newcomer at the same
  // address carries another persistent id; the trimmed surface itself takes a new one when it is put
  // in another object's place, and is known then by the curve it is trimmed with.
  KxObject* object = model->FindObject(m_id);
  if (object == nullptr) return nullptr;
  KxTrimmedSurface* trimmed = KxTrimmedSurface::Cast(object);
  const auto pid = static_cast<uint32_t>(object->PersistentId());
  if (m_persistentId != 0 && pid != m_persistentId &&
      (trimmed == nullptr || trimmed->TrimCurveGenerator() != &curve))
    return nullptr;
  if (trimmed != nullptr) m_persistentId = pid;
  return trimmed;
}

KxSurface* KxSurfaceTrim::Set(KxSurface* trimmed, Kx::TrimType type) {
  m_type = type;
  m_id = trimmed != nullptr ? trimmed->ObjectId() : nullptr;
  m_persistentId = trimmed != nullptr ? static_cast<uint32_t>(trimmed->PersistentId()) : 0;
  return trimmed;
}

Kx::Status KxSurfaceTrim::Trim(KxCurve& curve, KxSurface* input, int type) {
  if (!Kx::IsTrimType(type)) return Kx::Failure;
  const auto to = static_cast<Kx::TrimType>(type);
  if (to == m_type) return Kx::Success;
  KxModel* model = curve.Model();
  // Checked first, so a trim the model cannot make leaves no record and no type behind.
  if (m_type == Kx::TrimNone &&
      (model == nullptr || input == nullptr || model->FindObject(input->ObjectId()) != input))
    return Kx::Failure;
  // The model's trim operations tell the curve's dependents, which may delete it meanwhile: it stays
  // alive to the end of the step.
  curve.AddBusy();
  curve.HoldForUndo(0, 0);
  Kx::Status status = Kx::Success;
  if (m_type == Kx::TrimNone) {
    ReferenceTarget* made = nullptr;
    status = model->UnTrimReplaceSurface(input, &curve, made);
    if (status == Kx::Success) Set(KxSurface::Cast(model->GetObject(made)), to);
  } else if (to == Kx::TrimNone) {
    // A trimmed surface removed by another path has nothing left to take away.
    if (KxSurface* trimmed = Trimmed(curve)) model->TrimReplaceSurface(trimmed, 0);
    Set(nullptr, to);
  } else {
    m_type = to;
  }
  if (status == Kx::Success) curve.InvalidateForEdit(Kx::EditGeometry);
  curve.ReleaseBusy();
  return status;
}

ZqCurve* KxSurfaceTrim::TrimCurve(KxCurve& curve, KxSurface* input, Kx::TrimType type, int t,
                                  ReferenceTarget* surfaceId, int* typeOut, Interval& valid) {
  KxModel* model = curve.Model();
  KxSurface* asked = model != nullptr ? KxSurface::Cast(model->FindObject(surfaceId)) : nullptr;
  if (asked == nullptr || input == nullptr) return nullptr;
  KxSurface* whole = asked->WholeSurface();
  if (whole == nullptr || whole != input->WholeSurface()) return nullptr;
  if (typeOut != nullptr) *typeOut = type;
  return curve.GetCurve(t, valid);
}

void KxSurfaceTrim::AddToCopySet(const KxObject& curve, KxObjectIdSet& set) const {
  KxSurface* trimmed = Trimmed(curve);
  if (trimmed == nullptr || set.Contains(trimmed->ObjectId())) return;
  set.Add(trimmed->ObjectId());
  trimmed->CopyAlsoIdSet(set);
}

void KxSurfaceTrim::Remap(KxIdToIdMap& map) {
  ReferenceTarget* to = nullptr;
  if (m_id == nullptr || map.Map(m_id, to) != Kx::Success || to == nullptr) return;
  KxSurface* surface = KxSurface::Cast(dynamic_cast<KxRuntimeTypeable*>(to));
  if (surface == nullptr) return;
  m_id = to;
  // The copy's persistent id is known once it is in its model: taken at the next lookup.
  m_persistentId = 0;
}

int32_t KxSurfaceTrim::ReferenceId(ISave* isave, const KxObject& curve) const {
  KxSurface* trimmed = Trimmed(curve);
  return trimmed != nullptr ? isave->ReferenceIdOf(trimmed->ObjectId()) : -1;
}

bool KxSurfaceTrim::Loaded(ILoad* iload, int32_t type, int32_t refId) {
  if (!Kx::IsTrimType(type)) return false;
  m_type = static_cast<Kx::TrimType>(type);
  m_id = nullptr;
  m_persistentId = 0;
  if (refId >= 0) iload->RequestPointerFixup(refId, reinterpret_cast<void**>(&m_id));
  return true;
}

IOResult KxSurfaceTrim::Save(ISave* isave, const KxObject& curve) const {
  const IOResult r = KxWriteInt32(isave, m_type);
  if (r != IOResultOk) return r;
  return KxWriteInt32(isave, ReferenceId(isave, curve));
}

IOResult KxSurfaceTrim::Load(ILoad* iload) {
  int32_t type = 0;
  int32_t refId = -1;
  IOResult r = KxReadInt32(iload, type);
  if (r == IOResultOk) r = KxReadInt32(iload, refId);
  if (r != IOResultOk) return r;
  return Loaded(iload, type, refId) ? IOResultOk : IOResultError;
}

IOResult KxSurfaceTrim::SaveState(ISave* isave) const {
  return KxWriteRaws(isave, static_cast<int32_t>(m_type), m_id, m_persistentId);
}

IOResult KxSurfaceTrim::LoadState(ILoad* iload) {
  int32_t type = 0;
  ReferenceTarget* id = nullptr;
  uint32_t pid = 0;
  const IOResult r = KxReadRaws(iload, type, id, pid);
  if (r != IOResultOk) return r;
  if (!Kx::IsTrimType(type)) return IOResultError;
  m_type = static_cast<Kx::TrimType>(type);
  m_id = id;
  m_persistentId = pid;
  return IOResultOk;
}
