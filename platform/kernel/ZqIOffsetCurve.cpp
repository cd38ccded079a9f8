// CreateOffsetCurve: the offset of a planar curve in its plane. A straight curve is offset exactly (its
// control vertices moved); any other is OCCT's exact offset (Geom_OffsetCurve) approximated by a
// B-spline (GeomConvert_ApproxCurve) and then checked against the exact offset at many parameters, so
// the stated tolerance is measured, not hoped for. Offsets that would fold over themselves (a cusp where
// the distance reaches a radius of curvature on the inner side) are refused before approximating.
#include <GeomConvert_ApproxCurve.hxx>
#include <Geom_OffsetCurve.hxx>
#include <algorithm>
#include <cmath>
#include <vector>

#include "kernel/ZqCVCurve.h"
#include "kernel/ZqCurveGeom.h"
#include "kernel/ZqCurveSpline.h"
#include "kernel/ZqICurves.h"
#include "kernel/ZqNurbsMath.h"
#include "kernel/ZqOcct.h"

namespace {

// Samples per knot span for the fold test and the check of the result.
constexpr int kSamplesPerSpan = 24;
constexpr int kMinSamples = 400;
// The offset's speed relative to the curve's below which it counts as folding.
constexpr double kMinSpeedRatio = 1e-6;
constexpr int kMaxSegments = 2000;
constexpr int kMaxDegree = 9;

// Parameters over every knot span of the curve, both ends included.
std::vector<double> SampleParameters(const ZqCurveSpline& c) {
  std::vector<double> breaks{c.first};
  for (int i = 1; i <= c.bs->NbKnots(); ++i) {
    const double k = c.bs->Knot(i);
    if (k > breaks.back() && k < c.last) breaks.push_back(k);
  }
  breaks.push_back(c.last);
  const int spans = static_cast<int>(breaks.size()) - 1;
  const int perSpan = std::max(kSamplesPerSpan, kMinSamples / spans);
  return ZqNurbsMath::SpanSamples(breaks, std::vector<int>(static_cast<size_t>(spans), perSpan));
}

// Whether the tangent direction turns at an inner knot where the curve is only C0.
bool HasCorner(const ZqCurveSpline& c) {
  const Handle(Geom_BSplineCurve)& bs = c.bs;
  const int first = bs->IsPeriodic() ? 1 : 2, last = bs->IsPeriodic() ? bs->NbKnots() : bs->NbKnots() - 1;
  for (int i = first; i <= last; ++i) {
    if (bs->Multiplicity(i) < bs->Degree()) continue;
    const double k = bs->Knot(i), h = 1e-9 * c.Span();
    gp_Pnt p;
    gp_Vec before, after;
    c.D1(c.Clamp(k - h), p, before);
    c.D1(c.Clamp(k + h), p, after);
    if (before.Magnitude() == 0 || after.Magnitude() == 0 || before.Angle(after) > 1e-6) return true;
  }
  return false;
}

// The exact offset point at u: C + d (T x N).
bool OffsetPoint(const ZqCurveSpline& c, const gp_Vec& normal, double d, double u, gp_Pnt& point) {
  gp_Pnt p;
  gp_Vec d1;
  c.D1(u, p, d1);
  if (d1.Magnitude() <= TqGeContext::gTol.equalVector) return false;
  point = p.Translated(d1.Normalized().Crossed(normal) * d);
  return true;
}

// Whether the offset keeps moving forwards everywhere: 1 + d kappa > 0, with kappa the curvature signed
// positive where the curve turns left about the normal.
bool DoesNotFold(const ZqCurveSpline& c, const gp_Vec& normal, double d, const std::vector<double>& us) {
  for (double u : us) {
    gp_Pnt p;
    gp_Vec d1, d2;
    c.D2(u, p, d1, d2);
    const double speed = d1.Magnitude();
    if (speed <= TqGeContext::gTol.equalVector) return false;
    const double kappa = d1.Crossed(d2).Dot(normal) / (speed * speed * speed);
    if (!(1.0 + d * kappa > kMinSpeedRatio)) return false;
  }
  return true;
}

// The straight curve offset exactly: every control vertex moved by d (T x N), when the control vertices
// run along the line in one direction (else the tangent could turn back). Null otherwise.
Handle(Geom_BSplineCurve) StraightOffset(const ZqCurveSpline& c, const gp_Vec& normal, double d) {
  const Handle(Geom_BSplineCurve)& bs = c.bs;
  const gp_Vec along(bs->Pole(1), bs->Pole(bs->NbPoles()));
  if (along.Magnitude() <= TqGeContext::gTol.equalPoint) return nullptr;
  const gp_Vec dir = along.Normalized();
  for (int i = 2; i <= bs->NbPoles(); ++i)
    if (gp_Vec(bs->Pole(i - 1), bs->Pole(i)).Dot(dir) < 0) return nullptr;
  Handle(Geom_BSplineCurve) moved = Handle(Geom_BSplineCurve)::DownCast(bs->Copy());
  const gp_Vec shift = dir.Crossed(normal) * d;
  for (int i = 1; i <= moved->NbPoles(); ++i) moved->SetPole(i, moved->Pole(i).Translated(shift));
  return moved;
}

}  // namespace

namespace ZqI {

errCode CreateOffsetCurve(const ZqCurve* g, double d, ZqCurve*& out) {
  out = nullptr;
  if (g == nullptr || !std::isfinite(d)) return eBadInput;
  return ZqOcct::Fence([&]() {
    ZqCurveSpline c;
    if (!c.Load(*g)) return eBadInput;
    const double size = c.Size();
    const double tol = std::max(kOffsetTolerance, 1e-9 * size);
    ZqCurvePlane plane;
    if (!ZqCommonPlane({&c}, std::max(TqGeContext::gTol.equalPoint, 1e-10 * size), plane))
      return eNotSupported;
    if (HasCorner(c)) return eNotSupported;
    const gp_Vec normal(plane.normal);
    Handle(Geom_BSplineCurve) result;
    if (d == 0.0) {
      result = Handle(Geom_BSplineCurve)::DownCast(c.bs->Copy());
    } else if (plane.straight) {
      result = StraightOffset(c, normal, d);
      if (result.IsNull()) return eNoResult;
    } else {
      const std::vector<double> us = SampleParameters(c);
      if (!DoesNotFold(c, normal, d, us)) return eNoResult;
      Handle(Geom_OffsetCurve) exact = new Geom_OffsetCurve(c.bs, d, plane.normal, true);
      GeomConvert_ApproxCurve approx(exact, 0.5 * tol, GeomAbs_C1, kMaxSegments, kMaxDegree);
      if (!approx.HasResult()) return eNoResult;
      result = approx.Curve();
      if (result.IsNull()) return eNoResult;
      // The approximation keeps the parametrisation: measure it against the exact offset.
      GeomAdaptor_Curve check(result);
      for (double u : us) {
        gp_Pnt q;
        if (!OffsetPoint(c, normal, d, u, q)) return eNoResult;
        if (!(check.Value(u).Distance(q) <= tol)) return eNoResult;
      }
    }
    out = ZqCurveAccess::NewCVCurve(result);
    return eOk;
  });
}

}  // namespace ZqI
