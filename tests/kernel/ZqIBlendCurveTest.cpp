// Blend curves between curve ends: they start and end on the chosen ends, tangent to the curves there
// (G1, continuing from and running into to) for every end choice, with end tangents scaled by the
// tensions; degenerate ends give errors.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "ZqBuilderTestUtil.h"
#include "kernel/ZqICurves.h"

namespace {

using zqtest::At;
using zqtest::ExpectNear;
using zqtest::TangentAt;

// Unit vectors a and b point the same way.
void ExpectSameDirection(const TqGeVector3d& a, const TqGeVector3d& b) {
  EXPECT_LE(a.normal().crossProduct(b.normal()).length(), 1e-8);
  EXPECT_GT(a.dotProduct(b), 0.0);
}

TEST(ZqIBlendCurve, IsTangentToBothEndsForEveryEndChoiceAndTension) {
  const ZqCVCurve from = zqtest::PlanarArcCubic();  // (0,0,0) .. (10,0,0)
  const ZqCVCurve to = zqtest::Line({14, 5, 2}, {20, 9, 1});
  for (int fe : {0, 1})
    for (int te : {0, 1})
      for (double t1 : {1e-30, 0.2, 1.0, 3.0})
        for (double t2 : {0.5, 1.0, 7.0}) {
          const ZqCurveEndId fromEnd(fe ? ZqCurveEndId::kEnd : ZqCurveEndId::kStart);
          const ZqCurveEndId toEnd(te ? ZqCurveEndId::kEnd : ZqCurveEndId::kStart);
          ZqCurve* out = nullptr;
          ASSERT_EQ(ZqI::CreateBlendCurve(&from, &to, fromEnd, toEnd, t1, t2, out), ZqI::eOk);
          std::unique_ptr<ZqCurve> blend(out);
          double a = 0, b = 0;
          blend->ParameterRange(a, b);
          const double uf = fe ? 1.0 : 0.0, ut = te ? 1.0 : 0.0;
          const TqGePoint3d p0 = At(from, uf), p3 = At(to, ut);
          ExpectNear(At(*blend, a), p0, 1e-12);
          ExpectNear(At(*blend, b), p3, 1e-12);
          // Leaving from: along from's tangent at its end, against it at its start.
          const TqGeVector3d leave = fe ? TangentAt(from, uf) : -TangentAt(from, uf);
          const TqGeVector3d enter = te ? -TangentAt(to, ut) : TangentAt(to, ut);
          const TqGeVector3d d0 = TangentAt(*blend, a), d1 = TangentAt(*blend, b);
          ExpectSameDirection(d0, leave);
          ExpectSameDirection(d1, enter);
          // The tangents' lengths are the tensions times the end distance (on the unit range).
          const double length = p0.distanceTo(p3) / (b - a);
          EXPECT_NEAR(d0.length(), std::max(t1, 1e-6) * length, 1e-9 * length);
          EXPECT_NEAR(d1.length(), t2 * length, 1e-9 * length);
        }
}

TEST(ZqIBlendCurve, RefusesMissingCurvesBadTensionsAndCoincidentEnds) {
  const ZqCVCurve a = zqtest::Line({0, 0, 0}, {1, 0, 0}), b = zqtest::Line({1, 0, 0}, {1, 1, 0});
  const ZqCurveEndId start(ZqCurveEndId::kStart), end(ZqCurveEndId::kEnd);
  ZqCurve* out = reinterpret_cast<ZqCurve*>(0x1);
  EXPECT_EQ(ZqI::CreateBlendCurve(nullptr, &b, end, start, 1, 1, out), ZqI::eBadInput);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(ZqI::CreateBlendCurve(&a, &b, end, start, std::nan(""), 1, out), ZqI::eBadInput);
  EXPECT_EQ(ZqI::CreateBlendCurve(&a, &b, end, start, 1, 1, out), ZqI::eNoResult);  // ends coincide
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(ZqI::CreateBlendCurve(&a, &b, start, end, 1, 1, out), ZqI::eOk);
  delete out;
}

}  // namespace
