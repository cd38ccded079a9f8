// Subdivision of Bezier pieces for candidates, Newton descent for the meetings. Control points are kept
// homogeneous (w x, w y, w z, w) in one pool per curve; the boxes and flatness come from the projected
// points, which hold the piece for positive weights.
#include "kernel/ZqCurveIntersector.h"

#include <TColStd_Array1OfReal.hxx>
#include <TColgp_Array1OfPnt.hxx>
#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// Pieces flatter than this fraction of the curves' size are candidates.
constexpr double kFlatness = 1e-4;
// Guards against pathological input (overlapping curves give candidates all along the overlap).
constexpr int kMaxDepth = 60;
constexpr size_t kMaxPairs = 200000;
constexpr size_t kMaxCandidates = 2000;
constexpr int kMaxNewton = 60;
// How far (as a fraction of the ranges) a candidate's meeting may lie from the candidate.
constexpr double kPieceReach = 0.02;

struct Box {
  double lo[3], hi[3];
  double Diagonal() const {
    double s = 0.0;
    for (int k = 0; k < 3; ++k) s += (hi[k] - lo[k]) * (hi[k] - lo[k]);
    return std::sqrt(s);
  }
  bool Overlaps(const Box& o, double gap) const {
    for (int k = 0; k < 3; ++k)
      if (lo[k] > o.hi[k] + gap || o.lo[k] > hi[k] + gap) return false;
    return true;
  }
};

// Closest parameters s, t in [0, 1] of the segments p0 p1 and q0 q1, and their distance.
double SegmentSegment(const gp_Pnt& p0, const gp_Pnt& p1, const gp_Pnt& q0, const gp_Pnt& q1, double& s,
                      double& t) {
  const gp_Vec d1(p0, p1), d2(q0, q1), r(q0, p0);
  const double a = d1.SquareMagnitude(), e = d2.SquareMagnitude(), f = d2.Dot(r);
  if (a <= 1e-300 && e <= 1e-300) {
    s = t = 0.0;
  } else if (a <= 1e-300) {
    s = 0.0;
    t = std::min(std::max(f / e, 0.0), 1.0);
  } else {
    const double c = d1.Dot(r);
    if (e <= 1e-300) {
      t = 0.0;
      s = std::min(std::max(-c / a, 0.0), 1.0);
    } else {
      const double b = d1.Dot(d2), denom = a * e - b * b;
      s = denom > 1e-14 * a * e ? std::min(std::max((b * f - c * e) / denom, 0.0), 1.0) : 0.5;
      t = (b * s + f) / e;
      if (t < 0.0) {
        t = 0.0;
        s = std::min(std::max(-c / a, 0.0), 1.0);
      } else if (t > 1.0) {
        t = 1.0;
        s = std::min(std::max((b - c) / a, 0.0), 1.0);
      }
    }
  }
  const gp_Pnt ps = p0.Translated(d1 * s), qt = q0.Translated(d2 * t);
  return ps.Distance(qt);
}

// Parameter distance as a fraction of the range, wrapping on a periodic curve.
double Fraction(const ZqCurveSpline& c, double u, double seed) {
  double d = std::fabs(u - seed) / c.Span();
  if (c.periodic) {
    d = std::fmod(d, 1.0);
    d = std::min(d, 1.0 - d);
  }
  return d;
}

}  // namespace

struct ZqCurveIntersector::Piece {
  double u0 = 0.0, u1 = 0.0;
  size_t offset = 0;  // first homogeneous control point in the pool
  int depth = 0;
  Box box;
  double flat = 0.0;  // largest distance of a control point from the chord
  gp_Pnt c0, c1;      // chord ends
};

