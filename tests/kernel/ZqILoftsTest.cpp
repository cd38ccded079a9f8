// The loft builders against geometric truths: circles loft to a cylinder, lines to their plane, every
// loft passes through its sections, closed lofts join smoothly, reverse and start put the seam where
// they say, tension and surface tangents change the cross tangent where they act and nowhere else;
// curve networks give back the surface their iso-curves came from and pass through every curve; the
// iso-curve query and the additional loft curve with its insert index.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "ZqBuilderTestUtil.h"
#include "geom/TqGeContext.h"
#include "host/Tab.h"
#include "kernel/ZqCVSurface.h"
#include "kernel/ZqICurves.h"
#include "kernel/ZqILofts.h"
#include "kernel/ZqISurfaces.h"
#include "kernel/ZqOcctBaseline.h"

namespace {

using zqtest::At;
using zqtest::Circle;
using zqtest::Line;
using zqtest::TangentAt;

template <class T>
Tab<T> TabOf(const std::vector<T>& v) {
  Tab<T> t;
  if (!v.empty()) t.Append(static_cast<int>(v.size()), v.data());
  return t;
}

Tab<ZqCurve*> Pointers(std::vector<ZqCVCurve>& curves) {
  std::vector<ZqCurve*> p;
  for (ZqCVCurve& c : curves) p.push_back(&c);
  return TabOf(p);
}

// Per-section options of a U-loft; empty tables take the defaults.
struct LoftOptions {
  std::vector<int> reverse, useSurfaceTangents, flip;
  std::vector<double> start, tension;
  double tolerance = 0.0;
  int autoAlign = 0, closeLoft = 0;
};

ZqI::errCode ULoft(const Tab<ZqCurve*>& curves, const LoftOptions& o, std::unique_ptr<ZqSurface>& surface) {
  ZqSurface stale;
  ZqSurface* out = &stale;  // the builder must overwrite it with null or a result
  const ZqI::errCode code =
      ZqI::CreateULoftSurface(curves, TabOf(o.reverse), TabOf(o.start), TabOf(o.useSurfaceTangents),
                              TabOf(o.flip), TabOf(o.tension), o.tolerance, o.autoAlign, o.closeLoft, out);
  EXPECT_NE(out, &stale);
  EXPECT_EQ(out == nullptr, code != ZqI::eOk);
  surface.reset(out == &stale ? nullptr : out);
  return code;
}

std::unique_ptr<ZqSurface> ULoft(std::vector<ZqCVCurve>& curves, const LoftOptions& o = LoftOptions()) {
  std::unique_ptr<ZqSurface> s;
  EXPECT_EQ(ULoft(Pointers(curves), o, s), ZqI::eOk);
  return s;
}

TqGePoint3d S(const ZqSurface& s, double u, double v) {
  TqGePoint3d p;
  EXPECT_EQ(s.Evaluate(u, v, p), ZqI::eOk) << u << ", " << v;
  return p;
}

TqGeVector3d Du(const ZqSurface& s, double u, double v) {
  TqGePoint3d p;
  TqGeVector3d du, dv;
  EXPECT_EQ(s.EvaluatePartials(u, v, p, du, dv), ZqI::eOk);
  return du;
}

TqGeVector3d Dv(const ZqSurface& s, double u, double v) {
  TqGePoint3d p;
  TqGeVector3d du, dv;
  EXPECT_EQ(s.EvaluatePartials(u, v, p, du, dv), ZqI::eOk);
  return dv;
}

struct Box {
  double uLo = 0, uHi = 0, vLo = 0, vHi = 0;
  explicit Box(const ZqSurface& s) { s.ParameterRange(uLo, uHi, vLo, vHi); }
  double U(int i, int n) const { return uLo + (uHi - uLo) * i / n; }
  double V(int j, int n) const { return vLo + (vHi - vLo) * j / n; }
};

// A CV surface of nU x nV vertices from point(i, j) (x, y, z, w) on flat knots.
template <class Point>
std::unique_ptr<ZqSurface> NetSurface(int nU, int nV, int order, const std::vector<double>& ku,
                                      const std::vector<double>& kv, Point point) {
  std::vector<std::vector<ZqControlVertex>> rows(static_cast<size_t>(nU));
  std::vector<const ZqControlVertex*> ptrs;
  for (int i = 0; i < nU; ++i) {
    for (int j = 0; j < nV; ++j) rows[i].push_back(point(i, j));
    ptrs.push_back(rows[i].data());
  }
  ZqSurface* out = nullptr;
  EXPECT_EQ(ZqI::CreateSurfaceFromNurbsDataWithOutHiddenCVs(
                nU, nV, ptrs.data(), order, order, static_cast<int>(ku.size()), static_cast<int>(kv.size()),
                ku.data(), kv.data(), 0, 0, out),
            ZqI::eOk);
  return std::unique_ptr<ZqSurface>(out);
}

// The plane z = 0 over [0, size]^2 as a bicubic Bezier patch, (u, v) -> (size u, size v, 0).
std::unique_ptr<ZqSurface> FlatSquare(double size) {
  const std::vector<double> k = {0, 0, 0, 0, 1, 1, 1, 1};
  return NetSurface(4, 4, 4, k, k,
                    [&](int i, int j) { return ZqControlVertex(size * i / 3.0, size * j / 3.0, 0, 1); });
}

// count points along the curve's whole range.
TqArray<TqGePoint3d> Sampled(const ZqCurve& c, int count = 31) {
  double a = 0, b = 0;
  EXPECT_EQ(c.ParameterRange(a, b), ZqI::eOk);
  TqArray<TqGePoint3d> pts;
  for (int i = 0; i < count; ++i) pts.append(At(c, a + (b - a) * i / (count - 1)));
  return pts;
}

double LargestDistance(const ZqSurface& s, const ZqCurve& c) {
  const double d = ZqOcctSurfaceBaseline::LargestDistance(s, Sampled(c));
  EXPECT_GE(d, 0.0);
  return d;
}

TqGeMatrix3d Frame(const TqGePoint3d& o, const TqGeVector3d& x, const TqGeVector3d& y,
                   const TqGeVector3d& z) {
  TqGeMatrix3d m;
  m.setCoordSystem(o, x, y, z);
  return m;
}

ZqCVCurve Moved(ZqCVCurve c, const TqGeMatrix3d& m) {
  EXPECT_EQ(c.Transform(m), ZqI::eOk);
  return c;
}

// Four open sections of different degrees, knots and rationality, stacked along z.
std::vector<ZqCVCurve> MixedSections() {
  std::vector<ZqCVCurve> c;
  c.push_back(zqtest::OpenCubic());
  c.push_back(Moved(zqtest::PlanarArcCubic(), Frame({0, -1, 2}, {0.7, 0, 0}, {0, 0.5, 0.2}, {0, 0, 1})));
  c.push_back(Line({-1, 0, 4}, {7, 2, 5}));
  // Half of the rational unit circle, scaled (a rational open section).
  const ZqControlVertex cvs[5] = {
      {1, 0, 0, 1}, {1, 1, 0, std::sqrt(0.5)}, {0, 1, 0, 1}, {-1, 1, 0, std::sqrt(0.5)}, {-1, 0, 0, 1}};
  const double knots[8] = {0, 0, 0, 0.5, 0.5, 1, 1, 1};
  c.push_back(
      Moved(ZqCVCurve(2, 5, cvs, 8, knots, false), Frame({3, 0, 6}, {4, 0, 0}, {0, 3, 0}, {0, 0, 1})));
  return c;
}

// ---- U-loft geometry

TEST(ZqULoftTest, EqualCirclesInParallelPlanesLoftToACylinder) {
  std::vector<ZqCVCurve> c = {Circle({0, 0, 0}, 2), Circle({0, 0, 1}, 2), Circle({0, 0, 3}, 2),
                              Circle({0, 0, 4.5}, 2)};
  std::unique_ptr<ZqSurface> s = ULoft(c);
  ASSERT_TRUE(s);
  const Box box(*s);
  for (int i = 0; i <= 50; ++i)
    for (int j = 0; j <= 50; ++j) {
      const TqGePoint3d p = S(*s, box.U(i, 50), box.V(j, 50));
      EXPECT_NEAR(std::hypot(p.x, p.y), 2.0, 1e-9) << i << ", " << j;
      EXPECT_GE(p.z, -1e-12);
      EXPECT_LE(p.z, 4.5 + 1e-12);
    }
  // The section parameters are kept, and each section is the iso-curve there.
  const std::vector<double>& fit = s->FitParametersU();
  ASSERT_EQ(fit.size(), 4u);
  const double z[4] = {0, 1, 3, 4.5};
  for (int k = 0; k < 4; ++k)
    for (int j = 0; j <= 8; ++j) EXPECT_NEAR(S(*s, fit[k], box.V(j, 8)).z, z[k], 1e-12);
}

TEST(ZqULoftTest, TwoLinesLoftToTheirPlane) {
  // Both lines lie in the plane y = z.
  std::vector<ZqCVCurve> c = {Line({0, 0, 0}, {4, 0, 0}), Line({1, 3, 3}, {3, 3, 3})};
  std::unique_ptr<ZqSurface> s = ULoft(c);
  ASSERT_TRUE(s);
  const Box box(*s);
  for (int i = 0; i <= 20; ++i)
    for (int j = 0; j <= 20; ++j) {
      const TqGePoint3d p = S(*s, box.U(i, 20), box.V(j, 20));
      EXPECT_NEAR(p.y - p.z, 0.0, 1e-12);
      EXPECT_GE(p.y, -1e-12);
      EXPECT_LE(p.y, 3 + 1e-12);
    }
}

TEST(ZqULoftTest, PassesThroughEverySectionOfMixedDegreesAndWeights) {
  for (int closeLoft : {0, 1}) {
    std::vector<ZqCVCurve> c = MixedSections();
    LoftOptions o;
    o.closeLoft = closeLoft;
    std::unique_ptr<ZqSurface> s = ULoft(c, o);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->IsPeriodicInU(), closeLoft != 0);
    for (const ZqCVCurve& section : c) EXPECT_LT(LargestDistance(*s, section), 1e-9) << closeLoft;
    // Section k is the iso-curve at its kept parameter, point for point along the normalised range.
    const std::vector<double>& fit = s->FitParametersU();
    ASSERT_EQ(fit.size(), c.size());
    EXPECT_EQ(fit[0], 0.0);
    const Box box(*s);
    for (size_t k = 0; k < c.size(); ++k)
      for (int j = 0; j <= 10; ++j)
        EXPECT_LT(S(*s, fit[k], box.V(j, 10)).distanceTo(At(c[k], j / 10.0)), 1e-9) << k << ", " << j;
  }
}

