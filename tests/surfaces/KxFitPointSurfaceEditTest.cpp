// The fit-point surface's edits against geometry and the model: inserted lines lie on the surface and
// keep every old point object; removal releases only what nothing else holds; a break's grids share
// the generated row; Extend replaces the surface by a larger one reaching the distance; unfusing gives
// each place its own point; every edit is undone and redone, and a refused one records nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>

#include "core/KxNotify.h"
#include "curves/KxFitPointCurve.h"
#include "host/Hold.h"
#include "params/KxTransform.h"
#include "surfaces/FitPointSurfaceTestSupport.h"

namespace {

using fitpointsurfacetest::FitPointSurfaceFixture;
using fitpointsurfacetest::Grid;
using fitpointsurfacetest::Ring;
using fitpointsurfacetest::SameState;
using fitpointsurfacetest::SurfaceState;

// Shared helpers for the edit tests below. Two index orders meet throughout: point ids are stored
// with the row running fastest, at i + j * NumU, while position grids run the column fastest, at i
// * NumV + j. In a 5 x 4 surface, place (2, 1) is id 7 but position 9.
class KxFitPointSurfaceEditTest : public FitPointSurfaceFixture {
 protected:
  // A copy of the surface's kernel surface at 0 (it outlives the next build).
  static std::unique_ptr<ZqSurface> ShapeOf(KxFitPointSurface* s) {
    ZqSurface* g = SurfaceAt(s);
    // The copy belongs to the caller, so a shape taken before an edit can be measured against the
    // points the edit makes. A surface that cannot be built gives null, which callers check before
    // use.
    return std::unique_ptr<ZqSurface>(g != nullptr ? ZqSurface::Cast(g->Copy()) : nullptr);
  }
  // The parameter halfway between fit rows (columns) k and k + 1.
  static double Between(KxFitPointSurface* s, bool inU, int k) {
    // The surface must build, and k + 1 must be a valid parameter index. A closed direction has
    // one parameter more than it has rows, so k may then be the last row: with 4 closed rows, k =
    // 3 averages parameters 3 and 4, the middle of the closing span.
    const std::vector<double>& p = inU ? SurfaceAt(s)->FitParametersU() : SurfaceAt(s)->FitParametersV();
    return 0.5 * (p[k] + p[k + 1]);
  }
};

// Records each replacement the model announces as an (old, successor) pair, in order, so a test
// can check both how many there were and which objects they named.
class Listener : public KxNotify {
 public:
  void KxObjectReplaced(KxModel*, ReferenceTarget* old, ReferenceTarget* successor) override {
    replaced.emplace_back(old, successor);
  }
  std::vector<std::pair<ReferenceTarget*, ReferenceTarget*>> replaced;
};

// Runs four cases, a row or a column inserted into an unplaced or a placed 5 x 4 surface. The old
// shape and ids are taken first, then the new line is measured against the shape and every other
// place against the ids.
TEST_F(KxFitPointSurfaceEditTest, InsertedLinesLieOnTheSurfaceAndKeepEveryOldPoint) {
  for (bool inU : {true, false}) {
    for (bool placed : {false, true}) {
      SCOPED_TRACE(std::string(inU ? "U" : "V") + (placed ? " placed" : ""));
      KxFitPointSurface* s = MakeSurface(5, 4, Grid(5, 4));
      if (placed) {
        TqGeMatrix3d m;
        // A turn of 0.5 radians about z and a shift to (3, 1, -2). It keeps lengths, and it makes
        // local and world positions differ, so a mix-up of the two spaces shows as a distance from
        // the surface.
        m.setCoordSystem(TqGePoint3d(3, 1, -2), TqGeVector3d(std::cos(0.5), std::sin(0.5), 0),
                         TqGeVector3d(-std::sin(0.5), std::cos(0.5), 0), TqGeVector3d(0, 0, 1));
        ASSERT_EQ(s->SetTransform(0, MakeAssignPacket(KxTransform::OvrexMat(m))), Kx::Success);
      }
      std::unique_ptr<ZqSurface> before = ShapeOf(s);
      ASSERT_TRUE(before);
      const SurfaceState old = Capture(s);
      const double at = Between(s, inU, 1);
      ASSERT_EQ(inU ? s->InsertUPoint(0, at) : s->InsertVPoint(0, at), Kx::Success);
      ASSERT_EQ(s->NumU(), inU ? 6 : 5);
      ASSERT_EQ(s->NumV(), inU ? 4 : 5);
      // The new line is line 2 (it goes before old line 2); every other place holds the old point.
      TqArray<TqGePoint3d> added;
      for (int i = 0; i < s->NumU(); ++i)
        for (int j = 0; j < s->NumV(); ++j) {
          const int line = inU ? i : j;
          if (line == 2) {
            KxPoint* p = PointAt(s, i, j);
            ASSERT_NE(p, nullptr);
            EXPECT_EQ(p->IsOwnedBy(s->ObjectId()), 1);
            EXPECT_EQ(p->AutoCreated(), 1);
            // The new place must hold a newly made point, not one of the old points used a second
            // time.
            EXPECT_EQ(std::count(old.ids.begin(), old.ids.end(), p->ObjectId()), 0);
            TqGePoint3d q = PositionOf(p);
            Interval valid = InfiniteTimeInterval;
            // The point's own position is in the surface's local space, while the shape it is
            // measured against is in world space, so the surface's transform is applied first.
            added.append(q.transformBy(s->GetTransform(0, valid)));
            continue;
          }
          // Maps a place in the new grid back to the old one: places past the inserted line step
          // back by one. After a row insert, new (4, 1) is old (3, 1), id 3 + 1 * 5 = 8. The
          // stride stays 5, the old row count, even when the surface now has 6 rows.
          const int oi = inU && i > 2 ? i - 1 : i, oj = !inU && j > 2 ? j - 1 : j;
          EXPECT_EQ(s->PointIdAt(i, j), old.ids[static_cast<size_t>(oi + oj * 5)]) << i << "," << j;
        }
      ASSERT_EQ(added.length(), inU ? 4 : 5);
      EXPECT_LT(ZqOcctSurfaceBaseline::LargestDistance(*before, added), 1e-9);
      EXPECT_NE(SurfaceAt(s), nullptr) << "the new grid fits";
      ExpectSoundOwnership(model, "inserted");
    }
  }
}

// Covers three outcomes of a removal: refused at the minimum of two lines, points released when
// only the surface used them, and a point kept when a curve uses it too.
TEST_F(KxFitPointSurfaceEditTest, RemovingALineReleasesOnlyWhatNothingElseHolds) {
  KxFitPointSurface* narrow = MakeSurface(2, 5, Grid(2, 5));
  // Empties the undo history, so that the depth of 0 checked after the refused removal speaks for
  // that removal alone.
  theHold.Flush();
  Undoable([&] { EXPECT_EQ(narrow->RemoveUPoint(0), Kx::Failure); });
  EXPECT_EQ(theHold.UndoDepth(), 0);
  EXPECT_EQ(narrow->PointsOverUMinimum(), 0);
  EXPECT_EQ(MakeSurface(4, 2, Grid(4, 2))->PointsOverVMinimum(), 0);

  KxFitPointSurface* s = MakeSurface(3, 5, Grid(3, 5));
  const SurfaceState old = Capture(s);
  ASSERT_EQ(s->RemoveUPoint(1), Kx::Success);
  EXPECT_EQ(s->NumU(), 2);
  EXPECT_EQ(s->NumV(), 5);
  for (int j = 0; j < 5; ++j) {
    EXPECT_EQ(s->PointIdAt(0, j), old.ids[static_cast<size_t>(0 + j * 3)]);
    // Old row 2 closes up into row 1. The old ids are read with stride 3, the row count before the
    // removal: for j = 2 the kept point is id 2 + 2 * 3 = 8 and the released one is id 7.
    EXPECT_EQ(s->PointIdAt(1, j), old.ids[static_cast<size_t>(2 + j * 3)]);
    EXPECT_LT(model->ObjectListPosition(old.ids[static_cast<size_t>(1 + j * 3)]), 0) << "released " << j;
  }
  EXPECT_NE(SurfaceAt(s), nullptr);
  ExpectSoundOwnership(model, "removed");

  // A point of the removed column that a fit-point curve also uses stays, for the curve only.
  KxFitPointSurface* t = MakeSurface(3, 3, Grid(3, 3, 0.5));
  KxObjectIdArray curvePoints;
  // The curve's first point is the surface's middle point (1, 1), which gives that point two
  // owners before column 1 is removed.
  curvePoints.Set(0, t->PointIdAt(1, 1));
  curvePoints.Set(1, (new KxNonDependentPoint(model, TqGePoint3d(40, 0, 0)))->ObjectId());
  auto* curve = new KxWholeFitPointCurve(model, curvePoints);
  KxPoint* shared = PointAt(t, 1, 1);
  ASSERT_EQ(t->RemoveVPoint(1), Kx::Success);
  // Still listed in the model, because the curve owns it; the two checks after this show that only
  // the surface's ownership was taken away.
  EXPECT_GE(model->ObjectListPosition(shared->ObjectId()), 0);
  EXPECT_EQ(shared->IsOwnedBy(t->ObjectId()), 0);
  EXPECT_EQ(shared->IsOwnedBy(curve->ObjectId()), 1);
  EXPECT_EQ(curve->PointId(0), shared->ObjectId());
  EXPECT_EQ(t->NumV(), 2);
  ExpectSoundOwnership(model, "removed a shared point");
}

TEST_F(KxFitPointSurfaceEditTest, PlacedAndClosedSurfacesInsertAndBreakOnTheirShape) {
  // A row inserted in a closed direction's closing span (between the last row and row 0 again) goes
  // last and lies on the closed surface.
  KxFitPointSurface* ring = MakeSurface(4, 3, Ring(4, 3));
  ASSERT_EQ(ring->SetClosedInU(1), Kx::Success);
  std::unique_ptr<ZqSurface> closedShape = ShapeOf(ring);
  ASSERT_TRUE(closedShape);
  // Four rows give five parameters when closed: the fifth is where the surface comes back to row
  // 0.
  ASSERT_EQ(closedShape->FitParametersU().size(), 5u);
  const SurfaceState old = Capture(ring);
  // The middle of the closing span, between parameters 3 and 4. The new row becomes row 4, so rows
  // 0 to 3 keep their indices and the old ids can be compared without a shift.
  ASSERT_EQ(ring->InsertUPoint(0, Between(ring, true, 3)), Kx::Success);
  ASSERT_EQ(ring->NumU(), 5);
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_EQ(ring->PointIdAt(i, j), old.ids[static_cast<size_t>(i + j * 4)]);
  TqArray<TqGePoint3d> last;
  for (int j = 0; j < 3; ++j) last.append(PositionOf(PointAt(ring, 4, j)));
  EXPECT_LT(ZqOcctSurfaceBaseline::LargestDistance(*closedShape, last), 1e-9);
  // A break there would leave a grid of one row: refused.
  TqArray<TqGePoint3d> first, second;
  int a = 0, b = 0, c = 0, d = 0;
  EXPECT_EQ(ring->BreakPointsInU(0, Between(ring, true, 4), first, a, b, second, c, d), 0);

  // The grids of a placed surface's break are in world space, old points and new row alike.
  KxFitPointSurface* s = MakeSurface(5, 4, Grid(5, 4));
  TqGeMatrix3d m;
  // A quarter turn about z with a shift: local x becomes world y and local y becomes world -x, so
  // local (1, 0, 0) lands on (3, 2, -2).
  m.setCoordSystem(TqGePoint3d(3, 1, -2), TqGeVector3d(0, 1, 0), TqGeVector3d(-1, 0, 0),
                   TqGeVector3d(0, 0, 1));
  ASSERT_EQ(s->SetTransform(0, MakeAssignPacket(KxTransform::OvrexMat(m))), Kx::Success);
  ASSERT_EQ(s->BreakPointsInU(0, Between(s, true, 1), first, a, b, second, c, d), 1);
  ZqSurface* placed = SurfaceAt(s);
  ASSERT_NE(placed, nullptr);
  EXPECT_LT(ZqOcctSurfaceBaseline::LargestDistance(*placed, first), 1e-9);
  EXPECT_LT(ZqOcctSurfaceBaseline::LargestDistance(*placed, second), 1e-9);
  TqGePoint3d corner = PositionOf(PointAt(s, 0, 0));
  // The stored corner is local and the break's grid is in world space, so the two agree only once
  // the corner is transformed.
  EXPECT_TRUE(first[0].isEqualTo(corner.transformBy(m)));
}

// The break only returns point grids; the test itself builds the two surfaces from them, to show
// that the pieces meet along the shared row.
TEST_F(KxFitPointSurfaceEditTest, BreakGridsShareTheGeneratedRowAndTheirSurfacesMeetAlongIt) {
  KxFitPointSurface* s = MakeSurface(5, 4, Grid(5, 4));
  const TqArray<TqGePoint3d> old = Positions(s);
  TqArray<TqGePoint3d> first, second;
  int nU1 = 0, nV1 = 0, nU2 = 0, nV2 = 0;
  ASSERT_EQ(s->BreakPointsInU(0, Between(s, true, 1), first, nU1, nV1, second, nU2, nV2), 1);
  // Breaking between rows 1 and 2 gives the first grid rows 0, 1 and the new one, and the second
  // the new one and rows 2, 3, 4. The new row counts twice, so 5 rows become 3 + 4, or 12 and 16
  // points with 4 columns.
  EXPECT_EQ(nU1, 3);
  EXPECT_EQ(nV1, 4);
  EXPECT_EQ(nU2, 4);
  EXPECT_EQ(nV2, 4);
  ASSERT_EQ(first.length(), 12);
  ASSERT_EQ(second.length(), 16);
  for (int j = 0; j < 4; ++j) {
    EXPECT_TRUE(first[0 * 4 + j].isEqualTo(old[0 * 4 + j]));
    EXPECT_TRUE(first[1 * 4 + j].isEqualTo(old[1 * 4 + j]));
    EXPECT_TRUE(first[2 * 4 + j].isEqualTo(second[j])) << "shared row " << j;
    // The shared row is row 0 of the second grid, so old row i sits at row i - 1 there: old row 2
    // is row 1.
    for (int i = 2; i < 5; ++i) EXPECT_TRUE(second[(i - 1) * 4 + j].isEqualTo(old[i * 4 + j]));
  }
  EXPECT_LT(ZqOcctSurfaceBaseline::LargestDistance(*SurfaceAt(s), first), 1e-9);
  KxFitPointSurface* a = MakeSurface(nU1, nV1, first);
  KxFitPointSurface* b = MakeSurface(nU2, nV2, second);
  ZqSurface* ga = SurfaceAt(a);
  ZqSurface* gb = SurfaceAt(b);
  ASSERT_NE(ga, nullptr);
  ASSERT_NE(gb, nullptr);
  // a's last row and b's first row are the same points at both surfaces' fit parameters.
  for (int j = 0; j < 4; ++j) {
    TqGePoint3d pa, pb;
    // Each surface has fit parameters of its own, so each is evaluated at its own values; one
    // surface's parameters need not reach the same points on the other.
    ASSERT_EQ(ga->Evaluate(ga->FitParametersU().back(), ga->FitParametersV()[j], pa), ZqI::eOk);
    ASSERT_EQ(gb->Evaluate(gb->FitParametersU().front(), gb->FitParametersV()[j], pb), ZqI::eOk);
    EXPECT_LT(pa.distanceTo(pb), 1e-9) << j;
    EXPECT_LT(pa.distanceTo(second[j]), 1e-9) << j;
  }

  // Across V: a 4 x 5 grid at a column index 3.
  KxFitPointSurface* c = MakeSurface(4, 5, Grid(4, 5));
  const TqArray<TqGePoint3d> cold = Positions(c);
  ASSERT_EQ(c->BreakPointsInV(0, Between(c, false, 2), first, nU1, nV1, second, nU2, nV2), 1);
  EXPECT_EQ(nU1, 4);
  EXPECT_EQ(nV1, 4);
  EXPECT_EQ(nU2, 4);
  EXPECT_EQ(nV2, 3);
  for (int i = 0; i < 4; ++i) {
    // Each grid is read with its own column count: 4 in the first, 5 in the old one, 3 in the
    // second. The break lies between columns 2 and 3, so the new column is column 3 of the first
    // and column 0 of the second.
    for (int j = 0; j < 3; ++j) EXPECT_TRUE(first[i * 4 + j].isEqualTo(cold[i * 5 + j]));
    EXPECT_TRUE(first[i * 4 + 3].isEqualTo(second[i * 3])) << i;
    EXPECT_TRUE(second[i * 3 + 1].isEqualTo(cold[i * 5 + 3]));
    EXPECT_TRUE(second[i * 3 + 2].isEqualTo(cold[i * 5 + 4]));
  }

  // Off the grid, on a row, or without a surface: 0 and the outputs untouched.
  TqArray<TqGePoint3d> keepFirst, keepSecond;
  int k1 = 7, k2 = 7, k3 = 7, k4 = 7;
  EXPECT_EQ(s->BreakPointsInU(0, 1.5, keepFirst, k1, k2, keepSecond, k3, k4), 0);
  EXPECT_EQ(s->BreakPointsInU(0, SurfaceAt(s)->FitParametersU()[2], keepFirst, k1, k2, keepSecond, k3, k4),
            0);
  // Four counts of 7 add up to 28 when neither refused call wrote to them.
  EXPECT_EQ(k1 + k2 + k3 + k4, 28);
  EXPECT_EQ(keepFirst.length() + keepSecond.length(), 0);
}

TEST_F(KxFitPointSurfaceEditTest, ExtendReplacesTheSurfaceByALargerOneReachingTheDistance) {
  Listener listener;
  model->EnableNotification(&listener);
  KxFitPointSurface* s = MakeSurface(5, 4, Grid(5, 4));
  s->SetName(L"Sheet");
  s->SetMaterialId(3);
  const SurfaceState old = Capture(s);
  const TqArray<TqGePoint3d> oldPts = Positions(s);
  const uint32_t persistent = static_cast<uint32_t>(s->PersistentId());
  ReferenceTarget* oldId = s->ObjectId();
  // Held because Extend takes this surface out of the model, and its id is still compared
  // afterwards.
  holder.Add(oldId);
  const double d = 2.0;
  // The seed (0.97, 0.4) is nearest the edge u = 1, so the surface grows there: a row is added
  // after row 4, and the column count stays at 4.
  ASSERT_EQ(s->Extend(0, TqGePoint2d(0.97, 0.4), d), Kx::Success);
  model->RemoveNotification(&listener);
  ASSERT_EQ(listener.replaced.size(), 1u);
  EXPECT_EQ(listener.replaced[0].first, oldId);
  std::vector<KxFitPointSurface*> now = sceneroundtrip::ObjectsOf<KxFitPointSurface>(model);
  ASSERT_EQ(now.size(), 1u);
  KxFitPointSurface* e = now[0];
  EXPECT_EQ(listener.replaced[0].second, e->ObjectId());
  EXPECT_LT(model->ObjectListPosition(oldId), 0);
  EXPECT_STREQ(e->Name(), L"Sheet");
  // The successor takes over the name, persistent id and material, although it is a different
  // object with points of its own.
  EXPECT_EQ(static_cast<uint32_t>(e->PersistentId()), persistent);
  EXPECT_EQ(e->MaterialId(), 3);
  ASSERT_EQ(e->NumU(), 6);
  ASSERT_EQ(e->NumV(), 4);
  for (ReferenceTarget* id : old.ids) EXPECT_LT(model->ObjectListPosition(id), 0) << "old points gone";
  const TqArray<TqGePoint3d> grown = Positions(e);
  for (int j = 0; j < 4; ++j) {
    // The new row comes last and the column count is unchanged, so the old positions keep their
    // indices.
    for (int i = 0; i < 5; ++i) EXPECT_LT(grown[i * 4 + j].distanceTo(oldPts[i * 4 + j]), 1e-9);
    // The distance asked is met to one part in a thousand, here 0.002 for a distance of 2.
    EXPECT_NEAR(grown[5 * 4 + j].distanceTo(oldPts[4 * 4 + j]), d, 1e-3 * d) << j;
  }
  EXPECT_LT(LargestDistance(e, grown), 1e-9);
  ExpectSoundOwnership(model, "extended");
}

TEST_F(KxFitPointSurfaceEditTest, UnfusingGivesEveryPlaceItsOwnPoint) {
  KxObjectIdArray ids;
  const TqArray<TqGePoint3d> pts = Grid(3, 3);
  std::vector<KxNonDependentPoint*> made;
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 3; ++i) {
      made.push_back(new KxNonDependentPoint(model, pts[i * 3 + j]));
      ids.Set(i + j * 3, made.back()->ObjectId());
    }
  ReferenceTarget* shared = made[0]->ObjectId();
  // Id 8 is place (2, 2), as 2 + 2 * 3 = 8, so the opposite corners (0, 0) and (2, 2) now hold one
  // and the same point.
  ids.Set(8, shared);
  auto* s = new KxFitPointSurface(model, 3, 3, ids);
  ASSERT_EQ(s->PointUseCount(shared), 2);
  EXPECT_EQ(s->UnFusePoint(0, nullptr), Kx::Failure);
  ASSERT_EQ(s->UnFusePoint(0, shared), Kx::Success);
  // No place keeps the shared point: both corners get new points at its old position, which is why
  // the count falls to 0 and not to 1.
  EXPECT_EQ(s->PointUseCount(shared), 0);
  KxPoint* a = PointAt(s, 0, 0);
  KxPoint* b = PointAt(s, 2, 2);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_NE(a, b);
  EXPECT_TRUE(PositionOf(a).isEqualTo(pts[0]));
  EXPECT_TRUE(PositionOf(b).isEqualTo(pts[0]));
  EXPECT_EQ(a->IsOwnedBy(s->ObjectId()), 1);
  EXPECT_EQ(s->EditablePointCount(), 9);
}

