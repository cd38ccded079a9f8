// The interpolating surface fit and its point generators against geometry: the fit passes through
// every point at its fit parameters, equals the line-by-line fit it replaced, and reaches the degree
// the point counts allow; new rows and columns lie on the surface and go before the right row;
// extended grids keep the old points and reach the distance beyond the edge.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "kernel/ZqCVSurface.h"
#include "kernel/ZqISurfaces.h"
#include "kernel/ZqOcctBaseline.h"
#include "kernel/ZqSurface.h"
#include "kernel/ZqSurfaceEdgeId.h"

namespace {

// A curved, uneven grid: chord lengths differ from row to row, so the averaged parameters matter.
TqArray<TqGePoint3d> WavyGrid(int nU, int nV) {
  // Points are stored row by row, so point (i, j) is at flat index i * nV + j. Every test that
  // reads a grid relies on this order.
  TqArray<TqGePoint3d> pts;
  for (int i = 0; i < nU; ++i)
    for (int j = 0; j < nV; ++j)
      pts.append(TqGePoint3d(i * 1.3 + 0.1 * j * j / nV, j * 0.9 + 0.05 * i * i / nU,
                             std::cos(0.7 * i + 0.5 * j) + 0.2 * std::sin(1.3 * j)));
  return pts;
}

// Wraps the raw pointer handed out by CreateFitPntSurface so each test frees its surface. The
// status is checked with EXPECT because gtest's ASSERT macros need a void function. A failed fit
// therefore still returns here, and callers must test the pointer before using it.
std::unique_ptr<ZqSurface> Fit(int nU, int nV, const TqArray<TqGePoint3d>& pts) {
  ZqSurface* out = nullptr;
  EXPECT_EQ(ZqI::CreateFitPntSurface(nU, nV, pts, out), ZqI::eOk) << nU << " x " << nV;
  return std::unique_ptr<ZqSurface>(out);
}

// A failed evaluation counts as an infinite distance, so it breaks the caller's EXPECT_LT instead
// of passing as a match.
double Distance(const ZqSurface& s, double u, double v, const TqGePoint3d& q) {
  TqGePoint3d p;
  if (s.Evaluate(u, v, p) != ZqI::eOk) return HUGE_VAL;
  return p.distanceTo(q);
}

TEST(ZqSurfaceFit, PassesThroughEveryPointWithTheDegreeTheCountsAllow) {
  // The sizes lie on both sides of four points, where a direction becomes cubic, and most differ
  // in U and V so that swapped directions show up.
  const std::pair<int, int> sizes[] = {{2, 2}, {2, 3}, {3, 2},  {3, 3},  {4, 2},
                                       {3, 5}, {5, 4}, {17, 9}, {40, 30}};
  for (auto [nU, nV] : sizes) {
    const TqArray<TqGePoint3d> pts = WavyGrid(nU, nV);
    std::unique_ptr<ZqSurface> s = Fit(nU, nV, pts);
    ASSERT_TRUE(s) << nU << " x " << nV;
    const std::vector<double>&pu = s->FitParametersU(), &pv = s->FitParametersV();
    // There must be one parameter per row and one per column, checked before the loops below index
    // both vectors.
    ASSERT_EQ(pu.size(), static_cast<size_t>(nU));
    ASSERT_EQ(pv.size(), static_cast<size_t>(nV));
    double worst = 0.0;
    for (int i = 0; i < nU; ++i)
      for (int j = 0; j < nV; ++j) worst = std::max(worst, Distance(*s, pu[i], pv[j], pts[i * nV + j]));
    EXPECT_LT(worst, 1e-9) << nU << " x " << nV;
    ZqNurbsSurfaceData data;
    ASSERT_EQ(s->NurbsData(data), ZqI::eOk);
    // Order is degree plus one, and n points allow at most degree n - 1, capped at 3. Two points
    // give order 2, three give 3, and four or more give 4. Each direction is settled on its own,
    // so a 3 x 5 grid has order 3 in U and 4 in V.
    EXPECT_EQ(data.orderU, std::min(3, nU - 1) + 1) << nU << " x " << nV;
    EXPECT_EQ(data.orderV, std::min(3, nV - 1) + 1) << nU << " x " << nV;
    // A cubic direction has two poles more than points (its end tangents).
    EXPECT_EQ(data.nU, nU >= 4 ? nU + 2 : nU);
    // For 3 x 5 points this means 3 poles in U and 7 in V.
    EXPECT_EQ(data.nV, nV >= 4 ? nV + 2 : nV);
  }
}

TEST(ZqSurfaceFit, EqualsTheLineByLineFitItReplaced) {
  for (auto [nU, nV] : {std::pair<int, int>{2, 2}, {3, 4}, {4, 4}, {6, 11}, {25, 13}}) {
    const TqArray<TqGePoint3d> pts = WavyGrid(nU, nV);
    std::unique_ptr<ZqSurface> ours = Fit(nU, nV, pts);
    ASSERT_TRUE(ours);
    // The reference fit is given our own fit parameters, so any difference comes from the
    // interpolation and not from how the points were spaced in parameter space.
    std::unique_ptr<ZqSurface> old(ZqOcctSurfaceBaseline::InterpolateLineByLine(
        nU, nV, pts, ours->FitParametersU(), ours->FitParametersV()));
    ASSERT_TRUE(old) << nU << " x " << nV;
    EXPECT_TRUE(ZqOcctSurfaceBaseline::SameKnots(*ours, *old, 1e-15)) << nU << " x " << nV;
    ZqNurbsSurfaceData a, b;
    ASSERT_EQ(ours->NurbsData(a), ZqI::eOk);
    ASSERT_EQ(old->NurbsData(b), ZqI::eOk);
    // The counts have to agree first, because the loop indexes both pole arrays by the size of
    // one.
    ASSERT_EQ(a.cvs.size(), b.cvs.size());
    double worst = 0.0;
    for (size_t k = 0; k < a.cvs.size(); ++k)
      worst = std::max(worst, a.cvs[k].Point().distanceTo(b.cvs[k].Point()));
    EXPECT_LT(worst, 1e-12) << nU << " x " << nV;
  }
}

TEST(ZqSurfaceFit, CollapsedEdgesFitAndCoincidentNeighboursDoNot) {
  // A cone: row 0 is the apex, every column starts there.
  TqArray<TqGePoint3d> cone;
  // At i = 0 both products are zero, so the five points of row 0 coincide and that row has no
  // length. The columns still have distinct points, which is why this grid must fit.
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 5; ++j) cone.append(TqGePoint3d(i * std::cos(j * 0.5), i * std::sin(j * 0.5), -i));
  EXPECT_TRUE(Fit(4, 5, cone));
  // Two neighbours of one column coincide (the rest of the grid is fine): no surface.
  TqArray<TqGePoint3d> pinched = WavyGrid(4, 4);
  // Flat index 6 takes the value of index 10, so rows 1 and 2 meet in column 2 only.
  pinched[1 * 4 + 2] = pinched[2 * 4 + 2];
  // A non-null junk value, never dereferenced: only a call that clears the output on failure can
  // pass the null check below.
  ZqSurface* out = reinterpret_cast<ZqSurface*>(0x10);
  EXPECT_NE(ZqI::CreateFitPntSurface(4, 4, pinched, out), ZqI::eOk);
  EXPECT_EQ(out, nullptr);
}

