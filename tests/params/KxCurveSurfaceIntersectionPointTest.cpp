// Curve-surface intersection points: lines piercing a plane where they cross it, a seed choosing
// between a cylinder's two crossings (handed to the kernel unclamped), a miss (no point, the result's
// side lost, the error point at the seed, nothing cut), the trim of the line on both sides and its
// removal, following a surface that moves and one that varies with time asked in both orders, new
// inputs re-trimmed, loops refused, undo and redo, deletion of an input, and saved data (scene round
// trip, the older chunk, damaged chunks, the snapshot).
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "PointCurveSupport.h"
#include "core/KxUndoBuffer.h"
#include "core/KxUndoILoad.h"
#include "core/KxUndoISave.h"
#include "curves/SurfaceDerivedTestSupport.h"
#include "params/KxCurveSurfaceIntersectionPoint.h"
#include "support/SceneRoundTrip.h"
#include "surfaces/KxCVSurface.h"
#include "surfaces/SurfaceTestObjects.h"

namespace {

using pointtest::Line;
using pointtest::NearPoint;
using pointtest::SavedLine;
using derivedtest::Floor;

// The fixture gives each test a floor at z = 0 and a line that crosses it. A test reads the point
// through At, and that evaluation also fills Result() and moves the range of a trimmed curve, so
// checks of the result or of a trimmed range come after a call that evaluates the point.
class KxCurveSurfaceIntersectionPointTest : public pointtest::CurvePointFixture {
 protected:
  void SetUp() override {
    CurvePointFixture::SetUp();
    // The tests rely on this plane being at z = 0; the crossing parameters they expect are worked
    // out from that height.
    m_floor = new surfacetest::TestSurface(m_model, Floor(10.0).get());
    // Straight down through (2, 3, 0) at parameter 0.4.
    m_drop = NewLine(Line({2, 3, 4}, {2, 3, -6}));
  }
  // The seed goes to the constructor exactly as given, so a test can pass one outside the curve's
  // range of 0 to 1.
  KxCurveSurfaceIntersectionPoint* Pierce(KxCurve* c, KxSurface* s, double seed) {
    return new KxCurveSurfaceIntersectionPoint(m_model, c, s, seed);
  }
  // Reads the range anew on each call, so the same trimmed curve gives a different end once the
  // point has moved.
  static double EndOf(KxCurve* c) {
    double a = 0, b = 0;
    RangeOf(c, a, b);
    return b;
  }
  static double StartOf(KxCurve* c) {
    double a = 0, b = 0;
    RangeOf(c, a, b);
    return a;
  }