TEST_F(KxFitPointSurfaceEditTest, EveryEditIsUndoneAndRedone) {
  struct Case {
    const char* what;
    std::function<Kx::Status(KxFitPointSurfaceEditTest*, KxFitPointSurface*)> edit;
  } cases[] = {
      {"insert U", [](auto*, KxFitPointSurface* s) { return s->InsertUPoint(0, Between(s, true, 2)); }},
      {"insert V", [](auto*, KxFitPointSurface* s) { return s->InsertVPoint(0, Between(s, false, 0)); }},
      {"remove U", [](auto*, KxFitPointSurface* s) { return s->RemoveUPoint(1); }},
      {"remove V", [](auto*, KxFitPointSurface* s) { return s->RemoveVPoint(3); }},
      {"close U", [](auto*, KxFitPointSurface* s) { return s->SetClosedInU(1); }},
      {"unfuse",
       [](auto*, KxFitPointSurface* s) {
         ReferenceTarget* old = s->PointIdAt(1, 1);
         const Kx::Status done = s->UnFusePoint(0, old);
         // The model's unfuse then takes the surface off the old point's owners.
         if (KxObject* point = s->Model()->GetObject(old)) point->RemoveOwner(s->ObjectId());
         return done;
       }},
      {"transform",
       [](auto*, KxFitPointSurface* s) {
         TqGeMatrix3d m;
         m.setToTranslation(TqGeVector3d(1, 2, 3));
         return s->SetTransform(0, MakeAssignPacket(KxTransform::OvrexMat(m)));
       }},
  };
  // Each case edits a new 5 x 4 surface in a single undo step. State, points and ownership are
  // compared after the undo, and state, shape and ownership again after the redo.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    theHold.Flush();
    KxFitPointSurface* s = MakeSurface(5, 4, Grid(5, 4));
    const SurfaceState before = Capture(s);
    const TqArray<TqGePoint3d> beforePts = Positions(s);
    Kx::Status result = Kx::Failure;
    Undoable([&] { result = c.edit(this, s); });
    ASSERT_EQ(result, Kx::Success);
    const SurfaceState after = Capture(s);
    ZqSurface* g = SurfaceAt(s);
    ASSERT_NE(g, nullptr);
    // Copied before the undo, since the shape after the edit is needed once more when the redo has
    // rebuilt the surface.
    std::unique_ptr<ZqSurface> shapeAfter(ZqSurface::Cast(g->Copy()));
    theHold.Restore();
    EXPECT_TRUE(SameState(Capture(s), before));
    EXPECT_LT(LargestDistance(s, beforePts), 1e-9);
    ExpectSoundOwnership(model, "undone");
    theHold.Redo();
    EXPECT_TRUE(SameState(Capture(s), after));
    ZqSurface* redone = SurfaceAt(s);
    ASSERT_NE(redone, nullptr);
    TqArray<TqGePoint3d> samples;
    for (int k = 0; k <= 6; ++k) {
      TqGePoint3d p;
      // Samples seven points along the diagonal from (0, 1) through (0.5, 0.5) to (1, 0), so the
      // redone shape is also compared away from its fit points.
      shapeAfter->Evaluate(k / 6.0, 1.0 - k / 6.0, p);
      samples.append(p);
    }
    EXPECT_LT(ZqOcctSurfaceBaseline::LargestDistance(*redone, samples), 1e-9);
    ExpectSoundOwnership(model, "redone");
  }
  // Extend replaces the surface: undo puts the old one and its points back.
  theHold.Flush();
  // The loop's surfaces are still in the model, so the counts that follow are taken relative to
  // this one.
  const size_t surfaces = sceneroundtrip::ObjectsOf<KxFitPointSurface>(model).size();
  KxFitPointSurface* s = MakeSurface(5, 4, Grid(5, 4));
  const SurfaceState before = Capture(s);
  holder.Add(s->ObjectId());
  // The seed (0.5, 0.02) is nearest the edge v = 0, so this time a column is added and 4 columns
  // become 5.
  Undoable([&] { EXPECT_EQ(s->Extend(0, TqGePoint2d(0.5, 0.02), 1.0), Kx::Success); });
  EXPECT_LT(model->ObjectListPosition(s->ObjectId()), 0);
  theHold.Restore();
  ASSERT_GE(model->ObjectListPosition(s->ObjectId()), 0);
  EXPECT_TRUE(SameState(Capture(s), before));
  EXPECT_EQ(sceneroundtrip::ObjectsOf<KxFitPointSurface>(model).size(), surfaces + 1);
  ExpectSoundOwnership(model, "extend undone");
  theHold.Redo();
  std::vector<KxFitPointSurface*> redone = sceneroundtrip::ObjectsOf<KxFitPointSurface>(model);
  ASSERT_EQ(redone.size(), surfaces + 1);
  EXPECT_EQ(redone.back()->NumV(), 5);
  ExpectSoundOwnership(model, "extend redone");
}

