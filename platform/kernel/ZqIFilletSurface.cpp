// ZqI::CreateFilletSurface: the rolling ball marched along the meeting of two surfaces. A section is
// the ball touching both, found by Newton's method on the four touching parameters (u1, v1, u2, v2):
// the centre seen from either surface, S1 + r N1 = S2 + r N2, plus one condition that places the
// section (in a plane across the spine, or with a touching point on the edge of its box). From the
// section nearest the seeds the ball rolls both ways in steps that keep the spine and the normals
// turning little, until a touching point reaches its box; each section becomes a circular arc (a
// rational quadratic), and the arcs' homogeneous poles and the touching (u, v) are interpolated by the
// lofts' C2 cubic spline (ZqLoftMath) over the spine's normalised chord length.
#include <Bnd_Box.hxx>
#include <Geom2d_BSplineCurve.hxx>
#include <GeomAdaptor_Surface.hxx>
#include <Geom_BSplineSurface.hxx>
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "kernel/ZqCurveOnSurface.h"
#include "kernel/ZqCurveOnSurfaceOcct.h"
#include "kernel/ZqIBlendSurfaces.h"
#include "kernel/ZqLoftMath.h"
#include "kernel/ZqLoftSections.h"
#include "kernel/ZqOcct.h"
#include "kernel/ZqSurface.h"
#include "kernel/ZqSurfaceOcct.h"

namespace {

using ZqI::errCode;

// Largest turn of the spine's tangent or of a surface normal from one section to the next.
constexpr double kMaxTurn = 0.05;
constexpr int kMaxSections = 4000;
constexpr int kNewtonIterations = 30;

// One input surface as the ball sees it: its evaluator, box and the side the ball is on.
struct Input {
  const GeomAdaptor_Surface* surface = nullptr;
  double box[4] = {0, 0, 0, 0};  // u0, u1, v0, v1
  bool periodic[2] = {false, false};
  double side = 1.0;  // the ball lies along side x the unit normal du x dv

  // Point, the ball-side unit normal and their derivatives in u and v. False where the normal is not
  // defined.
  bool Frame(double u, double v, gp_Pnt& p, gp_Vec& su, gp_Vec& sv, gp_Vec& n, gp_Vec& nu, gp_Vec& nv) const {
    gp_Vec suu, svv, suv;
    surface->D2(u, v, p, su, sv, suu, svv, suv);
    const gp_Vec raw = su.Crossed(sv);
    const double len = raw.Magnitude();
    if (!(len > 1e-300)) return false;
    n = raw / len;
    const gp_Vec rawU = suu.Crossed(sv) + su.Crossed(suv), rawV = suv.Crossed(sv) + su.Crossed(svv);
    nu = (rawU - n * n.Dot(rawU)) / len;
    nv = (rawV - n * n.Dot(rawV)) / len;
    n *= side;
    nu *= side;
    nv *= side;
    return true;
  }
  gp_Vec Normal(double u, double v) const {
    gp_Pnt p;
    gp_Vec su, sv;
    surface->D1(u, v, p, su, sv);
    gp_Vec n = su.Crossed(sv);
    const double len = n.Magnitude();
    return len > 1e-300 ? n * (side / len) : gp_Vec(0, 0, 0);
  }
  // Whether parameter k (0 u, 1 v) of a touching point lies in the box within slack.
  bool Inside(int k, double x) const {
    if (periodic[k]) return true;
    const double lo = box[2 * k], hi = box[2 * k + 1], slack = 1e-9 * (hi - lo);
    return x >= lo - slack && x <= hi + slack;
  }
};

// A ball touching both surfaces.
struct Section {
  double x[4] = {0, 0, 0, 0};  // u1, v1, u2, v2
  double r = 0.0;
  gp_Pnt centre, p1, p2;
  gp_Vec n1, n2, tangent;  // ball-side normals; the spine's unit tangent (n1 x n2)
};

// How a section is placed: a plane across the spine (point and unit normal), or parameter fixed at
// bound.
struct Placement {
  bool plane = true;
  gp_Pnt at;
  gp_Vec normal;
  int fixed = 0;
  double bound = 0.0;
};

class Ball {
 public:
  Ball(const Input& a, const Input& b, double size) : m_in{a, b}, m_size(size) {}

