// Out-of-line members of TqGePoint2d: plane distance and tolerance equality.
#include "geom/TqGePoint2d.h"

#include <cmath>

double TqGePoint2d::distanceTo(const TqGePoint2d& p) const { return std::hypot(x - p.x, y - p.y); }

bool TqGePoint2d::isEqualTo(const TqGePoint2d& p, const TqGeTol& tol) const {
  // Written so a NaN distance (an undefined point) is equal to nothing.
  return distanceTo(p) <= tol.equalPoint;
}
