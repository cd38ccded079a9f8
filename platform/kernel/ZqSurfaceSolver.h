// ZqSurfaceSolver (private to the kernel): a surface of any kind evaluated fast (the span evaluator for
// B-splines, OCCT's adaptor for others) together with the local solvers the surface-derived curve
// builders share: the nearest point of the surface to a point from a start (u, v), a global start from a
// sampled grid, and the wrapping of a uv curve into a curve on the whole surface. It builds no curves
// of its own.
#pragma once

#include <Geom2d_Curve.hxx>
#include <GeomAdaptor_Surface.hxx>
#include <Geom_Surface.hxx>
#include <gp_Pnt.hxx>
#include <gp_Vec.hxx>
#include <vector>

#include "kernel/ZqSpanEvaluator.h"

class ZqCurve;
class ZqSurface;

class ZqSurfaceSolver {
 public:
  // Binds the surface's geometry (a sheet's base surface: the whole surface of a trim chain). False
  // when it has none. May throw OCCT exceptions: call inside a fence.
  bool Load(const ZqSurface& surface);

  // (u, v) brought into the box: periodic directions folded into the period, open ones clamped.
  void Fold(double& u, double& v) const;
  void D0(double u, double v, gp_Pnt& p) const;
  gp_Pnt Value(double u, double v) const {
    gp_Pnt p;
    D0(u, v, p);
    return p;
  }
  void D1(double u, double v, gp_Pnt& p, gp_Vec& su, gp_Vec& sv) const;
  void D2(double u, double v, gp_Pnt& p, gp_Vec& su, gp_Vec& sv, gp_Vec& suu, gp_Vec& suv, gp_Vec& svv) const;
  // Unit normal su x sv at (u, v); false where it vanishes.
  bool Normal(double u, double v, gp_Pnt& p, gp_Vec& n) const;

  // The nearest point of the surface to x by Newton's method from (u, v), kept in the box; (u, v) is
  // updated. onEdge (when given) tells that the answer sits on an open edge of the box with x beyond it,
  // i.e. x has no foot on the surface there. Answers the distance.
  double Project(const gp_Pnt& x, double& u, double& v, bool* onEdge = nullptr) const;
  // The nearest point of a sampled grid (about 6 samples per knot span and direction) to x: a start
  // for Project far from any known point.
  void GridStart(const gp_Pnt& x, double& u, double& v) const;
  // Whether the foot (u, v) of x is a local minimum of the distance (not a saddle or the far side).
  bool IsNearest(const gp_Pnt& x, double u, double v) const;
  // The foot of x followed from a neighbour's (u, v): Project from there, kept when the distance is
  // within bound (the neighbour's distance plus how far x moved: the nearest distance cannot grow
  // faster) and the foot is a minimum, else the better of that and a global projection.
  double Track(const gp_Pnt& x, double& u, double& v, double bound, bool* onEdge = nullptr) const;
  // Project from the grid's best start.
  double ProjectGlobal(const gp_Pnt& x, double& u, double& v, bool* onEdge = nullptr) const;

  // The diagonal of the box of the surface's grid samples: the size tolerances scale with.
  double Size() const;
  // Whether a direction is periodic (0 u, 1 v), and the box (u0, u1, v0, v1).
  bool Periodic(int dir) const { return m_periodic[dir]; }
  const double* Box() const { return m_box; }
  // Knot spans per direction (1 for kinds without knots).
  int Spans(int dir) const { return m_spans[dir]; }
  // The whole surface's geometry.
  const Handle(Geom_Surface) & Geometry() const { return m_surface; }

 private:
  void BuildGrid() const;

  Handle(Geom_Surface) m_surface;
  GeomAdaptor_Surface m_adaptor;
  mutable ZqSpanEvaluator::SurfaceData m_span;
  bool m_useSpan = false;
  double m_box[4] = {0, 0, 0, 0};
  bool m_periodic[2] = {false, false};
  int m_spans[2] = {1, 1};
  mutable std::vector<gp_Pnt> m_grid;
  mutable std::vector<double> m_gridU, m_gridV;
  mutable double m_size = 0.0;
};

// A new CV curve on a surface (kind 106) whose uv curve is uv (a B-spline, converted when another
// kind) on the whole surface of source (a sheet's base surface, so the uv holds on every link of a
// trim chain). Null on failure. May throw OCCT exceptions: call inside a fence.
ZqCurve* ZqNewCurveOnWholeSurface(const Handle(Geom2d_Curve) & uv, const ZqSurface& source);

// A C2 cubic uv curve through the points at the parameters (strictly increasing; at least 2 points, a
// line for 2); a closed curve repeats its first point last. Null on failure. May throw OCCT
// exceptions: call inside a fence.
Handle(Geom2d_Curve)
    ZqInterpolateUV(const std::vector<double>& u, const std::vector<double>& v, const std::vector<double>& t);

// A uv point of a derived curve at parameter t: (u, v) comes in as a start (a neighbour's answer) and
// goes out as the answer; false where the curve has no point.
using ZqUVSampler = bool (*)(void* context, double t, double& u, double& v);

// The uv curve of a derived curve over [a, b] (its parameter being t): sampled at n + 1 even
// parameters, each sample started from the previous one, interpolated, and refined (samples doubled,
// up to 4096) until the curve's 3-D point at every midpoint lies within tol of the sampler's. Null when
// a sample fails. May throw OCCT exceptions: call inside a fence.
Handle(Geom2d_Curve) ZqFitUVCurve(const ZqSurfaceSolver& surface, ZqUVSampler sampler, void* context,
                                  double a, double b, int n, double u0, double v0, double tol);
