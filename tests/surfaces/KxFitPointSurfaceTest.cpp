// The fit-point surface against geometry and the model: it passes through its points, closes by
// fitting row 0 again, is placed by its transform without moving the points, rebuilds when a point
// moves, draws its grid when it cannot be fitted; its constructors, editable points, chunks, snapshot,
// scene round trip and damaged files; undo and redo of creation and of point moves.
#include <gtest/gtest.h>

#include <algorithm>
#include <cwchar>
#include <functional>

#include "core/KxClassIds.h"
#include "core/KxUndoBuffer.h"
#include "core/KxUndoILoad.h"
#include "core/KxUndoISave.h"
#include "host/AnimateMode.h"
#include "host/ChunkStream.h"
#include "host/ClassRegistry.h"
#include "host/Hold.h"
#include "host/Mesh.h"
#include "host/PolyShape.h"
#include "host/SceneFile.h"
#include "host/SetXFormPacket.h"
#include "kernel/ZqMesh.h"
#include "params/KxTransform.h"
#include "surfaces/FitPointSurfaceTestSupport.h"
#include "surfaces/KxCVSurface.h"
#include "ui/KxUIFitPointSurface.h"

namespace {

using fitpointsurfacetest::FitPointSurfaceFixture;
using fitpointsurfacetest::Grid;
using fitpointsurfacetest::Ring;
using fitpointsurfacetest::SameState;
using fitpointsurfacetest::SurfaceState;

// Adds no members of its own; `model` and `holder`, used throughout the tests, are inherited from
// the fixture.
class KxFitPointSurfaceTest : public FitPointSurfaceFixture {};

// Evaluates the fitted surface at its own fit parameters, where (pu[i], pv[j]) must return input
// point i * nV + j. The sizes reach each degree: 2 points give degree 1, 3 give degree 2, and 4 or
// more give degree 3.
TEST_F(KxFitPointSurfaceTest, PassesThroughEveryPointWithTheDegreeTheGridAllows) {
  for (auto [nU, nV] : {std::pair<int, int>{2, 2}, {2, 5}, {3, 3}, {5, 4}, {40, 30}}) {
    SCOPED_TRACE(std::to_string(nU) + " x " + std::to_string(nV));
    const TqArray<TqGePoint3d> pts = Grid(nU, nV);
    KxFitPointSurface* s = MakeSurface(nU, nV, pts);
    ZqSurface* g = SurfaceAt(s);
    ASSERT_NE(g, nullptr);
    const std::vector<double>&pu = g->FitParametersU(), &pv = g->FitParametersV();
    // With neither direction closed there is one parameter per row and per column. These sizes are
    // asserted before the loops because i and j index the vectors directly.
    ASSERT_EQ(pu.size(), static_cast<size_t>(nU));
    ASSERT_EQ(pv.size(), static_cast<size_t>(nV));
    double worst = 0.0;
    for (int i = 0; i < nU; ++i)
      for (int j = 0; j < nV; ++j) {
        TqGePoint3d p;
        ASSERT_EQ(g->Evaluate(pu[i], pv[j], p), ZqI::eOk);
        worst = std::max(worst, p.distanceTo(pts[i * nV + j]));
      }
    EXPECT_LT(worst, 1e-9);
    ZqNurbsSurfaceData data;
    ASSERT_EQ(g->NurbsData(data), ZqI::eOk);
    // The order is the degree plus one, so a 2 x 5 grid must report orders 2 and 4: degree 1 in U
    // and degree 3 in V.
    EXPECT_EQ(data.orderU - 1, std::min(3, nU - 1));
    EXPECT_EQ(data.orderV - 1, std::min(3, nV - 1));
  }
}

TEST_F(KxFitPointSurfaceTest, ThePositionConstructorReadsUMajorAndOwnsNewFreePoints) {
  const TqArray<TqGePoint3d> pts = Grid(3, 4);
  KxFitPointSurface* s = MakeSurface(3, 4, pts);
  // The qualified call counts only the base class's slots, which come first. One more slot that
  // holds no point follows them, so the first grid point sits at base + 1.
  const int base = s->KxSurface::ReferenceSlotCount();
  EXPECT_TRUE(PositionOf(PointAt(s, 0, 0)).isEqualTo(pts[0]));
  EXPECT_TRUE(PositionOf(PointAt(s, 0, 1)).isEqualTo(pts[1]));
  EXPECT_TRUE(PositionOf(PointAt(s, 1, 0)).isEqualTo(pts[4]));
  // Positions and slots are laid out differently. Positions are V-fastest, so pts[4] is point (1,
  // 0) when nV is 4. Slots are U-fastest: point (i, j) is at base + 1 + i + j * 3, which puts (1,
  // 0) at base + 2 and (1, 2) at base + 8.
  EXPECT_EQ(s->ReferenceSlotTarget(base + 2), s->PointIdAt(1, 0));
  EXPECT_EQ(s->ReferenceSlotTarget(base + 1 + 1 + 2 * 3), s->PointIdAt(1, 2));
  EXPECT_EQ(s->ReferenceSlotCount(), base + 1 + 12);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 4; ++j) {
      KxPoint* p = PointAt(s, i, j);
      ASSERT_NE(p, nullptr);
      EXPECT_EQ(p->Type(), Kx::KxNonDependentPointType);
      EXPECT_EQ(p->AutoCreated(), 1);
      EXPECT_EQ(p->IsOwnedBy(s->ObjectId()), 1);
      int row = -1, col = -1;
      // The point reports its own place in the grid, the reverse of PointIdAt, so both directions
      // of the lookup must agree.
      EXPECT_EQ(p->GetPosition(0, row, col), Kx::Success);
      EXPECT_EQ(row, i);
      EXPECT_EQ(col, j);
    }
  EXPECT_EQ(s->EditablePointCount(), 12);
  // Editable points run in position order, not slot order: index 4 is (1, 0) and index 5 is (1,
  // 1). Index 12 is one past the last of the 12 points and must give null.
  EXPECT_EQ(s->EditablePointId(4), s->PointIdAt(1, 0));
  EXPECT_TRUE(s->EditablePoint(0, 5).isEqualTo(pts[5]));
  EXPECT_EQ(s->EditablePointId(12), nullptr);
  auto* transform = KxTransform::Cast(dynamic_cast<KxRuntimeTypeable*>(s->GetTransformId()));
  ASSERT_NE(transform, nullptr);
  EXPECT_STREQ(transform->Name(), L"Transform");
  EXPECT_EQ(s->Type(), Kx::KxFitPointSurfaceType);
  EXPECT_EQ(s->IsKindOf(Kx::KxSurfaceType), 1);
  EXPECT_EQ(s->ClassID(), KxClassIdOf(Kx::KxFitPointSurfaceType));
  EXPECT_NE(ClassRegistry::Find(KxClassIdOf(Kx::KxFitPointSurfaceType), kKxSuperClassId), nullptr);
  KxUIObject* facade = s->UIObject(0);
  ASSERT_NE(facade, nullptr);
  EXPECT_EQ(facade->Type(), Kx::KxUIFitPointSurfaceType);
  // A second request must return the same object, so callers may compare the facade by pointer.
  EXPECT_EQ(s->UIObject(0), facade);
  EXPECT_EQ(KxUIFitPointSurface::Cast(facade)->FitPointSurface(), s);
  EXPECT_EQ(s->PointsOverUMinimum(), 1);
  EXPECT_EQ(s->PointsOverVMinimum(), 2);
  ExpectSoundOwnership(model, "made");
}

