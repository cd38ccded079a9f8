// The curve builders: interpolation passes through its fit points (open and closed), CV conversion of
// every curve kind matches the curve, trimmed curves keep and apply their trim points, linearisation
// closes closed curves, and degenerate inputs give an error with a null output.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "ZqCurveTestUtil.h"
#include "kernel/ZqCVCurve.h"
#include "kernel/ZqICurves.h"
#include "kernel/ZqTrimmedCurve.h"

namespace {

using zqtest::ExpectNear;
using zqtest::ExpectSameCurve;
using zqtest::Samples;

// A sentinel an output must not keep after a failure.
ZqCurve* Sentinel() { return reinterpret_cast<ZqCurve*>(0x1); }

TqArray<TqGePoint3d> Points(std::initializer_list<TqGePoint3d> list) {
  TqArray<TqGePoint3d> a;
  for (const TqGePoint3d& p : list) a.append(p);
  return a;
}

TEST(ZqICurves, InterpolationPassesThroughFitPointsAtTheirParameters) {
  const TqArray<TqGePoint3d> pts =
      Points({{0, 0, 0}, {1, 2, 0}, {3, 3, 1}, {5, 1, 2}, {6, -1, 0}, {8, 0, 0}});
  for (int closed : {0, 1}) {
    ZqCurve* out = Sentinel();
    ASSERT_EQ(ZqI::CreateCurveFromFitPoints(pts, closed, out), ZqI::eOk);
    std::unique_ptr<ZqCurve> c(out);
    ASSERT_TRUE(c && c->IsValid());
    EXPECT_EQ(c->IsClosed(), closed != 0);
    EXPECT_EQ(c->IsPeriodic(), closed != 0);
    const ZqCVCurve* cv = ZqCVCurve::Cast(c.get());
    ASSERT_NE(cv, nullptr);
    ASSERT_EQ(cv->NumberOfFitPoints(), pts.length());
    double chord = 0.0;
    for (int i = 0; i < pts.length(); ++i) {
      if (i > 0) chord += pts[i].distanceTo(pts[i - 1]);
      EXPECT_NEAR(cv->FitParameter(i), chord, 1e-12);  // chord-length parameters
      EXPECT_EQ(cv->FitPoint(i), pts[i]);
      TqGePoint3d p;
      ASSERT_EQ(c->Evaluate(cv->FitParameter(i), p), ZqI::eOk);
      ExpectNear(p, pts[i], 1e-9);
    }
  }
}

TEST(ZqICurves, InterpolationKeepsRepeatsAsFitPointsAndDropsTheClosingPoint) {
  // A repeated point and, for the closed form, a last point within 0.01 of the first. The repeat stays
  // a fit point at its predecessor's parameter, so fit indices stay the caller's.
  const TqArray<TqGePoint3d> pts =
      Points({{0, 0, 0}, {1, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0.001, 0.002, 0}});
  ZqCurve* out = nullptr;
  ASSERT_EQ(ZqI::CreateCurveFromFitPoints(pts, 1, out), ZqI::eOk);
  std::unique_ptr<ZqCurve> c(out);
  const ZqCVCurve* cv = ZqCVCurve::Cast(c.get());
  ASSERT_EQ(cv->NumberOfFitPoints(), 5);
  EXPECT_EQ(cv->FitParameter(2), cv->FitParameter(1));
  EXPECT_EQ(cv->NumberOfCV(), 4);
  EXPECT_TRUE(c->IsClosed());
  ASSERT_EQ(ZqI::CreateCurveFromFitPoints(pts, 0, out), ZqI::eOk);
  c.reset(out);
  EXPECT_EQ(ZqCVCurve::Cast(c.get())->NumberOfFitPoints(), 6);
}

// Points closer together than the closing distance: only the last position can close the curve, so
// the ones before it stay fit points. A zigzag puts every point off the curve its neighbours make.
TEST(ZqICurves, AClosedFitThroughDensePointsKeepsAllButTheClosure) {
  const int n = 400;
  const double radius = 0.003 * n / (2 * M_PI);
  TqArray<TqGePoint3d> loop;
  for (int i = 0; i < n; ++i) {
    const double a = 2 * M_PI * i / n, r = radius + (i % 2 == 0 ? 0.0005 : -0.0005);
    loop.append(TqGePoint3d(r * std::cos(a), r * std::sin(a), 0));
  }
  TqArray<TqGePoint3d> withCopy = loop;
  withCopy.append(loop[0]);
  struct Case {
    const char* name;
    const TqArray<TqGePoint3d>& positions;
    int fitPoints;  // the last position within the closing distance of the first is the closure
  };
  const Case cases[] = {{"last point 0.003 from the first", loop, n - 1},
                        {"a copy of the first at the end", withCopy, n}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    ZqCurve* out = nullptr;
    ASSERT_EQ(ZqI::CreateCurveFromFitPoints(k.positions, 1, out), ZqI::eOk);
    std::unique_ptr<ZqCurve> c(out);
    const ZqCVCurve* cv = ZqCVCurve::Cast(c.get());
    ASSERT_NE(cv, nullptr);
    EXPECT_TRUE(c->IsPeriodic());
    ASSERT_EQ(cv->NumberOfFitPoints(), k.fitPoints);
    for (int i = 0; i < k.fitPoints; ++i) {
      EXPECT_EQ(cv->FitPoint(i), loop[i]) << i;
      TqGePoint3d p;
      ASSERT_EQ(c->Evaluate(cv->FitParameter(i), p), ZqI::eOk);
      EXPECT_LE(p.distanceTo(loop[i]), 1e-9) << i;
    }
  }
}

TEST(ZqICurves, TwoPointsGiveTheirSegment) {
  ZqCurve* out = nullptr;
  ASSERT_EQ(ZqI::CreateCurveFromFitPoints(Points({{0, 0, 0}, {1, 1, 1}}), 0, out), ZqI::eOk);
  std::unique_ptr<ZqCurve> c(out);
  double a = 0, b = 0;
  c->ParameterRange(a, b);
  EXPECT_NEAR(b - a, std::sqrt(3.0), 1e-12);
  TqGePoint3d mid;
  c->Evaluate((a + b) / 2, mid);
  ExpectNear(mid, TqGePoint3d(0.5, 0.5, 0.5), 1e-12);
}

TEST(ZqICurves, FitPointBuilderRefusesDegenerateInput) {
  struct Case {
    const char* name;
    TqArray<TqGePoint3d> points;
    int closed;
  };
  const Case cases[] = {
      {"empty", Points({}), 0},
      {"one point", Points({{1, 2, 3}}), 0},
      {"coincident", Points({{1, 2, 3}, {1, 2, 3}, {1, 2, 3 + 1e-9}}), 0},
      {"closed two points", Points({{0, 0, 0}, {1, 0, 0}}), 1},
      {"closed onto itself", Points({{0, 0, 0}, {0.001, 0, 0}, {0, 0.001, 0}}), 1},
      {"not finite", Points({{0, 0, 0}, {std::nan(""), 0, 0}, {1, 1, 1}}), 0},
      {"infinite", Points({{0, 0, 0}, {HUGE_VAL, 0, 0}}), 0},
  };
  for (const Case& c : cases) {
    ZqCurve* out = Sentinel();
    EXPECT_NE(ZqI::CreateCurveFromFitPoints(c.points, c.closed, out), ZqI::eOk) << c.name;
    EXPECT_EQ(out, nullptr) << c.name;
  }
}

TEST(ZqICurves, CVCurveFromAnyKindMatchesIt) {
  const ZqCVCurve circle = zqtest::UnitCircle();
  const ZqCVCurve cubic = zqtest::OpenCubic();
  // A general curve (kind 100) read from a CV curve's record.
  std::unique_ptr<ZqObject> general(ZqI::Factory(ZqKind::kCurve));
  ASSERT_EQ(zqtest::LoadFromBytes(zqtest::SaveToBytes(cubic), *general), IOResultOk);
  // Trimmed on both sides.
  std::unique_ptr<ZqCurve> trimmed(ZqI::CreateTrimmedCurve(&circle));
  ZqTrimmedCurve* t = ZqTrimmedCurve::Cast(trimmed.get());
  t->AddATrimPoint(ZqCurveTrimPoint(0.1, ZqCurveTrimPoint::kKeepAfter));
  t->AddATrimPoint(ZqCurveTrimPoint(0.65, ZqCurveTrimPoint::kKeepBefore));
  // A periodic interpolant, whole and cut on both sides.
  ZqCurve* loopOut = nullptr;
  ASSERT_EQ(ZqI::CreateCurveFromFitPoints(
                Points({{1, 0, 0}, {0, 2, 1}, {-1, 0, 0}, {0, -1, -1}, {0.5, -0.5, 0}}), 1, loopOut),
            ZqI::eOk);
  std::unique_ptr<ZqCurve> loop(loopOut);
  double l0 = 0, l1 = 0;
  loop->ParameterRange(l0, l1);
  std::unique_ptr<ZqCurve> loopPiece(ZqI::CreateTrimmedCurve(loop.get()));
  ZqTrimmedCurve::Cast(loopPiece.get())
      ->AddATrimPoint(ZqCurveTrimPoint(l0 + 0.2 * (l1 - l0), ZqCurveTrimPoint::kKeepAfter));
  ZqTrimmedCurve::Cast(loopPiece.get())
      ->AddATrimPoint(ZqCurveTrimPoint(l0 + 0.9 * (l1 - l0), ZqCurveTrimPoint::kKeepBefore));
  const ZqCurve* sources[] = {&circle,       &cubic,     ZqCurve::Cast(general.get()),
                              trimmed.get(), loop.get(), loopPiece.get()};
  for (const ZqCurve* source : sources) {
    ZqCurve* out = Sentinel();
    ASSERT_EQ(ZqI::CreateCVCurveFromCurve(*source, out), ZqI::eOk) << source->Kind();
    std::unique_ptr<ZqCurve> cv(out);
    EXPECT_EQ(cv->Kind(), ZqKind::kCVCurve);
    ExpectSameCurve(*cv, *source, 1e-12);
  }
  std::unique_ptr<ZqCurve> piece(ZqI::CreateCVCurveFromCurve(*trimmed));
  double a = 0, b = 0;
  piece->ParameterRange(a, b);
  EXPECT_DOUBLE_EQ(a, 0.1);
  EXPECT_DOUBLE_EQ(b, 0.65);
  EXPECT_FALSE(piece->IsClosed());
}

TEST(ZqICurves, TrimmedCurveNarrowsAndMayBecomeEmpty) {
  const ZqCVCurve cubic = zqtest::OpenCubic();
  ZqCurve* out = Sentinel();
  ASSERT_EQ(ZqI::CreateTrimmedCurve(&cubic, out), ZqI::eOk);
  std::unique_ptr<ZqCurve> c(out);
  ZqTrimmedCurve* t = ZqTrimmedCurve::Cast(c.get());
  ASSERT_NE(t, nullptr);
  double a = 0, b = 0;
  t->ParameterRange(a, b);
  EXPECT_EQ(a, 0.0);
  EXPECT_EQ(b, 1.0);
  EXPECT_EQ(t->AddATrimPoint(ZqCurveTrimPoint(0.5, ZqCurveTrimPoint::kUnset)), ZqI::eBadInput);
  EXPECT_EQ(t->NumberOfTrimPoints(), 0);
  EXPECT_EQ(t->AddATrimPoint(ZqCurveTrimPoint(0.8, ZqCurveTrimPoint::kKeepBefore)), ZqI::eOk);
  EXPECT_EQ(t->AddATrimPoint(ZqCurveTrimPoint(0.2, ZqCurveTrimPoint::kKeepAfter)), ZqI::eOk);
  t->ParameterRange(a, b);
  EXPECT_EQ(a, 0.2);
  EXPECT_EQ(b, 0.8);
  TqGePoint3d p, q;
  ASSERT_EQ(t->Evaluate(0.5, p), ZqI::eOk);
  cubic.Evaluate(0.5, q);
  EXPECT_EQ(p, q);  // trimming keeps the basis's parameters
  EXPECT_EQ(t->Evaluate(0.9, p), ZqI::eOutOfRange);
  EXPECT_FALSE(t->IsValidParameter(0.1));

  // A copy keeps the trim points.
  std::unique_ptr<ZqTrimmedCurve> copy(ZqTrimmedCurve::Cast(t->Copy()));
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->NumberOfTrimPoints(), 2);
  EXPECT_EQ(copy->TrimPoint(1), ZqCurveTrimPoint(0.2, ZqCurveTrimPoint::kKeepAfter));
  ExpectSameCurve(*copy, *t, 0.0);

