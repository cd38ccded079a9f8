// The exact swept builders and the wiggly sheet against geometric truths: extruded circles are
// cylinders, revolved segments cylinders and cones, a revolved circle a torus (every point's distance
// from the axis and height along it those of its profile point), a full turn closes, ruled points lie on
// their segments with reversal and seams honoured, the wiggly sheet follows its formula; every builder
// commutes with affine maps (non-uniform scale and mirrors included) and refuses bad input with a null
// output.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "ZqBuilderTestUtil.h"
#include "ZqCurveTestUtil.h"
#include "geom/TqGeMatrix3d.h"
#include "kernel/ZqCVSurface.h"
#include "kernel/ZqIDerivedSurfaces.h"
#include "kernel/ZqSurface.h"

namespace {

using zqtest::At;
using zqtest::Samples;

// Falls short of pi/180 by about 5e-13, so 360 of these degrees stop some 1.8e-10 radians before a
// full turn; the lathe tests rely on that shortfall still counting as closed.
constexpr double kDegToRad = 0.017453292519444445;  // the slightly short constant callers use

// A failed evaluation is a non-fatal failure that prints u and v; the test carries on with the
// point as it then stands, so later mismatches at the same parameters may just follow from it.
TqGePoint3d SurfaceAt(const ZqSurface& s, double u, double v) {
  TqGePoint3d p;
  EXPECT_EQ(s.Evaluate(u, v, p), ZqI::eOk) << u << ", " << v;
  return p;
}

// A periodic uniform cubic through six control vertices around the origin in z = 0.
ZqCVCurve PeriodicLoop() {
  std::vector<ZqControlVertex> cvs;
  for (int i = 0; i < 6; ++i) {
    const double a = 2.0 * M_PI * i / 6.0;
    // The radii alternate between 3.0 and 3.5, so the loop is not a circle and a wrongly placed
    // seam shows as a different distance from the origin.
    cvs.emplace_back((3.0 + 0.5 * (i % 2)) * std::cos(a), (3.0 + 0.5 * (i % 2)) * std::sin(a), 0.0, 1.0);
  }
  // The periodic form takes one knot more than there are vertices, with no repeated end knots,
  // which gives six unit spans and the parameter range [0, 6].
  const double knots[7] = {0, 1, 2, 3, 4, 5, 6};
  return ZqCVCurve(3, 6, cvs.data(), 7, knots, true);
}

// Distance of p from the axis through a along the unit d, and its height along it.
void AxisCoordinates(const TqGePoint3d& p, const TqGePoint3d& a, const TqGeVector3d& d, double& radius,
                     double& height) {
  // d must have length 1, or both results come out wrong. With p - a = (3, 4, 5) and d = (0, 0, 1)
  // the height is 5 and the radius |(3, 4, 0)| = 5. The height is signed, negative behind a.
  const TqGeVector3d r = p - a;
  height = r.dotProduct(d);
  radius = (r - d * height).length();
}

// Takes ownership of the built surface. A failure is recorded with EXPECT, since ASSERT cannot be
// used in a function that returns a value, so callers check the pointer themselves before using
// it.
std::unique_ptr<ZqSurface> Extrude(const TqGeVector3d& v, const ZqCurve& profile, double s = 0.0) {
  ZqSurface* out = nullptr;
  EXPECT_EQ(ZqI::CreateExtrudeSurface(v, &profile, s, out), ZqI::eOk);
  return std::unique_ptr<ZqSurface>(out);
}

// Fixes the start angle at 0, so v = 0 is the profile where it stands; tests of other start angles
// call the builder directly.
std::unique_ptr<ZqSurface> Lathe(const ZqCurve& profile, const TqGeRay3d& axis, double angle,
                                 double s = 0.0) {
  ZqSurface* out = nullptr;
  EXPECT_EQ(ZqI::CreateLatheSurface(&profile, s, axis, 0.0, angle, out), ZqI::eOk);
  return std::unique_ptr<ZqSurface>(out);
}

TEST(ZqExtrudeSurface, ExtrudedCircleIsTheCylinderUpOrDown) {
  const ZqCVCurve circle = zqtest::Circle(TqGePoint3d(1, -2, 0.5), 2.0);
  for (double amount : {3.0, -2.5, 0.01}) {
    SCOPED_TRACE(amount);
    auto s = Extrude(TqGeVector3d(0, 0, amount), circle);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->Kind(), ZqKind::kCVSurface);
    double u0, u1, v0, v1;
    s->ParameterRange(u0, u1, v0, v1);
    EXPECT_EQ(u0, 0.0);
    EXPECT_EQ(u1, 1.0);
    EXPECT_EQ(v0, 0.0);
    EXPECT_EQ(v1, 1.0);
    for (double u : Samples(0, 1, 41))
      for (double v : Samples(0, 1, 11)) {
        const TqGePoint3d p = SurfaceAt(*s, u, v);
        EXPECT_NEAR(std::hypot(p.x - 1.0, p.y + 2.0), 2.0, 1e-12);
        EXPECT_NEAR(p.z, 0.5 + v * amount, 1e-12);
        // Stronger than the radius test above: the surface's u has to be the circle's own
        // parameter, so a cylinder with the right shape but a shifted or uneven u fails here.
        const TqGePoint3d c = At(circle, u);
        EXPECT_NEAR(p.x, c.x, 1e-12);
        EXPECT_NEAR(p.y, c.y, 1e-12);
      }
  }
}

