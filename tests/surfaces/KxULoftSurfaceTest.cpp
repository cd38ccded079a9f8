// The U-loft through the model: circles loft to a cylinder and lines to their plane, the loft passes
// through its sections, closing, reversing, starting and tension act where they say; lazy rebuilds
// counted; the section list with its attributes under edits, parent deletion, undo and redo; the
// refining section; corner points; references; scene round trips of the current and older chunks and
// damaged files.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "LoftTestSupport.h"
#include "core/KxModel.h"
#include "core/KxObjectIdSet.h"
#include "core/KxValueIo.h"
#include "host/ReferenceHolder.h"
#include "host/SceneFile.h"
#include "host/Streams.h"
#include "kernel/ZqILofts.h"
#include "params/KxCV.h"
#include "ui/KxUIULoftSurface.h"

namespace {

using namespace lofttest;

// A loft keeps an ordered list of section curves with one set of attributes per section; U runs
// along the list and V along the sections. Edits to the list must move the attributes and the
// reference slots together, and an edit only drops the surface, which is built at the next
// request. LoftState captures the list and attributes so that undo, redo and scene round trips can
// be compared as a whole. The scene tests at the end write older chunks through a subclass and
// damage saved records byte by byte or slot by slot.
class KxULoftSurfaceTest : public LoftFixture {};

// This is the distance from the z axis, so it gives a circle's radius only when the circle is
// centred on that axis.
double RadiusOf(const TqGePoint3d& p) { return std::hypot(p.x, p.y); }

// What undo must give back: the sections in order, every attribute and both switches.
struct LoftState {
  // Curves are compared by pointer and numbers exactly, so undo has to bring back the same curve
  // objects and the very same values. A loaded scene has other curve objects and needs its curves
  // exchanged before a comparison.
  std::vector<KxCurve*> curves;
  std::vector<int> reverse, use, flip;
  std::vector<double> start, tension;
  int autoAlign = 0, closeLoft = 0;
  bool operator==(const LoftState& o) const {
    return curves == o.curves && reverse == o.reverse && use == o.use && flip == o.flip && start == o.start &&
           tension == o.tension && autoAlign == o.autoAlign && closeLoft == o.closeLoft;
  }
};

// The tension is read at time 0 alone, which is enough because a loft's tension is the same at
// every time.
LoftState StateOf(KxULoftSurface* s) {
  LoftState st;
  for (int i = 0; i < s->CurveCount(); ++i) {
    st.curves.push_back(s->GetCurve(i));
    st.reverse.push_back(s->GetReverseFlag(i));
    st.use.push_back(s->CurveUseSurfaceTangents(i));
    st.flip.push_back(s->FlipTangents(i));
    st.start.push_back(s->InputStartParameter(i));
    st.tension.push_back(s->CurveTension(0, i));
  }
  st.autoAlign = s->AutoAlign();
  st.closeLoft = s->CloseLoft();
  return st;
}

// Every section's reference slot names it.
void ExpectSlotsInStep(KxULoftSurface* s) {
  // The qualified call counts the slots of the base class alone; the sections follow them in list
  // order, section i in slot base + i. A failing ASSERT leaves only this helper, and the calling
  // test goes on.
  const int base = s->KxSurface::ReferenceSlotCount();
  ASSERT_EQ(s->ReferenceSlotCount(), base + s->CurveCount());
  for (int i = 0; i < s->CurveCount(); ++i) {
    KxCurve* c = s->GetCurve(i);
    EXPECT_EQ(s->ReferenceSlotTarget(base + i), c != nullptr ? c->ObjectId() : nullptr) << i;
  }
}

TEST_F(KxULoftSurfaceTest, EqualCirclesLoftToACylinderThatPassesThroughEverySection) {
  std::vector<KxCurve*> circles = Circles(2.0, {0.0, 1.5, 4.0, 7.0});
  KxULoftSurface* loft = NewULoft(circles);
  ZqSurface* s = SurfaceAt(loft);
  ASSERT_NE(s, nullptr);
  double uLo, uHi, vLo, vHi;
  s->ParameterRange(uLo, uHi, vLo, vHi);
  double worst = 0.0;
  for (int i = 0; i < 50; ++i) {
    for (int j = 0; j < 50; ++j) {
      // Dividing by 49 makes the 50 samples include both ends of each range, so the first and last
      // sections and the seam are tested too.
      const TqGePoint3d p = At(*s, uLo + (uHi - uLo) * i / 49.0, vLo + (vHi - vLo) * j / 49.0);
      worst = std::max(worst, std::abs(RadiusOf(p) - 2.0));
    }
  }
  // The bound holds between the sections as well as on them, which a loft merely passing through
  // four circles would not ensure.
  EXPECT_LT(worst, 1e-9);
  for (KxCurve* c : circles) EXPECT_LT(LargestDistance(*s, *CurveAt(c)), 1e-9);
  // The list direction is U: the sections follow one another in z.
  EXPECT_NEAR(At(*s, uLo, vLo).z, 0.0, 1e-9);
  EXPECT_NEAR(At(*s, uHi, vLo).z, 7.0, 1e-9);
}

TEST_F(KxULoftSurfaceTest, TwoLinesLoftToTheirPlane) {
  KxCurve* a = NewCurve(curvetest::Line(TqGePoint3d(0, 0, 0), TqGePoint3d(10, 0, 0)));
  // The second line is neither parallel to the first nor of the same length, so the patch is a
  // general quadrilateral and its flatness does not come from symmetry.
  KxCurve* b = NewCurve(curvetest::Line(TqGePoint3d(1, 5, 0), TqGePoint3d(8, 6, 0)));
  KxULoftSurface* loft = NewULoft({a, b});
  ZqSurface* s = SurfaceAt(loft);
  ASSERT_NE(s, nullptr);
  double uLo, uHi, vLo, vHi;
  s->ParameterRange(uLo, uHi, vLo, vHi);
  for (int i = 0; i <= 10; ++i) {
    for (int j = 0; j <= 10; ++j)
      EXPECT_NEAR(At(*s, uLo + (uHi - uLo) * i / 10, vLo + (vHi - vLo) * j / 10).z, 0, 1e-12);
  }
  EXPECT_LT(LargestDistance(*s, *CurveAt(a)), 1e-9);
  EXPECT_LT(LargestDistance(*s, *CurveAt(b)), 1e-9);
}

TEST_F(KxULoftSurfaceTest, BuildsLazilyOnceAndAgainOnlyAfterASectionOrAnAttributeChanges) {
  std::vector<KxCurve*> circles = Circles(1.0, {0, 2, 4});
  auto* loft = new CountingULoft(model);
  for (KxCurve* c : circles) loft->AppendCurve(c);
  // Appending builds nothing: the counter stays at 0 until the first request for the surface.
  EXPECT_EQ(loft->builds, 0);
  ASSERT_NE(SurfaceAt(loft), nullptr);
  SurfaceAt(loft);
  ASSERT_NE(loft->GetMesh(0, KxMeshView), nullptr);
  // Two surface requests and a mesh request at the same time share one build.
  EXPECT_EQ(loft->builds, 1);

  // One vertex of the middle section moves: the loft follows it at the next request only.
  auto* section = dynamic_cast<KxCVCurve*>(circles[1]);
  ASSERT_NE(section, nullptr);
  KxCV* cv = dynamic_cast<KxCV*>(section->EditableCVId(0));
  ASSERT_NE(cv, nullptr);
  // The circle's start point moves from (1, 0, 2) to (1.5, 0, 2). The loft hears of it through its
  // reference to the section, but the counter shows that it does not build until asked.
  cv->SetCV(0, ZqControlVertex(1.5, 0, 2, 1));
  EXPECT_EQ(loft->builds, 1);
  ZqSurface* s = SurfaceAt(loft);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(loft->builds, 2);
  EXPECT_LT(LargestDistance(*s, *CurveAt(circles[1])), 1e-9);
  SurfaceAt(loft);
  EXPECT_EQ(loft->builds, 2);

  loft->SetCurveTension(0, 1, 2.0);
  SurfaceAt(loft);
  EXPECT_EQ(loft->builds, 3);
  loft->SetFlipNormal(1);
  // Even a flipped normal drops the built surface, so it costs one more build just as the tension
  // did.
  SurfaceAt(loft);
  EXPECT_EQ(loft->builds, 4);
}

TEST_F(KxULoftSurfaceTest, ASectionThatVariesWithTimeNarrowsTheLoftsValidityAtEveryTimeInBothOrders) {
  auto* timed = new curvetest::LineCurve(model, nullptr);
  const ZqCVCurve circle = curvetest::Circle(TqGePoint3d(0, 0, 3), 1.0);
  // LineCurve takes whatever shape it is given, here a circle at z = 3, so both sections of the
  // loft are circles.
  timed->SetShape(&circle);
  timed->rebuildValidity = Interval(0, 9);
  std::vector<KxCurve*> sections = Circles(1.0, {0});
  sections.push_back(timed);
  auto* loft = new CountingULoft(model);
  for (KxCurve* c : sections) loft->AppendCurve(c);
  struct Row {
    std::vector<int> times;
    int builds;
  };
  // 5, 20, 5 build three times and 7 is answered from the build at 5; in the other order every time
  // builds, 30 lying in no interval the section gave.
  for (const Row& r : {Row{{5, 20, 5, 7}, 3}, Row{{20, 5, 20, 30}, 4}}) {
    // Each row starts from a loft with nothing built, and the count is taken as a difference,
    // because the counter runs on from row to row.
    loft->Invalidate(0);
    const int before = loft->builds;
    for (int t : r.times) {
      Interval valid = InfiniteTimeInterval;
      ASSERT_NE(loft->GetSurface(t, valid), nullptr) << t;
      EXPECT_TRUE(valid.InInterval(t));
      // A build at 5 holds over the section's [0, 9] only.
      if (t <= 9) {
        // valid came in infinite and must have been narrowed to the section's interval. This also
        // holds for the request at 7, which is answered without a build.
        EXPECT_FALSE(valid.InInterval(10)) << t;
      }
    }
    EXPECT_EQ(loft->builds - before, r.builds);
  }
}

TEST_F(KxULoftSurfaceTest, BuildsNothingBelowTwoSectionsWithGeometryAndShowsTheErrorDisplay) {
  auto* loft = new KxULoftSurface(model);
  EXPECT_EQ(SurfaceAt(loft), nullptr);
  TqGePoint3d p1, p2, p3, p4;
  // The return value 0 says that no corner points could be given; p1 to p4 hold nothing usable in
  // that case.
  EXPECT_EQ(loft->GetCornerPoints(0, p1, p2, p3, p4), 0);
  std::vector<KxCurve*> c = Circles(1.0, {0, 3});
  loft->AppendCurve(c[0]);
  EXPECT_EQ(SurfaceAt(loft), nullptr);
  loft->AppendCurve(c[1]);
  EXPECT_NE(SurfaceAt(loft), nullptr);

  // A section without geometry ends the build; the error display still comes from the others.
  auto* empty = new curvetest::LineCurve(model, nullptr);
  // A curve without geometry is accepted into the list and makes only the build fail, so the loft
  // can recover once the curve gets a shape or is removed.
  loft->AppendCurve(empty);
  EXPECT_EQ(SurfaceAt(loft), nullptr);
  EXPECT_NE(loft->GetErrorMesh(0), nullptr);
  ASSERT_EQ(loft->GetCornerPoints(0, p1, p2, p3, p4), 1);
  // The last section with geometry is the closed circle at z = 3: p3 goes to its middle.
  EXPECT_TRUE(p1.isEqualTo(TqGePoint3d(1, 0, 0)));
  EXPECT_TRUE(p2.isEqualTo(TqGePoint3d(1, 0, 3)));
  EXPECT_TRUE(p3.isEqualTo(TqGePoint3d(-1, 0, 3)));

  // Sections that all lack geometry give no corner points.
  auto* none = NewULoft({empty, new curvetest::LineCurve(model, nullptr)});
  // The list has two entries here, so it is the missing geometry and not a short list that leads
  // to 0.
  EXPECT_EQ(none->GetCornerPoints(0, p1, p2, p3, p4), 0);
}

TEST_F(KxULoftSurfaceTest, AttributesGetTheirDefaultsAndFollowTheirCurvesOnInsertAndDelete) {
  std::vector<KxCurve*> c = Circles(1.0, {0, 2, 4});
  KxULoftSurface* loft = NewULoft({c[0], c[1]});
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(loft->GetReverseFlag(i), 0);
    EXPECT_EQ(loft->InputStartParameter(i), 0.0);
    EXPECT_EQ(loft->CurveTension(0, i), 1.0);
    EXPECT_EQ(loft->CurveUseSurfaceTangents(i), 0);
    EXPECT_EQ(loft->FlipTangents(i), 0);
  }
  loft->SetReverseFlag(0, 1);
  loft->SetInputStartParameter(1, 0.5);
  loft->SetCurveTension(0, 1, -2.5);
  loft->SetCurveUseSurfaceTangents(1, 1);
  loft->SetFlipTangents(1, 1);
  // Inserting at the front moves c[0] to index 1 and c[1] to index 2. Their attributes must move
  // with them: the reverse flag to 1, and the start of 0.5 and the tension of -2.5 to 2.
  ASSERT_EQ(loft->InsertCurve(c[2], 0), Kx::Success);
  ExpectSlotsInStep(loft);
  EXPECT_EQ(loft->GetCurve(0), c[2]);
  EXPECT_EQ(loft->GetCurve(1), c[0]);
  EXPECT_EQ(loft->GetReverseFlag(0), 0);
  EXPECT_EQ(loft->GetReverseFlag(1), 1);
  EXPECT_EQ(loft->InputStartParameter(2), 0.5);
  EXPECT_EQ(loft->CurveTension(0, 2), -2.5);
  EXPECT_EQ(loft->CurveUseSurfaceTangents(2), 1);
  EXPECT_EQ(loft->FlipTangents(2), 1);
  // Index 1 is c[0], so its reverse flag goes with it and c[1] moves back from 2 to 1. The checks
  // that follow would catch a flag or tension left at its old index.
  ASSERT_EQ(loft->DeleteCurve(1), Kx::Success);
  ExpectSlotsInStep(loft);
  EXPECT_EQ(loft->GetCurve(1), c[1]);
  EXPECT_EQ(loft->CurveTension(0, 1), -2.5);
  EXPECT_EQ(loft->GetReverseFlag(0), 0);
  // The removed curve stays in the model.
  EXPECT_GE(model->ObjectListPosition(c[0]->ObjectId()), 0);
}

