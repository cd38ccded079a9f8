// The two-rail sweep through the model: parallel straight rails give the extrusion of the section,
// diverging rails scale it onto both, snap moves a section placed off the rails onto them; rails,
// switches and the section list with its attributes under edits, undo and redo; parent deletion; the
// refining section (the one-section rule); corner points; scene round trips of the current and older
// chunks and damaged files.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "LoftTestSupport.h"
#include "core/KxModel.h"
#include "core/KxValueIo.h"
#include "host/ReferenceHolder.h"
#include "host/SceneFile.h"
#include "surfaces/Kx2RailSweepSurface.h"
#include "ui/KxUI2RailSweepSurface.h"

namespace {

using namespace lofttest;

// Holds the curves most tests share. The three pointers stay null until Straight() or the test
// itself sets them, and NewSweep() reads the rails at the moment it is called, so they have to be
// assigned first.
class Kx2RailSweepSurfaceTest : public LoftFixture {
 protected:
  KxCurve* LineCurve(const TqGePoint3d& a, const TqGePoint3d& b) { return NewCurve(curvetest::Line(a, b)); }
  // Degree 2 with three control points of weight 1 and knots 0,0,0,1,1,1 is a single Bezier span
  // over [0, 1]. It starts at a, ends at c and only leans towards b: the midpoint is (a + 2b + c)
  // / 4.
  KxCurve* Quadratic(const TqGePoint3d& a, const TqGePoint3d& b, const TqGePoint3d& c) {
    const ZqControlVertex cvs[3] = {{a.x, a.y, a.z, 1}, {b.x, b.y, b.z, 1}, {c.x, c.y, c.z, 1}};
    const double knots[6] = {0, 0, 0, 1, 1, 1};
    return NewCurve(ZqCVCurve(2, 3, cvs, 6, knots, false));
  }
  // Rails x = 0 and x = 4 along y over [0, 8], and an arch in y = 0 spanning them.
  void Straight() {
    rail1 = LineCurve({0, 0, 0}, {0, 8, 0});
    rail2 = LineCurve({4, 0, 0}, {4, 8, 0});
    // The ends sit exactly on the start points of the two rails. The middle control point at z = 3
    // gives a crest of 1.5, half its height.
    arch = Quadratic({0, 0, 0}, {2, 0, 3}, {4, 0, 0});
  }
  // Sets both rails before the sections and keeps the sections in the order given. A refused
  // setter is reported as a test failure, but the sweep is returned anyway.
  Kx2RailSweepSurface* NewSweep(const std::vector<KxCurve*>& sections) {
    auto* sweep = new Kx2RailSweepSurface(model);
    EXPECT_EQ(sweep->SetInputRailCurve(0, rail1), Kx::Success);
    EXPECT_EQ(sweep->SetInputRailCurve(1, rail2), Kx::Success);
    for (KxCurve* c : sections) EXPECT_EQ(sweep->AppendCurve(c), Kx::Success);
    return sweep;
  }

