// Our parametric grid tessellator for untrimmed NURBS surfaces, on plain data: it chooses sample
// parameters span by span (fixed counts or an adaptive count from each span's second-derivative bound),
// evaluates the tensor grid with the precomputed basis tables of ZqNurbsMath, and emits two triangles
// per cell. It knows nothing of OCCT, of kernel classes or of the host mesh: ZqTessPatch is the neutral
// result that the mesh writer turns into faces and texture vertices.
#pragma once

#include <cstdint>
#include <vector>

#include "kernel/ZqExport.h"
#include "kernel/ZqNurbsMath.h"

// One tessellated patch: vertices with their surface parameters and unit normals, and triangles with
// three edge-visibility bits each (bit k = edge from corner k to corner k + 1 is visible). Triangles
// wind counter-clockwise seen from the side the normals point to.
struct KX_KERNEL_API ZqTessPatch {
  std::vector<double> xyz;       // 3 per vertex
  std::vector<double> normal;    // 3 per vertex (zero where the surface has no normal)
  std::vector<double> uv;        // 2 per vertex: the surface parameters
  std::vector<int> tri;          // 3 per triangle
  std::vector<uint8_t> edgeVis;  // 1 per triangle

  int VertexCount() const { return static_cast<int>(xyz.size() / 3); }
  int TriangleCount() const { return static_cast<int>(tri.size() / 3); }
  void Clear();
};

// A read-only view of a non-periodic NURBS surface: flat clamped-or-not knot vectors and the U-major
// homogeneous net (w x, w y, w z, w).
struct KX_KERNEL_API ZqNetView {
  int degU = 0, degV = 0;
  int nU = 0, nV = 0;
  const double* knotsU = nullptr;  // nU + degU + 1
  const double* knotsV = nullptr;  // nV + degV + 1
  const double* pw = nullptr;      // nU * nV * 4
};

// How the sample counts are chosen, already resolved to absolute values.
struct KX_KERNEL_API ZqGridTessParams {
  bool adaptive = true;  // false: fixed intervals per span
  int uPerSpan = 4;      // fixed mode: intervals per knot span (>= 1)
  int vPerSpan = 4;
  double chord = 0.0;    // adaptive: chordal deflection (model units; <= 0 = unused)
  double angle = 0.0;    // adaptive: tangent turn per interval (radians; <= 0 = unused)
  double maxEdge = 0.0;  // adaptive: longest interval (model units; <= 0 = unused)
  int minPerSpan = 1;    // adaptive: clamp of the per-span count
  int maxPerSpan = 64;
  int maxTris = 0;  // upper bound on the triangle count; <= 0 = kMaxGridTriangles only
};

// Hard bound on one grid's triangles whatever the settings say, so a bad setting cannot allocate
// without limit (about 200 MB of patch at the bound).
constexpr int kMaxGridTriangles = 1 << 22;

// Per-direction intervals for every non-empty span of the domain, within min(maxTris, kMaxGridTriangles)
// triangles where one interval per span allows it; both empty for an invalid view (exposed for tests
// and benchmarks).
KX_KERNEL_API void ChooseSpanCounts(const ZqNetView& net, const ZqGridTessParams& params,
                                    std::vector<int>& countsU, std::vector<int>& countsV);

// Tessellates the surface into out (cleared first). reverse turns every triangle over and negates the
// normals. False for an invalid view; out is then empty.
KX_KERNEL_API bool TessellateGrid(const ZqNetView& net, const ZqGridTessParams& params, bool reverse,
                                  ZqTessPatch& out);

// The sample parameters of a grid, chosen as TessellateGrid chooses them: u.size() x v.size() vertices
// (vertex (i, j) at i * v.size() + j) and two triangles per cell. Lets a writer size its output before
// the grid is evaluated.
struct KX_KERNEL_API ZqGridPlan {
  std::vector<double> u;
  std::vector<double> v;
  int VertexCount() const { return static_cast<int>(u.size() * v.size()); }
  int TriangleCount() const {
    return u.size() < 2 || v.size() < 2 ? 0 : static_cast<int>(2 * (u.size() - 1) * (v.size() - 1));
  }
};

// The plan of the grid; false (plan empty) for an invalid view.
KX_KERNEL_API bool PlanGrid(const ZqNetView& net, const ZqGridTessParams& params, ZqGridPlan& plan);

// The two triangles of cell (i, j) of a grid with cv vertices per row, as TessellateGrid emits them:
// tri[0..5] the corners, vis[0..1] the edge-visibility bits (the cell diagonal hidden).
inline void GridCellTriangles(int i, int j, int cv, bool reverse, int* tri, uint8_t* vis) {
  const int a = i * cv + j;  // (u_i, v_j)
  const int b = a + 1;       // (u_i, v_j+1)
  const int c = a + cv + 1;  // (u_i+1, v_j+1)
  const int d = a + cv;      // (u_i+1, v_j)
  const int fwd[6] = {a, d, c, c, b, a};
  const int rev[6] = {a, c, d, c, a, b};
  for (int k = 0; k < 6; ++k) tri[k] = reverse ? rev[k] : fwd[k];
  vis[0] = vis[1] = reverse ? 0x6 : 0x3;
}

// The grid's points row by row, without partials or normals, for writers that need the positions only:
// Row(i) evaluates the v.size() points of row i into a buffer kept between rows (3 doubles each).
class KX_KERNEL_API ZqGridPointRows {
 public:
  // False for an invalid view or an empty plan.
  bool Start(const ZqNetView& net, const ZqGridPlan& plan);
  const double* Row(int i);

 private:
  ZqNetView m_net;
  ZqNurbsMath::GridBasis m_bu, m_bv;
  ZqNurbsMath::GridEvaluator m_eval;
  std::vector<double> m_points;
};