TEST_F(KxULoftSurfaceTest, StartsAreClampedAndTensionsStoredAsGivenAtEveryTime) {
  std::vector<KxCurve*> c = Circles(1.0, {0, 2});
  KxULoftSurface* loft = NewULoft(c);
  struct Row {
    double given, stored;
  };
  for (const Row& r : {Row{1.7, 1.0}, Row{-0.2, 0.0}, Row{0.25, 0.25}, Row{std::nan(""), 0.0}}) {
    // An out of range start is stored clamped to 0 to 1 and still reported as a success; a value
    // that is not a number becomes 0.0.
    EXPECT_EQ(loft->SetInputStartParameter(0, r.given), Kx::Success);
    EXPECT_EQ(loft->InputStartParameter(0), r.stored) << r.given;
  }
  // The time given to the setter has no effect on where the tension applies: set at 30, it is read
  // back at -100 as well. Tensions are not clamped, so a negative value stays as given.
  loft->SetCurveTension(30, 1, -3.25);
  for (int t : {0, 30, -100, 5000}) EXPECT_EQ(loft->CurveTension(t, 1), -3.25);
}

TEST_F(KxULoftSurfaceTest, AStartFractionIsMappedOntoTheCurvesRangeAndMovesAClosedSectionsSeam) {
  // A circle on [2, 6]: start 0.25 is kernel parameter 3.0, a quarter turn.
  const ZqCVCurve shifted = OnRange(curvetest::Circle(TqGePoint3d(0, 0, 0), 2.0), 2.0, 6.0);
  KxCurve* first = NewCurve(shifted);
  KxCurve* second = NewCurve(curvetest::Circle(TqGePoint3d(0, 0, 3), 2.0));
  KxULoftSurface* loft = NewULoft({first, second});
  // The fraction is mapped as 2 + 0.25 * (6 - 2) = 3.0. The stored value is this fraction, not the
  // kernel parameter, so it does not depend on the curve's own range.
  loft->SetInputStartParameter(0, 0.25);
  ZqSurface* s = SurfaceAt(loft);
  ASSERT_NE(s, nullptr);
  double uLo, uHi, vLo, vHi;
  s->ParameterRange(uLo, uHi, vLo, vHi);
  EXPECT_TRUE(At(*s, uLo, vLo).isEqualTo(At(*CurveAt(first), 3.0)));
  EXPECT_TRUE(At(*s, uLo, vLo).isEqualTo(TqGePoint3d(0, 2, 0)));
  // The other section keeps its seam.
  EXPECT_TRUE(At(*s, uHi, vLo).isEqualTo(TqGePoint3d(2, 0, 3)));

  // Reversed, the section runs the other way along V from its start.
  loft->SetInputStartParameter(0, 0.0);
  // The start of the first section is back at 0, which leaves the reversal of the second as the
  // only difference from the plain loft.
  loft->SetReverseFlag(1, 1);
  s = SurfaceAt(loft);
  ASSERT_NE(s, nullptr);
  s->ParameterRange(uLo, uHi, vLo, vHi);
  // The direction is taken a tenth of the way along V, away from the seam. uHi selects the second
  // section, the reversed one.
  const TqGeVector3d along = Dv(*s, uHi, vLo + 0.1 * (vHi - vLo));
  const TqGePoint3d p = At(*s, uHi, vLo + 0.1 * (vHi - vLo));
  // Counter-clockwise circles turn clockwise when reversed: (p x dv).z < 0.
  EXPECT_LT(p.x * along.y - p.y * along.x, 0.0);
}

