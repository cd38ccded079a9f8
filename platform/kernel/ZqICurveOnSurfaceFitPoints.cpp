// Interpolation through (u, v) fit points of a surface, and the fit point such a curve gains at a
// parameter. The uv curve is the 3-D interpolant of the points at z = 0 (ZqIFitPoints.cpp) taken into
// the parameter plane, so both fits share one set of rules for closure, repeats and parameters.
#include <Geom2d_BSplineCurve.hxx>
#include <Geom_BSplineCurve.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColgp_Array1OfPnt2d.hxx>
#include <algorithm>
#include <cmath>
#include <memory>

#include "kernel/ZqCVCurve.h"
#include "kernel/ZqCurveGeom.h"
#include "kernel/ZqCurveOnSurfaceOcct.h"
#include "kernel/ZqICurves.h"
#include "kernel/ZqISurfaceCurves.h"
#include "kernel/ZqOcct.h"
#include "kernel/ZqSurface.h"
#include "kernel/ZqSurfaceSolver.h"

namespace {

// The plane curve of a 3-D B-spline lying in z = 0.
Handle(Geom2d_BSplineCurve) ToPlane(const Handle(Geom_BSplineCurve) & bs) {
  const int n = bs->NbPoles();
  TColgp_Array1OfPnt2d poles(1, n);
  TColStd_Array1OfReal weights(1, n);
  for (int i = 1; i <= n; ++i) {
    const gp_Pnt p = bs->Pole(i);
    poles.SetValue(i, gp_Pnt2d(p.X(), p.Y()));
    weights.SetValue(i, bs->Weight(i));
  }
  TColStd_Array1OfReal knots(1, bs->NbKnots());
  TColStd_Array1OfInteger mults(1, bs->NbKnots());
  bs->Knots(knots);
  bs->Multiplicities(mults);
  if (bs->IsRational())
    return new Geom2d_BSplineCurve(poles, weights, knots, mults, bs->Degree(), bs->IsPeriodic());
  return new Geom2d_BSplineCurve(poles, knots, mults, bs->Degree(), bs->IsPeriodic());
}

// Whether the curve still passes through its fit points at their parameters (an edit of the uv curve
// leaves the fit data behind).
bool FitDataHolds(const ZqCurveOnSurface& curve, const ZqUVCurveGeom& g) {
  double a = 0.0, b = 0.0;
  if (curve.UVParameterRange(a, b) != ZqI::eOk) return false;
  for (size_t i = 0; i < g.fitParameters.size(); ++i) {
    const double t = g.fitParameters[i];
    if (t < a - ZqCurveParam::Slack(a, b) || t > b + ZqCurveParam::Slack(a, b)) return false;
    if (!curve.UVEvaluate(t).isEqualTo(g.fitPoints[i])) return false;
  }
  return true;
}

}  // namespace

namespace ZqI {

errCode CreateFitPntCurveOnSurface(const TqArray<TqGePoint2d>& uv, int closed, const ZqSurface* surface,
                                   ZqCurve*& out) {
  out = nullptr;
  if (surface == nullptr || !surface->IsValid()) return eBadInput;
  TqArray<TqGePoint3d> positions;
  positions.setPhysicalLength(uv.length());
  for (int i = 0; i < uv.length(); ++i) positions.append(TqGePoint3d(uv[i].x, uv[i].y, 0.0));
  ZqCurve* fitted = nullptr;
  const errCode code = CreateCurveFromFitPoints(positions, closed, fitted);
  std::unique_ptr<ZqCurve> plane(fitted);
  if (code != eOk) return code;
  const ZqCVCurve* cv = ZqCVCurve::Cast(plane.get());
  if (cv == nullptr) return eNoResult;
  return ZqOcct::Fence([&]() {
    Handle(Geom_BSplineCurve) bs = Handle(Geom_BSplineCurve)::DownCast(ZqCurveAccess::Curve(*cv));
    if (bs.IsNull()) return eNoResult;
    std::unique_ptr<ZqCurve> result(ZqNewCurveOnWholeSurface(ToPlane(bs), *surface));
    ZqCurveOnSurface* onSurface = ZqCurveOnSurface::Cast(result.get());
    if (onSurface == nullptr) return eNoResult;
    ZqUVCurveGeom& g = ZqUVCurveAccess::Geom(*onSurface);
    const int n = cv->NumberOfFitPoints();
    g.fitParameters.resize(static_cast<size_t>(n));
    g.fitPoints.resize(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
      const TqGePoint3d p = cv->FitPoint(i);
      g.fitParameters[static_cast<size_t>(i)] = cv->FitParameter(i);
      g.fitPoints[static_cast<size_t>(i)] = TqGePoint2d(p.x, p.y);
    }
    out = result.release();
    return eOk;
  });
}

errCode GenerateAdditionalCurveOnSurfaceFitPoint(double parameter, const ZqCurveOnSurface* curve,
                                                 TqGePoint2d& uv, int& index) {
  if (curve == nullptr || !curve->IsValid() || !std::isfinite(parameter)) return eBadInput;
  const ZqUVCurveGeom& g = ZqUVCurveAccess::Geom(*curve);
  if (g.fitParameters.empty() || g.fitParameters.size() != g.fitPoints.size()) return eBadInput;
  return ZqOcct::Fence([&]() {
    if (!FitDataHolds(*curve, g)) return eBadInput;
    double a = 0.0, b = 0.0;
    if (curve->UVParameterRange(a, b) != eOk) return eNoResult;
    double u = parameter;
    if (curve->IsPeriodic()) {
      u = ZqCurveParam::IntoPeriod(u, a, b);
    } else {
      const double slack = ZqCurveParam::Slack(a, b);
      if (u < a - slack || u > b + slack) return eOutOfRange;
      u = std::min(std::max(u, a), b);
    }
    const TqGePoint2d p = curve->UVEvaluate(u);
    const int n = static_cast<int>(g.fitParameters.size());
    int k = 0;
    while (k < n && g.fitParameters[static_cast<size_t>(k)] < u) ++k;
    // The fit points on either side (the first again past the last of a closed curve).
    const bool onPrevious = k > 0 && g.fitPoints[static_cast<size_t>(k - 1)].isEqualTo(p);
    const bool onNext = (k < n && g.fitPoints[static_cast<size_t>(k)].isEqualTo(p)) ||
                        (k == n && curve->IsPeriodic() && g.fitPoints.front().isEqualTo(p));
    if (onPrevious || onNext) return eNoResult;
    uv = p;
    index = k;
    return eOk;
  });
}

}  // namespace ZqI
