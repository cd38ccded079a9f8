// Curve-surface and surface-surface intersection: the kernel's own samplers and Newton solvers on the
// span-cached evaluators. A curve's crossings are bracketed by the sign of its signed distance to the
// surface (foot points followed along the curve) and polished by Newton on C(t) = S(u, v); a surface
// meeting is found from the seed by alternating projections and marched along n1 x n2 with a
// predictor-corrector, the branch ending at a box edge (solved onto the edge exactly), on closing, or
// where the surfaces touch.
#include <BRepClass_FaceClassifier.hxx>
#include <TopoDS_Face.hxx>
#include <algorithm>
#include <cmath>
#include <vector>

#include "geom/TqGeContext.h"
#include "kernel/ZqCurve.h"
#include "kernel/ZqCurveSpline.h"
#include "kernel/ZqISurfaceCurves.h"
#include "kernel/ZqOcct.h"
#include "kernel/ZqSheetFaceOcct.h"
#include "kernel/ZqSheetSurface.h"
#include "kernel/ZqSurface.h"
#include "kernel/ZqSurfaceSolver.h"

namespace {

using ZqI::errCode;

// Solves the 3 x 3 system m x = r in place (Cramer); false when singular relative to its scale.
bool Solve3(const double m[3][3], const double r[3], double x[3]) {
  const double det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                     m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                     m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
  double scale = 0.0;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) scale = std::max(scale, std::fabs(m[i][j]));
  if (!(std::fabs(det) > 1e-14 * scale * scale * scale)) return false;
  for (int c = 0; c < 3; ++c) {
    double a[3][3];
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) a[i][j] = j == c ? r[i] : m[i][j];
    x[c] = (a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) -
            a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0]) +
            a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0])) /
           det;
  }
  return true;
}

// Whether (u, v) lies on the part of the surface that exists (a sheet's kept part; everything else).
bool Kept(const ZqSurface& surface, double u, double v) {
  const ZqSheetSurface* sheet = ZqSheetSurface::Cast(&surface);
  if (sheet == nullptr) return true;
  const TopoDS_Face& f = ZqSheetAccess::Face(*sheet);
  if (f.IsNull()) return true;
  BRepClass_FaceClassifier inside(f, gp_Pnt2d(u, v), 1e-9);
  return inside.State() != TopAbs_OUT;
}

// Newton on C(t) - S(u, v) = 0 from (t, u, v), t kept on the curve's range and (u, v) in the box.
// Answers the final distance.
double PolishCurveSurface(const ZqCurveSpline& c, const ZqSurfaceSolver& s, double& t, double& u, double& v) {
  gp_Pnt cp, sp;
  gp_Vec ct, su, sv;
  for (int it = 0; it < 30; ++it) {
    c.D1(t, cp, ct);
    s.D1(u, v, sp, su, sv);
    const gp_Vec f(sp, cp);
    if (f.Magnitude() <= 1e-15 * std::max(1.0, s.Size())) break;
    const double m[3][3] = {
        {ct.X(), -su.X(), -sv.X()}, {ct.Y(), -su.Y(), -sv.Y()}, {ct.Z(), -su.Z(), -sv.Z()}};
    const double r[3] = {-f.X(), -f.Y(), -f.Z()};
    double x[3];
    if (!Solve3(m, r, x)) break;
    t = c.periodic ? t + x[0] : std::clamp(t + x[0], c.first, c.last);
    u += x[1];
    v += x[2];
    s.Fold(u, v);
  }
  c.D1(t, cp, ct);
  s.D0(u, v, sp);
  return cp.Distance(sp);
}

// The signed distance of a curve sample to the surface with its foot.
struct Sample {
  double t, u, v, d, signedD;
};

// A point of a surface meeting: its parameters on both surfaces and the point.
struct Meet {
  double p[4];  // u1, v1, u2, v2
  gp_Pnt x;
};

struct Pair {
  const ZqSurfaceSolver* s[2];
  double tol;