TEST_F(KxULoftSurfaceTest, ATensionChangesTheCrossTangentAtItsSectionOnly) {
  // Different radii, so the loft bends and no cross tangent is trivially along the axis.
  std::vector<KxCurve*> c;
  const double radii[4] = {1.0, 2.0, 1.5, 1.0};
  for (int k = 0; k < 4; ++k) c.push_back(NewCurve(curvetest::Circle(TqGePoint3d(0, 0, 2.0 * k), radii[k])));
  KxULoftSurface* loft = NewULoft(c);
  ZqSurface* s = SurfaceAt(loft);
  ASSERT_NE(s, nullptr);
  // These are the U values at which the surface passes through its sections, one for each, so u[k]
  // belongs to section k.
  const std::vector<double> u = s->FitParametersU();
  ASSERT_EQ(u.size(), 4u);
  std::vector<TqGeVector3d> before;
  for (double uk : u) before.push_back(Du(*s, uk, 0.3));
  loft->SetCurveTension(0, 1, 2.0);
  s = SurfaceAt(loft);
  ASSERT_NE(s, nullptr);
  for (size_t k = 0; k < u.size(); ++k) {
    const TqGeVector3d after = Du(*s, u[k], 0.3);
    if (k == 1) {
      // The tension goes from its default of 1.0 to 2.0, which doubles the length of the cross
      // tangent at that section. At the other sections the tangent must stay the same in both
      // length and direction.
      EXPECT_NEAR(after.length(), 2.0 * before[k].length(), 1e-9);
    } else {
      EXPECT_LT((after - before[k]).length(), 1e-9) << k;
    }
  }
}

