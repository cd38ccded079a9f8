// KxSurfaceParameterPoint: a point on a surface at a normalised (U, V) position, optionally pushed off
// the surface by animatable offsets: along X, Y and Z, along the surface normal, or along the two
// parameter directions. U and V are KxReals in [0, 1] mapped onto the parameter box of the untrimmed
// surface (a trimmed surface's whole surface) at every evaluation, so trimming the surface or changing
// its range keeps the point's relative place, and so does moving the point to another surface.
//
// Surface fit-point curves are built through such points: they list them by id and own them without
// referencing them, so the point tells its owners of every change itself. When its surface goes, a
// point a curve made for itself (auto-created) goes with it; a point the client made becomes a free
// point at its last position.
//
// References: 0 the surface, 1 U, 2 V, 3 to 8 the X, Y, Z, normal, U tangent and V tangent offsets
// (KxReals it makes for itself, auto-created). Chunks: KxPoint's, then 1050 {int32 offset mode} (older
// files: 1000, the same, whose U and V were surface parameters, normalised after the load). Undo
// snapshot: KxPoint's state, then int32 offset mode.
#pragma once

#include <cstdint>

#include "core/KxExport.h"
#include "params/KxPoint.h"

class KxSurface;
class ZqSurface;

constexpr unsigned short kKxSurfaceParameterPointChunk = 1050;
constexpr unsigned short kKxSurfaceParameterPointRawChunk = 1000;

// Selects an offset of a surface parameter point.
enum KxSurfaceParameterPointOffsetParam : int32_t {
  KxSurfaceParameterOffsetX = 0,
  KxSurfaceParameterOffsetY = 1,
  KxSurfaceParameterOffsetZ = 2,
  KxSurfaceParameterOffsetNormal = 3,
  KxSurfaceParameterOffsetUTangent = 4,
  KxSurfaceParameterOffsetVTangent = 5,
};

class KX_API KxSurfaceParameterPoint : public KxPoint {
  KX_RUNTIME_TYPE(KxSurfaceParameterPoint, KxPoint, Kx::KxSurfaceParameterPointType)

 public:
  static constexpr int kOffsetCount = 6;
  static constexpr int kSurfaceSlot = 0;

  // Loading form: no references; no registration.
  KxSurfaceParameterPoint();
  // Registers with model on surface (reference 0) at (u, v): normalised values, or with normalize
  // non-zero parameters of the surface turned into normalised ones over its untrimmed box at t (kept
  // as given in a direction whose range is empty, as when the surface cannot be built). The offsets
  // start at 0.
  KxSurfaceParameterPoint(KxModel* model, KxSurface* surface, double u, double v, KxParameterPointType type,
                          int normalize, int t);
  // KxPoint's copy, the reference pointers and the mode. No registration.
  KxSurfaceParameterPoint(const KxSurfaceParameterPoint& other);
  KxSurfaceParameterPoint& operator=(const KxSurfaceParameterPoint& other);

  KxSurface* InputSurface() const { return m_surface; }
  // Records undo and puts the point on surface; U and V keep their normalised values. Failure,
  // nothing changed, when surface depends on this point.
  Kx::Status SetInputSurface(KxSurface* surface);

  // which 0 is U, 1 is V. The normalised value at t; 0 for another which.
  double GetNormalizedParameter(int t, int which);
  // Sets the normalised value at t when it differs (the real records undo). Success, also for another
  // which (nothing changes); Failure for a value the real refuses (not finite).
  Kx::Status SetNormalizedParameter(int t, int which, double s);
  // The value as a parameter of the untrimmed surface at t; 0 for another which.
  double GetParameter(int t, int which);
  // Sets the value from a parameter p of the untrimmed surface, normalised over its box at the same t.
  // Failure, nothing changed, when that range is empty (the surface cannot be built) or p is not
  // finite; Success for another which (nothing changes).
  Kx::Status SetParameter(int t, int which, double p);
  // The U or V real; null for another which.
  ReferenceTarget* GetParameterId(int which) const;

  // Sets the selected offset at t when it differs. A selector outside 0 to 5 does nothing. Success.
  Kx::Status SetOffset(int t, KxSurfaceParameterPointOffsetParam which, double value);
  // The selected offset at t; 0 for a selector outside 0 to 5.
  double GetOffset(int t, KxSurfaceParameterPointOffsetParam which);
  ReferenceTarget* GetOffsetId(KxSurfaceParameterPointOffsetParam which) const;
  KxParameterPointType OffsetType() const { return m_mode; }
  // Records undo, stores the mode, geometry invalidation.
  void SetType(KxParameterPointType type);

  // The surface's point at (U, V) over the untrimmed box, pushed by the offsets of the mode; null
  // without a kernel surface.
  TqGePoint3d* ComputePoint(int t, Interval& valid) override;

  // --- KxObject protocol. ---

  // The point's own invalidation, then every owner's: they hold no reference to the point.
  void Invalidate(int stopIfInvalid) override;
  // The surface goes: an auto-created point is marked to go too, any other becomes a free point.
  void DependentBeingDeleted(int t, ReferenceTarget* parent) override;
  // The point goes or is replaced: its owners hold it by id, not by reference, so it tells them itself
  // (DependentBeingDeleted, ObjectReplaced) and they drop or re-point its places.
  void PrepareForDelete(int t) override;
  void ReleaseOwnership(int t, ReferenceTarget* replacement) override;
  // The eight reals (not the surface). Success.
  Kx::Status ConvertAlsoIdSet(KxObjectIdSet& set) override;
  KxRuntimeTypeable* Copy() const override;
  int IsTransformable(const KxObjectIdSet&) override { return 1; }
  int ImplicitTransform(const KxObjectIdSet&) override { return 1; }
  // The surface's id, then the surface's own transform set. Success.
  Kx::Status AppendTransformAlsoIdSet(KxObjectIdSet& set) override;
  // Shown when any of the eight reals is animated.
  BOOL ShowAsSubAnim() override;
  // The surface is not offered as a child ("Unknown").
  Animatable* SubAnimAt(int i) override;
  WStr SubAnimName(int i) override;

  int ReferenceSlotCount() override { return 3 + kOffsetCount; }
  ReferenceTarget* ReferenceSlotTarget(int i) override;
  void AssignReferenceSlot(int i, ReferenceTarget* target) override;

  HostClassId ClassID() override;
  WStr ClassName() override;

  // --- Persistence. ---

  IOResult Save(ISave* isave) override;
  // The first chunk 1050 or 1000 (other ids skipped); a missing or short one gives IOResultError.
  IOResult Load(ILoad* iload) override;
  IOResult SaveState(ISave* isave, BOOL callBase) override;
  IOResult LoadState(ILoad* iload, BOOL callBase) override;

 protected:
  // Older files: U and V are normalised from the surface's untrimmed box at time 0 (kept when the
  // surface cannot be built then).
  void AfterLoad() override;

 private:
  KxReal* Parameter(int which) const;
  KxReal* Offset(KxSurfaceParameterPointOffsetParam which) const;
  // The surface's untrimmed box at t; false when the surface is missing.
  bool Box(int t, double& uLo, double& uHi, double& vLo, double& vHi) const;

  KxSurface* m_surface = nullptr;
  KxReal* m_u = nullptr;
  KxReal* m_v = nullptr;
  KxReal* m_offsets[kOffsetCount] = {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
  KxParameterPointType m_mode = static_cast<KxParameterPointType>(0);
  // The file stored U and V as surface parameters.
  bool m_rawParameters = false;
};
