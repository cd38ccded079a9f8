// The curve base's cached kernel curve: rebuilt only outside its validity interval (a null result
// cached too, over the interval its inputs narrowed) or after ClearCaches, dropped by a parent's edit
// (also after ClearCaches), read for parameter bounds and the control-vertex box; reference cycles
// refused; the family registration codes.
#include <gtest/gtest.h>

#include "curves/CurveTestObjects.h"
#include "curves/KxCurveFamilies.h"
#include "curves/KxExternalCurve.h"
#include "curves/KxFilletCurve.h"
#include "kernel/ZqCurve.h"
#include "params/KxBounds.h"

namespace {

using curvetest::CurveFixture;
using curvetest::LineCurve;

// Drives test curves in the fixture's model through validity requests, parent edits, cache
// clearing and reference cycles, and tells a cached answer from a new build by the curve's
// rebuilds counter. A test sets the shape or rebuildValidity first, then asks by GetCurve or
// CurveAt and reads the counter. Bounds, box, tessellation and poly-line requests draw on the same
// cached kernel curve, so they must not raise the count either. The last tests turn to the type
// codes under which curve classes register and to the casts that depend on them.
class KxCurveCacheTest : public CurveFixture {};

TEST_F(KxCurveCacheTest, RequestsInsideTheValidityRebuildNothing) {
  const ZqCVCurve segment = curvetest::Segment();
  auto* curve = new LineCurve(model, &segment);
  curve->rebuildValidity = Interval(0, 10);
  Interval valid = InfiniteTimeInterval;
  ZqCurve* first = curve->GetCurve(5, valid);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(valid, Interval(0, 10));
  // Times 0 and 10 check that both ends of the validity count as inside it.
  for (int t : {0, 3, 10}) {
    // The caller's interval is intersected with the validity, not replaced: [-5, 7] against [0,
    // 10] leaves [0, 7]. This holds for t = 10 too, although that time lies outside the interval
    // passed in.
    Interval again = Interval(-5, 7);
    EXPECT_EQ(curve->GetCurve(t, again), first) << t;
    EXPECT_EQ(again, Interval(0, 7));
  }
  EXPECT_EQ(curve->rebuilds, 1);
  // One past the end of the validity, so this request has to build and the count goes from 1 to 2.
  CurveAt(curve, 11);
  EXPECT_EQ(curve->rebuilds, 2);
}

TEST_F(KxCurveCacheTest, ANullResultIsCachedForItsInterval) {
  // Without a shape the build fails, but the attempt still counts in rebuilds.
  auto* curve = new LineCurve(model, nullptr);
  curve->rebuildValidity = Interval(0, 10);
  Interval valid = InfiniteTimeInterval;
  EXPECT_EQ(curve->GetCurve(2, valid), nullptr);
  EXPECT_EQ(valid, Interval(0, 10)) << "a failed build narrows the caller's interval as a good one does";
  EXPECT_EQ(CurveAt(curve, 9), nullptr);
  EXPECT_EQ(curve->rebuilds, 1);
  // Filled with recognisable values, so that the failed call can be shown to leave its output
  // argument untouched.
  KxBounds bounds(KxBoundsNone, 3, 4);
  EXPECT_EQ(curve->GetBounds(2, bounds), Kx::Failure);
  EXPECT_EQ(bounds, KxBounds(KxBoundsNone, 3, 4));
  EXPECT_TRUE(curve->GetBoundingBox(2).IsEmpty());
  EXPECT_EQ(curve->Tessellate(2), nullptr);
  EXPECT_EQ(curve->GetPolyLine(2), nullptr);
  // The requests above fall at times 2 and 9, inside [0, 10], and are answered from the cached
  // null. A second build here would mean that a null pointer was taken for an empty cache.
  EXPECT_EQ(curve->rebuilds, 1);
}

TEST_F(KxCurveCacheTest, AParentEditInvalidatesAndTheNextRequestRebuildsOnce) {
  const ZqCVCurve segment = curvetest::Segment();
  auto* parent = new LineCurve(model, &segment);
  auto* child = new LineCurve(model, &segment);
  ASSERT_EQ(child->SetParent(parent), Kx::Success);
  CurveAt(child);
  CurveAt(child, 4);
  ASSERT_EQ(child->rebuilds, 1);
  const ZqCVCurve longer = curvetest::Segment(20.0);
  parent->SetShape(&longer);
  // The validity, not the presence of a cached pointer, decides whether the next request must
  // build.
  EXPECT_FALSE(child->ValidityInterval().InInterval(0));
  EXPECT_TRUE(child->HasCachedCurve()) << "the cache stays until the next request";
  CurveAt(child);
  CurveAt(child, 4);
  EXPECT_EQ(child->rebuilds, 2);
  // No line of this test asks the parent for its curve. Its count comes from the child's builds,
  // which reach the parent once before the edit and once after it.
  EXPECT_EQ(parent->rebuilds, 2);
}

// Cleared by the client, a curve builds again at the next request, wherever that falls, and then holds
// what it built; a failed build too, whose next change still reaches what is built on it.
TEST_F(KxCurveCacheTest, ClearedCachesAreBuiltOnceAtTheNextRequestAndChangesStillPassOn) {
  struct Row {
    const char* name;
    Interval validity;
    std::vector<int> times;  // inside the validity, in the order asked
  };
  const Row rows[] = {
      {"static", InfiniteTimeInterval, {0, 7, -3}},
      {"over [0, 10], forward", Interval(0, 10), {0, 5, 10}},
      {"over [0, 10], backward", Interval(0, 10), {10, 5, 0}},
  };
  const ZqCVCurve segment = curvetest::Segment();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    auto* good = new LineCurve(model, &segment);
    auto* failing = new LineCurve(model, nullptr);
    auto* child = new LineCurve(model, &segment);
    good->rebuildValidity = failing->rebuildValidity = row.validity;
    // The child hangs on the parent that fails, yet has a shape of its own, so it is expected to
    // build although its parent answers null.
    ASSERT_EQ(child->SetParent(failing), Kx::Success);
    for (int t : row.times) {
      EXPECT_NE(CurveAt(good, t), nullptr) << t;
      EXPECT_EQ(CurveAt(failing, t), nullptr) << t;
      EXPECT_NE(CurveAt(child, t), nullptr) << t;
    }
    EXPECT_EQ(good->rebuilds, 1);
    EXPECT_EQ(failing->rebuilds, 1) << "a failure is held like a curve";
    EXPECT_EQ(child->rebuilds, 1);
    good->ClearCaches();
    failing->ClearCaches();
    EXPECT_FALSE(good->HasCachedCurve());
    // Asked in reverse, so that the first request after clearing falls at another time than the
    // first one before it: with {0, 5, 10} the first build is made at 0 and the second at 10.
    for (auto t = row.times.rbegin(); t != row.times.rend(); ++t) {
      Interval valid = InfiniteTimeInterval;
      ZqCurve* g = good->GetCurve(*t, valid);
      ASSERT_NE(g, nullptr) << *t;
      EXPECT_EQ(valid, row.validity);
      TqGePoint3d end;
      // Evaluating the end shows that the rebuilt curve carries the segment's geometry; a non-null
      // pointer alone would not.
      ASSERT_EQ(g->Evaluate(1.0, end), ZqI::eOk);
      EXPECT_LE(end.distanceTo(TqGePoint3d(10, 0, 0)), 1e-12);
      EXPECT_NE(good->GetPolyLine(*t), nullptr);
      EXPECT_EQ(CurveAt(failing, *t), nullptr) << *t;
    }
    // The three GetCurve and three GetPolyLine calls since the clearing share one build.
    EXPECT_EQ(good->rebuilds, 2);
    EXPECT_EQ(failing->rebuilds, 2);
    EXPECT_EQ(child->rebuilds, 1) << "clearing changes no shape";
    // The cleared parent's change still reaches the child built on it.
    failing->ClearCaches();
    // No request comes between the clearing and the new shape, so the parent's cache is empty when
    // it changes. If changes were passed on only from a filled cache, the child would keep its old
    // curve.
    failing->SetShape(&segment);
    EXPECT_FALSE(child->ValidityInterval().InInterval(row.times[0]));
    EXPECT_NE(CurveAt(child, row.times[0]), nullptr);
    EXPECT_EQ(child->rebuilds, 2);
    EXPECT_NE(CurveAt(failing, row.times[0]), nullptr);
  }
}

