// Curves on a surface interpolated through (u, v) fit points: through every point in parameter space
// and on the surface in 3-D, open and closed, with the closure rule of the 3-D fit; the fit point such
// a curve gains at a parameter (its (u, v), the index it takes) and the refusals of both builders.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "ZqSurfaceTestUtil.h"
#include "kernel/ZqCurveOnSurface.h"
#include "kernel/ZqISurfaceCurves.h"
#include "kernel/ZqISurfaces.h"

namespace {

using zqtest::MakeWavy;

// Points inside the wavy surface's box [0, 1]^2, bending both ways.
TqArray<TqGePoint2d> Wiggle(int n) {
  TqArray<TqGePoint2d> uv;
  for (int i = 0; i < n; ++i) {
    const double s = (i + 0.5) / n;
    uv.append(TqGePoint2d(0.1 + 0.8 * s, 0.5 + 0.3 * std::sin(5.0 * s)));
  }
  return uv;
}

// A loop of n points around (0.5, 0.5).
TqArray<TqGePoint2d> Ring(int n) {
  TqArray<TqGePoint2d> uv;
  for (int i = 0; i < n; ++i) {
    const double a = 2 * M_PI * i / n;
    uv.append(TqGePoint2d(0.5 + 0.3 * std::cos(a), 0.5 + 0.25 * std::sin(a)));
  }
  return uv;
}

std::unique_ptr<ZqCurveOnSurface> Fit(const TqArray<TqGePoint2d>& uv, int closed, const ZqSurface& s) {
  ZqCurve* out = nullptr;
  EXPECT_EQ(ZqI::CreateFitPntCurveOnSurface(uv, closed, &s, out), ZqI::eOk);
  return std::unique_ptr<ZqCurveOnSurface>(ZqCurveOnSurface::Cast(out));
}

// The chord-length parameters of the points (a closed list ends with the closing chord).
std::vector<double> Chords(const TqArray<TqGePoint2d>& uv, bool closed) {
  std::vector<double> t{0.0};
  for (int i = 1; i < uv.length(); ++i) t.push_back(t.back() + uv[i].distanceTo(uv[i - 1]));
  if (closed) t.push_back(t.back() + uv[0].distanceTo(uv[uv.length() - 1]));
  return t;
}

TEST(ZqICurveOnSurfaceFitPoints, PassesThroughEveryPointOnTheSurfaceOpenAndClosed) {
  auto surface = MakeWavy();
  for (int closed : {0, 1}) {
    for (int n : {2, 3, 4, 7, 30}) {
      if (closed && n < 3) continue;
      const TqArray<TqGePoint2d> uv = closed ? Ring(n) : Wiggle(n);
      auto c = Fit(uv, closed, *surface);
      ASSERT_TRUE(c) << n;
      EXPECT_EQ(c->Kind(), ZqKind::kCVCurveOnSurface);
      EXPECT_EQ(c->IsPeriodic(), closed != 0);
      const std::vector<double> t = Chords(uv, closed != 0);
      for (int i = 0; i < n; ++i) {
        const TqGePoint2d at = c->UVEvaluate(t[static_cast<size_t>(i)]);
        EXPECT_NEAR(at.x, uv[i].x, 1e-9) << n << " " << i;
        EXPECT_NEAR(at.y, uv[i].y, 1e-9) << n << " " << i;
        TqGePoint3d p, q;
        ASSERT_EQ(c->Evaluate(t[static_cast<size_t>(i)], p), ZqI::eOk);
        ASSERT_EQ(surface->Evaluate(uv[i].x, uv[i].y, q), ZqI::eOk);
        EXPECT_LT(p.distanceTo(q), 1e-6);
      }
    }
  }
}

TEST(ZqICurveOnSurfaceFitPoints, ALastPointOnTheFirstClosesTheLoop) {
  auto surface = MakeWavy();
  TqArray<TqGePoint2d> uv = Ring(6);
  const auto plain = Fit(uv, 1, *surface);
  uv.append(TqGePoint2d(uv[0].x + 0.004, uv[0].y));
  const auto closing = Fit(uv, 1, *surface);
  ASSERT_TRUE(plain && closing);
  double a0, b0, a1, b1;
  ASSERT_EQ(plain->UVParameterRange(a0, b0), ZqI::eOk);
  ASSERT_EQ(closing->UVParameterRange(a1, b1), ZqI::eOk);
  EXPECT_NEAR(b0 - a0, b1 - a1, 1e-12);  // the same six points, not a seventh beside the first
}

TEST(ZqICurveOnSurfaceFitPoints, BuilderRefusesBadInputWithNullOutput) {
  auto surface = MakeWavy();
  TqArray<TqGePoint2d> one;
  one.append(TqGePoint2d(0.2, 0.2));
  TqArray<TqGePoint2d> twice = one;
  twice.append(TqGePoint2d(0.2, 0.2));
  TqArray<TqGePoint2d> nan = Wiggle(3);
  nan[1] = TqGePoint2d(std::nan(""), 0.3);
  ZqSurface empty;
  struct Case {
    const TqArray<TqGePoint2d>* uv;
    int closed;
    const ZqSurface* s;
  };
  const TqArray<TqGePoint2d> two = Wiggle(2);
  for (const Case& c :
       {Case{&one, 0, surface.get()}, Case{&twice, 0, surface.get()}, Case{&nan, 0, surface.get()},
        Case{&two, 1, surface.get()}, Case{&two, 0, nullptr}, Case{&two, 0, &empty}}) {
    ZqCurve* out = reinterpret_cast<ZqCurve*>(&empty);
    EXPECT_NE(ZqI::CreateFitPntCurveOnSurface(*c.uv, c.closed, c.s, out), ZqI::eOk);
    EXPECT_EQ(out, nullptr);
  }
}

TEST(ZqICurveOnSurfaceFitPoints, AdditionalPointLiesOnTheCurveWithTheIndexItBelongsAt) {
  auto surface = MakeWavy();
  const TqArray<TqGePoint2d> uv = Wiggle(5);
  auto c = Fit(uv, 0, *surface);
  ASSERT_TRUE(c);
  const std::vector<double> t = Chords(uv, false);
  for (int k = 1; k < 5; ++k) {
    const double mid = 0.5 * (t[static_cast<size_t>(k - 1)] + t[static_cast<size_t>(k)]);
    TqGePoint2d p(0, 0);
    int index = -1;
    ASSERT_EQ(ZqI::GenerateAdditionalCurveOnSurfaceFitPoint(mid, c.get(), p, index), ZqI::eOk);
    EXPECT_EQ(index, k);
    EXPECT_TRUE(p.isEqualTo(c->UVEvaluate(mid)));
  }
  // A copy keeps the fit data.
  std::unique_ptr<ZqCurveOnSurface> copy(ZqCurveOnSurface::Cast(c->Copy()));
  TqGePoint2d p(0, 0);
  int index = -1;
  EXPECT_EQ(ZqI::GenerateAdditionalCurveOnSurfaceFitPoint(0.5 * t[1], copy.get(), p, index), ZqI::eOk);
  EXPECT_EQ(index, 1);
  // Refusals leave the outputs alone.
  p = TqGePoint2d(7, 7);
  index = 9;
  EXPECT_EQ(ZqI::GenerateAdditionalCurveOnSurfaceFitPoint(t[2], c.get(), p, index), ZqI::eNoResult);
  EXPECT_EQ(ZqI::GenerateAdditionalCurveOnSurfaceFitPoint(t.back() + 1.0, c.get(), p, index),
            ZqI::eOutOfRange);
  EXPECT_EQ(ZqI::GenerateAdditionalCurveOnSurfaceFitPoint(std::nan(""), c.get(), p, index), ZqI::eBadInput);
  EXPECT_EQ(ZqI::GenerateAdditionalCurveOnSurfaceFitPoint(0.1, nullptr, p, index), ZqI::eBadInput);
  // A reversed curve no longer passes through its fit points at their parameters.
  ASSERT_EQ(copy->Reverse(), ZqI::eOk);
  EXPECT_EQ(ZqI::GenerateAdditionalCurveOnSurfaceFitPoint(0.5 * t[1], copy.get(), p, index), ZqI::eBadInput);
  // A CV curve on the surface has no fit data.
  std::unique_ptr<ZqCurve> plainCurve;
  {
    ZqCVCurveOnSurface* cv = nullptr;
    ASSERT_EQ(ZqI::CreateCVCurveOnSurface(c.get(), cv), ZqI::eOk);
    plainCurve.reset(cv);
  }
  EXPECT_EQ(
      ZqI::GenerateAdditionalCurveOnSurfaceFitPoint(0.1, ZqCurveOnSurface::Cast(plainCurve.get()), p, index),
      ZqI::eBadInput);
  EXPECT_EQ(p.x, 7.0);
  EXPECT_EQ(index, 9);
}

TEST(ZqICurveOnSurfaceFitPoints, AClosedCurveFoldsTheParameterAndAppendsPastTheLast) {
  auto surface = MakeWavy();
  const TqArray<TqGePoint2d> uv = Ring(5);
  auto c = Fit(uv, 1, *surface);
  ASSERT_TRUE(c);
  const std::vector<double> t = Chords(uv, true);
  const double period = t.back();
  const double lastChord = 0.5 * (t[4] + t[5]);
  TqGePoint2d p(0, 0), q(0, 0);
  int index = -1, folded = -1;
  ASSERT_EQ(ZqI::GenerateAdditionalCurveOnSurfaceFitPoint(lastChord, c.get(), p, index), ZqI::eOk);
  EXPECT_EQ(index, 5);
  ASSERT_EQ(ZqI::GenerateAdditionalCurveOnSurfaceFitPoint(lastChord + 2 * period, c.get(), q, folded),
            ZqI::eOk);
  EXPECT_EQ(folded, 5);
  EXPECT_TRUE(p.isEqualTo(q));
}

}  // namespace