TEST(ZqULoftTest, CloseLoftJoinsTheLastSectionToTheFirstSmoothly) {
  // Four circles around the z axis in planes through it (a torus-like ring).
  std::vector<ZqCVCurve> c;
  for (int k = 0; k < 4; ++k) {
    const double a = M_PI / 2 * k + 0.2 * k;
    c.push_back(Moved(zqtest::UnitCircle(),
                      Frame({5 * std::cos(a), 5 * std::sin(a), 0}, {std::cos(a), std::sin(a), 0}, {0, 0, 1},
                            {-std::sin(a), std::cos(a), 0})));
  }
  LoftOptions o;
  o.closeLoft = 1;
  std::unique_ptr<ZqSurface> s = ULoft(c, o);
  ASSERT_TRUE(s);
  ASSERT_TRUE(s->IsPeriodicInU());
  const Box box(*s);
  for (int j = 0; j <= 12; ++j) {
    const double v = box.V(j, 12);
    EXPECT_LT(S(*s, box.uLo, v).distanceTo(S(*s, box.uHi, v)), 1e-12) << v;
    EXPECT_LT((Du(*s, box.uLo, v) - Du(*s, box.uHi, v)).length(), 1e-9 * Du(*s, box.uLo, v).length()) << v;
    // Smooth across the seam: the tangent just before the seam turns little towards just after it.
    const TqGeVector3d before = Du(*s, box.uHi - 1e-6, v), after = Du(*s, box.uLo + 1e-6, v);
    EXPECT_LT((before - after).length(), 1e-4 * before.length()) << v;
  }
  for (const ZqCVCurve& section : c) EXPECT_LT(LargestDistance(*s, section), 1e-9);
}

