// KxCurve: the curve chunk of scene files (and the two older forms it is read from) and the undo
// snapshot of the curve level.
#include "core/KxValueIo.h"
#include "curves/KxCurve.h"
#include "host/Streams.h"

IOResult KxCurve::Save(ISave* isave) {
  const IOResult result = KxGeometry::Save(isave);
  if (result != IOResultOk) return result;
  isave->StartChunk(kKxCurveChunk);
  const int32_t values[2] = {m_hasBeenTrimmed, m_materialId};
  const IOResult written = KxWriteInt32s(isave, values, 2);
  isave->FinishChunk();
  return written;
}

IOResult KxCurve::Load(ILoad* iload) {
  ClearCaches();
  m_materialId = 1;
  IOResult result = KxGeometry::Load(iload);
  if (result != IOResultOk) return result;
  result = iload->EnterChunk();
  // A curve saved without its chunk keeps the defaults.
  if (result == IOResultEnd) return IOResultOk;
  if (result != IOResultOk) return result;
  int32_t trimmed = m_hasBeenTrimmed;
  int32_t material = m_materialId;
  IOResult read = IOResultOk;
  switch (iload->EnteredChunkId()) {
    case kKxCurveAutoCreatedChunk:
      trimmed = AutoCreated();
      break;
    case kKxCurveTrimmedChunk:
      read = KxReadInt32(iload, trimmed);
      break;
    case kKxCurveChunk: {
      int32_t values[2] = {trimmed, material};
      read = KxReadInt32s(iload, values, 2);
      trimmed = values[0];
      material = values[1];
      break;
    }
    default:
      break;
  }
  const IOResult left = iload->LeaveChunk();
  if (read != IOResultOk) return IOResultError;
  if (left != IOResultOk) return left;
  m_hasBeenTrimmed = trimmed != 0 ? 1 : 0;
  // Ids below 1 (never written by this library) would wrap into the material word: taken as the default.
  m_materialId = material >= 1 ? material : 1;
  return IOResultOk;
}

IOResult KxCurve::SaveState(ISave* isave, BOOL callBase) {
  if (callBase) {
    const IOResult result = KxGeometry::SaveState(isave, callBase);
    if (result != IOResultOk) return result;
  }
  const IOResult result = KxWriteInt32(isave, m_hasBeenTrimmed);
  return result != IOResultOk ? result : KxWriteInt32(isave, m_materialId);
}

IOResult KxCurve::LoadState(ILoad* iload, BOOL callBase) {
  if (callBase) {
    const IOResult result = KxGeometry::LoadState(iload, callBase);
    if (result != IOResultOk) return result;
  }
  int32_t trimmed = 0;
  int32_t material = 1;
  if (KxReadInt32(iload, trimmed) != IOResultOk || KxReadInt32(iload, material) != IOResultOk) {
    return IOResultError;
  }
  m_hasBeenTrimmed = trimmed;
  m_materialId = material;
  return IOResultOk;
}
