// CreateBlendCurve: the cubic Bezier in Hermite form between two curve ends, its inner control points on
// the end tangents at tension times a third of the end distance.
#include <TColgp_Array1OfPnt.hxx>
#include <algorithm>
#include <cmath>
#include <memory>

#include "kernel/ZqCVCurve.h"
#include "kernel/ZqCurveGeom.h"
#include "kernel/ZqCurveSpline.h"
#include "kernel/ZqICurves.h"
#include "kernel/ZqOcct.h"

namespace {

// Tensions are kept within these bounds: a vanishing tension would put an inner control point on its
// end and leave the blend without a tangent there.
constexpr double kMinTension = 1e-6;
constexpr double kMaxTension = 1e6;

// The end point of the curve and the direction leaving it outwards (away from the curve's inside)
// when outward, else into the curve. False when the curve has no tangent there.
bool EndTangent(const ZqCurveSpline& c, const ZqCurveEndId& end, bool outward, gp_Pnt& p, gp_Dir& dir) {
  gp_Vec d;
  c.D1(end.IsStart() ? c.first : c.last, p, d);
  if (d.Magnitude() <= TqGeContext::gTol.equalVector) return false;
  // At the start the curve runs inwards along d; at the end it runs outwards.
  const bool alongD = end.IsStart() != outward;
  dir = gp_Dir(alongD ? d : d.Reversed());
  return true;
}

}  // namespace

namespace ZqI {

errCode CreateBlendCurve(const ZqCurve* from, const ZqCurve* to, const ZqCurveEndId& fromEnd,
                         const ZqCurveEndId& toEnd, double tension1, double tension2, ZqCurve*& out) {
  out = nullptr;
  if (from == nullptr || to == nullptr || !std::isfinite(tension1) || !std::isfinite(tension2))
    return eBadInput;
  return ZqOcct::Fence([&]() {
    ZqCurveSpline a, b;
    if (!a.Load(*from) || !b.Load(*to)) return eBadInput;
    gp_Pnt p0, p3;
    gp_Dir leave, enter;
    // The blend leaves from's end continuing from outwards and enters to's end running into to.
    if (!EndTangent(a, fromEnd, true, p0, leave) || !EndTangent(b, toEnd, false, p3, enter)) return eNoResult;
    const double length = p0.Distance(p3);
    if (length <= TqGeContext::gTol.equalPoint) return eNoResult;
    const double t1 = std::min(std::max(tension1, kMinTension), kMaxTension);
    const double t2 = std::min(std::max(tension2, kMinTension), kMaxTension);
    TColgp_Array1OfPnt poles(1, 4);
    poles.SetValue(1, p0);
    poles.SetValue(2, p0.Translated(gp_Vec(leave) * (t1 * length / 3.0)));
    poles.SetValue(3, p3.Translated(gp_Vec(enter) * (-t2 * length / 3.0)));
    poles.SetValue(4, p3);
    TColStd_Array1OfReal knots(1, 2);
    TColStd_Array1OfInteger mults(1, 2);
    knots.SetValue(1, 0.0);
    knots.SetValue(2, 1.0);
    mults.SetValue(1, 4);
    mults.SetValue(2, 4);
    Handle(Geom_BSplineCurve) bs = new Geom_BSplineCurve(poles, knots, mults, 3);
    out = ZqCurveAccess::NewCVCurve(bs);
    return eOk;
  });
}

}  // namespace ZqI