  // The unit tangent n1 x n2 of the meeting at m; false where the surfaces touch.
  bool Tangent(const Meet& m, gp_Vec& t) const {
    gp_Pnt a, b;
    gp_Vec n1, n2;
    if (!s[0]->Normal(m.p[0], m.p[1], a, n1) || !s[1]->Normal(m.p[2], m.p[3], b, n2)) return false;
    t = n1.Crossed(n2);
    const double len = t.Magnitude();
    if (!(len > 1e-7)) return false;
    t /= len;
    return true;
  }

  // Keeps a periodic parameter within half a period of its previous value.
  void Unwrap(Meet& m, const Meet& from) const {
    for (int k = 0; k < 4; ++k) {
      const ZqSurfaceSolver& sk = *s[k / 2];
      const int dir = k % 2;
      if (!sk.Periodic(dir)) continue;
      const double period = sk.Box()[2 * dir + 1] - sk.Box()[2 * dir];
      m.p[k] += period * std::round((from.p[k] - m.p[k]) / period);
    }
  }

  // Whether parameter k sits on an open edge of its box.
  bool OnEdge(const Meet& m, int k) const {
    const ZqSurfaceSolver& sk = *s[k / 2];
    const int dir = k % 2;
    if (sk.Periodic(dir)) return false;
    const double lo = sk.Box()[2 * dir], hi = sk.Box()[2 * dir + 1];
    const double eps = 1e-12 * std::max(1.0, hi - lo);
    return m.p[k] <= lo + eps || m.p[k] >= hi - eps;
  }

  // Corrects m (parameters as a start, x a guess) onto the meeting: both surfaces' feet of x, then x
  // moved to where their tangent planes meet the plane through `through` across dir (dir null: the
  // plane across the meeting's own tangent through x). False when it does not converge or the
  // surfaces touch.
  bool Correct(Meet& m, const gp_Vec* dir, const gp_Pnt& through) const {
    const Meet from = m;
    gp_Pnt x = m.x;
    for (int it = 0; it < 40; ++it) {
      s[0]->Project(x, m.p[0], m.p[1]);
      s[1]->Project(x, m.p[2], m.p[3]);
      gp_Pnt a, b;
      gp_Vec n1, n2;
      if (!s[0]->Normal(m.p[0], m.p[1], a, n1) || !s[1]->Normal(m.p[2], m.p[3], b, n2)) return false;
      if (a.Distance(b) <= tol) {
        m.x = gp_Pnt((a.XYZ() + b.XYZ()) * 0.5);
        Unwrap(m, from);
        return true;
      }
      gp_Vec t = n1.Crossed(n2);
      if (!(t.Magnitude() > 1e-7)) return false;
      const gp_Vec across = dir != nullptr ? *dir : t.Normalized();
      const gp_Pnt on = dir != nullptr ? through : x;
      const double m3[3][3] = {
          {n1.X(), n1.Y(), n1.Z()}, {n2.X(), n2.Y(), n2.Z()}, {across.X(), across.Y(), across.Z()}};
      const double r[3] = {n1.XYZ().Dot(a.XYZ()), n2.XYZ().Dot(b.XYZ()), across.XYZ().Dot(on.XYZ())};
      double y[3];
      if (!Solve3(m3, r, y)) return false;
      x.SetCoord(y[0], y[1], y[2]);
    }
    return false;
  }

  // The meeting point with parameter k held at value (an edge of its box), by Newton on
  // S1(u1, v1) - S2(u2, v2) = 0 in the other three parameters from m.
  bool OntoEdge(Meet& m, int k, double value) const {
    m.p[k] = value;
    for (int it = 0; it < 30; ++it) {
      gp_Pnt a, b;
      gp_Vec d[4];
      s[0]->D1(m.p[0], m.p[1], a, d[0], d[1]);
      s[1]->D1(m.p[2], m.p[3], b, d[2], d[3]);
      d[2].Reverse();
      d[3].Reverse();
      const gp_Vec f(b, a);
      if (f.Magnitude() <= tol) {
        m.x = gp_Pnt((a.XYZ() + b.XYZ()) * 0.5);
        return true;
      }
      int cols[3], nc = 0;
      for (int j = 0; j < 4; ++j)
        if (j != k) cols[nc++] = j;
      const double m3[3][3] = {{d[cols[0]].X(), d[cols[1]].X(), d[cols[2]].X()},
                               {d[cols[0]].Y(), d[cols[1]].Y(), d[cols[2]].Y()},
                               {d[cols[0]].Z(), d[cols[1]].Z(), d[cols[2]].Z()}};
      const double r[3] = {-f.X(), -f.Y(), -f.Z()};
      double y[3];
      if (!Solve3(m3, r, y)) return false;
      for (int j = 0; j < 3; ++j) m.p[cols[j]] += y[j];
      for (int j = 0; j < 4; ++j) {
        const ZqSurfaceSolver& sj = *s[j / 2];
        const int dir = j % 2;
        if (!sj.Periodic(dir)) m.p[j] = std::clamp(m.p[j], sj.Box()[2 * dir], sj.Box()[2 * dir + 1]);
      }
    }
    return false;
  }
};

