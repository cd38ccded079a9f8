// What viewports get of a curve: the display poly-line (closed flag without a repeated point, end and
// inner point flags, the material word and its undo), the error poly-line, both dropped on a display change,
// the model's kernel curve record, and the model's array of poly-lines.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "curves/CurveTestObjects.h"
#include "host/PolyShape.h"
#include "kernel/ZqCurve.h"

namespace {

using curvetest::CurveFixture;
using curvetest::LineCurve;

// Requests display and error lines from curves in the fixture's model, checks their points, flags
// and material words, then changes an input and asks again. The lines sit one step above the
// cached kernel curve: a display change drops them and leaves the curve, while a request outside
// the validity rebuilds both. Line pointers are therefore fetched anew after a change. The last
// test collects the lines through the model and compares them with those the curves hold.
class KxCurveDisplayTest : public CurveFixture {};

TEST_F(KxCurveDisplayTest, AClosedCurveGivesAClosedLineWithoutARepeatedPoint) {
  const ZqCVCurve circle = curvetest::UnitCircle();
  auto* curve = new LineCurve(model, &circle);
  PolyLine* line = curve->GetPolyLine(0);
  ASSERT_NE(line, nullptr);
  EXPECT_TRUE(line->IsClosed());
  ASSERT_GE(line->NumPts(), 3);
  const int n = line->NumPts();
  EXPECT_FALSE(line->Pt(0).p == line->Pt(n - 1).p);
  for (int i = 0; i < n; ++i) {
    const Point3& p = line->Pt(i).p;
    EXPECT_NEAR(std::sqrt(p.x * p.x + p.y * p.y), 1.0, 1e-5) << i;
    // A closed line marks its first and last points as ends just as an open one does; only the
    // points between them are inner.
    EXPECT_EQ(line->Pt(i).flags, i == 0 || i == n - 1 ? kKxPolyPtEnd : kKxPolyPtInner) << i;
    EXPECT_EQ(line->Pt(i).mtl, 0u);
    EXPECT_EQ(line->Pt(i).aux, 0u);
  }
  EXPECT_EQ(curve->GetPolyLine(0), line) << "cached";
}

TEST_F(KxCurveDisplayTest, AnOpenCurveRunsFromStartToEnd) {
  const ZqCVCurve segment = curvetest::Segment();
  auto* curve = new LineCurve(model, &segment);
  PolyLine* line = curve->GetPolyLine(0);
  ASSERT_NE(line, nullptr);
  EXPECT_FALSE(line->IsClosed());
  // Checked before the indexing below, since NumPts() - 1 would be -1 on an empty line.
  ASSERT_GE(line->NumPts(), 2);
  EXPECT_EQ(line->Pt(0).p, Point3(0, 0, 0));
  EXPECT_EQ(line->Pt(line->NumPts() - 1).p, Point3(10, 0, 0));
  EXPECT_EQ(line->Pt(0).flags, kKxPolyPtEnd);
  EXPECT_EQ(line->Pt(line->NumPts() - 1).flags, kKxPolyPtEnd);
}

TEST_F(KxCurveDisplayTest, MaterialIdsGoIntoEveryPointIdsBelowOneAreRefusedAndChangesUndo) {
  const ZqCVCurve segment = curvetest::Segment();
  auto* curve = new LineCurve(model, &segment);
  // The line must exist before the id changes, or the check that it was dropped would prove
  // nothing.
  ASSERT_NE(curve->GetPolyLine(0), nullptr);
  curve->SetMaterialId(3);
  EXPECT_FALSE(curve->HasCachedPolyLine()) << "a display change drops the line";
  PolyLine* line = curve->GetPolyLine(0);
  ASSERT_NE(line, nullptr);
  // The word holds the id less one in its upper 16 bits: id 3 gives 2 << 16, and id 5 further down
  // gives 4 << 16.
  for (int i = 0; i < line->NumPts(); ++i) EXPECT_EQ(line->Pt(i).mtl, 2u << 16) << i;
  // Both calls are refused silently and leave 3 in place. With the id stored less one, 0 would
  // already give a negative value.
  curve->SetMaterialId(0);
  curve->SetMaterialId(-4);
  EXPECT_EQ(curve->MaterialId(), 3);
  EXPECT_EQ(curve->rebuilds, 1) << "a display change rebuilds no geometry";

  // The change is undone and redone, and the line drawn after each carries the id of the moment.
  theHold.Begin();
  // Only this change lies between Begin and Accept, so Restore goes back to 3, which was set
  // before the undo step began.
  curve->SetMaterialId(5);
  theHold.Accept(L"material");
  ASSERT_TRUE(theHold.Restore());
  EXPECT_EQ(curve->MaterialId(), 3);
  line = curve->GetPolyLine(0);
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->Pt(0).mtl, 2u << 16);
  ASSERT_TRUE(theHold.Redo());
  EXPECT_EQ(curve->MaterialId(), 5);
  line = curve->GetPolyLine(0);
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->Pt(0).mtl, 4u << 16);
}

