// CreateChamferCurve and CreateFilletCurve: the corner where the two curves meet nearest the seeds
// (ZqCurveIntersector), the side kept on each, then a straight cut at arc lengths along the kept sides
// or an arc of the radius tangent to both kept sides, found by Newton on the two tangent points (the
// arc's centre lies on both curves' offsets by the radius, towards the other curve).
#include <GCPnts_AbscissaPoint.hxx>
#include <GeomConvert.hxx>
#include <Geom_Circle.hxx>
#include <Geom_TrimmedCurve.hxx>
#include <TColgp_Array1OfPnt.hxx>
#include <algorithm>
#include <cmath>

#include "kernel/ZqCVCurve.h"
#include "kernel/ZqCurveGeom.h"
#include "kernel/ZqCurveIntersector.h"
#include "kernel/ZqICurves.h"
#include "kernel/ZqOcct.h"

namespace {

using Side = ZqCurveTrimPoint::TrimDirection;

constexpr int kMaxNewton = 50;
// Corners whose kept sides are closer than this to one line (radians) have no chamfer or fillet.
constexpr double kMinAngle = 1e-9;

// One input at the corner: its curve, the corner parameter and the side kept.
struct Branch {
  ZqCurveSpline curve;
  double corner = 0.0;
  Side side = ZqCurveTrimPoint::kUnset;
  // +1 when the kept side runs towards larger parameters.
  double Sense() const { return side == ZqCurveTrimPoint::kKeepAfter ? 1.0 : -1.0; }
  // The unit direction along the kept side at u.
  gp_Vec Kept(double u) const {
    gp_Pnt p;
    gp_Vec d;
    curve.D1(u, p, d);
    return d.Magnitude() > 0 ? d.Normalized() * Sense() : d;
  }
  // Whether u lies on the kept side of the corner (and on the range of an open curve).
  bool OnKeptSide(double u) const {
    if (!curve.periodic && (u < curve.first || u > curve.last)) return false;
    return (u - corner) * Sense() > 0.0;
  }
};

// The side kept for a seed: its own, else the side of the corner it lies on (the longer part when it
// lies on the corner).
Side KeptSide(const ZqCurveTrimPoint& seed, double seedU, const ZqCurveSpline& c, double corner) {
  if (seed.Side() != ZqCurveTrimPoint::kUnset) return seed.Side();
  const double eps = 1e-9 * c.Span();
  if (seedU < corner - eps) return ZqCurveTrimPoint::kKeepBefore;
  if (seedU > corner + eps) return ZqCurveTrimPoint::kKeepAfter;
  return corner - c.first >= c.last - corner ? ZqCurveTrimPoint::kKeepBefore : ZqCurveTrimPoint::kKeepAfter;
}

double Tolerance(const ZqCurveSpline& a, const ZqCurveSpline& b) {
  return std::max(TqGeContext::gTol.equalPoint, 1e-14 * std::max(a.Size(), b.Size()));
}

// Loads both inputs and finds their corner and kept sides.
ZqI::errCode FindCorner(const ZqCurve* from, const ZqCurve* to, const ZqCurveTrimPoint& seedFrom,
                        const ZqCurveTrimPoint& seedTo, Branch& a, Branch& b) {
  if (!a.curve.Load(*from) || !b.curve.Load(*to)) return ZqI::eBadInput;
  if (!std::isfinite(seedFrom.Parameter()) || !std::isfinite(seedTo.Parameter())) return ZqI::eBadInput;
  const double u0 = a.curve.Clamp(seedFrom.Parameter()), v0 = b.curve.Clamp(seedTo.Parameter());
  ZqCurveIntersector intersector(a.curve, b.curve, Tolerance(a.curve, b.curve));
  ZqCurveMeeting m;
  if (!intersector.Nearest(u0, v0, m)) return ZqI::eNoResult;
  a.corner = m.u;
  b.corner = m.v;
  a.side = KeptSide(seedFrom, u0, a.curve, m.u);
  b.side = KeptSide(seedTo, v0, b.curve, m.v);
  const gp_Vec ka = a.Kept(a.corner), kb = b.Kept(b.corner);
  if (ka.Magnitude() == 0 || kb.Magnitude() == 0) return ZqI::eNoResult;
  const double angle = ka.Angle(kb);
  if (angle < kMinAngle || angle > M_PI - kMinAngle) return ZqI::eNoResult;
  return ZqI::eOk;
}

// The parameter at arc length along the kept side from the corner; false past the end of the curve.
bool AtArcLength(const Branch& br, double length, double& u) {
  const ZqCurveSpline& c = br.curve;
  if (!c.periodic) {
    const double end = br.Sense() > 0 ? c.last : c.first;
    const double available =
        GCPnts_AbscissaPoint::Length(c.adaptor, std::min(br.corner, end), std::max(br.corner, end));
    if (length > available) return false;
  } else if (length >= GCPnts_AbscissaPoint::Length(c.adaptor)) {
    return false;
  }
  GCPnts_AbscissaPoint at(c.adaptor, br.Sense() * length, br.corner);
  if (!at.IsDone()) return false;
  u = c.Clamp(at.Parameter());
  return true;
}

// The in-plane unit normal N x T of the curve at u and its derivative along u.
void Normal(const ZqCurveSpline& c, const gp_Vec& axis, double u, gp_Pnt& p, gp_Vec& d1, gp_Vec& n,
            gp_Vec& dn) {
  gp_Vec d2;
  c.D2(u, p, d1, d2);
  const double len = d1.Magnitude();
  const gp_Vec m = axis.Crossed(d1), dm = axis.Crossed(d2);
  n = m / len;
  dn = dm / len - m * (d1.Dot(d2) / (len * len * len));
}

// The fillet of radius r: the tangent points (s, t) where the centre c lies at r from both curves on
// the sides sa, sb of their normals. False when Newton does not converge within tolerance.
bool SolveFillet(const Branch& a, const Branch& b, const gp_Vec& axis, double r, double sa, double sb,
                 double tol, double& s, double& t, gp_Pnt& c) {
  double lastGap = HUGE_VAL;
  for (int iter = 0; iter < kMaxNewton; ++iter) {
    gp_Pnt pa, pb;
    gp_Vec da, na, dna, db, nb, dnb;
    Normal(a.curve, axis, s, pa, da, na, dna);
    Normal(b.curve, axis, t, pb, db, nb, dnb);
    const gp_Pnt oa = pa.Translated(na * (sa * r)), ob = pb.Translated(nb * (sb * r));
    const gp_Vec f(ob, oa);
    c = oa;
    // Converged to rounding, or no longer improving once within tolerance.
    const double gap = f.Magnitude();
    if (gap <= 1e-3 * tol || (gap <= tol && gap >= 0.5 * lastGap)) return true;
    lastGap = gap;
    // F(s, t) = Oa(s) - Ob(t) in the plane: J = [Oa', -Ob'], solved in the plane's own axes.
    const gp_Vec ja = da + dna * (sa * r), jb = -(db + dnb * (sb * r));
    const gp_Vec e1 = ja.Magnitude() > 0 ? ja.Normalized() : gp_Vec(1, 0, 0);
    const gp_Vec e2 = axis.Crossed(e1);
    const double a11 = ja.Dot(e1), a12 = jb.Dot(e1), a21 = ja.Dot(e2), a22 = jb.Dot(e2);
    const double f1 = -f.Dot(e1), f2 = -f.Dot(e2);
    const double det = a11 * a22 - a12 * a21;
    if (!(std::fabs(det) > 1e-300) || !std::isfinite(det)) return false;
    double ds = (f1 * a22 - a12 * f2) / det, dt = (a11 * f2 - a21 * f1) / det;
    // Keep each step within a tenth of the range, so a wild step cannot jump to another branch.
    const double limA = 0.1 * a.curve.Span(), limB = 0.1 * b.curve.Span();
    const double scale = std::max({1.0, std::fabs(ds) / limA, std::fabs(dt) / limB});
    ds /= scale, dt /= scale;
    s = a.curve.Clamp(s + ds);
    t = b.curve.Clamp(t + dt);
    if (!std::isfinite(s) || !std::isfinite(t)) return false;
  }
  return false;
}

// Whether the direction along the arc about centre with the axis at p points along dir.
bool Along(const gp_Vec& axis, const gp_Pnt& centre, const gp_Pnt& p, const gp_Vec& dir) {
  return axis.Crossed(gp_Vec(centre, p)).Dot(dir) > 0.0;
}

}  // namespace

