// The surface-parameter curve family: a flow line of a surface, the iso-parameter curve in the
// surface's U or V direction at an animatable position given in the surface's own parameter units,
// built by the kernel as a curve lying on the surface and following every change of the surface and
// of the position. It can trim its surface.
//
// KxSurfaceParameterCurve (type 1309) is the family class: every curve of it lies on its surface and
// can be converted into a surface CV or fit-point curve. KxWholeSurfaceParameterCurve (310) holds the
// direction (U: the line along U at v = position; V: along V at u = position; any other value builds
// nothing), the surface (reference 0), an auto-created KxReal named "Position" (reference 1, not in
// world units: it is a surface parameter), whose bounds follow the surface's parameter range at every
// rebuild (set before the position is read, so a position outside the range is clamped), and the seed,
// raw surface parameters that pick the piece of a flow line on a trimmed surface and that each rebuild
// clamps into the surface's box. When the surface object is replaced, the seed and the position keep
// their fractions of the box. KxTrimmedSurfaceParameterCurve (2309, registered as 2301) is a flow line
// cut by a trim-point generator.
//
// Saved data: the whole class writes the curve chunks and 2005 {int32 direction; f64 seed u; f64 seed
// v; int32 trim type; int32 reference id of the trimmed surface} (older files: 2000 {int32 direction});
// its undo snapshot adds the same fields. The surface and the position are references.
#pragma once

#include <cstdint>

#include "core/KxExport.h"
#include "curves/KxCurve.h"
#include "curves/KxSurfaceTrim.h"
#include "curves/KxTrimmedCurve.h"
#include "curves/KxWholeCurve.h"
#include "geom/TqGePoint2d.h"

class KxReal;

constexpr unsigned short kKxSurfaceParameterCurveChunk = 2005;
constexpr unsigned short kKxSurfaceParameterCurveOlderChunk = 2000;

class KX_API KxSurfaceParameterCurve : public KxCurve {
  KX_RUNTIME_TYPE(KxSurfaceParameterCurve, KxCurve, Kx::KxSurfaceParameterCurveType)

 public:
  KxSurfaceParameterCurve() = default;
  KxSurfaceParameterCurve(KxModel* model, Kx::Types code) : KxCurve(model, code) {}
  KxSurfaceParameterCurve(const KxSurfaceParameterCurve& other) : KxCurve(other) {}

  // --- The family's operations, in slot order. ---

  // Sets the position at t (surface parameter units); a value equal to the present one at t records
  // nothing. Success (the position real refuses values that are no numbers).
  virtual Kx::Status SetParameter(int t, double v) = 0;
  // The position at t, clamped by the bounds of the last rebuild (0 without a position object).
  virtual double GetParameter(int t) = 0;
  // The id of the position object; null when there is none.
  virtual ReferenceTarget* GetParameterId() = 0;
  // The surface the flow line runs on; null when there is none.
  virtual KxSurface* InputSurface() = 0;
  // Puts the curve on surface (undo recorded, full invalidation); a curve that trims its surface
  // untrims it first and trims the new one the same way. Seed and position stay. Failure, nothing
  // changed, for a surface that depends on this curve.
  virtual Kx::Status SetInputSurface(KxSurface* surface) = 0;
  // The seed, in the surface's parameters.
  virtual TqGePoint2d SeedPoint() = 0;
  // Records undo, stores the seed (unclamped), full invalidation. Failure, nothing changed, for a seed
  // that is no usable pair of numbers.
  virtual Kx::Status SetSeedPoint(TqGePoint2d seed) = 0;
  // How the curve trims its surface.
  virtual Kx::TrimType TrimType() = 0;
  virtual int CanTrim() = 0;
  // Trims the surface with the curve (TrimKeep or TrimKeepOther), changes the kept side, or with
  // TrimNone removes the trim. Records undo. Failure for a value that is no trim type.
  virtual Kx::Status TrimSurface(Kx::TrimType type) = 0;

  // --- The curve-on-surface answers of every flow line. ---

  int IsCurveOnSurface() override { return 1; }
  KxSurface* BaseSurface() override { return InputSurface(); }
  int CanConvertToSurfaceCVCurve() override { return 1; }
  int CanConvertToSurfaceFitPointCurve() override { return 1; }
  // A whole surface CV (fit-point) curve of the curve's shape at t on the surface, which replaces this
  // curve; its id, or null when none can be made.
  ReferenceTarget* ConvertToSurfaceCVCurve(int t, int cvCount) override;
  ReferenceTarget* ConvertToSurfaceFitPointCurve(int t, int pointCount) override;
};

class KxTrimmedSurfaceParameterCurve;

