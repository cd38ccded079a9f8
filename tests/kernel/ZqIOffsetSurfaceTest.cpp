// The offset surface against nearest-point distances: every sampled point of the offset of a plane, a
// sphere band and a bicubic patch lies at |d| from the input (nearest points by a dense grid, then
// Gauss-Newton on the input's partials) within the stated tolerance, on the side of the kernel normal
// that the sign of d picks. Also: 0 gives a copy, a sheet keeps its loops on the offset of its base, an
// offset that would fold is refused, bad input gives null.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "ZqSurfaceTestUtil.h"
#include "kernel/ZqCVCurve.h"
#include "kernel/ZqCVSurface.h"
#include "kernel/ZqIDerivedSurfaces.h"
#include "kernel/ZqSheetSurface.h"
#include "kernel/ZqSurface.h"

namespace {

std::vector<double> Samples(double a, double b, int n) {
  std::vector<double> t;
  for (int i = 0; i < n; ++i) t.push_back(a + (b - a) * i / (n - 1));
  return t;
}

TqGePoint3d SurfaceAt(const ZqSurface& s, double u, double v) {
  TqGePoint3d p;
  EXPECT_EQ(s.Evaluate(u, v, p), ZqI::eOk) << u << ", " << v;
  return p;
}

// The input's nearest point to q: the best of a dense grid, then Gauss-Newton steps on the partials
// (clamped to the box) until they stop moving.
struct Nearest {
  double u = 0, v = 0, distance = 0;
};
Nearest NearestPoint(const ZqSurface& s, const TqGePoint3d& q) {
  double u0, u1, v0, v1;
  s.ParameterRange(u0, u1, v0, v1);
  Nearest best;
  best.distance = HUGE_VAL;
  constexpr int kGrid = 60;
  for (int i = 0; i <= kGrid; ++i)
    for (int j = 0; j <= kGrid; ++j) {
      const double u = u0 + (u1 - u0) * i / kGrid, v = v0 + (v1 - v0) * j / kGrid;
      const double dist = (SurfaceAt(s, u, v) - q).length();
      if (dist < best.distance) best = {u, v, dist};
    }
  for (int it = 0; it < 200; ++it) {
    TqGePoint3d p;
    TqGeVector3d su, sv;
    EXPECT_EQ(s.EvaluatePartials(best.u, best.v, p, su, sv), ZqI::eOk);
    const TqGeVector3d r = p - q;
    const double a = su.dotProduct(su), b = su.dotProduct(sv), c = sv.dotProduct(sv);
    const double gu = -r.dotProduct(su), gv = -r.dotProduct(sv), det = a * c - b * b;
    if (!(det > 0.0)) break;
    const double du = (c * gu - b * gv) / det, dv = (a * gv - b * gu) / det;
    const double nu = std::clamp(best.u + du, u0, u1), nv = std::clamp(best.v + dv, v0, v1);
    const bool still =
        std::fabs(nu - best.u) <= 1e-15 * (u1 - u0) && std::fabs(nv - best.v) <= 1e-15 * (v1 - v0);
    best.u = nu;
    best.v = nv;
    if (still) break;
  }
  best.distance = (SurfaceAt(s, best.u, best.v) - q).length();
  return best;
}

// A band of the sphere of radius r about the origin between latitudes -60 and 60 degrees: the rational
// arc of two 60-degree pieces in the xz plane, turned about z.
std::unique_ptr<ZqSurface> SphereBand(double r) {
  const double w = std::cos(M_PI / 6.0), far = r / w;
  auto polar = [](double radius, double lat) {
    return TqGePoint3d(radius * std::cos(lat), 0.0, radius * std::sin(lat));
  };
  const TqGePoint3d p[5] = {polar(r, -M_PI / 3), polar(far, -M_PI / 6), polar(r, 0), polar(far, M_PI / 6),
                            polar(r, M_PI / 3)};
  const ZqControlVertex cvs[5] = {{p[0].x, p[0].y, p[0].z, 1},
                                  {p[1].x, p[1].y, p[1].z, w},
                                  {p[2].x, p[2].y, p[2].z, 1},
                                  {p[3].x, p[3].y, p[3].z, w},
                                  {p[4].x, p[4].y, p[4].z, 1}};
  const double knots[8] = {0, 0, 0, 0.5, 0.5, 1, 1, 1};
  const ZqCVCurve arc(2, 5, cvs, 8, knots, false);
  ZqSurface* out = nullptr;
  EXPECT_EQ(
      ZqI::CreateLatheSurface(&arc, 0.0, TqGeRay3d(TqGePoint3d(), TqGeVector3d(0, 0, 1)), 0.0, 2 * M_PI, out),
      ZqI::eOk);
  return std::unique_ptr<ZqSurface>(out);
}

// A wavy bicubic patch of n x n control vertices on uniform knots over a 10 x 10 square, its middle
// control vertex lifted by lift.
std::unique_ptr<ZqSurface> Patch(int n, double lift = 0.0) {
  std::vector<double> knots(4, 0.0);
  for (int i = 1; i < n - 3; ++i) knots.push_back(static_cast<double>(i) / (n - 3));
  knots.insert(knots.end(), 4, 1.0);
  std::vector<std::vector<ZqControlVertex>> rows(static_cast<size_t>(n));
  std::vector<const ZqControlVertex*> ptrs;
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < n; ++j)
      rows[i].emplace_back(
          10.0 * i / (n - 1), 10.0 * j / (n - 1),
          0.4 * std::sin(8.0 * i / n) * std::cos(7.0 * j / n) + (i == n / 2 && j == n / 2 ? lift : 0.0));
    ptrs.push_back(rows[i].data());
  }
  ZqSurface* out = nullptr;
  const int k = static_cast<int>(knots.size());
  EXPECT_EQ(ZqI::CreateSurfaceFromNurbsDataWithOutHiddenCVs(n, n, ptrs.data(), 4, 4, k, k, knots.data(),
                                                            knots.data(), 0, 0, out),
            ZqI::eOk);
  return std::unique_ptr<ZqSurface>(out);
}

