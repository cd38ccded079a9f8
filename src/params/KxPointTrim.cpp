// KxPointTrim: a point's trim of one curve: type changes, the scene-file link and the snapshot.
#include "params/KxPointTrim.h"

#include "core/KxIdToIdMap.h"
#include "core/KxObject.h"
#include "core/KxValueIo.h"
#include "curves/KxCurve.h"
#include "host/Streams.h"

void KxPointTrim::SetType(KxObject& generator, KxCurve* input, Kx::TrimType type) {
  // Retrim needs both the old and the new type, so m_type may be overwritten only afterwards.
  m_successor.Retrim(generator, input, m_type, type);
  m_type = type;
}

void KxPointTrim::CopyFrom(const KxPointTrim& source, const KxObject& sourceGenerator) {
  m_type = source.m_type;
  m_successor = source.m_successor;
  m_loaded = nullptr;
  // The lookup only reads the generator's model and id.
  KxCurve* trimmed = source.Trimmed(const_cast<KxObject&>(sourceGenerator));
  // The source curve is kept by object id for RemapCopied, which swaps the copied link for one to
  // the curve's own copy.
  m_copySource = trimmed != nullptr ? trimmed->ObjectId() : nullptr;
  if (trimmed == nullptr) m_successor.Clear();
}

void KxPointTrim::RemapCopied(KxIdToIdMap& map) {
  ReferenceTarget* source = m_copySource;
  // Cleared before use, so a second call returns early and keeps the link set by the first.
  m_copySource = nullptr;
  if (source == nullptr) return;
  ReferenceTarget* mapped = nullptr;
  map.Map(source, mapped);
  m_successor.Set(KxCurve::Cast(dynamic_cast<KxRuntimeTypeable*>(mapped)));
}

int32_t KxPointTrim::ReferenceId(ISave* isave, KxObject& generator) const {
  KxCurve* trimmed = Trimmed(generator);
  // The -1 matches Load, which requests a pointer only for ids of 0 and up.
  return trimmed != nullptr ? isave->ReferenceIdOf(trimmed) : -1;
}

void KxPointTrim::Load(ILoad* iload, Kx::TrimType type, int32_t refId) {
  m_type = type;
  m_successor.Clear();
  m_loaded = nullptr;
  // The stream writes through this address later, so the trim must not move or be destroyed before
  // the request is served.
  if (refId >= 0) iload->RequestPointerFixup(refId, reinterpret_cast<void**>(&m_loaded));
}

// Calling this before the pointer has arrived would find m_loaded null and leave no link.
void KxPointTrim::ResolveLoaded() {
  // Anything but a curve (a damaged file) leaves no link.
  m_successor.Set(KxCurve::Cast(dynamic_cast<KxRuntimeTypeable*>(m_loaded)));
  m_loaded = nullptr;
}

IOResult KxPointTrim::SaveState(ISave* isave) const {
  const IOResult r = KxWriteInt32(isave, m_type);
  if (r != IOResultOk) return r;
  // The unsigned id travels as the same 32 bits and is cast back in LoadState: 4294967295 is
  // stored as -1 and returns unchanged.
  return KxWriteInt32(isave, static_cast<int32_t>(m_successor.PersistentId()));
}

IOResult KxPointTrim::LoadState(ILoad* iload) {
  int32_t type = 0;
  int32_t id = 0;
  IOResult r = KxReadInt32(iload, type);
  if (r == IOResultOk) r = KxReadInt32(iload, id);
  if (r != IOResultOk) return r;
  // Both values are read and the type is checked before any member changes, so a failed load keeps
  // the previous trim.
  if (!Kx::IsTrimType(type)) return IOResultError;
  m_type = static_cast<Kx::TrimType>(type);
  m_successor.SetPersistentId(static_cast<uint32_t>(id));
  return IOResultOk;
}
