// ZqOcctDerivedBaseline: OCCT's own services for the jobs of ZqIDerivedSurfaces.h, run on kernel objects,
// so benchmarks can measure the kernel against them in the same run without seeing OCCT. Nothing else in
// the system uses them. Each returns a new CV surface owned by the caller, null on failure.
#pragma once

#include "geom/TqGeLinearEnt3d.h"
#include "geom/TqGeVector3d.h"
#include "kernel/ZqExport.h"

class ZqCurve;
class ZqSurface;

class KX_KERNEL_API ZqOcctDerivedBaseline {
 public:
  // Geom_SurfaceOfLinearExtrusion of the profile's B-spline along vector, trimmed to the profile's range
  // and [0, |vector|], converted by GeomConvert::SurfaceToBSplineSurface.
  static ZqSurface* Extrude(const ZqCurve& profile, const TqGeVector3d& vector);
  // Geom_SurfaceOfRevolution of the profile's B-spline about the axis, trimmed to [0, angle] and the
  // profile's range, converted by GeomConvert::SurfaceToBSplineSurface.
  static ZqSurface* Revolve(const ZqCurve& profile, const TqGeRay3d& axis, double angle);
  // Geom_OffsetSurface of the surface's B-spline at d approximated by GeomConvert_ApproxSurface within
  // tolerance (degrees up to 8, C0 joins, 200 segments or 4 per knot of the input), as the kernel
  // calls it.
  static ZqSurface* Offset(const ZqSurface& surface, double d, double tolerance);
};