  KxCurve* rail1 = nullptr;
  KxCurve* rail2 = nullptr;
  KxCurve* arch = nullptr;
};

// Snapshot of what the edit tests compare. Curves are compared by pointer, so an undo has to bring
// back the very same curve objects and not equal copies; start parameters are compared exactly,
// without a tolerance.
struct SweepState {
  KxCurve* rail1 = nullptr;
  KxCurve* rail2 = nullptr;
  std::vector<KxCurve*> sections;
  std::vector<int> reverse;
  std::vector<double> start;
  int parallel = 0, scale = 0, snap = 0;
  bool operator==(const SweepState& o) const {
    return rail1 == o.rail1 && rail2 == o.rail2 && sections == o.sections && reverse == o.reverse &&
           start == o.start && parallel == o.parallel && scale == o.scale && snap == o.snap;
  }
};

// Reads through the public getters only, so a snapshot shows what a caller would see. The three
// vectors grow together, one entry per section, which keeps index i the same section in each of
// them.
SweepState StateOf(Kx2RailSweepSurface* s) {
  SweepState st;
  st.rail1 = s->InputRailCurve(0);
  st.rail2 = s->InputRailCurve(1);
  for (int i = 0; i < s->CurveCount(); ++i) {
    st.sections.push_back(s->GetCurve(i));
    st.reverse.push_back(s->GetReverseFlag(i));
    st.start.push_back(s->InputStartParameter(i));
  }
  st.parallel = s->Parallel();
  st.scale = s->Scale();
  st.snap = s->SnapCurves();
  return st;
}

// Checks the slot layout: first the slots of KxSurface, then rail 1, rail 2 and one slot per
// section in list order. With two sections that is base + 4. The qualified call asks for the base
// class's own count and so bypasses the override.
void ExpectSlotsInStep(Kx2RailSweepSurface* s) {
  const int base = s->KxSurface::ReferenceSlotCount();
  ASSERT_EQ(s->ReferenceSlotCount(), base + 2 + s->CurveCount());
  // An unset rail still occupies its slot, which then has a null target, so clearing a rail must
  // not shift the section slots.
  auto id = [](KxCurve* c) { return c != nullptr ? c->ObjectId() : nullptr; };
  EXPECT_EQ(s->ReferenceSlotTarget(base), id(s->InputRailCurve(0)));
  EXPECT_EQ(s->ReferenceSlotTarget(base + 1), id(s->InputRailCurve(1)));
  for (int i = 0; i < s->CurveCount(); ++i)
    EXPECT_EQ(s->ReferenceSlotTarget(base + 2 + i), id(s->GetCurve(i)));
}

TEST_F(Kx2RailSweepSurfaceTest, ParallelStraightRailsGiveTheExtrusionOfTheSection) {
  Straight();
  Kx2RailSweepSurface* sweep = NewSweep({arch});
  // With parallel rails the span never changes and the direction never turns, so all four
  // combinations of the two switches have to give the same surface.
  for (int parallel : {0, 1}) {
    for (int scale : {0, 1}) {
      sweep->SetParallel(parallel);
      sweep->SetScale(scale);
      ZqSurface* s = SurfaceAt(sweep);
      ASSERT_NE(s, nullptr);
      double uLo, uHi, vLo, vHi;
      s->ParameterRange(uLo, uHi, vLo, vHi);
      // The section's own parameter is used directly as v below, so the test also fixes that the
      // sweep keeps the section's parametrisation.
      const ZqCurve& section = *CurveAt(arch);
      for (int i = 0; i <= 20; ++i) {
        for (int j = 0; j <= 20; ++j) {
          const double u = uLo + (uHi - uLo) * i / 20, v = vLo + (vHi - vLo) * j / 20;
          // u runs along the rails and v along the section. The rails are 8 long, so the section
          // point is expected at an offset of 8 * u in y: u = 0.25 moves it by 2.
          EXPECT_LT(At(*s, u, v).distanceTo(At(section, v) + TqGeVector3d(0, 8 * u, 0)), 1e-9)
              << parallel << scale << " " << u << " " << v;
        }
      }
    }
  }
}

TEST_F(Kx2RailSweepSurfaceTest, DivergingRailsScaleTheSectionSoItsEndsLieOnBothRails) {
  rail1 = LineCurve({0, 0, 0}, {0, 10, 0});
  // The distance in x between the rails grows from 2 at y = 0 to 8 at y = 10, so the section,
  // which is 2 wide, fits unscaled only at the start.
  rail2 = LineCurve({2, 0, 0}, {8, 10, 0});
  KxCurve* section = Quadratic({0, 0, 0}, {1, 0, 1.5}, {2, 0, 0});
  Kx2RailSweepSurface* sweep = NewSweep({section});
  ZqSurface* s = SurfaceAt(sweep);
  ASSERT_NE(s, nullptr);
  double uLo, uHi, vLo, vHi;
  s->ParameterRange(uLo, uHi, vLo, vHi);
  for (int i = 0; i <= 40; ++i) {
    const double u = uLo + (uHi - uLo) * i / 40;
    // Straight rails: the start lies on x = 0, the end on the line from (2, 0) to (8, 10).
    const TqGePoint3d a = At(*s, u, vLo), e = At(*s, u, vHi);
    EXPECT_NEAR(a.x, 0.0, 1e-9) << u;
    EXPECT_NEAR(a.z, 0.0, 1e-9) << u;
    // The second rail's line written without a division: x rises by 6 while y rises by 10. At y =
    // 5 the end must be at x = 5, and 10 * 3 - 6 * 5 is 0.
    EXPECT_NEAR(10.0 * (e.x - 2.0) - 6.0 * e.y, 0.0, 1e-6) << u;
    EXPECT_NEAR(e.z, 0.0, 1e-9) << u;
  }
  // Wider at the far end: the uniformly scaled arch rises with the span.
  const TqGePoint3d a = At(*s, uHi, vLo), e = At(*s, uHi, vHi), top = At(*s, uHi, 0.5 * (vLo + vHi));
  // The unscaled section has its crest at 0.75 over a width of 2, and uniform scaling keeps that
  // ratio. The width is measured on the surface itself: a span of 8, for example, would need a
  // crest of 3.
  EXPECT_NEAR(top.z, 0.75 / 2.0 * a.distanceTo(e), 1e-6);
}

TEST_F(Kx2RailSweepSurfaceTest, SnapMovesASectionPlacedOffTheRailsOntoThem) {
  Straight();
  // The same shape as arch, shifted by (10, 3, 5). Its width of 4 already equals the rail spacing,
  // so snapping has to move it but not resize it.
  KxCurve* off = Quadratic({10, 3, 5}, {12, 3, 8}, {14, 3, 5});
  Kx2RailSweepSurface* sweep = NewSweep({off});
  // Being on the rails is no precondition: with snap off, a section placed elsewhere still gives a
  // surface.
  ZqSurface* unsnapped = SurfaceAt(sweep);
  ASSERT_NE(unsnapped, nullptr);
  sweep->SetSnapCurves(1);
  Tab<ZqCurve*> copies;
  Tab<double> params;
  ASSERT_EQ(sweep->GetSnappedSectionCurves(0, copies, params), Kx::Success);
  ASSERT_EQ(copies.Count(), 1);
  // The returned curves belong to the caller, so the copy is put into a unique_ptr to be freed at
  // the end of the test, also when a later assertion leaves early.
  std::unique_ptr<ZqCurve> moved(copies[0]);
  double a = 0, e = 0;
  moved->ParameterRange(a, e);
  EXPECT_LT(std::abs(At(*moved, a).x), 1e-9);
  EXPECT_LT(std::abs(At(*moved, a).z), 1e-9);
  EXPECT_LT(std::abs(At(*moved, e).x - 4.0), 1e-9);
  // The section itself is untouched; the sweep is the extrusion of the moved arch.
  EXPECT_LT(At(*CurveAt(off), 0.0).distanceTo(TqGePoint3d(10, 3, 5)), 1e-12);
  // The surface is asked for again after the switch was set, so that it is the snapped one that
  // gets sampled.
  ZqSurface* s = SurfaceAt(sweep);
  ASSERT_NE(s, nullptr);
  double uLo, uHi, vLo, vHi;
  s->ParameterRange(uLo, uHi, vLo, vHi);
  for (int i = 0; i <= 10; ++i) {
    EXPECT_NEAR(At(*s, uLo + (uHi - uLo) * i / 10, vLo).x, 0.0, 1e-9);
    EXPECT_NEAR(At(*s, uLo + (uHi - uLo) * i / 10, vHi).x, 4.0, 1e-9);
  }
  // Without both rails there is nothing to snap onto.
  sweep->SetInputRailCurve(1, nullptr);
  // A fresh table, so that the count below shows that a failed call added nothing to it.
  Tab<ZqCurve*> none;
  EXPECT_EQ(sweep->GetSnappedSectionCurves(0, none, params), Kx::Failure);
  EXPECT_EQ(none.Count(), 0);
  EXPECT_EQ(SurfaceAt(sweep), nullptr);
}

// Walks one sweep from empty to complete, then tries the calls it has to refuse, and ends with the
// input set and the class and facade identity.
TEST_F(Kx2RailSweepSurfaceTest, DefaultsSwitchesAndRailSettersWithTheirRefusals) {
  Straight();
  auto* sweep = new Kx2RailSweepSurface(model);
  EXPECT_EQ(sweep->Scale(), 1);
  EXPECT_EQ(sweep->Parallel(), 0);
  EXPECT_EQ(sweep->SnapCurves(), 0);
  EXPECT_EQ(SurfaceAt(sweep), nullptr);
  TqGePoint3d p1, p2, p3, p4;
  EXPECT_EQ(sweep->GetCornerPoints(0, p1, p2, p3, p4), 0);
  sweep->SetInputRailCurve(0, rail1);
  sweep->AppendCurve(arch);
  // One rail and a section are not enough; the surface appears only once the second rail is set.
  EXPECT_EQ(SurfaceAt(sweep), nullptr);
  sweep->SetInputRailCurve(1, rail2);
  EXPECT_NE(SurfaceAt(sweep), nullptr);
  // Setting one switch must leave the other two at their values.
  sweep->SetParallel(1);
  EXPECT_EQ(sweep->Scale(), 1);
  EXPECT_EQ(sweep->SnapCurves(), 0);

  // A curve that is itself based on this sweep. Taking it as a rail or a section would make the
  // sweep depend on its own result, so both setters have to refuse it.
  auto* onSweep = new CurveOnObject(model, nullptr);
  onSweep->SetBase(sweep->ObjectId());
  const SweepState before = StateOf(sweep);
  // The hold is opened around the refused calls so that a record left by any of them would be
  // counted. A refusal has to come before anything is recorded or changed.
  theHold.Begin();
  EXPECT_EQ(sweep->SetInputRailCurve(2, rail1), Kx::Failure);
  EXPECT_EQ(sweep->SetInputRailCurve(-1, rail1), Kx::Failure);
  EXPECT_EQ(sweep->SetInputRailCurve(0, onSweep), Kx::Failure);
  EXPECT_EQ(sweep->AppendCurve(nullptr), Kx::Failure);
  EXPECT_EQ(sweep->AppendCurve(onSweep), Kx::Failure);
  // The list holds one section, so index 2 lies past the end for an insert, just as index 1 does
  // for the delete below.
  EXPECT_EQ(sweep->InsertCurve(arch, 2), Kx::Failure);
  EXPECT_EQ(sweep->DeleteCurve(1), Kx::Failure);
  EXPECT_EQ(theHold.OpenRecordCount(), 0);
  theHold.Accept(L"refused");
  EXPECT_TRUE(StateOf(sweep) == before);
  // The two getters treat a bad index differently: the rail getter answers null, the reverse flag
  // getter throws.
  EXPECT_EQ(sweep->InputRailCurve(2), nullptr);
  EXPECT_THROW(sweep->GetReverseFlag(1), TabIndexError);

  // The order matters here: rail 1, rail 2, then the sections.
  KxObjectIdSet inputs = sweep->InputCurveSet();
  ASSERT_EQ(inputs.Count(), 3);
  EXPECT_EQ(inputs.GetIdByIndex(0), rail1->ObjectId());
  EXPECT_EQ(inputs.GetIdByIndex(1), rail2->ObjectId());
  EXPECT_EQ(inputs.GetIdByIndex(2), arch->ObjectId());
  EXPECT_EQ(sweep->ClassID(), HostClassId(0x91919191u, 0x1DEB0764u));
  KxUIObject* facade = sweep->UIObject(0);
  ASSERT_NE(facade, nullptr);
  // A different argument must return the same facade object, not a second one.
  EXPECT_EQ(sweep->UIObject(42), facade);
  EXPECT_EQ(facade->Type(), Kx::KxUI2RailSweepSurfaceType);
  EXPECT_EQ(KxUI2RailSweepSurface::Cast(facade)->Sweep(), sweep);
}

// Each case gets new curves and a new sweep, makes one edit, and then goes through undo, redo and
// undo again, comparing complete snapshots at each stop.
TEST_F(Kx2RailSweepSurfaceTest, EveryEditIsUndoneAndRedoneExactly) {
  struct Case {
    const char* what;
    // The vector passed in holds rail 1, rail 2, the first section, a spare rail and a spare
    // section, at indices 0 to 4. The last two are not used by the sweep until an edit puts them
    // in.
    std::function<void(Kx2RailSweepSurface*, std::vector<KxCurve*>&)> edit;
  };
  const std::vector<Case> cases = {
      {"rail 1", [](Kx2RailSweepSurface* s, std::vector<KxCurve*>& c) { s->SetInputRailCurve(0, c[3]); }},
      {"rail 2 cleared",
       [](Kx2RailSweepSurface* s, std::vector<KxCurve*>&) { s->SetInputRailCurve(1, nullptr); }},
      {"parallel", [](Kx2RailSweepSurface* s, std::vector<KxCurve*>&) { s->SetParallel(1); }},
      {"scale", [](Kx2RailSweepSurface* s, std::vector<KxCurve*>&) { s->SetScale(0); }},
      {"snap", [](Kx2RailSweepSurface* s, std::vector<KxCurve*>&) { s->SetSnapCurves(1); }},
      {"append", [](Kx2RailSweepSurface* s, std::vector<KxCurve*>& c) { s->AppendCurve(c[4]); }},
      {"insert", [](Kx2RailSweepSurface* s, std::vector<KxCurve*>& c) { s->InsertCurve(c[4], 0); }},
      {"delete", [](Kx2RailSweepSurface* s, std::vector<KxCurve*>&) { s->DeleteCurve(0); }},
      {"reverse", [](Kx2RailSweepSurface* s, std::vector<KxCurve*>&) { s->SetReverseFlag(1, 1); }},
      {"start", [](Kx2RailSweepSurface* s, std::vector<KxCurve*>&) { s->SetInputStartParameter(0, 0.3); }},
      {"refine",
       [](Kx2RailSweepSurface* s, std::vector<KxCurve*>&) {
         int index = -1;
         EXPECT_EQ(s->InsertRefineCurve(0, 0.5, index), Kx::Success);
       }},
      {"delete a rail from the model",
       [](Kx2RailSweepSurface* s, std::vector<KxCurve*>& c) {
         // The edit reaches the sweep only through the deletion of its input: the sweep has to let
         // go of the rail by itself, and undo has to reconnect it.
         s->Model()->DeleteObject(c[0]->ObjectId(), nullptr);
       }},
      {"delete a section from the model",
       [](Kx2RailSweepSurface* s, std::vector<KxCurve*>& c) {
         // The other section remains, so the sweep survives this. Deleting its only section would
         // remove the sweep as well.
         s->Model()->DeleteObject(c[2]->ObjectId(), nullptr);
       }},
  };
  for (const Case& k : cases) {
    theHold.Flush();
    Straight();
    std::vector<KxCurve*> c = {rail1, rail2, arch, LineCurve({0, -1, 0}, {0, 9, 0}),
                               Quadratic({0, 6, 0}, {2, 6, 2}, {4, 6, 0})};
    Kx2RailSweepSurface* sweep = NewSweep({arch, Quadratic({0, 4, 0}, {2, 4, 1}, {4, 4, 0})});
    // The two sections get different attributes, so an insert or delete that moved the curves but
    // not their flags and start parameters would show. Deleting section 0, for instance, must
    // leave flag 0 with start 0.5.
    sweep->SetReverseFlag(0, 1);
    sweep->SetInputStartParameter(1, 0.5);
    // Building the sweep must not stay on the undo stack, otherwise the Restore() below could
    // reach further back than the edit under test.
    theHold.Flush();
    const SweepState before = StateOf(sweep);
    Undoable([&] { k.edit(sweep, c); });
    const SweepState after = StateOf(sweep);
    // An edit that did nothing would pass the undo check without proving anything, so each one has
    // to change the snapshot.
    EXPECT_FALSE(after == before) << k.what;
    ExpectSlotsInStep(sweep);
    ASSERT_TRUE(theHold.Restore()) << k.what;
    EXPECT_TRUE(StateOf(sweep) == before) << k.what;
    ExpectSlotsInStep(sweep);
    EXPECT_NE(SurfaceAt(sweep), nullptr) << k.what;
    ASSERT_TRUE(theHold.Redo()) << k.what;
    EXPECT_TRUE(StateOf(sweep) == after) << k.what;
    ExpectSlotsInStep(sweep);
    // A second undo after the redo shows that the records can still be used once they have been
    // played in both directions.
    ASSERT_TRUE(theHold.Restore()) << k.what;
    EXPECT_TRUE(StateOf(sweep) == before) << k.what;
  }
}

TEST_F(Kx2RailSweepSurfaceTest, DeletedSectionsAndRailsLeaveTheSweepUntilNoSectionIsLeft) {
  Straight();
  KxCurve* second = Quadratic({0, 4, 0}, {2, 4, 1}, {4, 4, 0});
  Kx2RailSweepSurface* sweep = NewSweep({arch, second});
  // Set on the second section only. Once the first is deleted, the flag has to be found at index 0
  // together with its curve.
  sweep->SetReverseFlag(1, 1);
  // Kept so that the model's object list can be searched for the sweep; a negative position means
  // that it is no longer there.
  ReferenceTarget* id = sweep->ObjectId();
  // One of two sections goes: the sweep keeps the other, which still builds.
  model->DeleteObject(arch->ObjectId(), nullptr);
  ASSERT_GE(model->ObjectListPosition(id), 0);
  ASSERT_EQ(sweep->CurveCount(), 1);
  EXPECT_EQ(sweep->GetCurve(0), second);
  EXPECT_EQ(sweep->GetReverseFlag(0), 1);
  ExpectSlotsInStep(sweep);
  EXPECT_NE(SurfaceAt(sweep), nullptr);
  // A rail goes: the sections stay, nothing builds.
  model->DeleteObject(rail2->ObjectId(), nullptr);
  ASSERT_GE(model->ObjectListPosition(id), 0);
  EXPECT_EQ(sweep->InputRailCurve(1), nullptr);
  EXPECT_EQ(sweep->CurveCount(), 1);
  EXPECT_EQ(SurfaceAt(sweep), nullptr);
  // The last section goes: so does the sweep, and undo brings both back.
  Undoable([&] { model->DeleteObject(second->ObjectId(), nullptr); });
  EXPECT_LT(model->ObjectListPosition(id), 0);
  ASSERT_TRUE(theHold.Restore());
  EXPECT_GE(model->ObjectListPosition(id), 0);
  // Read through the old pointer, so undo has to put back the same sweep object with its section.
  EXPECT_EQ(sweep->GetCurve(0), second);
}

TEST_F(Kx2RailSweepSurfaceTest, RefiningAddsTheSectionAtItsParameterAndKeepsAOneSectionSweepsShape) {
  Straight();
  Kx2RailSweepSurface* sweep = NewSweep({arch});
  ZqSurface* s = SurfaceAt(sweep);
  ASSERT_NE(s, nullptr);
  // A copy is needed because the comparison is with the shape before refining, while the sweep
  // builds its surface anew afterwards.
  std::unique_ptr<ZqSurface> before(ZqSurface::Cast(s->Copy()));
  int index = -1;
  // A single section turns into three: the original, the new one at 0.4 and another at the end of
  // the rails. The new one starts at y = 0.4 * 8 = 3.2 and the last at y = 8.
  ASSERT_EQ(sweep->InsertRefineCurve(0, 0.4, index), Kx::Success);
  EXPECT_EQ(index, 1);
  ASSERT_EQ(sweep->CurveCount(), 3);
  // The new section is the sweep's iso-curve at 0.4, the last one at its end.
  EXPECT_LT(LargestDistance(*before, *CurveAt(sweep->GetCurve(1))), 1e-9);
  EXPECT_LT(At(*CurveAt(sweep->GetCurve(1)), 0.0).distanceTo(TqGePoint3d(0, 3.2, 0)), 1e-9);
  EXPECT_LT(At(*CurveAt(sweep->GetCurve(2)), 0.0).distanceTo(TqGePoint3d(0, 8, 0)), 1e-9);
  ZqSurface* after = SurfaceAt(sweep);
  ASSERT_NE(after, nullptr);
  // The rebuilt surface has to pass through all three sections, so refining did not pull it away
  // from any of them.
  for (int k = 0; k < 3; ++k) EXPECT_LT(LargestDistance(*after, *CurveAt(sweep->GetCurve(k))), 1e-9);

  // With several sections the kernel's place is taken.
  ASSERT_EQ(sweep->InsertRefineCurve(0, 0.7, index), Kx::Success);
  EXPECT_EQ(index, 2);
  // Only one section is added this time, from three to four; the extra end section belongs to the
  // one-section case.
  EXPECT_EQ(sweep->CurveCount(), 4);
  const SweepState kept = StateOf(sweep);
  // A parameter far beyond the end is refused, and the list must remain as it was.
  EXPECT_EQ(sweep->InsertRefineCurve(0, 5.0, index), Kx::Failure);
  EXPECT_TRUE(StateOf(sweep) == kept);
}

TEST_F(Kx2RailSweepSurfaceTest, CornerPointsComeFromTheFirstAndLastSections) {
  Straight();
  KxCurve* second = Quadratic({0, 4, 0}, {2, 4, 1}, {4, 4, 0});
  Kx2RailSweepSurface* sweep = NewSweep({arch, second});
  TqGePoint3d p1, p2, p3, p4;
  // The points go round the border: p1 and p4 are the start and end of the first section, p2 and
  // p3 those of the last.
  ASSERT_EQ(sweep->GetCornerPoints(0, p1, p2, p3, p4), 1);
  EXPECT_TRUE(p1.isEqualTo(TqGePoint3d(0, 0, 0)));
  EXPECT_TRUE(p4.isEqualTo(TqGePoint3d(4, 0, 0)));
  EXPECT_TRUE(p2.isEqualTo(TqGePoint3d(0, 4, 0)));
  EXPECT_TRUE(p3.isEqualTo(TqGePoint3d(4, 4, 0)));
  // The last section supplies p2 and p3, so a newly appended one can turn the answer into 0
  // although the first section has not changed.
  sweep->AppendCurve(new curvetest::LineCurve(model, nullptr));
  EXPECT_EQ(sweep->GetCornerPoints(0, p1, p2, p3, p4), 0);
}

// A sweep that saves one of the older chunks, under the two-rail sweep's class id.
class OlderSweep : public Kx2RailSweepSurface {
 public:
  OlderSweep(KxModel* model, unsigned short id) : Kx2RailSweepSurface(model), m_id(id) {}
  // Calls the Save of KxSurface directly, skipping that of the two-rail sweep, so the older chunk
  // is written in place of the current one. The order of the writes is the format: parallel,
  // scale, count, then one record per section.
  IOResult Save(ISave* isave) override {
    const IOResult result = KxSurface::Save(isave);
    if (result != IOResultOk) return result;
    isave->StartChunk(m_id);
    KxWriteInt32(isave, Parallel());
    KxWriteInt32(isave, Scale());
    KxWriteInt32(isave, CurveCount());
    for (int i = 0; i < CurveCount(); ++i) {
      KxWriteInt32(isave, GetReverseFlag(i));
      // The oldest layout has only the reverse flag in each record. Neither layout writes the snap
      // switch.
      if (m_id == kKx2RailSweepOlderChunk) KxWriteRaw(isave, InputStartParameter(i));
    }
    isave->FinishChunk();
    return IOResultOk;
  }

