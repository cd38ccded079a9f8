// The whole CV curve's chunks and snapshot: the object chunks read back with the same vertices, the
// older chunk, the stored chord-length mode read as centripetal, unknown and damaged chunks, a grid
// that does not match its template, the undo snapshot, and a model with shared vertices and a moved
// transform through the scene file, whole and truncated.
#include <gtest/gtest.h>

#include "CVCurveTestSupport.h"
#include "core/KxUndoBuffer.h"
#include "core/KxUndoILoad.h"
#include "core/KxUndoISave.h"
#include "core/KxValueIo.h"
#include "host/ChunkStream.h"
#include "host/ReferenceHolder.h"
#include "host/SetXFormPacket.h"
#include "params/KxNonDependentCV.h"
#include "params/KxTransform.h"

namespace {

using cvcurvetest::CurveState;
using cvcurvetest::CVCurveFixture;
using cvcurvetest::SameState;

class KxWholeCVCurveChunksTest : public CVCurveFixture {
 protected:
  // Saves curve's chunks; the writer's reference table is kept for the reading.
  std::vector<uint8_t> SaveChunks(KxWholeCVCurve* curve) {
    ChunkWriter writer;
    EXPECT_EQ(curve->Save(&writer), IOResultOk);
    m_table = writer.ReferenceTable();
    return writer.TakeBytes();
  }
  // The curve chunks of curve followed by tail, in the writer that saved them.
  std::vector<uint8_t> CurveChunksThen(KxWholeCVCurve* curve, const std::function<void(ChunkWriter&)>& tail) {
    ChunkWriter writer;
    EXPECT_EQ(curve->KxCurve::Save(&writer), IOResultOk);
    tail(writer);
    m_table = writer.ReferenceTable();
    return writer.TakeBytes();
  }
  // Loads bytes into a new loading-form curve, runs the fix-ups and the post-load steps; null when
  // Load fails.
  KxWholeCVCurve* Loaded(const std::vector<uint8_t>& bytes, IOResult* result = nullptr) {
    auto* curve = new KxWholeCVCurve();
    holder.Add(curve);
    ChunkReader reader(bytes);
    reader.SetReferenceTable(m_table);
    const IOResult r = curve->Load(&reader);
    if (result != nullptr) *result = r;
    if (r != IOResultOk) return nullptr;
    EXPECT_TRUE(reader.RunPointerFixups());
    EXPECT_TRUE(reader.RunPostLoadCallbacks());
    return curve;
  }

  std::vector<ReferenceTarget*> m_table;
};

TEST_F(KxWholeCVCurveChunksTest, TheChunksReadBackWithTheSameVertices) {
  KxWholeCVCurve* saved = MakeCurve(cvcurvetest::Cubic(6));
  saved->AutoReparameterize(0, Kx::AutoReParamUniform);
  const CurveState before = Capture(saved);
  KxWholeCVCurve* loaded = Loaded(SaveChunks(saved));
  ASSERT_NE(loaded, nullptr);
  EXPECT_TRUE(SameState(Capture(loaded), before));
  // The loaded curve knows its vertices are alive: rebuilt, it takes a moved one (it is not their
  // owner, so it is told by hand).
  MoveVertex(saved, 2, 0, 0, 5);
  loaded->InvalidateForEdit(Kx::EditGeometry);
  EXPECT_NEAR(PointAt(loaded, 0.3).z, PointAt(saved, 0.3).z, 1e-12);
}

TEST_F(KxWholeCVCurveChunksTest, AStoredChordLengthModeReadsBackAsCentripetal) {
  KxWholeCVCurve* saved = MakeCurve(cvcurvetest::Cubic(6));
  saved->AutoReparameterize(0, Kx::AutoReParamChordLength);
  KxWholeCVCurve* loaded = Loaded(SaveChunks(saved));
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->AutoReparameterize(), Kx::AutoReParamCentripetal);

  // The undo snapshot reads it the same way.
  KxUndoBuffer buffer;
  KxUndoISave save(&buffer);
  ASSERT_EQ(saved->SaveState(&save, FALSE), IOResultOk);
  KxUndoILoad load(&buffer);
  ASSERT_EQ(saved->LoadState(&load, FALSE), IOResultOk);
  EXPECT_EQ(saved->AutoReparameterize(), Kx::AutoReParamCentripetal);
}

