// The kernel's span evaluator, through ZqCurve and ZqSurface, against OCCT's direct evaluation on a
// table of curves and surfaces: rational, periodic, high degree (cached and direct), multiple knots,
// with parameters on every knot, at the ends, just beside knots and (periodic) outside the period.
// Every parameter is evaluated twice in a row, so both the cache rebuilt for a point of another span
// and the cache kept for the next point are checked. Agreement is 1e-12 relative to the largest value of
// each derivative order over the parameters.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "kernel/ZqCVCurve.h"
#include "kernel/ZqISurfaces.h"
#include "kernel/ZqOcctBaseline.h"
#include "kernel/ZqSpanEvaluator.h"
#include "kernel/ZqSurface.h"

namespace {

// Used only multiplied by the largest reference norm of the derivative order concerned. A value
// that passes near zero at one parameter is therefore judged by the size of its order as a whole,
// not by its own vanishing size.
constexpr double kRelTol = 1e-12;

// Also applied to the three numbers at an offset inside a flat result array, so the pointer must
// have three readable doubles behind it.
double Norm3(const double* a) { return std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]); }

double Dist3(const double* a, const double* b) {
  const double d[3] = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
  return Norm3(d);
}

// Parameters of one direction: both ends, every distinct knot of the domain and its neighbours 1e-9 of
// the range away (nearer ones OCCT moves onto the knot), the middles of the spans, and seeded interior
// values.
std::vector<double> DirectionParameters(const std::vector<double>& breaks, bool periodic) {
  std::vector<double> t;
  // The breaks must rise and must not be empty: the first and last are taken as the domain's ends,
  // and every offset below is a fraction of their distance.
  const double a = breaks.front(), b = breaks.back();
  for (size_t k = 0; k < breaks.size(); ++k) {
    t.push_back(breaks[k]);
    // At the two ends one neighbour falls outside the domain. An open direction drops it in the
    // filter below; a periodic one keeps it, which tests the wrap just beside the seam.
    t.push_back(breaks[k] - 1e-9 * (b - a));
    t.push_back(breaks[k] + 1e-9 * (b - a));
    if (k + 1 < breaks.size()) t.push_back(0.5 * (breaks[k] + breaks[k + 1]));
  }
  // A fixed seed gives the same parameters on every run, so a failure can be repeated. Unsigned
  // arithmetic wraps by definition, and the remainder divided by 100000 stays below 1, so these
  // values may reach a but not b.
  unsigned seed = 12345;
  for (int i = 0; i < 12; ++i) {
    seed = seed * 1103515245u + 12345u;
    t.push_back(a + (b - a) * ((seed >> 8) % 100000) / 100000.0);
  }
  // For a period from 0 to 7 these are 9.1, -4.2 and 21: one period above an interior point, one
  // below, and a far multiple that lands exactly on the seam.
  if (periodic)
    for (double u : {a + 1.3 * (b - a), a - 0.6 * (b - a), b + 2.0 * (b - a)}) t.push_back(u);
  // An open direction keeps just what lies in [a, b], ends included. With n breaks that leaves 4n
  // + 9 parameters: n knots, 2n - 2 neighbours, n - 1 middles and 12 seeded values, so 17 for a
  // single span.
  t.erase(std::remove_if(t.begin(), t.end(), [&](double u) { return !periodic && (u < a || u > b); }),
          t.end());
  return t;
}

// Gives the distinct knots of the domain in rising order, collapsing a multiple knot to one entry.
// An entry is added only when it exceeds the last one kept, so the input must not decrease.
std::vector<double> Breaks(const std::vector<double>& flatOrPeriod, int degree, bool periodic) {
  std::vector<double> br;
  // A flat vector carries degree extra knots outside the domain at each end, while a period is
  // used whole. For degree 3 and 12 flat knots the loop covers indices 3 to 8. An open vector
  // needs more than 2 * degree knots, or no domain is left.
  const size_t lo = periodic ? 0 : static_cast<size_t>(degree);
  const size_t hi = periodic ? flatOrPeriod.size() : flatOrPeriod.size() - degree;
  for (size_t k = lo; k < hi; ++k)
    if (br.empty() || flatOrPeriod[k] > br.back()) br.push_back(flatOrPeriod[k]);
  return br;
}

