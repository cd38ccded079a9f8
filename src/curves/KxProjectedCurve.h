// The vector-projected curve family: a curve of the model projected onto a surface along the
// direction of an axis object the curve makes for itself (a KxRay named "Axis" the user can move),
// built by the kernel as a curve lying on the surface from a (u, v) seed that picks the piece kept
// where the projection breaks. It follows the curve, the surface and the axis, can trim the surface,
// and draws a gizmo line along the axis through the middle of the projected curve.
//
// KxProjectedCurve (type 1311) is the family class: every curve of it lies on its surface and can be
// converted into a surface CV or fit-point curve. KxWholeProjectedCurve (312, registered as 1311) is
// the shared whole projection (KxProjectionCurve.h) with the axis in reference 2; moving the curve
// moves its axis. KxTrimmedProjectedCurve (2311, registered as 2301) is one cut by a trim-point
// generator, which hands the axis and the gizmo on to its input.
#pragma once

#include "core/KxExport.h"
#include "curves/KxProjectionCurve.h"
#include "geom/TqGeLinearEnt3d.h"

class KxRay;

class KX_API KxProjectedCurve : public KxCurve {
  KX_RUNTIME_TYPE(KxProjectedCurve, KxCurve, Kx::KxProjectedCurveType)

 public:
  KxProjectedCurve() = default;
  KxProjectedCurve(KxModel* model, Kx::Types code) : KxCurve(model, code) {}
  KxProjectedCurve(const KxProjectedCurve& other) : KxCurve(other) {}

  // --- The family's operations, in slot order (as KxNormalProjectCurve's, with the axis). ---

  virtual KxSurface* InputSurface() = 0;
  virtual Kx::Status SetInputSurface(KxSurface* surface) = 0;
  virtual KxCurve* InputCurve() = 0;
  virtual Kx::Status SetInputCurve(KxCurve* curve) = 0;
  // The axis object; null when there is none.
  virtual ReferenceTarget* GetTransformId() = 0;
  virtual TqGePoint2d SeedPoint() = 0;
  virtual Kx::Status SetSeedPoint(TqGePoint2d seed) = 0;
  virtual Kx::TrimType TrimType() = 0;
  virtual int CanTrim() = 0;
  virtual Kx::Status TrimSurface(Kx::TrimType type) = 0;

  // --- The curve-on-surface answers of every vector-projected curve. ---

  int IsCurveOnSurface() override { return 1; }
  KxSurface* BaseSurface() override { return InputSurface(); }
  int CanConvertToSurfaceCVCurve() override { return 1; }
  int CanConvertToSurfaceFitPointCurve() override { return 1; }
  ReferenceTarget* ConvertToSurfaceCVCurve(int t, int cvCount) override;
  ReferenceTarget* ConvertToSurfaceFitPointCurve(int t, int pointCount) override;
  int HasGizmo() override { return 1; }
};

class KxTrimmedProjectedCurve;

class KX_API KxWholeProjectedCurve : public KxWholeProjection<KxProjectedCurve, KxTrimmedProjectedCurve> {
  using Base = KxWholeProjection<KxProjectedCurve, KxTrimmedProjectedCurve>;
  KX_RUNTIME_TYPE(KxWholeProjectedCurve, Base, Kx::KxWholeProjectedCurveType)

 public:
  static constexpr int kAxisSlot = 2;

  // Loading form: no inputs, no axis, seed (0, 0), not trimming; no registration.
  KxWholeProjectedCurve();
  // Registers with model under 1311: curve projected onto surface along ray's direction (a new axis
  // object, auto-created), seed (0.5, 0.5).
  KxWholeProjectedCurve(KxModel* model, KxCurve* curve, KxSurface* surface, const TqGeRay3d& ray);
  // The same with the given seed.
  KxWholeProjectedCurve(KxModel* model, KxCurve* curve, KxSurface* surface, TqGePoint2d seed,
                        const TqGeRay3d& ray);
  // Every field (the same axis object); no registration.
  KxWholeProjectedCurve(const KxWholeProjectedCurve& other);

  KxRuntimeTypeable* Copy() const override;
  ReferenceTarget* GetTransformId() override;

  // 0: the curve's axis is its own placement.
  int ImplicitTransform(const KxObjectIdSet&) override { return 0; }
  // Records undo, moves the axis at t, full invalidation. Success.
  Kx::Status SetTransform(int t, const SetXFormPacket& packet) override;
  // The axis's placement at t (identity without an axis).
  TqGeMatrix3d GetTransform(int t, Interval& valid) override;
  // Nothing: the axis keeps its place.
  void RebaseParentFrame(const TqGeMatrix3d&, const TqGeMatrix3d&) override {}
  // The gizmo ray's point: the input at the middle of its range (the axis's own point without an input
  // curve).
  TqGePoint3d GetGizmoCenter(int t) override;
  // One line of length 0.8 x size along the axis through the gizmo centre (a shape shared by every
  // call, overwritten by the next).
  PolyShape* GetGizmoPolyShape(int t, double size) override;

  int ReferenceSlotCount() override { return 3; }
  ReferenceTarget* ReferenceSlotTarget(int i) override;
  void AssignReferenceSlot(int i, ReferenceTarget* target) override;

  HostClassId ClassID() override;
  uint32_t SuperClassID() override;
  WStr ClassName() override;

 protected:
  // Along the axis's direction at t (its validity narrows own).
  ZqCurve* Project(int t, const ZqSurface* s, const ZqCurve* g, const TqGePoint2d& seed,
                   Interval& own) override;

 private:
  // The axis ray at t moved to start at the input's middle point.
  TqGeRay3d GizmoRay(int t);

  KxRay* m_axis = nullptr;
};

class KX_API KxTrimmedProjectedCurve : public KxTrimmedProjection<KxProjectedCurve, KxTrimmedProjectedCurve> {
  using Base = KxTrimmedProjection<KxProjectedCurve, KxTrimmedProjectedCurve>;
  KX_RUNTIME_TYPE(KxTrimmedProjectedCurve, Base, Kx::KxTrimmedProjectedCurveType)

 public:
  // Loading form.
  KxTrimmedProjectedCurve();
  // Registers with model under 2301; input becomes reference 0.
  KxTrimmedProjectedCurve(KxModel* model, KxCurve* input);
  KxTrimmedProjectedCurve(const KxTrimmedProjectedCurve& other);

  // --- The input's: the axis, its placement and the gizmo. ---

  ReferenceTarget* GetTransformId() override;
  Kx::Status SetTransform(int t, const SetXFormPacket& packet) override;
  TqGeMatrix3d GetTransform(int t, Interval& valid) override;
  TqGePoint3d GetGizmoCenter(int t) override;
  PolyShape* GetGizmoPolyShape(int t, double size) override;

  HostClassId ClassID() override;
  uint32_t SuperClassID() override;
  WStr ClassName() override;
};