TEST_F(KxULoftSurfaceTest, CloseLoftJoinsTheLastSectionToTheFirstSmoothly) {
  KxCurve* a = NewCurve(curvetest::Circle(TqGePoint3d(0, 0, 0), 1.0));
  // This section stands off to the side, so the way back from c to a does not run over the way up.
  KxCurve* b = NewCurve(curvetest::Circle(TqGePoint3d(3, 0, 2), 1.5));
  KxCurve* c = NewCurve(curvetest::Circle(TqGePoint3d(0, 0, 4), 1.0));
  KxULoftSurface* loft = NewULoft({a, b, c});
  loft->SetCloseLoft(1);
  ZqSurface* s = SurfaceAt(loft);
  ASSERT_NE(s, nullptr);
  EXPECT_TRUE(s->IsPeriodicInU());
  double uLo, uHi, vLo, vHi;
  s->ParameterRange(uLo, uHi, vLo, vHi);
  for (int j = 0; j <= 20; ++j) {
    const double v = vLo + (vHi - vLo) * j / 20;
    EXPECT_LT(At(*s, uLo, v).distanceTo(At(*s, uHi, v)), 1e-9) << v;
    // Equal positions at both ends would still allow a crease; equal U derivatives rule it out.
    // The derivative gets the wider tolerance of 1e-7.
    EXPECT_LT((Du(*s, uLo, v) - Du(*s, uHi, v)).length(), 1e-7) << v;
  }
  // Closing adds a stretch between the last and the first section but must not pull the surface
  // off any of them.
  for (KxCurve* k : {a, b, c}) EXPECT_LT(LargestDistance(*s, *CurveAt(k)), 1e-9);
}

TEST_F(KxULoftSurfaceTest, NullAndSelfDependentCurvesAndBadIndicesAreRefusedWithNothingChanged) {
  std::vector<KxCurve*> c = Circles(1.0, {0, 2});
  KxULoftSurface* loft = NewULoft(c);
  auto* onLoft = new CurveOnObject(model, nullptr);
  // This curve is built on the loft itself, so taking it as a section would make the loft depend
  // on its own result.
  onLoft->SetBase(loft->ObjectId());
  const LoftState before = StateOf(loft);
  // The hold is open during the refused calls so that a record made before the refusal would show
  // in the count. A refusal has to come before anything is recorded, or undo would gain a step
  // that changes nothing.
  theHold.Begin();
  EXPECT_EQ(loft->AppendCurve(nullptr), Kx::Failure);
  EXPECT_EQ(loft->AppendCurve(onLoft), Kx::Failure);
  EXPECT_EQ(loft->InsertCurve(onLoft, 0), Kx::Failure);
  EXPECT_EQ(loft->InsertCurve(c[0], 3), Kx::Failure);
  EXPECT_EQ(loft->InsertCurve(c[0], -1), Kx::Failure);
  EXPECT_EQ(loft->DeleteCurve(2), Kx::Failure);
  EXPECT_EQ(loft->DeleteCurve(-1), Kx::Failure);
  EXPECT_EQ(theHold.OpenRecordCount(), 0);
  theHold.Accept(L"refused");
  EXPECT_TRUE(StateOf(loft) == before);
  ExpectSlotsInStep(loft);
  // The attribute calls answer a bad index by throwing, unlike the list edits above, which return
  // Failure. Callers must check the index against CurveCount first.
  EXPECT_THROW(loft->GetReverseFlag(2), TabIndexError);
  EXPECT_THROW(loft->SetCurveTension(0, 5, 1.0), TabIndexError);
}

