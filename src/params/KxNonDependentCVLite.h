// KxNonDependentCVLite: the light control vertex a CV curve or surface makes for each of its control
// points. It has exactly one owner, held as a plain id (no reference), and no transform of its own:
// its position lies in the owner's frame, so it follows the owner's placement. Position and weight may
// be animated by a Point3 controller (slot 0) and a float controller (slot 1), as the free vertex's.
// When vertices are fused, a light vertex is replaced by a free one (KxNonDependentCV::CopyFromLite).
//
// Chunks: KxCV's, then 2000 {int32 reference id of the owner; double x, y, z, weight}. Undo snapshot:
// KxCV's state, then the owner id (full width), x, y, z, weight.
#pragma once

#include "core/KxExport.h"
#include "params/KxCV.h"

constexpr unsigned short kKxLiteCVChunk = 2000;

class KX_API KxNonDependentCVLite : public KxCV {
  KX_RUNTIME_TYPE(KxNonDependentCVLite, KxCV, Kx::KxNonDependentCVLiteType)

 public:
  // Loading form: position 0, no owner, no controllers; no registration.
  KxNonDependentCVLite();
  // Registers with model (and its master CV control); cv is stored as given (no owner frame).
  KxNonDependentCVLite(KxModel* model, const ZqControlVertex& cv);
  // The same with owner stored first, so cv is taken as a world position and kept in the owner's
  // frame. The owner is not told: it keeps the vertex's id in its grid itself.
  KxNonDependentCVLite(KxModel* model, KxObject* owner, const ZqControlVertex& cv);
  // The KxCV part, owner, position and weight; the controllers are taken over raw, none while the
  // source model makes a shallow copy. No registration.
  KxNonDependentCVLite(const KxNonDependentCVLite& other);
  KxNonDependentCVLite& operator=(const KxNonDependentCVLite&) = delete;
  ~KxNonDependentCVLite() override;

  // --- The vertex protocol (as the free vertex's, in the owner's frame). ---

  Control* PointController() const override { return m_pointController; }
  Control* WeightController() const override { return m_weightController; }
  Kx::Status SetCV(int t, ZqControlVertex cv) override;
  ZqControlVertex* EvaluateCV(int t, Interval& valid) override;
  Kx::Status CreateControllers() override;

  // The stored position (owner's frame) and weight.
  ZqControlVertex StoredCV() const {
    return ZqControlVertex(m_value.x, m_value.y, m_value.z, m_value.weight);
  }

  // --- KxObject protocol. ---

  KxRuntimeTypeable* Copy() const override;
  // The first owner stays: an owner is taken only when there is none (no undo record, no
  // invalidation).
  void AddOwner(ReferenceTarget* owner) override;
  // Only the vertex's own owner is let go (with undo record and display invalidation); any other id
  // changes nothing.
  void RemoveOwner(ReferenceTarget* owner) override;
  int OwnerCount() const override { return m_owner != nullptr ? 1 : 0; }
  // The one owner, whatever the index (null without owner).
  ReferenceTarget* OwnerId(int) const override { return m_owner; }
  int IsOwnedBy(ReferenceTarget* owner) const override {
    return owner != nullptr && owner == m_owner ? 1 : 0;
  }
  // KxReferenceable's remap, then the owner through map (an owner missing from map stays).
  int RemapReferences(KxIdToIdMap& map, BOOL notify) override;
  Kx::Status RemoveAnimation(int t) override;
  int IsTransformable(const KxObjectIdSet&) override { return 1; }
  // The position lies in the owner's frame: only invalidation.
  void RebaseParentFrame(const TqGeMatrix3d& oldParent, const TqGeMatrix3d& newParent) override;
  using KxCV::ValidityInterval;
  Interval ValidityInterval(int t) override;
  void EvaluateControllers(int t) override;
  // Position and point controller scaled by f; the weight is left.
  void RescaleWorldUnits(float f) override;

  int ReferenceSlotCount() override { return 2; }
  ReferenceTarget* ReferenceSlotTarget(int i) override;
  void AssignReferenceSlot(int i, ReferenceTarget* target) override;

  HostClassId ClassID() override;
  WStr ClassName() override;

  // --- Persistence. ---

  IOResult Save(ISave* isave) override;
  // Chunk 2000 is found by id; a missing or short one gives IOResultError.
  IOResult Load(ILoad* iload) override;
  IOResult SaveState(ISave* isave, BOOL callBase) override;
  IOResult LoadState(ILoad* iload, BOOL callBase) override;

  // Public: the vertices' post-load asks a light vertex directly, without its virtual table, which a
  // large load has out of the cache by then.
  int DropMissingOwners() override;

 private:
  // The owner's placement at t (identity without an owner), its validity narrowing valid.
  TqGeMatrix3d OwnerFrame(int t, Interval& valid);

  // The owner, the controllers and the saved-owner flag lie together beside the vertex's post-load
  // callback, ahead of the value: the passes after a load read them and not the value, so a large
  // load's vertices are mostly fetched one line for them, not two.
  ReferenceTarget* m_owner = nullptr;
  // Whether the loaded owner reference was not null (the owner's fix-up must bring it back).
  bool m_ownerSaved = false;
  Control* m_pointController = nullptr;
  Control* m_weightController = nullptr;
  LocalValue m_value;
};
