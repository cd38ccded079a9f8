// The grid tessellator: per-span sample counts (fixed or adaptive from derivative control points),
// one tensor-product evaluation of the whole grid over precomputed basis tables, normals from the
// partials, two triangles per cell with the cell diagonal hidden.
#include "kernel/ZqGridTessellator.h"

#include <algorithm>
#include <cmath>

#include "kernel/ZqNurbsMath.h"

void ZqTessPatch::Clear() {
  xyz.clear();
  normal.clear();
  uv.clear();
  tri.clear();
  edgeVis.clear();
}

namespace {

struct Vec3 {
  double x = 0, y = 0, z = 0;
};

inline double Norm(const Vec3& a) { return std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z); }

// Euclidean pole i of line `line` in the chosen direction (alongU: poles (i, line); else (line, i)).
inline Vec3 Pole(const ZqNetView& net, bool alongU, int line, int i) {
  const int idx = alongU ? i * net.nV + line : line * net.nV + i;
  const double* q = net.pw + static_cast<size_t>(idx) * 4;
  const double inv = q[3] != 0.0 ? 1.0 / q[3] : 0.0;
  return {q[0] * inv, q[1] * inv, q[2] * inv};
}

// Bounds of one span in one direction, taken over every line of the net: largest second derivative,
// largest first derivative and the largest ratio second / mean first derivative (for the angle rule).
struct SpanBound {
  double second = 0.0;
  double first = 0.0;
  double turnRate = 0.0;
};

std::vector<SpanBound> DirectionBounds(const ZqNetView& net, bool alongU, const std::vector<int>& spans) {
  const int p = alongU ? net.degU : net.degV;
  const int n = alongU ? net.nU : net.nV;
  const int lines = alongU ? net.nV : net.nU;
  const double* k = alongU ? net.knotsU : net.knotsV;
  std::vector<SpanBound> bounds(spans.size());
  std::vector<Vec3> q(static_cast<size_t>(std::max(0, n - 1)));
  std::vector<Vec3> r(static_cast<size_t>(std::max(0, n - 2)));
  for (int line = 0; line < lines; ++line) {
    for (int i = 0; i + 1 < n; ++i) {
      const double d = k[i + p + 1] - k[i + 1];
      const Vec3 a = Pole(net, alongU, line, i);
      const Vec3 b = Pole(net, alongU, line, i + 1);
      const double s = d > 0.0 ? p / d : 0.0;
      q[i] = {(b.x - a.x) * s, (b.y - a.y) * s, (b.z - a.z) * s};
    }
    for (int i = 0; i + 2 < n && p >= 2; ++i) {
      const double d = k[i + p + 1] - k[i + 2];
      const double s = d > 0.0 ? (p - 1) / d : 0.0;
      r[i] = {(q[i + 1].x - q[i].x) * s, (q[i + 1].y - q[i].y) * s, (q[i + 1].z - q[i].z) * s};
    }
    for (size_t t = 0; t < spans.size(); ++t) {
      const int s = spans[t];
      double second = 0.0;
      for (int i = std::max(0, s - p); p >= 2 && i <= s - 2 && i < n - 2; ++i)
        second = std::max(second, Norm(r[i]));
      double first = 0.0;
      double sum = 0.0;
      int count = 0;
      for (int i = std::max(0, s - p); i <= s - 1 && i < n - 1; ++i) {
        const double len = Norm(q[i]);
        first = std::max(first, len);
        sum += len;
        ++count;
      }
      // Weights bend a rational span beyond what its Euclidean poles show: widen the bounds by the
      // span's weight ratio (a conservative estimate).
      double wLo = 1e300, wHi = 0.0;
      for (int i = std::max(0, s - p); i <= s && i < n; ++i) {
        const int idx = alongU ? i * net.nV + line : line * net.nV + i;
        const double w = net.pw[static_cast<size_t>(idx) * 4 + 3];
        wLo = std::min(wLo, w);
        wHi = std::max(wHi, w);
      }
      const double rho = wLo > 0.0 && wHi > wLo ? wHi / wLo : 1.0;
      second *= rho * rho * rho;
      first *= rho;
      SpanBound& b = bounds[t];
      b.second = std::max(b.second, second);
      b.first = std::max(b.first, first);
      const double mean = count > 0 ? sum / count : 0.0;
      if (mean > 1e-300) b.turnRate = std::max(b.turnRate, second / mean);
    }
  }
  return bounds;
}

