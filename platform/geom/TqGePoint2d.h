// TqGePoint2d: a 2-D point of the geometry primitives; the system uses it for surface parameters
// (x = u, y = v). A 16-byte standard-layout value (it sits inside the client's pick record).
#pragma once

#include <type_traits>

#include "geom/TqExport.h"
#include "geom/TqGeContext.h"

class KX_GEOM_API TqGePoint2d {
 public:
  double x = 0.0;  // u
  double y = 0.0;  // v

  constexpr TqGePoint2d() = default;
  constexpr TqGePoint2d(double xx, double yy) : x(xx), y(yy) {}

  // Plane distance of the two points.
  double distanceTo(const TqGePoint2d& p) const;
  // True when the distance to p is at most tol.equalPoint.
  bool isEqualTo(const TqGePoint2d& p, const TqGeTol& tol = TqGeContext::gTol) const;

  bool operator==(const TqGePoint2d& p) const { return x == p.x && y == p.y; }
  bool operator!=(const TqGePoint2d& p) const { return !(*this == p); }
};

static_assert(sizeof(TqGePoint2d) == 16, "TqGePoint2d is two doubles");
static_assert(std::is_standard_layout<TqGePoint2d>::value, "TqGePoint2d is a plain value");
