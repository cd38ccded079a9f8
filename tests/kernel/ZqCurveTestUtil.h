// Shared fixtures of the kernel curve tests: known curves (the rational quadratic circle of The NURBS
// Book, Ex. 7.2's nine-point form), save/load through the memory chunk stream, and sampling helpers.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "host/ChunkStream.h"
#include "kernel/ZqCVCurve.h"
#include "ZqPersistTestUtil.h"

namespace zqtest {

// The unit circle in the xy plane as a degree-2 rational curve on [0, 1]: nine control vertices on the
// square's corners and edge midpoints, corner weights sqrt(2)/2.
inline ZqCVCurve UnitCircle() {
  const double w = std::sqrt(2.0) / 2.0;
  const ZqControlVertex cvs[9] = {{1, 0, 0, 1},   {1, 1, 0, w},  {0, 1, 0, 1},  {-1, 1, 0, w}, {-1, 0, 0, 1},
                                  {-1, -1, 0, w}, {0, -1, 0, 1}, {1, -1, 0, w}, {1, 0, 0, 1}};
  const double knots[12] = {0, 0, 0, 0.25, 0.25, 0.5, 0.5, 0.75, 0.75, 1, 1, 1};
  return ZqCVCurve(2, 9, cvs, 12, knots, false);
}

// An open cubic through a twisted polygon, non-rational, on [0, 1].
inline ZqCVCurve OpenCubic() {
  const ZqControlVertex cvs[6] = {{0, 0, 0, 1}, {1, 2, 0, 1},  {3, 2, 1, 1},
                                  {4, 0, 2, 1}, {6, -1, 2, 1}, {7, 1, 0, 1}};
  const double knots[10] = {0, 0, 0, 0, 0.3, 0.6, 1, 1, 1, 1};
  return ZqCVCurve(3, 6, cvs, 10, knots, false);
}

// Parameters spread over [a, b], both ends included.
inline std::vector<double> Samples(double a, double b, int n = 101) {
  std::vector<double> u;
  for (int i = 0; i < n; ++i) u.push_back(a + (b - a) * i / (n - 1));
  return u;
}

inline void ExpectNear(const TqGePoint3d& a, const TqGePoint3d& b, double tol) {
  EXPECT_NEAR(a.x, b.x, tol);
  EXPECT_NEAR(a.y, b.y, tol);
  EXPECT_NEAR(a.z, b.z, tol);
}

// Both curves have the same range and the same points at many parameters.
inline void ExpectSameCurve(const ZqCurve& a, const ZqCurve& b, double tol = 1e-12) {
  double a0 = 0, a1 = 0, b0 = 0, b1 = 0;
  ASSERT_EQ(a.ParameterRange(a0, a1), ZqI::eOk);
  ASSERT_EQ(b.ParameterRange(b0, b1), ZqI::eOk);
  EXPECT_NEAR(a0, b0, tol);
  EXPECT_NEAR(a1, b1, tol);
  for (double u : Samples(a0, a1)) {
    TqGePoint3d pa, pb;
    ASSERT_EQ(a.Evaluate(u, pa), ZqI::eOk) << u;
    ASSERT_EQ(b.Evaluate(u, pb), ZqI::eOk) << u;
    ExpectNear(pa, pb, tol);
  }
}

}  // namespace zqtest
