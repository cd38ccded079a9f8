// Poly-lines for viewports: PolyPt (a position with three words of flags), PolyLine (an open or
// closed run of points) and PolyShape (a list of poly-lines). Curves, iso-lines, error lines and
// gizmos are drawn from them; what the point flags mean is up to whoever writes them.
#pragma once

#include <cstdint>
#include <vector>

#include "host/Box3.h"
#include "host/HostExport.h"
#include "host/Matrix3.h"
#include "host/Point3.h"

class KX_HOST_API PolyPt {
 public:
  Point3 p;
  uint32_t flags = 0;
  uint32_t mtl = 0;
  uint32_t aux = 0;

  PolyPt() = default;
  PolyPt(const Point3& pos, uint32_t ptFlags = 0, uint32_t material = 0, uint32_t auxWord = 0)
      : p(pos), flags(ptFlags), mtl(material), aux(auxWord) {}
  bool operator==(const PolyPt& o) const {
    return p == o.p && flags == o.flags && mtl == o.mtl && aux == o.aux;
  }
};

class KX_HOST_API PolyLine {
 public:
  // Bit of flags marking a closed line (the last point joins the first).
  static constexpr uint32_t kClosed = 1;

  uint32_t flags = 0;

  int NumPts() const { return static_cast<int>(m_pts.size()); }
  // Sets the point count; keep false resets every point. False (unchanged) for n < 0 or short memory.
  bool SetNumPts(int n, bool keep = true);
  // Appends a copy of pt; false when memory is short.
  bool Append(const PolyPt& pt);
  // Point i, 0 <= i < NumPts().
  PolyPt& Pt(int i) { return m_pts[static_cast<size_t>(i)]; }
  const PolyPt& Pt(int i) const { return m_pts[static_cast<size_t>(i)]; }

  bool IsClosed() const { return (flags & kClosed) != 0; }
  void SetClosed(bool closed) { flags = closed ? (flags | kClosed) : (flags & ~kClosed); }

  // Removes every point; flags are kept.
  void Clear() { m_pts.clear(); }
  // Moves every point by m.
  void Transform(const Matrix3& m);
  // Box of the points (empty without points).
  Box3 BoundingBox() const;

  bool operator==(const PolyLine& o) const { return flags == o.flags && m_pts == o.m_pts; }
  bool operator!=(const PolyLine& o) const { return !(*this == o); }

 private:
  std::vector<PolyPt> m_pts;
};

class KX_HOST_API PolyShape {
 public:
  PolyShape() = default;
  PolyShape(const PolyShape& o);
  // Copies every line; on allocation failure this shape is left empty.
  PolyShape& operator=(const PolyShape& o);

  int NumLines() const { return static_cast<int>(m_lines.size()); }
  // Sets the line count. keep false (SetNumLines(0, false) in particular) drops every existing
  // line first; new lines are empty. False (unchanged) for n < 0 or short memory.
  bool SetNumLines(int n, bool keep = true);
  // Appends a copy of line; false when memory is short.
  bool Append(const PolyLine& line);
  // Line i, 0 <= i < NumLines().
  PolyLine& Line(int i) { return m_lines[static_cast<size_t>(i)]; }
  const PolyLine& Line(int i) const { return m_lines[static_cast<size_t>(i)]; }

  // Drops every line.
  void NewShape() { m_lines.clear(); }
  // Moves every point of every line by m.
  void Transform(const Matrix3& m);
  // Box of all points (empty without points).
  Box3 BoundingBox() const;

  bool operator==(const PolyShape& o) const { return m_lines == o.m_lines; }
  bool operator!=(const PolyShape& o) const { return !(*this == o); }

 private:
  std::vector<PolyLine> m_lines;
};