namespace {

// Box, chord and flatness of the piece's degree + 1 control points.
template <class Piece>
void Measure(Piece& piece, const double* q, int degree) {
  for (int k = 0; k < 3; ++k) piece.box.lo[k] = HUGE_VAL, piece.box.hi[k] = -HUGE_VAL;
  gp_Pnt pts[32];
  for (int i = 0; i <= degree; ++i) {
    const double* h = q + 4 * i;
    pts[i] = gp_Pnt(h[0] / h[3], h[1] / h[3], h[2] / h[3]);
    const double c[3] = {pts[i].X(), pts[i].Y(), pts[i].Z()};
    for (int k = 0; k < 3; ++k)
      piece.box.lo[k] = std::min(piece.box.lo[k], c[k]), piece.box.hi[k] = std::max(piece.box.hi[k], c[k]);
  }
  piece.c0 = pts[0];
  piece.c1 = pts[degree];
  const gp_Vec chord(pts[0], pts[degree]);
  const double len = chord.Magnitude();
  piece.flat = 0.0;
  for (int i = 1; i < degree; ++i) {
    const gp_Vec r(pts[0], pts[i]);
    const double d = len > 1e-300 ? r.Crossed(chord).Magnitude() / len : r.Magnitude();
    piece.flat = std::max(piece.flat, d);
  }
}

// De Casteljau halves of degree + 1 homogeneous points: left and right receive degree + 1 points each.
void Halve(const double* q, int degree, double* left, double* right) {
  double work[32 * 4];
  std::copy(q, q + 4 * (degree + 1), work);
  for (int k = 0; k < 4; ++k) left[k] = work[k], right[4 * degree + k] = work[4 * degree + k];
  for (int r = 1; r <= degree; ++r) {
    for (int i = 0; i <= degree - r; ++i)
      for (int k = 0; k < 4; ++k) work[4 * i + k] = 0.5 * (work[4 * i + k] + work[4 * (i + 1) + k]);
    for (int k = 0; k < 4; ++k)
      left[4 * r + k] = work[k], right[4 * (degree - r) + k] = work[4 * (degree - r) + k];
  }
}

}  // namespace

ZqCurveIntersector::ZqCurveIntersector(const ZqCurveSpline& a, const ZqCurveSpline& b, double tolerance)
    : m_a(a), m_b(b), m_tolerance(tolerance) {}

// The Bezier pieces of the curve (The NURBS Book, A5.6, in homogeneous form), one per knot span.
void ZqCurveIntersector::Pieces(const ZqCurveSpline& c, std::vector<Piece>& out,
                                std::vector<double>& pool) const {
  Handle(Geom_BSplineCurve) bs = c.bs;
  if (bs->IsPeriodic()) {
    bs = Handle(Geom_BSplineCurve)::DownCast(bs->Copy());
    bs->SetNotPeriodic();
  }
  // The decomposition needs full end knots: an unclamped curve (a valid record) would read past its
  // poles, so it is cut to its own domain first, which clamps it without changing its shape. Knots
  // closer than any tolerance still count, so the cut takes none.
  auto clamped = [](const Handle(Geom_BSplineCurve) & curve) {
    return curve->Multiplicity(curve->FirstUKnotIndex()) > curve->Degree() &&
           curve->Multiplicity(curve->LastUKnotIndex()) > curve->Degree() && curve->FirstUKnotIndex() == 1 &&
           curve->LastUKnotIndex() == curve->NbKnots();
  };
  if (!clamped(bs)) {
    const double first = bs->FirstParameter(), last = bs->LastParameter();
    bs = Handle(Geom_BSplineCurve)::DownCast(bs->Copy());
    bs->Segment(first, last, 0.0);
    // A curve the cut cannot clamp has no pieces: it meets nothing rather than being read wrongly.
    if (!clamped(bs)) return;
  }
  const int p = bs->Degree(), nPoles = bs->NbPoles();
  TColStd_Array1OfReal flat(1, bs->NbPoles() + p + 1);
  bs->KnotSequence(flat);
  const int m = flat.Length() - 1;  // last 0-based knot index
  auto U = [&](int i) { return flat(i + 1); };
  std::vector<double> pw(static_cast<size_t>(nPoles) * 4);
  for (int i = 0; i < nPoles; ++i) {
    const gp_Pnt& pt = bs->Pole(i + 1);
    const double w = bs->Weight(i + 1);
    pw[4 * i] = w * pt.X(), pw[4 * i + 1] = w * pt.Y(), pw[4 * i + 2] = w * pt.Z(), pw[4 * i + 3] = w;
  }
  const size_t stride = static_cast<size_t>(p + 1) * 4;
  std::vector<double> qw(stride), next(stride);
  std::vector<double> alphas(static_cast<size_t>(p) + 1);
  int a = p, b = p + 1;
  std::copy(pw.begin(), pw.begin() + static_cast<long>(stride), qw.begin());
  while (b < m) {
    const int i0 = b;
    while (b < m && U(b + 1) == U(b)) ++b;
    const int mult = b - i0 + 1;
    if (mult < p) {
      const double numer = U(b) - U(a);
      for (int j = p; j > mult; --j) alphas[j - mult - 1] = numer / (U(a + j) - U(a));
      const int r = p - mult;
      for (int j = 1; j <= r; ++j) {
        const int save = r - j, s = mult + j;
        for (int k = p; k >= s; --k) {
          const double al = alphas[k - s];
          for (int d = 0; d < 4; ++d) qw[4 * k + d] = al * qw[4 * k + d] + (1.0 - al) * qw[4 * (k - 1) + d];
        }
        if (b < m)
          for (int d = 0; d < 4; ++d) next[4 * save + d] = qw[4 * p + d];
      }
    }
    Piece piece;
    piece.u0 = U(a);
    piece.u1 = U(b);
    piece.offset = pool.size();
    pool.insert(pool.end(), qw.begin(), qw.end());
    Measure(piece, qw.data(), p);
    out.push_back(piece);
    if (b < m) {
      for (int i = p - mult; i <= p; ++i)
        for (int d = 0; d < 4; ++d) next[4 * i + d] = pw[4 * (b - p + i) + d];
      std::swap(qw, next);
      a = b;
      ++b;
    }
  }
}

