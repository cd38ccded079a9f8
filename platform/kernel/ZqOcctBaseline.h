// ZqOcctBaseline: OCCT's own mesher and evaluators run on a kernel surface or curve, OCCT's own curve
// services (ZqOcctCurveBaseline) run on kernel curves, and its skinner and point projection
// (ZqOcctSurfaceBaseline), so benchmarks can measure the kernel against them in the same run, and tests
// can check the kernel against OCCT, without seeing OCCT themselves. Nothing else in the system uses them.
#pragma once

#include <memory>
#include <vector>

#include "geom/TqArray.h"
#include "geom/TqGePoint3d.h"
#include "kernel/ZqExport.h"
#include "kernel/ZqGridTessellator.h"

class ZqCurve;
class ZqSurface;

class KX_KERNEL_API ZqOcctBaseline {
 public:
  // Takes a copy of the surface's B-spline form; Valid() is false when it has none.
  explicit ZqOcctBaseline(const ZqSurface& surface);
  // Takes a copy of the curve's geometry; Valid() is false when it has none.
  explicit ZqOcctBaseline(const ZqCurve& curve);
  ~ZqOcctBaseline();
  ZqOcctBaseline(const ZqOcctBaseline&) = delete;
  ZqOcctBaseline& operator=(const ZqOcctBaseline&) = delete;

  bool Valid() const;

  // BRepMesh's 2-D triangulation: its default (Watson) or its Delabella algorithm.
  enum class Mesher { kDefault, kDelabella };
  // Meshes a fresh face of the surface with BRepMesh_IncrementalMesh (absolute linear deflection,
  // angular deflection in radians, single-threaded); returns its triangle count, 0 on failure.
  int MeshTriangles(double deflection, double angle, Mesher mesher = Mesher::kDefault) const;
  // The same mesh handed over: node points and their surface parameters, triangles (normals and edge
  // flags left empty). False, out empty, on failure.
  bool Mesh(double deflection, double angle, Mesher mesher, ZqTessPatch& out) const;

  // How the evaluation sums reach the geometry: through the span-cached adaptor (fast in span order,
  // its cache rebuilt at every span change), or straight through the geometry's own D0 / D1 (no cache,
  // OCCT's fastest path for scattered parameters).
  enum class Access { kAdaptor, kDirect };

  // Evaluates the surface through one span-cached GeomAdaptor_Surface at the count parameter pairs
  // (uv[2k], uv[2k + 1]), in the order given. Returns the sum of every coordinate of the points (D1: of
  // the points and both partials), so the work cannot be optimised away and the kernel side can be
  // checked to compute the same.
  double SumSurfaceValues(const double* uv, int count, Access access = Access::kAdaptor) const;
  double SumSurfaceD1(const double* uv, int count, Access access = Access::kAdaptor) const;
  // The same for the curve through one GeomAdaptor_Curve at the count parameters u[k].
  double SumCurveValues(const double* u, int count, Access access = Access::kAdaptor) const;
  double SumCurveD1(const double* u, int count, Access access = Access::kAdaptor) const;

  // OCCT's direct evaluation (the geometry's D2, not the adaptor's cache), for accuracy checks: the
  // curve's point, first and second derivative at u (9 doubles); the surface's point, du, dv, duu, duv,
  // dvv at (u, v) (18 doubles). False without geometry or when OCCT refuses.
  bool CurveD2(double u, double* out) const;
  bool SurfaceD2(double u, double v, double* out) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> m_impl;
};

class KX_KERNEL_API ZqOcctCurveBaseline {
 public:
  // The seeded intersection as GeomAPI_ExtremaCurveCurve gives it: of every extremum of the distance
  // within tolerance, the one nearest the seed parameters (distances in fractions of the ranges). False
  // when none.
  static bool Intersect(const ZqCurve& a, const ZqCurve& b, double seedU, double seedV, double tolerance,
                        double& u, double& v);
  // The same answer from OCCT's intersectors: Geom2dAPI_InterCurveCurve on the curves' x, y (for curves
  // in z = 0), and IntTools_EdgeEdge on edges of the whole curves; the crossing point nearest the seeds.
  static bool Intersect2d(const ZqCurve& a, const ZqCurve& b, double seedU, double seedV, double tolerance,
                          double& u, double& v);
  static bool IntersectEdges(const ZqCurve& a, const ZqCurve& b, double seedU, double seedV, double tolerance,
                             double& u, double& v);
  // Interpolation through the points by GeomAPI_Interpolate with chord-length parameters (periodic
  // when closed); the pole count of the result, 0 on failure.
  static int Interpolate(const TqArray<TqGePoint3d>& points, bool closed);
};

class KX_KERNEL_API ZqOcctSurfaceBaseline {
 public:
  // OCCT's approximating skinner (GeomFill_SectionGenerator made compatible, GeomFill_AppSurf with
  // degrees 2 to 8, 3-D and 2-D tolerance tolerance, 2 iterations) through the sections in order, as a
  // new CV surface (owned by the caller); null on failure.
  static ZqSurface* ApproximateSkin(const std::vector<const ZqCurve*>& sections, double tolerance);
  // The largest distance from the points to the surface (nearest points by GeomAPI_ProjectPointOnSurf
  // on the surface's B-spline form); a negative value when the surface has none or a point finds no
  // nearest point.
  static double LargestDistance(const ZqSurface& surface, const TqArray<TqGePoint3d>& points);
  // OCCT's grid interpolation, GeomAPI_PointsToBSplineSurface::Interpolate with chord-length
  // parameters (degree 3, not periodic), through nU x nV points (entry i * nV + j, i along U), as a new
  // CV surface (owned by the caller); null on failure.
  static ZqSurface* InterpolateGrid(int nU, int nV, const TqArray<TqGePoint3d>& points);
  // The fit line by line as the kernel once made it: every row along V interpolated by its own
  // GeomAPI_Interpolate at the parameters pv, then every pole column along U at pu. A new CV surface
  // (owned by the caller); null on failure.
  static ZqSurface* InterpolateLineByLine(int nU, int nV, const TqArray<TqGePoint3d>& points,
                                          const std::vector<double>& pu, const std::vector<double>& pv);
  // Whether two surfaces have the same degrees, knots (within tolerance) and pole counts.
  static bool SameKnots(const ZqSurface& a, const ZqSurface& b, double tolerance);
};
