// The surface-trim protocol of curves that lie on a surface (the surface-space CV curves and the
// surface fit-point curves): every such curve can trim its input surface, becoming the trim-curve
// generator of a KxTrimmedSurface that the model puts in the surface's place.
//
// KxSurfaceTrimmer is what such a curve answers: its input surface, the trim type, trimming and
// untrimming, and the hand-over of a trim made by another curve (SetTrimmedSurface). A trimmed
// surface whose generator the model replaces by a curve that is a KxSurfaceTrimmer hands itself and
// the old generator's trim type to it, and keeps the new curve as its generator.
//
// KxSurfaceTrim is the state and the bodies a whole curve keeps for it: the trim type and the trimmed
// surface its trim made or took over. The trimmed surface is held by id and persistent id and looked
// up in the curve's model each time, so one removed by any other path (deleted, replaced, undone) is
// simply no longer found and nothing dangles. The scene file holds its reference id, fixed up after
// load; undo snapshots hold the raw id and the persistent id.
#pragma once

#include <cstdint>

#include "core/Kx.h"
#include "core/KxExport.h"
#include "host/HostTypes.h"
#include "host/Interval.h"

class ILoad;
class ISave;
class KxCurve;
class KxIdToIdMap;
class KxObject;
class KxObjectIdSet;
class KxSurface;
class ReferenceTarget;
class ZqCurve;

class KX_API KxSurfaceTrimmer {
 public:
  // Takes over a trim made by another curve: trimmedSurface and type are stored as this curve's trim
  // state, with no undo record and no invalidation. Returns trimmedSurface.
  virtual KxSurface* SetTrimmedSurface(KxSurface* trimmedSurface, Kx::TrimType type) = 0;
  // How the curve trims its surface (TrimNone while it trims nothing).
  virtual Kx::TrimType TrimType() = 0;
  // 1 when the curve may trim its surface.
  virtual int CanTrim() = 0;
  // Trims (a first non-zero type makes the trimmed surface), re-trims (1 <-> 2 changes only the
  // type) or untrims (TrimNone removes the trimmed surface). Success at once for the current type;
  // Failure when the curve cannot trim or the model cannot make the trimmed surface.
  virtual Kx::Status TrimSurface(Kx::TrimType type) = 0;
  // The surface the curve lies on.
  virtual KxSurface* InputSurface() = 0;

  // The trimmer part of object (null for null and for every other object).
  static KxSurfaceTrimmer* Of(KxObject* object);

  // The input-surface change of a trimming curve: untrims, runs change, then trims again with the old
  // type, so the old trimmed surface goes and a new one is made on the new surface.
  template <class Change>
  static void AroundInputChange(KxSurfaceTrimmer& curve, Change&& change) {
    const Kx::TrimType old = curve.TrimType();
    if (old != Kx::TrimNone) curve.TrimSurface(Kx::TrimNone);
    change();
    if (old != Kx::TrimNone) curve.TrimSurface(old);
  }

 protected:
  ~KxSurfaceTrimmer() = default;
};

class KX_API KxSurfaceTrim {
 public:
  Kx::TrimType Type() const { return m_type; }
  // The trimmed surface when curve's model still lists it as a trimmed surface; null otherwise.
  KxSurface* Trimmed(const KxObject& curve) const;
  // SetTrimmedSurface's body: stores both (null forgets the surface). Returns trimmed.
  KxSurface* Set(KxSurface* trimmed, Kx::TrimType type);

  // TrimSurface's body for curve lying on input (the caller has checked CanTrim): the current type
  // answers Success at once; otherwise undo is recorded, TrimNone removes the trimmed surface (and puts
  // its base back), a first trim has the model put a new trimmed surface of input with curve as its
  // generator in input's place, a change between 1 and 2 changes the type only; then the type is
  // stored and curve gets a geometry invalidation. Failure, nothing changed, for a type that is none
  // of the three, or for a first trim without an input the model lists or that the model refuses.
  Kx::Status Trim(KxCurve& curve, KxSurface* input, int type);

  // The generator query (KxObject::SurfaceTrimCurve) of curve lying on input, answering type: the
  // object with surfaceId is a surface of the same whole surface as input: *typeOut := type and the
  // result is curve's kernel curve at t (valid narrowed). Null, *typeOut untouched, for any other
  // object or surface.
  static ZqCurve* TrimCurve(KxCurve& curve, KxSurface* input, Kx::TrimType type, int t,
                            ReferenceTarget* surfaceId, int* typeOut, Interval& valid);

  // What copying the curve copies too: the trimmed surface and its own copy set.
  void AddToCopySet(const KxObject& curve, KxObjectIdSet& set) const;
  // The trimmed surface re-pointed through map (kept when the map has none for it).
  void Remap(KxIdToIdMap& map);

  // The scene file's two fields: int32 type, int32 reference id of the trimmed surface (-1 for none).
  IOResult Save(ISave* isave, const KxObject& curve) const;
  // Reads both; the surface is asked for by reference id and found once the stream has fixed it up.
  // IOResultError for a short read or a type that is none of the three.
  IOResult Load(ILoad* iload);
  // The two fields apart, for layouts that keep them apart: the reference id Save writes, and the
  // state a read type and reference id give (false, nothing changed, for a type none of the three).
  int32_t ReferenceId(ISave* isave, const KxObject& curve) const;
  bool Loaded(ILoad* iload, int32_t type, int32_t refId);
  // Undo snapshot: int32 type, the raw id, uint32 persistent id.
  IOResult SaveState(ISave* isave) const;
  IOResult LoadState(ILoad* iload);

 private:
  Kx::TrimType m_type = Kx::TrimNone;
  // The trimmed surface's id (filled in by the stream after a load) and, once known, its persistent id
  // (0: not known yet, taken at the next lookup).
  ReferenceTarget* m_id = nullptr;
  mutable uint32_t m_persistentId = 0;
};
