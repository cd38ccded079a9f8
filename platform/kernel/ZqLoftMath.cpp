// The lofts' numeric core. The spline slopes follow the classical slope form of cubic spline
// interpolation (continuity of the second derivative at every inner parameter, one tridiagonal row per
// value), which keeps the work linear in the number of sections; the periodic system is solved by
// Sherman-Morrison on the tridiagonal solver.
#include "kernel/ZqLoftMath.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "kernel/ZqNurbsMath.h"

namespace ZqLoftMath {

namespace {

// Pivots at or below this fraction of the system's scale count as vanishing.
constexpr double kSingular = 1e-14;

double Scale(const std::vector<double>& a) {
  double s = 0.0;
  for (double x : a) s = std::max(s, std::fabs(x));
  return s;
}

bool Increasing(const double* params, int count) {
  for (int i = 0; i < count; ++i)
    if (!std::isfinite(params[i]) || (i > 0 && !(params[i] > params[i - 1]))) return false;
  return true;
}

}  // namespace

bool AveragedChordParameters(const double* rows, int n, int m, bool closed, std::vector<double>& params) {
  const int steps = closed ? n : n - 1;
  params.assign(static_cast<size_t>(steps + 1), 0.0);
  if (n < 2 || m < 1) return false;
  std::vector<double> chord(static_cast<size_t>(steps));
  std::vector<int> counted(static_cast<size_t>(steps), 0);
  int columns = 0;
  for (int j = 0; j < m; ++j) {
    double total = 0.0;
    for (int k = 0; k < steps; ++k) {
      const double* a = rows + (static_cast<size_t>(k) * m + j) * 4;
      const double* b = rows + (static_cast<size_t>((k + 1) % n) * m + j) * 4;
      double d2 = 0.0;
      for (int c = 0; c < 3; ++c) {
        const double e = b[c] / b[3] - a[c] / a[3];
        d2 += e * e;
      }
      total += (chord[static_cast<size_t>(k)] = std::sqrt(d2));
    }
    if (!(total > 0.0)) continue;
    double run = 0.0;
    for (int k = 0; k < steps; ++k) {
      run += chord[static_cast<size_t>(k)];
      params[static_cast<size_t>(k) + 1] += run / total;
    }
    ++columns;
  }
  if (columns == 0) return false;
  for (double& p : params) p /= columns;
  params.back() = 1.0;
  return Increasing(params.data(), steps + 1);
}

bool SolveTridiagonal(std::vector<double>& sub, std::vector<double>& diag, std::vector<double>& sup,
                      double* rhs, int n, int dim) {
  if (n < 1) return false;
  const double tiny = kSingular * std::max({Scale(sub), Scale(diag), Scale(sup)});
  auto row = [&](int i) { return rhs + static_cast<size_t>(i) * dim; };
  if (n == 1) {
    if (!(std::fabs(diag[0]) > tiny)) return false;
    for (int c = 0; c < dim; ++c) row(0)[c] /= diag[0];
    return true;
  }
  // LAPACK's gtsv elimination: dl[i] (the sub-diagonal entry of row i + 1) becomes the second
  // super-diagonal entry of row i when rows i and i + 1 swap.
  std::vector<double> dl(static_cast<size_t>(n), 0.0);
  for (int i = 0; i + 1 < n; ++i) dl[static_cast<size_t>(i)] = sub[static_cast<size_t>(i) + 1];
  std::vector<double>& d = diag;
  std::vector<double>& du = sup;
  std::vector<double> du2(static_cast<size_t>(n), 0.0);
  for (int i = 0; i + 1 < n; ++i) {
    if (std::fabs(d[i]) >= std::fabs(dl[i])) {
      if (!(std::fabs(d[i]) > tiny)) return false;
      const double fact = dl[i] / d[i];
      d[i + 1] -= fact * du[i];
      for (int c = 0; c < dim; ++c) row(i + 1)[c] -= fact * row(i)[c];
      du2[i] = 0.0;
    } else {
      const double fact = d[i] / dl[i];
      d[i] = dl[i];
      const double temp = d[i + 1];
      d[i + 1] = du[i] - fact * temp;
      if (i + 2 < n) {
        du2[i] = du[i + 1];
        du[i + 1] = -fact * du2[i];
      }
      du[i] = temp;
      for (int c = 0; c < dim; ++c) {
        const double t = row(i)[c];
        row(i)[c] = row(i + 1)[c];
        row(i + 1)[c] = t - fact * row(i + 1)[c];
      }
    }
  }
  if (!(std::fabs(d[n - 1]) > tiny)) return false;
  // Back substitution row by row (every right-hand side of a row at once): a long system's rows are
  // then read once each, in memory order.
  for (int c = 0; c < dim; ++c) row(n - 1)[c] /= d[n - 1];
  for (int c = 0; c < dim; ++c) row(n - 2)[c] = (row(n - 2)[c] - du[n - 2] * row(n - 1)[c]) / d[n - 2];
  for (int i = n - 3; i >= 0; --i) {
    double* r = row(i);
    const double* r1 = row(i + 1);
    const double* r2 = row(i + 2);
    const double a = du[i], b = du2[i], p = d[i];
    for (int c = 0; c < dim; ++c) r[c] = (r[c] - a * r1[c] - b * r2[c]) / p;
  }
  return true;
}

bool SolveDense(std::vector<double>& a, double* rhs, int n, int dim) {
  const double tiny = kSingular * Scale(a);
  auto at = [&](int r, int c) -> double& { return a[static_cast<size_t>(r) * n + c]; };
  auto row = [&](int i) { return rhs + static_cast<size_t>(i) * dim; };
  for (int k = 0; k < n; ++k) {
    int best = k;
    for (int r = k + 1; r < n; ++r)
      if (std::fabs(at(r, k)) > std::fabs(at(best, k))) best = r;
    if (!(std::fabs(at(best, k)) > tiny)) return false;
    if (best != k) {
      for (int c = 0; c < n; ++c) std::swap(at(k, c), at(best, c));
      for (int c = 0; c < dim; ++c) std::swap(row(k)[c], row(best)[c]);
    }
    for (int r = k + 1; r < n; ++r) {
      const double l = at(r, k) / at(k, k);
      if (l == 0.0) continue;
      for (int c = k; c < n; ++c) at(r, c) -= l * at(k, c);
      for (int c = 0; c < dim; ++c) row(r)[c] -= l * row(k)[c];
    }
  }
  for (int k = n - 1; k >= 0; --k)
    for (int c = 0; c < dim; ++c) {
      double s = row(k)[c];
      for (int j = k + 1; j < n; ++j) s -= at(k, j) * row(j)[c];
      row(k)[c] = s / at(k, k);
    }
  return true;
}

bool SplineSlopes(const double* values, int n, int dim, const double* params, bool periodic, double* slopes) {
  if (n < 2 || dim < 1 || !Increasing(params, periodic ? n + 1 : n)) return false;
  const int steps = periodic ? n : n - 1;
  std::vector<double> h(static_cast<size_t>(steps));
  for (int k = 0; k < steps; ++k) h[k] = params[k + 1] - params[k];
  auto y = [&](int k) { return values + static_cast<size_t>(k % n) * dim; };
  auto out = [&](int k) { return slopes + static_cast<size_t>(k) * dim; };
  // Divided difference of step k, component c.
  auto delta = [&](int k, int c) { return (y(k + 1)[c] - y(k)[c]) / h[k]; };

  if (!periodic && n == 2) {
    for (int c = 0; c < dim; ++c) out(0)[c] = out(1)[c] = delta(0, c);
    return true;
  }
  if (!periodic && n == 3) {
    // The parabola through the three values.
    for (int c = 0; c < dim; ++c) {
      const double d0 = delta(0, c), d1 = delta(1, c);
      const double q = (d1 - d0) / (h[0] + h[1]);
      out(0)[c] = d0 - q * h[0];
      out(1)[c] = d0 + q * h[0];
      out(2)[c] = d0 + q * (h[0] + 2.0 * h[1]);
    }
    return true;
  }
  if (periodic && n == 2) {
    // Both neighbours of each value are the other one.
    std::vector<double> a = {2.0 * (h[0] + h[1]), h[0] + h[1], h[0] + h[1], 2.0 * (h[0] + h[1])};
    for (int c = 0; c < dim; ++c) {
      const double d0 = delta(0, c), d1 = delta(1, c);
      out(0)[c] = 3.0 * (h[0] * d1 + h[1] * d0);
      out(1)[c] = 3.0 * (h[1] * d0 + h[0] * d1);
    }
    return SolveDense(a, slopes, 2, dim);
  }

  std::vector<double> sub(static_cast<size_t>(n)), diag(static_cast<size_t>(n)), sup(static_cast<size_t>(n));
  // Row k of the C2 condition at every inner parameter k (indices mod n when periodic). The divided
  // differences of step k serve rows k and k + 1: each is computed once (left: step k - 1's).
  const int firstInner = periodic ? 0 : 1, endInner = periodic ? n : n - 1;
  std::vector<double> left(static_cast<size_t>(dim)), right(static_cast<size_t>(dim));
  for (int c = 0; c < dim; ++c) left[c] = delta((firstInner - 1 + steps) % steps, c);
  for (int k = firstInner; k < endInner; ++k) {
    const double hl = h[(k - 1 + steps) % steps], hr = h[k % steps];
    sub[k] = hr;
    diag[k] = 2.0 * (hl + hr);
    sup[k] = hl;
    const int kr = k % steps;
    double* o = out(k);
    for (int c = 0; c < dim; ++c) {
      right[c] = delta(kr, c);
      o[c] = 3.0 * (hr * left[c] + hl * right[c]);
    }
    left.swap(right);
  }
  if (!periodic) {
    // Not-a-knot: the first two and the last two spans are one cubic each (third derivative continuous
    // at the second and the last but one parameter), with the neighbour's slope eliminated.
    const double h0 = h[0], h1 = h[1], hb = h[n - 2], ha = h[n - 3];
    sub[0] = 0.0;
    diag[0] = h1;
    sup[0] = h0 + h1;
    sub[n - 1] = ha + hb;
    diag[n - 1] = ha;
    sup[n - 1] = 0.0;
    for (int c = 0; c < dim; ++c) {
      out(0)[c] = ((3.0 * h0 + 2.0 * h1) * h1 * delta(0, c) + h0 * h0 * delta(1, c)) / (h0 + h1);
      out(n - 1)[c] = (hb * hb * delta(n - 3, c) + (3.0 * hb + 2.0 * ha) * ha * delta(n - 2, c)) / (ha + hb);
    }
    return SolveTridiagonal(sub, diag, sup, slopes, n, dim);
  }
  // Periodic, n >= 3: A = T' + u v^T with the corners A[0][n-1] = sub[0], A[n-1][0] = sup[n-1] moved
  // into u and v; T' y = b and T' z = u in one solve (z as an extra column).
  const double top = sub[0], corner = sup[n - 1];
  const double gamma = -diag[0];
  diag[0] -= gamma;
  diag[n - 1] -= corner * top / gamma;
  sub[0] = 0.0;
  sup[n - 1] = 0.0;
  const int wide = dim + 1;
  std::vector<double> work(static_cast<size_t>(n) * wide, 0.0);
  for (int k = 0; k < n; ++k)
    for (int c = 0; c < dim; ++c) work[static_cast<size_t>(k) * wide + c] = out(k)[c];
  work[static_cast<size_t>(dim)] = gamma;
  work[static_cast<size_t>(n - 1) * wide + dim] = corner;
  if (!SolveTridiagonal(sub, diag, sup, work.data(), n, wide)) return false;
  auto w = [&](int k, int c) { return work[static_cast<size_t>(k) * wide + c]; };
  const double vz = w(0, dim) + top / gamma * w(n - 1, dim);
  if (!(std::fabs(1.0 + vz) > kSingular)) return false;
  for (int c = 0; c < dim; ++c) {
    const double fact = (w(0, c) + top / gamma * w(n - 1, c)) / (1.0 + vz);
    for (int k = 0; k < n; ++k) out(k)[c] = w(k, c) - fact * w(k, dim);
  }
  return true;
}

void HermiteRows(const double* values, const double* slopes, int n, int dim, const double* params,
                 bool periodic, std::vector<double>& rows, std::vector<double>& knots) {
  rows.clear();
  knots.clear();
  rows.reserve(static_cast<size_t>(2 * n) * dim);
  auto push = [&](int k, double along) {
    const double* y = values + static_cast<size_t>(k) * dim;
    const double* s = slopes + static_cast<size_t>(k) * dim;
    for (int c = 0; c < dim; ++c) rows.push_back(y[c] + along * s[c]);
  };
  auto h = [&](int k) { return params[k + 1] - params[k]; };
  if (periodic) {
    for (int k = 0; k < n; ++k) {
      push(k, -h((k - 1 + n) % n) / 3.0);
      push(k, h(k) / 3.0);
    }
    for (int k = 0; k <= n; ++k) knots.insert(knots.end(), 2, params[k]);
    return;
  }
  push(0, 0.0);
  for (int k = 0; k + 1 < n; ++k) {
    push(k, h(k) / 3.0);
    push(k + 1, -h(k) / 3.0);
  }
  push(n - 1, 0.0);
  knots.insert(knots.end(), 4, params[0]);
  for (int k = 1; k + 1 < n; ++k) knots.insert(knots.end(), 2, params[k]);
  knots.insert(knots.end(), 4, params[n - 1]);
}

void SplineRows(const double* values, const double* slopes, int n, int dim, const double* params,
                std::vector<double>& rows, std::vector<double>& knots) {
  // Rows are appended in order, never filled first: a long net is written once.
  rows.clear();
  rows.reserve(static_cast<size_t>(n + 2) * dim);
  knots.clear();
  auto h = [&](int k) { return params[k + 1] - params[k]; };
  rows.insert(rows.end(), values, values + dim);
  // Span k's Bezier points b1 = y_k + h_k s_k / 3 and b2 = y_(k+1) - h_k s_(k+1) / 3 lie on the leg
  // between poles k + 1 and k + 2 at fractions h_(k-1) / L and (h_(k-1) + h_k) / L of it, L the sum
  // of the three spans about the leg (none beyond the ends). So pole k + 1 is b1 - h_(k-1) / h_k
  // (b2 - b1) from span k, or b2 + h_k / h_(k-1) (b2 - b1) from span k - 1: the side whose ratio is at
  // most 1 is taken, so a short span beside a long one does not magnify rounding.
  auto bezier = [&](int k, int c, double& b1, double& b2) {
    const double hk = h(k);
    b1 = values[static_cast<size_t>(k) * dim + c] + hk * slopes[static_cast<size_t>(k) * dim + c] / 3.0;
    b2 = values[static_cast<size_t>(k + 1) * dim + c] -
         hk * slopes[static_cast<size_t>(k + 1) * dim + c] / 3.0;
  };
  std::vector<double> pole(static_cast<size_t>(dim));
  for (int k = 0; k + 1 < n; ++k) {
    const bool fromThis = k == 0 || h(k - 1) <= h(k);
    const double ratio = k == 0 ? 0.0 : (fromThis ? h(k - 1) / h(k) : h(k) / h(k - 1));
    for (int c = 0; c < dim; ++c) {
      double b1, b2;
      bezier(fromThis ? k : k - 1, c, b1, b2);
      pole[c] = fromThis ? b1 - ratio * (b2 - b1) : b2 + ratio * (b2 - b1);
    }
    rows.insert(rows.end(), pole.begin(), pole.end());
  }
  for (int c = 0; c < dim; ++c) {
    double b1, b2;
    bezier(n - 2, c, b1, b2);
    pole[c] = b2;
  }
  rows.insert(rows.end(), pole.begin(), pole.end());
  const double* yl = values + static_cast<size_t>(n - 1) * dim;
  rows.insert(rows.end(), yl, yl + dim);
  knots.insert(knots.end(), 4, params[0]);
  for (int k = 1; k + 1 < n; ++k) knots.push_back(params[k]);
  knots.insert(knots.end(), 4, params[n - 1]);
}

bool SolveCollocation(int degree, const std::vector<double>& knots, int nCtrl, const std::vector<double>& t,
                      double* rhs, int dim) {
  const int p = degree, w = 2 * p + 1;
  if (p < 1 || p > ZqNurbsMath::kMaxDegree || static_cast<int>(t.size()) != nCtrl) return false;
  std::vector<double> band(static_cast<size_t>(nCtrl) * w, 0.0);
  auto at = [&](int r, int c) -> double& { return band[static_cast<size_t>(r) * w + (c - r + p)]; };
  double basis[ZqNurbsMath::kMaxDegree + 1];
  for (int j = 0; j < nCtrl; ++j) {
    const int span = ZqNurbsMath::FindSpan(p, knots.data(), nCtrl, t[static_cast<size_t>(j)]);
    ZqNurbsMath::BasisFunctions(span, t[static_cast<size_t>(j)], p, knots.data(), basis);
    for (int r = 0; r <= p; ++r) {
      const int c = span - p + r;
      if (c - j < -p || c - j > p) return false;
      at(j, c) = basis[r];
    }
  }
  auto row = [&](int i) { return rhs + static_cast<size_t>(i) * dim; };
  for (int k = 0; k < nCtrl; ++k) {
    const double pivot = at(k, k);
    double rowMax = 0.0;
    for (int c = std::max(0, k - p); c <= std::min(nCtrl - 1, k + p); ++c)
      rowMax = std::max(rowMax, std::fabs(at(k, c)));
    if (!(std::fabs(pivot) > 1e-12 * rowMax)) return false;
    for (int r = k + 1; r <= std::min(nCtrl - 1, k + p); ++r) {
      const double l = at(r, k) / pivot;
      if (l == 0.0) continue;
      for (int c = k; c <= std::min(nCtrl - 1, k + p); ++c) at(r, c) -= l * at(k, c);
      for (int c = 0; c < dim; ++c) row(r)[c] -= l * row(k)[c];
    }
  }
  for (int k = nCtrl - 1; k >= 0; --k)
    for (int c = 0; c < dim; ++c) {
      double s = row(k)[c];
      for (int j = k + 1; j <= std::min(nCtrl - 1, k + p); ++j) s -= at(k, j) * row(j)[c];
      row(k)[c] = s / at(k, k);
    }
  return true;
}

std::vector<double> Greville(int degree, const std::vector<double>& knots, int nCtrl) {
  std::vector<double> g(static_cast<size_t>(nCtrl), 0.0);
  for (int j = 0; j < nCtrl; ++j) {
    double s = 0.0;
    for (int l = 1; l <= degree; ++l) s += knots[static_cast<size_t>(j + l)];
    g[static_cast<size_t>(j)] = s / degree;
  }
  return g;
}

void EvaluateRows(int degree, const std::vector<double>& knots, const double* rows, int nCtrl, int dim,
                  double u, bool derivative, double* out) {
  double ders[2 * (ZqNurbsMath::kMaxDegree + 1)];
  const int span = ZqNurbsMath::FindSpan(degree, knots.data(), nCtrl, u);
  ZqNurbsMath::BasisFunctionDerivatives(span, u, degree, 1, knots.data(), ders);
  const double* basis = derivative ? ders + degree + 1 : ders;
  std::fill(out, out + dim, 0.0);
  for (int r = 0; r <= degree; ++r) {
    const double* p = rows + static_cast<size_t>(span - degree + r) * dim;
    for (int c = 0; c < dim; ++c) out[c] += basis[r] * p[c];
  }
}

}  // namespace ZqLoftMath
