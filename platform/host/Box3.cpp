// Box3 growth, queries and transformation.
#include "host/Box3.h"

#include <algorithm>
#include <cfloat>

#include "host/Matrix3.h"

Box3::Box3() { Init(); }

Box3::Box3(const Point3& a, const Point3& b) {
  Init();
  *this += a;
  *this += b;
}

// The limits start inverted so that the first point replaces both: adding (1, 2, 3) makes pmin and
// pmax that point, and IsEmpty turns false.
void Box3::Init() {
  pmin = Point3(FLT_MAX, FLT_MAX, FLT_MAX);
  pmax = Point3(-FLT_MAX, -FLT_MAX, -FLT_MAX);
}

bool Box3::IsEmpty() const { return pmin.x > pmax.x || pmin.y > pmax.y || pmin.z > pmax.z; }

Box3& Box3::operator+=(const Point3& p) {
  for (int i = 0; i < 3; ++i) {
    pmin[i] = std::min(pmin[i], p[i]);
    pmax[i] = std::max(pmax[i], p[i]);
  }
  return *this;
}

Box3& Box3::operator+=(const Box3& other) {
  // The inverted corners of an empty box, added as points, would stretch this one across the whole
  // float range.
  if (other.IsEmpty()) return *this;
  *this += other.pmin;
  *this += other.pmax;
  return *this;
}

bool Box3::Contains(const Point3& p) const {
  if (IsEmpty()) return false;
  for (int i = 0; i < 3; ++i) {
    if (p[i] < pmin[i] || p[i] > pmax[i]) return false;
  }
  return true;
}

Point3 Box3::Center() const { return IsEmpty() ? Point3() : (pmin + pmax) * 0.5f; }

Point3 Box3::Width() const { return IsEmpty() ? Point3() : pmax - pmin; }

Point3 Box3::Corner(int i) const {
  // Corner(5) has bits 0 and 2 set: pmax.x, pmin.y, pmax.z.
  return Point3((i & 1) ? pmax.x : pmin.x, (i & 2) ? pmax.y : pmin.y, (i & 4) ? pmax.z : pmin.z);
}

Box3 Box3::Transformed(const Matrix3& m) const {
  Box3 r;
  if (IsEmpty()) return r;
  // A rotation can make any corner the outermost on an axis, so transforming pmin and pmax alone
  // would not do.
  for (int i = 0; i < 8; ++i) r += m.PointTransform(Corner(i));
  return r;
}

bool Box3::operator==(const Box3& o) const {
  if (IsEmpty() || o.IsEmpty()) return IsEmpty() && o.IsEmpty();
  return pmin == o.pmin && pmax == o.pmax;
}
