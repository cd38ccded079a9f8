// KxExternalModel: the link through which a model shows the curves and surfaces of another model as
// its own. The client hands the model a WnExternalObject (which holds the other model and its
// placement); the link references it (slot 0, kept as a controller reference), owns a KxTransform named
// "Transform" (slot 1) that places the other model's geometry, and makes one proxy per curve
// (KxWholeExternalCurve) and per surface (KxExternalSurface) of the other model. Proxies find their
// source again by persistent id (or by reference index) and show its kernel geometry moved by the
// link's transform. The link goes when its last proxy goes.
//
// Every change of the other model reaches the link through the client's object and is passed on to
// the proxies, even while the link is already invalid: the link caches nothing of its own.
//
// Chunks: the named object's, then 1010 {the proxy set in the id-list layout; 2000 {int32 curve count;
// int32 surface count}}; the older 1000 holds the proxy set alone (both counts -1, "not stored"). The
// undo snapshot is the named object's state and the proxy set. Both references are saved by the host.
#pragma once

#include <cstdint>

#include "core/KxExport.h"
#include "core/KxNamedObject.h"
#include "core/KxObjectIdSet.h"
#include "geom/TqGeMatrix3d.h"

class KxModel;
class KxObject;
class KxTransform;
class WnExternalObject;
struct SetXFormPacket;

constexpr unsigned short kKxExternalModelChunk = 1010;
constexpr unsigned short kKxExternalModelOlderChunk = 1000;
constexpr unsigned short kKxExternalModelCountsChunk = 2000;

class KX_API KxExternalModel : public KxNamedObject {
  KX_RUNTIME_TYPE(KxExternalModel, KxNamedObject, Kx::KxExternalModelType)

 public:
  static constexpr int kExternalSlot = 0;
  static constexpr int kTransformSlot = 1;

  // Loading form: no references, no proxies, both counts -1; no registration.
  KxExternalModel();
  // Registers with model under 6, references external, makes an auto-created proxy for every curve and
  // every surface of the model external holds at time 0 (other objects get none) and a transform
  // placing them by external's matrix at time 0. An external object without a model at time 0 (or
  // null) gives a link without proxies and counts 0.
  KxExternalModel(KxModel* model, WnExternalObject* external);
  // The named-object copy, both reference pointers as they are (the model's copies re-point them), the
  // proxy set and the counts. No registration.
  KxExternalModel(const KxExternalModel& other);
  KxExternalModel& operator=(const KxExternalModel& other);
  ~KxExternalModel() override;

  // --- Queries. ---

  WnExternalObject* GetWnExternalObject() const { return m_external; }
  // The transform's id; null when there is none.
  ReferenceTarget* GetTransformId() const;
  // Reference slot index of the model the external object holds at t (0 its master control, i + 1 its
  // object i) as an object; null without a model at t, for an index outside the slots or an empty one.
  KxObject* GetObjectByIndex(int t, int index);
  // The object with persistentId in the model the external object holds at t when it is of kind; null
  // without an external object, without a model at t, or when there is no such object of that kind.
  KxObject* GetObjectByPersistentId(int t, unsigned long persistentId, Kx::Types kind);
  // 1 when every proxy still finds its source at t, the external object holds a model at t and that
  // model's curve and surface counts are the stored ones (a count of -1 matches any); else 0.
  int IsModelCompatable(int t);
  // The ids of the proxies this link made (those not yet deleted).
  const KxObjectIdSet& ProxySet() const { return m_proxies; }
  int CurveCount() const { return m_curveCount; }
  int SurfaceCount() const { return m_surfaceCount; }

  // Called by a proxy about to be deleted: undo record, proxy leaves the set, invalidation; the link
  // deletes itself through the model when that was its last proxy. Success.
  Kx::Status RemoveProxy(ReferenceTarget* proxy);

  // --- KxObject protocol. ---

  KxRuntimeTypeable* Copy() const override;
  // alsoDelete := the proxies and the link's own auto-created transform; owned untouched. Deleting the
  // link deletes every proxy nobody else owns.
  Kx::Status DeleteAlsoIdSet(KxObjectIdSet& alsoDelete, KxObjectIdSet& owned) override;
  // The object's references through map (the external object shared or cloned), then the proxy set
  // re-pointed: a proxy without a copy is dropped. Returns 1.
  int RemapReferences(KxIdToIdMap& map, BOOL notify) override;
  // Always passes the change on, even when already invalid.
  void Invalidate(int stopIfInvalid) override;
  using KxNamedObject::ValidityInterval;
  // Asks the external object for its model at t and answers the validity it then holds; infinite
  // without an external object.
  Interval ValidityInterval(int t) override;
  // The transform's answer; 0 without a transform.
  BOOL IsAnimated() override;
  int IsTransformable(const KxObjectIdSet&) override { return 1; }
  int ImplicitTransform(const KxObjectIdSet&) override { return 0; }
  // Undo record, the transform's SetTransform at t, invalidation. Success.
  Kx::Status SetTransform(int t, const SetXFormPacket& packet) override;
  // The transform's matrix at t, valid narrowed; identity without a transform.
  TqGeMatrix3d GetTransform(int t, Interval& valid) override;
  void RebaseParentFrame(const TqGeMatrix3d& oldParent, const TqGeMatrix3d& newParent) override;
  // The cached KxUIExternalModel facade, whatever kind is asked.
  KxUIObject* UIObject(int kind) override;

  // --- References and chunks. ---

  int ReferenceSlotCount() override { return 2; }
  ReferenceTarget* ReferenceSlotTarget(int i) override;
  void AssignReferenceSlot(int i, ReferenceTarget* target) override;
  BOOL IsControllerRef(int i) override { return i == kExternalSlot ? TRUE : FALSE; }
  BOOL IsSharedControllerRef(int i) override { return i == kExternalSlot ? TRUE : FALSE; }
  // "External Model" for every slot.
  WStr ControllerSubAnimName(int i) override;

  HostClassId ClassID() override;
  uint32_t SuperClassID() override;
  WStr ClassName() override;

  IOResult Save(ISave* isave) override;
  // The named object's chunks, then one chunk: 1010 (proxy set and counts) or 1000 (proxy set, counts
  // -1); other ids are skipped. A damaged proxy set, a missing or short counts chunk or a count below
  // -1 fails; without any chunk, the stream's answer.
  IOResult Load(ILoad* iload) override;
  IOResult SaveState(ISave* isave, BOOL callBase) override;
  IOResult LoadState(ILoad* iload, BOOL callBase) override;

 private:
  // The model the external object holds at t; null without one.
  KxModel* OtherModel(int t);
  IOResult LoadCounts(ILoad* iload);

  WnExternalObject* m_external = nullptr;
  KxTransform* m_transform = nullptr;
  KxObjectIdSet m_proxies{0, 19};
  int32_t m_curveCount = -1;
  int32_t m_surfaceCount = -1;
};