TEST_F(KxCurveDisplayTest, ErrorLinesExistOnlyWhereErrorPointsDo) {
  auto* plain = new LineCurve(model, nullptr);
  EXPECT_EQ(plain->GetErrorPolyLine(0), nullptr);

  auto* failing = new LineCurve(model, nullptr);
  // Three cases are kept apart: no error points gives null, an empty list gives a line of 0
  // points, and a filled list gives one point per entry.
  failing->hasErrorPoints = true;
  PolyLine* empty = failing->GetErrorPolyLine(0);
  ASSERT_NE(empty, nullptr) << "an empty list gives an empty line";
  EXPECT_EQ(empty->NumPts(), 0);

  auto* marked = new LineCurve(model, nullptr);
  marked->hasErrorPoints = true;
  marked->errorPoints = {TqGePoint3d(1, 2, 3), TqGePoint3d(4, 5, 6)};
  marked->SetMaterialId(2);
  PolyLine* line = marked->GetErrorPolyLine(0);
  ASSERT_NE(line, nullptr);
  ASSERT_EQ(line->NumPts(), 2);
  EXPECT_EQ(line->Pt(1).p, Point3(4, 5, 6));
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(line->Pt(i).flags, kKxPolyPtEnd);
    EXPECT_EQ(line->Pt(i).mtl, 1u << 16);
  }
  marked->InvalidateDisplay();
  EXPECT_FALSE(marked->HasCachedErrorPolyLine());
  // The error points are still set, so it is this flag alone that turns the answer to null.
  marked->SetHasBeenTrimmed(1);
  EXPECT_EQ(marked->GetErrorPolyLine(0), nullptr) << "a hidden trim input shows no error";
}

TEST_F(KxCurveDisplayTest, LinesFollowTheGeometryAndTheModelRecord) {
  const ZqCVCurve segment = curvetest::Segment();
  auto* curve = new LineCurve(model, &segment);
  curve->rebuildValidity = Interval(0, 10);
  PolyLine* plain = curve->GetPolyLine(0);
  ASSERT_NE(plain, nullptr);
  const int plainPoints = plain->NumPts();
  // A straight segment in uniform steps: 20 steps over its one span.
  model->SetZqCurveApprox(KxZqCurveApprox(0, 0, 20));
  EXPECT_FALSE(curve->HasCachedPolyLine());
  PolyLine* stepped = curve->GetPolyLine(0);
  ASSERT_NE(stepped, nullptr);
  // 20 steps need 21 points. Over a length of 10 each step is 0.5, which is where the second point
  // is expected.
  EXPECT_EQ(stepped->NumPts(), 21);
  EXPECT_NE(stepped->NumPts(), plainPoints);
  EXPECT_NEAR(stepped->Pt(1).p.x, 0.5f, 1e-6);
  // Outside the validity the line is rebuilt with the curve.
  const int rebuilds = curve->rebuilds;
  // Set before the request, because the rebuild takes its validity from here. Time 12 lies outside
  // the old [0, 10] and inside [11, 20].
  curve->rebuildValidity = Interval(11, 20);
  ASSERT_NE(curve->GetPolyLine(12), nullptr);
  EXPECT_EQ(curve->rebuilds, rebuilds + 1);
  EXPECT_TRUE(curve->ValidityInterval().InInterval(12));
}

TEST_F(KxCurveDisplayTest, ErrorLineRequestsKeepTheCachedCurveConsistent) {
  const ZqCVCurve segment = curvetest::Segment();
  auto* curve = new LineCurve(model, &segment);
  curve->hasErrorPoints = true;
  curve->rebuildValidity = Interval(0, 10);
  ASSERT_NE(CurveAt(curve, 5), nullptr);
  // Time 20 lies outside the cached [0, 10]. If this request changed the validity without the
  // curve that goes with it, or the reverse, the request at 5 below could be given a null from a
  // cache that passes for valid.
  ASSERT_NE(curve->GetErrorPolyLine(20), nullptr);
  curve->rebuildValidity = Interval(0, 30);
  EXPECT_NE(CurveAt(curve, 5), nullptr) << "never a null curve cached for an interval that had one";
}

TEST_F(KxCurveDisplayTest, TheModelListsEveryCurvesLineAndNothingElse) {
  // A caller's array pre-sized past the curves: what is left of it after the call must not pass for
  // lines.
  PolyLineArray lines;
  // The array's own address under a false type: non-null and easy to tell from a real line, but it
  // must not be dereferenced.
  PolyLine* sentinel = reinterpret_cast<PolyLine*>(&lines);
  for (int i = 0; i < 5; ++i) lines.Append(1, &sentinel);
  new curvetest::TestGenerator(model, nullptr, 0.0);  // not a curve
  ASSERT_EQ(model->GetPolyLineArray(lines, 0), Kx::Success);
  EXPECT_EQ(lines.Count(), 0) << "no curves, no entries";

  for (int i = 0; i < 5; ++i) lines.Append(1, &sentinel);
  const ZqCVCurve segment = curvetest::Segment();
  auto* a = new LineCurve(model, &segment);
  auto* failing = new LineCurve(model, nullptr);
  auto* b = new LineCurve(model, &segment);
  ASSERT_EQ(model->GetPolyLineArray(lines, 0), Kx::Success);
  ASSERT_EQ(lines.Count(), 3) << "one entry per curve";
  EXPECT_EQ(lines[0], a->GetPolyLine(0));
  // The failing curve keeps its place as a null entry instead of closing the gap, so entries
  // follow the order of the curves and index 2 still belongs to b.
  EXPECT_EQ(lines[1], nullptr);
  EXPECT_EQ(lines[2], b->GetPolyLine(0));
  (void)failing;

  // An empty array grows to the same answer.
  PolyLineArray fresh;
  ASSERT_EQ(model->GetPolyLineArray(fresh, 0), Kx::Success);
  ASSERT_EQ(fresh.Count(), 3);
  EXPECT_EQ(fresh[2], b->GetPolyLine(0));
}

}  // namespace
