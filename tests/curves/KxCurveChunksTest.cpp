// The curve chunk: the current form round trip, the two older forms, unknown and damaged chunks, the
// undo snapshot, and the trimmed class's own chunk.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "core/KxUndoBuffer.h"
#include "core/KxUndoILoad.h"
#include "core/KxUndoISave.h"
#include "curves/CurveTestObjects.h"
#include "host/ChunkStream.h"

namespace {

using curvetest::LineCurve;
using curvetest::TrimmedLine;

// The geometry chunks of a curve without a model, autoCreated as given, then tail.
std::vector<uint8_t> CurveBody(int autoCreated, const std::function<void(ChunkWriter&)>& tail) {
  // The donor has neither model nor shape, as only its geometry part is wanted. The qualified Save
  // call bypasses the curve class's own override, so no curve chunk is written and tail decides
  // what stands in its place. AutoCreated has to be set before saving, because chunk 1000 takes
  // its trimmed flag from it on loading.
  LineCurve donor(nullptr, nullptr);
  donor.SetAutoCreated(autoCreated);
  ChunkWriter writer;
  EXPECT_EQ(donor.KxGeometry::Save(&writer), IOResultOk);
  tail(writer);
  return writer.TakeBytes();
}

IOResult LoadInto(KxCurve& curve, const std::vector<uint8_t>& bytes) {
  // The result is handed back unchecked, so that cases with damaged chunks can compare it.
  ChunkReader reader(bytes);
  return curve.Load(&reader);
}

TEST(KxCurveChunksTest, TheCurrentChunkRoundTrips) {
  const ZqCVCurve segment = curvetest::Segment();
  LineCurve saved(nullptr, &segment);
  saved.SetHasBeenTrimmed(1);
  saved.SetMaterialId(5);
  ChunkWriter writer;
  ASSERT_EQ(saved.Save(&writer), IOResultOk);
  const std::vector<uint8_t> bytes = writer.TakeBytes();

  LineCurve loaded(nullptr, &segment);
  Interval valid = InfiniteTimeInterval;
  // Fills the cache before loading; otherwise the last check would pass on a curve that had never
  // cached anything.
  ASSERT_NE(loaded.GetCurve(0, valid), nullptr);
  ASSERT_EQ(LoadInto(loaded, bytes), IOResultOk);
  EXPECT_EQ(loaded.HasBeenTrimmed(), 1);
  EXPECT_EQ(loaded.MaterialId(), 5);
  EXPECT_FALSE(loaded.HasCachedCurve()) << "loading empties the caches";
}

TEST(KxCurveChunksTest, OlderAndUnknownChunksLoadAsTheirLayoutSays) {
  // The two expected fields are compared only after a successful load, so their values in the
  // short-chunk rows have no effect.
  struct Case {
    const char* name;
    int autoCreated;
    std::function<void(ChunkWriter&)> tail;
    IOResult result;
    int hasBeenTrimmed;
    int material;
  };
  // Chunk 1000 is empty and the flag follows AutoCreated, 1010 stores the flag, and 1020 stores
  // the flag and then the material id. A missing or zero id gives material 1. The unknown and
  // absent chunk rows set AutoCreated to 1 and still expect flag 0, since only chunk 1000 copies
  // it.
  const Case cases[] = {
      {"1000 takes AutoCreated", 1, [](ChunkWriter& w) { w.StartChunk(1000), w.FinishChunk(); }, IOResultOk,
       1, 1},
      {"1000 without AutoCreated", 0, [](ChunkWriter& w) { w.StartChunk(1000), w.FinishChunk(); }, IOResultOk,
       0, 1},
      {"1010", 0, [](ChunkWriter& w) { w.StartChunk(1010), w.WriteInt32(1), w.FinishChunk(); }, IOResultOk, 1,
       1},
      {"1020", 0,
       [](ChunkWriter& w) { w.StartChunk(1020), w.WriteInt32(0), w.WriteInt32(9), w.FinishChunk(); },
       IOResultOk, 0, 9},
      {"1020 with material 0", 0,
       [](ChunkWriter& w) { w.StartChunk(1020), w.WriteInt32(1), w.WriteInt32(0), w.FinishChunk(); },
       IOResultOk, 1, 1},
      {"unknown id skipped", 1, [](ChunkWriter& w) { w.StartChunk(7777), w.WriteInt32(1), w.FinishChunk(); },
       IOResultOk, 0, 1},
      {"no curve chunk", 1, [](ChunkWriter&) {}, IOResultOk, 0, 1},
      {"short 1020", 0, [](ChunkWriter& w) { w.StartChunk(1020), w.WriteInt32(1), w.FinishChunk(); },
       IOResultError, 0, 4},
      {"short 1010", 0, [](ChunkWriter& w) { w.StartChunk(1010), w.FinishChunk(); }, IOResultError, 0, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LineCurve curve(nullptr, nullptr);
    // Differs from the ids the successful rows expect, so a load that left the field alone would
    // show up as 4 where 1 is due.
    curve.SetMaterialId(4);
    const IOResult result = LoadInto(curve, CurveBody(c.autoCreated, c.tail));
    EXPECT_EQ(result, c.result);
    if (result != IOResultOk) continue;
    EXPECT_EQ(curve.HasBeenTrimmed(), c.hasBeenTrimmed);
    EXPECT_EQ(curve.MaterialId(), c.material);
  }
}

TEST(KxCurveChunksTest, TheSnapshotCarriesBothFields) {
  LineCurve saved(nullptr, nullptr);
  saved.SetName(L"Snap");
  saved.SetHasBeenTrimmed(1);
  saved.SetMaterialId(6);
  KxUndoBuffer buffer;
  {
    // The inner scope ends the saver before the loader opens the same buffer.
    KxUndoISave save(&buffer);
    ASSERT_EQ(saved.SaveState(&save, TRUE), IOResultOk);
  }
  LineCurve loaded(nullptr, nullptr);
  {
    KxUndoILoad load(&buffer);
    ASSERT_EQ(loaded.LoadState(&load, TRUE), IOResultOk);
  }
  EXPECT_EQ(loaded.HasBeenTrimmed(), 1);
  EXPECT_EQ(loaded.MaterialId(), 6);
  EXPECT_STREQ(loaded.Name(), L"Snap");
}

TEST(KxCurveChunksTest, TheTrimmedClassAddsOneEmptyChunk) {
  TrimmedLine saved(nullptr, nullptr);
  saved.SetMaterialId(3);
  ChunkWriter writer;
  ASSERT_EQ(saved.Save(&writer), IOResultOk);
  const std::vector<uint8_t> bytes = writer.TakeBytes();
  TrimmedLine loaded(nullptr, nullptr);
  ASSERT_EQ(LoadInto(loaded, bytes), IOResultOk);
  EXPECT_EQ(loaded.MaterialId(), 3);

  // Whatever id that chunk has, it is read over.
  TrimmedLine other(nullptr, nullptr);
  // Puts 1020 with flag 0 and material 2 in front, then chunk 4242 with an integer inside where
  // the trimmed class's empty chunk would stand. Loading has to pass over both the odd id and its
  // content, and still keep the material read before it.
  const std::vector<uint8_t> odd = CurveBody(0, [](ChunkWriter& w) {
    w.StartChunk(1020), w.WriteInt32(0), w.WriteInt32(2), w.FinishChunk();
    w.StartChunk(4242), w.WriteInt32(5), w.FinishChunk();
  });
  ASSERT_EQ(LoadInto(other, odd), IOResultOk);
  EXPECT_EQ(other.MaterialId(), 2);
}

}  // namespace
