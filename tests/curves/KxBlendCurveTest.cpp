// Blend curves in a model: the blend meets the chosen ends of both inputs with their tangent
// directions (G1) for every end choice and a table of tensions, and follows its inputs; tensions,
// input changes and their undo; ends from parameters, with an input that cannot be built; the
// trimmed form; chunks (with the older layout converted after load), snapshots, factory and registry.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/KxClassIds.h"
#include "core/KxUndoBuffer.h"
#include "core/KxUndoILoad.h"
#include "core/KxUndoISave.h"
#include "curves/CurveTestObjects.h"
#include "curves/KxBlendCurve.h"
#include "host/ChunkStream.h"
#include "host/ClassRegistry.h"
#include "kernel/ZqCurve.h"
#include "params/KxReal.h"

namespace {

using curvetest::CurveFixture;
using curvetest::LineCurve;
using EndKind = ZqCurveEndId::End;

// Holds the raw first derivative, not a unit vector: ExpectG1 normalises it for direction, while
// the tension test needs its length.
struct PointAndTangent {
  TqGePoint3d point;
  TqGeVector3d tangent;
};

// Fills both values from one evaluation and drops the status it returns. The pointer is used
// unchecked, so a caller that may hold no curve must test for null first.
PointAndTangent At(ZqCurve* c, double u) {
  PointAndTangent out;
  c->EvaluateDerivative(u, out.point, out.tangent);
  return out;
}

// Gives each test the same two inputs, an arch and a straight line from (8, 3, 0) to (12, 6, 1).
// ExpectG1 works from the blend's own answers about its inputs and ends, so it can be called again
// after an edit, an undo or a redo without being told what to expect.
class KxBlendCurveTest : public CurveFixture {
 protected:
  KxBlendCurveTest() {
    m_arch = new LineCurve(model, &m_archShape);
    const ZqCVCurve line = curvetest::Line({8, 3, 0}, {12, 6, 1});
    m_line = new LineCurve(model, &line);
  }

  // The blend leaves from's end continuing from beyond it and enters to's end continuing into to,
  // with the end points shared and the tangent directions equal (G1).
  static void ExpectG1(KxWholeBlendCurve* blend) {
    // Asking for the curve comes first because it also brings an invalidated blend up to date.
    ZqCurve* b = CurveAt(blend);
    // A fatal assertion in a helper leaves only the helper, so the calling test carries on with
    // its next statement.
    ASSERT_NE(b, nullptr);
    ZqCurve* from = CurveAt(blend->InputFromCurve());
    ZqCurve* to = CurveAt(blend->InputToCurve());
    const bool fromAtEnd = blend->InputFromEnd().IsEnd();
    const bool toAtEnd = blend->InputToEnd().IsEnd();
    // The chosen end decides the parameter: the last one of the input's range for an end, the
    // first one for a start.
    const PointAndTangent f = At(from, fromAtEnd ? End(from) : Start(from));
    const PointAndTangent g = At(to, toAtEnd ? End(to) : Start(to));
    const PointAndTangent b0 = At(b, Start(b)), b1 = At(b, End(b));
    EXPECT_LE(b0.point.distanceTo(f.point), 1e-9);
    EXPECT_LE(b1.point.distanceTo(g.point), 1e-9);
    // Outward from the from curve's end, inward at the to curve's end.
    const TqGeVector3d out = fromAtEnd ? f.tangent.normal() : -f.tangent.normal();
    // The sign turns the input's tangent into the blend's travel direction. For the line, whose
    // direction is (4, 3, 1), a blend joining its start arrives along (4, 3, 1), and one joining
    // its end arrives along (-4, -3, -1), because it runs into the line backwards.
    const TqGeVector3d in = toAtEnd ? -g.tangent.normal() : g.tangent.normal();
    // The difference of unit vectors is compared rather than a cross product, so a tangent
    // pointing the wrong way fails too: opposite unit vectors differ by a length of 2.
    EXPECT_LE((b0.tangent.normal() - out).length(), 1e-9);
    EXPECT_LE((b1.tangent.normal() - in).length(), 1e-9);
  }

