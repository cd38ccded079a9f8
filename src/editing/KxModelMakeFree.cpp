// KxModel: making an object free in its place, and making a free copy of it beside it. Both are one
// edit each: the model's undo snapshot first, its invalidation last.
#include <vector>

#include "core/KxModel.h"
#include "core/KxModelMembers.h"
#include "core/KxObject.h"
#include "core/KxObjectId2dArray.h"
#include "core/KxObjectIdArray.h"
#include "curves/KxCurve.h"
#include "curves/KxFitPointCurve.h"
#include "curves/KxWholeCVCurve.h"
#include "geom/TqArray.h"
#include "geom/TqGeMatrix3d.h"
#include "kernel/ZqCurve.h"
#include "kernel/ZqSurface.h"
#include "params/KxNonDependentPoint.h"
#include "params/KxPoint.h"
#include "surfaces/KxCVSurface.h"
#include "surfaces/KxFitPointSurface.h"
#include "surfaces/KxSurface.h"

using kxmodel::Member;

namespace {

// The world positions at t of the points of grid, in flat order, each placed by placement; false when
// a point is missing or has none.
bool PlacedPositions(KxModel& model, const KxObjectId2dArray& grid, int t, const TqGeMatrix3d& placement,
                     std::vector<TqGePoint3d>& out) {
  const Tab<ReferenceTarget*>& ids = grid.Ids();
  out.clear();
  for (int k = 0; k < ids.Count(); ++k) {
    KxPoint* point = KxPoint::Cast(Member(model, ids[k]));
    Interval scratch = InfiniteTimeInterval;
    TqGePoint3d* position = point != nullptr ? point->GetPoint(t, scratch) : nullptr;
    if (position == nullptr) return false;
    TqGePoint3d placed = *position;
    out.push_back(placed.transformBy(placement));
  }
  return true;
}

// New free points at positions, in order.
KxObjectIdArray NewFreePoints(KxModel& model, const std::vector<TqGePoint3d>& positions) {
  KxObjectIdArray ids;
  for (const TqGePoint3d& position : positions)
    ids.Set(ids.Count(), (new KxNonDependentPoint(&model, position))->ObjectId());
  return ids;
}

// A free fit-point curve through new free points at the source's placed point positions at t, closed
// like it; the points go with the copy. Null when a point cannot be evaluated (nothing made then).
ReferenceTarget* CopyFitPointCurve(KxModel& model, KxWholeFitPointCurve& source, int t) {
  Interval scratch = InfiniteTimeInterval;
  const TqGeMatrix3d placement = source.GetTransform(t, scratch);
  std::vector<TqGePoint3d> positions;
  if (!PlacedPositions(model, source.GetPointArray(), t, placement, positions)) return nullptr;
  const KxObjectIdArray ids = NewFreePoints(model, positions);
  auto* copy = new KxWholeFitPointCurve(&model, ids);
  copy->SetClosed(source.IsClosed());
  for (int k = 0; k < ids.Count(); ++k) Member(model, ids.Get(k))->SetAutoCreated(copy);
  return copy->ObjectId();
}

// A free fit-point surface of the source's grid size through new free points at the source's placed
// point positions at t, closed like it; the surface takes its points as its own. Null when a point
// cannot be evaluated (nothing made then).
ReferenceTarget* CopyFitPointSurface(KxModel& model, KxFitPointSurface& source, int t) {
  const int nU = source.NumU(), nV = source.NumV();
  if (nU <= 0 || nV <= 0 || source.GetPointArray().Ids().Count() != nU * nV) return nullptr;
  Interval scratch = InfiniteTimeInterval;
  const TqGeMatrix3d placement = source.GetTransform(t, scratch);
  std::vector<TqGePoint3d> positions;
  if (!PlacedPositions(model, source.GetPointArray(), t, placement, positions)) return nullptr;
  auto* copy = new KxFitPointSurface(&model, nU, nV, NewFreePoints(model, positions));
  copy->SetClosedInU(source.IsClosedInU());
  copy->SetClosedInV(source.IsClosedInV());
  copy->CopySurfaceProperties(&source);
  return copy->ObjectId();
}

ReferenceTarget* CopySurface(KxModel& model, KxSurface& source, int t) {
  if (auto* fit = KxFitPointSurface::Cast(&source)) return CopyFitPointSurface(model, *fit, t);
  Interval scratch = InfiniteTimeInterval;
  ZqSurface* shape = source.GetSurface(t, scratch);
  if (shape == nullptr) return nullptr;
  auto* copy = new KxCVSurface(&model, *shape);
  if (copy->NumU() <= 0 || copy->NumV() <= 0) {
    // The kernel could not take the shape as a CV surface: no copy.
    model.DeleteObject(0, copy->ObjectId(), nullptr, 1);
    return nullptr;
  }
  copy->CopySurfaceProperties(&source);
  return copy->ObjectId();
}

ReferenceTarget* CopyCurve(KxModel& model, KxCurve& source, int t) {
  if (auto* fit = KxWholeFitPointCurve::Cast(&source)) return CopyFitPointCurve(model, *fit, t);
  Interval scratch = InfiniteTimeInterval;
  ZqCurve* shape = source.GetCurve(t, scratch);
  if (shape == nullptr) return nullptr;
  return (new KxWholeCVCurve(&model, *shape))->ObjectId();
}

ReferenceTarget* CopyPoint(KxModel& model, KxPoint& source, int t) {
  Interval scratch = InfiniteTimeInterval;
  TqGePoint3d* position = source.GetPoint(t, scratch);
  if (position == nullptr) return nullptr;
  return (new KxNonDependentPoint(&model, *position))->ObjectId();
}

}  // namespace

ReferenceTarget* KxModel::MakeNonDependent(int t, ReferenceTarget* obj) {
  KxObject* object = Member(*this, obj);
  if (object == nullptr || object->IsAboutToBeDeleted()) return nullptr;
  HoldForUndo(0, 0);
  ReferenceTarget* result = object->MakeNonDependent(t);
  InvalidateForEdit(Kx::EditGeometry);
  return result;
}

ReferenceTarget* KxModel::MakeNonDependentCopy(int t, ReferenceTarget* obj) {
  KxObject* object = Member(*this, obj);
  if (object == nullptr) return nullptr;
  HoldForUndo(0, 0);
  ReferenceTarget* copy = nullptr;
  if (KxSurface* surface = KxSurface::Cast(object)) {
    copy = CopySurface(*this, *surface, t);
  } else if (KxCurve* curve = KxCurve::Cast(object)) {
    copy = CopyCurve(*this, *curve, t);
  } else if (KxPoint* point = KxPoint::Cast(object)) {
    copy = CopyPoint(*this, *point, t);
  }
  InvalidateForEdit(Kx::EditGeometry);
  return copy;
}
