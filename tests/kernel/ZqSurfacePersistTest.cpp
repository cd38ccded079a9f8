// Saving and loading surfaces and curves on surfaces: round trips that evaluate identically, the kind
// check, and a table of damaged records that fail cleanly and leave the target unchanged.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <limits>

#include "ZqSurfaceTestUtil.h"
#include "kernel/ZqCurveOnSurface.h"
#include "kernel/ZqMesh.h"
#include "kernel/ZqSheetSurface.h"
#include "kernel/ZqTessellate.h"
#include "kernel/ZqTextureSurface.h"

namespace {

using zqtest::LoadFromBytes;
using zqtest::MakeFlatSquare;
using zqtest::MakeWavy;
using zqtest::SaveToBytes;

// Compares the ranges exactly, then points on a 9 by 9 grid that includes the borders. Both
// surfaces are evaluated at parameters taken from a. It returns nothing so that ASSERT can stop at
// the first failed evaluation.
void ExpectSameSurface(const ZqSurface& a, const ZqSurface& b) {
  double a0, a1, a2, a3, b0, b1, b2, b3;
  a.ParameterRange(a0, a1, a2, a3);
  b.ParameterRange(b0, b1, b2, b3);
  EXPECT_EQ(a0, b0);
  EXPECT_EQ(a1, b1);
  EXPECT_EQ(a2, b2);
  EXPECT_EQ(a3, b3);
  for (int i = 0; i <= 8; ++i)
    for (int j = 0; j <= 8; ++j) {
      const double u = a0 + (a1 - a0) * i / 8, v = a2 + (a3 - a2) * j / 8;
      TqGePoint3d p, q;
      ASSERT_EQ(a.Evaluate(u, v, p), ZqI::eOk);
      ASSERT_EQ(b.Evaluate(u, v, q), ZqI::eOk);
      EXPECT_EQ(p, q);
    }
}

// A degree 1 edge in the parameter plane: its vertices hold (u, v) with z = 0, and the knots 0, 0,
// 1, 1 make it run from the first point to the second.
ZqEdge Line(double u0, double v0, double u1, double v1) {
  return ZqEdge(1, false, {ZqControlVertex(u0, v0, 0.0), ZqControlVertex(u1, v1, 0.0)}, {0.0, 0.0, 1.0, 1.0});
}

// Cuts a square hole from 0.3 to 0.7 in both parameters. Each edge starts where the one before
// ends and the last returns to the start, as the loop must be closed. Together with the natural
// outer loop the sheet has two.
std::unique_ptr<ZqSheetSurface> MakeHoledSheet() {
  auto base = MakeFlatSquare(10.0);
  std::unique_ptr<ZqSheetSurface> sheet(new ZqSheetSurface(*base));
  EXPECT_EQ(sheet->AddLoop(ZqLoop(1, {Line(0.3, 0.3, 0.7, 0.3), Line(0.7, 0.3, 0.7, 0.7),
                                      Line(0.7, 0.7, 0.3, 0.7), Line(0.3, 0.7, 0.3, 0.3)})),
            ZqI::eOk);
  return sheet;
}

// Sums half the length of the cross product of two edges per triangle. The corners are copies, so
// subtracting a turns b and c into edge vectors without touching the mesh. Edges (2, 0, 0) and (0,
// 3, 0) give 3.
double MeshArea(ZqSurface& s) {
  ZqMesh mesh;
  ZqSurfaceEntry e{&s, 0, 0};
  TessellateSurfaces(&e, 1, Matrix3::Identity(), &mesh, nullptr, 0, 0, 0, 0, 0);
  double total = 0.0;
  for (int f = 0; f < mesh.NumFaces(); ++f) {
    Point3 a = mesh.Vert(mesh.Face(f).v[0]), b = mesh.Vert(mesh.Face(f).v[1]),
           c = mesh.Vert(mesh.Face(f).v[2]);
    b -= a;
    c -= a;
    total += 0.5 * Point3(b.y * c.z - b.z * c.y, b.z * c.x - b.x * c.z, b.x * c.y - b.y * c.x).Length();
  }
  return total;
}

TEST(ZqSurfacePersist, EverySurfaceKindRoundTrips) {
  auto wavy = MakeWavy();
  auto sheet = MakeHoledSheet();
  std::unique_ptr<ZqTextureSurface> tex(ZqTextureSurface::Identity());
  tex->SetTextureControlVertex(1, 0, TqGePoint2d(0.8, 0.1));
  ZqSurface general(*wavy);  // a kind-200 surface on the same geometry
  TqArray<TqGePoint3d> pts;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) pts.append(TqGePoint3d(i, j, (i * j) % 3));
  ZqSurface* fitOut = nullptr;
  ASSERT_EQ(ZqI::CreateFitPntSurface(4, 4, pts, fitOut), ZqI::eOk);
  // Takes ownership of the fitted surface; the array below holds plain pointers to objects that
  // live until the end of the test.
  std::unique_ptr<ZqSurface> fit(fitOut);
  const ZqSurface* all[] = {wavy.get(), sheet.get(), tex.get(), &general, fit.get()};
  for (const ZqSurface* s : all) {
    SCOPED_TRACE(s->Kind());
    const std::vector<uint8_t> bytes = SaveToBytes(*s);
    std::unique_ptr<ZqObject> made(ZqI::Factory(s->Kind()));
    ASSERT_TRUE(made);
    // The new object starts without geometry, so what is compared afterwards must have come from
    // the record.
    EXPECT_FALSE(made->IsValid());
    ASSERT_EQ(LoadFromBytes(bytes, *made), IOResultOk);
    const ZqSurface* back = ZqSurface::Cast(made.get());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->Kind(), s->Kind());
    ExpectSameSurface(*s, *back);
    // Compared separately because evaluating points would not reveal that the fit parameters were
    // lost.
    EXPECT_EQ(back->FitParametersU(), s->FitParametersU());
    EXPECT_EQ(back->FitParametersV(), s->FitParametersV());
  }
  // The loaded sheet keeps its hole.
  std::unique_ptr<ZqObject> made(ZqI::Factory(ZqKind::kSheetSurface));
  ASSERT_EQ(LoadFromBytes(SaveToBytes(*sheet), *made), IOResultOk);
  ZqSheetSurface* back = ZqSheetSurface::Cast(made.get());
  ASSERT_EQ(back->GetFaceByIndex(0)->NumberOfLoops(), 2);
  // The side is 10 and the hole spans 0.4 of it each way: 100 - 4 * 4 = 84. A sheet whose hole was
  // lost would give 100.
  EXPECT_NEAR(MeshArea(*back), 84.0, 1e-4);
}