  // Newton's method from s.x for the ball of radius r placed by where; s is filled on success.
  bool Solve(double r, const Placement& where, Section& s) const {
    double x[4] = {s.x[0], s.x[1], s.x[2], s.x[3]};
    const double tol = 1e-11 * m_size;
    for (int it = 0; it < kNewtonIterations; ++it) {
      gp_Pnt p[2];
      gp_Vec su[2], sv[2], n[2], nu[2], nv[2];
      for (int k = 0; k < 2; ++k)
        if (!m_in[k].Frame(x[2 * k], x[2 * k + 1], p[k], su[k], sv[k], n[k], nu[k], nv[k])) return false;
      const gp_Pnt c1 = p[0].Translated(n[0] * r), c2 = p[1].Translated(n[1] * r);
      const gp_Vec f(c2, c1);
      const gp_Vec col[4] = {su[0] + nu[0] * r, sv[0] + nv[0] * r, -(su[1] + nu[1] * r),
                             -(sv[1] + nv[1] * r)};
      double g = 0.0, grad[4] = {0, 0, 0, 0};
      if (where.plane) {
        g = gp_Vec(where.at, c1).Dot(where.normal);
        grad[0] = col[0].Dot(where.normal);
        grad[1] = col[1].Dot(where.normal);
      } else {
        g = x[where.fixed] - where.bound;
        grad[where.fixed] = 1.0;
      }
      const double residual = std::max(f.Magnitude(), where.plane ? std::fabs(g) : 0.0);
      if (residual <= tol && (where.plane || std::fabs(g) <= 1e-14 * std::max(1.0, std::fabs(where.bound)))) {
        Fill(x, r, p, n, s);
        return true;
      }
      std::vector<double> a(16);
      for (int j = 0; j < 4; ++j) {
        a[static_cast<size_t>(j)] = col[j].X();
        a[4 + static_cast<size_t>(j)] = col[j].Y();
        a[8 + static_cast<size_t>(j)] = col[j].Z();
        a[12 + static_cast<size_t>(j)] = grad[j];
      }
      double rhs[4] = {-f.X(), -f.Y(), -f.Z(), -g};
      if (!ZqLoftMath::SolveDense(a, rhs, 4, 1)) return false;
      // Steps longer than a quarter of a box are cut back: Newton's first steps may overshoot.
      double scale = 1.0;
      for (int k = 0; k < 4; ++k) {
        const double range = m_in[k / 2].box[2 * (k % 2) + 1] - m_in[k / 2].box[2 * (k % 2)];
        if (std::fabs(rhs[k]) > 0.25 * range) scale = std::min(scale, 0.25 * range / std::fabs(rhs[k]));
      }
      for (int k = 0; k < 4; ++k) x[k] += scale * rhs[k];
      if (!std::isfinite(x[0] + x[1] + x[2] + x[3])) return false;
    }
    return false;
  }

  const Input& In(int k) const { return m_in[k]; }

 private:
  void Fill(const double x[4], double r, const gp_Pnt p[2], const gp_Vec n[2], Section& s) const {
    std::copy(x, x + 4, s.x);
    s.r = r;
    s.p1 = p[0];
    s.p2 = p[1];
    s.n1 = n[0];
    s.n2 = n[1];
    s.centre = p[0].Translated(n[0] * r);
    gp_Vec t = n[0].Crossed(n[1]);
    if (t.Magnitude() > 1e-300) t.Normalize();
    s.tangent = t;
  }

