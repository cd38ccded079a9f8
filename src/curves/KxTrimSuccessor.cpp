// KxTrimSuccessor: the lookup of a generator's trimmed curve and the generator's trim operation.
#include "curves/KxTrimSuccessor.h"

#include "core/KxModel.h"
#include "core/KxObject.h"
#include "curves/KxCurve.h"

// Ties a trim-point generator to the trimmed curve that its trim produced, through a stored
// persistent id where 0 means no link. Retrim makes the link through Set on a first trim and
// resolves it through Get when the trim is taken away. Get checks the id against the generator's
// model on each call, so it can start answering null while the id is still stored.
KxCurve* KxTrimSuccessor::Get(KxObject& generator) const {
  KxModel* model = generator.Model();
  if (m_persistentId == 0 || model == nullptr) return nullptr;
  KxCurve* curve = KxCurve::Cast(model->GetObject(static_cast<unsigned long>(m_persistentId)));
  // A free curve that replaced the trimmed one carries its persistent id but is no trim.
  if (curve == nullptr || curve->IsTrimmed() == 0) return nullptr;
  return curve->CurveTrimPointGenerator() == generator.ObjectId() ? curve : nullptr;
}

void KxTrimSuccessor::Set(KxCurve* trimmed) {
  m_persistentId = trimmed != nullptr ? static_cast<uint32_t>(trimmed->PersistentId()) : 0;
}

Kx::Status KxTrimSuccessor::Retrim(KxObject& generator, KxCurve* input, Kx::TrimType from, Kx::TrimType to) {
  if (to == Kx::TrimNone) {
    KxCurve* trimmed = Get(generator);
    // Has to come before Clear, because Get finds the curve only by the stored id.
    if (trimmed != nullptr) generator.Model()->TrimReplaceCurve(trimmed, trimmed->BaseCurve());
    Clear();
    return Kx::Success;
  }
  if (from == Kx::TrimNone) {
    // A null answer from input stores 0, so a later change to TrimNone finds no curve to replace
    // and still succeeds.
    Set(input != nullptr ? input->SetCurveTrimPointGenerator(generator.ObjectId()) : nullptr);
  }
  return Kx::Success;
}

ZqCurveTrimPoint::TrimDirection KxTrimSuccessor::SideFor(ZqCurveTrimPoint::TrimDirection result,
                                                         Kx::TrimType type) {
  if (type == Kx::TrimKeep) return result;
  if (type == Kx::TrimKeepOther) {
    return result == ZqCurveTrimPoint::kKeepBefore ? ZqCurveTrimPoint::kKeepAfter
                                                   : ZqCurveTrimPoint::kKeepBefore;
  }
  return ZqCurveTrimPoint::kUnset;
}