// --- curves ---------------------------------------------------------------------------------------------

struct CurveCase {
  // Appears in failure messages and, with other characters turned into underscores, as the test's
  // suffix. Two names must still differ after that replacement, because gtest wants unique names.
  std::string name;
  int degree;
  std::vector<ZqControlVertex> cvs;
  // The form depends on periodic: an open curve lists the flat vector of cvs.size() + degree + 1
  // knots, a periodic one a single period of cvs.size() + 1 knots with the closing knot included.
  // Keep these counts when adding a case.
  std::vector<double> knots;
  bool periodic;
};

// The x step of 1.5 outweighs the sine term, which can change by at most 0.4, so neighbouring
// vertices never coincide. Rational weights cycle through 0.6, 0.85, 1.1, 0.725 and 0.975:
// positive, and uneven enough that the division by the weight matters.
std::vector<ZqControlVertex> Polygon(int n, bool rational) {
  std::vector<ZqControlVertex> cvs;
  for (int i = 0; i < n; ++i)
    cvs.emplace_back(1.5 * i + 0.2 * std::sin(3.0 * i), 2.0 * std::sin(0.9 * i), std::cos(0.7 * i) - 0.5 * i,
                     rational ? 0.6 + 0.5 * ((i * 7) % 5) / 4.0 : 1.0);
  return cvs;
}

// Each end is repeated degree + 1 times, so the curve starts and ends on its first and last
// control vertex. The inner knots go in as given, repeats included, and must already be sorted.
// The polygon needs inner.size() + degree + 1 vertices: four inner knots at degree 3 need 8.
std::vector<double> Clamped(int degree, const std::vector<double>& inner, double a, double b) {
  std::vector<double> k(static_cast<size_t>(degree + 1), a);
  k.insert(k.end(), inner.begin(), inner.end());
  k.insert(k.end(), static_cast<size_t>(degree + 1), b);
  return k;
}

std::vector<CurveCase> CurveCases() {
  // The cosine of 45 degrees, the weight that turns the corner vertex of a quadratic quarter arc
  // into an exact circle.
  const double w = std::sqrt(0.5);
  std::vector<CurveCase> c;
  c.push_back(
      {"cubic non-uniform", 3, Polygon(8, false), Clamped(3, {0.1, 0.35, 0.4, 0.8}, 0.0, 1.0), false});
  c.push_back(
      {"rational cubic", 3, Polygon(9, true), Clamped(3, {-1.0, 0.5, 2.0, 2.25, 3.0}, -2.0, 4.0), false});
  // Four quarter arcs joined at double knots. Corner vertices are given as plain coordinates, not
  // multiplied by w. The second derivative jumps at the joins, so agreement there also needs the
  // evaluator to pick the same side of the knot as OCCT.
  c.push_back({"circle, double knots",
               2,
               {{1, 0, 0, 1},
                {1, 1, 0, w},
                {0, 1, 0, 1},
                {-1, 1, 0, w},
                {-1, 0, 0, 1},
                {-1, -1, 0, w},
                {0, -1, 0, 1},
                {1, -1, 0, w},
                {1, 0, 0, 1}},
               {0, 0, 0, 0.25, 0.25, 0.5, 0.5, 0.75, 0.75, 1, 1, 1},
               false});
  // The triple knot at 0.5 leaves a cubic continuous in position only: the curve passes through a
  // control vertex there and even the first derivative may jump, so the choice of span shows in
  // every derivative.
  c.push_back({"cubic, double and triple knots", 3, Polygon(10, true),
               Clamped(3, {0.2, 0.2, 0.5, 0.5, 0.5, 0.7}, 0.0, 1.0), false});
  // Seven vertices and eight knots make one period. The spans of width 1.5 and 0.5 around the knot
  // 3.5 make the wrapped knots uneven, so an evaluator that assumed equal spacing would not pass.
  c.push_back({"periodic cubic", 3, Polygon(7, false), {0, 1, 2, 3.5, 4, 5, 6, 7}, true});
  c.push_back({"periodic rational quartic", 4, Polygon(8, true), {0, 0.5, 1, 1.5, 2, 2.5, 3, 3.5, 4}, true});
  c.push_back({"degree 7, cached", 7, Polygon(12, true), Clamped(7, {0.2, 0.45, 0.6, 0.9}, 0.0, 1.0), false});
  c.push_back({"degree 11, direct", 11, Polygon(14, true), Clamped(11, {0.3, 0.5}, 0.0, 1.0), false});
  // Without inner knots there is one span, so the parameters differ only in their place inside it
  // and no span change takes place.
  c.push_back({"Bezier degree 9", 9, Polygon(10, false), Clamped(9, {}, 0.0, 2.0), false});
  return c;
}