std::vector<ZqCurveMeeting> ZqCurveIntersector::All() {
  std::vector<ZqCurveMeeting> meetings;
  for (const auto& c : Candidates()) {
    ZqCurveMeeting m;
    if (Refine(c.first, c.second, m)) meetings.push_back(m);
  }
  return meetings;
}

std::vector<std::pair<double, double>> ZqCurveIntersector::Candidates() const {
  std::vector<std::pair<double, double>> candidates;
  // Scratch reused from call to call (cleared, capacity kept): the subdivision allocates nothing once warm.
  thread_local std::vector<Piece> pa, pb;
  thread_local std::vector<double> poolA, poolB;
  thread_local std::vector<std::pair<size_t, size_t>> stack;
  pa.clear(), pb.clear(), poolA.clear(), poolB.clear(), stack.clear();
  Pieces(m_a, pa, poolA);
  Pieces(m_b, pb, poolB);
  const int degA = m_a.bs->Degree(), degB = m_b.bs->Degree();
  if (degA > 30 || degB > 30) return candidates;
  const double flatTol = kFlatness * std::max(m_a.Size(), m_b.Size());

  for (size_t i = 0; i < pa.size(); ++i)
    for (size_t j = 0; j < pb.size(); ++j) stack.emplace_back(i, j);
  size_t pairs = 0;
  double left[32 * 4], right[32 * 4];
  while (!stack.empty() && pairs++ < kMaxPairs && candidates.size() < kMaxCandidates) {
    const auto [ia, ib] = stack.back();
    stack.pop_back();
    if (!pa[ia].box.Overlaps(pb[ib].box, m_tolerance)) continue;
    const bool flatA = pa[ia].flat <= flatTol || pa[ia].depth >= kMaxDepth;
    const bool flatB = pb[ib].flat <= flatTol || pb[ib].depth >= kMaxDepth;
    if (flatA && flatB) {
      double s = 0.0, t = 0.0;
      const double gap = SegmentSegment(pa[ia].c0, pa[ia].c1, pb[ib].c0, pb[ib].c1, s, t);
      if (gap <= pa[ia].flat + pb[ib].flat + m_tolerance)
        candidates.emplace_back(pa[ia].u0 + s * (pa[ia].u1 - pa[ia].u0),
                                pb[ib].u0 + t * (pb[ib].u1 - pb[ib].u0));
      continue;
    }
    const bool splitA = !flatA && (flatB || pa[ia].box.Diagonal() >= pb[ib].box.Diagonal());
    std::vector<Piece>& pieces = splitA ? pa : pb;
    std::vector<double>& pool = splitA ? poolA : poolB;
    const int deg = splitA ? degA : degB;
    const size_t idx = splitA ? ia : ib;
    Halve(&pool[pieces[idx].offset], deg, left, right);
    Piece l = pieces[idx], r = pieces[idx];
    const double mid = 0.5 * (l.u0 + l.u1);
    l.u1 = r.u0 = mid;
    l.depth = r.depth = pieces[idx].depth + 1;
    l.offset = pool.size();
    pool.insert(pool.end(), left, left + 4 * (deg + 1));
    r.offset = pool.size();
    pool.insert(pool.end(), right, right + 4 * (deg + 1));
    Measure(l, left, deg);
    Measure(r, right, deg);
    pieces.push_back(l);
    pieces.push_back(r);
    const size_t li = pieces.size() - 2, ri = pieces.size() - 1;
    if (splitA) {
      stack.emplace_back(ri, ib);
      stack.emplace_back(li, ib);
    } else {
      stack.emplace_back(ia, ri);
      stack.emplace_back(ia, li);
    }
  }
  return candidates;
}

