// The transform curve family: a copy of another curve (its input, any curve kind) placed by a transform
// of its own, following every change of the input and of the transform.
//
// KxTransformCurve (type 1302) is the family class; KxWholeTransformCurve (303) holds the input
// (reference 0) and an auto-created KxTransform named "Transform" (reference 1) and rebuilds as the
// input's kernel curve converted into a CV curve and mapped by the transform's matrix at t (any affine
// matrix: mirrors, shear and non-uniform scale included); KxTrimmedTransformCurve (2302, registered as
// 2301) is a transform curve cut by a trim-point generator, which hands every family operation on to
// its input.
//
// Neither class keeps data of its own: the whole class saves the curve chunks and an empty chunk 1000,
// its undo snapshot is the curve's. The references are saved by the host.
#pragma once

#include "core/KxExport.h"
#include "curves/KxCurve.h"
#include "curves/KxTrimmedCurve.h"
#include "curves/KxWholeCurve.h"

class KxTransform;
struct SetXFormPacket;

class KX_API KxTransformCurve : public KxCurve {
  KX_RUNTIME_TYPE(KxTransformCurve, KxCurve, Kx::KxTransformCurveType)

 public:
  KxTransformCurve() = default;
  KxTransformCurve(KxModel* model, Kx::Types code) : KxCurve(model, code) {}
  KxTransformCurve(const KxTransformCurve& other) : KxCurve(other) {}

  // --- The family's operations, in slot order. ---

  // The curve that is copied; null when there is none.
  virtual KxCurve* InputCurve() = 0;
  // Makes curve the input (undo recorded, full invalidation). Failure, nothing changed, for a curve
  // that is this one or depends on it.
  virtual Kx::Status SetInputCurve(KxCurve* curve) = 0;
  // The id of the transform that places the copy; null when there is none.
  virtual ReferenceTarget* GetTransformId() = 0;
};

class KxTrimmedTransformCurve;

class KX_API KxWholeTransformCurve : public KxWholeCurve<KxTransformCurve, KxTrimmedTransformCurve> {
  using Base = KxWholeCurve<KxTransformCurve, KxTrimmedTransformCurve>;
  KX_RUNTIME_TYPE(KxWholeTransformCurve, Base, Kx::KxWholeTransformCurveType)

 public:
  static constexpr int kInputSlot = 0;
  static constexpr int kTransformSlot = 1;

  // Loading form: no input, no transform; no registration.
  KxWholeTransformCurve();
  // Registers with model under 303; curve becomes the input and a new transform made from packet
  // places it.
  KxWholeTransformCurve(KxModel* model, KxCurve* curve, const SetXFormPacket& packet);
  // The curve part and both pointers as they are (the model's copies re-point them); no registration.
  KxWholeTransformCurve(const KxWholeTransformCurve& other);
  KxWholeTransformCurve& operator=(const KxWholeTransformCurve& other);

  KxRuntimeTypeable* Copy() const override;

  KxCurve* InputCurve() override { return m_input; }
  Kx::Status SetInputCurve(KxCurve* curve) override;
  ReferenceTarget* GetTransformId() override;

  // The input's kernel curve at t as a CV curve mapped by the transform's matrix at t; the validity is
  // the input's and the transform's. Null without an input curve at t or when the mapping fails.
  ZqCurve* ComputeCurve(int t, Interval& valid) override;

  // --- Placement: the transform's. ---

  int IsTransformable(const KxObjectIdSet& set) override;
  // 1 when the input is in set: the copy then moves with its input and is not transformed again.
  int ImplicitTransform(const KxObjectIdSet& set) override;
  Kx::Status SetTransform(int t, const SetXFormPacket& packet) override;
  TqGeMatrix3d GetTransform(int t, Interval& valid) override;
  // The transform re-expressed as a motion of the (imported, itself rebased) input.
  void RebaseParentFrame(const TqGeMatrix3d& oldParent, const TqGeMatrix3d& newParent) override;

  // --- References, identity and chunks. ---

  int ReferenceSlotCount() override { return 2; }
  ReferenceTarget* ReferenceSlotTarget(int i) override;
  void AssignReferenceSlot(int i, ReferenceTarget* target) override;

  HostClassId ClassID() override;
  uint32_t SuperClassID() override;
  WStr ClassName() override;

  IOResult Save(ISave* isave) override;
  // The curve chunks, then one chunk (its content is not read).
  IOResult Load(ILoad* iload) override;

 private:
  KxCurve* m_input = nullptr;
  KxTransform* m_transform = nullptr;
};

class KX_API KxTrimmedTransformCurve : public KxTrimmedCurve<KxTransformCurve, KxTrimmedTransformCurve> {
  using Base = KxTrimmedCurve<KxTransformCurve, KxTrimmedTransformCurve>;
  KX_RUNTIME_TYPE(KxTrimmedTransformCurve, Base, Kx::KxTrimmedTransformCurveType)

 public:
  // Loading form.
  KxTrimmedTransformCurve();
  // Registers with model under 2301; input becomes reference 0.
  KxTrimmedTransformCurve(KxModel* model, KxCurve* input);
  KxTrimmedTransformCurve(const KxTrimmedTransformCurve& other);

  // --- The family's operations: the input's (the copied curve of the whole curve under the trim). ---

  KxCurve* InputCurve() override;
  Kx::Status SetInputCurve(KxCurve* curve) override;
  ReferenceTarget* GetTransformId() override;

  // The input's placement.
  Kx::Status SetTransform(int t, const SetXFormPacket& packet) override;
  TqGeMatrix3d GetTransform(int t, Interval& valid) override;

  HostClassId ClassID() override;
  uint32_t SuperClassID() override;
  WStr ClassName() override;
};
