// Surface edge curves: the edge nearest the seed on a flat square and on a box that does not hold the
// default seed, the seed moved to the middle of the edge it found, clamped at every rebuild, kept raw by
// SetInputSurface and remapped when the surface object is replaced; the curve follows its surface, undo
// and redo of its setters, the trim-curve offer of type none on its own trim chain only, the deleted
// surface, the trimmed form's hand-on, scene round trips and damaged chunks.
#include <gtest/gtest.h>

#include <functional>

#include "core/KxObjectIdSet.h"
#include "core/KxUndoBuffer.h"
#include "core/KxUndoILoad.h"
#include "core/KxUndoISave.h"
#include "core/KxValueIo.h"
#include "curves/CurveTestObjects.h"
#include "curves/KxSurfaceEdgeCurve.h"
#include "curves/SurfaceDerivedTestSupport.h"
#include "host/ChunkStream.h"
#include "surfaces/KxTrimmedSurface.h"

namespace {

using derivedtest::Floor;
using derivedtest::Samples;

// One tolerance serves both for lengths in space and for parameter values, so the seed checks
// below are as strict as the point checks.
constexpr double kTol = 1e-9;

// Whether every sample of c lies on the segment a-b and the ends are a and b (either way round).
::testing::AssertionResult RunsAlong(const ZqCurve* c, const TqGePoint3d& a, const TqGePoint3d& b) {
  // A null curve becomes a readable failure here, so the tests can pass the result of CurveAt
  // straight in.
  if (c == nullptr) return ::testing::AssertionFailure() << "no curve";
  // Dividing by the length makes dir a unit vector, so along below is a true distance from a. The
  // segment must have a length: with a equal to b this would divide by zero.
  const TqGeVector3d dir = (b - a) / a.distanceTo(b);
  for (const TqGePoint3d& p : Samples(c, 20)) {
    // The offset from a is split into a part along the segment and a part across it. For a = (0,
    // 0, 0), b = (10, 0, 0) and p = (3, 0, 0), along is 3 and off is 0. For p = (12, 0, 0) off is
    // still 0, so the bounds on along are needed too.
    const TqGeVector3d d = p - a;
    const double along = d.dotProduct(dir);
    const double off = (d - dir * along).length();
    if (off > kTol || along < -kTol || along > a.distanceTo(b) + kTol)
      return ::testing::AssertionFailure() << "point off the segment by " << off;
  }
  // Lying on the segment is not enough, as a curve over half the edge would pass the loop above.
  // The two end samples must also meet a and b.
  const std::vector<TqGePoint3d> ends = Samples(c, 1);
  // Which way the edge curve runs is left open, so both pairings of the ends count as a match.
  const bool forward = ends[0].distanceTo(a) < kTol && ends[1].distanceTo(b) < kTol;
  const bool backward = ends[0].distanceTo(b) < kTol && ends[1].distanceTo(a) < kTol;
  if (!forward && !backward) return ::testing::AssertionFailure() << "the ends are not the edge's";
  return ::testing::AssertionSuccess();
}

class KxSurfaceEdgeCurveTest : public derivedtest::DerivedCurveFixture {
 protected:
  // The direction and the parameter are the same for each curve made here, yet the tests find
  // edges running both ways from it. The seed is what picks the edge.
  KxWholeSurfaceEdgeCurve* Edge(KxSurface* s, TqGePoint2d seed) {
    return new KxWholeSurfaceEdgeCurve(model, Kx::SurfDirectionU, s, 0.0, seed);
  }
};

// The four seeds lie near the four sides of a 10 by 10 floor whose parameters run from 0 to 1. The
// curve must run along the nearest side, and the seed must end at that side's middle.
TEST_F(KxSurfaceEdgeCurveTest, TheEdgeNearestTheSeedIsFoundAndItsMiddleFindsItAgain) {
  KxCVSurface* s = NewCVSurface(*Floor());
  struct Case {
    TqGePoint2d seed;
    TqGePoint3d a, b;
    TqGePoint2d middle;
  };
  // Nearness is measured in parameters. Seed (0.97, 0.3) is 0.03 from u = 1 and 0.3 from v = 0, so
  // the side x = 10 wins and the seed becomes (1.0, 0.5).
  const Case cases[] = {{{0.5, 0.02}, {0, 0, 0}, {10, 0, 0}, {0.5, 0.0}},
                        {{0.97, 0.3}, {10, 0, 0}, {10, 10, 0}, {1.0, 0.5}},
                        {{0.2, 0.99}, {0, 10, 0}, {10, 10, 0}, {0.5, 1.0}},
                        {{0.01, 0.8}, {0, 0, 0}, {0, 10, 0}, {0.0, 0.5}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "seed " << c.seed.x << ", " << c.seed.y);
    KxWholeSurfaceEdgeCurve* edge = Edge(s, c.seed);
    EXPECT_TRUE(RunsAlong(CurveAt(edge), c.a, c.b));
    EXPECT_NEAR(edge->SeedPoint().x, c.middle.x, kTol);
    EXPECT_NEAR(edge->SeedPoint().y, c.middle.y, kTol);
    ASSERT_NE(ZqCurveOnSurface::Cast(CurveAt(edge)), nullptr) << "a curve on the surface";
    // A rebuild from the moved seed finds the same edge.
    edge->InvalidateForEdit(Kx::EditGeometry);
    // The middle is a stable seed. From (0.5, 0.0) the side v = 0 is at distance 0 and the other
    // three are at least 0.5 away, so the choice cannot flip on a rebuild.
    EXPECT_TRUE(RunsAlong(CurveAt(edge), c.a, c.b));
    EXPECT_EQ(edge->IsCurveOnSurface(), 1);
    EXPECT_EQ(edge->BaseSurface(), s);
  }
}

TEST_F(KxSurfaceEdgeCurveTest, SeedsOutsideTheBoxAreClampedAtTheRebuildAndKeptSo) {
  // The box [2, 3] x [5, 7] holds neither the default seed nor (0, 0).
  KxCVSurface* s = NewCVSurface(*Floor(10.0, 2, 3, 5, 7));
  // No seed is passed, so the default (0.5, 0.5) is read back before the first build has had a
  // chance to change it.
  auto* plain = new KxWholeSurfaceEdgeCurve(model, Kx::SurfDirectionV, s, 0.0);
  EXPECT_EQ(plain->SeedPoint().x, 0.5);
  EXPECT_EQ(plain->SeedPoint().y, 0.5);
  ASSERT_NE(CurveAt(plain), nullptr);
  // The build pulls each coordinate into the box by itself: u from 0.5 to 2, v from 0.5 to 5. That
  // is a corner, equally near to two sides, so the test asks for a curve but not for a certain
  // side.
  EXPECT_EQ(plain->SeedPoint().x, 2.0);
  EXPECT_EQ(plain->SeedPoint().y, 5.0);

  KxWholeSurfaceEdgeCurve* edge = Edge(s, {2.5, 5.1});
  // The setter accepts a point outside the box and stores it raw. The next build clamps u from 9
  // to 3, which lies on the side x = 10, and leaves v = 6 because it is within [5, 7].
  ASSERT_EQ(edge->SetSeedPoint({9.0, 6.0}), Kx::Success);
  EXPECT_EQ(edge->SeedPoint().x, 9.0) << "stored as given";
  EXPECT_TRUE(RunsAlong(CurveAt(edge), {10, 0, 0}, {10, 10, 0}));
  EXPECT_EQ(edge->SeedPoint().x, 3.0);
  EXPECT_EQ(edge->SeedPoint().y, 6.0);
  const double nan = std::nan("");
  // A seed that is no number is refused at the setter, and the clamped seed from before stays in
  // place.
  EXPECT_EQ(edge->SetSeedPoint({nan, 6.0}), Kx::Failure);
  EXPECT_EQ(edge->SeedPoint().x, 3.0);
}

TEST_F(KxSurfaceEdgeCurveTest, ItFollowsItsSurfaceAndItsSettersUndoAndRedo) {
  surfacetest::TestSurface* moving = NewSurface(Floor().get());
  KxWholeSurfaceEdgeCurve* edge = Edge(moving, {0.5, 0.01});
  EXPECT_TRUE(RunsAlong(CurveAt(edge), {0, 0, 0}, {10, 0, 0}));
  // The seed rests at the middle of the side v = 0, so the smaller floor gives the same side, now
  // 4 long.
  moving->SetShape(Floor(4.0).get());
  EXPECT_TRUE(RunsAlong(CurveAt(edge), {0, 0, 0}, {4, 0, 0}));

  KxCVSurface* other = NewCVSurface(*derivedtest::Quad({0, 0, 1}, {6, 0, 1}, {0, 6, 1}, {6, 6, 1}));
  // The seed and the surface are changed in two separate undo steps, so that each Restore and Redo
  // below can be checked on its own.
  Undoable([&] { EXPECT_EQ(edge->SetSeedPoint({0.99, 0.5}), Kx::Success); });
  Undoable([&] { EXPECT_EQ(edge->SetInputSurface(other), Kx::Success); });
  EXPECT_TRUE(RunsAlong(CurveAt(edge), {6, 0, 1}, {6, 6, 1}));
  // The first undo takes back the surface but not the seed. Seed (0.99, 0.5) on the 4 by 4 floor
  // gives the side x = 4, which differs from both the state before and the state after.
  ASSERT_TRUE(theHold.Restore());
  EXPECT_EQ(edge->InputSurface(), moving);
  EXPECT_TRUE(RunsAlong(CurveAt(edge), {4, 0, 0}, {4, 4, 0}));
  // The second undo brings the old seed back, and with it the side y = 0.
  ASSERT_TRUE(theHold.Restore());
  EXPECT_TRUE(RunsAlong(CurveAt(edge), {0, 0, 0}, {4, 0, 0}));
  EXPECT_NEAR(edge->SeedPoint().y, 0.0, kTol);
  ASSERT_TRUE(theHold.Redo());
  ASSERT_TRUE(theHold.Redo());
  EXPECT_EQ(edge->InputSurface(), other);
  EXPECT_TRUE(RunsAlong(CurveAt(edge), {6, 0, 1}, {6, 6, 1}));

  // No surface at a time: no curve, and it comes back with the surface.
  moving->SetShape(nullptr);
  // An input surface that has no shape at the moment is still accepted. The edge curve just has
  // nothing to give until the shape returns.
  ASSERT_EQ(edge->SetInputSurface(moving), Kx::Success);
  EXPECT_EQ(CurveAt(edge), nullptr);
  moving->SetShape(Floor().get());
  // The seed has survived the time without a shape, so the same side is found again, at the new
  // length of 10.
  EXPECT_TRUE(RunsAlong(CurveAt(edge), {10, 0, 0}, {10, 10, 0}));
}

TEST_F(KxSurfaceEdgeCurveTest, ReplacingTheSurfaceObjectRemapsTheSeedWhileSetInputSurfaceKeepsIt) {
  KxCVSurface* unit = NewCVSurface(*Floor(10.0));
  KxWholeSurfaceEdgeCurve* edge = Edge(unit, {0.97, 0.25});
  // The seed is set again because one passed to the constructor is moved to the middle of its
  // side, here (1.0, 0.5). The setter keeps (0.97, 0.25) as it is.
  edge->SetSeedPoint({0.97, 0.25});
  KxCVSurface* wide = NewCVSurface(*Floor(10.0, 0, 4, 10, 20), L"W");
  // SetInputSurface: the seed stays raw, and the build clamps it into the new box.
  ASSERT_EQ(edge->SetInputSurface(wide), Kx::Success);
  // The curve must not be asked for before the surface is put back. A build on the box [0, 4] x
  // [10, 20] would clamp v from 0.25 to 10, and the replacement below would then start from
  // another seed.
  EXPECT_EQ(edge->SeedPoint().x, 0.97);
  EXPECT_EQ(edge->SeedPoint().y, 0.25);
  ASSERT_EQ(edge->SetInputSurface(unit), Kx::Success);
  // A replacement of the surface object keeps the seed's fractions of the box.
  KxCVSurface* successor = NewCVSurface(*Floor(10.0, 0, 4, 10, 20), L"R");
  // Replacing the object maps the seed from the old box to the new one: 0.97 of [0, 4] is 3.88 and
  // 0.25 of [10, 20] is 12.5. At 0.12 from u = 4 it still picks the side x = 10.
  ASSERT_EQ(model->ReplaceObject(0, unit, successor), Kx::Success);
  EXPECT_EQ(edge->InputSurface(), successor);
  EXPECT_NEAR(edge->SeedPoint().x, 0.97 * 4, kTol);
  EXPECT_NEAR(edge->SeedPoint().y, 10 + 0.25 * 10, kTol);
  EXPECT_TRUE(RunsAlong(CurveAt(edge), {10, 0, 0}, {10, 10, 0}));
}

TEST_F(KxSurfaceEdgeCurveTest, ItOffersItselfToItsOwnTrimChainWithTrimTypeNoneOnly) {
  KxCVSurface* s = NewCVSurface(*Floor(1.0));
  KxCVSurface* elsewhere = NewCVSurface(*Floor(2.0), L"E");
  KxWholeSurfaceEdgeCurve* edge = Edge(s, {0.5, 0.0});
  trimtest::UVTrimCurve* circle = Circle(s, 0.5, 0.5, 0.25);
  // The circle cuts s, which makes a second surface on the same whole surface. The edge curve has
  // to answer for both of them.
  KxTrimmedSurface* trimmed = Trim(circle);
  ASSERT_NE(trimmed, nullptr);
  EXPECT_EQ(trimmed->WholeSurface(), s);
  for (KxSurface* asked : {static_cast<KxSurface*>(s), static_cast<KxSurface*>(trimmed)}) {
    // Starting from 7 makes it visible whether the query wrote the type, since TrimNone is
    // expected after an answer and 7 after a refusal.
    int type = 7;
    Interval valid = InfiniteTimeInterval;
    ZqCurve* offered = edge->SurfaceTrimCurve(0, asked->ObjectId(), &type, valid);
    // The offer is the very curve that GetCurve hands out, compared by pointer.
    EXPECT_EQ(offered, CurveAt(edge));
    EXPECT_NE(offered, nullptr);
    EXPECT_EQ(type, Kx::TrimNone);
  }
  int type = 7;
  Interval valid = InfiniteTimeInterval;
  EXPECT_EQ(edge->SurfaceTrimCurve(0, elsewhere->ObjectId(), &type, valid), nullptr);
  EXPECT_EQ(edge->SurfaceTrimCurve(0, edge->ObjectId(), &type, valid), nullptr) << "not a surface";
  // Neither refused query has written to the type.
  EXPECT_EQ(type, 7);
  // Offering never trimmed anything.
  EXPECT_EQ(s->HasBeenTrimmed(), 1) << "trimmed by the circle only";
  EXPECT_EQ(elsewhere->HasBeenTrimmed(), 0);
}

TEST_F(KxSurfaceEdgeCurveTest, ADeletedSurfaceLeavesAFreeCurveOfTheEdgesShape) {
  KxCVSurface* s = NewCVSurface(*Floor());
  KxWholeSurfaceEdgeCurve* edge = Edge(s, {0.5, 0.0});
  edge->SetName(L"edge");
  // The id is taken while the edge curve is still in the model, because the deletion below takes
  // that curve out of the object list.
  ReferenceTarget* edgeId = edge->ObjectId();
  ASSERT_NE(CurveAt(edge), nullptr);
  ASSERT_EQ(model->DeleteObject(s->ObjectId(), nullptr), Kx::Success);
  EXPECT_LT(model->ObjectListPosition(edgeId), 0);
  KxCurve* free = nullptr;
  for (int i = 0; i < model->ObjectListCount(); ++i) {
    // The loop keeps the last curve it meets. The edge curve has left the list by now, so what it
    // finds is the free curve made in its place.
    if (KxCurve* c = KxCurve::Cast(dynamic_cast<KxRuntimeTypeable*>(model->ObjectListEntry(i)))) free = c;
  }
  ASSERT_NE(free, nullptr);
  EXPECT_EQ(std::wstring(free->Name()), L"edge");
  EXPECT_TRUE(RunsAlong(CurveAt(free), {0, 0, 0}, {10, 0, 0}));
}

TEST_F(KxSurfaceEdgeCurveTest, TheTrimmedFormHandsItsOperationsOnAndOffersItselfAsTheInputDoes) {
  KxCVSurface* s = NewCVSurface(*Floor());
  KxWholeSurfaceEdgeCurve* whole = Edge(s, {0.5, 0.0});
  auto* g = new curvetest::TestGenerator(model, whole, 0.5);
  ASSERT_EQ(g->TrimCurve(Kx::TrimKeep), Kx::Success);
  auto* trimmed = KxTrimmedSurfaceEdgeCurve::Cast(g->Trimmed());
  ASSERT_NE(trimmed, nullptr);
  EXPECT_EQ(trimmed->InputSurface(), s);
  EXPECT_EQ(trimmed->BaseSurface(), s);
  EXPECT_EQ(trimmed->IsCurveOnSurface(), 1);
  // A seed set through the trimmed curve lands in the whole curve, so both report it and the whole
  // curve moves to the side y = 10.
  ASSERT_EQ(trimmed->SetSeedPoint({0.3, 1.0}), Kx::Success);
  EXPECT_EQ(whole->SeedPoint().y, 1.0);
  EXPECT_EQ(trimmed->SeedPoint().y, 1.0);
  EXPECT_TRUE(RunsAlong(CurveAt(whole), {0, 10, 0}, {10, 10, 0}));
  int type = 7;
  Interval valid = InfiniteTimeInterval;
  ZqCurve* offered = trimmed->SurfaceTrimCurve(0, s->ObjectId(), &type, valid);
  // The offer is the trimmed piece itself and not the whole edge.
  EXPECT_EQ(offered, CurveAt(trimmed));
  EXPECT_EQ(type, Kx::TrimNone);
}

TEST_F(KxSurfaceEdgeCurveTest, TheSeedRoundTripsThroughTheSceneAndTheSnapshot) {
  KxCVSurface* s = NewCVSurface(*Floor());
  KxWholeSurfaceEdgeCurve* edge = Edge(s, {0.9, 0.4});
  edge->SetName(L"edge");
  KxModel* loaded = RoundTrip();
  ASSERT_NE(loaded, nullptr);
  const auto edges = sceneroundtrip::ObjectsOf<KxWholeSurfaceEdgeCurve>(loaded);
  ASSERT_EQ(edges.size(), 1u);
  // The given seed (0.9, 0.4) is 0.1 from u = 1 and 0.4 from v = 0, so it was moved to (1.0, 0.5).
  // The file carries the moved seed.
  EXPECT_EQ(edges[0]->SeedPoint().x, 1.0);
  EXPECT_NEAR(edges[0]->SeedPoint().y, 0.5, kTol);
  ASSERT_NE(edges[0]->InputSurface(), nullptr);
  EXPECT_TRUE(RunsAlong(CurveAt(edges[0]), {10, 0, 0}, {10, 10, 0}));

  KxUndoBuffer buffer;
  {
    // The inner block ends the writer before the buffer is read back.
    KxUndoISave save(&buffer);
    ASSERT_EQ(edge->SaveState(&save, TRUE), IOResultOk);
  }
  // This curve stands outside the model and has no surface, so just the seed is compared.
  KxWholeSurfaceEdgeCurve restored;
  KxUndoILoad load(&buffer);
  ASSERT_EQ(restored.LoadState(&load, TRUE), IOResultOk);
  EXPECT_EQ(restored.SeedPoint().x, edge->SeedPoint().x);
  EXPECT_EQ(restored.SeedPoint().y, edge->SeedPoint().y);
}

TEST_F(KxSurfaceEdgeCurveTest, DamagedSeedChunksFailTheLoadAndOtherChunksAreSkipped) {
  // The qualified call writes the chunks of the curve base and skips those of the donor's own
  // class. The tail then supplies the one chunk under test.
  auto body = [&](const std::function<void(ChunkWriter&)>& tail) {
    curvetest::LineCurve donor(nullptr, nullptr);
    ChunkWriter w;
    EXPECT_EQ(donor.KxCurve::Save(&w), IOResultOk);
    tail(w);
    return w.TakeBytes();
  };
  struct Case {
    const char* name;
    std::function<void(ChunkWriter&)> tail;
    IOResult result;
    double u;
  };
  const double nan = std::nan("");
  // The short chunk holds one number where a point needs two. The chunk with a foreign id is
  // complete, yet it must be passed over without an error.
  const Case cases[] = {
      {"seed", [](ChunkWriter& w) { KxWriteRawChunk(&w, kKxSurfaceEdgeCurveChunk, TqGePoint2d(0.25, 0.5)); },
       IOResultOk, 0.25},
      {"short seed", [](ChunkWriter& w) { KxWriteRawChunk(&w, kKxSurfaceEdgeCurveChunk, 0.25); },
       IOResultError, 0.0},
      {"seed that is no number",
       [&](ChunkWriter& w) { KxWriteRawChunk(&w, kKxSurfaceEdgeCurveChunk, TqGePoint2d(nan, 0.5)); },
       IOResultError, 0.0},
      {"another chunk", [](ChunkWriter& w) { KxWriteRawChunk(&w, 1234, TqGePoint2d(0.25, 0.5)); }, IOResultOk,
       0.0},
      {"no chunk", [](ChunkWriter&) {}, IOResultOk, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KxWholeSurfaceEdgeCurve loaded;
    const std::vector<uint8_t> bytes = body(c.tail);
    ChunkReader reader(bytes);
    EXPECT_EQ(loaded.Load(&reader), c.result);
    // A curve made by the default constructor starts with u = 0, so 0.0 shows that a damaged or
    // foreign chunk left the seed alone.
    EXPECT_EQ(loaded.SeedPoint().x, c.u);
  }
}

}  // namespace
