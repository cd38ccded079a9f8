// CV-curve edits on plain records. Every algorithm works on one "unwrapped" view of the curve: the full
// flat knot vector and homogeneous poles of an open B-spline that evaluates like the record on its
// domain. For periodic records the view repeats the poles cyclically (view pole i is pole i mod n), so the
// span arithmetic of the open algorithms applies and results are folded back onto the period.
#include "kernel/ZqCurveEdits.h"

#include <algorithm>
#include <cmath>

#include "kernel/ZqNurbsMath.h"

namespace ZqCurveEdits {

namespace {

using ZqNurbsMath::kMaxDegree;

// Control polygons shorter than this have no length for the knot spacings.
constexpr double kPolygonLengthTolerance = 1e-7;

struct Homogeneous {
  double v[4] = {0, 0, 0, 0};
};

// The record as an open B-spline: count poles (homogeneous) on count + degree + 1 flat knots.
struct View {
  int degree = 0;
  int n = 0;      // the record's poles
  int count = 0;  // the view's poles (n for open curves)
  bool periodic = false;
  std::vector<double> knots;
  std::vector<double> pw;  // count homogeneous poles; the first n are the record's
  double a = 0.0, b = 0.0;

  // Homogeneous pole of view index i (any i >= 0 for periodic curves).
  const double* Pole(int i) const { return &pw[static_cast<size_t>(periodic ? i % n : i) * 4]; }
  int Index(int i) const { return periodic ? i % n : i; }
};

int FloorDiv(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

bool MakeView(const ZqCurveRecord& rec, View& v) {
  const int p = rec.degree;
  const int n = rec.NumPoles();
  if (p < 1 || p > kMaxDegree || n < 2 || rec.poles.size() != static_cast<size_t>(n) * 4) return false;
  v.degree = p;
  v.n = n;
  v.periodic = rec.periodic;
  v.pw.assign(rec.poles.begin(), rec.poles.end());
  ZqNurbsMath::ToHomogeneous(v.pw.data(), n);
  if (!rec.periodic) {
    if (!ZqNurbsMath::IsValidKnotVector(p, rec.knots.data(), static_cast<int>(rec.knots.size()), n))
      return false;
    v.count = n;
    v.knots = rec.knots;
  } else {
    const std::vector<double>& k = rec.knots;
    if (k.size() < 2 || static_cast<int>(k.size()) <= n) return false;
    const double period = k.back() - k.front();
    if (!(period > 0.0)) return false;
    int m1 = 1;
    while (m1 < static_cast<int>(k.size()) && k[m1] == k[0]) ++m1;
    if (m1 > p || static_cast<int>(k.size()) - n != m1) return false;
    // Extended knot j: knot j mod n of the period, shifted by whole periods; view knot p is the last copy of
    // the first knot.
    v.count = n + p - m1 + 1;
    v.knots.resize(static_cast<size_t>(v.count + p + 1));
    for (int i = 0; i <= v.count + p; ++i) {
      const int j = i - p + m1 - 1;
      const int q = FloorDiv(j, n);
      v.knots[static_cast<size_t>(i)] = k[static_cast<size_t>(j - q * n)] + q * period;
    }
  }
  // Unwrapped poles, so evaluation can index the view directly.
  for (int i = n; i < v.count; ++i)
    for (int c = 0; c < 4; ++c) v.pw.push_back(v.pw[static_cast<size_t>(i % n) * 4 + c]);
  v.a = v.knots[static_cast<size_t>(p)];
  v.b = v.knots[static_cast<size_t>(v.count)];
  return v.a < v.b;
}

// A record from cartesian poles (x, y, z, w), flagged rational when a weight is not 1.
ZqCurveRecord MakeRecord(int degree, bool periodic, std::vector<double> poles, std::vector<double> knots) {
  ZqCurveRecord rec;
  rec.degree = degree;
  rec.periodic = periodic;
  rec.poles = std::move(poles);
  rec.knots = std::move(knots);
  for (size_t i = 3; i < rec.poles.size(); i += 4)
    if (rec.poles[i] != 1.0) rec.rational = true;
  return rec;
}

void AppendCartesian(std::vector<double>& poles, const double* h) {
  const double w = h[3];
  poles.insert(poles.end(), {h[0] / w, h[1] / w, h[2] / w, w});
}

double KnotTolerance(const View& v) {
  return 1e-10 * std::max({1.0, std::fabs(v.a), std::fabs(v.b), v.b - v.a});
}

// Homogeneous derivatives 0..nDers of the view at u (left-sided at the domain end).
void Derivatives(const View& v, double u, int nDers, Homogeneous* out) {
  const int p = v.degree;
  double ders[(kMaxDegree + 1) * (kMaxDegree + 1)];
  const int span = ZqNurbsMath::FindSpan(p, v.knots.data(), v.count, u);
  ZqNurbsMath::BasisFunctionDerivatives(span, u, p, nDers, v.knots.data(), ders);
  for (int k = 0; k <= nDers; ++k) {
    out[k] = Homogeneous();
    for (int r = 0; r <= p; ++r) {
      const double* q = v.Pole(span - p + r);
      for (int c = 0; c < 4; ++c) out[k].v[c] += ders[k * (p + 1) + r] * q[c];
    }
  }
}

// Point and first derivative of the view at u.
void PointAndTangent(const View& v, double u, double point[3], double tangent[3]) {
  Homogeneous d[2];
  Derivatives(v, u, 1, d);
  const double w = d[0].v[3];
  for (int c = 0; c < 3; ++c) {
    point[c] = d[0].v[c] / w;
    tangent[c] = (d[1].v[c] - d[1].v[3] * point[c]) / w;
  }
}

// u brought onto the domain: folded into [a, b) for periodic curves (b itself kept, so that it is taken
// on the last span as evaluation does); false outside an open one (a small slack allowed).
bool DomainParameter(const View& v, double& u) {
  if (!std::isfinite(u)) return false;
  if (v.periodic && (u < v.a || u > v.b)) {
    const double period = v.b - v.a;
    u = v.a + std::fmod(u - v.a, period);
    if (u < v.a) u += period;
    if (u >= v.b) u = v.a;
    return true;
  }
  const double slack = KnotTolerance(v);
  if (u < v.a - slack || u > v.b + slack) return false;
  u = std::clamp(u, v.a, v.b);
  return true;
}

// Greville abscissae of an open view's poles, normalised onto [0, 1]; empty when they have no extent.
std::vector<double> Greville(const View& v) {
  std::vector<double> g(static_cast<size_t>(v.count));
  for (int j = 0; j < v.count; ++j) {
    double s = 0.0;
    for (int l = 1; l <= v.degree; ++l) s += v.knots[static_cast<size_t>(j + l)];
    g[static_cast<size_t>(j)] = s / v.degree;
  }
  return g;
}

std::vector<double> Normalised(std::vector<double> t) {
  const double lo = t.front(), hi = t.back();
  if (!(hi > lo)) return {};
  for (double& x : t) x = (x - lo) / (hi - lo);
  t.front() = 0.0;
  t.back() = 1.0;
  return t;
}

std::vector<double> UniformParameters(int count) {
  std::vector<double> t(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) t[static_cast<size_t>(i)] = static_cast<double>(i) / (count - 1);
  return t;
}

std::vector<double> UniformPeriodicKnots(int n, double a, double b) {
  std::vector<double> k(static_cast<size_t>(n + 1));
  for (int i = 0; i <= n; ++i) k[static_cast<size_t>(i)] = a + (b - a) * i / n;
  k.back() = b;
  return k;
}

// Clamped knots for count poles of degree p with every span of the domain [a, b] equally long.
std::vector<double> UniformClampedKnots(int p, int count, double a, double b) {
  std::vector<double> k = ZqNurbsMath::ClampedUniformKnots(p, count);
  for (double& x : k) x = a + (b - a) * x;
  k.back() = b;
  return k;
}

// Clamped knots for count poles of degree p on [a, b] averaged from parameters t (normalised); uniform ones
// when t is empty or averaging gives knots that do not make a curve.
std::vector<double> ClampedKnots(const std::vector<double>& t, int p, int count, double a, double b) {
  if (static_cast<int>(t.size()) == count) {
    std::vector<double> k = AveragedKnots(t, p, a, b);
    if (ZqNurbsMath::IsValidKnotVector(p, k.data(), static_cast<int>(k.size()), count)) return k;
  }
  return AveragedKnots(UniformParameters(count), p, a, b);
}

// One knot insertion at u on the view: span k, multiplicity s of u before, and the p - s new homogeneous
// poles of view indices k - p + 1 .. k - s. delta is 1 when a periodic curve gains the knot at its seam
// (the first knot's multiplicity grows, so the period's pole numbering moves by one).
struct Insertion {
  int span = 0;
  int mult = 0;
  int lo = 0, hi = 0;
  int delta = 0;
  double u = 0.0;
  std::vector<Homogeneous> fresh;
};

// u on the domain with a knot within the tolerance taken for it (a periodic curve's end taken as its start).
ZqI::errCode SnapParameter(const View& v, double& u) {
  if (!std::isfinite(u)) return ZqI::eBadInput;
  if (!DomainParameter(v, u)) return ZqI::eOutOfRange;
  const double tol = KnotTolerance(v);
  for (int i = v.degree; i <= v.count; ++i)
    if (std::fabs(v.knots[static_cast<size_t>(i)] - u) <= tol) u = v.knots[static_cast<size_t>(i)];
  if (v.periodic && u >= v.b) u = v.a;
  return ZqI::eOk;
}

ZqI::errCode PlanInsertion(const View& v, double u, Insertion& ins) {
  const ZqI::errCode code = SnapParameter(v, u);
  if (code != ZqI::eOk) return code;
  const int p = v.degree;
  if (!v.periodic && (u <= v.a || u >= v.b)) return ZqI::eOutOfRange;
  const int k = ZqNurbsMath::FindSpan(p, v.knots.data(), v.count, u);
  int s = 0;
  for (int i = k; i >= 0 && v.knots[static_cast<size_t>(i)] == u; --i) ++s;
  if (s + 1 > p) return ZqI::eNotSupported;
  ins.span = k;
  ins.mult = s;
  ins.lo = k - p + 1;
  ins.hi = k - s;
  ins.u = u;
  ins.delta = v.periodic && u == v.a ? 1 : 0;
  ins.fresh.clear();
  for (int i = ins.lo; i <= ins.hi; ++i) {
    const double ti = v.knots[static_cast<size_t>(i)];
    const double alpha = (u - ti) / (v.knots[static_cast<size_t>(i + p)] - ti);
    const double* pi = v.Pole(i);
    const double* pm = v.Pole(i - 1);
    Homogeneous q;
    for (int c = 0; c < 4; ++c) q.v[c] = alpha * pi[c] + (1.0 - alpha) * pm[c];
    ins.fresh.push_back(q);
  }
  return ZqI::eOk;
}

// The record's knots with the planned knot added.
std::vector<double> InsertedKnots(const ZqCurveRecord& in, const View& v, const Insertion& ins) {
  std::vector<double> k = in.periodic ? in.knots : v.knots;
  if (ins.delta == 1) {
    k.insert(k.begin(), k.front());
    k.push_back(k.back());
    return k;
  }
  k.insert(std::upper_bound(k.begin(), k.end(), ins.u), ins.u);
  return k;
}

// The n + 1 poles after an insertion, in record order: view indices from..from + n, where the ones in
// [freshLo, freshHi] come from the insertion and the rest are the old poles of the record (index i - 1 past
// the new ones), copied as they were.
std::vector<double> PolesAfterInsertion(const View& v, const std::vector<double>& old, const Insertion& ins,
                                        int from, int freshLo, int freshHi) {
  const int n1 = v.n + 1;
  std::vector<double> poles(static_cast<size_t>(n1) * 4);
  for (int i = from; i <= from + v.n; ++i) {
    double* to = &poles[static_cast<size_t>(((i - ins.delta) % n1 + n1) % n1) * 4];
    if (i >= freshLo && i <= freshHi) {
      const double* h = ins.fresh[static_cast<size_t>(i - ins.lo)].v;
      to[0] = h[0] / h[3];
      to[1] = h[1] / h[3];
      to[2] = h[2] / h[3];
      to[3] = h[3];
    } else {
      const double* q = &old[static_cast<size_t>((i > freshHi ? i - 1 : i) % v.n) * 4];
      std::copy(q, q + 4, to);
    }
  }
  return poles;
}

// Symmetric positive definite matrix stored by rows over its lower envelope (row r: columns first[r]..r),
// factored in place by Cholesky; banded and cyclic-banded normal matrices keep O(n p) storage.
class EnvelopeMatrix {
 public:
  explicit EnvelopeMatrix(const std::vector<int>& first) : m_first(first), m_offset(first.size() + 1, 0) {
    for (size_t r = 0; r < first.size(); ++r)
      m_offset[r + 1] = m_offset[r] + (static_cast<size_t>(r) - static_cast<size_t>(first[r]) + 1);
    m_values.assign(m_offset.back(), 0.0);
  }
  // Entry (r, c) with first[r] <= c <= r.
  double& At(int r, int c) { return m_values[m_offset[r] + static_cast<size_t>(c - m_first[r])]; }

  bool Factor() {
    const int n = static_cast<int>(m_first.size());
    for (int i = 0; i < n; ++i) {
      for (int j = m_first[i]; j <= i; ++j) {
        double s = At(i, j);
        const int k0 = std::max(m_first[i], m_first[j]);
        for (int k = k0; k < j; ++k) s -= At(i, k) * At(j, k);
        if (j < i) {
          At(i, j) = s / At(j, j);
        } else {
          if (!(s > 1e-13 * std::fabs(At(i, i)) && s > 0.0)) return false;
          At(i, i) = std::sqrt(s);
        }
      }
    }
    return true;
  }
  // Solves for dim right-hand sides stored as rhs[i * dim + c].
  void Solve(std::vector<double>& rhs, int dim) {
    const int n = static_cast<int>(m_first.size());
    const size_t d = static_cast<size_t>(dim);
    for (int i = 0; i < n; ++i)
      for (size_t c = 0; c < d; ++c) {
        double s = rhs[static_cast<size_t>(i) * d + c];
        for (int k = m_first[i]; k < i; ++k) s -= At(i, k) * rhs[static_cast<size_t>(k) * d + c];
        rhs[static_cast<size_t>(i) * d + c] = s / At(i, i);
      }
    for (int i = n - 1; i >= 0; --i)
      for (size_t c = 0; c < d; ++c) {
        const double x = rhs[static_cast<size_t>(i) * d + c] / At(i, i);
        rhs[static_cast<size_t>(i) * d + c] = x;
        for (int k = m_first[i]; k < i; ++k) rhs[static_cast<size_t>(k) * d + c] -= At(i, k) * x;
      }
  }

 private:
  std::vector<int> m_first;
  std::vector<size_t> m_offset;
  std::vector<double> m_values;
};

// Points sampled along the view: uniform in parameter within each knot span, at least perCurve in all;
// an open curve's samples include both ends, a periodic curve's stop short of the period's end.
void Sample(const View& v, int perCurve, std::vector<double>& points) {
  const std::vector<double> breaks = ZqNurbsMath::DomainBreaks(v.degree, v.knots.data(), v.count);
  const int spans = static_cast<int>(breaks.size()) - 1;
  const int per = std::max(2, (perCurve + spans - 1) / spans);
  std::vector<double> u = ZqNurbsMath::SpanSamples(breaks, std::vector<int>(static_cast<size_t>(spans), per));
  if (v.periodic) u.pop_back();
  points.resize(u.size() * 3);
  for (size_t k = 0; k < u.size(); ++k)
    ZqNurbsMath::CurvePoint(v.degree, v.knots.data(), v.count, v.pw.data(), u[k], &points[k * 3]);
}

double Distance(const double* p, const double* q) {
  return std::sqrt((p[0] - q[0]) * (p[0] - q[0]) + (p[1] - q[1]) * (p[1] - q[1]) +
                   (p[2] - q[2]) * (p[2] - q[2]));
}

// Least-squares fit of count poles to the sampled points (m of them, 3 doubles each).
ZqI::errCode Fit(const View& v, const std::vector<double>& pts, int count, ZqCurveRecord& out,
                 double& deviation) {
  const int p = v.degree;
  const int m = static_cast<int>(pts.size() / 3);
  // Chord-length parameters in [0, 1] (a periodic curve's closing chord counted).
  std::vector<double> t(static_cast<size_t>(m), 0.0);
  double total = 0.0;
  for (int k = 1; k < m; ++k) {
    total += Distance(&pts[static_cast<size_t>(k) * 3], &pts[static_cast<size_t>(k - 1) * 3]);
    t[static_cast<size_t>(k)] = total;
  }
  const double closing = v.periodic ? Distance(&pts[0], &pts[static_cast<size_t>(m - 1) * 3]) : 0.0;
  const double length = total + closing;
  if (!(length > 1e-12 * std::max(1.0, std::fabs(pts[0]) + std::fabs(pts[1]) + std::fabs(pts[2]))))
    return ZqI::eBadInput;
  for (double& x : t) x = v.a + (v.b - v.a) * (x / length);
  if (!v.periodic) t.back() = v.b;

  ZqCurveRecord rec;
  rec.degree = p;
  rec.periodic = v.periodic;
  rec.knots = FitKnots(p, v.periodic, count, t, v.a, v.b);
  std::vector<double> xyz;
  if (!LeastSquares(p, v.periodic, rec.knots, count, t, pts, 3, xyz)) return ZqI::eNoResult;
  rec.poles.resize(static_cast<size_t>(count) * 4);
  for (int i = 0; i < count; ++i) {
    std::copy(&xyz[static_cast<size_t>(i) * 3], &xyz[static_cast<size_t>(i) * 3 + 3],
              &rec.poles[static_cast<size_t>(i) * 4]);
    rec.poles[static_cast<size_t>(i) * 4 + 3] = 1.0;
  }

  View result;
  if (!MakeView(rec, result)) return ZqI::eNoResult;
  deviation = 0.0;
  for (int k = 0; k < m; ++k) {
    double q[3];
    ZqNurbsMath::CurvePoint(p, result.knots.data(), result.count, result.pw.data(), t[static_cast<size_t>(k)],
                            q);
    deviation = std::max(deviation, Distance(q, &pts[static_cast<size_t>(k) * 3]));
  }
  out = std::move(rec);
  return ZqI::eOk;
}

// Samples for a fit of count poles: eight per fitted span and per span of the curve, at least 256.
int SampleCount(const View& v, int count) {
  const int spans = static_cast<int>(ZqNurbsMath::DomainBreaks(v.degree, v.knots.data(), v.count).size()) - 1;
  return std::max({256, 8 * count, 8 * spans});
}

// The record reversed about the pivot: knot t becomes pivot - t, the poles run backwards.
ZqCurveRecord Reversed(const ZqCurveRecord& rec, double pivot) {
  ZqCurveRecord r = rec;
  const int n = rec.NumPoles();
  for (int i = 0; i < n; ++i)
    std::copy(&rec.poles[static_cast<size_t>(n - 1 - i) * 4], &rec.poles[static_cast<size_t>(n - i) * 4],
              &r.poles[static_cast<size_t>(i) * 4]);
  const size_t nk = rec.knots.size();
  for (size_t i = 0; i < nk; ++i) r.knots[i] = pivot - rec.knots[nk - 1 - i];
  return r;
}

// The open record clamped at its end (end knot of multiplicity degree + 1), the curve unchanged.
bool ClampEnd(ZqCurveRecord& rec) {
  const int p = rec.degree;
  for (int guard = 0; guard <= p; ++guard) {
    View v;
    if (!MakeView(rec, v)) return false;
    const double b = v.b;
    int mult = 0;
    for (int i = v.count; i <= v.count + p && v.knots[static_cast<size_t>(i)] == b; ++i) ++mult;
    for (int i = v.count - 1; i >= 0 && v.knots[static_cast<size_t>(i)] == b; --i) ++mult;
    if (mult >= p + 1) {
      // Drop the knots past the (p + 1)-th copy of b and the poles beyond them.
      int firstB = v.count;
      while (firstB > 0 && v.knots[static_cast<size_t>(firstB - 1)] == b) --firstB;
      const int keepPoles = firstB;
      rec.knots.assign(v.knots.begin(), v.knots.begin() + firstB + p + 1);
      rec.poles.resize(static_cast<size_t>(keepPoles) * 4);
      return ZqNurbsMath::IsValidKnotVector(p, rec.knots.data(), static_cast<int>(rec.knots.size()),
                                            keepPoles);
    }
    // One more copy of b (A5.1 at the last index holding b, the tail knots past it unclamped).
    int k = v.count;
    while (k + 1 < static_cast<int>(v.knots.size()) && v.knots[static_cast<size_t>(k + 1)] <= b) ++k;
    std::vector<double> poles;
    for (int i = 0; i <= v.count; ++i) {
      Homogeneous h;
      if (i <= k - p) {
        std::copy(v.Pole(i), v.Pole(i) + 4, h.v);
      } else if (i <= k - mult) {
        const double ti = v.knots[static_cast<size_t>(i)];
        const double alpha = (b - ti) / (v.knots[static_cast<size_t>(i + p)] - ti);
        for (int c = 0; c < 4; ++c) h.v[c] = alpha * v.Pole(i)[c] + (1.0 - alpha) * v.Pole(i - 1)[c];
      } else {
        std::copy(v.Pole(i - 1), v.Pole(i - 1) + 4, h.v);
      }
      AppendCartesian(poles, h.v);
    }
    std::vector<double> knots = v.knots;
    knots.insert(knots.begin() + k + 1, b);
    rec.poles = std::move(poles);
    rec.knots = std::move(knots);
  }
  return false;
}

double Binomial(int n, int k) {
  double r = 1.0;
  for (int i = 1; i <= k; ++i) r = r * (n - k + i) / i;
  return r;
}

}  // namespace

std::vector<double> AveragedKnots(const std::vector<double>& t, int degree, double a, double b) {
  const int n = static_cast<int>(t.size()) - 1;
  std::vector<double> u(static_cast<size_t>(n + degree + 2), 0.0);
  for (int k = n + 1; k <= n + degree + 1; ++k) u[static_cast<size_t>(k)] = 1.0;
  for (int j = 1; j <= n - degree; ++j) {
    double s = 0.0;
    for (int i = j; i < j + degree; ++i) s += t[static_cast<size_t>(i)];
    u[static_cast<size_t>(j + degree)] = s / degree;
  }
  for (double& k : u) k = a + (b - a) * k;
  return u;
}

bool UnwrappedKnots(const ZqCurveRecord& rec, std::vector<double>& knots, int& count, double& a, double& b) {
  View v;
  if (!MakeView(rec, v)) return false;
  knots = std::move(v.knots);
  count = v.count;
  a = v.a;
  b = v.b;
  return true;
}

std::vector<double> FitKnots(int degree, bool periodic, int count, const std::vector<double>& t, double a,
                             double b) {
  if (periodic) return UniformPeriodicKnots(count, a, b);
  // Placed so that every span holds parameters (NB Eq. 9.68, 9.69).
  const int p = degree;
  const int m = static_cast<int>(t.size());
  std::vector<double> knots(static_cast<size_t>(count + p + 1), a);
  for (int k = count; k <= count + p; ++k) knots[static_cast<size_t>(k)] = b;
  const double d = static_cast<double>(m) / (count - p);
  for (int j = 1; j < count - p; ++j) {
    const int i = static_cast<int>(j * d);
    const double alpha = j * d - i;
    knots[static_cast<size_t>(p + j)] = (1.0 - alpha) * t[static_cast<size_t>(std::max(i - 1, 0))] +
                                        alpha * t[static_cast<size_t>(std::min(i, m - 1))];
  }
  return knots;
}

bool LeastSquares(int degree, bool periodic, const std::vector<double>& knots, int count,
                  const std::vector<double>& t, const std::vector<double>& points, int dim,
                  std::vector<double>& poles) {
  const int p = degree;
  const int m = static_cast<int>(t.size());
  const size_t d = static_cast<size_t>(dim);
  if (dim < 1 || m < 2 || points.size() != static_cast<size_t>(m) * d) return false;
  ZqCurveRecord shape;
  shape.degree = p;
  shape.periodic = periodic;
  shape.knots = knots;
  shape.poles.assign(static_cast<size_t>(count) * 4, 1.0);
  View fit;
  if (!MakeView(shape, fit) || fit.n != count) return false;

  std::vector<double> result(static_cast<size_t>(count) * d, 0.0);
  // Unknowns: every pole of a periodic fit; the inner poles of an open one (its ends are the end points).
  const int first = periodic ? 0 : 1;
  const int unknowns = periodic ? count : count - 2;
  const double* startPoint = &points[0];
  const double* endPoint = &points[static_cast<size_t>(m - 1) * d];
  if (unknowns > 0) {
    double basis[kMaxDegree + 1];
    auto unknownOf = [&](int viewIndex) {
      const int pole = fit.Index(viewIndex);
      return periodic ? pole : (pole >= 1 && pole <= count - 2 ? pole - 1 : -1);
    };
    std::vector<int> envelope(static_cast<size_t>(unknowns));
    for (int r = 0; r < unknowns; ++r) envelope[static_cast<size_t>(r)] = r;
    std::vector<int> spans(static_cast<size_t>(m));
    for (int k = 0; k < m; ++k) {
      const int span = ZqNurbsMath::FindSpan(p, fit.knots.data(), fit.count, t[static_cast<size_t>(k)]);
      spans[static_cast<size_t>(k)] = span;
      for (int r1 = 0; r1 <= p; ++r1)
        for (int r2 = 0; r2 <= p; ++r2) {
          const int i1 = unknownOf(span - p + r1), i2 = unknownOf(span - p + r2);
          if (i1 >= 0 && i2 >= 0 && i2 < i1) envelope[static_cast<size_t>(i1)] = std::min(envelope[i1], i2);
        }
    }
    EnvelopeMatrix normal(envelope);
    std::vector<double> rhs(static_cast<size_t>(unknowns) * d, 0.0);
    std::vector<double> r(d);
    for (int k = 0; k < m; ++k) {
      const int span = spans[static_cast<size_t>(k)];
      ZqNurbsMath::BasisFunctions(span, t[static_cast<size_t>(k)], p, fit.knots.data(), basis);
      std::copy(&points[static_cast<size_t>(k) * d], &points[static_cast<size_t>(k + 1) * d], r.begin());
      if (!periodic)
        for (int j = 0; j <= p; ++j) {
          const int pole = span - p + j;
          const double* e = pole == 0 ? startPoint : (pole == count - 1 ? endPoint : nullptr);
          if (e != nullptr)
            for (size_t c = 0; c < d; ++c) r[c] -= basis[j] * e[c];
        }
      for (int j1 = 0; j1 <= p; ++j1) {
        const int i1 = unknownOf(span - p + j1);
        if (i1 < 0) continue;
        double* row = &rhs[static_cast<size_t>(i1) * d];
        for (size_t c = 0; c < d; ++c) row[c] += basis[j1] * r[c];
        for (int j2 = 0; j2 <= p; ++j2) {
          const int i2 = unknownOf(span - p + j2);
          if (i2 >= 0 && i2 <= i1) normal.At(i1, i2) += basis[j1] * basis[j2];
        }
      }
    }
    if (!normal.Factor()) return false;
    normal.Solve(rhs, dim);
    std::copy(rhs.begin(), rhs.end(), result.begin() + static_cast<std::ptrdiff_t>(first * d));
  }
  if (!periodic) {
    std::copy(startPoint, startPoint + d, result.begin());
    std::copy(endPoint, endPoint + d, result.begin() + static_cast<std::ptrdiff_t>((count - 1) * d));
  }
  for (double x : result)
    if (!std::isfinite(x)) return false;
  poles = std::move(result);
  return true;
}

std::vector<double> PolygonParameters(const double* poles, int count, int lines, size_t lineStride,
                                      size_t poleStride, KnotSpacing spacing) {
  std::vector<double> t(static_cast<size_t>(count), 0.0);
  int used = 0;
  if (spacing != KnotSpacing::kUniform && count >= 2) {
    std::vector<double> legs(static_cast<size_t>(count), 0.0);
    for (int l = 0; l < lines; ++l) {
      const double* line = poles + static_cast<size_t>(l) * lineStride * 4;
      double total = 0.0;
      for (int k = 1; k < count; ++k) {
        double leg = Distance(line + static_cast<size_t>(k) * poleStride * 4,
                              line + static_cast<size_t>(k - 1) * poleStride * 4);
        if (spacing == KnotSpacing::kCentripetal) leg = std::sqrt(leg);
        legs[static_cast<size_t>(k)] = leg;
        total += leg;
      }
      // A line without length (a collapsed edge) says nothing about the spacing.
      if (!(total > kPolygonLengthTolerance)) continue;
      double run = 0.0;
      for (int k = 1; k < count; ++k) {
        run += legs[static_cast<size_t>(k)];
        t[static_cast<size_t>(k)] += run / total;
      }
      ++used;
    }
  }
  if (used == 0) return UniformParameters(count);
  for (double& x : t) x /= used;
  t.back() = 1.0;
  return t;
}

std::vector<double> RespacedKnots(int degree, bool periodic, const std::vector<double>& t, double a, double b,
                                  KnotSpacing spacing) {
  const int count = static_cast<int>(t.size());
  if (periodic) return UniformPeriodicKnots(count, a, b);
  if (spacing == KnotSpacing::kUniform) return UniformClampedKnots(degree, count, a, b);
  std::vector<double> knots = AveragedKnots(t, degree, a, b);
  // Coincident control vertices can pile inner knots up beyond the degree: uniform spacing then.
  bool usable = ZqNurbsMath::IsValidKnotVector(degree, knots.data(), static_cast<int>(knots.size()), count);
  for (int i = degree + 1, run = 1; usable && i < count; ++i) {
    run = knots[static_cast<size_t>(i)] == knots[static_cast<size_t>(i - 1)] ? run + 1 : 1;
    usable = run <= degree;
  }
  return usable ? knots : UniformClampedKnots(degree, count, a, b);
}

ZqI::errCode EndSpeed(const ZqCurveRecord& in, bool atEnd, double& speed) {
  View v;
  if (!MakeView(in, v)) return ZqI::eBadInput;
  if (v.periodic) return ZqI::eNotSupported;
  double point[3], tangent[3];
  PointAndTangent(v, atEnd ? v.b : v.a, point, tangent);
  speed = std::sqrt(tangent[0] * tangent[0] + tangent[1] * tangent[1] + tangent[2] * tangent[2]);
  return std::isfinite(speed) ? ZqI::eOk : ZqI::eNoResult;
}

namespace {

// The record turned so that the end to extend is its last, clamped there, with its view; reversing about
// pivot turns a result back. A periodic curve has no end to extend.
ZqI::errCode EndToExtend(const ZqCurveRecord& in, bool atEnd, ZqCurveRecord& rec, View& v, double& pivot) {
  View v0;
  if (!MakeView(in, v0)) return ZqI::eBadInput;
  if (v0.periodic) return ZqI::eNotSupported;
  pivot = v0.a + v0.b;
  rec = atEnd ? in : Reversed(in, pivot);
  if (!ClampEnd(rec)) return ZqI::eNoResult;
  if (!MakeView(rec, v)) return ZqI::eNoResult;
  return ZqI::eOk;
}

}  // namespace

ZqI::errCode ExtendStraight(const ZqCurveRecord& in, bool atEnd, double h, double distance,
                            ZqCurveRecord& out) {
  if (!std::isfinite(h) || !(h > 0.0) || !std::isfinite(distance) || !(distance > 0.0)) return ZqI::eBadInput;
  ZqCurveRecord rec;
  View v;
  double pivot = 0.0;
  if (const ZqI::errCode e = EndToExtend(in, atEnd, rec, v, pivot); e != ZqI::eOk) return e;
  const int p = v.degree;
  const int n = v.n;
  const double* last = &rec.poles[static_cast<size_t>(n - 1) * 4];
  const double w = last[3];
  // The direction the curve leaves its end in: the last leg of the polygon that has length (the tangent
  // of a clamped end; further legs where the last ones collapse).
  double dir[3] = {0, 0, 0};
  for (int k = n - 2; k >= 0; --k) {
    const double* q = &rec.poles[static_cast<size_t>(k) * 4];
    const double len = Distance(last, q);
    if (len > 1e-12 * std::max(1.0, std::fabs(last[0]) + std::fabs(last[1]) + std::fabs(last[2]))) {
      for (int c = 0; c < 3; ++c) dir[c] = (last[c] - q[c]) / len;
      break;
    }
  }
  Homogeneous far, first;
  for (int c = 0; c < 3; ++c) far.v[c] = w * (last[c] + distance * dir[c]);
  far.v[3] = w;
  // The first new pole continues the homogeneous first derivative, so that every blend of such curves
  // (the iso-lines of a surface) is C1 across the join; it lies on the tangent line. Where it would not
  // fall short of distance (or the weight would turn), the poles go evenly instead.
  Homogeneous d[2];
  Derivatives(v, v.b, 1, d);
  for (int c = 0; c < 4; ++c) first.v[c] = w * (c < 3 ? last[c] : 1.0) + h / p * d[1].v[c];
  double along = -1.0;
  if (p >= 2 && first.v[3] > 1e-3 * w) {
    along = 0.0;
    for (int c = 0; c < 3; ++c) along += (first.v[c] / first.v[3] - last[c]) * dir[c];
  }
  if (!(along > 0.0 && along < distance)) {
    for (int c = 0; c < 3; ++c) first.v[c] = w * (last[c] + distance / p * dir[c]);
    first.v[3] = w;
  }
  std::vector<double> poles = rec.poles;
  for (int k = 1; k <= p; ++k) {
    if (k == p) {
      AppendCartesian(poles, far.v);
      break;
    }
    const double f = static_cast<double>(k - 1) / (p - 1);
    Homogeneous q;
    for (int c = 0; c < 4; ++c) q.v[c] = first.v[c] + f * (far.v[c] - first.v[c]);
    AppendCartesian(poles, q.v);
  }
  std::vector<double> knots(rec.knots.begin(), rec.knots.end() - 1);  // b kept p times
  knots.insert(knots.end(), static_cast<size_t>(p + 1), v.b + h);
  ZqCurveRecord joined = MakeRecord(p, false, std::move(poles), std::move(knots));
  out = atEnd ? std::move(joined) : Reversed(joined, pivot);
  return ZqI::eOk;
}

ZqI::errCode InsertKnot(const ZqCurveRecord& in, double u, ZqCurveRecord& out) {
  View v;
  if (!MakeView(in, v)) return ZqI::eBadInput;
  Insertion ins;
  const ZqI::errCode code = PlanInsertion(v, u, ins);
  if (code != ZqI::eOk) return code;
  std::vector<double> poles = PolesAfterInsertion(v, in.poles, ins, ins.lo, ins.lo, ins.hi);
  out = MakeRecord(in.degree, in.periodic, std::move(poles), InsertedKnots(in, v, ins));
  return ZqI::eOk;
}

ZqI::errCode InsertControlPoint(const ZqCurveRecord& in, double u, ZqCurveRecord& out, int& index) {
  View v;
  if (!MakeView(in, v)) return ZqI::eBadInput;
  ZqI::errCode code = SnapParameter(v, u);
  if (code != ZqI::eOk) return code;
  if (v.periodic && u == v.a) {
    // At a periodic curve's seam the first knot would grow, which renumbers the period's poles so that
    // pole 0 cannot stay first; the vertex goes in at the middle of the first span instead.
    const int span = ZqNurbsMath::FindSpan(v.degree, v.knots.data(), v.count, v.a);
    u = 0.5 * (v.a + v.knots[static_cast<size_t>(span + 1)]);
  }
  Insertion ins;
  code = PlanInsertion(v, u, ins);
  if (code != ZqI::eOk) return code;
  // Not past the period's last pole: the old poles then keep their numbering (pole 0 stays first).
  const int mid = std::min(ins.lo + (ins.hi - ins.lo) / 2, v.n);
  std::vector<double> poles = PolesAfterInsertion(v, in.poles, ins, mid, mid, mid);
  out = MakeRecord(in.degree, in.periodic, std::move(poles), InsertedKnots(in, v, ins));
  const int n1 = v.n + 1;
  index = ((mid - ins.delta) % n1 + n1) % n1;
  return ZqI::eOk;
}

ZqI::errCode RemoveControlPoint(const ZqCurveRecord& in, int i, ZqCurveRecord& out) {
  View v;
  if (!MakeView(in, v)) return ZqI::eBadInput;
  if (i < 0 || i >= v.n) return ZqI::eOutOfRange;
  const int p = v.degree;
  const int count = v.n - 1;
  if (count < p + 1) return ZqI::eNotSupported;
  std::vector<double> poles = in.poles;
  poles.erase(poles.begin() + static_cast<std::ptrdiff_t>(i) * 4,
              poles.begin() + static_cast<std::ptrdiff_t>(i + 1) * 4);
  std::vector<double> knots;
  if (v.periodic) {
    knots = UniformPeriodicKnots(count, v.a, v.b);
  } else {
    std::vector<double> g = Greville(v);
    g.erase(g.begin() + i);
    knots = ClampedKnots(Normalised(std::move(g)), p, count, v.a, v.b);
  }
  out = MakeRecord(p, v.periodic, std::move(poles), std::move(knots));
  return ZqI::eOk;
}

ZqI::errCode ChangeDegree(const ZqCurveRecord& in, int degree, ZqCurveRecord& out) {
  View v;
  if (!MakeView(in, v)) return ZqI::eBadInput;
  if (degree < 1 || degree > std::min(v.n - 1, kMaxDegree)) return ZqI::eOutOfRange;
  if (degree == v.degree) {
    out = in;
    return ZqI::eOk;
  }
  std::vector<double> knots;
  if (v.periodic) {
    std::vector<double> values;
    std::vector<int> mults;
    ZqNurbsMath::FlatToUnique(in.knots.data(), static_cast<int>(in.knots.size()), 0.0, values, mults);
    const bool keep =
        *std::max_element(mults.begin(), mults.end()) <= degree && degree + 1 - mults.front() <= v.n;
    knots = keep ? in.knots : UniformPeriodicKnots(v.n, v.a, v.b);
  } else {
    knots = ClampedKnots(Normalised(Greville(v)), degree, v.n, v.a, v.b);
  }
  out = MakeRecord(degree, v.periodic, in.poles, std::move(knots));
  return ZqI::eOk;
}

ZqI::errCode ToPeriodic(const ZqCurveRecord& in, double closeTol, ZqCurveRecord& out) {
  View v;
  if (!MakeView(in, v)) return ZqI::eBadInput;
  if (v.periodic) {
    out = in;
    return ZqI::eOk;
  }
  std::vector<double> poles = in.poles;
  const double* first = &in.poles[0];
  const double* last = &in.poles[static_cast<size_t>(v.n - 1) * 4];
  if (v.n - 1 >= v.degree + 1 && Distance(first, last) <= closeTol && first[3] == last[3])
    poles.resize(poles.size() - 4);
  const int count = static_cast<int>(poles.size() / 4);
  out = MakeRecord(v.degree, true, std::move(poles), UniformPeriodicKnots(count, v.a, v.b));
  return ZqI::eOk;
}

ZqI::errCode ToOpen(const ZqCurveRecord& in, ZqCurveRecord& out) {
  View v;
  if (!MakeView(in, v)) return ZqI::eBadInput;
  if (!v.periodic) {
    out = in;
    return ZqI::eOk;
  }
  if (v.n < v.degree + 1) return ZqI::eNotSupported;
  std::vector<double> knots = ZqNurbsMath::ClampedUniformKnots(v.degree, v.n);
  for (double& k : knots) k = v.a + (v.b - v.a) * k;
  knots.back() = v.b;
  out = MakeRecord(v.degree, false, in.poles, std::move(knots));
  return ZqI::eOk;
}

ZqI::errCode MovePointAndTangent(const ZqCurveRecord& in, double u, const double point[3],
                                 const double tangent[3], ZqCurveRecord& out) {
  for (int c = 0; c < 3; ++c)
    if (!std::isfinite(point[c]) || !std::isfinite(tangent[c])) return ZqI::eBadInput;
  View v;
  if (!MakeView(in, v)) return ZqI::eBadInput;
  if (!std::isfinite(u)) return ZqI::eBadInput;
  if (!DomainParameter(v, u)) return ZqI::eOutOfRange;
  const double tlen = std::sqrt(tangent[0] * tangent[0] + tangent[1] * tangent[1] + tangent[2] * tangent[2]);
  if (!(tlen > 1e-12)) return ZqI::eBadInput;

  const int p = v.degree;
  double ders[2 * (kMaxDegree + 1)];
  const int span = ZqNurbsMath::FindSpan(p, v.knots.data(), v.count, u);
  ZqNurbsMath::BasisFunctionDerivatives(span, u, p, 1, v.knots.data(), ders);
  double w = 0.0, dw = 0.0;
  for (int r = 0; r <= p; ++r) {
    const double wr = v.Pole(span - p + r)[3];
    w += ders[r] * wr;
    dw += ders[p + 1 + r] * wr;
  }
  // Rational basis R and its derivative, summed per distinct pole (a short periodic curve repeats poles).
  std::vector<int> poles;
  std::vector<double> rv, dr;
  for (int r = 0; r <= p; ++r) {
    const int pole = v.Index(span - p + r);
    const double wr = v.Pole(span - p + r)[3];
    const double R = ders[r] * wr / w;
    const double dR = (ders[p + 1 + r] * wr * w - ders[r] * wr * dw) / (w * w);
    const auto at = std::find(poles.begin(), poles.end(), pole);
    if (at == poles.end()) {
      poles.push_back(pole);
      rv.push_back(R);
      dr.push_back(dR);
    } else {
      rv[static_cast<size_t>(at - poles.begin())] += R;
      dr[static_cast<size_t>(at - poles.begin())] += dR;
    }
  }
  double g11 = 0.0, g12 = 0.0, g22 = 0.0;
  for (size_t j = 0; j < poles.size(); ++j) {
    g11 += rv[j] * rv[j];
    g12 += rv[j] * dr[j];
    g22 += dr[j] * dr[j];
  }
  const double det = g11 * g22 - g12 * g12;
  if (!(det > 1e-12 * g11 * g22)) return ZqI::eNoResult;

  double c0[3], c1[3];
  PointAndTangent(v, u, c0, c1);
  std::vector<double> result = in.poles;
  for (int c = 0; c < 3; ++c) {
    const double e0 = point[c] - c0[c], e1 = tangent[c] - c1[c];
    // Minimum-norm solution A^T (A A^T)^-1 e of the two conditions.
    const double l0 = (g22 * e0 - g12 * e1) / det;
    const double l1 = (g11 * e1 - g12 * e0) / det;
    for (size_t j = 0; j < poles.size(); ++j)
      result[static_cast<size_t>(poles[j]) * 4 + c] += rv[j] * l0 + dr[j] * l1;
  }
  for (double x : result)
    if (!std::isfinite(x)) return ZqI::eNoResult;
  out = MakeRecord(in.degree, in.periodic, std::move(result), in.knots);
  return ZqI::eOk;
}

ZqI::errCode ExtendToPoint(const ZqCurveRecord& in, bool atEnd, const double point[3], ZqCurveRecord& out,
                           double& joint) {
  for (int c = 0; c < 3; ++c)
    if (!std::isfinite(point[c])) return ZqI::eBadInput;
  ZqCurveRecord rec;
  View v;
  double pivot = 0.0;
  if (const ZqI::errCode e = EndToExtend(in, atEnd, rec, v, pivot); e != ZqI::eOk) return e;
  const int p = v.degree;
  const double b = v.b;

  Homogeneous d[kMaxDegree + 1];
  Derivatives(v, b, p, d);
  double end[3], speed[3];
  PointAndTangent(v, b, end, speed);
  const double gap = Distance(end, point);
  if (!(gap > 1e-10 * std::max(1.0, std::fabs(end[0]) + std::fabs(end[1]) + std::fabs(end[2]))))
    return ZqI::eBadInput;
  const double vel = std::sqrt(speed[0] * speed[0] + speed[1] * speed[1] + speed[2] * speed[2]);
  double h = vel > 1e-12 * gap ? gap / vel : (v.b - v.a);
  h = std::min(h, 1e6 * (v.b - v.a));

  // Bezier poles of the continued polynomial on [b, b + h]: B_j = sum_k C(j, k) (p - k)! / p! h^k D^k.
  std::vector<Homogeneous> bez(static_cast<size_t>(p + 1));
  for (int attempt = 0;; ++attempt) {
    bool positive = true;
    for (int j = 0; j <= p; ++j) {
      Homogeneous q;
      double hk = 1.0, fall = 1.0;  // h^k and (p - k)! / p!
      for (int k = 0; k <= j; ++k) {
        const double f = Binomial(j, k) * fall * hk;
        for (int c = 0; c < 4; ++c) q.v[c] += f * d[k].v[c];
        hk *= h;
        if (k < p) fall /= (p - k);
      }
      bez[static_cast<size_t>(j)] = q;
      positive = positive && q.v[3] > 1e-3 * d[0].v[3];
    }
    if (positive) break;
    // Weights of a rational curve can turn over far out: continue it over a shorter length.
    if (attempt == 60) return ZqI::eNoResult;
    h *= 0.5;
  }
  Homogeneous& last = bez[static_cast<size_t>(p)];
  for (int c = 0; c < 3; ++c) last.v[c] = point[c] * last.v[3];

  std::vector<double> poles = rec.poles;
  for (int j = 1; j <= p; ++j) AppendCartesian(poles, bez[static_cast<size_t>(j)].v);
  std::vector<double> knots(rec.knots.begin(), rec.knots.end() - 1);  // b kept p times
  knots.insert(knots.end(), static_cast<size_t>(p + 1), b + h);
  ZqCurveRecord joined = MakeRecord(p, false, std::move(poles), std::move(knots));
  if (atEnd) {
    out = std::move(joined);
    joint = b;
  } else {
    out = Reversed(joined, pivot);
    joint = pivot - b;
  }
  return ZqI::eOk;
}

ZqI::errCode FitControlPoints(const ZqCurveRecord& in, int count, ZqCurveRecord& out, double& deviation) {
  View v;
  if (!MakeView(in, v)) return ZqI::eBadInput;
  if (count < v.degree + 1 || count > kMaxFitPoles) return ZqI::eOutOfRange;
  std::vector<double> pts;
  Sample(v, SampleCount(v, count), pts);
  return Fit(v, pts, count, out, deviation);
}

ZqI::errCode FitToTolerance(const ZqCurveRecord& in, double tolerance, ZqCurveRecord& out) {
  if (!std::isfinite(tolerance) || !(tolerance > 0.0)) return ZqI::eBadInput;
  View v;
  if (!MakeView(in, v)) return ZqI::eBadInput;
  // Doubling until a fit meets the tolerance, then bisection for the fewest poles that do.
  ZqCurveRecord best;
  int low = v.degree;  // largest count known to fail (or below the minimum)
  int high = 0;        // smallest count known to pass
  for (int count = v.degree + 1; count <= kMaxToleranceFitPoles;
       count = std::min(2 * count, kMaxToleranceFitPoles)) {
    ZqCurveRecord fit;
    double dev = 0.0;
    const ZqI::errCode code = FitControlPoints(in, count, fit, dev);
    if (code == ZqI::eBadInput) return code;
    if (code == ZqI::eOk && dev <= tolerance) {
      high = count;
      best = std::move(fit);
      break;
    }
    low = count;
    if (count == kMaxToleranceFitPoles) break;
  }
  if (high == 0) return ZqI::eNoResult;
  while (high - low > 1) {
    const int mid = low + (high - low) / 2;
    ZqCurveRecord fit;
    double dev = 0.0;
    if (FitControlPoints(in, mid, fit, dev) == ZqI::eOk && dev <= tolerance) {
      high = mid;
      best = std::move(fit);
    } else {
      low = mid;
    }
  }
  out = std::move(best);
  return ZqI::eOk;
}

}  // namespace ZqCurveEdits
