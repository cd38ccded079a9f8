// KxCurveParameterPoint: a point on a curve at a normalised position along it, optionally pushed off
// the curve by animatable offsets: along X, Y and Z, along the curve's normal or along its tangent. The
// position is a KxReal in [0, 1] mapped onto the kernel curve's parameter range at every evaluation,
// so the point keeps its relative place when the curve is rebuilt. The point can cut its curve there:
// it is a trim-point generator that hands the trimmed curve the position as a kernel trim point,
// keeping the part before it (TrimKeep) or after it (TrimKeepOther). When the curve goes, the point
// becomes a free point at its last position.
//
// References: 0 the curve, 1 the position, 2 to 6 the X, Y, Z, normal and tangent offsets (KxReals it
// makes for itself, auto-created). Chunks: KxPoint's, then 1020 {int32 offset mode; int32 trim type;
// int32 reference id of the trimmed curve} (older files: 1010, the same, and 1000 without the id; both
// stored the position as a kernel parameter, which the after-load conversion normalises). Undo
// snapshot: KxPoint's state, then int32 offset mode and the trim (type, trimmed curve).
#pragma once

#include <cstdint>

#include "core/KxExport.h"
#include "params/KxPoint.h"
#include "params/KxPointTrim.h"

class KxCurve;
class KxReal;

constexpr unsigned short kKxCurveParameterPointChunk = 1020;
constexpr unsigned short kKxCurveParameterPointRawChunk = 1010;
constexpr unsigned short kKxCurveParameterPointOldestChunk = 1000;

// Selects an offset of a curve parameter point.
enum KxCurveParameterPointOffsetParam : int32_t {
  KxCurveParameterOffsetX = 0,
  KxCurveParameterOffsetY = 1,
  KxCurveParameterOffsetZ = 2,
  KxCurveParameterOffsetNormal = 3,
  KxCurveParameterOffsetTangent = 4,
};

class KX_API KxCurveParameterPoint : public KxPoint {
  KX_RUNTIME_TYPE(KxCurveParameterPoint, KxPoint, Kx::KxCurveParameterPointType)

 public:
  static constexpr int kOffsetCount = 5;

  // Loading form: no references, no trim; no registration.
  KxCurveParameterPoint();
  // Registers with model on curve (reference 0) at position, a normalised position, or with normalize
  // non-zero a kernel parameter turned into one over the curve's range at time 0 (kept as given when
  // the curve cannot be built then or its range is empty). The offsets start at 0; not trimming.
  KxCurveParameterPoint(KxModel* model, KxCurve* curve, double position, KxParameterPointType type,
                        int normalize);
  // KxPoint's copy, the reference pointers, mode and trim. No registration.
  KxCurveParameterPoint(const KxCurveParameterPoint& other);
  KxCurveParameterPoint& operator=(const KxCurveParameterPoint& other);
  ~KxCurveParameterPoint() override;

  KxCurve* InputCurve() const { return m_curve; }
  KxCurve* GetCurve() const { return m_curve; }
  // Records undo and puts the point on curve; a trimming point untrims its old curve first and trims
  // the new one the same way. The position stays. Failure, nothing changed, when curve depends on this
  // point (the loop would never build).
  Kx::Status SetInputCurve(KxCurve* curve);

  // The position as a parameter of the kernel curve at t; 0 without a kernel curve.
  double GetParameter(int t);
  // Sets the position from a kernel parameter u over the range at t. Failure, nothing changed, without a
  // kernel curve, with an empty range or a u that is not finite.
  Kx::Status SetParameter(int t, double u);
  // The normalised position at t (clamped to [0, 1]).
  double GetNormalizedParameter(int t);
  // Sets the normalised position at t when it differs (the real records undo). Success.
  Kx::Status SetNormalizedParameter(int t, double s);
  ReferenceTarget* GetParameterId() const;

  // Sets the selected offset at t when it differs. A selector outside 0 to 4 does nothing. Success.
  Kx::Status SetOffset(int t, KxCurveParameterPointOffsetParam which, double value);
  // The selected offset at t; 0 for a selector outside 0 to 4.
  double GetOffset(int t, KxCurveParameterPointOffsetParam which);
  // The selected offset's id; null for a selector outside 0 to 4.
  ReferenceTarget* GetOffsetId(KxCurveParameterPointOffsetParam which) const;
  KxParameterPointType OffsetType() const { return m_mode; }
  // Records undo, stores the mode, geometry invalidation.
  void SetType(KxParameterPointType type);

  Kx::TrimType TrimType() const { return m_trim.Type(); }
  // Trims the curve here (TrimKeep keeps the part before the point, TrimKeepOther the part after it)
  // or, with TrimNone, removes the trim. Records undo. Success.
  Kx::Status TrimCurve(Kx::TrimType type);
  // The trimmed curve this point made, or null.
  KxCurve* TrimmedCurve();
  // The trim point for the trimmed curve this point made (asked with the id of its input): the
  // position as a kernel parameter at t and the side of the trim type. For any other curve the neutral
  // point; valid is then narrowed to t.
  ZqCurveTrimPoint CurveTrimPoint(int t, ReferenceTarget* curve, Interval& valid) override;

  // The curve's point at the position, pushed by the offsets of the mode; null without a kernel curve.
  TqGePoint3d* ComputePoint(int t, Interval& valid) override;

  // --- KxObject protocol. ---

  KxRuntimeTypeable* Copy() const override;
  int IsTransformable(const KxObjectIdSet&) override { return 1; }
  int ImplicitTransform(const KxObjectIdSet&) override { return 1; }
  // The curve's id, then the curve's own transform set. Success.
  Kx::Status AppendTransformAlsoIdSet(KxObjectIdSet& set) override;
  // The trimmed curve (and what its copy needs), then the default.
  Kx::Status CopyAlsoIdSet(KxObjectIdSet& set) override;
  // The trimmed curve becomes the copy the map gives for the source's (none when unmapped), then the
  // point base's remapping.
  int RemapReferences(KxIdToIdMap& map, BOOL notify) override;

  int ReferenceSlotCount() override { return 7; }
  ReferenceTarget* ReferenceSlotTarget(int i) override;
  void AssignReferenceSlot(int i, ReferenceTarget* target) override;

  HostClassId ClassID() override;
  WStr ClassName() override;

  // --- Persistence. ---

  IOResult Save(ISave* isave) override;
  // The first of chunks 1020, 1010 and 1000 (other ids skipped); a missing or short one gives
  // IOResultError.
  IOResult Load(ILoad* iload) override;
  IOResult SaveState(ISave* isave, BOOL callBase) override;
  IOResult LoadState(ILoad* iload, BOOL callBase) override;

 protected:
  // Links the loaded trimmed curve; older files: the raw position is normalised over the curve's range
  // at time 0 (kept when the curve cannot be built then).
  void AfterLoad() override;

 private:
  KxReal* Offset(KxCurveParameterPointOffsetParam which) const;
  // The position at t, narrowing valid.
  double Position(int t, Interval& valid);

  KxCurve* m_curve = nullptr;
  KxReal* m_position = nullptr;
  KxReal* m_offsets[kOffsetCount] = {nullptr, nullptr, nullptr, nullptr, nullptr};
  KxParameterPointType m_mode = static_cast<KxParameterPointType>(0);
  KxPointTrim m_trim;
  // The file stored the position as a kernel parameter.
  bool m_rawPosition = false;
};
