// The surface edge curve family: the curve along the edge of a surface nearest a (u, v) seed in the
// surface's parameter box, built by the kernel as a curve lying on the surface and following every
// change of the surface.
//
// KxSurfaceEdgeCurve (type 1319) is the family class: every curve of it lies on its surface (the
// surface is its base surface) and can be converted into a surface CV or fit-point curve.
// KxWholeSurfaceEdgeCurve (320) holds the surface (reference 0) and the seed, raw surface parameters
// that each rebuild clamps into the surface's box and keeps; when the surface object is replaced (made
// free, converted) the seed keeps its fractions of the box. KxTrimmedSurfaceEdgeCurve (2319,
// registered as 2301) is an edge curve cut by a trim-point generator. As a trim-curve generator the
// edge curve offers itself to any surface of its own surface's trim chain, but never trims: it answers
// trim type none.
//
// Saved data: the whole class writes the curve chunks and 1000 {f64 u; f64 v} (the seed); its undo
// snapshot adds the two doubles. The surface is a reference, saved by the host.
#pragma once

#include "core/KxExport.h"
#include "curves/KxCurve.h"
#include "curves/KxTrimmedCurve.h"
#include "curves/KxWholeCurve.h"
#include "geom/TqGePoint2d.h"

constexpr unsigned short kKxSurfaceEdgeCurveChunk = 1000;

class KX_API KxSurfaceEdgeCurve : public KxCurve {
  KX_RUNTIME_TYPE(KxSurfaceEdgeCurve, KxCurve, Kx::KxSurfaceEdgeCurveType)

 public:
  KxSurfaceEdgeCurve() = default;
  KxSurfaceEdgeCurve(KxModel* model, Kx::Types code) : KxCurve(model, code) {}
  KxSurfaceEdgeCurve(const KxSurfaceEdgeCurve& other) : KxCurve(other) {}

  // --- The family's operations, in slot order. ---

  // The surface whose edge the curve is; null when there is none.
  virtual KxSurface* InputSurface() = 0;
  // Makes surface the curve's surface (undo recorded, full invalidation); the seed stays as it is.
  // Failure, nothing changed, for a surface that depends on this curve.
  virtual Kx::Status SetInputSurface(KxSurface* surface) = 0;
  // The seed, in the surface's parameters.
  virtual TqGePoint2d SeedPoint() = 0;
  // Records undo, stores the seed, full invalidation. Failure, nothing changed, for a seed that is no
  // usable pair of numbers.
  virtual Kx::Status SetSeedPoint(TqGePoint2d seed) = 0;

  // --- The curve-on-surface answers of every edge curve. ---

  int IsCurveOnSurface() override { return 1; }
  KxSurface* BaseSurface() override { return InputSurface(); }
  int CanConvertToSurfaceCVCurve() override { return 1; }
  int CanConvertToSurfaceFitPointCurve() override { return 1; }
  // A whole surface CV (fit-point) curve of the curve's shape at t with cvCount vertices (pointCount
  // points) on the surface, which replaces this curve; its id, or null when none can be made.
  ReferenceTarget* ConvertToSurfaceCVCurve(int t, int cvCount) override;
  ReferenceTarget* ConvertToSurfaceFitPointCurve(int t, int pointCount) override;
};

class KxTrimmedSurfaceEdgeCurve;

class KX_API KxWholeSurfaceEdgeCurve : public KxWholeCurve<KxSurfaceEdgeCurve, KxTrimmedSurfaceEdgeCurve> {
  using Base = KxWholeCurve<KxSurfaceEdgeCurve, KxTrimmedSurfaceEdgeCurve>;
  KX_RUNTIME_TYPE(KxWholeSurfaceEdgeCurve, Base, Kx::KxWholeSurfaceEdgeCurveType)

 public:
  static constexpr int kSurfaceSlot = 0;