TEST(ZqExtrudeSurface, SeamOfAClosedProfileIsItsPointAtS) {
  const ZqCVCurve circle = zqtest::Circle(TqGePoint3d(0, 0, 0), 2.0);
  const ZqCVCurve loop = PeriodicLoop();
  const ZqCVCurve open = zqtest::OpenCubic();
  // s matters only for a closed profile. The clamped circle is reopened at 0.3 and stays
  // non-periodic, the loop starts at 4.5 of its [0, 6] and stays periodic, and the open cubic
  // ignores 0.4 and starts at its own beginning.
  struct Case {
    const ZqCurve* profile;
    double s;
    double expectStart;  // the profile parameter expected at u = 0
    bool periodic;
  } cases[] = {{&circle, 0.3, 0.3, false}, {&loop, 4.5, 4.5, true}, {&open, 0.4, 0.0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.s);
    auto s = Extrude(TqGeVector3d(1, 0, 2), *c.profile, c.s);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->IsPeriodicInU(), c.periodic);
    double u0, u1, v0, v1;
    s->ParameterRange(u0, u1, v0, v1);
    zqtest::ExpectNear(SurfaceAt(*s, u0, 0.0), At(*c.profile, c.expectStart), 1e-12);
  }
}

TEST(ZqLatheSurface, SegmentsTurnIntoCylindersAndConesAboutAnyAxis) {
  const TqGePoint3d a(1, 2, 3);
  TqGeVector3d d(1, 1, 0.5);
  d.normalize();
  // e1 is a unit vector square to the axis, so adding e1 * k to a point on the axis moves it
  // exactly k away. base therefore has radius 2 and height 0.5.
  const TqGeVector3d e1 = d.crossProduct(TqGeVector3d(0, 0, 1)).normal();
  const TqGePoint3d base = a + e1 * 2.0 + d * 0.5;
  const ZqCVCurve parallel = zqtest::Line(base, base + d * 4.0);
  // Climbs 4 along the axis while moving 3 outwards, so its radius grows from 2 to 5 and the
  // turned surface is a cone.
  const ZqCVCurve slanted = zqtest::Line(base, base + d * 4.0 + e1 * 3.0);
  const ZqCVCurve torusSection = [&] {
    // A circle of radius 1 in the plane of the axis, its centre 3 from the axis: a torus.
    ZqCVCurve c = zqtest::UnitCircle();
    const TqGeVector3d e2 = d.crossProduct(e1);
    TqGeMatrix3d m;
    const TqGePoint3d centre = a + e1 * 3.0;
    // The circle's plane is spanned by e1 and the axis direction d, so its points have radii from
    // 2 to 4 and the torus stays clear of the axis.
    m.setCoordSystem(centre, e1, d, e2);
    EXPECT_EQ(c.Transform(m), ZqI::eOk);
    return c;
  }();
  const TqGeRay3d axis(a, d * 3.0);  // the length of the direction does not matter
  for (const ZqCurve* profile :
       {static_cast<const ZqCurve*>(&parallel), static_cast<const ZqCurve*>(&slanted),
        static_cast<const ZqCurve*>(&torusSection)})
    for (double degrees : {45.0, 90.0, 180.0, 270.0, 300.0, 360.0}) {
      SCOPED_TRACE(degrees);
      auto s = Lathe(*profile, axis, degrees * kDegToRad);
      ASSERT_NE(s, nullptr);
      for (double u : Samples(0, 1, 41)) {
        double r0, h0;
        AxisCoordinates(At(*profile, u), a, d, r0, h0);
        for (double v : Samples(0, 1, 37)) {
          double r, h;
          AxisCoordinates(SurfaceAt(*s, u, v), a, d, r, h);
          EXPECT_NEAR(r, r0, 1e-12);
          EXPECT_NEAR(h, h0, 1e-12);
        }
        // v = 0 is the profile; v = 1 the profile turned by the angle (right-handed about d).
        zqtest::ExpectNear(SurfaceAt(*s, u, 0.0), At(*profile, u), 1e-12);
        // The turned angle needs a direction away from the axis; for a point on it both arguments
        // of atan2 would be about zero and the result would mean nothing.
        if (r0 > 1e-9) {
          const TqGePoint3d p = At(*profile, u), q = SurfaceAt(*s, u, 1.0);
          // Taking the height off both points leaves their radial parts. h0 serves for q too,
          // because the loop above has required the height to stay the same.
          const TqGeVector3d from = (p - a) - d * h0, to = (q - a) - d * h0;
          // The two arguments are the sine and cosine of the turn, both scaled by the squared
          // radius, so no division is needed and the sign follows the right-hand rule about d.
          const double turned = std::atan2(from.crossProduct(to).dotProduct(d), from.dotProduct(to));
          // atan2 answers within half a turn either way, so the angle is wrapped to match: 270
          // degrees becomes -90 and 300 becomes -60. The full turn is set to 0 by hand, since the
          // wrapped value would be about -1.8e-10 and miss the 1e-12 tolerance, whereas the
          // surface is expected to close exactly.
          const double expected = degrees >= 360.0 ? 0.0 : std::remainder(degrees * kDegToRad, 2.0 * M_PI);
          EXPECT_NEAR(turned, expected, 1e-12);
        }
      }
    }
}

