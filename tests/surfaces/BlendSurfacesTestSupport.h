// Test support for the blend, cap and fillet surfaces: free kernel curves and flat patches anywhere in
// space, point and derivative queries of a model surface's kernel surface, and the model fixture.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "core/WholeModelSupport.h"
#include "curves/KxWholeCVCurve.h"
#include "geom/TqGeMatrix3d.h"
#include "kernel/ZqCVCurve.h"
#include "kernel/ZqISurfaces.h"
#include "kernel/ZqSurface.h"
#include "surfaces/KxCVSurface.h"
#include "surfaces/SurfaceTestObjects.h"

namespace blendtest {

constexpr double kPi = 3.14159265358979323846;

// The segment from p to q on [a, b].
inline ZqCVCurve Segment(const TqGePoint3d& p, const TqGePoint3d& q, double a = 0.0, double b = 1.0) {
  const ZqControlVertex cvs[2] = {{p.x, p.y, p.z, 1}, {q.x, q.y, q.z, 1}};
  const double knots[4] = {a, a, b, b};
  return ZqCVCurve(1, 2, cvs, 4, knots, false);
}

// The rational circle of radius r about c in the plane z = c.z, counter-clockwise seen from +z, starting
// at c + (r, 0, 0), on [first, first + length].
inline ZqCVCurve Circle(const TqGePoint3d& c, double r, double length = 1.0, double first = 0.0) {
  const double w = 0.70710678118654752;
  const double pts[9][3] = {{1, 0, 1},   {1, 1, w},  {0, 1, 1},  {-1, 1, w}, {-1, 0, 1},
                            {-1, -1, w}, {0, -1, 1}, {1, -1, w}, {1, 0, 1}};
  std::vector<ZqControlVertex> cvs;
  for (const auto& p : pts) cvs.emplace_back(c.x + r * p[0], c.y + r * p[1], c.z, p[2]);
  std::vector<double> knots = {0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 4};
  for (double& k : knots) k = first + k * length / 4.0;
  return ZqCVCurve(2, 9, cvs.data(), 12, knots.data(), false);
}

// The square [0, size]^2 of a plane through origin spanned by the unit vectors du (along u) and dv
// (along v), bicubic over [0, 1]^2.
inline std::unique_ptr<ZqSurface> Plane(const TqGePoint3d& origin, const TqGeVector3d& du,
                                        const TqGeVector3d& dv, double size, int spans = 1) {
  const int n = spans + 3;
  std::vector<std::vector<ZqControlVertex>> rows(n);
  std::vector<const ZqControlVertex*> ptrs;
  // Greville abscissae of the uniform cubic knot vector: a plane needs poles at them.
  std::vector<double> knots(n + 4);
  for (int i = 0; i < n + 4; ++i) knots[i] = std::min(std::max(i - 3, 0), spans) / static_cast<double>(spans);
  std::vector<double> g(n);
  for (int i = 0; i < n; ++i) g[i] = (knots[i + 1] + knots[i + 2] + knots[i + 3]) / 3.0;
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < n; ++j) {
      const TqGePoint3d p = origin + du * (size * g[i]) + dv * (size * g[j]);
      rows[i].emplace_back(p.x, p.y, p.z, 1.0);
    }
    ptrs.push_back(rows[i].data());
  }
  ZqSurface* out = nullptr;
  EXPECT_EQ(ZqI::CreateSurfaceFromNurbsDataWithOutHiddenCVs(4, 4, ptrs.data(), n, n, n + 4, n + 4,
                                                            knots.data(), knots.data(), 0, 0, out),
            ZqI::eOk);
  return std::unique_ptr<ZqSurface>(out);
}

inline TqGePoint3d At(const ZqSurface& s, double u, double v) {
  TqGePoint3d p;
  EXPECT_EQ(s.Evaluate(u, v, p), ZqI::eOk) << u << " " << v;
  return p;
}

inline TqGeVector3d Dv(const ZqSurface& s, double u, double v) {
  TqGePoint3d p;
  TqGeVector3d du, dv;
  EXPECT_EQ(s.EvaluatePartials(u, v, p, du, dv), ZqI::eOk);
  return dv;
}

inline TqGePoint3d CurveAt(const ZqCurve& c, double u) {
  TqGePoint3d p;
  EXPECT_EQ(c.Evaluate(u, p), ZqI::eOk) << u;
  return p;
}

inline double Dist(const TqGePoint3d& a, const TqGePoint3d& b) { return (a - b).length(); }

// A model with the undo hold reset around each test; every test ends checking the model's ownership.
class Fixture : public surfacetest::SurfaceFixture {
 protected:
  void ExpectSound() { EXPECT_EQ(wholemodel::OwnershipFaults(model), std::vector<std::string>{}); }
  KxCVSurface* NewPlane(const TqGePoint3d& origin, const TqGeVector3d& du, const TqGeVector3d& dv,
                        double size = 1.0, int spans = 1) {
    return new KxCVSurface(model, *Plane(origin, du, dv, size, spans));
  }
  KxWholeCVCurve* NewCurve(const ZqCurve& c) { return new KxWholeCVCurve(model, c); }
};

}  // namespace blendtest
