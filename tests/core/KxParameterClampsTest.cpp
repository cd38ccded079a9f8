// The clamps of kernel parameters into a curve's range and a surface's parameter box.
#include <gtest/gtest.h>

#include "core/Kx.h"
#include "geom/TqGePoint2d.h"
#include "kernel/ZqCVCurve.h"
#include "kernel/ZqCVSurface.h"

namespace {

TEST(KxCurveParameterInRange, ClampsIntoTheCurveRangeAndKeepsTheEnds) {
  const ZqControlVertex cvs[] = {{0, 0, 0}, {1, 0, 0}};
  const double knots[] = {2.0, 2.0, 5.0, 5.0};
  ZqCVCurve line(1, 2, cvs, 4, knots, false);
  ASSERT_TRUE(line.IsValid());
  double start = 0, end = 0;
  ASSERT_EQ(line.ParameterRange(start, end), ZqI::eOk);
  ASSERT_EQ(start, 2.0);
  ASSERT_EQ(end, 5.0);
  const struct {
    double in, out;
  } cases[] = {{1.0, 2.0}, {2.0, 2.0}, {3.5, 3.5}, {5.0, 5.0}, {7.0, 5.0}, {-1e300, 2.0}};
  for (const auto& c : cases) EXPECT_EQ(Kx::CurveParameterInRange(c.in, &line), c.out) << c.in;
}

// A default-constructed curve has no range to clamp into, so the caller gets its own 42.0 back,
// just as with a null curve.
TEST(KxCurveParameterInRange, NoCurveOrNoRangeLeavesTheParameter) {
  EXPECT_EQ(Kx::CurveParameterInRange(42.0, nullptr), 42.0);
  ZqCVCurve empty;
  EXPECT_EQ(Kx::CurveParameterInRange(42.0, &empty), 42.0);
}

// Both coordinates must come back untouched, even the negative one.
TEST(KxSurfaceParameterPointInRange, NoSurfaceOrAnEmptyOneLeavesThePoint) {
  const TqGePoint2d uv(-3.0, 9.0);
  EXPECT_EQ(Kx::SurfaceParameterPointInRange(uv, nullptr), uv);
  ZqCVSurface empty;
  EXPECT_EQ(Kx::SurfaceParameterPointInRange(uv, &empty), uv);
}

}  // namespace