namespace ZqI {

errCode CreateChamferCurve(const ZqCurve* from, const ZqCurve* to, double distance1, double distance2,
                           const ZqCurveTrimPoint& seedFrom, const ZqCurveTrimPoint& seedTo,
                           ZqCurveTrimPoint& resultFrom, ZqCurveTrimPoint& resultTo, ZqCurve*& out) {
  out = nullptr;
  if (from == nullptr || to == nullptr) return eBadInput;
  if (!(distance1 > 0) || !(distance2 > 0) || !std::isfinite(distance1) || !std::isfinite(distance2))
    return eBadInput;
  return ZqOcct::Fence([&]() {
    Branch a, b;
    const errCode corner = FindCorner(from, to, seedFrom, seedTo, a, b);
    if (corner != eOk) return corner;
    double s = 0.0, t = 0.0;
    if (!AtArcLength(a, distance1, s) || !AtArcLength(b, distance2, t)) return eNoResult;
    const gp_Pnt p = a.curve.Value(s), q = b.curve.Value(t);
    if (p.Distance(q) <= TqGeContext::gTol.equalPoint) return eNoResult;
    TColgp_Array1OfPnt poles(1, 2);
    poles.SetValue(1, p);
    poles.SetValue(2, q);
    TColStd_Array1OfReal knots(1, 2);
    TColStd_Array1OfInteger mults(1, 2);
    knots.SetValue(1, 0.0);
    knots.SetValue(2, 1.0);
    mults.SetValue(1, 2);
    mults.SetValue(2, 2);
    Handle(Geom_BSplineCurve) segment = new Geom_BSplineCurve(poles, knots, mults, 1);
    out = ZqCurveAccess::NewCVCurve(segment);
    resultFrom = ZqCurveTrimPoint(s, a.side);
    resultTo = ZqCurveTrimPoint(t, b.side);
    return eOk;
  });
}

errCode CreateFilletCurve(const ZqCurve* from, const ZqCurve* to, double radius,
                          const ZqCurveTrimPoint& seedFrom, const ZqCurveTrimPoint& seedTo,
                          ZqCurveTrimPoint& resultFrom, ZqCurveTrimPoint& resultTo, ZqCurve*& out) {
  out = nullptr;
  if (from == nullptr || to == nullptr) return eBadInput;
  if (!(radius > 0) || !std::isfinite(radius)) return eBadInput;
  return ZqOcct::Fence([&]() {
    Branch a, b;
    const errCode corner = FindCorner(from, to, seedFrom, seedTo, a, b);
    if (corner != eOk) return corner;
    const double tol = Tolerance(a.curve, b.curve);
    ZqCurvePlane plane;
    if (!ZqCommonPlane({&a.curve, &b.curve}, tol, plane)) return eBadInput;
    if (plane.straight) return eNoResult;
    const gp_Vec axis(plane.normal);
    // The centre lies towards the other curve's kept side on each curve's normal.
    const gp_Vec ka = a.Kept(a.corner), kb = b.Kept(b.corner);
    gp_Pnt p;
    gp_Vec d, n, dn;
    Normal(a.curve, axis, a.corner, p, d, n, dn);
    const double sa = n.Dot(kb) > 0 ? 1.0 : -1.0;
    Normal(b.curve, axis, b.corner, p, d, n, dn);
    const double sb = n.Dot(ka) > 0 ? 1.0 : -1.0;
    // Start from the tangent points of the straight corner: r / tan(angle / 2) along each kept side.
    const double reach = radius / std::tan(0.5 * ka.Angle(kb));
    gp_Vec da, db;
    a.curve.D1(a.corner, p, da);
    b.curve.D1(b.corner, p, db);
    double s = a.curve.Clamp(a.corner + a.Sense() * reach / da.Magnitude());
    double t = b.curve.Clamp(b.corner + b.Sense() * reach / db.Magnitude());
    gp_Pnt centre;
    if (!SolveFillet(a, b, axis, radius, sa, sb, tol, s, t, centre)) return eNoResult;
    if (!a.OnKeptSide(s) || !b.OnKeptSide(t)) return eNoResult;
    // The arc leaves from's tangent point against from's kept side and arrives along to's.
    const gp_Pnt p1 = a.curve.Value(s), p2 = b.curve.Value(t);
    const gp_Vec arcAxis = Along(axis, centre, p1, -a.Kept(s)) ? axis : -axis;
    if (!Along(arcAxis, centre, p2, b.Kept(t))) return eNoResult;
    const gp_Vec r1(centre, p1), r2(centre, p2);
    if (r1.Magnitude() <= tol || r2.Magnitude() <= tol) return eNoResult;
    double sweep = std::atan2(r1.Crossed(r2).Dot(arcAxis), r1.Dot(r2));
    if (sweep <= 0.0) sweep += 2.0 * M_PI;
    if (!(sweep > kMinAngle) || !(sweep < 2.0 * M_PI - kMinAngle)) return eNoResult;
    Handle(Geom_Circle) circle = new Geom_Circle(gp_Ax2(centre, gp_Dir(arcAxis), gp_Dir(r1)), radius);
    Handle(Geom_TrimmedCurve) arc = new Geom_TrimmedCurve(circle, 0.0, sweep);
    Handle(Geom_BSplineCurve) bs = GeomConvert::CurveToBSplineCurve(arc);
    if (bs.IsNull()) return eNoResult;
    out = ZqCurveAccess::NewCVCurve(bs);
    resultFrom = ZqCurveTrimPoint(s, a.side);
    resultTo = ZqCurveTrimPoint(t, b.side);
    return eOk;
  });
}

}  // namespace ZqI
