// KxTransform: the controller it starts with, keys read back at and between times, the layout message
// when it becomes animated, the controller made on demand after its animation was removed,
// re-parenting that keeps the world placement, unit rescaling, copying a transform's animation, and the
// animation tree.
#include <gtest/gtest.h>

#include <cmath>

#include "geom/TqGePlane.h"
#include "host/RefChangeRestore.h"
#include "params/KxTransform.h"
#include "params/ParamsTestSupport.h"
#include "ui/KxUITransform.h"

namespace {

using paramstest::ChangeCounter;
using paramstest::KeyTimesOf;
using paramstest::NearMatrix;
using paramstest::SameInterval;

constexpr double kFloatTol = 1e-5;

TqGeMatrix3d Placement(double angle, double sx, double sy, double sz, double tx, double ty, double tz) {
  return KxTransform::GeMat(ScaleMatrix(Point3(sx, sy, sz)) * RotateZMatrix(static_cast<float>(angle)) *
                            TransMatrix(Point3(tx, ty, tz)));
}

SetXFormPacket Assign(const TqGeMatrix3d& m) { return MakeAssignPacket(KxTransform::OvrexMat(m)); }

class KxTransformTest : public paramstest::ParamsFixture {
 protected:
  KxTransform* NewTransform(const TqGeMatrix3d& m) {
    return new KxTransform(m_model, L"Transform", Assign(m));
  }
  static TqGeMatrix3d At(KxTransform* x, int t) {
    Interval valid = InfiniteTimeInterval;
    return x->GetTransform(t, valid);
  }
  // A transform keyed at 0 (a), 10 (b) and 20 (c) in animate mode.
  KxTransform* Keyed(const TqGeMatrix3d& a, const TqGeMatrix3d& b, const TqGeMatrix3d& c) {
    KxTransform* x = NewTransform(a);
    SetAnimateMode(true);
    x->SetTransform(10, Assign(b));
    x->SetTransform(20, Assign(c));
    SetAnimateMode(false);
    return x;
  }

