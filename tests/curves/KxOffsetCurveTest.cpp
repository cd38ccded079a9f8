// Offset curves: the offsets of a line, a circle and a planar cubic at the distance asked (within the
// kernel's stated tolerance), no curve but the input's end points for an input that cannot be offset,
// following the input and an animated distance, undo and redo of the distance and of the input,
// distance edits that change nothing, the transform answers, the trimmed form handing its operations
// on, and scene round trips.
#include <gtest/gtest.h>

#include <cmath>

#include "core/KxObjectIdSet.h"
#include "curves/DependentCurveTestSupport.h"
#include "curves/KxOffsetCurve.h"
#include "host/AnimateMode.h"
#include "host/PolyShape.h"
#include "kernel/ZqICurves.h"
#include "params/KxReal.h"

namespace {

using curvetest::LineCurve;
using curvetest::TestGenerator;
using dependenttest::Samples;

// The kernel's promise, and a margin for evaluating both curves.
constexpr double kTol = ZqI::kOffsetTolerance * 2;

// The unit circle scaled about the origin.
ZqCVCurve Circle(double radius) {
  ZqCVCurve c = curvetest::UnitCircle();
  TqGeMatrix3d m;
  m.setToScaling(radius);
  EXPECT_EQ(c.Transform(m), ZqI::eOk);
  return c;
}

// A cubic in the xy plane that bends one way and back.
ZqCVCurve PlanarCubic() {
  const ZqControlVertex cvs[4] = {{0, 0, 0, 1}, {2, 3, 0, 1}, {5, -2, 0, 1}, {8, 1, 0, 1}};
  const double knots[8] = {0, 0, 0, 0, 1, 1, 1, 1};
  return ZqCVCurve(3, 4, cvs, 8, knots, false);
}

// Worst distance between the offset's points and the input's points moved by d to the right of
// travel in the xy plane (tangent x +z), at equal parameters.
double WorstOffsetError(const ZqCurve* input, const ZqCurve* offset, double d) {
  std::vector<double> us;
  const std::vector<TqGePoint3d> got = Samples(offset, 40, &us);
  double worst = 0.0;
  for (size_t i = 0; i < us.size(); ++i) {
    TqGePoint3d p;
    TqGeVector3d tangent;
    EXPECT_EQ(input->EvaluateDerivative(us[i], p, tangent), ZqI::eOk);
    TqGeVector3d side = tangent.crossProduct(TqGeVector3d(0, 0, 1));
    EXPECT_TRUE(side.normalize());
    worst = std::max(worst, got[i].distanceTo(p + side * d));
  }
  return worst;
}

class KxOffsetCurveTest : public curvetest::CurveFixture {
 protected:
  ~KxOffsetCurveTest() override { SetAnimateMode(false); }