 private:
  unsigned short m_id;
};

TEST_F(Kx2RailSweepSurfaceTest, CurrentAndOlderChunksComeBackFromAScene) {
  for (unsigned short id : {kKx2RailSweepChunk, kKx2RailSweepOlderChunk, kKx2RailSweepOldestChunk}) {
    ReferenceHolder local;
    auto* m = new KxModel();
    local.Add(m);
    Kx2RailSweepSurface* sweep =
        id == kKx2RailSweepChunk ? new Kx2RailSweepSurface(m) : new OlderSweep(m, id);
    // The curves are created in m, the model that is saved, and not in the fixture's model.
    auto line = [&](TqGePoint3d a, TqGePoint3d b) { return new KxWholeCVCurve(m, curvetest::Line(a, b)); };
    sweep->SetInputRailCurve(0, line({0, 0, 0}, {0, 8, 0}));
    sweep->SetInputRailCurve(1, line({4, 0, 0}, {4, 8, 0}));
    sweep->AppendCurve(line({0, 0, 0}, {4, 0, 1}));
    sweep->AppendCurve(line({0, 5, 0}, {4, 5, 2}));
    // From here on values differ from the defaults (parallel 0, scale 1, snap 0), so a value that
    // was lost in the file cannot pass as one that was read.
    sweep->SetReverseFlag(1, 1);
    sweep->SetInputStartParameter(0, 0.25);
    sweep->SetParallel(1);
    sweep->SetScale(0);
    sweep->SetSnapCurves(1);
    // Holds the loaded scene for the checks that follow, separately from the holder of the model
    // that was saved.
    ReferenceHolder keep;
    KxModel* loaded = sceneroundtrip::SavedAndLoaded(m, keep);
    ASSERT_NE(loaded, nullptr) << id;
    auto sweeps = sceneroundtrip::ObjectsOf<Kx2RailSweepSurface>(loaded);
    ASSERT_EQ(sweeps.size(), 1u);
    Kx2RailSweepSurface* back = sweeps[0];
    ASSERT_EQ(back->CurveCount(), 2) << id;
    EXPECT_NE(back->InputRailCurve(0), nullptr);
    EXPECT_NE(back->InputRailCurve(1), nullptr);
    EXPECT_EQ(back->GetReverseFlag(1), 1);
    // The oldest chunk carries no start parameters, so they come back as 0.0.
    EXPECT_EQ(back->InputStartParameter(0), id == kKx2RailSweepOldestChunk ? 0.0 : 0.25) << id;
    EXPECT_EQ(back->Parallel(), 1);
    EXPECT_EQ(back->Scale(), 0);
    // Only the current chunk stores the snap switch; after either older one it has its default of
    // 0.
    EXPECT_EQ(back->SnapCurves(), id == kKx2RailSweepChunk ? 1 : 0) << id;
    EXPECT_NE(SurfaceAt(back), nullptr) << id;
    local.Release(0);
  }
}

TEST_F(Kx2RailSweepSurfaceTest, DamagedFilesFailCleanlyOrGiveASweepThatAnswers) {
  Straight();
  NewSweep({arch, Quadratic({0, 4, 0}, {2, 4, 1}, {4, 4, 0})});
  std::vector<uint8_t> bytes;
  std::string error;
  ASSERT_TRUE(SceneFile::Save(model, bytes, {}, &error)) << error;
  std::vector<SceneFile::RawObject> objects;
  ASSERT_TRUE(SceneFile::Decompose(bytes, objects));
  // The size of the list stands for "not found", which the assertion after the loop relies on.
  size_t at = objects.size(), modelAt = objects.size();
  for (size_t k = 0; k < objects.size(); ++k) {
    if (objects[k].classId == KxClassIdOf(Kx::Kx2RailSweepSurfaceType)) at = k;
    if (objects[k].classId == kKxModelClassId) modelAt = k;
  }
  ASSERT_LT(at, objects.size());
  {
    // A rail slot naming the model is refused.
    std::vector<SceneFile::RawObject> damaged = objects;
    // Slots hold positions in the object list. With two sections the last four slots are rail 1,
    // rail 2 and the sections, so the fourth from the end is rail 1.
    damaged[at].slots[damaged[at].slots.size() - 4] = static_cast<int32_t>(modelAt);
    EXPECT_EQ(SceneFile::Load(SceneFile::Compose(damaged), &error), nullptr);
  }
  {
    // One section slot more than records: defaults for it.
    std::vector<SceneFile::RawObject> damaged = objects;
    // Repeating the last slot gives three section slots against two saved records. Loading must
    // still succeed, and the third section gets a reverse flag of 0.
    damaged[at].slots.push_back(damaged[at].slots.back());
    ReferenceHolder hold;
    ReferenceTarget* root = SceneFile::Load(SceneFile::Compose(damaged), &error);
    ASSERT_NE(root, nullptr) << error;
    hold.Add(root);
    auto sweeps = sceneroundtrip::ObjectsOf<Kx2RailSweepSurface>(dynamic_cast<KxModel*>(root));
    ASSERT_EQ(sweeps.size(), 1u);
    ASSERT_EQ(sweeps[0]->CurveCount(), 3);
    EXPECT_EQ(sweeps[0]->GetReverseFlag(2), 0);
  }
  const std::vector<uint8_t>& body = objects[at].body;
  // Damages one byte per round, starting from an intact copy each time. XOR with a nonzero value
  // always changes the byte, so no round loads the original data.
  for (size_t b = 0; b < body.size(); ++b) {
    std::vector<SceneFile::RawObject> damaged = objects;
    damaged[at].body[b] ^= 0xA5;
    ReferenceHolder hold;
    ReferenceTarget* root = SceneFile::Load(SceneFile::Compose(damaged), &error);
    // Refusing the file is an acceptable outcome; only scenes that do load are examined further.
    if (root == nullptr) continue;
    hold.Add(root);
    for (Kx2RailSweepSurface* s :
         sceneroundtrip::ObjectsOf<Kx2RailSweepSurface>(dynamic_cast<KxModel*>(root))) {
      // The results are ignored on purpose, since damaged values may or may not give a surface.
      // What counts is that building, meshing, corner points and all the getters return.
      SurfaceAt(s);
      s->GetMesh(0, KxMeshView);
      TqGePoint3d p1, p2, p3, p4;
      s->GetCornerPoints(0, p1, p2, p3, p4);
      StateOf(s);
    }
  }
}

}  // namespace
