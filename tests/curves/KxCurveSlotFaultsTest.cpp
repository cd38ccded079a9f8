// Slots of the curves that copy another curve (transform, offset and mirror curves, whole and
// trimmed) given a target of the wrong kind, as a damaged file does: the curve refuses it, keeps its
// old target and no link the slot does not show (such a link would keep the target alive for ever), and
// a scene holding such a slot fails to load with every object it made freed.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "curves/DependentCurveTestSupport.h"
#include "curves/KxMirrorCurve.h"
#include "curves/KxOffsetCurve.h"
#include "curves/KxTransformCurve.h"
#include "params/KxReal.h"

namespace {

using curvetest::LineCurve;

// A stored curve of the test family that counts its living instances, under a class id of its own.
class CountedCurve : public dependenttest::StoredCurve {
 public:
  static constexpr HostClassId kClassId = HostClassId(0x7E570003u, 0x7E570004u);
  static int live;

  CountedCurve() { ++live; }
  CountedCurve(const CountedCurve& other) : StoredCurve(other) { ++live; }
  ~CountedCurve() override { --live; }
  KxRuntimeTypeable* Copy() const override { return new CountedCurve(*this); }
  HostClassId ClassID() override { return kClassId; }

  static void Register() {
    ClassRegistry::Register(kClassId, kKxSuperClassId,
                            []() -> ReferenceTarget* { return new CountedCurve(); });
  }
};
int CountedCurve::live = 0;

class KxCurveSlotFaultsTest : public curvetest::CurveFixture {
 protected:
  // A curve of the test family, a real and a transform, none referenced by the curves under test.
  void SetUp() override {
    m_line = new LineCurve(model, &m_segment);
    m_real = new KxReal(model, L"Distance", 1.0, 0);
    m_transform = new KxTransform(model, L"Place", MakeIdentityPacket());
  }

  // The records of the scene saved from root, to be changed and composed again.
  static std::vector<SceneFile::RawObject> Records(ReferenceTarget* root) {
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(SceneFile::Save(root, bytes, {}, &error)) << error;
    std::vector<SceneFile::RawObject> objects;
    EXPECT_TRUE(SceneFile::Decompose(bytes, objects));
    return objects;
  }