double Tolerance(const ZqSurface&) { return ZqI::kOffsetSurfaceTolerance; }

void ExpectOffsetAt(const ZqSurface& input, double d, const ZqSurface& offset) {
  double u0, u1, v0, v1, a0, a1, b0, b1;
  input.ParameterRange(u0, u1, v0, v1);
  offset.ParameterRange(a0, a1, b0, b1);
  EXPECT_EQ(a0, u0);
  EXPECT_EQ(a1, u1);
  EXPECT_EQ(b0, v0);
  EXPECT_EQ(b1, v1);
  const double tol = Tolerance(input);
  for (double u : Samples(u0, u1, 13))
    for (double v : Samples(v0, v1, 13)) {
      const TqGePoint3d q = SurfaceAt(offset, u, v);
      const Nearest n = NearestPoint(input, q);
      EXPECT_NEAR(n.distance, std::fabs(d), tol) << u << ", " << v;
      TqGePoint3d p;
      TqGeVector3d normal;
      ASSERT_EQ(input.EvaluateNormal(n.u, n.v, p, normal), ZqI::eOk);
      if (d != 0.0) {
        EXPECT_GT((q - p).dotProduct(normal) * d, 0.0) << u << ", " << v;
      }
      // The same (u, v): input point plus d times its normal.
      ASSERT_EQ(input.EvaluateNormal(u, v, p, normal), ZqI::eOk);
      EXPECT_LE((q - (p + normal * d)).length(), tol) << u << ", " << v;
    }
}

TEST(ZqOffsetSurface, PlaneSphereAndBicubicPatchLieAtTheDistanceOnTheSignsSide) {
  struct Case {
    const char* name;
    std::unique_ptr<ZqSurface> input;
    double d;
  };
  std::vector<Case> cases;
  for (double d : {1.5, -0.75}) cases.push_back({"plane", zqtest::MakeFlatSquare(10.0), d});
  for (double d : {1.0, -2.5}) cases.push_back({"sphere", SphereBand(4.0), d});
  for (double d : {0.4, -0.4}) cases.push_back({"bicubic", zqtest::MakeWavy(false), d});
  cases.push_back({"rational", zqtest::MakeWavy(true), 0.3});
  cases.push_back({"16 x 16 patch", Patch(16), 0.2});  // many spans: the approximation needs its segments
  cases.push_back({"40 x 40 patch", Patch(40), -0.2});
  // A local feature among many spans: a budget of 200 segments left these 6e-4 to 9e-3 off.
  cases.push_back({"32 x 32 patch, one vertex lifted", Patch(32, 0.02), 0.1});
  cases.push_back({"64 x 64 patch, one vertex lifted", Patch(64, 0.02), -0.1});
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.name << " " << c.d);
    ASSERT_NE(c.input, nullptr);
    ZqSurface* out = nullptr;
    ASSERT_EQ(ZqI::CreateOffsetSurface(c.input.get(), c.d, out), ZqI::eOk);
    std::unique_ptr<ZqSurface> offset(out);
    EXPECT_EQ(offset->Kind(), ZqKind::kCVSurface);
    ExpectOffsetAt(*c.input, c.d, *offset);
  }
}

TEST(ZqOffsetSurface, TheSphereGrowsOutwardsAlongItsNormal) {
  auto sphere = SphereBand(4.0);
  TqGePoint3d p;
  TqGeVector3d n;
  ASSERT_EQ(sphere->EvaluateNormal(0.5, 0.3, p, n), ZqI::eOk);
  const double outwards = n.dotProduct(p.asVector()) > 0.0 ? 1.0 : -1.0;
  ZqSurface* out = nullptr;
  ASSERT_EQ(ZqI::CreateOffsetSurface(sphere.get(), 1.0 * outwards, out), ZqI::eOk);
  std::unique_ptr<ZqSurface> grown(out);
  for (double u : Samples(0, 1, 9))
    for (double v : Samples(0, 1, 9)) EXPECT_NEAR(SurfaceAt(*grown, u, v).asVector().length(), 5.0, 1e-5);
}

