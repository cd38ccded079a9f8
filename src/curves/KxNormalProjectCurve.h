// The normal-projected curve family: a curve of the model projected onto a surface along the surface's
// normals (each point goes to its nearest point on the surface, followed along the curve), built by the
// kernel as a curve lying on the surface from a (u, v) seed that picks the piece kept where the
// projection breaks. It follows the curve and the surface and can trim the surface.
//
// KxNormalProjectCurve (type 1310) is the family class: every curve of it lies on its surface and can
// be converted into a surface CV or fit-point curve. KxWholeNormalProjectCurve (311, registered as
// 1310) is the shared whole projection (KxProjectionCurve.h) projecting along the normals; it moves
// with its parents. KxTrimmedNormalProjectCurve (2310, registered as 2301) is one cut by a trim-point
// generator.
#pragma once

#include "core/KxExport.h"
#include "curves/KxProjectionCurve.h"

class KX_API KxNormalProjectCurve : public KxCurve {
  KX_RUNTIME_TYPE(KxNormalProjectCurve, KxCurve, Kx::KxNormalProjectCurveType)

 public:
  KxNormalProjectCurve() = default;
  KxNormalProjectCurve(KxModel* model, Kx::Types code) : KxCurve(model, code) {}
  KxNormalProjectCurve(const KxNormalProjectCurve& other) : KxCurve(other) {}

  // --- The family's operations, in slot order. ---

  // The surface projected onto; null when there is none.
  virtual KxSurface* InputSurface() = 0;
  // Projects onto surface (undo recorded, full invalidation); a curve that trims its surface untrims
  // it first and trims the new one the same way. The seed stays.
  virtual Kx::Status SetInputSurface(KxSurface* surface) = 0;
  // The curve projected; null when there is none.
  virtual KxCurve* InputCurve() = 0;
  // Projects curve (undo recorded, full invalidation). Failure, nothing changed, for a curve that is
  // this one or depends on it.
  virtual Kx::Status SetInputCurve(KxCurve* curve) = 0;
  // The seed, in the surface's parameters.
  virtual TqGePoint2d SeedPoint() = 0;
  // Records undo, stores the seed (unclamped), full invalidation. Failure for a seed no file can hold.
  virtual Kx::Status SetSeedPoint(TqGePoint2d seed) = 0;
  // How the curve trims its surface.
  virtual Kx::TrimType TrimType() = 0;
  virtual int CanTrim() = 0;
  // Trims the surface with the curve, changes the kept side, or with TrimNone removes the trim.
  // Records undo. Failure for a value that is no trim type.
  virtual Kx::Status TrimSurface(Kx::TrimType type) = 0;

  // --- The curve-on-surface answers of every normal-projected curve. ---

  int IsCurveOnSurface() override { return 1; }
  KxSurface* BaseSurface() override { return InputSurface(); }
  int CanConvertToSurfaceCVCurve() override { return 1; }
  int CanConvertToSurfaceFitPointCurve() override { return 1; }
  ReferenceTarget* ConvertToSurfaceCVCurve(int t, int cvCount) override;
  ReferenceTarget* ConvertToSurfaceFitPointCurve(int t, int pointCount) override;
};

class KxTrimmedNormalProjectCurve;

class KX_API KxWholeNormalProjectCurve
    : public KxWholeProjection<KxNormalProjectCurve, KxTrimmedNormalProjectCurve> {
  using Base = KxWholeProjection<KxNormalProjectCurve, KxTrimmedNormalProjectCurve>;
  KX_RUNTIME_TYPE(KxWholeNormalProjectCurve, Base, Kx::KxWholeNormalProjectCurveType)

 public:
  // Loading form: no inputs, seed (0, 0), not trimming; no registration.
  KxWholeNormalProjectCurve();
  // Registers with model under 1310: curve projected onto surface along its normals from seed.
  KxWholeNormalProjectCurve(KxModel* model, KxCurve* curve, KxSurface* surface, TqGePoint2d seed);
  KxWholeNormalProjectCurve(const KxWholeNormalProjectCurve& other);

  KxRuntimeTypeable* Copy() const override;
  // 1: the curve moves with its parents.
  int ImplicitTransform(const KxObjectIdSet&) override { return 1; }

  HostClassId ClassID() override;
  uint32_t SuperClassID() override;
  WStr ClassName() override;

 protected:
  ZqCurve* Project(int t, const ZqSurface* s, const ZqCurve* g, const TqGePoint2d& seed,
                   Interval& own) override;
};

class KX_API KxTrimmedNormalProjectCurve
    : public KxTrimmedProjection<KxNormalProjectCurve, KxTrimmedNormalProjectCurve> {
  using Base = KxTrimmedProjection<KxNormalProjectCurve, KxTrimmedNormalProjectCurve>;
  KX_RUNTIME_TYPE(KxTrimmedNormalProjectCurve, Base, Kx::KxTrimmedNormalProjectCurveType)

 public:
  // Loading form.
  KxTrimmedNormalProjectCurve();
  // Registers with model under 2301; input becomes reference 0.
  KxTrimmedNormalProjectCurve(KxModel* model, KxCurve* input);
  KxTrimmedNormalProjectCurve(const KxTrimmedNormalProjectCurve& other);

  HostClassId ClassID() override;
  uint32_t SuperClassID() override;
  WStr ClassName() override;
};
