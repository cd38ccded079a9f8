// The sweep and N-sided blend builders. Sweeps are built here on the lofts' section preparation
// (ZqLoftSections): the sections are made compatible, taken into a frame that travels along the rail(s),
// placed again at stations along the rail(s), and the placed pole rows are interpolated by the lofts'
// C2 cubic spline (ZqLoftMath), one pole column at a time. The N-sided blend is OCCT's constrained
// filling, with surface edges as curves on their surfaces carrying the normals.
#include "kernel/ZqISweeps.h"

#include <Adaptor3d_CurveOnSurface.hxx>
#include <Geom2dAdaptor_Curve.hxx>
#include <Geom2d_Line.hxx>
#include <GeomAPI_ProjectPointOnCurve.hxx>
#include <GeomAdaptor_Curve.hxx>
#include <GeomAdaptor_Surface.hxx>
#include <GeomFill_BoundWithSurf.hxx>
#include <GeomFill_ConstrainedFilling.hxx>
#include <GeomFill_SimpleBound.hxx>
#include <Geom_BSplineSurface.hxx>
#include <algorithm>
#include <cmath>
#include <memory>
#include <numeric>
#include <vector>

#include "kernel/ZqCVCurve.h"
#include "kernel/ZqCVSurface.h"
#include "kernel/ZqCurveGeom.h"
#include "kernel/ZqCurveProjector.h"
#include "kernel/ZqCurveSpline.h"
#include "kernel/ZqLoftMath.h"
#include "kernel/ZqLoftSections.h"
#include "kernel/ZqOcct.h"
#include "kernel/ZqSpanEvaluatorOcct.h"
#include "kernel/ZqSurfaceOcct.h"