// Knot indices of the non-empty spans of the domain, ascending.
std::vector<int> NonEmptySpans(int p, const double* k, int n) {
  std::vector<int> spans;
  for (int s = p; s < n; ++s)
    if (k[s] < k[s + 1]) spans.push_back(s);
  return spans;
}

// Bounds of the second derivatives over one cell (knot spans su, sv): |Suu|, |Svv| and |Suv|.
//
// The homogeneous net is taken relative to the middle c of the cell's poles, A = w (P - c), so that
// |S - c| <= R (the poles' radius about c; positive weights keep the surface in their hull). The
// derivatives of A and w are bounded by their derivative control points (convex combinations of them),
// and S = A / w gives S' = (A' - w' S) / w, S'' = (A'' - w'' S - 2 w' S') / w and
// Suv = (Auv - wuv S - wu Sv - wv Su) / w, each bounded term by term with w >= the least weight. With
// equal weights this is the polynomial net's own bound. Infinite when a weight is not positive.
struct CellBound {
  double uu = 0.0, vv = 0.0, uv = 0.0;
};

// a and d1 are scratch space, kept by the caller across cells.
CellBound BoundCell(const ZqNetView& net, int su, int sv, std::vector<double>& a, std::vector<double>& d1) {
  const int p = net.degU, q = net.degV;
  const int i0 = su - p, j0 = sv - q;
  const int mu = p + 1, mv = q + 1;
  double lo[3] = {1e300, 1e300, 1e300}, hi[3] = {-1e300, -1e300, -1e300};
  double wMin = 1e300;
  for (int i = 0; i < mu; ++i)
    for (int j = 0; j < mv; ++j) {
      const double* h = net.pw + (static_cast<size_t>(i0 + i) * net.nV + (j0 + j)) * 4;
      wMin = std::min(wMin, h[3]);
      if (!(h[3] > 0.0)) continue;
      for (int c = 0; c < 3; ++c) {
        lo[c] = std::min(lo[c], h[c] / h[3]);
        hi[c] = std::max(hi[c], h[c] / h[3]);
      }
    }
  if (!(wMin > 0.0)) return {HUGE_VAL, HUGE_VAL, HUGE_VAL};
  const double mid[3] = {0.5 * (lo[0] + hi[0]), 0.5 * (lo[1] + hi[1]), 0.5 * (lo[2] + hi[2])};
  double radius = 0.0;
  // a[i][j] = (w (P - c), w) of the cell's poles; at most (degree + 1)^2 of them.
  a.resize(static_cast<size_t>(mu) * mv * 4);
  auto at = [&](int i, int j) { return &a[(static_cast<size_t>(i) * mv + j) * 4]; };
  for (int i = 0; i < mu; ++i)
    for (int j = 0; j < mv; ++j) {
      const double* h = net.pw + (static_cast<size_t>(i0 + i) * net.nV + (j0 + j)) * 4;
      double* o = at(i, j);
      double r2 = 0.0;
      for (int c = 0; c < 3; ++c) {
        o[c] = h[c] - h[3] * mid[c];
        r2 += (o[c] / h[3]) * (o[c] / h[3]);
      }
      o[3] = h[3];
      radius = std::max(radius, std::sqrt(r2));
    }
  auto norm3 = [](const double* d) { return std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]); };
  // First and second derivative control points along one direction: bounds of |A'|, |w'|, |A''|, |w''|.
  struct Along {
    double a1 = 0.0, w1 = 0.0, a2 = 0.0, w2 = 0.0;
  };
  auto along = [&](bool alongU) {
    Along b;
    const int deg = alongU ? p : q;
    const int m = alongU ? mu : mv, lines = alongU ? mv : mu;
    const double* k = alongU ? net.knotsU : net.knotsV;
    const int first = alongU ? i0 : j0;
    d1.resize(static_cast<size_t>(std::max(0, m - 1)) * 4);
    for (int line = 0; line < lines; ++line) {
      const int n1 = m - 1;
      for (int i = 0; i < n1; ++i) {
        const double span = k[first + i + deg + 1] - k[first + i + 1];
        const double s = span > 0.0 ? deg / span : 0.0;
        const double* x = alongU ? at(i, line) : at(line, i);
        const double* y = alongU ? at(i + 1, line) : at(line, i + 1);
        for (int c = 0; c < 4; ++c) d1[i * 4 + c] = (y[c] - x[c]) * s;
        b.a1 = std::max(b.a1, norm3(&d1[i * 4]));
        b.w1 = std::max(b.w1, std::fabs(d1[i * 4 + 3]));
      }
      for (int i = 0; deg >= 2 && i + 1 < n1; ++i) {
        const double span = k[first + i + deg + 1] - k[first + i + 2];
        const double s = span > 0.0 ? (deg - 1) / span : 0.0;
        double d2[4];
        for (int c = 0; c < 4; ++c) d2[c] = (d1[(i + 1) * 4 + c] - d1[i * 4 + c]) * s;
        b.a2 = std::max(b.a2, norm3(d2));
        b.w2 = std::max(b.w2, std::fabs(d2[3]));
      }
    }
    return b;
  };
  const Along bu = along(true), bv = along(false);
  double auv = 0.0, wuv = 0.0;
  for (int i = 0; i + 1 < mu; ++i)
    for (int j = 0; j + 1 < mv; ++j) {
      const double du = net.knotsU[i0 + i + p + 1] - net.knotsU[i0 + i + 1];
      const double dv = net.knotsV[j0 + j + q + 1] - net.knotsV[j0 + j + 1];
      const double s = du > 0.0 && dv > 0.0 ? (p / du) * (q / dv) : 0.0;
      double d[4];
      for (int c = 0; c < 4; ++c)
        d[c] = (at(i + 1, j + 1)[c] - at(i + 1, j)[c] - at(i, j + 1)[c] + at(i, j)[c]) * s;
      auv = std::max(auv, norm3(d));
      wuv = std::max(wuv, std::fabs(d[3]));
    }
  const double su1 = (bu.a1 + bu.w1 * radius) / wMin;
  const double sv1 = (bv.a1 + bv.w1 * radius) / wMin;
  CellBound out;
  out.uu = (bu.a2 + bu.w2 * radius + 2.0 * bu.w1 * su1) / wMin;
  out.vv = (bv.a2 + bv.w2 * radius + 2.0 * bv.w1 * sv1) / wMin;
  out.uv = (auv + wuv * radius + bu.w1 * sv1 + bv.w1 * su1) / wMin;
  return out;
}

