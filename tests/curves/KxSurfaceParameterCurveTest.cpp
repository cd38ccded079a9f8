// Surface-parameter curves (flow lines): the iso lines of a curved patch at the position in both
// directions, the position clamped by bounds set before the first rebuild and following the surface's
// range, an animated position asked at several times in both orders, the trim of the surface (kept
// areas of both sides, re-trim on a new surface, untrim, undo and redo), the trim-curve answer, the
// seed and position carried over a replaced surface, the deleted surface, the trimmed form's hand-on,
// the scene file with its older chunk, damaged chunks and the snapshot.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <functional>

#include "core/KxUndoBuffer.h"
#include "core/KxUndoILoad.h"
#include "core/KxUndoISave.h"
#include "core/KxValueIo.h"
#include "curves/CurveTestObjects.h"
#include "curves/KxSurfaceParameterCurve.h"
#include "curves/SurfaceDerivedTestSupport.h"
#include "host/AnimateMode.h"
#include "host/ChunkStream.h"
#include "params/KxReal.h"
#include "surfaces/KxTrimmedSurface.h"

namespace {

using derivedtest::Floor;
using derivedtest::Samples;
using trimtest::ViewArea;

// Worst distance between the flow line's samples and the surface's iso line at the same parameters.
double WorstFromIsoLine(const ZqCurve* line, const ZqSurface* s, Kx::SurfDirection direction, double p) {
  // Samples stores the curve parameter of each point in ts, so got[i] and ts[i] belong together
  // and the surface can be asked at the same parameter without projecting the point back.
  std::vector<double> ts;
  const std::vector<TqGePoint3d> got = Samples(line, 40, &ts);
  double worst = 0.0;
  for (size_t i = 0; i < ts.size(); ++i) {
    TqGePoint3d expected;
    // The line runs along its own direction and holds p in the other: a U line at 0.3 is compared
    // with the surface points (ts[i], 0.3), a V line with (0.3, ts[i]).
    const double u = direction == Kx::SurfDirectionU ? ts[i] : p;
    const double v = direction == Kx::SurfDirectionU ? p : ts[i];
    EXPECT_EQ(s->Evaluate(u, v, expected), ZqI::eOk);
    worst = std::max(worst, got[i].distanceTo(expected));
  }
  return worst;
}

class KxSurfaceParameterCurveTest : public derivedtest::DerivedCurveFixture {
 protected:
  // Animate mode is global and a failed ASSERT leaves a test early, so it is switched off here to
  // keep the next test from setting keys unasked.
  ~KxSurfaceParameterCurveTest() override { SetAnimateMode(false); }
  KxWholeSurfaceParameterCurve* Flow(KxSurface* s, Kx::SurfDirection d, double p) {
    return new KxWholeSurfaceParameterCurve(model, d, s, p);
  }
};

TEST_F(KxSurfaceParameterCurveTest, AFlowLineIsTheIsoLineAtThePosition) {
  const std::unique_ptr<ZqSurface> patch = surfacetest::CurvedPatch();
  KxCVSurface* s = NewCVSurface(*patch);
  for (Kx::SurfDirection d : {Kx::SurfDirectionU, Kx::SurfDirectionV}) {
    for (double p : {0.0, 0.3, 0.75, 1.0}) {
      SCOPED_TRACE(testing::Message() << "direction " << d << " at " << p);
      KxWholeSurfaceParameterCurve* flow = Flow(s, d, p);
      ZqCurve* line = CurveAt(flow);
      ASSERT_NE(line, nullptr);
      EXPECT_NE(ZqCurveOnSurface::Cast(line), nullptr);
      EXPECT_LE(WorstFromIsoLine(line, SurfaceAt(s), d, p), 1e-9);
      EXPECT_EQ(flow->IsCurveOnSurface(), 1);
      EXPECT_EQ(flow->BaseSurface(), s);
    }
  }
  // A direction that is neither builds nothing.
  EXPECT_EQ(CurveAt(Flow(s, static_cast<Kx::SurfDirection>(3), 0.5)), nullptr);
}

TEST_F(KxSurfaceParameterCurveTest, APositionOutsideTheRangeIsClampedFromTheFirstRebuild) {
  // v over [0, 2]: a U line at 5 runs along the far edge, and the position reads 2 from then on.
  KxCVSurface* s = NewCVSurface(*Floor(10.0, 0, 1, 0, 2));
  KxWholeSurfaceParameterCurve* flow = Flow(s, Kx::SurfDirectionU, 5.0);
  ZqCurve* line = CurveAt(flow);
  ASSERT_NE(line, nullptr);
  // The floor is 10 long over v in [0, 2], so y is 5 * v: the clamped position 2 gives y = 10,
  // whereas 5 would ask for y = 25.
  for (const TqGePoint3d& p : Samples(line, 10)) EXPECT_NEAR(p.y, 10.0, 1e-9);
  EXPECT_EQ(flow->GetParameter(0), 2.0);
  auto* real = dynamic_cast<KxReal*>(flow->GetParameterId());
  ASSERT_NE(real, nullptr);
  EXPECT_EQ(real->WorldUnits(), 0) << "a surface parameter is no length";
  EXPECT_EQ(real->GetBounds().Kind(), KxBoundsClosed);
  // Unit rescaling leaves it alone.
  real->RescaleWorldUnits(2.0f);
  // The clamp acts on reading only: GetParameter answers 2 while the stored 5 stays. A rescale
  // that touched it would leave 10 here.
  EXPECT_EQ(real->StoredValue(), 5.0);
  // The seed starts at (0.5, 0.5), clamped into a box that does not hold it.
  KxCVSurface* far = NewCVSurface(*Floor(10.0, 3, 4, 7, 9), L"F");
  KxWholeSurfaceParameterCurve* v = Flow(far, Kx::SurfDirectionV, 3.5);
  ASSERT_NE(CurveAt(v), nullptr);
  // The box is u in [3, 4] and v in [7, 9], so both seed values of 0.5 lie below it and move to
  // the lower bounds 3 and 7.
  EXPECT_EQ(v->SeedPoint().x, 3.0);
  EXPECT_EQ(v->SeedPoint().y, 7.0);
  for (const TqGePoint3d& p : Samples(CurveAt(v), 10)) EXPECT_NEAR(p.x, 5.0, 1e-9);
}

TEST_F(KxSurfaceParameterCurveTest, ItFollowsTheSurfaceAndAnAnimatedPositionAtSeveralTimes) {
  surfacetest::TestSurface* moving = NewSurface(Floor().get());
  KxWholeSurfaceParameterCurve* flow = Flow(moving, Kx::SurfDirectionU, 0.2);
  for (const TqGePoint3d& p : Samples(CurveAt(flow), 10)) EXPECT_NEAR(p.y, 2.0, 1e-9);
  // The default floor is 10 long, so position 0.2 gave y = 2; on one 5 long it gives 0.2 * 5 = 1.
  // Only the surface is told of the change, so the curve has to learn of it from there.
  moving->SetShape(Floor(5.0).get());
  for (const TqGePoint3d& p : Samples(CurveAt(flow), 10)) EXPECT_NEAR(p.y, 1.0, 1e-9);
  SetAnimateMode(true);
  ASSERT_EQ(flow->SetParameter(10, 0.8), Kx::Success);
  SetAnimateMode(false);
  // The times jump back and forth and come round twice, so after the first each is asked while the
  // curve may still hold a shape built for another time. A cache that ignored its validity would
  // answer the wrong y.
  for (int t : {10, 0, 5, 10, 0, 5}) {
    SCOPED_TRACE(t);
    const double p = flow->GetParameter(t);
    Interval valid = InfiniteTimeInterval;
    ZqCurve* line = flow->GetCurve(t, valid);
    ASSERT_NE(line, nullptr);
    for (const TqGePoint3d& q : Samples(line, 10)) EXPECT_NEAR(q.y, 5.0 * p, 1e-9);
    if (t == 5) {
      EXPECT_FALSE(valid.InInterval(0)) << "the position narrows the validity";
    }
  }
  // The present value records nothing.
  theHold.Begin();
  // The hold stays open over both calls so that OpenRecordCount can tell whether either of them
  // left an undo record.
  ASSERT_EQ(flow->SetParameter(0, flow->GetParameter(0)), Kx::Success);
  const double before = flow->GetParameter(0);
  EXPECT_EQ(flow->SetParameter(0, std::numeric_limits<double>::quiet_NaN()), Kx::Failure) << "a refused value is no success";
  EXPECT_EQ(flow->GetParameter(0), before);
  EXPECT_EQ(theHold.OpenRecordCount(), 0);
  theHold.Accept(L"nothing");
  // No surface at t: no curve.
  moving->SetShape(nullptr);
  EXPECT_EQ(CurveAt(flow), nullptr);
}

TEST_F(KxSurfaceParameterCurveTest, ItTrimsItsSurfaceAndMovesTheTrimToANewSurface) {
  KxCVSurface* s = UnitSquare();
  // Made before the undoable edits: undo steps back over recorded changes only.
  KxCVSurface* other = NewWhole(*Floor(1.0), L"O");
  KxWholeSurfaceParameterCurve* flow = Flow(s, Kx::SurfDirectionV, 0.25);
  // Each Undoable block makes one undo step. The four in this test (keep, keep other, new surface,
  // none) are what the four Restore and four Redo calls below walk through, so another block means
  // changing those counts.
  Undoable([&] { EXPECT_EQ(flow->TrimSurface(Kx::TrimKeep), Kx::Success); });
  auto* trimmed = dynamic_cast<KxTrimmedSurface*>(flow->TrimmedSurface());
  ASSERT_NE(trimmed, nullptr);
  EXPECT_EQ(trimmed->WholeSurface(), s);
  trimtest::SetFineView(trimmed);
  const double kept = ViewArea(trimmed);
  // A V line at u = 0.25 cuts the unit square into 0.25 and 0.75. Which part TrimKeep names is
  // left open; the later checks rely only on the other part being 1 - kept.
  EXPECT_TRUE(std::fabs(kept - 0.25) < 1e-6 || std::fabs(kept - 0.75) < 1e-6) << kept;
  // The other side: the same trimmed surface keeps the rest.
  Undoable([&] { EXPECT_EQ(flow->TrimSurface(Kx::TrimKeepOther), Kx::Success); });
  EXPECT_EQ(flow->TrimmedSurface(), trimmed);
  EXPECT_NEAR(ViewArea(trimmed), 1.0 - kept, 1e-6);
  // The curve answers its trim chain with its type, nothing else.
  int type = 9;
  Interval valid = InfiniteTimeInterval;
  EXPECT_EQ(flow->SurfaceTrimCurve(0, trimmed->ObjectId(), &type, valid), CurveAt(flow));
  EXPECT_EQ(type, Kx::TrimKeepOther);
  type = 9;
  EXPECT_EQ(flow->SurfaceTrimCurve(0, other->ObjectId(), &type, valid), nullptr);
  EXPECT_EQ(type, 9);
  // A new surface is trimmed the same way; the old one is whole again.
  Undoable([&] { EXPECT_EQ(flow->SetInputSurface(other), Kx::Success); });
  // The old trimmed surface is no longer listed in the model, so the one now in use has to be
  // asked from the curve again.
  EXPECT_EQ(Listed(trimmed->ObjectId()), 0);
  EXPECT_EQ(s->HasBeenTrimmed(), 0);
  auto* moved = dynamic_cast<KxTrimmedSurface*>(flow->TrimmedSurface());
  ASSERT_NE(moved, nullptr);
  EXPECT_EQ(moved->WholeSurface(), other);
  trimtest::SetFineView(moved);
  // The new surface is a unit square as well and the position stays at 0.25, so the part kept has
  // the same area as before the move.
  EXPECT_NEAR(ViewArea(moved), 1.0 - kept, 1e-6);
  EXPECT_EQ(flow->TrimType(), Kx::TrimKeepOther);
  // Untrim restores the whole surface.
  Undoable([&] { EXPECT_EQ(flow->TrimSurface(Kx::TrimNone), Kx::Success); });
  EXPECT_EQ(flow->TrimmedSurface(), nullptr);
  EXPECT_EQ(other->HasBeenTrimmed(), 0);
  EXPECT_NEAR(ViewArea(other), 1.0, 1e-6);
  EXPECT_EQ(flow->TrimSurface(static_cast<Kx::TrimType>(4)), Kx::Failure);
  ExpectSound();

  // Undo walks it all back: trimmed on the new surface, on the old one with either side, untrimmed.
  ASSERT_TRUE(theHold.Restore());
  // The trimmed surface is asked from the curve after each step, not through the pointers kept
  // above, since the steps change which one is in use.
  ASSERT_NE(flow->TrimmedSurface(), nullptr);
  EXPECT_EQ(flow->TrimmedSurface()->WholeSurface(), other);
  ASSERT_TRUE(theHold.Restore());
  EXPECT_EQ(flow->InputSurface(), s);
  ASSERT_NE(flow->TrimmedSurface(), nullptr);
  EXPECT_EQ(flow->TrimmedSurface()->WholeSurface(), s);
  EXPECT_EQ(flow->TrimType(), Kx::TrimKeepOther);
  ASSERT_TRUE(theHold.Restore());
  EXPECT_EQ(flow->TrimType(), Kx::TrimKeep);
  ASSERT_TRUE(theHold.Restore());
  EXPECT_EQ(flow->TrimType(), Kx::TrimNone);
  EXPECT_EQ(flow->TrimmedSurface(), nullptr);
  EXPECT_EQ(s->HasBeenTrimmed(), 0);
  ExpectSound();
  for (int i = 0; i < 4; ++i) {
    ASSERT_TRUE(theHold.Redo());
    ExpectSound();
  }
  EXPECT_EQ(flow->TrimType(), Kx::TrimNone);
  EXPECT_EQ(flow->InputSurface(), other);
  EXPECT_EQ(other->HasBeenTrimmed(), 0);
  ExpectSound();
}

TEST_F(KxSurfaceParameterCurveTest, AReplacedSurfaceCarriesSeedAndPositionOverWhileSetInputSurfaceDoesNot) {
  KxCVSurface* s = NewCVSurface(*Floor(10.0));
  KxWholeSurfaceParameterCurve* flow = Flow(s, Kx::SurfDirectionU, 0.25);
  ASSERT_EQ(flow->SetSeedPoint({0.5, 0.2}), Kx::Success);
  ASSERT_NE(CurveAt(flow), nullptr);
  KxCVSurface* tall = NewCVSurface(*Floor(10.0, 0, 1, 0, 4), L"T");
  ASSERT_EQ(flow->SetInputSurface(tall), Kx::Success);
  EXPECT_EQ(flow->GetParameter(0), 0.25);
  ASSERT_EQ(flow->SetInputSurface(s), Kx::Success);
  ASSERT_NE(CurveAt(flow), nullptr);
  KxCVSurface* successor = NewCVSurface(*Floor(10.0, 0, 1, 0, 4), L"R");
  ASSERT_EQ(model->ReplaceObject(0, s, successor), Kx::Success);
  EXPECT_EQ(flow->InputSurface(), successor);
  // Replacing keeps the relative place: 0.25 in [0, 1] becomes 0.25 * 4 = 1 in [0, 4], and the
  // seed's v of 0.2 becomes 0.8. SetInputSurface above left the plain number at 0.25.
  EXPECT_NEAR(flow->GetParameter(0), 1.0, 1e-12);
  EXPECT_NEAR(flow->SeedPoint().y, 0.8, 1e-12);
  auto* real = dynamic_cast<KxReal*>(flow->GetParameterId());
  ASSERT_NE(real, nullptr);
  EXPECT_EQ(real->GetBounds().High(), 4.0);
  // The line has not moved in space: 1 of 4 along a length of 10 is y = 2.5, as 0.25 of 1 was on
  // the old surface.
  for (const TqGePoint3d& p : Samples(CurveAt(flow), 10)) EXPECT_NEAR(p.y, 2.5, 1e-9);
}

TEST_F(KxSurfaceParameterCurveTest, ADeletedSurfaceLeavesAFreeCurveAndTheTrimmedFormHandsItsOperationsOn) {
  KxCVSurface* s = NewCVSurface(*Floor());
  KxWholeSurfaceParameterCurve* whole = Flow(s, Kx::SurfDirectionV, 0.5);
  auto* g = new curvetest::TestGenerator(model, whole, 0.5);
  ASSERT_EQ(g->TrimCurve(Kx::TrimKeep), Kx::Success);
  auto* trimmed = KxTrimmedSurfaceParameterCurve::Cast(g->Trimmed());
  ASSERT_NE(trimmed, nullptr);
  EXPECT_EQ(trimmed->InputSurface(), s);
  EXPECT_EQ(trimmed->GetParameterId(), whole->GetParameterId());
  ASSERT_EQ(trimmed->SetParameter(0, 0.1), Kx::Success);
  EXPECT_EQ(whole->GetParameter(0), 0.1);
  EXPECT_EQ(trimmed->CanTrim(), 1);
  ASSERT_EQ(trimmed->SetSeedPoint({0.1, 0.9}), Kx::Success);
  EXPECT_EQ(whole->SeedPoint().y, 0.9);
  ASSERT_EQ(trimmed->TrimSurface(Kx::TrimKeep), Kx::Success);
  EXPECT_EQ(whole->TrimType(), Kx::TrimKeep);
  ASSERT_NE(whole->TrimmedSurface(), nullptr);
  int type = 0;
  Interval valid = InfiniteTimeInterval;
  // The trimmed form answers with its own shape, the part the generator left, and not with the
  // full line of whole.
  EXPECT_EQ(trimmed->SurfaceTrimCurve(0, whole->TrimmedSurface()->ObjectId(), &type, valid),
            CurveAt(trimmed));
  EXPECT_EQ(type, Kx::TrimKeep);

  KxCVSurface* t = NewCVSurface(*Floor(), L"T");
  KxWholeSurfaceParameterCurve* alone = Flow(t, Kx::SurfDirectionU, 0.5);
  alone->SetName(L"flow");
  // The id is fetched while the curve is still in the model. After the deletion it is only looked
  // up in the list, and alone is not used again.
  ReferenceTarget* id = alone->ObjectId();
  ASSERT_NE(CurveAt(alone), nullptr);
  ASSERT_EQ(model->DeleteObject(t->ObjectId(), nullptr), Kx::Success);
  EXPECT_EQ(Listed(id), 0);
  bool found = false;
  for (int i = 0; i < model->ObjectListCount(); ++i) {
    KxCurve* c = KxCurve::Cast(dynamic_cast<KxRuntimeTypeable*>(model->ObjectListEntry(i)));
    // The curve left behind is not the object that alone pointed to, so it is found by the name
    // set above, which it must have taken over.
    if (c == nullptr || std::wstring(c->Name()) != L"flow") continue;
    found = true;
    for (const TqGePoint3d& p : Samples(CurveAt(c), 10)) EXPECT_NEAR(p.y, 5.0, 1e-6);
  }
  EXPECT_TRUE(found);
}

TEST_F(KxSurfaceParameterCurveTest, TheSceneKeepsDirectionSeedPositionAndTrim) {
  KxCVSurface* s = UnitSquare();
  KxWholeSurfaceParameterCurve* flow = Flow(s, Kx::SurfDirectionV, 0.3);
  ASSERT_EQ(flow->SetSeedPoint({0.3, 0.6}), Kx::Success);
  ASSERT_EQ(flow->TrimSurface(Kx::TrimKeepOther), Kx::Success);
  trimtest::SetFineView(flow->TrimmedSurface());
  const double kept = ViewArea(flow->TrimmedSurface());
  KxModel* loaded = RoundTrip();
  ASSERT_NE(loaded, nullptr);
  const auto flows = sceneroundtrip::ObjectsOf<KxWholeSurfaceParameterCurve>(loaded);
  ASSERT_EQ(flows.size(), 1u);
  KxWholeSurfaceParameterCurve* copy = flows[0];
  EXPECT_EQ(copy->Direction(), Kx::SurfDirectionV);
  EXPECT_EQ(copy->SeedPoint().x, 0.3);
  EXPECT_EQ(copy->SeedPoint().y, 0.6);
  EXPECT_EQ(copy->GetParameter(0), 0.3);
  EXPECT_EQ(copy->TrimType(), Kx::TrimKeepOther);
  ASSERT_NE(copy->TrimmedSurface(), nullptr);
  trimtest::SetFineView(copy->TrimmedSurface());
  // The area tells the sides apart where the trim type alone could not: the line at u = 0.3 leaves
  // either 0.3 or 0.7 of the unit square.
  EXPECT_NEAR(ViewArea(copy->TrimmedSurface()), kept, 1e-6);

  KxUndoBuffer buffer;
  {
    KxUndoISave save(&buffer);
    ASSERT_EQ(flow->SaveState(&save, TRUE), IOResultOk);
  }
  KxWholeSurfaceParameterCurve restored;
  KxUndoILoad load(&buffer);
  ASSERT_EQ(restored.LoadState(&load, TRUE), IOResultOk);
  EXPECT_EQ(restored.Direction(), Kx::SurfDirectionV);
  EXPECT_EQ(restored.SeedPoint().y, 0.6);
  EXPECT_EQ(restored.TrimType(), Kx::TrimKeepOther);
}

TEST_F(KxSurfaceParameterCurveTest, TheOlderChunkAndDamagedChunks) {
  // Builds the bytes of a curve from an intact base part and whatever tail adds. The qualified
  // call writes the KxCurve part alone, so the donor needs neither a model nor a shape.
  auto body = [&](const std::function<void(ChunkWriter&)>& tail) {
    curvetest::LineCurve donor(nullptr, nullptr);
    ChunkWriter w;
    EXPECT_EQ(donor.KxCurve::Save(&w), IOResultOk);
    tail(w);
    return w.TakeBytes();
  };
  // Writes the current layout in order: direction, seed u and v (v fixed at 0.5), trim type and
  // one more integer. bytesCut drops bytes before the chunk is framed, so the chunk itself is well
  // formed and only its content is short: a cut of 3 leaves one byte of the last integer.
  auto current = [](int32_t direction, double u, int32_t trim, int bytesCut) {
    return [=](ChunkWriter& w) {
      ChunkWriter inner;
      KxWriteInt32(&inner, direction);
      KxWriteRaws(&inner, u, 0.5);
      KxWriteInt32(&inner, trim);
      KxWriteInt32(&inner, -1);
      std::vector<uint8_t> bytes = inner.TakeBytes();
      bytes.resize(bytes.size() - bytesCut);
      w.StartChunk(kKxSurfaceParameterCurveChunk);
      w.WriteBytes(bytes.data(), static_cast<unsigned long>(bytes.size()), nullptr);
      w.FinishChunk();
    };
  };
  struct Case {
    const char* name;
    std::function<void(ChunkWriter&)> tail;
    IOResult result;
    int32_t direction;
    double u;
    Kx::TrimType trim;
  };
  // The older chunk holds the direction alone, so the seed's u and the trim are expected at 0 and
  // none. A chunk with an unknown id is no error: it is passed over and the curve keeps its
  // defaults.
  const Case cases[] = {
      {"current", current(2, 0.25, 1, 0), IOResultOk, 2, 0.25, Kx::TrimKeep},
      {"older", [](ChunkWriter& w) { KxWriteInt32Chunk(&w, kKxSurfaceParameterCurveOlderChunk, 1); },
       IOResultOk, 1, 0.0, Kx::TrimNone},
      {"short", current(2, 0.25, 1, 3), IOResultError, 0, 0.0, Kx::TrimNone},
      {"trim type out of range", current(2, 0.25, 5, 0), IOResultError, 0, 0.0, Kx::TrimNone},
      {"seed that is no number", current(2, std::nan(""), 1, 0), IOResultError, 0, 0.0, Kx::TrimNone},
      {"another chunk", [](ChunkWriter& w) { KxWriteInt32Chunk(&w, 1234, 1); }, IOResultOk, 0, 0.0,
       Kx::TrimNone},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KxWholeSurfaceParameterCurve loaded;
    const std::vector<uint8_t> bytes = body(c.tail);
    ChunkReader reader(bytes);
    EXPECT_EQ(loaded.Load(&reader), c.result);
    // A failed load is judged by its result alone; the direction, u and trim entries of those
    // cases are not read.
    if (c.result != IOResultOk) continue;
    EXPECT_EQ(loaded.Direction(), c.direction);
    EXPECT_EQ(loaded.SeedPoint().x, c.u);
    EXPECT_EQ(loaded.TrimType(), c.trim);
  }
}

}  // namespace