TEST(ZqSurfacePersist, AnEmptySurfaceDoesNotSave) {
  ZqSurface empty;
  ChunkWriter w;
  EXPECT_EQ(empty.Save(&w), IOResultError);
}

// Offsets in a saved CV surface: the caller's chunk header (10), the kernel chunk header (10), layout
// version, kind, then degU, degV, perU, perV, rational, nU, nV.
constexpr size_t kVersionAt = 20;
constexpr size_t kKindAt = 24;
constexpr size_t kDegUAt = 28;
// Five 4-byte fields from degU on lie before it: 28 + 5 * 4 = 48. The poles follow after nU and
// nV, at 56. A change in the saved layout means changing these offsets too.
constexpr size_t kNUAt = 48;
constexpr size_t kPolesAt = 56;

// Overwrites bytes in place and keeps the size, so the offset plus the value's width must lie
// within the record. memcpy allows offsets that are not aligned.
void PutInt(std::vector<uint8_t>& b, size_t at, int32_t v) { std::memcpy(&b[at], &v, 4); }
void PutDouble(std::vector<uint8_t>& b, size_t at, double v) { std::memcpy(&b[at], &v, 8); }

TEST(ZqSurfacePersist, DamagedRecordsFailCleanly) {
  auto wavy = MakeWavy();
  const std::vector<uint8_t> good = SaveToBytes(*wavy);
  ASSERT_GT(good.size(), kPolesAt + 64);
  // Must match the number of control vertices MakeWavy creates. A pole takes 32 bytes, four
  // doubles, so the U knot count sits at 56 + 30 * 32 = 1016; with another count the knot cases
  // would damage the wrong bytes.
  const size_t nPoles = 30;
  const size_t knotsUCountAt = kPolesAt + nPoles * 32;
  struct Case {
    const char* name;
    std::function<void(std::vector<uint8_t>&)> damage;
  };
  // Each entry spoils one thing. Pole offsets 8 and 24 are the second coordinate and the weight of
  // the first pole; knots begin 4 bytes after their count, so the sixth lies at 1016 + 4 + 40 =
  // 1060. Bytes 10 and 12 belong to the kernel chunk header.
  const Case cases[] = {
      {"cut inside the header", [](std::vector<uint8_t>& b) { b.resize(15); }},
      {"cut inside the poles", [](std::vector<uint8_t>& b) { b.resize(kPolesAt + 100); }},
      {"cut before the knots", [&](std::vector<uint8_t>& b) { b.resize(knotsUCountAt + 2); }},
      {"cut by one byte", [](std::vector<uint8_t>& b) { b.resize(b.size() - 1); }},
      {"newer layout", [](std::vector<uint8_t>& b) { PutInt(b, kVersionAt, 99); }},
      {"other kind", [](std::vector<uint8_t>& b) { PutInt(b, kKindAt, ZqKind::kCVCurve); }},
      {"unknown kind", [](std::vector<uint8_t>& b) { PutInt(b, kKindAt, 777); }},
      {"degree 0", [](std::vector<uint8_t>& b) { PutInt(b, kDegUAt, 0); }},
      {"degree 99", [](std::vector<uint8_t>& b) { PutInt(b, kDegUAt, 99); }},
      {"huge count", [](std::vector<uint8_t>& b) { PutInt(b, kNUAt, 0x7FFFFFFF); }},
      {"negative count", [](std::vector<uint8_t>& b) { PutInt(b, kNUAt, -6); }},
      {"count off by one", [](std::vector<uint8_t>& b) { PutInt(b, kNUAt, 5); }},
      {"NaN pole",
       [](std::vector<uint8_t>& b) { PutDouble(b, kPolesAt + 8, std::numeric_limits<double>::quiet_NaN()); }},
      {"zero weight", [](std::vector<uint8_t>& b) { PutDouble(b, kPolesAt + 24, 0.0); }},
      {"huge knot count", [&](std::vector<uint8_t>& b) { PutInt(b, knotsUCountAt, 0x7FFFFFFF); }},
      {"knot count short", [&](std::vector<uint8_t>& b) { PutInt(b, knotsUCountAt, 9); }},
      {"decreasing knot", [&](std::vector<uint8_t>& b) { PutDouble(b, knotsUCountAt + 4 + 5 * 8, -1.0); }},
      {"infinite knot",
       [&](std::vector<uint8_t>& b) {
         // The tenth knot. Infinity is not smaller than the knot before it, so a comparison with
         // that neighbour alone would let it through.
         PutDouble(b, knotsUCountAt + 4 + 9 * 8, std::numeric_limits<double>::infinity());
       }},
      {"wrong chunk id", [](std::vector<uint8_t>& b) { b[10] = 0x01; }},
      {"chunk longer than its parent", [](std::vector<uint8_t>& b) { b[12] = 0xFF; }},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> bytes = good;
    c.damage(bytes);
    ZqCVSurface target;
    EXPECT_NE(LoadFromBytes(bytes, target), IOResultOk) << c.name;
    EXPECT_FALSE(target.IsValid()) << c.name;
    // A surface that held geometry keeps it.
    std::unique_ptr<ZqSurface> kept(ZqSurface::Cast(wavy->Copy()));
    // Moves the surface away from the geometry in the record. Without this, a failed load that had
    // still overwritten the poles could leave the same point and go unnoticed.
    kept->Transform(TqGeMatrix3d().setToTranslation(TqGeVector3d(1, 2, 3)));
    TqGePoint3d before, after;
    kept->Evaluate(0.5, 0.5, before);
    EXPECT_NE(LoadFromBytes(bytes, *kept), IOResultOk) << c.name;
    kept->Evaluate(0.5, 0.5, after);
    EXPECT_EQ(before, after) << c.name;
  }
}