// Intervals per span that keep every triangle within chord of the surface. A cell of hu x hv split
// into two triangles deviates at most (Muu hu^2 + 2 Muv hu hv + Mvv hv^2) / 8 (Taylor about any point
// of a triangle, weighted by its barycentric coordinates); with 2 hu hv <= hu^2 + hv^2 each direction
// takes (M + Muv) h^2 / 8 <= chord / 2, the worst cell of its span deciding.
void ChordCounts(const ZqNetView& net, const std::vector<int>& spansU, const std::vector<int>& spansV,
                 double chord, std::vector<double>& needU, std::vector<double>& needV) {
  needU.assign(spansU.size(), 0.0);
  needV.assign(spansV.size(), 0.0);
  std::vector<double> mu(spansU.size(), 0.0), mv(spansV.size(), 0.0);
  std::vector<double> scratch, scratchD1;
  for (size_t a = 0; a < spansU.size(); ++a)
    for (size_t b = 0; b < spansV.size(); ++b) {
      const CellBound c = BoundCell(net, spansU[a], spansV[b], scratch, scratchD1);
      mu[a] = std::max(mu[a], c.uu + c.uv);
      mv[b] = std::max(mv[b], c.vv + c.uv);
    }
  for (size_t a = 0; a < spansU.size(); ++a) {
    const double h = net.knotsU[spansU[a] + 1] - net.knotsU[spansU[a]];
    needU[a] = std::ceil(h * std::sqrt(mu[a] / (4.0 * chord)));
  }
  for (size_t b = 0; b < spansV.size(); ++b) {
    const double h = net.knotsV[spansV[b] + 1] - net.knotsV[spansV[b]];
    needV[b] = std::ceil(h * std::sqrt(mv[b] / (4.0 * chord)));
  }
}

