// The point edits of the whole fit-point curve: closing and opening, inserting, appending, removing,
// rotating and reversing points, fusing and unfusing. Every edit that changes the number or the order
// of the points records undo first and then references the points again in their new order.
#include "core/KxModel.h"
#include "curves/KxFitPointCurve.h"
#include "kernel/ZqICurves.h"

void KxWholeFitPointCurve::Reorder(const Tab<ReferenceTarget*>& order) {
  const int n = PointCount();
  for (int i = 0; i < n; ++i) DeleteReferenceAndNotify(kFirstPointSlot + i);
  m_points.SetSize(order.Count(), 1);
  m_points.Clear();
  m_resolvedStale = true;
  for (int i = 0; i < order.Count(); ++i) ReplaceReferenceAndNotify(kFirstPointSlot + i, order[i]);
  HoldSizeForRedo();
  InvalidateForEdit(Kx::EditGeometry);
}

void KxWholeFitPointCurve::HoldSizeForRedo() {
  // Undo replays the reference changes before the snapshot recorded ahead of them, so that snapshot's
  // redo state would see the grid at its old size. A second snapshot, taken now, is replayed after
  // them on redo and gives the grid its new size.
  HoldForUndo(0, TRUE);
}

Kx::Status KxWholeFitPointCurve::SetClosed(int flag) {
  return KxSetFitPointsClosed(*this, m_closed, flag, PointCount());
}

Kx::Status KxWholeFitPointCurve::UnClose(int t) {
  if (!IsClosed()) return Kx::Success;
  TqGePoint3d first;
  if (!PositionOf(PointId(0), t, first)) return Kx::Failure;
  HoldForUndo(0, 0);
  SetClosed(0);
  const int n = PointCount();
  ReferenceTarget* copy = NewPoint(first);
  m_points.SetSize(n + 1, 1);
  m_resolvedStale = true;
  ReplaceReferenceAndNotify(kFirstPointSlot + n, copy);
  HoldSizeForRedo();
  InvalidateForEdit(Kx::EditGeometry);
  return Kx::Success;
}

Kx::Status KxWholeFitPointCurve::FusePoint(ReferenceTarget* oldPoint, ReferenceTarget* newPoint) {
  if (oldPoint == nullptr || newPoint == nullptr) return Kx::Failure;
  auto* survivor = dynamic_cast<KxObject*>(newPoint);
  for (int i = 0; i < PointCount(); ++i) {
    if (PointId(i) != oldPoint) continue;
    if (survivor != nullptr) survivor->AddOwner(ObjectId());
    ReplaceReferenceAndNotify(kFirstPointSlot + i, newPoint);
  }
  return Kx::Success;
}

Kx::Status KxWholeFitPointCurve::UnFusePoint(int t, ReferenceTarget* point) {
  TqGePoint3d position;
  if (point == nullptr || !PositionOf(point, t, position)) return Kx::Failure;
  HoldForUndo(0, 0);
  for (int i = 0; i < PointCount(); ++i) {
    if (PointId(i) != point) continue;
    ReferenceTarget* own = NewPoint(position);
    DeleteReferenceAndNotify(kFirstPointSlot + i);
    ReplaceReferenceAndNotify(kFirstPointSlot + i, own);
  }
  InvalidateForEdit(Kx::EditGeometry);
  return Kx::Success;
}

Kx::Status KxWholeFitPointCurve::Extend(int t, double parameter, TqGePoint3d position) {
  Interval scratch = InfiniteTimeInterval;
  ZqCurve* curve = GetCurve(t, scratch);
  if (curve == nullptr) return Kx::Failure;
  const bool atStart = curve->PointNearestToStart(parameter) != 0;
  HoldForUndo(0, 0);
  ReferenceTarget* added = NewPoint(Unplaced(t, position));
  Reorder(KxFitPointsWith(m_points.Ids(), atStart ? 0 : PointCount(), added));
  return Kx::Success;
}

Kx::Status KxWholeFitPointCurve::MakeFirst(int t, double parameter) {
  if (!IsClosed()) return Kx::Failure;
  Interval scratch = InfiniteTimeInterval;
  ZqCurve* curve = GetCurve(t, scratch);
  if (curve == nullptr) return Kx::Failure;
  TqGePoint3d position(0, 0, 0);
  int k = -1;
  if (ZqI::GenerateAdditionalCurveFitPoint(parameter, curve, position, k) != ZqI::eOk) return Kx::Failure;
  HoldForUndo(0, 0);
  ReferenceTarget* added = NewPoint(Unplaced(t, position));
  // The old points follow in their cyclic order from the one the new point goes before.
  Reorder(KxFitPointsFrom(m_points.Ids(), k, added));
  return Kx::Success;
}

Kx::Status KxWholeFitPointCurve::MakeFirst(int, int index) {
  const int n = PointCount();
  if (!IsClosed() || index < 0 || index >= n) return Kx::Failure;
  HoldForUndo(0, 0);
  Reorder(KxFitPointsFrom(m_points.Ids(), index));
  return Kx::Success;
}

Kx::Status KxWholeFitPointCurve::InsertPoint(int t, double parameter) {
  Interval scratch = InfiniteTimeInterval;
  ZqCurve* curve = GetCurve(t, scratch);
  if (curve == nullptr) return Kx::Failure;
  TqGePoint3d position(0, 0, 0);
  int k = -1;
  if (ZqI::GenerateAdditionalCurveFitPoint(parameter, curve, position, k) != ZqI::eOk) return Kx::Failure;
  HoldForUndo(0, 0);
  ReferenceTarget* added = NewPoint(Unplaced(t, position));
  Reorder(KxFitPointsWith(m_points.Ids(), k, added));
  return Kx::Success;
}

Kx::Status KxWholeFitPointCurve::RemovePoint(int index) {
  const int n = PointCount();
  // Two points are the minimum: the curve is never emptied (nor deleted) by removing its points.
  if (index < 0 || index >= n || n <= 2) return Kx::Failure;
  ReferenceTarget* removed = PointId(index);
  if (removed == nullptr) return Kx::Failure;
  HoldForUndo(0, 0);
  Reorder(KxFitPointsWithout(m_points.Ids(), index));
  KxModel* model = Model();
  if (PointUseCount(removed) == 0 && model != nullptr) model->DeleteObject(removed, this);
  if (PointCount() < 3) SetClosed(0);
  InvalidateForEdit(Kx::EditGeometry);
  return Kx::Success;
}

Kx::Status KxWholeFitPointCurve::Reverse() {
  HoldForUndo(0, 0);
  Reorder(KxFitPointsReversed(m_points.Ids()));
  return Kx::Success;
}