TEST_F(KxCurveCacheTest, BoundsAndBoxComeFromTheKernelCurve) {
  const ZqCVCurve arch = curvetest::Arch();
  auto* curve = new LineCurve(model, &arch);
  KxBounds bounds;
  ASSERT_EQ(curve->GetBounds(0, bounds), Kx::Success);
  EXPECT_EQ(bounds, KxBounds(KxBoundsClosed, 0.0, 1.0));
  // The box of the control vertices: the polygon reaches y = 2 and z = 1, the curve itself does not.
  const Box3 box = curve->GetBoundingBox(0);
  EXPECT_FLOAT_EQ(box.pmax.y, 2.0f);
  EXPECT_FLOAT_EQ(box.pmax.z, 1.0f);
  EXPECT_FLOAT_EQ(box.pmin.x, 0.0f);
  EXPECT_FLOAT_EQ(box.pmax.x, 4.0f);
  TqGePoint3d mid;
  CurveAt(curve)->Evaluate(0.5, mid);
  // The curve stays below its polygon at this point, so the check for y = 2 above can tell a box
  // of control vertices from one measured along the curve.
  EXPECT_LT(mid.y, 2.0);
}

TEST_F(KxCurveCacheTest, InputSettersRefuseCycles) {
  const ZqCVCurve segment = curvetest::Segment();
  auto* a = new LineCurve(model, &segment);
  auto* b = new LineCurve(model, &segment);
  auto* c = new LineCurve(model, &segment);
  ASSERT_EQ(b->SetParent(a), Kx::Success);
  ASSERT_EQ(c->SetParent(b), Kx::Success);
  // c builds on b and b on a, so this would close a loop of three. The setter therefore has to
  // follow the whole chain and not just compare direct parents; a as its own parent is the
  // shortest loop.
  EXPECT_EQ(a->SetParent(c), Kx::Failure);
  EXPECT_EQ(a->SetParent(a), Kx::Failure);
  // A refused call leaves the former parent in place, here none.
  EXPECT_EQ(a->Parent(), nullptr);
  EXPECT_NE(CurveAt(c), nullptr);
}

