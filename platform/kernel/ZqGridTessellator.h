// Our parametric grid tessellator for untrimmed NURBS surfaces, on plain data: it chooses sample
// parameters span by span (fixed counts or an adaptive count from each span's second-derivative bound),
// evaluates the tensor grid with the precomputed basis tables of ZqNurbsMath, and emits two triangles
// per cell. It knows nothing of OCCT, of kernel classes or of the host mesh: ZqTessPatch is the neutral
// result that the mesh writer turns into faces and texture vertices.
#pragma once

#include <cstdint>
#include <vector>

// One tessellated patch: vertices with their surface parameters and unit normals, and triangles with
// three edge-visibility bits each (bit k = edge from corner k to corner k + 1 is visible). Triangles
// wind counter-clockwise seen from the side the normals point to.
struct ZqTessPatch {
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
struct ZqNetView {
  int degU = 0, degV = 0;
  int nU = 0, nV = 0;
  const double* knotsU = nullptr;  // nU + degU + 1
  const double* knotsV = nullptr;  // nV + degV + 1
  const double* pw = nullptr;      // nU * nV * 4
};

// How the sample counts are chosen, already resolved to absolute values.
struct ZqGridTessParams {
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
void ChooseSpanCounts(const ZqNetView& net, const ZqGridTessParams& params, std::vector<int>& countsU,
                      std::vector<int>& countsV);

// Tessellates the surface into out (cleared first). reverse turns every triangle over and negates the
// normals. False for an invalid view; out is then empty.
bool TessellateGrid(const ZqNetView& net, const ZqGridTessParams& params, bool reverse, ZqTessPatch& out);
