// The display curves of sheets: iso-lines cut by the trim loops (the pieces inside the face only,
// holes left out) and the trim boundaries, checked against the flat square's exact map.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "kernel/ZqIDisplayCurves.h"
#include "kernel/ZqSheetSurface.h"
#include "kernel/ZqSurfaceTestUtil.h"

namespace {

ZqEdge Segment(double u0, double v0, double u1, double v1) {
  return ZqEdge(1, false, {ZqControlVertex(u0, v0, 0.0), ZqControlVertex(u1, v1, 0.0)}, {0.0, 0.0, 1.0, 1.0});
}

// A square loop of edges through the corners (a, b), counter-clockwise.
ZqLoop Square(int type, double a, double b) {
  return ZqLoop(type, {Segment(a, a, b, a), Segment(b, a, b, b), Segment(b, b, a, b), Segment(a, b, a, a)});
}

struct Curves {
  Tab<TqGePolyline3d*> lines;
  ~Curves() {
    for (int i = 0; i < lines.Count(); ++i) delete lines[i];
  }
};

TEST(ZqIDisplayCurvesTest, IsoLinesOfASheetWithAHoleLeaveTheHoleOut) {
  // The flat square maps (u, v) to (10 u, 10 v, 0).
  auto base = zqtest::MakeFlatSquare(10.0);
  ZqSheetSurface sheet(*base);
  ASSERT_EQ(sheet.AddLoop(Square(1, 0.4, 0.6)), ZqI::eOk);
  Curves out;
  ASSERT_EQ(ZqI::CreateSurfaceDisplayCurves(&sheet, 1, 1, out.lines), ZqI::eOk);
  // u = 0.5 and v = 0.5 cross the hole: two pieces each; then 4 outer and 4 hole boundary edges.
  ASSERT_EQ(out.lines.Count(), 2 + 2 + 4 + 4);
  const double pieces[2][2] = {{0.0, 4.0}, {6.0, 10.0}};
  for (int i = 0; i < 4; ++i) {
    const TqGePolyline3d& line = *out.lines[i];
    ASSERT_GE(line.numFitPoints(), 2);
    const bool constantU = i < 2;
    const TqGePoint3d& first = line.fitPointAt(0);
    const TqGePoint3d& last = line.fitPointAt(line.numFitPoints() - 1);
    const double fixed = constantU ? first.x : first.y;
    EXPECT_NEAR(fixed, 5.0, 1e-9) << i;
    const double a = constantU ? first.y : first.x, b = constantU ? last.y : last.x;
    EXPECT_NEAR(a, pieces[i % 2][0], 1e-6) << i;
    EXPECT_NEAR(b, pieces[i % 2][1], 1e-6) << i;
    for (int k = 0; k < line.numFitPoints(); ++k) {
      const double along = constantU ? line.fitPointAt(k).y : line.fitPointAt(k).x;
      EXPECT_FALSE(along > 4.0 + 1e-6 && along < 6.0 - 1e-6) << "no point inside the hole";
    }
  }
  // The boundaries lie on the outer square and on the hole.
  for (int i = 4; i < out.lines.Count(); ++i) {
    const TqGePolyline3d& line = *out.lines[i];
    for (int k = 0; k < line.numFitPoints(); ++k) {
      const TqGePoint3d& p = line.fitPointAt(k);
      const bool outer = std::min({p.x, p.y, 10 - p.x, 10 - p.y}) < 1e-9;
      const bool hole = std::max(std::fabs(p.x - 5), std::fabs(p.y - 5)) - 1.0 < 1e-6 &&
                        std::max(std::fabs(p.x - 5), std::fabs(p.y - 5)) - 1.0 > -1e-6;
      EXPECT_TRUE(outer || hole) << i << " " << p.x << " " << p.y;
    }
  }
}

TEST(ZqIDisplayCurvesTest, AnOuterTrimCutsTheLinesAndCountsAreBounded) {
  auto base = zqtest::MakeFlatSquare(10.0);
  ZqSheetSurface sheet(*base);
  ASSERT_EQ(sheet.AddLoop(Square(0, 0.2, 0.8)), ZqI::eOk);
  Curves out;
  ASSERT_EQ(ZqI::CreateSurfaceDisplayCurves(&sheet, 2, 0, out.lines), ZqI::eOk);
  // Two lines of constant v (at 1/3 and 2/3) inside [2, 8], then the 4 trim edges.
  ASSERT_EQ(out.lines.Count(), 2 + 4);
  for (int i = 0; i < 2; ++i) {
    const TqGePolyline3d& line = *out.lines[i];
    EXPECT_NEAR(line.fitPointAt(0).y, 10.0 * (i + 1) / 3.0, 1e-9);
    EXPECT_NEAR(line.fitPointAt(0).x, 2.0, 1e-6);
    EXPECT_NEAR(line.fitPointAt(line.numFitPoints() - 1).x, 8.0, 1e-6);
  }
  Curves many;
  ASSERT_EQ(ZqI::CreateSurfaceDisplayCurves(&sheet, 1 << 30, -5, many.lines), ZqI::eOk);
  // 1000 lines of constant v at k / 1001: the 600 with 0.2 < v < 0.8 cross the face.
  EXPECT_EQ(many.lines.Count(), 600 + 4) << "counts clamped to 0..1000";
}

TEST(ZqIDisplayCurvesTest, AnUntrimmedSurfaceIsItsWholeBoxAndNullIsRefused) {
  auto base = zqtest::MakeFlatSquare(10.0);
  Curves out;
  ASSERT_EQ(ZqI::CreateSurfaceDisplayCurves(base.get(), 1, 1, out.lines), ZqI::eOk);
  ASSERT_EQ(out.lines.Count(), 1 + 1 + 4);
  EXPECT_NEAR(out.lines[0]->fitPointAt(0).x, 5.0, 1e-9);
  EXPECT_NEAR(out.lines[0]->fitPointAt(0).y, 0.0, 1e-9);
  Curves none;
  EXPECT_EQ(ZqI::CreateSurfaceDisplayCurves(nullptr, 1, 1, none.lines), ZqI::eBadInput);
  EXPECT_EQ(none.lines.Count(), 0);
}

}  // namespace
