// Slots of the points on curves and of point offset points given a target of the wrong kind, as a
// damaged file does: the point refuses it, keeps its old target and no link the slot does not show
// (such a link would keep the target alive for ever), and a scene holding such a slot fails to load.
// Also that the test curve is of no real curve family, so the families' input slots refuse it.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "PointCurveSupport.h"
#include "curves/KxMirrorCurve.h"
#include "curves/KxOffsetCurve.h"
#include "curves/KxTransformCurve.h"
#include "params/KxCurveCurveIntersectionPoint.h"
#include "params/KxCurveParameterPoint.h"
#include "params/KxPointOffsetPoint.h"

namespace {

using pointtest::Line;

class KxPointSlotFaultsTest : public pointtest::CurvePointFixture {
 protected:
  void SetUp() override {
    CurvePointFixture::SetUp();
    m_line = NewLine(m_segment);
    m_real = new KxReal(m_model, L"Position", 0.5, 0);
    m_point = new KxNonDependentPoint(m_model, TqGePoint3d(1, 2, 3));
  }

  const ZqCVCurve m_segment = Line(TqGePoint3d(0, 0, 0), TqGePoint3d(10, 0, 0));
  pointtest::SavedLine* m_line = nullptr;
  KxReal* m_real = nullptr;
  KxNonDependentPoint* m_point = nullptr;
};

struct WrongSlotCase {
  const char* name;
  std::function<ReferenceMaker*()> make;  // an object in its loading form
  int slot;
  ReferenceTarget* wrong;
  ReferenceTarget* right;  // a target the slot takes
};

TEST_F(KxPointSlotFaultsTest, ATargetOfTheWrongKindIsRefusedAndLeavesNoLink) {
  const std::vector<WrongSlotCase> cases = {
      {"parameter point curve: a real", [] { return new KxCurveParameterPoint(); }, 0, m_real, m_line},
      {"parameter point position: a curve", [] { return new KxCurveParameterPoint(); }, 1, m_line, m_real},
      {"parameter point offset: a point", [] { return new KxCurveParameterPoint(); }, 2, m_point, m_real},
      {"intersection point first curve: a point", [] { return new KxCurveCurveIntersectionPoint(); }, 0,
       m_point, m_line},
      {"intersection point second curve: a real", [] { return new KxCurveCurveIntersectionPoint(); }, 1,
       m_real, m_line},
      {"offset point input: a curve", [] { return new KxPointOffsetPoint(); }, 0, m_line, m_point},
      {"offset point offset: a point", [] { return new KxPointOffsetPoint(); }, 3, m_point, m_real},
  };
  for (const WrongSlotCase& c : cases) {
    SCOPED_TRACE(c.name);
    ReferenceMaker* maker = c.make();
    Held(dynamic_cast<ReferenceTarget*>(maker));
    const int dependents = c.wrong->DependentCount();
    EXPECT_FALSE(maker->ReplaceReference(c.slot, c.wrong));
    EXPECT_EQ(maker->ReferenceSlotTarget(c.slot), nullptr);
    EXPECT_EQ(maker->LinkCountTo(c.wrong), 0);
    EXPECT_EQ(c.wrong->DependentCount(), dependents);
    // With a sound target in place, the wrong one leaves it there, linked once.
    ASSERT_TRUE(maker->ReplaceReference(c.slot, c.right));
    EXPECT_FALSE(maker->ReplaceReference(c.slot, c.wrong));
    EXPECT_EQ(maker->ReferenceSlotTarget(c.slot), c.right);
    EXPECT_EQ(maker->LinkCountTo(c.right), 1);
    EXPECT_EQ(maker->LinkCountTo(c.wrong), 0);
    EXPECT_EQ(c.wrong->DependentCount(), dependents);
  }
}

TEST_F(KxPointSlotFaultsTest, ASceneWhosePointNamesARealAsItsCurveFailsToLoad) {
  auto* point = Held(new KxCurveParameterPoint());
  auto* real = Held(new KxReal(nullptr, L"Position", 0.5, 0));
  std::vector<uint8_t> bytes;
  std::string error;
  std::vector<SceneFile::RawObject> objects;
  for (ReferenceTarget* root : {static_cast<ReferenceTarget*>(point), static_cast<ReferenceTarget*>(real)}) {
    std::vector<SceneFile::RawObject> records;
    ASSERT_TRUE(SceneFile::Save(root, bytes, {}, &error)) << error;
    ASSERT_TRUE(SceneFile::Decompose(bytes, records));
    ASSERT_EQ(records.size(), 1u);
    objects.push_back(records[0]);
  }
  ASSERT_EQ(objects[0].slots.size(), 2u + KxCurveParameterPoint::kOffsetCount);
  objects[0].slots[0] = 1;
  ReferenceTarget* loaded = SceneFile::Load(SceneFile::Compose(objects), &error);
  if (loaded != nullptr) Held(loaded);  // so a wrong answer leaks nothing more
  EXPECT_EQ(loaded, nullptr);
  EXPECT_NE(error.find("refused"), std::string::npos) << error;
  // As its position the real is taken.
  objects[0].slots[0] = -1;
  objects[0].slots[1] = 1;
  loaded = SceneFile::Load(SceneFile::Compose(objects), &error);
  ASSERT_NE(loaded, nullptr) << error;
  Held(loaded);
}

TEST_F(KxPointSlotFaultsTest, TheTestCurveIsOfNoRealFamily) {
  EXPECT_EQ(KxTransformCurve::Cast(m_line), nullptr);
  EXPECT_EQ(KxOffsetCurve::Cast(m_line), nullptr);
  EXPECT_EQ(KxMirrorCurve::Cast(m_line), nullptr);
  // So a trimmed curve of a real family refuses it as its input.
  for (KxCurve* trimmed : std::vector<KxCurve*>{new KxTrimmedTransformCurve(), new KxTrimmedOffsetCurve(),
                                                new KxTrimmedMirrorCurve()}) {
    Held(trimmed);
    EXPECT_FALSE(trimmed->ReplaceReference(0, m_line)) << trimmed->Type();
    EXPECT_EQ(trimmed->LinkCountTo(m_line), 0) << trimmed->Type();
  }
}

}  // namespace