namespace {

using namespace ZqLoftSections;

template <class T>
T Entry(const Tab<T>& tab, int k, T fallback) {
  return k < tab.Count() ? tab[k] : fallback;
}

// An orthonormal frame: the columns x, y, z of a rotation.
struct Frame {
  gp_Vec x{1, 0, 0}, y{0, 1, 0}, z{0, 0, 1};
  gp_Vec ToLocal(const gp_Vec& v) const { return gp_Vec(v.Dot(x), v.Dot(y), v.Dot(z)); }
  gp_Vec ToWorld(const gp_Vec& l) const { return x * l.X() + y * l.Y() + z * l.Z(); }
};

// A unit vector perpendicular to t (the world axis least aligned with it, made perpendicular).
gp_Vec Perpendicular(const gp_Vec& t) {
  const double ax = std::fabs(t.X()), ay = std::fabs(t.Y()), az = std::fabs(t.Z());
  gp_Vec axis = az <= ax && az <= ay ? gp_Vec(0, 0, 1) : (ay <= ax ? gp_Vec(0, 1, 0) : gp_Vec(1, 0, 0));
  gp_Vec n = axis - t * axis.Dot(t);
  return n / n.Magnitude();
}

// The unit tangent of the spline at u; fallback where the derivative vanishes.
gp_Vec UnitTangent(const ZqCurveSpline& c, double u, const gp_Vec& fallback) {
  gp_Pnt p;
  gp_Vec d;
  c.D1(u, p, d);
  const double len = d.Magnitude();
  return len > 1e-12 ? d / len : fallback;
}

// Prepared sections: copies reversed and re-started as asked, open on [0, 1] and compatible.
bool PrepareSections(const Tab<ZqCurve*>& sections, const Tab<int>& reverse, const Tab<double>& start,
                     Curves& out, ZqI::errCode& code) {
  const int n = sections.Count();
  for (int k = 0; k < n; ++k) {
    std::unique_ptr<ZqCurve> placed(ZqCurve::Cast(sections[k]->Copy()));
    if (!placed) return (code = ZqI::eBadInput), false;
    const double seam = Entry(start, k, 0.0);
    if (k < start.Count() && std::isfinite(seam) && placed->IsClosed()) placed->MakeParameterStart(seam);
    if (Entry(reverse, k, 0) != 0 && placed->Reverse() != ZqI::eOk) return (code = ZqI::eNoResult), false;
    Handle(Geom_BSplineCurve) bs = OpenNormalised(*placed);
    if (bs.IsNull()) return (code = ZqI::eBadInput), false;
    out.push_back(bs);
  }
  if (!MakeCompatible(out)) return (code = ZqI::eNoResult), false;
  return true;
}

// A rail's span evaluator and nearest-point projector, bound once per build: the curve's own evaluator
// when the spline is the curve's B-spline (it is then kept between builds), else one loaded here.
struct RailSpans {
  ZqSpanEvaluator::CurveData own;
  ZqSpanEvaluator::CurveData* data = nullptr;
  ZqCurveProjector projector;
  bool projects = false;
  RailSpans() = default;
  RailSpans(const RailSpans&) = delete;
  RailSpans& operator=(const RailSpans&) = delete;
  void Load(const ZqCurve& curve, const ZqCurveSpline& spline) {
    const ZqCurveGeom* geom = ZqCurveAccess::Geom(curve);
    data = geom != nullptr && geom->BSpline() == spline.bs ? geom->Span() : nullptr;
    if (data == nullptr && ZqLoadSpanCurve(spline.bs, own)) data = &own;
    projects = data != nullptr && projector.Bind(data->net, spline.first, spline.last);
  }
  // Point and first derivative at u (6 doubles), u within the range.
  void D1(const ZqCurveSpline& spline, double u, double* out) const {
    if (data != nullptr) return ZqSpanEvaluator::EvaluateCurve(data->net, data->cache, u, 1, out);
    gp_Pnt p;
    gp_Vec d;
    spline.D1(u, p, d);
    const double v[6] = {p.X(), p.Y(), p.Z(), d.X(), d.Y(), d.Z()};
    std::copy(v, v + 6, out);
  }
};

// The rail parameter of the point of the rail nearest p (its ends included): by the rail's projector
// when it has one that settles, else by OCCT's global projection.
double NearestParameter(const ZqCurveSpline& rail, RailSpans* spans, const gp_Pnt& p,
                        double* distance = nullptr) {
  if (spans != nullptr && spans->projects) {
    const double q[3] = {p.X(), p.Y(), p.Z()};
    double u = 0.0, d = 0.0;
    if (spans->projector.Nearest(q, u, d)) {
      if (distance != nullptr) *distance = d;
      return u;
    }
  }
  double best = rail.first, bestD = p.Distance(rail.Value(rail.first));
  const double dLast = p.Distance(rail.Value(rail.last));
  if (dLast < bestD) best = rail.last, bestD = dLast;
  GeomAPI_ProjectPointOnCurve proj(p, rail.bs, rail.first, rail.last);
  if (proj.NbPoints() > 0 && proj.LowerDistance() < bestD) {
    best = proj.LowerDistanceParameter();
    bestD = proj.LowerDistance();
  }
  if (distance != nullptr) *distance = bestD;
  return best;
}

// Station parameters on [a, b]: evenly spread over every knot span (more per span on rails of few
// spans), with the given parameters added (each one station; stations closer than a millionth of the
// range merge onto the given one).
std::vector<double> Stations(const ZqCurveSpline& c, const std::vector<double>& fixed) {
  const double a = c.first, b = c.last;
  std::vector<double> knots{a};
  for (int i = 1; i <= c.bs->NbKnots(); ++i) {
    const double k = c.bs->Knot(i);
    if (k > a && k < b) knots.push_back(k);
  }
  knots.push_back(b);
  const int spans = static_cast<int>(knots.size()) - 1;
  const int perSpan = std::clamp((48 + spans - 1) / spans, 2, 12);
  std::vector<double> s;
  for (int i = 0; i < spans; ++i)
    for (int j = 0; j < perSpan; ++j) s.push_back(knots[i] + (knots[i + 1] - knots[i]) * j / perSpan);
  s.push_back(b);
  const double merge = 1e-6 * (b - a);
  for (double f : fixed) {
    auto it = std::lower_bound(s.begin(), s.end(), f);
    if (it != s.end() && *it - f <= merge) {
      *it = std::max(a, std::min(b, f));
      continue;
    }
    if (it != s.begin() && f - *(it - 1) <= merge) {
      *(it - 1) = f;
      continue;
    }
    s.insert(it, f);
  }
  return s;
}

// Blend of the local sections (sorted by their station parameter) at station parameter r: the nearest
// one outside their range, linear between neighbours.
void BlendLocal(const std::vector<double>& at, const std::vector<const double*>& local, int dim, double r,
                double* out) {
  const size_t n = at.size();
  if (r <= at.front() || n == 1) return (void)std::copy(local.front(), local.front() + dim, out);
  if (r >= at.back()) return (void)std::copy(local.back(), local.back() + dim, out);
  size_t k = 0;
  while (k + 2 < n && r > at[k + 1]) ++k;
  const double span = at[k + 1] - at[k];
  const double t = span > 0.0 ? (r - at[k]) / span : 0.0;
  for (int c = 0; c < dim; ++c) out[c] = (1.0 - t) * local[k][c] + t * local[k + 1][c];
}

// The sections' order along the stations and their station parameters.
struct Placement {
  std::vector<size_t> order;
  std::vector<double> sorted;
};
Placement Order(const std::vector<double>& at) {
  Placement p;
  p.order.resize(at.size());
  std::iota(p.order.begin(), p.order.end(), 0);
  std::stable_sort(p.order.begin(), p.order.end(), [&](size_t i, size_t j) { return at[i] < at[j]; });
  for (size_t i : p.order) p.sorted.push_back(at[i]);
  return p;
}

// The surface through the placed rows (nStations rows of m homogeneous poles) at the normalised station
// parameters, as the C2 cubic spline in U; fitU the sections' u in list order (dropped unless increasing).
ZqSurface* Interpolate(std::vector<double>& rows, const std::vector<double>& params, int m, int degV,
                       const std::vector<double>& knotsV, std::vector<double> fitU) {
  const int n = static_cast<int>(params.size());
  const int dim = m * 4;
  // Every slope is written by the solve: no fill of a buffer as large as the rows.
  std::unique_ptr<double[]> slopes(new double[rows.size()]);
  if (!ZqLoftMath::SplineSlopes(rows.data(), n, dim, params.data(), false, slopes.get())) return nullptr;
  std::vector<double> net, knotsU;
  ZqLoftMath::SplineRows(rows.data(), slopes.get(), n, dim, params.data(), net, knotsU);
  slopes.reset();
  ZqSurfaceRecord rec;
  if (!RecordFromHomogeneous(std::move(net), n + 2, m, 3, degV, false, knotsU, knotsV, rec)) return nullptr;
  if (!std::is_sorted(fitU.begin(), fitU.end()) || std::adjacent_find(fitU.begin(), fitU.end()) != fitU.end())
    fitU.clear();
  return NewSurface(rec, std::move(fitU), {});
}

// Homogeneous row (w p, w) of pole i.
void PoleRow(const Handle(Geom_BSplineCurve) & c, int i, gp_Pnt& p, double& w) {
  p = c->Pole(i);
  w = c->Weight(i);
}

bool Usable(const ZqCurve* c) { return c != nullptr && c->IsValid(); }

// The arc length of a rail over cells of its knot spans (3-point Gauss-Legendre per cell) with the speed
// at every cell end: the map between parameter and normalised arc length. Parameter from arc length is
// the cubic Hermite interpolant with the exact slopes 1 / speed, so stations placed through it follow
// the rail smoothly (a piecewise linear map would put kinks into the station spline).
struct ArcTable {
  std::vector<double> u, len, slope;  // slope: du / ds (s normalised arc length)
  bool reversed = false;
  // Where the last ParamAt found its cell: stations walk the table in order, so the next one is near.
  mutable size_t cursor = 0;
  void Build(const ZqCurveSpline& c, const RailSpans& rail) {
    std::vector<double> knots;
    knots.reserve(static_cast<size_t>(c.bs->NbKnots()) + 2);
    knots.push_back(c.first);
    for (int i = 1; i <= c.bs->NbKnots(); ++i)
      if (c.bs->Knot(i) > c.first && c.bs->Knot(i) < c.last) knots.push_back(c.bs->Knot(i));
    knots.push_back(c.last);
    const int spans = static_cast<int>(knots.size()) - 1;
    const int per = std::clamp((256 + spans - 1) / spans, 2, 16);
    // Thousands of speeds, span after span, through the rail's span evaluator (the parameters stay
    // inside the range, so a periodic curve's opened form serves as is).
    auto speed = [&](double x) {
      double d[6];
      rail.D1(c, x, d);
      return std::sqrt(d[3] * d[3] + d[4] * d[4] + d[5] * d[5]);
    };
    static const double kNode = 0.7745966692414834, kW0 = 8.0 / 9.0, kW1 = 5.0 / 9.0;
    const size_t entries = static_cast<size_t>(spans) * static_cast<size_t>(per) + 1;
    u.resize(entries);
    len.resize(entries);
    slope.resize(entries);
    u[0] = c.first;
    len[0] = 0.0;
    slope[0] = speed(c.first);
    size_t e = 1;
    for (size_t i = 0; i + 1 < knots.size(); ++i)
      for (int j = 1; j <= per; ++j, ++e) {
        const double a = knots[i] + (knots[i + 1] - knots[i]) * (j - 1) / per;
        const double b = knots[i] + (knots[i + 1] - knots[i]) * j / per;
        const double m = 0.5 * (a + b), h = 0.5 * (b - a);
        const double l = h * (kW0 * speed(m) + kW1 * (speed(m - h * kNode) + speed(m + h * kNode)));
        u[e] = b;
        len[e] = len[e - 1] + l;
        slope[e] = speed(b);
      }
    const double total = len.back();
    for (double& l : len) l = total > 0.0 ? l / total : 0.0;
    for (double& v : slope) v = v > 1e-12 * total ? total / v : 0.0;  // 0: no slope known
  }
  double ParamAt(double s) const {
    if (reversed) s = 1.0 - s;
    // The first entry not below s (as a binary search finds it), walked to from the last one found.
    size_t i = 0;
    if (!std::isnan(s)) {
      i = std::min(cursor, len.size());
      while (i > 0 && len[i - 1] >= s) --i;
      while (i < len.size() && len[i] < s) ++i;
    }
    cursor = i;
    if (i == 0) return u.front();
    if (i == len.size()) return u.back();
    const double d = len[i] - len[i - 1];
    if (!(d > 0.0)) return u[i];
    const double t = (s - len[i - 1]) / d, du = u[i] - u[i - 1];
    double m0 = slope[i - 1] * d, m1 = slope[i] * d;
    if (m0 <= 0.0 || m1 <= 0.0 || m0 > 3.0 * du || m1 > 3.0 * du) m0 = m1 = du;  // keep it monotone
    const double t2 = t * t, t3 = t2 * t;
    return u[i - 1] * (2 * t3 - 3 * t2 + 1) + m0 * (t3 - 2 * t2 + t) + u[i] * (-2 * t3 + 3 * t2) +
           m1 * (t3 - t2);
  }
  double FractionAt(double x) const {
    auto it = std::lower_bound(u.begin(), u.end(), x);
    double s;
    if (it == u.begin())
      s = 0.0;
    else if (it == u.end())
      s = 1.0;
    else {
      const size_t i = static_cast<size_t>(it - u.begin());
      s = len[i - 1] + (len[i] - len[i - 1]) * (x - u[i - 1]) / (u[i] - u[i - 1]);
    }
    return reversed ? 1.0 - s : s;
  }
};

// The two-rail frame at rail points p1, p2: the chord, then the mean tangent tm made perpendicular.
bool ChordFrame(const gp_Pnt& p1, const gp_Pnt& p2, const gp_Vec& tm, const Frame* previous, Frame& f,
                double& chord) {
  gp_Vec x(p1, p2);
  chord = x.Magnitude();
  if (!(chord > 1e-12)) return false;
  x /= chord;
  gp_Vec y = tm - x * tm.Dot(x);
  if (y.Magnitude() <= 1e-9)
    y = previous != nullptr ? previous->y - x * previous->y.Dot(x) : Perpendicular(x);
  if (y.Magnitude() <= 1e-9) y = Perpendicular(x);
  y.Normalize();
  f.x = x;
  f.y = y;
  f.z = x.Crossed(y);
  return true;
}

// The similarity of the least rotation that maps a to q1 and b to q2.
bool SimilarityOnto(const gp_Pnt& a, const gp_Pnt& b, const gp_Pnt& q1, const gp_Pnt& q2, TqGeMatrix3d& m) {
  gp_Vec u(a, b), w(q1, q2);
  const double lu = u.Magnitude(), lw = w.Magnitude();
  if (!(lu > 1e-12)) return false;
  u /= lu;
  gp_Vec axis = u.Crossed(w.Magnitude() > 0.0 ? w / lw : u);
  const double c = lw > 0.0 ? u.Dot(w / lw) : 1.0;
  double s = axis.Magnitude();
  double rot[3][3];
  if (s < 1e-12 && c < 0.0) {  // half turn about any perpendicular
    const gp_Vec p = Perpendicular(u);
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) rot[i][j] = 2.0 * p.Coord(i + 1) * p.Coord(j + 1) - (i == j ? 1.0 : 0.0);
  } else {
    if (s > 0.0) axis /= s;
    const double k[3] = {axis.X(), axis.Y(), axis.Z()};
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) {
        double e = (i == j ? c : 0.0) + (1.0 - c) * k[i] * k[j];
        if (i != j) {
          const int l = 3 - i - j;  // the third index
          const double sign = ((i + 1) % 3 == j) ? -1.0 : 1.0;
          e += sign * s * k[l];
        }
        rot[i][j] = e;
      }
  }
  const double scale = lw / lu;
  m.setToIdentity();
  const double av[3] = {a.X(), a.Y(), a.Z()}, qv[3] = {q1.X(), q1.Y(), q1.Z()};
  for (int i = 0; i < 3; ++i) {
    double t = qv[i];
    for (int j = 0; j < 3; ++j) {
      m(i, j) = scale * rot[i][j];
      t -= scale * rot[i][j] * av[j];
    }
    m(i, 3) = t;
  }
  return true;
}

