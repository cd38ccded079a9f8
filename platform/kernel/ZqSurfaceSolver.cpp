// The surface solver: binding a surface's evaluator, Newton projection onto it, the grid start, and the
// wrapping and interpolation of uv curves the surface-derived curve builders answer with.
#include "kernel/ZqSurfaceSolver.h"

#include <Geom2dAPI_Interpolate.hxx>
#include <Geom2dConvert.hxx>
#include <Geom2d_BSplineCurve.hxx>
#include <Geom_BSplineSurface.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColStd_HArray1OfReal.hxx>
#include <TColgp_Array1OfPnt2d.hxx>
#include <TColgp_HArray1OfPnt2d.hxx>
#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

#include "kernel/ZqCVSurface.h"
#include "kernel/ZqCurveGeom.h"
#include "kernel/ZqCurveOnSurface.h"
#include "kernel/ZqCurveOnSurfaceOcct.h"
#include "kernel/ZqSheetSurface.h"
#include "kernel/ZqSpanEvaluatorOcct.h"
#include "kernel/ZqSurfaceOcct.h"

// Binds everything the other methods read, so it has to succeed before any of them is called. The
// box, the periodic flags and the sample grid are snapshots: after the surface's geometry is
// edited, Load must run again. A null geometry answers false and leaves the previous binding as it
// was.
bool ZqSurfaceSolver::Load(const ZqSurface& surface) {
  const Handle(Geom_Surface)& g = ZqSurfaceAccess::Surface(surface);
  if (g.IsNull()) return false;
  m_surface = g;
  m_adaptor.Load(g);
  g->Bounds(m_box[0], m_box[1], m_box[2], m_box[3]);
  m_periodic[0] = g->IsUPeriodic();
  m_periodic[1] = g->IsVPeriodic();
  Handle(Geom_BSplineSurface) bs = Handle(Geom_BSplineSurface)::DownCast(g);
  // When the span evaluator cannot be loaded, the B-spline is evaluated through the adaptor bound
  // above, like any other kind.
  m_useSpan = !bs.IsNull() && ZqLoadSpanSurface(bs, m_span);
  m_spans[0] = m_spans[1] = 1;
  if (!bs.IsNull()) {
    // NbUKnots counts distinct knots, so 5 knots make 4 spans.
    m_spans[0] = std::max(1, bs->NbUKnots() - 1);
    m_spans[1] = std::max(1, bs->NbVKnots() - 1);
  }
  // An empty grid is the sign that makes Size and GridStart sample again; without this they would
  // answer for the surface bound before.
  m_grid.clear();
  m_size = 0.0;
  // The members are already rebound when this answers false. Fold's clamp and Project's step limit
  // rely on each range being finite and of positive width.
  return std::isfinite(m_box[0]) && std::isfinite(m_box[1]) && std::isfinite(m_box[2]) &&
         std::isfinite(m_box[3]) && m_box[0] < m_box[1] && m_box[2] < m_box[3];
}

void ZqSurfaceSolver::Fold(double& u, double& v) const {
  u = m_periodic[0] ? ZqCurveParam::IntoPeriod(u, m_box[0], m_box[1]) : std::clamp(u, m_box[0], m_box[1]);
  v = m_periodic[1] ? ZqCurveParam::IntoPeriod(v, m_box[2], m_box[3]) : std::clamp(v, m_box[2], m_box[3]);
}

void ZqSurfaceSolver::D0(double u, double v, gp_Pnt& p) const {
  Fold(u, v);
  if (m_useSpan) {
    double out[3];
    ZqSpanEvaluator::EvaluateSurface(m_span.net, m_span.cache, u, v, 0, out);
    p.SetCoord(out[0], out[1], out[2]);
    return;
  }
  p = m_adaptor.Value(u, v);
}

void ZqSurfaceSolver::D1(double u, double v, gp_Pnt& p, gp_Vec& su, gp_Vec& sv) const {
  Fold(u, v);
  if (m_useSpan) {
    // Order 1 fills nine doubles: the point, then su, then sv.
    double out[9];
    ZqSpanEvaluator::EvaluateSurface(m_span.net, m_span.cache, u, v, 1, out);
    p.SetCoord(out[0], out[1], out[2]);
    su.SetCoord(out[3], out[4], out[5]);
    sv.SetCoord(out[6], out[7], out[8]);
    return;
  }
  m_adaptor.D1(u, v, p, su, sv);
}