  // Cutting past each other leaves an empty range that evaluates nowhere and converts to nothing.
  t->AddATrimPoint(ZqCurveTrimPoint(0.7, ZqCurveTrimPoint::kKeepAfter));
  t->AddATrimPoint(ZqCurveTrimPoint(0.3, ZqCurveTrimPoint::kKeepBefore));
  t->ParameterRange(a, b);
  EXPECT_FALSE(a < b);
  EXPECT_TRUE(t->IsEmpty());
  EXPECT_NE(t->Evaluate(0.5, p), ZqI::eOk);
  ZqCurve* cv = Sentinel();
  EXPECT_NE(ZqI::CreateCVCurveFromCurve(*t, cv), ZqI::eOk);
  EXPECT_EQ(cv, nullptr);

  t->RemoveAllTrimPoints();
  ExpectSameCurve(*t, cubic, 0.0);
}

TEST(ZqICurves, TrimmingATrimmedCurveCopiesItsPoints) {
  const ZqCVCurve cubic = zqtest::OpenCubic();
  std::unique_ptr<ZqCurve> first(ZqI::CreateTrimmedCurve(&cubic));
  ZqTrimmedCurve::Cast(first.get())->AddATrimPoint(ZqCurveTrimPoint(0.6, ZqCurveTrimPoint::kKeepBefore));
  std::unique_ptr<ZqCurve> second(ZqI::CreateTrimmedCurve(first.get()));
  ZqTrimmedCurve* t = ZqTrimmedCurve::Cast(second.get());
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->Basis()->Kind(), ZqKind::kCVCurve);
  t->AddATrimPoint(ZqCurveTrimPoint(0.25, ZqCurveTrimPoint::kKeepAfter));
  double a = 0, b = 0;
  t->ParameterRange(a, b);
  EXPECT_EQ(a, 0.25);
  EXPECT_EQ(b, 0.6);
}