TEST_F(KxFitPointSurfaceTest, TheIdConstructorReadsGridOrderAndListsAFusedPointOnce) {
  std::vector<KxNonDependentPoint*> points;
  KxObjectIdArray ids;
  const TqArray<TqGePoint3d> pts = Grid(2, 3);
  // Grid order: entry i + j * nU is point (i, j).
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 2; ++i) {
      points.push_back(new KxNonDependentPoint(model, pts[i * 3 + j]));
      // The id index is U-fastest while pts is V-fastest, hence the two formulas. `points` fills
      // in id order: points[1] belongs at (1, 0) and points[2] at (0, 1).
      ids.Set(i + j * 2, points.back()->ObjectId());
    }
  ReferenceTarget* shared = points[0]->ObjectId();
  // Index 5 is 1 + 2 * 2. points[5] is thereby left out of the surface, which has six places but
  // five distinct points.
  ids.Set(5, shared);  // (1, 2) is (0, 0) again
  auto* s = new KxFitPointSurface(model, 2, 3, ids);
  EXPECT_EQ(s->PointIdAt(1, 0), points[1]->ObjectId());
  EXPECT_EQ(s->PointIdAt(0, 1), points[2]->ObjectId());
  EXPECT_EQ(s->PointIdAt(1, 2), shared);
  EXPECT_EQ(s->PointUseCount(shared), 2);
  EXPECT_EQ(s->EditablePointCount(), 5);
  // U outer, V inner, the shared point at its first place only.
  const ReferenceTarget* expected[] = {shared, points[2]->ObjectId(), points[4]->ObjectId(),
                                       points[1]->ObjectId(), points[3]->ObjectId()};
  for (int k = 0; k < 5; ++k) EXPECT_EQ(s->EditablePointId(k), expected[k]) << k;
  EXPECT_EQ(points[0]->IsOwnedBy(s->ObjectId()), 1);
  // One point at two places that are no neighbours: it still fits.
  EXPECT_NE(SurfaceAt(s), nullptr);
  ExpectSoundOwnership(model, "from ids");
  // Counts asking for more points than given (here about 10^10) make an empty grid, not a huge one.
  auto* empty = new KxFitPointSurface(model, 100000, 100000, ids);
  EXPECT_EQ(empty->NumU() * empty->NumV(), 0);
  EXPECT_EQ(SurfaceAt(empty), nullptr);
  EXPECT_EQ(empty->GetErrorMesh(0), nullptr);
}

