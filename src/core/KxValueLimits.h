// What a number must be for the model to keep it. Everything an object holds is saved, and a load
// refuses what the kernel cannot use (a value that is not finite, a coordinate beyond the kernel's
// bound, a weight outside its range): setters and constructors check their values with these before
// anything changes, so whatever the library saves loads again.
#pragma once

#include <cfloat>
#include <cmath>

#include "geom/TqGePoint2d.h"
#include "geom/TqGePoint3d.h"
#include "geom/TqGeVector3d.h"
#include "kernel/ZqPersist.h"

// A length, offset, seed, parameter or coordinate: finite and within the kernel's coordinate bound.
// Written so that NaN fails.
inline bool KxUsableValue(double v) { return std::fabs(v) <= kZqMaxCoordinate; }

// A seed or a point of parameter space.
inline bool KxUsablePoint2d(const TqGePoint2d& p) { return KxUsableValue(p.x) && KxUsableValue(p.y); }

inline bool KxUsablePoint(const TqGePoint3d& p) {
  return KxUsableValue(p.x) && KxUsableValue(p.y) && KxUsableValue(p.z);
}

inline bool KxUsableVector(const TqGeVector3d& v) {
  return KxUsableValue(v.x) && KxUsableValue(v.y) && KxUsableValue(v.z);
}

// A vertex weight as given: a number no larger than the kernel takes (small and negative ones are
// raised to the vertices' least weight where they are set).
inline bool KxUsableWeight(double w) { return !std::isnan(w) && w <= kZqMaxWeight; }

// A value that may be animated (a parameter's, a vertex's or point's own coordinates): animation keeps
// values as floats.
inline bool KxUsableRealValue(double v) { return std::fabs(v) <= FLT_MAX; }

inline bool KxUsableAnimatablePoint(const TqGePoint3d& p) {
  return KxUsableRealValue(p.x) && KxUsableRealValue(p.y) && KxUsableRealValue(p.z);
}