TEST_F(KxWholeCVCurveChunksTest, OlderAndForeignChunksLoadAsTheirLayoutSays) {
  KxWholeCVCurve* saved = MakeCurve(cvcurvetest::Cubic(5));
  saved->AutoReparameterize(0, Kx::AutoReParamUniform);
  // The older chunk: template and grid, no mode.
  const std::vector<uint8_t> older = CurveChunksThen(saved, [&](ChunkWriter& w) {
    w.StartChunk(kKxCVCurveOlderChunk);
    saved->Template()->Save(&w);
    saved->GetCVArray().Save(&w);
    w.FinishChunk();
  });
  KxWholeCVCurve* fromOlder = Loaded(older);
  ASSERT_NE(fromOlder, nullptr);
  EXPECT_EQ(fromOlder->AutoReparameterize(), Kx::AutoReParamOff);
  EXPECT_EQ(fromOlder->EditableCVCount(), 5);
  EXPECT_NE(CurveAt(fromOlder), nullptr);

  // A chunk of another id where the curve chunk belongs: a CV curve without its curve would load with no
  // geometry, so the load fails.
  const std::vector<uint8_t> foreign = CurveChunksThen(saved, [](ChunkWriter& w) {
    w.StartChunk(0x4242);
    w.WriteInt32(7);
    w.FinishChunk();
  });
  IOResult result = IOResultOk;
  EXPECT_EQ(Loaded(foreign, &result), nullptr);
  EXPECT_EQ(result, IOResultError);
}

TEST_F(KxWholeCVCurveChunksTest, AGridThatDoesNotMatchItsTemplateIsCutToIt) {
  KxWholeCVCurve* saved = MakeCurve(cvcurvetest::Cubic(5));
  KxObjectId2dArray longer = saved->GetCVArray();
  longer.SetSize(8, 1);
  const std::vector<uint8_t> bytes = CurveChunksThen(saved, [&](ChunkWriter& w) {
    w.StartChunk(kKxCVCurveChunk);
    saved->Template()->Save(&w);
    longer.Save(&w);
    w.FinishChunk();
  });
  KxWholeCVCurve* loaded = Loaded(bytes);
  ASSERT_NE(loaded, nullptr);
  long size1 = 0, size2 = 0;
  loaded->GetCVArray().GetSize(size1, size2);
  EXPECT_EQ(size1, 5);
  EXPECT_EQ(size2, 1);
  EXPECT_NE(CurveAt(loaded), nullptr);
}

TEST_F(KxWholeCVCurveChunksTest, DamagedChunksFailTheLoad) {
  KxWholeCVCurve* saved = MakeCurve(cvcurvetest::Cubic(5));
  const std::vector<uint8_t> whole = SaveChunks(saved);
  // Every cut inside the curve's own chunk fails cleanly (the curve chunks before it load fine).
  const std::vector<uint8_t> head = CurveChunksThen(saved, [](ChunkWriter&) {});
  for (size_t cut = head.size() + 1; cut < whole.size(); cut += 7) {
    SCOPED_TRACE(cut);
    IOResult result = IOResultOk;
    KxWholeCVCurve* loaded = Loaded(std::vector<uint8_t>(whole.begin(), whole.begin() + cut), &result);
    EXPECT_EQ(loaded, nullptr);
    EXPECT_NE(result, IOResultOk);
  }
}

