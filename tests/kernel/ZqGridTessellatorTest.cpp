// The grid tessellator on plain nets: vertices on the surface, chordal error within the deflection,
// winding about the normals, the triangle budget and the fixed-count mode.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "kernel/ZqGridTessellator.h"
#include "kernel/ZqMeshDeviation.h"
#include "kernel/ZqNurbsMath.h"

namespace {

// A wavy bicubic patch over [0, 10] x [0, 6], 7 x 5 poles, non-uniform knots.
struct WavyNet {
  std::vector<double> ku = {0, 0, 0, 0, 0.25, 0.4, 0.8, 1, 1, 1, 1};
  std::vector<double> kv = {0, 0, 0, 0, 0.5, 1, 1, 1, 1};
  std::vector<double> pw;
  ZqNetView view;
  WavyNet() {
    for (int i = 0; i < 7; ++i)
      for (int j = 0; j < 5; ++j)
        pw.insert(pw.end(), {i * 10.0 / 6, j * 1.5, 2.0 * std::sin(i * 1.1) * std::cos(j), 1.0});
    view = {3, 3, 7, 5, ku.data(), kv.data(), pw.data()};
  }
};

void Eval(const ZqNetView& n, double u, double v, double* p, double* du = nullptr, double* dv = nullptr) {
  ZqNurbsMath::SurfacePointAndPartials(n.degU, n.knotsU, n.nU, n.degV, n.knotsV, n.nV, n.pw, u, v, p, du, dv);
}

TEST(ZqGridTessellator, VerticesLieOnTheSurfaceAndCentroidsWithinTheDeflection) {
  WavyNet net;
  ZqGridTessParams params;
  params.chord = 0.01;
  params.maxPerSpan = 256;
  ZqTessPatch patch;
  ASSERT_TRUE(TessellateGrid(net.view, params, false, patch));
  ASSERT_GT(patch.TriangleCount(), 100);
  for (int i = 0; i < patch.VertexCount(); ++i) {
    double p[3];
    Eval(net.view, patch.uv[i * 2], patch.uv[i * 2 + 1], p);
    for (int c = 0; c < 3; ++c) ASSERT_NEAR(patch.xyz[i * 3 + c], p[c], 1e-12);
  }
  // The surface point at the centroid's parameters bounds the distance of the centroid from above.
  double worst = 0.0;
  for (int t = 0; t < patch.TriangleCount(); ++t) {
    double c[3] = {0, 0, 0}, uv[2] = {0, 0};
    for (int k = 0; k < 3; ++k) {
      const int v = patch.tri[t * 3 + k];
      for (int d = 0; d < 3; ++d) c[d] += patch.xyz[v * 3 + d] / 3;
      for (int d = 0; d < 2; ++d) uv[d] += patch.uv[v * 2 + d] / 3;
    }
    double s[3];
    Eval(net.view, uv[0], uv[1], s);
    worst = std::max(worst, std::sqrt((s[0] - c[0]) * (s[0] - c[0]) + (s[1] - c[1]) * (s[1] - c[1]) +
                                      (s[2] - c[2]) * (s[2] - c[2])));
  }
  EXPECT_LE(worst, params.chord);
}

// The deflection is a bound: the surface sampled along every edge and inside every triangle never
// strays further from the mesh than asked, polynomial or rational, from coarse to fine settings.
TEST(ZqGridTessellator, MeasuredDeviationStaysWithinTheDeflection) {
  WavyNet wavy;
  WavyNet weighted;  // the same poles, weights 0.8 to 1.25
  for (size_t k = 0; k < weighted.pw.size(); k += 4) {
    const double w = (k / 4) % 3 == 0 ? 0.8 : (k / 4) % 3 == 1 ? 1.0 : 1.25;
    for (int c = 0; c < 4; ++c) weighted.pw[k + c] *= w;  // the same point, weight w
  }
  // A quarter of a cylinder of radius 3 and height 4: exact circle arcs (degree 2 x 1).
  std::vector<double> ka = {0, 0, 0, 1, 1, 1}, kb = {0, 0, 1, 1};
  std::vector<double> cyl;
  const double h = std::sqrt(0.5);
  const double arc[3][3] = {{3, 0, 1}, {3, 3, h}, {0, 3, 1}};
  for (const auto& a : arc)
    for (double z : {0.0, 4.0}) cyl.insert(cyl.end(), {a[0] * a[2], a[1] * a[2], z * a[2], a[2]});
  const ZqNetView cylinder{2, 1, 3, 2, ka.data(), kb.data(), cyl.data()};
  const struct {
    const char* name;
    ZqNetView net;
  } surfaces[] = {{"polynomial", wavy.view}, {"rational", weighted.view}, {"cylinder", cylinder}};
  for (const auto& surface : surfaces) {
    const ZqNetView& net = surface.net;
    double lo[3] = {1e300, 1e300, 1e300}, hi[3] = {-1e300, -1e300, -1e300};
    for (int k = 0; k < net.nU * net.nV; ++k)
      for (int c = 0; c < 3; ++c) {
        lo[c] = std::min(lo[c], net.pw[k * 4 + c] / net.pw[k * 4 + 3]);
        hi[c] = std::max(hi[c], net.pw[k * 4 + c] / net.pw[k * 4 + 3]);
      }
    const double diagonal = std::sqrt((hi[0] - lo[0]) * (hi[0] - lo[0]) + (hi[1] - lo[1]) * (hi[1] - lo[1]) +
                                      (hi[2] - lo[2]) * (hi[2] - lo[2]));
    for (double relative : {1e-2, 1e-3, 1e-4}) {
      ZqGridTessParams params;
      params.chord = relative * diagonal;
      params.maxPerSpan = 1 << 12;
      ZqTessPatch patch;
      ASSERT_TRUE(TessellateGrid(net, params, false, patch));
      // At most about 20,000 triangles sampled, spread over the whole mesh, to keep the test quick.
      const int stride = std::max(1, patch.TriangleCount() / 20000);
      std::vector<int> sampled;
      for (int t = 0; t < patch.TriangleCount(); t += stride)
        sampled.insert(sampled.end(), &patch.tri[t * 3], &patch.tri[t * 3] + 3);
      const ZqMeshView mesh{patch.VertexCount(), patch.xyz.data(), patch.uv.data(),
                            static_cast<int>(sampled.size() / 3), sampled.data()};
      const double measured = MeasuredDeviation(net, mesh, 4);
      EXPECT_LE(measured, params.chord) << surface.name << " at " << relative << " of the diagonal";
      // Not met by meshing far finer than needed either.
      EXPECT_GT(measured, params.chord / 20) << surface.name << " at " << relative << " of the diagonal";
    }
  }
}

TEST(ZqGridTessellator, TrianglesWindAboutTheNormalsAndReverseTurnsThemOver) {
  WavyNet net;
  ZqGridTessParams params;
  params.adaptive = false;
  params.uPerSpan = 3;
  params.vPerSpan = 2;
  for (bool reverse : {false, true}) {
    ZqTessPatch patch;
    ASSERT_TRUE(TessellateGrid(net.view, params, reverse, patch));
    EXPECT_EQ(patch.VertexCount(), (4 * 3 + 1) * (2 * 2 + 1));
    EXPECT_EQ(patch.TriangleCount(), 2 * 12 * 4);
    for (int t = 0; t < patch.TriangleCount(); ++t) {
      const int* v = &patch.tri[t * 3];
      const double* a = &patch.xyz[v[0] * 3];
      const double* b = &patch.xyz[v[1] * 3];
      const double* c = &patch.xyz[v[2] * 3];
      const double e1[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
      const double e2[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
      const double n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                           e1[0] * e2[1] - e1[1] * e2[0]};
      const double* sn = &patch.normal[v[0] * 3];
      EXPECT_GT(n[0] * sn[0] + n[1] * sn[1] + n[2] * sn[2], 0.0) << "triangle " << t;
      EXPECT_EQ(__builtin_popcount(patch.edgeVis[t]), 2);  // the cell diagonal is hidden
    }
    double p[3], du[3], dv[3];
    Eval(net.view, 0.0, 0.0, p, du, dv);
    const double z = du[0] * dv[1] - du[1] * dv[0];
    EXPECT_EQ(patch.normal[2] * z > 0.0, !reverse);
  }
}

TEST(ZqGridTessellator, TriangleBudgetIsHonoured) {
  WavyNet net;
  ZqGridTessParams params;
  params.chord = 1e-5;
  params.maxPerSpan = 512;
  for (int budget : {2, 50, 1000, 20000}) {
    params.maxTris = budget;
    ZqTessPatch patch;
    ASSERT_TRUE(TessellateGrid(net.view, params, false, patch));
    // One interval per span is the floor: 4 x 2 spans give 16 triangles.
    EXPECT_LE(patch.TriangleCount(), std::max(budget, 16)) << budget;
  }
}

TEST(ZqGridTessellator, HugeSampleCountsStayWithinTheHardBound) {
  WavyNet net;
  ZqGridTessParams fixed;
  fixed.adaptive = false;
  fixed.uPerSpan = 1 << 20;
  fixed.vPerSpan = 1 << 20;
  ZqGridTessParams adaptive;
  adaptive.chord = 1e-300;
  adaptive.maxPerSpan = 1 << 30;
  for (ZqGridTessParams params : {fixed, adaptive}) {
    for (int maxTris : {0, -7, 1 << 30}) {
      params.maxTris = maxTris;
      std::vector<int> cu, cv;
      ChooseSpanCounts(net.view, params, cu, cv);
      long long su = 0, sv = 0;
      for (int c : cu) su += c;
      for (int c : cv) sv += c;
      EXPECT_LE(2 * su * sv, kMaxGridTriangles) << maxTris;
      EXPECT_GT(2 * su * sv, kMaxGridTriangles / 2) << maxTris;  // reduced, not collapsed
    }
  }
}

TEST(ZqGridTessellator, InvalidNetGivesNothing) {
  WavyNet net;
  std::vector<double> decreasing = net.ku;
  decreasing[5] = 0.1;  // below its predecessor
  ZqNetView bad = net.view;
  bad.knotsU = decreasing.data();
  ZqTessPatch patch;
  EXPECT_FALSE(TessellateGrid(bad, ZqGridTessParams(), false, patch));
  EXPECT_EQ(patch.VertexCount(), 0);
  std::vector<int> cu = {1}, cv = {1};
  ChooseSpanCounts(bad, ZqGridTessParams(), cu, cv);
  EXPECT_TRUE(cu.empty() && cv.empty());
  bad = net.view;
  bad.pw = nullptr;
  EXPECT_FALSE(TessellateGrid(bad, ZqGridTessParams(), false, patch));
}

}  // namespace
