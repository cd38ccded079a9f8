// KxTransform: the placement of a free object, a 4x4 matrix of the geometry primitives driven by a
// host Matrix3 controller, so that vertices, points, curves, surfaces, rays and links can be moved,
// keyed and re-parented in the host. Every object with a placement makes its own transform (named
// "Transform", auto-created) and forwards its SetTransform, GetTransform and RebaseParentFrame to it.
//
// Slot 0 holds the Matrix3 controller; a transform made by its owner always starts with one, and every
// SetTransform makes one first when it is missing, seeded with the present placement at time 0 while
// the undo hold is suspended. The placement read at a time is cached over its validity interval.
// GeMat and OvrexMat convert between the host's row-vector Matrix3 and the primitives' column-vector
// matrix: row r (r < 3) of the 4x4 matrix is column r of the host matrix.
//
// World units. Rescaling a model's world units by f scales every world position of the model by f,
// whatever kind of object places it. With S the scaling by f, a placement T and a position p that an
// owner keeps in T's frame: S.(T.p) = (S.T.S^-1).(S.p). So:
//  - the transform scales its translation by f (the stored placement and every key of its controller)
//    and keeps its axes: T becomes S.T.S^-1;
//  - each owner scales what it keeps in its transform's frame by f itself (a free vertex or point its
//    position and point controller, the ray its base point, a NURBS-data surface its control points);
//    an owner whose geometry lives in other objects (a CV curve, whose vertices scale themselves) or
//    that only places another object's geometry (transformed and mirrored copies) scales nothing;
//  - a transform is rescaled once per model rescale, whether the model's pass or its owner reaches it
//    first (KxModel::FirstRescaleOf), so owners may hand the call on to it or not.
// Placements nest: the conjugated transforms of a chain compose to S.(T1.T2...).S^-1.
//
// Chunks: the named object's, then 9001 {Matrix3 of the placement, host layout} and 9000 {the 156 raw
// bytes of the last packet}. Undo snapshot: the named object's state, the Matrix3, the packet.
#pragma once

#include <memory>

#include "core/KxExport.h"
#include "core/KxNamedObject.h"
#include "geom/TqGeMatrix3d.h"
#include "host/Matrix3.h"
#include "host/SetXFormPacket.h"

class Control;
class KxModel;

constexpr unsigned short kKxTransformPacketChunk = 9000;
constexpr unsigned short kKxTransformMatrixChunk = 9001;

class KX_API KxTransform : public KxNamedObject {
  KX_RUNTIME_TYPE(KxTransform, KxNamedObject, Kx::KxTransformType)

 public:
  // Loading form: identity placement, default packet, no controller, no cache; no registration.
  KxTransform();
  // Registers with model under name, flags itself auto-created, makes its Matrix3 controller and gives
  // it packet at time 0.
  KxTransform(KxModel* model, const wchar_t* name, const SetXFormPacket& packet);
  // As above, registering under a default name before name is set; the packet goes through the
  // three-argument SetTransform (the controller exists, so matrix plays no part).
  KxTransform(KxModel* model, const wchar_t* name, const SetXFormPacket& packet, const TqGeMatrix3d& matrix);
  // Named-object copy, placement and packet; the controller pointer is taken over raw; no cache. No
  // registration. While the source model makes a shallow copy the copy has no controller and keeps the
  // source's placement at time 0 as its own.
  KxTransform(const KxTransform& other);
  KxTransform& operator=(const KxTransform& other);
  ~KxTransform() override;

  // The primitives' matrix of a host matrix: row r (r < 3) takes column r of m; last row (0, 0, 0, 1).
  static TqGeMatrix3d GeMat(const Matrix3& m);
  // The host matrix of m: column r takes row r of m (as floats); m's last row is not read; flag word 0.
  static Matrix3 OvrexMat(const TqGeMatrix3d& m);

