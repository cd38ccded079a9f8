// KxPointOffsetPoint: a point placed relative to another point of any kind: the input's position plus
// animatable X, Y and Z offsets (three KxReals in world units it makes for itself, auto-created). Only
// the KxOffsetXYZ mode adds them; any other mode sits exactly on the input. The input is asked through
// its cached GetPoint, so chains of offset points add up their offsets. When the input goes, the point
// becomes a free point at its last position.
//
// References: 0 the input point, 1 to 3 the X, Y, Z offsets. Chunks: KxPoint's, then 1000 {int32 offset
// mode}. Undo snapshot: KxPoint's state, then int32 offset mode.
#pragma once

#include <cstdint>

#include "core/KxExport.h"
#include "params/KxPoint.h"

class KxReal;

constexpr unsigned short kKxPointOffsetChunk = 1000;

// Selects an offset of a point offset point.
enum KxPointOffsetPointOffsetParam : int32_t {
  KxPointOffsetX = 0,
  KxPointOffsetY = 1,
  KxPointOffsetZ = 2,
};

class KX_API KxPointOffsetPoint : public KxPoint {
  KX_RUNTIME_TYPE(KxPointOffsetPoint, KxPoint, Kx::KxPointOffsetPointType)

 public:
  // Loading form: no references, offset mode 0; no registration.
  KxPointOffsetPoint();
  // Registers with model; input becomes reference 0; the three offsets start at 0.
  KxPointOffsetPoint(KxModel* model, KxPoint* input, KxParameterPointType type);
  // KxPoint's copy, the four reference pointers and the mode. No registration.
  KxPointOffsetPoint(const KxPointOffsetPoint& other);
  KxPointOffsetPoint& operator=(const KxPointOffsetPoint& other);
  ~KxPointOffsetPoint() override;

  KxPoint* InputPoint() const { return m_input; }
  // Records undo and makes point the input. Failure, nothing changed, when point is this point or
  // depends on it (the loop would never build).
  Kx::Status SetInputPoint(KxPoint* point);
  // The offset mode.
  KxParameterPointType OffsetType() const { return m_mode; }
  // Records undo, stores the mode, geometry invalidation.
  void SetType(KxParameterPointType type);

  // Sets the selected offset at t when it differs (the real records undo and invalidates this point).
  // A selector outside 0 to 2 does nothing. Success.
  Kx::Status SetOffset(int t, KxPointOffsetPointOffsetParam which, double value);
  // The selected offset at t; 0 for a selector outside 0 to 2.
  double GetOffset(int t, KxPointOffsetPointOffsetParam which);
  // The selected offset's id; null for a selector outside 0 to 2.
  ReferenceTarget* GetOffsetId(KxPointOffsetPointOffsetParam which) const;

  // The input's position at t plus, in KxOffsetXYZ mode, the offsets at t; null when the input has none.
  TqGePoint3d* ComputePoint(int t, Interval& valid) override;

  // --- KxObject protocol. ---

  KxRuntimeTypeable* Copy() const override;
  int IsTransformable(const KxObjectIdSet&) override { return 1; }
  int ImplicitTransform(const KxObjectIdSet&) override { return 1; }
  // The input's id, then the input's own transform set. Success.
  Kx::Status AppendTransformAlsoIdSet(KxObjectIdSet& set) override;

  int ReferenceSlotCount() override { return 4; }
  ReferenceTarget* ReferenceSlotTarget(int i) override;
  void AssignReferenceSlot(int i, ReferenceTarget* target) override;

  HostClassId ClassID() override;
  WStr ClassName() override;

  // --- Persistence. ---

  IOResult Save(ISave* isave) override;
  // The mode chunk is found by id (other ids skipped); a missing or short one gives IOResultError.
  IOResult Load(ILoad* iload) override;
  IOResult SaveState(ISave* isave, BOOL callBase) override;
  IOResult LoadState(ILoad* iload, BOOL callBase) override;

 private:
  KxReal* Offset(KxPointOffsetPointOffsetParam which) const;

  KxPoint* m_input = nullptr;
  KxParameterPointType m_mode = static_cast<KxParameterPointType>(0);
  KxReal* m_offsets[3] = {nullptr, nullptr, nullptr};
};
