// The surface base's display output checked against geometry: view meshes on the surface with normals
// along S_u x S_v and the area of a planar patch; the control net, iso-lines, error mesh and outline;
// the settings each mesh type puts on the kernel surface; which edits keep the kernel surface and
// which rebuild it; the mesh cache and the model's mesh array.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "host/PolyShape.h"
#include "kernel/ZqMesh.h"
#include "surfaces/SurfaceTestObjects.h"

namespace {

using surfacetest::SurfaceFixture;
using surfacetest::TestSurface;

// These tests put a TestSurface over a kernel patch, request its display output at time 0 and
// compare the result with geometry evaluated on the patch or with numbers worked out by hand.
// Mesh, iso-lines and kernel surface are cached in the surface, so the order of edit, request and
// check matters: a request fills the caches, an edit empties some of them, and the builds counter
// shows whether the kernel surface was made again. The small vector helpers and the nearest-point
// search work in double precision, independent of the mesh code under test.
class KxSurfaceDisplayTest : public SurfaceFixture {};

struct Vec {
  double x, y, z;
};
Vec Sub(const Vec& a, const Vec& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
// Right-handed, so Cross(b - a, c - a) points to the side from which the corners a, b, c run
// counterclockwise. The facing checks depend on this sign.
Vec Cross(const Vec& a, const Vec& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
double Dot(const Vec& a, const Vec& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
double Length(const Vec& a) { return std::sqrt(Dot(a, a)); }
Vec Of(const Point3& p) { return {p.x, p.y, p.z}; }
Vec Of(const TqGePoint3d& p) { return {p.x, p.y, p.z}; }
Vec Of(const TqGeVector3d& v) { return {v.x, v.y, v.z}; }

// The nearest point of g to p over the unit parameter square: the best of a coarse grid refined by
// Gauss-Newton steps on the foot-point conditions. Its (u, v) and distance.
double NearestOnSurface(const ZqSurface& g, const Vec& p, double& u, double& v) {
  double best = 1e300;
  // Sampling 21 by 21 points first gives the refinement a start near the right foot point;
  // Gauss-Newton converges locally and could settle on another part of a curved patch.
  for (int i = 0; i <= 20; ++i) {
    for (int j = 0; j <= 20; ++j) {
      TqGePoint3d q;
      g.Evaluate(i / 20.0, j / 20.0, q);
      const double d = Length(Sub(Of(q), p));
      // The commas keep all three assignments under the if. The first finite distance is already
      // below 1e300, so u and v are set whatever the caller passed in.
      if (d < best) best = d, u = i / 20.0, v = j / 20.0;
    }
  }
  for (int k = 0; k < 30; ++k) {
    TqGePoint3d q;
    TqGeVector3d su, sv;
    g.EvaluatePartials(u, v, q, su, sv);
    const Vec r = Sub(Of(q), p), a = Of(su), b = Of(sv);
    // With r the vector from p to the surface point, the foot-point conditions are r.a = 0 and r.b
    // = 0. These five products are the 2 x 2 normal equations of the linearised problem.
    const double aa = Dot(a, a), ab = Dot(a, b), bb = Dot(b, b), ra = Dot(r, a), rb = Dot(r, b);
    const double det = aa * bb - ab * ab;
    // det is the squared length of a x b. It is zero where the partials are parallel or vanish,
    // and dividing by it would spoil u and v, so the last usable position is kept.
    if (det <= 0) break;
    // Cramer's rule for the step in u. With a = (10, 0, 0), b = (0, 10, 0) and r = (1, 0, 0): aa =
    // bb = 100, ab = 0, ra = 10, det = 10000, so u drops by 100 * 10 / 10000 = 0.1. Clamping keeps
    // the foot point on the patch when p lies beyond an edge.
    u = std::clamp(u - (bb * ra - ab * rb) / det, 0.0, 1.0);
    v = std::clamp(v - (aa * rb - ab * ra) / det, 0.0, 1.0);
  }
  TqGePoint3d q;
  // Evaluated again because the last step moved u and v after the surface point was computed.
  g.Evaluate(u, v, q);
  return Length(Sub(Of(q), p));
}

TEST_F(KxSurfaceDisplayTest, AViewMeshLiesOnTheSurfaceFacingAlongItsNormal) {
  // The flipped pass expects the same positions with the opposite facing, which separates turning
  // the faces from moving the vertices.
  for (int flip : {0, 1}) {
    auto shape = surfacetest::CurvedPatch();
    TestSurface* surface = NewSurface(shape.get());
    surface->SetFlipNormal(flip);
    ZqMesh* mesh = surface->GetMesh(0, KxMeshView);
    ASSERT_NE(mesh, nullptr);
    // Requires a real subdivision of the curved patch, so that the position and facing checks
    // below run over more than a few triangles.
    ASSERT_GT(mesh->NumFaces(), 8);
    double worst = 0;
    for (int i = 0; i < mesh->NumVerts(); ++i) {
      double u = 0, v = 0;
      worst = std::max(worst, NearestOnSurface(*shape, Of(mesh->Vert(i)), u, v));
    }
    // Mesh vertices are floats: about single precision of the patch's size (10).
    EXPECT_LT(worst, 1e-5) << "flip " << flip;
    int along = 0;
    for (int f = 0; f < mesh->NumFaces(); ++f) {
      const MeshFace& face = mesh->Face(f);
      const Vec a = Of(mesh->Vert(face.v[0])), b = Of(mesh->Vert(face.v[1])), c = Of(mesh->Vert(face.v[2]));
      // The facing follows from the corner order alone; no normal stored in the mesh takes part.
      const Vec normal = Cross(Sub(b, a), Sub(c, a));
      const Vec centre = {(a.x + b.x + c.x) / 3, (a.y + b.y + c.y) / 3, (a.z + b.z + c.z) / 3};
      double u = 0, v = 0;
      // The centre of a flat triangle lies slightly off the curved surface, so its foot point
      // supplies the (u, v) at which the two normals are compared.
      NearestOnSurface(*shape, centre, u, v);
      TqGePoint3d q;
      TqGeVector3d su, sv;
      shape->EvaluatePartials(u, v, q, su, sv);
      const Vec n = Cross(Of(su), Of(sv));
      const double cosine = Dot(normal, n) / (Length(normal) * Length(n));
      // A cosine of 0.9 allows about 26 degrees between the flat face and the surface normal at
      // its centre. A face without area gives NaN, which fails both comparisons, so it is not
      // counted and the total below does not match.
      if ((flip == 0 && cosine > 0.9) || (flip == 1 && cosine < -0.9)) ++along;
    }
    EXPECT_EQ(along, mesh->NumFaces()) << "flip " << flip;
  }
}

TEST_F(KxSurfaceDisplayTest, APlanarPatchMeshHasThePatchArea) {
  auto shape = surfacetest::FlatPatch(10.0);
  TestSurface* surface = NewSurface(shape.get());
  ZqMesh* mesh = surface->GetMesh(0, KxMeshView);
  ASSERT_NE(mesh, nullptr);
  double area = 0;
  for (int f = 0; f < mesh->NumFaces(); ++f) {
    const MeshFace& face = mesh->Face(f);
    const Vec a = Of(mesh->Vert(face.v[0])), b = Of(mesh->Vert(face.v[1])), c = Of(mesh->Vert(face.v[2]));
    // Half the cross product's length is the triangle's area whatever its facing. Gaps would lower
    // the sum and overlapping faces would raise it, so 10 x 10 = 100 tests the covering as a
    // whole.
    area += 0.5 * Length(Cross(Sub(b, a), Sub(c, a)));
  }
  EXPECT_NEAR(area, 100.0, 100.0 * 1e-6);
}

TEST_F(KxSurfaceDisplayTest, DisplayEditsKeepTheKernelSurfaceAndGeometryEditsRebuildIt) {
  struct Case {
    const char* name;
    // A plain function pointer is enough because the lambdas in the table capture nothing; an edit
    // that needed a capture would not convert.
    void (*edit)(TestSurface*);
    bool rebuilds;
  };
  // The texture entry moves a texture vertex, which counts as a display edit. Tiles, offsets and
  // the angle are parameter objects, and changing one of those empties the validity instead.
  const Case cases[] = {
      {"material", [](TestSurface* s) { s->SetMaterialId(3); }, false},
      {"show normals", [](TestSurface* s) { s->SetShowNormals(1); }, false},
      {"set tess", [](TestSurface* s) { s->SetTess(TessApprox(), KxApproxSurfView); }, false},
      {"texture tile", [](TestSurface* s) { s->SetTextureVertex(1, 0.5f, 0.0f, 0); }, false},
      {"flip normal", [](TestSurface* s) { s->SetFlipNormal(1); }, true},
      {"clear tess", [](TestSurface* s) { s->ClearTess(KxApproxCurveView); }, true},
      {"has been trimmed", [](TestSurface* s) { s->SetHasBeenTrimmed(1); }, true},
  };
  for (const Case& c : cases) {
    auto shape = surfacetest::CurvedPatch();
    TestSurface* surface = NewSurface(shape.get());
    ASSERT_NE(surface->GetMesh(0, KxMeshView), nullptr);
    // Fixes the starting count at one build, so that the total after the edit tells a reuse (1)
    // from a rebuild (2).
    ASSERT_EQ(surface->builds, 1);
    c.edit(surface);
    // A geometry edit shows in the emptied validity interval, which makes the next request build
    // again. A display edit leaves the kernel surface cached and drops just the mesh, so the next
    // request tessellates the same surface anew.
    if (c.rebuilds) {
      EXPECT_TRUE(surface->ValidityInterval().Empty()) << c.name << ": the validity is emptied";
    } else {
      EXPECT_EQ(surface->GetCachedMesh(), nullptr) << c.name << ": the mesh is dropped";
      EXPECT_TRUE(surface->HasCachedSurface()) << c.name;
    }
    ZqMesh* again = surface->GetMesh(0, KxMeshView);
    ASSERT_NE(again, nullptr) << c.name;
    EXPECT_EQ(surface->builds, c.rebuilds ? 2 : 1) << c.name;
  }
}

TEST_F(KxSurfaceDisplayTest, TheMaterialReachesKernelSurfaceAndFaces) {
  auto shape = surfacetest::FlatPatch();
  TestSurface* surface = NewSurface(shape.get());
  surface->SetMaterialId(4);
  ZqMesh* mesh = surface->GetMesh(0, KxMeshView);
  ASSERT_NE(mesh, nullptr);
  EXPECT_EQ(SurfaceAt(surface)->MaterialId(), 4);
  // Material ids count from 1 on the surface and from 0 on mesh faces, so 4 becomes 3.
  for (int f = 0; f < mesh->NumFaces(); ++f) ASSERT_EQ(mesh->Face(f).GetMatID(), 3);
  surface->SetMaterialId(0);
  EXPECT_EQ(surface->MaterialId(), 4) << "ids below 1 are refused";
}

TEST_F(KxSurfaceDisplayTest, TheMeshCacheServesOneTypeAndTellsDependentsOfAChange) {
  auto shape = surfacetest::FlatPatch();
  TestSurface* surface = NewSurface(shape.get());
  TestSurface* dependent = NewSurface(shape.get());
  // Making surface the parent lets dependent receive its change messages, which displayMessages
  // counts.
  dependent->SetParent(surface);
  ZqMesh* view = surface->GetMesh(0, KxMeshView);
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(surface->GetMesh(0, KxMeshView), view);
  EXPECT_EQ(surface->CachedMeshType(), KxMeshView);
  // Read after the view mesh exists, so that messages sent while it was made are not taken for the
  // one caused by the change of type.
  const int before = dependent->displayMessages;
  // The cache holds one mesh, so asking for another type replaces the view mesh. The pointer view
  // is not used after this request.
  ZqMesh* render = surface->GetMesh(0, KxMeshRender);
  ASSERT_NE(render, nullptr);
  EXPECT_EQ(surface->CachedMeshType(), KxMeshRender);
  EXPECT_GT(dependent->displayMessages, before) << "KxMsgSurfaceDisplayChanged reached the dependent";
  // The values 0 and 4 are not accepted as mesh types. Such a request returns null and also leaves
  // the cache without a type, as the last check shows.
  EXPECT_EQ(surface->GetMesh(0, static_cast<KxMeshType>(0)), nullptr);
  EXPECT_EQ(surface->GetMesh(0, static_cast<KxMeshType>(4)), nullptr);
  EXPECT_EQ(surface->CachedMeshType(), 0);
}

TEST_F(KxSurfaceDisplayTest, TheControlNetFollowsTheGridTheFlagAndTheMaterial) {
  // A 4 x 3 grid: degree 3 by 2.
  std::vector<std::vector<ZqControlVertex>> rows(4);
  std::vector<const ZqControlVertex*> ptrs;
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 3; ++j) rows[i].emplace_back(i, j, 0.1 * i * j);
    // The row's address is taken after its three points are in, since emplace_back may move the
    // storage. The outer vector has its full size from the start, so earlier addresses stay good.
    ptrs.push_back(rows[i].data());
  }
  // Clamped knot vectors: knots less points gives the order, 8 - 4 = 4 in u and 6 - 3 = 3 in v,
  // hence degrees 3 and 2.
  const double ku[] = {0, 0, 0, 0, 1, 1, 1, 1}, kv[] = {0, 0, 0, 1, 1, 1};
  ZqSurface* grid = nullptr;
  ASSERT_EQ(
      ZqI::CreateSurfaceFromNurbsDataWithOutHiddenCVs(4, 3, ptrs.data(), 4, 3, 8, 6, ku, kv, 0, 0, grid),
      ZqI::eOk);
  // Takes over the created surface so that it is freed on each way out of the test; grid stays
  // usable as a plain pointer in both passes.
  std::unique_ptr<ZqSurface> owned(grid);
  std::vector<MeshFace> unflipped;
  // The unflipped pass has to come first, because it records the faces that the flipped pass
  // compares with.
  for (int flip : {0, 1}) {
    TestSurface* surface = NewSurface(grid);
    surface->SetFlipNormal(flip);
    surface->SetMaterialId(3);
    ZqMesh* net = surface->GetMesh(0, KxMeshControlNet);
    ASSERT_NE(net, nullptr);
    ASSERT_EQ(net->NumVerts(), 12);
    // The net has (4 - 1) * (3 - 1) = 6 cells of two triangles each.
    ASSERT_EQ(net->NumFaces(), 12);
    // Vertex 5 is i = 1, j = 2, since 1 * 3 + 2 = 5, and its height is 0.1 * 1 * 2 = 0.2.
    EXPECT_EQ(net->Vert(5), Point3(1, 2, 0.2f)) << "vertex i * n + j is control vertex (i, j)";
    for (int f = 0; f < 12; ++f) {
      const MeshFace& face = net->Face(f);
      EXPECT_EQ(face.GetMatID(), 2);
      EXPECT_EQ(face.smGroup, 1u);
      // The hidden edge joins a and c of the cell (the diagonal): index difference n + 1 = 4.
      for (int e = 0; e < 3; ++e) {
        const uint32_t p = face.v[e], q = face.v[(e + 1) % 3];
        // The indices are unsigned, so the smaller is taken from the larger. Neighbours along j
        // differ by 1 and along i by 3, the other diagonal would give 2, and 4 belongs to the
        // diagonal that must be hidden.
        const bool diagonal = (p > q ? p - q : q - p) == 4;
        EXPECT_EQ(face.GetEdgeVis(e), !diagonal) << f << " " << e;
      }
      if (flip == 0) {
        unflipped.push_back(face);
      } else {
        const MeshFace& before = unflipped[static_cast<size_t>(f)];
        std::vector<uint32_t> reversed = {before.v[2], before.v[1], before.v[0]};
        std::vector<uint32_t> now = {face.v[0], face.v[1], face.v[2]};
        // The same triangle turned over: a cyclic rotation of the reversed order.
        bool same = false;
        // For a face 0, 3, 4 the reversed order 4, 3, 0 passes through 3, 0, 4 and 0, 4, 3 and
        // then returns. The unturned 0, 3, 4 is not among them, so a face that kept its facing
        // fails.
        for (int r = 0; r < 3; ++r) {
          std::rotate(reversed.begin(), reversed.begin() + 1, reversed.end());
          same = same || reversed == now;
        }
        EXPECT_TRUE(same) << f;
      }
    }
  }
}

TEST_F(KxSurfaceDisplayTest, IsoLinesOfAnUntrimmedSurfaceFormTheGrid) {
  // kU = kV = 4 (the control-vertex counts of the bicubic patch).
  auto shape = surfacetest::CurvedPatch();
  TestSurface* surface = NewSurface(shape.get());
  TessApprox settings;
  settings.isoU = 0;
  settings.isoV = 1;
  surface->SetTess(settings, KxApproxSurfView);
  PolyShape* lines = surface->GetIsoLinePolyShape(0);
  ASSERT_NE(lines, nullptr);
  // The iso counts name inner lines and the two borders are added: 0 + 2 lines of constant u, then
  // 1 + 2 of constant v.
  ASSERT_EQ(lines->NumLines(), 5);
  const double expectedU[] = {0.0, 1.0};
  for (int i = 0; i < 2; ++i) {
    // With 21 points on a line, point k lies at parameter k / 20 of the running direction.
    ASSERT_EQ(lines->Line(i).NumPts(), 21);
    for (int k = 0; k <= 20; k += 5) {
      TqGePoint3d p;
      shape->Evaluate(expectedU[i], k / 20.0, p);
      EXPECT_NEAR(lines->Line(i).Pt(k).p.z, p.z, 1e-5);
    }
  }
  const double expectedV[] = {0.0, 0.5, 1.0};
  for (int j = 0; j < 3; ++j) {
    // The lines of constant v follow the two of constant u, hence the offset of 2.
    const PolyLine& line = lines->Line(2 + j);
    ASSERT_EQ(line.NumPts(), 21);
    TqGePoint3d p;
    // Point 6 of the line is at u = 6 / 20 = 0.3.
    shape->Evaluate(0.3, expectedV[j], p);
    EXPECT_NEAR(line.Pt(6).p.y, p.y, 1e-5) << j;
    EXPECT_EQ(line.Pt(6).flags, 0u);
  }
  EXPECT_EQ(surface->GetIsoLinePolyShape(0), lines) << "cached";
  // Damaged counts (a negative one) are taken as 0: no division by zero.
  settings.isoU = -1;
  // Called directly, the static function hands its result to the caller, who deletes it; the shape
  // returned by GetIsoLinePolyShape stays cached with the surface and must not be deleted here.
  PolyShape* fromNegative = KxSurface::GetIsoLines(shape.get(), settings, 0);
  ASSERT_NE(fromNegative, nullptr);
  EXPECT_EQ(fromNegative->NumLines(), 2 + 3);
  delete fromNegative;
  EXPECT_EQ(KxSurface::GetIsoLines(nullptr, settings, 0), nullptr);
}

TEST_F(KxSurfaceDisplayTest, IsoLinesFallBackToTheBuiltInPresetWithoutAnySettings) {
  auto shape = surfacetest::FlatPatch();
  PolyShape* lines = KxSurface::GetIsoLines(shape.get(), nullptr, 0);
  ASSERT_NE(lines, nullptr);
  const TessApprox* preset = KxSurfaceApprox::GetPreset(KxApproxSurfView, KxTessPreset2);
  ASSERT_NE(preset, nullptr);
  // The expected count is computed from the preset itself, so changing the preset's numbers does
  // not break the test.
  EXPECT_EQ(lines->NumLines(), preset->isoU + 2 + preset->isoV + 2);
  delete lines;
}

TEST_F(KxSurfaceDisplayTest, ErrorOutputComesFromTheCornerPoints) {
  TestSurface* surface = NewSurface(nullptr);
  EXPECT_EQ(surface->GetErrorMesh(0), nullptr) << "no corner points, no error mesh";
  surface->corners = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
  // The corners are assigned straight to the member, so the cached display output has to be
  // dropped by hand before the next request.
  surface->InvalidateDisplay();
  PolyShape* outline = surface->GetErrorIsoLinePolyShape(0);
  ASSERT_NE(outline, nullptr);
  ASSERT_EQ(outline->NumLines(), 4);
  const Point3 p1(0, 0, 0), p2(1, 0, 0), p3(1, 1, 0), p4(0, 1, 0);
  // Opposite sides run in the same direction: p1 to p4 beside p2 to p3, then p1 to p2 beside p4 to
  // p3.
  const Point3 sides[4][2] = {{p1, p4}, {p2, p3}, {p1, p2}, {p4, p3}};
  for (int i = 0; i < 4; ++i) {
    ASSERT_EQ(outline->Line(i).NumPts(), 2);
    EXPECT_EQ(outline->Line(i).Pt(0).p, sides[i][0]);
    EXPECT_EQ(outline->Line(i).Pt(1).p, sides[i][1]);
  }
  ZqMesh* error = surface->GetErrorMesh(0);
  ASSERT_NE(error, nullptr);
  ASSERT_EQ(error->NumFaces(), 2);
  // Both triangles have the same facing and share the diagonal p1 p3. It is the third edge of
  // each, from corner 2 back to corner 0, which is why edge 2 is the hidden one.
  const Point3 faces[2][3] = {{p1, p4, p3}, {p3, p2, p1}};
  for (int f = 0; f < 2; ++f) {
    for (int k = 0; k < 3; ++k) EXPECT_EQ(error->Vert(error->Face(f).v[k]), faces[f][k]) << f << k;
    EXPECT_TRUE(error->Face(f).GetEdgeVis(0) && error->Face(f).GetEdgeVis(1) &&
                !error->Face(f).GetEdgeVis(2));
  }
}

// Which record each mesh type puts on the kernel surface: the surface's own, else the model's; a
// view mesh never carries displacement.
TEST_F(KxSurfaceDisplayTest, EachMeshTypePutsItsOwnOrTheModelsSettings) {
  // Each record gets its own uSteps value (7, 9, 11, 13), so a record put in the wrong place is
  // caught by the comparison.
  TessApprox own;
  own.uSteps = 7;
  TessApprox ownDisp;
  ownDisp.uSteps = 9;
  TessApprox ownCurve;
  ownCurve.uSteps = 11;
  TessApprox modelCurve;
  modelCurve.uSteps = 13;
  model->SetTess(modelCurve, KxApproxCurveRend, 1);
  // Unlocks the model's curve record for rendering, so the render case without own settings
  // expects modelCurve. The view counterpart is left as it was, and there null is expected.
  model->SetLockRendCurveTess(0);
  struct Case {
    const char* name;
    KxMeshType type;
    bool ownSurface, ownDisplacement, ownCurveRecord;
    const TessApprox* surf;  // expected; null: the model's record of the type
    const TessApprox* disp;  // expected; null: cleared
    const TessApprox* curve;
  };
  const Case cases[] = {
      {"view, nothing own", KxMeshView, false, false, false, nullptr, nullptr, nullptr},
      {"view, all own", KxMeshView, true, true, true, &own, nullptr, &ownCurve},
      {"render, nothing own", KxMeshRender, false, false, false, nullptr, model->GetTess(KxApproxSurfDisp),
       &modelCurve},
      {"render, all own", KxMeshRender, true, true, true, &own, &ownDisp, &ownCurve},
  };
  for (const Case& c : cases) {
    auto shape = surfacetest::FlatPatch();
    TestSurface* surface = NewSurface(shape.get());
    // View and render keep separate surface and curve records, while the displacement record has
    // one kind. The view case still sets it, to show that it does not reach the kernel surface.
    const KxApproxType surfKind = c.type == KxMeshView ? KxApproxSurfView : KxApproxSurfRend;
    const KxApproxType curveKind = c.type == KxMeshView ? KxApproxCurveView : KxApproxCurveRend;
    if (c.ownSurface) surface->SetTess(own, surfKind);
    if (c.ownDisplacement) surface->SetTess(ownDisp, KxApproxSurfDisp);
    if (c.ownCurveRecord) surface->SetTess(ownCurve, curveKind);
    // The request puts the settings on the kernel surface, so they are read afterwards.
    ASSERT_NE(surface->GetMesh(0, c.type), nullptr) << c.name;
    ZqSurface* g = SurfaceAt(surface);
    const TessApprox* surf = c.surf != nullptr ? c.surf : model->GetTess(surfKind);
    ASSERT_NE(g->SurfApprox(), nullptr) << c.name;
    EXPECT_EQ(*g->SurfApprox(), *surf) << c.name;
    if (c.disp == nullptr) {
      EXPECT_EQ(g->DispApprox(), nullptr) << c.name;
    } else {
      ASSERT_NE(g->DispApprox(), nullptr) << c.name;
      EXPECT_EQ(*g->DispApprox(), *c.disp) << c.name;
    }
    if (c.curve == nullptr) {
      EXPECT_EQ(g->CurveApprox(), nullptr) << c.name << ": the model's curve view record is locked away";
    } else {
      ASSERT_NE(g->CurveApprox(), nullptr) << c.name;
      EXPECT_EQ(*g->CurveApprox(), *c.curve) << c.name;
    }
  }
}

TEST_F(KxSurfaceDisplayTest, WithoutAnySettingsTheBuiltInPresetsApply) {
  // A surface outside any model has neither its own settings nor the model's.
  auto shape = surfacetest::FlatPatch();
  TestSurface loose(nullptr, shape.get());
  loose.SetNeverHold();
  ASSERT_NE(loose.GetMesh(0, KxMeshView), nullptr);
  Interval valid = InfiniteTimeInterval;
  // Compared by value with the preset of the matching kind; the render request below must replace
  // the view preset on the kernel surface.
  EXPECT_EQ(*loose.GetSurface(0, valid)->SurfApprox(),
            *KxSurfaceApprox::GetPreset(KxApproxSurfView, KxTessPreset2));
  ASSERT_NE(loose.GetMesh(0, KxMeshRender), nullptr);
  EXPECT_EQ(*loose.GetSurface(0, valid)->SurfApprox(),
            *KxSurfaceApprox::GetPreset(KxApproxSurfRend, KxTessPreset2));
  EXPECT_NE(loose.GetIsoLinePolyShape(0), nullptr);
}

TEST_F(KxSurfaceDisplayTest, TheModelsMeshArrayHoldsEverySurfacesViewMesh) {
  ZqMeshArray meshes;
  EXPECT_EQ(model->GetMeshArray(meshes, 0), Kx::Success);
  EXPECT_EQ(meshes.Count(), 0);
  auto shape = surfacetest::FlatPatch();
  TestSurface* a = NewSurface(shape.get());
  // A surface without a kernel surface keeps its place in the array as a null entry, so positions
  // still follow the order of the surfaces.
  TestSurface* broken = NewSurface(nullptr);
  TestSurface* b = NewSurface(shape.get());
  ASSERT_EQ(model->GetMeshArray(meshes, 0), Kx::Success);
  ASSERT_EQ(meshes.Count(), 3);
  // The array holds the surface's own cached mesh and not a copy, so an edit that drops that mesh
  // also ends the use of the entry.
  EXPECT_EQ(meshes[0], a->GetCachedMesh());
  // Needed beside the comparison above, which two null pointers would satisfy as well.
  EXPECT_NE(meshes[0], nullptr);
  EXPECT_EQ(meshes[1], nullptr);
  EXPECT_EQ(meshes[2], b->GetMesh(0, KxMeshView));
  EXPECT_EQ(model->GetMesh(broken->ObjectId(), 0), nullptr);
  EXPECT_EQ(model->GetMesh(a->TextureChannelSet()->ObjectId(), 0), nullptr) << "not a surface";
}

}  // namespace