TEST(ZqLatheSurface, AFullTurnClosesExactlyAndANearlyFullOneDoesNot) {
  const ZqCVCurve profile = zqtest::OpenCubic();
  const TqGeRay3d axis(TqGePoint3d(-1, 0, 0), TqGeVector3d(0, 0, 1));
  // Angles a hair short of a full turn (0.9e-9 here) and beyond it (7.0) both count as one full
  // turn, in either direction. Stopping 1e-6 short must leave a real gap, so whatever closes the
  // surface may not reach that far.
  struct Case {
    double angle;
    bool closes;
  } cases[] = {{360.0 * kDegToRad, true},   {2.0 * M_PI, true},
               {2.0 * M_PI - 0.9e-9, true}, {7.0, true},
               {-360.0 * kDegToRad, true},  {2.0 * M_PI - 1e-6, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.angle);
    auto s = Lathe(profile, axis, c.angle);
    ASSERT_NE(s, nullptr);
    // Keeps the widest gap along the whole profile. For the open case that is about the largest
    // radius times 1e-6, well above the 1e-7 limit once the radius passes 0.1.
    double gap = 0.0;
    for (double u : Samples(0, 1, 101)) {
      const TqGeVector3d seam = SurfaceAt(*s, u, 0.0) - SurfaceAt(*s, u, 1.0);
      gap = std::max(gap, seam.length());
    }
    if (c.closes)
      EXPECT_LE(gap, 1e-12);
    else
      EXPECT_GT(gap, 1e-7);
  }
}