TEST(ZqULoftTest, ReverseAndStartPutTheSectionSeamWhereTheySay) {
  struct Case {
    int reverse;
    double start;
  };
  const Case cases[] = {{0, 0.0}, {0, 0.3}, {1, 0.0}, {1, 0.3}, {0, 0.85}};
  for (const Case& cs : cases) {
    std::vector<ZqCVCurve> c = {Circle({0, 0, 0}, 2), Circle({0, 0, 2}, 2.5), Circle({0, 0, 4}, 2)};
    LoftOptions o;
    o.reverse = {0, cs.reverse, 0};
    o.start = {0.0, cs.start, 0.0};
    std::unique_ptr<ZqSurface> s = ULoft(c, o);
    ASSERT_TRUE(s);
    const Box box(*s);
    const double u1 = s->FitParametersU()[1];
    EXPECT_LT(S(*s, u1, box.vLo).distanceTo(At(c[1], cs.start)), 1e-9) << cs.reverse << " " << cs.start;
    EXPECT_LT(S(*s, u1, box.vHi).distanceTo(At(c[1], cs.start)), 1e-9);
    const double along = Dv(*s, u1, box.vLo + 1e-9).normal().dotProduct(TangentAt(c[1], cs.start).normal());
    EXPECT_NEAR(along, cs.reverse ? -1.0 : 1.0, 1e-6) << cs.reverse << " " << cs.start;
    // The other sections keep their own seam.
    EXPECT_LT(S(*s, box.uLo, box.vLo).distanceTo(At(c[0], 0.0)), 1e-9);
    EXPECT_LT(LargestDistance(*s, c[1]), 1e-9);
  }
  // A periodic section on [2, 6]: without a start entry the seam stays at 2, with one it moves there.
  std::vector<ZqControlVertex> cvs;
  for (int i = 0; i < 6; ++i)
    cvs.emplace_back(3 * std::cos(i * M_PI / 3), 3 * std::sin(i * M_PI / 3), 2.0, 1.0);
  std::vector<double> knots;
  for (int i = 0; i <= 6; ++i) knots.push_back(2.0 + 4.0 * i / 6);
  const ZqCVCurve ring(3, 6, cvs.data(), 7, knots.data(), true);
  ASSERT_TRUE(ring.IsPeriodic());
  for (const std::vector<double>& starts : {std::vector<double>{}, std::vector<double>{0.0, 3.0}}) {
    std::vector<ZqCVCurve> c = {Circle({0, 0, 0}, 2), ring};
    LoftOptions o;
    o.start = starts;
    std::unique_ptr<ZqSurface> s = ULoft(c, o);
    ASSERT_TRUE(s);
    const Box box(*s);
    EXPECT_LT(S(*s, box.uHi, box.vLo).distanceTo(At(ring, starts.empty() ? 2.0 : 3.0)), 1e-9)
        << starts.size();
  }
  // Start on an open section is ignored.
  std::vector<ZqCVCurve> open = {Line({0, 0, 0}, {4, 0, 0}), Line({0, 1, 1}, {4, 1, 1})};
  LoftOptions o;
  o.start = {0.5, 0.5};
  std::unique_ptr<ZqSurface> s = ULoft(open, o);
  ASSERT_TRUE(s);
  EXPECT_LT(S(*s, 0.0, 0.0).distanceTo(TqGePoint3d(0, 0, 0)), 1e-12);
}