// Closes the same ring once in U and once in V, then compares the two edge curves that have to
// meet at the seam.
TEST_F(KxFitPointSurfaceTest, ClosingRepeatsTheFirstLineAndTheSeamCurvesCoincide) {
  for (bool inU : {true, false}) {
    SCOPED_TRACE(inU ? "U" : "V");
    // The ring runs around in U; transposed for V.
    const TqArray<TqGePoint3d> ring = Ring(3, 4);
    TqArray<TqGePoint3d> pts;
    const int nU = inU ? 3 : 4, nV = inU ? 4 : 3;
    for (int i = 0; i < nU; ++i)
      for (int j = 0; j < nV; ++j) pts.append(inU ? ring[i * 4 + j] : ring[j * 4 + i]);
    KxFitPointSurface* s = MakeSurface(nU, nV, pts);
    ASSERT_EQ(inU ? s->SetClosedInU(1) : s->SetClosedInV(1), Kx::Success);
    ZqSurface* g = SurfaceAt(s);
    ASSERT_NE(g, nullptr);
    // Closing adds one parameter for the repeated first line, so the 3 points around the ring give
    // 4. The other direction stays open with its 4 points, which is why both vectors have the same
    // size in both passes.
    EXPECT_EQ(g->FitParametersU().size(), 4u);
    EXPECT_EQ(g->FitParametersV().size(), 4u);
    double uLo = 0, uHi = 0, vLo = 0, vHi = 0;
    g->ParameterRange(uLo, uHi, vLo, vHi);
    // Walks both seam edges at the same eleven fractions. Only the parameter across the seam
    // differs between a and b, so matching points mean that the curves agree along their length
    // and not just at the corners.
    for (int k = 0; k <= 10; ++k) {
      const double f = k / 10.0;
      TqGePoint3d a, b;
      ASSERT_EQ(inU ? g->Evaluate(uLo, vLo + f * (vHi - vLo), a) : g->Evaluate(uLo + f * (uHi - uLo), vLo, a),
                ZqI::eOk);
      ASSERT_EQ(inU ? g->Evaluate(uHi, vLo + f * (vHi - vLo), b) : g->Evaluate(uLo + f * (uHi - uLo), vHi, b),
                ZqI::eOk);
      EXPECT_LT(a.distanceTo(b), 1e-9) << f;
    }
    EXPECT_LT(LargestDistance(s, pts), 1e-9);
    // The error display ignores the flags: 12 vertices, 12 faces.
    ZqMesh* error = s->GetErrorMesh(0);
    ASSERT_NE(error, nullptr);
    // The open grid has (3 - 1) * (4 - 1) = 6 cells of two triangles each, hence 12 faces in
    // either orientation. Drawing the closing strip too would give 9 cells and 18 faces.
    EXPECT_EQ(error->NumVerts(), 12);
    EXPECT_EQ(error->NumFaces(), 12);
    // In both passes this is the value the U flag already has, so setting an unchanged flag must
    // still report success.
    EXPECT_EQ(s->SetClosedInU(inU ? 1 : 0), Kx::Success);
  }
}

// Checks the two sides of a placement: the evaluated surface shifts by the matrix, while the
// positions read from the points stay as they were given.
TEST_F(KxFitPointSurfaceTest, TheTransformPlacesTheSurfaceAndLeavesThePoints) {
  const TqArray<TqGePoint3d> pts = Grid(4, 4);
  KxFitPointSurface* s = MakeSurface(4, 4, pts);
  TqGeMatrix3d m;
  m.setToTranslation(TqGeVector3d(5.0, -2.0, 1.0));
  ASSERT_EQ(s->SetTransform(0, MakeAssignPacket(KxTransform::OvrexMat(m))), Kx::Success);
  TqArray<TqGePoint3d> moved;
  for (int k = 0; k < pts.length(); ++k) {
    TqGePoint3d p = pts[k];
    moved.append(p.transformBy(m));
  }
  EXPECT_LT(LargestDistance(s, moved), 1e-9);
  const TqArray<TqGePoint3d> now = Positions(s);
  for (int k = 0; k < pts.length(); ++k) EXPECT_TRUE(now[k].isEqualTo(pts[k])) << k;
  Interval valid = InfiniteTimeInterval;
  EXPECT_TRUE(s->GetTransform(0, valid).isEqualTo(m));
  // The 4 x 4 grid accounts for all 16 ids.
  KxObjectIdSet also;
  EXPECT_EQ(s->AppendTransformAlsoIdSet(also), Kx::Success);
  EXPECT_EQ(also.Count(), 16);
}

