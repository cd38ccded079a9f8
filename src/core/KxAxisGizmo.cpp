// The axis gizmo's line.
#include "core/KxAxisGizmo.h"

#include "geom/TqGeContext.h"
#include "geom/TqGeLinearEnt3d.h"
#include "host/PolyShape.h"

namespace {

// Narrowing to float keeps about seven significant digits, so 16777217.0 becomes 16777216.
Point3 ToPoint3(const TqGePoint3d& p) {
  return Point3(static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z));
}

}  // namespace

PolyShape* KxAxisGizmoShape(const TqGePoint3d& centre, const TqGeVector3d& direction, double halfLength,
                            PolyShape& shape) {
  // Emptied before the append, so a reused shape does not keep its earlier line.
  shape.SetNumLines(0, false);
  const TqGeVector3d half = direction * halfLength;
  PolyLine line;
  line.Append(PolyPt(ToPoint3(centre + half)));
  line.Append(PolyPt(ToPoint3(centre - half)));
  shape.Append(line);
  return &shape;
}

PolyShape* KxAxisGizmoShape(const TqGeRay3d& ray, double halfLength, PolyShape& shape) {
  TqGeVector3d d = ray.direction();
  if (!d.normalize(TqGeContext::gTol)) d = TqGeVector3d(0.0, 0.0, 0.0);
  return KxAxisGizmoShape(ray.pointOnLine(), d, halfLength, shape);
}