class ZqSpanEvaluatorCurves : public ::testing::TestWithParam<CurveCase> {};

// Works in two stages: the reference is computed for the whole parameter list first, because the
// tolerance needs the largest norm of each order, and only then are the curve's three evaluation
// calls compared with it.
TEST_P(ZqSpanEvaluatorCurves, AgreeWithOcctOnKnotsEndsAndInside) {
  const CurveCase& cc = GetParam();
  const ZqCVCurve curve(cc.degree, static_cast<int>(cc.cvs.size()), cc.cvs.data(),
                        static_cast<int>(cc.knots.size()), cc.knots.data(), cc.periodic);
  ASSERT_TRUE(curve.IsValid());
  ASSERT_EQ(curve.IsPeriodic(), cc.periodic);
  const ZqOcctBaseline occt(curve);
  ASSERT_TRUE(occt.Valid());

  const std::vector<double> us = DirectionParameters(Breaks(cc.knots, cc.degree, cc.periodic), cc.periodic);
  // Nine doubles per parameter: point, first and second derivative, three each. Order o of
  // parameter k therefore starts at k * 9 + o * 3.
  std::vector<double> ref(us.size() * 9);
  double scale[3] = {0, 0, 0};
  for (size_t k = 0; k < us.size(); ++k) {
    ASSERT_TRUE(occt.CurveD2(us[k], &ref[k * 9]));
    for (int o = 0; o < 3; ++o) scale[o] = std::max(scale[o], Norm3(&ref[k * 9 + o * 3]));
  }
  for (size_t k = 0; k < us.size(); ++k) {
    const double* r = &ref[k * 9];
    for (int pass = 0; pass < 2; ++pass) {
      TqGePoint3d p0, p1, p2;
      TqGeVector3d t1, d1, d2;
      ASSERT_EQ(curve.Evaluate(us[k], p0), ZqI::eOk);
      ASSERT_EQ(curve.EvaluateDerivative(us[k], p1, t1), ZqI::eOk);
      ASSERT_EQ(curve.EvaluateSecondDerivative(us[k], p2, d1, d2), ZqI::eOk);
      // The point comes back from all three calls and the first derivative from two of them, and
      // each copy is checked, so the calls cannot drift apart unnoticed.
      const double got[5][3] = {
          {p0.x, p0.y, p0.z}, {p1.x, p1.y, p1.z}, {t1.x, t1.y, t1.z}, {p2.x, p2.y, p2.z}, {d1.x, d1.y, d1.z}};
      // Maps each row of got to its derivative order, which selects both the reference triple and
      // the scale. Row 2 is t1, order 1, so it is compared with r + 3 under scale[1].
      const int order[5] = {0, 0, 1, 0, 1};
      for (int g = 0; g < 5; ++g)
        EXPECT_LE(Dist3(got[g], r + 3 * order[g]), kRelTol * scale[order[g]])
            << cc.name << " u=" << us[k] << " pass " << pass << " value " << g;
      const double second[3] = {d2.x, d2.y, d2.z};
      EXPECT_LE(Dist3(second, r + 6), kRelTol * scale[2]) << cc.name << " u=" << us[k] << " pass " << pass;
    }
  }
}

