// TessApprox: construction, field-by-field equality, and its chunks: a round trip inside an entered
// chunk, tolerance of missing and unknown chunks, and a clean failure on damaged ones.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "host/ChunkStream.h"
#include "host/TessApprox.h"

namespace {

// Sets fifteen fields, eight through the constructor and seven by assignment. A new field belongs
// here and in the list of changes in the equality test, or neither the round trip nor the
// comparison covers it.
TessApprox Distinct() {
  TessApprox t(5, 15.0f, 5.0f, 10.0f, 1, 2, 3, 0.01f);
  t.viewDep = 1;
  t.uSteps = 6;
  t.vSteps = 7;
  t.maxTris = 9000;
  t.isoU = 11;
  t.isoV = 12;
  t.aux = 13;
  return t;
}

// Writes t inside chunk 10000, optionally surrounded by extra chunks inside it.
std::vector<uint8_t> SavedInside(const TessApprox& t, const std::function<void(ChunkWriter&)>& extra = {}) {
  ChunkWriter w;
  w.StartChunk(10000);
  // Runs before and after Save, so Load meets the extra chunks both ahead of the first field and
  // behind the last.
  if (extra) extra(w);
  EXPECT_EQ(t.Save(&w), IOResultOk);
  if (extra) extra(w);
  w.FinishChunk();
  EXPECT_FALSE(w.HasError());
  return w.TakeBytes();
}

IOResult LoadInside(const std::vector<uint8_t>& bytes, TessApprox& t) {
  ChunkReader r(bytes);
  // Load reads the chunks at the reader's current level, so the enclosing chunk has to be entered
  // first. Failing to enter gives the same kind of result as a failed Load.
  if (r.EnterChunk() != IOResultOk) return IOResultError;
  const IOResult res = t.Load(&r);
  r.LeaveChunk();
  return res;
}

TEST(TessApprox, ConstructorSetsItsEightValues) {
  const TessApprox t(5, 20.0f, 20.0f, 15.0f, 0, 0, 3, 0.01f);
  EXPECT_EQ(t.type, 5);
  EXPECT_EQ(t.dist, 20.0f);
  EXPECT_EQ(t.edge, 20.0f);
  EXPECT_EQ(t.angle, 15.0f);
  EXPECT_EQ(t.subdivStyle, 0);
  EXPECT_EQ(t.minSub, 0);
  EXPECT_EQ(t.maxSub, 3);
  EXPECT_EQ(t.merge, 0.01f);
  // Fields that the constructor takes no argument for must match those of a default record.
  const TessApprox d;
  EXPECT_EQ(t.uSteps, d.uSteps);
  EXPECT_EQ(t.isoV, d.isoV);
  EXPECT_EQ(TessApprox(), TessApprox());
}

TEST(TessApprox, EqualityLooksAtEveryField) {
  // Each entry changes one field, so a field left out of operator== fails under its own index.
  const std::vector<std::function<void(TessApprox&)>> changes = {
      [](TessApprox& t) { t.type++; },     [](TessApprox& t) { t.subdivStyle++; },
      [](TessApprox& t) { t.viewDep++; },  [](TessApprox& t) { t.uSteps++; },
      [](TessApprox& t) { t.vSteps++; },   [](TessApprox& t) { t.minSub++; },
      [](TessApprox& t) { t.maxSub++; },   [](TessApprox& t) { t.maxTris++; },
      [](TessApprox& t) { t.merge += 1; }, [](TessApprox& t) { t.angle += 1; },
      [](TessApprox& t) { t.dist += 1; },  [](TessApprox& t) { t.edge += 1; },
      [](TessApprox& t) { t.isoU++; },     [](TessApprox& t) { t.isoV++; },
      [](TessApprox& t) { t.aux++; },
  };
  for (size_t i = 0; i < changes.size(); ++i) {
    TessApprox t = Distinct();
    changes[i](t);
    EXPECT_NE(t, Distinct()) << i;
    EXPECT_FALSE(t == Distinct()) << i;
  }
}

TEST(TessApprox, SaveAndLoadRoundTripInsideAChunk) {
  const std::vector<uint8_t> bytes = SavedInside(Distinct());
  TessApprox back;
  ASSERT_EQ(LoadInside(bytes, back), IOResultOk);
  EXPECT_EQ(back, Distinct());
}

TEST(TessApprox, UnknownChunksAreSkippedAndMissingOnesKeepTheirFields) {
  const std::vector<uint8_t> bytes = SavedInside(Distinct(), [](ChunkWriter& w) {
    // Load must step over this chunk as a whole; walking into it could take the inner 99 for a
    // field value.
    w.StartChunk(0x7777);
    w.WriteInt32(99);
    w.StartChunk(0x2A00);  // nested deeper: not a field of this level
    w.WriteInt32(99);
    w.FinishChunk();
    w.FinishChunk();
  });
  TessApprox back;
  ASSERT_EQ(LoadInside(bytes, back), IOResultOk);
  EXPECT_EQ(back, Distinct());

  ChunkWriter w;
  w.StartChunk(10000);
  w.FinishChunk();
  const std::vector<uint8_t> empty = w.TakeBytes();
  // Starts from set values rather than defaults, because an empty chunk must succeed without
  // resetting anything.
  TessApprox kept = Distinct();
  ASSERT_EQ(LoadInside(empty, kept), IOResultOk);
  EXPECT_EQ(kept, Distinct());
}

TEST(TessApprox, DamagedChunksFailAndLeaveTheRecord) {
  const std::vector<uint8_t> good = SavedInside(Distinct());
  unsigned short firstId = 0;
  {
    ChunkReader r(good);
    ASSERT_EQ(r.EnterChunk(), IOResultOk);
    // Taken from a real save, so the damaged chunks below carry an id that Load recognises and
    // cannot skip as unknown.
    firstId = r.UpcomingChunkId();
    ASSERT_NE(firstId, 0);
  }

  // A field chunk too short for its value.
  ChunkWriter shortField;
  shortField.StartChunk(10000);
  shortField.StartChunk(firstId);
  shortField.WriteUInt16(1);
  shortField.FinishChunk();
  shortField.FinishChunk();
  // A chunk header whose length runs past its parent.
  ChunkWriter overlong;
  overlong.StartChunk(10000);
  overlong.StartChunk(firstId);
  // This first chunk is whole, so a Load that stored values as it went would already have written
  // the 4 before meeting the bad header. The record stays untouched only if the fields are
  // committed after everything has been read.
  overlong.WriteInt32(4);
  overlong.FinishChunk();
  // Claims a length of 1000 with a single 32-bit value behind it. It opens no chunk that needs
  // finishing, so the FinishChunk below closes 10000.
  overlong.WriteChunkHeader(firstId, 1000);
  overlong.WriteInt32(4);
  overlong.FinishChunk();

  for (ChunkWriter* w : {&shortField, &overlong}) {
    const std::vector<uint8_t> bytes = w->TakeBytes();
    TessApprox t;
    EXPECT_NE(LoadInside(bytes, t), IOResultOk);
    EXPECT_EQ(t, TessApprox());
  }
  TessApprox t;
  // A null stream is reported as an error by both directions, not dereferenced.
  EXPECT_EQ(t.Load(nullptr), IOResultError);
  EXPECT_EQ(t.Save(nullptr), IOResultError);
}

}  // namespace