  const ZqCVCurve m_segment = curvetest::Segment();
  LineCurve* m_line = nullptr;
  KxReal* m_real = nullptr;
  KxTransform* m_transform = nullptr;
};

struct WrongSlotCase {
  const char* name;
  std::function<KxCurve*()> make;  // a curve in its loading form
  int slot;
  ReferenceTarget* wrong;
  ReferenceTarget* right;  // a target the slot takes
};

TEST_F(KxCurveSlotFaultsTest, ATargetOfTheWrongKindIsRefusedAndLeavesNoLink) {
  auto* transformCurve = new KxWholeTransformCurve(model, m_line, MakeIdentityPacket());
  const std::vector<WrongSlotCase> cases = {
      {"transform curve input: a real", [] { return new KxWholeTransformCurve(); },
       KxWholeTransformCurve::kInputSlot, m_real, m_line},
      {"transform curve placement: a curve", [] { return new KxWholeTransformCurve(); },
       KxWholeTransformCurve::kTransformSlot, m_line, m_transform},
      {"offset curve input: a transform", [] { return new KxWholeOffsetCurve(); },
       KxWholeOffsetCurve::kInputSlot, m_transform, m_line},
      {"offset curve distance: a curve", [] { return new KxWholeOffsetCurve(); },
       KxWholeOffsetCurve::kOffsetSlot, m_line, m_real},
      {"mirror curve input: a real", [] { return new KxWholeMirrorCurve(); }, KxWholeMirrorCurve::kInputSlot,
       m_real, m_line},
      {"mirror curve plane: a real", [] { return new KxWholeMirrorCurve(); },
       KxWholeMirrorCurve::kTransformSlot, m_real, m_transform},
      {"mirror curve offset: a transform", [] { return new KxWholeMirrorCurve(); },
       KxWholeMirrorCurve::kOffsetSlot, m_transform, m_real},
      // A trimmed curve cuts a curve of its own family only.
      {"trimmed transform curve input: another family's curve", [] { return new KxTrimmedTransformCurve(); },
       KxTrimmedTransformCurve::kInputSlot, m_line, transformCurve},
      {"trimmed transform curve input: a real", [] { return new KxTrimmedTransformCurve(); },
       KxTrimmedTransformCurve::kInputSlot, m_real, transformCurve},
      {"trimmed offset curve input: another family's curve", [] { return new KxTrimmedOffsetCurve(); },
       KxTrimmedOffsetCurve::kInputSlot, transformCurve, nullptr},
      {"trimmed mirror curve input: another family's curve", [] { return new KxTrimmedMirrorCurve(); },
       KxTrimmedMirrorCurve::kInputSlot, m_line, nullptr},
  };
  for (const WrongSlotCase& c : cases) {
    SCOPED_TRACE(c.name);
    KxCurve* curve = c.make();
    holder.Add(curve);
    const int dependents = c.wrong->DependentCount();
    EXPECT_FALSE(curve->ReplaceReference(c.slot, c.wrong));
    EXPECT_EQ(curve->ReferenceSlotTarget(c.slot), nullptr);
    EXPECT_EQ(curve->LinkCountTo(c.wrong), 0);
    EXPECT_EQ(c.wrong->DependentCount(), dependents);
    if (c.right == nullptr) continue;
    // With a sound target in place, the wrong one leaves it there, linked once.
    ASSERT_TRUE(curve->ReplaceReference(c.slot, c.right));
    EXPECT_FALSE(curve->ReplaceReference(c.slot, c.wrong));
    EXPECT_EQ(curve->ReferenceSlotTarget(c.slot), c.right);
    EXPECT_EQ(curve->LinkCountTo(c.right), 1);
    EXPECT_EQ(curve->LinkCountTo(c.wrong), 0);
    EXPECT_EQ(c.wrong->DependentCount(), dependents);
  }
}

TEST_F(KxCurveSlotFaultsTest, ASceneWhoseTrimmedCurveCutsAnotherFamilysCurveFailsAndFreesIt) {
  CountedCurve::Register();
  auto* input = new CountedCurve();
  input->SetStoredShape(m_segment);
  holder.Add(input);
  auto* trimmed = new KxTrimmedTransformCurve();
  holder.Add(trimmed);
  // A trimmed transform curve whose input slot names the counted curve, and the same records with a
  // transform curve of that curve between them.
  std::vector<SceneFile::RawObject> objects = Records(trimmed);
  ASSERT_EQ(objects.size(), 1u);
  objects.push_back(Records(input).at(0));
  objects[0].slots = {1, -1};
  const int before = CountedCurve::live;
  std::string error;
  ReferenceTarget* root = SceneFile::Load(SceneFile::Compose(objects), &error);
  if (root != nullptr) holder.Add(root);  // so a wrong answer leaks nothing more
  EXPECT_EQ(root, nullptr);
  EXPECT_NE(error.find("refused"), std::string::npos) << error;
  EXPECT_EQ(CountedCurve::live, before) << "every object the load made is freed";

  auto* sound =
      new KxTrimmedTransformCurve(nullptr, new KxWholeTransformCurve(nullptr, input, MakeIdentityPacket()));
  holder.Add(sound);
  root = SceneFile::Load(SceneFile::Compose(Records(sound)), &error);
  ASSERT_NE(root, nullptr) << error;
  auto* loaded = KxTrimmedTransformCurve::Cast(dynamic_cast<KxRuntimeTypeable*>(root));
  ASSERT_NE(loaded, nullptr);
  EXPECT_NE(loaded->InputCurve(), nullptr);
  EXPECT_EQ(CountedCurve::live, before + 1);
  holder.Release(holder.Add(root));
  EXPECT_EQ(CountedCurve::live, before) << "the loaded curve goes with its trimmed curve";
}

}  // namespace
