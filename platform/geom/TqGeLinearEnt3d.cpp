// Out-of-line members of the linear primitives.
#include "geom/TqGeLinearEnt3d.h"

#include "geom/TqGeMatrix3d.h"

TqGeRay3d& TqGeRay3d::transformBy(const TqGeMatrix3d& m) {
  m_point.transformBy(m);
  m_direction.transformBy(m);
  return *this;
}