void ZqSurfaceSolver::D2(double u, double v, gp_Pnt& p, gp_Vec& su, gp_Vec& sv, gp_Vec& suu, gp_Vec& suv,
                         gp_Vec& svv) const {
  Fold(u, v);
  if (m_useSpan) {
    double out[18];
    ZqSpanEvaluator::EvaluateSurface(m_span.net, m_span.cache, u, v, 2, out);
    p.SetCoord(out[0], out[1], out[2]);
    su.SetCoord(out[3], out[4], out[5]);
    sv.SetCoord(out[6], out[7], out[8]);
    suu.SetCoord(out[9], out[10], out[11]);
    suv.SetCoord(out[12], out[13], out[14]);
    svv.SetCoord(out[15], out[16], out[17]);
    return;
  }
  // The adaptor takes the two pure second derivatives before the mixed one, so svv and suv stand
  // in another order here than in this method's own signature.
  m_adaptor.D2(u, v, p, su, sv, suu, svv, suv);
}

bool ZqSurfaceSolver::Normal(double u, double v, gp_Pnt& p, gp_Vec& n) const {
  gp_Vec su, sv;
  D1(u, v, p, su, sv);
  n = su.Crossed(sv);
  const double len = n.Magnitude();
  const double scale = su.Magnitude() * sv.Magnitude();
  // len / scale is the sine of the angle between the partials, so the limit does not depend on the
  // surface's size or parametrization. The negated comparisons also turn NaN away. On false, p is
  // set but n is not of unit length.
  if (!(len > 1e-12 * scale) || !(scale > 0.0)) return false;
  n /= len;
  return true;
}

// Minimises half the squared distance from x to S(u, v). The gradient is (su.r, sv.r) with r = S -
// x, and a, b, c are the entries of the symmetric second-derivative matrix. The search is local:
// which foot it finds depends on the start.
double ZqSurfaceSolver::Project(const gp_Pnt& x, double& u, double& v, bool* onEdge) const {
  Fold(u, v);
  // A length in space, not in parameters. The first call of Size samples the grid, which uses only
  // D0 and so cannot come back here.
  const double eps = 1e-15 * std::max(1.0, Size());
  gp_Pnt p;
  gp_Vec su, sv, suu, suv, svv;
  for (int it = 0; it < 40; ++it) {
    D2(u, v, p, su, sv, suu, suv, svv);
    const gp_Vec r(x, p);
    const double gu = su.Dot(r), gv = sv.Dot(r);
    double a = su.Dot(su) + suu.Dot(r), b = su.Dot(sv) + suv.Dot(r), c = sv.Dot(sv) + svv.Dot(r);
    double det = a * c - b * b;
    // A Newton step on a matrix that is not positive definite may head for a saddle or a maximum.
    // Dropping the second-derivative terms leaves a matrix whose step goes downhill wherever su
    // and sv are independent.
    if (!(a > 0.0 && det > 1e-14 * (a * c + b * b))) {  // not convex here: Gauss-Newton
      a = su.Dot(su);
      b = su.Dot(sv);
      c = sv.Dot(sv);
      det = a * c - b * b;
      // Parallel or vanishing partials give no step, so the search ends at the present (u, v).
      if (!(det > 0.0)) break;
    }
    // Solves the 2 x 2 system by Cramer's rule. With a = 4, b = 0, c = 1, gu = 2 and gv = 1, det
    // is 4, du is -0.5 and dv is -1.
    double du = -(c * gu - b * gv) / det, dv = -(a * gv - b * gu) / det;
    // Keep steps modest so a far start does not leap across the surface.
    const double limU = 0.5 * (m_box[1] - m_box[0]), limV = 0.5 * (m_box[3] - m_box[2]);
    // One factor scales both steps, which keeps their direction. In a u range of 0 to 10 a du of
    // 20 gives k = 4, so du becomes 5 and dv is quartered too.
    const double k = std::max({1.0, std::fabs(du) / limU, std::fabs(dv) / limV});
    du /= k;
    dv /= k;
    double nu = u + du, nv = v + dv;
    if (!m_periodic[0] && (nu <= m_box[0] || nu >= m_box[1])) {
      nu = std::clamp(nu, m_box[0], m_box[1]);
      // Along the edge only: minimise in v with u held.
      if (c > 0.0) nv = v - gv / c;
    }
    if (!m_periodic[1] && (nv <= m_box[2] || nv >= m_box[3])) {
      nv = std::clamp(nv, m_box[2], m_box[3]);
    }
    if (!m_periodic[0]) nu = std::clamp(nu, m_box[0], m_box[1]);
    // Measures the step after clamping and as a length on the surface, so a point held at an edge
    // or corner ends the loop although the unclamped step is still long.
    const double moved = std::fabs(nu - u) * su.Magnitude() + std::fabs(nv - v) * sv.Magnitude();
    u = nu;
    v = nv;
    if (moved <= eps) break;
  }
  // In a periodic direction the steps may have left the period; the evaluators fold only their own
  // copies, so the answer is folded here.
  Fold(u, v);
  // p and the partials still belong to the position before the last step, so they are taken again
  // for the edge test and the distance.
  D1(u, v, p, su, sv);
  const gp_Vec r(x, p);
  if (onEdge != nullptr) {
    // x lies beyond an open edge when it is off the surface and the gradient still points across the
    // edge there.
    const double dist = r.Magnitude();
    const double gu = su.Dot(r), gv = sv.Dot(r);
    bool beyond = false;
    // For a point on the surface, r is only rounding noise and its direction says nothing about
    // the edge.
    if (dist > 1e-12 * std::max(1.0, Size())) {
      const double tu = 1e-10 * dist * su.Magnitude(), tv = 1e-10 * dist * sv.Magnitude();
      // At the low edge a positive gradient means the distance would still shrink with a smaller
      // u, outside the box; at the high edge the sign is reversed.
      if (!m_periodic[0] && ((u <= m_box[0] && gu > tu) || (u >= m_box[1] && gu < -tu))) beyond = true;
      if (!m_periodic[1] && ((v <= m_box[2] && gv > tv) || (v >= m_box[3] && gv < -tv))) beyond = true;
    }
    *onEdge = beyond;
  }
  return r.Magnitude();
}

