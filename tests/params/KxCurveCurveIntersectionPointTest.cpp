// Curve-curve intersection points: two lines, a line and a circle where the seeds pick the root, a
// tangent contact, curves that do not meet (error point, no cut), curves edited apart and together
// again with the trims following, both curves trimmed on the sides the types say, seeds clamped,
// input changes and loops, undo and redo, deletion of a curve, and saved data.
#include <gtest/gtest.h>

#include <string>

#include "PointCurveSupport.h"
#include "params/KxCurveCurveIntersectionPoint.h"

namespace {

using pointtest::Line;
using pointtest::NearPoint;
using pointtest::SavedLine;

// Exercises a point made from two curves and a seed parameter on each, standing where the curves
// meet nearest the seeds. The tests build curves, make the point through Meet, and evaluate it
// with At before reading the result cut points. The seeds pick the root and the side a trim keeps,
// and the results carry the cut that the trimmed curves follow, so an edit to an input shows up in
// the point and in both trims. Undo, deletion and saved data are checked through persistent ids,
// because the object behind an id can be replaced.
class KxCurveCurveIntersectionPointTest : public pointtest::CurvePointFixture {
 protected:
  // The base fixture is set up first, since the curves are made through its helpers. The pair
  // meets at (3, 0, 0), which is parameter 0.3 on m_x and 0.5 on m_v; most expected numbers below
  // come from these two.
  void SetUp() override {
    CurvePointFixture::SetUp();
    // Two crossing segments: x from 0 to 10, and a vertical one through x = 3.
    m_x = NewLine(Line({0, 0, 0}, {10, 0, 0}));
    m_v = NewLine(Line({3, -5, 0}, {3, 5, 0}));
  }
  // Each seed follows its own curve in the argument list and is passed on unclamped, so a test can
  // hand in values outside the curve's range.
  KxCurveCurveIntersectionPoint* Meet(KxCurve* a, double seedA, KxCurve* b, double seedB) {
    return new KxCurveCurveIntersectionPoint(m_model, a, seedA, b, seedB);
  }