// The translation surface of a section along a path (both open, the path on [0, 1]): the path's point
// plus offset j at every u, exactly, as the tensor product of their B-splines (poles path_i + offset_j,
// weights multiplied; exact for rational curves too). offsets are cartesian, one per section pole.
ZqSurface* TranslationSurface(const Handle(Geom_BSplineCurve) & path,
                              const Handle(Geom_BSplineCurve) & section, const std::vector<gp_Vec>& offsets,
                              std::vector<double> fitU) {
  const int nU = path->NbPoles(), nV = section->NbPoles();
  std::vector<double> pw;
  pw.reserve(static_cast<size_t>(nU) * nV * 4);
  for (int i = 1; i <= nU; ++i) {
    const gp_Pnt& r = path->Pole(i);
    const double wr = path->Weight(i);
    for (int j = 1; j <= nV; ++j) {
      const double w = wr * section->Weight(j);
      const gp_Vec& d = offsets[static_cast<size_t>(j) - 1];
      pw.insert(pw.end(), {w * (r.X() + d.X()), w * (r.Y() + d.Y()), w * (r.Z() + d.Z()), w});
    }
  }
  ZqSurfaceRecord rec;
  if (!RecordFromHomogeneous(std::move(pw), nU, nV, path->Degree(), section->Degree(), false, FlatKnots(path),
                             FlatKnots(section), rec))
    return nullptr;
  if (!std::is_sorted(fitU.begin(), fitU.end())) fitU.clear();
  return NewSurface(rec, std::move(fitU), {});
}