  // Default member initialisers run before the constructor body, so the shape exists by the time
  // its address is passed to the arch curve.
  const ZqCVCurve m_archShape = curvetest::Arch();
  LineCurve* m_arch = nullptr;
  LineCurve* m_line = nullptr;
};

TEST_F(KxBlendCurveTest, TheBlendMeetsBothEndsWithTheirTangentsForEveryEndAndTension) {
  // The unequal pairs would show the two tensions being swapped. The first row has 1.0 for the
  // from end, so the first measured speed is also the speed per unit of tension.
  const double tensions[][2] = {{1.0, 1.0}, {0.25, 3.0}, {2.0, 0.5}, {5.0, 5.0}};
  for (EndKind fromEnd : {ZqCurveEndId::kStart, ZqCurveEndId::kEnd}) {
    for (EndKind toEnd : {ZqCurveEndId::kStart, ZqCurveEndId::kEnd}) {
      // One blend serves all four tension pairs, so after the first pair each setting has to
      // change a curve that is already built.
      auto* blend = new KxWholeBlendCurve(model, m_arch, ZqCurveEndId(fromEnd), m_line, ZqCurveEndId(toEnd));
      // Zero stands for "not measured yet"; the first row replaces it.
      double firstSpeed = 0;
      for (const auto& tension : tensions) {
        SCOPED_TRACE(testing::Message()
                     << "ends " << fromEnd << toEnd << " tensions " << tension[0] << ", " << tension[1]);
        ASSERT_EQ(blend->SetTension(0, 0, tension[0]), Kx::Success);
        ASSERT_EQ(blend->SetTension(0, 1, tension[1]), Kx::Success);
        EXPECT_DOUBLE_EQ(blend->GetTension(0, 0), tension[0]);
        EXPECT_DOUBLE_EQ(blend->GetTension(0, 1), tension[1]);
        ExpectG1(blend);
        // The tension scales the end tangent.
        ZqCurve* b = CurveAt(blend);
        // The start of the blend belongs to the from curve, so this speed is governed by tension
        // index 0 alone.
        const double speed = At(b, Start(b)).tangent.length();
        if (firstSpeed == 0) firstSpeed = speed / tension[0];
        // The speed must be proportional to the tension: if it is s at 1.0, the later rows need
        // 0.25 s, 2 s and 5 s. The tolerance is scaled by the speed, so it does not depend on the
        // size of the inputs.
        EXPECT_NEAR(speed / tension[0], firstSpeed, 1e-9 * firstSpeed);
      }
    }
  }
}

TEST_F(KxBlendCurveTest, TheBlendFollowsItsInputs) {
  // The blend joins the line's start here, which is the point the fixed coordinates further down
  // refer to.
  auto* blend = new KxWholeBlendCurve(model, m_arch, ZqCurveEndId(ZqCurveEndId::kEnd), m_line,
                                      ZqCurveEndId(ZqCurveEndId::kStart));
  ExpectG1(blend);
  const ZqCVCurve moved = curvetest::Line({8, -3, 2}, {9, -7, 0});
  m_line->SetShape(&moved);
  // The change reaches the blend at once as an empty validity interval. This must be checked
  // before the curve is asked for, since that rebuilds it.
  EXPECT_TRUE(blend->ValidityInterval().Empty());
  ExpectG1(blend);
  TqGePoint3d end;
  // ExpectG1 compares the blend with what the input reports now; this check pins the end to the
  // new line's start as plain numbers, so an input still giving its old shape would be noticed.
  CurveAt(blend)->Evaluate(End(CurveAt(blend)), end);
  EXPECT_LE(end.distanceTo(TqGePoint3d(8, -3, 2)), 1e-9);

  // An input that cannot be built leaves the blend without a curve.
  m_line->SetShape(nullptr);
  EXPECT_EQ(CurveAt(blend), nullptr);
  // The blend must stay connected to an input that fails, or the repaired shape would never reach
  // it.
  m_line->SetShape(&moved);
  ExpectG1(blend);
}

TEST_F(KxBlendCurveTest, AnUnchangedTensionRecordsNothingAndOtherIndicesDoNothing) {
  auto* blend = new KxWholeBlendCurve(model, m_arch, ZqCurveEndId(), m_line, ZqCurveEndId());
  // The curve is built first so that the validity interval covers time 0; otherwise the later
  // check could not tell an untouched blend from one never built.
  ASSERT_NE(CurveAt(blend), nullptr);
  theHold.Begin();
  // The constructor was given no tension, so 1.0 is the default and this call changes nothing.
  EXPECT_EQ(blend->SetTension(0, 0, 1.0), Kx::Success);
  // The records are counted while the hold is still open, before Accept closes it.
  EXPECT_EQ(theHold.OpenRecordCount(), 0);
  theHold.Accept(L"none");
  EXPECT_TRUE(blend->ValidityInterval().InInterval(0)) << "nothing invalidated";

  // An index outside 0 and 1 still answers Success, so the return value does not tell a caller
  // that nothing was set. Reading such an index gives 0.0, and its id is null.
  EXPECT_EQ(blend->SetTension(0, 2, 4.0), Kx::Success);
  EXPECT_DOUBLE_EQ(blend->GetTension(0, 2), 0.0);
  EXPECT_EQ(blend->GetTensionId(2), nullptr);
  auto* tension = KxReal::Cast(dynamic_cast<KxRuntimeTypeable*>(blend->GetTensionId(1)));
  ASSERT_NE(tension, nullptr);
  // The index counts from 0 but the name counts from 1.
  EXPECT_STREQ(tension->Name(), L"Tension 2");
  // A tension is a plain factor, so it does not follow the model's units, unlike a fillet radius.
  EXPECT_EQ(tension->WorldUnits(), 0);
  // A tension of 0 or below reads as the positive clamp.
  blend->SetTension(0, 1, -2.0);
  // Only the value read back is pinned: -2.0 comes out as kNudge, so the blend never sees a zero
  // or reversed tangent length.
  EXPECT_DOUBLE_EQ(blend->GetTension(0, 1), KxBounds::kNudge);
  EXPECT_TRUE(blend->ValidityInterval().Empty());
}

TEST_F(KxBlendCurveTest, ANewInputAndItsEndComeBackTogetherOnUndo) {
  auto* blend =
      new KxWholeBlendCurve(model, m_arch, ZqCurveEndId(ZqCurveEndId::kEnd), m_line, ZqCurveEndId());
  const ZqCVCurve other = curvetest::Line({-5, 0, 0}, {-1, 1, 0});
  auto* third = new LineCurve(model, &other);
  theHold.Begin();
  // The curve and its end are changed by one call, and the single undo step has to bring back
  // both; the old curve with the new end would be a different blend.
  ASSERT_EQ(blend->SetInputFromCurve(third, ZqCurveEndId(ZqCurveEndId::kStart)), Kx::Success);
  theHold.Accept(L"input");
  EXPECT_EQ(blend->InputFromCurve(), third);
  EXPECT_TRUE(blend->InputFromEnd().IsStart());
  ExpectG1(blend);
  ASSERT_TRUE(theHold.Restore());
  EXPECT_EQ(blend->InputFromCurve(), m_arch);
  EXPECT_TRUE(blend->InputFromEnd().IsEnd());
  // The geometry is checked again because a blend that restored its links but kept the cached
  // curve would still start at the third line.
  ExpectG1(blend);
  ASSERT_TRUE(theHold.Redo());
  EXPECT_EQ(blend->InputFromCurve(), third);

  // A curve built on the blend would make it its own parent.
  auto* follower = new LineCurve(model, &other);
  // This makes the follower depend on the blend, so using it as an input would close a loop: blend
  // to follower to blend.
  follower->SetParent(blend);
  EXPECT_EQ(blend->SetInputToCurve(follower, ZqCurveEndId()), Kx::Failure);
  EXPECT_EQ(blend->SetInputToCurve(blend, ZqCurveEndId()), Kx::Failure);
  // A refused call leaves the old input in place.
  EXPECT_EQ(blend->InputToCurve(), m_line);
}

TEST_F(KxBlendCurveTest, EndsFromParametersNeedBothInputsAtTimeZero) {
  // A parameter picks an end of its own input: 0.9 gives the arch's end and 0.2 the line's start.
  auto* blend = new KxWholeBlendCurve(model, m_arch, 0.9, m_line, 0.2);
  EXPECT_TRUE(blend->InputFromEnd().IsEnd());
  EXPECT_TRUE(blend->InputToEnd().IsStart());
  ExpectG1(blend);
  // A line without a shape has no curve, so there is nothing to compare its parameter with.
  auto* broken = new LineCurve(model, nullptr);
  // The arch could answer for 0.9 alone, which would give its end. Both ends stay at the default
  // start because the choice is made for the pair.
  auto* without = new KxWholeBlendCurve(model, m_arch, 0.9, broken, 0.8);
  EXPECT_TRUE(without->InputFromEnd().IsStart()) << "both ends or neither";
  EXPECT_TRUE(without->InputToEnd().IsStart());
  // The constructor cannot report the failure, but the same request made as a call does.
  EXPECT_EQ(without->SetEndsFromParameters(0.9, 0.8), Kx::Failure);
  EXPECT_EQ(blend->SetEndsFromParameters(0.1, 0.9), Kx::Success);
  EXPECT_TRUE(blend->InputFromEnd().IsStart());
  EXPECT_TRUE(blend->InputToEnd().IsEnd());
}

TEST_F(KxBlendCurveTest, ATrimmedBlendIsEditedThroughItsInput) {
  auto* blend =
      new KxWholeBlendCurve(model, m_arch, ZqCurveEndId(ZqCurveEndId::kEnd), m_line, ZqCurveEndId());
  ZqCurve* b = CurveAt(blend);
  ASSERT_NE(b, nullptr);
  curvetest::TrimListener listener;
  model->EnableNotification(&listener);
  // The cut is placed in the middle of the parameter range, so it lies well inside the blend.
  auto* g = new curvetest::TestGenerator(model, blend, 0.5 * (Start(b) + End(b)));
  ASSERT_EQ(g->TrimCurve(Kx::TrimKeep), Kx::Success);
  // The listener is a local while the model belongs to the fixture and outlives the test body, so
  // the listener has to be taken off the model.
  model->RemoveNotification(&listener);
  auto* trimmed = KxTrimmedBlendCurve::Cast(g->Trimmed());
  ASSERT_NE(trimmed, nullptr);
  EXPECT_EQ(listener.calls[1], "Added 2301");
  EXPECT_EQ(trimmed->Type(), Kx::KxTrimmedBlendCurveType);
  EXPECT_EQ(trimmed->IsKindOf(Kx::KxBlendCurveType), 1);
  EXPECT_EQ(trimmed->InputFromCurve(), m_arch);
  EXPECT_TRUE(trimmed->InputFromEnd().IsEnd());
  // Both forms answer with the same tension object, not a copy, which is why a value set through
  // one is read through the other.
  EXPECT_EQ(trimmed->GetTensionId(0), blend->GetTensionId(0));
  ASSERT_EQ(trimmed->SetTension(0, 0, 3.0), Kx::Success);
  EXPECT_DOUBLE_EQ(blend->GetTension(0, 0), 3.0);
  EXPECT_DOUBLE_EQ(trimmed->GetTension(0, 0), 3.0);
  // The curve is already the to input; only the end differs, and that still counts as an edit.
  ASSERT_EQ(trimmed->SetInputToCurve(m_line, ZqCurveEndId(ZqCurveEndId::kEnd)), Kx::Success);
  EXPECT_TRUE(blend->InputToEnd().IsEnd());
  ASSERT_NE(CurveAt(trimmed), nullptr);
}

TEST_F(KxBlendCurveTest, CollectingConnectedCurvesGoesThroughTheBlend) {
  auto* blend = new KxWholeBlendCurve(model, m_arch, ZqCurveEndId(), m_line, ZqCurveEndId());
  // Both of its inputs are the line, so nothing links it to a set that holds only the arch.
  auto* apart = new KxWholeBlendCurve(model, m_line, ZqCurveEndId(), m_line, ZqCurveEndId());
  // Reached from its from curve, the blend adds itself and the to curve.
  KxObjectIdSet set;
  set.Add(m_arch->ObjectId());
  apart->CollectConnectedCurves(set);
  EXPECT_EQ(set.Count(), 1) << "a blend not joined to the set stays out";
  blend->CollectConnectedCurves(set);
  EXPECT_EQ(set.Contains(blend->ObjectId()), 1);
  EXPECT_EQ(set.Contains(m_line->ObjectId()), 1);
  // The three are the arch, the blend and the line.
  EXPECT_EQ(set.Count(), 3);
  blend->CollectConnectedCurves(set);
  EXPECT_EQ(set.Count(), 3) << "visited once";
}

TEST_F(KxBlendCurveTest, TheEndsChunkRoundTripsAndTheOlderParametersAreConvertedAfterLoad) {
  auto* blend = new KxWholeBlendCurve(model, m_arch, ZqCurveEndId(ZqCurveEndId::kEnd), m_line,
                                      ZqCurveEndId(ZqCurveEndId::kStart));
  ChunkWriter writer;
  ASSERT_EQ(blend->Save(&writer), IOResultOk);
  const std::vector<uint8_t> bytes = writer.TakeBytes();
  // This object is outside the model and has no inputs, so its ends can only have come from the
  // chunk.
  KxWholeBlendCurve loaded;
  {
    ChunkReader reader(bytes);
    ASSERT_EQ(loaded.Load(&reader), IOResultOk);
  }
  EXPECT_TRUE(loaded.InputFromEnd().IsEnd());
  EXPECT_TRUE(loaded.InputToEnd().IsStart());

  // The older layout: two kernel parameters, turned into ends once the inputs are there.
  KxWholeBlendCurve donor;
  ChunkWriter older;
  // The qualified call writes the base class's part only, leaving out the ends chunk so that the
  // older one can take its place.
  ASSERT_EQ(donor.KxBlendCurve::Save(&older), IOResultOk);
  older.StartChunk(kKxBlendParametersChunk);
  older.WriteDouble(0.1);
  older.WriteDouble(0.9);
  older.FinishChunk();
  const std::vector<uint8_t> olderBytes = older.TakeBytes();
  auto* converted = new KxWholeBlendCurve();
  holder.Add(converted);
  ChunkReader reader(olderBytes);
  ASSERT_EQ(converted->Load(&reader), IOResultOk);
  // The inputs are linked by hand and before the callbacks run, because turning parameters into
  // ends needs the curves of both.
  converted->ReplaceReferenceAndNotify(KxWholeBlendCurve::kFromSlot, m_arch->ObjectId());
  converted->ReplaceReferenceAndNotify(KxWholeBlendCurve::kToSlot, m_line->ObjectId());
  EXPECT_TRUE(converted->InputToEnd().IsStart()) << "default until the load has finished";
  ASSERT_TRUE(reader.RunPostLoadCallbacks());
  EXPECT_TRUE(converted->InputFromEnd().IsStart());
  // This is the telling result: 0.9 moves the to end away from its default, whereas 0.1 gives the
  // from end the start it already had.
  EXPECT_TRUE(converted->InputToEnd().IsEnd());

  // A short chunk fails and keeps the ends; an unknown one is skipped.
  for (int withSecond : {0, 1}) {
    ChunkWriter damaged;
    ASSERT_EQ(donor.KxBlendCurve::Save(&damaged), IOResultOk);
    // The first pass writes the known chunk with one end instead of two; the second puts the same
    // data under an id the loader does not know.
    damaged.StartChunk(withSecond ? 4321 : kKxBlendEndsChunk);
    // The stored end is a start while the loaded object has an end, so a half-read chunk that was
    // applied anyway would show.
    ZqCurveEndId(ZqCurveEndId::kStart).Save(&damaged);
    damaged.FinishChunk();
    const std::vector<uint8_t> damagedBytes = damaged.TakeBytes();
    ChunkReader damagedReader(damagedBytes);
    EXPECT_EQ(loaded.Load(&damagedReader), withSecond ? IOResultOk : IOResultError);
    EXPECT_TRUE(loaded.InputFromEnd().IsEnd());
  }
}

TEST_F(KxBlendCurveTest, TheSnapshotCarriesBothEnds) {
  // Both ends differ from the default start, so a snapshot that left one out could not pass.
  auto* blend = new KxWholeBlendCurve(model, m_arch, ZqCurveEndId(ZqCurveEndId::kEnd), m_line,
                                      ZqCurveEndId(ZqCurveEndId::kEnd));
  KxUndoBuffer buffer;
  {
    // The saver is closed at the end of its block before the buffer is read back through the
    // loader.
    KxUndoISave save(&buffer);
    ASSERT_EQ(blend->SaveState(&save, TRUE), IOResultOk);
  }
  // Parameter 0 picks the start of both inputs, so each end must be changed back by the load.
  blend->SetEndsFromParameters(0.0, 0.0);
  ASSERT_TRUE(blend->InputFromEnd().IsStart());
  {
    KxUndoILoad load(&buffer);
    ASSERT_EQ(blend->LoadState(&load, TRUE), IOResultOk);
  }
  EXPECT_TRUE(blend->InputFromEnd().IsEnd());
  EXPECT_TRUE(blend->InputToEnd().IsEnd());
}

TEST_F(KxBlendCurveTest, TypesAndClassRegistry) {
  auto* blend = new KxWholeBlendCurve(model, m_arch, ZqCurveEndId(), m_line, ZqCurveEndId());
  EXPECT_EQ(blend->Type(), Kx::KxWholeBlendCurveType);
  EXPECT_EQ(blend->IsKindOf(Kx::KxBlendCurveType), 1);
  EXPECT_EQ(blend->IsKindOf(Kx::KxCurveType), 1);
  EXPECT_EQ(blend->ReferenceSlotCount(), 4);
  // The valid slots are 0 to 3, and the first index past them answers null.
  EXPECT_EQ(blend->ReferenceSlotTarget(4), nullptr);
  EXPECT_EQ(blend->ClassID(), KxClassIdOf(Kx::KxWholeBlendCurveType));
  for (Kx::Types code : {Kx::KxWholeBlendCurveType, Kx::KxTrimmedBlendCurveType}) {
    SCOPED_TRACE(code);
    LoadFactory factory = ClassRegistry::Find(KxClassIdOf(code), kKxSuperClassId);
    ASSERT_NE(factory, nullptr);
    // The factory makes an empty object for a loader to fill; the holder then takes it in, since
    // no model does.
    ReferenceTarget* loading = factory();
    EXPECT_EQ(dynamic_cast<KxRuntimeTypeable*>(loading)->Type(), code);
    EXPECT_EQ(loading->ClassID(), KxClassIdOf(code));
    holder.Add(loading);
  }
}

}  // namespace