void ZqSurfaceSolver::BuildGrid() const {
  // One span gives 12 intervals (6 raised to the minimum), 4 spans give 24 and 20 spans give 96,
  // so the grid never exceeds 97 x 97 points.
  const int nu = std::clamp(6 * m_spans[0], 12, 96), nv = std::clamp(6 * m_spans[1], 12, 96);
  m_grid.resize(static_cast<size_t>((nu + 1) * (nv + 1)));
  m_gridU.resize(static_cast<size_t>(nu + 1));
  m_gridV.resize(static_cast<size_t>(nv + 1));
  for (int i = 0; i <= nu; ++i) m_gridU[i] = m_box[0] + (m_box[1] - m_box[0]) * i / nu;
  for (int j = 0; j <= nv; ++j) m_gridV[j] = m_box[2] + (m_box[3] - m_box[2]) * j / nv;
  double mn[3] = {1e300, 1e300, 1e300}, mx[3] = {-1e300, -1e300, -1e300};
  for (int i = 0; i <= nu; ++i)
    for (int j = 0; j <= nv; ++j) {
      // v runs fastest, and GridStart splits the index the same way. With nv = 12 the stride is
      // 13, so i = 2, j = 5 is stored at 31, and 31 / 13 = 2, 31 % 13 = 5.
      gp_Pnt& p = m_grid[static_cast<size_t>(i * (nv + 1) + j)];
      D0(m_gridU[i], m_gridV[j], p);
      for (int k = 0; k < 3; ++k) {
        mn[k] = std::min(mn[k], p.Coord(k + 1));
        mx[k] = std::max(mx[k], p.Coord(k + 1));
      }
    }
  m_size = std::sqrt((mx[0] - mn[0]) * (mx[0] - mn[0]) + (mx[1] - mn[1]) * (mx[1] - mn[1]) +
                     (mx[2] - mn[2]) * (mx[2] - mn[2]));
}

double ZqSurfaceSolver::Size() const {
  // Fills mutable members from a const method, so threads sharing one solver must not make the
  // first call at the same time.
  if (m_grid.empty()) BuildGrid();
  return m_size;
}

void ZqSurfaceSolver::GridStart(const gp_Pnt& x, double& u, double& v) const {
  if (m_grid.empty()) BuildGrid();
  const size_t nv = m_gridV.size();
  double best = std::numeric_limits<double>::max();
  size_t at = 0;
  for (size_t k = 0; k < m_grid.size(); ++k) {
    const double d = m_grid[k].SquareDistance(x);
    if (d < best) {
      best = d;
      at = k;
    }
  }
  u = m_gridU[at / nv];
  v = m_gridV[at % nv];
}

