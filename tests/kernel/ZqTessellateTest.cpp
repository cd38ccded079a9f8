// TessellateSurfaces on untrimmed surfaces and sheets: vertices on the surface within the deflection,
// the settings set on each surface winning over the argument, winding flipped by the reverse flag,
// material and smoothing, texture coordinates per channel, trimmed areas and welding.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "ZqSurfaceTestUtil.h"
#include "kernel/ZqGridTessellator.h"
#include "kernel/ZqMesh.h"
#include "kernel/ZqSheetSurface.h"
#include "kernel/ZqTessellate.h"
#include "kernel/ZqTextureSurface.h"

namespace {

using zqtest::MakeFlatSquare;
using zqtest::MakeWavy;

int Mesh1(ZqSurface& s, ZqMesh& mesh, const TessApprox* arg = nullptr,
          const Matrix3& tm = Matrix3::Identity()) {
  ZqSurfaceEntry entry{&s, 0, 0};
  return TessellateSurfaces(&entry, 1, tm, &mesh, arg, 0, 0, 0, 0, 0);
}

Point3 Cross(const Point3& a, const Point3& b) {
  return Point3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

double Dot(const Point3& a, const Point3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

double Area(const Mesh& m) {
  double total = 0.0;
  for (int f = 0; f < m.NumFaces(); ++f) {
    const MeshFace& face = m.Face(f);
    Point3 a = m.Vert(face.v[0]), b = m.Vert(face.v[1]), c = m.Vert(face.v[2]);
    Point3 e1 = b, e2 = c;
    e1 -= a;
    e2 -= a;
    total += 0.5 * Cross(e1, e2).Length();
  }
  return total;
}

// The signed z of the summed face normals: the side the faces look to on a flat sheet.
double FacingZ(const Mesh& m) {
  double z = 0.0;
  for (int f = 0; f < m.NumFaces(); ++f) {
    const MeshFace& face = m.Face(f);
    Point3 e1 = m.Vert(face.v[1]), e2 = m.Vert(face.v[2]);
    e1 -= m.Vert(face.v[0]);
    e2 -= m.Vert(face.v[0]);
    z += Cross(e1, e2).z;
  }
  return z;
}

TEST(ZqTessellate, GridVerticesLieOnTheSurfaceWithinTheDeflection) {
  for (bool rational : {false, true}) {
    SCOPED_TRACE(rational);
    auto s = MakeWavy(rational);
    TessApprox t;
    t.type = 2;
    t.dist = 1.0f;  // per mille of the control-box diagonal
    t.angle = 0.0f;
    t.maxSub = 8;
    t.maxTris = 0;
    s->SetSurfApprox(&t);
    s->SetTextureCoordinates(1);
    ZqMesh mesh;
    ASSERT_EQ(Mesh1(*s, mesh), 0);
    ASSERT_TRUE(mesh.IsValid());
    ASSERT_GT(mesh.NumFaces(), 200);
    ASSERT_EQ(mesh.NumMapVerts(1), mesh.NumVerts());
    ZqNurbsSurfaceData data;
    s->NurbsData(data);
    double lo[3] = {1e9, 1e9, 1e9}, hi[3] = {-1e9, -1e9, -1e9};
    for (const ZqControlVertex& cv : data.cvs) {
      const double c[3] = {cv.x, cv.y, cv.z};
      for (int k = 0; k < 3; ++k) lo[k] = std::min(lo[k], c[k]), hi[k] = std::max(hi[k], c[k]);
    }
    const double chord =
        1e-3 * std::sqrt((hi[0] - lo[0]) * (hi[0] - lo[0]) + (hi[1] - lo[1]) * (hi[1] - lo[1]) +
                         (hi[2] - lo[2]) * (hi[2] - lo[2]));
    // The identity texture map gives each vertex its normalised (u, v) on channel 1.
    const Point3* tv = mesh.MapVerts(1);
    for (int i = 0; i < mesh.NumVerts(); ++i) {
      TqGePoint3d p;
      ASSERT_EQ(s->Evaluate(tv[i].x, tv[i].y, p), ZqI::eOk);
      const Point3& q = mesh.Vert(i);
      EXPECT_LT(std::hypot(p.x - q.x, p.y - q.y, p.z - q.z), 1e-5);
    }
    double worst = 0.0;
    const MeshTVFace* tf = mesh.MapFaces(1);
    for (int f = 0; f < mesh.NumFaces(); ++f) {
      double c[3] = {0, 0, 0}, uv[2] = {0, 0};
      for (int k = 0; k < 3; ++k) {
        const Point3& v = mesh.Vert(mesh.Face(f).v[k]);
        c[0] += v.x / 3, c[1] += v.y / 3, c[2] += v.z / 3;
        uv[0] += tv[tf[f].t[k]].x / 3, uv[1] += tv[tf[f].t[k]].y / 3;
      }
      TqGePoint3d p;
      s->Evaluate(uv[0], uv[1], p);
      worst = std::max(worst, std::hypot(p.x - c[0], p.y - c[1], p.z - c[2]));
    }
    EXPECT_LE(worst, chord);
  }
}

TEST(ZqTessellate, SurfaceSettingsWinOverTheArgument) {
  auto s = MakeWavy();
  TessApprox coarse;
  coarse.type = 0;
  coarse.uSteps = 1;  // two intervals per knot span
  coarse.vSteps = 1;
  ZqMesh mesh;
  ASSERT_EQ(Mesh1(*s, mesh, &coarse), 0);
  EXPECT_EQ(mesh.NumFaces(), 2 * (3 * 2) * (3 * 2));  // 3 spans per direction
  EXPECT_EQ(mesh.NumVerts(), 7 * 7);
  TessApprox own = coarse;
  own.uSteps = 3;
  s->SetSurfApprox(&own);
  ASSERT_EQ(Mesh1(*s, mesh, &coarse), 0);
  EXPECT_EQ(mesh.NumFaces(), 2 * (3 * 4) * (3 * 2));
  // Without either, the defaults apply (parametric, two inner steps).
  s->SetSurfApprox(nullptr);
  ASSERT_EQ(Mesh1(*s, mesh, nullptr), 0);
  EXPECT_EQ(mesh.NumFaces(), 2 * (3 * 3) * (3 * 3));
}

TEST(ZqTessellate, ReverseFlagTurnsEveryFaceOver) {
  auto s = MakeWavy();
  s->SetTextureCoordinates(0);
  s->SetMaterialId(3);
  ZqMesh front, back;
  ASSERT_EQ(Mesh1(*s, front), 0);
  s->SetReverseNormal(true);
  ASSERT_EQ(Mesh1(*s, back), 0);
  ASSERT_EQ(front.NumFaces(), back.NumFaces());
  const Point3* tv = front.MapVerts(0);
  for (int f = 0; f < front.NumFaces(); ++f) {
    const MeshFace& a = front.Face(f);
    Point3 e1 = front.Vert(a.v[1]), e2 = front.Vert(a.v[2]);
    e1 -= front.Vert(a.v[0]);
    e2 -= front.Vert(a.v[0]);
    const Point3 faceNormal = Cross(e1, e2);
    const Point3& uv = tv[front.MapFaces(0)[f].t[0]];
    TqGePoint3d p;
    TqGeVector3d n;
    ASSERT_EQ(s->EvaluateNormal(uv.x, uv.y, p, n), ZqI::eOk);
    EXPECT_GT(Dot(faceNormal, Point3(n.x, n.y, n.z)), 0.0) << f;
    // The reversed face has the same corners in the opposite turn.
    const MeshFace& b = back.Face(f);
    const bool opposite = (b.v[0] == a.v[0] && b.v[1] == a.v[2] && b.v[2] == a.v[1]) ||
                          (b.v[0] == a.v[2] && b.v[1] == a.v[1] && b.v[2] == a.v[0]) ||
                          (b.v[0] == a.v[1] && b.v[1] == a.v[0] && b.v[2] == a.v[2]);
    EXPECT_TRUE(opposite) << f;
    EXPECT_EQ(a.flags >> 16, 2u);  // material index in the high 16 bits
    EXPECT_EQ(a.smGroup, 1u);
    EXPECT_EQ(int(a.GetEdgeVis(0)) + a.GetEdgeVis(1) + a.GetEdgeVis(2), 2);  // the cell diagonal is hidden
  }
}

TEST(ZqTessellate, TextureChannelsMapTheNormalisedParameters) {
  auto s = MakeFlatSquare(10.0);
  s->SetTextureCoordinates(0);
  s->SetTextureCoordinates(2);
  s->SetTextureMapping(2.0f, 3.0f, 0.5f, 0.25f, 0.0f, 2);
  s->SetTextureCoordinates(5);
  s->SetTextureMapping(1.0f, 1.0f, 0.0f, 0.0f, 90.0f, 5);
  s->SetTextureCoordinates(6);
  s->SetTextureVertex(1, 0.5f, 0.0f, 6);  // squeeze the u = 1 side
  s->SetTextureVertex(3, 0.5f, 1.0f, 6);
  s->SetTextureCoordinates(7);
  s->UnsetTextureCoordinates(7);
  ZqMesh mesh;
  ASSERT_EQ(Mesh1(*s, mesh), 0);
  EXPECT_EQ(mesh.MapChannels(), (std::vector<int>{0, 2, 5, 6}));
  for (int i = 0; i < mesh.NumVerts(); ++i) {
    const Point3& p = mesh.Vert(i);
    const double u = p.x / 10.0, v = p.y / 10.0;  // the square maps (u, v) linearly
    EXPECT_NEAR(mesh.MapVerts(0)[i].x, u, 1e-6);
    EXPECT_NEAR(mesh.MapVerts(0)[i].y, v, 1e-6);
    EXPECT_NEAR(mesh.MapVerts(2)[i].x, 2 * u + 0.5, 1e-6);
    EXPECT_NEAR(mesh.MapVerts(2)[i].y, 3 * v + 0.25, 1e-6);
    EXPECT_NEAR(mesh.MapVerts(5)[i].x, 0.5 - (v - 0.5), 1e-6);  // a quarter turn about (0.5, 0.5)
    EXPECT_NEAR(mesh.MapVerts(5)[i].y, 0.5 + (u - 0.5), 1e-6);
    EXPECT_NEAR(mesh.MapVerts(6)[i].x, 0.5 * u, 1e-6);
  }
  // A texture surface is used through its own copy.
  std::unique_ptr<ZqTextureSurface> tex(ZqTextureSurface::Identity());
  tex->SetTextureControlVertex(1, 1, TqGePoint2d(2.0, 2.0));
  s->SetTextureSurface(tex.get(), 0);
  tex.reset();
  ASSERT_EQ(Mesh1(*s, mesh), 0);
  const int last = mesh.NumVerts() - 1;  // vertex at (u, v) = (1, 1)
  EXPECT_NEAR(mesh.MapVerts(0)[last].x, 2.0, 1e-6);
  EXPECT_NEAR(mesh.MapVerts(0)[last].y, 2.0, 1e-6);
}

TEST(ZqTessellate, TransformMovesTheVertices) {
  auto s = MakeFlatSquare(4.0);
  ZqMesh a, b;
  ASSERT_EQ(Mesh1(*s, a), 0);
  Matrix3 tm;
  tm.SetTrans(Point3(5.0, -1.0, 2.0));
  ASSERT_EQ(Mesh1(*s, b, nullptr, tm), 0);
  ASSERT_EQ(a.NumVerts(), b.NumVerts());
  for (int i = 0; i < a.NumVerts(); ++i) {
    EXPECT_FLOAT_EQ(b.Vert(i).x, a.Vert(i).x + 5.0f);
    EXPECT_FLOAT_EQ(b.Vert(i).z, a.Vert(i).z + 2.0f);
  }
}

// A transform with a non-finite entry is refused before anything is meshed; one that moves vertices out
// of the mesh's float range fails that surface. Neither leaves a non-finite vertex.
TEST(ZqTessellate, TransformsGivingNonFiniteVerticesAreRefused) {
  auto grid = MakeFlatSquare(4.0);
  auto base = MakeFlatSquare(4.0);
  ZqSheetSurface sheet(*base);
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* name;
    Matrix3 m;
    int code;
  };
  const Case cases[] = {
      {"NaN axis", Matrix3(Point3(nan, 0, 0), Point3(0, 1, 0), Point3(0, 0, 1), Point3()), ZqI::eBadInput},
      {"infinite translation", Matrix3(Point3(1, 0, 0), Point3(0, 1, 0), Point3(0, 0, 1), Point3(0, inf, 0)),
       ZqI::eBadInput},
      {"overflowing scale", Matrix3(Point3(1e38f, 0, 0), Point3(0, 1, 0), Point3(0, 0, 1), Point3()),
       ZqI::eOutOfRange},
  };
  for (ZqSurface* s : {static_cast<ZqSurface*>(grid.get()), static_cast<ZqSurface*>(&sheet)}) {
    for (const Case& c : cases) {
      ZqMesh mesh;
      EXPECT_EQ(Mesh1(*s, mesh, nullptr, c.m), c.code) << c.name << " " << s->Kind();
      EXPECT_EQ(mesh.NumVerts(), 0) << c.name;
      EXPECT_EQ(mesh.NumFaces(), 0) << c.name;
    }
  }
}

ZqEdge Line(double u0, double v0, double u1, double v1) {
  return ZqEdge(1, false, {ZqControlVertex(u0, v0, 0.0), ZqControlVertex(u1, v1, 0.0)}, {0.0, 0.0, 1.0, 1.0});
}

ZqLoop Polygon(int type, const std::vector<std::pair<double, double>>& pts) {
  std::vector<ZqEdge> edges;
  for (size_t k = 0; k < pts.size(); ++k) {
    const auto& a = pts[k];
    const auto& b = pts[(k + 1) % pts.size()];
    edges.push_back(Line(a.first, a.second, b.first, b.second));
  }
  return ZqLoop(type, std::move(edges));
}

// A full circle in uv as a rational quadratic of four arcs.
ZqLoop Circle(double cu, double cv, double r) {
  const double w = std::sqrt(0.5);
  const double pts[9][3] = {{1, 0, 1},   {1, 1, w},  {0, 1, 1},  {-1, 1, w}, {-1, 0, 1},
                            {-1, -1, w}, {0, -1, 1}, {1, -1, w}, {1, 0, 1}};
  std::vector<ZqControlVertex> cvs;
  for (const auto& p : pts) cvs.emplace_back(cu + r * p[0], cv + r * p[1], 0.0, p[2]);
  return ZqLoop(1, {ZqEdge(2, false, cvs, {0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 4})});
}

TEST(ZqTessellate, SheetHolesAndOuterLoopsRemoveTheirArea) {
  auto base = MakeFlatSquare(10.0);
  struct Case {
    const char* name;
    std::vector<ZqLoop> loops;
    double area;
    double tol;
  };
  const double pi = 3.14159265358979323846;
  const std::vector<Case> cases = {
      {"untrimmed", {}, 100.0, 1e-4},
      {"square hole", {Polygon(1, {{0.3, 0.3}, {0.7, 0.3}, {0.7, 0.7}, {0.3, 0.7}})}, 84.0, 1e-4},
      {"two holes",
       {Polygon(1, {{0.1, 0.1}, {0.3, 0.1}, {0.3, 0.3}, {0.1, 0.3}}),
        Polygon(1, {{0.6, 0.6}, {0.9, 0.6}, {0.9, 0.9}, {0.6, 0.9}})},
       100.0 - 4.0 - 9.0,
       1e-4},
      {"triangle outer", {Polygon(0, {{0.1, 0.1}, {0.9, 0.1}, {0.5, 0.9}})}, 32.0, 1e-4},
      {"circular hole", {Circle(0.5, 0.5, 0.2)}, 100.0 - pi * 4.0, 0.1},
  };
  for (const Case& c : cases) {
    ZqSheetSurface sheet(*base);
    for (const ZqLoop& l : c.loops) ASSERT_EQ(sheet.AddLoop(l), ZqI::eOk) << c.name;
    ZqMesh mesh;
    ASSERT_EQ(Mesh1(sheet, mesh), 0) << c.name;
    ASSERT_TRUE(mesh.IsValid());
    EXPECT_NEAR(Area(mesh), c.area, c.tol) << c.name;
    EXPECT_GT(FacingZ(mesh), 0.0) << c.name;
    sheet.SetReverseNormal(true);
    ASSERT_EQ(Mesh1(sheet, mesh), 0) << c.name;
    EXPECT_LT(FacingZ(mesh), 0.0) << c.name;
    EXPECT_NEAR(Area(mesh), c.area, c.tol) << c.name;
  }
}

// Vertices of a sheet mesh on the surface at their texture (u, v), faces wound about its normal.
void ExpectSheetMeshOnSurface(const ZqSurface& s, const ZqMesh& mesh) {
  const Point3* tv = mesh.MapVerts(0);
  for (int i = 0; i < mesh.NumVerts(); ++i) {
    TqGePoint3d p;
    ASSERT_EQ(s.Evaluate(tv[i].x, tv[i].y, p), ZqI::eOk);
    EXPECT_LT(std::hypot(p.x - mesh.Vert(i).x, p.y - mesh.Vert(i).y, p.z - mesh.Vert(i).z), 1e-5) << i;
  }
  for (int f = 0; f < mesh.NumFaces(); ++f) {
    const MeshFace& face = mesh.Face(f);
    Point3 e1 = mesh.Vert(face.v[1]), e2 = mesh.Vert(face.v[2]);
    e1 -= mesh.Vert(face.v[0]);
    e2 -= mesh.Vert(face.v[0]);
    const Point3& uv = tv[mesh.MapFaces(0)[f].t[0]];
    TqGePoint3d p;
    TqGeVector3d n;
    ASSERT_EQ(s.EvaluateNormal(uv.x, uv.y, p, n), ZqI::eOk);
    EXPECT_GT(Dot(Cross(e1, e2), Point3(n.x, n.y, n.z)), 0.0) << f;
    EXPECT_EQ(face.flags >> 16, 4u);
    EXPECT_EQ(face.smGroup, 1u);
  }
}

TEST(ZqTessellate, SheetMeshFollowsTheCurrentSettings) {
  auto base = MakeWavy(false);
  ZqSheetSurface sheet(*base);
  ASSERT_EQ(sheet.AddLoop(Polygon(1, {{0.3, 0.3}, {0.7, 0.3}, {0.7, 0.7}, {0.3, 0.7}})), ZqI::eOk);
  sheet.SetTextureCoordinates(0);
  sheet.SetMaterialId(5);
  auto count = [&](float dist, float angle, int maxTris) {
    TessApprox t;
    t.type = 5;
    t.dist = dist;
    t.angle = angle;
    t.maxTris = maxTris;
    sheet.SetSurfApprox(&t);
    ZqMesh mesh;
    EXPECT_EQ(Mesh1(sheet, mesh), 0);
    ExpectSheetMeshOnSurface(sheet, mesh);
    return mesh.NumFaces();
  };
  const int fine = count(0.5f, 5.0f, 0);
  ASSERT_GT(fine, 200);
  // The face keeps its last triangulation: a budget or coarser settings must still take effect.
  EXPECT_LE(count(0.5f, 5.0f, 200), 200);
  const int coarse = count(20.0f, 30.0f, 0);
  ZqSheetSurface fresh(sheet);
  ZqMesh mesh;
  ASSERT_EQ(Mesh1(fresh, mesh), 0);
  EXPECT_EQ(coarse, mesh.NumFaces());
  EXPECT_LT(coarse, fine);
  // Absurdly fine settings are held to the documented floor (0.1 per mille, 1 degree).
  EXPECT_EQ(count(1e-9f, 1e-9f, 0), count(0.1f, 1.0f, 0));
}

TEST(ZqTessellate, SheetRefusesOpenLoopsAndKeepsItsTopology) {
  auto base = MakeFlatSquare(10.0);
  ZqSheetSurface sheet(*base);
  ASSERT_EQ(sheet.NumberOfFaces(), 1);
  const ZqFace* face = sheet.GetFaceByIndex(0);
  ASSERT_NE(face, nullptr);
  ASSERT_EQ(face->NumberOfLoops(), 1);
  EXPECT_TRUE(face->GetLoopByIndex(0)->IsANaturalLoop());
  EXPECT_EQ(face->GetLoopByIndex(0)->NumberOfEdges(), 4);
  // Open: the last point does not come back to the first.
  std::vector<ZqEdge> open = {Line(0.2, 0.2, 0.5, 0.2), Line(0.5, 0.2, 0.5, 0.5)};
  EXPECT_EQ(sheet.AddLoop(ZqLoop(1, open)), ZqI::eBadInput);
  EXPECT_EQ(sheet.AddLoop(ZqLoop(7, {Line(0, 0, 1, 1)})), ZqI::eBadInput);
  // Closed loops that enclose nothing: folded back, collinear, a point, a figure eight, a speck.
  const std::vector<std::vector<std::pair<double, double>>> flat = {
      {{0.3, 0.3}, {0.7, 0.3}},
      {{0.3, 0.3}, {0.7, 0.3}, {0.5, 0.3}},
      {{0.3, 0.3}, {0.3, 0.3}, {0.3, 0.3}},
      {{0.3, 0.3}, {0.7, 0.7}, {0.7, 0.3}, {0.3, 0.7}},
      {{0.5, 0.5}, {0.5 + 1e-12, 0.5}, {0.5, 0.5 + 1e-12}}};
  for (const auto& pts : flat)
    for (int type : {0, 1}) EXPECT_EQ(sheet.AddLoop(Polygon(type, pts)), ZqI::eBadInput) << pts.size();
  ASSERT_EQ(sheet.AddLoop(Polygon(1, {{0.3, 0.3}, {0.7, 0.3}, {0.7, 0.7}, {0.3, 0.7}})), ZqI::eOk);
  ASSERT_EQ(sheet.AddLoop(Polygon(0, {{0.1, 0.1}, {0.9, 0.1}, {0.9, 0.9}, {0.1, 0.9}})), ZqI::eOk);
  face = sheet.GetFaceByIndex(0);
  ASSERT_EQ(face->NumberOfLoops(), 2);  // the new outer loop replaced the natural one
  EXPECT_EQ(face->GetLoopByIndex(0)->LoopType(), 0);
  EXPECT_FALSE(face->GetLoopByIndex(0)->IsANaturalLoop());
  EXPECT_EQ(face->GetLoopByIndex(1)->LoopType(), 1);
  int order = 0, rational = 0, n = 0, k = 0;
  TqArray<ZqControlVertex> cvs;
  TqArray<double> knots;
  ASSERT_EQ(face->GetLoopByIndex(1)->GetEdgeByIndex(0)->NurbsCurveData(order, rational, n, cvs, k, knots),
            ZqI::eOk);
  EXPECT_EQ(order, 2);
  EXPECT_EQ(n, 2);
  EXPECT_EQ(k, 4);
  EXPECT_EQ(cvs[1].x, 0.7);
  ZqMesh mesh;
  ASSERT_EQ(Mesh1(sheet, mesh), 0);
  EXPECT_NEAR(Area(mesh), 64.0 - 16.0, 1e-4);
  // The sheet's box is the base surface's.
  double u0, u1, v0, v1;
  sheet.ParameterRange(u0, u1, v0, v1);
  EXPECT_EQ(u1, 1.0);
}

TEST(ZqTessellate, PeriodicSurfacesAndSheetsGetTheirTextureCoordinates) {
  // A closed tube, periodic in U.
  const int nU = 6, nV = 4;
  std::vector<std::vector<ZqControlVertex>> rows(nU);
  std::vector<const ZqControlVertex*> ptrs;
  for (int i = 0; i < nU; ++i) {
    for (int j = 0; j < nV; ++j)
      rows[i].emplace_back(2 * std::cos(i * M_PI / 3), 2 * std::sin(i * M_PI / 3), j);
    ptrs.push_back(rows[i].data());
  }
  const double ku[] = {0, 1, 2, 3, 4, 5, 6};
  const double kv[] = {0, 0, 0, 0, 1, 1, 1, 1};
  ZqSurface* out = nullptr;
  ASSERT_EQ(
      ZqI::CreateSurfaceFromNurbsDataWithOutHiddenCVs(nU, nV, ptrs.data(), 4, 4, 7, 8, ku, kv, 1, 0, out),
      ZqI::eOk);
  std::unique_ptr<ZqSurface> tube(out);
  tube->SetTextureCoordinates(0);
  ZqMesh mesh;
  ASSERT_EQ(Mesh1(*tube, mesh), 0);
  ASSERT_GT(mesh.NumFaces(), 0);
  for (int i = 0; i < mesh.NumVerts(); ++i) {
    const Point3& uv = mesh.MapVerts(0)[i];
    TqGePoint3d p;
    ASSERT_EQ(tube->Evaluate(6.0 * uv.x, uv.y, p), ZqI::eOk);
    EXPECT_LT(std::hypot(p.x - mesh.Vert(i).x, p.y - mesh.Vert(i).y, p.z - mesh.Vert(i).z), 1e-4);
  }
  // A sheet's texture coordinates come from its trimmed (u, v) in the base surface's box.
  auto base = MakeFlatSquare(10.0);
  ZqSheetSurface sheet(*base);
  ASSERT_EQ(sheet.AddLoop(Polygon(1, {{0.3, 0.3}, {0.7, 0.3}, {0.7, 0.7}, {0.3, 0.7}})), ZqI::eOk);
  sheet.SetTextureCoordinates(1);
  ASSERT_EQ(Mesh1(sheet, mesh), 0);
  ASSERT_EQ(mesh.NumMapVerts(1), mesh.NumVerts());
  for (int i = 0; i < mesh.NumVerts(); ++i) {
    EXPECT_NEAR(mesh.MapVerts(1)[i].x, mesh.Vert(i).x / 10.0, 1e-5);
    EXPECT_NEAR(mesh.MapVerts(1)[i].y, mesh.Vert(i).y / 10.0, 1e-5);
  }
  ZqSurface empty;
  EXPECT_EQ(empty.DisplayCountU(), 1);  // never 0: callers divide by it
  EXPECT_EQ(empty.DisplayCountV(), 1);
}

TEST(ZqTessellate, WeldingJoinsCollapsedEdges) {
  TqArray<TqGePoint3d> cone;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 5; ++j) cone.append(TqGePoint3d(i * std::cos(j * 0.5), i * std::sin(j * 0.5), -i));
  ZqSurface* out = nullptr;
  ASSERT_EQ(ZqI::CreateFitPntSurface(4, 5, cone, out), ZqI::eOk);
  std::unique_ptr<ZqSurface> s(out);
  s->SetTextureCoordinates(0);
  TessApprox t;
  ZqMesh loose, welded;
  ASSERT_EQ(Mesh1(*s, loose, &t), 0);
  t.merge = 0.01f;
  ASSERT_EQ(Mesh1(*s, welded, &t), 0);
  ASSERT_TRUE(welded.IsValid());
  EXPECT_LT(welded.NumVerts(), loose.NumVerts());
  EXPECT_LT(welded.NumFaces(), loose.NumFaces());  // the faces at the tip had no area
  EXPECT_EQ(welded.NumMapVerts(0), loose.NumMapVerts(0));
  for (int f = 0; f < welded.NumFaces(); ++f) {
    const MeshFace& face = welded.Face(f);
    EXPECT_TRUE(face.v[0] != face.v[1] && face.v[1] != face.v[2] && face.v[2] != face.v[0]);
  }
  EXPECT_NEAR(Area(welded), Area(loose), 1e-4);
  // A weld distance far below the coordinates' resolution welds only coincident vertices (no overflow).
  t.merge = 1e-30f;
  ZqMesh tiny;
  ASSERT_EQ(Mesh1(*s, tiny, &t), 0);
  EXPECT_EQ(tiny.NumFaces(), welded.NumFaces());
}

TEST(ZqTessellate, BadEntriesFailWithoutThrowing) {
  ZqMesh mesh;
  ZqSurface empty;
  ZqSurfaceEntry entries[] = {{nullptr, 0, 0}, {&empty, 0, 0}};
  EXPECT_NE(TessellateSurfaces(entries, 2, Matrix3::Identity(), &mesh, nullptr, 0, 0, 0, 0, 0), 0);
  EXPECT_EQ(mesh.NumFaces(), 0);
  EXPECT_NE(TessellateSurfaces(nullptr, 1, Matrix3::Identity(), &mesh, nullptr, 0, 0, 0, 0, 0), 0);
  EXPECT_NE(TessellateSurfaces(entries, 1, Matrix3::Identity(), nullptr, nullptr, 0, 0, 0, 0, 0), 0);
  // Two surfaces in one call land in one mesh.
  auto a = MakeFlatSquare(1.0), b = MakeWavy();
  ZqSurfaceEntry two[] = {{a.get(), 0, 0}, {b.get(), 0, 0}};
  ZqMesh one, both;
  Mesh1(*a, one);
  ASSERT_EQ(TessellateSurfaces(two, 2, Matrix3::Identity(), &both, nullptr, 0, 0, 0, 0, 0), 0);
  EXPECT_GT(both.NumFaces(), one.NumFaces());
  EXPECT_TRUE(both.IsValid());
}

// The mesh is written straight from the grid, sized once for every surface: each surface's slice holds
// the grid tessellator's own points and triangles, offset by the surfaces before it, also when the
// mesh is reused from a larger earlier result and when a texture channel is on for one surface only.
TEST(ZqTessellate, SurfacesLandInTheirSlicesOfAReusedMesh) {
  auto a = MakeWavy(true), b = MakeFlatSquare(3.0), c = MakeWavy(false);
  c->SetReverseNormal(true);
  b->SetTextureCoordinates(1);
  TessApprox fine;
  fine.type = 0;
  fine.uSteps = fine.vSteps = 9;
  ZqMesh mesh;
  ZqSurfaceEntry big{a.get(), 0, 0};
  ASSERT_EQ(TessellateSurfaces(&big, 1, Matrix3::Identity(), &mesh, &fine, 0, 0, 0, 0, 0), 0);
  ZqSurfaceEntry three[] = {{a.get(), 0, 0}, {b.get(), 0, 0}, {c.get(), 0, 0}};
  ASSERT_EQ(TessellateSurfaces(three, 3, Matrix3::Identity(), &mesh, nullptr, 0, 0, 0, 0, 0), 0);
  ASSERT_TRUE(mesh.IsValid());
  int baseV = 0, baseF = 0;
  for (const ZqSurface* s : {a.get(), b.get(), c.get()}) {
    ZqNurbsSurfaceData d;
    ASSERT_EQ(s->NurbsData(d), ZqI::eOk);
    std::vector<double> pw;
    for (const ZqControlVertex& cv : d.cvs)
      pw.insert(pw.end(), {cv.x * cv.w, cv.y * cv.w, cv.z * cv.w, cv.w});
    const ZqNetView view{d.orderU - 1, d.orderV - 1, d.nU, d.nV, d.knotsU.data(), d.knotsV.data(), pw.data()};
    const TessApprox defaults;
    ZqGridTessParams params;
    params.adaptive = false;
    params.uPerSpan = defaults.uSteps + 1;
    params.vPerSpan = defaults.vSteps + 1;
    ASSERT_EQ(defaults.type, 0);
    ZqTessPatch patch;
    ASSERT_TRUE(TessellateGrid(view, params, s->ReverseNormal(), patch));
    for (int i = 0; i < patch.VertexCount(); ++i) {
      const Point3& p = mesh.Vert(baseV + i);
      EXPECT_EQ(p.x, static_cast<float>(patch.xyz[i * 3]));
      EXPECT_EQ(p.y, static_cast<float>(patch.xyz[i * 3 + 1]));
      EXPECT_EQ(p.z, static_cast<float>(patch.xyz[i * 3 + 2]));
    }
    for (int t = 0; t < patch.TriangleCount(); ++t) {
      const MeshFace& f = mesh.Face(baseF + t);
      for (int k = 0; k < 3; ++k) EXPECT_EQ(f.v[k], static_cast<uint32_t>(baseV + patch.tri[t * 3 + k]));
      for (int k = 0; k < 3; ++k) EXPECT_EQ(f.GetEdgeVis(k), (patch.edgeVis[t] >> k & 1) != 0);
      // Channel 1: b's faces on its own texture vertices, the others' on one shared (0, 0) vertex.
      const MeshTVFace& tf = mesh.MapFaces(1)[baseF + t];
      if (s == b.get()) {
        EXPECT_EQ(tf.t[0] - tf.t[1], f.v[0] - f.v[1]);
      } else {
        EXPECT_EQ(tf.t[0], tf.t[2]);
      }
    }
    baseV += patch.VertexCount();
    baseF += patch.TriangleCount();
  }
  EXPECT_EQ(mesh.NumVerts(), baseV);
  EXPECT_EQ(mesh.NumFaces(), baseF);
}

// Meshing again into a mesh keeps the channels still on and drops the others: whatever channels and
// sizes the mesh had before, the result is the one a fresh mesh gets, texture vertices and faces too.
TEST(ZqTessellate, AReusedMeshEqualsAFreshOneWhateverChannelsItHadOn) {
  auto a = MakeWavy(true), b = MakeFlatSquare(3.0);
  TessApprox fine;
  fine.type = 0;
  fine.uSteps = fine.vSteps = 5;
  struct Step {
    std::vector<ZqSurface*> surfaces;
    std::vector<int> aChannels, bChannels;
  };
  const Step steps[] = {
      {{b.get()}, {}, {1, 2}},         // channels made
      {{a.get(), b.get()}, {2}, {1}},  // both kept, a bigger mesh
      {{b.get()}, {}, {1}},            // one kept, one dropped, a smaller mesh
      {{a.get()}, {}, {}},             // every channel dropped
      {{b.get(), a.get()}, {1}, {1}},  // made again
  };
  ZqMesh reused;
  for (const Step& step : steps) {
    for (auto& [s, on] : {std::pair{a.get(), step.aChannels}, std::pair{b.get(), step.bChannels}}) {
      for (int channel : {1, 2}) s->UnsetTextureCoordinates(channel);
      for (int channel : on) s->SetTextureCoordinates(channel);
    }
    std::vector<ZqSurfaceEntry> list;
    for (ZqSurface* s : step.surfaces) list.push_back({s, 0, 0});
    const int count = static_cast<int>(list.size());
    ZqMesh fresh;
    ASSERT_EQ(TessellateSurfaces(list.data(), count, Matrix3::Identity(), &fresh, &fine, 0, 0, 0, 0, 0), 0);
    ASSERT_EQ(TessellateSurfaces(list.data(), count, Matrix3::Identity(), &reused, &fine, 0, 0, 0, 0, 0), 0);
    ASSERT_TRUE(reused.IsValid());
    ASSERT_EQ(reused.NumVerts(), fresh.NumVerts());
    ASSERT_EQ(reused.NumFaces(), fresh.NumFaces());
    for (int i = 0; i < fresh.NumVerts(); ++i) EXPECT_EQ(reused.Vert(i), fresh.Vert(i));
    for (int f = 0; f < fresh.NumFaces(); ++f)
      for (int k = 0; k < 3; ++k) EXPECT_EQ(reused.Face(f).v[k], fresh.Face(f).v[k]);
    ASSERT_EQ(reused.MapChannels(), fresh.MapChannels());
    for (int channel : fresh.MapChannels()) {
      ASSERT_EQ(reused.NumMapVerts(channel), fresh.NumMapVerts(channel));
      for (int i = 0; i < fresh.NumMapVerts(channel); ++i)
        EXPECT_EQ(reused.MapVerts(channel)[i], fresh.MapVerts(channel)[i]) << channel << " " << i;
      for (int f = 0; f < fresh.NumFaces(); ++f)
        for (int k = 0; k < 3; ++k)
          EXPECT_EQ(reused.MapFaces(channel)[f].t[k], fresh.MapFaces(channel)[f].t[k]) << channel << " " << f;
    }
  }
}

}  // namespace