  const TqGeMatrix3d m_a = Placement(0.0, 1, 1, 1, 1, 2, 3);
  const TqGeMatrix3d m_b = Placement(0.5, 2, 1, 1, -4, 0, 8);
  const TqGeMatrix3d m_c = Placement(-1.0, 1, 1, -1, 0, 6, 0);
};

TEST_F(KxTransformTest, MadeWithAPacketItStartsWithAControllerHoldingIt) {
  KxTransform* x = NewTransform(m_b);
  ASSERT_NE(x->GetController(), nullptr);
  EXPECT_EQ(m_model->GetObject(x->PersistentId()), x);
  EXPECT_EQ(x->AutoCreated(), 1);
  EXPECT_STREQ(x->Name(), L"Transform");
  EXPECT_TRUE(NearMatrix(At(x, 0), m_b, kFloatTol));
  EXPECT_TRUE(NearMatrix(At(x, 50), m_b, kFloatTol));
  EXPECT_FALSE(x->IsAnimated());
  EXPECT_EQ(x->StoredPacket(), Assign(m_b));

  KxTransform* identity = new KxTransform(m_model, L"Transform", MakeIdentityPacket(), m_b);
  ASSERT_NE(identity->GetController(), nullptr);
  EXPECT_TRUE(At(identity, 0).isIdentity());

  KxTransform loading;
  EXPECT_EQ(loading.GetController(), nullptr);
  EXPECT_TRUE(loading.StoredMatrix().isIdentity());
  EXPECT_EQ(loading.StoredPacket(), SetXFormPacket());
}

TEST_F(KxTransformTest, EditedAtSeveralTimesItReadsBackItsKeys) {
  KxTransform* x = Keyed(m_a, m_b, m_c);
  EXPECT_EQ(KeyTimesOf(x->GetController()), (std::vector<int>{0, 10, 20}));
  EXPECT_TRUE(x->IsAnimated());
  struct Case {
    int t;
    const TqGeMatrix3d* m;
    Interval valid;
  } cases[] = {{-5, &m_a, Interval(INT_MIN, 0)},
               {0, &m_a, Interval(INT_MIN, 0)},
               {10, &m_b, Interval(10, 10)},
               {20, &m_c, Interval(20, INT_MAX)},
               {30, &m_c, Interval(20, INT_MAX)}};
  for (const Case& c : cases) {
    Interval valid = InfiniteTimeInterval;
    EXPECT_TRUE(NearMatrix(x->GetTransform(c.t, valid), *c.m, kFloatTol)) << c.t;
    EXPECT_TRUE(SameInterval(valid, c.valid)) << c.t;
    EXPECT_TRUE(SameInterval(x->ValidityInterval(c.t), c.valid)) << c.t;
  }
  // Between keys the translation is interpolated and valid only at that instant.
  Interval valid = InfiniteTimeInterval;
  const TqGeMatrix3d half = x->GetTransform(5, valid);
  EXPECT_NEAR(half(0, 3), -1.5, kFloatTol);
  EXPECT_NEAR(half(2, 3), 5.5, kFloatTol);
  EXPECT_TRUE(SameInterval(valid, Interval(5, 5)));
  // The cache answers within its interval, the controller outside it.
  EXPECT_TRUE(NearMatrix(At(x, 25), m_c, kFloatTol));
  EXPECT_TRUE(NearMatrix(At(x, 0), m_a, kFloatTol));
}

TEST_F(KxTransformTest, BecomingAnimatedIsAnnouncedToTheDependents) {
  KxTransform* x = NewTransform(m_a);
  ChangeCounter* counter = Held(new ChangeCounter());
  counter->Add(x);
  counter->ClearLog();
  At(x, 0);
  x->SetTransform(0, Assign(m_b));
  EXPECT_EQ(counter->Layouts(), 0);
  EXPECT_EQ(counter->Changes(), 1);
  EXPECT_TRUE(NearMatrix(At(x, 7), m_b, kFloatTol));
  SetAnimateMode(true);
  x->SetTransform(10, Assign(m_c));  // a key after time 0
  EXPECT_TRUE(x->IsAnimated());
  EXPECT_EQ(counter->Layouts(), 1);
  x->SetTransform(20, Assign(m_a));
  EXPECT_EQ(counter->Layouts(), 1);
}

TEST_F(KxTransformTest, AfterRemoveAnimationTheNextEditSeedsThePresentPlacementAtZero) {
  KxTransform* x = Keyed(m_a, m_b, m_c);
  const TqGeMatrix3d at5 = At(x, 5);
  EXPECT_EQ(x->RemoveAnimation(5), Kx::Success);
  EXPECT_EQ(x->GetController(), nullptr);
  EXPECT_FALSE(x->IsAnimated());
  EXPECT_TRUE(NearMatrix(At(x, 20), at5, 0.0));

  SetAnimateMode(true);
  theHold.Begin();
  x->SetTransform(15, Assign(m_c));
  // Only putting the new controller into its slot is recorded (its seed is made suspended).
  int slotChanges = 0;
  for (int i = 0; i < theHold.OpenRecordCount(); ++i) {
    if (dynamic_cast<const RefChangeRestore*>(theHold.OpenRecord(i)) != nullptr) ++slotChanges;
  }
  EXPECT_EQ(slotChanges, 1);
  theHold.Accept();
  SetAnimateMode(false);
  ASSERT_NE(x->GetController(), nullptr);
  EXPECT_EQ(KeyTimesOf(x->GetController()), (std::vector<int>{0, 15}));
  EXPECT_TRUE(NearMatrix(At(x, 0), at5, kFloatTol));
  EXPECT_TRUE(NearMatrix(At(x, 15), m_c, kFloatTol));

  // Outside animate mode the new controller takes the packet as its one value (the host's rule).
  KxTransform* y = NewTransform(m_a);
  y->RemoveAnimation(0);
  y->SetTransform(5, Assign(m_b));
  ASSERT_NE(y->GetController(), nullptr);
  EXPECT_TRUE(NearMatrix(At(y, 0), m_b, kFloatTol));
}

TEST_F(KxTransformTest, RemoveAnimationAwayFromTheLastReadFixesThePlacementAtItsOwnTime) {
  KxTransform* x = Keyed(m_a, m_b, m_c);
  At(x, 0);  // cached, valid up to time 0
  EXPECT_EQ(x->RemoveAnimation(10), Kx::Success);
  EXPECT_TRUE(NearMatrix(x->StoredMatrix(), m_b, kFloatTol));
  EXPECT_TRUE(NearMatrix(At(x, 0), m_b, kFloatTol));
}

TEST_F(KxTransformTest, ThreeArgumentSetTransformMakesAControllerOnlyAwayFromZero) {
  KxTransform* x = NewTransform(m_a);
  x->RemoveAnimation(0);
  TqGeMatrix3d fine = m_b;
  fine(0, 3) = 0.1;  // not a float
  x->SetTransform(0, Assign(m_b), fine);
  EXPECT_EQ(x->GetController(), nullptr);
  EXPECT_TRUE(NearMatrix(At(x, 3), fine, 0.0));
  EXPECT_EQ(x->StoredPacket(), Assign(m_b));

  SetAnimateMode(true);
  x->SetTransform(7, Assign(m_c), m_c);
  SetAnimateMode(false);
  ASSERT_NE(x->GetController(), nullptr);
  EXPECT_EQ(KeyTimesOf(x->GetController()), (std::vector<int>{0, 7}));
  // Seeded with the placement it had, not with the packet last stored.
  EXPECT_TRUE(NearMatrix(At(x, 0), fine, kFloatTol));
  EXPECT_TRUE(NearMatrix(At(x, 7), m_c, kFloatTol));

  // After the animation is removed the last packet may be a relative move, which is no placement: a
  // controller seeded with it would put the transform elsewhere at time 0.
  KxTransform* moved = NewTransform(m_a);
  SetXFormPacket step = MakeIdentityPacket();
  step.point = Point3(1, 1, 1);
  SetAnimateMode(true);
  moved->SetTransform(10, step);
  SetAnimateMode(false);
  const TqGeMatrix3d at10 = At(moved, 10);
  moved->RemoveAnimation(10);
  SetAnimateMode(true);
  theHold.Begin();
  moved->SetTransform(20, Assign(m_b), m_b);
  theHold.Accept();
  SetAnimateMode(false);
  ASSERT_NE(moved->GetController(), nullptr);
  EXPECT_TRUE(NearMatrix(At(moved, 0), at10, kFloatTol));
  EXPECT_TRUE(NearMatrix(At(moved, 20), m_b, kFloatTol));
  // The hold was not suspended: undo takes the new controller away again.
  ASSERT_TRUE(theHold.Restore());
  EXPECT_EQ(moved->GetController(), nullptr);
  EXPECT_TRUE(NearMatrix(At(moved, 20), at10, 0.0));
  ASSERT_TRUE(theHold.Redo());
  ASSERT_NE(moved->GetController(), nullptr);
  EXPECT_TRUE(NearMatrix(At(moved, 20), m_b, kFloatTol));
}

TEST_F(KxTransformTest, ReParentingKeepsTheWorldPlacement) {
  const TqGeMatrix3d oldParent = Placement(0.3, 1, 2, 1, 5, 0, -1);
  TqGeMatrix3d mirror;
  mirror.setToMirroring(TqGePlane(TqGePoint3d(1, 0, 0), TqGeVector3d(1, 0, 0)));
  const TqGeMatrix3d newParents[] = {TqGeMatrix3d(), Placement(-0.8, 0.5, 0.5, 0.5, 0, 3, 0),
                                     mirror * Placement(1.2, 1, 1, 1, 2, 2, 2)};
  for (const TqGeMatrix3d& newParent : newParents) {
    KxTransform* keyed = Keyed(m_a, m_b, m_c);
    KxTransform* still = NewTransform(m_b);
    still->RemoveAnimation(0);  // re-parented without a controller
    ASSERT_EQ(still->GetController(), nullptr);
    const int times[] = {0, 10, 20};
    TqGeMatrix3d worldBefore[3];
    for (int i = 0; i < 3; ++i) worldBefore[i] = oldParent * At(keyed, times[i]);
    const TqGeMatrix3d stillBefore = oldParent * At(still, 0);

    keyed->RebaseParentFrame(oldParent, newParent);
    still->RebaseParentFrame(oldParent, newParent);

    for (int i = 0; i < 3; ++i) {
      EXPECT_TRUE(NearMatrix(newParent * At(keyed, times[i]), worldBefore[i], 1e-4)) << times[i];
    }
    ASSERT_NE(still->GetController(), nullptr);
    EXPECT_TRUE(NearMatrix(newParent * At(still, 0), stillBefore, 1e-4));
    EXPECT_TRUE(NearMatrix(newParent * At(still, 40), stillBefore, 1e-4));
  }
}

TEST_F(KxTransformTest, RescaleWorldUnitsScalesTranslationsAndKeepsTheAxes) {
  const TqGeMatrix3d scaled = Placement(0.4, 3, 3, 3, 1, -2, 4);
  KxTransform* still = NewTransform(scaled);
  still->RemoveAnimation(0);
  still->RescaleWorldUnits(2.0f);
  const TqGeMatrix3d after = At(still, 0);
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(after(r, c), scaled(r, c), 1e-12);
    EXPECT_NEAR(after(r, 3), 2 * scaled(r, 3), 1e-12);
  }

