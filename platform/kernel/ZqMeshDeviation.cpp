// Sampling a mesh against its surface: lattice points per triangle, the surface evaluated at their
// parameters, each point's distance to the triangle (closest point by Voronoi regions of the corners,
// edges and face).
#include "kernel/ZqMeshDeviation.h"

#include <algorithm>
#include <cmath>

#include "kernel/ZqNurbsMath.h"

namespace {

inline double Dot(const double* a, const double* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

inline double Dist(const double* p, const double* q) {
  const double d[3] = {p[0] - q[0], p[1] - q[1], p[2] - q[2]};
  return std::sqrt(Dot(d, d));
}

}  // namespace

// The region tests run in order, corners a and b, edge ab, corner c, edges ac and bc, then the
// face, and the first match returns. Later tests rely on the earlier ones having failed, so they
// cannot be reordered freely. d1 to d6 are the dot products of ab and ac with the vectors from a,
// b and c to p.
double PointTriangleDistance(const double* p, const double* a, const double* b, const double* c) {
  const double ab[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
  const double ac[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
  const double ap[3] = {p[0] - a[0], p[1] - a[1], p[2] - a[2]};
  const double d1 = Dot(ab, ap), d2 = Dot(ac, ap);
  if (d1 <= 0.0 && d2 <= 0.0) return Dist(p, a);
  const double bp[3] = {p[0] - b[0], p[1] - b[1], p[2] - b[2]};
  const double d3 = Dot(ab, bp), d4 = Dot(ac, bp);
  if (d3 >= 0.0 && d4 <= d3) return Dist(p, b);
  double q[3];
  // vc, vb and va are the unnormalised barycentric weights of c, b and a; one at or below zero
  // puts the projection of p on or beyond the opposite edge. With a (0,0,0), b (1,0,0), c (0,1,0)
  // and p (0.5,-1,0), vc is -1 and t is 0.5, so the distance is 1.
  const double vc = d1 * d4 - d3 * d2;
  if (vc <= 0.0 && d1 >= 0.0 && d3 <= 0.0) {
    const double t = d1 / (d1 - d3);
    for (int k = 0; k < 3; ++k) q[k] = a[k] + t * ab[k];
    return Dist(p, q);
  }
  const double cp[3] = {p[0] - c[0], p[1] - c[1], p[2] - c[2]};
  const double d5 = Dot(ab, cp), d6 = Dot(ac, cp);
  if (d6 >= 0.0 && d5 <= d6) return Dist(p, c);
  const double vb = d5 * d2 - d1 * d6;
  if (vb <= 0.0 && d2 >= 0.0 && d6 <= 0.0) {
    const double t = d2 / (d2 - d6);
    for (int k = 0; k < 3; ++k) q[k] = a[k] + t * ac[k];
    return Dist(p, q);
  }
  // d4 - d3 is bc dotted with bp and d5 - d6 is cb dotted with cp, so bc needs no dot products of
  // its own.
  const double va = d3 * d6 - d5 * d4;
  if (va <= 0.0 && (d4 - d3) >= 0.0 && (d5 - d6) >= 0.0) {
    const double t = (d4 - d3) / ((d4 - d3) + (d5 - d6));
    for (int k = 0; k < 3; ++k) q[k] = b[k] + t * (c[k] - b[k]);
    return Dist(p, q);
  }
  const double sum = va + vb + vc;
  if (!(sum != 0.0)) return std::min({Dist(p, a), Dist(p, b), Dist(p, c)});  // a degenerate triangle
  const double v = vb / sum, w = vc / sum;
  for (int k = 0; k < 3; ++k) q[k] = a[k] + v * ab[k] + w * ac[k];
  return Dist(p, q);
}

double MeasuredDeviation(const ZqNetView& net, const ZqMeshView& mesh, int latticeSteps) {
  if (net.pw == nullptr || mesh.xyz == nullptr || mesh.uv == nullptr || mesh.tri == nullptr) return 0.0;
  // One division would give only the corners, which the loop skips; two add the edge midpoints.
  const int n = std::max(2, latticeSteps);
  double worst = 0.0;
  for (int t = 0; t < mesh.triangleCount; ++t) {
    const int* v = &mesh.tri[static_cast<size_t>(t) * 3];
    // A triangle with an index outside the vertex array is left out of the maximum, before its
    // indices are used for lookups.
    if (std::min({v[0], v[1], v[2]}) < 0 || std::max({v[0], v[1], v[2]}) >= mesh.vertexCount) continue;
    const double* corner[3] = {&mesh.xyz[v[0] * 3], &mesh.xyz[v[1] * 3], &mesh.xyz[v[2] * 3]};
    const double* uv[3] = {&mesh.uv[v[0] * 2], &mesh.uv[v[1] * 2], &mesh.uv[v[2] * 2]};
    for (int i = 0; i <= n; ++i)
      for (int j = 0; i + j <= n; ++j) {
        // i, j and k sum to n and give the barycentric weights. With n = 4 there are 15 lattice
        // points, 12 of them measured.
        const int k = n - i - j;
        if (i == n || j == n || k == n) continue;  // the corners themselves
        const double a = static_cast<double>(i) / n, b = static_cast<double>(j) / n, c = 1.0 - a - b;
        const double u = a * uv[0][0] + b * uv[1][0] + c * uv[2][0];
        const double w = a * uv[0][1] + b * uv[1][1] + c * uv[2][1];
        double s[3];
        ZqNurbsMath::SurfacePointAndPartials(net.degU, net.knotsU, net.nU, net.degV, net.knotsV, net.nV,
                                             net.pw, u, w, s, nullptr, nullptr);
        worst = std::max(worst, PointTriangleDistance(s, corner[0], corner[1], corner[2]));
      }
  }
  return worst;
}
