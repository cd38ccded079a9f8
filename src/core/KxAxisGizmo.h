// The axis gizmo: the one line through a point along a direction that objects placed by an axis (the
// projected curves, the profile sweeps, the one-rail sweep's up vector) show in the viewport.
#pragma once

#include "core/KxExport.h"
#include "geom/TqGePoint3d.h"
#include "geom/TqGeVector3d.h"

class PolyShape;
class TqGeRay3d;

// Empties shape and puts in it the line from centre + halfLength * direction to centre - halfLength *
// direction (direction as given; its points in single precision). Returns &shape.
KX_API PolyShape* KxAxisGizmoShape(const TqGePoint3d& centre, const TqGeVector3d& direction,
                                   double halfLength, PolyShape& shape);
// The same through ray's point along its unit direction (none, a point, when it has no length).
KX_API PolyShape* KxAxisGizmoShape(const TqGeRay3d& ray, double halfLength, PolyShape& shape);