// Marches from start along sign * tangent, appending the points after start to out, until a box edge,
// a touching point or the return to start (closed true; start is then appended again as the last point).
void March(const Pair& pair, const Meet& start, double sign, double hMax, std::vector<Meet>& out,
           bool& closed) {
  closed = false;
  const double hMin = 1e-7 * hMax;
  const double kMaxTurn = 0.05, kCosMaxTurn = std::cos(kMaxTurn);
  Meet cur = start;
  gp_Vec t;
  if (!pair.Tangent(cur, t)) return;
  t *= sign;
  double h = 0.25 * hMax, walked = 0.0;
  for (int guard = 0; guard < 200000 && h >= hMin; ++guard) {
    Meet next = cur;
    const gp_Pnt ahead = cur.x.Translated(t * h);
    next.x = ahead;
    const bool ok = pair.Correct(next, &t, ahead);
    int edge = -1;
    for (int k = 0; k < 4 && ok; ++k)
      if (pair.OnEdge(next, k) && !pair.OnEdge(cur, k)) edge = k;
    if (ok && edge < 0) {
      gp_Vec tn;
      if (!pair.Tangent(next, tn)) {
        h *= 0.5;
        continue;
      }
      tn *= sign;
      const double turn = tn.Dot(t);
      if (turn < kCosMaxTurn) {
        h *= 0.5;
        continue;
      }
      const double step = cur.x.Distance(next.x);
      walked += step;
      // Back at the start, heading the same way: the branch is closed.
      if (walked > 2.0 * h && out.size() > 2 && next.x.Distance(start.x) < 1.5 * h &&
          gp_Vec(next.x, start.x).Dot(tn) > 0.0 && gp_Vec(cur.x, start.x).Dot(t) > 0.0 &&
          cur.x.Distance(start.x) <= step + 1.5 * h) {
        Meet last = start;
        pair.Unwrap(last, next);
        out.push_back(next);
        out.push_back(last);
        closed = true;
        return;
      }
      out.push_back(next);
      cur = next;
      t = tn;
      if (turn > std::cos(0.3 * kMaxTurn)) h = std::min(hMax, 1.5 * h);
      continue;
    }
    // A parameter reached its box edge (or the step failed near one): end on the edge exactly.
    bool ended = false;
    for (int k = 0; k < 4 && !ended; ++k) {
      const ZqSurfaceSolver& sk = *pair.s[k / 2];
      const int dir = k % 2;
      if (sk.Periodic(dir) || pair.OnEdge(cur, k)) continue;
      if (ok && k != edge) continue;
      const double lo = sk.Box()[2 * dir], hi = sk.Box()[2 * dir + 1];
      for (double value : {lo, hi}) {
        if (ok && std::fabs(next.p[k] - value) > 1e-9 * std::max(1.0, hi - lo)) continue;
        Meet end = cur;
        if (!pair.OntoEdge(end, k, value)) continue;
        const gp_Vec go(cur.x, end.x);
        if (go.Dot(t) <= 0.0 || go.Magnitude() > 2.0 * h) continue;
        out.push_back(end);
        ended = true;
        break;
      }
    }
    if (ended) return;
    h *= 0.5;
  }
}

}  // namespace

