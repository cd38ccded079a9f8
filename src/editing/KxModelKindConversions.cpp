// KxModel: turning a curve or surface into another kind of its shape in its place. The conversions the
// kinds offer themselves are forwarded inside the model's edit bracket; the fit-point curve conversion is
// done here. A conversion that cannot be made replaces nothing: counts below 2 (the spacing divides by
// count - 1), a missing shape at t or a kernel refusal answer null before anything is made.
// The UV-loft conversion has a file of its own (KxModelUVLoft.cpp).
//
// Not here yet, because its kind does not exist so far: the NURBS-data surface conversions (they answer
// failure and change nothing).
#include "core/KxModel.h"
#include "core/KxModelMembers.h"
#include "core/KxObject.h"
#include "core/KxObjectIdSet.h"
#include "curves/KxCurve.h"
#include "curves/KxFitPointCurve.h"
#include "geom/TqArray.h"
#include "kernel/ZqCurve.h"
#include "kernel/ZqICurves.h"
#include "surfaces/KxSurface.h"

using kxmodel::Member;

namespace {

// Whether positions can make a fit-point curve of that closure: two points, three when closed.
bool EnoughPoints(const TqArray<TqGePoint3d>& positions, bool closed) {
  return positions.length() >= (closed ? 3 : 2);
}

}  // namespace

ReferenceTarget* KxModel::MakeNurbsDataSurface(int, ReferenceTarget*) { return nullptr; }

Kx::Status KxModel::MakeNurbsDataSurface(int, KxObjectIdSet surfaces) {
  for (int i = 0; i < surfaces.Count(); ++i) {
    if (KxSurface::Cast(Member(*this, surfaces.GetIdByIndex(i))) == nullptr) return Kx::Failure;
  }
  // Every member would be skipped: success only when there is none.
  return surfaces.Count() == 0 ? Kx::Success : Kx::Failure;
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
