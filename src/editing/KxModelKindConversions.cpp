// KxModel: turning a curve or surface into another kind of its shape in its place. The conversions the
// kinds offer themselves are forwarded inside the model's edit bracket; the fit-point curve conversion is
// done here. A conversion that cannot be made replaces nothing: counts below 2 (the spacing divides by
// count - 1), a missing shape at t or a kernel refusal answer null before anything is made.
// The UV-loft conversion has a file of its own (KxModelUVLoft.cpp).
#include "core/KxModel.h"
#include "core/KxModelMembers.h"
#include "core/KxObject.h"
#include "core/KxObjectIdSet.h"
#include "curves/KxCurve.h"
#include "curves/KxFitPointCurve.h"
#include "geom/TqArray.h"
#include "kernel/ZqCurve.h"
#include "kernel/ZqICurves.h"
#include "surfaces/KxNurbsDataSurface.h"
#include "surfaces/KxSurface.h"

using kxmodel::Member;

namespace {

// Whether positions can make a fit-point curve of that closure: two points, three when closed.
bool EnoughPoints(const TqArray<TqGePoint3d>& positions, bool closed) {
  return positions.length() >= (closed ? 3 : 2);
}

// A NURBS-data surface of source's shape at t in source's place (source itself, not its root); null,
// nothing made, when source has no shape at t or the model refuses the replacement.
ReferenceTarget* ReplaceByNurbsData(KxModel& model, int t, KxSurface* source) {
  Interval scratch = InfiniteTimeInterval;
  const ZqSurface* shape = source->GetSurface(t, scratch);
  if (shape == nullptr) return nullptr;
  auto* data = new KxNurbsDataSurface(&model, *shape);
  data->CopySurfaceProperties(source);
  ReferenceTarget* id = data->ObjectId();
  if (model.ReplaceObject(t, source, data) != Kx::Success) {
    model.DeleteObject(t, id, nullptr, 1);
    return nullptr;
  }
  return id;
}

}  // namespace

ReferenceTarget* KxModel::MakeNurbsDataSurface(int t, ReferenceTarget* surface) {
  KxSurface* source = KxSurface::Cast(Member(*this, surface));
  if (source == nullptr) return nullptr;
  HoldForUndo(0, 0);
  ReferenceTarget* id = ReplaceByNurbsData(*this, t, source);
  InvalidateForEdit(Kx::EditGeometry);
  return id;
}

Kx::Status KxModel::MakeNurbsDataSurface(int t, KxObjectIdSet surfaces) {
  HoldForUndo(0, 0);
  Kx::Status status = Kx::Success;
  // Every member is checked (and marked) before any is converted: one that is not a surface converts none.
  for (int i = 0; i < surfaces.Count() && status == Kx::Success; ++i) {
    KxSurface* member = KxSurface::Cast(Member(*this, surfaces.GetIdByIndex(i)));
    if (member == nullptr)
      status = Kx::Failure;
    else
      member->SetAboutToBeDeleted(t, 1);
  }
  for (int i = 0; i < surfaces.Count() && status == Kx::Success; ++i) {
    KxSurface* member = KxSurface::Cast(Member(*this, surfaces.GetIdByIndex(i)));
    // A member without a shape at t is skipped.
    if (member != nullptr) ReplaceByNurbsData(*this, t, member);
  }
  // The marks of the members still in the model (skipped ones, or all when a member was refused) go again.
  for (int i = 0; i < surfaces.Count(); ++i) {
    KxSurface* member = KxSurface::Cast(Member(*this, surfaces.GetIdByIndex(i)));
    if (member != nullptr && member->IsAboutToBeDeleted()) member->SetAboutToBeDeleted(t, 0);
  }
  InvalidateForEdit(Kx::EditGeometry);
  return status;
}

