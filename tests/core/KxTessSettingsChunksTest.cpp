// The tessellation settings records (KxZqCurveApprox, KxCurveApprox, KxSurfaceApprox): copies and
// comparison, their chunks round-tripping through scene streams and undo snapshots, chunks read in any
// order, the older preset-number chunks, and damaged chunks that fail and leave the record as it was.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "IdTestSupport.h"
#include "KxConfigTestSupport.h"
#include "core/KxCurveApprox.h"
#include "core/KxSurfaceApprox.h"
#include "core/KxUndoBuffer.h"
#include "core/KxUndoILoad.h"
#include "core/KxUndoISave.h"
#include "core/KxZqCurveApprox.h"
#include "host/ChunkStream.h"
#include "host/TessApprox.h"

namespace {

// The three records differ from one another in type, distances, angle and subdivision limits, so a
// record that lands in the wrong slot fails its comparison.
const TessApprox kA(5, 20, 20, 15, 0, 0, 3, 0.01f);
const TessApprox kB(4, 1, 2, 3, 1, 1, 6, 0);
const TessApprox kC(2, 7, 8, 9, 0, 2, 4, 0.5f);

// Saves into an undo buffer and loads from the same buffer. A failed save comes back as
// IOResultError, so callers check one result for both halves.
template <class T>
IOResult UndoRoundTrip(const T& from, T& to) {
  KxUndoBuffer buffer;
  KxUndoISave save(&buffer);
  if (from.Save(&save) != IOResultOk) return IOResultError;
  KxUndoILoad load(&buffer);
  return to.Load(&load);
}

// Loads to from chunks written by hand.
template <class T>
IOResult LoadWritten(const std::function<void(ChunkWriter&)>& write, T& to) {
  // Nothing checks the written chunks here, which lets callers pass deliberately damaged ones. The
  // bytes sit in a local declared before the reader, so they outlast it.
  ChunkWriter w;
  write(w);
  std::vector<uint8_t> bytes = w.TakeBytes();
  ChunkReader r(bytes);
  return to.Load(&r);
}

void Int32Chunk(ChunkWriter& w, unsigned short id, int32_t v) {
  w.StartChunk(id);
  w.WriteInt32(v);
  w.FinishChunk();
}

// The record writes chunks of its own inside this one, so its data lies one level deeper than an
// Int32Chunk value.
void RecordChunk(ChunkWriter& w, unsigned short id, const TessApprox& t) {
  w.StartChunk(id);
  t.Save(&w);
  w.FinishChunk();
}

// Takes the left side as a pointer so that a missing record is reported as a failed check instead
// of being dereferenced.
bool Same(const TessApprox* a, const TessApprox& b) { return a != nullptr && *a == b; }

// --- KxZqCurveApprox ---

TEST(KxZqCurveApprox, DefaultsCopiesAndEquality) {
  const KxZqCurveApprox d;
  EXPECT_EQ(d.Mode(), 0);
  EXPECT_EQ(d.Plain(), 1);
  EXPECT_EQ(d.Steps(), 8);
  const KxZqCurveApprox copy(KxZqCurveApprox(2, 0, 16));
  EXPECT_TRUE(copy == KxZqCurveApprox(2, 0, 16));
  // Each of these three differs from the defaults 0, 1, 8 in a single field, so a comparison that
  // forgets one field is caught.
  EXPECT_FALSE(d == KxZqCurveApprox(1, 1, 8));
  EXPECT_FALSE(d == KxZqCurveApprox(0, 0, 8));
  EXPECT_FALSE(d == KxZqCurveApprox(0, 1, 9));
}

TEST(KxZqCurveApprox, RoundTripsThroughSceneAndUndoStreams) {
  const KxZqCurveApprox from(3, 0, 12);
  KxZqCurveApprox scene, undo;
  EXPECT_EQ(SaveAndLoad(from, scene), IOResultOk);
  EXPECT_TRUE(scene == from);
  EXPECT_EQ(UndoRoundTrip(from, undo), IOResultOk);
  EXPECT_TRUE(undo == from);
}

// Chunk 2500 carries the mode, 2501 the plain value and 2502 the steps. They arrive with the last
// first and an unknown 2600 between, so 5, 5, 5 becomes 1, 5, 40.
TEST(KxZqCurveApprox, ReadsChunksInAnyOrderAndSkipsOthers) {
  KxZqCurveApprox to(5, 5, 5);
  ASSERT_EQ(LoadWritten(
                [](ChunkWriter& w) {
                  Int32Chunk(w, 2502, 40);
                  Int32Chunk(w, 2600, 99);
                  Int32Chunk(w, 2500, 1);
                },
                to),
            IOResultOk);
  EXPECT_TRUE(to == KxZqCurveApprox(1, 5, 40));  // 2501 absent: kept
}

// Both cases begin with a good 2500 holding 7. The loader must hold that value back until the
// whole load has succeeded: the record has to stay 2, 2, 2 and not become 7, 2, 2.
TEST(KxZqCurveApprox, DamagedChunkFailsAndKeepsTheRecord) {
  const std::function<void(ChunkWriter&)> damaged[] = {
      [](ChunkWriter& w) {
        Int32Chunk(w, 2500, 7);
        w.StartChunk(2501);
        // Two bytes where the loader reads a four-byte value.
        w.WriteUInt16(1);  // a value cut short
        w.FinishChunk();
      },
      [](ChunkWriter& w) {
        Int32Chunk(w, 2500, 7);
        // The header announces 400 bytes and nothing follows it.
        w.WriteChunkHeader(2502, 400);  // runs past the data
      },
  };
  for (const auto& write : damaged) {
    KxZqCurveApprox to(2, 2, 2);
    EXPECT_NE(LoadWritten(write, to), IOResultOk);
    EXPECT_TRUE(to == KxZqCurveApprox(2, 2, 2));
  }
}

// --- KxCurveApprox ---

KxCurveApprox Curve(const TessApprox* view, const TessApprox* render, int32_t renderLock, int32_t viewLock) {
  KxCurveApprox c;
  // A null argument leaves that record absent, which is how the tests build partly filled
  // settings.
  if (view) c.SetView(*view);
  if (render) c.SetRender(*render);
  // The render lock comes before the view lock in the arguments, the reverse of the two records.
  c.SetRenderLock(renderLock);
  c.SetViewLock(viewLock);
  return c;
}

TEST(KxCurveApprox, DefaultsAndDeepCopies) {
  const KxCurveApprox d;
  EXPECT_EQ(d.View(), nullptr);
  EXPECT_EQ(d.Render(), nullptr);
  EXPECT_EQ(d.RenderLock(), 1);
  EXPECT_EQ(d.ViewLock(), 1);

  const KxCurveApprox original = Curve(&kA, nullptr, 0, 1);
  KxCurveApprox copy(original);
  ASSERT_NE(copy.View(), nullptr);
  // Different addresses show that the copy has a record of its own; the change of angle below then
  // must not reach the original's 15.
  EXPECT_NE(copy.View(), original.View());
  EXPECT_EQ(copy.Render(), nullptr);
  EXPECT_EQ(copy.RenderLock(), 0);
  copy.View()->angle = 1;
  EXPECT_FLOAT_EQ(original.View()->angle, 15);

  // Starts with both records set, so the assignment has to replace the view and also drop the
  // render record that the source lacks. The view lock goes from 0 to 1.
  KxCurveApprox assigned = Curve(&kB, &kC, 1, 0);
  assigned = original;
  EXPECT_TRUE(Same(assigned.View(), kA));
  EXPECT_EQ(assigned.Render(), nullptr);
  EXPECT_EQ(assigned.ViewLock(), 1);
}

TEST(KxCurveApprox, EqualityComparesRecordsNotLocks) {
  // Expected results for equality: a record missing on one side makes a difference, one missing on
  // both sides does not, and the locks never count.
  const struct {
    const char* what;
    KxCurveApprox a, b;
    bool equal;
  } cases[] = {
      {"same records, other locks", Curve(&kA, &kB, 1, 1), Curve(&kA, &kB, 0, 0), true},
      {"render differs", Curve(&kA, &kB, 1, 1), Curve(&kA, &kC, 1, 1), false},
      {"view differs", Curve(&kA, &kB, 1, 1), Curve(&kC, &kB, 1, 1), false},
      {"one render missing", Curve(&kA, &kB, 1, 1), Curve(&kA, nullptr, 1, 1), false},
      {"both renders missing", Curve(&kA, nullptr, 1, 1), Curve(&kA, nullptr, 1, 1), true},
      {"nothing on either side", KxCurveApprox(), KxCurveApprox(), true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.a == c.b, c.equal) << c.what;
    // Compared the other way round too, so that in the uneven case the missing record is once on
    // the left and once on the right.
    EXPECT_EQ(c.b == c.a, c.equal) << c.what;
  }
}

TEST(KxCurveApprox, RoundTripsThroughSceneAndUndoStreams) {
  // Covers both records, one record and none, because an absent record must come back absent and
  // not as a default one.
  const KxCurveApprox forms[] = {Curve(&kA, &kB, 0, 1), Curve(nullptr, &kC, 1, 0), KxCurveApprox()};
  for (const KxCurveApprox& from : forms) {
    KxCurveApprox scene, undo;
    ASSERT_EQ(SaveAndLoad(from, scene), IOResultOk);
    ASSERT_EQ(UndoRoundTrip(from, undo), IOResultOk);
    for (const KxCurveApprox* to : {&scene, &undo}) {
      EXPECT_TRUE(*to == from);
      // Equality ignores the locks, so they need checks of their own.
      EXPECT_EQ(to->RenderLock(), from.RenderLock());
      EXPECT_EQ(to->ViewLock(), from.ViewLock());
    }
  }
}

// Loads into filled settings: 10000 replaces the view kC with kA and 20003 clears the view lock.
// With no 10001 or 20002 present, the render record kB and the render lock 1 must survive.
TEST(KxCurveApprox, RecordWithoutChunkStaysAsItWas) {
  KxCurveApprox to = Curve(&kC, &kB, 1, 1);
  ASSERT_EQ(LoadWritten(
                [](ChunkWriter& w) {
                  Int32Chunk(w, 20003, 0);
                  Int32Chunk(w, 31000, 5);  // unknown: skipped
                  RecordChunk(w, 10000, kA);
                },
                to),
            IOResultOk);
  EXPECT_TRUE(Same(to.View(), kA));
  EXPECT_TRUE(Same(to.Render(), kB));
  EXPECT_EQ(to.ViewLock(), 0);
  EXPECT_EQ(to.RenderLock(), 1);
}

// In the first case a complete view record comes before the broken lock, so the loader must not
// store kA before it has read the rest. In the second the error arises one level down and has to
// be passed up by the record's loader.
TEST(KxCurveApprox, DamagedChunkFailsAndKeepsEverything) {
  const std::function<void(ChunkWriter&)> damaged[] = {
      [](ChunkWriter& w) {
        RecordChunk(w, 10000, kA);
        w.StartChunk(20002);
        w.WriteUInt16(0);
        w.FinishChunk();
      },
      [](ChunkWriter& w) {
        w.StartChunk(10001);
        w.WriteChunkHeader(1, 300);  // a TessApprox chunk running past its parent
        w.FinishChunk();
      },
  };
  for (const auto& write : damaged) {
    KxCurveApprox to = Curve(&kC, nullptr, 1, 1);
    EXPECT_NE(LoadWritten(write, to), IOResultOk);
    EXPECT_TRUE(Same(to.View(), kC));
    EXPECT_EQ(to.Render(), nullptr);
    EXPECT_EQ(to.RenderLock(), 1);
  }
}

// --- KxSurfaceApprox ---

KxSurfaceApprox Surface(const TessApprox* view, const TessApprox* render, const TessApprox* displacement) {
  KxSurfaceApprox s;
  // As with the curve helper, a null argument means no record is set.
  if (view) s.SetView(*view);
  if (render) s.SetRender(*render);
  if (displacement) s.SetDisplacement(*displacement);
  return s;
}

TEST(KxSurfaceApprox, DeepCopiesAndEqualityWithoutDisplacement) {
  const KxSurfaceApprox original = Surface(&kA, &kB, &kC);
  KxSurfaceApprox copy(original);
  // The displacement has to be copied deeply too. Equality would not notice a mistake there, so
  // address and content are checked directly.
  EXPECT_NE(copy.Displacement(), original.Displacement());
  EXPECT_TRUE(Same(copy.Displacement(), kC));
  KxSurfaceApprox assigned = Surface(nullptr, nullptr, nullptr);
  assigned = original;
  EXPECT_TRUE(Same(assigned.View(), kA));

  // Displacement may differ or be missing without making two surfaces unequal; view and render
  // still count.
  const struct {
    const char* what;
    KxSurfaceApprox a, b;
    bool equal;
  } cases[] = {
      {"displacement differs", Surface(&kA, &kB, &kC), Surface(&kA, &kB, &kA), true},
      {"displacement missing", Surface(&kA, &kB, &kC), Surface(&kA, &kB, nullptr), true},
      {"render differs", Surface(&kA, &kB, nullptr), Surface(&kA, &kC, nullptr), false},
      {"one view missing", Surface(&kA, &kB, nullptr), Surface(nullptr, &kB, nullptr), false},
      {"both views missing", Surface(nullptr, &kB, nullptr), Surface(nullptr, &kB, nullptr), true},
  };
  for (const auto& c : cases) EXPECT_EQ(c.a == c.b, c.equal) << c.what;
}

TEST(KxSurfaceApprox, RoundTripsThroughSceneAndUndoStreams) {
  const KxSurfaceApprox forms[] = {Surface(&kA, &kB, &kC), Surface(nullptr, &kB, nullptr), KxSurfaceApprox()};
  for (const KxSurfaceApprox& from : forms) {
    KxSurfaceApprox scene = Surface(nullptr, nullptr, nullptr);
    KxSurfaceApprox undo;
    ASSERT_EQ(SaveAndLoad(from, scene), IOResultOk);
    ASSERT_EQ(UndoRoundTrip(from, undo), IOResultOk);
    for (const KxSurfaceApprox* to : {&scene, &undo}) {
      EXPECT_TRUE(*to == from);
      // Equality says nothing about displacement, so its presence is compared first and its
      // content only when there is one.
      EXPECT_EQ(to->Displacement() != nullptr, from.Displacement() != nullptr);
      if (from.Displacement()) {
        EXPECT_TRUE(Same(to->Displacement(), *from.Displacement()));
      }
    }
  }
}

TEST(KxSurfaceApprox, OlderPresetChunksApplyTheirPresets) {
  // View preset 1 = TessPreset2.
  KxSurfaceApprox viewed = Surface(&kC, &kC, &kC);
  // The number counts from zero, so 1 selects the second preset. Only the view changes; render
  // stays kC.
  ASSERT_EQ(LoadWritten([](ChunkWriter& w) { Int32Chunk(w, 10003, 1); }, viewed), IOResultOk);
  EXPECT_TRUE(Same(viewed.View(), *KxSurfaceApprox::GetPreset(KxApproxSurfView, KxTessPreset2)));
  // Equal content at another address: editing this surface's view later must not alter the
  // process-wide preset record.
  EXPECT_NE(viewed.View(), KxSurfaceApprox::GetPreset(KxApproxSurfView, KxTessPreset2)) << "a copy";
  EXPECT_TRUE(Same(viewed.Render(), kC));

  // Render preset 0 sets render and displacement.
  KxSurfaceApprox rendered = Surface(&kC, &kC, nullptr);
  // One chunk fills two slots, each from the preset table of its own kind. The displacement was
  // absent before, so the load has to create it.
  ASSERT_EQ(LoadWritten([](ChunkWriter& w) { Int32Chunk(w, 10004, 0); }, rendered), IOResultOk);
  EXPECT_TRUE(Same(rendered.Render(), *KxSurfaceApprox::GetPreset(KxApproxSurfRend, KxTessPreset1)));
  EXPECT_TRUE(Same(rendered.Displacement(), *KxSurfaceApprox::GetPreset(KxApproxSurfDisp, KxTessPreset1)));
  EXPECT_TRUE(Same(rendered.View(), kC));

  // Custom (3) and numbers that name no preset keep what was loaded.
  for (const int32_t n : {3, 4, -1, 1000}) {
    KxSurfaceApprox kept;
    ASSERT_EQ(LoadWritten(
                  [n](ChunkWriter& w) {
                    RecordChunk(w, 10000, kA);
                    RecordChunk(w, 10001, kB);
                    Int32Chunk(w, 10003, n);
                    Int32Chunk(w, 10004, n);
                  },
                  kept),
              IOResultOk)
        << n;
    EXPECT_TRUE(Same(kept.View(), kA)) << n;
    EXPECT_TRUE(Same(kept.Render(), kB)) << n;
    EXPECT_EQ(kept.Displacement(), nullptr) << n;
  }
}

TEST(KxSurfaceApprox, DamagedChunkFailsAndKeepsEverything) {
  // The first two cases put a valid kB record ahead of the damage, and the target holds kB
  // nowhere, so any early store would show.
  const std::function<void(ChunkWriter&)> damaged[] = {
      [](ChunkWriter& w) {
        RecordChunk(w, 10000, kB);
        w.StartChunk(10003);
        // Cut short: a preset number takes four bytes.
        w.WriteUInt16(1);
        w.FinishChunk();
      },
      [](ChunkWriter& w) {
        RecordChunk(w, 10001, kB);
        w.StartChunk(10002);
        // The inner chunk claims 1000 bytes, but its parent ends right after the header.
        w.WriteChunkHeader(1, 1000);
        w.FinishChunk();
      },
      [](ChunkWriter& w) { w.WriteChunkHeader(10000, 5); },  // a header shorter than a header
  };
  for (const auto& write : damaged) {
    KxSurfaceApprox to = Surface(&kA, nullptr, &kC);
    EXPECT_NE(LoadWritten(write, to), IOResultOk);
    EXPECT_TRUE(Same(to.View(), kA));
    EXPECT_EQ(to.Render(), nullptr);
    EXPECT_TRUE(Same(to.Displacement(), kC));
  }
}

// Both records use id 10000 for their view, so the ids alone do not tell them apart. The caller
// enters and leaves each chunk itself and picks the record that gets it.
TEST(TessSettingsChunks, LoadEnteredChunkLetsALoaderSplitTwoRecordsAtOneLevel) {
  // A surface with its own surface view and curve view settings: 10000, 10000, 20002, 20003.
  ChunkWriter w;
  ASSERT_EQ(Surface(&kA, nullptr, nullptr).Save(&w), IOResultOk);
  ASSERT_EQ(Curve(&kB, nullptr, 0, 1).Save(&w), IOResultOk);
  const std::vector<uint8_t> bytes = w.TakeBytes();
  ChunkReader r(bytes);
  KxSurfaceApprox surface;
  KxCurveApprox curve;
  bool inCurve = false;
  unsigned short previous = 0;
  while (r.EnterChunk() == IOResultOk) {
    const unsigned short id = r.EnteredChunkId();
    // Ids rise within one record, so an id that does not rise starts the next one: the first 10000
    // goes to the surface, the second to the curve. The test against 20002 covers a curve that
    // writes only its locks, where the id would still rise.
    if (id <= previous || id >= 20002) inCurve = true;
    previous = id;
    ASSERT_EQ(inCurve ? curve.LoadEnteredChunk(&r) : surface.LoadEnteredChunk(&r), IOResultOk);
    ASSERT_EQ(r.LeaveChunk(), IOResultOk);
  }
  EXPECT_TRUE(Same(surface.View(), kA));
  EXPECT_TRUE(Same(curve.View(), kB));
  EXPECT_EQ(curve.RenderLock(), 0);
  EXPECT_EQ(curve.ViewLock(), 1);
}

TEST(TessSettingsSnapshot, SettingsChunksSideBySideReplayFromOneUndoBuffer) {
  // The model's layout: each record in a chunk of its own at one level.
  const KxSurfaceApprox surface = Surface(&kA, &kB, nullptr);
  const KxCurveApprox curve = Curve(&kC, nullptr, 0, 1);
  const KxZqCurveApprox zq(1, 0, 20);
  KxUndoBuffer buffer;
  KxUndoISave save(&buffer);
  // Surface and curve share chunk ids, so each gets a wrapper chunk. Load reads up to the end of
  // the chunk it is called in, which keeps the surface from taking the curve's records.
  save.StartChunk(5000);
  ASSERT_EQ(surface.Save(&save), IOResultOk);
  save.FinishChunk();
  save.StartChunk(6000);
  ASSERT_EQ(curve.Save(&save), IOResultOk);
  save.FinishChunk();
  save.StartChunk(4000);
  ASSERT_EQ(zq.Save(&save), IOResultOk);
  save.FinishChunk();

  KxUndoILoad load(&buffer);
  KxSurfaceApprox surfaceBack;
  KxCurveApprox curveBack;
  KxZqCurveApprox zqBack;
  // Each Load runs between EnterChunk and LeaveChunk, in the order the wrappers were written.
  ASSERT_EQ(load.EnterChunk(), IOResultOk);
  EXPECT_EQ(load.EnteredChunkId(), 5000);
  ASSERT_EQ(surfaceBack.Load(&load), IOResultOk);
  ASSERT_EQ(load.LeaveChunk(), IOResultOk);
  ASSERT_EQ(load.EnterChunk(), IOResultOk);
  EXPECT_EQ(load.EnteredChunkId(), 6000);
  ASSERT_EQ(curveBack.Load(&load), IOResultOk);
  ASSERT_EQ(load.LeaveChunk(), IOResultOk);
  ASSERT_EQ(load.EnterChunk(), IOResultOk);
  EXPECT_EQ(load.EnteredChunkId(), 4000);
  ASSERT_EQ(zqBack.Load(&load), IOResultOk);
  ASSERT_EQ(load.LeaveChunk(), IOResultOk);
  // A clean end has its own result, so it can be told apart from a damaged chunk.
  EXPECT_EQ(load.EnterChunk(), IOResultEnd);

  EXPECT_TRUE(surfaceBack == surface);
  // Displacement and the render lock lie outside equality, hence the separate checks here and for
  // the curve.
  EXPECT_EQ(surfaceBack.Displacement(), nullptr);
  EXPECT_TRUE(curveBack == curve);
  EXPECT_EQ(curveBack.RenderLock(), 0);
  EXPECT_TRUE(zqBack == zq);
  EXPECT_EQ(load.BytesLeftInChunk(), 0u);
}

}  // namespace