// The span found for a parameter does not depend on where the walk came from: forwards span by span,
// backwards, or from the far end of the curve, every value is the same to the last bit.
TEST_P(ZqSpanEvaluatorCurves, ValuesDoNotDependOnTheWayTheWalkCame) {
  const CurveCase& cc = GetParam();
  const ZqCVCurve curve(cc.degree, static_cast<int>(cc.cvs.size()), cc.cvs.data(),
                        static_cast<int>(cc.knots.size()), cc.knots.data(), cc.periodic);
  ASSERT_TRUE(curve.IsValid());
  const std::vector<double> us = DirectionParameters(Breaks(cc.knots, cc.degree, cc.periodic), cc.periodic);
  // Returns nothing because the ASSERT macros need a void function. A failed assertion leaves the
  // lambda alone, not the test around it.
  auto at = [&](double u, double* out) {
    TqGePoint3d p;
    TqGeVector3d d1, d2;
    ASSERT_EQ(curve.EvaluateSecondDerivative(u, p, d1, d2), ZqI::eOk);
    const double v[9] = {p.x, p.y, p.z, d1.x, d1.y, d1.z, d2.x, d2.y, d2.z};
    std::copy(v, v + 9, out);
  };
  std::vector<double> forwards(us.size() * 9);
  for (size_t k = 0; k < us.size(); ++k) at(us[k], &forwards[k * 9]);
  // The test comes before the decrement, so the body sees the last index first and 0 last, without
  // the unsigned index running below zero; an empty list skips the loop.
  for (size_t k = us.size(); k-- > 0;) {
    double backwards[9], afterFar[9], far[9];
    at(us[k], backwards);
    // The mirrored index usually lies in a distant span: with 17 parameters, k = 16 is paired with
    // 0. The result is not compared; the call only moves the walk away before the same parameter
    // is asked again.
    at(us[us.size() - 1 - k], far);
    at(us[k], afterFar);
    for (int c = 0; c < 9; ++c) {
      // Compares with plain ==, without a tolerance, so a NaN on either side fails as well.
      ASSERT_EQ(backwards[c], forwards[k * 9 + c]) << cc.name << " u=" << us[k] << " value " << c;
      ASSERT_EQ(afterFar[c], forwards[k * 9 + c]) << cc.name << " u=" << us[k] << " value " << c;
    }
    at(us[k], backwards);  // leaves the walk at k for the next, smaller parameter
  }
}

INSTANTIATE_TEST_SUITE_P(Table, ZqSpanEvaluatorCurves, ::testing::ValuesIn(CurveCases()),
                         [](const ::testing::TestParamInfo<CurveCase>& info) {
                           // gtest accepts only letters, digits and underscores here: "circle,
                           // double knots" becomes circle__double_knots. The cast to unsigned char
                           // is needed because isalnum is undefined for negative values.
                           std::string n = info.param.name;
                           for (char& ch : n)
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return n;
                         });

// --- surfaces -------------------------------------------------------------------------------------------

struct SurfaceCase {
  std::string name;
  // Degrees and control vertex counts of each direction. They fix the knot counts: nU + degU + 1
  // for an open U, nU + 1 for a periodic one, and likewise in V.
  int degU, degV, nU, nV;
  std::vector<double> knotsU, knotsV;  // flat, or one period
  bool periodicU, periodicV, rational;
};

