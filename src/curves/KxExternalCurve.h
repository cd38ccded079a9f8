// The external curve family: proxies, inside this model, of the curves of another model reached
// through an external-model link (KxExternalModel). A proxy's geometry is a copy of its source curve's
// kernel curve moved by the link's transform; it follows every change of the source (which reaches it
// through the link) and of the transform.
//
// KxExternalCurve (type 1307) is the family class; KxWholeExternalCurve (308) references the link
// (slot 0) and finds its source again by persistent id, or by the other model's reference index when
// it has none; KxTrimmedExternalCurve (2307, registered as 2301) is a proxy cut by a trim-point
// generator. Whole proxies are made auto-created by their link; the model never deletes one as an
// auto-created parent of another object, only with its link (unless someone else owns it). Deleting one
// takes it out of its link's proxy set, and the last one takes the link with it. When the link goes, a
// proxy does not turn into free geometry: it tells its own dependents that it is going too.
//
// Chunks of the whole form (after the curve's): 1010 {int32 index; uint32 persistent id}; the older
// 1000 {int32 index} has no persistent id. Undo snapshot: the curve's, then the index. The trimmed
// form saves what every trimmed curve saves.
#pragma once

#include <cstdint>

#include "core/KxExport.h"
#include "curves/KxCurve.h"
#include "curves/KxTrimmedCurve.h"
#include "curves/KxWholeCurve.h"

class KxExternalModel;

constexpr unsigned short kKxExternalCurveChunk = 1010;
constexpr unsigned short kKxExternalCurveOlderChunk = 1000;

class KX_API KxExternalCurve : public KxCurve {
  KX_RUNTIME_TYPE(KxExternalCurve, KxCurve, Kx::KxExternalCurveType)

 public:
  KxExternalCurve() = default;
  KxExternalCurve(KxModel* model, Kx::Types code) : KxCurve(model, code) {}
  KxExternalCurve(const KxExternalCurve& other) : KxCurve(other) {}

  // --- The family's operations, in slot order. ---

  // The link the proxy belongs to; null when it has none (the link was deleted).
  virtual KxExternalModel* GetExternalModel() = 0;

  // A proxy is not animated itself: what moves it is its source's and its link's business.
  BOOL IsAnimated() override { return FALSE; }
};

class KxTrimmedExternalCurve;

class KX_API KxWholeExternalCurve : public KxWholeCurve<KxExternalCurve, KxTrimmedExternalCurve> {
  using Base = KxWholeCurve<KxExternalCurve, KxTrimmedExternalCurve>;
  KX_RUNTIME_TYPE(KxWholeExternalCurve, Base, Kx::KxWholeExternalCurveType)

 public:
  static constexpr int kExternalSlot = 0;

  // Loading form: no link, index -1, persistent id 0; no registration.
  KxWholeExternalCurve();
  // Registers with model under 308; external becomes the link; the source is the object at reference
  // index of the other model at time 0, whose persistent id is kept (0 when there is none there, so the
  // proxy goes on looking by index).
  KxWholeExternalCurve(KxModel* model, KxExternalModel* external, int index);
  // Registers with model under 308; external becomes the link; the source is the curve of the other
  // model with persistentId (index 0).
  KxWholeExternalCurve(KxModel* model, KxExternalModel* external, unsigned long persistentId);
  // The curve part and the three fields (the same link pointer; the model's copies re-point it).
  KxWholeExternalCurve(const KxWholeExternalCurve& other);
  KxWholeExternalCurve& operator=(const KxWholeExternalCurve& other);

  KxRuntimeTypeable* Copy() const override;

  KxExternalModel* GetExternalModel() override { return m_external; }
  // The source curve at t: by persistent id when the proxy has one, else by index; null when it is
  // not found (or is not a curve).
  KxCurve* GetSourceCurve(int t);
  int Index() const { return m_index; }
  unsigned long SourcePersistentId() const { return m_persistentId; }

  // The source's kernel curve at t moved by the link's transform at t; the validity is the source's,
  // the link's and the transform's. Null without a link, a source or a source curve at t.
  ZqCurve* ComputeCurve(int t, Interval& valid) override;

  // Leaves the link's proxy set (the link goes with its last proxy).
  void PrepareForDelete(int t) override;
  // The link is going: the proxy tells its dependents it is going too, and stays as it is.
  void DependentBeingDeleted(int t, ReferenceTarget* parent) override;
  // A proxy is placed by its link only.
  int IsTransformable(const KxObjectIdSet&) override { return 0; }

  int ReferenceSlotCount() override;
  ReferenceTarget* ReferenceSlotTarget(int i) override;
  void AssignReferenceSlot(int i, ReferenceTarget* target) override;

  HostClassId ClassID() override;
  uint32_t SuperClassID() override;
  WStr ClassName() override;

  IOResult Save(ISave* isave) override;
  // The curve chunks, then chunk 1010 or 1000 (other ids are skipped). A short chunk fails.
  IOResult Load(ILoad* iload) override;
  IOResult SaveState(ISave* isave, BOOL callBase) override;
  IOResult LoadState(ILoad* iload, BOOL callBase) override;

 private:
  KxExternalModel* m_external = nullptr;
  int32_t m_index = -1;
  uint32_t m_persistentId = 0;
};

class KX_API KxTrimmedExternalCurve : public KxTrimmedCurve<KxExternalCurve, KxTrimmedExternalCurve> {
  using Base = KxTrimmedCurve<KxExternalCurve, KxTrimmedExternalCurve>;
  KX_RUNTIME_TYPE(KxTrimmedExternalCurve, Base, Kx::KxTrimmedExternalCurveType)

 public:
  // Loading form.
  KxTrimmedExternalCurve();
  // Registers with model under 2301; input becomes reference 0.
  KxTrimmedExternalCurve(KxModel* model, KxCurve* input);
  KxTrimmedExternalCurve(const KxTrimmedExternalCurve& other);

  // The input's link.
  KxExternalModel* GetExternalModel() override;

  // A proxy never moves with the objects of a transform set, and brings nothing along.
  int ImplicitTransform(const KxObjectIdSet&) override { return 0; }
  Kx::Status AppendTransformAlsoIdSet(KxObjectIdSet&) override { return Kx::Success; }
  // Proxies take no part in the walk over curves joined end to end.
  void CollectConnectedCurves(KxObjectIdSet&) override {}

  HostClassId ClassID() override;
  uint32_t SuperClassID() override;
  WStr ClassName() override;
};