TEST(ZqSurfaceFitPoints, NewRowsAndColumnsLieOnTheSurfaceBeforeTheRightLine) {
  const int nU = 5, nV = 4;
  std::unique_ptr<ZqSurface> s = Fit(nU, nV, WavyGrid(nU, nV));
  ASSERT_TRUE(s);
  const std::vector<double>&pu = s->FitParametersU(), &pv = s->FitParametersV();
  for (int k = 0; k + 1 < nU; ++k) {
    // The weights put u strictly between rows k and k + 1, off the middle. The new row belongs
    // before row k + 1, so for k = 0 the expected index is 1.
    const double u = 0.3 * pu[k] + 0.7 * pu[k + 1];
    TqArray<TqGePoint3d> row;
    int index = -1;
    ASSERT_EQ(ZqI::GenerateAdditionalSurfaceUFitPoints(u, s.get(), row, index), ZqI::eOk);
    EXPECT_EQ(index, k + 1);
    ASSERT_EQ(row.length(), nV);
    // Lying on the surface is not enough: point j must sit at the fit parameter of column j, so
    // that the new row lines up with the existing columns.
    for (int j = 0; j < nV; ++j) EXPECT_LT(Distance(*s, u, pv[j], row[j]), 1e-12);
    EXPECT_LT(ZqOcctSurfaceBaseline::LargestDistance(*s, row), 1e-9);
  }
  for (int k = 0; k + 1 < nV; ++k) {
    const double v = 0.5 * (pv[k] + pv[k + 1]);
    TqArray<TqGePoint3d> column;
    int index = -1;
    ASSERT_EQ(ZqI::GenerateAdditionalSurfaceVFitPoints(v, s.get(), column, index), ZqI::eOk);
    EXPECT_EQ(index, k + 1);
    ASSERT_EQ(column.length(), nU);
    for (int i = 0; i < nU; ++i) EXPECT_LT(Distance(*s, pu[i], v, column[i]), 1e-12);
  }
}

