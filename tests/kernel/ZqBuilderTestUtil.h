// Known curves for the builder tests: segments, circles of any centre and radius (the rational circle of
// ZqCurveTestUtil moved and scaled), and the distance from a point to a circle.
#pragma once

#include <cmath>

#include "ZqCurveTestUtil.h"
#include "geom/TqGeMatrix3d.h"
#include "kernel/ZqCVCurve.h"

namespace zqtest {

// The segment from p to q on [0, 1].
inline ZqCVCurve Line(const TqGePoint3d& p, const TqGePoint3d& q) {
  const ZqControlVertex cvs[2] = {{p.x, p.y, p.z, 1}, {q.x, q.y, q.z, 1}};
  const double knots[4] = {0, 0, 1, 1};
  return ZqCVCurve(1, 2, cvs, 4, knots, false);
}

// The circle of radius r about c in the plane z = c.z, counter-clockwise seen from +z, starting at
// c + (r, 0, 0), on [0, 1].
inline ZqCVCurve Circle(const TqGePoint3d& c, double r) {
  ZqCVCurve circle = UnitCircle();
  TqGeMatrix3d m;
  m.setToScaling(r);
  m.setTranslation(c.asVector());
  EXPECT_EQ(circle.Transform(m), ZqI::eOk);
  return circle;
}

// A planar cubic in z = 0 on [0, 1], curving one way (no inflection).
inline ZqCVCurve PlanarArcCubic() {
  const ZqControlVertex cvs[5] = {{0, 0, 0, 1}, {2, 3, 0, 1}, {5, 4, 0, 1}, {8, 3, 0, 1}, {10, 0, 0, 1}};
  const double knots[9] = {0, 0, 0, 0, 0.5, 1, 1, 1, 1};
  return ZqCVCurve(3, 5, cvs, 9, knots, false);
}

inline TqGePoint3d At(const ZqCurve& c, double u) {
  TqGePoint3d p;
  EXPECT_EQ(c.Evaluate(u, p), ZqI::eOk) << u;
  return p;
}

inline TqGeVector3d TangentAt(const ZqCurve& c, double u) {
  TqGePoint3d p;
  TqGeVector3d d;
  EXPECT_EQ(c.EvaluateDerivative(u, p, d), ZqI::eOk) << u;
  return d;
}

}  // namespace zqtest