TEST(ZqICurves, TrimPointsOnPeriodicBasisWrapIntoItsPeriod) {
  TqArray<TqGePoint3d> pts = Points({{1, 0, 0}, {0, 1, 0}, {-1, 0, 0}, {0, -1, 0}});
  ZqCurve* out = nullptr;
  ASSERT_EQ(ZqI::CreateCurveFromFitPoints(pts, 1, out), ZqI::eOk);
  std::unique_ptr<ZqCurve> loop(out);
  double a = 0, b = 0;
  loop->ParameterRange(a, b);
  const double period = b - a;
  std::unique_ptr<ZqCurve> c(ZqI::CreateTrimmedCurve(loop.get()));
  ZqTrimmedCurve* t = ZqTrimmedCurve::Cast(c.get());
  EXPECT_TRUE(t->IsPeriodic());
  // Not cut yet: like its periodic basis it evaluates anywhere.
  TqGePoint3d p, q;
  EXPECT_TRUE(t->IsValidParameter(b + 0.3 * period));
  ASSERT_EQ(t->Evaluate(b + 0.3 * period, p), ZqI::eOk);
  loop->Evaluate(a + 0.3 * period, q);
  ExpectNear(p, q, 1e-12);
  // The end of the range stays the end; one period further on is the same place.
  t->AddATrimPoint(ZqCurveTrimPoint(b, ZqCurveTrimPoint::kKeepBefore));
  t->AddATrimPoint(ZqCurveTrimPoint(a + 0.25 * period + 2 * period, ZqCurveTrimPoint::kKeepAfter));
  double lo = 0, hi = 0;
  t->ParameterRange(lo, hi);
  EXPECT_NEAR(lo, a + 0.25 * period, 1e-9);
  EXPECT_EQ(hi, b);
  EXPECT_FALSE(t->IsPeriodic());
  EXPECT_FALSE(t->IsClosed());
}

