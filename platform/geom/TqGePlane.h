// TqGePlane: an infinite plane given by a point on it and a normal. The normal is kept as given (not
// normalised, possibly zero): users that need a direction test it with the global tolerance.
#pragma once

#include "geom/TqExport.h"
#include "geom/TqGePoint3d.h"
#include "geom/TqGeVector3d.h"

class KX_GEOM_API TqGePlane {
 public:
  TqGePlane() : m_normal(0.0, 0.0, 1.0) {}
  // The plane through point with the given normal (stored as given).
  TqGePlane(const TqGePoint3d& point, const TqGeVector3d& normal) : m_point(point), m_normal(normal) {}

  TqGePlane& set(const TqGePoint3d& point, const TqGeVector3d& normal) {
    m_point = point;
    m_normal = normal;
    return *this;
  }
  const TqGePoint3d& pointOnPlane() const { return m_point; }
  const TqGeVector3d& normal() const { return m_normal; }

 private:
  TqGePoint3d m_point;
  TqGeVector3d m_normal;
};