TEST_F(KxWholeCVCurveChunksTest, AModelWithSharedVerticesRoundTripsThroughTheSceneFile) {
  KxWholeCVCurve* a = MakeCurve(cvcurvetest::Cubic(6), L"A");
  KxWholeCVCurve* b = MakeCurve(cvcurvetest::Cubic(5), L"B");
  auto* shared = new KxNonDependentCV(model, ZqControlVertex(5, 1, 0, 1));
  for (auto [curve, i] : {std::pair{a, 5}, std::pair{b, 0}}) {
    ReferenceTarget* old = curve->EditableCVId(i);
    curve->FuseCV(old, shared->ObjectId());
    model->DeleteObject(old, curve);
  }
  TqGeMatrix3d lift;
  lift.setToTranslation(TqGeVector3d(0, 0, 2));
  b->SetTransform(0, MakeAssignPacket(KxTransform::OvrexMat(lift)));
  a->AutoReparameterize(0, Kx::AutoReParamUniform);
  const TqGePoint3d aMid = PointAt(a, 0.5), bMid = PointAt(b, 0.5);

  KxModel* loaded = SavedAndLoaded();
  ASSERT_NE(loaded, nullptr);
  std::vector<KxWholeCVCurve*> curves = ObjectsOf<KxWholeCVCurve>(loaded);
  ASSERT_EQ(curves.size(), 2u);
  KxWholeCVCurve* la = curves[0]->Name() == std::wstring(L"A") ? curves[0] : curves[1];
  KxWholeCVCurve* lb = la == curves[0] ? curves[1] : curves[0];
  EXPECT_EQ(la->AutoReparameterize(), Kx::AutoReParamUniform);
  EXPECT_TRUE(PointAt(la, 0.5).isEqualTo(aMid));
  EXPECT_TRUE(PointAt(lb, 0.5).isEqualTo(bMid));
  EXPECT_EQ(la->EditableCVId(5), lb->EditableCVId(0));
  auto* lshared = KxNonDependentCV::Cast(loaded->GetObject(la->EditableCVId(5)));
  ASSERT_NE(lshared, nullptr);
  EXPECT_EQ(lshared->OwnerCount(), 2);
  EXPECT_EQ(KxCV::Cast(loaded->GetObject(lb->EditableCVId(1)))->OwnerId(0), lb->ObjectId());

  lshared->SetCV(0, ZqControlVertex(5, 9, 0, 1));
  Interval valid = InfiniteTimeInterval;
  TqGePoint3d end, start;
  la->GetCurve(0, valid)->Evaluate(1.0, end);
  lb->GetCurve(0, valid)->Evaluate(0.0, start);
  EXPECT_NEAR(end.y, 9.0, 1e-9);
  EXPECT_NEAR(start.y, 9.0, 1e-9);
  EXPECT_EQ(lb->EditableCVCount(), 5);
  ASSERT_EQ(lb->InsertCV(0, 0.5), Kx::Success) << "the loaded curve edits";
  // A loaded vertex deleted through the loaded model leaves its curve, which builds on.
  const int count = la->EditableCVCount();
  ASSERT_EQ(loaded->DeleteObject(0, la->EditableCVId(2), nullptr, 1), Kx::Success);
  EXPECT_EQ(la->EditableCVCount(), count - 1);
  lshared->SetCV(0, ZqControlVertex(5, 3, 0, 1));
  EXPECT_NE(la->GetCurve(0, valid), nullptr);
  EXPECT_NE(lb->GetCurve(0, valid), nullptr);
}

TEST_F(KxWholeCVCurveChunksTest, ATruncatedSceneFailsToLoadAndLeavesNothingBehind) {
  MakeCurve(cvcurvetest::Cubic(6));
  std::vector<uint8_t> bytes;
  std::string text;
  ASSERT_TRUE(SceneFile::Save(model, bytes, {}, &text)) << text;
  for (size_t cut = 8; cut < bytes.size(); cut += 53) {
    ReferenceTarget* loaded =
        SceneFile::Load(std::vector<uint8_t>(bytes.begin(), bytes.begin() + cut), &text);
    EXPECT_EQ(loaded, nullptr) << cut;
  }
}

// Damaged bytes anywhere in a scene with CV curves: the load fails, or the model it gives builds,
// draws, edits and deletes its curves without touching anything that is not there.
TEST_F(KxWholeCVCurveChunksTest, ACorruptedSceneLoadsNothingBrokenOrNothingAtAll) {
  KxWholeCVCurve* a = MakeCurve(cvcurvetest::Cubic(5), L"A");
  MakeCurve(cvcurvetest::ClosedCubic(), L"B");
  a->AutoReparameterize(0, Kx::AutoReParamUniform);
  std::vector<uint8_t> bytes;
  std::string text;
  ASSERT_TRUE(SceneFile::Save(model, bytes, {}, &text)) << text;
  int survived = 0;
  for (size_t at = 0; at < bytes.size(); at += 5) {
    std::vector<uint8_t> damaged = bytes;
    damaged[at] ^= 0x5A;
    ReferenceTarget* root = SceneFile::Load(damaged, &text);
    if (root == nullptr) continue;
    ReferenceHolder keep;
    keep.Add(root);
    auto* loaded = dynamic_cast<KxModel*>(root);
    if (loaded == nullptr) continue;
    ++survived;
    for (KxWholeCVCurve* curve : ObjectsOf<KxWholeCVCurve>(loaded)) {
      Interval valid = InfiniteTimeInterval;
      curve->GetCurve(0, valid);
      curve->GetPolyLine(0);
      for (int i = 0; i < curve->EditableCVCount(); ++i) curve->EditableCVPoint(0, i);
      curve->InsertCV(0, 0.5);
      curve->Close(0);
      loaded->DeleteObject(0, curve->ObjectId(), nullptr, 1);
    }
  }
  EXPECT_GT(survived, 0) << "some damage (names, values) still loads";
}

}  // namespace
