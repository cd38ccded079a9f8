// Whatever a setter takes, the model saves and loads again as it was: every parameter of every class set
// to NaN, infinities and extreme magnitudes (at time 0 and keyed in animate mode) on a model holding an
// object of every kind, then saved, loaded, saved again and compared object by object. A value that a
// file could not hold again (a NaN seed once saved a model that never loaded) must be refused by its
// setter instead.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "CoreTestObjects.h"
#include "WholeModelSupport.h"
#include "host/ReferenceHolder.h"

namespace {

using namespace wholemodel;

// Goes through the list in order and skips empty entries, since a dynamic_cast of null gives null.
// It returns null when the model has no such object, and the setters use the result unchecked, so
// Populate must supply one of each type they ask for.
template <class T>
T* FirstOf(KxModel* model) {
  for (int i = 0; i < model->ObjectListCount(); ++i)
    if (auto* object = dynamic_cast<T*>(model->ObjectListEntry(i))) return object;
  return nullptr;
}

KxWholeCVCurve* Arch(KxModel* model) { return dynamic_cast<KxWholeCVCurve*>(Named(model, L"Arch")); }

struct Setter {
  // The label goes into the trace, so a failure names the setter, the value and whether it was
  // keyed.
  const char* what;
  // t is the time to set at, 0 or 10. The seed setters take no time and leave it unnamed.
  std::function<void(KxModel*, int t, double v)> set;
};

// Built once and reused. Each entry looks its object up in the model it is given, because the test
// populates a new model for every value. Whatever a setter returns is ignored: it may refuse the
// value, as long as the model can still be saved and loaded.
const std::vector<Setter>& Setters() {
  static const std::vector<Setter> setters = {
      {"real value", [](KxModel* m, int t, double v) { FirstOf<KxReal>(m)->SetReal(t, v); }},
      {"transform translation",
       [](KxModel* m, int t, double v) {
         TqGeMatrix3d placed;
         placed(0, 3) = v;
         FirstOf<KxTransform>(m)->SetTransform(t, Assign(placed), placed);
       }},
      {"free vertex x",
       [](KxModel* m, int t, double v) {
         FirstOf<KxNonDependentCV>(m)->SetCV(t, ZqControlVertex(v, 1, 0, 1));
       }},
      {"free vertex weight",
       [](KxModel* m, int t, double v) {
         FirstOf<KxNonDependentCV>(m)->SetCV(t, ZqControlVertex(1, 1, 0, v));
       }},
      {"light vertex z",
       [](KxModel* m, int t, double v) {
         FirstOf<KxNonDependentCVLite>(m)->SetCV(t, ZqControlVertex(3, 0, v, 1));
       }},
      {"light vertex weight",
       [](KxModel* m, int t, double v) {
         FirstOf<KxNonDependentCVLite>(m)->SetCV(t, ZqControlVertex(3, 0, 1, v));
       }},
      {"free point y", [](KxModel* m, int t,
                          double v) { FirstOf<KxNonDependentPoint>(m)->SetPoint(t, TqGePoint3d(1, v, 3)); }},
      {"point offset",
       [](KxModel* m, int t, double v) { FirstOf<KxPointOffsetPoint>(m)->SetOffset(t, KxPointOffsetY, v); }},
      {"parameter point position",
       [](KxModel* m, int t, double v) { FirstOf<KxCurveParameterPoint>(m)->SetNormalizedParameter(t, v); }},
      {"parameter point parameter",
       [](KxModel* m, int t, double v) { FirstOf<KxCurveParameterPoint>(m)->SetParameter(t, v); }},
      {"parameter point offset",
       [](KxModel* m, int t, double v) {
         FirstOf<KxCurveParameterPoint>(m)->SetOffset(t, KxCurveParameterOffsetZ, v);
       }},
      {"intersection seed 1",
       [](KxModel* m, int, double v) { FirstOf<KxCurveCurveIntersectionPoint>(m)->SetCurve1Seed(v); }},
      {"intersection seed 2",
       [](KxModel* m, int, double v) { FirstOf<KxCurveCurveIntersectionPoint>(m)->SetCurve2Seed(v); }},
      {"offset distance",
       [](KxModel* m, int t, double v) { FirstOf<KxWholeOffsetCurve>(m)->SetOffset(t, v); }},
      {"mirror offset", [](KxModel* m, int t, double v) { FirstOf<KxWholeMirrorCurve>(m)->SetOffset(t, v); }},
      {"fillet radius", [](KxModel* m, int t, double v) { FirstOf<KxWholeFilletCurve>(m)->SetRadius(t, v); }},
      {"fillet seed", [](KxModel* m, int, double v) { FirstOf<KxWholeFilletCurve>(m)->SetFromCurveSeed(v); }},
      {"chamfer distance",
       [](KxModel* m, int t, double v) { FirstOf<KxWholeChamferCurve>(m)->SetDistance(t, 1, v); }},
      {"chamfer seed", [](KxModel* m, int, double v) { FirstOf<KxWholeChamferCurve>(m)->SetToCurveSeed(v); }},
      {"blend tension",
       [](KxModel* m, int t, double v) { FirstOf<KxWholeBlendCurve>(m)->SetTension(t, 0, v); }},
      {"CV curve refined at", [](KxModel* m, int t, double v) { Arch(m)->RefineCV(t, v); }},
      {"CV curve vertex inserted at", [](KxModel* m, int t, double v) { Arch(m)->InsertCV(t, v); }},
      {"CV curve extended to x",
       [](KxModel* m, int t, double v) { Arch(m)->Extend(t, 1.0, TqGePoint3d(v, 0, 0)); }},
      {"CV curve extended at",
       [](KxModel* m, int t, double v) { Arch(m)->Extend(t, v, TqGePoint3d(9, 0, 0)); }},
      {"CV curve fitted through y",
       [](KxModel* m, int t, double v) {
         // Only one coordinate varies while the parameter 0.5 and the tangent stay ordinary, so a
         // failure points at that input.
         Arch(m)->FitThroughPointAndTangent(t, 0.5, TqGePoint3d(6, v, 1), TqGeVector3d(1, 0, 0));
       }},
      {"CV curve fitted along tangent",
       [](KxModel* m, int t, double v) {
         Arch(m)->FitThroughPointAndTangent(t, 0.5, TqGePoint3d(6, 2, 1), TqGeVector3d(1, v, 0));
       }},
  };
  return setters;
}

class KxExtremeValuesTest : public coretest::ModelFixture {
 protected:
  // Runs however the test ends, so animate mode cannot stay on for later tests if a setter throws
  // between the two calls that switch it.
  ~KxExtremeValuesTest() override { SetAnimateMode(false); }
};

TEST_F(KxExtremeValuesTest, EverySetterLeavesAModelThatSavesAndLoadsAsItIs) {
  const double inf = std::numeric_limits<double>::infinity();
  // 3.5e38 is just above the largest float, about 3.4e38, so it would become infinite if stored as
  // one. 1e-320 is a subnormal double. -0.0 compares equal to 0.0, so losing its sign shows only
  // in the bytes or the text. 0.5 is an ordinary value for comparison.
  const double values[] = {std::nan(""), inf, -inf, DBL_MAX, -1e300, 1e101, 3.5e38, 1e-320, -0.0, 0.5};
  for (const Setter& setter : Setters()) {
    for (double v : values) {
      for (bool keyed : {false, true}) {
        SCOPED_TRACE(testing::Message() << setter.what << " := " << v << (keyed ? " keyed at 10" : ""));
        // Declared inside the loops so that each round has its own holder for its source and
        // loaded models; ten values, keyed and not, make twenty rounds per setter.
        ReferenceHolder keeper;
        auto* source = new KxModel();
        keeper.Add(source);
        Populate(source);
        // Done before the setter, so that a gap in the list at saving time comes from the edit
        // itself.
        source->CompactObjects();
        // On only around the setter, so that Populate, the save and the comparison all run with it
        // off.
        SetAnimateMode(keyed);
        setter.set(source, keyed ? 10 : 0, v);
        SetAnimateMode(false);
        std::vector<uint8_t> bytes;
        std::string error;
        ASSERT_TRUE(SceneFile::Save(source, bytes, {}, &error)) << error;
        ReferenceTarget* root = SceneFile::Load(bytes, &error);
        ASSERT_NE(root, nullptr) << error;
        keeper.Add(root);
        auto* loaded = dynamic_cast<KxModel*>(root);
        ASSERT_NE(loaded, nullptr);
        // Saved before anything is read, as the source was; the source's list may hold the empty places
        // of objects an edit replaced, which a load compacts away.
        const std::vector<uint8_t> again = Saved(loaded);
        // Different counts mean the edit left empty places that the load dropped, and the bytes
        // cannot then be expected to match. The descriptions below are compared either way.
        if (source->ObjectListCount() == loaded->ObjectListCount()) {
          EXPECT_EQ(again, bytes);
        }
        // Describing at both 0 and 10 covers the time of the unkeyed edit and that of the keyed
        // one.
        const std::vector<std::string> got = Describe(loaded, {0, 10});
        const std::vector<std::string> expected = Compacted(Describe(source, {0, 10}));
        // Has to stop the test on a mismatch, because the loop below indexes expected by the size
        // of got.
        ASSERT_EQ(got.size(), expected.size());
        for (size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i], expected[i]) << "line " << i;
        // The second save must load too, even in the rounds where its bytes were not compared with
        // the first.
        ReferenceTarget* reloaded = SceneFile::Load(again, &error);
        ASSERT_NE(reloaded, nullptr) << error;
        keeper.Add(reloaded);
      }
    }
  }
}

}  // namespace
