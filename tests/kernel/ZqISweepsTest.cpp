// The sweep and N-sided blend builders against geometric truths: a section swept along a straight rail
// is its extrusion, a circle swept around a circle is a torus, one section gives a constant section;
// two rails carry a spanning section as an extrusion and, diverging, scale it so its ends ride on both
// rails; the snap matrices put a section off the rail onto it; a blend meets its boundaries, matches a
// surface's normals along its edge, and fills a flat square flat; only 3 or 4 boundaries build.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "ZqBuilderTestUtil.h"
#include "host/Tab.h"
#include "kernel/ZqCVSurface.h"
#include "kernel/ZqISurfaces.h"
#include "kernel/ZqISweeps.h"

namespace {

using zqtest::At;
using zqtest::Circle;
using zqtest::Line;

constexpr double kPi = 3.14159265358979323846;

template <class T>
Tab<T> TabOf(const std::vector<T>& v) {
  Tab<T> t;
  if (!v.empty()) t.Append(static_cast<int>(v.size()), v.data());
  return t;
}

TqGePoint3d S(const ZqSurface& s, double u, double v) {
  TqGePoint3d p;
  EXPECT_EQ(s.Evaluate(u, v, p), ZqI::eOk) << u << ", " << v;
  return p;
}

struct Box {
  double uLo = 0, uHi = 0, vLo = 0, vHi = 0;
  explicit Box(const ZqSurface& s) { s.ParameterRange(uLo, uHi, vLo, vHi); }
  double U(int i, int n) const { return uLo + (uHi - uLo) * i / n; }
  double V(int j, int n) const { return vLo + (vHi - vLo) * j / n; }
};

// A curve of the given degree on its control points, uniform knots on [0, 1].
ZqCVCurve Spline(int degree, const std::vector<TqGePoint3d>& pts) {
  std::vector<ZqControlVertex> cvs;
  for (const auto& p : pts) cvs.push_back({p.x, p.y, p.z, 1});
  const int n = static_cast<int>(pts.size());
  std::vector<double> knots;
  for (int i = 0; i <= degree; ++i) knots.push_back(0.0);
  for (int i = 1; i < n - degree; ++i) knots.push_back(double(i) / (n - degree));
  for (int i = 0; i <= degree; ++i) knots.push_back(1.0);
  return ZqCVCurve(degree, n, cvs.data(), static_cast<int>(knots.size()), knots.data(), false);
}

ZqCVCurve Moved(ZqCVCurve c, const TqGeMatrix3d& m) {
  EXPECT_EQ(c.Transform(m), ZqI::eOk);
  return c;
}

// (x, y, z) -> (x, z, y): a curve drawn in z = 0 stood up into y = 0.
TqGeMatrix3d XZ() {
  TqGeMatrix3d m;
  m(1, 1) = 0, m(1, 2) = 1, m(2, 1) = 1, m(2, 2) = 0;
  return m;
}

std::vector<ZqCurve*> Mutable(const std::vector<const ZqCurve*>& sections) {
  std::vector<ZqCurve*> p;
  for (const ZqCurve* c : sections) p.push_back(const_cast<ZqCurve*>(c));
  return p;
}

std::unique_ptr<ZqSurface> Sweep1(const ZqCurve& rail, const std::vector<const ZqCurve*>& sections, int type,
                                  TqGeVector3d up = TqGeVector3d(0, 0, 0)) {
  ZqSurface stale;
  ZqSurface* out = &stale;  // the builder must overwrite it
  const ZqI::errCode code =
      ZqI::Create1RailSweepSurface(&rail, TabOf(Mutable(sections)), Tab<int>(), Tab<double>(), type, up, out);
  EXPECT_EQ(code, ZqI::eOk);
  EXPECT_NE(out, &stale);
  EXPECT_EQ(out == nullptr, code != ZqI::eOk);
  return std::unique_ptr<ZqSurface>(out == &stale ? nullptr : out);
}

std::unique_ptr<ZqSurface> Sweep2(const ZqCurve& r1, const ZqCurve& r2,
                                  const std::vector<const ZqCurve*>& sections, int parallel, int scale) {
  ZqSurface stale;
  ZqSurface* out = &stale;
  const ZqI::errCode code = ZqI::Create2RailSweepSurface(&r1, &r2, 0, TabOf(Mutable(sections)), Tab<int>(),
                                                         Tab<double>(), parallel, scale, out);
  EXPECT_EQ(code, ZqI::eOk);
  EXPECT_NE(out, &stale);
  EXPECT_EQ(out == nullptr, code != ZqI::eOk);
  return std::unique_ptr<ZqSurface>(out == &stale ? nullptr : out);
}

// Distance from p to the polyline of count + 1 points of f(t), t in [0, 1].
template <class F>
double DistanceToPolyline(const TqGePoint3d& p, F f, int count) {
  double best = 1e300;
  TqGePoint3d a = f(0.0);
  for (int i = 1; i <= count; ++i) {
    const TqGePoint3d b = f(double(i) / count);
    const TqGeVector3d ab = b - a, ap = p - a;
    const double len2 = ab.dotProduct(ab);
    const double t = len2 > 0 ? std::clamp(ap.dotProduct(ab) / len2, 0.0, 1.0) : 0.0;
    best = std::min(best, (p - (a + ab * t)).length());
    a = b;
  }
  return best;
}

// The parameters of box edge e (0 u-low, 1 u-high, 2 v-low, 3 v-high) at the fraction t.
void EdgeUV(const Box& b, int e, double t, double& u, double& v) {
  u = e < 2 ? (e == 0 ? b.uLo : b.uHi) : b.uLo + t * (b.uHi - b.uLo);
  v = e < 2 ? b.vLo + t * (b.vHi - b.vLo) : (e == 2 ? b.vLo : b.vHi);
}

// Distance from p to the nearest of the surface's four box edges (sampled densely).
double DistanceToEdges(const ZqSurface& s, const TqGePoint3d& p) {
  const Box b(s);
  double d = 1e300;
  for (int e = 0; e < 4; ++e)
    d = std::min(d, DistanceToPolyline(
                        p,
                        [&](double t) {
                          double u, v;
                          EdgeUV(b, e, t, u, v);
                          return S(s, u, v);
                        },
                        1500));
  return d;
}

// ---- one rail

TEST(ZqOneRailSweep, StraightRailGivesTheExtrusionOfTheSection) {
  const ZqCVCurve rail = Line(TqGePoint3d(1, 1, 0), TqGePoint3d(1, 1, 10));
  const ZqCVCurve section = zqtest::PlanarArcCubic();  // in z = 0, off the rail's line
  for (int type : {ZqI::kSweepParallel, ZqI::kSweepDefault}) {
    auto s = Sweep1(rail, {&section}, type);
    ASSERT_TRUE(s);
    const Box b(*s);
    for (int i = 0; i <= 20; ++i)
      for (int j = 0; j <= 20; ++j) {
        const double u = b.U(i, 20), v = b.V(j, 20);
        EXPECT_LT(S(*s, u, v).distanceTo(At(section, v) + TqGeVector3d(0, 0, 10 * u)), 1e-9)
            << type << " " << u << " " << v;
      }
  }
}

TEST(ZqOneRailSweep, CircleAlongCircleIsATorus) {
  const double R = 5.0, r = 1.0;
  const ZqCVCurve rail = Circle(TqGePoint3d(0, 0, 0), R);
  const ZqCVCurve tube = Moved(Circle(TqGePoint3d(R, 0, 0), r), XZ());  // in y = 0 about (R, 0, 0)
  auto s = Sweep1(rail, {&tube}, ZqI::kSweepDefault);
  ASSERT_TRUE(s);
  const Box b(*s);
  double worst = 0.0, maxAngle = 0.0;
  for (int i = 0; i <= 200; ++i)
    for (int j = 0; j <= 40; ++j) {
      const TqGePoint3d p = S(*s, b.U(i, 200), b.V(j, 40));
      const double rho = std::hypot(p.x, p.y);
      worst = std::max(worst, std::fabs(std::hypot(rho - R, p.z) - r));
      maxAngle = std::max(maxAngle, std::atan2(p.y, p.x));
    }
  EXPECT_LT(worst, 1e-4 * R);
  EXPECT_GT(maxAngle, 0.9 * kPi);  // it goes all the way round
  // The tube closes up where the rail does.
  for (int j = 0; j <= 10; ++j)
    EXPECT_LT(S(*s, b.uLo, b.V(j, 10)).distanceTo(S(*s, b.uHi, b.V(j, 10))), 1e-6);
}

TEST(ZqOneRailSweep, OneSectionKeepsItsShapeAlongACurvedRail) {
  // A planar curved rail; the section, standing at the rail's start (the rail point nearest the centre of
  // its vertices), travels unchanged in the frame: the distances between its points are the same at every
  // station.
  const ZqCVCurve rail = zqtest::PlanarArcCubic();
  const ZqCVCurve section = Spline(2, {{0, 0, -1}, {-1, 0.5, 0}, {0, 0, 1}});
  for (int type : {ZqI::kSweepDefault, ZqI::kSweepUpVector}) {
    auto s = Sweep1(rail, {&section}, type, TqGeVector3d(0, 0, 1));
    ASSERT_TRUE(s);
    const Box b(*s);
    const double chord = At(section, 0.0).distanceTo(At(section, 1.0));
    const double bend = At(section, 0.0).distanceTo(At(section, 0.5));
    for (int i = 0; i <= 50; ++i) {
      const double u = b.U(i, 50);
      EXPECT_NEAR(S(*s, u, b.vLo).distanceTo(S(*s, u, b.vHi)), chord, 1e-3) << type << " " << u;
      EXPECT_NEAR(S(*s, u, b.vLo).distanceTo(S(*s, u, 0.5 * (b.vLo + b.vHi))), bend, 1e-3)
          << type << " " << u;
    }
    for (int j = 0; j <= 10; ++j)  // the section itself is met where it stands
      EXPECT_LT(S(*s, b.uLo, b.V(j, 10)).distanceTo(At(section, b.V(j, 10))), 1e-9);
    if (type == ZqI::kSweepUpVector)  // upright against +z: the ends stay one above the other
      for (int i = 0; i <= 20; ++i) {
        const TqGeVector3d d = S(*s, b.U(i, 20), b.vHi) - S(*s, b.U(i, 20), b.vLo);
        EXPECT_NEAR(d.x, 0.0, 1e-6);
        EXPECT_NEAR(d.y, 0.0, 1e-6);
      }
  }
}

TEST(ZqOneRailSweep, TwoSectionsAreMetAndBlended) {
  const ZqCVCurve rail = Line(TqGePoint3d(0, 0, 0), TqGePoint3d(0, 0, 10));
  const ZqCVCurve small = Circle(TqGePoint3d(0, 0, 0), 1.0), big = Circle(TqGePoint3d(0, 0, 10), 3.0);
  auto s = Sweep1(rail, {&small, &big}, ZqI::kSweepParallel);
  ASSERT_TRUE(s);
  const Box b(*s);
  for (int j = 0; j <= 16; ++j) {
    const double v = b.V(j, 16);
    EXPECT_LT(S(*s, b.uLo, v).distanceTo(At(small, v)), 1e-9);
    EXPECT_LT(S(*s, b.uHi, v).distanceTo(At(big, v)), 1e-9);
    const TqGePoint3d mid = S(*s, 0.5, v);  // half way along: the radius half way
    EXPECT_NEAR(std::hypot(mid.x, mid.y), 2.0, 1e-6);
  }
}

TEST(ZqOneRailSweep, ReverseAndStartPlaceTheSection) {
  const ZqCVCurve rail = Line(TqGePoint3d(0, 0, 0), TqGePoint3d(0, 0, 4));
  const ZqCVCurve arc = zqtest::PlanarArcCubic();
  const ZqCVCurve ring = Circle(TqGePoint3d(0, 0, 0), 2.0);
  struct Case {
    const ZqCVCurve* section;
    int reverse;
    double start;
    double (*map)(double);  // section parameter met at surface v
  };
  const Case cases[] = {
      {&arc, 1, 0.0, [](double v) { return 1.0 - v; }},
      {&ring, 0, 0.25, [](double v) { return std::fmod(0.25 + v, 1.0); }},
      {&ring, 1, 0.25, [](double v) { return std::fmod(1.25 - v, 1.0); }},
  };
  for (const Case& c : cases) {
    ZqSurface* out = nullptr;
    const std::vector<ZqCurve*> one = {const_cast<ZqCVCurve*>(c.section)};
    ASSERT_EQ(
        ZqI::Create1RailSweepSurface(&rail, TabOf(one), TabOf<int>({c.reverse}), TabOf<double>({c.start}),
                                     ZqI::kSweepParallel, TqGeVector3d(), out),
        ZqI::eOk);
    std::unique_ptr<ZqSurface> s(out);
    const Box b(*s);
    for (int j = 0; j <= 16; ++j)
      EXPECT_LT(S(*s, b.uLo, b.V(j, 16)).distanceTo(At(*c.section, c.map(b.V(j, 16)))), 1e-9)
          << c.reverse << " " << c.start << " " << j;
  }
}

TEST(ZqOneRailSweep, RefusesMissingInputs) {
  const ZqCVCurve rail = Line(TqGePoint3d(0, 0, 0), TqGePoint3d(0, 0, 1));
  const ZqCVCurve empty;
  const std::vector<ZqCurve*> one = {const_cast<ZqCVCurve*>(&rail)};
  const std::vector<ZqCurve*> blank = {const_cast<ZqCVCurve*>(&empty)};
  for (const ZqCurve* r : {static_cast<const ZqCurve*>(nullptr), static_cast<const ZqCurve*>(&empty)}) {
    ZqSurface* out = nullptr;
    EXPECT_EQ(ZqI::Create1RailSweepSurface(r, TabOf(one), Tab<int>(), Tab<double>(), 0, TqGeVector3d(), out),
              ZqI::eBadInput);
    EXPECT_EQ(out, nullptr);
  }
  ZqSurface* out = nullptr;
  EXPECT_EQ(
      ZqI::Create1RailSweepSurface(&rail, Tab<ZqCurve*>(), Tab<int>(), Tab<double>(), 0, TqGeVector3d(), out),
      ZqI::eBadInput);
  EXPECT_EQ(
      ZqI::Create1RailSweepSurface(&rail, TabOf(blank), Tab<int>(), Tab<double>(), 0, TqGeVector3d(), out),
      ZqI::eBadInput);
  EXPECT_EQ(out, nullptr);
}

TEST(ZqOneRailSweep, SnapPutsASectionOffTheRailOntoIt) {
  const ZqCVCurve rail = zqtest::PlanarArcCubic();
  // A section well away from the rail, running towards it (its end is the nearer one).
  const ZqCVCurve section = Line(TqGePoint3d(3, 2, 5), TqGePoint3d(2.5, 2.5, 1));
  for (int location : {0, 1, 2}) {
    TqGeMatrix3d m;
    double param = -1.0;
    int flip = -1;
    ASSERT_EQ(ZqI::OneRailSweepSnapMatrix(&rail, &section, location, m, param, flip), ZqI::eOk);
    ZqCVCurve moved = Moved(section, m);
    if (flip) {
      ASSERT_EQ(moved.Reverse(), ZqI::eOk);
    }
    double a, e;
    ASSERT_EQ(moved.ParameterRange(a, e), ZqI::eOk);
    // Its start now lies on the rail at the answered parameter; its shape is unchanged.
    EXPECT_LT(At(moved, a).distanceTo(At(rail, param)), 1e-9) << location;
    EXPECT_NEAR(At(moved, a).distanceTo(At(moved, e)), At(section, 0).distanceTo(At(section, 1)), 1e-9);
    if (location == 0) {
      EXPECT_EQ(param, 0.0);
    }
    if (location == 1) {
      EXPECT_EQ(param, 1.0);
    }
    if (location == 2) {
      EXPECT_EQ(flip, 1);  // the end was the nearer one
      EXPECT_GT(param, 0.0);
      EXPECT_LT(param, 1.0);
    }
  }
  TqGeMatrix3d m;
  m.setToScaling(2.0);
  double param;
  int flip;
  EXPECT_EQ(ZqI::OneRailSweepSnapMatrix(nullptr, &section, 0, m, param, flip), ZqI::eBadInput);
  EXPECT_TRUE(m.isIdentity());
}

// The snap onto the nearest rail point answers the nearest point of the whole rail: no point of a
// dense sampling is nearer, and inside the rail the offset is perpendicular to it. Rails of many spans
// (where most spans are never looked at), a rational circle (points on its axis see every point at
// one distance), a high degree and a periodic rational loop; points near and far, inside bends and
// beyond the ends.
TEST(ZqOneRailSweep, SnapFindsTheNearestPointOfTheWholeRail) {
  std::vector<TqGePoint3d> wavy, high;
  for (int i = 0; i < 300; ++i) wavy.emplace_back(0.1 * i, std::sin(0.21 * i), 0.3 * std::cos(0.13 * i));
  for (int i = 0; i < 40; ++i)
    high.emplace_back(std::cos(0.3 * i) * (1 + 0.05 * i), std::sin(0.3 * i), 0.1 * i);
  std::vector<ZqControlVertex> loop;
  for (int i = 0; i < 7; ++i)
    loop.push_back(
        {3 * std::cos(0.9 * i), 2 * std::sin(0.9 * i), 0.5 * std::sin(2.0 * i), 1.0 + 0.3 * (i % 2)});
  const double period[8] = {0, 1, 2, 3.5, 4, 5, 6, 7};
  const ZqCVCurve rails[] = {Spline(3, wavy), zqtest::Circle(TqGePoint3d(1, 2, 0), 3.0), Spline(5, high),
                             ZqCVCurve(3, 7, loop.data(), 8, period, true)};
  for (const ZqCVCurve& rail : rails) {
    ASSERT_TRUE(rail.IsValid());
    double a, e;
    ASSERT_EQ(rail.ParameterRange(a, e), ZqI::eOk);
    std::vector<TqGePoint3d> dense;
    for (int i = 0; i <= 20000; ++i) dense.push_back(At(rail, a + (e - a) * i / 20000));
    TqGePoint3d lo = dense[0], hi = dense[0];
    for (const TqGePoint3d& q : dense) {
      lo = TqGePoint3d(std::min(lo.x, q.x), std::min(lo.y, q.y), std::min(lo.z, q.z));
      hi = TqGePoint3d(std::max(hi.x, q.x), std::max(hi.y, q.y), std::max(hi.z, q.z));
    }
    const TqGeVector3d size = hi - lo;
    unsigned seed = 7;
    auto next = [&] {
      seed = seed * 1103515245u + 12345u;
      return ((seed >> 8) % 100000) / 100000.0;
    };
    std::vector<TqGePoint3d> points = {
        At(rail, a), At(rail, 0.5 * (a + e)), TqGePoint3d(1, 2, 0), TqGePoint3d(1, 2, 5), lo - size,
        hi + size};
    for (int k = 0; k < 40; ++k)
      points.emplace_back(lo.x + size.x * (1.4 * next() - 0.2), lo.y + size.y * (1.4 * next() - 0.2),
                          lo.z + size.z * (1.4 * next() - 0.2) + (k % 3) * 0.5);
    for (const TqGePoint3d& p : points) {
      // A section from p straight away from everything: p is its end nearer the rail.
      const ZqCVCurve section = Line(p, p + TqGeVector3d(0, 0, 1e4));
      TqGeMatrix3d m;
      double param = -1.0;
      int flip = -1;
      ASSERT_EQ(ZqI::OneRailSweepSnapMatrix(&rail, &section, 2, m, param, flip), ZqI::eOk);
      ASSERT_EQ(flip, 0);
      ASSERT_GE(param, a);
      ASSERT_LE(param, e);
      const double found = At(rail, param).distanceTo(p);
      double sampled = 1e300;
      for (const TqGePoint3d& q : dense) sampled = std::min(sampled, q.distanceTo(p));
      EXPECT_LE(found, sampled + 1e-12 * (1.0 + sampled)) << p.x << " " << p.y << " " << p.z;
      if (param > a && param < e && found > 1e-9) {
        const TqGeVector3d t = zqtest::TangentAt(rail, param);
        EXPECT_LT(std::fabs((At(rail, param) - p).dotProduct(t)) / (t.length() * found), 1e-9)
            << p.x << " " << p.y << " " << p.z;
      }
    }
  }
}

// ---- two rails

TEST(ZqTwoRailSweep, ParallelStraightRailsGiveTheExtrusion) {
  const ZqCVCurve r1 = Line(TqGePoint3d(0, 0, 0), TqGePoint3d(0, 8, 0));
  const ZqCVCurve r2 = Line(TqGePoint3d(4, 0, 0), TqGePoint3d(4, 8, 0));
  const ZqCVCurve section = Moved(Spline(2, {{0, 0, 0}, {2, 3, 0}, {4, 0, 0}}), XZ());  // an arch in y = 0
  for (int parallel : {0, 1})
    for (int scale : {0, 1}) {
      auto s = Sweep2(r1, r2, {&section}, parallel, scale);
      ASSERT_TRUE(s);
      const Box b(*s);
      for (int i = 0; i <= 20; ++i)
        for (int j = 0; j <= 20; ++j) {
          const double u = b.U(i, 20), v = b.V(j, 20);
          EXPECT_LT(S(*s, u, v).distanceTo(At(section, v) + TqGeVector3d(0, 8 * u, 0)), 1e-9)
              << parallel << scale << " " << u << " " << v;
        }
    }
}

TEST(ZqTwoRailSweep, DivergingRailsScaleTheSectionOntoBoth) {
  const ZqCVCurve r1 = Spline(3, {{0, 0, 0}, {-1, 3, 0}, {-2, 6, 1}, {-4, 10, 0}});
  const ZqCVCurve r2 = Spline(2, {{2, 0, 0}, {4, 5, 0}, {8, 10, 0}});
  const ZqCVCurve section = Moved(Spline(2, {{0, 0, 0}, {1, 1.5, 0}, {2, 0, 0}}), XZ());  // rises 0.75 over 2
  for (int scale : {0, 1}) {
    auto s = Sweep2(r1, r2, {&section}, 0, scale);
    ASSERT_TRUE(s);
    const Box b(*s);
    double off1 = 0.0, off2 = 0.0;
    for (int i = 0; i <= 400; ++i) {
      const double u = b.U(i, 400);
      off1 = std::max(off1, DistanceToPolyline(
                                S(*s, u, b.vLo), [&](double t) { return At(r1, t); }, 4000));
      off2 = std::max(off2, DistanceToPolyline(
                                S(*s, u, b.vHi), [&](double t) { return At(r2, t); }, 4000));
    }
    EXPECT_LT(off1, 1e-3) << scale;
    EXPECT_LT(off2, 1e-3) << scale;
    // At the far end the span is wider: uniform scaling raises the arch with it, the chord-only stretch
    // keeps its height.
    const TqGePoint3d a = S(*s, b.uHi, b.vLo), e = S(*s, b.uHi, b.vHi),
                      top = S(*s, b.uHi, 0.5 * (b.vLo + b.vHi));
    const TqGeVector3d chord = e - a;
    const TqGeVector3d rise = (top - a) - chord * ((top - a).dotProduct(chord) / chord.dotProduct(chord));
    EXPECT_NEAR(rise.length(), scale ? 0.75 / 2.0 * chord.length() : 0.75, 1e-6) << scale;
  }
}

TEST(ZqTwoRailSweep, TranslatedRailsWithParallelGiveATranslationSweep) {
  const ZqCVCurve r1 = Spline(3, {{0, 0, 0}, {2, 3, 0}, {5, 4, 1}, {8, 3, 0}, {10, 0, 0}});
  TqGeMatrix3d shift;
  shift.setToTranslation(TqGeVector3d(0, 0, 3));
  const ZqCVCurve r2 = Moved(r1, shift);
  const ZqCVCurve section = Spline(2, {{0, 0, 0}, {0.5, -0.5, 1.5}, {0, 0, 3}});
  auto s = Sweep2(r1, r2, {&section}, 1, 1);
  ASSERT_TRUE(s);
  const Box b(*s);
  for (int i = 0; i <= 30; ++i) {
    const double u = b.U(i, 30);
    const TqGePoint3d o = S(*s, u, b.vLo);
    for (int j = 0; j <= 10; ++j)
      EXPECT_LT(S(*s, u, b.V(j, 10)).distanceTo(o + (At(section, b.V(j, 10)) - At(section, 0.0))), 1e-9);
  }
}

TEST(ZqTwoRailSweep, SnapMapsTheSectionEndsOntoTheRails) {
  const ZqCVCurve r1 = Line(TqGePoint3d(0, 0, 0), TqGePoint3d(0, 8, 0));
  const ZqCVCurve r2 = Spline(2, {{4, 0, 0}, {5, 4, 0}, {4, 8, 0}});
  // Off both rails, tilted and running from rail 2's side to rail 1's.
  const ZqCVCurve section = Spline(2, {{6, 3, 2}, {3, 4, 4}, {1, 5, 3}});
  for (int location : {0, 1, 2}) {
    TqGeMatrix3d m;
    double p1 = -1, p2 = -1;
    int flip = -1;
    ASSERT_EQ(ZqI::TwoRailSweepSnapMatrix(&r1, &r2, &section, location, m, p1, p2, flip), ZqI::eOk);
    EXPECT_EQ(flip, 1) << location;
    ZqCVCurve moved = Moved(section, m);
    if (flip) {
      ASSERT_EQ(moved.Reverse(), ZqI::eOk);
    }
    double a, e;
    ASSERT_EQ(moved.ParameterRange(a, e), ZqI::eOk);
    EXPECT_LT(At(moved, a).distanceTo(At(r1, p1)), 1e-9) << location;
    EXPECT_LT(At(moved, e).distanceTo(At(r2, p2)), 1e-9) << location;
  }
  const ZqCVCurve closed = Circle(TqGePoint3d(0, 0, 0), 1.0);
  TqGeMatrix3d m;
  double p1, p2;
  int flip;
  EXPECT_EQ(ZqI::TwoRailSweepSnapMatrix(&r1, &r2, &closed, 0, m, p1, p2, flip), ZqI::eBadInput);
}

// ---- N-sided blend

struct Blend {
  std::vector<ZqObject*> objects;
  std::vector<ZqSurfaceEdgeId> edges;
  ZqI::errCode code = ZqI::eOk;
  std::unique_ptr<ZqSurface> surface;
  void Build() {
    ZqSurface stale;
    ZqSurface* out = &stale;
    code = ZqI::CreateNSidedBlendSurface(TabOf(objects), TabOf(edges), out);
    EXPECT_NE(out, &stale);
    EXPECT_EQ(out == nullptr, code != ZqI::eOk);
    surface.reset(out == &stale ? nullptr : out);
  }
};

TEST(ZqNSidedBlend, FourStraightEdgesOfAPlanarSquareGiveAFlatPatch) {
  // Given in any order and direction.
  ZqCVCurve a = Line({0, 0, 0}, {2, 0, 0}), b = Line({2, 2, 0}, {2, 0, 0}), c = Line({2, 2, 0}, {0, 2, 0}),
            d = Line({0, 0, 0}, {0, 2, 0});
  Blend blend;
  blend.objects = {&a, &c, &b, &d};
  blend.edges.resize(4);
  blend.Build();
  ASSERT_EQ(blend.code, ZqI::eOk);
  const Box box(*blend.surface);
  for (int i = 0; i <= 20; ++i)
    for (int j = 0; j <= 20; ++j) {
      const TqGePoint3d p = S(*blend.surface, box.U(i, 20), box.V(j, 20));
      EXPECT_NEAR(p.z, 0.0, 1e-9);
      EXPECT_GT(p.x, -1e-9);
      EXPECT_LT(p.x, 2 + 1e-9);
      EXPECT_GT(p.y, -1e-9);
      EXPECT_LT(p.y, 2 + 1e-9);
    }
}

TEST(ZqNSidedBlend, MeetsCurvedBoundariesOfThreeAndFourSides) {
  ZqCVCurve a = Spline(2, {{0, 0, 0}, {1, -0.3, 0.5}, {2, 0, 0}});
  ZqCVCurve b = Spline(3, {{2, 0, 0}, {2.4, 0.7, 0.2}, {2.2, 1.4, 0.8}, {2, 2, 1}});
  ZqCVCurve c = Spline(2, {{2, 2, 1}, {1, 2.5, 1.5}, {0, 2, 0.5}});
  ZqCVCurve d = Spline(2, {{0, 2, 0.5}, {-0.4, 1, 0.1}, {0, 0, 0}});
  ZqCVCurve closeTri = Spline(2, {{2, 2, 1}, {0.7, 1.2, 1.2}, {0, 0, 0}});
  for (int sides : {3, 4}) {
    Blend blend;
    blend.objects =
        sides == 4 ? std::vector<ZqObject*>{&a, &b, &c, &d} : std::vector<ZqObject*>{&a, &b, &closeTri};
    blend.edges.resize(blend.objects.size());
    blend.Build();
    ASSERT_EQ(blend.code, ZqI::eOk) << sides;
    double worst = 0.0;
    for (ZqObject* o : blend.objects)
      for (int k = 0; k <= 40; ++k)
        worst = std::max(worst, DistanceToEdges(*blend.surface, At(*ZqCurve::Cast(o), k / 40.0)));
    EXPECT_LT(worst, 1e-4 * 3.0) << sides;  // within 1e-4 of the boundaries' size
  }
}

TEST(ZqNSidedBlend, MatchesASurfaceInputsNormalsAlongItsEdge) {
  // A curved surface z = -y^2 over y in [-1, 0], x in [0, 1]; its u-high edge is the x axis from 0 to 1.
  std::vector<std::vector<ZqControlVertex>> rows(3);
  std::vector<const ZqControlVertex*> ptrs;
  const double ys[3] = {-1, -0.5, 0}, zs[3] = {-1, 0, 0};
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) rows[i].push_back({0.5 * j, ys[i], zs[i], 1});
    ptrs.push_back(rows[i].data());
  }
  const double k[6] = {0, 0, 0, 1, 1, 1};
  ZqSurface* made = nullptr;
  ASSERT_EQ(ZqI::CreateSurfaceFromNurbsDataWithOutHiddenCVs(3, 3, ptrs.data(), 3, 3, 6, 6, k, k, 0, 0, made),
            ZqI::eOk);
  std::unique_ptr<ZqSurface> base(made);
  // The other three sides leave the edge level and rise to z = 0.5 at y = 1.
  ZqCVCurve bc = Spline(2, {{1, 0, 0}, {1, 0.5, 0}, {1, 1, 0.5}});
  ZqCVCurve cd = Line({1, 1, 0.5}, {0, 1, 0.5});
  ZqCVCurve da = Spline(2, {{0, 1, 0.5}, {0, 0.5, 0}, {0, 0, 0}});
  Blend blend;
  blend.objects = {base.get(), &bc, &cd, &da};
  blend.edges = {ZqSurfaceEdgeId(ZqSurfaceEdgeId::kUHigh), ZqSurfaceEdgeId(), ZqSurfaceEdgeId(),
                 ZqSurfaceEdgeId()};
  blend.Build();
  ASSERT_EQ(blend.code, ZqI::eOk);
  const ZqSurface& s = *blend.surface;
  const Box b(s);
  int found = 0;  // the blend's edge on the x axis
  for (int e = 0; e < 4; ++e) {
    bool onAxis = true;
    for (int i = 0; i <= 10 && onAxis; ++i) {
      double u, v;
      EdgeUV(b, e, i / 10.0, u, v);
      const TqGePoint3d p = S(s, u, v);
      onAxis = std::hypot(p.y, p.z) < 1e-4;
    }
    if (!onAxis) continue;
    ++found;
    double worst = 0.0;
    for (int i = 1; i < 40; ++i) {
      double u, v;
      EdgeUV(b, e, i / 40.0, u, v);
      TqGePoint3d p, q;
      TqGeVector3d n, m;
      ASSERT_EQ(s.EvaluateNormal(u, v, p, n), ZqI::eOk);
      ASSERT_EQ(base->EvaluateNormal(1.0, std::clamp(p.x, 0.0, 1.0), q, m), ZqI::eOk);
      EXPECT_LT(p.distanceTo(q), 1e-4);
      const double cosine = std::fabs(n.dotProduct(m)) / (n.length() * m.length());
      worst = std::max(worst, std::acos(std::min(1.0, cosine)));
    }
    EXPECT_LT(worst, 0.5 * kPi / 180.0);  // within half a degree
  }
  EXPECT_EQ(found, 1);
}

