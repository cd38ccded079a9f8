// TqGeLinearEnt3d, the base of the linear primitives (a base point and a direction, kept as given, not
// normalised), and TqGeRay3d, the ray that axis and direction objects carry and move by their placement.
#pragma once

#include "geom/TqExport.h"
#include "geom/TqGePoint3d.h"
#include "geom/TqGeVector3d.h"

class TqGeMatrix3d;

class KX_GEOM_API TqGeLinearEnt3d {
 public:
  // The base point of the entity.
  const TqGePoint3d& pointOnLine() const { return m_point; }
  // The direction of the entity, as it was set.
  const TqGeVector3d& direction() const { return m_direction; }

 protected:
  TqGeLinearEnt3d() : m_direction(0.0, 0.0, 1.0) {}
  TqGeLinearEnt3d(const TqGePoint3d& point, const TqGeVector3d& direction)
      : m_point(point), m_direction(direction) {}

  TqGePoint3d m_point;
  TqGeVector3d m_direction;
};

class KX_GEOM_API TqGeRay3d : public TqGeLinearEnt3d {
 public:
  // A ray from the origin along +Z.
  TqGeRay3d() = default;
  TqGeRay3d(const TqGePoint3d& point, const TqGeVector3d& direction) : TqGeLinearEnt3d(point, direction) {}

  // Starts the ray at point with the given direction.
  TqGeRay3d& set(const TqGePoint3d& point, const TqGeVector3d& direction) {
    m_point = point;
    m_direction = direction;
    return *this;
  }
  // Moves the base point by m and turns the direction by m's linear part.
  TqGeRay3d& transformBy(const TqGeMatrix3d& m);
};