TEST(ZqSurfaceFitPoints, RefuseParametersOffTheGridOrOnARowAndSurfacesWithoutFitData) {
  std::unique_ptr<ZqSurface> s = Fit(4, 3, WavyGrid(4, 3));
  ASSERT_TRUE(s);
  // OCCT's fit keeps no fit parameters.
  std::unique_ptr<ZqSurface> plain(ZqOcctSurfaceBaseline::InterpolateGrid(4, 3, WavyGrid(4, 3)));
  ASSERT_TRUE(plain);
  struct Case {
    const char* name;
    double u;
    const ZqSurface* s;
    ZqI::errCode code;
    // False where the value is a row parameter taken from U, which need not fall on a column when
    // passed as v. The other cases hold in both directions, since 0 and 1 are the first and last
    // parameters of each.
    bool bothDirections = true;
  };
  const Case cases[] = {{"below the first row", -0.1, s.get(), ZqI::eOutOfRange},
                        {"past the last row", 1.5, s.get(), ZqI::eOutOfRange},
                        {"on the first row", 0.0, s.get(), ZqI::eNoResult},
                        {"on an inner row", s->FitParametersU()[2], s.get(), ZqI::eNoResult, false},
                        {"on the last row", 1.0, s.get(), ZqI::eNoResult},
                        {"not a number", std::nan(""), s.get(), ZqI::eBadInput},
                        {"no surface", 0.5, nullptr, ZqI::eBadInput},
                        {"no fit data", 0.5, plain.get(), ZqI::eBadInput}};
  for (const Case& c : cases) {
    TqArray<TqGePoint3d> row;
    // The point and the index 42 are markers: a refused call must leave the array's length and the
    // index as they were.
    row.append(TqGePoint3d(7, 7, 7));
    int index = 42;
    EXPECT_EQ(ZqI::GenerateAdditionalSurfaceUFitPoints(c.u, c.s, row, index), c.code) << c.name;
    if (c.bothDirections) {
      EXPECT_EQ(ZqI::GenerateAdditionalSurfaceVFitPoints(c.u, c.s, row, index), c.code) << c.name;
    }
    EXPECT_EQ(index, 42) << c.name;
    EXPECT_EQ(row.length(), 1) << c.name;
  }
}

