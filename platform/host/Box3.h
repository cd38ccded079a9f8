// Box3: an axis-aligned box of Point3 corners, empty until a point is added. Cached boxes live on
// the host heap, so the class allocates through the host operators.
#pragma once

#include "host/HeapOperators.h"
#include "host/HostExport.h"
#include "host/Point3.h"

class Matrix3;

class KX_HOST_API Box3 : public OvrexHeapOperators {
 public:
  // Lowest and highest corner; pmin > pmax on some axis while empty.
  Point3 pmin;
  Point3 pmax;

  // An empty box.
  Box3();
  // The box spanned by two corners (in any order).
  Box3(const Point3& a, const Point3& b);

  // Makes the box empty.
  void Init();
  bool IsEmpty() const;

  // Enlarges the box to hold p.
  Box3& operator+=(const Point3& p);
  // Enlarges the box to hold other (an empty other changes nothing).
  Box3& operator+=(const Box3& other);

  // True when p lies inside or on the box; false for an empty box.
  bool Contains(const Point3& p) const;
  // Centre and extent (pmax - pmin); both zero for an empty box.
  Point3 Center() const;
  Point3 Width() const;

  // Corner i (0-7): bit 0 picks x, bit 1 y, bit 2 z from pmax instead of pmin.
  Point3 Corner(int i) const;
  // The box of the eight corners transformed by m; empty stays empty.
  Box3 Transformed(const Matrix3& m) const;

  // Two empty boxes are equal; otherwise the corners must match.
  bool operator==(const Box3& o) const;
  bool operator!=(const Box3& o) const { return !(*this == o); }
};
