// The one-rail sweep through the model: a straight rail gives the extrusion, a circle swept along a
// circle is a torus, snap moves a section placed off the rail onto it; the exclusive switches, the axis
// and its gizmo; the section list under edits, undo and redo; parent deletion; the one-section
// refining rule; scene round trips, the older layouts' conversion and damaged files.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "LoftTestSupport.h"
#include "core/KxModel.h"
#include "core/KxValueIo.h"
#include "host/PolyShape.h"
#include "host/ReferenceHolder.h"
#include "host/SceneFile.h"
#include "host/SetXFormPacket.h"
#include "params/KxCV.h"
#include "params/KxRay.h"
#include "params/KxTransform.h"
#include "surfaces/Kx1RailSweepSurface.h"
#include "ui/KxUI1RailSweepSurface.h"

namespace {

using namespace lofttest;

// Builds one-rail sweeps in a model from known rails and sections, then compares the kernel
// surface with shapes known in closed form or with a freshly built sweep. NewSweep assembles the
// inputs and SurfaceAt asks for the built surface. StateOf takes a snapshot that is compared
// before an edit, after it, after undo and after redo, while ExpectSlotsInStep ties the getters to
// the reference slots the object exposes. The last tests send a sweep through the scene file,
// first written in older layouts and then with altered slots and bytes. An edit has to run inside
// Undoable before theHold can restore or redo it.
class Kx1RailSweepSurfaceTest : public LoftFixture {
 protected:
  KxCurve* LineCurve(const TqGePoint3d& a, const TqGePoint3d& b) { return NewCurve(curvetest::Line(a, b)); }
  // An open planar cubic in z = 0, off the z axis.
  KxCurve* Arc() {
    const ZqControlVertex cvs[5] = {{0, 0, 0, 1}, {2, 3, 0, 1}, {5, 4, 0, 1}, {8, 3, 0, 1}, {10, 0, 0, 1}};
    // Five poles of degree 3 take 5 + 3 + 1 = 9 knots; the single inner knot at 0.5 splits the arc
    // into two cubic spans.
    const double knots[9] = {0, 0, 0, 0, 0.5, 1, 1, 1, 1};
    return NewCurve(ZqCVCurve(3, 5, cvs, 9, knots, false));
  }
  // The sections are appended in the order given, so sections[i] becomes section i of the sweep.
  // The checks are EXPECT, not ASSERT, because an ASSERT cannot be used in a function that returns
  // a value; a refused curve is reported and the sweep still comes back.
  Kx1RailSweepSurface* NewSweep(KxCurve* rail, const std::vector<KxCurve*>& sections) {
    auto* sweep = new Kx1RailSweepSurface(model);
    EXPECT_EQ(sweep->SetInputRailCurve(rail), Kx::Success);
    for (KxCurve* c : sections) EXPECT_EQ(sweep->AppendCurve(c), Kx::Success);
    return sweep;
  }
};

// Rail and sections are compared as pointers, not as shapes, so undo has to bring back the very
// same curve objects; a copy of equal shape counts as a difference. The axis is not part of the
// snapshot.
struct SweepState {
  KxCurve* rail = nullptr;
  std::vector<KxCurve*> sections;
  std::vector<int> reverse;
  std::vector<double> start;
  int parallel = 0, upVector = 0, snap = 0;
  bool operator==(const SweepState& o) const {
    // The start parameters are compared exactly, without a tolerance, so undo must give back the
    // stored number and not a recomputed one.
    return rail == o.rail && sections == o.sections && reverse == o.reverse && start == o.start &&
           parallel == o.parallel && upVector == o.upVector && snap == o.snap;
  }
};

SweepState StateOf(Kx1RailSweepSurface* s) {
  SweepState st;
  st.rail = s->InputRailCurve();
  // One loop fills all three lists, so entry i of each describes the same section.
  for (int i = 0; i < s->CurveCount(); ++i) {
    st.sections.push_back(s->GetCurve(i));
    st.reverse.push_back(s->GetReverseFlag(i));
    st.start.push_back(s->InputStartParameter(i));
  }
  st.parallel = s->Parallel();
  st.upVector = s->UpVector();
  st.snap = s->SnapCurves();
  return st;
}

// Checks the slot layout: the base class's slots, then the rail, the axis and the sections in
// order. With two sections there are base + 4 slots, and section 1 sits at base + 3.
void ExpectSlotsInStep(Kx1RailSweepSurface* s) {
  // The qualified call bypasses the sweep's own override and gives the number of slots in front of
  // the rail.
  const int base = s->KxSurface::ReferenceSlotCount();
  // A wrong count ends this helper before the reads below can ask for a slot past the end.
  ASSERT_EQ(s->ReferenceSlotCount(), base + 2 + s->CurveCount());
  // A missing rail or axis is expected as a null slot that still takes its place, so the sections
  // keep their numbers after the rail is deleted.
  auto id = [](KxObject* o) { return o != nullptr ? o->ObjectId() : nullptr; };
  EXPECT_EQ(s->ReferenceSlotTarget(base), id(s->InputRailCurve()));
  EXPECT_EQ(s->ReferenceSlotTarget(base + 1), id(s->Axis()));
  for (int i = 0; i < s->CurveCount(); ++i)
    EXPECT_EQ(s->ReferenceSlotTarget(base + 2 + i), id(s->GetCurve(i)));
}

TEST_F(Kx1RailSweepSurfaceTest, AStraightRailGivesTheExtrusionOfTheSection) {
  // The rail stands at (1, 1) while the section starts at the origin. Snap is off, so the section
  // must stay where it was drawn and the rail contributes its direction and length alone.
  KxCurve* rail = LineCurve({1, 1, 0}, {1, 1, 10});
  KxCurve* section = Arc();
  Kx1RailSweepSurface* sweep = NewSweep(rail, {section});
  // A straight rail never turns, so both settings of the switch must give the same surface.
  for (int parallel : {1, 0}) {
    sweep->SetParallel(parallel);
    ZqSurface* s = SurfaceAt(sweep);
    ASSERT_NE(s, nullptr);
    double uLo, uHi, vLo, vHi;
    s->ParameterRange(uLo, uHi, vLo, vHi);
    for (int i = 0; i <= 20; ++i) {
      for (int j = 0; j <= 20; ++j) {
        const double u = uLo + (uHi - uLo) * i / 20, v = vLo + (vHi - vLo) * j / 20;
        // The comparison is at equal parameters, not to the nearest point: v must be the section's
        // own parameter and u the fraction of the rail. At u = 0.5 the section has risen by 5.
        EXPECT_LT(At(*s, u, v).distanceTo(At(*CurveAt(section), v) + TqGeVector3d(0, 0, 10 * u)), 1e-9)
            << parallel << " " << u << " " << v;
      }
    }
  }
}

TEST_F(Kx1RailSweepSurfaceTest, ACircleSweptAlongACircleIsATorus) {
  // w is the cosine of 45 degrees, the weight a middle pole needs for a rational quadratic to
  // trace an exact quarter circle.
  const double R = 5.0, r = 1.0, w = std::sqrt(0.5);
  KxCurve* rail = NewCurve(curvetest::Circle(TqGePoint3d(0, 0, 0), R));
  // The tube: a circle of radius r about (R, 0, 0) in the plane y = 0.
  const ZqControlVertex cvs[9] = {{R + r, 0, 0, 1}, {R + r, 0, r, w},  {R, 0, r, 1},
                                  {R - r, 0, r, w}, {R - r, 0, 0, 1},  {R - r, 0, -r, w},
                                  {R, 0, -r, 1},    {R + r, 0, -r, w}, {R + r, 0, 0, 1}};
  // Each inner knot is doubled, which joins four quarter arcs at the poles of weight 1.
  const double knots[12] = {0, 0, 0, 0.25, 0.25, 0.5, 0.5, 0.75, 0.75, 1, 1, 1};
  KxCurve* tube = NewCurve(ZqCVCurve(2, 9, cvs, 12, knots, false));
  Kx1RailSweepSurface* sweep = NewSweep(rail, {tube});
  // A new sweep has Parallel at 1. The torus needs a section that turns with the rail, so the
  // switch goes off first.
  sweep->SetParallel(0);
  ZqSurface* s = SurfaceAt(sweep);
  ASSERT_NE(s, nullptr);
  double uLo, uHi, vLo, vHi;
  s->ParameterRange(uLo, uHi, vLo, vHi);
  double worst = 0.0;
  for (int i = 0; i <= 200; ++i) {
    for (int j = 0; j <= 40; ++j) {
      const TqGePoint3d p = At(*s, uLo + (uHi - uLo) * i / 200, vLo + (vHi - vLo) * j / 40);
      // The inner hypot minus R is the horizontal offset from the tube's centre circle; with z it
      // gives the distance to that circle, which should be r. For (6, 0, 0): 6 - 5 = 1, then 1 - 1
      // = 0.
      worst = std::max(worst, std::fabs(std::hypot(std::hypot(p.x, p.y) - R, p.z) - r));
    }
  }
  // For R = 5 the bound is 5e-4, far wider than the 1e-9 used for the straight rail, so an
  // approximated torus is accepted.
  EXPECT_LT(worst, 1e-4 * R);
}

TEST_F(Kx1RailSweepSurfaceTest, SnapMovesASectionPlacedOffTheRailOntoIt) {
  KxCurve* rail = LineCurve({0, 0, 0}, {0, 0, 10});
  // The section starts at (5, 5, 3), away from the rail in x and y and also above its start, so
  // the snap has to correct all three coordinates.
  KxCurve* off = LineCurve({5, 5, 3}, {8, 5, 3});
  Kx1RailSweepSurface* sweep = NewSweep(rail, {off});
  sweep->SetSnapCurves(1);
  Tab<ZqCurve*> copies;
  Tab<double> params;
  ASSERT_EQ(sweep->GetSnappedSectionCurves(0, copies, params), Kx::Success);
  ASSERT_EQ(copies.Count(), 1);
  // The returned curve is the caller's to delete, so it is taken over at once, before a later
  // check can leave the test.
  std::unique_ptr<ZqCurve> moved(copies[0]);
  double a = 0, e = 0;
  moved->ParameterRange(a, e);
  // The first section goes onto the rail's start, keeping its shape.
  EXPECT_LT(At(*moved, a).distanceTo(TqGePoint3d(0, 0, 0)), 1e-9);
  // The section ran from x = 5 to x = 8; the distance of 3 between its ends must survive the move.
  EXPECT_NEAR(At(*moved, a).distanceTo(At(*moved, e)), 3.0, 1e-9);
  ZqSurface* s = SurfaceAt(sweep);
  ASSERT_NE(s, nullptr);
  double uLo, uHi, vLo, vHi;
  s->ParameterRange(uLo, uHi, vLo, vHi);
  // The edge v = vLo is the path of the section's start point. It has to follow the whole rail
  // from z = 0 to z = 10, though the section was drawn at z = 3.
  EXPECT_LT(At(*s, uLo, vLo).distanceTo(TqGePoint3d(0, 0, 0)), 1e-9);
  EXPECT_LT(At(*s, uHi, vLo).distanceTo(TqGePoint3d(0, 0, 10)), 1e-9);
  // Without a rail there is nothing to snap to: the query reports failure and the sweep has no
  // surface.
  sweep->SetInputRailCurve(nullptr);
  Tab<ZqCurve*> none;
  EXPECT_EQ(sweep->GetSnappedSectionCurves(0, none, params), Kx::Failure);
  EXPECT_EQ(SurfaceAt(sweep), nullptr);
}

TEST_F(Kx1RailSweepSurfaceTest, AMovedRailVertexRebuildsTheSweepOnTheMovedRail) {
  // A wavy cubic rail along z with a section at each end, the second off the rail.
  std::vector<ZqControlVertex> cvs;
  // Pole i lies at z = 2i, so the rail ends at z = 12, the height of the second section.
  for (int i = 0; i < 7; ++i) cvs.emplace_back(std::sin(0.7 * i), 0.3 * std::cos(0.5 * i), 2.0 * i, 1.0);
  const double knots[11] = {0, 0, 0, 0, 0.25, 0.5, 0.75, 1, 1, 1, 1};
  const ZqCVCurve shape(3, 7, cvs.data(), 11, knots, false);
  KxWholeCVCurve* rail = NewCurve(shape);
  KxCurve* first = LineCurve({-1, 0, 0}, {1, 0, 0});
  KxCurve* last = LineCurve({4, 3, 12}, {6, 3, 12});
  Kx1RailSweepSurface* sweep = NewSweep(rail, {first, last});
  // Pole 3 is the middle one of seven. On clamped knots the rail's ends depend on the end poles
  // alone, so moving it bends the rail between the sections and leaves its ends in place.
  auto* cv = dynamic_cast<KxCV*>(rail->EditableCVId(3));
  ASSERT_NE(cv, nullptr);
  for (int snap : {0, 1}) {
    sweep->SetSnapCurves(snap);
    // Back and forth: every rebuild equals a new sweep on a rail of that shape.
    for (double dx : {0.5, -0.75, 0.5}) {
      // The local array moves together with the model's vertex and is not reset between the snap
      // settings. Pole 3 is therefore offset by 0.5, -0.25 and 0.25 in the first pass, then by
      // 0.75, 0 and 0.5 in the second.
      cvs[3].x += dx;
      ASSERT_EQ(cv->SetCV(0, cvs[3]), Kx::Success);
      ZqSurface* moved = SurfaceAt(sweep);
      ASSERT_NE(moved, nullptr);
      // The reference sweep shares the two sections but has its own rail and no earlier build, so
      // anything stale in the edited sweep shows up as a difference.
      Kx1RailSweepSurface* fresh =
          NewSweep(NewCurve(ZqCVCurve(3, 7, cvs.data(), 11, knots, false)), {first, last});
      fresh->SetSnapCurves(snap);
      ZqSurface* expected = SurfaceAt(fresh);
      ASSERT_NE(expected, nullptr);
      double uLo, uHi, vLo, vHi;
      // The edited surface's range is used to sample both surfaces, so they must agree in
      // parametrization as well as in shape.
      moved->ParameterRange(uLo, uHi, vLo, vHi);
      for (int i = 0; i <= 16; ++i) {
        for (int j = 0; j <= 8; ++j) {
          const double u = uLo + (uHi - uLo) * i / 16, v = vLo + (vHi - vLo) * j / 8;
          EXPECT_LT(At(*moved, u, v).distanceTo(At(*expected, u, v)), 1e-9) << snap << " " << dx;
        }
      }
    }
  }
}

TEST_F(Kx1RailSweepSurfaceTest, SwitchesAreExclusiveAndTheAxisDrivesTheGizmoAndTheUpVector) {
  auto* sweep = new Kx1RailSweepSurface(model);
  EXPECT_EQ(sweep->Parallel(), 1);
  EXPECT_EQ(sweep->UpVector(), 0);
  EXPECT_EQ(sweep->SnapCurves(), 0);
  ASSERT_NE(sweep->Axis(), nullptr);
  EXPECT_TRUE(sweep->Axis()->AutoCreated());
  Interval valid = InfiniteTimeInterval;
  EXPECT_TRUE(sweep->Axis()->GetRay(0, valid).direction().isEqualTo(TqGeVector3d(0, 0, 1)));
  EXPECT_EQ(sweep->GetTransformId(), sweep->Axis()->ObjectId());
  EXPECT_EQ(sweep->HasGizmo(), 0);
  // Turning either switch on clears the other. Setting Parallel to 0 when it is already 0 must
  // leave UpVector at 1, which the next call checks.
  sweep->SetUpVector(1);
  EXPECT_EQ(sweep->Parallel(), 0);
  EXPECT_EQ(sweep->HasGizmo(), 1);
  sweep->SetParallel(0);
  EXPECT_EQ(sweep->UpVector(), 1);
  sweep->SetParallel(1);
  EXPECT_EQ(sweep->UpVector(), 0);
  // The gizmo appears with the up vector, so the switch goes back on for the checks that follow.
  sweep->SetUpVector(1);

  // Without a rail the gizmo sits on the axis; the line runs along it, 0.8 x size long.
  EXPECT_TRUE(sweep->GetGizmoCenter(0).isEqualTo(TqGePoint3d(0, 0, 0)));
  PolyShape* shape = sweep->GetGizmoPolyShape(0, 10.0);
  ASSERT_NE(shape, nullptr);
  ASSERT_EQ(shape->NumLines(), 1);
  // With a rail, at the rail's middle; moving the axis turns the gizmo and the sections' up vector.
  KxCurve* rail = LineCurve({0, 0, 0}, {10, 0, 0});
  sweep->SetInputRailCurve(rail);
  sweep->AppendCurve(LineCurve({0, 0, 0}, {0, 0, 2}));
  EXPECT_TRUE(sweep->GetGizmoCenter(0).isEqualTo(TqGePoint3d(5, 0, 0)));
  ZqSurface* s = SurfaceAt(sweep);
  ASSERT_NE(s, nullptr);
  double uLo, uHi, vLo, vHi;
  s->ParameterRange(uLo, uHi, vLo, vHi);
  // The chord of the section at the rail's far end. The section was drawn along +Z and the axis
  // still points along +Z, so it must arrive upright.
  const TqGeVector3d upright = At(*s, uHi, vHi) - At(*s, uHi, vLo);
  EXPECT_NEAR(upright.normal().dotProduct(TqGeVector3d(0, 0, 1)), 1.0, 1e-6);
  // The axis turned to -Y.
  TqGeMatrix3d tilt;
  // The third direction of the matrix becomes the axis. The frame is right-handed: (1, 0, 0) x (0,
  // 0, 1) = (0, -1, 0).
  tilt.setCoordSystem(TqGePoint3d(0, 0, 0), TqGeVector3d(1, 0, 0), TqGeVector3d(0, 0, 1),
                      TqGeVector3d(0, -1, 0));
  ASSERT_EQ(sweep->SetTransform(0, MakeAssignPacket(KxTransform::OvrexMat(tilt))), Kx::Success);
  Interval v2 = InfiniteTimeInterval;
  EXPECT_TRUE(sweep->GetTransform(0, v2).isEqualTo(tilt));
  Interval v3 = InfiniteTimeInterval;
  EXPECT_TRUE(sweep->Axis()->GetRay(0, v3).direction().isEqualTo(TqGeVector3d(0, -1, 0)));
  ASSERT_NE(shape = sweep->GetGizmoPolyShape(0, 10.0), nullptr);
  EXPECT_EQ(shape->NumLines(), 1);
  EXPECT_NE(SurfaceAt(sweep), nullptr);
  // The input set counts the rail together with the one section.
  EXPECT_EQ(sweep->InputCurveSet().Count(), 2);
  EXPECT_EQ(sweep->ClassID(), HostClassId(0x91919191u, 0x1DEB0763u));
  KxUIObject* facade = sweep->UIObject(0);
  ASSERT_NE(facade, nullptr);
  EXPECT_EQ(sweep->UIObject(42), facade);
  EXPECT_EQ(facade->Type(), Kx::KxUI1RailSweepSurfaceType);
  EXPECT_EQ(KxUI1RailSweepSurface::Cast(facade)->Sweep(), sweep);
}

TEST_F(Kx1RailSweepSurfaceTest, EveryEditIsUndoneAndRedoneExactly) {
  // An edit receives the sweep and four curves: c[0] is the rail in use, c[1] the first section,
  // c[2] a spare rail and c[3] a spare section.
  struct Case {
    const char* what;
    std::function<void(Kx1RailSweepSurface*, std::vector<KxCurve*>&)> edit;
  };
  const std::vector<Case> cases = {
      {"rail", [](Kx1RailSweepSurface* s, std::vector<KxCurve*>& c) { s->SetInputRailCurve(c[2]); }},
      {"up-vector", [](Kx1RailSweepSurface* s, std::vector<KxCurve*>&) { s->SetUpVector(1); }},
      {"parallel off", [](Kx1RailSweepSurface* s, std::vector<KxCurve*>&) { s->SetParallel(0); }},
      {"snap", [](Kx1RailSweepSurface* s, std::vector<KxCurve*>&) { s->SetSnapCurves(1); }},
      {"append", [](Kx1RailSweepSurface* s, std::vector<KxCurve*>& c) { s->AppendCurve(c[3]); }},
      {"insert", [](Kx1RailSweepSurface* s, std::vector<KxCurve*>& c) { s->InsertCurve(c[3], 1); }},
      {"delete", [](Kx1RailSweepSurface* s, std::vector<KxCurve*>&) { s->DeleteCurve(0); }},
      {"reverse", [](Kx1RailSweepSurface* s, std::vector<KxCurve*>&) { s->SetReverseFlag(1, 1); }},
      {"start", [](Kx1RailSweepSurface* s, std::vector<KxCurve*>&) { s->SetInputStartParameter(0, 0.6); }},
      {"refine",
       [](Kx1RailSweepSurface* s, std::vector<KxCurve*>&) {
         // Starting from -1 shows that the call really sets the index; between two sections the
         // new one has to become section 1.
         int index = -1;
         EXPECT_EQ(s->InsertRefineCurve(0, 0.5, index), Kx::Success);
         EXPECT_EQ(index, 1);
       }},
      {"delete the rail from the model",
       [](Kx1RailSweepSurface* s, std::vector<KxCurve*>& c) {
         // The edit goes through the model and not through the sweep, which must drop the rail by
         // itself and get the same curve object back on undo.
         s->Model()->DeleteObject(c[0]->ObjectId(), nullptr);
       }},
      {"delete a section from the model",
       [](Kx1RailSweepSurface* s, std::vector<KxCurve*>& c) {
         // The sweep has a second section, so it outlives this deletion.
         s->Model()->DeleteObject(c[1]->ObjectId(), nullptr);
       }},
  };
  for (const Case& k : cases) {
    // Empties the undo record left by the previous case, so that Restore below undoes this case's
    // edit.
    theHold.Flush();
    std::vector<KxCurve*> c = {LineCurve({0, 0, 0}, {0, 0, 10}), NewCurve(curvetest::Circle({0, 0, 0}, 1)),
                               LineCurve({0, 0, 0}, {0, 2, 10}), NewCurve(curvetest::Circle({0, 0, 4}, 2))};
    Kx1RailSweepSurface* sweep = NewSweep(c[0], {c[1], NewCurve(curvetest::Circle({0, 0, 8}, 1.5))});
    // The flag and the start parameter go to different sections, so an insert or delete that
    // shifts the curves without shifting their values is noticed.
    sweep->SetReverseFlag(0, 1);
    sweep->SetInputStartParameter(1, 0.25);
    theHold.Flush();
    const SweepState before = StateOf(sweep);
    Undoable([&] { k.edit(sweep, c); });
    const SweepState after = StateOf(sweep);
    // An edit that changed nothing would make the undo checks below pass without testing anything.
    EXPECT_FALSE(after == before) << k.what;
    ExpectSlotsInStep(sweep);
    ASSERT_TRUE(theHold.Restore()) << k.what;
    EXPECT_TRUE(StateOf(sweep) == before) << k.what;
    ExpectSlotsInStep(sweep);
    // The surface is asked for after undo and not after the edit, because one case removes the
    // rail and a sweep without a rail has none.
    EXPECT_NE(SurfaceAt(sweep), nullptr) << k.what;
    ASSERT_TRUE(theHold.Redo()) << k.what;
    EXPECT_TRUE(StateOf(sweep) == after) << k.what;
    ExpectSlotsInStep(sweep);
    // A second undo after the redo shows that redoing leaves the edit ready to be undone again.
    ASSERT_TRUE(theHold.Restore()) << k.what;
    EXPECT_TRUE(StateOf(sweep) == before) << k.what;
  }
}

TEST_F(Kx1RailSweepSurfaceTest, ASweepKeepsItsLastSectionAndGoesWithoutAny) {
  KxCurve* rail = LineCurve({0, 0, 0}, {0, 0, 10});
  KxCurve* a = NewCurve(curvetest::Circle({0, 0, 0}, 1));
  KxCurve* b = NewCurve(curvetest::Circle({0, 0, 5}, 2));
  Kx1RailSweepSurface* sweep = NewSweep(rail, {a, b});
  ReferenceTarget* id = sweep->ObjectId();
  model->DeleteObject(a->ObjectId(), nullptr);
  ASSERT_GE(model->ObjectListPosition(id), 0);
  ASSERT_EQ(sweep->CurveCount(), 1);
  EXPECT_NE(SurfaceAt(sweep), nullptr);  // one section is a constant-section sweep
  // Losing its last section takes the sweep itself out of the model, where a negative list
  // position means not listed. Undo must bring back both the sweep and its section.
  Undoable([&] { model->DeleteObject(b->ObjectId(), nullptr); });
  EXPECT_LT(model->ObjectListPosition(id), 0);
  ASSERT_TRUE(theHold.Restore());
  EXPECT_GE(model->ObjectListPosition(id), 0);
  EXPECT_EQ(sweep->GetCurve(0), b);
  TqGePoint3d p1, p2, p3, p4;
  // A sweep with neither rail nor sections has no corners to give and answers 0.
  auto* empty = new Kx1RailSweepSurface(model);
  EXPECT_EQ(empty->GetCornerPoints(0, p1, p2, p3, p4), 0);
}

TEST_F(Kx1RailSweepSurfaceTest, RefiningAOneSectionSweepAddsTheNewSectionAndTheEndSection) {
  KxCurve* rail = LineCurve({0, 0, 0}, {0, 0, 10});
  Kx1RailSweepSurface* sweep = NewSweep(rail, {NewCurve(curvetest::Circle({0, 0, 0}, 1))});
  ZqSurface* s = SurfaceAt(sweep);
  ASSERT_NE(s, nullptr);
  // A copy is kept because refining makes the sweep build again, and the new sections have to be
  // measured against the old shape.
  std::unique_ptr<ZqSurface> before(ZqSurface::Cast(s->Copy()));
  int index = -1;
  // At 0.3 of a rail of length 10 the new section lies at z = 3. A further section appears at the
  // rail's end, z = 10, so the count goes from 1 to 3 while index names the first addition.
  ASSERT_EQ(sweep->InsertRefineCurve(0, 0.3, index), Kx::Success);
  EXPECT_EQ(index, 1);
  ASSERT_EQ(sweep->CurveCount(), 3);
  EXPECT_NEAR(At(*CurveAt(sweep->GetCurve(1)), 0.0).z, 3.0, 1e-9);
  EXPECT_NEAR(At(*CurveAt(sweep->GetCurve(2)), 0.0).z, 10.0, 1e-9);
  // All three sections must lie on the surface as it was, so refining adds control without
  // changing the shape.
  for (int k = 0; k < 3; ++k) EXPECT_LT(LargestDistance(*before, *CurveAt(sweep->GetCurve(k))), 1e-9);
  EXPECT_NE(SurfaceAt(sweep), nullptr);
}

// A sweep that saves one of the older chunks, under the one-rail sweep's class id, with the older
// reference layout (the sections right after the rail).
class OlderSweep : public Kx1RailSweepSurface {
 public:
  OlderSweep(KxModel* model, unsigned short id) : Kx1RailSweepSurface(model), m_id(id) {}
  // Writes the base class's data, then one chunk holding the parallel switch, the section count
  // and a reverse flag per section. The start parameter follows each flag in the older chunk and
  // is absent from the oldest. Up vector and snap are not written.
  IOResult Save(ISave* isave) override {
    const IOResult result = KxSurface::Save(isave);
    if (result != IOResultOk) return result;
    isave->StartChunk(m_id);
    KxWriteInt32(isave, Parallel());
    KxWriteInt32(isave, CurveCount());
    for (int i = 0; i < CurveCount(); ++i) {
      KxWriteInt32(isave, GetReverseFlag(i));
      if (m_id == kKx1RailSweepOlderChunk) KxWriteRaw(isave, InputStartParameter(i));
    }
    isave->FinishChunk();
    return IOResultOk;
  }
  // Has to agree with ReferenceSlotTarget below: rail, then sections, with no slot for the axis.
  // Three sections give base + 4 slots where the current layout has base + 5, and section 0 sits
  // at base + 1 instead of base + 2.
  int ReferenceSlotCount() override { return KxSurface::ReferenceSlotCount() + 1 + CurveCount(); }
  ReferenceTarget* ReferenceSlotTarget(int i) override {
    const int base = KxSurface::ReferenceSlotCount();
    if (i < base) return KxSurface::ReferenceSlotTarget(i);
    KxCurve* c = i == base ? InputRailCurve() : GetCurve(i - base - 1);
    return c != nullptr ? c->ObjectId() : nullptr;
  }

