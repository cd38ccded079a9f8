// ZqControlVertex: one control vertex of a kernel NURBS curve or surface, a Cartesian position and a
// weight (> 0 for usable geometry). Vertices of curves in a surface's parameter space keep u in x and v
// in y and carry z unchanged. A plain value.
#pragma once

#include "geom/TqGePoint3d.h"
#include "kernel/ZqExport.h"

class KX_KERNEL_API ZqControlVertex {
 public:
  double x = 0.0;
  double y = 0.0;
  double z = 0.0;
  double w = 1.0;

  constexpr ZqControlVertex() = default;
  constexpr ZqControlVertex(double xx, double yy, double zz, double ww = 1.0) : x(xx), y(yy), z(zz), w(ww) {}
  constexpr ZqControlVertex(const TqGePoint3d& p, double ww = 1.0) : x(p.x), y(p.y), z(p.z), w(ww) {}

  TqGePoint3d Point() const { return TqGePoint3d(x, y, z); }
  void SetPoint(const TqGePoint3d& p) {
    x = p.x;
    y = p.y;
    z = p.z;
  }
  double Weight() const { return w; }
  void SetWeight(double weight) { w = weight; }

  bool operator==(const ZqControlVertex& o) const { return x == o.x && y == o.y && z == o.z && w == o.w; }
  bool operator!=(const ZqControlVertex& o) const { return !(*this == o); }
};
