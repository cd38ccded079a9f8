// CV-curve edits against geometric truths, over a table of open, rational, periodic and periodic
// rational curves: knot insertion keeps every point, the count contracts (InsertCV +1 at its index,
// RemoveControlPoint -1, ChangeDegree keeps the count), closing then opening gives the vertices and the
// curve back, position-and-tangent edits hit both, extensions reach the point and keep the old part, refits
// have exactly the count asked for within a stated distance; and every refusal changes nothing.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ZqCurveTestUtil.h"
#include "kernel/ZqCVCurve.h"
#include "kernel/ZqNurbsMath.h"

namespace {

using zqtest::ExpectNear;
using zqtest::ExpectSameCurve;
using zqtest::Samples;

// A periodic cubic on eight vertices with uniform knots on [0, 2].
ZqCVCurve PeriodicCubic() {
  // The y scale and z both grow with i, so no two vertices coincide and a vertex list shifted by
  // one position cannot pass for the right one.
  std::vector<ZqControlVertex> cvs;
  for (int i = 0; i < 8; ++i) {
    const double a = 2.0 * M_PI * i / 8;
    cvs.emplace_back(2.0 * std::cos(a), std::sin(a) * (1.0 + 0.3 * i), 0.2 * i, 1.0);
  }
  std::vector<double> knots;
  // Nine knots bound eight spans, one per vertex. The last knot is the first one a period later.
  for (int i = 0; i <= 8; ++i) knots.push_back(2.0 * i / 8);
  return ZqCVCurve(3, 8, cvs.data(), static_cast<int>(knots.size()), knots.data(), true);
}

// The unit circle as a periodic rational quadratic: eight vertices, every knot double (so the period
// starts with a multiple knot).
ZqCVCurve PeriodicCircle() {
  // The cosine of 45 degrees is the weight that makes a quadratic with a right-angled corner
  // vertex an exact quarter circle.
  const double w = std::sqrt(2.0) / 2.0;
  const ZqControlVertex cvs[8] = {{1, 0, 0, 1},  {1, 1, 0, w},   {0, 1, 0, 1},  {-1, 1, 0, w},
                                  {-1, 0, 0, 1}, {-1, -1, 0, w}, {0, -1, 0, 1}, {1, -1, 0, w}};
  // One period holds eight knots, as many as there are vertices; the double knot at 1 repeats the
  // one at 0 and brings the list to ten.
  const double knots[10] = {0, 0, 0.25, 0.25, 0.5, 0.5, 0.75, 0.75, 1, 1};
  return ZqCVCurve(2, 8, cvs, 10, knots, true);
}

// A rational open quartic with uneven knots and weights.
ZqCVCurve RationalQuartic() {
  const ZqControlVertex cvs[7] = {{0, 0, 0, 1},   {1, 1, 0, 2},   {2, -1, 1, 0.5}, {3, 0, 2, 1.5},
                                  {4, 2, 1, 0.8}, {5, 1, 0, 1.2}, {6, 0, 0, 1}};
  // Twelve knots are seven vertices plus the degree plus one. The fivefold end knots clamp the
  // curve to its first and last vertices, and the spans have lengths 1, 0.5 and 1.5.
  const double knots[12] = {-1, -1, -1, -1, -1, 0, 0.5, 2, 2, 2, 2, 2};
  return ZqCVCurve(4, 7, cvs, 12, knots, false);
}

// A polyline (degree 1) of five vertices.
ZqCVCurve Polyline() {
  const ZqControlVertex cvs[5] = {{0, 0, 0, 1}, {1, 0, 0, 1}, {1, 1, 0, 1}, {2, 1, 1, 1}, {3, 0, 1, 1}};
  // With simple inner knots at whole numbers, the polyline meets vertex i at parameter i.
  const double knots[7] = {0, 0, 1, 2, 3, 4, 4};
  return ZqCVCurve(1, 5, cvs, 7, knots, false);
}

// An open cubic on unclamped uniform knots: its domain [3, 6] ends inside the knot vector.
ZqCVCurve UnclampedCubic() {
  const ZqControlVertex cvs[6] = {{0, 0, 0, 1}, {1, 2, 0, 1},  {3, 2, 1, 1},
                                  {4, 0, 2, 1}, {6, -1, 2, 1}, {7, 1, 0, 1}};
  // With ten knots and degree 3, the domain runs from knots[3] to knots[6]. The end knots are not
  // repeated, so the curve does not start or end on its end vertices.
  const double knots[10] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
  return ZqCVCurve(3, 6, cvs, 10, knots, false);
}

// An open cubic on clamped uniform knots (closing and opening it gives it back).
ZqCVCurve UniformCubic(bool closedEnds = false) {
  std::vector<ZqControlVertex> cvs = {{0, 0, 0, 1},  {2, 1, 0, 1},  {3, 3, 1, 1},  {1, 4, 1, 1},
                                      {-1, 3, 0, 1}, {-2, 1, 0, 2}, {-1, -1, 0, 1}};
  // The last vertex takes the position and the weight of the first, which makes the ends coincide.
  if (closedEnds) cvs.back() = cvs.front();
  const int n = static_cast<int>(cvs.size());
  const std::vector<double> knots = ZqNurbsMath::ClampedUniformKnots(3, n);
  return ZqCVCurve(3, n, cvs.data(), static_cast<int>(knots.size()), knots.data(), false);
}

// The name becomes part of the test name, so it must be unique in the table and use only letters,
// digits and underscores. A maker function gives every test its own fresh curve.
struct NamedCurve {
  std::string name;
  std::function<ZqCVCurve()> make;
};

const std::vector<NamedCurve>& Curves() {
  // A static local is built on the first call and lives on, so the returned reference stays valid.
  static const std::vector<NamedCurve> curves = {
      {"OpenCubic", zqtest::OpenCubic},     {"RationalCircle", zqtest::UnitCircle},
      {"RationalQuartic", RationalQuartic}, {"Polyline", Polyline},
      {"UnclampedCubic", UnclampedCubic},   {"PeriodicCubic", PeriodicCubic},
      {"PeriodicCircle", PeriodicCircle},
  };
  return curves;
}

// Copies the vertices in index order, so they can still be compared after the curve itself has
// been edited.
std::vector<ZqControlVertex> Vertices(const ZqCVCurve& c) {
  std::vector<ZqControlVertex> v;
  for (int i = 0; i < c.NumberOfCV(); ++i) v.push_back(c.ControlVertex(i));
  return v;
}

// The curve's whole NURBS form, for "nothing changed" checks.
struct Form {
  explicit Form(const ZqCVCurve& c) {
    TqArray<ZqControlVertex> cv;
    TqArray<double> kn;
    c.NurbsCurveData(order, rational, n, cv, nk, kn);
    periodic = c.IsPeriodic();
    // Vertices are flattened to four numbers each, weight included, so that plain vector
    // comparison covers them.
    for (int i = 0; i < cv.length(); ++i) cvs.insert(cvs.end(), {cv[i].x, cv[i].y, cv[i].z, cv[i].w});
    for (int i = 0; i < kn.length(); ++i) knots.push_back(kn[i]);
  }
  // The comparison is exact, with no tolerance, so a refused edit that recomputed a value and
  // rounded it differently would be caught. Fit data is not part of the form.
  bool operator==(const Form& o) const {
    return order == o.order && rational == o.rational && n == o.n && nk == o.nk && periodic == o.periodic &&
           cvs == o.cvs && knots == o.knots;
  }
  int order = 0, rational = 0, n = 0, nk = 0;
  bool periodic = false;
  std::vector<double> cvs, knots;
};

// Stores the range ends in a and b and returns the length, which lets tests place parameters as
// fractions of any curve's range.
double Range(const ZqCurve& c, double& a, double& b) {
  c.ParameterRange(a, b);
  return b - a;
}

// Largest distance from points of a to the curve b (to a fine poly-line of b).
double DistanceFrom(const ZqCurve& a, const ZqCurve& b) {
  double a0, a1, b0, b1;
  Range(a, a0, a1);
  Range(b, b0, b1);
  std::vector<TqGePoint3d> line;
  // The 4001 samples make a poly-line of 4000 legs. Its deviation from the true curve b is part of
  // the distance returned.
  for (double u : Samples(b0, b1, 4001)) {
    TqGePoint3d p;
    b.Evaluate(u, p);
    line.push_back(p);
  }
  double worst = 0.0;
  // Only points of a are measured, so parts of b that a never comes near go unnoticed. A caller
  // that needs both directions has to call this twice with the curves swapped.
  for (double u : Samples(a0, a1, 301)) {
    TqGePoint3d p;
    a.Evaluate(u, p);
    double best = 1e300;
    for (size_t i = 1; i < line.size(); ++i) {
      const TqGeVector3d d = line[i] - line[i - 1];
      const double len2 = d.dotProduct(d);
      // s is the foot of the perpendicular from p as a fraction of the leg, then clamped to the
      // leg's ends. For a leg from (0,0,0) to (2,0,0) and p = (3,1,0), s is 6/4 = 1.5, clamped to
      // 1, so the distance is taken to the leg's end. A leg of zero length counts as its start
      // point.
      double s = len2 > 0 ? (p - line[i - 1]).dotProduct(d) / len2 : 0.0;
      s = std::min(1.0, std::max(0.0, s));
      best = std::min(best, p.distanceTo(line[i - 1] + d * s));
    }
    worst = std::max(worst, best);
  }
  return worst;
}

// The fixture holds no state. The parameter makes the curve, and the tests edit copies so that the
// original stays at hand for comparison.
class ZqCVCurveEdit : public ::testing::TestWithParam<NamedCurve> {};

TEST_P(ZqCVCurveEdit, AddKnotKeepsEveryPoint) {
  const ZqCVCurve original = GetParam().make();
  ASSERT_TRUE(original.IsValid());
  double a, b;
  const double len = Range(original, a, b);
  // Inside spans, on an existing knot, in the first and last spans (the seam of periodic curves).
  std::vector<double> at = {a + 0.37 * len, a + 0.01 * len, b - 0.01 * len,
                            original.Knot(original.Degree() + 1)};
  // The range start is the seam of a periodic curve and may take a knot there; an open curve
  // refuses its own ends.
  if (original.IsPeriodic()) at.push_back(a);
  for (double u : at) {
    ZqCVCurve c = original;
    const ZqI::errCode code = c.AddKnot(u);
    if (code == ZqI::eNotSupported) continue;  // a knot already of full multiplicity
    ASSERT_EQ(code, ZqI::eOk) << u;
    EXPECT_EQ(c.NumberOfCV(), original.NumberOfCV() + 1) << u;
    EXPECT_EQ(c.IsPeriodic(), original.IsPeriodic());
    double c0, c1;
    Range(c, c0, c1);
    // A knot insertion may not move the range, otherwise comparing both curves at the same
    // parameter would mean nothing.
    EXPECT_DOUBLE_EQ(c0, a);
    EXPECT_DOUBLE_EQ(c1, b);
    for (double s : Samples(a, b, 1000)) {
      TqGePoint3d p, q;
      ASSERT_EQ(original.Evaluate(s, p), ZqI::eOk);
      ASSERT_EQ(c.Evaluate(s, q), ZqI::eOk);
      ExpectNear(p, q, 1e-12);
    }
  }
}

TEST_P(ZqCVCurveEdit, InsertCVAddsOneVertexOnThePolygonAndKeepsTheOthers) {
  const ZqCVCurve original = GetParam().make();
  double a, b;
  const double len = Range(original, a, b);
  // The old vertices are looked up cyclically from the new index k. With n = 6 and k = 2, new
  // vertex 3 must be old 2, and new vertex 0, reached at j = 5, must be old 0.
  const std::vector<ZqControlVertex> old = Vertices(original);
  const int n = static_cast<int>(old.size());
  // One parameter lies near the middle and one close to each end, where the affected vertices are
  // the first or last, or wrap round the seam.
  for (double f : {0.45, 0.02, 0.97}) {
    ZqCVCurve c = original;
    // An index that was never set would stay at -1 and fail the range check below.
    int k = -1;
    ASSERT_EQ(c.InsertCV(a + f * len, k), ZqI::eOk) << f;
    ASSERT_EQ(c.NumberOfCV(), n + 1);
    ASSERT_GE(k, 0);
    ASSERT_LE(k, n);
    // The others in their old order around the new one (cyclically for periodic curves).
    for (int j = 1; j <= n; ++j) EXPECT_EQ(c.ControlVertex((k + j) % (n + 1)), old[(k + j - 1) % n]) << j;
    // The new vertex lies on the polygon leg it was cut from.
    const TqGePoint3d p0 = old[(k + n - 1) % n].Point(), p1 = old[k % n].Point();
    const TqGePoint3d q = c.ControlVertex(k).Point();
    // The two partial distances add up to the whole only if q lies on the segment from p0 to p1.
    // The neighbour before k is taken as k + n - 1 modulo n, so k = 0 wraps to the last vertex.
    EXPECT_NEAR(p0.distanceTo(q) + q.distanceTo(p1), p0.distanceTo(p1), 1e-9) << f;
    double c0, c1;
    Range(c, c0, c1);
    EXPECT_DOUBLE_EQ(c0, a);
    EXPECT_DOUBLE_EQ(c1, b);
  }
}

TEST_P(ZqCVCurveEdit, RemoveControlPointRemovesExactlyOne) {
  const ZqCVCurve original = GetParam().make();
  const std::vector<ZqControlVertex> old = Vertices(original);
  const int n = static_cast<int>(old.size());
  for (int i : {0, n / 2, n - 1}) {
    ZqCVCurve c = original;
    ASSERT_EQ(c.RemoveControlPoint(i), ZqI::eOk) << i;
    ASSERT_EQ(c.NumberOfCV(), n - 1);
    EXPECT_EQ(c.Degree(), original.Degree());
    EXPECT_EQ(c.IsPeriodic(), original.IsPeriodic());
    // Vertices before i keep their index and later ones move down by one: after removing vertex 3,
    // new vertex 2 is old 2 and new vertex 3 is old 4.
    for (int j = 0; j < n - 1; ++j) EXPECT_EQ(c.ControlVertex(j), old[j < i ? j : j + 1]) << i << " " << j;
  }
  // Down to the order, then refused.
  ZqCVCurve c = original;
  while (c.NumberOfCV() > c.Order()) ASSERT_EQ(c.RemoveControlPoint(1), ZqI::eOk);
  const Form before(c);
  EXPECT_EQ(c.RemoveControlPoint(0), ZqI::eNotSupported);
  EXPECT_TRUE(Form(c) == before);
}

// Changing the degree keeps the vertices and rebuilds the curve on them, so its shape may change;
// the test therefore compares vertices and range, not points. The curve itself reports the highest
// degree it can take.
TEST_P(ZqCVCurveEdit, ChangeDegreeKeepsTheVerticesAndTheRange) {
  const ZqCVCurve original = GetParam().make();
  int maxDegree = 0;
  ASSERT_EQ(original.SafeToIncreaseDegree(maxDegree), ZqI::eOk);
  double a, b;
  Range(original, a, b);
  for (int d = 1; d <= maxDegree; ++d) {
    ZqCVCurve c = original;
    ASSERT_EQ(c.ChangeDegree(d), ZqI::eOk) << d;
    EXPECT_EQ(c.Degree(), d);
    EXPECT_EQ(Vertices(c), Vertices(original)) << d;
    EXPECT_EQ(c.IsPeriodic(), original.IsPeriodic());
    double c0, c1;
    Range(c, c0, c1);
    EXPECT_DOUBLE_EQ(c0, a);
    EXPECT_DOUBLE_EQ(c1, b);
    // Back to the old degree keeps the count too.
    ASSERT_EQ(c.ChangeDegree(original.Degree()), ZqI::eOk);
    EXPECT_EQ(c.NumberOfCV(), original.NumberOfCV());
  }
  // These are one below the lowest degree, one above the highest the curve reports, and a degree
  // that no curve of the table may reach.
  for (int d : {0, maxDegree + 1, 26}) {
    ZqCVCurve c = original;
    EXPECT_EQ(c.ChangeDegree(d), ZqI::eOutOfRange) << d;
    EXPECT_TRUE(Form(c) == Form(original));
  }
}

TEST_P(ZqCVCurveEdit, PositionAndTangentEditPassesThroughBoth) {
  const ZqCVCurve original = GetParam().make();
  double a, b;
  const double len = Range(original, a, b);
  // The fractions include both ends of the range, where fewer vertices of a clamped curve can move
  // the point.
  for (double f : {0.0, 0.3, 0.61, 1.0}) {
    const double u = a + f * len;
    TqGePoint3d p;
    TqGeVector3d t;
    ASSERT_EQ(original.EvaluateDerivative(u, p, t), ZqI::eOk);
    const TqGePoint3d target = p + TqGeVector3d(0.3, -0.2, 0.5);
    // The old tangent is turned a quarter in the xy plane, made longer and tilted in z, so
    // direction and length both change. The added z component also keeps the target nonzero where
    // the old tangent is zero.
    const TqGeVector3d tangent = TqGeVector3d(-t.y, t.x, t.z) * 1.5 + TqGeVector3d(0, 0, 1);
    ZqCVCurve c = original;
    ASSERT_EQ(c.EditCurveByPositionAndTangent(u, target, tangent), ZqI::eOk) << f;
    TqGePoint3d q;
    TqGeVector3d d;
    ASSERT_EQ(c.EvaluateDerivative(u, q, d), ZqI::eOk);
    ExpectNear(q, target, 1e-9);
    // The whole derivative vector must match, length included. The tolerance scales with the
    // tangent because its size depends on the curve's parameter range.
    EXPECT_NEAR((d - tangent).length(), 0.0, 1e-8 * tangent.length()) << f;
    EXPECT_EQ(c.NumberOfCV(), original.NumberOfCV());
  }
}

TEST_P(ZqCVCurveEdit, RedistributeGivesExactlyTheCountNearTheCurve) {
  const ZqCVCurve original = GetParam().make();
  // An int argument asks for a vertex count, while a double asks for a distance, so the type of
  // the loop variable decides which refit runs.
  for (int count : {12, 40}) {
    ZqCVCurve c = original;
    ASSERT_EQ(c.RedistributeControlPoints(count), ZqI::eOk) << count;
    EXPECT_EQ(c.NumberOfCV(), count);
    EXPECT_EQ(c.Degree(), original.Degree());
    EXPECT_EQ(c.IsPeriodic(), original.IsPeriodic());
    // Stated distances: 12 vertices within 5 % of the curve's size, 40 within 1 %; a polyline's corners
    // cannot be fitted closer than that by the same degree.
    const double bound = count == 12 ? 0.05 * 4.0 : 0.01 * 4.0;
    EXPECT_LT(DistanceFrom(c, original), bound) << count;
    // The second direction catches a refit that lies on the original but covers only part of it.
    EXPECT_LT(DistanceFrom(original, c), bound) << count;
  }
  ZqCVCurve c = original;
  // A curve needs at least as many vertices as its order, so one fewer is refused; so is a count
  // above the upper limit.
  EXPECT_EQ(c.RedistributeControlPoints(original.Order() - 1), ZqI::eOutOfRange);
  EXPECT_EQ(c.RedistributeControlPoints(100001), ZqI::eOutOfRange);
  EXPECT_TRUE(Form(c) == Form(original));
}

TEST_P(ZqCVCurveEdit, RedistributeToDistanceStaysWithinIt) {
  const ZqCVCurve original = GetParam().make();
  for (double d : {1e-2, 1e-3}) {
    ZqCVCurve c = original;
    ASSERT_EQ(c.RedistributeControlPoints(d), ZqI::eOk) << d;
    // The factor leaves room for error between the refit's own measure and this sampled one: for d
    // = 1e-3 the test accepts up to 1.5e-3.
    EXPECT_LT(DistanceFrom(original, c), 1.5 * d) << d;
    EXPECT_GE(c.NumberOfCV(), c.Order());
  }
  ZqCVCurve coarse = original, fine = original;
  ASSERT_EQ(coarse.RedistributeControlPoints(1e-2), ZqI::eOk);
  ASSERT_EQ(fine.RedistributeControlPoints(1e-3), ZqI::eOk);
  // A tighter distance may need more vertices but never fewer.
  EXPECT_LE(coarse.NumberOfCV(), fine.NumberOfCV());
  ZqCVCurve c = original;
  // NAN and INFINITY are float macros. The casts give the list a single type and keep the calls on
  // the distance form.
  for (double d : {0.0, -1.0, double(NAN), double(INFINITY)})
    EXPECT_EQ(c.RedistributeControlPoints(d), ZqI::eBadInput);
  EXPECT_TRUE(Form(c) == Form(original));
}

TEST_P(ZqCVCurveEdit, RefusedEditsChangeNothing) {
  ZqCVCurve c = GetParam().make();
  const Form before(c);
  double a, b;
  const double len = Range(c, a, b);
  // A recognisable value shows below that a refused insertion leaves its index output untouched.
  int k = 42;
  const int n = c.NumberOfCV();
  EXPECT_EQ(c.RemoveControlPoint(-1), ZqI::eOutOfRange);
  EXPECT_EQ(c.RemoveControlPoint(n), ZqI::eOutOfRange);
  EXPECT_EQ(c.InsertCV(NAN, k), ZqI::eBadInput);
  EXPECT_EQ(k, 42);
  EXPECT_EQ(c.AddKnot(INFINITY), ZqI::eBadInput);
  // A zero tangent gives no direction to aim for, so it is refused as bad input even though the
  // parameter is valid.
  EXPECT_EQ(c.EditCurveByPositionAndTangent(a + 0.5 * len, TqGePoint3d(0, 0, 0), TqGeVector3d(0, 0, 0)),
            ZqI::eBadInput);
  EXPECT_EQ(c.EditCurveByPositionAndTangent(a + 0.5 * len, TqGePoint3d(NAN, 0, 0), TqGeVector3d(1, 0, 0)),
            ZqI::eBadInput);
  EXPECT_EQ(c.Extend(NAN, TqGePoint3d(9, 9, 9)), ZqI::eBadInput);
  if (!c.IsPeriodic()) {
    // Ends and beyond of an open curve.
    for (double u : {a, b, a - len, b + 0.5 * len}) {
      // The ends themselves are refused too, not just parameters beyond them. On a range [0, 1]
      // the four values are 0, 1, -1 and 1.5.
      EXPECT_EQ(c.InsertCV(u, k), ZqI::eOutOfRange) << u;
      EXPECT_EQ(c.AddKnot(u), ZqI::eOutOfRange) << u;
    }
    EXPECT_EQ(c.EditCurveByPositionAndTangent(b + len, TqGePoint3d(0, 0, 0), TqGeVector3d(1, 0, 0)),
              ZqI::eOutOfRange);
    EXPECT_EQ(c.Extend(b + len, TqGePoint3d(9, 9, 9)), ZqI::eOutOfRange);
    // Extending to the end point itself is degenerate.
    TqGePoint3d end;
    c.Evaluate(b, end);
    EXPECT_EQ(c.Extend(b, end), ZqI::eBadInput);
  } else {
    // A periodic curve has no end to extend from.
    EXPECT_EQ(c.Extend(a + 0.9 * len, TqGePoint3d(9, 9, 9)), ZqI::eNotSupported);
  }
  // A knot already of full multiplicity cannot take another.
  ZqCVCurve full = c;
  // This fraction must not fall on an existing knot of any curve in the table. The vertex count
  // checked after the loop assumes that u starts with no knot.
  const double u = a + 0.41 * len;
  // Each success raises the multiplicity of u by one and adds one vertex, and the first refusal
  // ends the loop.
  while (full.AddKnot(u) == ZqI::eOk) {
  }
  const Form fullBefore(full);
  EXPECT_EQ(full.AddKnot(u), ZqI::eNotSupported);
  EXPECT_EQ(full.InsertCV(u, k), ZqI::eNotSupported);
  EXPECT_TRUE(Form(full) == fullBefore);
  // Full multiplicity equals the degree, so a new knot fits in that many times: a quadratic on
  // eight vertices ends with ten.
  EXPECT_EQ(full.NumberOfCV(), n + c.Degree());
  // No structural edit while a bulk vertex edit is open.
  c.BeginCVMods();
  EXPECT_EQ(c.AddKnot(a + 0.5 * len), ZqI::eNotSupported);
  EXPECT_EQ(c.ChangeDegree(1), ZqI::eNotSupported);
  EXPECT_EQ(c.EndCVMods(), ZqI::eOk);
  // No vertex was changed between opening and closing the bulk edit, so the form must still equal
  // the one taken at the start. This also covers the refusals on c further up.
  EXPECT_TRUE(Form(c) == before);
}

TEST_P(ZqCVCurveEdit, EditsOnACopyLeaveTheOriginal) {
  const ZqCVCurve original = GetParam().make();
  const Form before(original);
  double a, b;
  const double len = Range(original, a, b);
  // The unique_ptr owns the copy and deletes it when the test ends.
  std::unique_ptr<ZqCVCurve> copy(ZqCVCurve::Cast(original.Copy()));
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->EditCurveByPositionAndTangent(a + 0.5 * len, TqGePoint3d(5, 5, 5), TqGeVector3d(1, 0, 0)),
            ZqI::eOk);
  // Each curve is switched to the other kind, so the copy's knots and vertices are rebuilt as well
  // as moved.
  EXPECT_EQ(original.IsPeriodic() ? copy->ChangeToOpen() : copy->ChangeToPeriodic(), ZqI::eOk);
  int k = 0;
  EXPECT_EQ(copy->InsertCV(a + 0.5 * len, k), ZqI::eOk);
  EXPECT_TRUE(Form(original) == before);
  // The copy must differ, otherwise the unchanged original would prove nothing.
  EXPECT_FALSE(Form(*copy) == before);
}