 private:
  unsigned short m_id;
};

TEST_F(Kx1RailSweepSurfaceTest, OlderFilesComeBackWithTheirSectionsInPlaceAndAnAxisAlongY) {
  struct Row {
    unsigned short id;
    int parallel;
  };
  for (const Row& r : {Row{kKx1RailSweepOlderChunk, 0}, Row{kKx1RailSweepOlderChunk, 1},
                       Row{kKx1RailSweepOldestChunk, 0}, Row{kKx1RailSweepOldestChunk, 1}}) {
    ReferenceHolder local;
    auto* m = new KxModel();
    local.Add(m);
    auto* older = new OlderSweep(m, r.id);
    older->SetInputRailCurve(new KxWholeCVCurve(m, curvetest::Line({0, 0, 0}, {0, 0, 10})));
    // Each circle has its own height, 0, 4 and 8, so section k is recognised after loading by z =
    // 4k; a slot read one place off would show at once.
    for (double z : {0.0, 4.0, 8.0})
      older->AppendCurve(new KxWholeCVCurve(m, curvetest::Circle({0, 0, z}, 1 + z / 4)));
    older->SetReverseFlag(2, 1);
    older->SetInputStartParameter(1, 0.5);
    older->SetParallel(r.parallel);
    // Snap is turned on although the chunk does not carry it, so the loaded sweep must come back
    // with 0.
    older->SetSnapCurves(1);
    ReferenceHolder keep;
    KxModel* loaded = sceneroundtrip::SavedAndLoaded(m, keep);
    ASSERT_NE(loaded, nullptr) << r.id;
    auto sweeps = sceneroundtrip::ObjectsOf<Kx1RailSweepSurface>(loaded);
    ASSERT_EQ(sweeps.size(), 1u);
    Kx1RailSweepSurface* back = sweeps[0];
    ASSERT_EQ(back->CurveCount(), 3);
    for (int k = 0; k < 3; ++k) {
      ASSERT_NE(back->GetCurve(k), nullptr);
      EXPECT_NEAR(At(*CurveAt(back->GetCurve(k)), 0.0).z, 4.0 * k, 1e-12) << r.id << " " << k;
    }
    EXPECT_EQ(back->GetReverseFlag(2), 1);
    // The oldest chunk has no start parameters, so the 0.5 set above comes back as 0.
    EXPECT_EQ(back->InputStartParameter(1), r.id == kKx1RailSweepOlderChunk ? 0.5 : 0.0);
    EXPECT_EQ(back->Parallel(), r.parallel);
    // These layouts store the parallel switch alone; a stored 0 is read as up vector on.
    EXPECT_EQ(back->UpVector(), r.parallel == 0 ? 1 : 0);
    EXPECT_EQ(back->SnapCurves(), 0);
    ASSERT_NE(back->Axis(), nullptr);
    Interval valid = InfiniteTimeInterval;
    // The loaded sweep gets an axis the file did not hold, along +Y, whereas a newly made sweep
    // has +Z. The next check wants it listed in the model too.
    EXPECT_TRUE(back->Axis()->GetRay(0, valid).direction().isEqualTo(TqGeVector3d(0, 1, 0)));
    EXPECT_GE(loaded->ObjectListPosition(back->Axis()->ObjectId()), 0);
    // Once loaded, the sweep must use the current slot layout, with the axis between the rail and
    // the sections.
    ExpectSlotsInStep(back);
    EXPECT_NE(SurfaceAt(back), nullptr) << r.id;
    local.Release(0);
  }
}

TEST_F(Kx1RailSweepSurfaceTest, ASweepComesBackFromASceneAndDamagedFilesFailCleanly) {
  KxCurve* rail = LineCurve({0, 0, 0}, {0, 0, 10});
  Kx1RailSweepSurface* sweep =
      NewSweep(rail, {NewCurve(curvetest::Circle({0, 0, 0}, 1)), NewCurve(curvetest::Circle({0, 0, 6}, 2))});
  sweep->SetUpVector(1);
  sweep->SetReverseFlag(1, 1);
  sweep->SetInputStartParameter(0, 0.75);
  const SweepState saved = StateOf(sweep);
  ReferenceHolder keep;
  KxModel* loaded = sceneroundtrip::SavedAndLoaded(model, keep);
  ASSERT_NE(loaded, nullptr);
  auto sweeps = sceneroundtrip::ObjectsOf<Kx1RailSweepSurface>(loaded);
  ASSERT_EQ(sweeps.size(), 1u);
  SweepState got = StateOf(sweeps[0]);
  EXPECT_NE(got.rail, nullptr);
  // Loaded curves are other objects at other addresses, so the saved pointers are put in before
  // comparing. What remains compared are the flags, the start parameters and the switches.
  got.rail = saved.rail;
  ASSERT_EQ(got.sections.size(), 2u);
  got.sections = saved.sections;
  EXPECT_TRUE(got == saved);
  EXPECT_NE(sweeps[0]->Axis(), nullptr);
  EXPECT_NE(SurfaceAt(sweeps[0]), nullptr);

  std::vector<uint8_t> bytes;
  std::string error;
  ASSERT_TRUE(SceneFile::Save(model, bytes, {}, &error)) << error;
  std::vector<SceneFile::RawObject> objects;
  ASSERT_TRUE(SceneFile::Decompose(bytes, objects));
  // The object count serves as "not found", since no valid index reaches it.
  size_t at = objects.size(), modelAt = objects.size();
  for (size_t k = 0; k < objects.size(); ++k) {
    if (objects[k].classId == KxClassIdOf(Kx::Kx1RailSweepSurfaceType)) at = k;
    if (objects[k].classId == kKxModelClassId) modelAt = k;
  }
  ASSERT_LT(at, objects.size());
  // The slots end with rail, axis, section, section, so with two sections the axis is third from
  // the end and the rail fourth. Another number of sections in this test would shift both.
  for (size_t slot : {objects[at].slots.size() - 3, objects[at].slots.size() - 4}) {
    // The axis or the rail slot naming the model is refused.
    std::vector<SceneFile::RawObject> damaged = objects;
    damaged[at].slots[slot] = static_cast<int32_t>(modelAt);
    EXPECT_EQ(SceneFile::Load(SceneFile::Compose(damaged), &error), nullptr) << slot;
  }
  const std::vector<uint8_t>& body = objects[at].body;
  // Alters one byte of the sweep's data at a time, each time on a new copy of the objects. XOR
  // with a nonzero value changes the byte whatever it held.
  for (size_t b = 0; b < body.size(); ++b) {
    std::vector<SceneFile::RawObject> damaged = objects;
    damaged[at].body[b] ^= 0xA5;
    ReferenceHolder hold;
    ReferenceTarget* root = SceneFile::Load(SceneFile::Compose(damaged), &error);
    // Refusing the file is an accepted outcome. When it does load, the sweep must get through the
    // queries below; their results are not checked, since the altered values may be anything.
    if (root == nullptr) continue;
    hold.Add(root);
    for (Kx1RailSweepSurface* s :
         sceneroundtrip::ObjectsOf<Kx1RailSweepSurface>(dynamic_cast<KxModel*>(root))) {
      SurfaceAt(s);
      s->GetMesh(0, KxMeshView);
      TqGePoint3d p1, p2, p3, p4;
      s->GetCornerPoints(0, p1, p2, p3, p4);
      s->GetGizmoPolyShape(0, 1.0);
      StateOf(s);
    }
  }
}

}  // namespace
