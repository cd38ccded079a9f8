// KxNonDependentCV: the free control vertex, which can be shared by several CV curves and surfaces
// (fused). It keeps its position in the frame of its own KxTransform (slot 2), so it can be moved in
// the host like an object, and a weight; a Point3 controller (slot 0) and a float controller (slot 1)
// animate them, made together by the first keyed edit and dropped together. Its point controller is
// the vertex's sub-controller of the model's master CV control.
//
// Unit rescaling scales only the vertex's own position (and its point controller): the transform is
// a model object of its own, which the model rescales in its own turn.
//
// Chunks: KxCV's, then 7700 {7800 {double x, y, z, weight}; the owner set}. Undo snapshot: KxCV's
// state, then x, y, z, weight and the owner set.
#pragma once

#include "core/KxExport.h"
#include "core/KxObjectIdSet.h"
#include "params/KxCV.h"

class KxNonDependentCVLite;
class KxTransform;

constexpr unsigned short kKxFreeCVChunk = 7700;
constexpr unsigned short kKxFreeCVValueChunk = 7800;

class KX_API KxNonDependentCV : public KxCV {
  KX_RUNTIME_TYPE(KxNonDependentCV, KxCV, Kx::KxNonDependentCVType)

 public:
  // Loading form: position 0, no controllers, no owners, no transform; no registration.
  KxNonDependentCV();
  // Registers with model (and its master CV control), makes its transform (identity) and sets cv at
  // time 0.
  KxNonDependentCV(KxModel* model, const ZqControlVertex& cv);
  // The KxCV part, position, weight, owners and the transform pointer; the controllers are taken over
  // raw (the model's copy operations re-point or clone them), none while the source model makes a
  // shallow copy. No registration.
  KxNonDependentCV(const KxNonDependentCV& other);
  KxNonDependentCV& operator=(const KxNonDependentCV&) = delete;
  ~KxNonDependentCV() override;

  // --- The vertex protocol. ---

  Control* PointController() const override { return m_pointController; }
  Control* WeightController() const override { return m_weightController; }
  // Stores cv (world space) in the transform's frame at t, the weight at least kKxMinCVWeight. When
  // the host is keying at t and there are no controllers, they are made first, holding the old state
  // at time 0. Geometry invalidation (the owners). Always Success.
  Kx::Status SetCV(int t, ZqControlVertex cv) override;
  // The controllers' values at t (weight at least kKxMinCVWeight), placed by the transform.
  ZqControlVertex* EvaluateCV(int t, Interval& valid) override;
  // EvaluateCV's value into out, nothing allocated: owners reading many vertices per rebuild use it.
  void EvaluateCVInto(int t, Interval& valid, ZqControlVertex& out);
  // Makes the missing controllers, seeded with the stored values at time 0; nothing when they exist.
  // No undo record, no invalidation. Always Success.
  Kx::Status CreateControllers() override;

  // Takes over a light vertex being replaced by this one: its controllers (cloned), its owner, the
  // owner's transform (copied into this vertex's own) and its position and weight.
  void CopyFromLite(KxNonDependentCVLite& lite);

  KxTransform* Transform() const { return m_transform; }
  // The stored local position and weight.
  ZqControlVertex StoredCV() const {
    return ZqControlVertex(m_value.x, m_value.y, m_value.z, m_value.weight);
  }
  const KxObjectIdSet& Owners() const { return m_owners; }

  // --- KxObject protocol. ---

  KxRuntimeTypeable* Copy() const override;
  // Record undo, add (once) / remove, display invalidation; removing recomputes the fused flag.
  void AddOwner(ReferenceTarget* owner) override;
  void RemoveOwner(ReferenceTarget* owner) override;
  int OwnerCount() const override { return m_owners.Count(); }
  ReferenceTarget* OwnerId(int i) const override;
  int IsOwnedBy(ReferenceTarget* owner) const override { return m_owners.Contains(owner); }
  // Sets the auto-created flag and adds creator to the owners; no undo record, no invalidation.
  void SetAutoCreated(KxObject* creator) override;
  using KxCV::SetAutoCreated;
  // KxReferenceable's remap, then the owners through map; an owner missing from map is dropped.
  int RemapReferences(KxIdToIdMap& map, BOOL notify) override;
  // Without controllers Success at once; else the values at t become fixed and the controllers go.
  Kx::Status RemoveAnimation(int t) override;
  int IsTransformable(const KxObjectIdSet&) override { return 1; }
  // The transform's.
  Kx::Status SetTransform(int t, const SetXFormPacket& packet) override;
  TqGeMatrix3d GetTransform(int t, Interval& valid) override;
  // With a transform, passed to it. Without one the local position (or the point controller's keys)
  // is re-expressed from oldParent to newParent.
  void RebaseParentFrame(const TqGeMatrix3d& oldParent, const TqGeMatrix3d& newParent) override;
  using KxCV::ValidityInterval;
  // Infinite, narrowed by both controllers at t; the transform does not narrow it.
  Interval ValidityInterval(int t) override;
  // The controllers' values at t become the stored position and weight.
  void EvaluateControllers(int t) override;
  void RescaleWorldUnits(float f) override;

  int ReferenceSlotCount() override { return 3; }
  ReferenceTarget* ReferenceSlotTarget(int i) override;
  void AssignReferenceSlot(int i, ReferenceTarget* target) override;

  HostClassId ClassID() override;
  WStr ClassName() override;

  // --- Persistence. ---

  IOResult Save(ISave* isave) override;
  // Chunks are found by id; a missing or short value chunk gives IOResultError.
  IOResult Load(ILoad* iload) override;
  IOResult SaveState(ISave* isave, BOOL callBase) override;
  IOResult LoadState(ILoad* iload, BOOL callBase) override;

 protected:
  // The same for another kind code (the surface-space vertex).
  KxNonDependentCV(KxModel* model, const ZqControlVertex& cv, Kx::Types type);

  int DropMissingOwners() override;

 private:
  IOResult LoadValueChunk(ILoad* iload, bool& haveValue);

  LocalValue m_value;
  Control* m_pointController = nullptr;
  Control* m_weightController = nullptr;
  KxObjectIdSet m_owners{0, 19};
  KxTransform* m_transform = nullptr;
};