INSTANTIATE_TEST_SUITE_P(Curves, ZqCVCurveEdit, ::testing::ValuesIn(Curves()),
                         [](const ::testing::TestParamInfo<NamedCurve>& info) { return info.param.name; });

TEST(ZqCVCurveEdits, ClosingThenOpeningGivesTheCurveBack) {
  // The second pass gives the last vertex a weight of 3 against 1 at the first, so closing has to
  // join ends that differ in weight as well as position.
  for (bool rationalEnd : {false, true}) {
    ZqCVCurve c = UniformCubic();
    if (rationalEnd) {
      ZqControlVertex v = c.ControlVertex(6);
      v.w = 3.0;
      ASSERT_EQ(c.SetControlVertexInner(6, &v), ZqI::eOk);
    }
    // The reference copy is taken after the weight edit, so it includes the new weight.
    const ZqCVCurve original = c;
    ASSERT_EQ(c.ChangeToPeriodic(), ZqI::eOk);
    EXPECT_TRUE(c.IsPeriodic());
    EXPECT_TRUE(c.IsClosed());
    // The end vertices do not coincide here, so closing keeps all seven instead of merging two.
    EXPECT_EQ(Vertices(c), Vertices(original));
    // Already closed: nothing to do.
    const Form closed(c);
    EXPECT_EQ(c.ChangeToPeriodic(), ZqI::eOk);
    EXPECT_TRUE(Form(c) == closed);
    ASSERT_EQ(c.ChangeToOpen(), ZqI::eOk);
    EXPECT_FALSE(c.IsPeriodic());
    EXPECT_EQ(Vertices(c), Vertices(original));
    ExpectSameCurve(c, original, 1e-12);
    // Opening a curve that is already open succeeds and leaves its shape alone.
    EXPECT_EQ(c.ChangeToOpen(), ZqI::eOk);
    ExpectSameCurve(c, original, 1e-12);
  }
}