TEST_F(KxCurveCacheTest, ACycleThatGotInAnywayEndsInNullNotInRecursion) {
  const ZqCVCurve segment = curvetest::Segment();
  auto* a = new LineCurve(model, &segment);
  auto* b = new LineCurve(model, &segment);
  ASSERT_EQ(b->SetParent(a), Kx::Success);
  // As a damaged file could link them: raw, past the setter.
  a->ReplaceReference(0, b, TRUE);
  // The build of a reaches b, and b's build comes back to a while a is still building. That inner
  // request has to give null without starting another build, so a ends with its own segment and a
  // count of 1.
  EXPECT_NE(CurveAt(a), nullptr);
  EXPECT_EQ(a->rebuilds, 1);
}

TEST_F(KxCurveCacheTest, FamiliesRegisterUnderTheirTableCodes) {
  // Maps a type code to the one it is expected to register under. Variants may share a code, as
  // both CV types do, while the trimmed fillet keeps its own; KxRealType comes back unchanged.
  struct Row {
    Kx::Types code;
    Kx::Types registered;
  };
  const Row rows[] = {
      {Kx::KxWholeFitPointCurveType, Kx::KxWholeFitPointCurveType},
      {Kx::KxTrimmedTransformCurveType, Kx::KxTrimmedFitPointCurveType},
      {Kx::KxTrimmedFilletCurveType, Kx::KxTrimmedFilletCurveType},
      {Kx::KxWholeNormalProjectCurveType, Kx::KxNormalProjectCurveType},
      {Kx::KxWholeCVCurveType, Kx::KxCVCurveType},
      {Kx::KxTrimmedCVCurveType, Kx::KxCVCurveType},
      {Kx::KxTrimmed2dSurfaceCurveType, Kx::KxTrimmedFitPointCurveType},
      {Kx::KxTrimmedSurfaceFitPointCurveType, Kx::KxTrimmedSurfaceFitPointCurveType},
      {Kx::KxRealType, Kx::KxRealType},
  };
  for (const Row& r : rows) EXPECT_EQ(KxCurveRegistrationCode(r.code), r.registered) << r.code;
  ASSERT_NE(KxFindCurveFamily(Kx::KxFilletCurveType), nullptr);
  EXPECT_EQ(KxFindCurveFamily(Kx::KxFilletCurveType)->rebuild, KxTrimmedRebuild::ChamferFillet);
  // A type without a family gives null, so the result has to be tested before its rebuild field is
  // read.
  EXPECT_EQ(KxFindCurveFamily(Kx::KxCurveType), nullptr);

  // The model belongs to the fixture and outlives this local listener, which is why the end of the
  // test takes it off again.
  curvetest::TrimListener listener;
  model->EnableNotification(&listener);
  const ZqCVCurve segment = curvetest::Segment();
  // A class of no family registers under its own code.
  auto* whole = new LineCurve(model, &segment);
  // Constructing a curve with a model adds it at once, so the latest recorded call is the one for
  // the new object.
  EXPECT_EQ(listener.calls.back(), "Added 391");
  auto* trimmed = new curvetest::TrimmedLine(model, whole);
  EXPECT_EQ(listener.calls.back(), "Added 2391");
  EXPECT_EQ(trimmed->Type(), curvetest::kTrimmedLineType);
  EXPECT_TRUE(trimmed->IsKindOf(curvetest::kLineFamilyType));
  EXPECT_TRUE(trimmed->IsKindOf(Kx::KxCurveType));
  // The kind test climbs from the trimmed type to its family and on to the general curve type, but
  // not sideways to the whole class of the same family.
  EXPECT_FALSE(trimmed->IsKindOf(curvetest::kLineCurveType));
  model->RemoveNotification(&listener);
}

