// Out-of-line members of TqGePoint3d: distance, tolerance equality, transform by a matrix.
#include "geom/TqGePoint3d.h"

#include "geom/TqGeMatrix3d.h"

const TqGePoint3d TqGePoint3d::kOrigin(0.0, 0.0, 0.0);

double TqGePoint3d::distanceTo(const TqGePoint3d& p) const { return (*this - p).length(); }

bool TqGePoint3d::isEqualTo(const TqGePoint3d& p, const TqGeTol& tol) const {
  // Written so a NaN distance (an undefined point) is equal to nothing.
  return distanceTo(p) <= tol.equalPoint;
}

TqGePoint3d& TqGePoint3d::transformBy(const TqGeMatrix3d& m) {
  const TqGePoint3d p(*this);
  x = m(0, 0) * p.x + m(0, 1) * p.y + m(0, 2) * p.z + m(0, 3);
  y = m(1, 0) * p.x + m(1, 1) * p.y + m(1, 2) * p.z + m(1, 3);
  z = m(2, 0) * p.x + m(2, 1) * p.y + m(2, 2) * p.z + m(2, 3);
  return *this;
}