TEST(ZqLatheSurface, NegativeAnglesTurnTheOtherWayAndTheStartAngleTurnsTheStart) {
  const ZqCVCurve profile = zqtest::Line(TqGePoint3d(2, 0, 0), TqGePoint3d(2, 0, 1));
  const TqGeRay3d axis(TqGePoint3d(0, 0, 0), TqGeVector3d(0, 0, 1));
  ZqSurface* out = nullptr;
  ASSERT_EQ(ZqI::CreateLatheSurface(&profile, 0.0, axis, 0.0, -0.5 * M_PI, out), ZqI::eOk);
  // Owns the first surface before out is reused; the next call overwrites the pointer without
  // freeing what it held.
  std::unique_ptr<ZqSurface> s(out);
  zqtest::ExpectNear(SurfaceAt(*s, 0.0, 1.0), TqGePoint3d(0, -2, 0), 1e-12);
  // The second angle is measured from the start, not from zero: the point (2, 0, 0) begins at 90
  // degrees, (0, 2, 0), and ends at 180, (-2, 0, 0).
  ASSERT_EQ(ZqI::CreateLatheSurface(&profile, 0.0, axis, 0.5 * M_PI, 0.5 * M_PI, out), ZqI::eOk);
  s.reset(out);
  zqtest::ExpectNear(SurfaceAt(*s, 0.0, 0.0), TqGePoint3d(0, 2, 0), 1e-12);
  zqtest::ExpectNear(SurfaceAt(*s, 0.0, 1.0), TqGePoint3d(-2, 0, 0), 1e-12);
}

// The segment test: p lies on [a, b] (distance from the line, and the fraction within [0, 1]).
void ExpectOnSegment(const TqGePoint3d& p, const TqGePoint3d& a, const TqGePoint3d& b, double tol) {
  const TqGeVector3d ab = b - a, ap = p - a;
  const double len2 = ab.lengthSqrd();
  // Where the two ends coincide there is no direction to project on and the division below would
  // fail, so p just has to lie at that point. Both sides are squared lengths.
  if (len2 <= tol * tol) {
    EXPECT_LE(ap.length(), tol);
    return;
  }
  // The fraction of the way from a to b: for a at the origin, b = (0, 0, 2) and p = (0, 0, 1) it
  // is 2 / 4 = 0.5. tol is then applied to this fraction as well as to the distance from the line.
  const double t = ap.dotProduct(ab) / len2;
  EXPECT_GE(t, -tol);
  EXPECT_LE(t, 1.0 + tol);
  EXPECT_LE((ap - ab * t).length(), tol);
}

TEST(ZqRuledSurface, PointsLieOnTheSegmentsBetweenTheCurvesReversedAsAsked) {
  const ZqCVCurve from = zqtest::OpenCubic();
  const ZqCVCurve to = zqtest::PlanarArcCubic();  // another degree-3 knot vector
  // A straight line against a cubic, so the builder has to bring two different degrees together
  // without changing either curve's parameter.
  const ZqCVCurve line = zqtest::Line(TqGePoint3d(0, 0, 5), TqGePoint3d(4, 1, 6));
  struct Case {
    const ZqCurve* to;
    int reverseFrom, reverseTo;
  } cases[] = {{&to, 0, 0}, {&to, 1, 0}, {&to, 0, 1}, {&line, 1, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.reverseFrom << c.reverseTo);
    ZqSurface* out = nullptr;
    ASSERT_EQ(ZqI::CreateRuledSurface(&from, c.to, c.reverseFrom, c.reverseTo, 0.0, 0.0, out), ZqI::eOk);
    std::unique_ptr<ZqSurface> s(out);
    for (double u : Samples(0, 1, 41)) {
      // Reversal is 1 - u because these curves run over [0, 1]. Only the flagged curve is read
      // backwards, so a swapped pair of flags fails in the two cases where they differ.
      const TqGePoint3d a = At(from, c.reverseFrom ? 1.0 - u : u), b = At(*c.to, c.reverseTo ? 1.0 - u : u);
      for (double v : Samples(0, 1, 11)) {
        // Non-rational curves: exactly the point at the fraction v of the segment.
        const TqGePoint3d expected = a + (b - a) * v;
        zqtest::ExpectNear(SurfaceAt(*s, u, v), expected, 1e-12);
      }
    }
  }
}

