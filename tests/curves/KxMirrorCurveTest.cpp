// Mirror curves: the input reflected point by point for all six axes in a plain and a turned frame, the
// plane of the summed axes at the offset's distance, the gizmo where the plane is, axes outside the six
// refused by the setter, the constructor and the loader, following the input, undo and redo of axis
// and offset, the trimmed form handing its operations on, chunks, snapshots and scene round trips.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "core/KxObjectIdSet.h"
#include "core/KxUndoBuffer.h"
#include "core/KxUndoILoad.h"
#include "core/KxUndoISave.h"
#include "core/KxValueIo.h"
#include "curves/DependentCurveTestSupport.h"
#include "curves/KxMirrorCurve.h"
#include "host/ChunkStream.h"
#include "host/PolyShape.h"

namespace {

using curvetest::LineCurve;
using curvetest::TestGenerator;
using dependenttest::Assign;
using dependenttest::Samples;

// The order matches the index used by Plane, which looks the axis up as sums[axis], so a new or
// reordered enumerator must be changed in both places.
constexpr KxMirrorAxis kAxes[] = {KxMirrorX, KxMirrorY, KxMirrorZ, KxMirrorXY, KxMirrorYZ, KxMirrorZX};

// Columns 0 to 2 of a kernel matrix hold the frame's axes and column 3 its origin, which is how
// Plane reads them.
TqGeVector3d Column(const TqGeMatrix3d& m, int c) { return TqGeVector3d(m(0, c), m(1, c), m(2, c)); }

// The unit normal of axis in frame m, and the point of the plane offset by d along it from m's origin.
void Plane(const TqGeMatrix3d& m, KxMirrorAxis axis, double d, TqGePoint3d& point, TqGeVector3d& n) {
  // The expected plane is worked out here from the matrix alone, so the tests do not lean on the
  // curve's own plane arithmetic.
  const TqGeVector3d x = Column(m, 0), y = Column(m, 1), z = Column(m, 2);
  const TqGeVector3d sums[6] = {x, y, z, x + y, y + z, z + x};
  // A sum of two perpendicular unit axes has length sqrt(2). Dividing by it makes n a unit vector,
  // so that d is a true distance: for X+Y in the plain frame with d = 1 the point is (0.707,
  // 0.707, 0), not (1, 1, 0).
  n = sums[axis] / sums[axis].length();
  point = TqGePoint3d(m(0, 3), m(1, 3), m(2, 3)) + n * d;
}

// Takes p back by twice its signed distance along n, which is right only for a unit n. For p at
// the origin and a plane point equal to n, the signed distance is -1 and the image is 2n.
TqGePoint3d Reflected(const TqGePoint3d& p, const TqGePoint3d& point, const TqGeVector3d& n) {
  return p - n * (2.0 * (p - point).dotProduct(n));
}

// The distance is unsigned, so it cannot tell the two sides of the plane apart. Where the side
// matters, a test takes the dot product without fabs.
double PlaneDistance(const Point3& p, const TqGePoint3d& point, const TqGeVector3d& n) {
  return std::fabs((TqGePoint3d(p.x, p.y, p.z) - point).dotProduct(n));
}

// Compares mirror curves with a reflection computed independently from the frame, axis and offset
// that the curve reports. ReflectsItsInput therefore proves that shape and settings agree, not
// that the settings are the intended ones, so tests that change a setting also check its value or
// the resulting position.
class KxMirrorCurveTest : public curvetest::CurveFixture {
 protected:
  KxWholeMirrorCurve* NewCurve(KxCurve* input, const Matrix3& m, KxMirrorAxis axis, double offset) {
    return new KxWholeMirrorCurve(model, input, Assign(m), axis, offset);
  }
  // Reads the frame back from the curve instead of reusing the Matrix3 given to it, so that the
  // expected plane is built from the same numbers the curve reports.
  static TqGeMatrix3d MatrixAt(KxCurve* curve, int t) {
    Interval valid = InfiniteTimeInterval;
    return curve->GetTransform(t, valid);
  }
  // Whether the mirror curve at t is its input reflected in the plane its frame, axis and offset give.
  ::testing::AssertionResult ReflectsItsInput(KxWholeMirrorCurve* curve, int t = 0) {
    TqGePoint3d point;
    TqGeVector3d n;
    Plane(MatrixAt(curve, t), curve->GetAxis(), curve->GetOffset(t), point, n);
    // The input is sampled at the same time t as the mirror curve, and afresh on each call, so an
    // edit of the input shows up in the expected points at once.
    std::vector<TqGePoint3d> expected = Samples(CurveAt(curve->InputCurve(), t), 24);
    for (TqGePoint3d& p : expected) p = Reflected(p, point, n);
    ZqCurve* got = CurveAt(curve, t);
    // A missing kernel curve is reported as a failure of its own before anything samples it.
    if (got == nullptr) return ::testing::AssertionFailure() << "no kernel curve";
    const double worst = dependenttest::MaxDistance(expected, Samples(got, 24));
    if (worst <= 1e-9) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "points differ by up to " << worst;
  }