  // An owner scales its local positions by the same factor: the world position scales with them.
  TqGeMatrix3d twice;
  twice.setToScaling(2.0);
  TqGePoint3d local(0.5, -1, 2);
  TqGePoint3d world = local;
  world.transformBy(scaled).transformBy(twice);
  local.transformBy(twice).transformBy(after);
  EXPECT_NEAR(local.distanceTo(world), 0.0, 1e-12);

  KxTransform* keyed = Keyed(m_a, m_b, m_c);
  keyed->RescaleWorldUnits(-1.0f);
  const TqGeMatrix3d* keys[] = {&m_a, &m_b, &m_c};
  for (int i = 0; i < 3; ++i) {
    TqGeMatrix3d expected = *keys[i];
    expected.setTranslation(keys[i]->translation() * -1.0);
    EXPECT_TRUE(NearMatrix(At(keyed, 10 * i), expected, kFloatTol)) << i;
  }
}

TEST_F(KxTransformTest, CopyTransformFromClonesTheOthersAnimation) {
  KxTransform* source = Keyed(m_a, m_b, m_c);
  KxTransform* target = NewTransform(m_c);
  // Held so it outlives the copy: a freed controller's address may be handed to the new one.
  Control* before = Held(target->GetController());
  At(target, 0);
  target->CopyTransformFrom(*source);
  ASSERT_NE(target->GetController(), nullptr);
  EXPECT_NE(target->GetController(), before);
  EXPECT_EQ(target->LinkCountTo(before), 0);
  EXPECT_NE(target->GetController(), source->GetController());
  EXPECT_EQ(KeyTimesOf(target->GetController()), (std::vector<int>{0, 10, 20}));
  EXPECT_TRUE(target->ValidityInterval().Empty());
  EXPECT_TRUE(NearMatrix(At(target, 10), m_b, kFloatTol));

  KxTransform* fixed = NewTransform(m_b);
  fixed->RemoveAnimation(0);
  target->CopyTransformFrom(*fixed);
  EXPECT_EQ(target->GetController(), nullptr);
  EXPECT_TRUE(NearMatrix(At(target, 10), m_b, kFloatTol));
}