  // Records undo, makes the controller when missing (seeded with the present placement at time 0,
  // hold suspended), stores packet and gives it to the controller at t, invalidates, and announces a
  // change of IsAnimated() to the dependents. Always Success.
  Kx::Status SetTransform(int t, const SetXFormPacket& packet) override;
  // As above, but a missing controller is made only when t != 0 (hold not suspended); without one,
  // placement and packet simply take matrix and packet. Always Success.
  Kx::Status SetTransform(int t, const SetXFormPacket& packet, const TqGeMatrix3d& matrix);
  // The placement at t (cached over its validity), valid narrowed by that validity.
  TqGeMatrix3d GetTransform(int t, Interval& valid) override;
  // Re-expresses the placement, given under oldParent, for newParent so that the world placement is
  // kept (a controller is made first when missing); then invalidation.
  void RebaseParentFrame(const TqGeMatrix3d& oldParent, const TqGeMatrix3d& newParent) override;
  // The same for a transform that is a motion of geometry given in the parent frame (the transform of
  // a transformed copy) rather than a placement: with C = newParent^-1 * oldParent the motion T becomes
  // C.T.C^-1, so the moved copy of the rebased input lands where C puts the old copy. Every key of
  // the controller (or the stored placement without one) is re-expressed; then invalidation. Once per
  // import, like RebaseParentFrame; nothing for a singular newParent.
  void RebaseMotionFrame(const TqGeMatrix3d& oldParent, const TqGeMatrix3d& newParent);
  // Frees the cache, copies placement and packet from other, replaces the own controller by a clone of
  // other's (none when other has none), and becomes invalid. No undo record.
  void CopyTransformFrom(const KxTransform& other);

  // The controller, or null; the stored placement and packet.
  Control* GetController() const { return m_controller; }
  const TqGeMatrix3d& StoredMatrix() const { return m_matrix; }
  const SetXFormPacket& StoredPacket() const { return m_packet; }

  // --- KxObject protocol. ---

  KxRuntimeTypeable* Copy() const override;
  using KxNamedObject::ValidityInterval;
  // Infinite, narrowed by the controller's validity at t.
  Interval ValidityInterval(int t) override;
  // 1 when the controller has a key after time 0; 0 without a controller.
  BOOL IsAnimated() override;
  // Without a controller nothing; else (with undo record) the placement at t becomes fixed and the
  // controller is dropped. Always Success.
  Kx::Status RemoveAnimation(int t) override;
  // Rebuilds the cached placement when t lies outside the validity interval.
  void EvaluateControllers(int t) override;
  // Scales the world distances of the placement by f: the translation (of the placement and of every
  // key) is scaled, the axes are kept (see World units above). Then invalidation. Once per model
  // rescale: a second call during the same KxModel::RescaleWorldUnits does nothing.
  void RescaleWorldUnits(float f) override;
  // The facade (a KxUITransform), made on first request and cached, whatever kind is asked.
  KxUIObject* UIObject(int kind) override;

  // --- References and the animation tree. ---

  int ReferenceSlotCount() override { return 1; }
  ReferenceTarget* ReferenceSlotTarget(int i) override;
  void AssignReferenceSlot(int i, ReferenceTarget* target) override;
  BOOL IsControllerRef(int i) override { return i == 0 ? TRUE : FALSE; }
  // "Transform" for every index.
  WStr ControllerSubAnimName(int i) override;
  BOOL HideOwnTreeLevel() override { return TRUE; }
  BOOL ShowInAnimGraph() override { return FALSE; }

  HostClassId ClassID() override;
  uint32_t SuperClassID() override;
  WStr ClassName() override;

  // --- Persistence. ---

  IOResult Save(ISave* isave) override;
  // Reads chunks 9001 and 9000 by id (other ids skipped); a short chunk gives IOResultError, a
  // missing one IOResultEnd.
  IOResult Load(ILoad* iload) override;
  IOResult SaveState(ISave* isave, BOOL callBase) override;
  IOResult LoadState(ILoad* iload, BOOL callBase) override;

 private:
  // A new default Matrix3 controller given the assign packet of the present placement at time 0, put
  // into slot 0 (that change is recorded for undo). suspendSeed: the seed itself records nothing.
  // False when no controller could be made.
  bool MakeSeededController(bool suspendSeed);
  // The placement at t from the controller (or the stored matrix), cached with its validity.
  void Rebuild(int t);
  // The controller's placement at time 0 (the stored matrix without a controller).
  TqGeMatrix3d PlacementAtZero() const;
  void AnnounceAnimatedChange(BOOL wasAnimated);

  TqGeMatrix3d m_matrix;
  SetXFormPacket m_packet;
  Control* m_controller = nullptr;
  std::unique_ptr<TqGeMatrix3d> m_cachedMatrix;
};