TEST(ZqRuledSurface, ClosedCurvesStartAtTheirSeamsAndRationalOnesStayOnTheSegments) {
  const ZqCVCurve circle = zqtest::Circle(TqGePoint3d(0, 0, 0), 2.0);  // closed, rational, clamped
  const ZqCVCurve loop = PeriodicLoop();                               // periodic on [0, 6]
  TqGeMatrix3d up;
  up.setTranslation(TqGeVector3d(0, 0, 3));
  ZqCVCurve raised = loop;
  ASSERT_EQ(raised.Transform(up), ZqI::eOk);
  for (int reverse : {0, 1}) {
    SCOPED_TRACE(reverse);
    ZqSurface* out = nullptr;
    // The seams are given in each curve's own parameter, 0.25 on the circle and 2.5 on the loop's
    // [0, 6], yet both must land at u = 0 of the surface.
    ASSERT_EQ(ZqI::CreateRuledSurface(&circle, &raised, reverse, 0, 0.25, 2.5, out), ZqI::eOk);
    std::unique_ptr<ZqSurface> s(out);
    zqtest::ExpectNear(SurfaceAt(*s, 0.0, 0.0), At(circle, 0.25), 1e-12);
    zqtest::ExpectNear(SurfaceAt(*s, 0.0, 1.0), At(raised, 2.5), 1e-12);
    // Reversal runs the circle clockwise from its seam: a little past u = 0 it has negative turn.
    const TqGePoint3d next = SurfaceAt(*s, 0.01, 0.0), seam = At(circle, 0.25);
    // The z of the cross product is positive when the step from the seam goes anticlockwise about
    // the origin. Checking the seam point alone would not tell the directions apart, as reversal
    // leaves it in place.
    const double turn = seam.asVector().crossProduct(next.asVector()).z;
    EXPECT_EQ(turn < 0.0, reverse == 1);
    for (double u : Samples(0, 1, 41)) {
      // The ends are read from the surface itself. With a rational edge the point at v need not
      // lie at the fraction v of the segment, so only lying somewhere on it is required, unlike
      // the non-rational test above.
      const TqGePoint3d a = SurfaceAt(*s, u, 0.0), b = SurfaceAt(*s, u, 1.0);
      EXPECT_NEAR(std::hypot(a.x, a.y), 2.0, 1e-12);  // the from edge is the circle
      EXPECT_NEAR(a.z, 0.0, 1e-12);
      EXPECT_NEAR(b.z, 3.0, 1e-12);
      for (double v : Samples(0, 1, 11)) ExpectOnSegment(SurfaceAt(*s, u, v), a, b, 1e-12);
    }
  }
}

TEST(ZqWigglySurface, FollowsItsFormula) {
  // A negative width or depth runs the sheet towards negative x or y, and a negative wiggle swaps
  // hills and hollows.
  struct Case {
    double width, depth, wiggle;
  } cases[] = {{10, 6, 1.5}, {-4, 8, -0.25}, {3, 3, 0.0}, {200, 50, 40}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " " << c.depth << " " << c.wiggle);
    ZqSurface* out = nullptr;
    ASSERT_EQ(ZqI::CreateWigglySurface(c.width, c.depth, c.wiggle, out), ZqI::eOk);
    std::unique_ptr<ZqSurface> s(out);
    double u0, u1, v0, v1;
    s->ParameterRange(u0, u1, v0, v1);
    EXPECT_EQ(u0, 0.0);
    EXPECT_EQ(u1, 1.0);
    EXPECT_EQ(v0, 0.0);
    EXPECT_EQ(v1, 1.0);
    double worst = 0.0;
    for (double u : Samples(0, 1, 201))
      for (double v : Samples(0, 1, 201)) {
        const TqGePoint3d p = SurfaceAt(*s, u, v);
        EXPECT_NEAR(p.x, c.width * u, 1e-12 * std::fabs(c.width));
        EXPECT_NEAR(p.y, c.depth * v, 1e-12 * std::fabs(c.depth));
        worst = std::max(worst, std::fabs(p.z - c.wiggle * std::sin(2 * M_PI * u) * std::sin(2 * M_PI * v)));
      }
    // The tolerance is relative to the wiggle's height. For the flat case it becomes 0, so z must
    // then be exactly zero.
    EXPECT_LE(worst, ZqI::kWigglyTolerance * std::fabs(c.wiggle));
  }
}

