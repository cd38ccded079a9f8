// CV-surface edits on plain records: the control net split into the lines across one direction, each line
// edited as a curve record by ZqCurveEdits, the lines put together again (they must agree on degree,
// closure, knots and count, which the knot-only edits guarantee); and the tensor least-squares fits on a
// sampled grid, one direction at a time with every line of the other direction as one more right-hand side.
#include "kernel/ZqSurfaceEdits.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "kernel/ZqNurbsMath.h"

namespace ZqSurfaceEdits {

namespace {

using ZqCurveEdits::KnotSpacing;

int LineCount(const ZqSurfaceRecord& s, Direction d) { return d == Direction::kU ? s.nV : s.nU; }

bool Consistent(const ZqSurfaceRecord& s) {
  return s.nU >= 2 && s.nV >= 2 &&
         s.poles.size() == static_cast<size_t>(s.nU) * static_cast<size_t>(s.nV) * 4;
}

// Line l across the direction as a curve record: for kU the column j = l (poles (i, l), i along U), for kV
// the row i = l.
ZqCurveRecord Line(const ZqSurfaceRecord& s, Direction d, int l) {
  ZqCurveRecord c;
  const bool u = d == Direction::kU;
  c.degree = u ? s.degreeU : s.degreeV;
  c.periodic = u ? s.periodicU : s.periodicV;
  c.knots = u ? s.knotsU : s.knotsV;
  const int n = u ? s.nU : s.nV;
  c.poles.reserve(static_cast<size_t>(n) * 4);
  for (int k = 0; k < n; ++k) {
    const size_t at = (u ? static_cast<size_t>(k) * s.nV + l : static_cast<size_t>(l) * s.nV + k) * 4;
    c.poles.insert(c.poles.end(), s.poles.begin() + static_cast<std::ptrdiff_t>(at),
                   s.poles.begin() + static_cast<std::ptrdiff_t>(at + 4));
  }
  for (size_t k = 3; k < c.poles.size(); k += 4)
    if (c.poles[k] != 1.0) c.rational = true;
  return c;
}

// The lines put back across the direction, the other direction taken from in. False when the lines do
// not share degree, closure, knots and count.
bool Assemble(const ZqSurfaceRecord& in, Direction d, const std::vector<ZqCurveRecord>& lines,
              ZqSurfaceRecord& out) {
  if (lines.empty()) return false;
  const ZqCurveRecord& first = lines.front();
  for (const ZqCurveRecord& c : lines)
    if (c.degree != first.degree || c.periodic != first.periodic || c.knots != first.knots ||
        c.poles.size() != first.poles.size())
      return false;
  const bool u = d == Direction::kU;
  ZqSurfaceRecord s;
  s.degreeU = u ? first.degree : in.degreeU;
  s.degreeV = u ? in.degreeV : first.degree;
  s.periodicU = u ? first.periodic : in.periodicU;
  s.periodicV = u ? in.periodicV : first.periodic;
  s.knotsU = u ? first.knots : in.knotsU;
  s.knotsV = u ? in.knotsV : first.knots;
  const int n = first.NumPoles();
  s.nU = u ? n : in.nU;
  s.nV = u ? in.nV : n;
  s.poles.resize(static_cast<size_t>(s.nU) * s.nV * 4);
  for (int l = 0; l < static_cast<int>(lines.size()); ++l)
    for (int k = 0; k < n; ++k) {
      const size_t at = (u ? static_cast<size_t>(k) * s.nV + l : static_cast<size_t>(l) * s.nV + k) * 4;
      std::copy(&lines[static_cast<size_t>(l)].poles[static_cast<size_t>(k) * 4],
                &lines[static_cast<size_t>(l)].poles[static_cast<size_t>(k) * 4 + 4], &s.poles[at]);
    }
  for (size_t k = 3; k < s.poles.size(); k += 4)
    if (s.poles[k] != 1.0) s.rational = true;
  out = std::move(s);
  return true;
}

// Runs edit(line in, line out) -> errCode on every line across the direction and assembles the results;
// the first refusal is the answer.
template <class Edit>
ZqI::errCode EachLine(const ZqSurfaceRecord& in, Direction d, ZqSurfaceRecord& out, Edit&& edit) {
  if (!Consistent(in)) return ZqI::eBadInput;
  const int count = LineCount(in, d);
  std::vector<ZqCurveRecord> lines(static_cast<size_t>(count));
  for (int l = 0; l < count; ++l) {
    const ZqI::errCode code = edit(Line(in, d, l), lines[static_cast<size_t>(l)]);
    if (code != ZqI::eOk) return code;
  }
  return Assemble(in, d, lines, out) ? ZqI::eOk : ZqI::eInternal;
}

// One direction of a record in open form: degree, unwrapped knots over count poles, domain [a, b].
struct Axis {
  int degree = 0;
  bool periodic = false;
  int n = 0;  // the record's poles in this direction
  int count = 0;
  std::vector<double> knots;
  double a = 0.0, b = 0.0;
};

bool MakeAxis(const ZqSurfaceRecord& s, Direction d, Axis& axis) {
  ZqCurveRecord shape = Line(s, d, 0);
  axis.degree = shape.degree;
  axis.periodic = shape.periodic;
  axis.n = shape.NumPoles();
  return ZqCurveEdits::UnwrappedKnots(shape, axis.knots, axis.count, axis.a, axis.b);
}

// The record as an open net: both axes and the homogeneous poles of the unwrapped grid (countU x countV,
// pole (i, j) of the open form being pole (i mod nU, j mod nV)).
struct Net {
  Axis u, v;
  std::vector<double> pw;
};

bool MakeNet(const ZqSurfaceRecord& s, Net& net) {
  if (!Consistent(s) || !MakeAxis(s, Direction::kU, net.u) || !MakeAxis(s, Direction::kV, net.v))
    return false;
  net.pw.resize(static_cast<size_t>(net.u.count) * net.v.count * 4);
  for (int i = 0; i < net.u.count; ++i)
    for (int j = 0; j < net.v.count; ++j) {
      const double* p = &s.poles[(static_cast<size_t>(i % s.nU) * s.nV + j % s.nV) * 4];
      double* q = &net.pw[(static_cast<size_t>(i) * net.v.count + j) * 4];
      q[0] = p[0] * p[3];
      q[1] = p[1] * p[3];
      q[2] = p[2] * p[3];
      q[3] = p[3];
    }
  return true;
}

// Points of the net at every (tu[k], tv[l]) into points[(k * tv.size() + l) * 3].
bool EvaluateGrid(const Net& net, const std::vector<double>& tu, const std::vector<double>& tv,
                  std::vector<double>& points) {
  ZqNurbsMath::GridBasis bu, bv;
  if (!bu.Build(net.u.degree, net.u.knots.data(), static_cast<int>(net.u.knots.size()), net.u.count,
                tu.data(), static_cast<int>(tu.size())) ||
      !bv.Build(net.v.degree, net.v.knots.data(), static_cast<int>(net.v.knots.size()), net.v.count,
                tv.data(), static_cast<int>(tv.size())))
    return false;
  points.resize(tu.size() * tv.size() * 3);
  ZqNurbsMath::GridEvaluator eval;
  eval.Evaluate(bu, bv, net.pw.data(), net.u.count, net.v.count, points.data(), nullptr, nullptr);
  return true;
}

// Sample parameters of an axis: evenly within each span, at least perAxis in all; a periodic axis stops
// short of its period's end.
std::vector<double> AxisSamples(const Axis& axis, int perAxis) {
  const std::vector<double> breaks = ZqNurbsMath::DomainBreaks(axis.degree, axis.knots.data(), axis.count);
  const int spans = static_cast<int>(breaks.size()) - 1;
  const int per = std::max(2, (perAxis + spans - 1) / spans);
  std::vector<double> t = ZqNurbsMath::SpanSamples(breaks, std::vector<int>(static_cast<size_t>(spans), per));
  if (axis.periodic) t.pop_back();
  return t;
}

double Distance(const double* p, const double* q) {
  return std::sqrt((p[0] - q[0]) * (p[0] - q[0]) + (p[1] - q[1]) * (p[1] - q[1]) +
                   (p[2] - q[2]) * (p[2] - q[2]));
}

// Averaged chord-length parameters over [a, b] of a sampled grid (mu x mv points) along U (alongU) or V:
// each line's cumulative chords (a periodic line's closing chord counted) normalised, then averaged over
// the lines with length. False when no line has length or the parameters do not ascend.
bool GridParameters(const std::vector<double>& pts, int mu, int mv, bool alongU, bool periodic, double a,
                    double b, std::vector<double>& t) {
  const int m = alongU ? mu : mv;
  const int lines = alongU ? mv : mu;
  auto at = [&](int line, int k) {
    return &pts[(alongU ? static_cast<size_t>(k) * mv + line : static_cast<size_t>(line) * mv + k) * 3];
  };
  double size = 0.0;
  for (size_t k = 0; k < pts.size(); ++k) size = std::max(size, std::fabs(pts[k]));
  t.assign(static_cast<size_t>(m), 0.0);
  std::vector<double> run(static_cast<size_t>(m));
  int used = 0;
  for (int l = 0; l < lines; ++l) {
    double total = 0.0;
    for (int k = 1; k < m; ++k) run[static_cast<size_t>(k)] = total += Distance(at(l, k), at(l, k - 1));
    if (periodic) total += Distance(at(l, 0), at(l, m - 1));
    if (!(total > 1e-12 * std::max(1.0, size))) continue;
    for (int k = 1; k < m; ++k) t[static_cast<size_t>(k)] += run[static_cast<size_t>(k)] / total;
    ++used;
  }
  if (used == 0) return false;
  for (double& x : t) x = a + (b - a) * (x / used);
  t.front() = a;
  if (!periodic) t.back() = b;
  for (int k = 1; k < m; ++k)
    if (!(t[static_cast<size_t>(k)] > t[static_cast<size_t>(k - 1)])) return false;
  return true;
}

// Samples per axis for a fit of count poles: four per fitted span and per span of the surface, at least 40.
int SampleCount(const Axis& axis, int count) {
  const int spans =
      static_cast<int>(ZqNurbsMath::DomainBreaks(axis.degree, axis.knots.data(), axis.count).size()) - 1;
  return std::max({40, 4 * count, 4 * spans});
}

}  // namespace

ZqI::errCode InsertKnot(const ZqSurfaceRecord& in, Direction d, double t, ZqSurfaceRecord& out) {
  return EachLine(in, d, out, [&](const ZqCurveRecord& line, ZqCurveRecord& result) {
    return ZqCurveEdits::InsertKnot(line, t, result);
  });
}

ZqI::errCode InsertControlPoints(const ZqSurfaceRecord& in, Direction d, double t, ZqSurfaceRecord& out,
                                 int& index) {
  int at = -1;
  bool same = true;
  const ZqI::errCode code = EachLine(in, d, out, [&](const ZqCurveRecord& line, ZqCurveRecord& result) {
    int k = 0;
    const ZqI::errCode c = ZqCurveEdits::InsertControlPoint(line, t, result, k);
    if (c == ZqI::eOk) {
      same = same && (at < 0 || at == k);
      at = k;
    }
    return c;
  });
  if (code != ZqI::eOk) return code;
  if (!same) return ZqI::eInternal;
  index = at;
  return ZqI::eOk;
}

ZqI::errCode RemoveControlPoints(const ZqSurfaceRecord& in, Direction d, int index, ZqSurfaceRecord& out) {
  return EachLine(in, d, out, [&](const ZqCurveRecord& line, ZqCurveRecord& result) {
    return ZqCurveEdits::RemoveControlPoint(line, index, result);
  });
}

ZqI::errCode ChangeDegree(const ZqSurfaceRecord& in, Direction d, int degree, ZqSurfaceRecord& out) {
  return EachLine(in, d, out, [&](const ZqCurveRecord& line, ZqCurveRecord& result) {
    return ZqCurveEdits::ChangeDegree(line, degree, result);
  });
}

ZqI::errCode ToPeriodic(const ZqSurfaceRecord& in, Direction d, double closeTol, ZqSurfaceRecord& out) {
  // The last row goes only when it coincides with the first on every line; else the counts would differ
  // and the lines are closed keeping every row.
  ZqI::errCode code = EachLine(in, d, out, [&](const ZqCurveRecord& line, ZqCurveRecord& result) {
    return ZqCurveEdits::ToPeriodic(line, closeTol, result);
  });
  if (code != ZqI::eInternal) return code;
  return EachLine(in, d, out, [&](const ZqCurveRecord& line, ZqCurveRecord& result) {
    return ZqCurveEdits::ToPeriodic(line, -1.0, result);
  });
}

ZqI::errCode ToOpen(const ZqSurfaceRecord& in, Direction d, ZqSurfaceRecord& out) {
  return EachLine(in, d, out, [&](const ZqCurveRecord& line, ZqCurveRecord& result) {
    return ZqCurveEdits::ToOpen(line, result);
  });
}

ZqI::errCode RespaceKnots(const ZqSurfaceRecord& in, KnotSpacing spacing, ZqSurfaceRecord& out) {
  Axis u, v;
  if (!Consistent(in) || !MakeAxis(in, Direction::kU, u) || !MakeAxis(in, Direction::kV, v))
    return ZqI::eBadInput;
  ZqSurfaceRecord s = in;
  s.fitU.clear();
  s.fitV.clear();
  // Along U the lines are the columns (next line: next pole of a row), along V the rows.
  const std::vector<double> tu =
      ZqCurveEdits::PolygonParameters(in.poles.data(), in.nU, in.nV, 1, static_cast<size_t>(in.nV), spacing);
  const std::vector<double> tv =
      ZqCurveEdits::PolygonParameters(in.poles.data(), in.nV, in.nU, static_cast<size_t>(in.nV), 1, spacing);
  s.knotsU = ZqCurveEdits::RespacedKnots(in.degreeU, in.periodicU, tu, u.a, u.b, spacing);
  s.knotsV = ZqCurveEdits::RespacedKnots(in.degreeV, in.periodicV, tv, v.a, v.b, spacing);
  if (!ZqCheckKnots(s.degreeU, s.periodicU, s.nU, s.knotsU) ||
      !ZqCheckKnots(s.degreeV, s.periodicV, s.nV, s.knotsV))
    return ZqI::eNoResult;
  out = std::move(s);
  return ZqI::eOk;
}

ZqI::errCode FitControlPoints(const ZqSurfaceRecord& in, int nU, int nV, ZqSurfaceRecord& out,
                              double& deviation) {
  Net net;
  if (!MakeNet(in, net)) return ZqI::eBadInput;
  if (nU < net.u.degree + 1 || nV < net.v.degree + 1 || nU > kMaxFitPolesPerDirection ||
      nV > kMaxFitPolesPerDirection || static_cast<long long>(nU) * nV > kMaxFitPoles)
    return ZqI::eOutOfRange;
  const std::vector<double> su = AxisSamples(net.u, SampleCount(net.u, nU));
  const std::vector<double> sv = AxisSamples(net.v, SampleCount(net.v, nV));
  const int mu = static_cast<int>(su.size()), mv = static_cast<int>(sv.size());
  std::vector<double> pts;
  if (!EvaluateGrid(net, su, sv, pts)) return ZqI::eBadInput;
  std::vector<double> tu, tv;
  if (!GridParameters(pts, mu, mv, true, net.u.periodic, net.u.a, net.u.b, tu) ||
      !GridParameters(pts, mu, mv, false, net.v.periodic, net.v.a, net.v.b, tv))
    return ZqI::eBadInput;

  ZqSurfaceRecord s;
  s.degreeU = net.u.degree;
  s.degreeV = net.v.degree;
  s.periodicU = net.u.periodic;
  s.periodicV = net.v.periodic;
  s.nU = nU;
  s.nV = nV;
  s.knotsU = ZqCurveEdits::FitKnots(s.degreeU, s.periodicU, nU, tu, net.u.a, net.u.b);
  s.knotsV = ZqCurveEdits::FitKnots(s.degreeV, s.periodicV, nV, tv, net.v.a, net.v.b);
  // Along U with every sample column as a right-hand side (the grid is already laid out so), then along V
  // with every fitted row as one.
  std::vector<double> rows;
  if (!ZqCurveEdits::LeastSquares(s.degreeU, s.periodicU, s.knotsU, nU, tu, pts, 3 * mv, rows))
    return ZqI::eNoResult;
  std::vector<double> across(static_cast<size_t>(mv) * nU * 3);
  for (int i = 0; i < nU; ++i)
    for (int l = 0; l < mv; ++l)
      for (int c = 0; c < 3; ++c)
        across[(static_cast<size_t>(l) * nU + i) * 3 + c] = rows[(static_cast<size_t>(i) * mv + l) * 3 + c];
  std::vector<double> net2;
  if (!ZqCurveEdits::LeastSquares(s.degreeV, s.periodicV, s.knotsV, nV, tv, across, 3 * nU, net2))
    return ZqI::eNoResult;
  s.poles.resize(static_cast<size_t>(nU) * nV * 4);
  for (int i = 0; i < nU; ++i)
    for (int j = 0; j < nV; ++j) {
      double* q = &s.poles[(static_cast<size_t>(i) * nV + j) * 4];
      for (int c = 0; c < 3; ++c) q[c] = net2[(static_cast<size_t>(j) * nU + i) * 3 + c];
      q[3] = 1.0;
    }

  Net fitted;
  std::vector<double> back;
  if (!MakeNet(s, fitted) || !EvaluateGrid(fitted, tu, tv, back)) return ZqI::eNoResult;
  double worst = 0.0;
  for (size_t k = 0; k < back.size(); k += 3) worst = std::max(worst, Distance(&back[k], &pts[k]));
  deviation = worst;
  out = std::move(s);
  return ZqI::eOk;
}

ZqI::errCode FitToTolerance(const ZqSurfaceRecord& in, double tolerance, ZqSurfaceRecord& out) {
  if (!std::isfinite(tolerance) || !(tolerance > 0.0)) return ZqI::eBadInput;
  Net net;
  if (!MakeNet(in, net)) return ZqI::eBadInput;
  auto meets = [&](int nU, int nV, ZqSurfaceRecord& fit, ZqI::errCode& code) {
    double dev = 0.0;
    code = FitControlPoints(in, nU, nV, fit, dev);
    return code == ZqI::eOk && dev <= tolerance;
  };
  // Both counts doubled until a fit meets the tolerance...
  ZqSurfaceRecord best;
  int nU = net.u.degree + 1, nV = net.v.degree + 1;
  for (;;) {
    ZqI::errCode code = ZqI::eOk;
    if (meets(nU, nV, best, code)) break;
    if (code == ZqI::eBadInput) return code;
    if (nU == kMaxToleranceFitPoles && nV == kMaxToleranceFitPoles) return ZqI::eNoResult;
    nU = std::min(2 * nU, kMaxToleranceFitPoles);
    nV = std::min(2 * nV, kMaxToleranceFitPoles);
  }
  // ...then the fewest in U that still do, then the fewest in V.
  for (int pass = 0; pass < 2; ++pass) {
    int& n = pass == 0 ? nU : nV;
    int low = (pass == 0 ? net.u.degree : net.v.degree);  // below the minimum: known to fail
    while (n - low > 1) {
      const int mid = low + (n - low) / 2;
      ZqSurfaceRecord fit;
      ZqI::errCode code = ZqI::eOk;
      if (meets(pass == 0 ? mid : nU, pass == 0 ? nV : mid, fit, code)) {
        n = mid;
        best = std::move(fit);
      } else {
        low = mid;
      }
    }
  }
  out = std::move(best);
  return ZqI::eOk;
}

ZqI::errCode Extend(const ZqSurfaceRecord& in, Direction d, bool atEnd, double distance,
                    ZqSurfaceRecord& out) {
  if (!std::isfinite(distance) || !(distance > 0.0)) return ZqI::eBadInput;
  if (!Consistent(in)) return ZqI::eBadInput;
  if (d == Direction::kU ? in.periodicU : in.periodicV) return ZqI::eNotSupported;
  // One parameter length for every line, so that they keep one knot vector: the mean speed at the edge
  // covers the distance in it.
  const int count = LineCount(in, d);
  double total = 0.0;
  for (int l = 0; l < count; ++l) {
    double speed = 0.0;
    const ZqI::errCode code = ZqCurveEdits::EndSpeed(Line(in, d, l), atEnd, speed);
    if (code != ZqI::eOk) return code;
    total += speed;
  }
  const double mean = total / count;
  Net net;
  if (!MakeNet(in, net)) return ZqI::eBadInput;
  const Axis& axis = d == Direction::kU ? net.u : net.v;
  const Axis& across = d == Direction::kU ? net.v : net.u;
  if (!(mean > 1e-12 * distance / std::max(1.0, axis.b - axis.a))) return ZqI::eNoResult;
  const double h = distance / mean;
  if (!std::isfinite(h) || !(h < 1e12 * std::max(1.0, axis.b - axis.a))) return ZqI::eNoResult;

  // Each control line goes on for its own length; the iso-lines between them are blends of the lines and
  // fall short where the lines diverge. The lengths are corrected until the iso-lines at the lines'
  // Greville abscissae (the boundary ones among them) reach the distance.
  std::vector<double> at(static_cast<size_t>(count));
  for (int l = 0; l < count; ++l) {
    double g = 0.0;
    for (int k = 1; k <= across.degree; ++k) g += across.knots[static_cast<size_t>(l + k)];
    g /= across.degree;
    if (across.periodic)
      g = across.a + std::fmod(std::fmod(g - across.a, across.b - across.a) + (across.b - across.a),
                               across.b - across.a);
    at[static_cast<size_t>(l)] = std::clamp(g, across.a, across.b);
  }
  const std::vector<double> edge = {atEnd ? axis.b : axis.a};
  std::vector<double> from;
  if (!(d == Direction::kU ? EvaluateGrid(net, edge, at, from) : EvaluateGrid(net, at, edge, from)))
    return ZqI::eNoResult;
  std::vector<double> lengths(static_cast<size_t>(count), distance);
  ZqSurfaceRecord result;
  for (int pass = 0; pass < 8; ++pass) {
    int l = 0;
    const ZqI::errCode code = EachLine(in, d, result, [&](const ZqCurveRecord& line, ZqCurveRecord& grown) {
      return ZqCurveEdits::ExtendStraight(line, atEnd, h, lengths[static_cast<size_t>(l++)], grown);
    });
    if (code != ZqI::eOk) return code;
    Net grown;
    std::vector<double> to;
    const Axis& newAxis = d == Direction::kU ? grown.u : grown.v;
    if (!MakeNet(result, grown)) return ZqI::eNoResult;
    const std::vector<double> farEdge = {atEnd ? newAxis.b : newAxis.a};
    if (!(d == Direction::kU ? EvaluateGrid(grown, farEdge, at, to) : EvaluateGrid(grown, at, farEdge, to)))
      return ZqI::eNoResult;
    double worst = 0.0;
    std::vector<double> next = lengths;
    for (int k = 0; k < count; ++k) {
      const double reached = Distance(&from[static_cast<size_t>(k) * 3], &to[static_cast<size_t>(k) * 3]);
      if (!(reached > 0.0)) continue;
      worst = std::max(worst, std::fabs(reached - distance) / distance);
      next[static_cast<size_t>(k)] =
          std::min(4.0 * distance, lengths[static_cast<size_t>(k)] * distance / reached);
    }
    if (worst < 1e-13) break;
    lengths = std::move(next);
  }
  out = std::move(result);
  return ZqI::eOk;
}

}  // namespace ZqSurfaceEdits
