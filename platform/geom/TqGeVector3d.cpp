// Out-of-line members of TqGeVector3d: length, normalisation within the global tolerance, transform.
#include "geom/TqGeVector3d.h"

#include <cmath>

#include "geom/TqGeMatrix3d.h"

// A constexpr constructor with constant arguments sets these before dynamic initialization, so
// other globals may use them.
const TqGeVector3d TqGeVector3d::kXAxis(1.0, 0.0, 0.0);
const TqGeVector3d TqGeVector3d::kYAxis(0.0, 1.0, 0.0);
const TqGeVector3d TqGeVector3d::kZAxis(0.0, 0.0, 1.0);

double TqGeVector3d::length() const { return std::sqrt(lengthSqrd()); }

// Negated so that a NaN length counts as zero length.
bool TqGeVector3d::isZeroLength(const TqGeTol& tol) const { return !(length() > tol.equalVector); }

bool TqGeVector3d::normalize(const TqGeTol& tol) {
  const double len = length();
  // Also refuses NaN and infinite lengths; components near 1e200 overflow when squared.
  if (!(len > tol.equalVector) || !std::isfinite(len)) return false;
  x /= len, y /= len, z /= len;
  return true;
}

TqGeVector3d TqGeVector3d::normal(const TqGeTol& tol) const {
  TqGeVector3d v(*this);
  // The result can be ignored: on failure v is still the plain copy.
  v.normalize(tol);
  return v;
}

bool TqGeVector3d::isEqualTo(const TqGeVector3d& v, const TqGeTol& tol) const {
  return (*this - v).length() <= tol.equalVector;
}

TqGeVector3d& TqGeVector3d::transformBy(const TqGeMatrix3d& m) {
  // The copy keeps the old x and y for the later rows.
  const TqGeVector3d v(*this);
  x = m(0, 0) * v.x + m(0, 1) * v.y + m(0, 2) * v.z;
  y = m(1, 0) * v.x + m(1, 1) * v.y + m(1, 2) * v.z;
  z = m(2, 0) * v.x + m(2, 1) * v.y + m(2, 2) * v.z;
  return *this;
}
