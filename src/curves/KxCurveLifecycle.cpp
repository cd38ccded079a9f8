// KxCurve: what happens to a curve when a parent goes or the curve itself is deleted: it becomes a free
// curve of its current shape (or, lying on a surface, a surface CV curve), a hidden trim input is
// deleted, and deleting a trimmed curve takes its input along.
#include "core/KxModel.h"
#include "core/KxObjectIdSet.h"
#include "curves/KxCurve.h"
#include "kernel/ZqCurve.h"

ReferenceTarget* KxCurve::MakeNonDependent(int t) {
  if (IsAboutToBeDeleted()) return nullptr;
  SetAboutToBeDeleted(t, 1);
  KxModel* model = Model();
  if (m_hasBeenTrimmed != 0 && model != nullptr) {
    // A hidden input has no shape of its own to keep: its trimmed successor carries it. One cut by
    // two trims goes outright, so that neither keeps cutting a curve that no longer lists it.
    model->DeleteObject(t, ObjectId(), OwnerCount() == 1 ? Creator() : nullptr, 1);
    return nullptr;
  }
  Interval valid = InfiniteTimeInterval;
  ZqCurve* shape = GetCurve(t, valid);
  const FreeCurveMaker maker = GetFreeCurveMaker();
  KxCurve* free = shape != nullptr && maker != nullptr && model != nullptr ? maker(model, *shape) : nullptr;
  if (free == nullptr) {
    // Nothing to carry the shape (no curve at t, or no free curve class): the curve stays as it is
    // rather than being lost.
    SetAboutToBeDeleted(t, 0);
    return nullptr;
  }
  free->CopyNameFrom(this);
  ReferenceTarget* freeId = free->ObjectId();
  if (model->ReplaceObject(t, this, free) != Kx::Success) {
    SetAboutToBeDeleted(t, 0);
    model->DeleteObject(t, freeId, nullptr, 1);
    return nullptr;
  }
  return freeId;
}

void KxCurve::DependentBeingDeleted(int t, ReferenceTarget* object) {
  if (IsAboutToBeDeleted()) return;
  if (CanConvertToSurfaceCVCurve() == 0) {
    MakeNonDependent(t);
    return;
  }
  KxObject* parent = Model() != nullptr ? Model()->GetObject(object) : nullptr;
  if (parent == nullptr) return;
  if (parent->IsKindOf(Kx::KxSurfaceType)) {
    MakeNonDependent(t);
    return;
  }
  // A curve on a surface outlives the curve it was derived from as a curve of its own on the surface.
  ConvertToSurfaceCVCurve(t, 0);
}

Kx::Status KxCurve::DeleteAlsoIdSet(KxObjectIdSet& alsoDelete, KxObjectIdSet& owned) {
  if (IsTrimmed() == 0) return KxGeometry::DeleteAlsoIdSet(alsoDelete, owned);
  KxCurve* input = BaseCurve();
  if (input != nullptr && input != this) alsoDelete.Add(input->ObjectId());
  return Kx::Success;
}