TEST(ZqCVCurveEdits, OpeningThenClosingGivesAPeriodicCurveBack) {
  for (const auto& make : {PeriodicCubic, PeriodicCircle}) {
    const ZqCVCurve original = make();
    ZqCVCurve c = original;
    ASSERT_EQ(c.ChangeToOpen(), ZqI::eOk);
    EXPECT_EQ(Vertices(c), Vertices(original));
    // The open curve runs from the first vertex's neighbourhood to the last's: no longer closed.
    EXPECT_FALSE(c.IsClosed());
    ASSERT_EQ(c.ChangeToPeriodic(), ZqI::eOk);
    // Vertices and the periodic flag are compared, not points or knots, so this test makes no
    // claim that the shape returns.
    EXPECT_EQ(Vertices(c), Vertices(original));
    EXPECT_TRUE(c.IsPeriodic());
  }
}

TEST(ZqCVCurveEdits, ClosingACurveWithCoincidentEndsDropsTheRepeatedVertex) {
  ZqCVCurve c = UniformCubic(true);
  ASSERT_TRUE(c.IsClosed());
  const std::vector<ZqControlVertex> old = Vertices(c);
  ASSERT_EQ(c.ChangeToPeriodic(), ZqI::eOk);
  // The seven vertices become six: the last repeats the first, and a periodic curve returns to its
  // first vertex without a copy of it.
  ASSERT_EQ(c.NumberOfCV(), static_cast<int>(old.size()) - 1);
  for (int i = 0; i < c.NumberOfCV(); ++i) EXPECT_EQ(c.ControlVertex(i), old[i]);
  // The rational circle on nine vertices closes on eight.
  ZqCVCurve circle = zqtest::UnitCircle();
  ASSERT_EQ(circle.ChangeToPeriodic(), ZqI::eOk);
  EXPECT_EQ(circle.NumberOfCV(), 8);
}

