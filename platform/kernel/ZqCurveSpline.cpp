// The exact B-spline of any kernel curve and the plane of a set of curves.
#include "kernel/ZqCurveSpline.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "kernel/ZqCVCurve.h"
#include "kernel/ZqCurveGeom.h"

namespace {

// Turns a kernel curve into a B-spline with its range and evaluator, and fits one plane to the
// poles of several such splines. Load has to succeed first: Size and ZqCommonPlane dereference bs
// unchecked, and a failed Load leaves it null. The plane is found from poles alone, without
// sampling a curve.
bool FinitePoles(const Handle(Geom_BSplineCurve) & bs) {
  for (int i = 1; i <= bs->NbPoles(); ++i) {
    const gp_Pnt& p = bs->Pole(i);
    if (!std::isfinite(p.X()) || !std::isfinite(p.Y()) || !std::isfinite(p.Z())) return false;
  }
  return true;
}

// The world axis least aligned with d, made perpendicular to it.
gp_Dir PerpendicularAxis(const gp_Vec& d) {
  const gp_Dir axes[3] = {gp_Dir(0, 0, 1), gp_Dir(0, 1, 0), gp_Dir(1, 0, 0)};
  const gp_Dir line(d);
  const gp_Dir* best = &axes[0];
  // The 1e-12 margin lets near ties keep the earlier axis: for a line along z, both y and x give
  // 0, so y stays.
  for (const gp_Dir& a : axes)
    if (std::fabs(a.Dot(line)) < std::fabs(best->Dot(line)) - 1e-12) best = &a;
  // Removing the part along the line cannot leave zero, because the least aligned axis has a
  // cosine of at most about 0.58.
  gp_Vec n = gp_Vec(*best) - gp_Vec(line) * best->Dot(line);
  return gp_Dir(n);
}

// Points the normal to the positive side of z, else y, else x.
gp_Dir Oriented(const gp_Dir& n) {
  // Components within 1e-12 count as zero, so rounding noise in z cannot flip a normal lying in
  // the xy plane.
  const double s = std::fabs(n.Z()) > 1e-12 ? n.Z() : std::fabs(n.Y()) > 1e-12 ? n.Y() : n.X();
  return s < 0 ? n.Reversed() : n;
}

}  // namespace

bool ZqCurveSpline::Load(const ZqCurve& curve) {
  bs.Nullify();
  if (!curve.IsValid()) return false;
  if (curve.Kind() == ZqKind::kCurve || curve.Kind() == ZqKind::kCVCurve)
    bs = ZqCurveAccess::ToBSpline(ZqCurveAccess::Curve(curve));
  if (bs.IsNull()) {
    // The temporary CV curve is freed here; the handle in bs keeps its geometry alive.
    std::unique_ptr<ZqCVCurve> cv(curve.ToCVCurve());
    if (cv) bs = Handle(Geom_BSplineCurve)::DownCast(ZqCurveAccess::Curve(*cv));
  }
  if (bs.IsNull() || !FinitePoles(bs)) {
    bs.Nullify();
    return false;
  }
  first = bs->FirstParameter();
  last = bs->LastParameter();
  periodic = bs->IsPeriodic();
  // Written as a negation so that a NaN bound is refused too.
  if (!(last > first)) {
    bs.Nullify();
    return false;
  }
  adaptor.Load(bs);
  return true;
}

double ZqCurveSpline::Clamp(double u) const {
  if (periodic) return ZqCurveParam::IntoPeriod(u, first, last);
  return std::min(std::max(u, first), last);
}

double ZqCurveSpline::Size() const {
  double lo[3] = {HUGE_VAL, HUGE_VAL, HUGE_VAL}, hi[3] = {-HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
  for (int i = 1; i <= bs->NbPoles(); ++i) {
    const gp_Pnt& p = bs->Pole(i);
    const double c[3] = {p.X(), p.Y(), p.Z()};
    for (int k = 0; k < 3; ++k) lo[k] = std::min(lo[k], c[k]), hi[k] = std::max(hi[k], c[k]);
  }
  return std::sqrt((hi[0] - lo[0]) * (hi[0] - lo[0]) + (hi[1] - lo[1]) * (hi[1] - lo[1]) +
                   (hi[2] - lo[2]) * (hi[2] - lo[2]));
}

bool ZqCommonPlane(const std::vector<const ZqCurveSpline*>& curves, double tolerance, ZqCurvePlane& plane) {
  std::vector<gp_Pnt> pts;
  for (const ZqCurveSpline* c : curves)
    for (int i = 1; i <= c->bs->NbPoles(); ++i) pts.push_back(c->bs->Pole(i));
  if (pts.empty()) return false;
  // A: any point; B: the farthest from A; C: the farthest from the line AB.
  const gp_Pnt a = pts.front();
  gp_Pnt b = a;
  for (const gp_Pnt& p : pts)
    if (p.SquareDistance(a) > b.SquareDistance(a)) b = p;
  const gp_Vec ab(a, b);
  if (ab.Magnitude() <= tolerance) return false;
  const gp_Dir line(ab);
  double far = 0.0;
  gp_Vec across;
  for (const gp_Pnt& p : pts) {
    const gp_Vec ap(a, p);
    // The part of ap perpendicular to the line; its length is the point's distance from AB.
    const gp_Vec off = ap - gp_Vec(line) * ap.Dot(gp_Vec(line));
    if (off.Magnitude() > far) far = off.Magnitude(), across = off;
  }
  plane.origin = a;
  if (far <= tolerance) {
    plane.straight = true;
    plane.normal = Oriented(PerpendicularAxis(ab));
    return true;
  }
  plane.straight = false;
  // For poles (0,0,0), (4,0,0), (1,2,0), line is +x and across is (0,2,0), giving normal +z.
  plane.normal = Oriented(gp_Dir(gp_Vec(line).Crossed(across)));
  // The plane is already filled in here, so its contents mean nothing when this returns false.
  for (const gp_Pnt& p : pts)
    if (std::fabs(gp_Vec(a, p).Dot(gp_Vec(plane.normal))) > tolerance) return false;
  return true;
}