// Building from mapped inputs is mapping the built surface, for any affine map.
TEST(ZqSweptSurfaces, CommuteWithAffineMapsIncludingNonUniformScaleAndMirrors) {
  // Only extrusion and ruling are tried here. A lathe could not pass: non-uniform scale turns its
  // circles into ellipses, which revolving the mapped profile cannot give.
  std::vector<TqGeMatrix3d> maps(4);
  maps[0].setToScaling(2.5);
  maps[0].setTranslation(TqGeVector3d(1, -2, 3));
  maps[1](0, 0) = 3.0;  // non-uniform scale
  maps[1](1, 1) = 0.5;
  maps[1](0, 1) = 0.7;   // and shear
  maps[2](0, 0) = -1.0;  // mirror in x = 0
  maps[3](2, 2) = -2.0;  // mirror and stretch in z
  maps[3](1, 2) = 0.4;
  maps[3].setTranslation(TqGeVector3d(0, 5, 0));
  const ZqCVCurve profile = zqtest::Circle(TqGePoint3d(0.5, 1, 0), 1.5);
  const ZqCVCurve other = zqtest::OpenCubic();
  const TqGeVector3d vec(0.3, 0.2, 2.0);
  for (size_t k = 0; k < maps.size(); ++k) {
    SCOPED_TRACE(k);
    const TqGeMatrix3d& m = maps[k];
    ZqCVCurve mp = profile, mo = other;
    ASSERT_EQ(mp.Transform(m), ZqI::eOk);
    ASSERT_EQ(mo.Transform(m), ZqI::eOk);
    // The vector has to take the map's linear part alone: m(c + vec) - m(c) has no translation
    // left in it, and a shifted vector would extrude in another direction.
    TqGeVector3d mv = vec;
    mv.transformBy(m);
    std::unique_ptr<ZqSurface> ext = Extrude(vec, profile), mappedExt = Extrude(mv, mp);
    ZqSurface* out = nullptr;
    ASSERT_EQ(ZqI::CreateRuledSurface(&profile, &other, 0, 1, 0.5, 0.0, out), ZqI::eOk);
    std::unique_ptr<ZqSurface> ruled(out);
    // The seam 0.5 and the reversal flags are passed unchanged, because an affine map moves a
    // curve's points but not the parameters they are found at.
    ASSERT_EQ(ZqI::CreateRuledSurface(&mp, &mo, 0, 1, 0.5, 0.0, out), ZqI::eOk);
    std::unique_ptr<ZqSurface> mappedRuled(out);
    ASSERT_TRUE(ext && mappedExt && ruled && mappedRuled);
    for (double u : Samples(0, 1, 21))
      for (double v : Samples(0, 1, 5)) {
        TqGePoint3d p = SurfaceAt(*ext, u, v);
        p.transformBy(m);
        zqtest::ExpectNear(SurfaceAt(*mappedExt, u, v), p, 1e-11);
        TqGePoint3d q = SurfaceAt(*ruled, u, v);
        q.transformBy(m);
        zqtest::ExpectNear(SurfaceAt(*mappedRuled, u, v), q, 1e-11);
      }
  }
}