TEST_F(KxFitPointSurfaceTest, MovingOnePointRebuildsOnceThroughTheNewPosition) {
  TqArray<TqGePoint3d> pts = Grid(5, 4);
  KxFitPointSurface* s = MakeSurface(5, 4, pts);
  ASSERT_NE(SurfaceAt(s), nullptr);
  EXPECT_TRUE(s->HasCachedSurface());
  // Index 2 * 4 + 1 is point (2, 1). The expected array is changed first, so that it can serve
  // both as the target of the move and as the later comparison.
  pts[2 * 4 + 1] = TqGePoint3d(4.0, 2.0, 3.5);
  Move(PointAt(s, 2, 1), pts[2 * 4 + 1]);
  // This has to be checked before SurfaceAt is called again, because that call rebuilds the
  // surface and would hide a missing invalidation.
  EXPECT_FALSE(s->ValidityInterval().InInterval(0)) << "the point's reference invalidated the surface";
  ZqSurface* rebuilt = SurfaceAt(s);
  ASSERT_NE(rebuilt, nullptr);
  EXPECT_EQ(SurfaceAt(s), rebuilt) << "built once, then cached";
  EXPECT_LT(LargestDistance(s, pts), 1e-9);
}

TEST_F(KxFitPointSurfaceTest, AnAnimatedPointIsFollowedAtEveryTimeInEitherOrder) {
  const TqArray<TqGePoint3d> pts = Grid(4, 4);
  KxFitPointSurface* s = MakeSurface(4, 4, pts);
  auto* point = KxNonDependentPoint::Cast(PointAt(s, 1, 2));
  ASSERT_NE(point, nullptr);
  // With animate mode on, SetPoint at time 20 sets a key there instead of moving the point for all
  // times. The mode is global, so it goes off again straight after the one edit.
  SetAnimateMode(true);
  ASSERT_EQ(point->SetPoint(20, TqGePoint3d(2.0, 3.0, 4.0)), Kx::Success);
  SetAnimateMode(false);
  // The key holds single precision: the expected grids are read back from the points.
  const std::vector<int> forward = {0, 10, 20, 30}, backward = {30, 20, 10, 0};
  for (const std::vector<int>* order : {&forward, &backward})
    for (int t : *order) {
      SCOPED_TRACE(t);
      const TqArray<TqGePoint3d> at = Positions(s, t);
      // The interval goes in infinite and must come back still containing t, since a validity that
      // excludes the time just asked for would be useless to a cache.
      Interval valid = InfiniteTimeInterval;
      ASSERT_NE(s->GetSurface(t, valid), nullptr);
      EXPECT_TRUE(valid.InInterval(t));
      EXPECT_LT(LargestDistance(s, at, t), 1e-9);
    }
  // Guards the loops above: if the point stood still, they would pass even with a surface that
  // ignores time.
  EXPECT_GT(Positions(s, 10)[1 * 4 + 2].distanceTo(pts[1 * 4 + 2]), 0.5) << "the point moves between keys";
}

TEST_F(KxFitPointSurfaceTest, EveryChangeOfAPointBetweenBuildsIsSeen) {
  // The build reads again only the points that sent a change: several moves, one point moved twice,
  // a point's own transform moved, a point used at two places, and a grid re-laid between builds.
  KxObjectIdArray ids;
  const TqArray<TqGePoint3d> pts = Grid(5, 4);
  for (int j = 0; j < 4; ++j)
    for (int i = 0; i < 5; ++i)
      ids.Set(i + j * 5, (new KxNonDependentPoint(model, pts[i * 4 + j]))->ObjectId());
  // Index 4 + 3 * 5 = 19 is the last place in the grid, the corner opposite (0, 0), so the
  // repeated point has no coincident neighbour.
  ids.Set(4 + 3 * 5, ids.Get(0));  // (4, 3) is (0, 0) again
  auto* s = new KxFitPointSurface(model, 5, 4, ids);
  // Compares the surface with the positions its points have at this moment. Each call also brings
  // the surface up to date, so the moves between two calls form one batch of changes for the next
  // build.
  auto follows = [&](const char* what) { EXPECT_LT(LargestDistance(s, Positions(s)), 1e-9) << what; };
  follows("made");
  Move(PointAt(s, 1, 1), TqGePoint3d(2.0, 1.0, 3.0));
  Move(PointAt(s, 3, 2), TqGePoint3d(6.5, 3.2, -2.0));
  follows("two moved");
  // Two changes from the same point arrive before one build, and the result has to pass through
  // the second position.
  Move(PointAt(s, 1, 1), TqGePoint3d(2.2, 1.6, -1.0));
  Move(PointAt(s, 1, 1), TqGePoint3d(2.1, 1.4, 0.5));
  follows("one moved twice");
  TqGeMatrix3d m;
  m.setToTranslation(TqGeVector3d(0.0, 0.0, 2.5));
  // The point's position changes here through its transform and not through a new local position,
  // so the surface has to react to that kind of change as well.
  ASSERT_EQ(PointAt(s, 2, 3)->SetTransform(0, MakeAssignPacket(KxTransform::OvrexMat(m))), Kx::Success);
  follows("a point's transform moved");
  // Point (0, 0) is also (4, 3), so a single change has to refresh both places in the grid.
  Move(PointAt(s, 0, 0), TqGePoint3d(-0.5, -0.5, 1.0));
  follows("a point at two places moved");
  // With nU going from 5 to 4, point (i, j) moves from slot offset i + j * 5 to i + j * 4.
  // Anything remembered by the old offsets would refresh the wrong place when (2, 1) moves next.
  ASSERT_EQ(s->RemoveUPoint(2), Kx::Success);
  Move(PointAt(s, 2, 1), TqGePoint3d(7.0, 1.0, 1.0));
  follows("moved after the grid was re-laid");
}

