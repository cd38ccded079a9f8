// KxPointTrim: what a point that trims a curve keeps for that curve: the trim type and the trimmed
// curve its trim made. The curve parameter point keeps one, the curve-curve intersection point one per
// curve. The trimmed curve is held by persistent id (KxTrimSuccessor), so a trimmed curve removed by
// any other path is simply no longer found; the scene file holds its reference id, turned back into
// the link after load.
#pragma once

#include <cstdint>

#include "core/Kx.h"
#include "core/KxExport.h"
#include "curves/KxTrimSuccessor.h"
#include "host/HostTypes.h"

class ILoad;
class ISave;
class KxCurve;
class KxIdToIdMap;
class KxObject;
class ReferenceTarget;

class KX_API KxPointTrim {
 public:
  Kx::TrimType Type() const { return m_type; }
  // The trimmed curve the trim made, when it still exists and is cut by generator; else null.
  KxCurve* Trimmed(KxObject& generator) const { return m_successor.Get(generator); }

  // Changes the trim type of generator on input (the caller records undo and invalidates): TrimNone
  // removes the trimmed curve (nothing when the input had declined); a first trim makes it; a change
  // between the two kept sides keeps it.
  void SetType(KxObject& generator, KxCurve* input, Kx::TrimType type);

  // Generator's copy constructor: this trim := source's trim of sourceGenerator, remembering the trimmed
  // curve that trim made (the link itself holds a persistent id, which means another curve in another
  // model).
  void CopyFrom(const KxPointTrim& source, const KxObject& sourceGenerator);
  // After a copy: the link := the copy the map gives for the remembered trimmed curve; none when the
  // map has none. A trim that is no copy keeps its link.
  void RemapCopied(KxIdToIdMap& map);

  // The reference id of the trimmed curve for the scene file (-1 for none).
  int32_t ReferenceId(ISave* isave, KxObject& generator) const;
  // Sets the type and asks for the trimmed curve saved under refId; ResolveLoaded takes it once the
  // stream has served the request.
  void Load(ILoad* iload, Kx::TrimType type, int32_t refId);
  void ResolveLoaded();

  // Undo snapshot: int32 type, int32 persistent id of the trimmed curve.
  IOResult SaveState(ISave* isave) const;
  IOResult LoadState(ILoad* iload);

 private:
  Kx::TrimType m_type = Kx::TrimNone;
  KxTrimSuccessor m_successor;
  // Where the stream stores the loaded trimmed curve.
  ReferenceTarget* m_loaded = nullptr;
  // A copy's source trimmed curve, until the copy is remapped.
  ReferenceTarget* m_copySource = nullptr;
};