std::vector<SurfaceCase> SurfaceCases() {
  std::vector<SurfaceCase> c;
  c.push_back({"bicubic", 3, 3, 7, 6, Clamped(3, {0.2, 0.5, 0.6}, 0, 1), Clamped(3, {0.3, 0.7}, 0, 1), false,
               false, false});
  c.push_back({"rational 3x2", 3, 2, 6, 5, Clamped(3, {0.3, 0.55}, 0, 1), Clamped(2, {0.4, 0.7}, -1, 2),
               false, false, true});
  // The triple knot at U = 0.4 lets the surface crease along a whole line, and the double knots in
  // V reduce smoothness across it, so points where both meet test the span choice in both
  // directions at once.
  c.push_back({"multiple knots", 3, 3, 9, 8, Clamped(3, {0.2, 0.4, 0.4, 0.4, 0.8}, 0, 1),
               Clamped(3, {0.5, 0.5, 0.6, 0.6}, 0, 3), false, false, true});
  c.push_back(
      {"periodic U", 3, 3, 7, 5, {0, 1, 2, 3, 4.5, 5, 6, 7}, Clamped(3, {0.5}, 0, 1), true, false, true});
  c.push_back({"periodic both",
               2,
               3,
               6,
               7,
               {0, 1, 2, 3, 4, 5, 6},
               {0, 0.5, 1, 1.5, 2, 2.5, 3, 3.5},
               true,
               true,
               false});
  c.push_back({"degree 6x5, cached", 6, 5, 9, 7, Clamped(6, {0.3, 0.6}, 0, 1), Clamped(5, {0.5}, 0, 1), false,
               false, true});
  c.push_back({"degree 10x3, direct", 10, 3, 12, 5, Clamped(10, {0.5}, 0, 1), Clamped(3, {0.4}, 0, 1), false,
               false, true});
  return c;
}

// Builds a gently waved grid with a twist term in z and, when rational, weights between 0.5 and
// 1.1; vertex (1, 1) gets 0.5 + 0.6 * 1 / 6 = 0.6. The caller owns the result and must test it for
// null.
std::unique_ptr<ZqSurface> MakeSurface(const SurfaceCase& sc) {
  std::vector<std::vector<ZqControlVertex>> rows(static_cast<size_t>(sc.nU));
  std::vector<const ZqControlVertex*> ptrs;
  for (int i = 0; i < sc.nU; ++i) {
    for (int j = 0; j < sc.nV; ++j)
      rows[i].emplace_back(2.0 * i + 0.3 * std::sin(1.7 * j), 1.5 * j + 0.2 * std::cos(1.1 * i),
                           std::sin(0.9 * i) * std::cos(0.8 * j) + 0.1 * i * j,
                           sc.rational ? 0.5 + 0.6 * ((3 * i + 5 * j) % 7) / 6.0 : 1.0);
    // Taken only once the row is full, since a further emplace_back could move its storage. The
    // outer vector has its final size from the start, so the pointers hold until the call below.
    ptrs.push_back(rows[i].data());
  }
  ZqSurface* out = nullptr;
  // Takes orders, hence degree + 1, and one row pointer per U index.
  const ZqI::errCode code = ZqI::CreateSurfaceFromNurbsDataWithOutHiddenCVs(
      sc.nU, sc.nV, ptrs.data(), sc.degU + 1, sc.degV + 1, static_cast<int>(sc.knotsU.size()),
      static_cast<int>(sc.knotsV.size()), sc.knotsU.data(), sc.knotsV.data(), sc.periodicU ? 1 : 0,
      sc.periodicV ? 1 : 0, out);
  // EXPECT rather than ASSERT, because a function that returns a value cannot use the ASSERT
  // macros.
  EXPECT_EQ(code, ZqI::eOk);
  return std::unique_ptr<ZqSurface>(out);
}

class ZqSpanEvaluatorSurfaces : public ::testing::TestWithParam<SurfaceCase> {};

