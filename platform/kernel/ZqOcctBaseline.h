// ZqOcctBaseline: OCCT's own mesher and evaluator run on a kernel surface, and OCCT's own curve services
// (ZqOcctCurveBaseline) run on kernel curves, so benchmarks can measure the kernel against them in the
// same run without seeing OCCT themselves. Nothing else in the system uses them.
#pragma once

#include <memory>

#include "geom/TqArray.h"
#include "geom/TqGePoint3d.h"

class ZqCurve;
class ZqSurface;

class ZqOcctBaseline {
 public:
  // Takes a copy of the surface's B-spline form; Valid() is false when it has none.
  explicit ZqOcctBaseline(const ZqSurface& surface);
  ~ZqOcctBaseline();
  ZqOcctBaseline(const ZqOcctBaseline&) = delete;
  ZqOcctBaseline& operator=(const ZqOcctBaseline&) = delete;

  bool Valid() const;
  // Meshes a fresh face of the surface with BRepMesh_IncrementalMesh (absolute linear deflection,
  // angular deflection in radians, single-threaded); returns its triangle count, 0 on failure.
  int MeshTriangles(double deflection, double angle) const;
  // Evaluates an n x n grid of the unit parameter square in grid (span) order through one span-cached
  // GeomAdaptor_Surface; returns the sum of the points' z, so the work cannot be optimised away.
  double SumGridValues(int n) const;
  // As SumGridValues with first partials; returns the sum of z + du.x + dv.y.
  double SumGridD1(int n) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> m_impl;
};

class ZqOcctCurveBaseline {
 public:
  // The seeded intersection as GeomAPI_ExtremaCurveCurve gives it: of every extremum of the distance
  // within tolerance, the one nearest (seedU, seedV) as fractions of the ranges. False when none.
  static bool Intersect(const ZqCurve& a, const ZqCurve& b, double seedU, double seedV, double tolerance,
                        double& u, double& v);
  // Interpolation through the points by GeomAPI_Interpolate with chord-length parameters (periodic
  // when closed); the pole count of the result, 0 on failure.
  static int Interpolate(const TqArray<TqGePoint3d>& points, bool closed);
};