bool ZqCurveIntersector::Nearest(double seedU, double seedV, ZqCurveMeeting& meeting) {
  auto score = [&](double u, double v) {
    const double du = Fraction(m_a, u, seedU), dv = Fraction(m_b, v, seedV);
    return std::sqrt(du * du + dv * dv);
  };
  // Candidates nearest the seeds first; a candidate's meeting lies within its flat pieces, so once one
  // is found, candidates farther than it by more than a piece cannot give a nearer one.
  std::vector<std::pair<double, double>> candidates = Candidates();
  std::vector<std::pair<double, size_t>> order;
  for (size_t i = 0; i < candidates.size(); ++i)
    order.emplace_back(score(candidates[i].first, candidates[i].second), i);
  std::sort(order.begin(), order.end());
  double best = HUGE_VAL;
  for (const auto& entry : order) {
    if (entry.first > best + kPieceReach) break;
    ZqCurveMeeting m;
    const auto& c = candidates[entry.second];
    if (!Refine(c.first, c.second, m)) continue;
    const double s = score(m.u, m.v);
    if (s < best) best = s, meeting = m;
  }
  return best < HUGE_VAL;
}

namespace {

// A parameter after a step: folded on a periodic curve, else kept on the range (reports whether it hit
// an end).
double Step(const ZqCurveSpline& c, double u, double du) { return c.Clamp(u + du); }

bool AtEnd(const ZqCurveSpline& c, double u, double direction) {
  if (c.periodic) return false;
  return (u <= c.first && direction < 0) || (u >= c.last && direction > 0);
}

}  // namespace

bool ZqCurveIntersector::Refine(double u, double v, ZqCurveMeeting& meeting) const {
  u = m_a.Clamp(u);
  v = m_b.Clamp(v);
  const double tiny = 1e-15;
  double dist2 = m_a.Value(u).SquareDistance(m_b.Value(v));
  for (int iter = 0; iter < kMaxNewton && dist2 > 0.0; ++iter) {
    gp_Pnt p, q;
    gp_Vec p1, p2, q1, q2;
    m_a.D2(u, p, p1, p2);
    m_b.D2(v, q, q1, q2);
    const gp_Vec d(q, p);
    dist2 = d.SquareMagnitude();
    const double gu = d.Dot(p1), gv = -d.Dot(q1);
    const double huu = p1.Dot(p1) + d.Dot(p2), hvv = q1.Dot(q1) - d.Dot(q2), huv = -p1.Dot(q1);
    // Newton on the gradient when the Hessian is positive definite, else Gauss-Newton (damped).
    double a11 = huu, a22 = hvv, a12 = huv;
    double det = a11 * a22 - a12 * a12;
    const double scale = std::max(p1.SquareMagnitude(), q1.SquareMagnitude());
    if (!(a11 > 0 && a22 > 0 && det > 1e-12 * scale * scale)) {
      a11 = p1.Dot(p1) * (1 + 1e-10) + 1e-30;
      a22 = q1.Dot(q1) * (1 + 1e-10) + 1e-30;
      a12 = huv;
      det = a11 * a22 - a12 * a12;
    }
    const bool degenerate = !(det > 1e-6 * a11 * a22);
    double du = (-gu * a22 + gv * a12) / det, dv = (-gv * a11 + gu * a12) / det;
    // An end the step would leave: hold that parameter and solve for the other one alone.
    const bool holdU = AtEnd(m_a, u, du), holdV = AtEnd(m_b, v, dv);
    if (holdU && holdV) break;
    if (holdU) du = 0.0, dv = -gv / a22;
    if (holdV) dv = 0.0, du = -gu / a11;
    if (!std::isfinite(du) || !std::isfinite(dv)) break;
    auto trial = [&](double s, double& tu, double& tv) {
      tu = Step(m_a, u, s * du);
      tv = Step(m_b, v, s * dv);
      return m_a.Value(tu).SquareDistance(m_b.Value(tv));
    };
    double bu = u, bv = v, best = dist2;
    double tu = 0, tv = 0;
    double f = trial(1.0, tu, tv);
    if (f < best) {
      best = f, bu = tu, bv = tv;
      // Slow progress (a tangential contact: the distance falls as a power of the step): longer steps.
      if (f > 1e-2 * dist2 || degenerate)
        for (double s = 2.0; s <= 8.0; s += 1.0) {
          f = trial(s, tu, tv);
          if (!(f < best)) break;
          best = f, bu = tu, bv = tv;
        }
    } else {
      for (double s = 0.5; s > 1e-4; s *= 0.5) {
        f = trial(s, tu, tv);
        if (f < best) {
          best = f, bu = tu, bv = tv;
          break;
        }
      }
    }
    const bool moved = std::fabs(bu - u) > tiny * std::max(1.0, m_a.Span()) ||
                       std::fabs(bv - v) > tiny * std::max(1.0, m_b.Span());
    if (!(best < dist2)) break;
    u = bu, v = bv, dist2 = best;
    if (!moved) break;
  }
  meeting.u = u;
  meeting.v = v;
  meeting.distance = std::sqrt(dist2);
  return meeting.distance <= m_tolerance;
}