ReferenceTarget* KxModel::MakeFit(int t, ReferenceTarget* curve, int count) {
  KxCurve* source = KxCurve::Cast(Member(*this, curve));
  if (source == nullptr || count < 2) return nullptr;
  Interval scratch = InfiniteTimeInterval;
  ZqCurve* shape = source->GetCurve(t, scratch);
  double s0 = 0.0, s1 = 0.0;
  if (shape == nullptr || shape->ParameterRange(s0, s1) != ZqI::eOk) return nullptr;
  const bool closed = shape->IsClosed();
  // A closed curve does not repeat its start.
  const int n = closed ? count - 1 : count;
  TqArray<TqGePoint3d> positions;
  for (int k = 0; k < n; ++k) {
    TqGePoint3d p;
    if (shape->Evaluate(s0 + k * (s1 - s0) / (count - 1), p) != ZqI::eOk) return nullptr;
    positions.append(p);
  }
  if (!EnoughPoints(positions, closed)) return nullptr;
  HoldForUndo(0, 0);
  auto* fit = new KxWholeFitPointCurve(this, positions);
  if (closed) fit->SetClosed(1);
  ReplaceObject(t, source, fit);
  InvalidateForEdit(Kx::EditGeometry);
  return fit->ObjectId();
}

ReferenceTarget* KxModel::MakeFit(int t, ReferenceTarget* curve, double tolerance) {
  KxCurve* source = KxCurve::Cast(Member(*this, curve));
  if (source == nullptr) return nullptr;
  Interval scratch = InfiniteTimeInterval;
  ZqCurve* shape = source->GetCurve(t, scratch);
  if (shape == nullptr) return nullptr;
  const bool closed = shape->IsClosed();
  TqArray<TqGePoint3d> positions;
  if (ZqI::GenerateCurveFitPointsUsingTolerance(shape, tolerance, positions) != ZqI::eOk ||
      !EnoughPoints(positions, closed))
    return nullptr;
  HoldForUndo(0, 0);
  auto* fit = new KxWholeFitPointCurve(this, positions);
  if (closed) fit->SetClosed(1);
  ReplaceObject(t, source, fit);
  InvalidateForEdit(Kx::EditGeometry);
  return fit->ObjectId();
}

ReferenceTarget* KxModel::MakePointSurf(int t, ReferenceTarget* surface, int nU, int nV) {
  KxSurface* source = KxSurface::Cast(Member(*this, surface));
  if (source == nullptr) return nullptr;
  HoldForUndo(0, 0);
  ReferenceTarget* result = source->ConvertToPointSurf(t, nU, nV);
  InvalidateForEdit(Kx::EditGeometry);
  return result;
}

ReferenceTarget* KxModel::MakePointSurf(int t, ReferenceTarget* surface, double tolerance) {
  KxSurface* source = KxSurface::Cast(Member(*this, surface));
  if (source == nullptr) return nullptr;
  HoldForUndo(0, 0);
  ReferenceTarget* result = source->ConvertToPointSurf(t, static_cast<float>(tolerance));
  InvalidateForEdit(Kx::EditGeometry);
  return result;
}

ReferenceTarget* KxModel::MakeULoft(int t, ReferenceTarget* surface, int count, int direction,
                                    int deleteInputs, int fitPoints) {
  KxSurface* source = KxSurface::Cast(Member(*this, surface));
  if (source == nullptr) return nullptr;
  HoldForUndo(0, 0);
  ReferenceTarget* result = source->ConvertToULoft(t, count, direction, deleteInputs, fitPoints);
  InvalidateForEdit(Kx::EditGeometry);
  return result;
}

int KxModel::CanMakeSurfaceCVCurve(ReferenceTarget* curve) {
  KxCurve* source = KxCurve::Cast(Member(*this, curve));
  return source != nullptr ? source->CanConvertToSurfaceCVCurve() : 0;
}

ReferenceTarget* KxModel::MakeSurfaceCVCurve(int t, ReferenceTarget* curve, int cvCount) {
  if (CanMakeSurfaceCVCurve(curve) == 0) return nullptr;
  return KxCurve::Cast(Member(*this, curve))->ConvertToSurfaceCVCurve(t, cvCount);
}

int KxModel::CanMakeSurfaceFitPointCurve(ReferenceTarget* curve) {
  KxCurve* source = KxCurve::Cast(Member(*this, curve));
  return source != nullptr ? source->CanConvertToSurfaceFitPointCurve() : 0;
}

ReferenceTarget* KxModel::MakeSurfaceFitPointCurve(int t, ReferenceTarget* curve, int pointCount) {
  if (CanMakeSurfaceFitPointCurve(curve) == 0) return nullptr;
  return KxCurve::Cast(Member(*this, curve))->ConvertToSurfaceFitPointCurve(t, pointCount);
}