  // Loading form: no surface, seed (0, 0); no registration.
  KxWholeSurfaceEdgeCurve();
  // Registers with model under 320 on surface with the seed (0.5, 0.5), which the first rebuild clamps
  // into the surface's box. direction and value are not used.
  KxWholeSurfaceEdgeCurve(KxModel* model, Kx::SurfDirection direction, KxSurface* surface, double value);
  // As above with the given seed; the curve is then built at time 0 and, when that gives an edge, the
  // seed moves to the middle of the edge's (u, v) range, so later rebuilds find the same edge.
  KxWholeSurfaceEdgeCurve(KxModel* model, Kx::SurfDirection direction, KxSurface* surface, double value,
                          TqGePoint2d seed);
  // The curve part, the surface pointer and the seed; no registration.
  KxWholeSurfaceEdgeCurve(const KxWholeSurfaceEdgeCurve& other);
  KxWholeSurfaceEdgeCurve& operator=(const KxWholeSurfaceEdgeCurve& other);

  KxRuntimeTypeable* Copy() const override;

  KxSurface* InputSurface() override { return m_surface; }
  Kx::Status SetInputSurface(KxSurface* surface) override;
  TqGePoint2d SeedPoint() override { return m_seed; }
  Kx::Status SetSeedPoint(TqGePoint2d seed) override;

  // The kernel's edge nearest the seed (clamped into the box of the surface at t, and kept so) as a
  // curve on the surface; the validity is the surface's. Null without a surface at t or an edge.
  ZqCurve* ComputeCurve(int t, Interval& valid) override;
  // Type none and this curve when surface belongs to the own surface's trim chain; else null.
  ZqCurve* SurfaceTrimCurve(int t, ReferenceTarget* surface, int* type, Interval& valid) override;
  // The surface object replaced by another (made free, converted): the seed keeps its fractions of the
  // untrimmed parameter box. Undo recorded, full invalidation.
  void ObjectReplaced(int t, ReferenceTarget* old, ReferenceTarget* successor) override;
  // Once per walk (the visit mark): when this curve is in set, its dependents are told.
  void CollectConnectedCurves(KxObjectIdSet& set) override;

  // --- Placement: the curve moves with its surface. ---

  int IsTransformable(const KxObjectIdSet&) override { return 1; }
  int ImplicitTransform(const KxObjectIdSet&) override { return 1; }
  // Adds the surface and what the surface moves with.
  Kx::Status AppendTransformAlsoIdSet(KxObjectIdSet& set) override;

  // --- References, identity and chunks. ---

  int ReferenceSlotCount() override { return 1; }
  ReferenceTarget* ReferenceSlotTarget(int i) override;
  void AssignReferenceSlot(int i, ReferenceTarget* target) override;

  HostClassId ClassID() override;
  uint32_t SuperClassID() override;
  WStr ClassName() override;

  IOResult Save(ISave* isave) override;
  // The curve chunks, then one chunk: 1000 gives the seed (a short one or a seed no setter takes fails
  // the load), another id is skipped.
  IOResult Load(ILoad* iload) override;
  IOResult SaveState(ISave* isave, BOOL callBase) override;
  IOResult LoadState(ILoad* iload, BOOL callBase) override;

 private:
  KxSurface* m_surface = nullptr;
  TqGePoint2d m_seed;
};

class KX_API KxTrimmedSurfaceEdgeCurve
    : public KxTrimmedCurve<KxSurfaceEdgeCurve, KxTrimmedSurfaceEdgeCurve> {
  using Base = KxTrimmedCurve<KxSurfaceEdgeCurve, KxTrimmedSurfaceEdgeCurve>;
  KX_RUNTIME_TYPE(KxTrimmedSurfaceEdgeCurve, Base, Kx::KxTrimmedSurfaceEdgeCurveType)

 public:
  // Loading form.
  KxTrimmedSurfaceEdgeCurve();
  // Registers with model under 2301; input becomes reference 0.
  KxTrimmedSurfaceEdgeCurve(KxModel* model, KxCurve* input);
  KxTrimmedSurfaceEdgeCurve(const KxTrimmedSurfaceEdgeCurve& other);

  // --- The family's operations: the input's. ---

  KxSurface* InputSurface() override;
  Kx::Status SetInputSurface(KxSurface* surface) override;
  TqGePoint2d SeedPoint() override;
  Kx::Status SetSeedPoint(TqGePoint2d seed) override;

  // Type none and this trimmed curve when surface belongs to the input's surface's trim chain.
  ZqCurve* SurfaceTrimCurve(int t, ReferenceTarget* surface, int* type, Interval& valid) override;

  HostClassId ClassID() override;
  uint32_t SuperClassID() override;
  WStr ClassName() override;
};
