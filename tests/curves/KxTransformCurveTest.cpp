// Transform curves: the input mapped point by point for every kind of affine placement, an animated
// placement read at and between keys, following the input, undo and redo of the placement and of the
// input, refused reference cycles, the implicit-transform answer, the trimmed form handing its
// operations on, and scene and snapshot round trips.
#include <gtest/gtest.h>

#include <cmath>

#include "core/KxObjectIdSet.h"
#include "curves/DependentCurveTestSupport.h"
#include "curves/KxTransformCurve.h"
#include "host/AnimateMode.h"

namespace {

using curvetest::LineCurve;
using curvetest::TestGenerator;
using dependenttest::Assign;
using dependenttest::Ge;
using dependenttest::MapsPointByPoint;

// The placements are built from single-precision values, so a matrix read back as doubles is
// compared with this wider tolerance.
constexpr double kFloatTol = 1e-5;

class KxTransformCurveTest : public curvetest::CurveFixture {
 protected:
  // A test that stops at a failed ASSERT may leave the global animate mode on; later tests would
  // then set keys where they mean plain values.
  ~KxTransformCurveTest() override { SetAnimateMode(false); }

  KxWholeTransformCurve* NewCurve(KxCurve* input, const Matrix3& m) {
    return new KxWholeTransformCurve(model, input, Assign(m));
  }
  // Reads the placement at t and drops the validity, so callers that care how long an answer holds
  // must call GetTransform or GetCurve themselves.
  static TqGeMatrix3d MatrixAt(KxCurve* curve, int t) {
    Interval valid = InfiniteTimeInterval;
    return curve->GetTransform(t, valid);
  }

