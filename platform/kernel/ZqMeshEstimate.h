// ZqMeshEstimate: how much a mesher must do to mesh part of a NURBS surface at given settings, known
// before any mesher runs. The surface is sampled once on a grid over a parameter box; each sample
// interval gets the subdivisions its midpoint deviation and normal turn ask for, and the counts of the
// two directions multiply as in a tensor grid. An estimate, not a bound: a detail between samples is
// not seen, so callers that must bound work also stop the mesher itself. Plain data, no OCCT.
#pragma once

#include <cstddef>
#include <vector>

#include "kernel/ZqExport.h"
#include "kernel/ZqGridTessellator.h"

class KX_KERNEL_API ZqMeshEstimate {
 public:
  // Samples the surface of net over [u0, u1] x [v0, v1] (clipped to its domain): 8 to 64 intervals
  // per direction, 4 per knot span in the box. Valid() is false for an invalid view or an empty box.
  ZqMeshEstimate(const ZqNetView& net, double u0, double u1, double v0, double v1);

  bool Valid() const { return m_valid; }
  // Diagonal of the sampled points' box (0 when not valid).
  double Diagonal() const { return m_diagonal; }
  // Triangles for the chordal deflection chord (model units) and the normal turn angle (radians); a
  // value <= 0 leaves its rule out. 0 when not valid.
  double Triangles(double chord, double angle) const;

 private:
  // Subdivisions summed over the intervals along one direction.
  double Intervals(bool alongU, double chord, double angle) const;
  const double* Point(int i, int j) const { return &m_points[(static_cast<std::size_t>(i) * m_countV + j) * 3]; }
  const double* Normal(int i, int j) const { return &m_normals[(static_cast<std::size_t>(i) * m_countV + j) * 3]; }

  bool m_valid = false;
  double m_diagonal = 0.0;
  int m_countU = 0;  // samples per direction: 2 per interval plus 1
  int m_countV = 0;
  std::vector<double> m_points;   // countU * countV * 3
  std::vector<double> m_normals;  // unit, or zero where the surface has none
};