TEST_F(KxFitPointSurfaceTest, CoincidentNeighboursFailAndTheErrorDisplayDrawsTheGrid) {
  TqArray<TqGePoint3d> pts = Grid(3, 4);
  // pts[0] and pts[1] are (0, 0) and (0, 1), neighbours in V. Coincident points that are not
  // neighbours, as in the id constructor test, do not stop the fit.
  pts[1] = pts[0];
  KxFitPointSurface* s = MakeSurface(3, 4, pts);
  EXPECT_EQ(SurfaceAt(s), nullptr);
  EXPECT_EQ(SurfaceAt(s), nullptr) << "the failure is cached";
  ZqMesh* mesh = s->GetErrorMesh(0);
  ASSERT_NE(mesh, nullptr);
  ASSERT_EQ(mesh->NumVerts(), 12);
  ASSERT_EQ(mesh->NumFaces(), 12);
  // Mesh vertex k is point k in i * nV + j order. The looser tolerance allows for coordinates held
  // in single precision.
  for (int k = 0; k < 12; ++k) {
    const Point3 v = mesh->Vert(k);
    EXPECT_NEAR(v.x, pts[k].x, 1e-5);
    EXPECT_NEAR(v.z, pts[k].z, 1e-5);
  }
  // Cell (0, 0): v = 0, nV = 4.
  EXPECT_EQ(mesh->Face(0).v[0], 1u);
  EXPECT_EQ(mesh->Face(0).v[1], 0u);
  EXPECT_EQ(mesh->Face(0).v[2], 5u);
  EXPECT_EQ(mesh->Face(1).v[0], 4u);
  EXPECT_EQ(mesh->Face(1).v[1], 5u);
  EXPECT_EQ(mesh->Face(1).v[2], 0u);
  PolyShape* lines = s->GetErrorIsoLinePolyShape(0);
  ASSERT_NE(lines, nullptr);
  ASSERT_EQ(lines->NumLines(), 3 + 4);
  EXPECT_EQ(lines->Line(0).NumPts(), 4);
  EXPECT_EQ(lines->Line(3).NumPts(), 3);
  // Moved apart again, it fits.
  Move(PointAt(s, 0, 1), TqGePoint3d(0.2, 1.4, 0.1));
  EXPECT_NE(SurfaceAt(s), nullptr);
}

TEST_F(KxFitPointSurfaceTest, UndoAndRedoOfCreationAndOfPointMoves) {
  const TqArray<TqGePoint3d> pts = Grid(4, 3);
  KxFitPointSurface* s = nullptr;
  const int before = model->ObjectListCount();
  Undoable([&] { s = MakeSurface(4, 3, pts); });
  ReferenceTarget* id = s->ObjectId();
  // The holder takes the surface before the undo, because s and id are still used after the
  // surface has left the model's list.
  holder.Add(id);
  EXPECT_GT(model->ObjectListPosition(id), -1);
  theHold.Restore();
  EXPECT_LT(model->ObjectListPosition(id), 0) << "creation undone";
  theHold.Redo();
  EXPECT_GE(model->ObjectListPosition(id), 0) << "creation redone";
  EXPECT_GE(model->ObjectListCount(), before);
  EXPECT_LT(LargestDistance(s, pts), 1e-9);
  ExpectSoundOwnership(model, "redone");

  TqArray<TqGePoint3d> moved = pts;
  // With nV = 3, index 4 is 1 * 3 + 1, the point (1, 1) moved below.
  moved[4] = TqGePoint3d(2.0, 1.5, 2.5);
  Undoable([&] { Move(PointAt(s, 1, 1), moved[4]); });
  EXPECT_LT(LargestDistance(s, moved), 1e-9);
  theHold.Restore();
  EXPECT_LT(LargestDistance(s, pts), 1e-9);
  theHold.Redo();
  EXPECT_LT(LargestDistance(s, moved), 1e-9);

  Undoable([&] { EXPECT_EQ(s->SetClosedInV(1), Kx::Success); });
  theHold.Restore();
  EXPECT_EQ(s->IsClosedInV(), 0);
  theHold.Redo();
  EXPECT_EQ(s->IsClosedInV(), 1);
  // Empties the undo stack first. The entries from the steps above would otherwise keep the depth
  // above 0 whatever the next call did.
  theHold.Flush();
  Undoable([&] { EXPECT_EQ(s->SetClosedInV(1), Kx::Success); });
  EXPECT_EQ(theHold.UndoDepth(), 0) << "an unchanged flag records nothing";
}