TEST_F(KxULoftSurfaceTest, EveryEditIsUndoneAndRedoneExactly) {
  struct Case {
    const char* what;
    std::function<void(KxULoftSurface*, std::vector<KxCurve*>&)> edit;
  };
  // Each edit has to differ from the state set up in the loop, or the check that something changed
  // fails. The reverse case takes section 2, for example, because section 1 is already reversed.
  // c[3] is in the model but not in the loft, and the append and insert cases use it.
  const std::vector<Case> cases = {
      {"append", [](KxULoftSurface* s, std::vector<KxCurve*>& c) { s->AppendCurve(c[3]); }},
      {"insert", [](KxULoftSurface* s, std::vector<KxCurve*>& c) { s->InsertCurve(c[3], 1); }},
      {"delete", [](KxULoftSurface* s, std::vector<KxCurve*>&) { s->DeleteCurve(1); }},
      {"delete first", [](KxULoftSurface* s, std::vector<KxCurve*>&) { s->DeleteCurve(0); }},
      {"reverse", [](KxULoftSurface* s, std::vector<KxCurve*>&) { s->SetReverseFlag(2, 1); }},
      {"start", [](KxULoftSurface* s, std::vector<KxCurve*>&) { s->SetInputStartParameter(0, 0.4); }},
      {"tension", [](KxULoftSurface* s, std::vector<KxCurve*>&) { s->SetCurveTension(0, 1, 0.5); }},
      {"surface tangents",
       [](KxULoftSurface* s, std::vector<KxCurve*>&) { s->SetCurveUseSurfaceTangents(1, 1); }},
      {"flip", [](KxULoftSurface* s, std::vector<KxCurve*>&) { s->SetFlipTangents(0, 1); }},
      {"auto-align", [](KxULoftSurface* s, std::vector<KxCurve*>&) { s->SetAutoAlign(1); }},
      {"close", [](KxULoftSurface* s, std::vector<KxCurve*>&) { s->SetCloseLoft(1); }},
      {"refine",
       [](KxULoftSurface* s, std::vector<KxCurve*>&) {
         int index = -1;
         Interval valid = InfiniteTimeInterval;
         ZqSurface* g = s->GetSurface(0, valid);
         ASSERT_NE(g, nullptr);
         // The middle between the fit parameters of sections 1 and 2 puts the new section at index
         // 2. The surface has to be built first, as the parameters come from it.
         const std::vector<double> u = g->FitParametersU();
         EXPECT_EQ(s->InsertRefineCurve(0, 0.5 * (u[1] + u[2]), index), Kx::Success);
         EXPECT_EQ(index, 2);
       }},
      {"delete a section from the model",
       [](KxULoftSurface* s, std::vector<KxCurve*>& c) {
         // Three sections leave two after this deletion, just enough for the loft to survive and
         // for the state to be read afterwards.
         s->Model()->DeleteObject(c[1]->ObjectId(), nullptr);
       }},
  };
  for (const Case& k : cases) {
    theHold.Flush();
    std::vector<KxCurve*> c = Circles(1.0, {0, 2, 4, 6});
    KxULoftSurface* loft = NewULoft({c[0], c[1], c[2]});
    loft->SetReverseFlag(1, 1);
    loft->SetCurveTension(0, 2, 3.0);
    // The setup steps are dropped from the undo list, so Restore takes back the edit alone and not
    // the flags set just before.
    theHold.Flush();
    const LoftState before = StateOf(loft);
    Undoable([&] { k.edit(loft, c); });
    const LoftState after = StateOf(loft);
    // This guards the test itself: an edit without effect would pass all the undo checks that
    // follow.
    EXPECT_FALSE(after == before) << k.what;
    ExpectSlotsInStep(loft);
    ASSERT_TRUE(theHold.Restore()) << k.what;
    EXPECT_TRUE(StateOf(loft) == before) << k.what;
    ExpectSlotsInStep(loft);
    EXPECT_NE(SurfaceAt(loft), nullptr) << k.what;
    ASSERT_TRUE(theHold.Redo()) << k.what;
    EXPECT_TRUE(StateOf(loft) == after) << k.what;
    ExpectSlotsInStep(loft);
    EXPECT_NE(SurfaceAt(loft), nullptr) << k.what;
    // And back once more: undo after redo.
    ASSERT_TRUE(theHold.Restore()) << k.what;
    EXPECT_TRUE(StateOf(loft) == before) << k.what;
  }
}

TEST_F(KxULoftSurfaceTest, DeletingASectionFromTheModelDropsItWithItsAttributesOrDeletesTheLoft) {
  std::vector<KxCurve*> c = Circles(1.0, {0, 2, 4});
  KxULoftSurface* loft = NewULoft(c);
  loft->SetCurveTension(0, 0, 0.5);
  loft->SetCurveTension(0, 2, 2.5);
  loft->SetReverseFlag(2, 1);
  // Different values sit on both sides of the removed section. After the deletion the tension of
  // 2.5 must be found at index 1 instead of 2, and the reverse flag with it.
  Undoable([&] { model->DeleteObject(c[1]->ObjectId(), nullptr); });
  ASSERT_EQ(loft->CurveCount(), 2);
  EXPECT_EQ(loft->GetCurve(0), c[0]);
  EXPECT_EQ(loft->GetCurve(1), c[2]);
  EXPECT_EQ(loft->CurveTension(0, 0), 0.5);
  EXPECT_EQ(loft->CurveTension(0, 1), 2.5);
  EXPECT_EQ(loft->GetReverseFlag(1), 1);
  ExpectSlotsInStep(loft);
  EXPECT_NE(SurfaceAt(loft), nullptr);

  // One of two sections goes: the loft goes with it, and undo brings both back.
  ReferenceTarget* loftId = loft->ObjectId();
  Undoable([&] { model->DeleteObject(c[2]->ObjectId(), nullptr); });
  // One section is left, which is too few for a loft, so the loft is deleted as well. A negative
  // position means that the model no longer lists it.
  EXPECT_LT(model->ObjectListPosition(loftId), 0);
  ASSERT_TRUE(theHold.Restore());
  EXPECT_GE(model->ObjectListPosition(loftId), 0);
  ASSERT_EQ(loft->CurveCount(), 2);
  EXPECT_EQ(loft->GetCurve(1), c[2]);
  EXPECT_NE(SurfaceAt(loft), nullptr);

  // A curve listed twice is dropped at both places.
  std::vector<KxCurve*> d = Circles(1.0, {0, 2, 4});
  KxULoftSurface* twice = NewULoft({d[0], d[1], d[2], d[1]});
  model->DeleteObject(d[1]->ObjectId(), nullptr);
  // Four entries name three curves, so dropping both entries of d[1] leaves two sections and the
  // loft lives on. Removing only the first entry would leave one that refers to a deleted curve.
  ASSERT_EQ(twice->CurveCount(), 2);
  EXPECT_EQ(twice->GetCurve(0), d[0]);
  EXPECT_EQ(twice->GetCurve(1), d[2]);
}

