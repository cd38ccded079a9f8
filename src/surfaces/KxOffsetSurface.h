// KxOffsetSurface (type 401): the surface at an animatable distance from another surface of the model,
// following every change of its input and of the distance. It holds the input (own reference 0) and an
// auto-created KxReal named "Offset" in world units (own reference 1) and rebuilds through the kernel's
// offset builder: a positive distance lies on the side of the input's kernel normal (du x dv), a
// negative one on the other side; where the offset would fold over itself there is no surface. The
// validity of a build is the input's and the distance's.
//
// The offset surface is never moved itself: it moves with its input. Deleting the input makes it a
// free CV surface of its shape. Chunks (after the surface's): an empty 1000; the undo snapshot is the
// surface's. The references are saved by the host.
#pragma once

#include "core/KxExport.h"
#include "surfaces/KxSurface.h"

class KxReal;

class KX_API KxOffsetSurface : public KxSurface {
  KX_RUNTIME_TYPE(KxOffsetSurface, KxSurface, Kx::KxOffsetSurfaceType)

 public:
  // Loading form (also Kx::Factory's): no input, no distance; no registration.
  KxOffsetSurface();
  // Registers with model under 401; input becomes the input and a new "Offset" of value offset (world
  // units, unbounded) the distance. No undo record of its own beyond the registration's.
  KxOffsetSurface(KxModel* model, KxSurface* input, double offset);
  // The surface part and both pointers as they are (the model's copies re-point them).
  KxOffsetSurface(const KxOffsetSurface& other);
  KxOffsetSurface& operator=(const KxOffsetSurface& other);

  KxRuntimeTypeable* Copy() const override;

  // The input surface (two names for one operation); null when there is none.
  KxSurface* InputSurface() const { return m_input; }
  KxSurface* GetSurface() const { return m_input; }
  using KxSurface::GetSurface;
  // Undo record, input := s (null included), geometry invalidation, Success. Failure, nothing
  // changed, for a surface that is this one or depends on it.
  Kx::Status SetInputSurface(KxSurface* s);
  // The distance at t (0 without a distance object).
  double GetOffset(int t);
  // The distance object's id; null when there is none.
  ReferenceTarget* GetOffsetId();
  // Sets the distance at t through the distance object (which records its own undo and tells this
  // surface); a value equal to the present one at t does nothing. Success.
  Kx::Status SetOffset(int t, double v);
  // The distance and its keys times -1 (an import that mirrors geometry keeps the copy on the mirrored
  // side); twice restores them. Success.
  Kx::Status NegateOffset();

  // The kernel's offset of the input's kernel surface at t by the distance at t (distance 0 included).
  // Null, without kernel work, when the input has no surface at t.
  ZqSurface* ComputeSurface(int t, Interval& valid) override;

  // --- Placement: the surface moves with its input. ---

  int IsTransformable(const KxObjectIdSet& set) override;
  // 1 for every set.
  int ImplicitTransform(const KxObjectIdSet& set) override;
  // Adds the input and what the input moves with. Success.
  Kx::Status AppendTransformAlsoIdSet(KxObjectIdSet& set) override;

  // 0: the offset surface's facade (cached); other codes as the surface's.
  KxUIObject* UIObject(int which) override;

  // --- References, identity and chunks. ---

  int ReferenceSlotCount() override;
  ReferenceTarget* ReferenceSlotTarget(int i) override;
  void AssignReferenceSlot(int i, ReferenceTarget* target) override;
  HostClassId ClassID() override;
  uint32_t SuperClassID() override;
  WStr ClassName() override;
  IOResult Save(ISave* isave) override;
  // The surface's chunks, then one chunk (its content is not read).
  IOResult Load(ILoad* iload) override;
  // The surface's snapshot when callBase is set; nothing of its own.
  IOResult SaveState(ISave* isave, BOOL callBase) override;
  IOResult LoadState(ILoad* iload, BOOL callBase) override;

 private:
  KxSurface* m_input = nullptr;
  KxReal* m_offset = nullptr;
};
