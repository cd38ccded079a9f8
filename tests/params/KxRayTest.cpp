// KxRay: the transform it makes for itself, the ray placed by that transform at a time, and the
// invalidation its edits send.
#include <gtest/gtest.h>

#include "params/KxRay.h"
#include "params/KxTransform.h"
#include "params/ParamsTestSupport.h"
#include "ui/KxUIRay.h"

namespace {

using paramstest::ChangeCounter;
using paramstest::SameInterval;

// Builds rays in the fixture's model from one base ray, through (1,2,3) along z with length 2, and
// checks what comes back once a packet has been applied. A packet goes into the transform object
// the ray makes for itself, and GetRay evaluates that transform at the asked time, applies it to
// the base ray and narrows the caller's interval. Each read therefore starts from a freshly
// widened interval, or the previous narrowing would leak into the next check.
class KxRayTest : public paramstest::ParamsFixture {
 protected:
  KxRay* NewRay(const SetXFormPacket& packet) {
    return new KxRay(m_model, L"Axis", m_base, packet, TqGeMatrix3d::kIdentity);
  }
  const TqGeRay3d m_base{TqGePoint3d(1, 2, 3), TqGeVector3d(0, 0, 2)};
};

TEST_F(KxRayTest, MadeWithTheIdentityPacketItAnswersItsRayAtAllTimes) {
  KxRay* ray = NewRay(MakeIdentityPacket());
  EXPECT_EQ(ray->AutoCreated(), 1);
  EXPECT_STREQ(ray->Name(), L"Axis");
  EXPECT_EQ(m_model->GetObject(ray->PersistentId()), ray);
  KxTransform* transform = KxTransform::Cast(m_model->GetObject(ray->GetTransformId()));
  ASSERT_NE(transform, nullptr);
  EXPECT_STREQ(transform->Name(), L"Transform");
  EXPECT_EQ(transform->AutoCreated(), 1);
  EXPECT_EQ(ray->ReferenceSlotTarget(0), transform);
  EXPECT_FALSE(ray->IsControllerRef(0));
  EXPECT_EQ(ray->IsTransformable(KxObjectIdSet(0, 19)), 1);
  // An unkeyed transform does not vary, so times before, at and after 0 must give the same ray and
  // leave the interval infinite.
  for (int t : {-100, 0, 35}) {
    Interval valid = InfiniteTimeInterval;
    const TqGeRay3d placed = ray->GetRay(t, valid);
    EXPECT_EQ(placed.pointOnLine(), m_base.pointOnLine());
    EXPECT_EQ(placed.direction(), m_base.direction());
    EXPECT_TRUE(SameInterval(valid, InfiniteTimeInterval));
  }
}

TEST_F(KxRayTest, SetTransformInvalidatesTheDependentsAndMovesTheRay) {
  KxRay* ray = NewRay(MakeIdentityPacket());
  ChangeCounter* counter = Held(new ChangeCounter());
  counter->Add(ray);
  Interval valid = InfiniteTimeInterval;
  // The ray is read before the log is cleared, so the edit below falls on a ray already evaluated
  // and the count holds that edit's message alone.
  ray->GetRay(0, valid);
  counter->ClearLog();

  const Matrix3 turn = RotateXMatrix(static_cast<float>(M_PI / 2)) * TransMatrix(Point3(10, 0, 0));
  // Animate mode with a time other than 0 makes this a keyed edit, which is why the ray later
  // differs between time -3 and time 10.
  SetAnimateMode(true);
  EXPECT_EQ(ray->SetTransform(10, MakeAssignPacket(turn)), Kx::Success);
  SetAnimateMode(false);
  EXPECT_EQ(counter->Changes(), 1);

  valid = InfiniteTimeInterval;
  const TqGeRay3d at10 = ray->GetRay(10, valid);
  TqGePoint3d expectedPoint = m_base.pointOnLine();
  // The quarter turn takes (1,2,3) to (1,-3,2) and the shift gives (11,-3,2). The tolerance allows
  // for the packet's matrix being held in floats.
  expectedPoint.transformBy(KxTransform::GeMat(turn));
  EXPECT_NEAR(at10.pointOnLine().x, expectedPoint.x, 1e-5);
  EXPECT_NEAR(at10.pointOnLine().y, expectedPoint.y, 1e-5);
  EXPECT_NEAR(at10.pointOnLine().z, expectedPoint.z, 1e-5);
  // The z direction turns onto -y under a quarter turn about x.
  EXPECT_NEAR(at10.direction().y, -2.0, 1e-5);
  // The base direction has length 2 and comes back as (0,-2,0): the ray is turned without being
  // normalised.
  EXPECT_NEAR(at10.direction().z, 0.0, 1e-5);
  EXPECT_TRUE(SameInterval(valid, Interval(10, INT_MAX)));
  // Before the key it is the ray as given.
  valid = InfiniteTimeInterval;
  EXPECT_EQ(ray->GetRay(-3, valid).pointOnLine(), m_base.pointOnLine());
  EXPECT_TRUE(SameInterval(valid, Interval(INT_MIN, 0)));
  valid = InfiniteTimeInterval;
  EXPECT_TRUE(paramstest::NearMatrix(ray->GetTransform(10, valid), KxTransform::GeMat(turn), 1e-5));
}

TEST_F(KxRayTest, ReParentingAndTheFacadeGoThroughTheRay) {
  KxRay* ray = NewRay(MakeAssignPacket(TransMatrix(Point3(0, 0, 5))));
  TqGeMatrix3d oldParent;
  oldParent.setToTranslation(TqGeVector3d(1, 0, 0));
  TqGeMatrix3d newParent;
  newParent.setToTranslation(TqGeVector3d(0, 4, 0));
  Interval valid = InfiniteTimeInterval;
  // Matrices apply right to left, so the parent stands on the left: shifts (1,0,0) and (0,0,5)
  // make a world shift of (1,0,5). Under the new parent the ray's own transform has to become a
  // shift of (1,-4,5).
  const TqGeMatrix3d world = oldParent * ray->GetTransform(0, valid);
  ray->RebaseParentFrame(oldParent, newParent);
  valid = InfiniteTimeInterval;
  EXPECT_TRUE(paramstest::NearMatrix(newParent * ray->GetTransform(0, valid), world, 1e-5));

  KxUIObject* facade = ray->UIObject(0);
  ASSERT_NE(KxUIRay::Cast(facade), nullptr);
  EXPECT_EQ(KxUIRay::Cast(facade)->Ray(), ray);
  EXPECT_EQ(ray->ClassID(), HostClassId(0x91919191u, 0x1DEB05CFu));

  // A default-constructed ray was given neither base ray nor packet, yet it must still answer: the
  // unit z direction and an identity transform.
  KxRay loading;
  valid = InfiniteTimeInterval;
  EXPECT_EQ(loading.GetRay(5, valid).direction(), TqGeVector3d(0, 0, 1));
  EXPECT_TRUE(loading.GetTransform(5, valid).isIdentity());
}

}  // namespace
