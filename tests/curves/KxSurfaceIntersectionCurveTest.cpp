// Surface-intersection curves: two planes meet along their line across the box, a plane and a cylinder
// in the circle or, along the axis, in the line on the seed's side; the second result lies on both
// surfaces; surfaces that do not meet give no curve but the two corners; the seed is clamped and kept;
// either surface is trimmed (kept areas), re-trimmed on a new surface and untrimmed, with undo and
// redo; the curve follows its surfaces, answers only the two trim chains, takes a replaced first
// surface's seed over; the trimmed form hands everything on and gives the second chain the branch on
// the second surface; an import under a change of frame (rigid, mirrored, scaled, stretched) carries
// the curve point by point and its trim with it; scene round trips, damaged chunks and the snapshot.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

#include "core/KxIdToIdMap.h"
#include "core/KxUndoBuffer.h"
#include "core/KxUndoILoad.h"
#include "core/KxUndoISave.h"
#include "core/KxValueIo.h"
#include "curves/CurveTestObjects.h"
#include "curves/KxSurfaceIntersectionCurve.h"
#include "curves/SurfaceDerivedTestSupport.h"
#include "host/ChunkStream.h"
#include "host/PolyShape.h"
#include "surfaces/KxTrimmedSurface.h"

namespace {

using derivedtest::Floor;
using derivedtest::Quad;
using derivedtest::Samples;
using trimtest::ViewArea;

// The kernel's stated accuracy on surfaces of size about 10, and a margin.
constexpr double kTol = 1e-5;

// The wall x = x0 over y in [0, 10], z in [-5, 5]: it spans the floor, so the branch where they meet
// runs from edge to edge on both and can cut either.
std::unique_ptr<ZqSurface> Wall(double x0) {
  return Quad({x0, 0, -5}, {x0, 10, -5}, {x0, 0, 5}, {x0, 10, 5});
}

// Whether every sample of c lies on the line x = x0, z = 0 and its ends are at y = 0 and y = 10.
::testing::AssertionResult AlongTheFloorAt(const ZqCurve* c, double x0) {
  if (c == nullptr) return ::testing::AssertionFailure() << "no curve";
  for (const TqGePoint3d& p : Samples(c, 30)) {
    if (std::fabs(p.x - x0) > kTol || std::fabs(p.z) > kTol)
      return ::testing::AssertionFailure() << "a point at " << p.x << ", " << p.y << ", " << p.z;
  }
  const std::vector<TqGePoint3d> ends = Samples(c, 1);
  const double lo = std::min(ends[0].y, ends[1].y), hi = std::max(ends[0].y, ends[1].y);
  if (std::fabs(lo) > kTol || std::fabs(hi - 10) > kTol)
    return ::testing::AssertionFailure() << "runs over y in " << lo << ", " << hi;
  return ::testing::AssertionSuccess();
}

class KxSurfaceIntersectionCurveTest : public derivedtest::DerivedCurveFixture {
 protected:
  KxWholeSurfaceIntersectionCurve* Meet(KxSurface* a, KxSurface* b, TqGePoint2d seed) {
    return new KxWholeSurfaceIntersectionCurve(model, a, b, seed);
  }
};

TEST_F(KxSurfaceIntersectionCurveTest, TwoPlanesMeetAlongTheirLineOnBothSurfaces) {
  KxCVSurface* floor = NewCVSurface(*Floor());
  KxCVSurface* wall = NewCVSurface(*Wall(4.0), L"W");
  KxWholeSurfaceIntersectionCurve* meet = Meet(floor, wall, {0.4, 0.5});
  ZqCurve* first = CurveAt(meet);
  EXPECT_TRUE(AlongTheFloorAt(first, 4.0));
  ASSERT_NE(ZqCurveOnSurface::Cast(first), nullptr);
  EXPECT_EQ(meet->IsCurveOnSurface(), 1);
  EXPECT_EQ(meet->BaseSurface(), floor);
  Interval valid = InfiniteTimeInterval;
  ZqCurve* second = meet->SecondResult(0, valid);
  EXPECT_TRUE(AlongTheFloorAt(second, 4.0)) << "the same branch on the wall";
  ASSERT_NE(ZqCurveOnSurface::Cast(second), nullptr);
  // Its uv lies on the wall: u runs along y, v along z (z = 0 is v = 0.5).
  const ZqCurveOnSurface* onWall = ZqCurveOnSurface::Cast(second);
  double a = 0, b = 0;
  ASSERT_EQ(onWall->UVParameterRange(a, b), ZqI::eOk);
  EXPECT_NEAR(onWall->UVEvaluate(0.5 * (a + b)).y, 0.5, 1e-6);
}

TEST_F(KxSurfaceIntersectionCurveTest, APlaneMeetsACylinderInACircleOrAlongTheAxisInTheSeedsLine) {
  KxCVSurface* cylinder = NewCVSurface(*derivedtest::Cylinder(2.0, -5.0, 5.0), L"C");
  KxCVSurface* level = NewCVSurface(*Quad({-5, -5, 1}, {5, -5, 1}, {-5, 5, 1}, {5, 5, 1}), L"L");
  KxWholeSurfaceIntersectionCurve* circle = Meet(level, cylinder, {0.7, 0.5});
  ZqCurve* c = CurveAt(circle);
  ASSERT_NE(c, nullptr);
  for (const TqGePoint3d& p : Samples(c, 60)) {
    EXPECT_NEAR(std::hypot(p.x, p.y), 2.0, kTol);
    EXPECT_NEAR(p.z, 1.0, kTol);
  }
  EXPECT_TRUE(c->IsClosed()) << "the whole circle";
  // The plane x = 1 meets it in the lines y = +-sqrt(3); the seed picks the side.
  KxCVSurface* along = NewCVSurface(*Quad({1, -5, -4}, {1, 5, -4}, {1, -5, 4}, {1, 5, 4}), L"A");
  for (double side : {1.0, -1.0}) {
    KxWholeSurfaceIntersectionCurve* line = Meet(along, cylinder, {0.5 + side * 0.17, 0.5});
    ZqCurve* l = CurveAt(line);
    ASSERT_NE(l, nullptr) << side;
    for (const TqGePoint3d& p : Samples(l, 20)) {
      EXPECT_NEAR(p.x, 1.0, kTol);
      EXPECT_NEAR(p.y, side * std::sqrt(3.0), kTol);
    }
  }
}

TEST_F(KxSurfaceIntersectionCurveTest, SurfacesThatDoNotMeetGiveNoCurveButTheirCornersAndTheSeedIsClamped) {
  KxCVSurface* floor = NewCVSurface(*Floor(10.0, 2, 3, 5, 6));
  KxCVSurface* far = NewCVSurface(*Wall(40.0), L"W");
  KxWholeSurfaceIntersectionCurve* apart = Meet(floor, far, {9.0, -1.0});
  EXPECT_EQ(apart->SeedPoint().x, 9.0) << "stored as given";
  EXPECT_EQ(CurveAt(apart), nullptr);
  EXPECT_EQ(apart->SeedPoint().x, 3.0);
  EXPECT_EQ(apart->SeedPoint().y, 5.0);
  Interval valid = InfiniteTimeInterval;
  EXPECT_EQ(apart->SecondResult(0, valid), nullptr);
  PolyLine* error = apart->GetErrorPolyLine(0);
  ASSERT_NE(error, nullptr);
  ASSERT_EQ(error->NumPts(), 2);
  EXPECT_EQ(error->Pt(0).p, Point3(0, 0, 0));
  EXPECT_EQ(error->Pt(1).p, Point3(40, 0, -5));
  // Trimming with no curve leaves nothing broken, and the model saves and loads.
  ASSERT_EQ(apart->TrimSurface1(Kx::TrimKeep), Kx::Success);
  EXPECT_NE(RoundTrip(), nullptr);
  ExpectSound();
}

TEST_F(KxSurfaceIntersectionCurveTest, ItTrimsEitherSurfaceMovesATrimToANewSurfaceAndUntrims) {
  KxCVSurface* floor = NewCVSurface(*Floor());
  KxCVSurface* wall = NewCVSurface(*Wall(4.0), L"W");
  KxCVSurface* other = NewCVSurface(*Wall(6.0), L"O");
  KxWholeSurfaceIntersectionCurve* meet = Meet(floor, wall, {0.4, 0.5});
  Undoable([&] { EXPECT_EQ(meet->TrimSurface1(Kx::TrimKeep), Kx::Success); });
  Undoable([&] { EXPECT_EQ(meet->TrimSurface2(Kx::TrimKeepOther), Kx::Success); });
  KxSurface* t1 = meet->TrimmedSurface1();
  KxSurface* t2 = meet->TrimmedSurface2();
  ASSERT_NE(t1, nullptr);
  ASSERT_NE(t2, nullptr);
  EXPECT_EQ(t1->WholeSurface(), floor);
  EXPECT_EQ(t2->WholeSurface(), wall);
  trimtest::SetFineView(t1);
  trimtest::SetFineView(t2);
  const double kept1 = ViewArea(t1);
  EXPECT_TRUE(std::fabs(kept1 - 40) < 1e-4 || std::fabs(kept1 - 60) < 1e-4) << kept1;
  EXPECT_NEAR(ViewArea(t2), 50.0, 1e-4) << "the wall is cut at z = 0 in halves";
  // Each chain is answered with its own type and the branch on its own surface.
  int type = 0;
  Interval valid = InfiniteTimeInterval;
  EXPECT_EQ(meet->SurfaceTrimCurve(0, t1->ObjectId(), &type, valid), CurveAt(meet));
  EXPECT_EQ(type, Kx::TrimKeep);
  EXPECT_EQ(meet->SurfaceTrimCurve(0, t2->ObjectId(), &type, valid), meet->SecondResult(0, valid));
  EXPECT_EQ(type, Kx::TrimKeepOther);
  type = 7;
  EXPECT_EQ(meet->SurfaceTrimCurve(0, other->ObjectId(), &type, valid), nullptr);
  EXPECT_EQ(type, 7);
  // The other side of the floor.
  ASSERT_EQ(meet->TrimSurface1(Kx::TrimKeepOther), Kx::Success);
  EXPECT_EQ(meet->TrimmedSurface1(), t1);
  EXPECT_NEAR(ViewArea(t1), 100.0 - kept1, 1e-4);
  ASSERT_EQ(meet->TrimSurface1(Kx::TrimKeep), Kx::Success);
  // A new second surface: the old wall is whole again, the new one trimmed the same way.
  Undoable([&] { EXPECT_EQ(meet->SetInputSurface2(other), Kx::Success); });
  EXPECT_EQ(Listed(t2->ObjectId()), 0);
  EXPECT_EQ(wall->HasBeenTrimmed(), 0);
  ASSERT_NE(meet->TrimmedSurface2(), nullptr);
  EXPECT_EQ(meet->TrimmedSurface2()->WholeSurface(), other);
  EXPECT_TRUE(AlongTheFloorAt(CurveAt(meet), 6.0));
  trimtest::SetFineView(meet->TrimmedSurface1());
  EXPECT_NEAR(ViewArea(meet->TrimmedSurface1()), std::fabs(kept1 - 40) < 1e-4 ? 60.0 : 40.0, 1e-4)
      << "the floor's cut follows the new wall";
  // Untrim restores both whole surfaces.
  Undoable([&] {
    EXPECT_EQ(meet->TrimSurface1(Kx::TrimNone), Kx::Success);
    EXPECT_EQ(meet->TrimSurface2(Kx::TrimNone), Kx::Success);
  });
  EXPECT_EQ(meet->TrimmedSurface1(), nullptr);
  EXPECT_EQ(meet->TrimmedSurface2(), nullptr);
  EXPECT_NEAR(ViewArea(floor), 100.0, 1e-4);
  ExpectSound();
  // Undo walks back to the two trims on floor and wall.
  ASSERT_TRUE(theHold.Restore());
  ASSERT_TRUE(theHold.Restore());
  EXPECT_EQ(meet->InputSurface2(), wall);
  ASSERT_NE(meet->TrimmedSurface2(), nullptr);
  EXPECT_EQ(meet->TrimmedSurface2()->WholeSurface(), wall);
  ExpectSound();
  ASSERT_TRUE(theHold.Redo());
  ASSERT_TRUE(theHold.Redo());
  EXPECT_EQ(meet->TrimmedSurface1(), nullptr);
  ExpectSound();
}

TEST_F(KxSurfaceIntersectionCurveTest, ItFollowsItsSurfacesAndAReplacedFirstSurfaceCarriesTheSeed) {
  surfacetest::TestSurface* wall = NewSurface(Wall(4.0).get());
  KxCVSurface* floor = NewCVSurface(*Floor());
  KxWholeSurfaceIntersectionCurve* meet = Meet(floor, wall, {0.4, 0.5});
  EXPECT_TRUE(AlongTheFloorAt(CurveAt(meet), 4.0));
  wall->SetShape(Wall(7.0).get());
  EXPECT_TRUE(AlongTheFloorAt(CurveAt(meet), 7.0));
  Undoable([&] { EXPECT_EQ(meet->SetSeedPoint({0.7, 0.2}), Kx::Success); });
  KxCVSurface* near = NewCVSurface(*Wall(2.0), L"N");
  Undoable([&] { EXPECT_EQ(meet->SetInputSurface2(near), Kx::Success); });
  EXPECT_TRUE(AlongTheFloorAt(CurveAt(meet), 2.0));
  ASSERT_TRUE(theHold.Restore());
  EXPECT_TRUE(AlongTheFloorAt(CurveAt(meet), 7.0));
  ASSERT_TRUE(theHold.Restore());
  EXPECT_EQ(meet->SeedPoint().x, 0.4);
  ASSERT_TRUE(theHold.Redo());
  ASSERT_TRUE(theHold.Redo());
  EXPECT_EQ(meet->InputSurface2(), near);
  EXPECT_EQ(meet->SetInputSurface1(meet->InputSurface1()), Kx::Success);
  EXPECT_EQ(meet->SetSeedPoint({std::nan(""), 0.0}), Kx::Failure);
  // The first surface object replaced: the seed keeps its fractions of the box.
  KxCVSurface* wide = NewCVSurface(*Floor(10.0, 0, 2, 10, 20), L"R");
  ASSERT_EQ(model->ReplaceObject(0, floor, wide), Kx::Success);
  EXPECT_EQ(meet->InputSurface1(), wide);
  EXPECT_NEAR(meet->SeedPoint().x, 1.4, 1e-12);
  EXPECT_NEAR(meet->SeedPoint().y, 12.0, 1e-12);
  EXPECT_TRUE(AlongTheFloorAt(CurveAt(meet), 2.0));
  // The second surface deleted: the curve keeps its shape as a free curve.
  meet->SetName(L"meet");
  ASSERT_EQ(model->DeleteObject(near->ObjectId(), nullptr), Kx::Success);
  bool found = false;
  for (int i = 0; i < model->ObjectListCount(); ++i) {
    KxCurve* c = KxCurve::Cast(dynamic_cast<KxRuntimeTypeable*>(model->ObjectListEntry(i)));
    if (c == nullptr || std::wstring(c->Name()) != L"meet") continue;
    found = KxSurfaceIntersectionCurve::Cast(c) == nullptr;
    EXPECT_TRUE(AlongTheFloorAt(CurveAt(c), 2.0));
  }
  EXPECT_TRUE(found);
}

TEST_F(KxSurfaceIntersectionCurveTest, TheTrimmedFormHandsItsOperationsOnAndGivesTheSecondChainItsBranch) {
  KxCVSurface* floor = NewCVSurface(*Floor());
  KxCVSurface* wall = NewCVSurface(*Wall(4.0), L"W");
  KxWholeSurfaceIntersectionCurve* whole = Meet(floor, wall, {0.4, 0.5});
  ASSERT_NE(CurveAt(whole), nullptr);
  auto* g = new curvetest::TestGenerator(model, whole, 0.5 * (Start(CurveAt(whole)) + End(CurveAt(whole))));
  ASSERT_EQ(g->TrimCurve(Kx::TrimKeep), Kx::Success);
  auto* trimmed = KxTrimmedSurfaceIntersectionCurve::Cast(g->Trimmed());
  ASSERT_NE(trimmed, nullptr);
  EXPECT_EQ(trimmed->InputSurface1(), floor);
  EXPECT_EQ(trimmed->InputSurface2(), wall);
  EXPECT_EQ(trimmed->BaseSurface(), floor);
  EXPECT_EQ(trimmed->CanTrimSurface2(), 1);
  ASSERT_EQ(trimmed->SetSeedPoint({0.45, 0.5}), Kx::Success);
  EXPECT_EQ(whole->SeedPoint().x, 0.45);
  ASSERT_EQ(trimmed->TrimSurface1(Kx::TrimKeep), Kx::Success);
  ASSERT_EQ(trimmed->TrimSurface2(Kx::TrimKeep), Kx::Success);
  EXPECT_EQ(whole->TrimType1(), Kx::TrimKeep);
  EXPECT_EQ(trimmed->TrimType2(), Kx::TrimKeep);
  int type = 0;
  Interval valid = InfiniteTimeInterval;
  EXPECT_EQ(trimmed->SurfaceTrimCurve(0, whole->TrimmedSurface1()->ObjectId(), &type, valid),
            CurveAt(trimmed));
  ZqCurve* onWall = trimmed->SurfaceTrimCurve(0, whole->TrimmedSurface2()->ObjectId(), &type, valid);
  EXPECT_EQ(onWall, whole->SecondResult(0, valid)) << "a curve on the wall, not the floor's";
  ExpectSound();
}

TEST_F(KxSurfaceIntersectionCurveTest, TheSceneKeepsSeedAndBothTrims) {
  KxCVSurface* floor = NewCVSurface(*Floor());
  KxCVSurface* wall = NewCVSurface(*Wall(4.0), L"W");
  KxWholeSurfaceIntersectionCurve* meet = Meet(floor, wall, {0.4, 0.5});
  ASSERT_EQ(meet->TrimSurface1(Kx::TrimKeepOther), Kx::Success);
  ASSERT_EQ(meet->TrimSurface2(Kx::TrimKeep), Kx::Success);
  trimtest::SetFineView(meet->TrimmedSurface1());
  const double kept = ViewArea(meet->TrimmedSurface1());
  KxModel* loaded = RoundTrip();
  ASSERT_NE(loaded, nullptr);
  const auto copies = sceneroundtrip::ObjectsOf<KxWholeSurfaceIntersectionCurve>(loaded);
  ASSERT_EQ(copies.size(), 1u);
  KxWholeSurfaceIntersectionCurve* copy = copies[0];
  EXPECT_EQ(copy->SeedPoint().x, 0.4);
  EXPECT_EQ(copy->TrimType1(), Kx::TrimKeepOther);
  EXPECT_EQ(copy->TrimType2(), Kx::TrimKeep);
  ASSERT_NE(copy->TrimmedSurface1(), nullptr);
  ASSERT_NE(copy->TrimmedSurface2(), nullptr);
  EXPECT_EQ(copy->TrimmedSurface2()->WholeSurface(), copy->InputSurface2());
  trimtest::SetFineView(copy->TrimmedSurface1());
  EXPECT_NEAR(ViewArea(copy->TrimmedSurface1()), kept, 1e-4);
  EXPECT_TRUE(AlongTheFloorAt(CurveAt(copy), 4.0));

  KxUndoBuffer buffer;
  {
    KxUndoISave save(&buffer);
    ASSERT_EQ(meet->SaveState(&save, TRUE), IOResultOk);
  }
  KxWholeSurfaceIntersectionCurve restored;
  KxUndoILoad load(&buffer);
  ASSERT_EQ(restored.LoadState(&load, TRUE), IOResultOk);
  EXPECT_EQ(restored.SeedPoint().x, 0.4);
  EXPECT_EQ(restored.TrimType1(), Kx::TrimKeepOther);
  EXPECT_EQ(restored.TrimType2(), Kx::TrimKeep);
}

// The affine matrix with rows (r[0..3]), (r[4..7]), (r[8..11]).
TqGeMatrix3d Affine(std::initializer_list<double> rows) {
  TqGeMatrix3d m;
  int k = 0;
  for (double value : rows) {
    m(k / 4, k % 4) = value;
    ++k;
  }
  return m;
}

TEST_F(KxSurfaceIntersectionCurveTest, AnImportCarriesTheCurveAndItsTrimThroughAnyChangeOfFrame) {
  KxCVSurface* floor = NewCVSurface(*Floor());
  KxCVSurface* wall = NewCVSurface(*Wall(4.0), L"W");
  KxWholeSurfaceIntersectionCurve* meet = Meet(floor, wall, {0.4, 0.5});
  ASSERT_EQ(meet->TrimSurface1(Kx::TrimKeep), Kx::Success);
  trimtest::SetFineView(meet->TrimmedSurface1());
  const double kept = ViewArea(meet->TrimmedSurface1());
  const ZqCurve* source = CurveAt(meet);
  ASSERT_NE(source, nullptr);
  const double a = Start(source), b = End(source);
  const double c = std::cos(0.4), s = std::sin(0.4);
  struct Case {
    const char* name;
    TqGeMatrix3d change;
  };
  const Case cases[] = {
      {"turned and moved", Affine({c, -s, 0, 1, s * 0.6, c * 0.6, -0.8, -2, s * 0.8, c * 0.8, 0.6, 3})},
      {"mirrored in x", Affine({-1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0})},
      {"mirrored in y after a turn", Affine({c, -s, 0, 0, -s, -c, 0, 0, 0, 0, 1, 0})},
      {"scaled by two and mirrored", Affine({2, 0, 0, 1, 0, -2, 0, 0, 0, 0, 2, -1})},
      {"stretched unevenly, sheared and mirrored", Affine({-3, 0.4, 0, 0, 0, 0.5, 0, 2, 0, 0, 1.5, 0})},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    KxModel* into = new KxModel();
    holder.Add(into);
    KxIdToIdMap map;
    // The change from the source's frame into the target's.
    ASSERT_EQ(into->Import(model, k.change, TqGeMatrix3d(), 1, map), Kx::Success);
    ReferenceTarget* id = nullptr;
    ASSERT_EQ(map.Map(meet->ObjectId(), id), Kx::Success);
    auto* copy = KxWholeSurfaceIntersectionCurve::Cast(dynamic_cast<KxRuntimeTypeable*>(id));
    ASSERT_NE(copy, nullptr);
    // What stands at a parameter on the copy is the change's image of what stands there on the source,
    // also once the copy is saved and loaded.
    KxModel* loaded = sceneroundtrip::SavedAndLoaded(into, holder);
    ASSERT_NE(loaded, nullptr);
    const auto reloaded = sceneroundtrip::ObjectsOf<KxWholeSurfaceIntersectionCurve>(loaded);
    ASSERT_EQ(reloaded.size(), 1u);
    for (KxWholeSurfaceIntersectionCurve* imported : {copy, reloaded[0]}) {
      const ZqCurve* got = CurveAt(imported);
      ASSERT_NE(got, nullptr);
      // The parameter is the arc length of the kernel's march, which rounding may end a little apart.
      const double ga = Start(got), gb = End(got);
      EXPECT_NEAR(ga, a, 1e-6);
      EXPECT_NEAR(gb, b, 1e-6);
      for (double f : {0.0, 0.2, 0.5, 0.9, 1.0}) {
        TqGePoint3d expected, at;
        const double u = a + f * (b - a);
        ASSERT_EQ(source->Evaluate(u, expected), ZqI::eOk);
        ASSERT_EQ(got->Evaluate(std::clamp(u, ga, gb), at), ZqI::eOk);
        expected.transformBy(k.change);
        EXPECT_LT(at.distanceTo(expected), 3 * kTol) << "at " << f;
      }
    }
    // The trim keeps the image of the side the source kept: its area changes as the floor's does.
    TqGeVector3d ex(1, 0, 0), ey(0, 1, 0);
    ex.transformBy(k.change);
    ey.transformBy(k.change);
    ASSERT_NE(copy->TrimmedSurface1(), nullptr);
    trimtest::SetFineView(copy->TrimmedSurface1());
    EXPECT_NEAR(ViewArea(copy->TrimmedSurface1()), kept * ex.crossProduct(ey).length(), 1e-3);
  }
}

TEST_F(KxSurfaceIntersectionCurveTest, DamagedChunksFailTheLoadAndOtherChunksAreSkipped) {
  auto body = [&](const std::function<void(ChunkWriter&)>& tail) {
    curvetest::LineCurve donor(nullptr, nullptr);
    ChunkWriter w;
    EXPECT_EQ(donor.KxCurve::Save(&w), IOResultOk);
    tail(w);
    return w.TakeBytes();
  };
  auto chunk = [](double u, int32_t type1, int32_t type2, int cut) {
    return [=](ChunkWriter& w) {
      ChunkWriter inner;
      KxWriteRaws(&inner, u, 0.5, type1, type2, int32_t(-1), int32_t(-1));
      std::vector<uint8_t> bytes = inner.TakeBytes();
      bytes.resize(bytes.size() - cut);
      w.StartChunk(kKxSurfaceIntersectionCurveChunk);
      w.WriteBytes(bytes.data(), static_cast<unsigned long>(bytes.size()), nullptr);
      w.FinishChunk();
    };
  };
  // The seed chunk, then a change of frame of rows rows (cut bytes short).
  auto framed = [&](std::vector<double> rows, int cut) {
    return [=](ChunkWriter& w) {
      chunk(0.25, 1, 2, 0)(w);
      ChunkWriter inner;
      for (double value : rows) KxWriteRaws(&inner, value);
      std::vector<uint8_t> bytes = inner.TakeBytes();
      bytes.resize(bytes.size() - cut);
      w.StartChunk(kKxSurfaceIntersectionFrameChunk);
      w.WriteBytes(bytes.data(), static_cast<unsigned long>(bytes.size()), nullptr);
      w.FinishChunk();
    };
  };
  struct Case {
    const char* name;
    std::function<void(ChunkWriter&)> tail;
    IOResult result;
    double u;
    Kx::TrimType second;
    double frameX = 1.0;
  };
  const Case cases[] = {
      {"seed and trims", chunk(0.25, 1, 2, 0), IOResultOk, 0.25, Kx::TrimKeepOther},
      {"short", chunk(0.25, 1, 2, 3), IOResultError, 0.0, Kx::TrimNone},
      {"first type out of range", chunk(0.25, 4, 0, 0), IOResultError, 0.0, Kx::TrimNone},
      {"second type out of range", chunk(0.25, 0, -1, 0), IOResultError, 0.0, Kx::TrimNone},
      {"seed that is no number", chunk(std::nan(""), 0, 0, 0), IOResultError, 0.0, Kx::TrimNone},
      {"another chunk", [](ChunkWriter& w) { KxWriteInt32Chunk(&w, 1234, 1); }, IOResultOk, 0.0,
       Kx::TrimNone},
      {"an import's change of frame", framed({-2, 0, 0, 1, 0, 1, 0, 0, 0, 0, 1, 0}, 0), IOResultOk, 0.25,
       Kx::TrimKeepOther, -2.0},
      {"a short change of frame", framed({-2, 0, 0, 1, 0, 1, 0, 0, 0, 0, 1, 0}, 1), IOResultError, 0.25,
       Kx::TrimKeepOther},
      {"a singular change of frame", framed({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0}, 0), IOResultError, 0.25,
       Kx::TrimKeepOther},
      {"a change of frame that is no number", framed({std::nan(""), 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0}, 0),
       IOResultError, 0.25, Kx::TrimKeepOther},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KxWholeSurfaceIntersectionCurve loaded;
    const std::vector<uint8_t> bytes = body(c.tail);
    ChunkReader reader(bytes);
    EXPECT_EQ(loaded.Load(&reader), c.result);
    EXPECT_EQ(loaded.SeedPoint().x, c.u);
    EXPECT_EQ(loaded.TrimType2(), c.second);
    EXPECT_EQ(loaded.ImportFrame()(0, 0), c.frameX);
  }
}

}  // namespace
