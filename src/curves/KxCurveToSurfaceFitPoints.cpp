// KxCurve: the conversion of any curve on a surface into a whole surface fit-point curve through points
// spread evenly along it in the surface's parameters.
#include <memory>

#include "core/KxModel.h"
#include "curves/KxCurve.h"
#include "curves/KxSurfaceFitPointCurve.h"
#include "kernel/ZqCurveOnSurface.h"
#include "kernel/ZqISurfaces.h"

ReferenceTarget* KxCurve::CreateSurfaceFitPointCurve(int t, int pointCount, KxSurface* surface, int replace) {
  KxModel* model = Model();
  // Fewer than two points leave no parameter step between them.
  if (CanConvertToSurfaceFitPointCurve() == 0 || pointCount < 2 || model == nullptr) return nullptr;
  Interval valid = InfiniteTimeInterval;
  ZqCurve* curve = GetCurve(t, valid);
  if (curve == nullptr) return nullptr;
  // A trimmed curve's kernel curve is the kept piece of a curve on the surface: its uv come through
  // the CV form of that piece.
  std::unique_ptr<ZqCVCurveOnSurface> piece;
  const ZqCurveOnSurface* onSurface = ZqCurveOnSurface::Cast(curve);
  if (onSurface == nullptr) {
    ZqCVCurveOnSurface* cv = nullptr;
    if (ZqI::CreateCVCurveOnSurface(curve, cv) != ZqI::eOk) return nullptr;
    piece.reset(cv);
    onSurface = piece.get();
  }
  double t0 = 0.0, t1 = 0.0;
  if (onSurface->UVParameterRange(t0, t1) != ZqI::eOk) return nullptr;
  // A periodic curve is closed even where its two ends evaluate a rounding apart.
  const bool closed = curve->IsClosed() || curve->IsPeriodic();
  // A closed curve gets no point on its seam twice.
  const int count = closed ? pointCount - 1 : pointCount;
  TqArray<TqGePoint2d> uv;
  uv.setPhysicalLength(count);
  for (int i = 0; i < count; ++i) uv.append(onSurface->UVEvaluate(t0 + i * (t1 - t0) / (pointCount - 1)));
  auto* fit = new KxWholeSurfaceFitPointCurve(model, surface, uv, t);
  if (closed) fit->SetClosed(1);
  if (replace != 0 && model->ReplaceObject(t, this, fit) != Kx::Success) {
    model->DeleteObject(t, fit->ObjectId(), nullptr, 1);
    return nullptr;
  }
  return fit->ObjectId();
}