TEST_P(ZqSpanEvaluatorSurfaces, AgreeWithOcctOnKnotsEndsAndInside) {
  const SurfaceCase& sc = GetParam();
  std::unique_ptr<ZqSurface> surface = MakeSurface(sc);
  ASSERT_TRUE(surface && surface->IsValid());
  ASSERT_EQ(surface->IsPeriodicInU(), sc.periodicU);
  ASSERT_EQ(surface->IsPeriodicInV(), sc.periodicV);
  const ZqOcctBaseline occt(*surface);
  ASSERT_TRUE(occt.Valid());

  const std::vector<double> us = DirectionParameters(Breaks(sc.knotsU, sc.degU, sc.periodicU), sc.periodicU);
  const std::vector<double> vs = DirectionParameters(Breaks(sc.knotsV, sc.degV, sc.periodicV), sc.periodicV);
  // Eighteen doubles per pair, with V running fastest: the point, the U partial, the V partial and
  // then three second partials, which this test leaves unread.
  std::vector<double> ref(us.size() * vs.size() * 18);
  double scale[3] = {0, 0, 0};  // point, first partials, second partials
  for (size_t i = 0; i < us.size(); ++i)
    for (size_t j = 0; j < vs.size(); ++j) {
      double* r = &ref[(i * vs.size() + j) * 18];
      ASSERT_TRUE(occt.SurfaceD2(us[i], vs[j], r));
      scale[0] = std::max(scale[0], Norm3(r));
      // Both first partials share one scale, so a direction with small partials is held to the
      // size of the larger one.
      scale[1] = std::max({scale[1], Norm3(r + 3), Norm3(r + 6)});
    }
  for (size_t i = 0; i < us.size(); ++i)
    for (size_t j = 0; j < vs.size(); ++j) {
      const double* r = &ref[(i * vs.size() + j) * 18];
      for (int pass = 0; pass < 2; ++pass) {
        TqGePoint3d p0, p1, p2;
        TqGeVector3d du, dv, n;
        ASSERT_EQ(surface->Evaluate(us[i], vs[j], p0), ZqI::eOk);
        ASSERT_EQ(surface->EvaluatePartials(us[i], vs[j], p1, du, dv), ZqI::eOk);
        const double a[3] = {p0.x, p0.y, p0.z}, b[3] = {p1.x, p1.y, p1.z};
        const double gu[3] = {du.x, du.y, du.z}, gv[3] = {dv.x, dv.y, dv.z};
        const std::string at = sc.name + " u=" + std::to_string(us[i]) + " v=" + std::to_string(vs[j]);
        EXPECT_LE(Dist3(a, r), kRelTol * scale[0]) << at;
        EXPECT_LE(Dist3(b, r), kRelTol * scale[0]) << at;
        EXPECT_LE(Dist3(gu, r + 3), kRelTol * scale[1]) << at;
        EXPECT_LE(Dist3(gv, r + 6), kRelTol * scale[1]) << at;
        // The unit normal where the reference has a well-defined one.
        const double* ru = r + 3;
        const double* rv = r + 6;
        double rn[3] = {ru[1] * rv[2] - ru[2] * rv[1], ru[2] * rv[0] - ru[0] * rv[2],
                        ru[0] * rv[1] - ru[1] * rv[0]};
        const double len = Norm3(rn);
        // len is the product of the two lengths and the sine of their angle, so this demands a
        // sine above 1e-3. A vanishing partial gives 0 > 0 and skips the point, which also keeps
        // the division by len away from zero.
        if (len > 1e-3 * Norm3(ru) * Norm3(rv)) {
          ASSERT_EQ(surface->EvaluateNormal(us[i], vs[j], p2, n), ZqI::eOk);
          for (double& x : rn) x /= len;
          const double gn[3] = {n.x, n.y, n.z};
          // Each partial may be off by kRelTol * scale[1]; in the cross product that grows to
          // about twice this times scale[1], and normalising divides by len. With scale[1] = 10
          // and len = 50 the bound is 4e-12. A reversed normal fails as well.
          EXPECT_LE(Dist3(gn, rn), 2.0 * kRelTol * scale[1] * scale[1] / len) << at;
        }
      }
    }
}