TEST(ZqULoftTest, TensionScalesTheCrossTangentAtItsSectionOnly) {
  std::vector<ZqCVCurve> c = MixedSections();
  std::unique_ptr<ZqSurface> plain = ULoft(c);
  ASSERT_TRUE(plain);
  for (double t : {2.5, 0.0, -0.7}) {
    LoftOptions o;
    o.tension = {1.0, t, 1.0, 1.0};
    std::unique_ptr<ZqSurface> s = ULoft(c, o);
    ASSERT_TRUE(s);
    ASSERT_EQ(s->FitParametersU(), plain->FitParametersU());
    const std::vector<double>& fit = s->FitParametersU();
    const Box box(*s);
    for (int j = 0; j <= 10; ++j) {
      const double v = box.V(j, 10);
      const TqGeVector3d want = Du(*plain, fit[1], v) * t;
      EXPECT_LT((Du(*s, fit[1], v) - want).length(), 1e-9 * (1 + want.length())) << t << " at " << v;
      for (int k : {0, 2, 3}) {
        const TqGeVector3d d0 = Du(*plain, fit[k], v), d1 = Du(*s, fit[k], v);
        EXPECT_LT((d1 - d0).length(), 1e-9 * d0.length()) << t << " section " << k << " at " << v;
      }
      // Nothing changes beyond the neighbouring sections.
      const double far = 0.5 * (fit[2] + fit[3]);
      EXPECT_LT(S(*s, far, v).distanceTo(S(*plain, far, v)), 1e-12);
    }
  }
}