// chordNeed: the chord rule's count per span (empty when the rule is off).
std::vector<int> DirectionCounts(const ZqNetView& net, bool alongU, const ZqGridTessParams& params,
                                 const std::vector<int>& spans, const std::vector<double>& chordNeed) {
  const double* k = alongU ? net.knotsU : net.knotsV;
  std::vector<int> counts(spans.size(), 1);
  if (!params.adaptive) {
    std::fill(counts.begin(), counts.end(), std::max(1, alongU ? params.uPerSpan : params.vPerSpan));
    return counts;
  }
  const int lo = std::max(1, params.minPerSpan);
  const int hi = std::max(lo, params.maxPerSpan);
  const std::vector<SpanBound> bounds = DirectionBounds(net, alongU, spans);
  for (size_t t = 0; t < spans.size(); ++t) {
    const double h = k[spans[t] + 1] - k[spans[t]];
    const SpanBound& b = bounds[t];
    double need = lo;
    if (!chordNeed.empty()) need = std::max(need, chordNeed[t]);
    if (params.angle > 0.0) need = std::max(need, std::ceil(h * b.turnRate / params.angle));
    if (params.maxEdge > 0.0) need = std::max(need, std::ceil(h * b.first / params.maxEdge));
    if (!std::isfinite(need)) need = hi;
    counts[t] = static_cast<int>(std::clamp(need, static_cast<double>(lo), static_cast<double>(hi)));
  }
  return counts;
}

long long Sum(const std::vector<int>& v) {
  long long s = 0;
  for (int c : v) s += c;
  return s;
}

bool ValidView(const ZqNetView& net) {
  using namespace ZqNurbsMath;
  return net.pw != nullptr && net.nU > 0 && net.nV > 0 &&
         IsValidKnotVector(net.degU, net.knotsU, net.nU + net.degU + 1, net.nU) &&
         IsValidKnotVector(net.degV, net.knotsV, net.nV + net.degV + 1, net.nV);
}

}  // namespace

void ChooseSpanCounts(const ZqNetView& net, const ZqGridTessParams& params, std::vector<int>& countsU,
                      std::vector<int>& countsV) {
  countsU.clear();
  countsV.clear();
  if (!ValidView(net)) return;
  const std::vector<int> spansU = NonEmptySpans(net.degU, net.knotsU, net.nU);
  const std::vector<int> spansV = NonEmptySpans(net.degV, net.knotsV, net.nV);
  std::vector<double> needU, needV;
  if (params.adaptive && params.chord > 0.0) ChordCounts(net, spansU, spansV, params.chord, needU, needV);
  countsU = DirectionCounts(net, true, params, spansU, needU);
  countsV = DirectionCounts(net, false, params, spansV, needV);
  const double budget = params.maxTris > 0 ? std::min(params.maxTris, kMaxGridTriangles) : kMaxGridTriangles;
  // Reduce every count by the same factor until the grid fits the triangle budget.
  for (int guard = 0; guard < 64; ++guard) {
    const double tris = 2.0 * static_cast<double>(Sum(countsU)) * static_cast<double>(Sum(countsV));
    if (tris <= budget) return;
    const double f = std::sqrt(budget / tris);
    bool changed = false;
    for (std::vector<int>* counts : {&countsU, &countsV})
      for (int& c : *counts) {
        const int next = std::max(1, static_cast<int>(std::floor(c * f)));
        changed = changed || next != c;
        c = next;
      }
    if (!changed) {  // every count is 1 already, or flooring stalls: drop the larger counts by one
      bool any = false;
      for (std::vector<int>* counts : {&countsU, &countsV})
        for (int& c : *counts)
          if (c > 1) {
            --c;
            any = true;
          }
      if (!any) return;
    }
  }
}

bool PlanGrid(const ZqNetView& net, const ZqGridTessParams& params, ZqGridPlan& plan) {
  using namespace ZqNurbsMath;
  plan.u.clear();
  plan.v.clear();
  if (!ValidView(net)) return false;
  std::vector<int> countsU, countsV;
  ChooseSpanCounts(net, params, countsU, countsV);
  plan.u = SpanSamples(DomainBreaks(net.degU, net.knotsU, net.nU), countsU);
  plan.v = SpanSamples(DomainBreaks(net.degV, net.knotsV, net.nV), countsV);
  return true;
}

