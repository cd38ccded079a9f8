// Projections of a curve onto a surface, along the surface's normals (each point to its nearest point,
// followed along the curve) or along a direction (each point along the line through it). Samples of the
// curve find where the projection exists; the run of samples that comes nearest the seed is kept, its
// ends are bisected onto the break, and its uv curve is fitted in the curve's own parameter.
#include <algorithm>
#include <cmath>
#include <vector>

#include "geom/TqGeContext.h"
#include "kernel/ZqCurveSpline.h"
#include "kernel/ZqISurfaceCurves.h"
#include "kernel/ZqOcct.h"
#include "kernel/ZqSurface.h"
#include "kernel/ZqSurfaceSolver.h"

namespace {

using ZqI::errCode;

struct Projector {
  const ZqCurveSpline* c;
  const ZqSurfaceSolver* s;
  bool alongVector;
  gp_Vec dir;  // unit, along a vector only
  double tol;
  double edgeTol;  // a line's miss this small still counts (the ends of a piece sit on an edge)

  // The projection of the curve point at t, started from (u, v); false where there is none.
  bool At(double t, double& u, double& v, bool global) const {
    const gp_Pnt x = c->Value(t);
    if (!alongVector) {
      bool edge = false;
      if (global) {
        s->ProjectGlobal(x, u, v, &edge);
        return !edge;
      }
      const double u0 = u, v0 = v;
      s->Project(x, u, v, &edge);
      if (!s->IsNearest(x, u, v)) {  // a saddle or the far side: look again over the whole surface
        double gu = u0, gv = v0;
        bool gEdge = false;
        const gp_Pnt p0 = s->Value(u, v);
        if (s->ProjectGlobal(x, gu, gv, &gEdge) < p0.Distance(x)) {
          u = gu;
          v = gv;
          edge = gEdge;
        }
      }
      return !edge;
    }
    if (global) s->GridStart(x, u, v);
    // Newton on x + w dir = S(u, v) in (w, u, v).
    gp_Pnt p;
    gp_Vec su, sv;
    s->D0(u, v, p);
    double w = gp_Vec(x, p).Dot(dir);
    for (int it = 0; it < 40; ++it) {
      s->D1(u, v, p, su, sv);
      const gp_Vec f(p, x.Translated(dir * w));
      if (f.Magnitude() <= tol) return true;
      // J = [dir, -su, -sv] (d/dw, d/du, d/dv of x + w dir - S)
      const double m[3][3] = {
          {dir.X(), -su.X(), -sv.X()}, {dir.Y(), -su.Y(), -sv.Y()}, {dir.Z(), -su.Z(), -sv.Z()}};
      const double det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                         m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                         m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
      if (!(std::fabs(det) > 1e-14 * su.Magnitude() * sv.Magnitude())) return false;
      const double r[3] = {-f.X(), -f.Y(), -f.Z()};
      double y[3];
      for (int col = 0; col < 3; ++col) {
        double a[3][3];
        for (int i = 0; i < 3; ++i)
          for (int j = 0; j < 3; ++j) a[i][j] = j == col ? r[i] : m[i][j];
        y[col] = (a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) -
                  a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0]) +
                  a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0])) /
                 det;
      }
      w += y[0];
      // Held in the box: a line meeting the surface only beyond an edge ends up off it.
      u += y[1];
      v += y[2];
      s->Fold(u, v);
    }
    s->D0(u, v, p);
    return p.Distance(x.Translated(dir * w)) <= edgeTol;
  }
};

bool ProjectSample(void* context, double t, double& u, double& v) {
  const Projector& p = *static_cast<const Projector*>(context);
  const double u0 = u, v0 = v;
  if (p.At(t, u, v, false)) return true;
  u = u0;
  v = v0;
  return p.At(t, u, v, true) || !p.alongVector;
}

