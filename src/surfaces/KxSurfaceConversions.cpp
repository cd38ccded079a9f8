// KxSurface: the conversions every surface kind offers, into a free CV surface, a fit-point surface, a
// U-loft or a UV-loft of its shape, and their common end (name, surface properties, the replacement and
// the deletion of input curves). Which surface gives the shape and which is replaced differs: a
// fit-point surface samples and replaces the untrimmed root (the trims then cut the new surface); the
// lofts take the curves of this surface's own shape but replace the root too.
//
// Everything the kernel must give (the shape, iso-curves, samples) is had before any object is made, so
// a conversion that cannot be made makes and replaces nothing.
#include <memory>
#include <vector>

#include "core/KxModel.h"
#include "geom/TqArray.h"
#include "kernel/ZqISurfaces.h"
#include "kernel/ZqSurface.h"
#include "surfaces/KxCVSurface.h"
#include "surfaces/KxFitPointSurface.h"
#include "surfaces/KxIsoCurveNetwork.h"
#include "surfaces/KxSurface.h"
#include "surfaces/KxULoftSurface.h"
#include "surfaces/KxUVLoftSurface.h"

namespace {

// The kernel surface of s at t (owned by s); null without s or a shape.
ZqSurface* ShapeAt(KxSurface* s, int t) {
  if (s == nullptr) return nullptr;
  Interval scratch = InfiniteTimeInterval;
  return s->GetSurface(t, scratch);
}

double Step(double lo, double hi, int k, int count) { return lo + k * (hi - lo) / (count - 1); }

}  // namespace

ReferenceTarget* KxSurface::TakePlaceOf(int t, KxSurface* from, KxSurface* inputs, KxSurface* replaced,
                                        int deleteAt) {
  KxModel* model = Model();
  if (model == nullptr || from == nullptr || replaced == nullptr) return nullptr;
  const WStr name(from->Name());
  SetName(name.data());
  CopySurfaceProperties(from);
  const KxObjectIdSet taken = inputs != nullptr ? inputs->InputCurveSet() : KxObjectIdSet(0, 19);
  ReferenceTarget* id = ObjectId();
  if (model->ReplaceObject(t, replaced, this) != Kx::Success) {
    model->DeleteObject(t, id, nullptr, 1);
    return nullptr;
  }
  if (taken.Count() > 0) model->DeleteObject(deleteAt, taken);
  return id;
}

ReferenceTarget* KxSurface::MakeNonDependent(int t) {
  KxModel* model = Model();
  if (IsAboutToBeDeleted() || model == nullptr) return nullptr;
  // Without a shape at t there is nothing to carry it: the surface stays as it is rather than being lost.
  ZqSurface* built = ShapeAt(this, t);
  std::unique_ptr<ZqSurface> shape(built != nullptr ? ZqSurface::Cast(built->Copy()) : nullptr);
  if (shape == nullptr) return nullptr;
  SetAboutToBeDeleted(t, 1);
  auto* free = new KxCVSurface(model, *shape);
  ReferenceTarget* id = free->TakePlaceOf(t, this, nullptr, this, t);
  if (id == nullptr) SetAboutToBeDeleted(t, 0);
  return id;
}

ReferenceTarget* KxSurface::ConvertToPointSurf(int t, float tolerance) {
  KxModel* model = Model();
  KxSurface* whole = WholeSurface();
  const ZqSurface* g = ShapeAt(whole, t);
  if (model == nullptr || g == nullptr) return nullptr;
  int nU = 0, nV = 0;
  TqArray<TqGePoint3d> positions;
  // A sampling that fails, or hands back a grid that cannot make a surface, makes nothing.
  if (ZqI::GenerateSurfaceFitPointsUsingTolerance(g, tolerance, nU, nV, positions) != ZqI::eOk || nU < 2 ||
      nV < 2 || positions.length() != nU * nV)
    return nullptr;
  auto* fit = new KxFitPointSurface(model, nU, nV, positions);
  return fit->TakePlaceOf(t, whole, nullptr, whole, t);
}

ReferenceTarget* KxSurface::ConvertToPointSurf(int t, int nU, int nV) {
  KxModel* model = Model();
  KxSurface* whole = WholeSurface();
  // The spacing divides by count - 1.
  if (model == nullptr || nU < 2 || nV < 2) return nullptr;
  const ZqSurface* g = ShapeAt(whole, t);
  if (g == nullptr) return nullptr;
  double uLo, uHi, vLo, vHi;
  g->ParameterRange(uLo, uHi, vLo, vHi);
  TqArray<TqGePoint3d> positions;
  positions.setPhysicalLength(nU * nV);
  for (int i = 0; i < nU; ++i)
    for (int j = 0; j < nV; ++j) {
      TqGePoint3d p;
      if (g->Evaluate(Step(uLo, uHi, i, nU), Step(vLo, vHi, j, nV), p) != ZqI::eOk) return nullptr;
      positions.append(p);
    }
  auto* fit = new KxFitPointSurface(model, nU, nV, positions);
  return fit->TakePlaceOf(t, whole, nullptr, whole, t);
}

ReferenceTarget* KxSurface::ConvertToULoft(int t, int count, int direction, int deleteInputs, int fitPoints) {
  KxModel* model = Model();
  KxSurface* whole = WholeSurface();
  if (model == nullptr || whole == nullptr || (direction != 1 && direction != 2)) return nullptr;
  const ZqSurface* g = ShapeAt(this, t);
  std::vector<kxnetwork::IsoCurve> curves;
  if (g == nullptr || !kxnetwork::IsoCurves(*g, direction == 1, count, fitPoints != 0, curves))
    return nullptr;
  auto* loft = new KxULoftSurface(model);
  for (int i = 0; i < count; ++i) {
    loft->AppendCurve(kxnetwork::MakeCurve(*model, curves[static_cast<size_t>(i)], fitPoints != 0));
    loft->SetReverseFlag(i, direction == 1 ? 1 : 0);
  }
  return loft->TakePlaceOf(t, this, deleteInputs != 0 ? this : nullptr, whole, t);
}

ReferenceTarget* KxSurface::ConvertToUVLoft(int t, int uCount, int vCount, int deleteInputs, int fitPoints,
                                            int pointsBetween, int sharedGrid) {
  KxModel* model = Model();
  KxSurface* whole = WholeSurface();
  const ZqSurface* g = ShapeAt(this, t);
  if (model == nullptr || whole == nullptr || g == nullptr) return nullptr;
  bool shared = false;
  KxUVLoftSurface* loft =
      kxnetwork::BuildUVLoft(*model, *g, uCount, vCount, fitPoints, pointsBetween, sharedGrid, shared);
  if (loft == nullptr) return nullptr;
  return loft->TakePlaceOf(t, this, deleteInputs != 0 ? whole : nullptr, whole, t);
}
