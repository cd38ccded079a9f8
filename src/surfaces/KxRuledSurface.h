// KxRuledSurface (type 411): the surface of straight lines between two curves of the model, the from
// curve and the to curve, following every change of both. Each curve can be used reversed and has a
// start parameter (a fraction in [0, 1] of its parameter range) that picks the seam of a closed curve.
// The surface's point at (u, v) lies on the segment from the from curve's point at u to the to curve's
// point at u. Deleting either curve makes it a free CV surface of its shape.
//
// References (after the surface's): the from curve, the to curve. Chunks (after the surface's): 2500
// {int32 reverse 0, reverse 1; f64 start 0, start 1}; older files hold 2000 (the same fields) or 1000
// (starts 0). Undo snapshot: the surface's, then the same four fields raw.
#pragma once

#include <cstdint>

#include "core/KxExport.h"
#include "core/KxObjectIdSet.h"
#include "surfaces/KxSurface.h"

class KxCurve;

constexpr unsigned short kKxRuledSurfaceChunk = 2500;
constexpr unsigned short kKxRuledSurfaceOlderChunk = 2000;
constexpr unsigned short kKxRuledSurfaceOldestChunk = 1000;

class KX_API KxRuledSurface : public KxSurface {
  KX_RUNTIME_TYPE(KxRuledSurface, KxSurface, Kx::KxRuledSurfaceType)

 public:
  // Loading form: no curves, starts 0, not reversed; no registration.
  KxRuledSurface();
  // Registers with model under 411; from and to become the two curves; starts 0, not reversed.
  KxRuledSurface(KxModel* model, KxCurve* from, KxCurve* to);
  // The surface part, both curve pointers as they are (the model's copies re-point them), the starts
  // and the flags.
  KxRuledSurface(const KxRuledSurface& other);
  KxRuledSurface& operator=(const KxRuledSurface& other);

  KxRuntimeTypeable* Copy() const override;

  KxCurve* InputFromCurve() const { return m_curves[0]; }
  KxCurve* InputToCurve() const { return m_curves[1]; }
  // The from curve for i = 0, the to curve for any other i.
  KxCurve* GetCurve(int i) const { return m_curves[i == 0 ? 0 : 1]; }
  // Undo record, the curve := c (null included), geometry invalidation, Success. Failure, nothing
  // changed, for a curve that is this surface or depends on it.
  Kx::Status SetInputFromCurve(KxCurve* c);
  Kx::Status SetInputToCurve(KxCurve* c);
  // Curve i's start := p clamped to [0, 1] (undo record, geometry invalidation), Success. Failure,
  // nothing changed or recorded, for i outside {0, 1} or a value that is not finite.
  Kx::Status SetInputStartParameter(int i, double p);
  // Curve i's start; 0 for i outside {0, 1}.
  double InputStartParameter(int i) const;
  // Curve i used reversed (flag non-zero) or not: a changed flag records undo and invalidates. Success
  // (also unchanged); Failure for i outside {0, 1}.
  Kx::Status SetReverseInputDirection(int i, int flag);
  // Curve i's flag; 0 for i outside {0, 1}.
  int ReverseInputDirection(int i) const;
  // The from curve's id, then the to curve's (each when set).
  KxObjectIdSet InputCurveSet() override;

  // The kernel's ruled surface between the two curves' kernel curves at t, with their flags and
  // starts; the validity is both curves'. Null, without kernel work, when either has no curve at t.
  ZqSurface* ComputeSurface(int t, Interval& valid) override;

  // --- Placement: the surface moves with its curves. ---

  int IsTransformable(const KxObjectIdSet& set) override;
  // 1 for every set.
  int ImplicitTransform(const KxObjectIdSet& set) override;
  // Adds both curves, then what each moves with. Success.
  Kx::Status AppendTransformAlsoIdSet(KxObjectIdSet& set) override;

  // 0: the ruled surface's facade (cached); other codes as the surface's.
  KxUIObject* UIObject(int which) override;

  // --- References, identity, chunks and snapshot. ---

  int ReferenceSlotCount() override;
  ReferenceTarget* ReferenceSlotTarget(int i) override;
  void AssignReferenceSlot(int i, ReferenceTarget* target) override;
  HostClassId ClassID() override;
  uint32_t SuperClassID() override;
  WStr ClassName() override;
  IOResult Save(ISave* isave) override;
  // The surface's chunks, then 2500 or 2000 (a short one fails) or 1000 (starts 0); other ids are
  // skipped. No chunk at all fails.
  IOResult Load(ILoad* iload) override;
  IOResult SaveState(ISave* isave, BOOL callBase) override;
  IOResult LoadState(ILoad* iload, BOOL callBase) override;

 private:
  // The four fields from a chunk or snapshot, kept sound: starts in [0, 1] (0 when not finite), flags
  // 0 or 1.
  void SetFields(const int32_t (&reverse)[2], const double (&start)[2]);

  KxCurve* m_curves[2] = {nullptr, nullptr};
  double m_start[2] = {0.0, 0.0};
  int32_t m_reverse[2] = {0, 0};
};