TEST_F(KxULoftSurfaceTest, ARefiningSectionLiesOnTheSurfaceAtItsParameterAndTheLoftKeepsTheOldSections) {
  KxCurve* a = NewCurve(curvetest::Circle(TqGePoint3d(0, 0, 0), 1.0));
  KxCurve* b = NewCurve(curvetest::Circle(TqGePoint3d(0, 0, 3), 2.0));
  KxCurve* c = NewCurve(curvetest::Circle(TqGePoint3d(1, 0, 5), 1.0));
  KxULoftSurface* loft = NewULoft({a, b, c});
  ZqSurface* s = SurfaceAt(loft);
  ASSERT_NE(s, nullptr);
  const std::vector<double> u = s->FitParametersU();
  // The parameter lies 70 percent of the way from the first section to the second, so the new
  // section belongs at index 1.
  const double param = 0.3 * u[0] + 0.7 * u[1];
  TqArray<TqGePoint3d> iso;
  // The points are sampled before the insertion because the loft builds a new surface afterwards,
  // and the comparison needs the old one.
  for (int j = 0; j <= 20; ++j) iso.append(At(*s, param, j / 20.0));
  int index = -1;
  ASSERT_EQ(loft->InsertRefineCurve(0, param, index), Kx::Success);
  EXPECT_EQ(index, 1);
  ASSERT_EQ(loft->CurveCount(), 4);
  KxCurve* added = loft->GetCurve(1);
  // The new section is a curve of its own in the model, not one tied to the loft. A curve
  // depending on the loft would be refused as a section.
  ASSERT_NE(dynamic_cast<KxWholeCVCurve*>(added), nullptr);
  EXPECT_GE(model->ObjectListPosition(added->ObjectId()), 0);
  // The new section is the old surface's iso-curve there.
  ZqCurve* g = CurveAt(added);
  ASSERT_NE(g, nullptr);
  for (int j = 0; j < iso.length(); ++j) {
    double lo = 0, hi = 0;
    g->ParameterRange(lo, hi);
    // The curve is sampled at fractions of its own range, so j / 20 here matches V = j / 20 on the
    // old surface whatever range the curve has.
    EXPECT_LT(At(*g, lo + (hi - lo) * j / 20.0).distanceTo(iso[j]), 1e-9) << j;
  }
  ZqSurface* rebuilt = SurfaceAt(loft);
  ASSERT_NE(rebuilt, nullptr);
  // The rebuilt surface has to pass through the old sections and the added one. Between them it
  // may differ from the surface before the refinement.
  for (KxCurve* k : {a, b, c, added}) EXPECT_LT(LargestDistance(*rebuilt, *CurveAt(k)), 1e-9);

  // Failures change nothing: a parameter outside the range, a loft without shape.
  const LoftState before = StateOf(loft);
  // No section can have the index -7, so finding it again shows that a failed call leaves the
  // output argument alone.
  index = -7;
  EXPECT_EQ(loft->InsertRefineCurve(0, 1e6, index), Kx::Failure);
  EXPECT_EQ(index, -7);
  auto* single = NewULoft({a});
  EXPECT_EQ(single->InsertRefineCurve(0, 0.5, index), Kx::Failure);
  EXPECT_TRUE(StateOf(loft) == before);
}

TEST_F(KxULoftSurfaceTest, IdentityFacadeInputsAndTransformSets) {
  std::vector<KxCurve*> c = Circles(1.0, {0, 2});
  KxULoftSurface* loft = NewULoft(c);
  EXPECT_EQ(loft->Type(), Kx::KxULoftSurfaceType);
  EXPECT_TRUE(loft->IsKindOf(Kx::KxSurfaceType));
  EXPECT_EQ(KxULoftSurface::Cast(loft), loft);
  EXPECT_EQ(loft->ClassID(), HostClassId(0x91919191u, 0x1DEB075Eu));
  KxUIObject* facade = loft->UIObject(0);
  ASSERT_NE(facade, nullptr);
  // With the facade already made, a kind the loft does not know gives that same facade.
  EXPECT_EQ(loft->UIObject(42), facade);
  EXPECT_EQ(facade->Type(), Kx::KxUIULoftSurfaceType);
  EXPECT_EQ(KxUIULoftSurface::Cast(facade)->ULoftSurface(), loft);
  EXPECT_EQ(loft->DeletedByDeletingDependents(), 1);
  KxObjectIdSet inputs = loft->InputCurveSet();
  ASSERT_EQ(inputs.Count(), 2);
  EXPECT_EQ(inputs.GetIdByIndex(0), c[0]->ObjectId());
  KxObjectIdSet also(0, 19);
  EXPECT_EQ(loft->AppendTransformAlsoIdSet(also), Kx::Success);
  EXPECT_GE(also.Lookup(c[1]->ObjectId()), 0);
  // A copy has the same lists.
  std::unique_ptr<KxRuntimeTypeable> copy(loft->Copy());
  auto* same = KxULoftSurface::Cast(copy.get());
  ASSERT_NE(same, nullptr);
  EXPECT_EQ(same->CurveCount(), 2);
  // The copy refers to the same section curves and does not duplicate them.
  EXPECT_EQ(same->GetCurve(1), c[1]);
}

// --- Scene files -------------------------------------------------------------------------------------

