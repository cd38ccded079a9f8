// The surface offset curve family: the kernel's curve running beside another curve within the surface
// that curve lies on, at an animatable distance measured on the surface (positive to the left of the
// input's direction seen from the surface's normal side), following every change of the input and of
// the distance.
//
// KxSurfaceOffsetCurve (type 1314) is the family class. Its curves lie on the input's surface but do
// not count as curves on a surface (IsCurveOnSurface 0, no base surface, no conversion), so a surface
// offset curve is never the input of another. KxWholeSurfaceOffsetCurve (315) holds the input, a curve
// on a surface (reference 0), and an auto-created KxReal named "Offset" in world units (reference 1),
// and rebuilds through ZqI::CreateOffsetCurveOnSurface; KxTrimmedSurfaceOffsetCurve (2314, registered
// as 2301) is one cut by a trim-point generator, which hands every family operation on to its input.
// Where the kernel cannot build the curve there is none, and the error poly-line shows the input's
// two end points. When the input is replaced by a curve that is not on a surface, the offset curve
// becomes a free curve of its shape.
//
// Saved data: the curve chunks and an empty chunk 1000; the undo snapshot is the curve's. The
// references are saved by the host.
#pragma once

#include "core/KxExport.h"
#include "curves/KxCurve.h"
#include "curves/KxTrimmedCurve.h"
#include "curves/KxWholeCurve.h"

class KxReal;

class KX_API KxSurfaceOffsetCurve : public KxCurve {
  KX_RUNTIME_TYPE(KxSurfaceOffsetCurve, KxCurve, Kx::KxSurfaceOffsetCurveType)

 public:
  KxSurfaceOffsetCurve() = default;
  KxSurfaceOffsetCurve(KxModel* model, Kx::Types code) : KxCurve(model, code) {}
  KxSurfaceOffsetCurve(const KxSurfaceOffsetCurve& other) : KxCurve(other) {}

  // --- The family's operations, in slot order. ---

  // The curve that is offset; null when there is none.
  virtual KxCurve* InputCurve() = 0;
  // Makes curve the input (undo recorded, full invalidation). Failure, nothing changed, for a curve
  // that does not lie on a surface, or that is this one or depends on it.
  virtual Kx::Status SetInputCurve(KxCurve* curve) = 0;
  // Sets the distance at t; a value equal to the present one at t records nothing and invalidates
  // nothing. Success.
  virtual Kx::Status SetOffset(int t, double distance) = 0;
  // The distance at t (0 without an offset object).
  virtual double GetOffset(int t) = 0;
  // The id of the offset object; null when there is none.
  virtual ReferenceTarget* GetOffsetId() = 0;
};

class KxTrimmedSurfaceOffsetCurve;

class KX_API KxWholeSurfaceOffsetCurve
    : public KxWholeCurve<KxSurfaceOffsetCurve, KxTrimmedSurfaceOffsetCurve> {
  using Base = KxWholeCurve<KxSurfaceOffsetCurve, KxTrimmedSurfaceOffsetCurve>;
  KX_RUNTIME_TYPE(KxWholeSurfaceOffsetCurve, Base, Kx::KxWholeSurfaceOffsetCurveType)

 public:
  static constexpr int kInputSlot = 0;
  static constexpr int kOffsetSlot = 1;

  // Loading form: no input, no offset; no registration.
  KxWholeSurfaceOffsetCurve();
  // Registers with model under 315; curve becomes the input when it lies on a surface (another curve
  // leaves the input empty: there is nothing to build on) and a new offset of value distance (in world
  // units) the distance.
  KxWholeSurfaceOffsetCurve(KxModel* model, KxCurve* curve, double distance);
  // The curve part and both pointers as they are (the model's copies re-point them); no registration.
  KxWholeSurfaceOffsetCurve(const KxWholeSurfaceOffsetCurve& other);
  KxWholeSurfaceOffsetCurve& operator=(const KxWholeSurfaceOffsetCurve& other);

  KxRuntimeTypeable* Copy() const override;

  KxCurve* InputCurve() override { return m_input; }
  Kx::Status SetInputCurve(KxCurve* curve) override;
  Kx::Status SetOffset(int t, double distance) override;
  double GetOffset(int t) override;
  ReferenceTarget* GetOffsetId() override;
  // Negates the distance and every key of its controller: the curve goes over to the other side.
  // Success.
  Kx::Status NegateOffset();

  // The kernel's curve beside the input's kernel curve at t at the distance at t; the validity is the
  // input's and the distance's. Null without an input curve at t or when the kernel cannot build it.
  ZqCurve* ComputeCurve(int t, Interval& valid) override;
  // The input's start and end points at t; none (null) when the input cannot be built either.
  TqArray<TqGePoint3d>* ComputeErrorPoints(int t) override;
  // The input replaced by a curve that is not on a surface (or by no curve): this curve becomes a free
  // curve of its shape.
  void ObjectReplaced(int t, ReferenceTarget* old, ReferenceTarget* successor) override;

  // --- Placement: the curve moves with its input. ---

  int IsTransformable(const KxObjectIdSet&) override { return 1; }
  int ImplicitTransform(const KxObjectIdSet&) override { return 1; }
  // Adds the input and what the input moves with.
  Kx::Status AppendTransformAlsoIdSet(KxObjectIdSet& set) override;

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

class KX_API KxTrimmedSurfaceOffsetCurve
    : public KxTrimmedCurve<KxSurfaceOffsetCurve, KxTrimmedSurfaceOffsetCurve> {
  using Base = KxTrimmedCurve<KxSurfaceOffsetCurve, KxTrimmedSurfaceOffsetCurve>;
  KX_RUNTIME_TYPE(KxTrimmedSurfaceOffsetCurve, Base, Kx::KxTrimmedSurfaceOffsetCurveType)

 public:
  // Loading form.
  KxTrimmedSurfaceOffsetCurve();
  // Registers with model under 2301; input becomes reference 0.
  KxTrimmedSurfaceOffsetCurve(KxModel* model, KxCurve* input);
  KxTrimmedSurfaceOffsetCurve(const KxTrimmedSurfaceOffsetCurve& other);

  // --- The family's operations: the input's (those of the whole curve at the root of the chain). ---

  KxCurve* InputCurve() override;
  Kx::Status SetInputCurve(KxCurve* curve) override;
  Kx::Status SetOffset(int t, double distance) override;
  double GetOffset(int t) override;
  ReferenceTarget* GetOffsetId() override;

  HostClassId ClassID() override;
  uint32_t SuperClassID() override;
  WStr ClassName() override;
};
