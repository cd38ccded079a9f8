// Kx::CurveParameterInRange and Kx::SurfaceParameterPointInRange: clamps of kernel parameters into
// the parameter range of a kernel curve or surface, used before kernel evaluations and projections.
#include "core/Kx.h"
#include "geom/TqGePoint2d.h"
#include "kernel/ZqCurve.h"
#include "kernel/ZqSurface.h"

double Kx::CurveParameterInRange(double p, ZqCurve* curve) {
  if (curve == nullptr) return p;
  double start = 0.0;
  double end = 0.0;
  // A curve that cannot answer its range has none to clamp into.
  if (curve->ParameterRange(start, end) != ZqI::eOk) return p;
  if (start > p) return start;
  if (p > end) return end;
  return p;
}

TqGePoint2d Kx::SurfaceParameterPointInRange(TqGePoint2d uv, ZqSurface* surface) {
  // An empty surface answers an all-zero box, which is no box to clamp into.
  if (surface == nullptr || !surface->IsValid()) return uv;
  double uStart = 0.0;
  double uEnd = 0.0;
  double vStart = 0.0;
  double vEnd = 0.0;
  surface->ParameterRange(uStart, uEnd, vStart, vEnd);
  if (uv.x > uEnd) {
    uv.x = uEnd;
  } else if (uStart > uv.x) {
    uv.x = uStart;
  }
  if (uv.y > vEnd) {
    uv.y = vEnd;
  } else if (vStart > uv.y) {
    uv.y = vStart;
  }
  return uv;
}