// A loft that saves one of the older chunks, under the U-loft's class id.
class OlderULoft : public KxULoftSurface {
 public:
  // The starts are indexed by section when the older chunk is written, so that form needs at least
  // as many of them as the loft has curves.
  OlderULoft(KxModel* model, unsigned short id, std::vector<float> starts)
      : KxULoftSurface(model), m_id(id), m_starts(std::move(starts)) {}
  // After the base class's chunks comes one chunk with the count and one record per section. The
  // record is the reverse flag, followed by the start as a float in the older chunk; the oldest
  // chunk has the flag alone.
  IOResult Save(ISave* isave) override {
    const IOResult result = KxSurface::Save(isave);
    // A failed base save ends here, before a chunk is opened that nothing would close.
    if (result != IOResultOk) return result;
    isave->StartChunk(m_id);
    KxWriteInt32(isave, CurveCount());
    for (int i = 0; i < CurveCount(); ++i) {
      KxWriteInt32(isave, GetReverseFlag(i));
      if (m_id == kKxULoftOlderChunk) KxWriteRaw(isave, m_starts[static_cast<size_t>(i)]);
    }
    isave->FinishChunk();
    return IOResultOk;
  }

 private:
  unsigned short m_id;
  std::vector<float> m_starts;
};

TEST_F(KxULoftSurfaceTest, ALoftWithItsAttributesComesBackFromASceneAndBuildsTheSameSurface) {
  std::vector<KxCurve*> c = Circles(1.0, {0, 2, 5});
  KxULoftSurface* loft = NewULoft(c);
  // The attributes are spread over different sections with values other than the defaults, so a
  // list saved in the wrong order or not saved at all shows up.
  loft->SetReverseFlag(1, 1);
  loft->SetInputStartParameter(2, 0.125);
  loft->SetCurveTension(0, 0, -0.5);
  loft->SetCurveUseSurfaceTangents(1, 1);
  loft->SetFlipTangents(2, 1);
  loft->SetCloseLoft(1);
  const LoftState saved = StateOf(loft);
  ZqSurface* original = SurfaceAt(loft);
  ASSERT_NE(original, nullptr);
  ReferenceHolder keep;
  KxModel* loaded = sceneroundtrip::SavedAndLoaded(model, keep);
  ASSERT_NE(loaded, nullptr);
  std::vector<KxULoftSurface*> lofts = sceneroundtrip::ObjectsOf<KxULoftSurface>(loaded);
  ASSERT_EQ(lofts.size(), 1u);
  KxULoftSurface* back = lofts[0];
  LoftState got = StateOf(back);
  ASSERT_EQ(got.curves.size(), 3u);
  for (size_t k = 0; k < 3; ++k) {
    ASSERT_NE(got.curves[k], nullptr);
    EXPECT_EQ(got.curves[k]->Model(), loaded);
  }
  // The loaded loft names curves of the loaded model, so their pointers cannot equal the saved
  // ones. They were checked one by one above and are exchanged here, so the comparison covers the
  // attributes and switches.
  got.curves = saved.curves;
  EXPECT_TRUE(got == saved);
  ZqSurface* again = SurfaceAt(back);
  ASSERT_NE(again, nullptr);
  double uLo, uHi, vLo, vHi;
  original->ParameterRange(uLo, uHi, vLo, vHi);
  for (int i = 0; i <= 8; ++i) {
    for (int j = 0; j <= 8; ++j) {
      const double u = uLo + (uHi - uLo) * i / 8, v = vLo + (vHi - vLo) * j / 8;
      // Both surfaces are evaluated at the same u and v, so the parameter range and the direction
      // of the sections must have come back too, not just the shape.
      EXPECT_LT(At(*original, u, v).distanceTo(At(*again, u, v)), 1e-12);
    }
  }
}

TEST_F(KxULoftSurfaceTest, OlderChunksLoadWithTheirStartsClampedAndDefaultsForTheRest) {
  // The older chunk holds starts that are clamped on loading: 1.5 becomes 1.0 and -1.0 becomes
  // 0.0. The oldest chunk has no starts, so the values in its row are never written and each
  // section loads with 0.0.
  struct Row {
    unsigned short id;
    std::vector<float> starts;
    std::vector<double> expected;
  };
  for (const Row& r : {Row{kKxULoftOlderChunk, {0.25f, 1.5f, -1.0f}, {0.25, 1.0, 0.0}},
                       Row{kKxULoftOldestChunk, {0.25f, 0.5f, 0.75f}, {0.0, 0.0, 0.0}}}) {
    ReferenceHolder local;
    // Each row gets a model of its own, so the loaded scene has just one loft to find.
    auto* m = new KxModel();
    local.Add(m);
    auto* older = new OlderULoft(m, r.id, r.starts);
    for (double z : {0.0, 2.0, 4.0})
      older->AppendCurve(new KxWholeCVCurve(m, curvetest::Circle(TqGePoint3d(0, 0, z), 1)));
    older->SetReverseFlag(1, 1);
    ReferenceHolder keep;
    KxModel* loaded = sceneroundtrip::SavedAndLoaded(m, keep);
    ASSERT_NE(loaded, nullptr) << r.id;
    std::vector<KxULoftSurface*> lofts = sceneroundtrip::ObjectsOf<KxULoftSurface>(loaded);
    ASSERT_EQ(lofts.size(), 1u);
    KxULoftSurface* back = lofts[0];
    ASSERT_EQ(back->CurveCount(), 3);
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(back->GetReverseFlag(i), i == 1 ? 1 : 0);
      EXPECT_EQ(back->InputStartParameter(i), r.expected[static_cast<size_t>(i)]) << r.id << " " << i;
      EXPECT_EQ(back->CurveTension(0, i), 1.0);
      EXPECT_EQ(back->CurveUseSurfaceTangents(i), 0);
      EXPECT_EQ(back->FlipTangents(i), 0);
      EXPECT_NE(back->GetCurve(i), nullptr);
    }
    EXPECT_EQ(back->AutoAlign(), 0);
    EXPECT_EQ(back->CloseLoft(), 0);
    EXPECT_NE(SurfaceAt(back), nullptr);
    local.Release(0);
  }
}