// Every case runs on a 5 x 2 surface, whose two columns are already the minimum; that makes
// removing column 0 a refusal although the index is valid.
TEST_F(KxFitPointSurfaceEditTest, RefusedEditsChangeAndRecordNothing) {
  struct Case {
    const char* what;
    std::function<Kx::Status(KxFitPointSurface*)> edit;
  } cases[] = {
      {"insert on a row",
       [](KxFitPointSurface* s) { return s->InsertUPoint(0, SurfaceAt(s)->FitParametersU()[1]); }},
      {"insert off the grid", [](KxFitPointSurface* s) { return s->InsertVPoint(0, -0.5); }},
      {"insert not a number", [](KxFitPointSurface* s) { return s->InsertUPoint(0, std::nan("")); }},
      {"remove a row outside", [](KxFitPointSurface* s) { return s->RemoveUPoint(5); }},
      {"remove a column outside", [](KxFitPointSurface* s) { return s->RemoveVPoint(-1); }},
      {"remove at two columns", [](KxFitPointSurface* s) { return s->RemoveVPoint(0); }},
      {"unfuse a stranger", [](KxFitPointSurface* s) { return s->UnFusePoint(0, s->GetTransformId()); }},
      {"extend by nothing", [](KxFitPointSurface* s) { return s->Extend(0, TqGePoint2d(0.5, 0.5), 0.0); }},
      {"extend from nowhere", [](KxFitPointSurface* s) { return s->Extend(0, TqGePoint2d(NAN, 0.5), 1.0); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    KxFitPointSurface* s = MakeSurface(5, 2, Grid(5, 2));
    const SurfaceState before = Capture(s);
    const int objects = model->ObjectListCount();
    theHold.Flush();
    // Starts as the opposite of the expected result, so the check passes only if the edit itself
    // returned a failure.
    Kx::Status result = Kx::Success;
    Undoable([&] { result = c.edit(s); });
    EXPECT_EQ(result, Kx::Failure);
    EXPECT_EQ(theHold.UndoDepth(), 0);
    EXPECT_TRUE(SameState(Capture(s), before));
    // Also rules out points made for an edit and left in the model after it was refused.
    EXPECT_EQ(model->ObjectListCount(), objects);
  }
  // Nothing is inserted into a surface that cannot be built.
  TqArray<TqGePoint3d> pts = Grid(3, 3);
  // Positions 0 and 1 are places (0, 0) and (0, 1), so two neighbouring fit points of row 0
  // coincide.
  pts[1] = pts[0];
  KxFitPointSurface* broken = MakeSurface(3, 3, pts);
  theHold.Flush();
  Undoable([&] { EXPECT_EQ(broken->InsertUPoint(0, 0.5), Kx::Failure); });
  EXPECT_EQ(theHold.UndoDepth(), 0);
}

// Sharing is decided by point objects, not by positions. The three surfaces use common ids on
// purpose, and the points that are not shared are moved well away.
TEST_F(KxFitPointSurfaceEditTest, SurfacesSharingAnEdgeOfPointsAreConnected) {
  KxFitPointSurface* a = MakeSurface(3, 3, Grid(3, 3));
  KxObjectIdArray ids;
  const TqArray<TqGePoint3d> pts = Grid(3, 3, 2.0);
  // b's row 0 is a's row 2; c shares only a's corner (2, 2) as its own (0, 0).
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 3; ++i) {
      ReferenceTarget* id =
          i == 0 ? a->PointIdAt(2, j)
                 : (new KxNonDependentPoint(model, pts[i * 3 + j] + TqGeVector3d(0, 0, 9)))->ObjectId();
      ids.Set(i + j * 3, id);
    }
  auto* b = new KxFitPointSurface(model, 3, 3, ids);
  KxObjectIdArray cIds;
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 3; ++i) {
      ReferenceTarget* id =
          i == 0 && j == 0
              ? a->PointIdAt(2, 2)
              : (new KxNonDependentPoint(model, pts[i * 3 + j] + TqGeVector3d(30, 0, 0)))->ObjectId();
      cIds.Set(i + j * 3, id);
    }
  auto* c = new KxFitPointSurface(model, 3, 3, cIds);
  // The second argument picks the edge of the surface being asked: 1 is a's last row, and 0 in the
  // next check is b's first row, which hold the same three points.
  EXPECT_EQ(a->EdgeSharedWith(b->ObjectId(), 1), 1);
  EXPECT_EQ(b->EdgeSharedWith(a->ObjectId(), 0), 1);
  // One common corner is not an edge, so a and c do not count as connected.
  EXPECT_EQ(a->EdgeSharedWith(c->ObjectId(), 1), 0);
  KxObjectIdSet set(0, 19);
  set.Add(b->ObjectId());
  b->CollectConnectedSurfaces(set);
  EXPECT_TRUE(set.Contains(a->ObjectId()));
  // The corner that c shares is also b's place (0, 2), so c touches both surfaces at that one
  // point and the walk from b still leaves it out.
  EXPECT_FALSE(set.Contains(c->ObjectId()));
  ExpectSoundOwnership(model, "shared edges");
}

}  // namespace
