// The surface level's saved data: the 1009 chunk through a scene file and byte by byte (the settings
// records split by position), the older layouts 1002 to 1008 built by hand with their texture record
// and its conversion (the reference shift of 1002 files included), undo and redo of every setter, the
// AutoCreated flag, and damaged chunks and files.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "core/KxTessRecord.h"
#include "core/KxUndoBuffer.h"
#include "core/KxUndoILoad.h"
#include "core/KxUndoISave.h"
#include "host/ChunkStream.h"
#include "host/SceneFile.h"
#include "params/KxReal.h"
#include "surfaces/KxLegacyTextureRecord.h"
#include "surfaces/SurfaceTestObjects.h"

namespace {

using surfacetest::SurfaceFixture;
using surfacetest::TestSurface;

class KxSurfaceChunksTest : public SurfaceFixture {};

// Sets uSteps and leaves each other field at its default. The tests tell one tessellation record
// from another by uSteps alone, so each record in a test gets its own number.
TessApprox Steps(int u) {
  TessApprox t;
  t.uSteps = u;
  return t;
}

// A surface may hold no record of a kind, in which case GetTess gives null. The dash keeps that
// apart from a record with zero steps.
std::string Record(const TessApprox* t) { return t == nullptr ? "-" : std::to_string(t->uSteps); }

// Everything the surface level keeps, as text.
std::string Describe(KxSurface* s) {
  std::ostringstream out;
  out << "material " << s->MaterialId() << " flip " << s->FlipNormal() << " show " << s->ShowNormals()
      << " trimmed " << s->HasBeenTrimmed() << " tess";
  // The loop follows the numeric order of KxApproxType, which is curve view, curve render, surface
  // view, surface render, displacement. A surface with view 3 and curve view 5 therefore reads
  // "tess 5 - 3 - -". The expected strings in the split test depend on this order.
  for (int k = 0; k <= 4; ++k) out << " " << Record(s->GetTess(static_cast<KxApproxType>(k)));
  out << " locks " << s->GetLockViewCurveTess() << s->GetLockRendCurveTess() << " channels "
      << s->NumTextureChannels();
  // Each channel shows its number, coordinates, use flag, u tile at time 0 and vertex 1. An edit
  // to another vertex or parameter would not alter the text, so tests that compare descriptions
  // must edit one of these.
  for (int i = 0; i < s->NumTextureChannels(); ++i) {
    KxTextureChannel* c = s->GetTextureChannelByIndex(i);
    float u = 0, v = 0;
    c->GetTextureVertex(1, u, v);
    out << " [" << c->GetChannel() << " on " << c->TextureCoordinates() << " use " << c->UseTextureSurface()
        << " tile " << c->TextureParameter(0, KxTextureChannel::kUTile) << " v1 " << u << "," << v << "]";
  }
  return out.str();
}

// The geometry chunks of a surface without a model.
std::vector<uint8_t> GeometryChunks(int autoCreated = 0) {
  // Saves through the qualified KxGeometry::Save, which bypasses the virtual call, so the bytes
  // stop before the surface level's own chunk. Callers append a hand-built surface chunk and get a
  // stream that a surface can load.
  TestSurface donor(nullptr, nullptr);
  donor.SetNeverHold();
  donor.SetAutoCreated(autoCreated);
  ChunkWriter writer;
  // EXPECT rather than ASSERT, because the fatal form needs a function that returns void.
  EXPECT_EQ(donor.KxGeometry::Save(&writer), IOResultOk);
  return writer.TakeBytes();
}

// The first argument is taken by value, so the caller's bytes stay as they were while the copy
// grows.
std::vector<uint8_t> Concat(std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The raw fields of an older layout, in file order.
struct Raw {
  // Every layout is written from this one struct; WriteRaw leaves out what a layout lacks. The
  // defaults give an untrimmed, unflipped surface with material 1.
  int32_t material = 1, flip = 0, show = 0;
  // Four floats a vertex: u of channel 0, u of channel 1, v of channel 0, v of channel 1. Vertex k
  // starts at index 4k, so vertex 1 is 1, 1, 0, 0, which puts both channels at (1, 0). The
  // defaults set the four vertices at the corners of the unit square.
  float vertices[16] = {0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1};
  int32_t coordinates[2] = {0, 0};
  int32_t use[2] = {0, 0};
  int32_t trimmed = 0;
};

// The id decides how long the record is, since the layouts grew at the end. 1002 and 1003 take six
// integers and sixteen floats, 88 bytes; 1004 adds the two use flags for 96; 1005 and later add
// the trimmed flag for 100. The damaged-chunk test passes a smaller id than the chunk's own to get
// a record that is one field short.
void WriteRaw(ChunkWriter& w, unsigned short id, const Raw& r) {
  w.WriteInt32(r.material);
  w.WriteInt32(0);
  w.WriteInt32(r.flip);
  w.WriteInt32(r.show);
  w.WriteBytes(r.vertices, sizeof(r.vertices), nullptr);
  w.WriteInt32(r.coordinates[0]);
  w.WriteInt32(r.coordinates[1]);
  if (id >= 1004) w.WriteInt32(r.use[0]), w.WriteInt32(r.use[1]);
  if (id >= 1005) w.WriteInt32(r.trimmed);
}

// Writes the optional records first and the two integer chunks after them. Both records go out
// under id 10000, so the reader can tell them apart by position alone and their order must stay
// surface first, curve second. A null pointer writes no chunk at all.
void WriteSettings(ChunkWriter& w, const TessApprox* surfaceView, const TessApprox* curveView) {
  if (surfaceView) KxSaveTessRecord(&w, 10000, KxMakeTessRecord(*surfaceView));
  if (curveView) KxSaveTessRecord(&w, 10000, KxMakeTessRecord(*curveView));
  w.StartChunk(20002), w.WriteInt32(1), w.FinishChunk();
  w.StartChunk(20003), w.WriteInt32(0), w.FinishChunk();
}

// The chunk of an older layout id holding r, with the settings where the layout has them.
std::vector<uint8_t> LegacyChunk(unsigned short id, const Raw& r, const TessApprox* view = nullptr) {
  // The layouts differ in nesting as well as in fields. 1008 wraps the raw fields in sub-chunk 1
  // and keeps the settings beside it; 1006 has the raw fields directly in the chunk, followed by
  // the settings. For 1002 to 1005 the view argument is ignored.
  ChunkWriter w;
  w.StartChunk(id);
  if (id == 1008) {
    w.StartChunk(1);
    WriteRaw(w, id, r);
    w.FinishChunk();
  } else {
    WriteRaw(w, id, r);
  }
  if (id == 1006 || id == 1008) WriteSettings(w, view, nullptr);
  w.FinishChunk();
  // 1007 closes its own chunk first and continues in two sibling chunks at the outer level: 1 with
  // the view record, 2 with the remaining settings. Without a view, chunk 1 is still written, but
  // empty.
  if (id == 1007) {
    w.StartChunk(1);
    if (view) KxSaveTessRecord(&w, 10000, KxMakeTessRecord(*view));
    w.FinishChunk();
    w.StartChunk(2);
    WriteSettings(w, nullptr, nullptr);
    w.FinishChunk();
  }
  return w.TakeBytes();
}

TEST_F(KxSurfaceChunksTest, TheCurrentChunkRoundTripsThroughASceneFile) {
  auto shape = surfacetest::FlatPatch();
  // The parent is created first, so it comes first in the model's object list. The lookups after
  // the load rely on that order.
  TestSurface* parent = NewSurface(shape.get());
  TestSurface* surface = NewSurface(shape.get());
  surface->SetParent(parent);
  surface->SetMaterialId(5);
  surface->SetFlipNormal(1);
  surface->SetShowNormals(1);
  surface->SetHasBeenTrimmed(1);
  // Three of the five kinds get distinct steps and two stay unset, so a record that lands in the
  // wrong place and one that appears from nowhere both change the description.
  surface->SetTess(Steps(3), KxApproxSurfView);
  surface->SetTess(Steps(4), KxApproxSurfDisp);
  surface->SetTess(Steps(5), KxApproxCurveView);
  surface->SetLockRendCurveTess(0);
  surface->SetTextureCoordinates(1, 3);
  surface->SetTextureUTile(0, 2.5f, 3);
  surface->SetTextureVertex(1, 0.5f, 0.25f, 0);
  // Taken before the save, so a save that altered the surface could not hide by altering the
  // expectation too.
  const std::string expected = Describe(surface);

  std::vector<uint8_t> bytes;
  std::string error;
  ASSERT_TRUE(SceneFile::Save(model, bytes, {}, &error)) << error;
  ReferenceHolder keeper;
  // A failed load gives a null root and a root of another class fails the cast; both end at the
  // assertion below, which prints the loader's error.
  auto* loaded = dynamic_cast<KxModel*>(SceneFile::Load(bytes, &error));
  ASSERT_NE(loaded, nullptr) << error;
  keeper.Add(loaded);
  std::vector<TestSurface*> surfaces;
  for (int i = 0; i < loaded->ObjectListCount(); ++i) {
    if (auto* s = dynamic_cast<TestSurface*>(loaded->ObjectListEntry(i))) surfaces.push_back(s);
  }
  ASSERT_EQ(surfaces.size(), 2u);
  EXPECT_EQ(Describe(surfaces[1]), expected);
  EXPECT_EQ(surfaces[1]->Parent(), surfaces[0]) << "the kind's reference follows the base's";
  // The texture record belongs to the older layouts. A current chunk must load without attaching
  // one.
  EXPECT_EQ(surfaces[1]->LegacyTextureRecord(), nullptr);
  keeper.Release(0);
}

// Both settings records use ids 10000 and 10001 at one level: the loader gives the surface record the
// leading ascending run, so every sequence with one split loads back as saved; for those that have
// two splits (a curve record's chunks alone) the surface record wins.
TEST_F(KxSurfaceChunksTest, SettingsRecordsAreSplitByPosition) {
  // own lists what is set before the save. expectedTess is what the load gives, which differs from
  // own where the position rule reads a curve record as a surface one.
  struct Case {
    const char* name;
    std::vector<std::pair<KxApproxType, int>> own;
    std::string expectedTess;
  };
  // With all five set, the ids ascend through the surface record and then fall back to 10000, and
  // that fall starts the curve record. Curve view and render alone are 10000 and 10001, one
  // ascending run from the start, so both are read as surface view and render.
  const Case cases[] = {
      {"none", {}, "tess - - - - -"},
      {"surface view, curve view", {{KxApproxSurfView, 3}, {KxApproxCurveView, 5}}, "tess 5 - 3 - -"},
      {"all five",
       {{KxApproxSurfView, 1},
        {KxApproxSurfRend, 2},
        {KxApproxSurfDisp, 3},
        {KxApproxCurveView, 4},
        {KxApproxCurveRend, 5}},
       "tess 4 5 1 2 3"},
      {"curve render only (read as surface render)", {{KxApproxCurveRend, 6}}, "tess - - - 6 -"},
      {"displacement, curve view", {{KxApproxSurfDisp, 7}, {KxApproxCurveView, 8}}, "tess 8 - - - 7"},
      {"curve view and render (read as surface view and render)",
       {{KxApproxCurveView, 4}, {KxApproxCurveRend, 5}},
       "tess - - 4 5 -"},
  };
  for (const Case& c : cases) {
    TestSurface saved(nullptr, nullptr);
    saved.SetNeverHold();
    for (const auto& [kind, steps] : c.own) saved.SetTess(Steps(steps), kind);
    // A lock that differs from its default shows that the settings after the records are read too,
    // whichever way the records were split.
    saved.SetLockViewCurveTess(0);
    ChunkWriter writer;
    ASSERT_EQ(saved.Save(&writer), IOResultOk);
    const std::vector<uint8_t> bytes = writer.TakeBytes();
    TestSurface loaded(nullptr, nullptr);
    loaded.SetNeverHold();
    ChunkReader reader(bytes);
    ASSERT_EQ(loaded.Load(&reader), IOResultOk) << c.name;
    const std::string text = Describe(&loaded);
    // Appending the locks to the pattern pins the end of the list, so the match covers all five
    // places and not just a prefix.
    EXPECT_NE(text.find(c.expectedTess + " locks 01"), std::string::npos) << c.name << ": " << text;
  }
}

TEST_F(KxSurfaceChunksTest, OlderLayoutsLoadTheirFieldsAndConvertTheirTextureRecord) {
  const TessApprox view = Steps(6);
  struct Case {
    unsigned short id;
    int useRead;       // channel 0's use flag after the load (absent before 1004)
    int trimmedRead;   // absent before 1005
    bool hasSettings;  // 1006 to 1008
  };
  // The same raw values, use flag and trimmed flag included, are given to each layout. Where a
  // layout does not store a field the writer drops it, and the loaded value must be the default 0
  // instead of the 1 in raw.
  for (const Case& c :
       {Case{1002, 0, 0, false}, Case{1003, 0, 0, false}, Case{1004, 1, 0, false}, Case{1005, 1, 1, false},
        Case{1006, 1, 1, true}, Case{1007, 1, 1, true}, Case{1008, 1, 1, true}}) {
    Raw raw;
    raw.material = 4;
    raw.flip = 1;
    raw.show = 1;
    raw.coordinates[0] = 1;
    raw.use[0] = 1;
    raw.trimmed = 1;
    // Vertex 1: channel 0 at (0.5, 0.1), channel 1 at (0.75, 0.2).
    raw.vertices[4] = 0.5f, raw.vertices[5] = 0.75f, raw.vertices[6] = 0.1f, raw.vertices[7] = 0.2f;
    // The geometry chunks come first because the base level reads its part before the surface
    // level. Their AutoCreated of 1 must survive the load of an old layout as well.
    const std::vector<uint8_t> bytes = Concat(GeometryChunks(1), LegacyChunk(c.id, raw, &view));
    TestSurface loaded(nullptr, nullptr);
    loaded.SetNeverHold();
    ChunkReader reader(bytes);
    ASSERT_EQ(loaded.Load(&reader), IOResultOk) << c.id;
    ASSERT_NE(loaded.LegacyTextureRecord(), nullptr) << c.id;
    // Twelve slots of the record plus one of the kind make 13. Once the record is converted, the
    // surface level needs a single slot and the count falls to 2.
    EXPECT_EQ(loaded.ReferenceSlotCount(), 12 + 1) << "the record's twelve slots while attached";
    EXPECT_EQ(loaded.MaterialId(), 4);
    EXPECT_EQ(loaded.FlipNormal(), 1);
    EXPECT_EQ(loaded.ShowNormals(), 1);
    EXPECT_EQ(loaded.HasBeenTrimmed(), c.trimmedRead) << c.id;
    EXPECT_EQ(loaded.AutoCreated(), 1) << "AutoCreated is kept as saved";
    EXPECT_EQ(Record(loaded.GetTess(KxApproxSurfView)), c.hasSettings ? "6" : "-") << c.id;
    // Load itself leaves the record attached and registers the conversion as a post-load callback.
    // Until the callbacks run, the checks above see the record; the channel checks below need them
    // to have run.
    ASSERT_GE(reader.PendingCallbackCount(), 1);
    ASSERT_TRUE(reader.RunPostLoadCallbacks());
    EXPECT_EQ(loaded.LegacyTextureRecord(), nullptr);
    EXPECT_EQ(loaded.ReferenceSlotCount(), 1 + 1);
    ASSERT_EQ(loaded.NumTextureChannels(), 2) << c.id;
    EXPECT_EQ(loaded.TextureCoordinates(0), 1);
    EXPECT_EQ(loaded.TextureCoordinates(1), 0);
    EXPECT_EQ(loaded.UseTextureSurface(0), c.useRead) << c.id;
    float u = 0, v = 0;
    loaded.GetTextureVertex(1, u, v, 0);
    // Compared without a tolerance: the conversion moves the stored floats and does no arithmetic
    // on them.
    EXPECT_EQ(u, 0.5f);
    EXPECT_EQ(v, 0.1f);
    loaded.GetTextureVertex(1, u, v, 1);
    EXPECT_EQ(u, 0.75f);
    EXPECT_EQ(v, 0.2f);
    // The raw fields hold no angle, yet a converted channel must still have a real for it, at 0.
    auto* angle = dynamic_cast<KxReal*>(loaded.GetAngleId(1));
    ASSERT_NE(angle, nullptr);
    EXPECT_EQ(angle->StoredValue(), 0.0);
  }
}

// A 1002 file kept the tiles and offsets in slots 0 to 7 and the kind's references from slot 8: after
// the load the parameters are the channels' and the kind's reference is in its current place.
TEST_F(KxSurfaceChunksTest, A1002SceneMovesTheKindsReferencesUp) {
  std::vector<SceneFile::RawObject> objects;
  Raw raw;
  ChunkWriter legacy;
  legacy.WriteBytes(GeometryChunks().data(), static_cast<unsigned long>(GeometryChunks().size()), nullptr);
  const std::vector<uint8_t> chunk = LegacyChunk(1002, raw);
  legacy.WriteBytes(chunk.data(), static_cast<unsigned long>(chunk.size()), nullptr);
  // This surface becomes object 0 and therefore the root. Its slots name other objects by their
  // index in the list, so the order of the push_back calls below matters.
  SceneFile::RawObject surface{surfacetest::kTestSurfaceClassId, kKxSuperClassId, legacy.TakeBytes(), {}};
  // Slots 0 to 7: the two channels' tiles and offsets (objects 1 to 8); slot 8: the parent (object 9).
  for (int i = 0; i < 8; ++i) surface.slots.push_back(1 + i);
  surface.slots.push_back(9);
  objects.push_back(surface);
  // Object 1 + i holds the value 1 + i, so a slot's number plus one is the value to expect from
  // it. This makes a parameter that ends up in the wrong place easy to trace.
  for (int i = 0; i < 8; ++i) {
    KxReal real(nullptr, L"Old", 1.0 + i, 0);
    real.SetNeverHold();
    ChunkWriter w;
    ASSERT_EQ(real.Save(&w), IOResultOk);
    objects.push_back({KxClassIdOf(Kx::KxRealType), kKxSuperClassId, w.TakeBytes(), {-1}});
  }
  {
    TestSurface parent(nullptr, nullptr);
    parent.SetNeverHold();
    ChunkWriter w;
    ASSERT_EQ(parent.Save(&w), IOResultOk);
    // Two slots without a target, matching the two that a surface has when no old record is
    // attached.
    objects.push_back({surfacetest::kTestSurfaceClassId, kKxSuperClassId, w.TakeBytes(), {-1, -1}});
  }
  std::string error;
  ReferenceHolder keeper;
  auto* loaded = dynamic_cast<TestSurface*>(SceneFile::Load(SceneFile::Compose(objects), &error));
  ASSERT_NE(loaded, nullptr) << error;
  keeper.Add(loaded);
  ASSERT_NE(loaded->Parent(), nullptr);
  // Slot 8 of the file ends up as slot 1, right after the surface level's single slot.
  EXPECT_EQ(loaded->ReferenceSlotTarget(1), loaded->Parent()->ObjectId());
  ASSERT_EQ(loaded->NumTextureChannels(), 2);
  // Each channel took four slots, u tile first and v offset last. Channel 0 used slots 0 to 3,
  // giving 1 and 4 here; channel 1 used slots 4 to 7, giving 5 and 8.
  EXPECT_FLOAT_EQ(loaded->TextureUTile(0, 0), 1.0f);
  EXPECT_FLOAT_EQ(loaded->TextureVOffset(0, 0), 4.0f);
  EXPECT_FLOAT_EQ(loaded->TextureUTile(0, 1), 5.0f);
  EXPECT_FLOAT_EQ(loaded->TextureVOffset(0, 1), 8.0f);
  EXPECT_EQ(loaded->UseTextureSurface(0), 0);
  EXPECT_EQ(loaded->HasBeenTrimmed(), 0);
  keeper.Release(0);
}

TEST_F(KxSurfaceChunksTest, DamagedChunksFailAndKeepTheFields) {
  struct Case {
    const char* name;
    std::function<void(ChunkWriter&)> chunk;
  };
  // Each writer damages one thing. 7000 needs four integers and gets two; the short 1005 lacks its
  // trimmed flag; 1008 has a bare integer where sub-chunk 1 belongs; 1007 is whole but its sibling
  // chunks do not follow. In the last case 7000 is complete and the failure comes later, in the
  // settings.
  const Case cases[] = {
      {"short 7000",
       [](ChunkWriter& w) {
         w.StartChunk(1009), w.StartChunk(7000), w.WriteInt32(3), w.WriteInt32(1), w.FinishChunk();
         w.FinishChunk();
       }},
      {"1009 without 7000", [](ChunkWriter& w) { w.StartChunk(1009), w.FinishChunk(); }},
      {"short 1005",
       [](ChunkWriter& w) {
         Raw r;
         w.StartChunk(1005);
         WriteRaw(w, 1004, r);
         w.FinishChunk();
       }},
      {"1008 without its sub-chunk",
       [](ChunkWriter& w) { w.StartChunk(1008), w.WriteInt32(1), w.FinishChunk(); }},
      {"1007 without the settings chunks",
       [](ChunkWriter& w) {
         Raw r;
         w.StartChunk(1007);
         WriteRaw(w, 1005, r);
         w.FinishChunk();
       }},
      {"damaged settings chunk",
       [](ChunkWriter& w) {
         w.StartChunk(1009), w.StartChunk(7000);
         for (int k = 0; k < 4; ++k) w.WriteInt32(1);
         w.FinishChunk();
         w.StartChunk(10000), w.WriteInt32(1), w.FinishChunk();
         w.FinishChunk();
       }},
  };
  for (const Case& c : cases) {
    ChunkWriter tail;
    c.chunk(tail);
    const std::vector<uint8_t> bytes = Concat(GeometryChunks(), tail.TakeBytes());
    TestSurface loaded(nullptr, nullptr);
    loaded.SetNeverHold();
    // None of the damaged chunks carries a 7 and the default is 1, so any field written before the
    // failure would show. The last case needs this most: its 7000 has been read in full by the
    // time the settings fail, so the loader may not apply fields until the whole chunk has been
    // read.
    loaded.SetMaterialId(7);
    ChunkReader reader(bytes);
    EXPECT_NE(loaded.Load(&reader), IOResultOk) << c.name;
    EXPECT_EQ(loaded.MaterialId(), 7) << c.name;
    EXPECT_EQ(loaded.LegacyTextureRecord(), nullptr) << c.name;
  }
  // An unknown id is skipped.
  ChunkWriter unknown;
  unknown.StartChunk(4321), unknown.WriteInt32(9), unknown.FinishChunk();
  TestSurface skipped(nullptr, nullptr);
  skipped.SetNeverHold();
  const std::vector<uint8_t> unknownBytes = Concat(GeometryChunks(), unknown.TakeBytes());
  ChunkReader reader(unknownBytes);
  EXPECT_EQ(skipped.Load(&reader), IOResultOk);
  EXPECT_EQ(skipped.MaterialId(), 1);
}

TEST_F(KxSurfaceChunksTest, DamagedChannelChunksFail) {
  KxTextureChannelSet donor;
  donor.SetNeverHold();
  ChunkWriter named;
  // Both classes begin with the named-object chunks, so one head serves for the set and the single
  // channel. With a valid head in front, the error can be put down to chunk 1000.
  ASSERT_EQ(donor.KxNamedObject::Save(&named), IOResultOk);
  const std::vector<uint8_t> head = named.TakeBytes();
  // One count below the range, one just above the limit, and one so large that allocating for it
  // before checking it would be costly.
  for (int32_t count : {-1, kKxMaxTextureChannels + 1, 1 << 30}) {
    ChunkWriter w;
    w.StartChunk(1000), w.WriteInt32(count), w.FinishChunk();
    KxTextureChannelSet set;
    set.SetNeverHold();
    const std::vector<uint8_t> bytes = Concat(head, w.TakeBytes());
    ChunkReader reader(bytes);
    EXPECT_EQ(set.Load(&reader), IOResultError) << count;
    EXPECT_EQ(set.NumChannels(), 0);
  }
  ChunkWriter shortChannel;
  // One integer is a complete chunk for the set but too little for a channel.
  shortChannel.StartChunk(1000), shortChannel.WriteInt32(1), shortChannel.FinishChunk();
  KxTextureChannel channel;
  channel.SetNeverHold();
  const std::vector<uint8_t> bytes = Concat(head, shortChannel.TakeBytes());
  ChunkReader reader(bytes);
  EXPECT_EQ(channel.Load(&reader), IOResultError);
  // The outputs start at 0, so the 1 below must come from the channel's own vertex 3.
  float u = 0, v = 0;
  channel.GetTextureVertex(3, u, v);
  EXPECT_EQ(u, 1.0f) << "the defaults stay";
}

TEST_F(KxSurfaceChunksTest, ACutOrFlippedSceneFailsCleanlyOrLoadsAWorkingModel) {
  auto shape = surfacetest::CurvedPatch();
  TestSurface* surface = NewSurface(shape.get());
  surface->SetTextureCoordinates(1, 2);
  surface->SetTess(Steps(3), KxApproxSurfView);
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(SceneFile::Save(model, bytes));
  // The step scales with the file and gives at most 97 cuts whatever its size: 9700 bytes give a
  // step of 101. Each cut is shorter than the whole, so at least one byte is missing and the load
  // must fail.
  for (size_t cut = 8; cut < bytes.size(); cut += bytes.size() / 97 + 1) {
    std::vector<uint8_t> damaged(bytes.begin(), bytes.begin() + static_cast<long>(cut));
    std::string error;
    ReferenceTarget* root = SceneFile::Load(damaged, &error);
    EXPECT_EQ(root, nullptr) << cut;
  }
  for (size_t at = 16; at < bytes.size(); at += bytes.size() / 61 + 1) {
    std::vector<uint8_t> damaged = bytes;
    // The mask has four bits set, so the byte always changes. Some bytes can change and still
    // leave a loadable file, so no result is demanded here.
    damaged[at] ^= 0xA5;
    std::string error;
    if (ReferenceTarget* root = SceneFile::Load(damaged, &error)) {
      ReferenceHolder keeper;
      keeper.Add(root);
      // A model that does load is asked for its meshes, which makes it evaluate what was read. The
      // test passes as long as this completes.
      if (auto* m = dynamic_cast<KxModel*>(root)) {
        ZqMeshArray meshes;
        m->GetMeshArray(meshes, 0);
      }
      keeper.Release(0);
    }
  }
}

TEST_F(KxSurfaceChunksTest, EverySetterUndoesAndRedoes) {
  struct Case {
    const char* name;
    std::function<void(TestSurface*)> edit;
  };
  // Each edit must change something that Describe prints, or the comparison below fails for that
  // case.
  const Case cases[] = {
      {"material", [](TestSurface* s) { s->SetMaterialId(5); }},
      {"flip", [](TestSurface* s) { s->SetFlipNormal(1); }},
      {"show", [](TestSurface* s) { s->SetShowNormals(1); }},
      {"trimmed", [](TestSurface* s) { s->SetHasBeenTrimmed(1); }},
      {"set view", [](TestSurface* s) { s->SetTess(Steps(3), KxApproxSurfView); }},
      {"set displacement", [](TestSurface* s) { s->SetTess(Steps(4), KxApproxSurfDisp); }},
      {"set curve render", [](TestSurface* s) { s->SetTess(Steps(5), KxApproxCurveRend); }},
      {"clear curve view", [](TestSurface* s) { s->ClearTess(KxApproxCurveView); }},
      {"view preset", [](TestSurface* s) { s->SetViewPreset(KxTessPreset1); }},
      {"render preset", [](TestSurface* s) { s->SetRendPreset(KxTessPreset3); }},
      {"view lock", [](TestSurface* s) { s->SetLockViewCurveTess(0); }},
      {"render lock", [](TestSurface* s) { s->SetLockRendCurveTess(0); }},
      {"tile", [](TestSurface* s) { s->SetTextureUTile(0, 3.0f, 0); }},
      {"coordinates", [](TestSurface* s) { s->SetTextureCoordinates(0, 0); }},
      {"vertex", [](TestSurface* s) { s->SetTextureVertex(1, 0.5f, 0.5f, 0); }},
      {"new channel", [](TestSurface* s) { s->SetUseTextureSurface(1, 6); }},
  };
  for (const Case& c : cases) {
    auto shape = surfacetest::FlatPatch();
    TestSurface* surface = NewSurface(shape.get());
    // Gives the clear case a curve view record to remove. The flush then drops the record of this
    // setup, so Restore goes back to this state and no further.
    surface->SetTess(Steps(9), KxApproxCurveView);
    theHold.Flush();
    const std::string before = Describe(surface);
    Undoable([&] { c.edit(surface); });
    const std::string after = Describe(surface);
    // Guards the test itself: if the edit had no visible effect, the undo and redo comparisons
    // would pass without proving anything.
    EXPECT_NE(after, before) << c.name;
    ASSERT_TRUE(theHold.Restore()) << c.name;
    EXPECT_EQ(Describe(surface), before) << c.name;
    ASSERT_TRUE(theHold.Redo()) << c.name;
    EXPECT_EQ(Describe(surface), after) << c.name;
    EXPECT_NE(surface->GetMesh(0, KxMeshView), nullptr) << c.name;
  }
  // Presets outside the three built-in ones are refused and record nothing.
  TestSurface* surface = NewSurface(nullptr);
  // The hold is opened by hand so that the records can be counted while it is still open, before
  // Accept closes it.
  theHold.Begin();
  EXPECT_EQ(surface->SetViewPreset(KxTessPresetCustom), Kx::Failure);
  EXPECT_EQ(surface->SetRendPreset(static_cast<KxTessellationPreset>(-1)), Kx::Failure);
  EXPECT_EQ(theHold.OpenRecordCount(), 0);
  theHold.Accept();
  EXPECT_EQ(surface->GetTess(KxApproxSurfView), nullptr);
}

TEST_F(KxSurfaceChunksTest, TheSnapshotKeepsAutoCreated) {
  TestSurface* surface = NewSurface(nullptr);
  surface->SetAutoCreated(1);
  surface->SetFlipNormal(1);
  KxUndoBuffer buffer;
  {
    KxUndoISave out(&buffer);
    ASSERT_EQ(surface->SaveState(&out, TRUE), IOResultOk);
  }
  // Flip is changed after the snapshot, so a value of 1 afterwards must come from the load.
  // AutoCreated is left at 1, which checks that the load does not clear it.
  surface->SetFlipNormal(0);
  KxUndoILoad in(&buffer);
  ASSERT_EQ(surface->LoadState(&in, TRUE), IOResultOk);
  EXPECT_EQ(surface->FlipNormal(), 1);
  EXPECT_EQ(surface->AutoCreated(), 1);
}

}  // namespace
