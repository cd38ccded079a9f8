// The span-cached evaluator: the cache holds the span's homogeneous piece in power form about the span's
// middle (coefficients from the basis derivatives there, scaled by (h / 2)^k / k!), evaluated by Horner
// with derivatives; direct evaluation sums the basis derivatives (ZqNurbsMath) against the control
// points. Both end in the same rational quotient rule. The kernels are templates on the number of
// homogeneous coordinates (3: polynomial, 4: rational), the derivative order, and for bicubic
// surfaces and cubic curves the degrees, so the common cases run with fixed loop bounds.
#include "kernel/ZqSpanEvaluator.h"

#include <algorithm>

namespace ZqSpanEvaluator {

namespace {

using ZqNurbsMath::BasisFunctionDerivatives;
using ZqNurbsMath::FindSpan;

constexpr int kWidth = kMaxCachedDegree + 1;
constexpr int kMaxWidth = ZqNurbsMath::kMaxDegree + 1;

inline bool InKey(const SpanKey& k, double u) {
  return k.span >= 0 && u >= k.lo && (u < k.hi || (k.closedHi && u == k.hi));
}

void FillKey(SpanKey& k, int span, const double* knots, int nCtrl) {
  k.span = span;
  k.lo = knots[span];
  k.hi = knots[span + 1];
  k.closedHi = k.hi >= knots[nCtrl];
  k.mid = 0.5 * (k.lo + k.hi);
  k.scale = 2.0 / (k.hi - k.lo);
}

// The span of u in one direction, through the key when u lies in its span. A walk along the curve
// mostly steps into a neighbouring span: the one whose half-open interval holds u is the span the
// search would find, so the neighbours are tried before it.
inline int Locate(const SpanKey& k, int degree, const double* knots, int nCtrl, double u) {
  if (InKey(k, u)) return k.span;
  if (k.span >= degree) {
    const int next = k.span + 1, previous = k.span - 1;
    if (next < nCtrl && knots[next] <= u && u < knots[next + 1]) return next;
    if (previous >= degree && knots[previous] <= u && u < knots[previous + 1]) return previous;
  }
  return FindSpan(degree, knots, nCtrl, u);
}

// The span's power basis from the net's table when it has one, else computed into d.
template <int P>
const double* SpanPowerBasis(const SpanKey& key, int degree, const double* knots, const double* table,
                             double* d);

// The power form of one direction's basis on its span: d[k * (p + 1) + r] is the coefficient of s^k
// of N_r (the r-th basis function non-zero on the span) in the local s. It is the Cox-de Boor
// triangle run on polynomials in s: u = mid + h s makes every factor (u - u_i), (u_j - u) a linear
// polynomial, and each level multiplies the previous one's polynomials by them. P > 0 fixes the degree.
template <int P>
void PowerBasis(const SpanKey& key, int degree, const double* knots, double* d) {
  const int p = P > 0 ? P : degree;
  const int span = key.span;
  const double h = 0.5 * (key.hi - key.lo);
  double n[kWidth][kWidth];  // n[r][k]: s^k coefficient of N_r at the current level
  double left[kWidth], right[kWidth];
  n[0][0] = 1.0;
  for (int j = 1; j <= p; ++j) {
    left[j] = key.mid - knots[span + 1 - j];  // u - u_(span+1-j) = left[j] + h s
    right[j] = knots[span + j] - key.mid;     // u_(span+j) - u = right[j] - h s
    double saved[kWidth] = {};                // degree j
    for (int r = 0; r < j; ++r) {
      const double denom = right[r + 1] + left[j - r];
      const double inv = denom != 0.0 ? 1.0 / denom : 0.0;
      double temp[kWidth];
      for (int k = 0; k < j; ++k) temp[k] = n[r][k] * inv;
      // n[r] = saved + (right[r + 1] - h s) temp; saved = (left[j - r] + h s) temp
      const double ra = right[r + 1], la = left[j - r];
      for (int k = 0; k < j; ++k) n[r][k] = saved[k] + ra * temp[k];
      n[r][j] = saved[j];
      for (int k = 0; k < j; ++k) n[r][k + 1] -= h * temp[k];
      saved[0] = la * temp[0];
      for (int k = 1; k < j; ++k) saved[k] = la * temp[k] + h * temp[k - 1];
      saved[j] = h * temp[j - 1];
    }
    for (int k = 0; k <= j; ++k) n[j][k] = saved[k];
  }
  for (int k = 0; k <= p; ++k)
    for (int r = 0; r <= p; ++r) d[k * (p + 1) + r] = n[r][k];
}

template <int P>
const double* SpanPowerBasis(const SpanKey& key, int degree, const double* knots, const double* table,
                             double* d) {
  const int p = P > 0 ? P : degree;
  if (table != nullptr) return table + static_cast<size_t>(key.span - p) * (p + 1) * (p + 1);
  PowerBasis<P>(key, p, knots, d);
  return d;
}

// --- quotient rule ----------------------------------------------------------------------------------

// Curve: a[k] = k-th derivative of the homogeneous curve; out gets the Euclidean ones.
template <int D, int Order>
inline void FinishCurve(const double (*a)[4], double* out) {
  if (D == 3) {
    for (int k = 0; k <= Order; ++k)
      for (int c = 0; c < 3; ++c) out[k * 3 + c] = a[k][c];
    return;
  }
  const double inv = a[0][3] != 0.0 ? 1.0 / a[0][3] : 0.0;
  for (int c = 0; c < 3; ++c) out[c] = a[0][c] * inv;
  if (Order >= 1)
    for (int c = 0; c < 3; ++c) out[3 + c] = (a[1][c] - a[1][3] * out[c]) * inv;
  if (Order >= 2)
    for (int c = 0; c < 3; ++c) out[6 + c] = (a[2][c] - 2.0 * a[1][3] * out[3 + c] - a[2][3] * out[c]) * inv;
}

// Surface: a = homogeneous partials 00, 10, 01, 20, 11, 02 (as many as the order needs).
template <int D, int Order>
inline void FinishSurface(const double (*a)[4], double* out) {
  constexpr int kCount = Order == 0 ? 1 : (Order == 1 ? 3 : 6);
  if (D == 3) {
    for (int k = 0; k < kCount; ++k)
      for (int c = 0; c < 3; ++c) out[k * 3 + c] = a[k][c];
    return;
  }
  const double inv = a[0][3] != 0.0 ? 1.0 / a[0][3] : 0.0;
  double* s = out;
  for (int c = 0; c < 3; ++c) s[c] = a[0][c] * inv;
  if (Order < 1) return;
  double* su = out + 3;
  double* sv = out + 6;
  for (int c = 0; c < 3; ++c) {
    su[c] = (a[1][c] - a[1][3] * s[c]) * inv;
    sv[c] = (a[2][c] - a[2][3] * s[c]) * inv;
  }
  if (Order < 2) return;
  for (int c = 0; c < 3; ++c) {
    out[9 + c] = (a[3][c] - 2.0 * a[1][3] * su[c] - a[3][3] * s[c]) * inv;
    out[12 + c] = (a[4][c] - a[1][3] * sv[c] - a[2][3] * su[c] - a[4][3] * s[c]) * inv;
    out[15 + c] = (a[5][c] - 2.0 * a[2][3] * sv[c] - a[5][3] * s[c]) * inv;
  }
}

// --- curves -------------------------------------------------------------------------------------------

template <int D, int P>
void BuildCurveCache(const CurveNet& net, int span, CurveCache& cache) {
  const int p = P > 0 ? P : net.degree;
  FillKey(cache.key, span, net.knots, net.nCtrl);
  double buffer[kWidth * kWidth];
  const double* d = SpanPowerBasis<P>(cache.key, p, net.knots, net.power, buffer);
  const double* q = net.pw + static_cast<size_t>(span - p) * 4;
  for (int k = 0; k <= p; ++k) {
    double acc[4] = {0, 0, 0, 0};
    for (int r = 0; r <= p; ++r)
      for (int c = 0; c < D; ++c) acc[c] += d[k * (p + 1) + r] * q[r * 4 + c];
    std::copy(acc, acc + 4, cache.coef + k * 4);
  }
}

// Horner with derivatives on the cached polynomial; P > 0 fixes the degree at compile time.
template <int D, int Order, int P>
void CachedCurve(const CurveCache& cache, int degree, double u, double* out) {
  const int p = P > 0 ? P : degree;
  const double s = (u - cache.key.mid) * cache.key.scale;
  const double* coef = cache.coef;
  double b[4], d1[4] = {0, 0, 0, 0}, d2[4] = {0, 0, 0, 0};
  for (int c = 0; c < D; ++c) b[c] = coef[p * 4 + c];
  for (int k = p - 1; k >= 0; --k)
    for (int c = 0; c < D; ++c) {
      if (Order >= 2) d2[c] = d2[c] * s + d1[c];
      if (Order >= 1) d1[c] = d1[c] * s + b[c];
      b[c] = b[c] * s + coef[k * 4 + c];
    }
  const double sc = cache.key.scale;
  double a[3][4];
  for (int c = 0; c < D; ++c) {
    a[0][c] = b[c];
    a[1][c] = d1[c] * sc;
    a[2][c] = 2.0 * d2[c] * sc * sc;
  }
  FinishCurve<D, Order>(a, out);
}

template <int D, int Order>
void DirectCurve(const CurveNet& net, int span, double u, double* out) {
  const int p = net.degree;
  double d[(Order + 1) * kMaxWidth];
  BasisFunctionDerivatives(span, u, p, Order, net.knots, d);
  const double* q = net.pw + static_cast<size_t>(span - p) * 4;
  double a[3][4] = {};
  for (int k = 0; k <= Order; ++k)
    for (int r = 0; r <= p; ++r)
      for (int c = 0; c < D; ++c) a[k][c] += d[k * (p + 1) + r] * q[r * 4 + c];
  FinishCurve<D, Order>(a, out);
}

template <int D, int Order>
void RunCurve(const CurveNet& net, CurveCache& cache, double u, double* out) {
  const int p = net.degree;
  const int span = Locate(cache.key, p, net.knots, net.nCtrl, u);
  if (p > kMaxCachedDegree) {
    DirectCurve<D, Order>(net, span, u, out);
    return;
  }
  if (p == 3) {
    if (span != cache.key.span) BuildCurveCache<D, 3>(net, span, cache);
    CachedCurve<D, Order, 3>(cache, p, u, out);
  } else {
    if (span != cache.key.span) BuildCurveCache<D, 0>(net, span, cache);
    CachedCurve<D, Order, 0>(cache, p, u, out);
  }
}

// A clamped end is its end control point exactly (the power form would round it).
void ExactEnds(const CurveNet& net, double u, double* out) {
  const int p = net.degree, n = net.nCtrl;
  const double* q = nullptr;
  if (u == net.knots[p] && net.knots[0] == net.knots[p])
    q = net.pw;
  else if (u == net.knots[n] && net.knots[n + p] == net.knots[n])
    q = net.pw + static_cast<size_t>(n - 1) * 4;
  if (q == nullptr || q[3] == 0.0) return;
  for (int c = 0; c < 3; ++c) out[c] = net.rational ? q[c] / q[3] : q[c];
}

template <int D>
void CurveOrder(const CurveNet& net, CurveCache& cache, double u, int order, double* out) {
  if (order <= 0)
    RunCurve<D, 0>(net, cache, u, out);
  else if (order == 1)
    RunCurve<D, 1>(net, cache, u, out);
  else
    RunCurve<D, 2>(net, cache, u, out);
}

// --- surfaces -----------------------------------------------------------------------------------------

template <int D, int P, int Q>
void BuildSurfaceCache(const SurfaceNet& net, int su, int sv, SurfaceCache& cache) {
  const int p = P > 0 ? P : net.degU, q = Q > 0 ? Q : net.degV;
  FillKey(cache.keyU, su, net.knotsU, net.nU);
  FillKey(cache.keyV, sv, net.knotsV, net.nV);
  double bufferU[kWidth * kWidth], bufferV[kWidth * kWidth];
  const double* du = SpanPowerBasis<P>(cache.keyU, p, net.knotsU, net.powerU, bufferU);
  const double* dv = SpanPowerBasis<Q>(cache.keyV, q, net.knotsV, net.powerV, bufferV);
  // t[r][j] = sum over l of dv[j][l] P(su - p + r, sv - q + l): the V expansion of each row.
  double t[kWidth][kWidth][4];
  for (int r = 0; r <= p; ++r) {
    const double* row = net.pw + (static_cast<size_t>(su - p + r) * net.nV + (sv - q)) * 4;
    for (int j = 0; j <= q; ++j) {
      double acc[4] = {0, 0, 0, 0};
      for (int l = 0; l <= q; ++l)
        for (int c = 0; c < D; ++c) acc[c] += dv[j * (q + 1) + l] * row[l * 4 + c];
      std::copy(acc, acc + 4, t[r][j]);
    }
  }
  for (int i = 0; i <= p; ++i)
    for (int j = 0; j <= q; ++j) {
      double acc[4] = {0, 0, 0, 0};
      for (int r = 0; r <= p; ++r)
        for (int c = 0; c < D; ++c) acc[c] += du[i * (p + 1) + r] * t[r][j][c];
      std::copy(acc, acc + 4, cache.coef + (i * (q + 1) + j) * 4);
    }
}

template <int D, int Order, int P, int Q>
void CachedSurface(const SurfaceCache& cache, int degU, int degV, double u, double v, double* out) {
  const int p = P > 0 ? P : degU;
  const int q = Q > 0 ? Q : degV;
  const double s = (u - cache.keyU.mid) * cache.keyU.scale;
  const double t = (v - cache.keyV.mid) * cache.keyV.scale;
  // Per power of s: the row polynomial in t and (as the order needs) its first and second t-derivatives.
  constexpr int kRows = P > 0 ? P + 1 : kWidth;
  double r0[kRows][4] = {}, r1[kRows][4], r2[kRows][4];
  for (int i = 0; i <= p; ++i) {
    const double* row = cache.coef + i * (q + 1) * 4;
    double b[4], d1[4] = {0, 0, 0, 0}, d2[4] = {0, 0, 0, 0};
    for (int c = 0; c < D; ++c) b[c] = row[q * 4 + c];
    for (int j = q - 1; j >= 0; --j)
      for (int c = 0; c < D; ++c) {
        if (Order >= 2) d2[c] = d2[c] * t + d1[c];
        if (Order >= 1) d1[c] = d1[c] * t + b[c];
        b[c] = b[c] * t + row[j * 4 + c];
      }
    for (int c = 0; c < D; ++c) {
      r0[i][c] = b[c];
      if (Order >= 1) r1[i][c] = d1[c];
      if (Order >= 2) r2[i][c] = 2.0 * d2[c];
    }
  }
  // Horner in s over the rows: r0 to the full order, r1 one lower, r2 value only.
  double a[6][4] = {};
  double s0[4], s1[4] = {0, 0, 0, 0}, s2[4] = {0, 0, 0, 0};
  double t0[4] = {0, 0, 0, 0}, t1[4] = {0, 0, 0, 0}, w0[4] = {0, 0, 0, 0};
  for (int c = 0; c < D; ++c) {
    s0[c] = r0[p][c];
    if (Order >= 1) t0[c] = r1[p][c];
    if (Order >= 2) w0[c] = r2[p][c];
  }
  for (int i = p - 1; i >= 0; --i)
    for (int c = 0; c < D; ++c) {
      if (Order >= 2) {
        s2[c] = s2[c] * s + s1[c];
        t1[c] = t1[c] * s + t0[c];
        w0[c] = w0[c] * s + r2[i][c];
      }
      if (Order >= 1) {
        s1[c] = s1[c] * s + s0[c];
        t0[c] = t0[c] * s + r1[i][c];
      }
      s0[c] = s0[c] * s + r0[i][c];
    }
  const double su = cache.keyU.scale, sv = cache.keyV.scale;
  for (int c = 0; c < D; ++c) {
    a[0][c] = s0[c];
    if (Order >= 1) {
      a[1][c] = s1[c] * su;
      a[2][c] = t0[c] * sv;
    }
    if (Order >= 2) {
      a[3][c] = 2.0 * s2[c] * su * su;
      a[4][c] = t1[c] * su * sv;
      a[5][c] = w0[c] * sv * sv;
    }
  }
  FinishSurface<D, Order>(a, out);
}

template <int D, int Order>
void DirectSurface(const SurfaceNet& net, int su, int sv, double u, double v, double* out) {
  const int p = net.degU, q = net.degV;
  double bu[(Order + 1) * kMaxWidth], bv[(Order + 1) * kMaxWidth];
  BasisFunctionDerivatives(su, u, p, Order, net.knotsU, bu);
  BasisFunctionDerivatives(sv, v, q, Order, net.knotsV, bv);
  // Index of the partial of order (a in u, b in v) in the output order 00, 10, 01, 20, 11, 02.
  static constexpr int kSlot[3][3] = {{0, 2, 5}, {1, 4, -1}, {3, -1, -1}};
  double a[6][4] = {};
  for (int r = 0; r <= p; ++r) {
    const double* row = net.pw + (static_cast<size_t>(su - p + r) * net.nV + (sv - q)) * 4;
    double t[3][4] = {};  // t[b] = sum over l of N_l^(b)(v) P(r, l)
    for (int b = 0; b <= Order; ++b)
      for (int l = 0; l <= q; ++l)
        for (int c = 0; c < D; ++c) t[b][c] += bv[b * (q + 1) + l] * row[l * 4 + c];
    for (int ia = 0; ia <= Order; ++ia)
      for (int ib = 0; ia + ib <= Order; ++ib) {
        const int slot = kSlot[ia][ib];
        const double n = bu[ia * (p + 1) + r];
        for (int c = 0; c < D; ++c) a[slot][c] += n * t[ib][c];
      }
  }
  FinishSurface<D, Order>(a, out);
}

template <int D, int Order>
void RunSurface(const SurfaceNet& net, SurfaceCache& cache, double u, double v, double* out) {
  const int su = Locate(cache.keyU, net.degU, net.knotsU, net.nU, u);
  const int sv = Locate(cache.keyV, net.degV, net.knotsV, net.nV, v);
  if (net.degU > kMaxCachedDegree || net.degV > kMaxCachedDegree) {
    DirectSurface<D, Order>(net, su, sv, u, v, out);
    return;
  }
  const bool rebuild = su != cache.keyU.span || sv != cache.keyV.span;
  if (net.degU == 3 && net.degV == 3) {
    if (rebuild) BuildSurfaceCache<D, 3, 3>(net, su, sv, cache);
    CachedSurface<D, Order, 3, 3>(cache, 3, 3, u, v, out);
  } else {
    if (rebuild) BuildSurfaceCache<D, 0, 0>(net, su, sv, cache);
    CachedSurface<D, Order, 0, 0>(cache, net.degU, net.degV, u, v, out);
  }
}

template <int D>
void SurfaceOrder(const SurfaceNet& net, SurfaceCache& cache, double u, double v, int order, double* out) {
  if (order <= 0)
    RunSurface<D, 0>(net, cache, u, v, out);
  else if (order == 1)
    RunSurface<D, 1>(net, cache, u, v, out);
  else
    RunSurface<D, 2>(net, cache, u, v, out);
}

}  // namespace

void EvaluateCurve(const CurveNet& net, CurveCache& cache, double u, int order, double* out) {
  if (net.rational)
    CurveOrder<4>(net, cache, u, order, out);
  else
    CurveOrder<3>(net, cache, u, order, out);
  ExactEnds(net, u, out);
}

void EvaluateSurface(const SurfaceNet& net, SurfaceCache& cache, double u, double v, int order, double* out) {
  if (net.rational)
    SurfaceOrder<4>(net, cache, u, v, order, out);
  else
    SurfaceOrder<3>(net, cache, u, v, order, out);
}

std::vector<double> PowerBases(int degree, const double* knots, int nCtrl) {
  std::vector<double> out;
  if (degree < 1 || degree > kMaxCachedDegree || nCtrl <= degree) return out;
  const size_t block = static_cast<size_t>(degree + 1) * (degree + 1);
  out.assign(static_cast<size_t>(nCtrl - degree) * block, 0.0);
  for (int span = degree; span < nCtrl; ++span) {
    if (!(knots[span] < knots[span + 1])) continue;  // never located
    SpanKey key;
    FillKey(key, span, knots, nCtrl);
    double* d = &out[static_cast<size_t>(span - degree) * block];
    if (degree == 3)
      PowerBasis<3>(key, degree, knots, d);  // as the bicubic and cubic rebuilds compute it
    else
      PowerBasis<0>(key, degree, knots, d);
  }
  return out;
}

bool CurveData::Bind(int degree, bool rational) {
  const int n = static_cast<int>(pw.size() / 4);
  net = CurveNet();
  cache.key = SpanKey();
  power.clear();
  if (!ZqNurbsMath::IsValidKnotVector(degree, knots.data(), static_cast<int>(knots.size()), n)) return false;
  power = PowerBases(degree, knots.data(), n);
  net = CurveNet{degree, n, rational, knots.data(), pw.data(), power.empty() ? nullptr : power.data()};
  return true;
}

bool SurfaceData::Bind(int degU, int degV, int nU, int nV, bool rational) {
  net = SurfaceNet();
  cache.keyU = SpanKey();
  cache.keyV = SpanKey();
  powerU.clear();
  powerV.clear();
  if (static_cast<size_t>(nU) * nV * 4 != pw.size() ||
      !ZqNurbsMath::IsValidKnotVector(degU, knotsU.data(), static_cast<int>(knotsU.size()), nU) ||
      !ZqNurbsMath::IsValidKnotVector(degV, knotsV.data(), static_cast<int>(knotsV.size()), nV))
    return false;
  powerU = PowerBases(degU, knotsU.data(), nU);
  powerV = PowerBases(degV, knotsV.data(), nV);
  net = SurfaceNet{degU, degV, nU, nV, rational, knotsU.data(), knotsV.data(), pw.data()};
  if (!powerU.empty() && !powerV.empty()) {
    net.powerU = powerU.data();
    net.powerV = powerV.data();
  }
  return true;
}

}  // namespace ZqSpanEvaluator