// The numeric core's second partials (ZqSurface exposes first partials only), on the open cases' NURBS
// data, in the same two passes.
class ZqSpanEvaluatorOpenSurfaces : public ::testing::TestWithParam<SurfaceCase> {};

// Calls the evaluator directly on data taken from the surface, filling SurfaceData in the order it
// is used: knots and weighted vertices, then Bind, and only then net and cache.
TEST_P(ZqSpanEvaluatorOpenSurfaces, SecondPartialsOfTheCoreAgreeWithOcct) {
  const SurfaceCase& sc = GetParam();
  std::unique_ptr<ZqSurface> surface = MakeSurface(sc);
  ASSERT_TRUE(surface && surface->IsValid());
  const ZqOcctBaseline occt(*surface);
  ZqNurbsSurfaceData data;
  ASSERT_EQ(surface->NurbsData(data), ZqI::eOk);
  ZqSpanEvaluator::SurfaceData span;
  span.knotsU = data.knotsU;
  span.knotsV = data.knotsV;
  // The vertices go in as homogeneous coordinates: (2, 4, 6) with weight 0.5 becomes (1, 2, 3,
  // 0.5). Passing plain coordinates would change every rational case and leave the others alike.
  for (const ZqControlVertex& cv : data.cvs)
    span.pw.insert(span.pw.end(), {cv.x * cv.w, cv.y * cv.w, cv.z * cv.w, cv.w});
  ASSERT_TRUE(span.Bind(data.orderU - 1, data.orderV - 1, data.nU, data.nV, data.rational));

  const std::vector<double> us = DirectionParameters(Breaks(sc.knotsU, sc.degU, false), false);
  const std::vector<double> vs = DirectionParameters(Breaks(sc.knotsV, sc.degV, false), false);
  std::vector<double> ref(us.size() * vs.size() * 18);
  double scale[3] = {0, 0, 0};
  for (size_t k = 0; k < us.size() * vs.size(); ++k) {
    double* r = &ref[k * 18];
    ASSERT_TRUE(occt.SurfaceD2(us[k / vs.size()], vs[k % vs.size()], r));
    for (int slot = 0; slot < 6; ++slot) {
      // Slot 0 is the point, slots 1 and 2 the first partials, slots 3 to 5 the second ones; each
      // order has a scale of its own.
      const int o = slot == 0 ? 0 : (slot < 3 ? 1 : 2);
      scale[o] = std::max(scale[o], Norm3(r + 3 * slot));
    }
  }
  for (size_t k = 0; k < us.size() * vs.size(); ++k) {
    const double* r = &ref[k * 18];
    for (int pass = 0; pass < 2; ++pass) {
      double got[18];
      // One index covers the grid: the quotient selects U and the remainder V. The argument 2 asks
      // for derivatives up to second order, which fills the 18 doubles of got.
      ZqSpanEvaluator::EvaluateSurface(span.net, span.cache, us[k / vs.size()], vs[k % vs.size()], 2, got);
      for (int slot = 0; slot < 6; ++slot) {
        const int o = slot == 0 ? 0 : (slot < 3 ? 1 : 2);
        EXPECT_LE(Dist3(got + 3 * slot, r + 3 * slot), kRelTol * scale[o])
            << sc.name << " u=" << us[k / vs.size()] << " v=" << vs[k % vs.size()] << " partial " << slot;
      }
    }
  }
}

