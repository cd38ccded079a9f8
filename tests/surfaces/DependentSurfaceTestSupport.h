// Test support for the surfaces built from other objects (offset, transform, mirror, extrude, lathe,
// ruled and wiggle surfaces): a fixture with free inputs that save themselves (CV surfaces and CV
// curves), known profiles, sampling of kernel surfaces over their parameter box, host placements of
// matrices, and the kernel's tally of derived-surface builds.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "curves/KxWholeCVCurve.h"
#include "geom/TqGeMatrix3d.h"
#include "host/AnimateMode.h"
#include "host/SetXFormPacket.h"
#include "kernel/ZqCVCurve.h"
#include "kernel/ZqIDerivedSurfaces.h"
#include "kernel/ZqSurface.h"
#include "params/KxReal.h"
#include "params/KxTransform.h"
#include "support/SceneRoundTrip.h"
#include "surfaces/CVSurfaceTestSupport.h"
#include "surfaces/KxCVSurface.h"
#include "surfaces/SurfaceTestObjects.h"

namespace dependentsurfacetest {

// A rational circle of radius r about the z axis in the plane z = z0, nine poles (first = last), its
// knots spread over [t0, t1].
inline ZqCVCurve Circle(double r, double t0 = 0.0, double t1 = 1.0, double z0 = 0.0) {
  const double w = std::sqrt(0.5);
  const ZqControlVertex cvs[9] = {{r, 0, z0, 1},  {r, r, z0, w},  {0, r, z0, 1},
                                  {-r, r, z0, w}, {-r, 0, z0, 1}, {-r, -r, z0, w},
                                  {0, -r, z0, 1}, {r, -r, z0, w}, {r, 0, z0, 1}};
  double k[12] = {0, 0, 0, 0.25, 0.25, 0.5, 0.5, 0.75, 0.75, 1, 1, 1};
  for (double& x : k) x = t0 + (t1 - t0) * x;
  return ZqCVCurve(2, 9, cvs, 12, k, false);
}

// The straight segment from a to b (degree 1) over [t0, t1].
inline ZqCVCurve Segment(const TqGePoint3d& a, const TqGePoint3d& b, double t0 = 0.0, double t1 = 1.0) {
  const ZqControlVertex cvs[2] = {{a.x, a.y, a.z, 1}, {b.x, b.y, b.z, 1}};
  const double k[4] = {t0, t0, t1, t1};
  return ZqCVCurve(1, 2, cvs, 4, k, false);
}

// An open cubic through four points of space (a wavy profile).
inline ZqCVCurve Cubic(const TqGePoint3d (&p)[4]) {
  ZqControlVertex cvs[4];
  for (int i = 0; i < 4; ++i) cvs[i] = ZqControlVertex(p[i].x, p[i].y, p[i].z, 1);
  const double k[8] = {0, 0, 0, 0, 1, 1, 1, 1};
  return ZqCVCurve(3, 4, cvs, 8, k, false);
}

// The object of class T behind an object id; null for another kind.
template <class T>
T* As(ReferenceTarget* id) {
  return dynamic_cast<T*>(id);
}

inline SetXFormPacket Assign(const TqGeMatrix3d& m) { return MakeAssignPacket(KxTransform::OvrexMat(m)); }

inline TqGePoint3d PointAt(const ZqSurface* s, double u, double v) {
  TqGePoint3d p;
  EXPECT_EQ(s->Evaluate(u, v, p), ZqI::eOk) << u << ", " << v;
  return p;
}

inline TqGePoint3d PointAt(const ZqCurve* c, double t) {
  TqGePoint3d p;
  EXPECT_EQ(c->Evaluate(t, p), ZqI::eOk) << t;
  return p;
}

// Calls visit(u, v, point) on an n x n grid over s's parameter box (fractions a, b in [0, 1] as well).
inline void ForGrid(
    const ZqSurface* s, int n,
    const std::function<void(double a, double b, double u, double v, const TqGePoint3d&)>& visit) {
  double u0, u1, v0, v1;
  s->ParameterRange(u0, u1, v0, v1);
  for (int i = 0; i <= n; ++i) {
    for (int j = 0; j <= n; ++j) {
      const double a = double(i) / n, b = double(j) / n;
      const double u = u0 + (u1 - u0) * a, v = v0 + (v1 - v0) * b;
      visit(a, b, u, v, PointAt(s, u, v));
    }
  }
}

// The largest distance between map(input(u, v)) and surface(u, v) at equal parameters on a dense grid.
inline double MappedDistance(const ZqSurface* input, const ZqSurface* surface, const TqGeMatrix3d& map) {
  double worst = 0.0;
  ForGrid(input, 24, [&](double, double, double u, double v, const TqGePoint3d& p) {
    TqGePoint3d q = p;
    q.transformBy(map);
    worst = std::max(worst, q.distanceTo(PointAt(surface, u, v)));
  });
  return worst;
}

inline double Value(KxReal* real, int t) {
  Interval scratch = InfiniteTimeInterval;
  return real->GetReal(t, scratch);
}

// A model with free inputs and the undo hold reset around every test.
class DependentSurfaceFixture : public surfacetest::SurfaceFixture {
 protected:
  KxCVSurface* NewCVSurface(const ZqSurface& shape) { return new KxCVSurface(model, shape); }
  KxWholeCVCurve* NewCurve(const ZqCVCurve& shape) { return new KxWholeCVCurve(model, shape); }
  static ZqCurve* CurveAt(KxCurve* curve, int t = 0) {
    Interval valid = InfiniteTimeInterval;
    return curve->GetCurve(t, valid);
  }
  // Builds of the kernel's derived-surface builders since the last call.
  long NewBuilds() {
    const long now = ZqI::DerivedSurfaceBuilds();
    const long count = now - m_builds;
    m_builds = now;
    return count;
  }
  // Keys value on real at each time (animate mode on for the edit only).
  static void Key(KxReal* real, std::initializer_list<std::pair<int, double>> keys) {
    SetAnimateMode(true);
    for (const auto& k : keys) real->SetReal(k.first, k.second);
    SetAnimateMode(false);
  }

 private:
  long m_builds = ZqI::DerivedSurfaceBuilds();
};

}  // namespace dependentsurfacetest