TEST(ZqULoftTest, SurfaceTangentsLieInTheSurfaceAndFlipTurnsThemBack) {
  // Section 0 is a straight uv line on the plane z = 0; the next sections rise and lean away.
  std::unique_ptr<ZqSurface> plane = FlatSquare(10.0);
  const ZqControlVertex uv[2] = {{0.1, 0.2, 0, 1}, {0.9, 0.3, 0, 1}};
  const double knots[4] = {0, 0, 1, 1};
  ZqCurve* onPlane = nullptr;
  ASSERT_EQ(ZqI::CreateCVCurveOnSurface(2, 2, uv, 4, knots, 0, 0, plane.get(), onPlane), ZqI::eOk);
  std::unique_ptr<ZqCurve> section0(onPlane);
  ZqCVCurve s1 = Line({2, 5, 3}, {9, 6, 3.5}), s2 = Line({1, 8, 6}, {8, 9, 6});
  const std::vector<ZqCurve*> list = {section0.get(), &s1, &s2};
  const TqGePoint3d a = At(*section0, 0.0), b = At(*section0, 1.0);
  const TqGeVector3d along = (b - a).normal();

  std::unique_ptr<ZqSurface> plain, tangent, flipped;
  LoftOptions o;
  ASSERT_EQ(ULoft(TabOf(list), o, plain), ZqI::eOk);
  o.useSurfaceTangents = {1, 0, 0};
  ASSERT_EQ(ULoft(TabOf(list), o, tangent), ZqI::eOk);
  o.flip = {1, 0, 0};
  ASSERT_EQ(ULoft(TabOf(list), o, flipped), ZqI::eOk);
  const Box box(*tangent);
  for (int j = 0; j <= 10; ++j) {
    const double v = box.V(j, 10);
    const TqGeVector3d d0 = Du(*plain, box.uLo, v), d = Du(*tangent, box.uLo, v),
                       f = Du(*flipped, box.uLo, v);
    EXPECT_GT(std::fabs(d0.z), 0.1 * d0.length());
    EXPECT_LT(std::fabs(d.z), 1e-9 * d.length()) << v;                  // in the plane
    EXPECT_LT(std::fabs(d.dotProduct(along)), 1e-9 * d.length()) << v;  // across the curve
    EXPECT_GT(d.dotProduct(d0), 0.0);                                   // towards the next section
    EXPECT_LT((f + d).length(), 1e-9 * d.length()) << v;                // flipped: the other side
    EXPECT_LT(S(*tangent, box.uLo, v).distanceTo(S(*plain, box.uLo, v)), 1e-12);
  }
  // Tension scales the surface tangent as it scales any cross tangent.
  std::unique_ptr<ZqSurface> tense;
  o.flip = {0, 0, 0};
  o.tension = {2.0, 1.0, 1.0};
  ASSERT_EQ(ULoft(TabOf(list), o, tense), ZqI::eOk);
  for (int j = 0; j <= 4; ++j) {
    const TqGeVector3d d = Du(*tangent, box.uLo, box.V(j, 4));
    EXPECT_LT((Du(*tense, box.uLo, box.V(j, 4)) - d * 2.0).length(), 1e-9 * d.length());
  }
  o.tension.clear();
  // The flags do nothing on a section that is no curve on a surface.
  std::unique_ptr<ZqSurface> again;
  o.useSurfaceTangents = {0, 1, 0};
  o.flip = {0, 1, 0};
  ASSERT_EQ(ULoft(TabOf(list), o, again), ZqI::eOk);
  const double u1 = again->FitParametersU()[1];
  for (int j = 0; j <= 4; ++j)
    EXPECT_LT((Du(*again, u1, box.V(j, 4)) - Du(*plain, u1, box.V(j, 4))).length(), 1e-12);
}

TEST(ZqULoftTest, AutoAlignPicksTheDirectionAndSeamOfLeastTwist) {
  // Section 1 runs clockwise and starts 100 degrees round: the reversed, re-started circle fits best.
  const double a = 100.0 * M_PI / 180.0;
  const ZqCVCurve twisted =
      Moved(zqtest::UnitCircle(), Frame({0, 0, 2}, {2 * std::cos(a), 2 * std::sin(a), 0},
                                        {2 * std::sin(a), -2 * std::cos(a), 0}, {0, 0, -1}));
  for (int userReverse : {0, 1}) {
    std::vector<ZqCVCurve> c = {Circle({0, 0, 0}, 2), twisted, Circle({0, 0, 4}, 2)};
    LoftOptions o;
    o.autoAlign = 1;
    o.reverse = {0, userReverse, 0};
    o.start = {0.0, 0.4, 0.0};
    std::unique_ptr<ZqSurface> s = ULoft(c, o);
    ASSERT_TRUE(s);
    const Box box(*s);
    const double u1 = s->FitParametersU()[1];
    EXPECT_LT(S(*s, u1, box.vLo).distanceTo(TqGePoint3d(2, 0, 2)), 1e-6) << userReverse;
    EXPECT_GT(Dv(*s, u1, box.vLo).normal().y, 0.999) << userReverse;
    // Untwisted: iso-curves in U run up the cylinder within the unevenness of the circles' own
    // parametrisation (a few degrees), not a hundred degrees round.
    for (int j = 0; j <= 8; ++j) {
      const TqGePoint3d p = S(*s, box.uLo, box.V(j, 8)), q = S(*s, u1, box.V(j, 8));
      EXPECT_LT(std::fabs(std::remainder(std::atan2(p.y, p.x) - std::atan2(q.y, q.x), 2 * M_PI)), 0.05) << j;
    }
  }
  // Without it the seam stays where the curve starts.
  std::vector<ZqCVCurve> c = {Circle({0, 0, 0}, 2), twisted, Circle({0, 0, 4}, 2)};
  std::unique_ptr<ZqSurface> s = ULoft(c);
  const Box box(*s);
  EXPECT_LT(S(*s, s->FitParametersU()[1], box.vLo).distanceTo(At(twisted, 0.0)), 1e-9);
}