  // LineCurve is given the address of its shape, so the shapes are fixture members that last
  // through the test body and not temporaries.
  const ZqCVCurve m_arch = curvetest::Arch();
  const ZqCVCurve m_circle = curvetest::UnitCircle();
  // Two rotations and a shift leave no frame axis along a world axis and the origin away from
  // zero, so a plane built from world axes or through the world origin would fail.
  const Matrix3 m_turned = RotateXMatrix(0.5f) * RotateZMatrix(-0.8f) * TransMatrix(Point3(2, -1, 3));
};

TEST_F(KxMirrorCurveTest, ReflectsItsInputInThePlaneOfEachAxis) {
  auto* input = new LineCurve(model, &m_arch);
  // Two frames, six axes and two offsets give 24 curves, all mirroring the one input.
  for (const Matrix3& frame : {Matrix3::Identity(), m_turned}) {
    for (KxMirrorAxis axis : kAxes) {
      for (double offset : {0.0, 0.75}) {
        SCOPED_TRACE(testing::Message() << "axis " << axis << " offset " << offset);
        KxWholeMirrorCurve* curve = NewCurve(input, frame, axis, offset);
        EXPECT_EQ(curve->GetAxis(), axis);
        EXPECT_TRUE(ReflectsItsInput(curve));
      }
    }
  }
}

TEST_F(KxMirrorCurveTest, ThePlaneLiesAtTheOffsetsDistanceForEveryAxis) {
  auto* input = new LineCurve(model, &m_arch);
  // In the plain frame X at offset 0 negates every control vertex's x.
  KxWholeMirrorCurve* plain = NewCurve(input, Matrix3::Identity(), KxMirrorX, 0.0);
  int order = 0, rational = 0, count = 0, knotCount = 0;
  TqArray<ZqControlVertex> cvs;
  TqArray<double> knots;
  ASSERT_EQ(CurveAt(plain)->NurbsCurveData(order, rational, count, cvs, knotCount, knots), ZqI::eOk);
  ASSERT_EQ(count, 4);
  // The arch's control vertices have x = 0, 1, 3 and 4. Reflection in the plane x = 0 only changes
  // their sign.
  const double xs[4] = {0, -1, -3, -4};
  for (int i = 0; i < count; ++i) EXPECT_NEAR(cvs[i].x, xs[i], 1e-12) << i;
  // The summed axis X+Y moves the plane by the offset along its unit normal, not by the sum's length.
  KxWholeMirrorCurve* diagonal = NewCurve(input, Matrix3::Identity(), KxMirrorXY, 1.0);
  // Each component of the unit normal of X+Y is sqrt(0.5), about 0.707, so an offset of 1 puts the
  // gizmo centre at (h, h, 0).
  const double h = std::sqrt(0.5);
  EXPECT_LT(diagonal->GetGizmoCenter(0).distanceTo(TqGePoint3d(h, h, 0)), 1e-12);
  TqGePoint3d start;
  ZqCurve* reflected = CurveAt(diagonal);
  ASSERT_EQ(reflected->Evaluate(Start(reflected), start), ZqI::eOk);
  // The origin lies 1 from the plane: its image lies 2 along the normal.
  EXPECT_LT(start.distanceTo(TqGePoint3d(2 * h, 2 * h, 0)), 1e-9);
}

TEST_F(KxMirrorCurveTest, TheGizmoIsWhereThePlaneIs) {
  auto* input = new LineCurve(model, &m_arch);
  for (KxMirrorAxis axis : kAxes) {
    SCOPED_TRACE(axis);
    // The negative offset puts the plane on the far side of the frame's origin, so a lost sign
    // would show.
    KxWholeMirrorCurve* curve = NewCurve(input, m_turned, axis, -1.25);
    TqGePoint3d point;
    TqGeVector3d n;
    Plane(MatrixAt(curve, 0), axis, -1.25, point, n);
    EXPECT_EQ(curve->HasGizmo(), 1);
    EXPECT_LT(curve->GetGizmoCenter(0).distanceTo(point), 1e-9);
    const double size = 10.0;
    // The factor is the float 0.1 widened to double. With size 10, s is about 1: the normal line's
    // tip lies 2.2 from the plane and the square's corners about 1.7 from its centre.
    const double s = size * static_cast<double>(0.1f);
    PolyShape* shape = curve->GetGizmoPolyShape(0, size);
    ASSERT_NE(shape, nullptr);
    // One normal line, one square and eight arrow strokes, four at each end of the normal line.
    ASSERT_EQ(shape->NumLines(), 10);
    // The normal line through the plane point, the square in the plane, arrows at both ends.
    ASSERT_EQ(shape->Line(0).NumPts(), 2);
    const Point3 tip = shape->Line(0).Pt(0).p;
    // The signed distance shows that the first point of the normal line is on the side n points
    // to. The tolerance is wide because shape points are stored as Point3.
    EXPECT_NEAR((TqGePoint3d(tip.x, tip.y, tip.z) - point).dotProduct(n), 2.2 * s, 1e-5);
    EXPECT_NEAR(PlaneDistance(tip, point, n), 2.2 * s, 1e-5);
    ASSERT_EQ(shape->Line(1).NumPts(), 5);
    // The square is drawn as five points with the first repeated at the end. Each lies in the
    // plane at 1.2 * s * sqrt(2) from the centre, the half diagonal of a square whose half side is
    // 1.2 * s.
    for (int i = 0; i < 5; ++i) {
      EXPECT_NEAR(PlaneDistance(shape->Line(1).Pt(i).p, point, n), 0.0, 1e-5);
      const Point3 q = shape->Line(1).Pt(i).p;
      EXPECT_NEAR(TqGePoint3d(q.x, q.y, q.z).distanceTo(point), 1.2 * s * std::sqrt(2.0), 1e-5);
    }
    EXPECT_EQ(shape->Line(1).Pt(0), shape->Line(1).Pt(4));
    for (int i = 2; i < 10; ++i) {
      ASSERT_EQ(shape->Line(i).NumPts(), 2);
      EXPECT_EQ(shape->Line(i).Pt(0).p, i < 6 ? shape->Line(0).Pt(0).p : shape->Line(0).Pt(1).p);
    }
  }
  // One shape, refilled by every call.
  KxWholeMirrorCurve* curve = NewCurve(input, Matrix3::Identity(), KxMirrorZ, 0.0);
  PolyShape* first = curve->GetGizmoPolyShape(0, 1.0);
  PolyShape* second = curve->GetGizmoPolyShape(0, 2.0);
  // Both calls return the same pointer, so a caller that still holds the first result sees it
  // overwritten. The count stays at 10 and does not grow to 20, and the tip is at about 0.44, the
  // value for size 2.
  EXPECT_EQ(first, second);
  EXPECT_EQ(second->NumLines(), 10);
  EXPECT_NEAR(second->Line(0).Pt(0).p.z, 2.2 * 2.0 * static_cast<double>(0.1f), 1e-6);
}

TEST_F(KxMirrorCurveTest, AxesOutsideTheSixAreRefused) {
  auto* input = new LineCurve(model, &m_arch);
  KxWholeMirrorCurve* curve = NewCurve(input, Matrix3::Identity(), KxMirrorY, 0.0);
  // Builds the kernel curve first, because the later check that the cache survives means nothing
  // with an empty cache.
  ASSERT_NE(CurveAt(curve), nullptr);
  theHold.Begin();
  // The values just below and just above the valid range 0 to 5, and one far outside it.
  for (int32_t bad : {-1, 6, 1000}) {
    EXPECT_EQ(curve->SetAxis(static_cast<KxMirrorAxis>(bad)), Kx::Failure) << bad;
  }
  // Read while the hold is still open: a refused axis must be turned away before any undo record
  // is made.
  EXPECT_EQ(theHold.OpenRecordCount(), 0);
  theHold.Accept();
  EXPECT_EQ(curve->GetAxis(), KxMirrorY);
  EXPECT_TRUE(curve->HasCachedCurve()) << "a refused axis invalidates nothing";

  // A constructor has no status to return, so a bad axis becomes X and the curve still works.
  KxWholeMirrorCurve* made = NewCurve(input, Matrix3::Identity(), static_cast<KxMirrorAxis>(9), 0.0);
  EXPECT_EQ(made->GetAxis(), KxMirrorX);
  EXPECT_TRUE(ReflectsItsInput(made));
}

TEST_F(KxMirrorCurveTest, FollowsItsInputAndUndoesAxisAndOffsetEdits) {
  auto* input = new LineCurve(model, &m_arch);
  KxWholeMirrorCurve* curve = NewCurve(input, m_turned, KxMirrorX, 0.5);
  // The curve is evaluated before its input changes, so that the next check would catch a stale
  // cached shape.
  ASSERT_TRUE(ReflectsItsInput(curve));
  input->SetShape(&m_circle);
  EXPECT_TRUE(ReflectsItsInput(curve));

  // Axis and offset are edited in two separate holds, so that each can be undone by itself.
  theHold.Begin();
  ASSERT_EQ(curve->SetOffset(0, 0.5), Kx::Success);
  EXPECT_EQ(theHold.OpenRecordCount(), 0) << "the present offset records nothing";
  EXPECT_TRUE(curve->HasCachedCurve());
  ASSERT_EQ(curve->SetAxis(KxMirrorYZ), Kx::Success);
  theHold.Accept(L"axis");
  theHold.Begin();
  ASSERT_EQ(curve->SetOffset(0, -2.0), Kx::Success);
  theHold.Accept(L"offset");
  EXPECT_TRUE(ReflectsItsInput(curve));

  // The first undo takes back only the offset, from -2 to 0.5, with the axis still YZ. The second
  // takes the axis back to X. Two redos then replay both in the order they were made.
  ASSERT_TRUE(theHold.Restore());
  EXPECT_EQ(curve->GetOffset(0), 0.5);
  EXPECT_TRUE(ReflectsItsInput(curve));
  ASSERT_TRUE(theHold.Restore());
  EXPECT_EQ(curve->GetAxis(), KxMirrorX);
  EXPECT_TRUE(ReflectsItsInput(curve));
  ASSERT_TRUE(theHold.Redo());
  ASSERT_TRUE(theHold.Redo());
  EXPECT_EQ(curve->GetAxis(), KxMirrorYZ);
  EXPECT_EQ(curve->GetOffset(0), -2.0);
  EXPECT_TRUE(ReflectsItsInput(curve));

  // A curve may not depend on itself, directly or through another: outer mirrors curve, so taking
  // outer as input would close a loop. Both refusals leave the old input in place.
  EXPECT_EQ(curve->SetInputCurve(curve), Kx::Failure);
  KxWholeMirrorCurve* outer = NewCurve(curve, Matrix3::Identity(), KxMirrorZ, 0.0);
  EXPECT_EQ(curve->SetInputCurve(outer), Kx::Failure);
  EXPECT_EQ(curve->InputCurve(), input);
}

TEST_F(KxMirrorCurveTest, TransformsMoveThePlaneAndTheInputAlong) {
  auto* input = new LineCurve(model, &m_arch);
  KxWholeMirrorCurve* curve = NewCurve(input, Matrix3::Identity(), KxMirrorZ, 0.0);
  KxObjectIdSet set;
  EXPECT_EQ(curve->IsTransformable(set), 1);
  EXPECT_EQ(curve->ImplicitTransform(set), 0);
  // The whole curve adds its input to the set, so that a move of the mirror can carry the input
  // with it.
  ASSERT_EQ(curve->AppendTransformAlsoIdSet(set), Kx::Success);
  EXPECT_EQ(set.Contains(input->ObjectId()), 1);
  // Setting the transform directly moves the plane and not the input: the plane is now z = 3, and
  // the arch's start at the origin is reflected to z = 6.
  curve->SetTransform(0, Assign(TransMatrix(Point3(0, 0, 3))));
  EXPECT_LT(curve->GetGizmoCenter(0).distanceTo(TqGePoint3d(0, 0, 3)), 1e-6);
  EXPECT_TRUE(ReflectsItsInput(curve));
}

TEST_F(KxMirrorCurveTest, ATrimmedMirrorCurveHandsItsOperationsToItsInput) {
  auto* input = new LineCurve(model, &m_arch);
  KxWholeMirrorCurve* whole = NewCurve(input, Matrix3::Identity(), KxMirrorX, 0.0);
  auto* g = new TestGenerator(model, whole, 0.5);
  ASSERT_EQ(g->TrimCurve(Kx::TrimKeep), Kx::Success);
  auto* trimmed = KxTrimmedMirrorCurve::Cast(g->Trimmed());
  ASSERT_NE(trimmed, nullptr);
  // The trimmed curve reports the input of the whole curve it cuts, not the whole curve. The
  // transform and offset are likewise the same objects, not copies.
  EXPECT_EQ(trimmed->InputCurve(), input);
  EXPECT_EQ(trimmed->GetTransformId(), whole->GetTransformId());
  EXPECT_EQ(trimmed->GetOffsetId(), whole->GetOffsetId());
  // Setters called on the trimmed curve change the whole one, and a refusal comes back the same
  // way.
  ASSERT_EQ(trimmed->SetAxis(KxMirrorY), Kx::Success);
  EXPECT_EQ(whole->GetAxis(), KxMirrorY);
  EXPECT_EQ(trimmed->SetAxis(static_cast<KxMirrorAxis>(8)), Kx::Failure);
  ASSERT_EQ(trimmed->SetOffset(0, 1.0), Kx::Success);
  EXPECT_EQ(whole->GetOffset(0), 1.0);
  EXPECT_EQ(trimmed->HasGizmo(), 1);
  EXPECT_LT(trimmed->GetGizmoCenter(0).distanceTo(TqGePoint3d(0, 1, 0)), 1e-12);
  EXPECT_EQ(trimmed->GetGizmoPolyShape(0, 1.0), whole->GetGizmoPolyShape(0, 1.0));
  KxObjectIdSet set;
  EXPECT_EQ(trimmed->AppendTransformAlsoIdSet(set), Kx::Success);
  // Unlike the whole curve, the trimmed one adds nothing to the set.
  EXPECT_EQ(set.Count(), 0);
  // The kept half is the whole curve's new reflection (in y = 1): its start is the input's reflected.
  ZqCurve* cut = CurveAt(trimmed);
  ASSERT_NE(cut, nullptr);
  TqGePoint3d start;
  ASSERT_EQ(cut->Evaluate(Start(cut), start), ZqI::eOk);
  EXPECT_LT(start.distanceTo(TqGePoint3d(0, 2, 0)), 1e-9);
}

TEST_F(KxMirrorCurveTest, DeletingTheCurveTakesItsPlaneAlongAndDeletingTheInputLeavesAFreeCopy) {
  auto* input = new LineCurve(model, &m_arch);
  KxWholeMirrorCurve* curve = NewCurve(input, Matrix3::Identity(), KxMirrorX, 0.0);
  ReferenceTarget* transform = curve->GetTransformId();
  ReferenceTarget* offset = curve->GetOffsetId();
  ASSERT_TRUE(Listed(transform) && Listed(offset));
  // The deletion is made inside a hold so that Restore can bring back the curve together with its
  // transform and offset.
  theHold.Begin();
  ASSERT_EQ(model->DeleteObject(0, curve->ObjectId(), nullptr, 1), Kx::Success);
  theHold.Accept(L"delete");
  EXPECT_FALSE(Listed(curve) || Listed(transform) || Listed(offset));
  EXPECT_TRUE(Listed(input));
  ASSERT_TRUE(theHold.Restore());
  ASSERT_TRUE(Listed(curve) && Listed(transform) && Listed(offset));
  EXPECT_TRUE(ReflectsItsInput(curve));

  // The maker has to be set before the input is deleted, since the deletion uses it to put a free
  // curve in the mirror's place.
  KxCurve::SetFreeCurveMaker(&curvetest::MakeFreeLine);
  ASSERT_EQ(model->DeleteObject(0, input->ObjectId(), nullptr, 1), Kx::Success);
  EXPECT_FALSE(Listed(curve));
  // The free curve in its place keeps the reflected shape.
  LineCurve* free = nullptr;
  for (int i = 0; i < model->ObjectListCount(); ++i) {
    auto* line = dynamic_cast<LineCurve*>(model->ObjectListEntry(i));
    // The tag picks out the free curve, as the type alone would match other LineCurve objects in
    // the list.
    if (line != nullptr && line->tag == 99) free = line;
  }
  ASSERT_NE(free, nullptr);
  TqGePoint3d end;
  ZqCurve* shape = CurveAt(free);
  ASSERT_NE(shape, nullptr);
  ASSERT_EQ(shape->Evaluate(End(shape), end), ZqI::eOk);
  // The arch ends at (4, 0, 0), so its image in the plane x = 0 ends at (-4, 0, 0).
  EXPECT_LT(end.distanceTo(TqGePoint3d(-4, 0, 0)), 1e-9);
}

TEST_F(KxMirrorCurveTest, TheAxisChunkRoundTripsAndDamagedChunksFailTheLoad) {
  auto* input = new LineCurve(model, &m_arch);
  KxWholeMirrorCurve* curve = NewCurve(input, Matrix3::Identity(), KxMirrorYZ, 0.0);
  ChunkWriter writer;
  ASSERT_EQ(curve->Save(&writer), IOResultOk);
  const std::vector<uint8_t> bytes = writer.TakeBytes();
  {
    KxWholeMirrorCurve loaded;
    ChunkReader reader(bytes);
    ASSERT_EQ(loaded.Load(&reader), IOResultOk);
    EXPECT_EQ(loaded.GetAxis(), KxMirrorYZ);
  }
  // The curve chunks, then what follows them.
  auto body = [&](const std::function<void(ChunkWriter&)>& tail) {
    LineCurve donor(nullptr, nullptr);
    ChunkWriter w;
    EXPECT_EQ(donor.KxCurve::Save(&w), IOResultOk);
    tail(w);
    return w.TakeBytes();
  };
  struct Case {
    const char* name;
    std::function<void(ChunkWriter&)> tail;
    IOResult result;
    KxMirrorAxis axis;
  };
  // An axis out of range loads as X and an unknown chunk is skipped, both without failing the
  // load. An axis chunk of two bytes, too short for an int32, or none at all fails it and leaves
  // the axis as it was.
  const Case cases[] = {
      {"axis out of range", [](ChunkWriter& w) { KxWriteInt32Chunk(&w, kKxMirrorCurveChunk, 42); },
       IOResultOk, KxMirrorX},
      {"unknown chunk first",
       [](ChunkWriter& w) {
         KxWriteInt32Chunk(&w, 0x4444, 2);
         KxWriteInt32Chunk(&w, kKxMirrorCurveChunk, 2);
       },
       IOResultOk, KxMirrorZ},
      {"short axis chunk",
       [](ChunkWriter& w) {
         w.StartChunk(kKxMirrorCurveChunk);
         w.WriteBytes("\x01\x00", 2, nullptr);
         w.FinishChunk();
       },
       IOResultError, KxMirrorZX},
      {"no axis chunk", [](ChunkWriter&) {}, IOResultError, KxMirrorZX},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KxWholeMirrorCurve loaded;
    // The preset axis is one that no case writes, so an axis left untouched can be told from the
    // fallback to X and from a loaded Z.
    ASSERT_EQ(loaded.SetAxis(KxMirrorZX), Kx::Success);
    const std::vector<uint8_t> damaged = body(c.tail);
    ChunkReader reader(damaged);
    EXPECT_EQ(loaded.Load(&reader), c.result);
    EXPECT_EQ(loaded.GetAxis(), c.axis);
  }
}

TEST_F(KxMirrorCurveTest, TheSnapshotCarriesTheAxis) {
  auto* input = new LineCurve(model, &m_arch);
  KxWholeMirrorCurve* curve = NewCurve(input, Matrix3::Identity(), KxMirrorZX, 0.0);
  KxUndoBuffer buffer;
  {
    KxUndoISave save(&buffer);
    ASSERT_EQ(curve->SaveState(&save, TRUE), IOResultOk);
  }
  // The state goes into a default-made curve without an input, so the axis is compared and not the
  // shape.
  KxWholeMirrorCurve restored;
  KxUndoILoad load(&buffer);
  ASSERT_EQ(restored.LoadState(&load, TRUE), IOResultOk);
  EXPECT_EQ(restored.GetAxis(), KxMirrorZX);
}

TEST_F(KxMirrorCurveTest, ASceneRoundTripKeepsInputPlacementAxisAndOffset) {
  dependenttest::StoredCurve::Register();
  auto* input = new dependenttest::StoredCurve(nullptr, m_arch);
  auto* curve = new KxWholeMirrorCurve(nullptr, input, Assign(m_turned), KxMirrorXY, 0.6);
  holder.Add(curve);
  ReferenceTarget* loaded = dependenttest::SceneRoundTrip(curve);
  ASSERT_NE(loaded, nullptr);
  holder.Add(loaded);
  // Cast takes a KxRuntimeTypeable, which the loaded ReferenceTarget is first converted to by
  // dynamic_cast.
  auto* copy = KxWholeMirrorCurve::Cast(dynamic_cast<KxRuntimeTypeable*>(loaded));
  ASSERT_NE(copy, nullptr);
  ASSERT_NE(copy->InputCurve(), nullptr);
  EXPECT_EQ(copy->GetAxis(), KxMirrorXY);
  // The match is exact, while the frame is allowed 1e-6: 0.6 would come back changed if the offset
  // passed through a float.
  EXPECT_EQ(copy->GetOffset(0), 0.6);
  EXPECT_TRUE(MatrixAt(copy, 0).isEqualTo(MatrixAt(curve, 0), 1e-6));
  EXPECT_TRUE(ReflectsItsInput(copy));
  // The check before this one uses the loaded input, so it would pass even if that input had
  // changed. Comparing with the original curve rules this out.
  EXPECT_LT(dependenttest::MaxDistance(Samples(CurveAt(curve), 12), Samples(CurveAt(copy), 12)), 1e-6);
}

}  // namespace