TEST(ZqICurves, ZeroLengthTrimHasNoCurve) {
  const ZqCVCurve cubic = zqtest::OpenCubic();
  std::unique_ptr<ZqCurve> c(ZqI::CreateTrimmedCurve(&cubic));
  ZqTrimmedCurve* t = ZqTrimmedCurve::Cast(c.get());
  t->AddATrimPoint(ZqCurveTrimPoint(0.4, ZqCurveTrimPoint::kKeepAfter));
  t->AddATrimPoint(ZqCurveTrimPoint(0.4, ZqCurveTrimPoint::kKeepBefore));
  EXPECT_TRUE(t->IsEmpty());
  ZqCurve* out = Sentinel();
  EXPECT_NE(ZqI::CreateCVCurveFromCurve(*t, out), ZqI::eOk);
  EXPECT_EQ(out, nullptr);
  Tab<double> params;
  TqArray<TqGePoint3d> pts;
  EXPECT_NE(ZqI::LinearizeCurve(t, params, pts), ZqI::eOk);
  EXPECT_EQ(pts.length(), 0);
  EXPECT_EQ(params.Count(), 0);
}

TEST(ZqICurves, BuildersRefuseMissingCurves) {
  const ZqCVCurve empty;
  ZqCurve* out = Sentinel();
  EXPECT_NE(ZqI::CreateCVCurveFromCurve(empty, out), ZqI::eOk);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(ZqI::CreateCVCurveFromCurve(empty), nullptr);
  out = Sentinel();
  EXPECT_NE(ZqI::CreateTrimmedCurve(nullptr, out), ZqI::eOk);
  EXPECT_EQ(out, nullptr);
  out = Sentinel();
  EXPECT_NE(ZqI::CreateTrimmedCurve(&empty, out), ZqI::eOk);
  EXPECT_EQ(out, nullptr);
  Tab<double> params;
  TqArray<TqGePoint3d> pts;
  EXPECT_NE(ZqI::LinearizeCurve(nullptr, params, pts), ZqI::eOk);
  EXPECT_NE(ZqI::LinearizeCurve(&empty, 8, 0, params, pts), ZqI::eOk);
}