// Extension at both ends of every open curve of the table.
TEST(ZqCVCurveEdits, ExtendReachesThePointAndKeepsTheOldPart) {
  for (const NamedCurve& named : Curves()) {
    const ZqCVCurve original = named.make();
    // Extend refuses periodic curves, which have no ends.
    if (original.IsPeriodic()) continue;
    double a, b;
    const double len = Range(original, a, b);
    for (bool atEnd : {true, false}) {
      SCOPED_TRACE(named.name + (atEnd ? " end" : " start"));
      TqGePoint3d endPoint;
      TqGeVector3d endTangent;
      original.EvaluateDerivative(atEnd ? b : a, endPoint, endTangent);
      // The target lies ahead of the end along the tangent, backwards when extending the start,
      // and is then pushed off that line so that the extension has to bend.
      const TqGePoint3d target = endPoint + endTangent * (atEnd ? 0.4 : -0.4) + TqGeVector3d(0.5, 0.8, -0.3);
      ZqCVCurve c = original;
      // The parameter only chooses which end grows, by the half of the range it lies in. On the
      // range [3, 6], 5.7 extends the end and 3.3 the start.
      ASSERT_EQ(c.Extend(atEnd ? a + 0.9 * len : a + 0.1 * len, target), ZqI::eOk);
      EXPECT_FALSE(c.IsPeriodic());
      double c0, c1;
      Range(c, c0, c1);
      // The range grows at that end only; the old part keeps its parameters and points.
      if (atEnd) {
        EXPECT_DOUBLE_EQ(c0, a);
        EXPECT_GT(c1, b);
      } else {
        EXPECT_LT(c0, a);
        EXPECT_DOUBLE_EQ(c1, b);
      }
      TqGePoint3d reached;
      c.Evaluate(atEnd ? c1 : c0, reached);
      ExpectNear(reached, target, 1e-9);
      for (double u : Samples(a, b, 1000)) {
        TqGePoint3d p, q;
        original.Evaluate(u, p);
        c.Evaluate(u, q);
        ExpectNear(p, q, 1e-9);
      }
      // Smooth join: the tangent across it is continuous (degree 1 aside).
      if (original.Degree() >= 2) {
        // The tangent is sampled a tiny step to either side of the old end, which is now an inner
        // point. The tolerance below allows for the small change that curvature makes over that
        // step.
        const double j = atEnd ? b : a, h = 1e-7 * len;
        TqGePoint3d p;
        TqGeVector3d left, right;
        c.EvaluateDerivative(j - h, p, left);
        c.EvaluateDerivative(j + h, p, right);
        EXPECT_NEAR((left - right).length(), 0.0, 1e-4 * left.length());
        // One new vertex where the join could be made simple.
        EXPECT_LE(c.NumberOfCV(), original.NumberOfCV() + original.Degree());
      }
    }
  }
}

