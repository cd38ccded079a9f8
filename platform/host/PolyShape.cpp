// PolyLine and PolyShape sizing, copying and transformation. Allocation failures are caught here
// and reported through results, so nothing is thrown to callers.
#include "host/PolyShape.h"

#include <new>
#include <stdexcept>

bool PolyLine::SetNumPts(int n, bool keep) {
  if (n < 0) return false;
  try {
    if (!keep) {
      std::vector<PolyPt> fresh(static_cast<size_t>(n));
      m_pts.swap(fresh);
    } else {
      m_pts.resize(static_cast<size_t>(n));
    }
  } catch (const std::bad_alloc&) {
    return false;
  } catch (const std::length_error&) {
    return false;
  }
  return true;
}

bool PolyLine::Append(const PolyPt& pt) {
  try {
    m_pts.push_back(pt);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

void PolyLine::Transform(const Matrix3& m) {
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
    std::vector<PolyLine> copy(o.m_lines);
    m_lines.swap(copy);
  } catch (const std::bad_alloc&) {
    m_lines.clear();
  }
  return *this;
}

bool PolyShape::SetNumLines(int n, bool keep) {
  if (n < 0) return false;
  try {
    if (!keep) {
      std::vector<PolyLine> fresh(static_cast<size_t>(n));
      m_lines.swap(fresh);
    } else {
      m_lines.resize(static_cast<size_t>(n));
    }
  } catch (const std::bad_alloc&) {
    return false;
  } catch (const std::length_error&) {
    return false;
  }
  return true;
}

bool PolyShape::Append(const PolyLine& line) {
  try {
    m_lines.push_back(line);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

void PolyShape::Transform(const Matrix3& m) {
  for (PolyLine& line : m_lines) line.Transform(m);
}

Box3 PolyShape::BoundingBox() const {
  Box3 box;
  for (const PolyLine& line : m_lines) box += line.BoundingBox();
  return box;
}