TEST(ZqOffsetSurface, DistanceZeroIsACopy) {
  auto input = zqtest::MakeWavy();
  ZqSurface* out = nullptr;
  ASSERT_EQ(ZqI::CreateOffsetSurface(input.get(), 0.0, out), ZqI::eOk);
  std::unique_ptr<ZqSurface> copy(out);
  ASSERT_NE(copy.get(), input.get());
  EXPECT_EQ(copy->Kind(), input->Kind());
  for (double u : Samples(0, 1, 11))
    for (double v : Samples(0, 1, 11)) EXPECT_EQ(SurfaceAt(*copy, u, v), SurfaceAt(*input, u, v));
}

TEST(ZqOffsetSurface, ASheetOffsetsItsBaseAndKeepsItsLoops) {
  auto square = zqtest::MakeFlatSquare(10.0);
  ZqSheetSurface sheet(*square);
  // A square hole in the middle of the parameter square.
  auto edge = [](double a, double b, double c, double d) {
    return ZqEdge(1, false, {ZqControlVertex(a, b, 0, 1), ZqControlVertex(c, d, 0, 1)}, {0, 0, 1, 1});
  };
  const ZqLoop hole(1, {edge(0.4, 0.4, 0.4, 0.6), edge(0.4, 0.6, 0.6, 0.6), edge(0.6, 0.6, 0.6, 0.4),
                        edge(0.6, 0.4, 0.4, 0.4)});
  ASSERT_EQ(sheet.AddLoop(hole), ZqI::eOk);
  for (double d : {0.0, 2.0}) {
    SCOPED_TRACE(d);
    ZqSurface* out = nullptr;
    ASSERT_EQ(ZqI::CreateOffsetSurface(&sheet, d, out), ZqI::eOk);
    std::unique_ptr<ZqSurface> offset(out);
    const ZqSheetSurface* result = ZqSheetSurface::Cast(offset.get());
    ASSERT_NE(result, nullptr);
    const ZqFace* a = sheet.GetFaceByIndex(0);
    const ZqFace* b = result->GetFaceByIndex(0);
    ASSERT_TRUE(a && b);
    ASSERT_EQ(b->NumberOfLoops(), a->NumberOfLoops());
    for (int i = 0; i < a->NumberOfLoops(); ++i) {
      const ZqLoop* la = a->GetLoopByIndex(i);
      const ZqLoop* lb = b->GetLoopByIndex(i);
      EXPECT_EQ(lb->LoopType(), la->LoopType());
      EXPECT_EQ(lb->IsANaturalLoop(), la->IsANaturalLoop());
      ASSERT_EQ(lb->NumberOfEdges(), la->NumberOfEdges());
      for (int k = 0; k < la->NumberOfEdges(); ++k) {
        EXPECT_EQ(lb->GetEdgeByIndex(k)->StartPoint(), la->GetEdgeByIndex(k)->StartPoint());
        EXPECT_EQ(lb->GetEdgeByIndex(k)->EndPoint(), la->GetEdgeByIndex(k)->EndPoint());
      }
    }
    ExpectOffsetAt(sheet, d, *offset);
  }
}

TEST(ZqOffsetSurface, AnOffsetThatFoldsIsRefused) {
  auto sphere = SphereBand(4.0);
  TqGePoint3d p;
  TqGeVector3d n;
  ASSERT_EQ(sphere->EvaluateNormal(0.5, 0.3, p, n), ZqI::eOk);
  const double inwards = n.dotProduct(p.asVector()) > 0.0 ? -1.0 : 1.0;
  ZqCVSurface sentinel;
  ZqSurface* out = &sentinel;
  EXPECT_EQ(ZqI::CreateOffsetSurface(sphere.get(), 4.5 * inwards, out), ZqI::eNoResult);
  EXPECT_EQ(out, nullptr);
  // Just short of the centre it still builds.
  ASSERT_EQ(ZqI::CreateOffsetSurface(sphere.get(), 3.0 * inwards, out), ZqI::eOk);
  delete out;
  // A plane never folds.
  auto plane = zqtest::MakeFlatSquare(1.0);
  ASSERT_EQ(ZqI::CreateOffsetSurface(plane.get(), -100.0, out), ZqI::eOk);
  delete out;
}

TEST(ZqOffsetSurface, BadInputGivesNull) {
  auto input = zqtest::MakeWavy();
  const ZqCVSurface empty;
  ZqCVSurface sentinel;
  ZqSurface* out = &sentinel;
  EXPECT_EQ(ZqI::CreateOffsetSurface(nullptr, 1.0, out), ZqI::eBadInput);
  EXPECT_EQ(out, nullptr);
  out = &sentinel;
  EXPECT_EQ(ZqI::CreateOffsetSurface(&empty, 1.0, out), ZqI::eBadInput);
  EXPECT_EQ(out, nullptr);
  for (double d : {std::nan(""), HUGE_VAL}) {
    out = &sentinel;
    EXPECT_EQ(ZqI::CreateOffsetSurface(input.get(), d, out), ZqI::eBadInput);
    EXPECT_EQ(out, nullptr);
  }
}

}  // namespace