// Whether b is a translate of a (same degree, knots and weights; poles differing by one vector).
bool IsTranslate(const Handle(Geom_BSplineCurve) & a, const Handle(Geom_BSplineCurve) & b, double tol) {
  if (a->Degree() != b->Degree() || a->NbPoles() != b->NbPoles() || a->NbKnots() != b->NbKnots())
    return false;
  for (int i = 1; i <= a->NbKnots(); ++i)
    if (std::fabs(a->Knot(i) - b->Knot(i)) > 1e-12 || a->Multiplicity(i) != b->Multiplicity(i)) return false;
  const gp_Vec shift(a->Pole(1), b->Pole(1));
  for (int i = 1; i <= a->NbPoles(); ++i) {
    if (std::fabs(a->Weight(i) - b->Weight(i)) > 1e-12) return false;
    if (gp_Vec(a->Pole(i), b->Pole(i)).Subtracted(shift).Magnitude() > tol) return false;
  }
  return true;
}

}  // namespace

namespace ZqI {

errCode Create1RailSweepSurface(const ZqCurve* rail, const Tab<ZqCurve*>& sections, const Tab<int>& reverse,
                                const Tab<double>& start, int sweepType, const TqGeVector3d& up,
                                ZqSurface*& out) {
  out = nullptr;
  const int n = sections.Count();
  if (!Usable(rail) || n < 1) return eBadInput;
  for (int k = 0; k < n; ++k)
    if (!Usable(sections[k])) return eBadInput;
  ZqSurface* made = nullptr;
  const errCode code = ZqOcct::Fence([&]() -> errCode {
    ZqCurveSpline path;
    if (!path.Load(*rail) || !(path.Span() > 0.0)) return eBadInput;
    Curves bs;
    errCode failed = eOk;
    if (!PrepareSections(sections, reverse, start, bs, failed)) return failed;
    const int m = bs.front()->NbPoles(), dim = m * 4;
    // Each section's station: the rail point nearest the centre of its control vertices.
    RailSpans spans;
    spans.Load(*rail, path);
    std::vector<double> at(static_cast<size_t>(n));
    for (int k = 0; k < n; ++k) {
      gp_XYZ c(0, 0, 0);
      for (int i = 1; i <= m; ++i) c += bs[static_cast<size_t>(k)]->Pole(i).XYZ();
      at[static_cast<size_t>(k)] = NearestParameter(path, &spans, gp_Pnt(c / m));
    }
    if (sweepType == kSweepParallel && n == 1) {  // one section translated: exactly a translation surface
      Handle(Geom_BSplineCurve) unit = OpenNormalised(*rail);
      if (unit.IsNull()) return eBadInput;
      const gp_Pnt o = path.Value(at[0]);
      std::vector<gp_Vec> offsets;
      for (int i = 1; i <= m; ++i) offsets.emplace_back(o, bs[0]->Pole(i));
      made = TranslationSurface(unit, bs[0], offsets, {(at[0] - path.first) / path.Span()});
      return made != nullptr ? eOk : eNoResult;
    }
    const std::vector<double> stations = Stations(path, at);
    const size_t ns = stations.size();
    // Frames along the stations.
    std::vector<Frame> frames(ns);
    gp_Vec upDir = ZqOcct::ToGp(up);
    const bool upright = sweepType == kSweepUpVector && upDir.Magnitude() > 1e-12;
    if (upright) upDir.Normalize();
    gp_Vec t = UnitTangent(path, stations[0], Perpendicular(upright ? upDir : gp_Vec(0, 0, 1)));
    for (size_t j = 0; j < ns; ++j) {
      Frame& f = frames[j];
      if (sweepType == kSweepParallel) continue;  // the identity: sections are translated
      const gp_Vec tj = UnitTangent(path, stations[j], t);
      if (upright) {
        gp_Vec side = upDir.Crossed(tj);
        if (side.Magnitude() <= 1e-9) {
          f = j > 0 ? frames[j - 1] : Frame{tj, Perpendicular(tj), tj.Crossed(Perpendicular(tj))};
        } else {
          side.Normalize();
          f = Frame{tj, side, tj.Crossed(side)};
        }
      } else if (j == 0) {
        const gp_Vec nrm = Perpendicular(tj);
        f = Frame{tj, nrm, tj.Crossed(nrm)};
      } else {
        // Rotation-minimising frame by double reflection (exact on planar rails).
        const Frame& p = frames[j - 1];
        const gp_Vec v1(path.Value(stations[j - 1]), path.Value(stations[j]));
        const double c1 = v1.SquareMagnitude();
        gp_Vec rL = p.y, tL = p.x;
        if (c1 > 0.0) {
          rL = p.y - v1 * (2.0 / c1 * v1.Dot(p.y));
          tL = p.x - v1 * (2.0 / c1 * v1.Dot(p.x));
        }
        const gp_Vec v2 = tj - tL;
        const double c2 = v2.SquareMagnitude();
        gp_Vec r = c2 > 0.0 ? rL - v2 * (2.0 / c2 * v2.Dot(rL)) : rL;
        r -= tj * r.Dot(tj);
        if (r.Magnitude() <= 1e-12) r = Perpendicular(tj);
        r.Normalize();
        f = Frame{tj, r, tj.Crossed(r)};
      }
      t = tj;
    }
    // Sections in the frame of their stations, homogeneous.
    std::vector<std::vector<double>> local(static_cast<size_t>(n),
                                           std::vector<double>(static_cast<size_t>(dim)));
    for (int k = 0; k < n; ++k) {
      const size_t j =
          static_cast<size_t>(std::lower_bound(stations.begin(), stations.end(), at[k]) - stations.begin());
      const Frame& f = frames[std::min(j, ns - 1)];
      const gp_Pnt o = path.Value(stations[std::min(j, ns - 1)]);
      for (int i = 0; i < m; ++i) {
        gp_Pnt p;
        double w;
        PoleRow(bs[static_cast<size_t>(k)], i + 1, p, w);
        const gp_Vec l = f.ToLocal(gp_Vec(o, p));
        double* row = local[static_cast<size_t>(k)].data() + i * 4;
        row[0] = w * l.X(), row[1] = w * l.Y(), row[2] = w * l.Z(), row[3] = w;
      }
    }
    const Placement order = Order(at);
    std::vector<const double*> sortedLocal;
    for (size_t k : order.order) sortedLocal.push_back(local[k].data());
    std::vector<double> rows(ns * static_cast<size_t>(dim)), params(ns);
    std::vector<double> blend(static_cast<size_t>(dim));
    for (size_t j = 0; j < ns; ++j) {
      BlendLocal(order.sorted, sortedLocal, dim, stations[j], blend.data());
      const Frame& f = frames[j];
      const gp_Pnt o = path.Value(stations[j]);
      double* row = rows.data() + j * static_cast<size_t>(dim);
      for (int i = 0; i < m; ++i) {
        const double* b = blend.data() + i * 4;
        const gp_Vec g = f.ToWorld(gp_Vec(b[0], b[1], b[2]));  // already times w
        row[i * 4] = g.X() + b[3] * o.X();
        row[i * 4 + 1] = g.Y() + b[3] * o.Y();
        row[i * 4 + 2] = g.Z() + b[3] * o.Z();
        row[i * 4 + 3] = b[3];
      }
      params[j] = (stations[j] - path.first) / path.Span();
    }
    params.front() = 0.0;
    params.back() = 1.0;
    std::vector<double> fitU;
    for (double a : at) fitU.push_back((a - path.first) / path.Span());
    made = Interpolate(rows, params, m, bs.front()->Degree(), FlatKnots(bs.front()), fitU);
    return made != nullptr ? eOk : eNoResult;
  });
  if (code == eOk) out = made;
  return code;
}

errCode OneRailSweepSnapMatrix(const ZqCurve* rail, const ZqCurve* section, int location,
                               TqGeMatrix3d& matrix, double& railParam, int& flip) {
  matrix.setToIdentity();
  railParam = 0.0;
  flip = 0;
  if (!Usable(rail) || !Usable(section)) return eBadInput;
  TqGeMatrix3d m;
  double param = 0.0;
  int flipped = 0;
  const errCode code = ZqOcct::Fence([&]() -> errCode {
    ZqCurveSpline path, sec;
    if (!path.Load(*rail) || !sec.Load(*section)) return eBadInput;
    const gp_Pnt a = sec.Value(sec.first), b = sec.Value(sec.last);
    gp_Pnt target;
    if (location == 0 || location == 1) {
      param = location == 0 ? path.first : path.last;
      target = path.Value(param);
      flipped = b.Distance(target) < a.Distance(target) ? 1 : 0;
    } else {
      double da = 0.0, db = 0.0;
      RailSpans spans;
      spans.Load(*rail, path);
      const double pa = NearestParameter(path, &spans, a, &da), pb = NearestParameter(path, &spans, b, &db);
      flipped = db < da ? 1 : 0;
      param = flipped ? pb : pa;
      target = path.Value(param);
    }
    const gp_Vec move(flipped ? b : a, target);
    m.setToTranslation(ZqOcct::ToGe(move));
    return eOk;
  });
  if (code != eOk) return code;
  matrix = m;
  railParam = param;
  flip = flipped;
  return eOk;
}

errCode Create2RailSweepSurface(const ZqCurve* rail1, const ZqCurve* rail2, int /*reserved*/,
                                const Tab<ZqCurve*>& sections, const Tab<int>& reverse,
                                const Tab<double>& start, int parallel, int scale, ZqSurface*& out) {
  out = nullptr;
  const int n = sections.Count();
  if (!Usable(rail1) || !Usable(rail2) || n < 1) return eBadInput;
  for (int k = 0; k < n; ++k)
    if (!Usable(sections[k])) return eBadInput;
  ZqSurface* made = nullptr;
  const errCode code = ZqOcct::Fence([&]() -> errCode {
    ZqCurveSpline r1, r2;
    if (!r1.Load(*rail1) || !r2.Load(*rail2) || !(r1.Span() > 0.0) || !(r2.Span() > 0.0)) return eBadInput;
    Curves bs;
    errCode failed = eOk;
    if (!PrepareSections(sections, reverse, start, bs, failed)) return failed;
    const int m = bs.front()->NbPoles(), dim = m * 4;
    RailSpans s1, s2;
    s1.Load(*rail1, r1);
    s2.Load(*rail2, r2);
    bool reversed2 = false;
    {
      const gp_Pnt a1 = r1.Value(r1.first), e1 = r1.Value(r1.last), a2 = r2.Value(r2.first),
                   e2 = r2.Value(r2.last);
      reversed2 = a1.Distance(e2) + e1.Distance(a2) < a1.Distance(a2) + e1.Distance(e2);
    }
    // The rail points at u1, u2 and the rails' mean direction there (rail 2 taken along rail 1).
    auto railPointsAt = [&](double u1, double u2, gp_Pnt& p1, gp_Pnt& p2, gp_Vec& tm) {
      double e1[6], e2[6];
      s1.D1(r1, u1, e1);
      s2.D1(r2, u2, e2);
      p1.SetCoord(e1[0], e1[1], e1[2]);
      p2.SetCoord(e2[0], e2[1], e2[2]);
      gp_Vec d1(e1[3], e1[4], e1[5]), d2(e2[3], e2[4], e2[5]);
      const double l1 = d1.Magnitude(), l2 = d2.Magnitude();
      d1 = l1 > 1e-12 ? d1 / l1 : gp_Vec(0, 0, 0);
      d2 = l2 > 1e-12 ? d2 / l2 : gp_Vec(0, 0, 0);
      if (reversed2) d2.Reverse();
      tm = d1 + d2;
    };
    // Each section's station: the point of rail 1 nearest its start.
    std::vector<double> nearest(static_cast<size_t>(n));
    for (int k = 0; k < n; ++k)
      nearest[static_cast<size_t>(k)] = NearestParameter(r1, &s1, bs[static_cast<size_t>(k)]->Pole(1));
    const bool uniform = scale != 0;
    // Section k in its own chord frame (second axis from the tangent), normalised by its end distance.
    std::vector<std::vector<double>> local(static_cast<size_t>(n),
                                           std::vector<double>(static_cast<size_t>(dim)));
    auto toLocal = [&](int k, const gp_Vec& tangent) {
      const Handle(Geom_BSplineCurve)& c = bs[static_cast<size_t>(k)];
      Frame f;
      double chord = 0.0;
      if (!ChordFrame(c->Pole(1), c->Pole(m), tangent, nullptr, f, chord)) return false;
      for (int i = 0; i < m; ++i) {
        gp_Pnt p;
        double w;
        PoleRow(c, i + 1, p, w);
        gp_Vec l = f.ToLocal(gp_Vec(c->Pole(1), p));
        l = uniform ? l / chord : gp_Vec(l.X() / chord, l.Y(), l.Z());
        double* row = local[static_cast<size_t>(k)].data() + i * 4;
        row[0] = w * l.X(), row[1] = w * l.Y(), row[2] = w * l.Z(), row[3] = w;
      }
      return true;
    };
    if (parallel != 0 && n == 1 && !reversed2) {
      // Rails that are translates of each other keep the frame and the chord: the section, mapped once,
      // is translated along rail 1, exactly a translation surface (U is then the rails' parameter, and
      // equal normalised parameters are equal fractions of the two rails' equal lengths).
      Handle(Geom_BSplineCurve) u1 = OpenNormalised(*rail1), u2 = OpenNormalised(*rail2);
      if (u1.IsNull() || u2.IsNull()) return eBadInput;
      if (IsTranslate(u1, u2, 1e-9 * std::max(1.0, r1.Size()))) {
        const double at = (nearest[0] - r1.first) / r1.Span();
        gp_Pnt p1, p2;
        gp_Vec fixedTangent, tm;
        railPointsAt(nearest[0], r2.first + at * r2.Span(), p1, p2, fixedTangent);
        if (!toLocal(0, fixedTangent)) return eBadInput;
        railPointsAt(r1.first, r2.first, p1, p2, tm);
        Frame f;
        double chord = 0.0;
        if (!ChordFrame(p1, p2, fixedTangent, nullptr, f, chord)) return eBadInput;
        std::vector<gp_Vec> offsets;
        for (int i = 0; i < m; ++i) {
          const double* b = local[0].data() + i * 4;
          const gp_Vec l = uniform ? gp_Vec(b[0], b[1], b[2]) * chord : gp_Vec(b[0] * chord, b[1], b[2]);
          offsets.push_back(f.ToWorld(l) / b[3]);
        }
        made = TranslationSurface(u1, bs[0], offsets, {at});
        return made != nullptr ? eOk : eNoResult;
      }
    }
    ArcTable t1, t2;
    t1.Build(r1, s1);
    t2.Build(r2, s2);
    t2.reversed = reversed2;
    auto railPoints = [&](double s, gp_Pnt& p1, gp_Pnt& p2, gp_Vec& tm) {
      railPointsAt(t1.ParamAt(s), t2.ParamAt(s), p1, p2, tm);
    };
    // Stations as arc-length fractions of rail 1.
    std::vector<double> at(static_cast<size_t>(n));
    for (int k = 0; k < n; ++k) at[static_cast<size_t>(k)] = t1.FractionAt(nearest[static_cast<size_t>(k)]);
    const Placement order = Order(at);
    gp_Vec fixedTangent;
    {
      gp_Pnt p1, p2;
      railPoints(order.sorted.front(), p1, p2, fixedTangent);
    }
    for (int k = 0; k < n; ++k) {
      gp_Pnt p1, p2;
      gp_Vec tm;
      railPoints(at[static_cast<size_t>(k)], p1, p2, tm);
      if (!toLocal(k, parallel != 0 ? fixedTangent : tm)) return eBadInput;
    }
    std::vector<const double*> sortedLocal;
    for (size_t k : order.order) sortedLocal.push_back(local[k].data());
    // Stations by arc length over the knot spans of the rail with more of them, and at the sections.
    const ZqCurveSpline& denser = r1.bs->NbKnots() >= r2.bs->NbKnots() ? r1 : r2;
    std::vector<double> base = Stations(denser, {});
    for (double& s : base) s = (s - denser.first) / denser.Span();
    // Stations on [0, 1] with the sections' fractions merged in.
    std::vector<double> stations;
    {
      stations = base;
      const double merge = 1e-6;
      for (double f : at) {
        auto it = std::lower_bound(stations.begin(), stations.end(), f);
        if (it != stations.end() && *it - f <= merge)
          *it = f;
        else if (it != stations.begin() && f - *(it - 1) <= merge)
          *(it - 1) = f;
        else
          stations.insert(it, f);
      }
      stations.front() = std::min(stations.front(), 0.0);
    }
    const size_t ns = stations.size();
    std::vector<double> rows, blend(static_cast<size_t>(dim));
    rows.reserve(ns * static_cast<size_t>(dim));
    Frame previous;
    for (size_t j = 0; j < ns; ++j) {
      gp_Pnt p1, p2;
      gp_Vec tm;
      railPoints(stations[j], p1, p2, tm);
      Frame f;
      double chord = 0.0;
      if (!ChordFrame(p1, p2, parallel != 0 ? fixedTangent : tm, j > 0 ? &previous : nullptr, f, chord))
        return eBadInput;
      previous = f;
      BlendLocal(order.sorted, sortedLocal, dim, stations[j], blend.data());
      for (int i = 0; i < m; ++i) {
        const double* b = blend.data() + i * 4;
        const gp_Vec l = uniform ? gp_Vec(b[0], b[1], b[2]) * chord : gp_Vec(b[0] * chord, b[1], b[2]);
        const gp_Vec g = f.ToWorld(l);  // already times w
        rows.insert(rows.end(), {g.X() + b[3] * p1.X(), g.Y() + b[3] * p1.Y(), g.Z() + b[3] * p1.Z(), b[3]});
      }
    }
    stations.front() = 0.0;
    stations.back() = 1.0;
    made = Interpolate(rows, stations, m, bs.front()->Degree(), FlatKnots(bs.front()), at);
    return made != nullptr ? eOk : eNoResult;
  });
  if (code == eOk) out = made;
  return code;
}

errCode TwoRailSweepSnapMatrix(const ZqCurve* rail1, const ZqCurve* rail2, const ZqCurve* section,
                               int location, TqGeMatrix3d& matrix, double& param1, double& param2,
                               int& flip) {
  matrix.setToIdentity();
  param1 = param2 = 0.0;
  flip = 0;
  if (!Usable(rail1) || !Usable(rail2) || !Usable(section)) return eBadInput;
  TqGeMatrix3d m;
  double q1p = 0.0, q2p = 0.0;
  int flipped = 0;
  const errCode code = ZqOcct::Fence([&]() -> errCode {
    ZqCurveSpline r1, r2, sec;
    if (!r1.Load(*rail1) || !r2.Load(*rail2) || !sec.Load(*section)) return eBadInput;
    const gp_Pnt a = sec.Value(sec.first), b = sec.Value(sec.last);
    if (location == 0 || location == 1) {
      q1p = location == 0 ? r1.first : r1.last;
      q2p = location == 0 ? r2.first : r2.last;
      const gp_Pnt q1 = r1.Value(q1p), q2 = r2.Value(q2p);
      flipped = a.Distance(q2) + b.Distance(q1) < a.Distance(q1) + b.Distance(q2) ? 1 : 0;
    } else {
      double da1, db2, db1, da2;
      RailSpans s1, s2;
      s1.Load(*rail1, r1);
      s2.Load(*rail2, r2);
      const double pa1 = NearestParameter(r1, &s1, a, &da1), pb2 = NearestParameter(r2, &s2, b, &db2);
      const double pb1 = NearestParameter(r1, &s1, b, &db1), pa2 = NearestParameter(r2, &s2, a, &da2);
      flipped = db1 + da2 < da1 + db2 ? 1 : 0;
      q1p = flipped ? pb1 : pa1;
      q2p = flipped ? pa2 : pb2;
    }
    const gp_Pnt q1 = r1.Value(q1p), q2 = r2.Value(q2p);
    if (!SimilarityOnto(flipped ? b : a, flipped ? a : b, q1, q2, m)) return eBadInput;
    return eOk;
  });
  if (code != eOk) return code;
  matrix = m;
  param1 = q1p;
  param2 = q2p;
  flip = flipped;
  return eOk;
}

errCode CreateNSidedBlendSurface(const Tab<ZqObject*>& objects, const Tab<ZqSurfaceEdgeId>& edges,
                                 ZqSurface*& out) {
  out = nullptr;
  const int n = objects.Count();
  if (n != 3 && n != 4) return eBadInput;
  for (int k = 0; k < n; ++k) {
    const ZqObject* o = objects[k];
    if (o == nullptr || !o->IsValid() || (!o->IsCurve() && !o->IsSurface())) return eBadInput;
    if (o->IsSurface()) {
      if (k >= edges.Count()) return eBadInput;
      const int e = edges[k].Edge();
      if (e < ZqSurfaceEdgeId::kULow || e > ZqSurfaceEdgeId::kVHigh) return eBadInput;
    }
  }
  ZqSurface* made = nullptr;
  const errCode code = ZqOcct::Fence([&]() -> errCode {
    std::vector<Handle(GeomFill_Boundary)> bounds;
    // Tolerances relative to the boundaries' size.
    double size = 0.0;
    std::vector<Handle(Adaptor3d_Curve)> curves;
    for (int k = 0; k < n; ++k) {
      const ZqObject* o = objects[k];
      if (o->IsCurve()) {
        Handle(Geom_BSplineCurve) bs = ClampedCopy(*ZqCurve::Cast(o));
        if (bs.IsNull()) return eBadInput;
        curves.push_back(new GeomAdaptor_Curve(bs));
      } else {
        const ZqSurface& s = *ZqSurface::Cast(o);
        Handle(Geom_Surface) g = ZqSurfaceAccess::BSpline(s);
        if (g.IsNull()) return eBadInput;
        double u0, u1, v0, v1;
        g->Bounds(u0, u1, v0, v1);
        const int e = edges[k].Edge();
        Handle(Geom2d_Line) line;
        double len = 0.0;
        if (e == ZqSurfaceEdgeId::kULow || e == ZqSurfaceEdgeId::kUHigh) {
          line = new Geom2d_Line(gp_Pnt2d(e == ZqSurfaceEdgeId::kULow ? u0 : u1, v0), gp_Dir2d(0, 1));
          len = v1 - v0;
        } else {
          line = new Geom2d_Line(gp_Pnt2d(u0, e == ZqSurfaceEdgeId::kVLow ? v0 : v1), gp_Dir2d(1, 0));
          len = u1 - u0;
        }
        Handle(Geom2dAdaptor_Curve) pc = new Geom2dAdaptor_Curve(line, 0.0, len);
        Handle(GeomAdaptor_Surface) sa = new GeomAdaptor_Surface(g);
        curves.push_back(new Adaptor3d_CurveOnSurface(pc, sa));
      }
      const Handle(Adaptor3d_Curve)& c = curves.back();
      const gp_Pnt a = c->Value(c->FirstParameter()), b = c->Value(c->LastParameter()),
                   mid = c->Value(0.5 * (c->FirstParameter() + c->LastParameter()));
      size = std::max({size, a.Distance(b), a.Distance(mid) + mid.Distance(b)});
    }
    const double tol3d = std::max(1e-7, 1e-5 * size), tolAng = 1e-3;
    // The boundaries must close into a chain: every end meets an end of another boundary.
    for (int k = 0; k < n; ++k)
      for (int end = 0; end < 2; ++end) {
        const Handle(Adaptor3d_Curve)& c = curves[static_cast<size_t>(k)];
        const gp_Pnt p = c->Value(end == 0 ? c->FirstParameter() : c->LastParameter());
        bool met = false;
        for (int j = 0; j < n && !met; ++j) {
          if (j == k) continue;
          const Handle(Adaptor3d_Curve)& d = curves[static_cast<size_t>(j)];
          met = p.Distance(d->Value(d->FirstParameter())) <= 1e-4 * size ||
                p.Distance(d->Value(d->LastParameter())) <= 1e-4 * size;
        }
        if (!met) return eNoResult;
      }
    for (int k = 0; k < n; ++k) {
      const Handle(Adaptor3d_Curve)& c = curves[static_cast<size_t>(k)];
      if (objects[k]->IsCurve()) {
        bounds.push_back(new GeomFill_SimpleBound(c, tol3d, tolAng));
      } else {
        Handle(Adaptor3d_CurveOnSurface) cos = Handle(Adaptor3d_CurveOnSurface)::DownCast(c);
        bounds.push_back(new GeomFill_BoundWithSurf(*cos, tol3d, tolAng));
      }
    }
    GeomFill_ConstrainedFilling filling(8, 10);
    if (n == 3)
      filling.Init(bounds[0], bounds[1], bounds[2], Standard_False);
    else
      filling.Init(bounds[0], bounds[1], bounds[2], bounds[3], Standard_False);
    Handle(Geom_BSplineSurface) result = filling.Surface();
    if (result.IsNull()) return eNoResult;
    std::unique_ptr<ZqCVSurface> s(new ZqCVSurface());
    ZqSurfaceAccess::SetSurface(*s, result);
    made = s.release();
    return eOk;
  });
  if (code == eOk) out = made;
  return code;
}

errCode CreateEdgeCurve(const ZqSurface* surface, const ZqSurfaceEdgeId& edge, ZqCurve*& out) {
  out = nullptr;
  if (surface == nullptr || !surface->IsValid()) return eBadInput;
  const int e = edge.Edge();
  if (e < ZqSurfaceEdgeId::kULow || e > ZqSurfaceEdgeId::kVHigh) return eNotSupported;
  ZqCurve* made = nullptr;
  const errCode code = ZqOcct::Fence([&]() -> errCode {
    Handle(Geom_BSplineSurface) g = ZqSurfaceAccess::BSpline(*surface);
    if (g.IsNull()) return eBadInput;
    double u0, u1, v0, v1;
    g->Bounds(u0, u1, v0, v1);
    Handle(Geom_Curve) iso;
    switch (e) {
      case ZqSurfaceEdgeId::kULow:
        iso = g->UIso(u0);
        break;
      case ZqSurfaceEdgeId::kUHigh:
        iso = g->UIso(u1);
        break;
      case ZqSurfaceEdgeId::kVLow:
        iso = g->VIso(v0);
        break;
      default:
        iso = g->VIso(v1);
        break;
    }
    Handle(Geom_BSplineCurve) bs = Handle(Geom_BSplineCurve)::DownCast(iso);
    if (bs.IsNull()) return eNoResult;
    made = ZqCurveAccess::NewCVCurve(bs);
    return made != nullptr ? eOk : eNoResult;
  });
  if (code == eOk) out = made;
  return code;
}

}  // namespace ZqI