  const ZqCVCurve m_segment = curvetest::Segment();
  const ZqCVCurve m_cubic = PlanarCubic();
};

TEST_F(KxOffsetCurveTest, OffsetsOfALineACircleAndAPlanarCubicLieAtTheDistance) {
  const ZqCVCurve circle = Circle(5.0);
  struct Case {
    const char* name;
    const ZqCVCurve* shape;
    double d;
  };
  const Case cases[] = {{"line", &m_segment, 2.0},     {"line, other side", &m_segment, -0.5},
                        {"circle, out", &circle, 1.5}, {"circle, in", &circle, -2.0},
                        {"cubic", &m_cubic, 0.3},      {"cubic, other side", &m_cubic, -0.25}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto* input = new LineCurve(model, c.shape);
    auto* curve = new KxWholeOffsetCurve(model, input, c.d);
    EXPECT_EQ(curve->GetOffset(0), c.d);
    ZqCurve* offset = CurveAt(curve);
    ASSERT_NE(offset, nullptr);
    EXPECT_LE(WorstOffsetError(CurveAt(input), offset, c.d), kTol);
  }
  // The circle's offsets are concentric circles of radius r + d.
  for (double d : {1.5, -2.0}) {
    auto* curve = new KxWholeOffsetCurve(model, new LineCurve(model, &circle), d);
    for (const TqGePoint3d& p : Samples(CurveAt(curve), 60)) {
      EXPECT_NEAR(p.distanceTo(TqGePoint3d(0, 0, 0)), 5.0 + d, kTol);
      EXPECT_NEAR(p.z, 0.0, kTol);
    }
  }
}

TEST_F(KxOffsetCurveTest, AnInputThatCannotBeOffsetGivesNoCurveButItsEndPoints) {
  // The arch leaves the xy plane: it has no plane to offset in.
  const ZqCVCurve arch = curvetest::Arch();
  auto* input = new LineCurve(model, &arch);
  auto* curve = new KxWholeOffsetCurve(model, input, 1.0);
  EXPECT_EQ(CurveAt(curve), nullptr);
  EXPECT_EQ(curve->GetPolyLine(0), nullptr);
  PolyLine* error = curve->GetErrorPolyLine(0);
  ASSERT_NE(error, nullptr);
  ASSERT_EQ(error->NumPts(), 2);
  EXPECT_EQ(error->Pt(0).p, Point3(0, 0, 0));
  EXPECT_EQ(error->Pt(1).p, Point3(4, 0, 0));
  // An offset that folds over itself: the circle's inside by more than its radius.
  const ZqCVCurve circle = Circle(1.0);
  auto* folded = new KxWholeOffsetCurve(model, new LineCurve(model, &circle), -3.0);
  EXPECT_EQ(CurveAt(folded), nullptr);
  EXPECT_NE(folded->GetErrorPolyLine(0), nullptr);
  // Without an input curve there is nothing to show either.
  input->SetShape(nullptr);
  EXPECT_EQ(CurveAt(curve), nullptr);
  EXPECT_EQ(curve->GetErrorPolyLine(0), nullptr);
}

TEST_F(KxOffsetCurveTest, FollowsItsInputAndAnAnimatedDistance) {
  auto* input = new LineCurve(model, &m_segment);
  auto* curve = new KxWholeOffsetCurve(model, input, 1.0);
  ASSERT_NE(CurveAt(curve), nullptr);
  input->SetShape(&m_cubic);
  EXPECT_LE(WorstOffsetError(CurveAt(input), CurveAt(curve), 1.0), kTol);

  SetAnimateMode(true);
  ASSERT_EQ(curve->SetOffset(10, 0.2), Kx::Success);
  SetAnimateMode(false);
  for (int t : {0, 10, 5}) {
    const double d = curve->GetOffset(t);
    Interval valid = InfiniteTimeInterval;
    ZqCurve* offset = curve->GetCurve(t, valid);
    ASSERT_NE(offset, nullptr) << t;
    EXPECT_LE(WorstOffsetError(CurveAt(input, t), offset, d), kTol) << t;
    if (t == 5) {
      EXPECT_GT(d, 0.2);
      EXPECT_LT(d, 1.0);
      EXPECT_FALSE(valid.InInterval(0)) << "the distance narrows the validity";
    }
  }
}

TEST_F(KxOffsetCurveTest, UndoAndRedoOfTheDistanceAndTheInput) {
  auto* line = new LineCurve(model, &m_segment);
  auto* cubic = new LineCurve(model, &m_cubic);
  auto* curve = new KxWholeOffsetCurve(model, line, 1.0);
  ASSERT_NE(CurveAt(curve), nullptr);

  theHold.Begin();
  ASSERT_EQ(curve->SetOffset(0, 1.0), Kx::Success);
  EXPECT_EQ(theHold.OpenRecordCount(), 0) << "the present value records nothing";
  EXPECT_TRUE(curve->HasCachedCurve()) << "and invalidates nothing";
  curve->SetOffset(0, -2.0);
  theHold.Accept(L"distance");
  theHold.Begin();
  ASSERT_EQ(curve->SetInputCurve(cubic), Kx::Success);
  theHold.Accept(L"input");
  EXPECT_LE(WorstOffsetError(CurveAt(cubic), CurveAt(curve), -2.0), kTol);

  ASSERT_TRUE(theHold.Restore());
  EXPECT_EQ(curve->InputCurve(), line);
  EXPECT_LE(WorstOffsetError(CurveAt(line), CurveAt(curve), -2.0), kTol);
  ASSERT_TRUE(theHold.Restore());
  EXPECT_EQ(curve->GetOffset(0), 1.0);
  EXPECT_LE(WorstOffsetError(CurveAt(line), CurveAt(curve), 1.0), kTol);
  ASSERT_TRUE(theHold.Redo());
  ASSERT_TRUE(theHold.Redo());
  EXPECT_EQ(curve->InputCurve(), cubic);
  EXPECT_LE(WorstOffsetError(CurveAt(cubic), CurveAt(curve), -2.0), kTol);

  EXPECT_EQ(curve->SetInputCurve(curve), Kx::Failure);
  auto* outer = new KxWholeOffsetCurve(model, curve, 0.5);
  EXPECT_EQ(curve->SetInputCurve(outer), Kx::Failure);
  EXPECT_EQ(curve->InputCurve(), cubic);
}

TEST_F(KxOffsetCurveTest, ItIsNeverTransformedItselfButMovesWithItsInput) {
  auto* line = new LineCurve(model, &m_segment);
  auto* curve = new KxWholeOffsetCurve(model, line, 1.0);
  KxObjectIdSet empty, set;
  EXPECT_EQ(curve->IsTransformable(empty), 1);
  EXPECT_EQ(curve->ImplicitTransform(empty), 1);
  ASSERT_EQ(curve->AppendTransformAlsoIdSet(set), Kx::Success);
  EXPECT_EQ(set.Count(), 1);
  EXPECT_EQ(set.Contains(line->ObjectId()), 1);
}

TEST_F(KxOffsetCurveTest, ATrimmedOffsetCurveHandsItsOperationsToItsInput) {
  auto* line = new LineCurve(model, &m_segment);
  auto* whole = new KxWholeOffsetCurve(model, line, 1.0);
  auto* g = new TestGenerator(model, whole, 0.5);
  ASSERT_EQ(g->TrimCurve(Kx::TrimKeep), Kx::Success);
  auto* trimmed = KxTrimmedOffsetCurve::Cast(g->Trimmed());
  ASSERT_NE(trimmed, nullptr);
  EXPECT_EQ(trimmed->InputCurve(), line);
  EXPECT_EQ(trimmed->GetOffsetId(), whole->GetOffsetId());
  ASSERT_EQ(trimmed->SetOffset(0, 3.0), Kx::Success);
  EXPECT_EQ(whole->GetOffset(0), 3.0);
  EXPECT_EQ(trimmed->GetOffset(0), 3.0);
  // The kept half follows the new distance.
  ZqCurve* cut = CurveAt(trimmed);
  ASSERT_NE(cut, nullptr);
  for (const TqGePoint3d& p : Samples(cut, 10)) {
    EXPECT_NEAR(p.y, -3.0, kTol);
    EXPECT_LE(p.x, 5.0 + kTol);
  }
}

TEST_F(KxOffsetCurveTest, ASceneRoundTripKeepsInputAndDistance) {
  dependenttest::StoredCurve::Register();
  auto* input = new dependenttest::StoredCurve(nullptr, m_cubic);
  auto* curve = new KxWholeOffsetCurve(nullptr, input, 0.4);
  holder.Add(curve);
  ReferenceTarget* loaded = dependenttest::SceneRoundTrip(curve);
  ASSERT_NE(loaded, nullptr);
  holder.Add(loaded);
  auto* copy = KxWholeOffsetCurve::Cast(dynamic_cast<KxRuntimeTypeable*>(loaded));
  ASSERT_NE(copy, nullptr);
  ASSERT_NE(copy->InputCurve(), nullptr);
  EXPECT_EQ(copy->GetOffset(0), 0.4);
  auto* real = dynamic_cast<KxReal*>(copy->GetOffsetId());
  ASSERT_NE(real, nullptr);
  EXPECT_EQ(real->WorldUnits(), 1);
  EXPECT_LE(WorstOffsetError(CurveAt(input), CurveAt(copy), 0.4), kTol);
}

}  // namespace