namespace ZqI {

errCode CurveSurfaceIntersect(const ZqCurve* g, const ZqSurface* s, const ZqCurveTrimPoint& seed,
                              ZqCurveTrimPoint& result) {
  if (g == nullptr || s == nullptr || !s->IsValid()) return eBadInput;
  if (!std::isfinite(seed.Parameter())) return eBadInput;
  return ZqOcct::Fence([&]() -> errCode {
    ZqCurveSpline c;
    if (!c.Load(*g)) return eBadInput;
    ZqSurfaceSolver surf;
    if (!surf.Load(*s)) return eBadInput;
    const double tol = std::max(TqGeContext::gTol.equalPoint, 1e-14 * std::max(c.Size(), surf.Size()));
    const int spans = std::max(1, c.bs->NbKnots() - 1);
    const int n = std::clamp(8 * spans, 16, 4096);
    std::vector<Sample> samples(static_cast<size_t>(n + 1));
    gp_Pnt prev;
    double u = 0, v = 0, prevD = 0;
    for (int i = 0; i <= n; ++i) {
      Sample& sm = samples[static_cast<size_t>(i)];
      sm.t = i == n ? c.last : c.first + c.Span() * i / n;
      const gp_Pnt p = c.Value(sm.t);
      double d;
      if (i == 0) {
        d = surf.ProjectGlobal(p, u, v);
      } else {
        d = surf.Track(p, u, v, prevD + p.Distance(prev) * 1.01 + tol);
      }
      gp_Pnt foot;
      gp_Vec normal;
      const bool hasNormal = surf.Normal(u, v, foot, normal);
      sm.u = u;
      sm.v = v;
      sm.d = d;
      sm.signedD = hasNormal ? gp_Vec(foot, p).Dot(normal) : d;
      prev = p;
      prevD = d;
    }
    // Candidates: sign changes, and local minima of the distance small against the sample step
    // (tangential contacts and crossings near a fold).
    std::vector<double> found;
    auto polish = [&](double t, double su, double sv) {
      double pu = su, pv = sv;
      const double d = PolishCurveSurface(c, surf, t, pu, pv);
      if (d <= tol && Kept(*s, pu, pv)) found.push_back(t);
    };
    for (int i = 0; i <= n; ++i) {
      const Sample& a = samples[static_cast<size_t>(i)];
      if (a.d <= tol) polish(a.t, a.u, a.v);
      if (i == n) break;
      const Sample& b = samples[static_cast<size_t>(i + 1)];
      if ((a.signedD < 0.0) != (b.signedD < 0.0)) {
        const double w = a.signedD / (a.signedD - b.signedD);
        polish(a.t + w * (b.t - a.t), a.u + w * (b.u - a.u), a.v + w * (b.v - a.v));
      } else if (i > 0) {
        const Sample& z = samples[static_cast<size_t>(i - 1)];
        const double step = c.Value(z.t).Distance(c.Value(b.t));
        if (a.d <= z.d && a.d <= b.d && a.d < step) polish(a.t, a.u, a.v);
      }
    }
    if (found.empty()) return eNoResult;
    double best = found.front();
    for (double t : found)
      if (std::fabs(t - seed.Parameter()) < std::fabs(best - seed.Parameter())) best = t;
    ZqCurveTrimPoint::TrimDirection side = seed.Side();
    if (side == ZqCurveTrimPoint::kUnset)
      side = seed.Parameter() <= best ? ZqCurveTrimPoint::kKeepBefore : ZqCurveTrimPoint::kKeepAfter;
    result = ZqCurveTrimPoint(best, side);
    return eOk;
  });
}

errCode SurfaceSurfaceIntersection(const ZqSurface* s1, const ZqSurface* s2, const TqGePoint2d& seed,
                                   const TqGePoint2d& seed2, ZqCurve*& first, ZqCurve*& second) {
  (void)seed2;  // the second surface's start comes from the first's point at the seed
  first = second = nullptr;
  if (s1 == nullptr || s2 == nullptr || !s1->IsValid() || !s2->IsValid()) return eBadInput;
  if (!std::isfinite(seed.x) || !std::isfinite(seed.y)) return eBadInput;
  ZqCurve* made1 = nullptr;
  ZqCurve* made2 = nullptr;
  const errCode code = ZqOcct::Fence([&]() -> errCode {
    ZqSurfaceSolver a, b;
    if (!a.Load(*s1) || !b.Load(*s2)) return eBadInput;
    const double size = std::max(a.Size(), b.Size());
    const double tol = std::max(TqGeContext::gTol.equalPoint * 1e-2, 1e-13 * size);
    const double fitTol = 0.25 * kSurfaceCurveTolerance * std::max(1.0, size);
    Pair pair{{&a, &b}, tol};
    Meet start;
    start.p[0] = seed.x;
    start.p[1] = seed.y;
    a.Fold(start.p[0], start.p[1]);
    a.D0(start.p[0], start.p[1], start.x);
    b.ProjectGlobal(start.x, start.p[2], start.p[3]);
    if (!pair.Correct(start, nullptr, start.x)) return eNoResult;
    gp_Vec t0;
    if (!pair.Tangent(start, t0)) return eNoResult;
    const double hMax = std::min(a.Size(), b.Size()) / 16.0;
    std::vector<Meet> ahead, behind;
    bool closed = false, closedBehind = false;
    March(pair, start, 1.0, hMax, ahead, closed);
    if (!closed) March(pair, start, -1.0, hMax, behind, closedBehind);
    std::vector<Meet> pts(behind.rbegin(), behind.rend());
    pts.push_back(start);
    pts.insert(pts.end(), ahead.begin(), ahead.end());
    if (pts.size() < 2) return eNoResult;
    // Fit both uv curves at the points' arc lengths, adding points between where the fit strays.
    Handle(Geom2d_Curve) uv[2];
    for (int round = 0; round < 6; ++round) {
      std::vector<double> t(pts.size()), u1, v1, u2, v2;
      for (size_t i = 0; i < pts.size(); ++i) {
        t[i] = i == 0 ? 0.0 : t[i - 1] + std::max(pts[i].x.Distance(pts[i - 1].x), 1e-12 * size);
        u1.push_back(pts[i].p[0]);
        v1.push_back(pts[i].p[1]);
        u2.push_back(pts[i].p[2]);
        v2.push_back(pts[i].p[3]);
      }
      uv[0] = ZqInterpolateUV(u1, v1, t);
      uv[1] = ZqInterpolateUV(u2, v2, t);
      if (uv[0].IsNull() || uv[1].IsNull()) return eNoResult;
      std::vector<Meet> refined;
      bool strays = false;
      for (size_t i = 0; i < pts.size(); ++i) {
        refined.push_back(pts[i]);
        if (i + 1 == pts.size()) break;
        const double tm = 0.5 * (t[i] + t[i + 1]);
        const gp_Pnt2d q1 = uv[0]->Value(tm), q2 = uv[1]->Value(tm);
        gp_Pnt p1, p2;
        a.D0(q1.X(), q1.Y(), p1);
        b.D0(q2.X(), q2.Y(), p2);
        Meet mid = pts[i];
        double gu = mid.p[2], gv = mid.p[3], hu = mid.p[0], hv = mid.p[1];
        const double off = std::max(b.Project(p1, gu, gv), a.Project(p2, hu, hv));
        if (off <= fitTol || round == 5) continue;
        strays = true;
        mid.x = gp_Pnt((pts[i].x.XYZ() + pts[i + 1].x.XYZ()) * 0.5);
        const gp_Vec chord(pts[i].x, pts[i + 1].x);
        if (chord.Magnitude() <= 0.0) continue;
        const gp_Vec dir = chord.Normalized();
        if (pair.Correct(mid, &dir, mid.x)) refined.push_back(mid);
      }
      if (!strays) break;
      pts.swap(refined);
    }
    made1 = ZqNewCurveOnWholeSurface(uv[0], *s1);
    made2 = ZqNewCurveOnWholeSurface(uv[1], *s2);
    if (made1 == nullptr || made2 == nullptr) {
      delete made1;
      delete made2;
      made1 = made2 = nullptr;
      return eNoResult;
    }
    return eOk;
  });
  if (code == eOk) {
    first = made1;
    second = made2;
  }
  return code;
}

}  // namespace ZqI