TEST(ZqNSidedBlend, OnlyThreeOrFourBoundariesBuild) {
  auto polygon = [](int n) {  // a closed chain of n lines round a regular polygon
    std::vector<ZqCVCurve> lines;
    for (int i = 0; i < n; ++i) {
      const double a0 = 2 * kPi * i / n, a1 = 2 * kPi * (i + 1) / n;
      lines.push_back(Line({std::cos(a0), std::sin(a0), 0}, {std::cos(a1), std::sin(a1), 0}));
    }
    return lines;
  };
  for (int n : {2, 3, 4, 5}) {
    std::vector<ZqCVCurve> lines =
        n == 2 ? std::vector<ZqCVCurve>{Line({0, 0, 0}, {1, 0, 0}),
                                        Spline(2, {{1, 0, 0}, {0.5, 1, 0}, {0, 0, 0}})}
               : polygon(n);
    Blend blend;
    for (auto& l : lines) blend.objects.push_back(&l);
    blend.edges.resize(lines.size());
    blend.Build();
    EXPECT_EQ(blend.code == ZqI::eOk, n == 3 || n == 4) << n;
  }
  // Boundaries that do not close; a missing object; a surface without a box edge id.
  ZqCVCurve a = Line({0, 0, 0}, {1, 0, 0}), b = Line({1, 0, 0}, {1, 1, 0}), c = Line({1, 1, 0}, {0, 1.5, 0});
  Blend open;
  open.objects = {&a, &b, &c};
  open.edges.resize(3);
  open.Build();
  EXPECT_EQ(open.code, ZqI::eNoResult);
  Blend missing;
  missing.objects = {&a, &b, nullptr};
  missing.edges.resize(3);
  missing.Build();
  EXPECT_EQ(missing.code, ZqI::eBadInput);
  ZqCVCurve d = Line({0, 1, 0}, {0, 0, 0});
  std::unique_ptr<ZqSurface> flat;
  {
    std::vector<std::vector<ZqControlVertex>> rows = {{{0, 0, 0, 1}, {0, 1, 0, 1}},
                                                      {{1, 0, 0, 1}, {1, 1, 0, 1}}};
    std::vector<const ZqControlVertex*> ptrs = {rows[0].data(), rows[1].data()};
    const double k[4] = {0, 0, 1, 1};
    ZqSurface* made = nullptr;
    ASSERT_EQ(
        ZqI::CreateSurfaceFromNurbsDataWithOutHiddenCVs(2, 2, ptrs.data(), 2, 2, 4, 4, k, k, 0, 0, made),
        ZqI::eOk);
    flat.reset(made);
  }
  Blend noEdge;
  noEdge.objects = {flat.get(), &b, &c, &d};
  noEdge.edges.resize(4);
  noEdge.Build();
  EXPECT_EQ(noEdge.code, ZqI::eBadInput);
}

