// TqGeVector3d: a free 3-D vector of the geometry primitives (direction, displacement, normal). Points
// live in TqGePoint3d; matrices in TqGeMatrix3d. A plain standard-layout value.
#pragma once

#include "geom/TqExport.h"
#include "geom/TqGeContext.h"

class TqGeMatrix3d;

class KX_GEOM_API TqGeVector3d {
 public:
  double x = 0.0;
  double y = 0.0;
  double z = 0.0;

  constexpr TqGeVector3d() = default;
  constexpr TqGeVector3d(double xx, double yy, double zz) : x(xx), y(yy), z(zz) {}

  static const TqGeVector3d kXAxis;
  static const TqGeVector3d kYAxis;
  static const TqGeVector3d kZAxis;

  double length() const;
  double lengthSqrd() const { return x * x + y * y + z * z; }
  double dotProduct(const TqGeVector3d& v) const { return x * v.x + y * v.y + z * v.z; }
  TqGeVector3d crossProduct(const TqGeVector3d& v) const {
    return TqGeVector3d(y * v.z - z * v.y, z * v.x - x * v.z, x * v.y - y * v.x);
  }
  // True when the length is at most tol.equalVector.
  bool isZeroLength(const TqGeTol& tol = TqGeContext::gTol) const;
  // Scales to unit length. A vector of length <= tol.equalVector has no direction: it is left
  // unchanged and the result is false.
  bool normalize(const TqGeTol& tol = TqGeContext::gTol);
  // The unit vector of the same direction, or this vector unchanged when it has none.
  TqGeVector3d normal(const TqGeTol& tol = TqGeContext::gTol) const;
  // Equal within tol.equalVector component-wise distance (length of the difference).
  bool isEqualTo(const TqGeVector3d& v, const TqGeTol& tol = TqGeContext::gTol) const;
  // Applies the linear part of m (no translation): v' = M v.
  TqGeVector3d& transformBy(const TqGeMatrix3d& m);

  TqGeVector3d operator+(const TqGeVector3d& v) const { return TqGeVector3d(x + v.x, y + v.y, z + v.z); }
  TqGeVector3d operator-(const TqGeVector3d& v) const { return TqGeVector3d(x - v.x, y - v.y, z - v.z); }
  TqGeVector3d operator-() const { return TqGeVector3d(-x, -y, -z); }
  TqGeVector3d operator*(double s) const { return TqGeVector3d(x * s, y * s, z * s); }
  TqGeVector3d operator/(double s) const { return TqGeVector3d(x / s, y / s, z / s); }
  TqGeVector3d& operator+=(const TqGeVector3d& v) {
    x += v.x, y += v.y, z += v.z;
    return *this;
  }
  TqGeVector3d& operator-=(const TqGeVector3d& v) {
    x -= v.x, y -= v.y, z -= v.z;
    return *this;
  }
  TqGeVector3d& operator*=(double s) {
    x *= s, y *= s, z *= s;
    return *this;
  }
  bool operator==(const TqGeVector3d& v) const { return x == v.x && y == v.y && z == v.z; }
  bool operator!=(const TqGeVector3d& v) const { return !(*this == v); }
};

inline TqGeVector3d operator*(double s, const TqGeVector3d& v) { return v * s; }