errCode Project(const ZqSurface* surface, const ZqCurve* curve, const TqGeVector3d* direction,
                const TqGePoint2d& seed, ZqCurve*& out) {
  out = nullptr;
  if (surface == nullptr || curve == nullptr || !surface->IsValid()) return ZqI::eBadInput;
  if (!std::isfinite(seed.x) || !std::isfinite(seed.y)) return ZqI::eBadInput;
  gp_Vec dir;
  if (direction != nullptr) {
    dir = ZqOcct::ToGp(*direction);
    const double len = dir.Magnitude();
    if (!std::isfinite(len) || !(len > TqGeContext::gTol.equalVector)) return ZqI::eBadInput;
    dir /= len;
  }
  ZqCurve* made = nullptr;
  const errCode code = ZqOcct::Fence([&]() -> errCode {
    ZqCurveSpline c;
    if (!c.Load(*curve)) return ZqI::eBadInput;
    ZqSurfaceSolver s;
    if (!s.Load(*surface)) return ZqI::eBadInput;
    const double tol = std::max(1e-2 * TqGeContext::gTol.equalPoint, 1e-13 * std::max(c.Size(), s.Size()));
    const Projector proj{&c, &s, direction != nullptr, dir, tol, 1e-9 * std::max(1.0, s.Size())};
    const int spans = std::max(1, c.bs->NbKnots() - 1);
    const int n = std::clamp(8 * spans, 16, 4096);
    std::vector<double> ts(static_cast<size_t>(n + 1)), us(ts.size()), vs(ts.size());
    std::vector<char> ok(ts.size());
    double u = 0, v = 0;
    bool have = false;
    for (int i = 0; i <= n; ++i) {
      const double t = i == n ? c.last : c.first + c.Span() * i / n;
      double pu = u, pv = v;
      bool hit = have && proj.At(t, pu, pv, false);
      if (!hit) {
        pu = u;
        pv = v;
        hit = proj.At(t, pu, pv, true);
      }
      ts[i] = t;
      ok[i] = hit;
      if (hit) {
        u = us[i] = pu;
        v = vs[i] = pv;
        have = true;
      }
    }
    // The run of samples holding the sample nearest the seed (in fractions of the box).
    const double* box = s.Box();
    double best = 1e300;
    int bestAt = -1;
    for (int i = 0; i <= n; ++i) {
      if (!ok[i]) continue;
      const double du = (us[i] - seed.x) / (box[1] - box[0]), dv = (vs[i] - seed.y) / (box[3] - box[2]);
      const double d = du * du + dv * dv;
      if (d < best) {
        best = d;
        bestAt = i;
      }
    }
    if (bestAt < 0) return ZqI::eNoResult;
    int lo = bestAt, hi = bestAt;
    while (lo > 0 && ok[lo - 1]) --lo;
    while (hi < n && ok[hi + 1]) ++hi;
    // Bisect each broken end onto where the projection stops.
    auto bisect = [&](int inside, int outside) {
      double a = ts[inside], b = ts[outside], bu = us[inside], bv = vs[inside];
      for (int k = 0; k < 40; ++k) {
        const double m = 0.5 * (a + b);
        double mu = bu, mv = bv;
        if (proj.At(m, mu, mv, false)) {
          a = m;
          bu = mu;
          bv = mv;
        } else {
          b = m;
        }
      }
      return a;
    };
    const double ta = lo > 0 ? bisect(lo, lo - 1) : ts[lo];
    const double tb = hi < n ? bisect(hi, hi + 1) : ts[hi];
    if (!(tb > ta)) return ZqI::eNoResult;
    const double fitTol = 0.25 * ZqI::kSurfaceCurveTolerance * std::max(1.0, s.Size());
    const int pieceSamples = std::max(8, (hi - lo) + 2);
    Projector fit = proj;
    double su0 = us[lo], sv0 = vs[lo];
    if (!ProjectSample(&fit, ta, su0, sv0)) return ZqI::eNoResult;
    Handle(Geom2d_Curve) uv = ZqFitUVCurve(s, ProjectSample, &fit, ta, tb, pieceSamples, su0, sv0, fitTol);
    if (uv.IsNull()) return ZqI::eNoResult;
    made = ZqNewCurveOnWholeSurface(uv, *surface);
    return made != nullptr ? ZqI::eOk : ZqI::eNoResult;
  });
  if (code == ZqI::eOk) out = made;
  return code;
}

}  // namespace

namespace ZqI {

errCode ProjectCurveToSurfaceAlongNormalVectors(const ZqSurface* surface, const ZqCurve* curve,
                                                const TqGePoint2d& seed, ZqCurve*& out) {
  return Project(surface, curve, nullptr, seed, out);
}

errCode ProjectCurveToSurfaceAlongVector(const ZqSurface* surface, const ZqCurve* curve,
                                         const TqGeVector3d& direction, const TqGePoint2d& seed,
                                         ZqCurve*& out) {
  return Project(surface, curve, &direction, seed, out);
}

}  // namespace ZqI
