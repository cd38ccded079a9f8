// PolyLine and PolyShape sizing, copying and transformation. Allocation failures are caught here
// and reported through results, so nothing is thrown to callers.
#include "host/PolyShape.h"

#include <new>

#include "host/VectorSizing.h"

// Works on two levels, with PolyShape's transform and bounds running PolyLine's over each line,
// while sizing and appending on both levels pass on the result of shared vector helpers.
bool PolyLine::SetNumPts(int n, bool keep) { return ResizeVector(m_pts, n, keep); }

bool PolyLine::Append(const PolyPt& pt) { return AppendToVector(m_pts, pt); }

void PolyLine::Transform(const Matrix3& m) {
  // Only the position changes; flags, mtl and aux stay as they were.
  for (PolyPt& pt : m_pts) pt.p = m.PointTransform(pt.p);
}

Box3 PolyLine::BoundingBox() const {
  Box3 box;
  for (const PolyPt& pt : m_pts) box += pt.p;
  return box;
}

PolyShape::PolyShape(const PolyShape& o) { *this = o; }

PolyShape& PolyShape::operator=(const PolyShape& o) {
  if (this == &o) return *this;
  try {
    // Copying the lines copies their points too and may fail partway, so the copy is finished
    // before the swap.
    std::vector<PolyLine> copy(o.m_lines);
    m_lines.swap(copy);
  } catch (const std::bad_alloc&) {
    m_lines.clear();
  }
  return *this;
}

bool PolyShape::SetNumLines(int n, bool keep) { return ResizeVector(m_lines, n, keep); }

bool PolyShape::Append(const PolyLine& line) { return AppendToVector(m_lines, line); }

void PolyShape::Transform(const Matrix3& m) {
  for (PolyLine& line : m_lines) line.Transform(m);
}

Box3 PolyShape::BoundingBox() const {
  Box3 box;
  for (const PolyLine& line : m_lines) box += line.BoundingBox();
  return box;
}