// Deleting one grid point replaces the whole surface by a CV surface that keeps the name and the
// shape, and takes the other points along.
TEST_F(KxFitPointSurfaceTest, DeletingAPointMakesAFreeCVSurfaceOfTheLastShape) {
  const TqArray<TqGePoint3d> pts = Grid(4, 4);
  KxFitPointSurface* s = MakeSurface(4, 4, pts);
  s->SetName(L"Sheet");
  // Builds the surface before the deletion, so that there is a last shape to carry over.
  ASSERT_NE(SurfaceAt(s), nullptr);
  ReferenceTarget* going = s->PointIdAt(1, 2);
  // The surface is gone from the model after this call, so the checks below work from the model
  // and from pts and no longer use s.
  ASSERT_EQ(model->DeleteObject(going, nullptr), Kx::Success);
  std::vector<KxCVSurface*> free = sceneroundtrip::ObjectsOf<KxCVSurface>(model);
  ASSERT_EQ(free.size(), 1u);
  EXPECT_STREQ(free[0]->Name(), L"Sheet");
  EXPECT_TRUE(sceneroundtrip::ObjectsOf<KxFitPointSurface>(model).empty());
  // The comparison uses all 16 positions, including that of the deleted point, since the shape
  // must not be refitted without it.
  EXPECT_LT(ZqOcctSurfaceBaseline::LargestDistance(*SurfaceAt(free[0]), pts), 1e-9);
  EXPECT_TRUE(sceneroundtrip::ObjectsOf<KxNonDependentPoint>(model).empty()) << "its own points went with it";
  ExpectSoundOwnership(model, "after the deletion");
}

TEST_F(KxFitPointSurfaceTest, SceneRoundTripOfOpenAndClosedSurfacesWithSharedPoints) {
  KxFitPointSurface* open = MakeSurface(4, 3, Grid(4, 3));
  open->SetName(L"Open");
  // The closed surface shares the open one's row 3 as its own row 0.
  KxObjectIdArray ids;
  const TqArray<TqGePoint3d> ring = Ring(4, 3);
  std::vector<KxNonDependentPoint*> made;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 3; ++j) {
      ReferenceTarget* id = nullptr;
      if (i == 0) {
        // The open surface's last row supplies the ids themselves, not copies, so both surfaces
        // refer to the same three points.
        id = open->PointIdAt(3, j);
      } else {
        made.push_back(new KxNonDependentPoint(model, ring[i * 3 + j] + TqGeVector3d(0, 0, 20)));
        id = made.back()->ObjectId();
      }
      ids.Set(i + j * 4, id);
    }
  auto* closed = new KxFitPointSurface(model, 4, 3, ids);
  closed->SetName(L"Closed");
  ASSERT_EQ(closed->SetClosedInU(1), Kx::Success);
  ExpectSoundOwnership(model, "before saving");
  // Read before saving, so the loaded surfaces are measured against the original positions and not
  // against whatever positions were loaded.
  const TqArray<TqGePoint3d> openPts = Positions(open), closedPts = Positions(closed);

  KxModel* loaded = sceneroundtrip::SavedAndLoaded(model, holder);
  ASSERT_NE(loaded, nullptr);
  std::vector<KxFitPointSurface*> back = sceneroundtrip::ObjectsOf<KxFitPointSurface>(loaded);
  ASSERT_EQ(back.size(), 2u);
  // The surfaces are told apart by name, so the test does not depend on the order in which they
  // are listed.
  KxFitPointSurface* a = std::wcscmp(back[0]->Name(), L"Open") == 0 ? back[0] : back[1];
  KxFitPointSurface* b = a == back[0] ? back[1] : back[0];
  EXPECT_EQ(a->IsClosedInU(), 0);
  EXPECT_EQ(b->IsClosedInU(), 1);
  EXPECT_EQ(b->IsClosedInV(), 0);
  ASSERT_EQ(a->NumU(), 4);
  ASSERT_EQ(b->NumV(), 3);
  for (int j = 0; j < 3; ++j) EXPECT_EQ(a->PointIdAt(3, j), b->PointIdAt(0, j)) << "still shared";
  EXPECT_NE(a->GetTransformId(), nullptr);
  ZqSurface* ga = SurfaceAt(a);
  ZqSurface* gb = SurfaceAt(b);
  ASSERT_NE(ga, nullptr);
  ASSERT_NE(gb, nullptr);
  EXPECT_LT(ZqOcctSurfaceBaseline::LargestDistance(*ga, openPts), 1e-9);
  EXPECT_LT(ZqOcctSurfaceBaseline::LargestDistance(*gb, closedPts), 1e-9);
  // Four rows plus the repeated first one make five parameters, which shows that the loaded flag
  // reaches the fit.
  EXPECT_EQ(gb->FitParametersU().size(), 5u);
  ExpectSoundOwnership(loaded, "loaded");
}