TEST(ZqCVCurveEdits, ExtendAddsOneVertexToAPolynomialCurve) {
  ZqCVCurve c = zqtest::OpenCubic();
  ASSERT_EQ(c.Extend(0.95, TqGePoint3d(9, 2, 0)), ZqI::eOk);
  // The count is exact here, while the test over the whole table allows as many new vertices as
  // the degree.
  EXPECT_EQ(c.NumberOfCV(), 7);
}

TEST(ZqCVCurveEdits, InsertCVAtThePeriodicSeamKeepsVertexZeroFirst) {
  for (const auto& make : {PeriodicCubic, PeriodicCircle}) {
    const ZqCVCurve original = make();
    double a, b;
    Range(original, a, b);
    // Both ends of the range name the same point of a periodic curve, so inserting at either must
    // follow the same rule.
    for (double u : {a, b}) {
      ZqCVCurve c = original;
      int k = -1;
      ASSERT_EQ(c.InsertCV(u, k), ZqI::eOk);
      ASSERT_EQ(c.NumberOfCV(), original.NumberOfCV() + 1);
      // The new vertex may not take index 0, even though the seam lies there. Old vertices below k
      // keep their index and the others move up by one; with k equal to the old count, none moves.
      EXPECT_EQ(c.ControlVertex(0), original.ControlVertex(0));
      for (int j = 0; j < original.NumberOfCV(); ++j)
        EXPECT_EQ(c.ControlVertex(j < k ? j : j + 1), original.ControlVertex(j)) << j;
    }
  }
}