TEST(ZqULoftTest, ToleranceDecidesWhenTheLastSectionClosesTheLoft) {
  struct Case {
    double offset;     // of the last section from the first
    double tolerance;  // the builder's argument
    size_t sections;   // kept on the result
  };
  const Case cases[] = {{0.0, 0.0, 3}, {0.005, 0.0, 4}, {0.005, 0.01, 3}};
  for (const Case& cs : cases) {
    std::vector<ZqCVCurve> c = {Circle({0, 0, 0}, 2), Circle({4, 0, 2}, 2), Circle({0, 0, 4}, 2),
                                Circle({0, 0, cs.offset}, 2)};
    LoftOptions o;
    o.closeLoft = 1;
    o.tolerance = cs.tolerance;
    std::unique_ptr<ZqSurface> s;
    ASSERT_EQ(ULoft(Pointers(c), o, s), ZqI::eOk) << cs.offset << " " << cs.tolerance;
    EXPECT_EQ(s->FitParametersU().size(), cs.sections) << cs.offset << " " << cs.tolerance;
  }
}

TEST(ZqULoftTest, RefusesWhatCannotBeLoftedAndLeavesTheOutputNull) {
  ZqCVCurve empty;
  std::vector<ZqCVCurve> one = {Circle({0, 0, 0}, 1)};
  std::vector<ZqCVCurve> same = {Circle({0, 0, 0}, 1), Circle({0, 0, 0}, 1), Circle({0, 0, 1}, 1)};
  ZqCVCurve a = Circle({0, 0, 0}, 1);
  std::unique_ptr<ZqSurface> s;
  EXPECT_EQ(ULoft(Pointers(one), LoftOptions(), s), ZqI::eBadInput);
  EXPECT_FALSE(s);
  EXPECT_EQ(ULoft(Pointers(same), LoftOptions(), s), ZqI::eBadInput);
  EXPECT_FALSE(s);
  EXPECT_EQ(ULoft(TabOf(std::vector<ZqCurve*>{&a, nullptr}), LoftOptions(), s), ZqI::eBadInput);
  EXPECT_FALSE(s);
  EXPECT_EQ(ULoft(TabOf(std::vector<ZqCurve*>{&a, &empty}), LoftOptions(), s), ZqI::eBadInput);
  EXPECT_FALSE(s);
  LoftOptions nan;
  nan.tension = {1.0, std::nan("")};
  std::vector<ZqCVCurve> two = {Circle({0, 0, 0}, 1), Circle({0, 0, 1}, 1)};
  EXPECT_EQ(ULoft(Pointers(two), nan, s), ZqI::eBadInput);
  EXPECT_FALSE(s);
}

// ---- Iso-curves and the additional loft curve

TEST(ZqIsoCurveTest, IsoCurvesAreTheSurfaceAtTheParameter) {
  // A rational bicubic surface with inner knots.
  const std::vector<double> ku = {0, 0, 0, 0, 0.3, 0.55, 1, 1, 1, 1}, kv = {0, 0, 0, 0, 0.4, 1, 1, 1, 1};
  std::unique_ptr<ZqSurface> s = NetSurface(6, 5, 4, ku, kv, [](int i, int j) {
    return ZqControlVertex(2.0 * i, 1.5 * j, std::sin(0.9 * i) * std::cos(0.8 * j),
                           (i + j) % 3 == 1 ? 0.7 : 1.0);
  });
  ZqCVCurve u, v;
  ASSERT_EQ(s->UIsoCurve(0.37, u), ZqI::eOk);
  ASSERT_EQ(s->VIsoCurve(0.61, v), ZqI::eOk);
  for (int i = 0; i <= 20; ++i) {
    const double t = i / 20.0;
    EXPECT_LT(At(u, t).distanceTo(S(*s, 0.37, t)), 1e-12);
    EXPECT_LT(At(v, t).distanceTo(S(*s, t, 0.61)), 1e-12);
  }
  ZqCurve general;
  EXPECT_EQ(s->UIsoCurve(0.5, general), ZqI::eBadInput);
  ZqCVCurve untouched;
  EXPECT_EQ(s->VIsoCurve(1.5, untouched), ZqI::eOutOfRange);
  EXPECT_FALSE(untouched.IsValid());
  EXPECT_EQ(s->VIsoCurve(std::nan(""), untouched), ZqI::eBadInput);
  EXPECT_EQ(ZqSurface().UIsoCurve(0.0, untouched), ZqI::eNoResult);
}

