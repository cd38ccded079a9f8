// The kernel's texture surfaces: maps made from a surface's net and by projection (checked against the
// geometry: a surface onto itself is the identity, a quarter of a flat source maps into that quarter),
// the grid edits and the full vertex setter, the older record layout, and the fit-point grid of a
// surface within a tolerance (measured by an independent nearest-point search).
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "ZqSurfaceTestUtil.h"
#include "host/ChunkStream.h"
#include "kernel/ZqISurfaces.h"
#include "kernel/ZqITextureSurfaces.h"
#include "kernel/ZqTextureSurface.h"
#include "surfaces/ConversionTestSupport.h"

namespace {

using zqtest::MakeFlatSquare;
using zqtest::MakeWavy;

::testing::AssertionResult Maps(const ZqSurface* map, double u, double v, double s, double t, double tol) {
  // Expects (u, v) to map to (s, t) within tol in each coordinate. The cast result is tested
  // before Map is called, so a surface that is not a texture surface reports "no map" and is not
  // dereferenced.
  const ZqTextureSurface* texture = ZqTextureSurface::Cast(map);
  double ms = NAN, mt = NAN;
  if (texture == nullptr || texture->Map(u, v, ms, mt) != ZqI::eOk)
    return ::testing::AssertionFailure() << "no map";
  if (std::fabs(ms - s) > tol || std::fabs(mt - t) > tol)
    return ::testing::AssertionFailure() << "(" << u << ", " << v << ") -> (" << ms << ", " << mt << ")";
  return ::testing::AssertionSuccess();
}

TEST(ZqTextureSurfaces, AMapFromANetFlattensItIntoTheUnitSquare) {
  auto flat = MakeFlatSquare(4.0);
  ZqTextureSurface* out = nullptr;
  ASSERT_EQ(ZqI::CreateTextureSurface(flat.get(), out), ZqI::eOk);
  // Takes ownership before the next call overwrites out, which is reused for each result in this
  // test.
  std::unique_ptr<ZqTextureSurface> map(out);
  // The side is 4, yet u = 0.35 must map to 0.35: the map gives fractions of the net, not lengths
  // along it.
  for (double u : {0.0, 0.35, 1.0}) EXPECT_TRUE(Maps(map.get(), u, 0.6, u, 0.6, 1e-12));
  std::unique_ptr<ZqTextureSurface> identity(ZqTextureSurface::Identity());
  ASSERT_EQ(ZqI::CreateTextureSurface(identity.get(), out), ZqI::eOk);
  map.reset(out);
  EXPECT_TRUE(Maps(map.get(), 0.2, 0.9, 0.2, 0.9, 1e-15));
  // At this point out still holds the pointer that map owns, so the null check below shows that a
  // refused call clears its result.
  EXPECT_EQ(ZqI::CreateTextureSurface(nullptr, out), ZqI::eBadInput);
  EXPECT_EQ(out, nullptr);
}

TEST(ZqTextureSurfaces, AProjectionMapsOntoTheNearestPointsOfTheSource) {
  auto wavy = MakeWavy();
  ZqSurface* out = nullptr;
  // With one surface as both arguments, the nearest source point to each point is the point
  // itself, so the projection must be the identity even where the surface bends.
  ASSERT_EQ(ZqI::CreateTextureSurfaceMapper(wavy.get(), wavy.get(), out), ZqI::eOk);
  std::unique_ptr<ZqSurface> self(out);
  for (double u : {0.0, 0.3, 0.77, 1.0})
    for (double v : {0.0, 0.5, 1.0}) EXPECT_TRUE(Maps(self.get(), u, v, u, v, 1e-9));
  auto big = MakeFlatSquare(10.0), small = MakeFlatSquare(5.0);
  ASSERT_EQ(ZqI::CreateTextureSurfaceMapper(small.get(), big.get(), out), ZqI::eOk);
  std::unique_ptr<ZqSurface> quarter(out);
  // The first argument is the surface being mapped, the second the one projected onto. At u = 1, v
  // = 0.8 the small square is at (5, 4), which on the side of 10 is (0.5, 0.4).
  for (double u : {0.0, 0.25, 1.0}) EXPECT_TRUE(Maps(quarter.get(), u, 0.8, u / 2, 0.4, 1e-6));
  EXPECT_EQ(ZqI::CreateTextureSurfaceMapper(small.get(), nullptr, out), ZqI::eBadInput);
  EXPECT_EQ(out, nullptr);
}

TEST(ZqTextureSurfaces, GridEditsKeepTheMapAndRefuseBadIndices) {
  std::unique_ptr<ZqTextureSurface> map(ZqTextureSurface::Identity());
  EXPECT_EQ(map->RedistributeTextureControlPoints(4, 3), ZqI::eOk);
  EXPECT_EQ(map->NumberOfTextureCVInU(), 4);
  EXPECT_EQ(map->NumberOfTextureCVInV(), 3);
  // Changing the number of vertices must not change the mapping, so the identity still holds on
  // the 4 x 3 grid.
  EXPECT_TRUE(Maps(map.get(), 0.3, 0.6, 0.3, 0.6, 1e-9));
  // Each insertion adds a single column or row at the given parameter, taking the grid from 4 x 3
  // to 5 x 4.
  EXPECT_EQ(map->InsertUTextureCVs(0.5), ZqI::eOk);
  EXPECT_EQ(map->InsertVTextureCVs(0.25), ZqI::eOk);
  EXPECT_EQ(map->NumberOfTextureCVInU(), 5);
  EXPECT_EQ(map->NumberOfTextureCVInV(), 4);
  EXPECT_TRUE(Maps(map.get(), 0.7, 0.1, 0.7, 0.1, 1e-9));
  EXPECT_EQ(map->RemoveTextureControlPointsInU(2), ZqI::eOk);
  EXPECT_EQ(map->NumberOfTextureCVInU(), 4);
  // Three refusals: an index past the four rows, a parameter outside 0 to 1, and a grid with a
  // single column. The count checked afterwards must still be 4.
  EXPECT_NE(map->RemoveTextureControlPointsInV(7), ZqI::eOk);
  EXPECT_NE(map->InsertUTextureCVs(1.5), ZqI::eOk);
  EXPECT_NE(map->RedistributeTextureControlPoints(1, 3), ZqI::eOk);
  EXPECT_EQ(map->NumberOfTextureCVInU(), 4);
  EXPECT_EQ(map->SetControlVertex(0, 0, ZqControlVertex(0.1, 0.2, 0.0, 1.0)), ZqI::eOk);
  // The mapping surface is regenerated after the vertex is set and before the map is read. The
  // corner parameter (0, 0) then lands on the corner vertex, so its x and y come back as the
  // mapped values.
  EXPECT_EQ(map->RegenMappingSurface(), ZqI::eOk);
  EXPECT_TRUE(Maps(map.get(), 0.0, 0.0, 0.1, 0.2, 1e-12));
  // With four columns the valid U indices are 0 to 3, so 4 is the first one out of range. A bad
  // index and a non-finite coordinate give different error codes.
  EXPECT_EQ(map->SetControlVertex(4, 0, ZqControlVertex(0, 0, 0, 1)), ZqI::eOutOfRange);
  EXPECT_EQ(map->SetControlVertex(0, 0, ZqControlVertex(NAN, 0, 0, 1)), ZqI::eBadInput);
}

TEST(ZqTextureSurfaces, TheOlderLayoutRoundTripsAndRefusesTheCurrentOne) {
  std::unique_ptr<ZqTextureSurface> map(ZqTextureSurface::Identity());
  map->RedistributeTextureControlPoints(3, 3);
  // Moves the middle vertex off its even position, so a loader that merely produced an identity
  // map would not match.
  map->SetTextureControlVertex(1, 1, TqGePoint2d(0.6, 0.4));
  ChunkWriter w;
  // The caller opens and closes the chunk around the older layout, and the reading side likewise
  // enters the chunk before the load and leaves it after.
  w.StartChunk(1100);
  ASSERT_EQ(map->SaveOlderLayout(&w), IOResultOk);
  w.FinishChunk();
  const std::vector<uint8_t> bytes = w.TakeBytes();
  ChunkReader r(bytes);
  ASSERT_EQ(r.EnterChunk(), IOResultOk);
  ZqTextureSurface loaded;
  ASSERT_EQ(loaded.LoadOlderLayout(&r), IOResultOk);
  r.LeaveChunk();
  for (double u : {0.0, 0.5, 0.9}) {
    double a, b, c, d;
    map->Map(u, 0.5, a, b);
    loaded.Map(u, 0.5, c, d);
    // Compared exactly, not within a tolerance: the saved values must come back unchanged.
    EXPECT_EQ(a, c);
    EXPECT_EQ(b, d);
  }
  // A current record is not the older layout, and a cut one fails, leaving the map as it was.
  const std::vector<uint8_t> current = zqtest::SaveToBytes(*map);
  ChunkReader rc(current);
  ASSERT_EQ(rc.EnterChunk(), IOResultOk);
  // Starts out invalid and is used for both failing loads, so IsValid turning true would show that
  // a refused record had left data behind.
  ZqTextureSurface other;
  EXPECT_NE(other.LoadOlderLayout(&rc), IOResultOk);
  EXPECT_FALSE(other.IsValid());
  std::vector<uint8_t> cut(bytes.begin(), bytes.end() - 9);
  ChunkReader rcut(cut);
  // The shortened record may already be refused on entering its chunk. The load is tried only if
  // entry succeeds, and the validity check below applies either way.
  if (rcut.EnterChunk() == IOResultOk) {
    EXPECT_NE(other.LoadOlderLayout(&rcut), IOResultOk);
  }
  EXPECT_FALSE(other.IsValid());
}

TEST(ZqTextureSurfaces, ToleranceFitPointsLieWithinTheirTolerance) {
  auto wavy = MakeWavy();
  for (double tolerance : {0.1, 0.01}) {
    SCOPED_TRACE(tolerance);
    int nU = 0, nV = 0;
    TqArray<TqGePoint3d> positions;
    ASSERT_EQ(ZqI::GenerateSurfaceFitPointsUsingTolerance(wavy.get(), tolerance, nU, nV, positions),
              ZqI::eOk);
    // The points come as one flat array for an nU by nV grid, and the fit below needs the counts
    // and the length to agree.
    ASSERT_EQ(positions.length(), nU * nV);
    ZqSurface* out = nullptr;
    ASSERT_EQ(ZqI::CreateFitPntSurface(nU, nV, positions, out), ZqI::eOk);
    std::unique_ptr<ZqSurface> fit(out);
    // The tolerance bounds the surface fitted through the points, not just the points themselves,
    // so the fitted surface is what gets measured.
    EXPECT_LE(conversiontest::Deviation(*fit, *wavy, 20), tolerance);
  }
  // Nonzero at the start, so the zeros expected after the first refusal must have been written by
  // the call.
  int nU = 7, nV = 7;
  TqArray<TqGePoint3d> positions;
  // NaN is tried as well because it compares false with everything, so a plain "less than or equal
  // to zero" test would let it through.
  for (double bad : {0.0, -1.0, std::nan("")}) {
    EXPECT_EQ(ZqI::GenerateSurfaceFitPointsUsingTolerance(wavy.get(), bad, nU, nV, positions),
              ZqI::eBadInput);
    EXPECT_EQ(nU, 0);
    EXPECT_EQ(nV, 0);
  }
  EXPECT_EQ(ZqI::GenerateSurfaceFitPointsUsingTolerance(nullptr, 0.1, nU, nV, positions), ZqI::eBadInput);
}

}  // namespace
