// Normal-projected and vector-projected curves: a line projected onto a plane along its normals lies
// beneath it (on a tilted plane, each point's foot), along a vector it is shifted by the vector's
// direction; turning the axis turns the projection; a projection that misses gives no curve but the
// input's middle and the surface's corner; both trim their surface, re-trim a new one and untrim;
// they follow their inputs with undo and redo, take a replaced surface's seed over, answer only their
// own trim chain, the trimmed forms hand everything on; the gizmo line; scene round trips, damaged
// chunks and the snapshot.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "core/KxUndoBuffer.h"
#include "core/KxUndoILoad.h"
#include "core/KxUndoISave.h"
#include "core/KxValueIo.h"
#include "curves/CurveTestObjects.h"
#include "curves/KxNormalProjectCurve.h"
#include "curves/KxProjectedCurve.h"
#include "curves/SurfaceDerivedTestSupport.h"
#include "host/ChunkStream.h"
#include "host/Matrix3.h"
#include "host/PolyShape.h"
#include "params/KxRay.h"
#include "surfaces/KxTrimmedSurface.h"

namespace {

using curvetest::LineCurve;
using derivedtest::Floor;
using derivedtest::Samples;
using trimtest::ViewArea;

// The kernel's stated accuracy on surfaces of size 10, and a margin.
constexpr double kTol = 1e-5;

// The default axis of Along, pointing straight down. The expected shifts in these tests come from
// the direction and the line's height alone; other tests pass rays through the origin and expect
// the same kind of result.
const TqGeRay3d kDown(TqGePoint3d(0, 0, 5), TqGeVector3d(0, 0, -1));

// Worst distance between the projection's samples and the input's at the same parameters moved by
// shift (the projection keeps the input's parameter).
double WorstFromShifted(const ZqCurve* input, const ZqCurve* projected, const TqGeVector3d& shift) {
  std::vector<double> us;
  const std::vector<TqGePoint3d> got = Samples(projected, 30, &us);
  // Without samples the result is 1e9, not 0, so a projection that yields no points fails the
  // tolerance check instead of passing it as a perfect match.
  double worst = got.empty() ? 1e9 : 0.0;
  for (size_t i = 0; i < us.size(); ++i) {
    TqGePoint3d p;
    // EXPECT rather than ASSERT, because a function that returns a value cannot use ASSERT. A
    // failed evaluation is reported and the loop goes on.
    EXPECT_EQ(input->Evaluate(us[i], p), ZqI::eOk);
    worst = std::max(worst, got[i].distanceTo(p + shift));
  }
  return worst;
}

// Builds the input curves and both kinds of projection in the fixture's model, so that each test
// states only its geometry. Surfaces, undo steps and scene round trips come from the base fixture.
class KxProjectedCurvesTest : public derivedtest::DerivedCurveFixture {
 protected:
  // LineCurve is handed a pointer to its shape, so the shape is stored in the fixture instead of
  // on the stack of this function.
  LineCurve* NewLine(const TqGePoint3d& a, const TqGePoint3d& b) {
    m_shapes.push_back(std::make_unique<ZqCVCurve>(curvetest::Line(a, b)));
    return new LineCurve(model, m_shapes.back().get());
  }
  KxWholeNormalProjectCurve* Normal(KxCurve* c, KxSurface* s, TqGePoint2d seed = {0.5, 0.5}) {
    return new KxWholeNormalProjectCurve(model, c, s, seed);
  }
  // Uses the constructor without a seed, so the curve settles its own seed from the surface's box.
  // The clamping case in the test of replaced surfaces depends on this; tests that need a given
  // seed set it or call the longer constructor.
  KxWholeProjectedCurve* Along(KxCurve* c, KxSurface* s, const TqGeRay3d& ray = kDown) {
    return new KxWholeProjectedCurve(model, c, s, ray);
  }