TEST(ZqICurves, LinearizeByDeflectionClosesClosedCurves) {
  const ZqCVCurve circle = zqtest::UnitCircle();
  Tab<double> params;
  TqArray<TqGePoint3d> pts;
  params.Append(1, std::vector<double>{42.0}.data());  // replaced, not appended to
  ASSERT_EQ(ZqI::LinearizeCurve(&circle, params, pts), ZqI::eOk);
  ASSERT_GE(pts.length(), 8);
  ASSERT_EQ(params.Count(), pts.length());
  EXPECT_EQ(pts.first(), pts.last());
  EXPECT_EQ(params[0], 0.0);
  EXPECT_EQ(params[params.Count() - 1], 1.0);
  for (int i = 0; i < pts.length(); ++i) {
    EXPECT_NEAR(std::hypot(pts[i].x, pts[i].y), 1.0, 1e-12);
    if (i > 0) {
      EXPECT_LT(params[i - 1], params[i]);
      // Consecutive points turn by no more than the angular deflection (0.1 rad, with slack).
      EXPECT_LT(pts[i].distanceTo(pts[i - 1]), 0.12);
    }
  }
}

TEST(ZqICurves, LinearizeBySpansSamplesEachSpan) {
  const ZqCVCurve circle = zqtest::UnitCircle();  // four knot spans
  Tab<double> params;
  TqArray<TqGePoint3d> pts;
  ASSERT_EQ(ZqI::LinearizeCurve(&circle, 8, 0, params, pts), ZqI::eOk);
  ASSERT_EQ(pts.length(), 4 * 8 + 1);
  for (int i = 0; i < params.Count(); ++i) EXPECT_NEAR(params[i], i / 32.0, 1e-15);
  EXPECT_EQ(pts.first(), pts.last());
  // Arc-length mode: on a circle equal arcs give equal chords.
  ASSERT_EQ(ZqI::LinearizeCurve(&circle, 4, 1, params, pts), ZqI::eOk);
  ASSERT_EQ(pts.length(), 17);
  const double chord = 2.0 * std::sin(M_PI / 16);
  for (int i = 1; i < pts.length(); ++i) EXPECT_NEAR(pts[i].distanceTo(pts[i - 1]), chord, 1e-6);
  // Steps below 1 count as 1: the span ends only.
  ASSERT_EQ(ZqI::LinearizeCurve(&circle, 0, 0, params, pts), ZqI::eOk);
  EXPECT_EQ(pts.length(), 5);
}