// Tests the second derivatives of half the squared distance, which means something only at a foot,
// as Project leaves it. On a circular section of radius 5 with the foot 8 away through the centre,
// the entry along it is su.su * (1 - 8 / 5), which is negative, so the foot is refused.
bool ZqSurfaceSolver::IsNearest(const gp_Pnt& x, double u, double v) const {
  gp_Pnt p;
  gp_Vec su, sv, suu, suv, svv;
  D2(u, v, p, su, sv, suu, suv, svv);
  const gp_Vec r(x, p);
  const double a = su.Dot(su) + suu.Dot(r), b = su.Dot(sv) + suv.Dot(r), c = sv.Dot(sv) + svv.Dot(r);
  // On an edge the foot may be a minimum along the edge only; the interior test is for the rest.
  const bool edgeU = !m_periodic[0] && (u <= m_box[0] || u >= m_box[1]);
  const bool edgeV = !m_periodic[1] && (v <= m_box[2] || v >= m_box[3]);
  if (edgeU && edgeV) return true;
  if (edgeU) return c >= 0.0;
  if (edgeV) return a >= 0.0;
  // The small slack admits feet where the determinant is zero but for rounding.
  return a >= 0.0 && c >= 0.0 && a * c - b * b >= -1e-12 * (a * c + b * b);
}

double ZqSurfaceSolver::Track(const gp_Pnt& x, double& u, double& v, double bound, bool* onEdge) const {
  double tu = u, tv = v;
  bool tEdge = false;
  const double d = Project(x, tu, tv, &tEdge);
  if (d <= bound && IsNearest(x, tu, tv)) {
    u = tu;
    v = tv;
    if (onEdge != nullptr) *onEdge = tEdge;
    return d;
  }
  double gu, gv;
  bool gEdge = false;
  const double g = ProjectGlobal(x, gu, gv, &gEdge);
  // On a tie the local foot stays, which keeps the answer next to its neighbour's. With a bound of
  // 2.1, a local distance of 3 leads here, and a global one of 1.9 replaces it.
  if (g < d) {
    u = gu;
    v = gv;
    if (onEdge != nullptr) *onEdge = gEdge;
    return g;
  }
  u = tu;
  v = tv;
  if (onEdge != nullptr) *onEdge = tEdge;
  return d;
}

double ZqSurfaceSolver::ProjectGlobal(const gp_Pnt& x, double& u, double& v, bool* onEdge) const {
  // The incoming u and v are overwritten, so they need no value.
  GridStart(x, u, v);
  return Project(x, u, v, onEdge);
}

ZqCurve* ZqNewCurveOnWholeSurface(const Handle(Geom2d_Curve) & uv, const ZqSurface& source) {
  if (uv.IsNull()) return nullptr;
  Handle(Geom2d_BSplineCurve) bs = Handle(Geom2d_BSplineCurve)::DownCast(uv);
  if (bs.IsNull()) bs = Geom2dConvert::CurveToBSplineCurve(uv);
  if (bs.IsNull()) return nullptr;
  std::unique_ptr<ZqCVCurveOnSurface> c(new ZqCVCurveOnSurface());
  if (ZqSheetSurface::Cast(&source) != nullptr) {
    ZqCVSurface whole;
    // SetSurface takes the handle itself, so a copy is passed to keep the new curve's surface
    // apart from the source's.
    ZqSurfaceAccess::SetSurface(whole,
                                Handle(Geom_Surface)::DownCast(ZqSurfaceAccess::Surface(source)->Copy()));
    if (!ZqUVCurveAccess::Set(*c, bs, whole, {})) return nullptr;
  } else if (!ZqUVCurveAccess::Set(*c, bs, source, {})) {
    return nullptr;
  }
  // Ownership passes to the caller; until here the unique_ptr frees the curve on a failed Set or
  // an exception.
  return c.release();
}

