// KxNonDependentPoint: the free point, the only point kind that can be placed and keyed. It keeps its
// position in the frame of its own KxTransform (slot 1, auto-created), so it can be moved in the host
// like an object; a Point3 controller (slot 0) animates the position, made by the first edit in animate
// mode at a time other than 0 and seeded with the old position at time 0. A controller keeps three
// floats, so positions set through it come back in single precision. Free points are what dependent
// points become when a parent goes, and what fit-point curves and surfaces pass through.
//
// Unit rescaling scales only the point's own position (and its controller): the transform is a model
// object of its own, which the model rescales in its own turn.
//
// Chunks: KxPoint's, then 1100 {double x, y, z} (older files: 1000). Undo snapshot: KxPoint's state,
// then x, y, z.
#pragma once

#include "core/KxExport.h"
#include "params/KxPoint.h"

class Control;
class KxTransform;

constexpr unsigned short kKxFreePointChunk = 1100;
constexpr unsigned short kKxFreePointOlderChunk = 1000;

class KX_API KxNonDependentPoint : public KxPoint {
  KX_RUNTIME_TYPE(KxNonDependentPoint, KxPoint, Kx::KxNonDependentPointType)

 public:
  // Loading form: position 0, no controller, no transform; no registration.
  KxNonDependentPoint();
  // Registers with model, makes its transform ("Transform", identity) and places p at time 0.
  KxNonDependentPoint(KxModel* model, const TqGePoint3d& p);
  // KxPoint's copy, the position and the transform pointer; the controller pointer is taken over raw
  // (the model's copy operations re-point or clone it), none while the source model makes a shallow
  // copy. No registration.
  KxNonDependentPoint(const KxNonDependentPoint& other);
  KxNonDependentPoint& operator=(const KxNonDependentPoint& other);
  ~KxNonDependentPoint() override;

  // --- The point protocol. ---

  // Stores p (world space) in the transform's frame at t. In animate mode at t != 0 a point without a
  // controller gets one first, holding the old position at time 0. Geometry invalidation. Success.
  Kx::Status SetPoint(int t, TqGePoint3d p) override;
  // Makes the controller, seeded with the stored position at time 0; nothing when there is one.
  Kx::Status CreateControllers() override;
  // The controller's value at t (or the stored position), placed by the transform at t. Always builds.
  TqGePoint3d* ComputePoint(int t, Interval& valid) override;

  Control* PointController() const { return m_controller; }
  KxTransform* Transform() const { return m_transform; }
  ReferenceTarget* GetTransformId() const;
  // The stored local position (before the transform).
  TqGePoint3d StoredPoint() const { return TqGePoint3d(m_x, m_y, m_z); }

  // --- KxObject protocol. ---

  KxRuntimeTypeable* Copy() const override;
  // The point itself: it is free already.
  ReferenceTarget* MakeNonDependent(int) override { return ObjectId(); }
  // The controller goes (the position at t kept) and the transform's animation is removed. Success.
  Kx::Status RemoveAnimation(int t) override;
  using KxPoint::ValidityInterval;
  // Infinite, narrowed by the controller at t; the transform does not narrow it.
  Interval ValidityInterval(int t) override;
  // The controller's value at t becomes the stored position.
  void EvaluateControllers(int t) override;
  int IsTransformable(const KxObjectIdSet&) override { return 1; }
  // Passed to the transform; Success.
  Kx::Status SetTransform(int t, const SetXFormPacket& packet) override;
  TqGeMatrix3d GetTransform(int t, Interval& valid) override;
  // With a transform, passed to it. Without one the local position (or the controller's keys) is
  // re-expressed from oldParent to newParent.
  void RebaseParentFrame(const TqGeMatrix3d& oldParent, const TqGeMatrix3d& newParent) override;
  void RescaleWorldUnits(float f) override;
  // Passes the message on to this point's own dependents.
  void RelayPointNotify(void* payload) override;

  // --- References and the animation tree. ---

  int ReferenceSlotCount() override { return 2; }
  ReferenceTarget* ReferenceSlotTarget(int i) override;
  void AssignReferenceSlot(int i, ReferenceTarget* target) override;
  BOOL IsControllerRef(int i) override { return i == 0 ? TRUE : FALSE; }
  // "Point" for slot 0, " " otherwise.
  WStr ControllerSubAnimName(int i) override;
  // With a controller, or with a transform that is animated.
  BOOL ShowAsSubAnim() override;

  HostClassId ClassID() override;
  WStr ClassName() override;

  // --- Persistence. ---

  IOResult Save(ISave* isave) override;
  // The position chunk is found by id (other ids skipped); a missing or short one gives IOResultError.
  IOResult Load(ILoad* iload) override;
  IOResult SaveState(ISave* isave, BOOL callBase) override;
  IOResult LoadState(ILoad* iload, BOOL callBase) override;

 private:
  // A new Point3 controller seeded with the stored position at time 0 (the seed with the hold
  // suspended), put into slot 0 (that change is recorded, so undo takes it away).
  void MakeSeededController();
  void ReadController(int t, Interval& valid);

  double m_x = 0.0;
  double m_y = 0.0;
  double m_z = 0.0;
  Control* m_controller = nullptr;
  KxTransform* m_transform = nullptr;
};
