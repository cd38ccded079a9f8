// KxTrimSuccessor: what a trim-point generator (a point or a chamfer or fillet curve) keeps of the
// trimmed curve that its trim made, and the generator's trim operation. The link holds the trimmed
// curve's persistent id, not a pointer, and is looked up through the generator's model each time: a
// trimmed curve removed by any other path (deleted, replaced by a free curve, undone) is simply no
// longer found, so nothing dangles.
#pragma once

#include <cstdint>

#include "core/Kx.h"
#include "core/KxExport.h"
#include "kernel/ZqCurveTrimPoint.h"

class KxCurve;
class KxObject;

class KX_API KxTrimSuccessor {
 public:
  // The trimmed curve when generator's model still lists it, it is still a trimmed curve and
  // generator still cuts it; else null.
  KxCurve* Get(KxObject& generator) const;
  // Remembers trimmed (null: nothing).
  void Set(KxCurve* trimmed);
  void Clear() { m_persistentId = 0; }

  // The persistent id kept, for the generator's undo snapshot.
  uint32_t PersistentId() const { return m_persistentId; }
  void SetPersistentId(uint32_t id) { m_persistentId = id; }

  // The generator's part of a change of its trim type from `from` to `to` (the caller has recorded its
  // undo and stores the type afterwards): to TrimNone removes the trimmed curve and puts its input
  // back (nothing when there is none: the input had declined); a first trim asks input to take
  // generator as its trim-point generator and remembers the trimmed curve made (none when the input
  // declines); a change between the two kept sides changes nothing here. Success.
  Kx::Status Retrim(KxObject& generator, KxCurve* input, Kx::TrimType from, Kx::TrimType to);

  // The side a generator hands its trimmed curve for a kernel result's side: the result's own for
  // TrimKeep, the other one for TrimKeepOther (1 becomes 2, anything else 1), unset for TrimNone.
  static ZqCurveTrimPoint::TrimDirection SideFor(ZqCurveTrimPoint::TrimDirection result, Kx::TrimType type);

 private:
  uint32_t m_persistentId = 0;
};