  // Held through unique_ptr so that the addresses given to the curves stay the same when the
  // vector grows.
  std::vector<std::unique_ptr<ZqCVCurve>> m_shapes;
};

TEST_F(KxProjectedCurvesTest, ALineProjectedAlongTheNormalsLiesBeneathItAndAlongAVectorIsShiftedByIt) {
  KxCVSurface* floor = NewCVSurface(*Floor());
  LineCurve* line = NewLine({1, 2, 3}, {6, 5, 3});
  KxWholeNormalProjectCurve* beneath = Normal(line, floor);
  // The projection has to be a curve on the surface, not just a space curve of the right shape,
  // which is why the kernel type is checked before the positions.
  ASSERT_NE(ZqCurveOnSurface::Cast(CurveAt(beneath)), nullptr);
  // The line runs at height 3 and the floor is at 0, so each sample drops by exactly 3 and keeps
  // its x and y.
  EXPECT_LE(WorstFromShifted(CurveAt(line), CurveAt(beneath), {0, 0, -3}), kTol);
  EXPECT_EQ(beneath->IsCurveOnSurface(), 1);
  EXPECT_EQ(beneath->BaseSurface(), floor);

  // Along (1, 0, -1) (either way round): three across for three down.
  for (const TqGeVector3d& d : {TqGeVector3d(1, 0, -1), TqGeVector3d(-1, 0, 1)}) {
    // From height 3, (1, 0, -1) reaches the floor after three steps: the end (6, 5, 3) lands on
    // (9, 5, 0), still inside the floor of size 10. For (-1, 0, 1) the same point lies three steps
    // backwards, so the projection must look both ways along the axis.
    KxWholeProjectedCurve* shifted = Along(line, floor, TqGeRay3d(TqGePoint3d(0, 0, 0), d));
    EXPECT_LE(WorstFromShifted(CurveAt(line), CurveAt(shifted), {3, 0, -3}), kTol);
  }

  // On a tilted plane the normal projection is each point's foot: off the point along the normal.
  KxCVSurface* ramp = NewCVSurface(*derivedtest::Quad({0, 0, 0}, {10, 0, 5}, {0, 10, 0}, {10, 10, 5}));
  // The cross product of the ramp's edges (10, 0, 5) and (0, 10, 0) is (-50, 0, 100), which has
  // this direction. It is normalized because the dot products below are read as distances.
  TqGeVector3d n(-5, 0, 10);
  n.normalize();
  // Both feet stay on the ramp: (2, 1, 6) drops to (4, 1, 2) and (7, 8, 6) to (8, 8, 4), each with
  // z equal to half of x.
  LineCurve* above = NewLine({2, 1, 6}, {7, 8, 6});
  ZqCurve* feet = CurveAt(Normal(above, ramp));
  ASSERT_NE(feet, nullptr);
  std::vector<double> us;
  const std::vector<TqGePoint3d> got = Samples(feet, 20, &us);
  for (size_t i = 0; i < us.size(); ++i) {
    TqGePoint3d p;
    ASSERT_EQ(CurveAt(above)->Evaluate(us[i], p), ZqI::eOk);
    const TqGeVector3d off = p - got[i];
    // The ramp passes through the origin, so a point lies on its plane exactly when its dot
    // product with the normal is zero.
    EXPECT_NEAR(got[i].asVector().dotProduct(n), 0.0, kTol) << "on the plane";
    // Taking the part along n away from the offset leaves its sideways part, which must vanish if
    // the sample is the true foot of the point.
    EXPECT_NEAR((off - n * off.dotProduct(n)).length(), 0.0, kTol) << "straight along the normal";
  }
}

TEST_F(KxProjectedCurvesTest, TurningTheAxisTurnsTheProjection) {
  KxCVSurface* floor = NewCVSurface(*Floor());
  // The line stays at x = 4 so that a shift of 3 to either side, to 1 or 7, still lands on the
  // floor.
  LineCurve* line = NewLine({4, 2, 3}, {4, 8, 3});
  KxWholeProjectedCurve* projected = Along(line, floor);
  EXPECT_LE(WorstFromShifted(CurveAt(line), CurveAt(projected), {0, 0, -3}), kTol);
  auto* axis = dynamic_cast<KxRay*>(projected->GetTransformId());
  ASSERT_NE(axis, nullptr);
  // The turn is wrapped as one undo step, which the Restore below takes back to the straight drop.
  Undoable([&] {
    EXPECT_EQ(projected->SetTransform(0, dependenttest::Assign(RotateYMatrix(static_cast<float>(M_PI / 4)))),
              Kx::Success);
  });
  ZqCurve* turned = CurveAt(projected);
  ASSERT_NE(turned, nullptr);
  const std::vector<TqGePoint3d> points = Samples(turned, 10);
  // Each point of the input has x = 4, so any sample gives the sideways shift. At 45 degrees a
  // drop of 3 goes with a shift of 3; only its size is fixed here, and the sign found is then
  // required of all the samples.
  const double dx = points[0].x - 4.0;
  EXPECT_NEAR(std::fabs(dx), 3.0, kTol);
  EXPECT_LE(WorstFromShifted(CurveAt(line), turned, {dx, 0, -3}), kTol);
  ASSERT_TRUE(theHold.Restore());
  EXPECT_LE(WorstFromShifted(CurveAt(line), CurveAt(projected), {0, 0, -3}), kTol);
  // The vector form has an axis of its own to transform and so answers 0. The normal form answers
  // 1 and names its line and its floor as the objects to be moved in its place.
  EXPECT_EQ(projected->ImplicitTransform(KxObjectIdSet()), 0);
  KxWholeNormalProjectCurve* normal = Normal(line, floor);
  EXPECT_EQ(normal->ImplicitTransform(KxObjectIdSet()), 1);
  KxObjectIdSet set;
  ASSERT_EQ(normal->AppendTransformAlsoIdSet(set), Kx::Success);
  EXPECT_EQ(set.Contains(line->ObjectId()), 1);
  EXPECT_EQ(set.Contains(floor->ObjectId()), 1);
}

TEST_F(KxProjectedCurvesTest, AProjectionThatMissesGivesNoCurveButTheInputsMiddleAndTheSurfacesCorner) {
  // A box that does not start at (0, 0), the curve far outside it.
  KxCVSurface* floor = NewCVSurface(*Floor(10.0, 2, 3, 5, 6));
  // The round trip at the end of this test needs an input that can be stored and loaded again,
  // hence a registered StoredCurve instead of a LineCurve.
  dependenttest::StoredCurve::Register();
  auto* far = new dependenttest::StoredCurve(model, curvetest::Line({20, 20, 1}, {30, 20, 1}));
  // The casts give both elements the same type, which a braced list in a range-for requires.
  for (KxCurve* missing :
       {static_cast<KxCurve*>(Normal(far, floor)), static_cast<KxCurve*>(Along(far, floor))}) {
    EXPECT_EQ(CurveAt(missing), nullptr);
    PolyLine* error = missing->GetErrorPolyLine(0);
    ASSERT_NE(error, nullptr);
    ASSERT_EQ(error->NumPts(), 2);
    // Halfway between (20, 20, 1) and (30, 20, 1).
    EXPECT_EQ(error->Pt(0).p, Point3(25, 20, 1));
    // The floor's world corner belongs to the parameters (2, 5), where its box starts. Evaluating
    // at (0, 0) would leave the box, so the corner has to be looked up from the box itself.
    EXPECT_EQ(error->Pt(1).p, Point3(0, 0, 0));
  }
  // The model still saves and loads.
  EXPECT_NE(RoundTrip(), nullptr);
}

TEST_F(KxProjectedCurvesTest, BothTrimTheirSurfaceReTrimANewOneAndUntrim) {
  KxCVSurface* s = UnitSquare();
  KxCVSurface* other = NewWhole(*Floor(1.0), L"O");
  // The line overhangs the unit square on both sides, so its projection runs from edge to edge at
  // y = 0.3 and splits the area into 0.3 and 0.7.
  LineCurve* across = NewLine({-1, 0.3, 1}, {2, 0.3, 1});
  KxWholeNormalProjectCurve* normal = Normal(across, s);
  KxWholeProjectedCurve* along = Along(across, other);
  for (KxCurve* c : {static_cast<KxCurve*>(normal), static_cast<KxCurve*>(along)}) {
    SCOPED_TRACE(c->ClassName().data());
    // The trim calls are made on the concrete classes, while the loop holds a KxCurve pointer;
    // comparing it with normal picks the right object.
    auto trim = [&](Kx::TrimType type) {
      return normal == c ? normal->TrimSurface(type) : along->TrimSurface(type);
    };
    auto trimmed = [&] { return normal == c ? normal->TrimmedSurface() : along->TrimmedSurface(); };
    KxSurface* input = c->BaseSurface();
    // Only this first trim is an undo step. The later trims in the loop are made outside one, so
    // the single Restore further down goes back to the state before this trim.
    Undoable([&] { EXPECT_EQ(trim(Kx::TrimKeep), Kx::Success); });
    ASSERT_NE(trimmed(), nullptr);
    EXPECT_EQ(trimmed()->WholeSurface(), input);
    // The area is measured on the view mesh, which must be fine enough for the 1e-6 comparisons.
    trimtest::SetFineView(trimmed());
    const double kept = ViewArea(trimmed());
    // Which side counts as kept is left open, so either area will do. The next trim must then give
    // the complement of whichever was found.
    EXPECT_TRUE(std::fabs(kept - 0.3) < 1e-6 || std::fabs(kept - 0.7) < 1e-6) << kept;
    ASSERT_EQ(trim(Kx::TrimKeepOther), Kx::Success);
    EXPECT_NEAR(ViewArea(trimmed()), 1.0 - kept, 1e-6);
    int type = 0;
    Interval valid = InfiniteTimeInterval;
    // Asked with the id of its own trimmed surface, the curve must answer with the very curve
    // object it evaluates to, and with the type now in force.
    EXPECT_EQ(c->SurfaceTrimCurve(0, trimmed()->ObjectId(), &type, valid), CurveAt(c));
    EXPECT_EQ(type, Kx::TrimKeepOther);
    ASSERT_EQ(trim(Kx::TrimNone), Kx::Success);
    EXPECT_EQ(trimmed(), nullptr);
    EXPECT_NEAR(ViewArea(input), 1.0, 1e-6);
    ASSERT_TRUE(theHold.Restore());
    EXPECT_EQ(trimmed(), nullptr) << "the first trim undone";
    ExpectSound();
  }
  // A new surface is trimmed the same way.
  ASSERT_EQ(normal->TrimSurface(Kx::TrimKeep), Kx::Success);
  // Remembered so that the old trimmed surface can be shown to leave the model's list once the
  // input surface changes.
  KxSurface* first = normal->TrimmedSurface();
  Undoable([&] { EXPECT_EQ(normal->SetInputSurface(other), Kx::Success); });
  EXPECT_EQ(Listed(first->ObjectId()), 0);
  ASSERT_NE(normal->TrimmedSurface(), nullptr);
  EXPECT_EQ(normal->TrimmedSurface()->WholeSurface(), other);
  EXPECT_EQ(normal->TrimType(), Kx::TrimKeep);
  // SetInputSurface carries the trim type over and leaves the seed's coordinates alone, unlike the
  // replacement of a surface object in the next test.
  EXPECT_EQ(normal->SeedPoint().x, 0.5);
  ASSERT_TRUE(theHold.Restore());
  EXPECT_EQ(normal->InputSurface(), s);
  ASSERT_NE(normal->TrimmedSurface(), nullptr);
  EXPECT_EQ(normal->TrimmedSurface()->WholeSurface(), s);
  ASSERT_TRUE(theHold.Redo());
  EXPECT_EQ(normal->TrimmedSurface()->WholeSurface(), other);
  ExpectSound();
}

TEST_F(KxProjectedCurvesTest, TheyFollowTheirInputsAndTakeAReplacedSurfacesSeedOver) {
  surfacetest::TestSurface* moving = NewSurface(Floor().get());
  LineCurve* line = NewLine({1, 2, 3}, {6, 5, 3});
  // A seed away from the default (0.5, 0.5), so that the undo check below can tell a restored
  // value from a default one.
  KxWholeNormalProjectCurve* normal = Normal(line, moving, {0.2, 0.7});
  EXPECT_LE(WorstFromShifted(CurveAt(line), CurveAt(normal), {0, 0, -3}), kTol);
  // The surface rises to height 1, so the drop shrinks from 3 to 2. Lowering the line to height 2
  // afterwards leaves a drop of 1.
  moving->SetShape(derivedtest::Quad({0, 0, 1}, {10, 0, 1}, {0, 10, 1}, {10, 10, 1}).get());
  EXPECT_LE(WorstFromShifted(CurveAt(line), CurveAt(normal), {0, 0, -2}), kTol);
  const ZqCVCurve lower = curvetest::Line({1, 2, 2}, {6, 5, 2});
  line->SetShape(&lower);
  EXPECT_LE(WorstFromShifted(CurveAt(line), CurveAt(normal), {0, 0, -1}), kTol);
  // Undo and redo of the setters.
  LineCurve* other = NewLine({2, 2, 4}, {2, 9, 4});
  // Seed and input curve are changed in two separate steps, so the first Restore brings back only
  // the line and the second the seed.
  Undoable([&] { EXPECT_EQ(normal->SetSeedPoint({0.9, 0.1}), Kx::Success); });
  Undoable([&] { EXPECT_EQ(normal->SetInputCurve(other), Kx::Success); });
  EXPECT_LE(WorstFromShifted(CurveAt(other), CurveAt(normal), {0, 0, -3}), kTol);
  ASSERT_TRUE(theHold.Restore());
  EXPECT_EQ(normal->InputCurve(), line);
  ASSERT_TRUE(theHold.Restore());
  EXPECT_EQ(normal->SeedPoint().x, 0.2);
  ASSERT_TRUE(theHold.Redo());
  ASSERT_TRUE(theHold.Redo());
  EXPECT_EQ(normal->InputCurve(), other);
  EXPECT_EQ(normal->SeedPoint().y, 0.1);
  // A curve may not be its own input, and a seed must be a number; both calls are refused with
  // Failure.
  EXPECT_EQ(normal->SetInputCurve(normal), Kx::Failure);
  EXPECT_EQ(normal->SetSeedPoint({std::nan(""), 0.0}), Kx::Failure);

  // A replaced surface object hands the seed over at the same fractions of the box; SetInputSurface
  // keeps it as it is.
  KxCVSurface* s = NewCVSurface(*Floor());
  KxWholeProjectedCurve* along = Along(line, s);
  ASSERT_EQ(along->SetSeedPoint({0.25, 0.75}), Kx::Success);
  KxCVSurface* wide = NewCVSurface(*Floor(10.0, 0, 4, 0, 8), L"W");
  ASSERT_EQ(model->ReplaceObject(0, s, wide), Kx::Success);
  EXPECT_EQ(along->InputSurface(), wide);
  // The same fractions in the new box: 0.25 of 0 to 4 is 1, and 0.75 of 0 to 8 is 6.
  EXPECT_NEAR(along->SeedPoint().x, 1.0, 1e-12);
  EXPECT_NEAR(along->SeedPoint().y, 6.0, 1e-12);
  // A projected curve made without a seed clamps (0.5, 0.5) into a box that does not hold it.
  KxCVSurface* far = NewCVSurface(*Floor(10.0, 3, 4, 7, 9), L"F");
  KxWholeProjectedCurve* clamped = Along(line, far);
  ASSERT_NE(CurveAt(clamped), nullptr);
  // The box runs from 3 to 4 and from 7 to 9; 0.5 lies below both ranges, so each coordinate moves
  // up to its lower limit.
  EXPECT_EQ(clamped->SeedPoint().x, 3.0);
  EXPECT_EQ(clamped->SeedPoint().y, 7.0);
}

TEST_F(KxProjectedCurvesTest, TheGizmoLineRunsAlongTheAxisThroughTheInputsMiddle) {
  KxCVSurface* floor = NewCVSurface(*Floor());
  LineCurve* line = NewLine({2, 2, 3}, {6, 4, 3});
  KxWholeProjectedCurve* along = Along(line, floor, TqGeRay3d(TqGePoint3d(0, 0, 0), TqGeVector3d(0, 0, -2)));
  EXPECT_EQ(along->HasGizmo(), 1);
  const TqGePoint3d centre = along->GetGizmoCenter(0);
  // The midpoint of (2, 2, 3) and (6, 4, 3). The ray's own origin plays no part in where the gizmo
  // sits.
  EXPECT_LT(centre.distanceTo(TqGePoint3d(4, 3, 3)), 1e-12);
  PolyShape* shape = along->GetGizmoPolyShape(0, 10.0);
  ASSERT_NE(shape, nullptr);
  ASSERT_EQ(shape->NumLines(), 1);
  ASSERT_EQ(shape->Line(0).NumPts(), 2);
  // The line reaches 4 to each side of the middle, starting at the end the axis points to: down to
  // z = -1, then up to z = 7.
  EXPECT_EQ(shape->Line(0).Pt(0).p, Point3(4, 3, -1));
  EXPECT_EQ(shape->Line(0).Pt(1).p, Point3(4, 3, 7));
  // The trimmed form hands the axis, its placement and the gizmo on.
  auto* g = new curvetest::TestGenerator(model, along, 0.5);
  ASSERT_EQ(g->TrimCurve(Kx::TrimKeep), Kx::Success);
  auto* trimmed = KxTrimmedProjectedCurve::Cast(g->Trimmed());
  ASSERT_NE(trimmed, nullptr);
  EXPECT_EQ(trimmed->HasGizmo(), 1);
  EXPECT_EQ(trimmed->GetTransformId(), along->GetTransformId());
  EXPECT_LT(trimmed->GetGizmoCenter(0).distanceTo(centre), 1e-12);
  EXPECT_EQ(trimmed->GetGizmoPolyShape(0, 10.0)->Line(0).Pt(0).p, Point3(4, 3, -1));
  ASSERT_EQ(trimmed->SetTransform(0, dependenttest::Assign(RotateXMatrix(static_cast<float>(M_PI / 2)))),
            Kx::Success);
  EXPECT_EQ(trimmed->InputSurface(), floor);
  EXPECT_EQ(trimmed->InputCurve(), line);
  EXPECT_EQ(trimmed->IsCurveOnSurface(), 1);
  ASSERT_EQ(trimmed->TrimSurface(Kx::TrimKeep), Kx::Success);
  // The trim asked of the trimmed form is held by the whole curve, so its type and its trimmed
  // surface are read from there.
  EXPECT_EQ(along->TrimType(), Kx::TrimKeep);
  int type = 0;
  Interval valid = InfiniteTimeInterval;
  EXPECT_EQ(trimmed->SurfaceTrimCurve(0, along->TrimmedSurface()->ObjectId(), &type, valid),
            CurveAt(trimmed));
  EXPECT_EQ(type, Kx::TrimKeep);
}

TEST_F(KxProjectedCurvesTest, ADeletedSurfaceLeavesAFreeCurveOfTheProjection) {
  KxCVSurface* floor = NewCVSurface(*Floor());
  LineCurve* line = NewLine({1, 2, 3}, {6, 5, 3});
  KxWholeProjectedCurve* along = Along(line, floor);
  along->SetName(L"shadow");
  // The ids are fetched beforehand, because the curve and its axis are expected to leave the model
  // with the floor.
  ReferenceTarget* id = along->ObjectId();
  ReferenceTarget* axis = along->GetTransformId();
  ASSERT_NE(CurveAt(along), nullptr);
  ASSERT_EQ(model->DeleteObject(floor->ObjectId(), nullptr), Kx::Success);
  EXPECT_EQ(Listed(id), 0);
  EXPECT_EQ(Listed(axis), 0) << "the axis goes with it";
  bool found = false;
  // The curve left behind is a new object under another id, so it is searched for by the name it
  // takes over.
  for (int i = 0; i < model->ObjectListCount(); ++i) {
    KxCurve* c = KxCurve::Cast(dynamic_cast<KxRuntimeTypeable*>(model->ObjectListEntry(i)));
    if (c == nullptr || std::wstring(c->Name()) != L"shadow") continue;
    found = true;
    for (const TqGePoint3d& p : Samples(CurveAt(c), 10)) EXPECT_NEAR(p.z, 0.0, kTol);
  }
  EXPECT_TRUE(found);
  ExpectSound();
}

TEST_F(KxProjectedCurvesTest, TheSceneKeepsSeedTrimAndAxis) {
  KxCVSurface* s = UnitSquare();
  auto* across = new dependenttest::StoredCurve(model, curvetest::Line({-1, 0.3, 1}, {2, 0.3, 1}));
  dependenttest::StoredCurve::Register();
  // With this axis the line at height 1 shifts by (0.5, 0, -1) and covers x from -0.5 to 2.5, so
  // it still cuts right across the unit square and the trim has two sides.
  KxWholeProjectedCurve* along =
      new KxWholeProjectedCurve(model, across, s, {0.4, 0.6}, TqGeRay3d(TqGePoint3d(0, 0, 0), {0.5, 0, -1}));
  ASSERT_EQ(along->TrimSurface(Kx::TrimKeepOther), Kx::Success);
  trimtest::SetFineView(along->TrimmedSurface());
  const double kept = ViewArea(along->TrimmedSurface());
  KxModel* loaded = RoundTrip();
  ASSERT_NE(loaded, nullptr);
  const auto copies = sceneroundtrip::ObjectsOf<KxWholeProjectedCurve>(loaded);
  ASSERT_EQ(copies.size(), 1u);
  KxWholeProjectedCurve* copy = copies[0];
  EXPECT_EQ(copy->SeedPoint().x, 0.4);
  EXPECT_EQ(copy->SeedPoint().y, 0.6);
  EXPECT_EQ(copy->TrimType(), Kx::TrimKeepOther);
  ASSERT_NE(copy->TrimmedSurface(), nullptr);
  // The copy gets the same fine view as the original, since the two areas compare only when both
  // are measured on equally fine meshes.
  trimtest::SetFineView(copy->TrimmedSurface());
  EXPECT_NEAR(ViewArea(copy->TrimmedSurface()), kept, 1e-6);
  auto* axis = dynamic_cast<KxRay*>(copy->GetTransformId());
  ASSERT_NE(axis, nullptr);
  Interval valid = InfiniteTimeInterval;
  // The axis must come back with its length as well: a normalized direction would have x near
  // 0.447 instead of 0.5.
  EXPECT_NEAR(axis->GetRay(0, valid).direction().x, 0.5, 1e-12);
  EXPECT_LE(WorstFromShifted(CurveAt(copy->InputCurve()), CurveAt(copy), {0.5, 0, -1}), kTol);

  KxUndoBuffer buffer;
  {
    // The inner scope ends the save before the load below starts to read the same buffer.
    KxUndoISave save(&buffer);
    ASSERT_EQ(along->SaveState(&save, TRUE), IOResultOk);
  }
  // A bare curve without any inputs: seed and trim type must come from the saved state alone.
  KxWholeProjectedCurve restored;
  KxUndoILoad load(&buffer);
  ASSERT_EQ(restored.LoadState(&load, TRUE), IOResultOk);
  EXPECT_EQ(restored.SeedPoint().y, 0.6);
  EXPECT_EQ(restored.TrimType(), Kx::TrimKeepOther);
}

TEST_F(KxProjectedCurvesTest, DamagedChunksFailTheLoadAndOtherChunksAreSkipped) {
  // Writes the KxCurve part first, with a qualified call that bypasses any override, and then the
  // chunk under test. The loader thus gets a valid base part, and a failure can only come from the
  // tail.
  auto body = [&](const std::function<void(ChunkWriter&)>& tail) {
    curvetest::LineCurve donor(nullptr, nullptr);
    ChunkWriter w;
    EXPECT_EQ(donor.KxCurve::Save(&w), IOResultOk);
    tail(w);
    return w.TakeBytes();
  };
  // Builds a writer for one projection chunk with the seed (u, 0.5) and the given trim type; cut
  // takes that many bytes off the end of the payload.
  auto chunk = [](double u, int32_t trim, int cut) {
    return [=](ChunkWriter& w) {
      ChunkWriter inner;
      KxWriteRaws(&inner, u, 0.5);
      KxWriteInt32(&inner, trim);
      KxWriteInt32(&inner, -1);
      std::vector<uint8_t> bytes = inner.TakeBytes();
      bytes.resize(bytes.size() - cut);
      // The chunk is opened and closed around the shortened payload, so its framing stays intact
      // and the loader has to notice the missing bytes from the contents.
      w.StartChunk(kKxProjectionCurveChunk);
      w.WriteBytes(bytes.data(), static_cast<unsigned long>(bytes.size()), nullptr);
      w.FinishChunk();
    };
  };
  struct Case {
    const char* name;
    std::function<void(ChunkWriter&)> tail;
    IOResult result;
    double u;
  };
  // Trim type 2 is accepted and 3 is refused. In the short case the seed itself is complete, yet 0
  // is expected: nothing of a refused chunk may reach the curve.
  const Case cases[] = {
      {"seed and trim", chunk(0.25, 2, 0), IOResultOk, 0.25},
      {"short", chunk(0.25, 2, 2), IOResultError, 0.0},
      {"trim type out of range", chunk(0.25, 3, 0), IOResultError, 0.0},
      {"seed that is no number", chunk(std::nan(""), 1, 0), IOResultError, 0.0},
      {"another chunk", [](ChunkWriter& w) { KxWriteInt32Chunk(&w, 1234, 1); }, IOResultOk, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh curve for each case, so that a seed of 0 means the load left it untouched and not
    // that an earlier case set it.
    KxWholeNormalProjectCurve loaded;
    const std::vector<uint8_t> bytes = body(c.tail);
    ChunkReader reader(bytes);
    EXPECT_EQ(loaded.Load(&reader), c.result);
    EXPECT_EQ(loaded.SeedPoint().x, c.u);
  }
}

}  // namespace
