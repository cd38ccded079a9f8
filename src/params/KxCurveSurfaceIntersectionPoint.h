// KxCurveSurfaceIntersectionPoint: the point where a curve pierces a surface. A seed parameter on the
// curve picks which crossing is meant (the kernel's CurveSurfaceIntersect finds the one nearest it; the
// seed goes to the kernel as it stands, never clamped); the kernel's answer is kept as a trim point on
// the curve, and the point can cut the curve there: it is a trim-point generator of its curve. It never
// trims the surface. The seed's side is learnt from the first successful intersection; TrimKeepOther
// hands the trimmed curve the other side.
//
// Where the curve misses the surface (or either cannot be built) the point is null and the result
// loses its side, so the trimmed curve is not cut until they meet again; the error point is the curve at
// its seed. When the curve or the surface goes, the point becomes a free point at its last position.
//
// References: 0 the surface, 1 the curve. Chunks: KxPoint's, then 1500 {1505 {the seed}; 1510 {int32
// trim type; int32 reference id of the trimmed curve}} (older files: 1000 {int32 trim type; int32
// reference id}, no seed). The result is not saved: the first evaluation rebuilds it. Undo snapshot:
// KxPoint's state, the seed, the trim (type, trimmed curve).
#pragma once

#include "core/KxExport.h"
#include "kernel/ZqCurveTrimPoint.h"
#include "params/KxPoint.h"
#include "params/KxPointTrim.h"

class KxCurve;
class KxSurface;

constexpr unsigned short kKxCurveSurfaceIntersectionChunk = 1500;
constexpr unsigned short kKxCurveSurfaceIntersectionSeedChunk = 1505;
constexpr unsigned short kKxCurveSurfaceIntersectionTrimChunk = 1510;
constexpr unsigned short kKxCurveSurfaceIntersectionOlderChunk = 1000;

class KX_API KxCurveSurfaceIntersectionPoint : public KxPoint {
  KX_RUNTIME_TYPE(KxCurveSurfaceIntersectionPoint, KxPoint, Kx::KxCurveSurfaceIntersectionPointType)

 public:
  static constexpr int kSurfaceSlot = 0;
  static constexpr int kCurveSlot = 1;

  // Loading form: no inputs, neutral trim points, no trim; no registration.
  KxCurveSurfaceIntersectionPoint();
  // Registers with model where curve (reference 1) pierces surface (reference 0) nearest the seed
  // parameter on the curve (side unset); not trimming.
  KxCurveSurfaceIntersectionPoint(KxModel* model, KxCurve* curve, KxSurface* surface, double seed);
  // KxPoint's copy and every field. No registration.
  KxCurveSurfaceIntersectionPoint(const KxCurveSurfaceIntersectionPoint& other);
  KxCurveSurfaceIntersectionPoint& operator=(const KxCurveSurfaceIntersectionPoint& other);
  ~KxCurveSurfaceIntersectionPoint() override;

  KxCurve* InputCurve() const { return m_curve; }
  KxCurve* GetCurve() const { return m_curve; }
  KxSurface* InputSurface() const { return m_surface; }
  // Records undo and replaces the curve; a trimming point untrims the old curve first and trims the new
  // one the same way. The seed stays. Failure, nothing changed, when curve depends on this point.
  Kx::Status SetInputCurve(KxCurve* curve);
  // Records undo and replaces the surface; full invalidation. Failure, nothing changed, when surface
  // depends on this point.
  Kx::Status SetInputSurface(KxSurface* surface);

  // The seed parameter on the curve, as set (never clamped).
  double GetCurveSeed() const { return m_seed.Parameter(); }
  // Records undo, sets the seed's parameter (its side stays), geometry invalidation. A value that is
  // no usable number is refused.
  void SetCurveSeed(double seed);
  const ZqCurveTrimPoint& Seed() const { return m_seed; }
  // The kernel's last answer on the curve (side 0 after a failed build).
  const ZqCurveTrimPoint& Result() const { return m_result; }

  Kx::TrimType TrimType() const { return m_trim.Type(); }
  // Trims the curve at the crossing (TrimKeep keeps the side that holds the seed) or, with TrimNone,
  // removes the trim. Records undo. Failure for a value that is no trim type.
  Kx::Status TrimCurve(Kx::TrimType type);
  // The trimmed curve this point made, or null.
  KxCurve* TrimmedCurve() { return m_trim.Trimmed(*this); }
  // The result brought up to date at t, for the input of the trimmed curve this point made; the neutral
  // point for any other curve.
  ZqCurveTrimPoint CurveTrimPoint(int t, ReferenceTarget* curve, Interval& valid) override;

  // The curve's point at the crossing nearest the seed; null when curve and surface do not meet.
  TqGePoint3d* ComputePoint(int t, Interval& valid) override;
  // The curve's point at its seed; null when the curve cannot be built.
  TqGePoint3d* ComputeErrorPoint(int t, Interval& valid) override;

  // --- KxObject protocol. ---

  KxRuntimeTypeable* Copy() const override;
  int IsTransformable(const KxObjectIdSet&) override { return 1; }
  int ImplicitTransform(const KxObjectIdSet&) override { return 1; }
  // The curve's id and transform set, then the surface's id and transform set. Success.
  Kx::Status AppendTransformAlsoIdSet(KxObjectIdSet& set) override;
  // The trimmed curve (and what its copy needs), then the default.
  Kx::Status CopyAlsoIdSet(KxObjectIdSet& set) override;
  // A copy's trim takes the copy of the trimmed curve its source made, then the default.
  int RemapReferences(KxIdToIdMap& map, BOOL notify) override;

  int ReferenceSlotCount() override { return 2; }
  ReferenceTarget* ReferenceSlotTarget(int i) override;
  void AssignReferenceSlot(int i, ReferenceTarget* target) override;

  HostClassId ClassID() override;
  WStr ClassName() override;

  // --- Persistence. ---

  IOResult Save(ISave* isave) override;
  // The first of chunks 1500 and 1000 (other ids skipped); a missing or damaged one gives IOResultError.
  IOResult Load(ILoad* iload) override;
  IOResult SaveState(ISave* isave, BOOL callBase) override;
  IOResult LoadState(ILoad* iload, BOOL callBase) override;

 protected:
  // Links the loaded trimmed curve.
  void AfterLoad() override;

 private:
  IOResult LoadBody(ILoad* iload);
  IOResult LoadOlderBody(ILoad* iload);
  // A failed build: the result keeps its parameter and loses its side.
  void LoseResult() { m_result.SetSide(ZqCurveTrimPoint::kUnset); }

  ZqCurveTrimPoint m_seed;
  ZqCurveTrimPoint m_result;
  KxSurface* m_surface = nullptr;
  KxCurve* m_curve = nullptr;
  KxPointTrim m_trim;
};