TEST(ZqAdditionalLoftCurveTest, IsTheIsoCurveAndLandsAtTheIndexOfItsParameter) {
  std::vector<ZqCVCurve> c = MixedSections();
  std::unique_ptr<ZqSurface> s = ULoft(c);
  ASSERT_TRUE(s);
  const std::vector<double> fit = s->FitParametersU();
  const Tab<ZqCurve*> all = Pointers(c);
  struct Case {
    double param;
    int index;
  };
  const Case cases[] = {{0.5 * (fit[1] + fit[2]), 2}, {0.0, 0}, {0.5 * fit[1], 1}, {1.0, 3}};
  for (const Case& cs : cases) {
    ZqCurve* made = nullptr;
    int index = -1;
    ASSERT_EQ(ZqI::GenerateAdditionalLoftSurfaceCurve(cs.param, s.get(), all, made, index, ZqI::kParamU),
              ZqI::eOk);
    std::unique_ptr<ZqCurve> curve(made);
    EXPECT_EQ(curve->Kind(), ZqKind::kCVCurve);
    EXPECT_EQ(index, cs.index) << cs.param;
    for (int j = 0; j <= 10; ++j)
      EXPECT_LT(At(*curve, j / 10.0).distanceTo(S(*s, cs.param, j / 10.0)), 1e-12);
  }
  // A list that does not match the kept parameters: the index comes from where the curves lie.
  const Tab<ZqCurve*> some = TabOf(std::vector<ZqCurve*>{&c[0], &c[1], &c[3]});
  ZqCurve* made = nullptr;
  int index = -1;
  ASSERT_EQ(ZqI::GenerateAdditionalLoftSurfaceCurve(0.5 * (fit[1] + fit[2]), s.get(), some, made, index,
                                                    ZqI::kParamU),
            ZqI::eOk);
  delete made;
  EXPECT_EQ(index, 2);
  // Along V: the sections' middles lie at v = 0.5.
  for (double v : {0.3, 0.7}) {
    ASSERT_EQ(ZqI::GenerateAdditionalLoftSurfaceCurve(v, s.get(), all, made, index, ZqI::kParamV), ZqI::eOk);
    std::unique_ptr<ZqCurve> curve(made);
    EXPECT_EQ(index, v < 0.5 ? 0 : 4);
    for (int i = 0; i <= 10; ++i) EXPECT_LT(At(*curve, i / 10.0).distanceTo(S(*s, i / 10.0, v)), 1e-12);
  }
  // Failures leave the outputs alone.
  index = 7;
  EXPECT_EQ(ZqI::GenerateAdditionalLoftSurfaceCurve(1.5, s.get(), all, made, index, ZqI::kParamU),
            ZqI::eOutOfRange);
  EXPECT_EQ(made, nullptr);
  EXPECT_EQ(ZqI::GenerateAdditionalLoftSurfaceCurve(0.5, nullptr, all, made, index, ZqI::kParamU),
            ZqI::eBadInput);
  EXPECT_EQ(index, 7);
}

// ---- Curve networks

// A bicubic Bezier patch, not planar.
std::unique_ptr<ZqSurface> BezierPatch() {
  const std::vector<double> k = {0, 0, 0, 0, 1, 1, 1, 1};
  return NetSurface(4, 4, 4, k, k, [](int i, int j) {
    return ZqControlVertex(3.0 * i + 0.4 * j * j, 2.5 * j + 0.3 * i,
                           std::sin(1.3 * i + 0.7 * j) + 0.2 * i * j, 1);
  });
}

std::vector<ZqCVCurve> IsoCurves(const ZqSurface& s, bool inU, const std::vector<double>& at) {
  std::vector<ZqCVCurve> c(at.size());
  for (size_t k = 0; k < at.size(); ++k)
    EXPECT_EQ(inU ? s.UIsoCurve(at[k], c[k]) : s.VIsoCurve(at[k], c[k]), ZqI::eOk);
  return c;
}

ZqI::errCode UVLoft(std::vector<ZqCVCurve>& u, std::vector<ZqCVCurve>& v, std::unique_ptr<ZqSurface>& s) {
  ZqSurface stale;
  ZqSurface* out = &stale;
  const ZqI::errCode code = ZqI::CreateUVLoftSurface(Pointers(u), Pointers(v), out);
  EXPECT_NE(out, &stale);
  EXPECT_EQ(out == nullptr, code != ZqI::eOk);
  s.reset(out == &stale ? nullptr : out);
  return code;
}