TEST(ZqSurfacePersist, DamagedSheetLoopsFailCleanly) {
  auto sheet = MakeHoledSheet();
  const std::vector<uint8_t> good = SaveToBytes(*sheet);
  // Loops start after the base surface body: find it by saving the base alone.
  ZqSurface base(*sheet);
  // Works because a sheet's record begins with the same headers and surface body as the base, so
  // the size of the saved base is the offset of the loop count.
  const size_t loopsAt = SaveToBytes(base).size();
  // Both loops hold four line edges of one size: the hole's type follows the natural loop.
  const size_t edgeSize = (good.size() - loopsAt - 4 - 2 * 12) / 8;
  // Skips the 4-byte loop count, the first loop's 12-byte header and its four edges, then 4 bytes
  // into the second header. The assertion below confirms that the type 1 of the hole is really
  // found there.
  const size_t holeTypeAt = loopsAt + 4 + 12 + 4 * edgeSize + 4;
  int32_t holeType = 0;
  std::memcpy(&holeType, &good[holeTypeAt], 4);
  ASSERT_EQ(holeType, 1);
  struct Case {
    const char* name;
    std::function<void(std::vector<uint8_t>&)> damage;
  };
  // The last case counts from the end: the final edge closes with a 32-byte pole, a 4-byte knot
  // count and four knots of 8 bytes, 68 in all. Its end moves from u = 0.3 to 0.55, away from the
  // start of the first edge.
  const Case cases[] = {
      {"huge loop count", [&](std::vector<uint8_t>& b) { PutInt(b, loopsAt, 1 << 30); }},
      {"negative loop count", [&](std::vector<uint8_t>& b) { PutInt(b, loopsAt, -1); }},
      {"bad loop type", [&](std::vector<uint8_t>& b) { PutInt(b, loopsAt + 8, 5); }},
      {"cut in the loops", [&](std::vector<uint8_t>& b) { b.resize(b.size() - 30); }},
      {"two outer loops", [&](std::vector<uint8_t>& b) { PutInt(b, holeTypeAt, 0); }},
      {"hole no longer closed (x of the last pole)",
       [&](std::vector<uint8_t>& b) { PutDouble(b, b.size() - 68, 0.55); }},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> bytes = good;
    c.damage(bytes);
    ZqSheetSurface target;
    EXPECT_NE(LoadFromBytes(bytes, target), IOResultOk) << c.name;
    EXPECT_FALSE(target.IsValid()) << c.name;
  }
}

}  // namespace
