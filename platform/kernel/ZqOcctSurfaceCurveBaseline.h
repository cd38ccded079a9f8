// ZqOcctSurfaceCurveBaseline: OCCT's own services for the surface-derived curves, run on kernel objects,
// so that benchmarks can measure the kernel's intersections and projections against them in the same
// run without seeing OCCT: GeomAPI_IntSS for the meeting of two surfaces, GeomAPI_IntCS for a curve
// piercing a surface, ProjLib_CompProjectedCurve for the projection along the surface's normals. Nothing else
// in the system uses it.
#pragma once

#include "geom/TqArray.h"
#include "geom/TqGePoint2d.h"
#include "geom/TqGePoint3d.h"
#include "kernel/ZqExport.h"

class ZqCurve;
class ZqSurface;

class KX_KERNEL_API ZqOcctSurfaceCurveBaseline {
 public:
  // GeomAPI_IntSS of the surfaces at the tolerance; of its lines the one passing nearest a's point at
  // seed, sampled at n + 1 even parameters into points when given. False when there is none.
  static bool IntersectSurfaces(const ZqSurface& a, const ZqSurface& b, const TqGePoint2d& seed,
                                double tolerance, int n, TqArray<TqGePoint3d>* points);
  // GeomAPI_IntCS of the curve's B-spline and the surface; the curve parameter nearest seed. False
  // when they do not meet.
  static bool IntersectCurve(const ZqCurve& curve, const ZqSurface& surface, double seed, double& t);
  // ProjLib_CompProjectedCurve of the curve's B-spline onto the surface at the 3-D tolerance, its uv
  // curves approximated (the 2-D result only); the longest piece, its surface points at n + 1 even
  // parameters into points when given. False when OCCT gives no curve.
  static bool ProjectAlongNormals(const ZqCurve& curve, const ZqSurface& surface, double tolerance, int n,
                                  TqArray<TqGePoint3d>* points);
  // The largest distance from the points to the curve (nearest points by GeomAPI_ProjectPointOnCurve on
  // its B-spline form); negative when a point finds none.
  static double LargestDistance(const ZqCurve& curve, const TqArray<TqGePoint3d>& points);
};