TEST_F(KxTransformTest, CopyTakesPlacementPacketAndTheControllerPointer) {
  KxTransform* x = Keyed(m_a, m_b, m_c);
  At(x, 10);
  KxTransform* copy = KxTransform::Cast(x->Copy());
  ASSERT_NE(copy, nullptr);
  Held(copy);
  EXPECT_EQ(copy->GetController(), x->GetController());
  EXPECT_EQ(copy->StoredPacket(), x->StoredPacket());
  EXPECT_TRUE(NearMatrix(copy->StoredMatrix(), x->StoredMatrix(), 0.0));
  EXPECT_TRUE(copy->ValidityInterval().Empty());
}

TEST_F(KxTransformTest, AnimationTreeShowsTheControllerAsTransform) {
  KxTransform* x = NewTransform(m_a);
  EXPECT_EQ(x->SubAnimCount(), 1);
  EXPECT_EQ(x->SubAnimAt(0), x->GetController());
  EXPECT_EQ(x->ControllerSubAnimName(0), WStr(L"Transform"));
  EXPECT_EQ(x->ControllerSubAnimName(3), WStr(L"Transform"));
  EXPECT_TRUE(x->HideOwnTreeLevel());
  EXPECT_FALSE(x->ShowInAnimGraph());
  EXPECT_EQ(x->ClassID(), HostClassId(0x91919191u, 0x1DEB05CEu));
  KxUIObject* facade = x->UIObject(0);
  ASSERT_NE(KxUITransform::Cast(facade), nullptr);
  EXPECT_EQ(KxUITransform::Cast(facade)->Transform(), x);
  EXPECT_EQ(x->UIObject(1), facade);
}

}  // namespace

// A fixed placement and then the first controller-making edit in one hold: the new controller is seeded
// with the fixed placement, so undo must take the controller away, not only the stored matrix.
TEST_F(KxTransformTest, UndoOfAPlacementAndTheEditThatMakesAControllerRestoresThePlacement) {
  KxTransform* x = NewTransform(m_a);
  x->RemoveAnimation(0);
  ASSERT_EQ(x->GetController(), nullptr);
  theHold.Begin();
  x->SetTransform(0, Assign(m_b), m_b);
  SetAnimateMode(true);
  x->SetTransform(15, Assign(m_c));
  SetAnimateMode(false);
  theHold.Accept();
  ASSERT_NE(x->GetController(), nullptr);
  EXPECT_TRUE(NearMatrix(At(x, 0), m_b, kFloatTol));

  ASSERT_TRUE(theHold.Restore());
  EXPECT_EQ(x->GetController(), nullptr);
  for (int t : {0, 15, 30}) EXPECT_TRUE(NearMatrix(At(x, t), m_a, kFloatTol)) << t;

  ASSERT_TRUE(theHold.Redo());
  ASSERT_NE(x->GetController(), nullptr);
  EXPECT_TRUE(NearMatrix(At(x, 0), m_b, kFloatTol));
  EXPECT_TRUE(NearMatrix(At(x, 15), m_c, kFloatTol));
}
