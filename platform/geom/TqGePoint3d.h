// TqGePoint3d: a 3-D position of the geometry primitives, with the point/vector arithmetic and the
// tolerance comparison (TqGeContext::gTol) every coincidence test of the system uses. Plain value.
#pragma once

#include "geom/TqExport.h"
#include "geom/TqGeContext.h"
#include "geom/TqGeVector3d.h"

class TqGeMatrix3d;

class KX_GEOM_API TqGePoint3d {
 public:
  double x = 0.0;
  double y = 0.0;
  double z = 0.0;

  constexpr TqGePoint3d() = default;
  constexpr TqGePoint3d(double xx, double yy, double zz) : x(xx), y(yy), z(zz) {}

  static const TqGePoint3d kOrigin;

  double distanceTo(const TqGePoint3d& p) const;
  // True when the distance to p is at most tol.equalPoint.
  bool isEqualTo(const TqGePoint3d& p, const TqGeTol& tol = TqGeContext::gTol) const;
  // p' = M p (column vector, translation applied).
  TqGePoint3d& transformBy(const TqGeMatrix3d& m);
  TqGeVector3d asVector() const { return TqGeVector3d(x, y, z); }

  TqGePoint3d operator+(const TqGeVector3d& v) const { return TqGePoint3d(x + v.x, y + v.y, z + v.z); }
  TqGePoint3d operator-(const TqGeVector3d& v) const { return TqGePoint3d(x - v.x, y - v.y, z - v.z); }
  TqGeVector3d operator-(const TqGePoint3d& p) const { return TqGeVector3d(x - p.x, y - p.y, z - p.z); }
  TqGePoint3d& operator+=(const TqGeVector3d& v) {
    x += v.x, y += v.y, z += v.z;
    return *this;
  }
  TqGePoint3d& operator-=(const TqGeVector3d& v) {
    x -= v.x, y -= v.y, z -= v.z;
    return *this;
  }
  // Exact comparison; tolerance tests go through isEqualTo.
  bool operator==(const TqGePoint3d& p) const { return x == p.x && y == p.y && z == p.z; }
  bool operator!=(const TqGePoint3d& p) const { return !(*this == p); }
};
