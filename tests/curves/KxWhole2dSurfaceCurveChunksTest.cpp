// The surface-space curve's chunks and snapshot: a model with a trimming curve, a trimmed curve and a
// fused vertex through the scene file; the older data chunk and the stored chord-length mode; damaged,
// truncated and corrupted files failing cleanly; the undo snapshot of an edit and of a trim.
#include <gtest/gtest.h>

#include <functional>

#include "SurfaceCurveTestSupport.h"
#include "core/KxModel.h"
#include "core/KxValueIo.h"
#include "curves/KxTrimmed2dSurfaceCurve.h"
#include "host/ChunkStream.h"
#include "host/ReferenceHolder.h"
#include "host/SceneFile.h"
#include "params/KxCurveParameterPoint.h"
#include "support/SceneRoundTrip.h"

namespace {

using sceneroundtrip::ObjectsOf;
using surfacecurvetest::DistanceToSurface;
using surfacecurvetest::SurfaceCurveFixture;

class KxWhole2dSurfaceCurveChunksTest : public SurfaceCurveFixture {
 protected:
  KxModel* SavedAndLoaded() { return sceneroundtrip::SavedAndLoaded(model, holder); }
  template <class T>
  static T* Named(KxModel* m, const wchar_t* name) {
    for (T* o : ObjectsOf<T>(m))
      if (std::wstring(o->Name()) == name) return o;
    return nullptr;
  }
  // Loads bytes into a loading-form curve and runs the fix-ups and post-load steps.
  KxWhole2dSurfaceCurve* Loaded(const std::vector<uint8_t>& bytes,
                                const std::vector<ReferenceTarget*>& table) {
    auto* curve = new KxWhole2dSurfaceCurve();
    holder.Add(curve);
    ChunkReader reader(bytes);
    reader.SetReferenceTable(table);
    // A load refused at any step (a reference the file does not hold included) gives nothing.
    if (curve->Load(&reader) != IOResultOk || !reader.RunPointerFixups() || !reader.RunPostLoadCallbacks())
      return nullptr;
    return curve;
  }
};

TEST_F(KxWhole2dSurfaceCurveChunksTest, AModelOfSurfaceCurvesRoundTripsThroughTheSceneFile) {
  KxWhole2dSurfaceCurve* loop = MakeLoop();
  ASSERT_EQ(loop->TrimSurface(Kx::TrimKeepOther), Kx::Success);
  loop->AutoReparameterize(0, Kx::AutoReParamUniform);
  KxWhole2dSurfaceCurve* open = MakeCurve(*surfacecurvetest::OpenUV(*Kernel(), 7), nullptr, L"Open");
  ASSERT_EQ(model->FuseCV(loop->EditableCVId(0), open->EditableCVId(6)), Kx::Success);
  auto* point = new KxCurveParameterPoint(model, open, 0.5, KxOffsetXYZ, 0);
  ASSERT_EQ(point->TrimCurve(Kx::TrimKeep), Kx::Success);
  const TqGePoint3d loopMid = PointAt(loop, 0.3), openMid = PointAt(open, 0.3);

  KxModel* loaded = SavedAndLoaded();
  ASSERT_NE(loaded, nullptr);
  auto* lloop = Named<KxWhole2dSurfaceCurve>(loaded, L"UV1");
  auto* lopen = Named<KxWhole2dSurfaceCurve>(loaded, L"Open");
  ASSERT_NE(lloop, nullptr);
  ASSERT_NE(lopen, nullptr);
  EXPECT_EQ(lloop->CVCount(), 8);
  EXPECT_EQ(lloop->IsPeriodic(), 1);
  EXPECT_EQ(lloop->AutoReparameterize(), Kx::AutoReParamUniform);
  EXPECT_EQ(lloop->TrimType(), Kx::TrimKeepOther);
  KxSurface* lsurface = lloop->InputSurface();
  ASSERT_NE(lsurface, nullptr);
  ASSERT_NE(lloop->TrimmedSurface(), nullptr);
  EXPECT_EQ(KxTrimmedSurface::Cast(lloop->TrimmedSurface())->TrimCurveGenerator(), lloop);
  EXPECT_NE(SurfaceAt(lloop->TrimmedSurface()), nullptr);
  EXPECT_LT(PointAt(lloop, 0.3).distanceTo(loopMid), 1e-9);
  EXPECT_LT(PointAt(lopen, 0.3).distanceTo(openMid), 1e-9);
  EXPECT_EQ(lloop->EditableCVId(0), lopen->EditableCVId(6));
  EXPECT_EQ(ObjectsOf<KxTrimmed2dSurfaceCurve>(loaded).size(), 1u);
  // The loaded curves edit and trim as the saved ones did.
  ASSERT_EQ(lopen->InsertCV(0, 0.3), Kx::Success);
  EXPECT_LT(DistanceToSurface(*SurfaceAt(lsurface), PointAt(lopen, 0.6)), 1e-9);
  ASSERT_EQ(lloop->TrimSurface(Kx::TrimNone), Kx::Success);
  EXPECT_EQ(ObjectsOf<KxTrimmedSurface>(loaded).size(), 0u);
}

TEST_F(KxWhole2dSurfaceCurveChunksTest, TheOlderDataChunkAndTheStoredModes) {
  KxWhole2dSurfaceCurve* saved = MakeOpen(6);
  for (int32_t mode : {0, 1, 2, 3}) {
    SCOPED_TRACE(mode);
    for (bool older : {false, true}) {
      // The curve chunks, then 1100 with the data chunk written here, the surface and the id list.
      ChunkWriter writer;
      ASSERT_EQ(saved->KxCurve::Save(&writer), IOResultOk);
      writer.StartChunk(kKx2dSurfaceCurveChunk);
      writer.StartChunk(older ? kKx2dSurfaceCurveOlderDataChunk : kKx2dSurfaceCurveDataChunk);
      const ZqCVCurveOnSurface* t = saved->Template();
      int order = 0, rational = 0, c = 0, d = 0;
      TqArray<ZqControlVertex> cvs;
      TqArray<double> knots;
      ASSERT_EQ(t->UVNurbsCurveData(order, rational, c, cvs, d, knots), ZqI::eOk);
      KxWriteRaws(&writer, int32_t(0), int32_t(-1), int32_t(c), int32_t(order), int32_t(rational), int32_t(0),
                  int32_t(c));
      for (int i = 0; i < c; ++i) KxWriteRaws(&writer, cvs[i].x, cvs[i].y, cvs[i].z, cvs[i].w);
      KxWriteInt32(&writer, d);
      for (int i = 0; i < d; ++i) KxWriteRaws(&writer, knots[i]);
      if (!older) KxWriteInt32(&writer, mode);
      writer.FinishChunk();
      std::unique_ptr<ZqSurface> s(t->GenerateTheZqSurface());
      ASSERT_EQ(s->Save(&writer), IOResultOk);
      KxObjectId2dArray ids;
      saved->GetCVArray(ids);
      ASSERT_EQ(ids.Save(&writer), IOResultOk);
      writer.FinishChunk();
      const std::vector<ReferenceTarget*> table = writer.ReferenceTable();
      KxWhole2dSurfaceCurve* loaded = Loaded(writer.TakeBytes(), table);
      ASSERT_NE(loaded, nullptr);
      const int expected = older ? 0 : (mode == 1 ? 2 : mode);
      EXPECT_EQ(loaded->AutoReparameterize(), expected);
      EXPECT_EQ(loaded->CVCount(), 6);
      EXPECT_EQ(loaded->Template()->UVNumberOfCV(), 6);
    }
  }
}

TEST_F(KxWhole2dSurfaceCurveChunksTest, DamagedChunksFailCleanly) {
  KxWhole2dSurfaceCurve* saved = MakeOpen(6);
  ChunkWriter writer;
  ASSERT_EQ(saved->Save(&writer), IOResultOk);
  const std::vector<ReferenceTarget*> table = writer.ReferenceTable();
  const std::vector<uint8_t> bytes = writer.TakeBytes();
  ASSERT_NE(Loaded(bytes, table), nullptr);
  EXPECT_EQ(Loaded(bytes, table)->CVCount(), 6);
  // Every cut loads nothing; every flipped byte either loads a usable curve or nothing.
  for (size_t cut = 0; cut < bytes.size(); cut += 7)
    EXPECT_EQ(Loaded(std::vector<uint8_t>(bytes.begin(), bytes.begin() + cut), table), nullptr) << cut;
  for (size_t at = 0; at < bytes.size(); at += 3) {
    std::vector<uint8_t> damaged = bytes;
    damaged[at] ^= 0xA5;
    if (KxWhole2dSurfaceCurve* curve = Loaded(damaged, table)) {
      EXPECT_LE(curve->CVCount(), 64);
      if (curve->Template() != nullptr) {
        EXPECT_TRUE(curve->Template()->IsValid());
      }
    }
  }
  // A curve chunk of another id is no surface-space curve.
  ChunkWriter other;
  ASSERT_EQ(saved->KxCurve::Save(&other), IOResultOk);
  other.StartChunk(kKx2dSurfaceCurveChunk + 1);
  other.FinishChunk();
  EXPECT_EQ(Loaded(other.TakeBytes(), other.ReferenceTable()), nullptr);
}

TEST_F(KxWhole2dSurfaceCurveChunksTest, ADamagedSceneLoadsNothingBrokenOrNothingAtAll) {
  // Without a trim: every damaged variant would cut a surface, a slow kernel operation.
  KxWhole2dSurfaceCurve* loop = MakeLoop();
  ASSERT_EQ(model->FuseCV(loop->EditableCVId(0), MakeOpen(5)->EditableCVId(4)), Kx::Success);
  std::vector<uint8_t> bytes;
  std::string text;
  ASSERT_TRUE(SceneFile::Save(model, bytes, {}, &text)) << text;
  for (size_t cut = 8; cut < bytes.size(); cut += 97)
    EXPECT_EQ(SceneFile::Load(std::vector<uint8_t>(bytes.begin(), bytes.begin() + cut), &text), nullptr)
        << cut;
  for (size_t at = 0; at < bytes.size(); at += 11) {
    std::vector<uint8_t> damaged = bytes;
    damaged[at] ^= 0x5A;
    ReferenceTarget* root = SceneFile::Load(damaged, &text);
    if (root == nullptr) continue;
    ReferenceHolder keep;
    keep.Add(root);
    auto* loaded = dynamic_cast<KxModel*>(root);
    if (loaded == nullptr) continue;
    // A damaged file may tie objects together in ways a saved one never does: each step may delete
    // the curve, so it is looked up (by id value alone) before every step.
    for (KxWhole2dSurfaceCurve* curve : ObjectsOf<KxWhole2dSurfaceCurve>(loaded)) {
      ReferenceTarget* id = curve->ObjectId();
      const std::vector<std::function<void()>> steps = {
          [&] { curve->GetPolyLine(0); },
          [&] {
            for (int i = 0; i < curve->EditableCVCount(); ++i) curve->EditableCVPoint(0, i);
          },
          [&] { curve->InsertCV(0, 0.5); },
          [&] { curve->RemoveCV(0, curve->EditableCVId(1)); },
          [&] { loaded->DeleteObject(0, id, nullptr, 1); },
      };
      for (const auto& step : steps) {
        if (loaded->FindObject(id) == nullptr) break;
        step();
      }
    }
  }
}

TEST_F(KxWhole2dSurfaceCurveChunksTest, UndoSnapshotsGiveBackTheTrimAndTheTemplate) {
  KxWhole2dSurfaceCurve* loop = MakeLoop();
  Undoable([&] { ASSERT_EQ(loop->TrimSurface(Kx::TrimKeep), Kx::Success); });
  KxSurface* trimmed = loop->TrimmedSurface();
  ASSERT_NE(trimmed, nullptr);
  Undoable([&] { ASSERT_EQ(loop->Rebuild(0, 11, Kx::Centripetal), Kx::Success); });
  Undoable([&] { ASSERT_EQ(loop->AutoReparameterize(0, Kx::AutoReParamChordLength), Kx::Success); });
  EXPECT_EQ(loop->CVCount(), 11);
  ASSERT_TRUE(theHold.Restore());
  ASSERT_TRUE(theHold.Restore());
  EXPECT_EQ(loop->CVCount(), 8);
  EXPECT_EQ(loop->TrimmedSurface(), trimmed);
  ASSERT_TRUE(theHold.Restore());
  EXPECT_EQ(loop->TrimType(), Kx::TrimNone);
  EXPECT_EQ(loop->TrimmedSurface(), nullptr);
  ASSERT_TRUE(theHold.Redo());
  ASSERT_TRUE(theHold.Redo());
  ASSERT_TRUE(theHold.Redo());
  EXPECT_EQ(loop->TrimType(), Kx::TrimKeep);
  EXPECT_NE(loop->TrimmedSurface(), nullptr);
  EXPECT_EQ(loop->CVCount(), 11);
  // A snapshot reads a stored chord-length mode as centripetal, as files do.
  EXPECT_EQ(loop->AutoReparameterize(), Kx::AutoReParamCentripetal);
  EXPECT_LT(DistanceToSurface(*Kernel(), PointAt(loop, 0.7)), 1e-9);
}

}  // namespace