TEST(ZqEdgeCurve, BoxEdgesOfASurface) {
  // A bilinear patch (u, v) -> (2u, 3v, u v) on [0, 1]^2.
  std::vector<std::vector<ZqControlVertex>> rows = {{{0, 0, 0, 1}, {0, 3, 0, 1}},
                                                    {{2, 0, 0, 1}, {2, 3, 1, 1}}};
  std::vector<const ZqControlVertex*> ptrs = {rows[0].data(), rows[1].data()};
  const double k[4] = {0, 0, 1, 1};
  ZqSurface* made = nullptr;
  ASSERT_EQ(ZqI::CreateSurfaceFromNurbsDataWithOutHiddenCVs(2, 2, ptrs.data(), 2, 2, 4, 4, k, k, 0, 0, made),
            ZqI::eOk);
  std::unique_ptr<ZqSurface> s(made);
  struct Case {
    int edge;
    TqGePoint3d from, to;
  };
  for (const Case& c : {Case{1, {0, 0, 0}, {0, 3, 0}}, Case{2, {2, 0, 0}, {2, 3, 1}},
                        Case{3, {0, 0, 0}, {2, 0, 0}}, Case{4, {0, 3, 0}, {2, 3, 1}}}) {
    ZqCurve* curve = nullptr;
    ASSERT_EQ(ZqI::CreateEdgeCurve(s.get(), ZqSurfaceEdgeId(c.edge), curve), ZqI::eOk) << c.edge;
    std::unique_ptr<ZqCurve> owned(curve);
    double a, e;
    ASSERT_EQ(curve->ParameterRange(a, e), ZqI::eOk);
    EXPECT_LT(At(*curve, a).distanceTo(c.from), 1e-12) << c.edge;
    EXPECT_LT(At(*curve, e).distanceTo(c.to), 1e-12) << c.edge;
    EXPECT_LT(At(*curve, 0.5 * (a + e)).distanceTo(c.from + (c.to - c.from) * 0.5), 1e-12) << c.edge;
  }
  ZqCurve* curve = nullptr;
  EXPECT_EQ(ZqI::CreateEdgeCurve(s.get(), ZqSurfaceEdgeId(), curve), ZqI::eNotSupported);
  EXPECT_EQ(ZqI::CreateEdgeCurve(s.get(), ZqSurfaceEdgeId(5), curve), ZqI::eNotSupported);
  EXPECT_EQ(ZqI::CreateEdgeCurve(nullptr, ZqSurfaceEdgeId(1), curve), ZqI::eBadInput);
  EXPECT_EQ(curve, nullptr);
}

}  // namespace
