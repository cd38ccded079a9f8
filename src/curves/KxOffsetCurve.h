// The offset curve family: the kernel's offset of another curve (its input, any planar curve kind) in
// its plane by an animatable distance, following every change of the input and of the distance.
//
// KxOffsetCurve (type 1306) is the family class; KxWholeOffsetCurve (307) holds the input (reference
// 0) and an auto-created KxReal named "Offset" in world units (reference 1) and rebuilds through
// ZqI::CreateOffsetCurve; KxTrimmedOffsetCurve (2306, registered as 2301) is an offset curve cut by a
// trim-point generator, which hands every family operation on to its input. Where the kernel cannot
// offset the input (a curve that is not planar, a corner, an offset that folds over itself) there is no
// curve, and the error poly-line shows the input's two end points.
//
// The offset curve is never transformed itself: it moves with its input. Neither class keeps data of
// its own: the whole class saves the curve chunks and an empty chunk 1000, its undo snapshot is the
// curve's. The references are saved by the host.
#pragma once

#include "core/KxExport.h"
#include "curves/KxCurve.h"
#include "curves/KxTrimmedCurve.h"
#include "curves/KxWholeCurve.h"

class KxReal;

class KX_API KxOffsetCurve : public KxCurve {
  KX_RUNTIME_TYPE(KxOffsetCurve, KxCurve, Kx::KxOffsetCurveType)

 public:
  KxOffsetCurve() = default;
  KxOffsetCurve(KxModel* model, Kx::Types code) : KxCurve(model, code) {}
  KxOffsetCurve(const KxOffsetCurve& other) : KxCurve(other) {}

  // --- The family's operations, in slot order. ---

  // The curve that is offset; null when there is none.
  virtual KxCurve* InputCurve() = 0;
  // Makes curve the input (undo recorded, full invalidation). Failure, nothing changed, for a curve
  // that is this one or depends on it.
  virtual Kx::Status SetInputCurve(KxCurve* curve) = 0;
  // Sets the distance at t; a value equal to the present one at t records nothing and invalidates
  // nothing. Success.
  virtual Kx::Status SetOffset(int t, double d) = 0;
  // The distance at t (0 without an offset object).
  virtual double GetOffset(int t) = 0;
  // The id of the offset object; null when there is none.
  virtual ReferenceTarget* GetOffsetId() = 0;
};

class KxTrimmedOffsetCurve;

class KX_API KxWholeOffsetCurve : public KxWholeCurve<KxOffsetCurve, KxTrimmedOffsetCurve> {
  using Base = KxWholeCurve<KxOffsetCurve, KxTrimmedOffsetCurve>;
  KX_RUNTIME_TYPE(KxWholeOffsetCurve, Base, Kx::KxWholeOffsetCurveType)

 public:
  static constexpr int kInputSlot = 0;
  static constexpr int kOffsetSlot = 1;

  // Loading form: no input, no offset; no registration.
  KxWholeOffsetCurve();
  // Registers with model under 307; curve becomes the input and a new offset of value offset (in world
  // units) the distance.
  KxWholeOffsetCurve(KxModel* model, KxCurve* curve, double offset);
  // The curve part and both pointers as they are (the model's copies re-point them); no registration.
  KxWholeOffsetCurve(const KxWholeOffsetCurve& other);
  KxWholeOffsetCurve& operator=(const KxWholeOffsetCurve& other);

  KxRuntimeTypeable* Copy() const override;

  KxCurve* InputCurve() override { return m_input; }
  Kx::Status SetInputCurve(KxCurve* curve) override;
  Kx::Status SetOffset(int t, double d) override;
  double GetOffset(int t) override;
  ReferenceTarget* GetOffsetId() override;

  // The kernel's offset of the input's kernel curve at t by the distance at t; the validity is the
  // input's and the distance's. Null without an input curve at t or when the kernel cannot offset it.
  ZqCurve* ComputeCurve(int t, Interval& valid) override;
  // The input's start and end points at t; none (null) when the input cannot be built either.
  TqArray<TqGePoint3d>* ComputeErrorPoints(int t) override;

  // --- Placement: the curve moves with its input. ---

  int IsTransformable(const KxObjectIdSet& set) override;
  // 1 for every set.
  int ImplicitTransform(const KxObjectIdSet& set) override;
  // Adds the input and what the input moves with.
  Kx::Status AppendTransformAlsoIdSet(KxObjectIdSet& set) override;
  // Once per walk (the visit mark): when this curve is in set, its dependents are told.
  void CollectConnectedCurves(KxObjectIdSet& set) override;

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
  KxReal* m_offset = nullptr;
};

class KX_API KxTrimmedOffsetCurve : public KxTrimmedCurve<KxOffsetCurve, KxTrimmedOffsetCurve> {
  using Base = KxTrimmedCurve<KxOffsetCurve, KxTrimmedOffsetCurve>;
  KX_RUNTIME_TYPE(KxTrimmedOffsetCurve, Base, Kx::KxTrimmedOffsetCurveType)

 public:
  // Loading form.
  KxTrimmedOffsetCurve();
  // Registers with model under 2301; input becomes reference 0.
  KxTrimmedOffsetCurve(KxModel* model, KxCurve* input);
  KxTrimmedOffsetCurve(const KxTrimmedOffsetCurve& other);

  // --- The family's operations: the input's (the offset curve of the whole curve under the trim). ---

  KxCurve* InputCurve() override;
  Kx::Status SetInputCurve(KxCurve* curve) override;
  Kx::Status SetOffset(int t, double d) override;
  double GetOffset(int t) override;
  ReferenceTarget* GetOffsetId() override;

  HostClassId ClassID() override;
  uint32_t SuperClassID() override;
  WStr ClassName() override;
};