// The body of the loft's object record with its 3000 chunk's count replaced.
std::vector<uint8_t> WithCount(std::vector<uint8_t> body, int32_t count) {
  // The 3000 chunk is the last of the body: its header, then auto-align, close-loft and the count.
  for (size_t at = 0; at + 6 + 8 + 12 <= body.size(); ++at) {
    // A chunk header is a two byte id and an eight byte length, both with the low byte first. The
    // loop bound leaves 26 bytes from at, enough for the header, the two switches and the count.
    uint16_t id = static_cast<uint16_t>(body[at] | (body[at + 1] << 8));
    uint64_t length = 0;
    for (int b = 0; b < 8; ++b) length |= static_cast<uint64_t>(body[at + 2 + b]) << (8 * b);
    // The length includes the header, so the last chunk ends exactly at the end of the body.
    // Asking for this as well keeps a chance match of the id inside other data from being taken
    // for the chunk.
    if (id == kKxULoftChunk && at + length == body.size()) {
      // The count starts 10 bytes of header and 8 bytes of switches into the chunk, at offset 18.
      // A count of -1 is written as four bytes of 0xFF; the cast to unsigned makes the shift well
      // defined for negative values.
      for (int b = 0; b < 4; ++b)
        body[at + 10 + 8 + b] = static_cast<uint8_t>(static_cast<uint32_t>(count) >> (8 * b));
      return body;
    }
  }
  ADD_FAILURE() << "no loft chunk";
  return body;
}

TEST_F(KxULoftSurfaceTest, DamagedFilesFailCleanlyOrGiveALoftThatWorks) {
  std::vector<KxCurve*> c = Circles(1.0, {0, 2, 4});
  // The tension of 2.0 marks the second section, so a later check can tell a loaded record from
  // default attributes.
  NewULoft(c)->SetCurveTension(0, 1, 2.0);
  std::vector<uint8_t> bytes;
  std::string error;
  ASSERT_TRUE(SceneFile::Save(model, bytes, {}, &error)) << error;
  std::vector<SceneFile::RawObject> objects;
  ASSERT_TRUE(SceneFile::Decompose(bytes, objects));
  // The size of the list stands for not found, and the assertions after the loop rule it out
  // before either index is used.
  size_t loftAt = objects.size();
  size_t modelAt = objects.size();
  for (size_t k = 0; k < objects.size(); ++k) {
    if (objects[k].classId == KxClassIdOf(Kx::KxULoftSurfaceType)) loftAt = k;
    if (objects[k].classId == kKxModelClassId) modelAt = k;
  }
  ASSERT_LT(loftAt, objects.size());
  ASSERT_LT(modelAt, objects.size());

  // Negative and huge counts fail the load.
  for (int32_t count : {-1, 1 << 30, 4}) {
    std::vector<SceneFile::RawObject> damaged = objects;
    // Besides the negative and the huge value, 4 is just one more than the three records in the
    // chunk, so it is plausible by itself and the load has to notice that the data runs out.
    damaged[loftAt].body = WithCount(damaged[loftAt].body, count);
    EXPECT_EQ(SceneFile::Load(SceneFile::Compose(damaged), &error), nullptr) << count;
  }
  // A section slot naming something that is not a curve (the model itself) is refused.
  {
    std::vector<SceneFile::RawObject> damaged = objects;
    std::vector<int32_t>& slots = damaged[loftAt].slots;
    ASSERT_GE(slots.size(), 4u);
    // A slot holds the position of its target in the list of objects. The last slot is the last
    // section, which now points to the model.
    slots[slots.size() - 1] = static_cast<int32_t>(modelAt);
    EXPECT_EQ(SceneFile::Load(SceneFile::Compose(damaged), &error), nullptr);
  }
  // More section slots than records: the extra section (the first circle again) gets default
  // attributes.
  {
    std::vector<SceneFile::RawObject> damaged = objects;
    std::vector<int32_t>& slots = damaged[loftAt].slots;
    // The last three slots are the sections in order, so the third from the end is the first
    // circle. The chunk still counts three records while there are now four section slots.
    slots.push_back(slots[slots.size() - 3]);
    ReferenceHolder keep;
    ReferenceTarget* root = SceneFile::Load(SceneFile::Compose(damaged), &error);
    ASSERT_NE(root, nullptr) << error;
    keep.Add(root);
    auto lofts = sceneroundtrip::ObjectsOf<KxULoftSurface>(dynamic_cast<KxModel*>(root));
    ASSERT_EQ(lofts.size(), 1u);
    ASSERT_EQ(lofts[0]->CurveCount(), 4);
    EXPECT_EQ(lofts[0]->CurveTension(0, 3), 1.0);
    // The recorded attributes stay with their sections although the numbers of slots and records
    // differ.
    EXPECT_EQ(lofts[0]->CurveTension(0, 1), 2.0);
    EXPECT_NE(SurfaceAt(lofts[0]), nullptr);
  }
  // Flipped bytes all over the loft's record: a failed load, or a model whose loft answers.
  const std::vector<uint8_t>& body = objects[loftAt].body;
  for (size_t at = 0; at < body.size(); at += 3) {
    std::vector<SceneFile::RawObject> damaged = objects;
    // Each turn damages one byte of a fresh copy, so no damage builds up and a failure can be
    // traced to the value of at.
    damaged[loftAt].body[at] ^= 0xA5;
    ReferenceHolder keep;
    ReferenceTarget* root = SceneFile::Load(SceneFile::Compose(damaged), &error);
    if (root == nullptr) continue;
    keep.Add(root);
    for (KxULoftSurface* l : sceneroundtrip::ObjectsOf<KxULoftSurface>(dynamic_cast<KxModel*>(root))) {
      // The results are ignored, since a damaged loft may have no surface. What counts is that the
      // requests return.
      SurfaceAt(l);
      l->GetMesh(0, KxMeshView);
      TqGePoint3d p1, p2, p3, p4;
      l->GetCornerPoints(0, p1, p2, p3, p4);
      // GetReverseFlag throws for an index without attributes, so this loop fails if the loaded
      // curve list is longer than the attribute list.
      for (int i = 0; i < l->CurveCount(); ++i) l->GetReverseFlag(i);
    }
  }
}

}  // namespace
