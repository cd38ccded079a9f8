// Sheets from damaged or hostile data: records whose weights or coordinates make no sense are refused,
// trim loops leaving the base surface's parameter box are refused on add and on load, and whatever loads
// meshes within the documented bound (asserted on triangle counts, never on time). The starting point is
// a kind-216 record found by fuzzing (data/sheet-slow-mesh.zqrec): a 4 x 4 bicubic non-rational base
// with its natural loop, whose pole 2 carries a weight of 1.4e-188, pole 3 a y of 5.6e-308 and pole 10
// an x of 29354.7; once it meshed for minutes with default settings.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>

#include "ZqSurfaceTestUtil.h"
#include "host/ChunkStream.h"
#include "kernel/ZqISurfaces.h"
#include "kernel/ZqMesh.h"
#include "kernel/ZqSheetSurface.h"
#include "kernel/ZqTessellate.h"

namespace {

using zqtest::LoadFromBytes;
using zqtest::MakeFlatSquare;
using zqtest::MakeWavy;
using zqtest::SaveToBytes;

// Offsets in the fuzzed record (no caller's chunk around it): the kernel chunk header (10 bytes),
// layout version, kind, then degU, degV, perU, perV, rational, nU, nV and 16 poles of 32 bytes.
constexpr size_t kRationalAt = 34;
constexpr size_t kPolesAt = 46;
size_t PoleAt(int pole, int coordinate) { return kPolesAt + static_cast<size_t>(pole) * 32 + coordinate * 8; }

std::vector<uint8_t> FuzzedRecord() {
  std::ifstream f(KX_TEST_DATA_DIR "/sheet-slow-mesh.zqrec", std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  EXPECT_EQ(bytes.size(), 1198u);
  return bytes;
}

void PutInt(std::vector<uint8_t>& b, size_t at, int32_t v) { std::memcpy(&b[at], &v, 4); }
void PutDouble(std::vector<uint8_t>& b, size_t at, double v) { std::memcpy(&b[at], &v, 8); }

IOResult LoadRecord(const std::vector<uint8_t>& bytes, ZqObject& object) {
  ChunkReader r(bytes);
  return object.Load(&r);
}

// The fuzzed record with the three changed values put back: the valid sheet it came from.
std::vector<uint8_t> RepairedRecord() {
  std::vector<uint8_t> b = FuzzedRecord();
  PutDouble(b, PoleAt(2, 3), 1.0);
  PutDouble(b, PoleAt(3, 1), 10.0);
  PutDouble(b, PoleAt(10, 0), 20.0 / 3.0);
  return b;
}

int MeshWith(ZqSurface& s, ZqMesh& mesh, float dist, float angle, int maxTris = 0) {
  TessApprox t;
  t.dist = dist;
  t.angle = angle;
  t.maxTris = maxTris;
  s.SetSurfApprox(&t);
  ZqSurfaceEntry entry{&s, 0, 0};
  return TessellateSurfaces(&entry, 1, Matrix3::Identity(), &mesh, nullptr, 0, 0, 0, 0, 0);
}

ZqEdge Line(double u0, double v0, double u1, double v1) {
  return ZqEdge(1, false, {ZqControlVertex(u0, v0, 0.0), ZqControlVertex(u1, v1, 0.0)}, {0.0, 0.0, 1.0, 1.0});
}

ZqLoop Polygon(int type, const std::vector<std::pair<double, double>>& pts) {
  std::vector<ZqEdge> edges;
  for (size_t k = 0; k < pts.size(); ++k)
    edges.push_back(
        Line(pts[k].first, pts[k].second, pts[(k + 1) % pts.size()].first, pts[(k + 1) % pts.size()].second));
  return ZqLoop(type, std::move(edges));
}

TEST(ZqSheetBounds, DamagedSheetRecordsAreRefused) {
  ZqSheetSurface repaired;
  ASSERT_EQ(LoadRecord(RepairedRecord(), repaired), IOResultOk);
  struct Case {
    const char* name;
    std::function<void(std::vector<uint8_t>&)> damage;
  };
  const Case cases[] = {
      {"the fuzzed record: a weight of 1.4e-188 on a non-rational record",
       [](std::vector<uint8_t>& b) { b = FuzzedRecord(); }},
      {"a weight of 2 on a non-rational record",
       [](std::vector<uint8_t>& b) { PutDouble(b, PoleAt(5, 3), 2.0); }},
      {"a rational weight below the range",
       [](std::vector<uint8_t>& b) {
         PutInt(b, kRationalAt, 1);
         PutDouble(b, PoleAt(5, 3), 1e-11);
       }},
      {"a rational weight above the range",
       [](std::vector<uint8_t>& b) {
         PutInt(b, kRationalAt, 1);
         PutDouble(b, PoleAt(5, 3), 1e11);
       }},
      {"a coordinate past 1e100", [](std::vector<uint8_t>& b) { PutDouble(b, PoleAt(7, 2), -1e101); }},
      {"an infinite coordinate",
       [](std::vector<uint8_t>& b) { PutDouble(b, PoleAt(7, 0), std::numeric_limits<double>::infinity()); }},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> bytes = RepairedRecord();
    c.damage(bytes);
    ZqSheetSurface target;
    EXPECT_NE(LoadRecord(bytes, target), IOResultOk) << c.name;
    EXPECT_FALSE(target.IsValid()) << c.name;
  }
  // The builders hold to the same range, so that what they make always reads back.
  const ZqControlVertex rows[2][2] = {{{0, 0, 0, 1}, {0, 1, 0, 1e-11}}, {{1, 0, 0, 1}, {1, 1, 1e101, 1}}};
  const double k[] = {0, 0, 1, 1};
  for (int bad = 0; bad < 2; ++bad) {
    ZqControlVertex r0[2] = {rows[0][0], bad == 0 ? rows[0][1] : ZqControlVertex(0, 1, 0, 1)};
    ZqControlVertex r1[2] = {rows[1][0], bad == 1 ? rows[1][1] : ZqControlVertex(1, 1, 0, 1)};
    const ZqControlVertex* ptrs[2] = {r0, r1};
    ZqSurface* out = nullptr;
    EXPECT_EQ(ZqI::CreateSurfaceFromNurbsDataWithOutHiddenCVs(2, 2, ptrs, 2, 2, 4, 4, k, k, 0, 0, out),
              ZqI::eBadInput)
        << bad;
    EXPECT_EQ(out, nullptr);
  }
}

// The fuzzed sheet's bends, kept in range (a rational record, a weight of 1e-9 or 1e-10 where the fuzzer
// put 1.4e-188): a pole whose weight all but vanishes folds the surface along the edge, where the mesher
// used to refine down to the coincidence tolerance. Default and the finest settings, with and without a
// budget, mesh within the bound; the repaired sheet meshes onto its surface.
TEST(ZqSheetBounds, FoldedSheetsMeshWithinTheBound) {
  for (double w : {1e-9, 1e-10}) {
    std::vector<uint8_t> bytes = FuzzedRecord();
    PutInt(bytes, kRationalAt, 1);
    PutDouble(bytes, PoleAt(2, 3), w);
    ZqSheetSurface sheet;
    ASSERT_EQ(LoadRecord(bytes, sheet), IOResultOk) << w;
    struct Setting {
      float dist, angle;
      int maxTris;
    };
    for (const Setting& s : {Setting{0, 0, 0}, Setting{1e-9f, 1e-9f, 0}, Setting{1e-9f, 1e-9f, 3000}}) {
      SCOPED_TRACE(testing::Message() << w << " " << s.dist << " " << s.maxTris);
      ZqMesh mesh;
      const int code = MeshWith(sheet, mesh, s.dist, s.angle, s.maxTris);
      if (code != ZqI::eOk) {
        EXPECT_EQ(mesh.NumFaces(), 0);
        continue;
      }
      EXPECT_GT(mesh.NumFaces(), 0);
      EXPECT_LE(mesh.NumFaces(), s.maxTris > 0 ? s.maxTris : kMaxSheetTriangles);
      EXPECT_TRUE(mesh.IsValid());
    }
  }
  ZqSheetSurface repaired;
  ASSERT_EQ(LoadRecord(RepairedRecord(), repaired), IOResultOk);
  ZqMesh mesh;
  ASSERT_EQ(MeshWith(repaired, mesh, 0, 0), ZqI::eOk);
  EXPECT_GE(mesh.NumFaces(), 2);
  EXPECT_LE(mesh.NumFaces(), 200);  // a flat square
  for (int i = 0; i < mesh.NumVerts(); ++i) {
    EXPECT_NEAR(mesh.Vert(i).z, 0.0, 1e-6);
    EXPECT_GE(mesh.Vert(i).x, -1e-5);
    EXPECT_LE(mesh.Vert(i).x, 10.0 + 1e-5);
  }
}

// A trim loop must lie in the base surface's parameter box ([0, 1]^2 here), within a millionth of it:
// outside, the face is surface that does not exist, and meshing it once ran out of memory. The box is of
// the curve, not of its control points.
TEST(ZqSheetBounds, LoopsLeavingTheParameterBoxAreRefused) {
  auto base = MakeFlatSquare(10.0);
  // A hole bulging up to v = 0.975 through a control point at v = 1.05.
  const ZqEdge arc(
      2, false, {ZqControlVertex(0.9, 0.9, 0), ZqControlVertex(0.5, 1.05, 0), ZqControlVertex(0.1, 0.9, 0)},
      {0, 0, 0, 1, 1, 1});
  const ZqLoop bulge(1, {arc, Line(0.1, 0.9, 0.9, 0.9)});
  struct Case {
    const char* name;
    ZqLoop loop;
    bool accepted;
  };
  const Case cases[] = {
      {"hole inside", Polygon(1, {{0.2, 0.2}, {0.4, 0.2}, {0.4, 0.4}}), true},
      {"outer loop on the box", Polygon(0, {{0, 0}, {1, 0}, {1, 1}, {0, 1}}), true},
      {"a hair outside, within the tolerance", Polygon(1, {{0.2, 0.2}, {1 + 1e-8, 0.2}, {0.4, 0.4}}), true},
      {"control point outside, curve inside", bulge, true},
      {"hole across the edge", Polygon(1, {{0.8, 0.2}, {1.2, 0.2}, {1.2, 0.4}}), false},
      {"outer loop far outside", Polygon(0, {{-1000, -1000}, {1000, -1000}, {1000, 1000}, {-1000, 1000}}),
       false},
      {"hole wholly outside", Polygon(1, {{2, 2}, {3, 2}, {3, 3}}), false},
  };
  for (const Case& c : cases) {
    ZqSheetSurface sheet(*base);
    EXPECT_EQ(sheet.AddLoop(c.loop), c.accepted ? ZqI::eOk : ZqI::eBadInput) << c.name;
    EXPECT_EQ(sheet.GetFaceByIndex(0)->NumberOfLoops(), c.accepted && c.loop.LoopType() == 1 ? 2 : 1)
        << c.name;
  }
  // On load: a saved hole moved past the box is refused.
  ZqSheetSurface sheet(*base);
  ASSERT_EQ(sheet.AddLoop(Polygon(1, {{0.5, 0.2}, {0.9, 0.2}, {0.9, 0.4}})), ZqI::eOk);
  std::vector<uint8_t> bytes = SaveToBytes(sheet);
  ZqSheetSurface back;
  ASSERT_EQ(LoadFromBytes(bytes, back), IOResultOk);
  // The hole's three edges are the last records: move the x of the first edge's end and of the second
  // edge's start (u 0.9 -> 1.5), keeping the loop closed. Each line edge is its natural flag, then a
  // record of 4 int32s, 2 poles, a knot count and 4 knots.
  const size_t edgeBytes = 4 + 16 + 64 + 4 + 32;
  const size_t firstEdge = bytes.size() - 3 * edgeBytes;
  auto poleX = [&](size_t edge, int pole) { return firstEdge + edge * edgeBytes + 4 + 16 + pole * 32; };
  double x = 0.0;
  std::memcpy(&x, &bytes[poleX(0, 1)], 8);
  ASSERT_EQ(x, 0.9);
  PutDouble(bytes, poleX(0, 1), 1.5);
  PutDouble(bytes, poleX(1, 0), 1.5);
  PutDouble(bytes, poleX(1, 1), 1.5);
  PutDouble(bytes, poleX(2, 0), 1.5);
  ZqSheetSurface moved;
  EXPECT_NE(LoadFromBytes(bytes, moved), IOResultOk);
  EXPECT_FALSE(moved.IsValid());
}

// How an edge is parametrised does not reach the face builder: holes whose edges run over extreme
// parameter ranges (one of [-1e200, 1e200] crashed OCCT's 3-D curve builder while the trim wire was
// built) mesh with their area removed.
TEST(ZqSheetBounds, EdgeParameterRangesDoNotReachTheFaceBuilder) {
  auto base = MakeFlatSquare(10.0);
  auto edge = [](double u0, double v0, double u1, double v1, double a, double b) {
    return ZqEdge(1, false, {ZqControlVertex(u0, v0, 0), ZqControlVertex(u1, v1, 0)}, {a, a, b, b});
  };
  const double ranges[][2] = {{-1e200, 1e200}, {-1e308, 1e308}, {1e15, 1e15 + 1}, {5, 5 + 1e-12}};
  for (const auto& r : ranges) {
    ZqSheetSurface sheet(*base);
    // A triangle of area 0.08 in uv: 8 in the 10 x 10 square.
    ASSERT_EQ(sheet.AddLoop(ZqLoop(1, {edge(0.2, 0.2, 0.6, 0.2, 0, 1), edge(0.6, 0.2, 0.4, 0.6, r[0], r[1]),
                                       edge(0.4, 0.6, 0.2, 0.2, r[0], r[1])})),
              ZqI::eOk)
        << r[0];
    ZqMesh mesh;
    ASSERT_EQ(MeshWith(sheet, mesh, 0, 0), ZqI::eOk) << r[0];
    double area = 0.0;
    for (int f = 0; f < mesh.NumFaces(); ++f) {
      Point3 a = mesh.Vert(mesh.Face(f).v[0]), b = mesh.Vert(mesh.Face(f).v[1]),
             c = mesh.Vert(mesh.Face(f).v[2]);
      b -= a;
      c -= a;
      area += 0.5 * std::fabs(b.x * c.y - b.y * c.x);
    }
    EXPECT_NEAR(area, 100.0 - 8.0, 1e-3) << r[0];
  }
}

// The deflection follows the trimmed face, not the control box: a small face of a large curved surface
// is meshed within its own tolerance.
TEST(ZqSheetBounds, DeflectionFollowsTheTrimmedFace) {
  auto base = MakeWavy(false);
  ZqSheetSurface sheet(*base);
  ASSERT_EQ(sheet.AddLoop(Polygon(0, {{0.40, 0.40}, {0.48, 0.40}, {0.48, 0.48}, {0.40, 0.48}})), ZqI::eOk);
  sheet.SetTextureCoordinates(0);
  ZqMesh mesh;
  ASSERT_EQ(MeshWith(sheet, mesh, 1.0f, 0.0f), ZqI::eOk);
  // The face's box, from its vertices (they lie on the surface).
  double lo[3] = {1e9, 1e9, 1e9}, hi[3] = {-1e9, -1e9, -1e9};
  for (int i = 0; i < mesh.NumVerts(); ++i)
    for (int k = 0; k < 3; ++k) {
      lo[k] = std::min(lo[k], static_cast<double>(mesh.Vert(i)[k]));
      hi[k] = std::max(hi[k], static_cast<double>(mesh.Vert(i)[k]));
    }
  const double diagonal = std::hypot(hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2]);
  ASSERT_GT(diagonal, 0.1);
  // Each face's centre against the surface at its mean (u, v): within 3 per mille of the face's diagonal
  // for the 1 asked (the surface point at the mean (u, v) is not the nearest one). Measured on the control
  // box, the tolerance would be 20 times as large.
  double worst = 0.0;
  for (int f = 0; f < mesh.NumFaces(); ++f) {
    const MeshFace& face = mesh.Face(f);
    const MeshTVFace& tface = mesh.MapFaces(0)[f];
    double c[3] = {0, 0, 0}, u = 0, v = 0;
    for (int k = 0; k < 3; ++k) {
      for (int d = 0; d < 3; ++d) c[d] += mesh.Vert(face.v[k])[d] / 3.0;
      u += mesh.MapVerts(0)[tface.t[k]].x / 3.0;
      v += mesh.MapVerts(0)[tface.t[k]].y / 3.0;
    }
    TqGePoint3d p;
    ASSERT_EQ(sheet.Evaluate(u, v, p), ZqI::eOk);
    worst = std::max(worst, std::hypot(p.x - c[0], p.y - c[1], p.z - c[2]));
  }
  EXPECT_LT(worst, 3e-3 * diagonal);
}

}  // namespace
