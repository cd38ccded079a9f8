// ZqOcctBaseline: OCCT's own mesher and evaluator run on a kernel surface, so benchmarks can measure the
// kernel's tessellator and evaluation against them in the same run without seeing OCCT themselves.
// Nothing else in the system uses it.
#pragma once

#include <memory>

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
