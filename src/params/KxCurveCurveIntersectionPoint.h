// KxCurveCurveIntersectionPoint: the point where two curves meet. Each curve has a seed parameter that
// picks which meeting is meant (the kernel's CurveCurveIntersect finds the one nearest the seeds); the
// point keeps the kernel's answer on both curves as trim points and can cut either curve there, each
// with its own trim type: it is a trim-point generator of both curves. A seed's side is learnt from the
// first successful intersection; TrimKeepOther hands the trimmed curve the other side.
//
// Where the curves do not meet (or one cannot be built) the point is null and both results lose their
// side, so the trimmed curves are not cut until the curves meet again; the error point is the first
// curve at its seed. The point's position is taken on curve 1. When either curve goes, the point becomes
// a free point at its last position.
//
// References: 0 curve 1, 1 curve 2. Chunks: KxPoint's, then 1000 {the four trim points (seed 1, seed 2,
// result 1, result 2); 2010 {int32 trim type 1; int32 trim type 2; int32 reference ids of the two
// trimmed curves}} (older files: 2000 without the ids). Undo snapshot: KxPoint's state, the four trim
// points (double parameter, int32 side each), the two trims (type, trimmed curve).
#pragma once

#include <cstdint>

#include "core/KxExport.h"
#include "kernel/ZqCurveTrimPoint.h"
#include "params/KxPoint.h"
#include "params/KxPointTrim.h"

class KxCurve;

constexpr unsigned short kKxIntersectionPointChunk = 1000;
constexpr unsigned short kKxIntersectionTrimChunk = 2010;
constexpr unsigned short kKxIntersectionOlderTrimChunk = 2000;

class KX_API KxCurveCurveIntersectionPoint : public KxPoint {
  KX_RUNTIME_TYPE(KxCurveCurveIntersectionPoint, KxPoint, Kx::KxCurveCurveIntersectionPointType)

 public:
  // Loading form: no curves, neutral trim points, no trims; no registration.
  KxCurveCurveIntersectionPoint();
  // Registers with model on curve1 (reference 0) and curve2 (reference 1) with the two seed
  // parameters (sides unset); trimming neither curve.
  KxCurveCurveIntersectionPoint(KxModel* model, KxCurve* curve1, double seed1, KxCurve* curve2, double seed2);
  // KxPoint's copy and every field. No registration.
  KxCurveCurveIntersectionPoint(const KxCurveCurveIntersectionPoint& other);
  KxCurveCurveIntersectionPoint& operator=(const KxCurveCurveIntersectionPoint& other);
  ~KxCurveCurveIntersectionPoint() override;

  KxCurve* GetCurve1() const { return m_curves[0]; }
  KxCurve* InputCurve1() const { return m_curves[0]; }
  KxCurve* GetCurve2() const { return m_curves[1]; }
  KxCurve* InputCurve2() const { return m_curves[1]; }
  // Records undo and replaces the curve; a trimming point untrims the old curve first and trims the new
  // one the same way. The seeds stay. Failure, nothing changed, when curve depends on this point.
  Kx::Status SetInputCurve1(KxCurve* curve);
  Kx::Status SetInputCurve2(KxCurve* curve);

  // The seed parameters (clamped into the curves' ranges by each build).
  double GetCurve1Seed() const { return m_seeds[0].Parameter(); }
  double GetCurve2Seed() const { return m_seeds[1].Parameter(); }
  // Record undo, set the seed's parameter (its side stays), geometry invalidation.
  void SetCurve1Seed(double seed);
  void SetCurve2Seed(double seed);
  // The kernel's last answers on each curve (side 0 after a failed build).
  const ZqCurveTrimPoint& Result1() const { return m_results[0]; }
  const ZqCurveTrimPoint& Result2() const { return m_results[1]; }
  const ZqCurveTrimPoint& Seed1() const { return m_seeds[0]; }
  const ZqCurveTrimPoint& Seed2() const { return m_seeds[1]; }

  Kx::TrimType Curve1TrimType() const { return m_trims[0].Type(); }
  Kx::TrimType Curve2TrimType() const { return m_trims[1].Type(); }
  // Trim the curve at the meeting (TrimKeep keeps the side that holds the seed) or, with TrimNone,
  // remove the trim. Record undo. Success.
  Kx::Status TrimCurve1(Kx::TrimType type);
  Kx::Status TrimCurve2(Kx::TrimType type);
  int CanTrimCurve1() const { return 1; }
  int CanTrimCurve2() const { return 1; }
  // The trimmed curves this point made, or null.
  KxCurve* TrimmedCurve1() { return m_trims[0].Trimmed(*this); }
  KxCurve* TrimmedCurve2() { return m_trims[1].Trimmed(*this); }
  // The result on the curve asked about (the input of a trimmed curve this point made), brought up to
  // date at t; the neutral point for any other curve.
  ZqCurveTrimPoint CurveTrimPoint(int t, ReferenceTarget* curve, Interval& valid) override;

  // Curve 1's point at the meeting nearest the seeds; null when the curves do not meet there.
  TqGePoint3d* ComputePoint(int t, Interval& valid) override;
  // Curve 1's point at its seed; null when either curve cannot be built.
  TqGePoint3d* ComputeErrorPoint(int t, Interval& valid) override;

  // --- KxObject protocol. ---

  KxRuntimeTypeable* Copy() const override;
  int IsTransformable(const KxObjectIdSet&) override { return 1; }
  int ImplicitTransform(const KxObjectIdSet&) override { return 1; }
  // Both curves' ids, then each curve's own transform set. Success.
  Kx::Status AppendTransformAlsoIdSet(KxObjectIdSet& set) override;
  // The trimmed curves (and what their copies need), then the default.
  Kx::Status CopyAlsoIdSet(KxObjectIdSet& set) override;
  // The trimmed curve becomes the copy the map gives for the source's (none when unmapped), then the
  // point base's remapping.
  int RemapReferences(KxIdToIdMap& map, BOOL notify) override;

  int ReferenceSlotCount() override { return 2; }
  ReferenceTarget* ReferenceSlotTarget(int i) override;
  void AssignReferenceSlot(int i, ReferenceTarget* target) override;

  HostClassId ClassID() override;
  WStr ClassName() override;

  // --- Persistence. ---

  IOResult Save(ISave* isave) override;
  // Chunk 1000 is found by id (other ids skipped); a missing or damaged one gives IOResultError.
  IOResult Load(ILoad* iload) override;
  IOResult SaveState(ISave* isave, BOOL callBase) override;
  IOResult LoadState(ILoad* iload, BOOL callBase) override;

 protected:
  // Links the loaded trimmed curves.
  void AfterLoad() override;

 private:
  Kx::Status TrimCurve(int i, Kx::TrimType type);
  Kx::Status SetInputCurve(int i, KxCurve* curve);
  void SetSeed(int i, double seed);
  IOResult LoadBody(ILoad* iload);

  ZqCurveTrimPoint m_seeds[2];
  ZqCurveTrimPoint m_results[2];
  KxCurve* m_curves[2] = {nullptr, nullptr};
  KxPointTrim m_trims[2];
};
