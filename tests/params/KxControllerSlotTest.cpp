// Controller slots given a controller of another value type, as a damaged file, an undo record or a
// client may do: a controller writes its own value type through the pointer its owner passes, so a
// Matrix3 controller in a point slot or a Point3 controller in a float slot would write past the value.
// Every slot takes only its own kind and keeps no link to a refused one.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "ParamsTestSupport.h"
#include "core/KxMasterControl.h"
#include "params/KxNonDependentCV.h"
#include "params/KxNonDependentCVLite.h"
#include "params/KxNonDependentPoint.h"
#include "params/KxReal.h"
#include "params/KxTransform.h"

namespace {

enum class Kind { kFloat, kPoint3, kMatrix3, kMasterPoint };

Control* NewController(Kind kind) {
  switch (kind) {
    case Kind::kFloat:
      return NewDefaultFloatController();
    case Kind::kPoint3:
      return NewDefaultPoint3Controller();
    case Kind::kMatrix3:
      return NewDefaultMatrix3Controller();
    case Kind::kMasterPoint:
      return NewDefaultMasterPointController();
  }
  return nullptr;
}

struct SlotCase {
  const char* name;
  std::function<ReferenceMaker*()> make;  // the owner in its loading form
  int slot;
  Kind kind;  // what the slot takes
};

class KxControllerSlotTest : public paramstest::ParamsFixture {};

TEST_F(KxControllerSlotTest, EverySlotTakesOnlyControllersOfItsOwnValueType) {
  const std::vector<SlotCase> cases = {
      {"real value", [] { return new KxReal(); }, 0, Kind::kFloat},
      {"transform placement", [] { return new KxTransform(); }, 0, Kind::kMatrix3},
      {"free vertex position", [] { return new KxNonDependentCV(); }, 0, Kind::kPoint3},
      {"free vertex weight", [] { return new KxNonDependentCV(); }, 1, Kind::kFloat},
      {"light vertex position", [] { return new KxNonDependentCVLite(); }, 0, Kind::kPoint3},
      {"light vertex weight", [] { return new KxNonDependentCVLite(); }, 1, Kind::kFloat},
      {"free point position", [] { return new KxNonDependentPoint(); }, 0, Kind::kPoint3},
      {"master control", [] { return new KxMasterControl(); }, 0, Kind::kMasterPoint},
  };
  for (const SlotCase& c : cases) {
    for (Kind other : {Kind::kFloat, Kind::kPoint3, Kind::kMatrix3, Kind::kMasterPoint}) {
      if (other == c.kind) continue;
      SCOPED_TRACE(testing::Message() << c.name << ", offered kind " << static_cast<int>(other));
      ReferenceMaker* owner = c.make();
      Held(dynamic_cast<ReferenceTarget*>(owner));
      Control* wrong = Held(NewController(other));
      Control* right = Held(NewController(c.kind));
      EXPECT_FALSE(owner->ReplaceReference(c.slot, wrong));
      EXPECT_EQ(owner->ReferenceSlotTarget(c.slot), nullptr);
      EXPECT_EQ(owner->LinkCountTo(wrong), 0);
      // With its own kind in place, the wrong one leaves it there; undo of the change restores it.
      ASSERT_TRUE(owner->ReplaceReference(c.slot, right));
      EXPECT_FALSE(owner->ReplaceReference(c.slot, wrong));
      EXPECT_EQ(owner->ReferenceSlotTarget(c.slot), right);
      EXPECT_EQ(owner->LinkCountTo(right), 1);
      EXPECT_EQ(owner->LinkCountTo(wrong), 0);
      theHold.Begin();
      ASSERT_TRUE(owner->ReplaceReference(c.slot, nullptr));
      theHold.Accept();
      ASSERT_TRUE(theHold.Restore());
      EXPECT_EQ(owner->ReferenceSlotTarget(c.slot), right);
    }
  }
}

// Evaluation through a slot that took its own kind writes only the owner's value type: a real keyed
// through its float controller and a vertex through its point and weight controllers read back.
TEST_F(KxControllerSlotTest, OwnKindsEvaluateThroughTheirSlots) {
  auto* real = new KxReal(m_model, L"R", 1.0, 0);
  auto* cv = new KxNonDependentCV(m_model, ZqControlVertex(1, 2, 3, 1));
  SetAnimateMode(true);
  real->SetReal(10, 4.0);
  cv->SetCV(10, ZqControlVertex(4, 5, 6, 2));
  SetAnimateMode(false);
  ASSERT_NE(real->GetController(), nullptr);
  ASSERT_NE(cv->PointController(), nullptr);
  Interval valid = InfiniteTimeInterval;
  EXPECT_DOUBLE_EQ(real->GetReal(10, valid), 4.0);
  valid = InfiniteTimeInterval;
  const ZqControlVertex* at = cv->GetCV(10, valid);  // owned by the vertex
  ASSERT_NE(at, nullptr);
  EXPECT_NEAR(at->x, 4.0, 1e-6);
  EXPECT_NEAR(at->w, 2.0, 1e-6);
  // Swapping the two animated slots' controllers is refused both ways.
  EXPECT_FALSE(real->ReplaceReference(0, cv->PointController()));
  EXPECT_FALSE(cv->ReplaceReference(0, real->GetController()));
}

}  // namespace