TEST(ZqSweptSurfaces, BadInputGivesNullAndACode) {
  const ZqCVCurve profile = zqtest::OpenCubic();
  const ZqCVCurve empty;
  const TqGeRay3d axis(TqGePoint3d(0, 0, 0), TqGeVector3d(0, 0, 1));
  const double nan = std::nan("");
  // Gives out a non-null start, so a builder that returns an error without clearing its output is
  // caught. It lives on the stack and must not be deleted by a builder.
  ZqCVSurface sentinel;
  // Accepts any code but eOk, so these cases fix that the input is refused and not which error is
  // given. The builders take out by reference, hence the ZqSurface*& in the lambdas.
  auto check = [&](auto build) {
    ZqSurface* out = &sentinel;
    EXPECT_NE(build(out), ZqI::eOk);
    EXPECT_EQ(out, nullptr);
  };
  check([&](ZqSurface*& o) { return ZqI::CreateExtrudeSurface(TqGeVector3d(0, 0, 1), nullptr, 0, o); });
  check([&](ZqSurface*& o) { return ZqI::CreateExtrudeSurface(TqGeVector3d(0, 0, 1), &empty, 0, o); });
  check([&](ZqSurface*& o) { return ZqI::CreateExtrudeSurface(TqGeVector3d(0, 0, 0), &profile, 0, o); });
  check([&](ZqSurface*& o) { return ZqI::CreateExtrudeSurface(TqGeVector3d(nan, 0, 1), &profile, 0, o); });
  // Moved control vertices beyond the coordinate range a surface may hold.
  const ZqCVCurve far = zqtest::Line(TqGePoint3d(9e99, 0, 0), TqGePoint3d(9e99, 1, 0));
  // The profile and the vector are both finite; it is their sum, x = 1.8e100, that goes out of
  // range, so checking the inputs one by one would miss it.
  check([&](ZqSurface*& o) { return ZqI::CreateExtrudeSurface(TqGeVector3d(9e99, 0, 0), &far, 0, o); });
  // Here the radius is what grows too large: the profile lies 1.8e100 from the axis, and a turn of
  // 1 radian takes y to about 1.5e100.
  check([&](ZqSurface*& o) {
    return ZqI::CreateLatheSurface(&far, 0, TqGeRay3d(TqGePoint3d(-9e99, 0, 0), TqGeVector3d(0, 0, 1)), 0, 1,
                                   o);
  });
  check([&](ZqSurface*& o) { return ZqI::CreateLatheSurface(nullptr, 0, axis, 0, 1, o); });
  check([&](ZqSurface*& o) { return ZqI::CreateLatheSurface(&empty, 0, axis, 0, 1, o); });
  check([&](ZqSurface*& o) {
    return ZqI::CreateLatheSurface(&profile, 0, TqGeRay3d(TqGePoint3d(), TqGeVector3d(0, 0, 0)), 0, 1, o);
  });
  check([&](ZqSurface*& o) { return ZqI::CreateLatheSurface(&profile, 0, axis, 0, 0.0, o); });
  check([&](ZqSurface*& o) { return ZqI::CreateLatheSurface(&profile, 0, axis, 0, nan, o); });
  check([&](ZqSurface*& o) { return ZqI::CreateLatheSurface(&profile, 0, axis, nan, 1, o); });
  check([&](ZqSurface*& o) { return ZqI::CreateRuledSurface(&profile, nullptr, 0, 0, 0, 0, o); });
  check([&](ZqSurface*& o) { return ZqI::CreateRuledSurface(&empty, &profile, 0, 0, 0, 0, o); });
  check([&](ZqSurface*& o) { return ZqI::CreateWigglySurface(0.0, 1, 1, o); });
  // A depth need not be zero to be refused: 1e-9 is already too thin. A zero wiggle, by contrast,
  // is valid and gives the flat sheet tested above.
  check([&](ZqSurface*& o) { return ZqI::CreateWigglySurface(1, 1e-9, 1, o); });
  check([&](ZqSurface*& o) { return ZqI::CreateWigglySurface(1, 1, nan, o); });
  check([&](ZqSurface*& o) { return ZqI::CreateWigglySurface(INFINITY, 1, 1, o); });
}

}  // namespace
