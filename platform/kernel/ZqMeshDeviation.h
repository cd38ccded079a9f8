// The measured chordal deviation of a triangle mesh of a NURBS surface: how far the surface strays from
// the triangles that stand for it. Each triangle's corners carry surface parameters; the surface is
// evaluated on a barycentric lattice of each triangle's parameter triangle (points along every edge and
// inside it) and each point's distance to the flat triangle is taken. Shared by the tests of the grid's
// deflection bound and the mesh benchmarks, which measure every side this way.
#pragma once

#include "kernel/ZqExport.h"
#include "kernel/ZqGridTessellator.h"

struct KX_KERNEL_API ZqMeshView {
  int vertexCount = 0;
  const double* xyz = nullptr;  // 3 per vertex
  const double* uv = nullptr;   // 2 per vertex: the surface parameters of the vertex
  int triangleCount = 0;
  const int* tri = nullptr;  // 3 per triangle
};

// The largest distance of a lattice point to its triangle; latticeSteps >= 2 divisions per edge
// (latticeSteps + 1 points along each edge). 0 for an empty mesh or an invalid net.
KX_KERNEL_API double MeasuredDeviation(const ZqNetView& net, const ZqMeshView& mesh, int latticeSteps = 4);

// Distance of p to the triangle (a, b, c), all 3 doubles.
KX_KERNEL_API double PointTriangleDistance(const double* p, const double* a, const double* b,
                                           const double* c);