// Coordinates past OCCT's infinity (1e100) overflow the deflection sampler, which then never ends: no
// curve holds them. A span setting on a curve of many spans is held to a bounded number of points.
TEST(ZqICurves, LinearizeRefusesUnboundedWork) {
  const ZqControlVertex huge[4] = {{0, 0, 0, 1}, {1e200, 1e200, 0, 1}, {-1e200, -1e200, 0, 1}, {3, 0, 0, 1}};
  const double knots[8] = {0, 0, 0, 0, 1, 1, 1, 1};
  const ZqCVCurve far(3, 4, huge, 8, knots, false);
  EXPECT_FALSE(far.IsValid());
  Tab<double> params;
  TqArray<TqGePoint3d> pts;
  EXPECT_NE(ZqI::LinearizeCurve(&far, params, pts), ZqI::eOk);
  EXPECT_EQ(pts.length(), 0);
  EXPECT_EQ(params.Count(), 0);

  constexpr int kSpans = 300;
  std::vector<ZqControlVertex> cvs;
  std::vector<double> flat{0.0};
  for (int i = 0; i <= kSpans; ++i) {
    cvs.emplace_back(i, i % 2, 0, 1);
    flat.push_back(i);
  }
  flat.push_back(kSpans);
  const ZqCVCurve zigzag(1, kSpans + 1, cvs.data(), static_cast<int>(flat.size()), flat.data(), false);
  ASSERT_TRUE(zigzag.IsValid());
  ASSERT_EQ(ZqI::LinearizeCurve(&zigzag, 1 << 30, 0, params, pts), ZqI::eOk);
  EXPECT_LE(pts.length(), (1 << 20) + 1);
  EXPECT_GT(pts.length(), kSpans);
  EXPECT_EQ(params.Count(), pts.length());
  EXPECT_EQ(params[params.Count() - 1], kSpans);
}

// A curve a few microns long still gets its points (the deflection is not taken below the coincidence
// tolerance, where the sampler fails).
TEST(ZqICurves, LinearizeTinyCurve) {
  TqArray<TqGePoint3d> pts;
  for (int i = 0; i < 5; ++i) pts.append(TqGePoint3d(i * 1e-6, (i % 2) * 1e-6, 0));
  ZqCurve* out = nullptr;
  ASSERT_EQ(ZqI::CreateCurveFromFitPoints(pts, 0, out), ZqI::eOk);
  std::unique_ptr<ZqCurve> c(out);
  Tab<double> params;
  TqArray<TqGePoint3d> line;
  ASSERT_EQ(ZqI::LinearizeCurve(c.get(), params, line), ZqI::eOk);
  ASSERT_GE(line.length(), 2);
  ExpectNear(line.first(), pts.first(), 1e-15);
  ExpectNear(line.last(), pts.last(), 1e-15);
}

TEST(ZqICurves, LinearizeOpenCurveKeepsEnds) {
  const ZqCVCurve cubic = zqtest::OpenCubic();
  Tab<double> params;
  TqArray<TqGePoint3d> pts;
  ASSERT_EQ(ZqI::LinearizeCurve(&cubic, params, pts), ZqI::eOk);
  TqGePoint3d start, end;
  cubic.Evaluate(0, start);
  cubic.Evaluate(1, end);
  ExpectNear(pts.first(), start, 1e-15);
  ExpectNear(pts.last(), end, 1e-15);
  // Trimmed: the points stay inside the kept piece and use its parameters.
  std::unique_ptr<ZqCurve> c(ZqI::CreateTrimmedCurve(&cubic));
  ZqTrimmedCurve::Cast(c.get())->AddATrimPoint(ZqCurveTrimPoint(0.5, ZqCurveTrimPoint::kKeepBefore));
  ASSERT_EQ(ZqI::LinearizeCurve(c.get(), 8, 0, params, pts), ZqI::eOk);
  EXPECT_EQ(params[params.Count() - 1], 0.5);
  for (int i = 0; i < pts.length(); ++i) {
    TqGePoint3d p;
    cubic.Evaluate(params[i], p);
    ExpectNear(pts[i], p, 1e-12);
  }
}

}  // namespace