  SavedLine* m_x = nullptr;
  SavedLine* m_v = nullptr;
};

TEST_F(KxCurveCurveIntersectionPointTest, TwoLinesMeetWhereTheyCross) {
  // The seeds lie well away from the meeting and on opposite sides of it: 0.9 is past 0.3 on curve
  // 1, and 0.1 is short of 0.5 on curve 2. That is what makes the two learned sides differ.
  KxCurveCurveIntersectionPoint* p = Meet(m_x, 0.9, m_v, 0.1);
  EXPECT_TRUE(NearPoint(At(p, 0), TqGePoint3d(3, 0, 0), 1e-9));
  // On m_x the position is x = 10 t, so x = 3 gives 0.3; on m_v it is y = -5 + 10 t, so y = 0
  // gives 0.5.
  EXPECT_NEAR(p->Result1().Parameter(), 0.3, 1e-9);
  EXPECT_NEAR(p->Result2().Parameter(), 0.5, 1e-9);
  // The seeds learn the sides that hold them: after the meeting on curve 1, before it on curve 2.
  EXPECT_EQ(p->Seed1().Side(), ZqCurveTrimPoint::kKeepAfter);
  EXPECT_EQ(p->Seed2().Side(), ZqCurveTrimPoint::kKeepBefore);
  // The error point is curve 1 at its seed, whether or not the curves meet.
  EXPECT_TRUE(NearPoint(p->GetErrorPoint(0), TqGePoint3d(9, 0, 0), 1e-12));
}

TEST_F(KxCurveCurveIntersectionPointTest, SeedsPickTheRootOfALineAndACircle) {
  SavedLine* circle = NewLine(curvetest::UnitCircle());
  // The line runs as x = -2 + 4 t and cuts the unit circle at x = -1 (t = 0.25) and x = 1 (t =
  // 0.75).
  SavedLine* line = NewLine(Line({-2, 0, 0}, {2, 0, 0}));
  struct Case {
    double seedLine;
    double seedCircle;
    TqGePoint3d expected;
    double lineParameter;
  };
  // The first and third rows reach the same root from either side: line seed 0.2 is at x = -1.2,
  // outside the circle, and 0.3 is at x = -0.8, inside it. The second row starts at x = 1.2 with a
  // circle seed close to the circle's start.
  const Case cases[] = {
      {0.2, 0.5, {-1, 0, 0}, 0.25}, {0.8, 0.02, {1, 0, 0}, 0.75}, {0.3, 0.45, {-1, 0, 0}, 0.25}};
  for (const Case& c : cases) {
    KxCurveCurveIntersectionPoint* p = Meet(line, c.seedLine, circle, c.seedCircle);
    EXPECT_TRUE(NearPoint(At(p, 0), c.expected, 1e-9)) << c.seedLine;
    EXPECT_NEAR(p->Result1().Parameter(), c.lineParameter, 1e-9);
    // The circle's parameter is checked by evaluating the curve there, not by its number, because
    // the closed circle has the point (1, 0, 0) at both ends of its range.
    TqGePoint3d onCircle;
    ASSERT_EQ(KernelAt(circle)->Evaluate(p->Result2().Parameter(), onCircle), ZqI::eOk);
    EXPECT_TRUE(NearPoint(onCircle, c.expected, 1e-9));
  }
}

TEST_F(KxCurveCurveIntersectionPointTest, TangentContactIsFound) {
  SavedLine* circle = NewLine(curvetest::UnitCircle());
  SavedLine* tangent = NewLine(Line({-2, 1, 0}, {2, 1, 0}));
  // Both seeds are a little off the contact: the line's 0.4 is at x = -0.4 and the circle's 0.3 is
  // just past the top at 0.25. The tolerances are wider than for a crossing because the distance
  // between tangent curves grows only with the square of the step, which leaves the parameters
  // less sharply determined.
  KxCurveCurveIntersectionPoint* p = Meet(tangent, 0.4, circle, 0.3);
  EXPECT_TRUE(NearPoint(At(p, 0), TqGePoint3d(0, 1, 0), 1e-6));
  EXPECT_NEAR(p->Result1().Parameter(), 0.5, 1e-6);
  EXPECT_NEAR(p->Result2().Parameter(), 0.25, 1e-6);
}

TEST_F(KxCurveCurveIntersectionPointTest, CurvesThatDoNotMeetGiveAnErrorPointAndNoCut) {
  // The endless lines through these segments would cross at (20, 0, 0), but m_x stops at x = 10,
  // so a meeting beyond a curve's end must not count.
  SavedLine* far = NewLine(Line({20, -5, 0}, {20, 5, 0}));
  KxCurveCurveIntersectionPoint* p = Meet(m_x, 0.4, far, 0.5);
  EXPECT_EQ(At(p, 0), nullptr);
  EXPECT_EQ(p->Result1().Side(), ZqCurveTrimPoint::kUnset);
  // The error point is curve 1 at its seed; asking for it leaves the point as it was.
  EXPECT_TRUE(NearPoint(p->GetErrorPoint(0), TqGePoint3d(4, 0, 0), 1e-12));
  EXPECT_EQ(At(p, 0), nullptr);

  // Trimming succeeds even with no meeting. The trimmed curve exists and covers the whole range
  // [0, 1] until there is a cut to apply.
  ASSERT_EQ(p->TrimCurve1(Kx::TrimKeep), Kx::Success);
  KxCurve* trimmed = p->TrimmedCurve1();
  ASSERT_NE(trimmed, nullptr);
  double a = 0, b = 0;
  RangeOf(trimmed, a, b);
  EXPECT_NEAR(a, 0.0, 1e-12);
  EXPECT_NEAR(b, 1.0, 1e-12);
}

TEST_F(KxCurveCurveIntersectionPointTest, TrimsFollowCurvesEditedApartAndTogetherAgain) {
  KxCurveCurveIntersectionPoint* p = Meet(m_x, 0.1, m_v, 0.1);
  ASSERT_EQ(p->TrimCurve1(Kx::TrimKeep), Kx::Success);
  ASSERT_EQ(p->TrimCurve2(Kx::TrimKeep), Kx::Success);
  KxCurve* t1 = p->TrimmedCurve1();
  KxCurve* t2 = p->TrimmedCurve2();
  ASSERT_NE(t1, nullptr);
  ASSERT_NE(t2, nullptr);
  EXPECT_NE(t1, t2);
  // The id is kept to show later that the trimmed curve stays in the model while there is no cut.
  const unsigned long t1Pid = t1->PersistentId();
  double a = 0, b = 0;
  RangeOf(t1, a, b);
  EXPECT_NEAR(b, 0.3, 1e-9);  // keeps [0, 0.3]: the side that holds seed 0.1
  RangeOf(t2, a, b);
  EXPECT_NEAR(b, 0.5, 1e-9);

  // At x = 30 the second curve is beyond the end of m_x. Losing the meeting takes away only the
  // cut: the trim returns to the full range, while its curve and its trim type remain.
  const ZqCVCurve apart = Line({30, -5, 0}, {30, 5, 0});
  m_v->SetShape(&apart);
  EXPECT_EQ(At(p, 0), nullptr);
  RangeOf(t1, a, b);
  EXPECT_NEAR(a, 0.0, 1e-12);
  EXPECT_NEAR(b, 1.0, 1e-12);
  EXPECT_TRUE(Listed(t1Pid));
  EXPECT_EQ(p->Curve1TrimType(), Kx::TrimKeep);

  // The meeting is now at x = 6, so the cut on curve 1 moves to 0.6. The new segment still crosses
  // at its middle, which leaves the cut on curve 2 at 0.5. No trim call is repeated here; the
  // existing trimmed curves pick up the cut by themselves.
  const ZqCVCurve together = Line({6, -5, 0}, {6, 5, 0});
  m_v->SetShape(&together);
  EXPECT_TRUE(NearPoint(At(p, 0), TqGePoint3d(6, 0, 0), 1e-9));
  RangeOf(t1, a, b);
  EXPECT_NEAR(b, 0.6, 1e-9);
  RangeOf(t2, a, b);
  EXPECT_NEAR(b, 0.5, 1e-9);
}

TEST_F(KxCurveCurveIntersectionPointTest, KeepOtherFlipsTheResultSideButNotTheSeeds) {
  KxCurveCurveIntersectionPoint* p = Meet(m_x, 0.1, m_v, 0.9);
  p->TrimCurve1(Kx::TrimKeep);
  KxCurve* t1 = p->TrimmedCurve1();
  const unsigned long t1Pid = t1->PersistentId();
  // Changing the type reuses the trimmed curve already there, so whatever refers to it stays
  // valid. Seed 0.1 still lies before the meeting at 0.3, but the result's side is now the
  // opposite one and the trim keeps [0.3, 1].
  ASSERT_EQ(p->TrimCurve1(Kx::TrimKeepOther), Kx::Success);
  EXPECT_EQ(p->TrimmedCurve1(), t1);
  ASSERT_NE(At(p, 0), nullptr);
  EXPECT_EQ(p->Result1().Side(), ZqCurveTrimPoint::kKeepAfter);
  EXPECT_EQ(p->Seed1().Side(), ZqCurveTrimPoint::kKeepBefore);
  double a = 0, b = 0;
  RangeOf(t1, a, b);
  EXPECT_NEAR(a, 0.3, 1e-9);
  EXPECT_NEAR(b, 1.0, 1e-9);
  // Curve 2 is not trimmed: asking about it gives the neutral point.
  Interval valid = InfiniteTimeInterval;
  EXPECT_EQ(p->CurveTrimPoint(0, m_v->ObjectId(), valid), ZqCurveTrimPoint());
  // Taking the trim away removes the trimmed curve from the model and makes its hidden input a
  // top-level object again.
  ASSERT_EQ(p->TrimCurve1(Kx::TrimNone), Kx::Success);
  EXPECT_FALSE(Listed(t1Pid));
  EXPECT_EQ(m_x->IsTopLevel(), 1);
}

TEST_F(KxCurveCurveIntersectionPointTest, SeedsAreClampedIntoTheCurvesRanges) {
  KxCurveCurveIntersectionPoint* p = Meet(m_x, 4.0, m_v, -2.0);
  ASSERT_NE(At(p, 0), nullptr);
  // Exact comparison is right here, since clamping gives the range's own ends: 4.0 becomes 1.0 and
  // -2.0 becomes 0.0.
  EXPECT_EQ(p->GetCurve1Seed(), 1.0);
  EXPECT_EQ(p->GetCurve2Seed(), 0.0);
  // 0.2 lies before the meeting at 0.3, so a side worked out anew would be kKeepBefore. Setting
  // the seed changes its parameter alone.
  p->SetCurve1Seed(0.2);
  EXPECT_EQ(p->GetCurve1Seed(), 0.2);
  EXPECT_EQ(p->Seed1().Side(), ZqCurveTrimPoint::kKeepAfter);  // the side stays
}

TEST_F(KxCurveCurveIntersectionPointTest, NewInputsAreTrimmedTheSameWayAndLoopsAreRefused) {
  KxCurveCurveIntersectionPoint* p = Meet(m_x, 0.1, m_v, 0.1);
  p->TrimCurve1(Kx::TrimKeep);
  const unsigned long t1Pid = p->TrimmedCurve1()->PersistentId();
  // This line falls from y = 1 to y = -1 over x from 0 to 10, so at x = 3 it is at y = 1 - 2 * 0.3
  // = 0.4, where it crosses m_v.
  SavedLine* other = NewLine(Line({0, 1, 0}, {10, -1, 0}));
  ASSERT_EQ(p->SetInputCurve1(other), Kx::Success);
  // The old trimmed curve goes with the old input, so it is looked up by id and not through a
  // pointer taken earlier.
  EXPECT_EQ(KxCurve::Cast(m_model->GetObject(t1Pid)), nullptr);
  EXPECT_EQ(m_x->IsTopLevel(), 1);
  ASSERT_NE(p->TrimmedCurve1(), nullptr);
  EXPECT_EQ(p->TrimmedCurve1()->BaseCurve(), other);
  EXPECT_TRUE(NearPoint(At(p, 0), TqGePoint3d(3, 0.4, 0), 1e-9));
  // The trimmed curve 1 depends on this point, so using it as curve 2 would make the point depend
  // on itself. The refusal leaves the present input in place.
  EXPECT_EQ(p->SetInputCurve2(p->TrimmedCurve1()), Kx::Failure);
  EXPECT_EQ(p->GetCurve2(), m_v);
}

TEST_F(KxCurveCurveIntersectionPointTest, UndoAndRedoOfCreationTrimsSeedsAndDeletion) {
  KxCurveCurveIntersectionPoint* p = nullptr;
  // Each Undoable call leaves one undo step, giving three in order: creation, both trims,
  // deletion. The Restore and Redo calls below count on that number and order.
  Undoable([&] { p = Meet(m_x, 0.1, m_v, 0.1); });
  const unsigned long pid = p->PersistentId();
  ASSERT_NE(At(p, 0), nullptr);
  Undoable([&] {
    p->TrimCurve1(Kx::TrimKeep);
    p->TrimCurve2(Kx::TrimKeepOther);
  });
  KxCurve* t1 = p->TrimmedCurve1();
  KxCurve* t2 = p->TrimmedCurve2();
  const unsigned long t1Pid = t1->PersistentId();
  Undoable([&] { m_model->DeleteObject(t2, nullptr); });  // the visible curve 2 and its input go
  // The id now leads to a different object, a free point left where the meeting was, so it has to
  // be looked up again and not read through p.
  auto* free = KxNonDependentPoint::Cast(m_model->GetObject(pid));
  ASSERT_NE(free, nullptr);
  EXPECT_TRUE(NearPoint(At(free, 0), TqGePoint3d(3, 0, 0), 1e-9));
  // Its generator replaced, curve 1's trim is kept as a free curve of its trimmed shape.
  auto* frozen = KxCurve::Cast(m_model->GetObject(t1Pid));
  ASSERT_NE(frozen, nullptr);
  EXPECT_EQ(frozen->IsTrimmed(), 0);
  double a = 0, b = 0;
  RangeOf(frozen, a, b);
  EXPECT_NEAR(b, 0.3, 1e-9);

  // Undo brings back the very same objects, not copies, which is why p, t1 and t2 are compared as
  // pointers and used again. Curve 2 was trimmed with TrimKeepOther and seed 0.1, so it gets back
  // [0.5, 1].
  ASSERT_TRUE(theHold.Restore());  // the deletion
  EXPECT_EQ(m_model->GetObject(pid), p);
  EXPECT_EQ(p->TrimmedCurve1(), t1);
  EXPECT_EQ(p->TrimmedCurve2(), t2);
  EXPECT_TRUE(NearPoint(At(p, 0), TqGePoint3d(3, 0, 0), 1e-9));
  RangeOf(t2, a, b);
  EXPECT_NEAR(a, 0.5, 1e-9);
  ASSERT_TRUE(theHold.Restore());  // the trims
  EXPECT_EQ(p->TrimmedCurve1(), nullptr);
  EXPECT_EQ(p->Curve2TrimType(), Kx::TrimNone);
  EXPECT_EQ(m_v->IsTopLevel(), 1);
  ASSERT_TRUE(theHold.Restore());  // the creation
  EXPECT_EQ(m_model->GetObject(pid), nullptr);

  // The first redo brings back the creation and the second the trims; the third, further down,
  // repeats the deletion and leaves a free point under the same id.
  ASSERT_TRUE(theHold.Redo());
  ASSERT_TRUE(theHold.Redo());
  EXPECT_EQ(p->TrimmedCurve1(), t1);
  RangeOf(t1, a, b);
  EXPECT_NEAR(b, 0.3, 1e-9);
  ASSERT_TRUE(theHold.Redo());
  EXPECT_NE(KxNonDependentPoint::Cast(m_model->GetObject(pid)), nullptr);
}

TEST_F(KxCurveCurveIntersectionPointTest, RoundTripKeepsSeedsResultsAndTrims) {
  KxCurveCurveIntersectionPoint* p = Meet(m_x, 0.1, m_v, 0.9);
  p->TrimCurve2(Kx::TrimKeep);
  ASSERT_NE(At(p, 0), nullptr);
  const unsigned long pid = p->PersistentId();
  std::string error;
  KxModel* loaded = SavedAndLoaded(&error);
  ASSERT_NE(loaded, nullptr) << error;
  auto* back = KxCurveCurveIntersectionPoint::Cast(loaded->GetObject(pid));
  ASSERT_NE(back, nullptr);
  // Seeds and results are compared before At evaluates the loaded point. Objects are compared by
  // value or found by id, since the loaded model has its own.
  EXPECT_EQ(back->Seed1(), p->Seed1());
  EXPECT_EQ(back->Result2(), p->Result2());
  EXPECT_EQ(back->Curve1TrimType(), Kx::TrimNone);
  EXPECT_EQ(back->Curve2TrimType(), Kx::TrimKeep);
  EXPECT_EQ(back->TrimmedCurve1(), nullptr);
  KxCurve* t2 = back->TrimmedCurve2();
  ASSERT_NE(t2, nullptr);
  double a = 0, b = 0;
  RangeOf(t2, a, b);
  // Seed 0.9 lies after the meeting at 0.5, so TrimKeep on curve 2 holds on to [0.5, 1].
  EXPECT_NEAR(a, 0.5, 1e-9);
  EXPECT_NEAR(b, 1.0, 1e-9);
  EXPECT_TRUE(NearPoint(At(back, 0), TqGePoint3d(3, 0, 0), 1e-9));
}

TEST_F(KxCurveCurveIntersectionPointTest, DamagedChunksFailTheLoadCleanly) {
  const HostClassId id = KxClassIdOf(Kx::KxCurveCurveIntersectionPointType);
  // Builds one point chunk with the given number of cut points, followed by the trim chunk's bytes
  // nested inside it, so each part can be damaged on its own.
  auto body = [](int points, const std::vector<uint8_t>& trimChunk) {
    ChunkWriter w;
    w.StartChunk(kKxIntersectionPointChunk);
    for (int i = 0; i < points; ++i) ZqCurveTrimPoint(0.5, ZqCurveTrimPoint::kKeepBefore).Save(&w);
    w.WriteBytes(trimChunk.data(), static_cast<unsigned long>(trimChunk.size()), nullptr);
    w.FinishChunk();
    return w.TakeBytes();
  };
  std::string error;
  // Four cut points make a body that loads, as the last case shows; with three the load has to
  // fail and not fill in the rest.
  EXPECT_EQ(LoadPointBody(id, 2, body(3, {}), &error), nullptr);
  EXPECT_EQ(
      LoadPointBody(id, 2, body(4, Chunk(kKxIntersectionTrimChunk, std::vector<uint8_t>(10, 0))), &error),
      nullptr);
  EXPECT_EQ(LoadPointBody(id, 2, Chunk(0x4242, {}), &error), nullptr);
  // The older trim chunk holds the two types only.
  const std::vector<uint8_t> older = Chunk(kKxIntersectionOlderTrimChunk, {2, 0, 0, 0, 1, 0, 0, 0});
  auto* loaded = KxCurveCurveIntersectionPoint::Cast(
      dynamic_cast<KxRuntimeTypeable*>(Held(LoadPointBody(id, 2, body(4, older), &error))));
  ASSERT_NE(loaded, nullptr) << error;
  EXPECT_EQ(loaded->Curve1TrimType(), Kx::TrimKeepOther);
  EXPECT_EQ(loaded->Curve2TrimType(), Kx::TrimKeep);
  EXPECT_EQ(loaded->Seed2(), ZqCurveTrimPoint(0.5, ZqCurveTrimPoint::kKeepBefore));
}

}  // namespace
