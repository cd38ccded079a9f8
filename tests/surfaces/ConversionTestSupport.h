// Test support for the surface conversions: a rational cylinder, the distance from a point to the
// nearest point of a surface (found independently of the kernel's projection: a dense grid refined by
// Gauss-Newton steps), and the largest such distance over samples of another surface.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "kernel/ZqISurfaces.h"
#include "kernel/ZqSurface.h"

namespace conversiontest {

// The cylinder of radius r about the z axis from z = 0 to h: u runs round it (an exact rational circle
// of 9 vertices, closed), v up it.
inline std::unique_ptr<ZqSurface> Cylinder(double r, double h) {
  const double w = std::sqrt(0.5);
  const double ring[9][3] = {{1, 0, 1},   {1, 1, w},  {0, 1, 1},  {-1, 1, w}, {-1, 0, 1},
                             {-1, -1, w}, {0, -1, 1}, {1, -1, w}, {1, 0, 1}};
  std::vector<std::vector<ZqControlVertex>> rows(9);
  std::vector<const ZqControlVertex*> ptrs;
  for (int i = 0; i < 9; ++i) {
    for (int j = 0; j < 2; ++j) rows[i].emplace_back(r * ring[i][0], r * ring[i][1], h * j, ring[i][2]);
    ptrs.push_back(rows[i].data());
  }
  const double ku[] = {0, 0, 0, 0.25, 0.25, 0.5, 0.5, 0.75, 0.75, 1, 1, 1};
  const double kv[] = {0, 0, 1, 1};
  ZqSurface* out = nullptr;
  EXPECT_EQ(
      ZqI::CreateSurfaceFromNurbsDataWithOutHiddenCVs(9, 2, ptrs.data(), 3, 2, 12, 4, ku, kv, 0, 0, out),
      ZqI::eOk);
  return std::unique_ptr<ZqSurface>(out);
}

inline double NearestDistance(const ZqSurface& s, const TqGePoint3d& p) {
  double u0, u1, v0, v1;
  s.ParameterRange(u0, u1, v0, v1);
  constexpr int n = 40;
  double bu = u0, bv = v0, best = HUGE_VAL;
  for (int a = 0; a <= n; ++a)
    for (int b = 0; b <= n; ++b) {
      const double u = u0 + (u1 - u0) * a / n, v = v0 + (v1 - v0) * b / n;
      TqGePoint3d q;
      if (s.Evaluate(u, v, q) != ZqI::eOk) continue;
      if (q.distanceTo(p) < best) {
        best = q.distanceTo(p);
        bu = u;
        bv = v;
      }
    }
  for (int it = 0; it < 40; ++it) {
    TqGePoint3d q;
    TqGeVector3d su, sv;
    if (s.EvaluatePartials(bu, bv, q, su, sv) != ZqI::eOk) break;
    const TqGeVector3d r = q - p;
    const double a = su.dotProduct(su), b = su.dotProduct(sv), c = sv.dotProduct(sv);
    const double det = a * c - b * b;
    if (std::fabs(det) < 1e-30) break;
    const double gu = r.dotProduct(su), gv = r.dotProduct(sv);
    const double du = (-c * gu + b * gv) / det, dv = (b * gu - a * gv) / det;
    bu = std::clamp(bu + du, u0, u1);
    bv = std::clamp(bv + dv, v0, v1);
    if (std::fabs(du) + std::fabs(dv) < 1e-15) break;
  }
  TqGePoint3d q;
  if (s.Evaluate(bu, bv, q) == ZqI::eOk) best = std::min(best, q.distanceTo(p));
  return best;
}

// The largest distance from n x n samples of a (both ends included) to the nearest point of b.
inline double Deviation(const ZqSurface& a, const ZqSurface& b, int n = 12) {
  double u0, u1, v0, v1;
  a.ParameterRange(u0, u1, v0, v1);
  double worst = 0.0;
  for (int i = 0; i <= n; ++i)
    for (int j = 0; j <= n; ++j) {
      TqGePoint3d p;
      if (a.Evaluate(u0 + (u1 - u0) * i / n, v0 + (v1 - v0) * j / n, p) != ZqI::eOk) return HUGE_VAL;
      worst = std::max(worst, NearestDistance(b, p));
    }
  return worst;
}

}  // namespace conversiontest
