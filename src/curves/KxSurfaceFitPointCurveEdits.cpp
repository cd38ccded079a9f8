// The point edits of the whole surface fit-point curve: closing and opening, inserting, removing,
// rotating and reversing points, fusing and unfusing, and moving the curve to another surface. The
// points are listed by id, so the undo snapshot (the list) is all an edit records of the curve; every
// refusal happens before it.
#include "core/KxModel.h"
#include "curves/KxSurfaceFitPointCurve.h"
#include "kernel/ZqCurveOnSurface.h"
#include "kernel/ZqISurfaceCurves.h"
#include "params/KxSurfaceParameterPoint.h"
#include "surfaces/KxSurface.h"

void KxWholeSurfaceFitPointCurve::SetList(const Tab<ReferenceTarget*>& order) {
  m_points.SetSize(order.Count(), 1);
  m_points.Clear();
  for (int i = 0; i < order.Count(); ++i) m_points.Set(i, order[i]);
  m_editable.MarkStale();
  InvalidateForEdit(Kx::EditGeometry);
}

Kx::Status KxWholeSurfaceFitPointCurve::SetClosed(int flag) {
  return KxSetFitPointsClosed(*this, m_closed, flag, PointCount());
}

Kx::Status KxWholeSurfaceFitPointCurve::UnClose(int t) {
  KxSurfaceParameterPoint* first = PointOf(PointId(0));
  if (!IsClosed() || first == nullptr) return Kx::Failure;
  const TqGePoint2d uv(first->GetParameter(t, 0), first->GetParameter(t, 1));
  HoldForUndo(0, 0);
  m_closed = 0;
  ReferenceTarget* end = NewPoint(uv, t);
  SetList(KxFitPointsWith(m_points.Ids(), PointCount(), end));
  return Kx::Success;
}

Kx::Status KxWholeSurfaceFitPointCurve::FusePoint(ReferenceTarget* oldPoint, ReferenceTarget* newPoint) {
  if (oldPoint == nullptr || newPoint == nullptr || PointUseCount(oldPoint) == 0) return Kx::Failure;
  KxModel* model = Model();
  KxObject* survivor = model != nullptr ? model->FindObject(newPoint) : nullptr;
  KxObject* gone = model != nullptr ? model->FindObject(oldPoint) : nullptr;
  HoldForUndo(0, 0);
  if (gone != nullptr) gone->RemoveOwner(ObjectId());
  if (survivor != nullptr && survivor->IsOwnedBy(ObjectId()) == 0) survivor->AddOwner(ObjectId());
  Tab<ReferenceTarget*> order;
  for (int i = 0; i < PointCount(); ++i) {
    ReferenceTarget* id = PointId(i) == oldPoint ? newPoint : PointId(i);
    order.Append(1, &id);
  }
  SetList(order);
  return Kx::Success;
}

Kx::Status KxWholeSurfaceFitPointCurve::UnFusePoint(int t, ReferenceTarget* point) {
  KxSurfaceParameterPoint* shared = PointOf(point);
  if (shared == nullptr || PointUseCount(point) == 0) return Kx::Failure;
  const TqGePoint2d uv(shared->GetParameter(t, 0), shared->GetParameter(t, 1));
  HoldForUndo(0, 0);
  Tab<ReferenceTarget*> order;
  for (int i = 0; i < PointCount(); ++i) {
    ReferenceTarget* id = PointId(i) == point ? NewPoint(uv, t) : PointId(i);
    order.Append(1, &id);
  }
  // The curve no longer lists the shared point: it stops owning it, so the point's changes and its
  // deletion no longer concern the curve.
  shared->RemoveOwner(ObjectId());
  SetList(order);
  return Kx::Success;
}

Kx::Status KxWholeSurfaceFitPointCurve::SetInputSurface(KxSurface* surface) {
  if (WouldDependOnItself(surface)) return Kx::Failure;
  KxModel* model = Model();
  HoldForUndo(0, 0);
  // Points shared with other curves (or given by the client) are unfused first: the others keep theirs
  // on the old surface.
  for (int i = 0; i < PointCount() && model != nullptr; ++i) {
    ReferenceTarget* id = PointId(i);
    if (id != nullptr && model->IsUnFusablePoint(id, 0) != 0) model->UnFusePoint(id, 0);
  }
  // A trim moves with the curve: the old trimmed surface goes, a new one is made on the new surface.
  KxSurfaceTrimmer::AroundInputChange(*this, [&]() {
    for (int i = 0; i < PointCount(); ++i) {
      if (KxSurfaceParameterPoint* point = PointOf(PointId(i))) point->SetInputSurface(surface);
    }
    ReplaceReferenceAndNotify(kSurfaceSlot, surface);
  });
  InvalidateForEdit(Kx::EditGeometry);
  return Kx::Success;
}

Kx::Status KxWholeSurfaceFitPointCurve::MakeFirst(int t, double parameter) {
  if (!IsClosed()) return Kx::Failure;
  const ZqCurveOnSurface* curve = KernelCurveAt(t);
  if (curve == nullptr) return Kx::Failure;
  TqGePoint2d uv(0, 0);
  int k = -1;
  if (ZqI::GenerateAdditionalCurveOnSurfaceFitPoint(parameter, curve, uv, k) != ZqI::eOk) return Kx::Failure;
  HoldForUndo(0, 0);
  ReferenceTarget* added = NewPoint(uv, t);
  // The old points follow in their cyclic order from the one the new point goes before.
  SetList(KxFitPointsFrom(m_points.Ids(), k, added));
  return Kx::Success;
}

Kx::Status KxWholeSurfaceFitPointCurve::MakeFirst(int, int index) {
  const int n = PointCount();
  if (!IsClosed() || index < 0 || index >= n) return Kx::Failure;
  HoldForUndo(0, 0);
  SetList(KxFitPointsFrom(m_points.Ids(), index));
  return Kx::Success;
}

Kx::Status KxWholeSurfaceFitPointCurve::InsertPoint(int t, double parameter) {
  const ZqCurveOnSurface* curve = KernelCurveAt(t);
  if (curve == nullptr) return Kx::Failure;
  TqGePoint2d uv(0, 0);
  int k = -1;
  if (ZqI::GenerateAdditionalCurveOnSurfaceFitPoint(parameter, curve, uv, k) != ZqI::eOk) return Kx::Failure;
  HoldForUndo(0, 0);
  ReferenceTarget* added = NewPoint(uv, t);
  SetList(KxFitPointsWith(m_points.Ids(), k, added));
  return Kx::Success;
}

Kx::Status KxWholeSurfaceFitPointCurve::RemovePoint(int index) {
  const int n = PointCount();
  // Two points are the minimum: the curve is never deleted by removing its points.
  if (index < 0 || index >= n || n <= 2) return Kx::Failure;
  ReferenceTarget* removed = PointId(index);
  if (removed == nullptr) return Kx::Failure;
  HoldForUndo(0, 0);
  const Tab<ReferenceTarget*> order = KxFitPointsWithout(m_points.Ids(), index);
  if (order.Count() < 3) m_closed = 0;
  SetList(order);
  KxModel* model = Model();
  if (PointUseCount(removed) == 0 && model != nullptr) model->DeleteObject(removed, this);
  return Kx::Success;
}

Kx::Status KxWholeSurfaceFitPointCurve::Reverse() {
  HoldForUndo(0, 0);
  SetList(KxFitPointsReversed(m_points.Ids()));
  return Kx::Success;
}
