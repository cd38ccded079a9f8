// KxRay: an axis or direction object, a ray of the geometry primitives placed by its own KxTransform.
// Projected curves and the lathe, extrude and one-rail sweep surfaces make one each (named "Axis",
// auto-created) and ask it for the placed ray at a time. The ray in its own frame changes only with a
// world-unit rescale; edits reach it through its transform.
//
// Slot 0 holds the transform (an object reference, not a controller). Chunks: the named object's,
// then 1000 {double point x, y, z; double direction x, y, z}. The undo snapshot is the named object's.
#pragma once

#include "core/KxExport.h"
#include "core/KxNamedObject.h"
#include "geom/TqGeLinearEnt3d.h"
#include "geom/TqGeMatrix3d.h"
#include "host/SetXFormPacket.h"

class KxModel;
class KxTransform;

constexpr unsigned short kKxRayChunk = 1000;

class KX_API KxRay : public KxNamedObject {
  KX_RUNTIME_TYPE(KxRay, KxNamedObject, Kx::KxRayType)

 public:
  // Loading form: default ray, no transform; no registration.
  KxRay();
  // Registers with model under name, flags itself auto-created, makes its transform ("Transform")
  // from packet and keeps ray. matrix is not read.
  KxRay(KxModel* model, const wchar_t* name, const TqGeRay3d& ray, const SetXFormPacket& packet,
        const TqGeMatrix3d& matrix);
  // Named-object copy, the ray, and the transform pointer taken over raw. No registration.
  KxRay(const KxRay& other);
  KxRay& operator=(const KxRay& other);
  ~KxRay() override;

  // The ray moved by its transform's placement at t; valid narrowed by the transform's validity. The
  // ray as kept when there is no transform.
  TqGeRay3d GetRay(int t, Interval& valid);
  // The ray in its own frame.
  const TqGeRay3d& BaseRay() const { return m_ray; }
  // Records undo, passes packet to the transform at t, invalidates. Always Success.
  Kx::Status SetTransform(int t, const SetXFormPacket& packet) override;
  // The transform's placement at t (identity without a transform).
  TqGeMatrix3d GetTransform(int t, Interval& valid) override;
  // The base point in the ray's own frame is scaled by f (the direction kept), then the transform is
  // rescaled (KxTransform.h), so the placed base point moves by exactly f.
  void RescaleWorldUnits(float f) override;
  // Passed on to the transform.
  void RebaseParentFrame(const TqGeMatrix3d& oldParent, const TqGeMatrix3d& newParent) override;
  // The transform's id, or null.
  ReferenceTarget* GetTransformId() const;

  // --- KxObject protocol. ---

  KxRuntimeTypeable* Copy() const override;
  // A ray can be moved by the model's transform operations.
  int IsTransformable(const KxObjectIdSet&) override { return 1; }
  // The facade (a KxUIRay), made on first request and cached, whatever kind is asked.
  KxUIObject* UIObject(int kind) override;

  int ReferenceSlotCount() override { return 1; }
  ReferenceTarget* ReferenceSlotTarget(int i) override;
  void AssignReferenceSlot(int i, ReferenceTarget* target) override;

  HostClassId ClassID() override;
  uint32_t SuperClassID() override;
  WStr ClassName() override;

  IOResult Save(ISave* isave) override;
  // A short chunk 1000 gives IOResultError; other chunks are skipped.
  IOResult Load(ILoad* iload) override;

 private:
  TqGeRay3d m_ray;
  KxTransform* m_transform = nullptr;
};