  const ZqCVCurve m_arch = curvetest::Arch();
  const ZqCVCurve m_circle = curvetest::UnitCircle();
};

TEST_F(KxTransformCurveTest, MapsItsInputPointByPointForEveryAffinePlacement) {
  struct Case {
    const char* name;
    Matrix3 m;
  };
  const Case cases[] = {
      {"translation", TransMatrix(Point3(3, -4, 5))},
      {"rotation", RotateXMatrix(0.4f) * RotateZMatrix(1.1f) * TransMatrix(Point3(1, 2, 0))},
      {"non-uniform scale", ScaleMatrix(Point3(2, 0.5f, 3)) * RotateYMatrix(0.3f)},
      {"mirror", ScaleMatrix(Point3(-1, 1, 1)) * TransMatrix(Point3(0, 1, 0))},
      {"shear", Matrix3(Point3(1, 0, 0), Point3(0.75f, 1, 0), Point3(0, -0.5f, 1), Point3(2, 0, 1))},
  };
  for (const Case& c : cases) {
    for (const ZqCVCurve* shape : {&m_arch, &m_circle}) {
      SCOPED_TRACE(c.name);
      auto* input = new LineCurve(model, shape);
      KxWholeTransformCurve* curve = NewCurve(input, c.m);
      // The matrix is read back from the curve, which splits the check in two: first that the
      // placement kept c.m, then that the shape is the input mapped by the very matrix the curve
      // reports.
      const TqGeMatrix3d m = MatrixAt(curve, 0);
      // The placement holds the whole matrix: neither scale nor shear is lost on the way.
      EXPECT_TRUE(m.isEqualTo(Ge(c.m), kFloatTol));
      EXPECT_TRUE(MapsPointByPoint(CurveAt(input), CurveAt(curve), m));
    }
  }
}

TEST_F(KxTransformCurveTest, AnAnimatedPlacementIsReadAtKeysAndBetweenThem) {
  auto* input = new LineCurve(model, &m_arch);
  const Matrix3 a = TransMatrix(Point3(1, 0, 0));
  const Matrix3 b = ScaleMatrix(Point3(2, 1, 1)) * RotateZMatrix(1.0f) * TransMatrix(Point3(0, 5, 0));
  KxWholeTransformCurve* curve = NewCurve(input, a);
  SetAnimateMode(true);
  // With animate mode on this sets a key at time 10 and leaves time 0 at a, which the checks below
  // rely on. Without it the placement would not vary with time and all three readings would agree.
  ASSERT_EQ(curve->SetTransform(10, Assign(b)), Kx::Success);
  SetAnimateMode(false);

  EXPECT_TRUE(MatrixAt(curve, 0).isEqualTo(Ge(a), kFloatTol));
  EXPECT_TRUE(MatrixAt(curve, 10).isEqualTo(Ge(b), kFloatTol));
  const TqGeMatrix3d between = MatrixAt(curve, 5);
  EXPECT_FALSE(between.isEqualTo(Ge(a), 1e-3));
  EXPECT_FALSE(between.isEqualTo(Ge(b), 1e-3));
  // Time 3 comes after 10 so that the curve is also asked backwards, when the shape it built last
  // belongs to a later time.
  for (int t : {0, 5, 10, 3}) {
    Interval valid = InfiniteTimeInterval;
    ZqCurve* shape = curve->GetCurve(t, valid);
    EXPECT_TRUE(MapsPointByPoint(CurveAt(input, t), shape, MatrixAt(curve, t))) << t;
    // Between keys the curve holds for its own time only: the next time rebuilds.
    if (t == 5) {
      EXPECT_FALSE(valid.InInterval(0));
    }
  }
}

TEST_F(KxTransformCurveTest, FollowsAnEditOfItsInput) {
  auto* input = new LineCurve(model, &m_arch);
  KxWholeTransformCurve* curve = NewCurve(input, RotateZMatrix(0.7f));
  ASSERT_NE(CurveAt(curve), nullptr);
  input->SetShape(&m_circle);
  EXPECT_TRUE(MapsPointByPoint(CurveAt(input), CurveAt(curve), MatrixAt(curve, 0)));
  input->SetShape(nullptr);
  EXPECT_EQ(CurveAt(curve), nullptr) << "an input without a curve gives none";
}

TEST_F(KxTransformCurveTest, UndoAndRedoOfThePlacementAndOfTheInput) {
  auto* arch = new LineCurve(model, &m_arch);
  auto* circle = new LineCurve(model, &m_circle);
  const Matrix3 a = TransMatrix(Point3(1, 2, 3));
  const Matrix3 b = ScaleMatrix(Point3(1, 3, 1));
  KxWholeTransformCurve* curve = NewCurve(arch, a);
  // Building the curve before the first edit gives it a shape that could go stale, so the checks
  // after each edit, undo and redo also show that the old shape was dropped.
  ASSERT_NE(CurveAt(curve), nullptr);

  theHold.Begin();
  curve->SetTransform(0, Assign(b));
  theHold.Accept(L"place");
  EXPECT_TRUE(MapsPointByPoint(CurveAt(arch), CurveAt(curve), Ge(b), 1e-6));
  theHold.Begin();
  ASSERT_EQ(curve->SetInputCurve(circle), Kx::Success);
  theHold.Accept(L"input");
  EXPECT_EQ(curve->InputCurve(), circle);
  EXPECT_TRUE(MapsPointByPoint(CurveAt(circle), CurveAt(curve), Ge(b), 1e-6));

  // The last step comes back first: this undoes the change of input and leaves the placement at b.
  // The next Restore takes the placement back to a.
  ASSERT_TRUE(theHold.Restore());
  EXPECT_EQ(curve->InputCurve(), arch);
  EXPECT_TRUE(MapsPointByPoint(CurveAt(arch), CurveAt(curve), Ge(b), 1e-6));
  ASSERT_TRUE(theHold.Restore());
  EXPECT_TRUE(MapsPointByPoint(CurveAt(arch), CurveAt(curve), Ge(a), 1e-6));
  ASSERT_TRUE(theHold.Redo());
  ASSERT_TRUE(theHold.Redo());
  EXPECT_EQ(curve->InputCurve(), circle);
  EXPECT_TRUE(MapsPointByPoint(CurveAt(circle), CurveAt(curve), Ge(b), 1e-6));
}

TEST_F(KxTransformCurveTest, AnInputThatDependsOnTheCurveIsRefused) {
  auto* line = new LineCurve(model, &m_arch);
  KxWholeTransformCurve* first = NewCurve(line, TransMatrix(Point3(1, 0, 0)));
  KxWholeTransformCurve* second = NewCurve(first, TransMatrix(Point3(0, 1, 0)));
  // The hold is open only so that the records of the refused calls can be counted; both checks on
  // first must run before it is accepted.
  theHold.Begin();
  EXPECT_EQ(first->SetInputCurve(first), Kx::Failure);
  // second already takes first as its input, so this would close a loop of two in which each curve
  // waits for the other's shape. The call before it is the same loop with one curve.
  EXPECT_EQ(first->SetInputCurve(second), Kx::Failure);
  EXPECT_EQ(theHold.OpenRecordCount(), 0) << "a refused input records nothing";
  theHold.Accept();
  EXPECT_EQ(first->InputCurve(), line);
  // The chain itself still builds: each link maps its own input.
  EXPECT_TRUE(MapsPointByPoint(CurveAt(line), CurveAt(second), Ge(TransMatrix(Point3(1, 1, 0)))));
}

TEST_F(KxTransformCurveTest, ItMovesWithItsInputOnlyWhenTheInputIsMoved) {
  auto* line = new LineCurve(model, &m_arch);
  auto* other = new LineCurve(model, &m_circle);
  KxWholeTransformCurve* curve = NewCurve(line, Matrix3::Identity());
  KxObjectIdSet withInput, without;
  withInput.Add(line->ObjectId());
  without.Add(other->ObjectId());
  EXPECT_EQ(curve->IsTransformable(without), 1);
  EXPECT_EQ(curve->ImplicitTransform(withInput), 1);
  // The answer hangs on the input's id being in the set: withInput holds it and gives 1, while
  // without names an unrelated curve and gives 0.
  EXPECT_EQ(curve->ImplicitTransform(without), 0);
}

TEST_F(KxTransformCurveTest, ATrimmedTransformCurveHandsItsOperationsToItsInput) {
  auto* line = new LineCurve(model, &m_arch);
  auto* circle = new LineCurve(model, &m_circle);
  KxWholeTransformCurve* whole = NewCurve(line, TransMatrix(Point3(0, 0, 2)));
  auto* g = new TestGenerator(model, whole, 0.5);
  ASSERT_EQ(g->TrimCurve(Kx::TrimKeep), Kx::Success);
  auto* trimmed = KxTrimmedTransformCurve::Cast(g->Trimmed());
  ASSERT_NE(trimmed, nullptr);
  EXPECT_EQ(trimmed->InputCurve(), line);
  EXPECT_EQ(trimmed->GetTransformId(), whole->GetTransformId());
  // trimmed is cut from whole and hands its input on to it, so taking itself as input would make
  // whole depend on its own result.
  EXPECT_EQ(trimmed->SetInputCurve(trimmed), Kx::Failure);
  ASSERT_EQ(trimmed->SetInputCurve(circle), Kx::Success);
  EXPECT_EQ(whole->InputCurve(), circle);
  // The new placement replaces the old one and is not added to it: from z = 2 the result is z =
  // -2, not 0.
  trimmed->SetTransform(0, Assign(TransMatrix(Point3(0, 0, -2))));
  EXPECT_TRUE(MatrixAt(whole, 0).isEqualTo(Ge(TransMatrix(Point3(0, 0, -2))), kFloatTol));
  // The trim follows the whole curve's new shape: its start is the moved circle's.
  TqGePoint3d start;
  ZqCurve* cut = CurveAt(trimmed);
  ASSERT_NE(cut, nullptr);
  ASSERT_EQ(cut->Evaluate(Start(cut), start), ZqI::eOk);
  // The unit circle starts at (1, 0, 0) and the kept part begins at that start, so the placement
  // by -2 in z puts it at (1, 0, -2).
  EXPECT_LT(start.distanceTo(TqGePoint3d(1, 0, -2)), 1e-6);
}

TEST_F(KxTransformCurveTest, ASceneRoundTripKeepsInputAndPlacement) {
  // The stored curve is a test class, so it has to be registered before the round trip for loading
  // to be able to create it.
  dependenttest::StoredCurve::Register();
  auto* input = new dependenttest::StoredCurve(nullptr, m_arch);
  const Matrix3 m = ScaleMatrix(Point3(1, 2, 1)) * TransMatrix(Point3(0, 0, 4));
  auto* curve = new KxWholeTransformCurve(nullptr, input, Assign(m));
  holder.Add(curve);
  ReferenceTarget* loaded = dependenttest::SceneRoundTrip(curve);
  ASSERT_NE(loaded, nullptr);
  holder.Add(loaded);
  auto* copy = KxWholeTransformCurve::Cast(dynamic_cast<KxRuntimeTypeable*>(loaded));
  ASSERT_NE(copy, nullptr);
  ASSERT_NE(copy->InputCurve(), nullptr);
  // The copy must have an input of its own. If it pointed at the original, the shape check below
  // would compare the input with itself and prove nothing about what was loaded.
  EXPECT_NE(copy->InputCurve(), input);
  EXPECT_TRUE(MatrixAt(copy, 0).isEqualTo(Ge(m), kFloatTol));
  EXPECT_TRUE(MapsPointByPoint(CurveAt(input), CurveAt(copy), Ge(m), 1e-6));
}

TEST_F(KxTransformCurveTest, LoadingRegistrationAndDamagedSlotsGiveEmptyCurves) {
  for (Kx::Types code : {Kx::KxWholeTransformCurveType, Kx::KxTrimmedTransformCurveType}) {
    LoadFactory factory = ClassRegistry::Find(KxClassIdOf(code), kKxSuperClassId);
    ASSERT_NE(factory, nullptr);
    ReferenceTarget* loading = factory();
    ASSERT_NE(loading, nullptr);
    // The holder takes a reference at once, so the loaded object is looked after even when one of
    // the ASSERTs that follow leaves the test.
    holder.Add(loading);
    auto* made = dynamic_cast<KxRuntimeTypeable*>(loading);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->Type(), code);
    EXPECT_TRUE(made->IsKindOf(Kx::KxTransformCurveType));
  }
  KxWholeTransformCurve empty;
  // A damaged file could put anything in a slot: only a curve and a transform are taken.
  auto* notACurve = new KxTransform(model, L"T", MakeIdentityPacket());
  // The slot is assigned directly, as loading would do it, which goes round the checks of
  // SetInputCurve. A transform is a fitting object for the other slot but not for this one, so the
  // input stays null and no curve is built.
  empty.AssignReferenceSlot(KxWholeTransformCurve::kInputSlot, notACurve);
  EXPECT_EQ(empty.InputCurve(), nullptr);
  EXPECT_EQ(CurveAt(&empty), nullptr);
}

}  // namespace
