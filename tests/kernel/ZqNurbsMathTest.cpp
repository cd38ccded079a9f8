// The numeric core against known values: the textbook basis example, exact rational conics, finite
// differences and the grid evaluator against point-wise evaluation.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "kernel/ZqNurbsMath.h"

namespace {

using namespace ZqNurbsMath;

// Knot vector {0,0,0,1,2,3,4,4,5,5,5}, degree 2, at u = 5/2 (the standard worked example).
const std::vector<double> kExampleKnots = {0, 0, 0, 1, 2, 3, 4, 4, 5, 5, 5};

TEST(ZqNurbsMath, FindSpanAndBasisMatchTheWorkedExample) {
  // The knot count is nCtrl + degree + 1, so 11 knots of degree 2 leave 8 control points.
  const int nCtrl = static_cast<int>(kExampleKnots.size()) - 3;
  const int span = FindSpan(2, kExampleKnots.data(), nCtrl, 2.5);
  // knots[4] = 2 and knots[5] = 3 enclose 2.5, so the span is the index of the knot at its left
  // end.
  EXPECT_EQ(span, 4);
  double basis[3];
  BasisFunctions(span, 2.5, 2, kExampleKnots.data(), basis);
  EXPECT_DOUBLE_EQ(basis[0], 1.0 / 8.0);
  EXPECT_DOUBLE_EQ(basis[1], 6.0 / 8.0);
  EXPECT_DOUBLE_EQ(basis[2], 1.0 / 8.0);

  // Row k holds the k-th derivative, column j the j-th function that is nonzero on the span. Row 0
  // sums to 1, the other rows to 0.
  double ders[3 * 3];
  BasisFunctionDerivatives(span, 2.5, 2, 2, kExampleKnots.data(), ders);
  const double expected[3][3] = {{0.125, 0.75, 0.125}, {-0.5, 0.0, 0.5}, {1.0, -2.0, 1.0}};
  for (int k = 0; k < 3; ++k)
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(ders[k * 3 + j], expected[k][j], 1e-14) << k << "," << j;
}

// A parameter outside the domain takes the nearest nonempty span, and one on a repeated knot the
// span after its last copy: 4.0 sits at indices 6 and 7 and gives 7. The end 5.0 starts no span of
// its own, so it belongs to span 7, [4, 5], as 9.0 does.
TEST(ZqNurbsMath, FindSpanHandlesDomainEndsAndRepeatedKnots) {
  const int nCtrl = 8;
  const double* k = kExampleKnots.data();
  struct Case {
    double u;
    int span;
  };
  const Case cases[] = {{-1.0, 2}, {0.0, 2}, {0.999, 2}, {1.0, 3}, {3.9, 5}, {4.0, 7}, {5.0, 7}, {9.0, 7}};
  for (const Case& c : cases) EXPECT_EQ(FindSpan(2, k, nCtrl, c.u), c.span) << c.u;
}

TEST(ZqNurbsMath, BasisIsAPartitionOfUnityAndDerivativesMatchDifferences) {
  const std::vector<double> knots = {0, 0, 0, 0, 0.3, 0.35, 0.8, 1, 1, 1, 1};
  const int p = 3;
  const int nCtrl = 7;
  for (double u = 0.0; u <= 1.0; u += 0.0173) {
    const int span = FindSpan(p, knots.data(), nCtrl, u);
    // Values fill the first p + 1 = 4 entries and first derivatives the next 4, hence the offset
    // of 4 below.
    double ders[4 * 2];
    BasisFunctionDerivatives(span, u, p, 1, knots.data(), ders);
    double sum = 0.0;
    double dsum = 0.0;
    for (int j = 0; j <= p; ++j) {
      sum += ders[j];
      dsum += ders[4 + j];
    }
    EXPECT_NEAR(sum, 1.0, 1e-13);
    EXPECT_NEAR(dsum, 0.0, 1e-10);
    const double h = 1e-6;
    // BasisFunctions is given the span found for u, so both shifted parameters must belong to it.
    // At u = 0 the lower one falls before the domain, and that sample gets the two sum checks
    // alone.
    if (u - h < knots[span] || u + h > knots[span + 1]) continue;  // stay inside the span
    double a[4], b[4];
    BasisFunctions(span, u + h, p, knots.data(), a);
    BasisFunctions(span, u - h, p, knots.data(), b);
    for (int j = 0; j <= p; ++j) EXPECT_NEAR(ders[4 + j], (a[j] - b[j]) / (2 * h), 1e-5);
  }
}

TEST(ZqNurbsMath, KnotVectorValidityTable) {
  struct Case {
    std::vector<double> knots;
    int degree;
    int nCtrl;
    bool valid;
  };
  // Apart from the count mismatch, the refused rows have nCtrl + degree + 1 knots, so the count
  // cannot be what refuses them. NaN compares false with everything, so a test for decreasing
  // knots alone need not catch it.
  const Case cases[] = {
      {{0, 0, 0, 1, 1, 1}, 2, 3, true},
      {{0, 0, 0, 1, 1}, 2, 3, false},          // count mismatch
      {{0, 0, 1, 0.5, 1, 1}, 2, 3, false},     // decreasing
      {{0, 0, 0, 0, 1, 1, 1}, 2, 4, false},    // multiplicity above degree + 1
      {{0, 0, 0, 0, 0, 0}, 2, 3, false},       // empty domain
      {{0, 1}, 0, 1, false},                   // degree 0 refused
      {{0, 0, 0.5, 0.5, 1, 1}, 1, 4, true},    // interior multiplicity = degree
      {{0, 0, 0, NAN, 1, 1, 1}, 2, 4, false},  // not finite
  };
  for (const Case& c : cases)
    EXPECT_EQ(IsValidKnotVector(c.degree, c.knots.data(), static_cast<int>(c.knots.size()), c.nCtrl),
              c.valid);
}

TEST(ZqNurbsMath, DegreesAboveTheLimitGiveZerosInsteadOfOverrunningTheWorkArrays) {
  // With p + 1 control points there are no interior knots, which makes p the one nonempty span.
  const int p = kMaxDegree + 5;
  const std::vector<double> knots = ClampedUniformKnots(p, p + 1);
  // The fill of -1 shows that the zeros were written by the calls and not left over.
  std::vector<double> basis(p + 1, -1.0), ders(2 * (p + 1), -1.0);
  BasisFunctions(p, 0.5, p, knots.data(), basis.data());
  BasisFunctionDerivatives(p, 0.5, p, 1, knots.data(), ders.data());
  for (double b : basis) EXPECT_EQ(b, 0.0);
  for (double d : ders) EXPECT_EQ(d, 0.0);
  // All poles are (1, 1, 1) with weight 1, so a real evaluation would give 1 and a 0 can come only
  // from the refusal. The net is (p + 1) x 2 for the surface call; the curve call reads its first
  // p + 1 poles.
  std::vector<double> pw(static_cast<size_t>(p + 1) * 4 * 2, 1.0);
  double point[3] = {-1, -1, -1};
  CurvePoint(p, knots.data(), p + 1, pw.data(), 0.5, point);
  EXPECT_EQ(point[0], 0.0);
  const double kv[] = {0, 0, 1, 1};
  SurfacePointAndPartials(p, knots.data(), p + 1, 1, kv, 2, pw.data(), 0.5, 0.5, point, nullptr, nullptr);
  EXPECT_EQ(point[2], 0.0);
}

TEST(ZqNurbsMath, KnotHelpersRoundTrip) {
  std::vector<double> values;
  std::vector<int> mults;
  FlatToUnique(kExampleKnots.data(), static_cast<int>(kExampleKnots.size()), 0.0, values, mults);
  EXPECT_EQ(values, (std::vector<double>{0, 1, 2, 3, 4, 5}));
  EXPECT_EQ(mults, (std::vector<int>{3, 1, 1, 1, 2, 3}));
  EXPECT_EQ(UniqueToFlat(values, mults), kExampleKnots);
  // The domain of 8 control points runs from knots[2] = 0 to knots[8] = 5, so its breaks are all
  // the distinct knots.
  EXPECT_EQ(DomainBreaks(2, kExampleKnots.data(), 8), values);
  EXPECT_EQ(ClampedUniformKnots(2, 4), (std::vector<double>{0, 0, 0, 0.5, 1, 1, 1}));
  // Two steps over [0, 1] and four over [1, 3] are both 0.5 wide; the shared break 1 appears once,
  // giving 2 + 4 + 1 = 7 samples.
  const std::vector<double> samples = SpanSamples({0, 1, 3}, {2, 4});
  EXPECT_EQ(samples, (std::vector<double>{0, 0.5, 1, 1.5, 2, 2.5, 3}));
}

TEST(ZqNurbsMath, RationalQuarterCircleIsExact) {
  const double w = std::sqrt(0.5);
  std::vector<double> pw = {1, 0, 0, 1, 1, 1, 0, w, 0, 1, 0, 1};
  // The coordinates must be multiplied by their weights before evaluation: the middle pole (1, 1)
  // becomes (w, w). At u = 0.5, x is then (0.25 + 0.5w) / (0.5 + 0.5w) = 0.7071, on the circle;
  // with the pole left as it was, x would be 0.8787.
  ToHomogeneous(pw.data(), 3);
  const double knots[] = {0, 0, 0, 1, 1, 1};
  for (double u = 0.0; u <= 1.0; u += 0.05) {
    double p[3];
    CurvePoint(2, knots, 3, pw.data(), u, p);
    EXPECT_NEAR(std::hypot(p[0], p[1]), 1.0, 1e-14);
    EXPECT_EQ(p[2], 0.0);
  }
}

// A quarter cylinder of radius 1 and height 2: quadratic rational in U, linear in V.
std::vector<double> CylinderNet() {
  const double w = std::sqrt(0.5);
  const double ring[3][4] = {{1, 0, 0, 1}, {1, 1, 0, w}, {0, 1, 0, 1}};
  std::vector<double> pw;
  // U is the outer loop and V the inner one, so pole (i, j) is at i * 2 + j, the order the surface
  // evaluators read.
  for (const auto& q : ring)
    for (double z : {0.0, 2.0}) {
      pw.insert(pw.end(), {q[0], q[1], z, q[3]});
    }
  ToHomogeneous(pw.data(), 6);
  return pw;
}

TEST(ZqNurbsMath, RationalSurfacePartialsMatchDifferences) {
  const std::vector<double> pw = CylinderNet();
  const double ku[] = {0, 0, 0, 1, 1, 1};
  const double kv[] = {0, 0, 1, 1};
  for (double u : {0.1, 0.5, 0.77}) {
    for (double v : {0.0, 0.4, 1.0}) {
      double p[3], du[3], dv[3];
      SurfacePointAndPartials(2, ku, 3, 1, kv, 2, pw.data(), u, v, p, du, dv);
      EXPECT_NEAR(std::hypot(p[0], p[1]), 1.0, 1e-14);
      // Both poles of a V pair have the same weight, so the weights cancel along V: z is exactly
      // linear and its V derivative is a constant 2.
      EXPECT_NEAR(p[2], 2.0 * v, 1e-14);
      EXPECT_NEAR(dv[0], 0.0, 1e-14);
      EXPECT_NEAR(dv[2], 2.0, 1e-14);
      // Differences are taken in U alone, where the samples stay clear of the ends; v = 0 and v =
      // 1 lie on the domain's edge, and dv is known exactly anyway.
      const double h = 1e-6;
      double a[3], b[3];
      SurfacePointAndPartials(2, ku, 3, 1, kv, 2, pw.data(), u + h, v, a, nullptr, nullptr);
      SurfacePointAndPartials(2, ku, 3, 1, kv, 2, pw.data(), u - h, v, b, nullptr, nullptr);
      for (int c = 0; c < 3; ++c) EXPECT_NEAR(du[c], (a[c] - b[c]) / (2 * h), 1e-6);
    }
  }
}

TEST(ZqNurbsMath, GridEvaluatorMatchesPointwiseEvaluation) {
  const int nU = 6, nV = 5, pU = 3, pV = 2;
  const std::vector<double> ku = {0, 0, 0, 0, 0.2, 0.7, 1, 1, 1, 1};
  const std::vector<double> kv = {0, 0, 0, 0.5, 0.6, 1, 1, 1};
  std::vector<double> pw;
  for (int i = 0; i < nU; ++i)
    for (int j = 0; j < nV; ++j)
      pw.insert(pw.end(), {double(i), double(j), std::sin(i * 1.3 + j * 0.7), 1.0 + 0.1 * ((i + j) % 3)});
  ToHomogeneous(pw.data(), nU * nV);
  // The step counts belong to the spans in order: 3 + 4 + 2 + 1 = 10 samples in U and 2 + 1 + 5 +
  // 1 = 9 in V. Unequal sizes let a mix-up of the two directions show.
  const std::vector<double> su = SpanSamples(DomainBreaks(pU, ku.data(), nU), {3, 4, 2});
  const std::vector<double> sv = SpanSamples(DomainBreaks(pV, kv.data(), nV), {2, 1, 5});
  GridBasis bu, bv;
  ASSERT_TRUE(bu.Build(pU, ku.data(), 10, nU, su.data(), static_cast<int>(su.size())));
  ASSERT_TRUE(bv.Build(pV, kv.data(), 8, nV, sv.data(), static_cast<int>(sv.size())));
  const size_t n = su.size() * sv.size() * 3;
  std::vector<double> pts(n), dus(n), dvs(n);
  GridEvaluator eval;
  eval.Evaluate(bu, bv, pw.data(), nU, nV, pts.data(), dus.data(), dvs.data());
  for (size_t i = 0; i < su.size(); ++i)
    for (size_t j = 0; j < sv.size(); ++j) {
      double p[3], du[3], dv[3];
      SurfacePointAndPartials(pU, ku.data(), nU, pV, kv.data(), nV, pw.data(), su[i], sv[j], p, du, dv);
      // V runs fastest in the grid output, three doubles a point: i = 2, j = 3 starts at (2 * 9 +
      // 3) * 3 = 63.
      const size_t at = (i * sv.size() + j) * 3;
      for (int c = 0; c < 3; ++c) {
        EXPECT_NEAR(pts[at + c], p[c], 1e-12);
        EXPECT_NEAR(dus[at + c], du[c], 1e-10);
        EXPECT_NEAR(dvs[at + c], dv[c], 1e-10);
      }
    }
  // Six control points of degree 3 need 10 knots. The call reuses bu, so it has to stay after the
  // evaluation that reads it.
  EXPECT_FALSE(bu.Build(pU, ku.data(), 9, nU, su.data(), 1));  // bad knot count
}

}  // namespace
