// ZqCurveSpline (private to the kernel): the exact B-spline of a kernel curve of any kind in the curve's
// own parametrisation, with the span-cached evaluator the builders of ZqICurveIntersect, ZqIFilletCurves,
// ZqIBlendCurve and ZqIOffsetCurve walk it with; and the plane a set of such curves lies in. Nothing
// here builds or owns kernel objects.
#pragma once

#include <GeomAdaptor_Curve.hxx>
#include <Geom_BSplineCurve.hxx>
#include <gp_Dir.hxx>
#include <gp_Pnt.hxx>
#include <gp_Vec.hxx>
#include <vector>

class ZqCurve;

struct ZqCurveSpline {
  // Takes the curve's B-spline (shared, never changed here) or, for the kinds with another
  // representation, that of its exact CV form. False when the curve has no geometry, an empty range
  // or non-finite control vertices.
  bool Load(const ZqCurve& curve);

  // u brought onto the range: folded into the period of a periodic curve, clamped otherwise.
  double Clamp(double u) const;
  // The length of the range.
  double Span() const { return last - first; }
  gp_Pnt Value(double u) const { return adaptor.Value(u); }
  void D1(double u, gp_Pnt& p, gp_Vec& d1) const { adaptor.D1(u, p, d1); }
  void D2(double u, gp_Pnt& p, gp_Vec& d1, gp_Vec& d2) const { adaptor.D2(u, p, d1, d2); }
  // Diagonal of the control vertices' box: the size the builders scale their tolerances by.
  double Size() const;

  Handle(Geom_BSplineCurve) bs;
  GeomAdaptor_Curve adaptor;
  double first = 0.0;
  double last = 0.0;
  bool periodic = false;
};

// The plane of some curves: a point on it and its unit normal. The normal of a plane through a line is
// the world axis (z, then y, then x) least aligned with the line, made perpendicular to it; every normal
// points to the positive side of z (of y when it lies in the xy plane, then of x).
struct ZqCurvePlane {
  gp_Pnt origin;
  gp_Dir normal;
  // True when every curve lies on one straight line (the plane is then one of many).
  bool straight = false;
};

// The plane every control vertex of the curves lies in, within tolerance (a B-spline lies in a plane
// exactly when its control vertices do). False when they do not, or when all coincide.
bool ZqCommonPlane(const std::vector<const ZqCurveSpline*>& curves, double tolerance, ZqCurvePlane& plane);
