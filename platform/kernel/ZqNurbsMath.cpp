// The B-spline numeric core: knot spans, basis functions (The NURBS Book A2.1-A2.3), knot vector
// helpers, homogeneous rational evaluation (A4.1, A4.4 to first order) and the grid evaluator used by the
// tessellator. Work arrays live on the stack (bounded by kMaxDegree) or in the evaluator's buffers.
#include "kernel/ZqNurbsMath.h"

#include <algorithm>
#include <cmath>

namespace ZqNurbsMath {

namespace {

// The work arrays below are sized for kMaxDegree: any other degree gets zeros instead of a stack overrun.
bool DegreeInRange(int degree) { return degree >= 0 && degree <= kMaxDegree; }

}  // namespace

// Both ends of the domain are answered first, so the binary search only sees u strictly inside it.
// Only the span index is limited to the domain, u itself is not changed: a caller that evaluates
// at a u outside gets the polynomial of the end span carried on.
int FindSpan(int degree, const double* knots, int nCtrl, double u) {
  const int n = nCtrl - 1;
  int span;
  if (u >= knots[n + 1]) {
    span = n;
    while (span > degree && knots[span] >= knots[span + 1]) --span;  // skip empty end spans
    return span;
  }
  if (u <= knots[degree]) {
    span = degree;
    while (span < n && knots[span] >= knots[span + 1]) ++span;  // skip empty start spans
    return span;
  }
  // The first knot greater than u ends the span, so at a repeated knot the search passes its last
  // copy and lands on a non-empty span. With degree 2, knots 0 0 0 0.5 1 1 1 and u = 0.5 it finds
  // index 4 and answers span 3. The clamp also keeps a NaN u, for which every comparison is false,
  // on a valid index.
  const double* hit = std::upper_bound(knots + degree, knots + n + 2, u);
  span = static_cast<int>(hit - knots) - 1;
  return std::clamp(span, degree, n);
}

void BasisFunctions(int span, double u, int degree, const double* knots, double* basis) {
  if (!DegreeInRange(degree)) {
    std::fill(basis, basis + std::max(0, degree + 1), 0.0);
    return;
  }
  double left[kMaxDegree + 1];
  double right[kMaxDegree + 1];
  basis[0] = 1.0;
  for (int j = 1; j <= degree; ++j) {
    left[j] = u - knots[span + 1 - j];
    right[j] = knots[span + j] - u;
    // Each old function feeds two new ones. Its right part goes into basis[r] at once, and saved
    // carries its left part to the next r, because basis[r] is overwritten here.
    double saved = 0.0;
    for (int r = 0; r < j; ++r) {
      const double denom = right[r + 1] + left[j - r];
      // Repeated knots can make the difference zero; the term then counts as 0, the usual
      // convention for 0 / 0 in B-splines.
      const double temp = denom != 0.0 ? basis[r] / denom : 0.0;
      basis[r] = saved + right[r + 1] * temp;
      saved = left[j - r] * temp;
    }
    basis[j] = saved;
  }
}

// Works in three steps: a table of all lower degree functions and knot differences, then for each
// function r the coefficients that combine the lower degree functions into its k-th derivative,
// then the common factor of each order. The caller's array must hold (nDers + 1) * (degree + 1)
// values.
void BasisFunctionDerivatives(int span, double u, int degree, int nDers, const double* knots, double* ders) {
  const int p = degree;
  const int width = p + 1;
  // A degree above the limit still gets its full block of zeros, while a negative degree or order
  // leaves ders untouched because the block would have no meaningful size.
  if (!DegreeInRange(degree) || nDers < 0) {
    if (degree >= 0 && nDers >= 0) std::fill(ders, ders + static_cast<size_t>(nDers + 1) * width, 0.0);
    return;
  }
  // Column j of the upper triangle keeps the functions of degree j, so the k-th derivative can
  // take its terms from column p - k, and row j of the lower triangle keeps the differences used
  // to reach degree j.
  double ndu[kMaxDegree + 1][kMaxDegree + 1];
  double a[2][kMaxDegree + 1];
  double left[kMaxDegree + 1];
  double right[kMaxDegree + 1];
  ndu[0][0] = 1.0;
  for (int j = 1; j <= p; ++j) {
    left[j] = u - knots[span + 1 - j];
    right[j] = knots[span + j] - u;
    double saved = 0.0;
    for (int r = 0; r < j; ++r) {
      ndu[j][r] = right[r + 1] + left[j - r];  // lower triangle: knot differences
      const double temp = ndu[j][r] != 0.0 ? ndu[r][j - 1] / ndu[j][r] : 0.0;
      ndu[r][j] = saved + right[r + 1] * temp;  // upper triangle: basis functions
      saved = left[j - r] * temp;
    }
    ndu[j][j] = saved;
  }
  for (int j = 0; j <= p; ++j) ders[j] = ndu[j][p];
  const int top = std::min(nDers, p);
  // The derivative recurrences divide by the knot differences of the lower triangle again and again:
  // take their reciprocals once (0 for an empty span, as the division guards gave).
  double inv[kMaxDegree + 1][kMaxDegree + 1];
  if (top > 0)
    for (int j = 1; j <= p; ++j)
      for (int r = 0; r < j; ++r) inv[j][r] = ndu[j][r] != 0.0 ? 1.0 / ndu[j][r] : 0.0;
  // With top at 0 only values are wanted and inv was never filled, so the whole loop must be
  // skipped.
  for (int r = 0; r <= p && top > 0; ++r) {
    // Order k needs only the coefficients of order k - 1, so two rows of a are enough; s1 is the
    // previous order, s2 the one being built, and they swap after each order.
    int s1 = 0;
    int s2 = 1;
    a[0][0] = 1.0;
    for (int k = 1; k <= top; ++k) {
      double d = 0.0;
      const int rk = r - k;
      const int pk = p - k;
      if (r >= k) {
        a[s2][0] = a[s1][0] * inv[pk + 1][rk];
        d = a[s2][0] * ndu[rk][pk];
      }
      // The limits keep rk + j within 0..pk, the rows that exist in column pk. The first and last
      // coefficients have one neighbour only and are handled outside the loop. For p = 3, k = 2, r
      // = 0, rk is -2 and the range 2..1 is empty, so only the last coefficient counts.
      const int j1 = rk >= -1 ? 1 : -rk;
      const int j2 = (r - 1 <= pk) ? k - 1 : p - r;
      for (int j = j1; j <= j2; ++j) {
        a[s2][j] = (a[s1][j] - a[s1][j - 1]) * inv[pk + 1][rk + j];
        d += a[s2][j] * ndu[rk + j][pk];
      }
      if (r <= pk) {
        a[s2][k] = -a[s1][k - 1] * inv[pk + 1][r];
        d += a[s2][k] * ndu[r][pk];
      }
      ders[k * width + r] = d;
      std::swap(s1, s2);
    }
  }
  // The loop above leaves out the factor p! / (p - k)!, which is applied here row by row: for
  // degree 3 the orders 1, 2 and 3 are multiplied by 3, 6 and 6.
  double factor = p;
  for (int k = 1; k <= top; ++k) {
    for (int j = 0; j <= p; ++j) ders[k * width + j] *= factor;
    factor *= (p - k);
  }
  for (int k = top + 1; k <= nDers; ++k)
    for (int j = 0; j <= p; ++j) ders[k * width + j] = 0.0;
}

bool IsValidKnotVector(int degree, const double* knots, int count, int nCtrl) {
  if (degree < 1 || degree > kMaxDegree || nCtrl <= degree || knots == nullptr) return false;
  // The length is settled before any knot is read, so the loop and the final domain test stay
  // inside the array.
  if (count != nCtrl + degree + 1) return false;
  int run = 1;
  for (int k = 1; k < count; ++k) {
    // This has to come before the order test: a comparison with NaN is false, so a NaN knot would
    // pass as non-decreasing.
    if (!std::isfinite(knots[k]) || !std::isfinite(knots[k - 1])) return false;
    if (knots[k] < knots[k - 1]) return false;
    // Equal means exactly equal here, without a tolerance. For degree 3 a run of four equal knots
    // passes and a fifth fails.
    run = knots[k] == knots[k - 1] ? run + 1 : 1;
    if (run > degree + 1) return false;
  }
  return knots[degree] < knots[nCtrl];
}

// Degree 2 with 4 control points has inner = 2 and gives 0 0 0 0.5 1 1 1: degree + 1 copies at
// each end and one knot between the two spans.
std::vector<double> ClampedUniformKnots(int degree, int nCtrl) {
  std::vector<double> knots(static_cast<size_t>(nCtrl + degree + 1));
  const int inner = nCtrl - degree;  // number of spans
  for (int k = 0; k < static_cast<int>(knots.size()); ++k) {
    if (k <= degree)
      knots[k] = 0.0;
    else if (k >= nCtrl)
      knots[k] = 1.0;
    else
      knots[k] = static_cast<double>(k - degree) / inner;
  }
  return knots;
}

void FlatToUnique(const double* knots, int count, double tol, std::vector<double>& values,
                  std::vector<int>& mults) {
  values.clear();
  mults.clear();
  values.reserve(static_cast<size_t>(std::max(count, 0)));
  mults.reserve(static_cast<size_t>(std::max(count, 0)));
  for (int k = 0; k < count; ++k) {
    // The comparison is with the first knot of the group, not with the previous knot, so a chain
    // of close knots cannot drift into one value. With tol 0.1 the knots 0, 0.06, 0.12 give 0
    // twice and 0.12 once.
    if (!values.empty() && std::fabs(knots[k] - values.back()) <= tol) {
      ++mults.back();
    } else {
      values.push_back(knots[k]);
      mults.push_back(1);
    }
  }
}

// Reads pairs up to the shorter list, and a multiplicity of zero or less adds nothing. Values 0,
// 0.5, 1 with multiplicities 3, 1, 3 give seven knots. After FlatToUnique with a tolerance, merged
// knots come back as the value of their group.
std::vector<double> UniqueToFlat(const std::vector<double>& values, const std::vector<int>& mults) {
  std::vector<double> flat;
  size_t total = 0;
  for (size_t k = 0; k < values.size() && k < mults.size(); ++k)
    total += static_cast<size_t>(std::max(mults[k], 0));
  flat.reserve(total);
  for (size_t k = 0; k < values.size() && k < mults.size(); ++k)
    for (int m = 0; m < mults[k]; ++m) flat.push_back(values[k]);
  return flat;
}

std::vector<double> DomainBreaks(int degree, const double* knots, int nCtrl) {
  std::vector<double> breaks;
  // Starting at degree and ending at nCtrl leaves out knots outside the domain: for an unclamped 0
  // 1 2 3 4 5 with degree 2 and 3 control points the breaks are 2 and 3.
  for (int k = degree; k <= nCtrl; ++k)
    if (breaks.empty() || knots[k] > breaks.back()) breaks.push_back(knots[k]);
  return breaks;
}

// Breaks 0, 1, 3 with counts 2, 1 give 0, 0.5, 1, 3. A missing count or one below 1 is taken as
// one interval, and fewer than two breaks give an empty list.
std::vector<double> SpanSamples(const std::vector<double>& breaks, const std::vector<int>& perSpan) {
  std::vector<double> samples;
  if (breaks.size() < 2) return samples;
  size_t total = 1;
  for (size_t k = 0; k + 1 < breaks.size(); ++k)
    total += static_cast<size_t>(k < perSpan.size() ? std::max(1, perSpan[k]) : 1);
  samples.reserve(total);
  for (size_t k = 0; k + 1 < breaks.size(); ++k) {
    const int steps = k < perSpan.size() ? std::max(1, perSpan[k]) : 1;
    const double a = breaks[k];
    const double h = breaks[k + 1] - a;
    // The end of the span is left to the next span, which avoids doubled breaks. Each sample is
    // computed from the span start, so rounding does not add up along the span.
    for (int t = 0; t < steps; ++t) samples.push_back(a + h * t / steps);
  }
  samples.push_back(breaks.back());
  return samples;
}

void CurvePoint(int degree, const double* knots, int nCtrl, const double* pw, double u, double* out) {
  if (!DegreeInRange(degree)) {
    std::fill(out, out + 3, 0.0);
    return;
  }
  double basis[kMaxDegree + 1];
  const int span = FindSpan(degree, knots, nCtrl, u);
  BasisFunctions(span, u, degree, knots, basis);
  double c[4] = {0, 0, 0, 0};
  // Only the control points span - degree to span act at u; for span 3 and degree 2 these are
  // points 1, 2 and 3.
  const double* row = pw + static_cast<size_t>(span - degree) * 4;
  for (int j = 0; j <= degree; ++j)
    for (int l = 0; l < 4; ++l) c[l] += basis[j] * row[j * 4 + l];
  // A zero weight sum has no finite point, so the result is the origin instead of a division by
  // zero.
  const double inv = c[3] != 0.0 ? 1.0 / c[3] : 0.0;
  for (int l = 0; l < 3; ++l) out[l] = c[l] * inv;
}

void SurfacePointAndPartials(int degU, const double* knotsU, int nU, int degV, const double* knotsV, int nV,
                             const double* pw, double u, double v, double* point, double* du, double* dv) {
  if (!DegreeInRange(degU) || !DegreeInRange(degV)) {
    for (double* out : {point, du, dv})
      if (out) std::fill(out, out + 3, 0.0);
    return;
  }
  // Room for two rows per direction: the values first, then the first derivatives directly behind
  // them, as BasisFunctionDerivatives lays them out.
  double bu[2 * (kMaxDegree + 1)];
  double bv[2 * (kMaxDegree + 1)];
  const bool partials = du != nullptr || dv != nullptr;
  const int su = FindSpan(degU, knotsU, nU, u);
  const int sv = FindSpan(degV, knotsV, nV, v);
  if (partials) {
    BasisFunctionDerivatives(su, u, degU, 1, knotsU, bu);
    BasisFunctionDerivatives(sv, v, degV, 1, knotsV, bv);
  } else {
    BasisFunctions(su, u, degU, knotsU, bu);
    BasisFunctions(sv, v, degV, knotsV, bv);
  }
  // These point at the second row, which is filled only when partials is true, so every read
  // through them must stay behind that test.
  const double* dbu = bu + degU + 1;
  const double* dbv = bv + degV + 1;
  double s[4] = {0, 0, 0, 0};
  double sU[4] = {0, 0, 0, 0};
  double sV[4] = {0, 0, 0, 0};
  for (int k = 0; k <= degU; ++k) {
    // The net is U-major, so a step in k jumps nV control points. Each such row is first summed
    // over V into t and tV, and these are then blended over U.
    const double* row = pw + (static_cast<size_t>(su - degU + k) * nV + (sv - degV)) * 4;
    double t[4] = {0, 0, 0, 0};
    double tV[4] = {0, 0, 0, 0};
    for (int l = 0; l <= degV; ++l) {
      const double* q = row + l * 4;
      for (int c = 0; c < 4; ++c) t[c] += bv[l] * q[c];
      if (partials)
        for (int c = 0; c < 4; ++c) tV[c] += dbv[l] * q[c];
    }
    for (int c = 0; c < 4; ++c) s[c] += bu[k] * t[c];
    if (partials) {
      for (int c = 0; c < 4; ++c) sU[c] += dbu[k] * t[c];
      for (int c = 0; c < 4; ++c) sV[c] += bu[k] * tV[c];
    }
  }
  const double inv = s[3] != 0.0 ? 1.0 / s[3] : 0.0;
  for (int c = 0; c < 3; ++c) point[c] = s[c] * inv;
  // Quotient rule on the homogeneous sums: with a sum of 4, a weight of 2, and derivatives 6 and
  // 1, the point is 2 and the partial is (6 - 1 * 2) / 2 = 2. The point must therefore be computed
  // first.
  if (du)
    for (int c = 0; c < 3; ++c) du[c] = (sU[c] - sU[3] * point[c]) * inv;
  if (dv)
    for (int c = 0; c < 3; ++c) dv[c] = (sV[c] - sV[3] * point[c]) * inv;
}

// Must run once per net, as a second pass would multiply by the weight again. The point (2, 0, 0)
// with weight 0.5 becomes (1, 0, 0, 0.5).
void ToHomogeneous(double* cv, int count) {
  for (int k = 0; k < count; ++k) {
    double* q = cv + static_cast<size_t>(k) * 4;
    q[0] *= q[3];
    q[1] *= q[3];
    q[2] *= q[3];
  }
}

bool GridBasis::Build(int degree, const double* knots, int nKnots, int nCtrl, const double* samples,
                      int count) {
  // Refuses before any member changes, so a failed Build leaves the earlier tables usable.
  if (!IsValidKnotVector(degree, knots, nKnots, nCtrl) || count < 0) return false;
  m_degree = degree;
  const int width = degree + 1;
  m_span.resize(static_cast<size_t>(count));
  m_basis.resize(static_cast<size_t>(count) * width);
  m_deriv.resize(static_cast<size_t>(count) * width);
  double ders[2 * (kMaxDegree + 1)];
  for (int s = 0; s < count; ++s) {
    const int span = FindSpan(degree, knots, nCtrl, samples[s]);
    BasisFunctionDerivatives(span, samples[s], degree, 1, knots, ders);
    m_span[s] = span;
    std::copy(ders, ders + width, &m_basis[static_cast<size_t>(s) * width]);
    std::copy(ders + width, ders + 2 * width, &m_deriv[static_cast<size_t>(s) * width]);
  }
  return true;
}

// The sizes must match those the two bases were built with; nothing here checks them. The row
// buffers belong to the evaluator and are overwritten for every U sample, so one evaluator cannot
// serve two calls at the same time.
void GridEvaluator::Evaluate(const GridBasis& bu, const GridBasis& bv, const double* pw, int nU, int nV,
                             double* points, double* du, double* dv) {
  (void)nU;
  const int pU = bu.Degree();
  const int pV = bv.Degree();
  const int countU = bu.Count();
  const int countV = bv.Count();
  m_row.resize(static_cast<size_t>(nV) * 4);
  m_rowU.resize(static_cast<size_t>(nV) * 4);
  double* row = m_row.data();
  double* rowU = m_rowU.data();
  for (int i = 0; i < countU; ++i) {
    const int fu = bu.First(i);
    const double* nu = bu.Basis(i);
    const double* dnu = bu.Derivative(i);
    // The rows are sums, so what the previous U sample left must be cleared first.
    std::fill(row, row + static_cast<size_t>(nV) * 4, 0.0);
    std::fill(rowU, rowU + static_cast<size_t>(nV) * 4, 0.0);
    for (int k = 0; k <= pU; ++k) {
      const double* src = pw + static_cast<size_t>(fu + k) * nV * 4;
      const double a = nu[k];
      const double b = dnu[k];
      for (int q = 0; q < nV * 4; ++q) {
        row[q] += a * src[q];
        rowU[q] += b * src[q];
      }
    }
    for (int j = 0; j < countV; ++j) {
      const int fv = bv.First(j);
      const double* nv = bv.Basis(j);
      const double* dnv = bv.Derivative(j);
      double s[4] = {0, 0, 0, 0};
      double sU[4] = {0, 0, 0, 0};
      double sV[4] = {0, 0, 0, 0};
      // One pass gives three sums: the V values on row give the point, the V derivatives on row
      // the V partial, and the V values on rowU the U partial.
      for (int l = 0; l <= pV; ++l) {
        const double* r = row + static_cast<size_t>(fv + l) * 4;
        const double* ru = rowU + static_cast<size_t>(fv + l) * 4;
        for (int c = 0; c < 4; ++c) {
          s[c] += nv[l] * r[c];
          sV[c] += dnv[l] * r[c];
          sU[c] += nv[l] * ru[c];
        }
      }
      const size_t at = (static_cast<size_t>(i) * countV + j) * 3;
      const double inv = s[3] != 0.0 ? 1.0 / s[3] : 0.0;
      double* p = points + at;
      for (int c = 0; c < 3; ++c) p[c] = s[c] * inv;
      if (du)
        for (int c = 0; c < 3; ++c) du[at + c] = (sU[c] - sU[3] * p[c]) * inv;
      if (dv)
        for (int c = 0; c < 3; ++c) dv[at + c] = (sV[c] - sV[3] * p[c]) * inv;
    }
  }
}

// Does the same sums as Evaluate without derivatives, so a caller can take the grid one row at a
// time. Output starts at points[0] whatever i is, and i must be below bu.Count().
void GridEvaluator::EvaluateRow(const GridBasis& bu, const GridBasis& bv, const double* pw, int nV, int i,
                                double* points) {
  const int pU = bu.Degree();
  const int pV = bv.Degree();
  m_row.resize(static_cast<size_t>(nV) * 4);
  double* row = m_row.data();
  const int fu = bu.First(i);
  const double* nu = bu.Basis(i);
  std::fill(row, row + static_cast<size_t>(nV) * 4, 0.0);
  for (int k = 0; k <= pU; ++k) {
    const double* src = pw + static_cast<size_t>(fu + k) * nV * 4;
    const double a = nu[k];
    for (int q = 0; q < nV * 4; ++q) row[q] += a * src[q];
  }
  for (int j = 0; j < bv.Count(); ++j) {
    const int fv = bv.First(j);
    const double* nv = bv.Basis(j);
    double s[4] = {0, 0, 0, 0};
    for (int l = 0; l <= pV; ++l) {
      const double* r = row + static_cast<size_t>(fv + l) * 4;
      for (int c = 0; c < 4; ++c) s[c] += nv[l] * r[c];
    }
    const double inv = s[3] != 0.0 ? 1.0 / s[3] : 0.0;
    for (int c = 0; c < 3; ++c) points[static_cast<size_t>(j) * 3 + c] = s[c] * inv;
  }
}

}  // namespace ZqNurbsMath