  surfacetest::TestSurface* m_floor = nullptr;
  SavedLine* m_drop = nullptr;
};

TEST_F(KxCurveSurfaceIntersectionPointTest, LinesPierceAPlaneWhereTheyCrossIt) {
  // The expected u is the share of the line's fall or rise spent before z = 0. The first line
  // falls from 4 to -6, so u = 4 / 10 = 0.4; the second rises from -1 to 3, so u = 1 / 4 = 0.25
  // and the point is a quarter of the way to (8, 4, 3).
  struct Case {
    TqGePoint3d a, b;
    double u;
    TqGePoint3d at;
  };
  const Case cases[] = {{{2, 3, 4}, {2, 3, -6}, 0.4, {2, 3, 0}},
                        {{0, 0, -1}, {8, 4, 3}, 0.25, {2, 1, 0}},
                        {{9, 9, 5}, {1, 5, -5}, 0.5, {5, 7, 0}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "through " << c.at.x << ", " << c.at.y);
    KxCurveSurfaceIntersectionPoint* p = Pierce(NewLine(Line(c.a, c.b)), m_floor, 0.5);
    TqGePoint3d* q = At(p, 0);
    EXPECT_TRUE(NearPoint(q, c.at, 1e-9));
    // This stops the test before the next line reads through a null pointer.
    ASSERT_NE(q, nullptr);
    EXPECT_NEAR(q->z, 0.0, 1e-9) << "on the plane";
    EXPECT_NEAR(p->Result().Parameter(), c.u, 1e-9);
    EXPECT_NE(p->Result().Side(), ZqCurveTrimPoint::kUnset);
    // The seed is given as a bare parameter without a side. Evaluation works out which side of the
    // crossing it lies on, and a later trim needs that to know which piece to keep.
    EXPECT_EQ(p->Seed().Side(), p->Result().Side()) << "the seed learns its side";
  }
}

TEST_F(KxCurveSurfaceIntersectionPointTest, TheSeedChoosesACylindersCrossingAndIsNeverClamped) {
  // Radius 2 about the z axis, from z = -5 to z = 5, so the line at z = 1 meets the wall twice and
  // misses the ends.
  auto* cylinder = new surfacetest::TestSurface(m_model, derivedtest::Cylinder(2.0, -5.0, 5.0).get());
  // Along x through the axis: crossings at x = -2 (u = 0.3) and x = 2 (u = 0.7).
  SavedLine* across = NewLine(Line({-5, 0, 1}, {5, 0, 1}));
  struct Case {
    double seed, u, x;
  };
  // With u = (x + 5) / 10 the crossings are at 0.3 and 0.7, and the one nearer the seed wins: 0.45
  // is 0.15 from the first and 0.25 from the second. The seeds 1.5 and -3.0 lie off the line and
  // still pick the crossing nearest to them.
  for (const Case& c :
       {Case{0.1, 0.3, -2}, Case{0.45, 0.3, -2}, Case{0.9, 0.7, 2}, Case{1.5, 0.7, 2}, Case{-3.0, 0.3, -2}}) {
    SCOPED_TRACE(c.seed);
    KxCurveSurfaceIntersectionPoint* p = Pierce(across, cylinder, c.seed);
    EXPECT_TRUE(NearPoint(At(p, 0), TqGePoint3d(c.x, 0, 1), 1e-7));
    EXPECT_NEAR(p->Result().Parameter(), c.u, 1e-7);
    // Compared exactly, without a tolerance, because the stored seed must be the very number
    // passed in even when it lies outside the line.
    EXPECT_EQ(p->GetCurveSeed(), c.seed) << "not stored back clamped";
  }
}

TEST_F(KxCurveSurfaceIntersectionPointTest, AMissGivesNoPointAnErrorPointAtTheSeedAndNoCut) {
  // The line climbs from z = 1 to z = 2, so it stays clear of the floor along its whole length.
  SavedLine* above = NewLine(Line({0, 0, 1}, {10, 0, 2}));
  KxCurveSurfaceIntersectionPoint* p = Pierce(above, m_floor, 0.3);
  EXPECT_EQ(At(p, 0), nullptr);
  EXPECT_EQ(p->Result().Side(), ZqCurveTrimPoint::kUnset);
  // The error point is the line evaluated at the seed: x = 0.3 * 10 = 3 and z = 1 + 0.3 = 1.3. It
  // marks where the search began, not a crossing.
  EXPECT_TRUE(NearPoint(p->GetErrorPoint(0), TqGePoint3d(3, 0, 1.3), 1e-12));
  // Asked again to show that fetching the error point does not turn the miss into a valid point.
  EXPECT_EQ(At(p, 0), nullptr);
  // A trim may be requested while there is no crossing. It succeeds and makes a trimmed curve, but
  // with no side in the result that curve covers the full range from 0 to 1.
  ASSERT_EQ(p->TrimCurve(Kx::TrimKeep), Kx::Success);
  KxCurve* trimmed = p->TrimmedCurve();
  ASSERT_NE(trimmed, nullptr);
  EXPECT_NEAR(StartOf(trimmed), 0.0, 1e-12);
  EXPECT_NEAR(EndOf(trimmed), 1.0, 1e-12);
  // No surface at all: no point; no curve: no error point either.
  ASSERT_EQ(p->SetInputSurface(nullptr), Kx::Success);
  EXPECT_EQ(At(p, 0), nullptr);
  // The curve object stays as the input but has no geometry left, so there is nothing to evaluate
  // at the seed.
  above->SetShape(nullptr);
  EXPECT_EQ(p->GetErrorPoint(0), nullptr);
  // The model still saves and loads.
  ReferenceHolder loadedHolder;
  // The round trip runs with the point's surface slot empty and its curve without a shape, the
  // poorest state the inputs reach in this test.
  EXPECT_NE(sceneroundtrip::SavedAndLoaded(m_model, loadedHolder), nullptr);
}

TEST_F(KxCurveSurfaceIntersectionPointTest, TheTrimCutsTheLineOnTheSideTheTypeSays) {
  // The seed 0.1 lies before the crossing at 0.4, which makes [0, 0.4] the seed's side and [0.4,
  // 1] the other one.
  KxCurveSurfaceIntersectionPoint* p = Pierce(m_drop, m_floor, 0.1);
  ASSERT_EQ(p->TrimCurve(Kx::TrimKeep), Kx::Success);
  KxCurve* trimmed = p->TrimmedCurve();
  ASSERT_NE(trimmed, nullptr);
  // The trimmed curve is a separate object laid over the line, and the line itself stays reachable
  // as its base.
  EXPECT_EQ(trimmed->BaseCurve(), m_drop);
  // Keeps [0, 0.4]: the side that holds the seed, ending on the plane.
  EXPECT_NEAR(StartOf(trimmed), 0.0, 1e-9);
  EXPECT_NEAR(EndOf(trimmed), 0.4, 1e-9);
  ASSERT_EQ(p->TrimCurve(Kx::TrimKeepOther), Kx::Success);
  EXPECT_EQ(p->TrimmedCurve(), trimmed) << "a change of side keeps the trimmed curve";
  EXPECT_NEAR(StartOf(trimmed), 0.4, 1e-9);
  EXPECT_NEAR(EndOf(trimmed), 1.0, 1e-9);
  // The two sides have different roles: the seed records where the user's side is, and the result
  // says what is kept. TrimKeepOther turns only the result round, so switching back to TrimKeep
  // can still find the seed's side.
  EXPECT_EQ(p->Seed().Side(), ZqCurveTrimPoint::kKeepBefore) << "the seed keeps its side";
  EXPECT_EQ(p->Result().Side(), ZqCurveTrimPoint::kKeepAfter);
  // TrimKeep and TrimKeepOther are stored as 1 and 2, so 3 is the first value past them and is
  // refused.
  EXPECT_EQ(p->TrimCurve(static_cast<Kx::TrimType>(3)), Kx::Failure);
  ASSERT_EQ(p->TrimCurve(Kx::TrimNone), Kx::Success);
  EXPECT_EQ(p->TrimmedCurve(), nullptr);
  // A position of 0 or more means the object is in the model's list. Removing the trim has to put
  // the base curve back there, or the line would be lost from the model.
  EXPECT_TRUE(m_model->ObjectListPosition(m_drop->ObjectId()) >= 0) << "the line is back";
  // It never trims the surface.
  EXPECT_EQ(m_floor->HasBeenTrimmed(), 0);
}

TEST_F(KxCurveSurfaceIntersectionPointTest, ItFollowsItsSurfaceAndItsCurveAndNewInputsAreTrimmedAgain) {
  KxCurveSurfaceIntersectionPoint* p = Pierce(m_drop, m_floor, 0.1);
  ASSERT_EQ(p->TrimCurve(Kx::TrimKeep), Kx::Success);
  KxCurve* trimmed = p->TrimmedCurve();
  // The plane lifted to z = 2: the line is cut higher up.
  m_floor->SetShape(derivedtest::Quad({0, 0, 2}, {10, 0, 2}, {0, 10, 2}, {10, 10, 2}).get());
  // The line falls from z = 4 at 10 units per unit of u, so it reaches z = 2 at u = 2 / 10 = 0.2.
  // This call evaluates the point, and the trimmed curve fetched earlier then shows the new end.
  EXPECT_TRUE(NearPoint(At(p, 0), TqGePoint3d(2, 3, 2), 1e-9));
  EXPECT_NEAR(EndOf(trimmed), 0.2, 1e-9);
  // A new curve is trimmed the same way; the old one is whole again.
  SavedLine* slanted = NewLine(Line({0, 0, 4}, {8, 0, -4}));
  // The slanted line falls from 4 to -4 and meets z = 2 at u = 2 / 8 = 0.25, where x = 8 * 0.25 =
  // 2.
  ASSERT_EQ(p->SetInputCurve(slanted), Kx::Success);
  EXPECT_TRUE(NearPoint(At(p, 0), TqGePoint3d(2, 0, 2), 1e-9));
  // The trimmed curve is fetched from the point again because the change of input gives it another
  // base; the earlier pointer belongs to the old line.
  ASSERT_NE(p->TrimmedCurve(), nullptr);
  EXPECT_EQ(p->TrimmedCurve()->BaseCurve(), slanted);
  EXPECT_NEAR(EndOf(p->TrimmedCurve()), 0.25, 1e-9);
  EXPECT_TRUE(m_model->ObjectListPosition(m_drop->ObjectId()) >= 0);
  // Another surface.
  auto* wall = new surfacetest::TestSurface(
      m_model, derivedtest::Quad({4, -5, -5}, {4, 5, -5}, {4, -5, 5}, {4, 5, 5}).get());
  // The wall stands at x = 4, and on the slanted line x = 8u, so the cut moves to u = 0.5, where z
  // = 4 - 4 = 0.
  ASSERT_EQ(p->SetInputSurface(wall), Kx::Success);
  EXPECT_TRUE(NearPoint(At(p, 0), TqGePoint3d(4, 0, 0), 1e-9));
  EXPECT_NEAR(EndOf(p->TrimmedCurve()), 0.5, 1e-9);
  // Inputs that depend on the point are refused.
  EXPECT_EQ(p->SetInputCurve(p->TrimmedCurve()), Kx::Failure);
  // A refused input leaves the previous one in place. The trimmed curve hangs on this point, so
  // taking it as input would make the point depend on itself.
  EXPECT_EQ(p->InputCurve(), slanted);
}

TEST_F(KxCurveSurfaceIntersectionPointTest, ASurfaceVaryingWithTimeIsAskedInBothOrders) {
  // Period 10: even periods k give the plane at z = k, odd periods cannot be built.
  m_floor->period = 10;
  KxCurveSurfaceIntersectionPoint* p = Pierce(m_drop, m_floor, 0.1);
  // The times jump forward and back and repeat, so a result kept from one period would show up in
  // another. Time 25 gives k = 2 and a plane at z = 2; time 15 gives k = 1 and no surface, and the
  // 0 after it must find the point again.
  for (int t : {0, 25, 15, 0, 15, 25, 3}) {
    SCOPED_TRACE(t);
    Interval valid = InfiniteTimeInterval;
    TqGePoint3d* q = p->GetPoint(t, valid);
    const int k = t / 10;
    if (k % 2 != 0) {
      EXPECT_EQ(q, nullptr);
      EXPECT_EQ(p->Result().Side(), ZqCurveTrimPoint::kUnset);
    } else {
      EXPECT_TRUE(NearPoint(q, TqGePoint3d(2, 3, k), 1e-9));
    }
    // The interval is checked after a miss as well as after a hit: a missing point also holds just
    // for the surface's period. At t = 15 the time 20 must be outside it, or the miss would be
    // reused when the plane is back.
    EXPECT_TRUE(valid.InInterval(t));
    EXPECT_FALSE(valid.InInterval(k * 10 + 10)) << "narrowed to the surface's period";
  }
}

TEST_F(KxCurveSurfaceIntersectionPointTest, UndoAndRedoOfTheSeedTheTrimAndTheInputs) {
  auto* cylinder = new surfacetest::TestSurface(m_model, derivedtest::Cylinder(2.0, -5.0, 5.0).get());
  SavedLine* across = NewLine(Line({-5, 0, 1}, {5, 0, 1}));
  KxCurveSurfaceIntersectionPoint* p = Pierce(across, cylinder, 0.1);
  // Wraps an edit in a hold of its own, so each Restore or Redo below steps over exactly one edit.
  auto undoable = [](auto edit) {
    theHold.Begin();
    edit();
    theHold.Accept(L"edit");
  };
  // This moves the choice from the crossing at 0.3 to the one at 0.7. The seed lies past it, so
  // the trim that follows keeps [0.7, 1].
  undoable([&] { p->SetCurveSeed(0.9); });
  undoable([&] { EXPECT_EQ(p->TrimCurve(Kx::TrimKeep), Kx::Success); });
  undoable([&] { EXPECT_EQ(p->SetInputSurface(m_floor), Kx::Success); });
  EXPECT_EQ(At(p, 0), nullptr) << "the line runs above the floor";
  // Undo runs from the latest edit backwards: first the surface, then the trim, then the seed.
  // Putting the cylinder back must also bring back the cut at 0.7.
  ASSERT_TRUE(theHold.Restore());
  EXPECT_EQ(p->InputSurface(), cylinder);
  EXPECT_TRUE(NearPoint(At(p, 0), TqGePoint3d(2, 0, 1), 1e-7));
  ASSERT_NE(p->TrimmedCurve(), nullptr);
  EXPECT_NEAR(StartOf(p->TrimmedCurve()), 0.7, 1e-7);
  ASSERT_TRUE(theHold.Restore());
  EXPECT_EQ(p->TrimType(), Kx::TrimNone);
  EXPECT_EQ(p->TrimmedCurve(), nullptr);
  ASSERT_TRUE(theHold.Restore());
  EXPECT_EQ(p->GetCurveSeed(), 0.1);
  EXPECT_TRUE(NearPoint(At(p, 0), TqGePoint3d(-2, 0, 1), 1e-7));
  // Two steps forward restore the seed and the trim, with the cylinder still the input; the third
  // one below brings the floor back.
  ASSERT_TRUE(theHold.Redo());
  ASSERT_TRUE(theHold.Redo());
  EXPECT_EQ(p->TrimType(), Kx::TrimKeep);
  ASSERT_NE(p->TrimmedCurve(), nullptr);
  EXPECT_NEAR(StartOf(p->TrimmedCurve()), 0.7, 1e-7);
  ASSERT_TRUE(theHold.Redo());
  EXPECT_EQ(p->InputSurface(), m_floor);
  // A seed that is no number is refused.
  p->SetCurveSeed(std::nan(""));
  // A NaN is unequal to every number, itself included, so this comparison also shows that none was
  // stored.
  EXPECT_EQ(p->GetCurveSeed(), 0.9);
}

TEST_F(KxCurveSurfaceIntersectionPointTest, ADeletedSurfaceLeavesAFreePointWhereItWas) {
  KxCurveSurfaceIntersectionPoint* p = Pierce(m_drop, m_floor, 0.1);
  p->SetName(L"pierce");
  ASSERT_TRUE(NearPoint(At(p, 0), TqGePoint3d(2, 3, 0), 1e-9));
  // The replacement is looked up by persistent id, which it takes over from the point it replaces.
  const unsigned long pid = p->PersistentId();
  ASSERT_EQ(m_model->DeleteObject(m_floor->ObjectId(), nullptr), Kx::Success);
  KxObject* after = m_model->GetObject(pid);
  ASSERT_NE(after, nullptr);
  // The object under that id is now of another class: a plain point that has kept the last
  // position and no longer depends on the line.
  EXPECT_EQ(KxCurveSurfaceIntersectionPoint::Cast(after), nullptr);
  auto* free = dynamic_cast<KxPoint*>(after);
  ASSERT_NE(free, nullptr);
  EXPECT_TRUE(NearPoint(At(free, 0), TqGePoint3d(2, 3, 0), 1e-9));
}

TEST_F(KxCurveSurfaceIntersectionPointTest, TheSceneKeepsTheSeedAndTheTrimAndRebuildsTheResult) {
  auto* floor = new KxCVSurface(m_model, *Floor(10.0));
  // The seed 0.9 lies past the crossing at 0.4, so keeping the other side leaves [0, 0.4].
  KxCurveSurfaceIntersectionPoint* p = Pierce(m_drop, floor, 0.9);
  ASSERT_EQ(p->TrimCurve(Kx::TrimKeepOther), Kx::Success);
  ReferenceHolder loadedHolder;
  KxModel* loaded = sceneroundtrip::SavedAndLoaded(m_model, loadedHolder);
  ASSERT_NE(loaded, nullptr);
  const auto points = sceneroundtrip::ObjectsOf<KxCurveSurfaceIntersectionPoint>(loaded);
  ASSERT_EQ(points.size(), 1u);
  KxCurveSurfaceIntersectionPoint* copy = points[0];
  EXPECT_EQ(copy->GetCurveSeed(), 0.9);
  EXPECT_EQ(copy->Seed().Side(), p->Seed().Side());
  EXPECT_EQ(copy->TrimType(), Kx::TrimKeepOther);
  // This has to be read before anything evaluates the loaded point, because the first evaluation
  // fills the result in.
  EXPECT_EQ(copy->Result().Side(), ZqCurveTrimPoint::kUnset) << "the result is not saved";
  ASSERT_NE(copy->TrimmedCurve(), nullptr);
  // The first trim point asked rebuilds it.
  Interval valid = InfiniteTimeInterval;
  // The trimmed curve asks its cut from the point by naming its base curve. The point computes the
  // crossing on demand and answers for that curve; for any other id it returns a default trim
  // point.
  const ZqCurveTrimPoint cut = copy->CurveTrimPoint(0, copy->TrimmedCurve()->BaseCurve()->ObjectId(), valid);
  EXPECT_NEAR(cut.Parameter(), 0.4, 1e-9);
  EXPECT_EQ(cut.Side(), ZqCurveTrimPoint::kKeepBefore) << "the other side of the seed's";
  EXPECT_NEAR(EndOf(copy->TrimmedCurve()), 0.4, 1e-9);
  // Any other curve is told nothing.
  EXPECT_EQ(copy->CurveTrimPoint(0, copy->ObjectId(), valid), ZqCurveTrimPoint());

  // The second half saves through the undo stream instead of a scene file, and loads into a point
  // that belongs to no model.
  KxUndoBuffer buffer;
  {
    KxUndoISave save(&buffer);
    ASSERT_EQ(p->SaveState(&save, TRUE), IOResultOk);
  }
  KxCurveSurfaceIntersectionPoint restored;
  KxUndoILoad load(&buffer);
  ASSERT_EQ(restored.LoadState(&load, TRUE), IOResultOk);
  EXPECT_EQ(restored.Seed(), p->Seed());
  EXPECT_EQ(restored.TrimType(), Kx::TrimKeepOther);
}

TEST_F(KxCurveSurfaceIntersectionPointTest, TheOlderChunkAndDamagedChunks) {
  const HostClassId id = KxClassIdOf(Kx::KxCurveSurfaceIntersectionPointType);
  // Builds the inner seed chunk, which comes first inside the current layout's outer chunk, with
  // the trim chunk after it.
  auto seedChunk = [](double u) {
    ChunkWriter w;
    w.StartChunk(kKxCurveSurfaceIntersectionSeedChunk);
    ZqCurveTrimPoint(u, ZqCurveTrimPoint::kKeepAfter).Save(&w);
    w.FinishChunk();
    return w.TakeBytes();
  };
  auto join = [](std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  const std::vector<uint8_t> trimKeep =
      Chunk(kKxCurveSurfaceIntersectionTrimChunk, {1, 0, 0, 0, 255, 255, 255, 255});
  // Receives the loader's message, which is printed when a body that should load does not.
  std::string error;
  // The current layout.
  auto* good = KxCurveSurfaceIntersectionPoint::Cast(dynamic_cast<KxRuntimeTypeable*>(Held(LoadPointBody(
      id, 2, Chunk(kKxCurveSurfaceIntersectionChunk, join(seedChunk(0.75), trimKeep)), &error))));
  ASSERT_NE(good, nullptr) << error;
  EXPECT_EQ(good->Seed(), ZqCurveTrimPoint(0.75, ZqCurveTrimPoint::kKeepAfter));
  EXPECT_EQ(good->TrimType(), Kx::TrimKeep);
  // The older layout: the trim only, the seed as constructed.
  auto* older = KxCurveSurfaceIntersectionPoint::Cast(dynamic_cast<KxRuntimeTypeable*>(Held(LoadPointBody(
      id, 2, Chunk(kKxCurveSurfaceIntersectionOlderChunk, {2, 0, 0, 0, 255, 255, 255, 255}), &error))));
  ASSERT_NE(older, nullptr) << error;
  EXPECT_EQ(older->TrimType(), Kx::TrimKeepOther);
  // The older layout stores no seed, so the loaded point must have the same one as a newly
  // constructed point.
  EXPECT_EQ(older->Seed(), ZqCurveTrimPoint());
  // Damaged: no body, a trim type out of range, a short trim, a missing trim, a seed that is no number.
  const std::vector<uint8_t> badType =
      Chunk(kKxCurveSurfaceIntersectionTrimChunk, {9, 0, 0, 0, 255, 255, 255, 255});
  const std::vector<uint8_t> shortTrim = Chunk(kKxCurveSurfaceIntersectionTrimChunk, {1, 0, 0});
  const std::vector<uint8_t> damaged[] = {
      Chunk(0x4242, {}),
      Chunk(kKxCurveSurfaceIntersectionChunk, join(seedChunk(0.5), badType)),
      Chunk(kKxCurveSurfaceIntersectionChunk, join(seedChunk(0.5), shortTrim)),
      Chunk(kKxCurveSurfaceIntersectionChunk, seedChunk(0.5)),
      Chunk(kKxCurveSurfaceIntersectionChunk, join(seedChunk(std::nan("")), trimKeep)),
      Chunk(kKxCurveSurfaceIntersectionOlderChunk, {7, 0, 0, 0, 255, 255, 255, 255}),
  };
  // Each body must be refused outright, giving no object rather than a partly loaded one.
  for (const std::vector<uint8_t>& body : damaged) {
    EXPECT_EQ(LoadPointBody(id, 2, body, &error), nullptr);
  }
}

}  // namespace