Handle(Geom2d_Curve) ZqInterpolateUV(const std::vector<double>& u, const std::vector<double>& v,
                                     const std::vector<double>& t) {
  const int n = static_cast<int>(t.size());
  if (n < 2 || u.size() != t.size() || v.size() != t.size()) return Handle(Geom2d_Curve)();
  for (int i = 1; i < n; ++i)
    if (!(t[i] > t[i - 1])) return Handle(Geom2d_Curve)();
  if (n == 2) {
    TColgp_Array1OfPnt2d poles(1, 2);
    poles(1) = gp_Pnt2d(u[0], v[0]);
    poles(2) = gp_Pnt2d(u[1], v[1]);
    TColStd_Array1OfReal knots(1, 2);
    knots(1) = t[0];
    knots(2) = t[1];
    TColStd_Array1OfInteger mults(1, 2);
    // Multiplicity 2, the degree plus one, makes the line start and end exactly at its two poles.
    mults.Init(2);
    return new Geom2d_BSplineCurve(poles, knots, mults, 1);
  }
  Handle(TColgp_HArray1OfPnt2d) pts = new TColgp_HArray1OfPnt2d(1, n);
  Handle(TColStd_HArray1OfReal) par = new TColStd_HArray1OfReal(1, n);
  for (int i = 0; i < n; ++i) {
    pts->SetValue(i + 1, gp_Pnt2d(u[i], v[i]));
    par->SetValue(i + 1, t[i]);
  }
  // Not periodic, so a closed curve meets itself in position only. The last argument is the
  // distance under which consecutive uv points count as coincident and are refused.
  Geom2dAPI_Interpolate interp(pts, par, Standard_False, 1e-13);
  interp.Perform();
  if (!interp.IsDone()) return Handle(Geom2d_Curve)();
  return Handle(Geom2d_Curve)(interp.Curve());
}

Handle(Geom2d_Curve) ZqFitUVCurve(const ZqSurfaceSolver& surface, ZqUVSampler sampler, void* context,
                                  double a, double b, int n, double u0, double v0, double tol) {
  if (!(b > a) || n < 1) return Handle(Geom2d_Curve)();
  // A periodic direction keeps each answer within half a period of its start, so the uv curve runs on
  // across the seam instead of jumping back.
  const double* box = surface.Box();
  auto unwrap = [&](double& x, double near, int dir) {
    if (!surface.Periodic(dir)) return;
    const double period = box[2 * dir + 1] - box[2 * dir];
    // With a period of 6, a start of 5.9 and an answer of 0.1, round(5.8 / 6) is 1 and x becomes
    // 6.1.
    x += period * std::round((near - x) / period);
  };
  auto sample = [&](double ti, double& u, double& v) {
    // The sampler overwrites u and v, so the start is kept for unwrapping.
    const double pu = u, pv = v;
    if (!sampler(context, ti, u, v)) return false;
    unwrap(u, pu, 0);
    unwrap(v, pv, 1);
    return true;
  };
  std::vector<double> t, us, vs;
  double u = u0, v = v0;
  for (int i = 0; i <= n; ++i) {
    // The last parameter is b itself, since the formula could miss it by rounding.
    const double ti = i == n ? b : a + (b - a) * i / n;
    if (!sample(ti, u, v)) return Handle(Geom2d_Curve)();
    t.push_back(ti);
    us.push_back(u);
    vs.push_back(v);
  }
  for (;;) {
    Handle(Geom2d_Curve) uv = ZqInterpolateUV(us, vs, t);
    if (uv.IsNull()) return uv;
    // Midpoints: the sampler's answer, started from the left neighbour; those that stray go in.
    std::vector<double> nt, nu, nv;
    bool strays = false;
    for (size_t i = 0; i < t.size(); ++i) {
      nt.push_back(t[i]);
      nu.push_back(us[i]);
      nv.push_back(vs[i]);
      if (i + 1 == t.size()) break;
      double mu = us[i], mv = vs[i];
      const double tm = 0.5 * (t[i] + t[i + 1]);
      if (!sample(tm, mu, mv)) return Handle(Geom2d_Curve)();
      gp_Pnt want, got;
      surface.D0(mu, mv, want);
      const gp_Pnt2d q = uv->Value(tm);
      surface.D0(q.X(), q.Y(), got);
      // Compared in space, so tol is a model length; D0 folds both points, so uv values past the
      // seam compare correctly.
      if (want.Distance(got) <= tol) continue;
      strays = true;
      nt.push_back(tm);
      nu.push_back(mu);
      nv.push_back(mv);
    }
    // Past 4096 samples the curve is returned even if midpoints still stray, so a non-null answer
    // does not prove that tol is met.
    if (!strays || t.size() > 4096) return uv;
    // Only intervals that strayed were split. Every interval is tested again on the next pass,
    // because new points change the interpolated curve elsewhere too.
    t.swap(nt);
    us.swap(nu);
    vs.swap(nv);
  }
}