TEST_F(KxCurveCacheTest, TestCurvesAreTakenByNoRealClass) {
  // The test families once borrowed the external and fillet curves' codes: those classes' Cast took
  // test curves, and the external-model link's proxy checks counted them as its own.
  for (Kx::Types code : {curvetest::kLineFamilyType, curvetest::kLineCurveType, curvetest::kTrimmedLineType,
                         curvetest::kArcFamilyType, curvetest::kArcCurveType, curvetest::kTrimmedArcType})
    EXPECT_EQ(KxFindCurveFamily(code), nullptr) << code;
  const ZqCVCurve segment = curvetest::Segment();
  auto* line = new LineCurve(model, &segment);
  auto* arc = new curvetest::ArcCurve(model, &segment);
  auto* trimmedLine = new curvetest::TrimmedLine(model, line);
  auto* trimmedArc = new curvetest::TrimmedArc(model, arc);
  // The element type is spelled out because the four pointers are of different classes, from which
  // no common list type can be deduced.
  for (KxCurve* curve : std::initializer_list<KxCurve*>{line, arc, trimmedLine, trimmedArc}) {
    SCOPED_TRACE(curve->Type());
    EXPECT_EQ(KxExternalCurve::Cast(curve), nullptr);
    EXPECT_EQ(KxWholeExternalCurve::Cast(curve), nullptr);
    EXPECT_EQ(KxTrimmedExternalCurve::Cast(curve), nullptr);
    EXPECT_EQ(KxFilletCurve::Cast(curve), nullptr);
    EXPECT_EQ(KxWholeFilletCurve::Cast(curve), nullptr);
    EXPECT_EQ(KxTrimmedFilletCurve::Cast(curve), nullptr);
    EXPECT_FALSE(curve->IsKindOf(Kx::KxExternalCurveType) || curve->IsKindOf(Kx::KxFilletCurveType));
    // Shows that the nulls above come from the class asked for and not from objects that no Cast
    // would take.
    EXPECT_NE(KxCurve::Cast(curve), nullptr);
  }
}

}  // namespace