  Input m_in[2];
  double m_size;
};

double Angle(const gp_Vec& a, const gp_Vec& b) {
  const double la = a.Magnitude(), lb = b.Magnitude();
  if (!(la > 0.0) || !(lb > 0.0)) return 0.0;
  return a.Angle(b);
}

bool AllInside(const Ball& ball, const Section& s) {
  for (int k = 0; k < 4; ++k)
    if (!ball.In(k / 2).Inside(k % 2, s.x[k])) return false;
  return true;
}

// The section where the step from a (inside) to b (outside) leaves a box, with its placement.
bool EndSection(const Ball& ball, double r, const Section& a, const Section& b, Section& end,
                Placement& how) {
  // Try the parameters in the order in which the straight step crosses their bounds.
  std::vector<std::pair<double, int>> order;
  for (int k = 0; k < 4; ++k) {
    const Input& in = ball.In(k / 2);
    if (in.Inside(k % 2, b.x[k])) continue;
    const double lo = in.box[2 * (k % 2)], hi = in.box[2 * (k % 2) + 1];
    const double bound = b.x[k] < lo ? lo : hi;
    order.emplace_back((bound - a.x[k]) / (b.x[k] - a.x[k]), k);
  }
  std::sort(order.begin(), order.end());
  for (const auto& [f, k] : order) {
    const Input& in = ball.In(k / 2);
    const double lo = in.box[2 * (k % 2)], hi = in.box[2 * (k % 2) + 1];
    Placement p;
    p.plane = false;
    p.fixed = k;
    p.bound = b.x[k] < lo ? lo : hi;
    Section s;
    for (int j = 0; j < 4; ++j) s.x[j] = a.x[j] + std::clamp(f, 0.0, 1.0) * (b.x[j] - a.x[j]);
    if (!ball.Solve(r, p, s) || !AllInside(ball, s)) continue;
    end = s;
    how = p;
    return true;
  }
  return false;
}

// Rolls the ball from start along direction (+1 or -1 times start's tangent) to the edge of a box;
// the sections after start, in rolling order, and the placement of the last.
bool Roll(const Ball& ball, double r, const Section& start, double direction, double hMax,
          std::vector<Section>& out, Placement& endHow) {
  Section cur = start;
  gp_Vec t = start.tangent * direction;
  double h = 0.25 * hMax;
  const double hMin = 1e-9 * hMax;
  const Section* prev = nullptr;
  Section prevCopy;
  double hPrev = 0.0;
  while (static_cast<int>(out.size()) < kMaxSections) {
    Section next;
    Placement p;
    p.at = cur.centre.Translated(t * h);
    p.normal = t;
    // Predictor: the last step carried on, else the current section.
    for (int k = 0; k < 4; ++k)
      next.x[k] = prev != nullptr ? cur.x[k] + (cur.x[k] - prev->x[k]) * h / hPrev : cur.x[k];
    bool ok = ball.Solve(r, p, next);
    if (ok) {
      gp_Vec nt = next.tangent;
      if (nt.Dot(t) < 0.0) nt.Reverse();
      ok = Angle(nt, t) <= kMaxTurn && Angle(next.n1, cur.n1) <= kMaxTurn &&
           Angle(next.n2, cur.n2) <= kMaxTurn;
      if (ok) next.tangent = nt;
    }
    if (!ok) {
      h *= 0.5;
      if (h < hMin) return false;
      continue;
    }
    if (!AllInside(ball, next)) {
      Section end;
      if (!EndSection(ball, r, cur, next, end, endHow)) return false;
      gp_Vec nt = end.tangent;
      if (nt.Dot(t) < 0.0) nt.Reverse();
      end.tangent = nt;
      out.push_back(end);
      return true;
    }
    // Back where it started: the meeting is closed and has no box edge to end at.
    if (out.size() > 2 && next.centre.Distance(start.centre) < 0.5 * h) return false;
    prevCopy = cur;
    prev = &prevCopy;
    hPrev = h;
    cur = next;
    t = next.tangent;
    out.push_back(next);
    h = std::min(hMax, 1.5 * h);
  }
  return false;
}

double RadiusAt(ZqI::VariableFilletType type, double r1, double r2, double t) {
  switch (type) {
    case ZqI::kFilletLinear:
      return r1 + (r2 - r1) * t;
    case ZqI::kFilletCubic:
      return r1 + (r2 - r1) * t * t * (3.0 - 2.0 * t);
    default:
      return r1;
  }
}

// The sections from one end to the other at radius r, with the placement of each (planes across the
// spine inside, box edges at the ends).
bool March(const Ball& ball, double r, const Section& seed, const Placement& seedHow, double hMax,
           std::vector<Section>& sections, std::vector<Placement>& hows) {
  Section start = seed;
  if (!ball.Solve(r, seedHow, start) || !AllInside(ball, start)) return false;
  std::vector<Section> back, fore;
  Placement backEnd, foreEnd;
  if (!Roll(ball, r, start, -1.0, hMax, back, backEnd) || !Roll(ball, r, start, 1.0, hMax, fore, foreEnd))
    return false;
  sections.clear();
  hows.clear();
  for (auto it = back.rbegin(); it != back.rend(); ++it) {
    Section s = *it;
    s.tangent.Reverse();
    sections.push_back(s);
  }
  sections.insert(sections.end(), start);
  sections.insert(sections.end(), fore.begin(), fore.end());
  for (const Section& s : sections) {
    Placement p;
    p.at = s.centre;
    p.normal = s.tangent;
    hows.push_back(p);
  }
  hows.front() = backEnd;
  hows.back() = foreEnd;
  // Drop sections that coincide with the one before (a start on the edge of a box).
  const double close = 1e-9 * hMax;
  for (size_t i = 1; i < sections.size();) {
    if (sections[i].centre.Distance(sections[i - 1].centre) > close) {
      ++i;
      continue;
    }
    // Keep the end sections: they carry their placements on the boxes.
    const long drop = static_cast<long>(i + 1 == sections.size() ? i - 1 : i);
    sections.erase(sections.begin() + drop);
    hows.erase(hows.begin() + drop);
  }
  return sections.size() >= 2;
}

// Normalised chord-length parameters of the sections' centres.
std::vector<double> SpineParameters(const std::vector<Section>& sections) {
  std::vector<double> t(sections.size(), 0.0);
  for (size_t i = 1; i < sections.size(); ++i)
    t[i] = t[i - 1] + sections[i].centre.Distance(sections[i - 1].centre);
  const double total = t.back();
  for (double& x : t) x /= total;
  t.back() = 1.0;
  return t;
}

// The C2 cubic spline through rows of dim values at params, as Hermite pole rows and knots.
bool Spline(const std::vector<double>& values, int n, int dim, const std::vector<double>& params,
            std::vector<double>& rows, std::vector<double>& knots) {
  std::vector<double> slopes(values.size());
  if (!ZqLoftMath::SplineSlopes(values.data(), n, dim, params.data(), false, slopes.data())) return false;
  ZqLoftMath::HermiteRows(values.data(), slopes.data(), n, dim, params.data(), false, rows, knots);
  return true;
}

Handle(Geom2d_BSplineCurve)
    UVCurve(const std::vector<Section>& sections, int side, const std::vector<double>& t) {
  std::vector<double> values;
  for (const Section& s : sections) values.insert(values.end(), {s.x[2 * side], s.x[2 * side + 1]});
  std::vector<double> rows, knots;
  if (!Spline(values, static_cast<int>(sections.size()), 2, t, rows, knots)) return nullptr;
  ZqCurveRecord rec;
  rec.degree = 3;
  rec.knots = knots;
  for (size_t i = 0; i < rows.size(); i += 2)
    rec.poles.insert(rec.poles.end(), {rows[i], rows[i + 1], 0.0, 1.0});
  return ZqOcct::Curve2dFromRecord(rec, nullptr);
}

// The trim curve of side k on its surface, turned so that its left (in uv) is the side away from the
// other surface.
ZqCurve* TrimCurve(const ZqSurface& s, const Input& in, Handle(Geom2d_BSplineCurve) uv, const Section& mid,
                   double tMid, int side) {
  gp_Pnt2d q;
  gp_Vec2d d;
  uv->D1(tMid, q, d);
  gp_Pnt p;
  gp_Vec su, sv;
  in.surface->D1(q.X(), q.Y(), p, su, sv);
  const gp_Vec along = su * d.X() + sv * d.Y();
  const gp_Vec left = su.Crossed(sv).Crossed(along);
  gp_Vec toOther = side == 0 ? gp_Vec(mid.p1, mid.p2) : gp_Vec(mid.p2, mid.p1);
  const gp_Vec n = side == 0 ? mid.n1 : mid.n2;
  const gp_Vec away = -(toOther - n * n.Dot(toOther));
  if (left.Dot(away) < 0.0) uv->Reverse();
  std::unique_ptr<ZqCVCurveOnSurface> c(new ZqCVCurveOnSurface());
  if (!ZqUVCurveAccess::Set(*c, uv, s, {})) return nullptr;
  return c.release();
}

// The fillet surface of the sections: arcs from p1 to p2 about the centre, interpolated along U.
ZqSurface* FilletOf(const std::vector<Section>& sections, const std::vector<double>& t) {
  const int n = static_cast<int>(sections.size());
  std::vector<double> values;
  for (const Section& s : sections) {
    const gp_Vec a(s.centre, s.p1), b(s.centre, s.p2);
    const double theta = Angle(a, b);
    if (!(theta < M_PI - 1e-6)) return nullptr;
    const double w = std::cos(0.5 * theta);
    gp_Vec bis = a + b;
    const double len = bis.Magnitude();
    const gp_Pnt q = len > 1e-300 ? s.centre.Translated(bis * (s.r / (len * w))) : s.p1;
    values.insert(values.end(), {s.p1.X(), s.p1.Y(), s.p1.Z(), 1.0, w * q.X(), w * q.Y(), w * q.Z(), w,
                                 s.p2.X(), s.p2.Y(), s.p2.Z(), 1.0});
  }
  std::vector<double> rows, knots;
  if (!Spline(values, n, 12, t, rows, knots)) return nullptr;
  ZqSurfaceRecord rec;
  if (!ZqLoftSections::RecordFromHomogeneous(rows, static_cast<int>(rows.size() / 12), 3, 3, 2, false, knots,
                                             {0, 0, 0, 1, 1, 1}, rec))
    return nullptr;
  return ZqLoftSections::NewSurface(rec, {}, {});
}

double BoxDiagonal(const Handle(Geom_BSplineSurface) & bs) {
  Bnd_Box box;
  for (int i = 1; i <= bs->NbUPoles(); ++i)
    for (int j = 1; j <= bs->NbVPoles(); ++j) box.Add(bs->Pole(i, j));
  return std::sqrt(box.SquareExtent());
}

bool Usable(const ZqSurface* s) { return s != nullptr && s->IsValid(); }

}  // namespace