TEST(ZqCVCurveEdits, AddKnotKeepsFitDataAndShapeEditsDropIt) {
  ZqCVCurve c = zqtest::OpenCubic();
  c.SetFitData({0.0, 1.0}, {TqGePoint3d(0, 0, 0), TqGePoint3d(7, 1, 0)});
  // Adding a knot leaves the shape as it was, so the fit data still describes the curve.
  ASSERT_EQ(c.AddKnot(0.5), ZqI::eOk);
  EXPECT_TRUE(c.HasFitData());
  int k = 0;
  // The parameter is already a knot from the call above, but a cubic has room for more there.
  // Inserting a vertex changes the shape, and the fit data goes with it.
  ASSERT_EQ(c.InsertCV(0.5, k), ZqI::eOk);
  EXPECT_FALSE(c.HasFitData());
}

// The check for an empty curve comes before the checks on arguments. RemoveControlPoint(0), for
// example, answers eNoResult here and not eOutOfRange.
TEST(ZqCVCurveEdits, EditsOnAnEmptyCurveAnswerNoResult) {
  ZqCVCurve c;
  int k = 0;
  EXPECT_EQ(c.ChangeDegree(2), ZqI::eNoResult);
  EXPECT_EQ(c.InsertCV(0.5, k), ZqI::eNoResult);
  EXPECT_EQ(c.RemoveControlPoint(0), ZqI::eNoResult);
  EXPECT_EQ(c.AddKnot(0.5), ZqI::eNoResult);
  // The int and the double argument reach the count form and the distance form, so both are
  // covered.
  EXPECT_EQ(c.RedistributeControlPoints(5), ZqI::eNoResult);
  EXPECT_EQ(c.RedistributeControlPoints(0.1), ZqI::eNoResult);
  EXPECT_EQ(c.ChangeToPeriodic(), ZqI::eNoResult);
  EXPECT_EQ(c.ChangeToOpen(), ZqI::eNoResult);
  EXPECT_EQ(c.EditCurveByPositionAndTangent(0.5, TqGePoint3d(), TqGeVector3d(1, 0, 0)), ZqI::eNoResult);
  EXPECT_EQ(c.Extend(0.5, TqGePoint3d(1, 1, 1)), ZqI::eNoResult);
  EXPECT_FALSE(c.IsValid());
}

}  // namespace
