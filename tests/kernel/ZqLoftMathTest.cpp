// The lofts' numeric core against exact answers: spline slopes that reproduce the polynomials their end
// conditions promise, Hermite rows and simple-knot spline rows that carry the values and slopes and give
// a C2 curve from spline slopes (periodic Hermite ones across the seam), every column of a wide spline
// its own, averaged chord parameters, and the solvers against known solutions.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "kernel/ZqLoftMath.h"

namespace {

// Value and derivative of the curve of Hermite rows (one component) at u, through EvaluateRows on an
// open curve; a periodic one is evaluated on its unwrapped rows.
struct Curve1d {
  int degree = 3;
  std::vector<double> knots, rows;
  int n = 0;
  double At(double u, bool derivative = false) const {
    double out = 0.0;
    ZqLoftMath::EvaluateRows(degree, knots, rows.data(), n, 1, u, derivative, &out);
    return out;
  }
};

// The open curve of the spline through f at params, as Hermite rows (double knots) or, simpleKnots, as
// the B-spline of SplineRows.
template <class F>
Curve1d OpenSpline(const std::vector<double>& params, F f, bool simpleKnots = false) {
  const int n = static_cast<int>(params.size());
  std::vector<double> values, slopes(static_cast<size_t>(n));
  for (double p : params) values.push_back(f(p));
  EXPECT_TRUE(ZqLoftMath::SplineSlopes(values.data(), n, 1, params.data(), false, slopes.data()));
  Curve1d c;
  if (simpleKnots) {
    ZqLoftMath::SplineRows(values.data(), slopes.data(), n, 1, params.data(), c.rows, c.knots);
    EXPECT_EQ(c.rows.size(), static_cast<size_t>(n + 2));
  } else {
    ZqLoftMath::HermiteRows(values.data(), slopes.data(), n, 1, params.data(), false, c.rows, c.knots);
  }
  c.n = static_cast<int>(c.rows.size());
  EXPECT_EQ(c.knots.size(), static_cast<size_t>(c.n + 4));
  return c;
}

TEST(ZqLoftMathTest, OpenSlopesReproduceThePolynomialsOfTheirEndConditions) {
  struct Case {
    std::vector<double> params;
    int degree;  // highest degree reproduced exactly
  };
  const Case cases[] = {{{0.0, 0.7}, 1},
                        {{0.0, 0.2, 1.0}, 2},
                        {{0.0, 0.1, 0.45, 1.0}, 3},
                        {{-1.0, 0.3, 0.5, 2.0, 2.2}, 3},
                        {{0.0, 0.05, 0.3, 0.31, 0.7, 0.9, 1.4}, 3}};
  for (const Case& c : cases) {
    auto f = [&](double x) {
      double y = 0.0, xp = 1.0;
      for (int d = 0; d <= c.degree; ++d, xp *= x) y += (1.0 + 0.5 * d) * xp * (d % 2 ? -1.0 : 1.0);
      return y;
    };
    auto df = [&](double x) {
      double y = 0.0, xp = 1.0;
      for (int d = 1; d <= c.degree; ++d, xp *= x) y += d * (1.0 + 0.5 * d) * xp * (d % 2 ? -1.0 : 1.0);
      return y;
    };
    for (bool simpleKnots : {false, true}) {
      const Curve1d curve = OpenSpline(c.params, f, simpleKnots);
      for (int i = 0; i <= 40; ++i) {
        const double x = c.params.front() + (c.params.back() - c.params.front()) * i / 40.0;
        EXPECT_NEAR(curve.At(x), f(x), 1e-12) << c.params.size() << " points at " << x << " " << simpleKnots;
        EXPECT_NEAR(curve.At(x, true), df(x), 1e-10)
            << c.params.size() << " points at " << x << " " << simpleKnots;
      }
    }
  }
}

// Many columns at once, as a sweep's pole rows are interpolated: each column a cubic of its own over
// many uneven parameters, its slopes and its simple-knot rows reproduce that cubic exactly.
TEST(ZqLoftMathTest, EveryColumnOfAWideSplineReproducesItsOwnCubic) {
  const int n = 400, dim = 7;
  std::vector<double> params;
  for (int k = 0; k < n; ++k) params.push_back(k + 0.3 * std::sin(1.7 * k));
  auto f = [](int c, double x) {
    return (c - 3.0) + (0.5 * c - 1.0) * x + 0.01 * c * x * x - 1e-5 * (c % 3) * x * x * x;
  };
  auto df = [](int c, double x) { return (0.5 * c - 1.0) + 0.02 * c * x - 3e-5 * (c % 3) * x * x; };
  std::vector<double> values, slopes(static_cast<size_t>(n) * dim, 0.0), rows, knots;
  for (double x : params)
    for (int c = 0; c < dim; ++c) values.push_back(f(c, x));
  ASSERT_TRUE(ZqLoftMath::SplineSlopes(values.data(), n, dim, params.data(), false, slopes.data()));
  for (int k = 0; k < n; ++k)
    for (int c = 0; c < dim; ++c)
      ASSERT_NEAR(slopes[static_cast<size_t>(k) * dim + c], df(c, params[k]), 1e-9)
          << "column " << c << " at " << k;
  ZqLoftMath::SplineRows(values.data(), slopes.data(), n, dim, params.data(), rows, knots);
  ASSERT_EQ(rows.size(), static_cast<size_t>(n + 2) * dim);
  std::vector<double> out(static_cast<size_t>(dim));
  for (int i = 0; i <= 997; ++i) {
    const double x = params.front() + (params.back() - params.front()) * i / 997.0;
    ZqLoftMath::EvaluateRows(3, knots, rows.data(), n + 2, dim, x, false, out.data());
    for (int c = 0; c < dim; ++c) ASSERT_NEAR(out[c], f(c, x), 1e-8) << "column " << c << " at " << x;
  }
}

// Both forms: every value met, C2 at every inner parameter, and the same curve (the spline is unique).
TEST(ZqLoftMathTest, RowsOfSplineSlopesAreC2AndMeetEveryValue) {
  const std::vector<double> params = {0.0, 0.15, 0.4, 0.45, 0.8, 0.800001, 1.0};
  auto f = [](double x) { return std::sin(5.0 * x) + x * x; };
  const Curve1d hermite = OpenSpline(params, f), simple = OpenSpline(params, f, true);
  for (const Curve1d* c : {&hermite, &simple}) {
    for (size_t k = 0; k < params.size(); ++k) EXPECT_NEAR(c->At(params[k]), f(params[k]), 1e-13);
    // Second derivative from both sides of every inner parameter, by differences of the first.
    const double h = 1e-8;
    for (size_t k = 1; k + 1 < params.size(); ++k) {
      const double u = params[k];
      const double left = (c->At(u - h, true) - c->At(u - 2 * h, true)) / h;
      const double right = (c->At(u + 2 * h, true) - c->At(u + h, true)) / h;
      EXPECT_NEAR(left, right, 1e-3 * (1.0 + std::fabs(left))) << u;
    }
  }
  for (int i = 0; i <= 200; ++i) {
    const double x = i / 200.0;
    EXPECT_NEAR(simple.At(x), hermite.At(x), 1e-12) << x;
    EXPECT_NEAR(simple.At(x, true), hermite.At(x, true), 1e-9) << x;
  }
}

TEST(ZqLoftMathTest, PeriodicSplineIsSmoothAcrossEverySectionAndTheSeam) {
  for (int n : {2, 3, 6}) {
    std::vector<double> params(static_cast<size_t>(n) + 1), values;
    for (int k = 0; k <= n; ++k) params[static_cast<size_t>(k)] = (k + 0.3 * std::sin(2.0 * k)) / n;
    params.front() = 0.0;
    params.back() = 1.0;
    for (int k = 0; k < n; ++k)
      values.push_back(std::cos(2.0 * M_PI * params[static_cast<size_t>(k)]) + 0.2 * k);
    std::vector<double> slopes(static_cast<size_t>(n)), rows, knots;
    ASSERT_TRUE(ZqLoftMath::SplineSlopes(values.data(), n, 1, params.data(), true, slopes.data())) << n;
    ZqLoftMath::HermiteRows(values.data(), slopes.data(), n, 1, params.data(), true, rows, knots);
    ASSERT_EQ(rows.size(), static_cast<size_t>(2 * n));
    ASSERT_EQ(knots.size(), static_cast<size_t>(2 * n + 2));
    // One period unwrapped: the poles repeat, the knots continue by the period.
    Curve1d c;
    c.rows = rows;
    c.rows.insert(c.rows.end(), rows.begin(), rows.begin() + 3);
    c.n = static_cast<int>(c.rows.size());
    c.knots = {knots[knots.size() - 4] - 1.0, knots[knots.size() - 3] - 1.0};
    c.knots.insert(c.knots.end(), knots.begin(), knots.end());
    c.knots.insert(c.knots.end(), {knots[2] + 1.0, knots[3] + 1.0, knots[4] + 1.0});
    c.knots.resize(static_cast<size_t>(c.n) + 4);
    for (int k = 0; k < n; ++k)
      EXPECT_NEAR(c.At(params[static_cast<size_t>(k)]), values[static_cast<size_t>(k)], 1e-13);
    const double h = 1e-5;
    for (int k = 0; k <= n; ++k) {
      const double u = params[static_cast<size_t>(k)];
      const double lo = u == 0.0 ? 1.0 : u;  // the seam from the end of the period
      const double hi = u == 1.0 ? 0.0 : u;
      EXPECT_NEAR(c.At(lo), c.At(hi), 1e-12) << n << " at " << u;
      EXPECT_NEAR(c.At(lo - h, true), c.At(hi + h, true), 1e-3 * (1 + std::fabs(c.At(u, true)))) << n;
      const double d2l = (c.At(lo - h, true) - c.At(lo - 2 * h, true)) / h;
      const double d2r = (c.At(hi + 2 * h, true) - c.At(hi + h, true)) / h;
      EXPECT_NEAR(d2l, d2r, 1e-2 * (1.0 + std::fabs(d2l))) << n << " at " << u;
    }
  }
}

TEST(ZqLoftMathTest, AveragedChordParametersFollowTheColumns) {
  // Two columns of homogeneous points (the second with weight 2) along x: steps 1, 3 in both.
  const double rows[] = {0, 0, 0, 1, 0, 2, 0, 2, 1, 0, 0, 1, 2, 2, 0, 2, 4, 0, 0, 1, 8, 2, 0, 2};
  std::vector<double> p;
  ASSERT_TRUE(ZqLoftMath::AveragedChordParameters(rows, 3, 2, false, p));
  ASSERT_EQ(p.size(), 3u);
  EXPECT_DOUBLE_EQ(p[1], 0.25);
  EXPECT_DOUBLE_EQ(p[2], 1.0);
  ASSERT_TRUE(ZqLoftMath::AveragedChordParameters(rows, 3, 2, true, p));
  ASSERT_EQ(p.size(), 4u);
  EXPECT_DOUBLE_EQ(p[1], 1.0 / 8.0);
  EXPECT_DOUBLE_EQ(p[2], 0.5);
  const double same[] = {1, 1, 1, 1, 1, 1, 1, 1};
  EXPECT_FALSE(ZqLoftMath::AveragedChordParameters(same, 2, 1, false, p));
}

TEST(ZqLoftMathTest, SolversAnswerKnownSolutions) {
  // A tridiagonal system that needs row swaps (zero leading pivot), two right-hand sides.
  const int n = 5;
  std::vector<double> sub = {0, 3, 1, 2, 1}, diag = {0, 1, 4, 0.5, 2}, sup = {2, 1, 3, 1, 0};
  const double x[n][2] = {{1, -1}, {2, 0.5}, {-3, 2}, {0.25, 1}, {4, -2}};
  std::vector<double> rhs(n * 2), dense(n * n, 0.0);
  for (int i = 0; i < n; ++i) {
    for (int c = 0; c < 2; ++c)
      rhs[i * 2 + c] =
          diag[i] * x[i][c] + (i > 0 ? sub[i] * x[i - 1][c] : 0) + (i + 1 < n ? sup[i] * x[i + 1][c] : 0);
    dense[i * n + i] = diag[i];
    if (i > 0) dense[i * n + i - 1] = sub[i];
    if (i + 1 < n) dense[i * n + i + 1] = sup[i];
  }
  std::vector<double> rhs2 = rhs;
  ASSERT_TRUE(ZqLoftMath::SolveTridiagonal(sub, diag, sup, rhs.data(), n, 2));
  ASSERT_TRUE(ZqLoftMath::SolveDense(dense, rhs2.data(), n, 2));
  for (int i = 0; i < n; ++i)
    for (int c = 0; c < 2; ++c) {
      EXPECT_NEAR(rhs[i * 2 + c], x[i][c], 1e-13);
      EXPECT_NEAR(rhs2[i * 2 + c], x[i][c], 1e-13);
    }
  // Collocation at the Greville abscissae gives back the control values of a curve sampled there,
  // also for many control points (banded, linear work).
  for (int nCtrl : {4, 9, 3000}) {
    const int p = 3;
    std::vector<double> knots(4, 0.0);
    for (int i = 1; i < nCtrl - p; ++i) knots.push_back((i + 0.4 * std::sin(i)) / (nCtrl - p));
    knots.insert(knots.end(), 4, 1.0);
    std::vector<double> coeff, rows, g = ZqLoftMath::Greville(p, knots, nCtrl);
    for (int i = 0; i < nCtrl; ++i) coeff.push_back(std::cos(0.37 * i) + i % 3);
    for (double t : g) {
      double y = 0.0;
      ZqLoftMath::EvaluateRows(p, knots, coeff.data(), nCtrl, 1, t, false, &y);
      rows.push_back(y);
    }
    ASSERT_TRUE(ZqLoftMath::SolveCollocation(p, knots, nCtrl, g, rows.data(), 1)) << nCtrl;
    for (int i = 0; i < nCtrl; ++i) EXPECT_NEAR(rows[i], coeff[i], 1e-10) << nCtrl << " at " << i;
  }
  // Shortest and long systems with row swaps (a zero leading pivot, a small one every seventh row),
  // several right-hand sides each.
  for (int len : {2, 3, 700}) {
    const int dim = 3;
    std::vector<double> lo(len), mid(len), hi(len), sol, b(static_cast<size_t>(len) * dim, 0.0);
    for (int i = 0; i < len; ++i) {
      lo[i] = i > 0 ? 1.0 + 0.5 * std::cos(i) : 0.0;
      mid[i] = i == 0 ? 0.0 : (i % 7 == 3 ? 0.05 : 4.0 + std::sin(3.0 * i));
      hi[i] = i + 1 < len ? 0.7 + 0.2 * std::sin(i) : 0.0;
      for (int c = 0; c < dim; ++c) sol.push_back(std::cos(0.1 * i + c) * (c + 1));
    }
    for (int i = 0; i < len; ++i)
      for (int c = 0; c < dim; ++c) {
        double v = mid[i] * sol[static_cast<size_t>(i) * dim + c];
        if (i > 0) v += lo[i] * sol[static_cast<size_t>(i - 1) * dim + c];
        if (i + 1 < len) v += hi[i] * sol[static_cast<size_t>(i + 1) * dim + c];
        b[static_cast<size_t>(i) * dim + c] = v;
      }
    ASSERT_TRUE(ZqLoftMath::SolveTridiagonal(lo, mid, hi, b.data(), len, dim)) << len;
    for (size_t k = 0; k < b.size(); ++k) EXPECT_NEAR(b[k], sol[k], 1e-9) << len << " at " << k;
  }
  std::vector<double> singular = {1, 2, 2, 4}, b = {1, 2};
  EXPECT_FALSE(ZqLoftMath::SolveDense(singular, b.data(), 2, 1));
}

}  // namespace