class KX_API KxWholeSurfaceParameterCurve
    : public KxWholeCurve<KxSurfaceParameterCurve, KxTrimmedSurfaceParameterCurve> {
  using Base = KxWholeCurve<KxSurfaceParameterCurve, KxTrimmedSurfaceParameterCurve>;
  KX_RUNTIME_TYPE(KxWholeSurfaceParameterCurve, Base, Kx::KxWholeSurfaceParameterCurveType)

 public:
  static constexpr int kSurfaceSlot = 0;
  static constexpr int kPositionSlot = 1;

  // Loading form: direction 0, no surface, no position, seed (0, 0), not trimming; no registration.
  KxWholeSurfaceParameterCurve();
  // Registers with model under 310: the flow line of surface in direction at position (a new real,
  // auto-created), seed (0.5, 0.5), not trimming.
  KxWholeSurfaceParameterCurve(KxModel* model, Kx::SurfDirection direction, KxSurface* surface,
                               double position);
  // The same with the given seed.
  KxWholeSurfaceParameterCurve(KxModel* model, Kx::SurfDirection direction, KxSurface* surface,
                               double position, TqGePoint2d seed);
  // The curve part and every field (the same position object and trimmed surface); no registration.
  KxWholeSurfaceParameterCurve(const KxWholeSurfaceParameterCurve& other);
  KxWholeSurfaceParameterCurve& operator=(const KxWholeSurfaceParameterCurve& other);

  KxRuntimeTypeable* Copy() const override;

  Kx::SurfDirection Direction() const { return m_direction; }

  Kx::Status SetParameter(int t, double v) override;
  double GetParameter(int t) override;
  ReferenceTarget* GetParameterId() override;
  KxSurface* InputSurface() override { return m_surface; }
  Kx::Status SetInputSurface(KxSurface* surface) override;
  TqGePoint2d SeedPoint() override { return m_seed; }
  Kx::Status SetSeedPoint(TqGePoint2d seed) override;
  Kx::TrimType TrimType() override { return m_trim.Type(); }
  int CanTrim() override { return 1; }
  Kx::Status TrimSurface(Kx::TrimType type) override;
  // The trimmed surface this curve's trim made or took over, or null.
  KxSurface* TrimmedSurface() { return m_trim.Trimmed(*this); }

  // The surface's flow line at the position at t, the position's bounds first set to the surface's
  // range across the line; the validity is the surface's and the position's. Null without a surface at
  // t, for a direction other than U and V, or when the kernel finds no line.
  ZqCurve* ComputeCurve(int t, Interval& valid) override;
  // The trim type and this curve when surface belongs to the own surface's trim chain; else null.
  ZqCurve* SurfaceTrimCurve(int t, ReferenceTarget* surface, int* type, Interval& valid) override;
  // The surface object replaced by another: the seed and the position keep their fractions of the
  // untrimmed parameter box. Undo recorded, full invalidation.
  void ObjectReplaced(int t, ReferenceTarget* old, ReferenceTarget* successor) override;

  // --- Placement: the curve moves with its surface. ---

  int IsTransformable(const KxObjectIdSet&) override { return 1; }
  int ImplicitTransform(const KxObjectIdSet&) override { return 1; }
  // Adds the surface and what the surface moves with.
  Kx::Status AppendTransformAlsoIdSet(KxObjectIdSet& set) override;
  // The trimmed surface (and what its copy needs), then the default.
  Kx::Status CopyAlsoIdSet(KxObjectIdSet& set) override;
  int RemapReferences(KxIdToIdMap& map, BOOL notify) override;

  // --- References, identity and chunks. ---

  int ReferenceSlotCount() override { return 2; }
  ReferenceTarget* ReferenceSlotTarget(int i) override;
  void AssignReferenceSlot(int i, ReferenceTarget* target) override;

  HostClassId ClassID() override;
  uint32_t SuperClassID() override;
  WStr ClassName() override;

  IOResult Save(ISave* isave) override;
  // The curve chunks, then one chunk: 2005 or the older 2000 (a short one, a seed no setter takes or a
  // trim type out of range fail the load), another id is skipped.
  IOResult Load(ILoad* iload) override;
  IOResult SaveState(ISave* isave, BOOL callBase) override;
  IOResult LoadState(ILoad* iload, BOOL callBase) override;

 private:
  Kx::SurfDirection m_direction = static_cast<Kx::SurfDirection>(0);
  KxReal* m_position = nullptr;
  KxSurface* m_surface = nullptr;
  KxSurfaceTrim m_trim;
  TqGePoint2d m_seed;
};

class KX_API KxTrimmedSurfaceParameterCurve
    : public KxTrimmedCurve<KxSurfaceParameterCurve, KxTrimmedSurfaceParameterCurve> {
  using Base = KxTrimmedCurve<KxSurfaceParameterCurve, KxTrimmedSurfaceParameterCurve>;
  KX_RUNTIME_TYPE(KxTrimmedSurfaceParameterCurve, Base, Kx::KxTrimmedSurfaceParameterCurveType)

 public:
  // Loading form.
  KxTrimmedSurfaceParameterCurve();
  // Registers with model under 2301; input becomes reference 0.
  KxTrimmedSurfaceParameterCurve(KxModel* model, KxCurve* input);
  KxTrimmedSurfaceParameterCurve(const KxTrimmedSurfaceParameterCurve& other);

  // --- The family's operations: the input's. ---

  Kx::Status SetParameter(int t, double v) override;
  double GetParameter(int t) override;
  ReferenceTarget* GetParameterId() override;
  KxSurface* InputSurface() override;
  Kx::Status SetInputSurface(KxSurface* surface) override;
  TqGePoint2d SeedPoint() override;
  Kx::Status SetSeedPoint(TqGePoint2d seed) override;
  Kx::TrimType TrimType() override;
  int CanTrim() override;
  Kx::Status TrimSurface(Kx::TrimType type) override;

  // The input's trim type and this trimmed curve when surface belongs to the input's surface's trim
  // chain; else null.
  ZqCurve* SurfaceTrimCurve(int t, ReferenceTarget* surface, int* type, Interval& valid) override;

  HostClassId ClassID() override;
  uint32_t SuperClassID() override;
  WStr ClassName() override;
};
