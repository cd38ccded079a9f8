// KxTransformSurface (type 405): a copy of another surface of the model moved by a transform of its
// own, following every change of the input and of the transform. It holds the input (own reference 0)
// and an auto-created KxTransform named "Transform" (own reference 1); a build copies the input's
// kernel surface and maps it by the transform's matrix at that time (any affine matrix: non-uniform
// scales and mirrors included), so the copy keeps the input's parameterisation, degrees and trims.
//
// The model's transform operation moves the copy with its input when both are moved, else it sets the
// copy's own transform. Chunks (after the surface's): an empty 1000; the undo snapshot is the surface's.
// The references are saved by the host.
#pragma once

#include "core/KxExport.h"
#include "surfaces/KxSurface.h"

class KxTransform;
struct SetXFormPacket;

class KX_API KxTransformSurface : public KxSurface {
  KX_RUNTIME_TYPE(KxTransformSurface, KxSurface, Kx::KxTransformSurfaceType)

 public:
  // Loading form: no input, no transform; no registration.
  KxTransformSurface();
  // Registers with model under 405; input becomes the input and a new "Transform" made from packet
  // places the copy.
  KxTransformSurface(KxModel* model, KxSurface* input, const SetXFormPacket& packet);
  // The surface part and both pointers as they are (the model's copies re-point them).
  KxTransformSurface(const KxTransformSurface& other);
  KxTransformSurface& operator=(const KxTransformSurface& other);

  KxRuntimeTypeable* Copy() const override;

  // The input surface (two names for one operation); null when there is none.
  KxSurface* InputSurface() const { return m_input; }
  KxSurface* GetSurface() const { return m_input; }
  using KxSurface::GetSurface;
  // Undo record, input := s (null included), geometry invalidation, Success. Failure, nothing
  // changed, for a surface that is this one or depends on it.
  Kx::Status SetInputSurface(KxSurface* s);
  // The transform's id; null when there is none.
  ReferenceTarget* GetTransformId();

  // The input's kernel surface at t copied and mapped by the matrix at t; the validity is the input's
  // and the transform's. Null without an input surface at t or a transform, or where the kernel refuses
  // the matrix (not finite).
  ZqSurface* ComputeSurface(int t, Interval& valid) override;

  // --- Placement. ---

  int IsTransformable(const KxObjectIdSet& set) override;
  // 1 when the input is in set (the copy moves with it), else 0 (its own transform is set).
  int ImplicitTransform(const KxObjectIdSet& set) override;
  // Undo record, the packet to the transform at t, geometry invalidation. Success.
  Kx::Status SetTransform(int t, const SetXFormPacket& packet) override;
  // The transform's matrix at t (identity without one); valid narrowed by its validity.
  TqGeMatrix3d GetTransform(int t, Interval& valid) override;
  // The transform re-expressed as a motion of the (imported, itself rebased) input.
  void RebaseParentFrame(const TqGeMatrix3d& oldParent, const TqGeMatrix3d& newParent) override;

  // 0: the transform surface's facade (cached); other codes as the surface's.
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
  IOResult SaveState(ISave* isave, BOOL callBase) override;
  IOResult LoadState(ILoad* iload, BOOL callBase) override;

 private:
  KxSurface* m_input = nullptr;
  KxTransform* m_transform = nullptr;
};
