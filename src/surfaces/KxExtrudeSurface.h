// KxExtrudeSurface (type 409): a profile curve of the model moved along the direction of its own axis
// by an animatable amount (a KxReal named "Amount" in world units, unbounded; a negative amount
// extrudes backwards). Only the axis's direction counts, not its position. The kernel's extrusion is
// exact: U along the profile (its seam at the start parameter for a closed profile), V across on
// [0, 1] with degree 1. The layout, start parameter, placement and gizmo are the family's
// (KxProfileSweepSurface.h).
//
// Chunks (after the surface's): 2000 {f64 start parameter}. Files from before the axis existed hold
// 1000 (empty): a post-load callback then gives the surface a new axis along +Z through the origin.
#pragma once

#include "core/KxExport.h"
#include "surfaces/KxProfileSweepSurface.h"

constexpr unsigned short kKxExtrudeSurfaceChunk = 2000;
constexpr unsigned short kKxExtrudeSurfaceOlderChunk = 1000;

class KX_API KxExtrudeSurface : public KxProfileSweepSurface {
  KX_RUNTIME_TYPE(KxExtrudeSurface, KxProfileSweepSurface, Kx::KxExtrudeSurfaceType)

 public:
  // Loading form: no profile, amount or axis, start 0; no registration.
  KxExtrudeSurface();
  // Registers with model under 409; profile becomes the profile, a new "Amount" of value amount the
  // amount and a new "Axis" along +Z through the origin (identity placement) the axis; start 0.
  KxExtrudeSurface(KxModel* model, KxCurve* profile, float amount);
  KxExtrudeSurface(const KxExtrudeSurface& other);
  KxExtrudeSurface& operator=(const KxExtrudeSurface& other);
  ~KxExtrudeSurface() override;

  KxRuntimeTypeable* Copy() const override;

  // The amount at t (0 without an amount object).
  double GetAmount(int t);
  ReferenceTarget* GetAmountId();
  // Nothing for a value equal to the amount at t; else undo record, the amount set at t, geometry
  // invalidation. Success; Failure, nothing recorded, for a value that is not finite.
  Kx::Status SetAmount(int t, double v);

  // The kernel's extrusion of the profile's kernel curve at t by amount x the unit axis direction at t;
  // the validity is the profile's, the amount's and the axis's. Null, without kernel work, without a
  // profile curve at t; null where the kernel cannot extrude (a zero amount or axis).
  ZqSurface* ComputeSurface(int t, Interval& valid) override;

  // 0: the extrude surface's facade (cached); other codes as the surface's.
  KxUIObject* UIObject(int which) override;

  HostClassId ClassID() override;
  uint32_t SuperClassID() override;
  WStr ClassName() override;
  IOResult Save(ISave* isave) override;
  // The surface's chunks, then 2000 (a short one fails), or 1000 (the axis is made after the load);
  // other ids are skipped. No chunk at all fails.
  IOResult Load(ILoad* iload) override;

 protected:
  PolyShape& GizmoShape() override;

 private:
  class PostLoad;
  friend class PostLoad;

  // The older file's axis, until its post-load callback ran.
  PostLoad* m_postLoad = nullptr;
};