TEST_F(KxFitPointSurfaceTest, DamagedScenesFailCleanlyOrLoadASurfaceThatBuildsNull) {
  // Grid counts far above the references: the saved nU of chunk 2010 raised to 1000.
  {
    MakeSurface(3, 3, Grid(3, 3));
    std::vector<uint8_t> bytes;
    std::string text;
    ASSERT_TRUE(SceneFile::Save(model, bytes, {}, &text)) << text;
    // Chunk 2010: id, 64-bit length 26, then nU = 3, nV = 3.
    const uint8_t header[] = {0xDA, 0x07, 26, 0, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0, 3, 0, 0, 0};
    auto at = std::search(bytes.begin(), bytes.end(), std::begin(header), std::end(header));
    ASSERT_NE(at, bytes.end());
    // Bytes 10 and 11 are the low half of nU, after the 10 header bytes. 0x03E8 is 1000, so the
    // file now claims 3000 points but refers to 9.
    at[10] = 0xE8;  // 1000
    at[11] = 0x03;
    ReferenceTarget* root = SceneFile::Load(bytes, &text);
    // Either outcome is accepted: the loader may refuse the file, or return a model whose surface
    // builds null.
    if (root != nullptr) {
      holder.Add(root);
      auto* loaded = dynamic_cast<KxModel*>(root);
      ASSERT_NE(loaded, nullptr);
      for (KxFitPointSurface* s : sceneroundtrip::ObjectsOf<KxFitPointSurface>(loaded)) {
        EXPECT_EQ(SurfaceAt(s), nullptr);
        EXPECT_EQ(s->GetErrorMesh(0), nullptr);
        // The count itself is not checked; the call only has to return when the grid size and the
        // references disagree.
        s->EditablePointCount();
      }
    }
  }
  // A slot naming a non-point, and a slot left empty (a missing point).
  for (bool nonPoint : {true, false}) {
    SCOPED_TRACE(nonPoint ? "non-point" : "missing point");
    // Each pass starts with an empty undo stack and its own model and holder, so the damage from
    // one pass does not reach the next.
    theHold.Flush();
    ReferenceHolder keep;
    auto* m = new KxModel();
    keep.Add(m);
    auto* s = new KxFitPointSurface(m, 3, 3, Grid(3, 3));
    // Offset 4 is 1 + 1 * 3, the slot of the middle point (1, 1).
    const int slot = s->KxSurface::ReferenceSlotCount() + 1 + 4;
    if (nonPoint) {
      // The surface's own transform serves as a valid object that is not a point.
      s->ReplaceReferenceAndNotify(slot, s->GetTransformId());
    } else {
      s->DeleteReferenceAndNotify(slot);
    }
    EXPECT_EQ(SurfaceAt(s), nullptr);
    std::vector<uint8_t> bytes;
    std::string text;
    // Saving or loading the damaged model may be refused, which ends the pass. Only a model that
    // comes back has to meet the checks below.
    if (!SceneFile::Save(m, bytes, {}, &text)) continue;
    ReferenceTarget* root = SceneFile::Load(bytes, &text);
    if (root == nullptr) continue;
    keep.Add(root);
    auto* loaded = dynamic_cast<KxModel*>(root);
    ASSERT_NE(loaded, nullptr);
    for (KxFitPointSurface* back : sceneroundtrip::ObjectsOf<KxFitPointSurface>(loaded)) {
      EXPECT_EQ(SurfaceAt(back), nullptr);
      EXPECT_EQ(back->GetErrorMesh(0), nullptr);
      // Nine places less the one without a usable point leave 8, whether the slot is empty or
      // names something else.
      EXPECT_EQ(back->EditablePointCount(), 8);
      TqArray<TqGePoint3d> first, second;
      int a = 0, b = 0, c = 0, d = 0;
      // Edits that need the fitted shape must report failure when there is none: 0 from
      // BreakPointsInU and Kx::Failure from InsertUPoint.
      EXPECT_EQ(back->BreakPointsInU(0, 0.5, first, a, b, second, c, d), 0);
      EXPECT_EQ(back->InsertUPoint(0, 0.3), Kx::Failure);
    }
  }
}