// A result depends on its parameters alone: the same points asked in order and then shuffled, each
// after a point of another span, give the same bits; and a net bound without its per-span power bases
// (rebuilt at every span change) gives them too.
TEST_P(ZqSpanEvaluatorOpenSurfaces, ResultsDoNotDependOnWhatWasEvaluatedBefore) {
  const SurfaceCase& sc = GetParam();
  std::unique_ptr<ZqSurface> surface = MakeSurface(sc);
  ASSERT_TRUE(surface && surface->IsValid());
  ZqNurbsSurfaceData data;
  ASSERT_EQ(surface->NurbsData(data), ZqI::eOk);
  ZqSpanEvaluator::SurfaceData span;
  span.knotsU = data.knotsU;
  span.knotsV = data.knotsV;
  for (const ZqControlVertex& cv : data.cvs)
    span.pw.insert(span.pw.end(), {cv.x * cv.w, cv.y * cv.w, cv.z * cv.w, cv.w});
  ASSERT_TRUE(span.Bind(data.orderU - 1, data.orderV - 1, data.nU, data.nV, data.rational));
  // A copy, so clearing its power pointers leaves span.net as it was. It gets its own cache, so
  // nothing worked out for the full net can reach it.
  ZqSpanEvaluator::SurfaceNet bare = span.net;
  bare.powerU = bare.powerV = nullptr;
  ZqSpanEvaluator::SurfaceCache bareCache;

  const std::vector<double> us = DirectionParameters(Breaks(sc.knotsU, sc.degU, false), false);
  const std::vector<double> vs = DirectionParameters(Breaks(sc.knotsV, sc.degV, false), false);
  const size_t n = us.size() * vs.size();
  std::vector<double> first(n * 18);
  for (size_t k = 0; k < n; ++k)
    ZqSpanEvaluator::EvaluateSurface(span.net, span.cache, us[k / vs.size()], vs[k % vs.size()], 2,
                                     &first[k * 18]);
  std::vector<size_t> order(n);
  // 7919 is prime, so it shares a factor with n only when n is a multiple of it. The bicubic case
  // has 29 * 25 = 725 points and visits 0, 669, 613 and so on, far apart in the grid.
  for (size_t k = 0; k < n; ++k) order[k] = (k * 7919) % n;  // a permutation when n is not a multiple
  if (n % 7919 == 0) std::reverse(order.begin(), order.end());
  for (size_t k : order) {
    double other[18], again[18], rebuilt[18];
    const size_t far = n - 1 - k;  // mostly another span
    // Only fills the cache with another point; the values in other are not checked.
    ZqSpanEvaluator::EvaluateSurface(span.net, span.cache, us[far / vs.size()], vs[far % vs.size()], 2,
                                     other);
    ZqSpanEvaluator::EvaluateSurface(span.net, span.cache, us[k / vs.size()], vs[k % vs.size()], 2, again);
    ZqSpanEvaluator::EvaluateSurface(bare, bareCache, us[k / vs.size()], vs[k % vs.size()], 2, rebuilt);
    for (int c = 0; c < 18; ++c) {
      ASSERT_EQ(again[c], first[k * 18 + c]) << sc.name << " point " << k << " value " << c;
      ASSERT_EQ(rebuilt[c], first[k * 18 + c]) << sc.name << " point " << k << " value " << c;
    }
  }
}

// Serves both surface suites below; "rational 3x2" becomes rational_3x2.
std::string SurfaceName(const ::testing::TestParamInfo<SurfaceCase>& info) {
  std::string n = info.param.name;
  for (char& ch : n)
    if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
  return n;
}

// Keeps the five cases open in both directions. The tests of the core read the domain from flat
// knot vectors, which a case listing a single period does not have.
std::vector<SurfaceCase> OpenSurfaceCases() {
  std::vector<SurfaceCase> open;
  for (const SurfaceCase& c : SurfaceCases())
    if (!c.periodicU && !c.periodicV) open.push_back(c);
  return open;
}

INSTANTIATE_TEST_SUITE_P(Table, ZqSpanEvaluatorSurfaces, ::testing::ValuesIn(SurfaceCases()), SurfaceName);
INSTANTIATE_TEST_SUITE_P(Table, ZqSpanEvaluatorOpenSurfaces, ::testing::ValuesIn(OpenSurfaceCases()),
                         SurfaceName);

}  // namespace