TEST(ZqSurfaceFitPoints, ExtendedGridsKeepTheOldPointsAndReachTheDistance) {
  // A plane z = 0 over [0, 4] x [0, 3] (unevenly spaced): every edge goes on straight in the plane.
  const int nU = 4, nV = 3;
  const double xs[nU] = {0.0, 1.0, 2.5, 4.0}, ys[nV] = {0.0, 2.0, 3.0};
  TqArray<TqGePoint3d> plane;
  for (double x : xs)
    for (double y : ys) plane.append(TqGePoint3d(x, y, 0.0));
  std::unique_ptr<ZqSurface> s = Fit(nU, nV, plane);
  ASSERT_TRUE(s);
  struct Case {
    int edge;
    int nU, nV;
    int firstOld;  // flat offset of old point (0, 0) in the new grid
    TqGeVector3d step;
  };
  const double d = 1.5;
  const Case cases[] = {{ZqSurfaceEdgeId::kULow, nU + 1, nV, nV, TqGeVector3d(-d, 0, 0)},
                        {ZqSurfaceEdgeId::kUHigh, nU + 1, nV, 0, TqGeVector3d(d, 0, 0)},
                        {ZqSurfaceEdgeId::kVLow, nU, nV + 1, 1, TqGeVector3d(0, -d, 0)},
                        {ZqSurfaceEdgeId::kVHigh, nU, nV + 1, 0, TqGeVector3d(0, d, 0)}};
  for (const Case& c : cases) {
    int gotU = 0, gotV = 0;
    TqArray<TqGePoint3d> grid;
    ASSERT_EQ(ZqI::GenerateExtendedSurfaceFitPoints(s.get(), ZqSurfaceEdgeId(c.edge), d, gotU, gotV, grid),
              ZqI::eOk)
        << c.edge;
    ASSERT_EQ(gotU, c.nU);
    ASSERT_EQ(gotV, c.nV);
    ASSERT_EQ(grid.length(), c.nU * c.nV);
    // Relies on the edge ids being ordered with both U edges up to kUHigh and the V edges above
    // it.
    const bool inU = c.edge <= ZqSurfaceEdgeId::kUHigh;
    for (int i = 0; i < nU; ++i)
      for (int j = 0; j < nV; ++j) {
        // A line added at a low edge pushes the old points up by one, while one added at a high
        // edge leaves their indices alone. The new grid has its own stride c.nV: for kVLow, old
        // point (1, 0) moves to (1, 1), flat index 1 * 4 + 1 = 5.
        const int ni = inU && c.edge == ZqSurfaceEdgeId::kULow ? i + 1 : i;
        const int nj = !inU && c.edge == ZqSurfaceEdgeId::kVLow ? j + 1 : j;
        EXPECT_LT(grid[ni * c.nV + nj].distanceTo(plane[i * nV + j]), 1e-9) << c.edge << " " << i << "," << j;
      }
    // The new line: each point the distance beyond its old edge point, along the plane.
    const int lines = inU ? nV : nU;
    for (int m = 0; m < lines; ++m) {
      // Point m of the new line is paired with the old edge point it continues. For kVHigh and m =
      // 2 the old point is plane[8] = (2.5, 3, 0), so grid[2 * 4 + 3] must be (2.5, 4.5, 0).
      const int oi = inU ? (c.edge == ZqSurfaceEdgeId::kULow ? 0 : nU - 1) : m;
      const int oj = inU ? m : (c.edge == ZqSurfaceEdgeId::kVLow ? 0 : nV - 1);
      const int ni = inU ? (c.edge == ZqSurfaceEdgeId::kULow ? 0 : nU) : m;
      const int nj = inU ? m : (c.edge == ZqSurfaceEdgeId::kVLow ? 0 : nV);
      const TqGePoint3d expected = plane[oi * nV + oj] + c.step;
      EXPECT_LT(grid[ni * c.nV + nj].distanceTo(expected), 1e-9) << c.edge << " line point " << m;
    }
  }
  // A curved surface: the new edge points lie at the distance from the old edge.
  std::unique_ptr<ZqSurface> wavy = Fit(5, 4, WavyGrid(5, 4));
  TqArray<TqGePoint3d> old = WavyGrid(5, 4), grid;
  int gotU = 0, gotV = 0;
  ASSERT_EQ(ZqI::GenerateExtendedSurfaceFitPoints(wavy.get(), ZqSurfaceEdgeId(ZqSurfaceEdgeId::kUHigh), 0.8,
                                                  gotU, gotV, grid),
            ZqI::eOk);
  ASSERT_EQ(gotU, 6);
  // Row 5 is the added one and row 4 the old edge. The distance is measured straight from point to
  // point, with a wider tolerance than on the plane.
  for (int j = 0; j < 4; ++j) EXPECT_NEAR(grid[5 * 4 + j].distanceTo(old[4 * 4 + j]), 0.8, 1e-3) << j;

  // The three refused calls below share these outputs, so the checks at the end cover a default
  // edge id, a negative distance and a null surface together.
  int untouchedU = 9, untouchedV = 9;
  TqArray<TqGePoint3d> untouched;
  EXPECT_NE(
      ZqI::GenerateExtendedSurfaceFitPoints(s.get(), ZqSurfaceEdgeId(), d, untouchedU, untouchedV, untouched),
      ZqI::eOk);
  EXPECT_NE(ZqI::GenerateExtendedSurfaceFitPoints(s.get(), ZqSurfaceEdgeId(1), -1.0, untouchedU, untouchedV,
                                                  untouched),
            ZqI::eOk);
  EXPECT_EQ(ZqI::GenerateExtendedSurfaceFitPoints(nullptr, ZqSurfaceEdgeId(1), d, untouchedU, untouchedV,
                                                  untouched),
            ZqI::eBadInput);
  EXPECT_EQ(untouchedU, 9);
  EXPECT_EQ(untouchedV, 9);
  EXPECT_EQ(untouched.length(), 0);
}

}  // namespace