TEST_F(KxFitPointSurfaceTest, ChunksOfBothLayoutsAndDamagedOnes) {
  // `tail` writes the chunks that follow the base class's data; the rest is what Load must return
  // and leave behind. The 4, 4, 0, 0 in the error cases is the state of a default-constructed
  // surface, which a failed load must not change.
  struct Case {
    const char* name;
    std::function<void(ChunkWriter&)> tail;
    IOResult result;
    int nU, nV, closedU, closedV;
  };
  const Case cases[] = {
      {"2010",
       [](ChunkWriter& w) {
         // The four values are nU, nV, closed in U and closed in V, in that order.
         w.StartChunk(1000), w.StartChunk(2010), w.WriteInt32(3), w.WriteInt32(4), w.WriteInt32(1),
             w.WriteInt32(1);
         w.FinishChunk(), w.FinishChunk();
       },
       IOResultOk, 3, 4, 1, 1},
      {"older 2000 opens both",
       [](ChunkWriter& w) {
         w.StartChunk(1000), w.StartChunk(2000), w.WriteInt32(5), w.WriteInt32(2);
         w.FinishChunk(), w.FinishChunk();
       },
       IOResultOk, 5, 2, 0, 0},
      {"any outer id",
       [](ChunkWriter& w) {
         // Only the V flag is set here, so reading the two flags in the wrong order would show.
         w.StartChunk(1234), w.StartChunk(2010), w.WriteInt32(2), w.WriteInt32(2), w.WriteInt32(0),
             w.WriteInt32(1);
         w.FinishChunk(), w.FinishChunk();
       },
       IOResultOk, 2, 2, 0, 1},
      {"unknown inner",
       [](ChunkWriter& w) {
         // An inner chunk that is not recognised is no error, but it supplies no sizes, so the
         // grid ends up 0 x 0 and not at the default 4 x 4.
         w.StartChunk(1000), w.StartChunk(2222), w.WriteInt32(3);
         w.FinishChunk(), w.FinishChunk();
       },
       IOResultOk, 0, 0, 0, 0},
      {"short 2010",
       [](ChunkWriter& w) {
         // The two sizes can be read but the flags are absent. The result must stay 4 x 4, so
         // sizes may not be applied before the whole chunk has been read.
         w.StartChunk(1000), w.StartChunk(2010), w.WriteInt32(3), w.WriteInt32(3);
         w.FinishChunk(), w.FinishChunk();
       },
       IOResultError, 4, 4, 0, 0},
      {"negative",
       [](ChunkWriter& w) {
         w.StartChunk(1000), w.StartChunk(2000), w.WriteInt32(-3), w.WriteInt32(3);
         w.FinishChunk(), w.FinishChunk();
       },
       IOResultError, 4, 4, 0, 0},
      {"huge",
       [](ChunkWriter& w) {
         // 0x10000 * 0x10000 is 2^32, which wraps to 0 in 32 bits. A limit checked on a 32-bit
         // product would take this for an empty grid.
         w.StartChunk(1000), w.StartChunk(2000), w.WriteInt32(0x10000), w.WriteInt32(0x10000);
         w.FinishChunk(), w.FinishChunk();
       },
       IOResultError, 4, 4, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KxFitPointSurface donor;
    ChunkWriter writer;
    // The qualified call writes only the base part, leaving the surface's own chunks to the case's
    // tail.
    ASSERT_EQ(donor.KxSurface::Save(&writer), IOResultOk);
    c.tail(writer);
    const std::vector<uint8_t> bytes = writer.TakeBytes();
    KxFitPointSurface loaded;
    ChunkReader reader(bytes);
    EXPECT_EQ(loaded.Load(&reader), c.result);
    EXPECT_EQ(loaded.NumU(), c.nU);
    EXPECT_EQ(loaded.NumV(), c.nV);
    EXPECT_EQ(loaded.IsClosedInU(), c.closedU);
    EXPECT_EQ(loaded.IsClosedInV(), c.closedV);
    // The slots must match the sizes after a failure too: 1 + 16 beyond the base for the kept 4 x
    // 4 grid, and 1 for the unknown inner chunk.
    EXPECT_EQ(loaded.ReferenceSlotCount(), loaded.KxSurface::ReferenceSlotCount() + 1 + c.nU * c.nV);
    Interval valid = InfiniteTimeInterval;
    // No case supplies references to points, so even a well-formed grid has nothing to fit and
    // must give null.
    EXPECT_EQ(loaded.GetSurface(0, valid), nullptr);
  }
}

TEST_F(KxFitPointSurfaceTest, TheSnapshotCarriesTheSizesAndBothFlags) {
  KxFitPointSurface* s = MakeSurface(3, 5, Grid(3, 5));
  ASSERT_EQ(s->SetClosedInV(1), Kx::Success);
  KxUndoBuffer buffer;
  {
    KxUndoISave save(&buffer);
    ASSERT_EQ(s->SaveState(&save, TRUE), IOResultOk);
  }
  // A default-constructed surface is 4 x 4 with both flags off, so the 3, the 5 and the closed V
  // below can only have come from the buffer.
  KxFitPointSurface other;
  {
    KxUndoILoad load(&buffer);
    ASSERT_EQ(other.LoadState(&load, TRUE), IOResultOk);
  }
  EXPECT_EQ(other.NumU(), 3);
  EXPECT_EQ(other.NumV(), 5);
  EXPECT_EQ(other.IsClosedInU(), 0);
  EXPECT_EQ(other.IsClosedInV(), 1);
}

}  // namespace
