// CV-surface edits against geometric truths, over a table of surfaces (rational and polynomial, uneven
// knots, a rational half cylinder with a double knot, a surface closed in U, a bilinear net): knot
// insertion keeps every point, the count contracts (one row or column in or out at the index given, degree
// changes keep both counts), knot spacings keep the vertices and space as asked, closing then opening
// keeps the counts with a seamless closed surface, refits have exactly the counts asked within a stated
// distance, extensions reach the distance beyond the edge and keep the old region; the nearest edge of a
// parameter point; and every refusal changes nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ZqSurfaceTestUtil.h"
#include "kernel/ZqCVSurface.h"
#include "kernel/ZqISurfaces.h"
#include "kernel/ZqNurbsMath.h"
#include "kernel/ZqSurfaceEdgeId.h"

namespace {

std::vector<double> Samples(double a, double b, int n) {
  std::vector<double> t;
  for (int k = 0; k < n; ++k) t.push_back(a + (b - a) * k / (n - 1));
  return t;
}

// A CV surface from rows of vertices (row i holds (i, 0) .. (i, nV - 1)) and flat knots.
ZqCVSurface Make(const std::vector<std::vector<ZqControlVertex>>& rows, int orderU, int orderV,
                 const std::vector<double>& ku, const std::vector<double>& kv, bool periodicU = false) {
  std::vector<const ZqControlVertex*> ptrs;
  for (const auto& r : rows) ptrs.push_back(r.data());
  ZqSurface* out = nullptr;
  EXPECT_EQ(ZqI::CreateSurfaceFromNurbsDataWithOutHiddenCVs(
                static_cast<int>(rows.size()), static_cast<int>(rows[0].size()), ptrs.data(), orderU, orderV,
                static_cast<int>(ku.size()), static_cast<int>(kv.size()), ku.data(), kv.data(),
                periodicU ? 1 : 0, 0, out),
            ZqI::eOk);
  std::unique_ptr<ZqSurface> owned(out);
  const ZqCVSurface* cv = ZqCVSurface::Cast(out);
  return cv != nullptr ? ZqCVSurface(*cv) : ZqCVSurface();
}

ZqCVSurface Wavy(bool rational) {
  zqtest::WavyData d(rational);
  return Make(d.rows, d.orderU, d.orderV, d.ku, d.kv);
}

// A half cylinder of radius 2 about the z axis: two rational quadratic quarter arcs in U (a double knot
// between them), a cubic in V along z from 0 to 3.
ZqCVSurface HalfCylinder() {
  const double w = std::sqrt(2.0) / 2.0;
  const double arc[5][3] = {{2, 0, 1}, {2, 2, w}, {0, 2, 1}, {-2, 2, w}, {-2, 0, 1}};
  std::vector<std::vector<ZqControlVertex>> rows;
  for (const auto& a : arc) {
    rows.emplace_back();
    for (int j = 0; j < 4; ++j) rows.back().emplace_back(a[0], a[1], 1.0 * j, a[2]);
  }
  return Make(rows, 3, 4, {0, 0, 0, 0.5, 0.5, 1, 1, 1}, {0, 0, 0, 0, 1, 1, 1, 1});
}

// A closed tube: periodic cubic in U on eight vertices round the z axis, open cubic in V on five.
ZqCVSurface Tube() {
  std::vector<std::vector<ZqControlVertex>> rows;
  for (int i = 0; i < 8; ++i) {
    const double a = 2.0 * M_PI * i / 8;
    rows.emplace_back();
    for (int j = 0; j < 5; ++j)
      rows.back().emplace_back((1.5 + 0.2 * j) * std::cos(a), (1.0 + 0.1 * i) * std::sin(a), 1.2 * j, 1.0);
  }
  std::vector<double> ku;
  for (int i = 0; i <= 8; ++i) ku.push_back(i / 8.0);
  return Make(rows, 4, 4, ku, {0, 0, 0, 0, 0.5, 1, 1, 1, 1}, true);
}

// Degree 1 both ways on a 5 x 4 net with uneven legs, on [0, 4] x [1, 2].
ZqCVSurface Bilinear() {
  const double xs[5] = {0, 1, 3, 3.5, 6};
  const double ys[4] = {0, 2, 2.5, 4};
  std::vector<std::vector<ZqControlVertex>> rows;
  for (int i = 0; i < 5; ++i) {
    rows.emplace_back();
    for (int j = 0; j < 4; ++j) rows.back().emplace_back(xs[i], ys[j], 0.1 * i * j, 1.0);
  }
  return Make(rows, 2, 2, {0, 0, 1, 2, 3, 4, 4}, {1, 1, 1.3, 1.6, 2, 2});
}

// A flat square [0, 4]^2 in z = 0: bicubic on 6 x 6 evenly spaced vertices, uniform knots.
ZqCVSurface FlatSquare() {
  std::vector<std::vector<ZqControlVertex>> rows;
  const std::vector<double> k = ZqNurbsMath::ClampedUniformKnots(3, 6);
  // Greville abscissae make the map linear: (u, v) -> (4 u, 4 v, 0).
  std::vector<double> g;
  for (int i = 0; i < 6; ++i) g.push_back((k[i + 1] + k[i + 2] + k[i + 3]) / 3.0);
  for (int i = 0; i < 6; ++i) {
    rows.emplace_back();
    for (int j = 0; j < 6; ++j) rows.back().emplace_back(4.0 * g[i], 4.0 * g[j], 0.0, 1.0);
  }
  return Make(rows, 4, 4, k, k);
}

struct NamedSurface {
  std::string name;
  std::function<ZqCVSurface()> make;
};

const std::vector<NamedSurface>& Surfaces() {
  static const std::vector<NamedSurface> surfaces = {
      {"RationalWavy", [] { return Wavy(true); }},
      {"Wavy", [] { return Wavy(false); }},
      {"HalfCylinder", HalfCylinder},
      {"Tube", Tube},
      {"Bilinear", Bilinear},
  };
  return surfaces;
}

using zqtest::SaveToBytes;

// The whole NURBS form, for "nothing changed" checks.
struct Form {
  explicit Form(const ZqSurface& s) {
    s.NurbsData(data);
    for (const ZqControlVertex& cv : data.cvs) cvs.insert(cvs.end(), {cv.x, cv.y, cv.z, cv.w});
  }
  bool operator==(const Form& o) const {
    return data.nU == o.data.nU && data.nV == o.data.nV && data.orderU == o.data.orderU &&
           data.orderV == o.data.orderV && data.periodicU == o.data.periodicU &&
           data.periodicV == o.data.periodicV && data.knotsU == o.data.knotsU &&
           data.knotsV == o.data.knotsV && cvs == o.cvs;
  }
  ZqNurbsSurfaceData data;
  std::vector<double> cvs;
};

struct Box {
  explicit Box(const ZqSurface& s) { s.ParameterRange(u0, u1, v0, v1); }
  double u0 = 0, u1 = 0, v0 = 0, v1 = 0;
};

TqGePoint3d At(const ZqSurface& s, double u, double v) {
  TqGePoint3d p;
  EXPECT_EQ(s.Evaluate(u, v, p), ZqI::eOk) << u << " " << v;
  return p;
}

// Row i (U index) or column j of the control net.
std::vector<ZqControlVertex> Row(const ZqCVSurface& s, int i) {
  std::vector<ZqControlVertex> r;
  for (int j = 0; j < s.NumberOfCVInV(); ++j) r.push_back(s.ControlVertex(i, j));
  return r;
}
std::vector<ZqControlVertex> Column(const ZqCVSurface& s, int j) {
  std::vector<ZqControlVertex> c;
  for (int i = 0; i < s.NumberOfCVInU(); ++i) c.push_back(s.ControlVertex(i, j));
  return c;
}
// The lines across a direction: rows for U, columns for V.
std::vector<ZqControlVertex> Line(const ZqCVSurface& s, bool u, int k) {
  return u ? Row(s, k) : Column(s, k);
}
int Count(const ZqCVSurface& s, bool u) { return u ? s.NumberOfCVInU() : s.NumberOfCVInV(); }
bool Periodic(const ZqSurface& s, bool u) { return u ? s.IsPeriodicInU() : s.IsPeriodicInV(); }

std::vector<ZqControlVertex> Vertices(const ZqCVSurface& s) {
  std::vector<ZqControlVertex> all;
  for (int i = 0; i < s.NumberOfCVInU(); ++i)
    for (int j = 0; j < s.NumberOfCVInV(); ++j) all.push_back(s.ControlVertex(i, j));
  return all;
}

// Distance from p to the surface by nearest-point search: the best of a 41 x 41 grid, then Gauss-Newton
// steps kept inside the parameter box.
double DistanceTo(const ZqSurface& s, const TqGePoint3d& p) {
  const Box b(s);
  double bu = b.u0, bv = b.v0, best = 1e300;
  for (double u : Samples(b.u0, b.u1, 41))
    for (double v : Samples(b.v0, b.v1, 41)) {
      const double d = At(s, u, v).distanceTo(p);
      if (d < best) best = d, bu = u, bv = v;
    }
  for (int it = 0; it < 50; ++it) {
    TqGePoint3d q;
    TqGeVector3d su, sv;
    s.EvaluatePartials(bu, bv, q, su, sv);
    const TqGeVector3d r = p - q;
    const double a11 = su.dotProduct(su), a12 = su.dotProduct(sv), a22 = sv.dotProduct(sv);
    const double r1 = su.dotProduct(r), r2 = sv.dotProduct(r), det = a11 * a22 - a12 * a12;
    if (!(std::fabs(det) > 1e-300)) break;
    bu = std::clamp(bu + (a22 * r1 - a12 * r2) / det, b.u0, b.u1);
    bv = std::clamp(bv + (a11 * r2 - a12 * r1) / det, b.v0, b.v1);
  }
  return std::min(best, At(s, bu, bv).distanceTo(p));
}

// Largest distance from an n x n grid of points of a to the surface b.
double DistanceFrom(const ZqSurface& a, const ZqSurface& b, int n = 9) {
  const Box box(a);
  double worst = 0.0;
  for (double u : Samples(box.u0, box.u1, n))
    for (double v : Samples(box.v0, box.v1, n)) worst = std::max(worst, DistanceTo(b, At(a, u, v)));
  return worst;
}

void ExpectSameOn(const ZqSurface& a, const ZqSurface& b, const Box& box, double tol, int n = 30) {
  for (double u : Samples(box.u0, box.u1, n))
    for (double v : Samples(box.v0, box.v1, n)) {
      const double d = At(a, u, v).distanceTo(At(b, u, v));
      ASSERT_LE(d, tol) << u << " " << v;
    }
}

// Distinct knots of a flat vector.
std::vector<double> Distinct(const std::vector<double>& k) {
  std::vector<double> d;
  for (double x : k)
    if (d.empty() || x > d.back()) d.push_back(x);
  return d;
}

class ZqCVSurfaceEdit : public ::testing::TestWithParam<NamedSurface> {};

TEST_P(ZqCVSurfaceEdit, AddKnotKeepsEveryPointAndAddsOneKnot) {
  const ZqCVSurface original = GetParam().make();
  ASSERT_TRUE(original.IsValid());
  const Box box(original);
  const Form before(original);
  for (bool u : {true, false}) {
    const double a = u ? box.u0 : box.v0, b = u ? box.u1 : box.v1, len = b - a;
    const std::vector<double>& knots = u ? before.data.knotsU : before.data.knotsV;
    // Inside a span, near both ends, on an existing inner knot, and at a closed direction's seam.
    std::vector<double> at = {a + 0.37 * len, a + 0.01 * len, b - 0.01 * len};
    for (double k : Distinct(knots))
      if (k > a && k < b) at.push_back(k);
    if (Periodic(original, u)) at.push_back(a);
    for (double t : at) {
      SCOPED_TRACE((u ? "U " : "V ") + std::to_string(t));
      ZqCVSurface s = original;
      const ZqI::errCode code = u ? s.AddUKnot(t) : s.AddVKnot(t);
      if (code == ZqI::eNotSupported) continue;  // a knot already of full multiplicity
      ASSERT_EQ(code, ZqI::eOk);
      EXPECT_EQ(Count(s, u), Count(original, u) + 1);
      EXPECT_EQ(Count(s, !u), Count(original, !u));
      const Form after(s);
      // One knot more; at a closed direction's seam both ends of the period carry it.
      const bool seam = Periodic(original, u) && t == a;
      EXPECT_EQ((u ? after.data.knotsU : after.data.knotsV).size(), knots.size() + (seam ? 2 : 1));
      EXPECT_EQ(u ? after.data.knotsV : after.data.knotsU, u ? before.data.knotsV : before.data.knotsU);
      EXPECT_EQ(Periodic(s, u), Periodic(original, u));
      const Box nb(s);
      EXPECT_EQ(nb.u0, box.u0);
      EXPECT_EQ(nb.u1, box.u1);
      EXPECT_EQ(nb.v0, box.v0);
      EXPECT_EQ(nb.v1, box.v1);
      ExpectSameOn(s, original, box, 1e-10);
    }
  }
}

TEST_P(ZqCVSurfaceEdit, InsertCVsAddsOneLineWhereItSaysAndKeepsTheShapeAwayFromIt) {
  const ZqCVSurface original = GetParam().make();
  const Box box(original);
  const Form before(original);
  for (bool u : {true, false}) {
    const double a = u ? box.u0 : box.v0, b = u ? box.u1 : box.v1;
    const int n = Count(original, u);
    const int p = (u ? original.OrderInU() : original.OrderInV()) - 1;
    // Inside, near both ends, and at a closed direction's seam.
    for (double f : {0.45, 0.03, 0.97, 0.0}) {
      if (f == 0.0 && !Periodic(original, u)) continue;
      const double t = a + f * (b - a);
      SCOPED_TRACE((u ? "U " : "V ") + std::to_string(t));
      ZqCVSurface s = original;
      int k = -1;
      ASSERT_EQ(u ? s.InsertUCVs(t, k) : s.InsertVCVs(t, k), ZqI::eOk);
      ASSERT_EQ(Count(s, u), n + 1);
      ASSERT_EQ(Count(s, !u), Count(original, !u));
      ASSERT_GE(k, 0);
      ASSERT_LE(k, n);
      // The old lines in their old order around the new one (cyclically for a closed direction).
      for (int m = 1; m <= n; ++m)
        EXPECT_EQ(Line(s, u, (k + m) % (n + 1)), Line(original, u, (k + m - 1) % n));
      // Each vertex of the new line lies on the leg of the old net it was cut from.
      const std::vector<ZqControlVertex> fresh = Line(s, u, k);
      const std::vector<ZqControlVertex> before0 = Line(original, u, (k + n - 1) % n),
                                         after0 = Line(original, u, k % n);
      for (size_t m = 0; m < fresh.size(); ++m) {
        const TqGePoint3d p0 = before0[m].Point(), p1 = after0[m].Point(), q = fresh[m].Point();
        EXPECT_NEAR(p0.distanceTo(q) + q.distanceTo(p1), p0.distanceTo(p1), 1e-9) << m;
      }
      // Away from t (beyond the degree's reach in knots) the surface is the old one.
      if (!Periodic(original, u)) {
        const std::vector<double>& kn = u ? before.data.knotsU : before.data.knotsV;
        int span = static_cast<int>(std::upper_bound(kn.begin(), kn.end(), t) - kn.begin()) - 1;
        int mult = 0;
        for (int i = span; i >= 0 && kn[i] == t; --i) ++mult;
        const double lo = kn[std::max(span - p + 1, 0)],
                     hi = kn[std::min<size_t>(span + p - mult, kn.size() - 1)];
        for (double x : Samples(a, b, 30)) {
          if (x > lo && x < hi) continue;
          for (double y : Samples(u ? box.v0 : box.u0, u ? box.v1 : box.u1, 10)) {
            const double uu = u ? x : y, vv = u ? y : x;
            EXPECT_LE(At(s, uu, vv).distanceTo(At(original, uu, vv)), 1e-10) << uu << " " << vv;
          }
        }
      }
    }
  }
}

TEST_P(ZqCVSurfaceEdit, RemoveTakesExactlyOneLineAndRefusesBadIndicesAndTheOrder) {
  const ZqCVSurface original = GetParam().make();
  for (bool u : {true, false}) {
    SCOPED_TRACE(u ? "U" : "V");
    const int n = Count(original, u);
    const int order = u ? original.OrderInU() : original.OrderInV();
    for (int i : {0, n / 2, n - 1}) {
      ZqCVSurface s = original;
      const ZqI::errCode code = u ? s.RemoveControlPointsInU(i) : s.RemoveControlPointsInV(i);
      if (n == order) {
        EXPECT_EQ(code, ZqI::eNotSupported);
        EXPECT_TRUE(Form(s) == Form(original));
        continue;
      }
      ASSERT_EQ(code, ZqI::eOk) << i;
      ASSERT_EQ(Count(s, u), n - 1);
      EXPECT_EQ(Count(s, !u), Count(original, !u));
      EXPECT_EQ(u ? s.OrderInU() : s.OrderInV(), order);
      EXPECT_EQ(Periodic(s, u), Periodic(original, u));
      for (int m = 0; m < n - 1; ++m)
        EXPECT_EQ(Line(s, u, m), Line(original, u, m < i ? m : m + 1)) << i << " " << m;
    }
    ZqCVSurface s = original;
    for (int bad : {-1, n, 1000}) {
      EXPECT_EQ(u ? s.RemoveControlPointsInU(bad) : s.RemoveControlPointsInV(bad), ZqI::eOutOfRange) << bad;
      EXPECT_TRUE(Form(s) == Form(original));
    }
    // Down to the order, then refused.
    while (Count(s, u) > order)
      ASSERT_EQ(u ? s.RemoveControlPointsInU(1) : s.RemoveControlPointsInV(1), ZqI::eOk);
    const Form atOrder(s);
    EXPECT_EQ(u ? s.RemoveControlPointsInU(0) : s.RemoveControlPointsInV(0), ZqI::eNotSupported);
    EXPECT_TRUE(Form(s) == atOrder);
  }
}

TEST_P(ZqCVSurfaceEdit, DegreeChangesKeepBothCountsForEveryDegree) {
  const ZqCVSurface original = GetParam().make();
  const Box box(original);
  for (bool u : {true, false}) {
    const int n = Count(original, u);
    const int oldDegree = (u ? original.OrderInU() : original.OrderInV()) - 1;
    for (int d = 1; d <= std::min(n - 1, 25); ++d) {
      SCOPED_TRACE((u ? "U " : "V ") + std::to_string(d));
      ZqCVSurface s = original;
      ASSERT_EQ(u ? s.ChangeUDegree(d) : s.ChangeVDegree(d), ZqI::eOk);
      EXPECT_EQ((u ? s.OrderInU() : s.OrderInV()) - 1, d);
      EXPECT_EQ(u ? s.OrderInV() : s.OrderInU(), u ? original.OrderInV() : original.OrderInU());
      EXPECT_EQ(Vertices(s), Vertices(original));
      EXPECT_EQ(Periodic(s, u), Periodic(original, u));
      const Box nb(s);
      EXPECT_DOUBLE_EQ(nb.u0, box.u0);
      EXPECT_DOUBLE_EQ(nb.u1, box.u1);
      EXPECT_DOUBLE_EQ(nb.v0, box.v0);
      EXPECT_DOUBLE_EQ(nb.v1, box.v1);
      ASSERT_EQ(u ? s.ChangeUDegree(oldDegree) : s.ChangeVDegree(oldDegree), ZqI::eOk);
      EXPECT_EQ(Vertices(s), Vertices(original));
    }
    for (int d : {0, -1, n, 26}) {
      ZqCVSurface s = original;
      EXPECT_EQ(u ? s.ChangeUDegree(d) : s.ChangeVDegree(d), ZqI::eOutOfRange) << d;
      EXPECT_TRUE(Form(s) == Form(original));
    }
  }
}

TEST_P(ZqCVSurfaceEdit, KnotSpacingsKeepEveryVertexAndTheRanges) {
  const ZqCVSurface original = GetParam().make();
  const Box box(original);
  for (int mode = 0; mode < 3; ++mode) {
    SCOPED_TRACE(mode);
    ZqCVSurface s = original;
    ASSERT_EQ(mode == 0   ? s.SetChordLengthKnots()
              : mode == 1 ? s.SetCentripetalKnots()
                          : s.SetUniformKnots(),
              ZqI::eOk);
    EXPECT_EQ(Vertices(s), Vertices(original));
    EXPECT_EQ(s.OrderInU(), original.OrderInU());
    EXPECT_EQ(s.OrderInV(), original.OrderInV());
    const Box nb(s);
    EXPECT_DOUBLE_EQ(nb.u0, box.u0);
    EXPECT_DOUBLE_EQ(nb.u1, box.u1);
    EXPECT_DOUBLE_EQ(nb.v0, box.v0);
    EXPECT_DOUBLE_EQ(nb.v1, box.v1);
    if (mode != 2) continue;
    // Uniform: every span of the domain equally long, in both directions.
    const Form f(s);
    for (bool u : {true, false}) {
      const std::vector<double> d = Distinct(u ? f.data.knotsU : f.data.knotsV);
      const double a = u ? box.u0 : box.v0, b = u ? box.u1 : box.v1;
      std::vector<double> domain;
      for (double x : d)
        if (x >= a - 1e-12 && x <= b + 1e-12) domain.push_back(x);
      ASSERT_GE(domain.size(), 2u);
      const double step = (b - a) / (domain.size() - 1);
      for (size_t k = 1; k < domain.size(); ++k)
        EXPECT_NEAR(domain[k] - domain[k - 1], step, 1e-12) << u << k;
    }
  }
}

TEST_P(ZqCVSurfaceEdit, ClosingThenOpeningKeepsTheCountsAndClosedSeamsMeet) {
  const ZqCVSurface original = GetParam().make();
  for (bool u : {true, false}) {
    SCOPED_TRACE(u ? "U" : "V");
    ZqCVSurface s = original;
    const bool wasClosed = Periodic(s, u);
    if (!wasClosed) {
      ASSERT_EQ(u ? s.ChangeToPeriodicInU() : s.ChangeToPeriodicInV(), ZqI::eOk);
      EXPECT_TRUE(Periodic(s, u));
      EXPECT_EQ(Vertices(s), Vertices(original));
    }
    // Closed: the seam's two sides coincide, with one tangent plane across it.
    const Box b(s);
    for (double t : Samples(u ? b.v0 : b.u0, u ? b.v1 : b.u1, 15)) {
      const double lo = u ? b.u0 : b.v0, hi = u ? b.u1 : b.v1;
      TqGePoint3d p, q;
      TqGeVector3d pu, pv, qu, qv;
      s.EvaluatePartials(u ? lo : t, u ? t : lo, p, pu, pv);
      s.EvaluatePartials(u ? hi - 1e-13 : t, u ? t : hi - 1e-13, q, qu, qv);
      EXPECT_LE(p.distanceTo(q), 1e-9) << t;
      if ((u ? s.OrderInU() : s.OrderInV()) < 3) continue;  // degree 1 closes with a crease
      const TqGeVector3d across = u ? pu - qu : pv - qv;
      EXPECT_LE(across.length(), 1e-6 * std::max(1.0, (u ? pu : pv).length())) << t;
    }
    // Already closed: nothing to do.
    const Form closed(s);
    EXPECT_EQ(u ? s.ChangeToPeriodicInU() : s.ChangeToPeriodicInV(), ZqI::eOk);
    EXPECT_TRUE(Form(s) == closed);
    ASSERT_EQ(u ? s.ChangeToOpenInU() : s.ChangeToOpenInV(), ZqI::eOk);
    EXPECT_FALSE(Periodic(s, u));
    EXPECT_EQ(Vertices(s), Vertices(original));
    EXPECT_EQ(u ? s.ChangeToOpenInU() : s.ChangeToOpenInV(), ZqI::eOk);
    if (wasClosed) {
      // Opening a closed direction then closing it again gives the periodic surface back.
      ASSERT_EQ(u ? s.ChangeToPeriodicInU() : s.ChangeToPeriodicInV(), ZqI::eOk);
      EXPECT_EQ(Vertices(s), Vertices(original));
    }
  }
}

TEST_P(ZqCVSurfaceEdit, RedistributeGivesExactlyTheCountsNearTheSurface) {
  const ZqCVSurface original = GetParam().make();
  struct Case {
    int nU, nV;
    double bound;  // fraction of the surface's size (about 6 for every surface of the table)
  };
  // Twelve per direction come within 4 % of the surface; thirty within 1 %. A degree-1 net's creases
  // cannot be fitted closer than that by the same degree.
  for (const Case& c : {Case{12, 12, 0.04}, Case{30, 20, 0.01}, Case{9, 25, 0.04}}) {
    SCOPED_TRACE(std::to_string(c.nU) + " x " + std::to_string(c.nV));
    ZqCVSurface s = original;
    ASSERT_EQ(s.RedistributeControlPoints(c.nU, c.nV), ZqI::eOk);
    EXPECT_EQ(s.NumberOfCVInU(), c.nU);
    EXPECT_EQ(s.NumberOfCVInV(), c.nV);
    EXPECT_EQ(s.OrderInU(), original.OrderInU());
    EXPECT_EQ(s.OrderInV(), original.OrderInV());
    EXPECT_EQ(s.IsPeriodicInU(), original.IsPeriodicInU());
    EXPECT_LT(DistanceFrom(s, original), c.bound * 6.0);
    EXPECT_LT(DistanceFrom(original, s), c.bound * 6.0);
  }
  ZqCVSurface s = original;
  EXPECT_EQ(s.RedistributeControlPoints(original.OrderInU() - 1, 10), ZqI::eOutOfRange);
  EXPECT_EQ(s.RedistributeControlPoints(10, original.OrderInV() - 1), ZqI::eOutOfRange);
  EXPECT_EQ(s.RedistributeControlPoints(32768, 10), ZqI::eOutOfRange);
  EXPECT_EQ(s.RedistributeControlPoints(1000, 1000), ZqI::eOutOfRange);
  EXPECT_TRUE(Form(s) == Form(original));
}

TEST_P(ZqCVSurfaceEdit, RedistributeToAToleranceStaysWithinIt) {
  const ZqCVSurface original = GetParam().make();
  ZqCVSurface coarse = original, fine = original;
  ASSERT_EQ(coarse.RedistributeControlPoints(5e-2), ZqI::eOk);
  ASSERT_EQ(fine.RedistributeControlPoints(5e-3), ZqI::eOk);
  EXPECT_LT(DistanceFrom(original, coarse), 1.5 * 5e-2);
  EXPECT_LT(DistanceFrom(original, fine), 1.5 * 5e-3);
  EXPECT_LE(coarse.NumberOfCVInU() * coarse.NumberOfCVInV(), fine.NumberOfCVInU() * fine.NumberOfCVInV());
  EXPECT_GE(coarse.NumberOfCVInU(), coarse.OrderInU());
  ZqCVSurface s = original;
  for (double d : {0.0, -1.0, double(NAN), double(INFINITY)})
    EXPECT_EQ(s.RedistributeControlPoints(d), ZqI::eBadInput);
  EXPECT_TRUE(Form(s) == Form(original));
}

TEST_P(ZqCVSurfaceEdit, ExtendReachesTheDistanceAndKeepsTheOldRegion) {
  const ZqCVSurface original = GetParam().make();
  const Box box(original);
  const double distance = 0.75;
  for (int e = ZqSurfaceEdgeId::kULow; e <= ZqSurfaceEdgeId::kVHigh; ++e) {
    SCOPED_TRACE(e);
    const bool u = e <= ZqSurfaceEdgeId::kUHigh,
               atEnd = e == ZqSurfaceEdgeId::kUHigh || e == ZqSurfaceEdgeId::kVHigh;
    ZqCVSurface s = original;
    if (Periodic(original, u)) {
      EXPECT_EQ(s.Extend(ZqSurfaceEdgeId(e), distance), ZqI::eNotSupported);
      EXPECT_TRUE(Form(s) == Form(original));
      continue;
    }
    ASSERT_EQ(s.Extend(ZqSurfaceEdgeId(e), distance), ZqI::eOk);
    const Box nb(s);
    // The box grows at that edge only.
    EXPECT_EQ(nb.u0 < box.u0, e == ZqSurfaceEdgeId::kULow);
    EXPECT_EQ(nb.u1 > box.u1, e == ZqSurfaceEdgeId::kUHigh);
    EXPECT_EQ(nb.v0 < box.v0, e == ZqSurfaceEdgeId::kVLow);
    EXPECT_EQ(nb.v1 > box.v1, e == ZqSurfaceEdgeId::kVHigh);
    ExpectSameOn(s, original, box, 1e-10);
    // Every point of the new edge lies the distance beyond its old edge point along the iso-line: exactly
    // on the boundary iso-lines (the control lines there), within 0.5 % between them.
    const double oldEdge = u ? (atEnd ? box.u1 : box.u0) : (atEnd ? box.v1 : box.v0);
    const double newEdge = u ? (atEnd ? nb.u1 : nb.u0) : (atEnd ? nb.v1 : nb.v0);
    const double t0 = u ? box.v0 : box.u0, t1 = u ? box.v1 : box.u1;
    const int degree = (u ? original.OrderInU() : original.OrderInV()) - 1;
    for (double t : Samples(t0, t1, 21)) {
      const TqGePoint3d from = u ? At(original, oldEdge, t) : At(original, t, oldEdge);
      const TqGePoint3d to = u ? At(s, newEdge, t) : At(s, t, newEdge);
      const bool boundary = (t == t0 || t == t1) && !Periodic(original, !u);
      EXPECT_NEAR(from.distanceTo(to), distance, boundary ? 1e-9 : 5e-3 * distance) << t;
      if (degree < 2) continue;
      // Tangent-continuous across the old edge.
      const double h = 1e-6 * (u ? box.u1 - box.u0 : box.v1 - box.v0);
      TqGePoint3d p;
      TqGeVector3d a1, a2, b1, b2;
      s.EvaluatePartials(u ? oldEdge - h : t, u ? t : oldEdge - h, p, a1, a2);
      s.EvaluatePartials(u ? oldEdge + h : t, u ? t : oldEdge + h, p, b1, b2);
      const TqGeVector3d l = u ? a1 : a2, r = u ? b1 : b2;
      EXPECT_LE(l.normal().crossProduct(r.normal()).length(), 1e-4) << t;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Surfaces, ZqCVSurfaceEdit, ::testing::ValuesIn(Surfaces()),
                         [](const ::testing::TestParamInfo<NamedSurface>& info) { return info.param.name; });

// Where the iso-lines meet an edge square to it, the distance beyond the edge is the distance to the old
// surface by nearest-point search.
TEST(ZqCVSurfaceEdits, ExtendReachesTheDistanceByNearestPointSearch) {
  struct Case {
    std::string name;
    std::function<ZqCVSurface()> make;
    std::vector<int> edges;
  };
  const std::vector<Case> cases = {
      {"FlatSquare", FlatSquare, {1, 2, 3, 4}},
      {"HalfCylinder", HalfCylinder, {1, 2, 3, 4}},
  };
  for (const Case& c : cases)
    for (int e : c.edges)
      for (double distance : {0.3, 1.7}) {
        SCOPED_TRACE(c.name + " " + std::to_string(e) + " " + std::to_string(distance));
        const ZqCVSurface original = c.make();
        ZqCVSurface s = original;
        ASSERT_EQ(s.Extend(ZqSurfaceEdgeId(e), distance), ZqI::eOk);
        const Box nb(s);
        const bool u = e <= 2;
        const double edge = e == 1 ? nb.u0 : e == 2 ? nb.u1 : e == 3 ? nb.v0 : nb.v1;
        for (double t : Samples(u ? nb.v0 : nb.u0, u ? nb.v1 : nb.u1, 7)) {
          const TqGePoint3d p = u ? At(s, edge, t) : At(s, t, edge);
          EXPECT_NEAR(DistanceTo(original, p), distance, 1e-6) << t;
        }
      }
  // The flat square grows to [-0.5, 4] in x and stays flat.
  ZqCVSurface flat = FlatSquare();
  ASSERT_EQ(flat.Extend(ZqSurfaceEdgeId(ZqSurfaceEdgeId::kULow), 0.5), ZqI::eOk);
  const Box b(flat);
  for (double v : Samples(b.v0, b.v1, 5)) {
    const TqGePoint3d p = At(flat, b.u0, v);
    EXPECT_NEAR(p.x, -0.5, 1e-12);
    EXPECT_NEAR(p.z, 0.0, 1e-12);
  }
}

TEST(ZqCVSurfaceEdits, ExtendRefusesBadEdgesAndDistances) {
  ZqCVSurface s = Wavy(true);
  const Form before(s);
  for (int e : {0, -1, 5, 9}) EXPECT_EQ(s.Extend(ZqSurfaceEdgeId(e), 1.0), ZqI::eOutOfRange) << e;
  for (double d : {0.0, -1.0, double(NAN), double(INFINITY)})
    EXPECT_EQ(s.Extend(ZqSurfaceEdgeId(ZqSurfaceEdgeId::kUHigh), d), ZqI::eBadInput) << d;
  // So far out that the vertices leave the coordinate range: refused, not a surface of infinities.
  EXPECT_NE(s.Extend(ZqSurfaceEdgeId(ZqSurfaceEdgeId::kUHigh), 1e200), ZqI::eOk);
  EXPECT_TRUE(Form(s) == before);
}

// A net collapsed to a point (or to a line) has no extent to refit and no direction to grow in; its
// knots are still re-spaced (evenly, lacking lengths).
TEST(ZqCVSurfaceEdits, CollapsedSurfacesAreRefusedCleanly) {
  std::vector<std::vector<ZqControlVertex>> point(4, std::vector<ZqControlVertex>(4, {1, 2, 3, 1}));
  const std::vector<double> k = {0, 0, 0, 0, 1, 1, 1, 1};
  ZqCVSurface s = Make(point, 4, 4, k, k);
  ASSERT_TRUE(s.IsValid());
  const Form before(s);
  EXPECT_EQ(s.RedistributeControlPoints(6, 6), ZqI::eBadInput);
  EXPECT_EQ(s.RedistributeControlPoints(0.1), ZqI::eBadInput);
  EXPECT_EQ(s.Extend(ZqSurfaceEdgeId(ZqSurfaceEdgeId::kULow), 1.0), ZqI::eNoResult);
  EXPECT_TRUE(Form(s) == before);
  ASSERT_EQ(s.SetChordLengthKnots(), ZqI::eOk);
  EXPECT_EQ(Vertices(s), Vertices(Make(point, 4, 4, k, k)));
  // Rows collapsed to points (a line of points along U): growing across a U edge goes on along the line,
  // across a V edge there is no direction.
  std::vector<std::vector<ZqControlVertex>> line;
  for (int i = 0; i < 4; ++i) line.emplace_back(4, ZqControlVertex(i, 0, 0, 1));
  ZqCVSurface l = Make(line, 4, 4, k, k);
  EXPECT_EQ(l.Extend(ZqSurfaceEdgeId(ZqSurfaceEdgeId::kVHigh), 1.0), ZqI::eNoResult);
  ASSERT_EQ(l.Extend(ZqSurfaceEdgeId(ZqSurfaceEdgeId::kUHigh), 1.0), ZqI::eOk);
  const Box b(l);
  EXPECT_NEAR(At(l, b.u1, 0.5).x, 4.0, 1e-12);
}

TEST(ZqCVSurfaceEdits, NearestEdgeOfPointsNearEachEdge) {
  // A long box, [0, 10] x [0, 1], so that the edges are judged in the normalised square.
  std::vector<std::vector<ZqControlVertex>> rows;
  for (int i = 0; i < 4; ++i) {
    rows.emplace_back();
    for (int j = 0; j < 4; ++j) rows.back().emplace_back(i, j, 0.0, 1.0);
  }
  const ZqCVSurface s = Make(rows, 4, 4, {0, 0, 0, 0, 10, 10, 10, 10}, {0, 0, 0, 0, 1, 1, 1, 1});
  struct Case {
    double u, v;
    int edge;
  };
  const Case cases[] = {
      {0.2, 0.5, ZqSurfaceEdgeId::kULow},  {9.7, 0.4, ZqSurfaceEdgeId::kUHigh},
      {5.0, 0.1, ZqSurfaceEdgeId::kVLow},  {4.0, 0.95, ZqSurfaceEdgeId::kVHigh},
      {0.5, 0.02, ZqSurfaceEdgeId::kVLow},  // nearer v-low than u-low once normalised
      {-3.0, 0.5, ZqSurfaceEdgeId::kULow}, {5.0, 1.4, ZqSurfaceEdgeId::kVHigh},  // off the box
      {0.0, 0.0, ZqSurfaceEdgeId::kULow},  // a corner: the lower edge number
  };
  for (const Case& c : cases) {
    ZqSurfaceEdgeId edge;
    ASSERT_EQ(s.NearestEdge(TqGePoint2d(c.u, c.v), edge), ZqI::eOk);
    EXPECT_EQ(edge.Edge(), c.edge) << c.u << " " << c.v;
  }
  // A closed direction has no edges: the tube answers its V edges only.
  const ZqCVSurface tube = Tube();
  ZqSurfaceEdgeId edge;
  ASSERT_EQ(tube.NearestEdge(TqGePoint2d(0.001, 0.5), edge), ZqI::eOk);
  EXPECT_TRUE(edge.Edge() == ZqSurfaceEdgeId::kVLow || edge.Edge() == ZqSurfaceEdgeId::kVHigh);
  ASSERT_EQ(tube.NearestEdge(TqGePoint2d(0.5, 0.9), edge), ZqI::eOk);
  EXPECT_EQ(edge.Edge(), ZqSurfaceEdgeId::kVHigh);
  ZqSurfaceEdgeId untouched(ZqSurfaceEdgeId::kUHigh);
  EXPECT_EQ(s.NearestEdge(TqGePoint2d(NAN, 0.5), untouched), ZqI::eBadInput);
  EXPECT_EQ(ZqCVSurface().NearestEdge(TqGePoint2d(0.5, 0.5), untouched), ZqI::eNoResult);
  EXPECT_EQ(untouched.Edge(), ZqSurfaceEdgeId::kUHigh);
  // Closed both ways: no edge at all.
  ZqCVSurface torus = Tube();
  ASSERT_EQ(torus.ChangeToPeriodicInV(), ZqI::eOk);
  EXPECT_EQ(torus.NearestEdge(TqGePoint2d(0.5, 0.5), untouched), ZqI::eNotSupported);
}

// Degree 1 makes the spacing visible in the surface itself: with chord-length knots a straight row is
// walked at constant speed, so the parameter of each vertex is proportional to its distance along it.
TEST(ZqCVSurfaceEdits, ChordLengthAndCentripetalKnotsFollowTheNet) {
  struct Case {
    int mode;
    std::function<double(double)> leg;
  };
  for (const Case& c :
       {Case{0, [](double d) { return d; }}, Case{1, [](double d) { return std::sqrt(d); }}}) {
    // A flat net whose rows are all alike: legs 1, 2, 0.5, 2.5 in x, legs 2, 0.5, 1.5 in y.
    const double xs[5] = {0, 1, 3, 3.5, 6};
    const double ys[4] = {0, 2, 2.5, 4};
    std::vector<std::vector<ZqControlVertex>> rows;
    for (int i = 0; i < 5; ++i) {
      rows.emplace_back();
      for (int j = 0; j < 4; ++j) rows.back().emplace_back(xs[i], ys[j], 0.0, 1.0);
    }
    ZqCVSurface s = Make(rows, 2, 2, {0, 0, 1, 2, 3, 4, 4}, {1, 1, 1.3, 1.6, 2, 2});
    ASSERT_EQ(c.mode == 0 ? s.SetChordLengthKnots() : s.SetCentripetalKnots(), ZqI::eOk);
    const Form f(s);
    double totalX = 0, totalY = 0;
    for (int i = 1; i < 5; ++i) totalX += c.leg(xs[i] - xs[i - 1]);
    for (int j = 1; j < 4; ++j) totalY += c.leg(ys[j] - ys[j - 1]);
    double runX = 0, runY = 0;
    for (int i = 0; i < 5; ++i) {
      if (i > 0) runX += c.leg(xs[i] - xs[i - 1]);
      EXPECT_NEAR(f.data.knotsU[i + 1], 4.0 * runX / totalX, 1e-12) << c.mode << " " << i;
    }
    for (int j = 0; j < 4; ++j) {
      if (j > 0) runY += c.leg(ys[j] - ys[j - 1]);
      EXPECT_NEAR(f.data.knotsV[j + 1], 1.0 + runY / totalY, 1e-12) << c.mode << " " << j;
    }
    EXPECT_EQ(Vertices(s), Vertices(Make(rows, 2, 2, {0, 0, 1, 2, 3, 4, 4}, {1, 1, 1.3, 1.6, 2, 2})));
  }
}

TEST(ZqCVSurfaceEdits, ClosingASurfaceWhoseEndRowsCoincideDropsTheLastRow) {
  std::vector<std::vector<ZqControlVertex>> rows;
  for (int i = 0; i < 7; ++i) {
    const double a = 2.0 * M_PI * i / 6;
    rows.emplace_back();
    for (int j = 0; j < 4; ++j) rows.back().emplace_back(std::cos(a), std::sin(a), j, 1.0);
  }
  const std::vector<double> k = ZqNurbsMath::ClampedUniformKnots(3, 7);
  ZqCVSurface s = Make(rows, 4, 4, k, ZqNurbsMath::ClampedUniformKnots(3, 4));
  ASSERT_EQ(s.ChangeToPeriodicInU(), ZqI::eOk);
  EXPECT_EQ(s.NumberOfCVInU(), 6);
  // Only one column coinciding is not enough: every row is kept.
  rows[6][2].x += 0.5;
  ZqCVSurface t = Make(rows, 4, 4, k, ZqNurbsMath::ClampedUniformKnots(3, 4));
  ASSERT_EQ(t.ChangeToPeriodicInU(), ZqI::eOk);
  EXPECT_EQ(t.NumberOfCVInU(), 7);
}

TEST(ZqCVSurfaceEdits, RefusedEditsChangeNothing) {
  for (const NamedSurface& named : Surfaces()) {
    SCOPED_TRACE(named.name);
    ZqCVSurface s = named.make();
    const Form before(s);
    const Box box(s);
    int k = 42;
    EXPECT_EQ(s.InsertUCVs(NAN, k), ZqI::eBadInput);
    EXPECT_EQ(s.InsertVCVs(INFINITY, k), ZqI::eBadInput);
    EXPECT_EQ(k, 42);
    EXPECT_EQ(s.AddUKnot(NAN), ZqI::eBadInput);
    if (!s.IsPeriodicInU())
      for (double u : {box.u0, box.u1, box.u0 - 1.0, box.u1 + 2.0}) {
        EXPECT_EQ(s.AddUKnot(u), ZqI::eOutOfRange) << u;
        EXPECT_EQ(s.InsertUCVs(u, k), ZqI::eOutOfRange) << u;
      }
    for (double v : {box.v0, box.v1, box.v1 + 0.5}) {
      EXPECT_EQ(s.AddVKnot(v), ZqI::eOutOfRange) << v;
      EXPECT_EQ(s.InsertVCVs(v, k), ZqI::eOutOfRange) << v;
    }
    EXPECT_EQ(k, 42);
    // A knot of full multiplicity takes no more.
    ZqCVSurface full = s;
    const double u = box.u0 + 0.41 * (box.u1 - box.u0);
    while (full.AddUKnot(u) == ZqI::eOk) {
    }
    const Form fullBefore(full);
    EXPECT_EQ(full.AddUKnot(u), ZqI::eNotSupported);
    EXPECT_EQ(full.InsertUCVs(u, k), ZqI::eNotSupported);
    EXPECT_TRUE(Form(full) == fullBefore);
    EXPECT_EQ(full.NumberOfCVInU(), s.NumberOfCVInU() + s.OrderInU() - 1);
    // No structural edit while a bulk vertex edit is open.
    s.BeginCVMods();
    EXPECT_EQ(s.AddUKnot(u), ZqI::eNotSupported);
    EXPECT_EQ(s.ChangeVDegree(1), ZqI::eNotSupported);
    EXPECT_EQ(s.RemoveControlPointsInU(0), ZqI::eNotSupported);
    EXPECT_EQ(s.SetUniformKnots(), ZqI::eNotSupported);
    EXPECT_EQ(s.ChangeToOpenInU(), ZqI::eNotSupported);
    EXPECT_EQ(s.Extend(ZqSurfaceEdgeId(ZqSurfaceEdgeId::kVHigh), 1.0), ZqI::eNotSupported);
    EXPECT_EQ(s.RedistributeControlPoints(8, 8), ZqI::eNotSupported);
    EXPECT_EQ(s.EndCVMods(), ZqI::eOk);
    EXPECT_TRUE(Form(s) == before);
  }
}

TEST(ZqCVSurfaceEdits, EditsOnAnEmptySurfaceAnswerNoResult) {
  ZqCVSurface s;
  int k = 0;
  EXPECT_EQ(s.ChangeUDegree(2), ZqI::eNoResult);
  EXPECT_EQ(s.ChangeVDegree(2), ZqI::eNoResult);
  EXPECT_EQ(s.AddUKnot(0.5), ZqI::eNoResult);
  EXPECT_EQ(s.AddVKnot(0.5), ZqI::eNoResult);
  EXPECT_EQ(s.InsertUCVs(0.5, k), ZqI::eNoResult);
  EXPECT_EQ(s.InsertVCVs(0.5, k), ZqI::eNoResult);
  EXPECT_EQ(s.RemoveControlPointsInU(0), ZqI::eNoResult);
  EXPECT_EQ(s.RemoveControlPointsInV(0), ZqI::eNoResult);
  EXPECT_EQ(s.RedistributeControlPoints(5, 5), ZqI::eNoResult);
  EXPECT_EQ(s.RedistributeControlPoints(0.1), ZqI::eNoResult);
  EXPECT_EQ(s.SetChordLengthKnots(), ZqI::eNoResult);
  EXPECT_EQ(s.SetCentripetalKnots(), ZqI::eNoResult);
  EXPECT_EQ(s.SetUniformKnots(), ZqI::eNoResult);
  EXPECT_EQ(s.ChangeToPeriodicInU(), ZqI::eNoResult);
  EXPECT_EQ(s.ChangeToOpenInV(), ZqI::eNoResult);
  EXPECT_EQ(s.Extend(ZqSurfaceEdgeId(ZqSurfaceEdgeId::kULow), 1.0), ZqI::eNoResult);
  EXPECT_FALSE(s.IsValid());
}

TEST(ZqCVSurfaceEdits, EditsOnACopyLeaveTheOriginalAndEditedSurfacesSaveAndLoad) {
  const ZqCVSurface original = Wavy(true);
  const Form before(original);
  std::unique_ptr<ZqCVSurface> copy(ZqCVSurface::Cast(original.Copy()));
  ASSERT_TRUE(copy);
  int k = 0;
  ASSERT_EQ(copy->InsertUCVs(0.5, k), ZqI::eOk);
  ASSERT_EQ(copy->ChangeToPeriodicInV(), ZqI::eOk);
  ASSERT_EQ(copy->Extend(ZqSurfaceEdgeId(ZqSurfaceEdgeId::kUHigh), 1.0), ZqI::eOk);
  EXPECT_TRUE(Form(original) == before);
  EXPECT_FALSE(Form(*copy) == before);
  ZqCVSurface loaded;
  ASSERT_EQ(zqtest::LoadFromBytes(SaveToBytes(*copy), loaded), IOResultOk);
  EXPECT_TRUE(Form(loaded) == Form(*copy));
}

// A sharing copy behaves as a copy of its own: every kind of edit, on either side of a pair or of three
// sharing one surface (evaluators warm), leaves the others as they were and gives what the same edit
// gives a deep copy; once the copies are gone the original edits as before.
TEST_P(ZqCVSurfaceEdit, ASharingCopyIsASurfaceOfItsOwn) {
  const ZqCVSurface before = GetParam().make();
  ASSERT_TRUE(before.IsValid());
  const ZqControlVertex moved(7, -3, 2, 1.5);
  TqGeMatrix3d shift;
  shift.setToTranslation(TqGeVector3d(1, 2, 3));
  const std::vector<std::pair<std::string, std::function<ZqI::errCode(ZqCVSurface&)>>> edits = {
      {"vertex", [&](ZqCVSurface& s) { return s.SetControlVertexInner(1, 1, &moved); }},
      {"bulk vertices",
       [&](ZqCVSurface& s) {
         s.BeginCVMods();
         s.SetControlVertexInner(0, 0, &moved);
         s.SetControlVertexInner(1, 2, &moved);
         return s.EndCVMods();
       }},
      {"knot",
       [](ZqCVSurface& s) {
         const Box b(s);
         return s.AddVKnot(b.v0 + 0.37 * (b.v1 - b.v0));
       }},
      {"transform", [&](ZqCVSurface& s) { return s.Transform(shift); }},
  };
  const Box box(before);
  for (const auto& [name, edit] : edits) {
    ZqCVSurface expected = before;
    ASSERT_EQ(edit(expected), ZqI::eOk) << name;
    for (const int edited : {0, 1, 2}) {
      SCOPED_TRACE(name + ", surface " + std::to_string(edited) + " edited");
      ZqCVSurface original = before;
      std::unique_ptr<ZqCVSurface> first(original.SharingCopy());
      ASSERT_TRUE(first);
      std::unique_ptr<ZqCVSurface> second(first->SharingCopy());
      ASSERT_TRUE(second);
      ZqCVSurface* all[3] = {&original, first.get(), second.get()};
      for (ZqCVSurface* s : all) {
        ASSERT_TRUE(Form(*s) == Form(before));
        ExpectSameOn(*s, before, box, 0.0, 7);
      }
      ASSERT_EQ(edit(*all[edited]), ZqI::eOk);
      for (int k = 0; k < 3; ++k) {
        const ZqCVSurface& s = *all[k];
        EXPECT_TRUE(Form(s) == Form(k == edited ? expected : before)) << k;
        ExpectSameOn(s, k == edited ? expected : before, box, 0.0, 7);
      }
    }
  }
  ZqCVSurface original = before;
  delete original.SharingCopy();
  ExpectSameOn(original, before, box, 0.0, 7);
  ASSERT_EQ(original.SetControlVertexInner(1, 1, &moved), ZqI::eOk);
  EXPECT_EQ(original.ControlVertex(1, 1), moved);
}

TEST(ZqCVSurfaceEdits, ShapeEditsDropFitParametersAndKnotInsertionKeepsThem) {
  TqArray<TqGePoint3d> pts;
  for (int i = 0; i < 5; ++i)
    for (int j = 0; j < 5; ++j) pts.append(TqGePoint3d(i, j, std::sin(i + 0.5 * j)));
  ZqSurface* out = nullptr;
  ASSERT_EQ(ZqI::CreateFitPntSurface(5, 5, pts, out), ZqI::eOk);
  std::unique_ptr<ZqSurface> fit(out);
  ZqCVSurface* s = ZqCVSurface::Cast(fit.get());
  ASSERT_NE(s, nullptr);
  ASSERT_FALSE(s->FitParametersU().empty());
  ASSERT_EQ(s->AddUKnot(0.5), ZqI::eOk);
  EXPECT_EQ(s->FitParametersU().size(), 5u);
  ASSERT_EQ(s->SetUniformKnots(), ZqI::eOk);
  EXPECT_TRUE(s->FitParametersU().empty());
  EXPECT_TRUE(s->FitParametersV().empty());
}

}  // namespace