TEST(ZqUVLoftTest, IsoCurvesOfABicubicPatchGiveThePatchBack) {
  std::unique_ptr<ZqSurface> patch = BezierPatch();
  const std::vector<double> us = {0.0, 0.35, 0.7, 1.0}, vs = {0.0, 0.25, 0.6, 1.0};
  std::vector<ZqCVCurve> u = IsoCurves(*patch, true, us), v = IsoCurves(*patch, false, vs);
  // Out of order and one running backwards: the builder orders and turns them.
  std::swap(u[0], u[2]);
  std::swap(v[1], v[3]);
  ASSERT_EQ(v[2].Reverse(), ZqI::eOk);
  std::unique_ptr<ZqSurface> s;
  ASSERT_EQ(UVLoft(u, v, s), ZqI::eOk);
  ASSERT_TRUE(s);
  for (int i = 0; i <= 20; ++i)
    for (int j = 0; j <= 20; ++j)
      EXPECT_LT(S(*s, i / 20.0, j / 20.0).distanceTo(S(*patch, i / 20.0, j / 20.0)), 1e-9) << i << ", " << j;
  ASSERT_EQ(s->FitParametersU().size(), 4u);
  ASSERT_EQ(s->FitParametersV().size(), 4u);
  for (int k = 0; k < 4; ++k) {
    EXPECT_NEAR(s->FitParametersU()[k], us[k], 1e-12);
    EXPECT_NEAR(s->FitParametersV()[k], vs[k], 1e-12);
  }
}

TEST(ZqUVLoftTest, PassesThroughEveryCurveOfANetworkWithUnequalCrossingParameters) {
  // V curves: a planar cubic scaled and lifted; U curves: interpolated through their crossings, so the
  // crossing parameters along the U curves differ from curve to curve.
  const double scale[4] = {1.0, 1.3, 0.85, 1.1}, lift[4] = {0.0, 1.0, 2.6, 3.0};
  const double us[5] = {0.0, 0.2, 0.5, 0.75, 1.0};
  std::vector<ZqCVCurve> v;
  for (int l = 0; l < 4; ++l)
    v.push_back(Moved(zqtest::PlanarArcCubic(),
                      Frame({0, 0, lift[l]}, {scale[l], 0, 0}, {0, scale[l], 0}, {0, 0, 1})));
  std::vector<ZqCVCurve> u;
  for (int k = 0; k < 5; ++k) {
    TqArray<TqGePoint3d> pts;
    for (int l = 0; l < 4; ++l) pts.append(At(v[l], us[k]));
    ZqCurve* fit = nullptr;
    ASSERT_EQ(ZqI::CreateCurveFromFitPoints(pts, 0, fit), ZqI::eOk);
    std::unique_ptr<ZqCurve> keep(fit);
    u.push_back(*ZqCVCurve::Cast(fit));
  }
  std::unique_ptr<ZqSurface> s;
  ASSERT_EQ(UVLoft(u, v, s), ZqI::eOk);
  for (const ZqCVCurve& c : u) EXPECT_LT(LargestDistance(*s, c), 1e-7);
  for (const ZqCVCurve& c : v) EXPECT_LT(LargestDistance(*s, c), 1e-7);
  // Two and two make the bilinearly blended patch of four boundaries.
  std::vector<ZqCVCurve> u2 = {u[0], u[4]}, v2 = {v[0], v[3]};
  ASSERT_EQ(UVLoft(u2, v2, s), ZqI::eOk);
  for (const ZqCVCurve& c : u2) EXPECT_LT(LargestDistance(*s, c), 1e-7);
  for (const ZqCVCurve& c : v2) EXPECT_LT(LargestDistance(*s, c), 1e-7);
}

TEST(ZqUVLoftTest, RefusesANetworkWhoseCurvesDoNotMeet) {
  std::unique_ptr<ZqSurface> patch = BezierPatch();
  std::vector<ZqCVCurve> u = IsoCurves(*patch, true, {0.0, 0.5, 1.0}),
                         v = IsoCurves(*patch, false, {0.0, 0.4, 1.0});
  TqGeMatrix3d up;
  up.setToTranslation(TqGeVector3d(0, 0, 0.01));
  ASSERT_EQ(v[1].Transform(up), ZqI::eOk);
  std::unique_ptr<ZqSurface> s;
  EXPECT_EQ(UVLoft(u, v, s), ZqI::eBadInput);
  EXPECT_FALSE(s);
  // A curve given twice crosses the other family at the same parameters as itself: no order.
  std::vector<ZqCVCurve> meet = IsoCurves(*patch, true, {0.0, 0.5, 1.0}), twice = {meet[0], meet[1], meet[1]};
  std::vector<ZqCVCurve> across = IsoCurves(*patch, false, {0.0, 0.4, 1.0});
  EXPECT_EQ(UVLoft(twice, across, s), ZqI::eBadInput);
  EXPECT_FALSE(s);
  std::vector<ZqCVCurve> one = {u[0]};
  EXPECT_EQ(UVLoft(one, v, s), ZqI::eBadInput);
  EXPECT_FALSE(s);
  std::vector<ZqCVCurve> withEmpty = {u[0], ZqCVCurve()};
  EXPECT_EQ(UVLoft(withEmpty, v, s), ZqI::eBadInput);
  EXPECT_FALSE(s);
}

}  // namespace
