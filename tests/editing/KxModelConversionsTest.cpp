// Making objects free, free copies, and the fit-point conversion of curves: shapes, identity (name,
// persistent id, owners), what is made and left, refusals, undo and redo.
#include <gtest/gtest.h>

#include <cmath>

#include "curves/CurveTestObjects.h"
#include "curves/KxOffsetCurve.h"
#include "editing/EditingTestSupport.h"
#include "params/KxCurveParameterPoint.h"
#include "params/KxNonDependentCV.h"
#include "params/KxPointOffsetPoint.h"
#include "params/KxReal.h"
#include "surfaces/KxCVSurface.h"
#include "surfaces/KxFitPointSurface.h"
#include "surfaces/KxNurbsDataSurface.h"
#include "surfaces/SurfaceTestObjects.h"

namespace {

using editingtest::EditingFixture;
using editingtest::SameSamples;
using editingtest::Samples;

// These tests turn dependent curves, surfaces and points into free ones, copy them, and refit
// curves through points. An edit that replaces an object hands its persistent id to the
// replacement, while a copy leaves its source listed. The undoable cases go through UndoRedo,
// which runs the check both after the edit and after redo, so a check finds its objects afresh by
// id. Refusals compare Bookkeeping, the undo depth or both before and after. Shapes are compared
// by samples taken before the edit, because the edit may take the source out of the model.
class KxModelConversionsTest : public EditingFixture {};

// The three objects are freed one after another in the same model, so each later case starts from
// a model that already holds the earlier replacements.
TEST_F(KxModelConversionsTest, MakingDependentObjectsFreeKeepsShapeNameIdAndOwners) {
  // A dependent curve, a dependent point held by a fit-point curve, and a dependent surface.
  KxWholeCVCurve* base = Curve({{0, 0, 0}, {2, 2, 0}, {4, 0, 0}}, 2, L"Base");
  auto* offset = new KxWholeOffsetCurve(model, base, 0.5);
  offset->SetName(L"Offset");
  KxNonDependentPoint* anchor = FreePoint({1, 1, 1});
  auto* pushed = new KxPointOffsetPoint(model, anchor, KxOffsetXYZ);
  pushed->SetName(L"Pushed");
  pushed->SetOffset(0, KxPointOffsetX, 0.5);
  // The pushed point is put first, so the check can find its replacement at index 0 of this curve.
  KxWholeFitPointCurve* user = FitCurveThrough({pushed->ObjectId(), FreePoint({4, 4, 0})->ObjectId()});
  auto shape = surfacetest::CurvedPatch();
  auto* parent = new surfacetest::TestSurface(model, shape.get());
  auto* dependent = new surfacetest::TestSurface(model, shape.get());
  dependent->SetParent(parent);
  dependent->SetName(L"Dependent");

  // The expected shape and persistent id are copied out before the edit, so the check compares
  // against values the conversion cannot change.
  struct Case {
    KxObject* object;
    std::vector<TqGePoint3d> shape;
    unsigned long persistentId;
  };
  // The sample counts differ by kind: 17 for a curve, 7 x 7 = 49 for a surface and 1 for a point.
  // SameSamples rejects unequal counts.
  std::vector<Case> cases = {{offset, Samples(CurveAt(offset)), offset->PersistentId()},
                             {pushed, {PointAt(pushed)}, pushed->PersistentId()},
                             {dependent, Samples(SurfaceAt(dependent)), dependent->PersistentId()}};
  for (Case& c : cases) {
    // Holding the object keeps its pointer and id usable in the check after the replacement has
    // taken its place in the model.
    holder.Add(c.object);
    const std::wstring name = c.object->Name();
    ReferenceTarget* result = nullptr;
    UndoRedo([&] { result = model->MakeNonDependent(0, c.object->ObjectId()); },
             [&] {
               // The lookup goes by persistent id because the free object is a new one: the
               // pointer must differ, the persistent id must not.
               KxObject* free = model->GetObject(c.persistentId);
               ASSERT_NE(free, nullptr);
               EXPECT_NE(free, c.object);
               EXPECT_FALSE(Listed(c.object->ObjectId()));
               EXPECT_EQ(std::wstring(free->Name()), name);
               // The casts below fill this for whichever kind the free object is. If none of them
               // fits it stays empty, and SameSamples fails on empty samples, so a wrong kind
               // cannot pass unnoticed.
               std::vector<TqGePoint3d> now;
               if (KxCurve* curve = KxCurve::Cast(free)) now = Samples(CurveAt(curve));
               if (KxSurface* surface = KxSurface::Cast(free)) now = Samples(SurfaceAt(surface));
               if (KxPoint* point = KxPoint::Cast(free)) {
                 now = {PointAt(point)};
                 EXPECT_EQ(free->Type(), Kx::KxNonDependentPointType);
                 // The fit-point curve was built on the dependent point, so it must now refer to
                 // the replacement and be recorded as its owner. A reference left on the old point
                 // would fail here.
                 EXPECT_EQ(user->PointId(0), free->ObjectId()) << "the holder keeps the free point";
                 EXPECT_EQ(free->IsOwnedBy(user->ObjectId()), 1);
               }
               EXPECT_TRUE(SameSamples(now, c.shape));
             });
    EXPECT_NE(result, nullptr);
  }
}

// Both refused calls run inside an open hold. Accepting a hold without records leaves the undo
// depth as it was, so an equal depth shows that neither call recorded anything.
TEST_F(KxModelConversionsTest, AnObjectAboutToBeDeletedIsNotMadeFreeAndNothingIsRecorded) {
  KxWholeCVCurve* base = Line({0, 0, 0}, {1, 0, 0});
  auto* offset = new KxWholeOffsetCurve(model, base, 0.5);
  offset->SetAboutToBeDeleted(0, 1);
  const int depth = theHold.UndoDepth();
  theHold.Begin();
  EXPECT_EQ(model->MakeNonDependent(0, offset->ObjectId()), nullptr);
  EXPECT_EQ(model->MakeNonDependent(0, nullptr), nullptr);
  theHold.Accept(L"none");
  EXPECT_EQ(theHold.UndoDepth(), depth);
  // The mark is taken off again so that the fixture tears down an ordinary object.
  offset->SetAboutToBeDeleted(0, 0);
}

TEST_F(KxModelConversionsTest, ACopyOfAClosedFitPointCurveHasFreePointsOfItsOwnThatGoWithIt) {
  KxWholeFitPointCurve* source = FitCurve({{0, 0, 0}, {2, 1, 0}, {3, 3, 0}, {1, 4, 0}, {-1, 2, 0}});
  // The curve is closed before it is sampled, so the expected shape includes the segment from the
  // fifth point back to the first.
  ASSERT_EQ(source->SetClosed(1), Kx::Success);
  std::vector<ReferenceTarget*> sourcePoints;
  for (int i = 0; i < source->PointCount(); ++i) sourcePoints.push_back(source->PointId(i));
  const std::vector<TqGePoint3d> shape = Samples(CurveAt(source));
  ReferenceTarget* copyId = nullptr;
  UndoRedo([&] { copyId = model->MakeNonDependentCopy(0, source->ObjectId()); },
           [&] {
             // Redo does not run the edit again, so copyId still holds the id caught the first
             // time. The check passes after redo only if the same object has come back.
             auto* copy = KxWholeFitPointCurve::Cast(Object(copyId));
             ASSERT_NE(copy, nullptr);
             EXPECT_EQ(copy->IsClosed(), 1);
             // Closing adds no point: the copy has the five given positions, not a sixth that
             // repeats the first.
             ASSERT_EQ(copy->PointCount(), 5);
             for (int i = 0; i < 5; ++i) {
               EXPECT_EQ(source->PointId(i), sourcePoints[i]) << "the source keeps its points";
               KxObject* point = Object(copy->PointId(i));
               EXPECT_EQ(point->Type(), Kx::KxNonDependentPointType);
               EXPECT_EQ(point->AutoCreated(), 1);
               EXPECT_EQ(point->IsOwnedBy(copyId), 1);
             }
             EXPECT_TRUE(SameSamples(Samples(CurveAt(copy)), shape));
           });
  std::vector<ReferenceTarget*> copyPoints;
  auto* copy = KxWholeFitPointCurve::Cast(Object(copyId));
  for (int i = 0; i < copy->PointCount(); ++i) copyPoints.push_back(copy->PointId(i));
  // The points are held so that their ids can still be looked up once the deletion has taken them
  // off the list.
  for (ReferenceTarget* p : copyPoints) holder.Add(p);
  ASSERT_EQ(model->DeleteObject(copyId, nullptr), Kx::Success);
  for (ReferenceTarget* p : copyPoints) EXPECT_FALSE(Listed(p)) << "deleted with the copy";
  for (ReferenceTarget* p : sourcePoints) EXPECT_TRUE(Listed(p));
}

// The shape is sampled after the move, so it is the moved curve that the copy has to repeat, not
// the curve as first made.
TEST_F(KxModelConversionsTest, ACopyOfAPlacedFitPointCurveHasItsShapeWhereItIs) {
  KxWholeFitPointCurve* source = FitCurve({{0, 0, 0}, {2, 1, 0}, {3, 3, 1}});
  TqGeMatrix3d moved;
  moved.setToTranslation(TqGeVector3d(5, -2, 3));
  ASSERT_EQ(source->SetTransform(0, wholemodel::Assign(moved)), Kx::Success);
  const std::vector<TqGePoint3d> shape = Samples(CurveAt(source));
  ReferenceTarget* copyId = nullptr;
  UndoRedo(
      [&] { copyId = model->MakeNonDependentCopy(0, source->ObjectId()); },
      [&] {
        auto* copy = KxWholeFitPointCurve::Cast(Object(copyId));
        ASSERT_NE(copy, nullptr);
        EXPECT_TRUE(SameSamples(Samples(CurveAt(copy)), shape));
        // The null test comes first because building a std::wstring from a null pointer is
        // undefined. A copy with no name passes, as does one with a name of its own.
        EXPECT_EQ(copy->Name() == nullptr || std::wstring(copy->Name()) != std::wstring(source->Name()), true)
            << "the copy is not named after the source";
      });
}

// The copies are made directly on the model, without undo. Each source kind maps to one free type,
// and the CV and the real, which have no free copy, give null.
TEST_F(KxModelConversionsTest, CopiesOfOtherKindsAreFreeCVCurvesSurfacesAndPoints) {
  KxWholeFitPointCurve* fit = FitCurve({{0, 0, 0}, {2, 1, 0}, {4, 0, 0}});
  auto* cut = new KxCurveParameterPoint(model, fit, 0.5, KxOffsetXYZ, 0);
  ASSERT_EQ(cut->TrimCurve(Kx::TrimKeep), Kx::Success);
  KxCurve* trimmed = cut->TrimmedCurve();
  ASSERT_NE(trimmed, nullptr);
  auto shape = surfacetest::CurvedPatch();
  auto* surface = new surfacetest::TestSurface(model, shape.get());
  auto* cv = new KxNonDependentCV(model, ZqControlVertex(0, 0, 0, 1));
  auto* real = new KxReal(model, const_cast<wchar_t*>(L"R"), 1.0, 0);

  ReferenceTarget* curveCopy = model->MakeNonDependentCopy(0, trimmed->ObjectId());
  ASSERT_NE(curveCopy, nullptr);
  EXPECT_EQ(Object(curveCopy)->Type(), Kx::KxWholeCVCurveType);
  // The comparison is with the trimmed curve and not with the fit-point curve beneath it, so a
  // copy that ignored the trim would fail.
  EXPECT_TRUE(SameSamples(Samples(CurveAt(KxCurve::Cast(Object(curveCopy)))), Samples(CurveAt(trimmed))))
      << "the trimmed shape";
  ReferenceTarget* surfaceCopy = model->MakeNonDependentCopy(0, surface->ObjectId());
  ASSERT_NE(surfaceCopy, nullptr);
  EXPECT_EQ(Object(surfaceCopy)->Type(), Kx::KxCVSurfaceType);
  EXPECT_TRUE(
      SameSamples(Samples(SurfaceAt(KxSurface::Cast(Object(surfaceCopy)))), Samples(SurfaceAt(surface))));
  ReferenceTarget* pointCopy = model->MakeNonDependentCopy(0, cut->ObjectId());
  ASSERT_NE(pointCopy, nullptr);
  EXPECT_EQ(Object(pointCopy)->Type(), Kx::KxNonDependentPointType);
  EXPECT_LE(PointAt(KxPoint::Cast(Object(pointCopy))).distanceTo(PointAt(cut)), 1e-12);
  EXPECT_EQ(model->MakeNonDependentCopy(0, cv->ObjectId()), nullptr);
  EXPECT_EQ(model->MakeNonDependentCopy(0, real->ObjectId()), nullptr);
  // Copying replaces nothing, so all three sources must still be listed, unlike after
  // MakeNonDependent.
  EXPECT_TRUE(Listed(trimmed->ObjectId()) && Listed(surface->ObjectId()) && Listed(cut->ObjectId()));
  // A source that cannot be built gives no copy, and nothing is made.
  surface->SetShape(nullptr);
  // The record is taken after the shape is removed, so the comparison covers the refused copy
  // alone.
  const std::vector<std::string> before = Bookkeeping();
  EXPECT_EQ(model->MakeNonDependentCopy(0, surface->ObjectId()), nullptr);
  EXPECT_EQ(Bookkeeping(), before);
  ExpectOwnershipSound("after the copies");
}

TEST_F(KxModelConversionsTest, AFitByCountPassesThroughTheEndsOrSpreadsOverAClosedLoop) {
  KxWholeCVCurve* open = Curve({{0, 0, 0}, {1, 2, 0}, {3, 1, 0}}, 2, L"Open");
  const unsigned long openId = open->PersistentId();
  holder.Add(open);
  ReferenceTarget* fitId = nullptr;
  // An int as the last argument asks for a number of points, while the double in the tolerance
  // test asks for a greatest deviation. The type of the argument chooses between them, so a
  // literal 2 and 2.0 are different requests.
  UndoRedo(
      [&] { fitId = model->MakeFit(0, open->ObjectId(), 2); },
      [&] {
        auto* fit = KxWholeFitPointCurve::Cast(Object(fitId));
        ASSERT_NE(fit, nullptr);
        ASSERT_EQ(fit->PointCount(), 2);
        // With a count of 2 on an open curve, just the two ends remain: (0, 0, 0) and (3, 1, 0),
        // the first and last control points.
        EXPECT_LE(PointAt(KxPoint::Cast(Object(fit->PointId(0)))).distanceTo(TqGePoint3d(0, 0, 0)), 1e-12);
        EXPECT_LE(PointAt(KxPoint::Cast(Object(fit->PointId(1)))).distanceTo(TqGePoint3d(3, 1, 0)), 1e-12);
        EXPECT_STREQ(fit->Name(), L"Open");
        EXPECT_EQ(fit->PersistentId(), openId);
        EXPECT_FALSE(Listed(open->ObjectId()));
      });

  KxWholeCVCurve* circle = wholemodel::NewCurve(model, L"Circle", editingtest::Circle(2.0));
  ReferenceTarget* loopId = model->MakeFit(0, circle->ObjectId(), 8);
  auto* loop = KxWholeFitPointCurve::Cast(Object(loopId));
  ASSERT_NE(loop, nullptr);
  EXPECT_EQ(loop->IsClosed(), 1);
  // Eight is counted with the closing point, which would repeat the start. The closed curve leaves
  // that repeat out, so 8 - 1 = 7 points remain.
  ASSERT_EQ(loop->PointCount(), 7);
  for (int i = 0; i < 7; ++i) {
    const TqGePoint3d p = PointAt(KxPoint::Cast(Object(loop->PointId(i))));
    EXPECT_NEAR(std::hypot(p.x, p.y), 2.0, 1e-12) << i;
  }
  // A repeated start would be at distance 0. Seven points spread evenly by angle on radius 2 would
  // put the last about 4 sin(180/7 degrees) = 1.74 from the start, so 0.5 tells the two apart
  // clearly.
  EXPECT_GT(PointAt(KxPoint::Cast(Object(loop->PointId(6)))).distanceTo(TqGePoint3d(2, 0, 0)), 0.5)
      << "the start is not repeated";
}

TEST_F(KxModelConversionsTest, AFitByToleranceStaysWithinItOfTheCircle) {
  for (double tolerance : {0.05, 0.005}) {
    // A new circle is needed for each tolerance, because the fit takes the place of the one it was
    // made from.
    KxWholeCVCurve* circle = wholemodel::NewCurve(model, L"Circle", editingtest::Circle(5.0));
    auto* fit = KxWholeFitPointCurve::Cast(Object(model->MakeFit(0, circle->ObjectId(), tolerance)));
    ASSERT_NE(fit, nullptr) << tolerance;
    EXPECT_EQ(fit->IsClosed(), 1);
    EXPECT_GE(fit->PointCount(), 3);
    // The 401 samples also fall between the fit points, where the curve can leave the circle. With
    // a tolerance of 0.05 every sampled radius must lie between 4.95 and 5.05.
    for (const TqGePoint3d& p : Samples(CurveAt(fit), 400))
      EXPECT_LE(std::abs(std::hypot(p.x, p.y) - 5.0), tolerance) << tolerance;
  }
  KxWholeCVCurve* circle = wholemodel::NewCurve(model, L"Circle", editingtest::Circle(5.0));
  const unsigned long circleId = circle->PersistentId();
  holder.Add(circle);
  UndoRedo([&] { ASSERT_NE(model->MakeFit(0, circle->ObjectId(), 0.01), nullptr); },
           [&] {
             EXPECT_FALSE(Listed(circle->ObjectId()));
             // The circle's persistent id must now lead to the fit-point curve that replaced it.
             EXPECT_EQ(model->GetObject(circleId)->Type(), Kx::KxWholeFitPointCurveType);
           });
}

// All the refusals share one hold, so a record put by any of them would show in the undo depth,
// and a change to the objects in the bookkeeping.
TEST_F(KxModelConversionsTest, ARefusedFitReplacesNothing) {
  KxWholeCVCurve* curve = Curve({{0, 0, 0}, {1, 2, 0}, {3, 1, 0}}, 2);
  KxWholeCVCurve* circle = wholemodel::NewCurve(model, L"Circle", editingtest::Circle(2.0));
  KxNonDependentPoint* point = FreePoint({0, 0, 0});
  const std::vector<std::string> before = Bookkeeping();
  const int depth = theHold.UndoDepth();
  theHold.Begin();
  for (int count : {1, 0, -3}) EXPECT_EQ(model->MakeFit(0, curve->ObjectId(), count), nullptr) << count;
  // A count of 3 on a closed curve leaves 3 - 1 = 2 distinct points once the repeated start is
  // dropped.
  EXPECT_EQ(model->MakeFit(0, circle->ObjectId(), 3), nullptr) << "two points cannot close";
  // NaN compares false with everything, so a plain test for tolerance <= 0 would let it through.
  // The casts give the list a single type, since NAN and INFINITY are floats and the other values
  // doubles.
  for (double tolerance : {0.0, -1.0, double(NAN), double(INFINITY)})
    EXPECT_EQ(model->MakeFit(0, curve->ObjectId(), tolerance), nullptr) << tolerance;
  EXPECT_EQ(model->MakeFit(0, point->ObjectId(), 4), nullptr);
  EXPECT_EQ(model->MakeFit(0, nullptr, 4), nullptr);
  // This curve does not lie on a surface, so the query answers 0 and the conversion itself also
  // returns null.
  EXPECT_EQ(model->CanMakeSurfaceCVCurve(curve->ObjectId()), 0);
  EXPECT_EQ(model->MakeSurfaceCVCurve(0, curve->ObjectId(), 0), nullptr);
  EXPECT_EQ(model->CanMakeSurfaceFitPointCurve(nullptr), 0);
  theHold.Accept(L"refused");
  EXPECT_EQ(theHold.UndoDepth(), depth);
  EXPECT_EQ(Bookkeeping(), before);
}

TEST_F(KxModelConversionsTest, ACopyWithAPointWithoutPositionMakesNothing) {
  // A point on a curve that can no longer be built has no position either.
  const ZqCVCurve segment = editingtest::Polygon({{0, 0, 0}, {4, 0, 0}});
  auto* broken = new curvetest::LineCurve(model, &segment);
  // The point is made while its curve still has a shape. Removing the shape afterwards is what
  // leaves it without a position, which PointAt reports as NaN.
  auto* lost = new KxCurveParameterPoint(model, broken, 0.5, KxOffsetXYZ, 0);
  broken->SetShape(nullptr);
  ASSERT_TRUE(std::isnan(PointAt(lost).x));
  // The lost point comes last, so a copy that made its free points in order would already have two
  // when it failed. The bookkeeping would show them if they stayed.
  KxWholeFitPointCurve* fit =
      FitCurveThrough({FreePoint({0, 1, 0})->ObjectId(), FreePoint({1, 2, 0})->ObjectId(), lost->ObjectId()});
  const std::vector<std::string> before = Bookkeeping();
  EXPECT_EQ(model->MakeNonDependentCopy(0, fit->ObjectId()), nullptr);
  EXPECT_EQ(Bookkeeping(), before) << "no free point is left behind";
}

TEST_F(KxModelConversionsTest, NurbsDataConversionsRefuseSetsWithANonSurfaceAndConvertSurfaces) {
  auto shape = surfacetest::CurvedPatch();
  auto* surface = new surfacetest::TestSurface(model, shape.get());
  KxWholeCVCurve* curve = Line({0, 0, 0}, {1, 0, 0});
  KxObjectIdSet set(0, 19);
  EXPECT_EQ(model->MakeNurbsDataSurface(0, set), Kx::Success) << "an empty set";
  set.Add(surface->ObjectId());
  set.Add(curve->ObjectId());
  const std::vector<std::string> before = Bookkeeping();
  // One object that is not a surface makes the whole set fail, and the surface in it must stay
  // unconverted and unmarked for deletion.
  EXPECT_EQ(model->MakeNurbsDataSurface(0, set), Kx::Failure);
  EXPECT_EQ(model->MakeNurbsDataSurface(0, curve->ObjectId()), nullptr);
  EXPECT_EQ(Bookkeeping(), before);
  EXPECT_EQ(surface->IsAboutToBeDeleted(), 0);
  const std::vector<TqGePoint3d> shapeBefore = Samples(SurfaceAt(surface));
  // The id and the samples are taken before the conversion replaces the surface. Bookkeeping has
  // already put the surface in the holder, so the id can still be looked up afterwards.
  ReferenceTarget* surfaceId = surface->ObjectId();
  auto* data = KxNurbsDataSurface::Cast(Object(model->MakeNurbsDataSurface(0, surfaceId)));
  ASSERT_NE(data, nullptr);
  EXPECT_FALSE(Listed(surfaceId));
  EXPECT_TRUE(SameSamples(Samples(SurfaceAt(data)), shapeBefore, 1e-12));
}

TEST_F(KxModelConversionsTest, ACopyOfAFitPointSurfaceHasFreePointsOfItsOwnThatGoWithIt) {
  TqArray<TqGePoint3d> positions;
  // The positions run with v fastest, so point (i, j) is at index 3i + j: point (2, 1) is number
  // 7, at (4, 3, sin 2.5).
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 3; ++j) positions.append(TqGePoint3d(2.0 * i, 3.0 * j, std::sin(i + 0.5 * j)));
  auto* source = new KxFitPointSurface(model, 4, 3, positions);
  // Closing in U alone, on a 4 x 3 grid, makes a copy that swapped the two directions or lost the
  // flag visible in the check.
  ASSERT_EQ(source->SetClosedInU(1), Kx::Success);
  source->SetFlipNormal(1);
  const std::vector<TqGePoint3d> shape = Samples(SurfaceAt(source));
  ASSERT_FALSE(shape.empty());
  std::vector<ReferenceTarget*> sourcePoints;
  for (int k = 0; k < 12; ++k) sourcePoints.push_back(source->GetPointArray().Ids()[k]);
  ReferenceTarget* made = nullptr;
  UndoRedo([&] { made = model->MakeNonDependentCopy(0, source->ObjectId()); },
           [&] {
             KxFitPointSurface* copy = KxFitPointSurface::Cast(Object(made));
             ASSERT_NE(copy, nullptr);
             EXPECT_NE(copy, source);
             ASSERT_EQ(copy->NumU(), 4);
             ASSERT_EQ(copy->NumV(), 3);
             EXPECT_EQ(copy->IsClosedInU(), 1);
             EXPECT_EQ(copy->IsClosedInV(), 0);
             EXPECT_EQ(copy->FlipNormal(), 1);
             for (int k = 0; k < 12; ++k) {
               ReferenceTarget* own = copy->GetPointArray().Ids()[k];
               EXPECT_EQ(source->GetPointArray().Ids()[k], sourcePoints[k]) << "the source keeps its points";
               EXPECT_NE(own, sourcePoints[k]);
               ASSERT_NE(KxNonDependentPoint::Cast(Object(own)), nullptr);
               // The copy must be the sole owner of each of its points. A second owner would mean
               // that the point was shared with something else in the model.
               EXPECT_EQ(Object(own)->OwnerCount(), 1);
               EXPECT_EQ(Object(own)->OwnerId(0), made);
             }
             EXPECT_TRUE(SameSamples(Samples(SurfaceAt(copy)), shape));
             // The source is sampled as well, to show that the copy took nothing from it.
             EXPECT_TRUE(SameSamples(Samples(SurfaceAt(source)), shape));
           });
  std::vector<ReferenceTarget*> copyPoints;
  for (int k = 0; k < 12; ++k)
    copyPoints.push_back(KxFitPointSurface::Cast(Object(made))->GetPointArray().Ids()[k]);
  for (ReferenceTarget* id : copyPoints) holder.Add(id);
  ASSERT_EQ(model->DeleteObject(made, nullptr), Kx::Success);
  for (ReferenceTarget* id : copyPoints) EXPECT_FALSE(Listed(id)) << "the copy's points go with it";
  for (ReferenceTarget* id : sourcePoints) EXPECT_TRUE(Listed(id));
  ExpectOwnershipSound("after deleting the copy");
}

TEST_F(KxModelConversionsTest, AFitPointSurfaceCopyWithAPointWithoutPositionMakesNothing) {
  const ZqCVCurve segment = editingtest::Polygon({{0, 0, 0}, {4, 0, 0}});
  auto* broken = new curvetest::LineCurve(model, &segment);
  auto* lost = new KxCurveParameterPoint(model, broken, 0.5, KxOffsetXYZ, 0);
  broken->SetShape(nullptr);
  KxObjectIdArray ids;
  for (int k = 0; k < 3; ++k) ids.Set(k, FreePoint({1.0 * k, 0, 0})->ObjectId());
  // The point without a position takes the last place of the 2 x 2 grid, behind three good ones,
  // so free points made before the failure would show up in the bookkeeping.
  ids.Set(3, lost->ObjectId());
  auto* source = new KxFitPointSurface(model, 2, 2, ids);
  const std::vector<std::string> before = Bookkeeping();
  EXPECT_EQ(model->MakeNonDependentCopy(0, source->ObjectId()), nullptr);
  EXPECT_EQ(Bookkeeping(), before) << "no free point is left behind";
}

}  // namespace