namespace ZqI {

errCode CreateFilletSurface(const ZqSurface* g1, const TqGePoint2d& seed1, const ZqSurface* g2,
                            const TqGePoint2d& seed2, double r1, double r2, int /*reserved*/,
                            VariableFilletType type, ZqSurface*& out, ZqCurve*& trim1, ZqCurve*& trim2) {
  out = nullptr;
  trim1 = nullptr;
  trim2 = nullptr;
  if (!Usable(g1) || !Usable(g2)) return eBadInput;
  if (!std::isfinite(seed1.x) || !std::isfinite(seed1.y) || !std::isfinite(seed2.x) ||
      !std::isfinite(seed2.y))
    return eBadInput;
  const bool variable = type == kFilletLinear || type == kFilletCubic;
  if (!std::isfinite(r1) || !(r1 > 0.0) || (variable && (!std::isfinite(r2) || !(r2 > 0.0))))
    return eBadInput;
  std::unique_ptr<ZqSurface> made;
  std::unique_ptr<ZqCurve> c1, c2;
  const errCode code = ZqOcct::Fence([&]() -> errCode {
    Handle(Geom_BSplineSurface) b1 = ZqSurfaceAccess::BSpline(*g1), b2 = ZqSurfaceAccess::BSpline(*g2);
    if (b1.IsNull() || b2.IsNull()) return eBadInput;
    GeomAdaptor_Surface a1(b1), a2(b2);
    Input in[2];
    in[0].surface = &a1;
    in[1].surface = &a2;
    b1->Bounds(in[0].box[0], in[0].box[1], in[0].box[2], in[0].box[3]);
    b2->Bounds(in[1].box[0], in[1].box[1], in[1].box[2], in[1].box[3]);
    in[0].periodic[0] = b1->IsUPeriodic(), in[0].periodic[1] = b1->IsVPeriodic();
    in[1].periodic[0] = b2->IsUPeriodic(), in[1].periodic[1] = b2->IsVPeriodic();
    const double size = std::max(BoxDiagonal(b1), BoxDiagonal(b2));
    // The ball lies on the side of each surface facing the other's seed point.
    const gp_Pnt s1 = a1.Value(seed1.x, seed1.y), s2 = a2.Value(seed2.x, seed2.y);
    if (in[0].Normal(seed1.x, seed1.y).Dot(gp_Vec(s1, s2)) < 0.0) in[0].side = -1.0;
    if (in[1].Normal(seed2.x, seed2.y).Dot(gp_Vec(s2, s1)) < 0.0) in[1].side = -1.0;
    const gp_Vec across = in[0].Normal(seed1.x, seed1.y).Crossed(in[1].Normal(seed2.x, seed2.y));
    if (!(across.Magnitude() > 1e-9)) return eNoResult;
    Ball ball(in[0], in[1], size);
    Section seed;
    seed.x[0] = seed1.x, seed.x[1] = seed1.y, seed.x[2] = seed2.x, seed.x[3] = seed2.y;
    Placement seedHow;
    seedHow.at = gp_Pnt((s1.XYZ() + s2.XYZ()) * 0.5);
    seedHow.normal = across.Normalized();
    const double hMax = 0.25 * size;
    std::vector<Section> sections;
    std::vector<Placement> hows;
    if (!March(ball, variable ? 0.5 * (r1 + r2) : r1, seed, seedHow, hMax, sections, hows)) return eNoResult;
    if (variable) {
      // The radius law over the constant march's spine: every section again, at its own radius.
      const std::vector<double> t = SpineParameters(sections);
      for (size_t i = 0; i < sections.size(); ++i) {
        const double r = RadiusAt(type, r1, r2, t[i]);
        Section s = sections[i];
        if (!ball.Solve(r, hows[i], s)) return eNoResult;
        s.tangent = sections[i].tangent;
        sections[i] = s;
      }
    }
    const std::vector<double> t = SpineParameters(sections);
    made.reset(FilletOf(sections, t));
    if (made == nullptr) return eNoResult;
    const size_t mid = sections.size() / 2;
    Handle(Geom2d_BSplineCurve) uv1 = UVCurve(sections, 0, t), uv2 = UVCurve(sections, 1, t);
    if (uv1.IsNull() || uv2.IsNull()) return eNoResult;
    c1.reset(TrimCurve(*g1, in[0], uv1, sections[mid], t[mid], 0));
    c2.reset(TrimCurve(*g2, in[1], uv2, sections[mid], t[mid], 1));
    return c1 != nullptr && c2 != nullptr ? eOk : eNoResult;
  });
  if (code != eOk) return code;
  out = made.release();
  trim1 = c1.release();
  trim2 = c2.release();
  return eOk;
}

}  // namespace ZqI