bool ZqGridPointRows::Start(const ZqNetView& net, const ZqGridPlan& plan) {
  m_net = net;
  const int cu = static_cast<int>(plan.u.size());
  const int cv = static_cast<int>(plan.v.size());
  if (!ValidView(net) || cu == 0 || cv == 0) return false;
  if (!m_bu.Build(net.degU, net.knotsU, net.nU + net.degU + 1, net.nU, plan.u.data(), cu) ||
      !m_bv.Build(net.degV, net.knotsV, net.nV + net.degV + 1, net.nV, plan.v.data(), cv))
    return false;
  m_points.resize(static_cast<size_t>(cv) * 3);
  return true;
}

const double* ZqGridPointRows::Row(int i) {
  m_eval.EvaluateRow(m_bu, m_bv, m_net.pw, m_net.nV, i, m_points.data());
  return m_points.data();
}

bool TessellateGrid(const ZqNetView& net, const ZqGridTessParams& params, bool reverse, ZqTessPatch& out) {
  using namespace ZqNurbsMath;
  out.Clear();
  ZqGridPlan plan;
  if (!PlanGrid(net, params, plan)) return false;
  const std::vector<double>& su = plan.u;
  const std::vector<double>& sv = plan.v;
  const int cu = static_cast<int>(su.size());
  const int cv = static_cast<int>(sv.size());
  GridBasis bu, bv;
  if (!bu.Build(net.degU, net.knotsU, net.nU + net.degU + 1, net.nU, su.data(), cu) ||
      !bv.Build(net.degV, net.knotsV, net.nV + net.degV + 1, net.nV, sv.data(), cv))
    return false;
  const size_t nVert = static_cast<size_t>(cu) * cv;
  out.xyz.resize(nVert * 3);
  out.normal.resize(nVert * 3);
  out.uv.resize(nVert * 2);
  std::vector<double> du(nVert * 3), dv(nVert * 3);
  GridEvaluator eval;
  eval.Evaluate(bu, bv, net.pw, net.nU, net.nV, out.xyz.data(), du.data(), dv.data());

  const double sign = reverse ? -1.0 : 1.0;
  const double uSpan = su.back() - su.front();
  const double vSpan = sv.back() - sv.front();
  for (int i = 0; i < cu; ++i) {
    for (int j = 0; j < cv; ++j) {
      const size_t at = static_cast<size_t>(i) * cv + j;
      out.uv[at * 2] = su[i];
      out.uv[at * 2 + 1] = sv[j];
      const double* a = &du[at * 3];
      const double* b = &dv[at * 3];
      double n[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
      double len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
      const double scale =
          std::sqrt((a[0] * a[0] + a[1] * a[1] + a[2] * a[2]) * (b[0] * b[0] + b[1] * b[1] + b[2] * b[2]));
      if (len <= 1e-12 * scale || len == 0.0) {
        // A collapsed edge (a pole): take the normal a little inside the domain.
        const double u = su[i] + (i + 1 < cu ? 1e-6 : -1e-6) * uSpan;
        const double v = sv[j] + (j + 1 < cv ? 1e-6 : -1e-6) * vSpan;
        double p[3], pu[3], pv[3];
        SurfacePointAndPartials(net.degU, net.knotsU, net.nU, net.degV, net.knotsV, net.nV, net.pw, u, v, p,
                                pu, pv);
        n[0] = pu[1] * pv[2] - pu[2] * pv[1];
        n[1] = pu[2] * pv[0] - pu[0] * pv[2];
        n[2] = pu[0] * pv[1] - pu[1] * pv[0];
        len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
      }
      const double inv = len > 0.0 ? sign / len : 0.0;
      for (int c = 0; c < 3; ++c) out.normal[at * 3 + c] = n[c] * inv;
    }
  }

  const size_t nTri = static_cast<size_t>(plan.TriangleCount());
  out.tri.resize(nTri * 3);
  out.edgeVis.resize(nTri);
  size_t t = 0;
  for (int i = 0; i + 1 < cu; ++i)
    for (int j = 0; j + 1 < cv; ++j, t += 2)
      GridCellTriangles(i, j, cv, reverse, &out.tri[t * 3], &out.edgeVis[t]);
  return true;
}
