// Curves on surfaces: uv and 3-D evaluation through the owned surface copy, NURBS data round trips
// through the builder (open and periodic, z carried), conversion of trimmed curves, transforms,
// reversal, persistence and the builders refusing bad data with a null output.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "ZqSurfaceTestUtil.h"
#include "kernel/ZqCVCurve.h"
#include "kernel/ZqCurveOnSurface.h"
#include "kernel/ZqCurveTrimPoint.h"
#include "kernel/ZqICurves.h"
#include "kernel/ZqTrimmedCurve.h"

namespace {

using zqtest::LoadFromBytes;
using zqtest::MakeWavy;
using zqtest::SaveToBytes;

// An open cubic uv curve of 5 CVs with z values 0.5 k.
std::vector<ZqControlVertex> OpenCVs() {
  // Arguments are u, v, z, w. The weights 0.8 and 1.2 make the curve rational, so the round trip
  // test can expect its rational flag to be 1. Vertex k carries z = 0.5 k, which lets a test tell
  // from z alone whether a vertex kept its place.
  return {ZqControlVertex(0.1, 0.2, 0.0, 1.0), ZqControlVertex(0.3, 0.8, 0.5, 0.8),
          ZqControlVertex(0.5, 0.5, 1.0, 1.0), ZqControlVertex(0.7, 0.1, 1.5, 1.2),
          ZqControlVertex(0.9, 0.6, 2.0, 1.0)};
}
// 5 vertices of order 4 need 5 + 4 = 9 knots. Four equal knots at each end make the curve start
// and end on its first and last vertex; 0.4 is a single interior knot, where a cubic keeps two
// continuous derivatives and the third may jump.
const std::vector<double> kOpenKnots = {0, 0, 0, 0, 0.4, 1, 1, 1, 1};

// The builder hands back an owned raw pointer, which the unique_ptr takes over. EXPECT is used
// because ASSERT needs a function returning void, so after a failed build the caller can get a
// null pointer.
std::unique_ptr<ZqCVCurveOnSurface> MakeOpen(const ZqSurface& s) {
  const auto cvs = OpenCVs();
  ZqCurve* out = nullptr;
  EXPECT_EQ(ZqI::CreateCVCurveOnSurface(4, 5, cvs.data(), 9, kOpenKnots.data(), 0, 0, &s, out), ZqI::eOk);
  return std::unique_ptr<ZqCVCurveOnSurface>(ZqCVCurveOnSurface::Cast(out));
}

// Coordinates are compared one by one, so a failure tells which axis is off. The tolerance is
// absolute.
void ExpectNear(const TqGePoint3d& a, const TqGePoint3d& b, double tol) {
  EXPECT_NEAR(a.x, b.x, tol);
  EXPECT_NEAR(a.y, b.y, tol);
  EXPECT_NEAR(a.z, b.z, tol);
}

TEST(ZqCurveOnSurface, EvaluatesThroughItsOwnCopyOfTheSurface) {
  auto surface = MakeWavy();
  // A separate copy is taken while the original still lives, because the original is destroyed
  // below and the expected points must come from somewhere else.
  std::unique_ptr<ZqSurface> reference(ZqSurface::Cast(surface->Copy()));
  auto c = MakeOpen(*surface);
  ASSERT_TRUE(c);
  surface.reset();  // the curve keeps its own surface
  EXPECT_EQ(c->Kind(), ZqKind::kCVCurveOnSurface);
  EXPECT_NE(ZqCurveOnSurface::Cast(c.get()), nullptr);
  double a, b;
  ASSERT_EQ(c->UVParameterRange(a, b), ZqI::eOk);
  EXPECT_EQ(a, 0.0);
  EXPECT_EQ(b, 1.0);
  // The clamped knots put the start exactly on the first vertex, (0.1, 0.2).
  const TqGePoint2d start = c->UVEvaluate(0.0);
  EXPECT_NEAR(start.x, 0.1, 1e-15);
  EXPECT_NEAR(start.y, 0.2, 1e-15);
  // Adding 0.05 twenty times can round to just above 1, so the last sample may be skipped; the
  // loop condition keeps every t inside the curve's range.
  for (double t = 0.0; t <= 1.0; t += 0.05) {
    const TqGePoint2d uv = c->UVEvaluate(t);
    TqGePoint3d p, q;
    ASSERT_EQ(c->Evaluate(t, p), ZqI::eOk);
    ASSERT_EQ(reference->Evaluate(uv.x, uv.y, q), ZqI::eOk);
    ExpectNear(p, q, 1e-12);
    TqGeVector3d d1, d2;
    // The derivatives belong to the 3-D curve, so they combine the uv curve's derivatives with
    // those of the surface. The differences below check that combination without repeating its
    // formula.
    ASSERT_EQ(c->EvaluateSecondDerivative(t, p, d1, d2), ZqI::eOk);
    const double h = 1e-5;
    // A central difference needs both t - h and t + h in the range, so t = 0 is skipped. Samples
    // within 2h of the knot 0.4 are skipped too, since a difference taken across it would mix two
    // polynomial pieces.
    if (t - h < 0 || t + h > 1 || std::fabs(t - 0.4) < 2 * h) continue;
    TqGePoint3d pa, pb;
    TqGeVector3d da, db, unused;
    c->EvaluateSecondDerivative(t + h, pa, da, unused);
    c->EvaluateSecondDerivative(t - h, pb, db, unused);
    EXPECT_NEAR(d1.x, (pa.x - pb.x) / (2 * h), 1e-5);
    EXPECT_NEAR(d1.z, (pa.z - pb.z) / (2 * h), 1e-5);
    // The second derivative is checked by differencing first derivatives. A second difference of
    // points would divide by h * h = 1e-10 and magnify their rounding; the looser 1e-3 allows for
    // what remains.
    EXPECT_NEAR(d2.y, (da.y - db.y) / (2 * h), 1e-3);
    EXPECT_NEAR(d2.z, (da.z - db.z) / (2 * h), 1e-3);
  }
  TqGePoint3d p;
  // An open curve refuses a parameter past its end. The periodic curve in a later test accepts 7.3
  // on a period of 0 to 6.
  EXPECT_EQ(c->Evaluate(1.5, p), ZqI::eOutOfRange);
  // The caller owns the generated surface. It is made after the original was destroyed, so it can
  // only come from what the curve holds, and it must match the reference to the last bit.
  std::unique_ptr<ZqSurface> generated(c->GenerateTheZqSurface());
  ASSERT_TRUE(generated);
  EXPECT_EQ(generated->Kind(), ZqKind::kCVSurface);
  TqGePoint3d g, r;
  generated->Evaluate(0.3, 0.6, g);
  reference->Evaluate(0.3, 0.6, r);
  EXPECT_EQ(g, r);
}

TEST(ZqCurveOnSurface, NurbsDataRoundTripsThroughTheBuilder) {
  auto surface = MakeWavy();
  auto c = MakeOpen(*surface);
  int order = 0, rational = 0, n = 0, k = 0;
  TqArray<ZqControlVertex> cvs;
  TqArray<double> knots;
  ASSERT_EQ(c->UVNurbsCurveData(order, rational, n, cvs, k, knots), ZqI::eOk);
  EXPECT_EQ(order, 4);
  EXPECT_EQ(rational, 1);
  EXPECT_EQ(n, 5);
  EXPECT_EQ(k, 9);
  EXPECT_EQ(cvs[3], OpenCVs()[3]);  // z carried unchanged
  EXPECT_EQ(c->UVNumberOfCV(), 5);
  EXPECT_EQ(c->UVDegree(), 3);
  // Vertex 2 was given z = 0.5 * 2 = 1.0.
  EXPECT_EQ(c->UVControlVertex(2).z, 1.0);
  // The 9 knots are the open count for 5 vertices of order 4. A periodic curve of 5 vertices would
  // have 6 knots, one period's worth, so the second pass sets flags that the knots do not match.
  for (auto [closed, periodic] : {std::pair<int, int>{0, 0}, {1, 1}}) {
    ZqCurve* out = nullptr;
    ASSERT_EQ(ZqI::CreateCVCurveOnSurface(order, n, cvs.asArrayPtr(), k, knots.asArrayPtr(), closed, periodic,
                                          c->BaseSurface(), out),
              ZqI::eOk);
    std::unique_ptr<ZqCurve> again(out);
    EXPECT_FALSE(again->IsPeriodic());  // open knots make an open curve whatever the flags
    for (double t = 0.0; t <= 1.0; t += 0.1) {
      TqGePoint3d p, q;
      c->Evaluate(t, p);
      again->Evaluate(t, q);
      EXPECT_EQ(p, q);
    }
  }
}

TEST(ZqCurveOnSurface, PeriodicCurveNeedsThePeriodicFlag) {
  auto surface = MakeWavy();
  // z holds the vertex index, so the check on vertex 4 below also shows that the builder kept the
  // order of the ring.
  std::vector<ZqControlVertex> ring;
  for (int i = 0; i < 6; ++i)
    ring.emplace_back(0.5 + 0.3 * std::cos(i * M_PI / 3), 0.5 + 0.3 * std::sin(i * M_PI / 3), i);
  // One period only: 6 vertices take 7 knots, and the period is 6 - 0 = 6.
  const double knots[] = {0, 1, 2, 3, 4, 5, 6};
  ZqCurve* out = nullptr;
  ASSERT_EQ(ZqI::CreateCVCurveOnSurface(4, 6, ring.data(), 7, knots, 1, 1, surface.get(), out), ZqI::eOk);
  std::unique_ptr<ZqCurve> c(out);
  EXPECT_TRUE(c->IsPeriodic());
  EXPECT_TRUE(c->IsClosed());
  TqGePoint3d p, q;
  c->Evaluate(1.3, p);
  // 7.3 is 1.3 plus one period of 6, so it must wrap round to the same place. The tolerance covers
  // the rounding of that subtraction.
  c->Evaluate(7.3, q);
  ExpectNear(p, q, 1e-9);
  ZqCVCurveOnSurface* cv = ZqCVCurveOnSurface::Cast(c.get());
  ASSERT_NE(cv, nullptr);
  EXPECT_EQ(cv->UVNumberOfCV(), 6);
  EXPECT_EQ(cv->UVControlVertex(4).z, 4.0);
  // This count includes the wrap: 6 vertices plus the 3 that a cubic repeats to close. The uv
  // count above stays at 6.
  EXPECT_EQ(c->AllNumberOfCV(), 9);
  // A non-null junk pointer, never dereferenced, shows that the builder itself writes null on
  // refusal. Without the periodic flag, 6 vertices of order 4 need 10 knots, not 7.
  ZqCurve* bad = reinterpret_cast<ZqCurve*>(0x1);
  EXPECT_NE(ZqI::CreateCVCurveOnSurface(4, 6, ring.data(), 7, knots, 0, 0, surface.get(), bad), ZqI::eOk);
  EXPECT_EQ(bad, nullptr);
}

TEST(ZqCurveOnSurface, IsClosedWhenPeriodicOrWhenItsEndsMeet) {
  auto surface = MakeWavy();
  for (int n : {5, 7, 9, 13}) {
    // A ring of n vertices on clamped knots, made periodic, then started at several parameters: the two
    // ends of such curves seldom agree to the last bit.
    std::vector<ZqControlVertex> ring;
    // The angle step is a full turn over n, so the last vertex stops one step short of the first.
    // The open curve's ends therefore differ, and it must not report itself closed.
    for (int i = 0; i < n; ++i)
      ring.emplace_back(0.5 + 0.3 * std::cos(2 * M_PI * i / n), 0.5 + 0.3 * std::sin(2 * M_PI * i / n), 0, 1);
    // Clamped knots with n - 4 interior values make n + 4 in all. For n = 5 they are four zeros,
    // 1/2 and four ones.
    std::vector<double> knots(4, 0.0);
    for (int i = 1; i < n - 3; ++i) knots.push_back(static_cast<double>(i) / (n - 3));
    knots.insert(knots.end(), 4, 1.0);
    ZqCurve* out = nullptr;
    ASSERT_EQ(ZqI::CreateCVCurveOnSurface(4, n, ring.data(), static_cast<int>(knots.size()), knots.data(), 0,
                                          0, surface.get(), out),
              ZqI::eOk);
    std::unique_ptr<ZqCVCurveOnSurface> open(ZqCVCurveOnSurface::Cast(out));
    EXPECT_FALSE(open->IsClosed()) << n;
    std::unique_ptr<ZqCVCurveOnSurface> periodic(ZqCVCurveOnSurface::Cast(open->Copy()));
    ASSERT_EQ(periodic->UVChangeToPeriodic(), ZqI::eOk);
    // A negative start is a marker that leaves the curve where it begins. The others are fractions
    // of the range, and each is applied to a fresh copy so that the moves do not add up.
    for (double start : {-1.0, 0.1, 0.37, 0.55, 0.9}) {
      std::unique_ptr<ZqCVCurveOnSurface> c(ZqCVCurveOnSurface::Cast(periodic->Copy()));
      double a = 0, b = 0;
      c->ParameterRange(a, b);
      if (start >= 0) {
        ASSERT_EQ(c->MakeParameterStart(a + start * (b - a)), ZqI::eOk);
      }
      ASSERT_TRUE(c->IsPeriodic());
      EXPECT_TRUE(c->IsClosed()) << n << " from " << start;
      // The display form of a closed curve repeats its first point.
      Tab<double> params;
      TqArray<TqGePoint3d> points;
      ASSERT_EQ(ZqI::LinearizeCurve(c.get(), 8, 0, params, points), ZqI::eOk);
      // At least three points must exist before the first and last are indexed. The comparison
      // after it is exact: two separately evaluated ends could differ in the last bit, and that is
      // not accepted here.
      ASSERT_GE(points.length(), 3);
      EXPECT_EQ(points[points.length() - 1], points[0]) << n << " from " << start;
    }
  }
  // An open curve is closed when its first and last places meet.
  std::vector<ZqControlVertex> loop = OpenCVs();
  // The whole vertex is copied, weight and z included, so the clamped curve starts and ends in the
  // same place while its knots stay open.
  loop.back() = loop.front();
  ZqCurve* out = nullptr;
  ASSERT_EQ(ZqI::CreateCVCurveOnSurface(4, 5, loop.data(), 9, kOpenKnots.data(), 0, 0, surface.get(), out),
            ZqI::eOk);
  std::unique_ptr<ZqCurve> meeting(out);
  EXPECT_FALSE(meeting->IsPeriodic());
  EXPECT_TRUE(meeting->IsClosed());
}

TEST(ZqCurveOnSurface, BuilderMakesCVCurvesFromCurvesOnSurfacesOnly) {
  auto surface = MakeWavy();
  auto c = MakeOpen(*surface);
  ZqCVCurveOnSurface* out = nullptr;
  ASSERT_EQ(ZqI::CreateCVCurveOnSurface(c.get(), out), ZqI::eOk);
  std::unique_ptr<ZqCVCurveOnSurface> copy(out);
  TqGePoint3d p, q;
  c->Evaluate(0.7, p);
  copy->Evaluate(0.7, q);
  EXPECT_EQ(p, q);
  // The z of vertex 4 is 0.5 * 4 = 2.0, so converting a curve already of this kind must keep z as
  // well as shape.
  EXPECT_EQ(copy->UVControlVertex(4).z, 2.0);
  // The kept piece of a trimmed curve on a surface.
  ZqTrimmedCurve trimmed(*c);
  // The two trims together keep 0.25 to 0.75. The converted piece keeps those parameters and is
  // not rescaled to 0 to 1, which is why parameter 0.5 names the same point on both curves.
  ASSERT_EQ(trimmed.AddATrimPoint(ZqCurveTrimPoint(0.25, ZqCurveTrimPoint::kKeepAfter)), ZqI::eOk);
  ASSERT_EQ(trimmed.AddATrimPoint(ZqCurveTrimPoint(0.75, ZqCurveTrimPoint::kKeepBefore)), ZqI::eOk);
  // The copy above owns the earlier pointer. Clearing it means that a stale value could not end up
  // with a second owner below.
  out = nullptr;
  ASSERT_EQ(ZqI::CreateCVCurveOnSurface(&trimmed, out), ZqI::eOk);
  std::unique_ptr<ZqCVCurveOnSurface> piece(out);
  double a, b;
  piece->UVParameterRange(a, b);
  EXPECT_NEAR(a, 0.25, 1e-12);
  EXPECT_NEAR(b, 0.75, 1e-12);
  c->Evaluate(0.5, p);
  piece->Evaluate(0.5, q);
  ExpectNear(p, q, 1e-12);
  // Anything else is refused.
  const ZqControlVertex line[] = {ZqControlVertex(0, 0, 0), ZqControlVertex(1, 1, 1)};
  const double lk[] = {0, 0, 1, 1};
  // A 3-D line of degree 1 without a surface. It is a sound curve, so it is refused for its kind,
  // unlike the default-constructed curve and the null pointer.
  ZqCVCurve plain(1, 2, line, 4, lk, false);
  ZqCurve empty;
  for (const ZqCurve* bad : {static_cast<const ZqCurve*>(&plain), static_cast<const ZqCurve*>(&empty),
                             static_cast<const ZqCurve*>(nullptr)}) {
    // Reset to junk for each input, since a null left by the previous refusal would hide a builder
    // that does not write its output.
    out = reinterpret_cast<ZqCVCurveOnSurface*>(0x1);
    EXPECT_NE(ZqI::CreateCVCurveOnSurface(bad, out), ZqI::eOk);
    EXPECT_EQ(out, nullptr);
  }
}

TEST(ZqCurveOnSurface, DataBuilderRefusesBadInput) {
  auto surface = MakeWavy();
  const auto cvs = OpenCVs();
  auto zeroW = cvs;
  zeroW[2].w = 0.0;
  auto outside = kOpenKnots;
  // The knots become 0, 0, 0, 0, 2, 1, 1, 1, 1 and step down after the fifth.
  outside[4] = 2.0;  // decreasing afterwards
  ZqSurface emptySurface;
  struct Case {
    const char* name;
    int order, n, k;
    const ZqControlVertex* cvs;
    const double* knots;
    const ZqSurface* s;
  };
  // The other values are kept consistent where possible, so that the named one causes the refusal:
  // order 1 comes with 5 + 1 = 6 knots and order 6 with 5 + 6 = 11. The knot count case gives 8
  // where 9 are needed.
  const Case cases[] = {
      {"order 1", 1, 5, 6, cvs.data(), kOpenKnots.data(), surface.get()},
      {"order above count", 6, 5, 11, cvs.data(), kOpenKnots.data(), surface.get()},
      {"knot count", 4, 5, 8, cvs.data(), kOpenKnots.data(), surface.get()},
      {"zero weight", 4, 5, 9, zeroW.data(), kOpenKnots.data(), surface.get()},
      {"decreasing knots", 4, 5, 9, cvs.data(), outside.data(), surface.get()},
      {"null cvs", 4, 5, 9, nullptr, kOpenKnots.data(), surface.get()},
      {"null knots", 4, 5, 9, cvs.data(), nullptr, surface.get()},
      {"null surface", 4, 5, 9, cvs.data(), kOpenKnots.data(), nullptr},
      {"empty surface", 4, 5, 9, cvs.data(), kOpenKnots.data(), &emptySurface},
      {"negative count", 4, -5, 9, cvs.data(), kOpenKnots.data(), surface.get()},
  };
  for (const Case& c : cases) {
    ZqCurve* out = reinterpret_cast<ZqCurve*>(0x1);
    EXPECT_NE(ZqI::CreateCVCurveOnSurface(c.order, c.n, c.cvs, c.k, c.knots, 0, 0, c.s, out), ZqI::eOk)
        << c.name;
    EXPECT_EQ(out, nullptr) << c.name;
  }
  // A constructor has no code to return, so the same zero weight must show as an invalid object.
  ZqCVCurveOnSurface direct(4, 0, 5, zeroW.data(), 9, kOpenKnots.data(), 0, 0, surface.get());
  EXPECT_FALSE(direct.IsValid());
}

TEST(ZqCurveOnSurface, TransformReverseAndBulkEdit) {
  auto surface = MakeWavy();
  auto c = MakeOpen(*surface);
  std::unique_ptr<ZqCurve> moved(ZqCurve::Cast(c->Copy()));
  // x is doubled and y mirrored, so lengths do not scale evenly. The check is point by point: the
  // moved curve at t must be the mapped point of the original at the same t, so the parameters
  // must not shift either.
  TqGeMatrix3d m;
  m(0, 0) = 2.0;
  m(1, 1) = -1.0;  // a mirror with non-uniform scale
  m(2, 3) = 4.0;
  ASSERT_EQ(moved->Transform(m), ZqI::eOk);
  for (double t = 0.0; t <= 1.0; t += 0.1) {
    TqGePoint3d p, q;
    c->Evaluate(t, p);
    moved->Evaluate(t, q);
    ExpectNear(q, p.transformBy(m), 1e-10);
  }
  std::unique_ptr<ZqCurve> reversed(ZqCurve::Cast(c->Copy()));
  ASSERT_EQ(reversed->Reverse(), ZqI::eOk);
  for (double t = 0.0; t <= 1.0; t += 0.1) {
    TqGePoint3d p, q;
    c->Evaluate(t, p);
    // Reversal keeps the range 0 to 1, so the point once at t is found at 1 - t.
    reversed->Evaluate(1.0 - t, q);
    ExpectNear(p, q, 1e-12);
  }
  // Edits made between Begin and End are held back, and End applies them together. Index 5 is one
  // past the last vertex; its refusal must not spoil the edit already queued for vertex 1.
  c->BeginCVMods();
  const ZqControlVertex moveTo(0.2, 0.9, 7.0, 1.0);
  EXPECT_EQ(c->UVSetControlVertexInner(1, &moveTo), ZqI::eOk);
  EXPECT_EQ(c->UVSetControlVertexInner(5, &moveTo), ZqI::eOutOfRange);
  EXPECT_EQ(c->UVControlVertex(1).z, 0.5);  // not applied yet
  EXPECT_EQ(c->EndCVMods(), ZqI::eOk);
  EXPECT_EQ(c->UVControlVertex(1), moveTo);
}

TEST(ZqCurveOnSurface, SavesAndLoadsWithItsSurface) {
  auto surface = MakeWavy();
  auto c = MakeOpen(*surface);
  const std::vector<uint8_t> bytes = SaveToBytes(*c);
  // The factory supplies an empty object of the kind to load into. The base pointer it returns is
  // cast only after the load.
  std::unique_ptr<ZqObject> made(ZqI::Factory(ZqKind::kCVCurveOnSurface));
  ASSERT_EQ(LoadFromBytes(bytes, *made), IOResultOk);
  ZqCVCurveOnSurface* back = ZqCVCurveOnSurface::Cast(made.get());
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->UVControlVertex(3), c->UVControlVertex(3));
  for (double t = 0.0; t <= 1.0; t += 0.1) {
    TqGePoint3d p, q;
    c->Evaluate(t, p);
    back->Evaluate(t, q);
    // Exact equality is expected because both the uv data and the surface come back from the bytes
    // with unchanged doubles.
    EXPECT_EQ(p, q);
  }
  // The cuts drop only the last byte, half of the record, or all but the first 40 bytes. A target
  // that was empty before must still be invalid after each failed load.
  for (size_t cut : {bytes.size() - 1, bytes.size() / 2, size_t(40)}) {
    std::vector<uint8_t> damaged(bytes.begin(), bytes.begin() + static_cast<long>(cut));
    ZqCVCurveOnSurface target;
    EXPECT_NE(LoadFromBytes(damaged, target), IOResultOk) << cut;
    EXPECT_FALSE(target.IsValid());
  }
  // The kind is checked: a curve on a surface does not load as a general surface.
  ZqSurface wrong;
  EXPECT_NE(LoadFromBytes(bytes, wrong), IOResultOk);
}

}  // namespace
