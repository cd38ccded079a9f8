// TqGePolyline3d: a 3-D poly-line given by its fit points in order; the kernel hands display curves
// out as these (one per iso or trim segment), and the receiver owns them.
#pragma once

#include "geom/TqArray.h"
#include "geom/TqExport.h"
#include "geom/TqGePoint3d.h"

class KX_GEOM_API TqGePolyline3d {
 public:
  TqGePolyline3d() = default;
  explicit TqGePolyline3d(const TqArray<TqGePoint3d>& points) : m_points(points) {}

  int numFitPoints() const { return m_points.length(); }
  // Fit point i, 0 <= i < numFitPoints().
  const TqGePoint3d& fitPointAt(int i) const { return m_points[i]; }
  void appendFitPoint(const TqGePoint3d& p) { m_points.append(p); }
  const TqArray<TqGePoint3d>& fitPoints() const { return m_points; }
  void setFitPoints(const TqArray<TqGePoint3d>& points) { m_points = points; }

 private:
  TqArray<TqGePoint3d> m_points;
};
