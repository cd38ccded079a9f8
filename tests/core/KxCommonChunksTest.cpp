// The chunks every object begins with: the layout each base level writes, the name chunk chosen by the
// file version (UTF-16 or narrow, cut to 255 characters), round trips through chunk streams and scene
// files with the model found again through the fix-ups, the older named layout, and damaged chunks
// that fail the load cleanly.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "ChunkTestObjects.h"
#include "CoreTestObjects.h"
#include "host/SceneFile.h"

namespace {

using chunktest::Body;
using chunktest::LoadInto;
using chunktest::SavedCV;
using chunktest::SavedGeometry;
using chunktest::SavedNamed;
using chunktest::SavedObject;

// SaveOf registers the model under this id, and Table() puts it in slot 7 of an eight-entry table
// whose slots 0 to 6 stay null. A load that resolves any other slot of that table therefore finds
// no model, and the id cannot be mistaken for the zero that NameChunk::modelRef starts with.
constexpr int kModelRef = 7;

// What a named object's name sub-chunk holds.
struct NameChunk {
  unsigned short id = 0;
  int32_t modelRef = 0;
  // Counted in bytes with the terminator included, not in characters: "Rail" gives 10 in the
  // UTF-16 form and 5 in the narrow one.
  int32_t count = 0;
  // Whatever is left in the sub-chunk after the two integers, read without regard to count, so a
  // test can check the stored count against the real length.
  std::vector<uint8_t> bytes;
};

// Reads chunks 2000, 3000 and the name sub-chunk of 4000 out of a named object's saved bytes.
NameChunk ReadNameChunk(const std::vector<uint8_t>& bytes) {
  NameChunk out;
  ChunkReader r(bytes);
  EXPECT_EQ(r.EnterChunk(), IOResultOk);
  EXPECT_EQ(r.EnteredChunkId(), kKxObjectChunk);
  r.LeaveChunk();
  EXPECT_EQ(r.EnterChunk(), IOResultOk);
  EXPECT_EQ(r.EnteredChunkId(), kKxBranchChunk);
  EXPECT_EQ(r.BytesLeftInChunk(), 0u);
  r.LeaveChunk();
  EXPECT_EQ(r.EnterChunk(), IOResultOk);
  EXPECT_EQ(r.EnteredChunkId(), kKxNamedChunk);
  // Chunk 4000 has not been left yet, so this enters the first chunk nested inside it.
  EXPECT_EQ(r.EnterChunk(), IOResultOk);
  out.id = r.EnteredChunkId();
  r.ReadInt32(out.modelRef);
  r.ReadInt32(out.count);
  // The size must be taken after both integers are read; before that it would be eight bytes too
  // large.
  out.bytes.resize(r.BytesLeftInChunk());
  r.ReadBytes(out.bytes.data(), static_cast<unsigned long>(out.bytes.size()), nullptr);
  r.LeaveChunk();
  EXPECT_EQ(r.EnterChunk(), IOResultOk);
  EXPECT_EQ(r.EnteredChunkId(), 2410);  // the owner set
  r.LeaveChunk();
  // The first end means nothing follows the owner set inside 4000. After 4000 is left, the second
  // one means nothing follows it at the top level either.
  EXPECT_EQ(r.EnterChunk(), IOResultEnd);
  r.LeaveChunk();
  EXPECT_EQ(r.EnterChunk(), IOResultEnd);
  return out;
}

// Builds the expected bytes of the wide form: each code unit low byte first, then a zero unit.
// "Rail" becomes 4 * 2 + 2 = 10 bytes, and a character outside the BMP contributes two units, so
// four bytes.
std::vector<uint8_t> Utf16Le(const std::u16string& s) {
  std::vector<uint8_t> b;
  for (char16_t u : s) {
    b.push_back(static_cast<uint8_t>(u & 0xFF));
    b.push_back(static_cast<uint8_t>(u >> 8));
  }
  b.push_back(0);
  b.push_back(0);
  return b;
}

// Copies the bytes unconverted and adds one zero, so the caller must spell the text in the code
// page under test, such as \x80 for the euro sign in 1252.
std::vector<uint8_t> Narrow(const std::string& s) {
  std::vector<uint8_t> b(s.begin(), s.end());
  b.push_back(0);
  return b;
}

class KxCommonChunksTest : public coretest::ModelFixture {
 protected:
  // Saves object for a version and code page, with the model under kModelRef.
  std::vector<uint8_t> SaveOf(ReferenceTarget* object, unsigned long version = 0, unsigned codePage = 65001) {
    ChunkWriter w;
    w.SetReferenceId(model, kModelRef);
    w.SetTargetFileVersion(version);
    w.SetNarrowCodePage(codePage);
    EXPECT_EQ(object->Save(&w), IOResultOk);
    EXPECT_FALSE(w.HasError()) << w.FirstError();
    EXPECT_EQ(w.ChunkDepth(), 0);
    return w.TakeBytes();
  }
  // The index in the table is the reference id, so it needs kModelRef + 1 entries for slot 7 to
  // exist.
  std::vector<ReferenceTarget*> Table() {
    std::vector<ReferenceTarget*> t(kModelRef + 1, nullptr);
    t[kModelRef] = model;
    return t;
  }
};

TEST_F(KxCommonChunksTest, ObjectAndBranchLevelsWriteFlagsModelReferenceAndPersistentId) {
  auto* cv = new SavedCV(model);
  cv->BitFlags().SetBit(KxBitFlags::kAutoCreated, TRUE);
  cv->BitFlags().SetBit(KxBitFlags::kRenderable, FALSE);
  const std::vector<uint8_t> bytes = SaveOf(cv);
  ChunkReader r(bytes);
  ASSERT_EQ(r.EnterChunk(), IOResultOk);
  EXPECT_EQ(r.EnteredChunkId(), kKxObjectChunk);
  // Four 32-bit integers and the 32-bit persistent id: 4 * 4 + 4 = 20.
  ASSERT_EQ(r.BytesLeftInChunk(), 20u);
  int32_t v[4];
  uint32_t id = 0;
  for (int32_t& x : v) r.ReadInt32(x);
  r.ReadUInt32(id);
  // The order is auto-created, renderable, visible, model reference. Setting the first and
  // clearing the second gives 1, 0, 1, 7.
  EXPECT_EQ(std::vector<int32_t>(v, v + 4), (std::vector<int32_t>{1, 0, 1, kModelRef}));
  EXPECT_EQ(id, cv->PersistentId());
  r.LeaveChunk();
  ASSERT_EQ(r.EnterChunk(), IOResultOk);
  EXPECT_EQ(r.EnteredChunkId(), kKxBranchChunk);
  EXPECT_EQ(r.BytesLeftInChunk(), 0u);
  r.LeaveChunk();
  EXPECT_EQ(r.EnterChunk(), IOResultEnd);

  // The KxObject level alone writes only chunk 2000; a null model is reference id -1.
  SavedObject plain;
  ChunkWriter w;
  ASSERT_EQ(plain.Save(&w), IOResultOk);
  ChunkReader r2(w.Bytes());
  ASSERT_EQ(r2.EnterChunk(), IOResultOk);
  // Only the flags and the model reference are read again; leaving the chunk passes over the
  // persistent id that follows them.
  for (int32_t& x : v) r2.ReadInt32(x);
  EXPECT_EQ(std::vector<int32_t>(v, v + 4), (std::vector<int32_t>{0, 1, 1, -1}));
  r2.LeaveChunk();
  EXPECT_EQ(r2.EnterChunk(), IOResultEnd);
}

TEST_F(KxCommonChunksTest, LoadRestoresFlagsAndPersistentIdAndFindsTheModelThroughTheFixups) {
  auto* cv = new SavedCV(model);
  cv->BitFlags().SetBit(KxBitFlags::kAutoCreated, TRUE);
  cv->BitFlags().SetBit(KxBitFlags::kVisible, FALSE);
  // Never written, so never loaded.
  cv->BitFlags().SetBit(KxBitFlags::kAboutToBeDeleted, TRUE);
  const std::vector<uint8_t> bytes = SaveOf(cv);

  SavedCV loaded;
  // The target starts with the bit set, so the 0 expected below shows that loading clears it and
  // does not merely leave it out.
  loaded.BitFlags().SetBit(KxBitFlags::kAboutToBeDeleted, TRUE);
  ChunkReader reader(bytes);
  // The file holds only the id 7; this table is what turns it into a pointer, so it must be in
  // place before the fix-ups run.
  reader.SetReferenceTable(Table());
  ASSERT_EQ(loaded.Load(&reader), IOResultOk);
  // The model arrives with the fix-ups, ahead of every other callback.
  EXPECT_EQ(loaded.Model(), nullptr);
  ASSERT_TRUE(reader.RunPointerFixups());
  ASSERT_TRUE(reader.RunPostLoadCallbacks());
  EXPECT_EQ(loaded.Model(), model);
  EXPECT_EQ(loaded.AutoCreated(), 1);
  EXPECT_EQ(loaded.IsVisible(), 0);
  EXPECT_EQ(loaded.IsRenderable(), 1);
  EXPECT_EQ(loaded.IsAboutToBeDeleted(), 0);
  EXPECT_EQ(loaded.PersistentId(), cv->PersistentId());
}

TEST_F(KxCommonChunksTest, ModelFixupsOfLoadsUnderWayTogetherEachFindTheirOwnModel) {
  // The objects of one load share its fix-up callback; loads under way together on one thread, an
  // object gone before the callbacks run and a load dropped unrun must not mix them up.
  auto* second = new KxModel();
  holder.Add(second);
  // The bytes name the model by id and not by address, so the same bytes lead to model or to
  // second depending on the table their reader was given.
  const std::vector<uint8_t> bytes = SaveOf(new SavedCV(model));
  std::vector<ReferenceTarget*> secondTable(kModelRef + 1, nullptr);
  secondTable[kModelRef] = second;
  // Each Load consumes one object's chunks, so a single reader over three copies can load a, gone
  // and c in turn as parts of the same load.
  std::vector<uint8_t> thrice;  // three objects' chunks one after the other
  for (int i = 0; i < 3; ++i) thrice.insert(thrice.end(), bytes.begin(), bytes.end());
  SavedCV a, b, c;
  {
    ChunkReader first(thrice), other(bytes);
    first.SetReferenceTable(Table());
    other.SetReferenceTable(secondTable);
    ASSERT_EQ(a.Load(&first), IOResultOk);
    // This load falls between those of a and gone on the other reader. Fix-up state kept per
    // thread instead of per load would hand b or the later objects the wrong model.
    ASSERT_EQ(b.Load(&other), IOResultOk);
    std::optional<SavedCV> gone;  // queued on the first load, destroyed before its callbacks run
    gone.emplace();
    ASSERT_EQ(gone->Load(&first), IOResultOk);
    ASSERT_EQ(c.Load(&first), IOResultOk);
    ASSERT_TRUE(other.RunPointerFixups());
    ASSERT_TRUE(other.RunPostLoadCallbacks());
    EXPECT_EQ(b.Model(), second);
    EXPECT_EQ(a.Model(), nullptr);
    ASSERT_TRUE(first.RunPointerFixups());
    // The pointer fix-ups have already run, so only the callbacks are still to come, and they must
    // pass over the destroyed object and still reach a and c.
    gone.reset();
    ASSERT_TRUE(first.RunPostLoadCallbacks());
    EXPECT_EQ(a.Model(), model);
    EXPECT_EQ(c.Model(), model);
  }
  // A load dropped before its callbacks run, then a fresh one at the same address.
  SavedCV dropped, kept;
  // An optional constructs its value in its own storage, so the second emplace puts a new reader
  // at the address of the dropped one. State left under that address would be taken for the new
  // load's, and the different table makes this visible: kept must get second.
  std::optional<ChunkReader> reader;
  reader.emplace(bytes);
  reader->SetReferenceTable(Table());
  ASSERT_EQ(dropped.Load(&*reader), IOResultOk);
  reader.reset();
  EXPECT_EQ(dropped.Model(), nullptr);
  reader.emplace(bytes);
  reader->SetReferenceTable(secondTable);
  ASSERT_EQ(kept.Load(&*reader), IOResultOk);
  ASSERT_TRUE(reader->RunPointerFixups());
  ASSERT_TRUE(reader->RunPostLoadCallbacks());
  EXPECT_EQ(kept.Model(), second);
}

TEST_F(KxCommonChunksTest, ModelReferenceToAnythingButAModelLeavesNoModel) {
  coretest::TestNamed other(nullptr);
  SavedObject loaded;
  // The arguments are the auto-created, renderable and visible flags, the model reference and the
  // persistent id. Reference 0 resolves to a named object that is not a KxModel, and the load must
  // still succeed and keep the id 5.
  const auto bytes = Body([](ChunkWriter& w) { chunktest::WriteObjectChunk(w, 0, 1, 1, 0, 5); });
  ASSERT_EQ(LoadInto(&loaded, bytes, {&other}), IOResultOk);
  EXPECT_EQ(loaded.Model(), nullptr);
  EXPECT_EQ(loaded.PersistentId(), 5u);
}

TEST_F(KxCommonChunksTest, OtherChunkInPlaceOfTheObjectChunkIsSkipped) {
  SavedCV loaded;
  loaded.BitFlags().SetBit(KxBitFlags::kAutoCreated, TRUE);
  const auto bytes = Body([](ChunkWriter& w) {
    // The body is a single 0. If it were read as the first flag of chunk 2000, auto-created would
    // be cleared; it staying 1 and the id staying 0 show that the chunk was passed over whole.
    w.StartChunk(2001);
    w.WriteInt32(0);
    w.FinishChunk();
    w.StartChunk(kKxBranchChunk);
    w.FinishChunk();
  });
  ASSERT_EQ(LoadInto(&loaded, bytes), IOResultOk);
  EXPECT_EQ(loaded.AutoCreated(), 1);
  EXPECT_EQ(loaded.PersistentId(), 0u);
}

struct VersionCase {
  unsigned long version;
  unsigned short nameChunk;
};

TEST_F(KxCommonChunksTest, FileVersionChoosesTheNameChunk) {
  // Version 0 selects the wide form although it is below the limit, while 1 already selects the
  // narrow one. 14899 and 14900 sit on the two sides of the change.
  const VersionCase cases[] = {{0, kKxWideNameChunk},
                               {1, kKxNarrowNameChunk},
                               {14899, kKxNarrowNameChunk},
                               {14900, kKxWideNameChunk},
                               {20000, kKxWideNameChunk}};
  auto* named = new SavedNamed(model, L"Rail");
  for (const VersionCase& c : cases) {
    const NameChunk chunk = ReadNameChunk(SaveOf(named, c.version));
    EXPECT_EQ(chunk.id, c.nameChunk) << c.version;
    EXPECT_EQ(chunk.modelRef, kModelRef);
    if (c.nameChunk == kKxWideNameChunk) {
      EXPECT_EQ(chunk.count, 10);
      EXPECT_EQ(chunk.bytes, Utf16Le(u"Rail"));
    } else {
      EXPECT_EQ(chunk.count, 5);
      EXPECT_EQ(chunk.bytes, Narrow("Rail"));
    }
  }
}

struct NameCase {
  std::wstring name;
  unsigned long version;
  unsigned codePage;
  std::vector<uint8_t> saved;  // the bytes after the count
  std::wstring loaded;
};

TEST_F(KxCommonChunksTest, NamesAreSavedCutAndConvertedAndLoadBack) {
  const std::wstring n255(255, L'a');
  const std::wstring n256(256, L'b');
  // A non-BMP character whose surrogate pair would straddle the 255th unit.
  const std::wstring straddle = std::wstring(254, L'c') + L"\U0001D11E";
  // The narrow limit counts bytes: 254 + 3 = 257, and a cut at 255 would keep one byte of the euro
  // sign. The character is dropped whole, leaving 254 bytes.
  const std::wstring euroUtf8 = std::wstring(254, L'd') + L"\u20AC";  // three bytes at byte 255
  // In the 1252 case below, the literal is split after \xDF because the next letter, e, is a hex
  // digit and would otherwise be taken into the escape.
  const NameCase cases[] = {
      {L"Kurve \U0001D11E", 0, 65001, Utf16Le(u"Kurve \U0001D11E"), L"Kurve \U0001D11E"},
      {L"", 0, 65001, Utf16Le(u""), L""},
      {L"", 14899, 65001, Narrow(""), L""},
      {n255, 0, 65001, Utf16Le(std::u16string(255, u'a')), n255},
      {n256, 0, 65001, Utf16Le(std::u16string(255, u'b')), n256.substr(0, 255)},
      {straddle, 0, 65001, Utf16Le(std::u16string(254, u'c')), straddle.substr(0, 254)},
      {L"Gr\u00FC\u00DFe \u20AC", 14899, 1252,
       Narrow("Gr\xFC\xDF"
              "e \x80"),
       L"Gr\u00FC\u00DFe \u20AC"},
      // Characters the page lacks become '?', the rest stays.
      {L"Kreis \u5186 \U0001D11E", 14899, 1252, Narrow("Kreis ? ?"), L"Kreis ? ?"},
      {L"Kreis \u5186", 14899, 65001, Narrow("Kreis \xE5\x86\x86"), L"Kreis \u5186"},
      {n256, 14899, 1252, Narrow(std::string(255, 'b')), n256.substr(0, 255)},
      {euroUtf8, 14899, 65001, Narrow(std::string(254, 'd')), euroUtf8.substr(0, 254)},
  };
  for (const NameCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.version) + " " + std::to_string(c.name.size()));
    auto* named = new SavedNamed(model, c.name.c_str());
    const std::vector<uint8_t> bytes = SaveOf(named, c.version, c.codePage);
    const NameChunk chunk = ReadNameChunk(bytes);
    EXPECT_EQ(chunk.bytes, c.saved);
    // The terminator is counted but is not part of the 255 limit, so the longest names give 255 *
    // 2 + 2 = 512 in the wide form and 255 + 1 = 256 in the narrow one.
    EXPECT_EQ(chunk.count, static_cast<int32_t>(c.saved.size()));
    // The object keeps its whole name.
    EXPECT_EQ(std::wstring(named->Name()), c.name);
    SavedNamed loaded;
    // The code page has to be the one used for saving, because byte values above 0x7F mean
    // different characters in another page.
    ASSERT_EQ(LoadInto(&loaded, bytes, Table(), c.codePage), IOResultOk);
    EXPECT_EQ(std::wstring(loaded.Name()), c.loaded);
    EXPECT_EQ(loaded.Model(), model);
  }
}

TEST_F(KxCommonChunksTest, NamedObjectLoadReadsOwnersAndLeavesTheObjectInvalid) {
  auto* named = new SavedNamed(model, L"Owned");
  auto* ownerA = new SavedNamed(model, L"A");
  auto* ownerB = new SavedNamed(model, L"B");
  named->AddOwner(ownerA);
  named->AddOwner(ownerB);
  ChunkWriter w;
  // The ids 0, 1 and 2 must match the positions of the same objects in the table passed to
  // LoadInto below.
  w.SetReferenceId(model, 0);
  w.SetReferenceId(ownerA, 1);
  w.SetReferenceId(ownerB, 2);
  ASSERT_EQ(named->Save(&w), IOResultOk);
  SavedNamed loaded;
  // Made valid first, so that the empty interval expected after the load can only come from the
  // load itself.
  loaded.MakeValid();
  ASSERT_EQ(LoadInto(&loaded, w.Bytes(), {model, ownerA, ownerB}), IOResultOk);
  EXPECT_EQ(loaded.OwnerCount(), 2);
  EXPECT_EQ(loaded.OwnerId(0), ownerA);
  EXPECT_EQ(loaded.OwnerId(1), ownerB);
  EXPECT_EQ(loaded.ValidityInterval(), EmptyTimeInterval);
  EXPECT_EQ(loaded.PersistentId(), named->PersistentId());
}

TEST_F(KxCommonChunksTest, GeometryWritesExactlyTheNamedChunks) {
  auto* geometry = new SavedGeometry(model, L"Patch");
  auto* named = new SavedNamed(model, L"Patch");
  std::vector<uint8_t> g = SaveOf(geometry);
  std::vector<uint8_t> n = SaveOf(named);
  // Only the persistent ids differ (the last four bytes of chunk 2000's body).
  ASSERT_EQ(g.size(), n.size());
  // Chunk 2000 comes first in the bytes, so its id lies behind one chunk header and four integers
  // of four bytes. Zeroing those four bytes in both buffers lets the rest be compared exactly.
  const size_t idAt = kChunkHeaderSize + 16;
  for (size_t i = idAt; i < idAt + 4; ++i) g[i] = n[i] = 0;
  EXPECT_EQ(g, n);
}

TEST_F(KxCommonChunksTest, OlderNamedLayoutLoadsTheSameForBothIds) {
  for (unsigned short id : {kKxOlderNamedChunk, kKxOlderNamedChunkAlt}) {
    auto* owner = new SavedNamed(model, L"Owner");
    const auto bytes = Body([&](ChunkWriter& w) {
      w.StartChunk(id);
      w.StartChunk(1);  // any id
      // The flags come in the same order as in chunk 2000: auto-created 1, renderable 0, visible
      // 1.
      w.WriteInt32(1);
      w.WriteInt32(0);
      w.WriteInt32(1);
      w.WriteInt32(0);  // the model
      // The initializer fills the rest of the array with zeros, and sizeof writes the whole
      // fixed-size field, not just the text.
      char name[kKxOlderNameBytes] = "Alte Kurve \xE4";
      w.WriteBytes(name, sizeof name, nullptr);
      w.FinishChunk();
      w.StartChunk(2400);  // the older id list
      w.StartChunk(2300);
      // Index 1 in the reference table below, which is the owner.
      w.WriteInt32(1);
      w.FinishChunk();
      w.FinishChunk();
      w.FinishChunk();
      w.StartChunk(1020);  // what a curve writes next stays for the curve
      w.FinishChunk();
    });
    SavedNamed loaded;
    loaded.SetPersistentId(42);
    // The reader is driven by hand so that the upcoming chunk can be checked right after Load,
    // which must have consumed the older named chunk and nothing beyond it.
    ChunkReader reader(bytes);
    reader.SetNarrowCodePage(1252);
    reader.SetReferenceTable({model, owner});
    ASSERT_EQ(loaded.Load(&reader), IOResultOk) << id;
    EXPECT_EQ(reader.UpcomingChunkId(), 1020);
    ASSERT_TRUE(reader.RunPointerFixups());
    ASSERT_TRUE(reader.RunPostLoadCallbacks());
    EXPECT_STREQ(loaded.Name(), L"Alte Kurve \u00E4");
    EXPECT_EQ(loaded.AutoCreated(), 1);
    EXPECT_EQ(loaded.IsRenderable(), 0);
    EXPECT_EQ(loaded.IsVisible(), 1);
    EXPECT_EQ(loaded.Model(), model);
    EXPECT_EQ(loaded.OwnerId(0), owner);
    // The older layout has no persistent id.
    EXPECT_EQ(loaded.PersistentId(), 42u);
  }
}

TEST_F(KxCommonChunksTest, OlderNameFieldWithoutAZeroEndsAtItsLastByte) {
  const auto bytes = Body([](ChunkWriter& w) {
    w.StartChunk(kKxOlderNamedChunk);
    w.StartChunk(1);
    // All three flags are 0 and the model reference is -1, meaning no model.
    for (int i = 0; i < 4; ++i) w.WriteInt32(i == 3 ? -1 : 0);
    const std::string name(kKxOlderNameBytes, 'x');
    w.WriteBytes(name.data(), kKxOlderNameBytes, nullptr);
    // A search for the terminator that ran past the field would take these bytes into the name,
    // and the comparison with exactly kKxOlderNameBytes characters would fail.
    w.WriteInt32(0x7A7A7A7A);  // more bytes of no zero after the field
    w.FinishChunk();
    chunktest::WriteEmptyOwners(w);
    w.FinishChunk();
  });
  SavedNamed loaded;
  ASSERT_EQ(LoadInto(&loaded, bytes), IOResultOk);
  EXPECT_EQ(std::wstring(loaded.Name()), std::wstring(kKxOlderNameBytes, L'x'));
}

// A named body: chunks 2000 and 3000, then 4000 holding what name writes and the owners.
std::vector<uint8_t> NamedBody(const std::function<void(ChunkWriter&)>& name) {
  return Body([&](ChunkWriter& w) {
    chunktest::WriteObjectChunk(w, 0, 1, 1, -1, 9);
    w.StartChunk(kKxBranchChunk);
    w.FinishChunk();
    w.StartChunk(kKxNamedChunk);
    name(w);
    chunktest::WriteEmptyOwners(w);
    w.FinishChunk();
  });
}

struct DamageCase {
  const char* what;
  std::function<void(ChunkWriter&)> name;
};

TEST_F(KxCommonChunksTest, DamagedNameChunksFailCleanlyAndKeepTheName) {
  // The count is written as given and never adjusted to the bytes, which is how the two are made
  // to disagree. The returned function captures by value because it runs after this call's
  // parameters are gone.
  auto nameChunk = [](unsigned short id, int32_t count, std::vector<uint8_t> bytes) {
    return [=](ChunkWriter& w) {
      w.StartChunk(id);
      w.WriteInt32(-1);
      w.WriteInt32(count);
      if (!bytes.empty()) w.WriteBytes(bytes.data(), static_cast<unsigned long>(bytes.size()), nullptr);
      w.FinishChunk();
    };
  };
  // 0x7FFFFFFE is even, so a check for whole UTF-16 units does not stop it; like the count of 8
  // over 4 bytes, it has to be refused against the bytes left in the chunk.
  const DamageCase cases[] = {
      {"odd UTF-16 count", nameChunk(kKxWideNameChunk, 3, {'a', 0, 0})},
      {"negative count", nameChunk(kKxWideNameChunk, -2, {})},
      {"huge UTF-16 count", nameChunk(kKxWideNameChunk, 0x7FFFFFFE, {'a', 0})},
      {"huge narrow count", nameChunk(kKxNarrowNameChunk, 0x7FFFFFFF, {'a', 0})},
      {"count past the chunk", nameChunk(kKxWideNameChunk, 8, {'a', 0, 0, 0})},
      {"no count",
       [](ChunkWriter& w) {
         w.StartChunk(kKxWideNameChunk);
         w.WriteInt32(-1);
         w.FinishChunk();
       }},
      {"no model reference",
       [](ChunkWriter& w) {
         w.StartChunk(kKxNarrowNameChunk);
         w.FinishChunk();
       }},
      {"name sub-chunk missing", [](ChunkWriter&) {}},
  };
  for (const DamageCase& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<uint8_t> bytes = NamedBody(c.name);
    SavedNamed loaded;
    // The name must survive each failure, so a load may replace it only once the sub-chunk has
    // been read successfully.
    loaded.SetName(L"Before");
    EXPECT_NE(LoadInto(&loaded, bytes), IOResultOk);
    EXPECT_STREQ(loaded.Name(), L"Before");
    // A scene file holding it fails to load and leaves nothing behind.
    SceneFile::RawObject raw{chunktest::kSavedNamedClass, kKxSuperClassId, bytes, {}};
    std::string error;
    // The same bytes now go in as an object of a scene file: the failure has to travel up to a
    // null root and a message in error.
    EXPECT_EQ(SceneFile::Load(SceneFile::Compose({raw}), &error), nullptr);
    EXPECT_FALSE(error.empty());
  }
}

TEST_F(KxCommonChunksTest, NameWithoutTerminatorOrWithAnUnpairedSurrogateStillLoads) {
  SavedNamed loaded;
  const auto noZero = NamedBody([](ChunkWriter& w) {
    w.StartChunk(kKxWideNameChunk);
    w.WriteInt32(-1);
    // Exactly the two units of text with no room for a zero, so the end of the name comes from the
    // count alone.
    w.WriteInt32(4);
    const uint8_t text[] = {'O', 0, 'k', 0};
    w.WriteBytes(text, 4, nullptr);
    w.FinishChunk();
  });
  ASSERT_EQ(LoadInto(&loaded, noZero), IOResultOk);
  EXPECT_STREQ(loaded.Name(), L"Ok");
  const auto lone = NamedBody([](ChunkWriter& w) {
    w.StartChunk(kKxWideNameChunk);
    w.WriteInt32(-1);
    w.WriteInt32(6);
    // The middle unit is 0xD800, a high surrogate, followed by the zero unit instead of its
    // partner; it must load as the replacement character U+FFFD. The same object is loaded twice,
    // so this name also has to replace "Ok".
    const uint8_t text[] = {'A', 0, 0x00, 0xD8, 0, 0};
    w.WriteBytes(text, 6, nullptr);
    w.FinishChunk();
  });
  ASSERT_EQ(LoadInto(&loaded, lone), IOResultOk);
  EXPECT_STREQ(loaded.Name(), L"A\uFFFD");
}

// Another writer's names may be longer than any this library saves: they load whole, in both forms.
TEST_F(KxCommonChunksTest, NamesLongerThanAnySavedOneLoadWhole) {
  std::u16string wide;
  std::string narrow;
  // 600 characters are well past the 255 that a save would keep. The repeating alphabet makes a
  // shifted or lost stretch show up in the comparison. The wide case adds a surrogate pair, making
  // (600 + 2) * 2 + 2 = 1206 bytes; the narrow one has 601.
  for (int i = 0; i < 600; ++i) {
    wide.push_back(static_cast<char16_t>(u'a' + i % 26));
    narrow.push_back(static_cast<char>('a' + i % 26));
  }
  const std::wstring text(narrow.begin(), narrow.end());
  struct LongCase {
    unsigned short id;
    std::vector<uint8_t> bytes;
    std::wstring name;
  };
  const LongCase cases[] = {{kKxWideNameChunk, Utf16Le(wide + u"\U0001F600"), text + L"\U0001F600"},
                            {kKxNarrowNameChunk, Narrow(narrow), text}};
  for (const LongCase& c : cases) {
    SCOPED_TRACE(c.id);
    const auto body = NamedBody([&](ChunkWriter& w) {
      w.StartChunk(c.id);
      w.WriteInt32(-1);
      w.WriteInt32(static_cast<int32_t>(c.bytes.size()));
      w.WriteBytes(c.bytes.data(), static_cast<unsigned long>(c.bytes.size()), nullptr);
      w.FinishChunk();
    });
    SavedNamed loaded;
    ASSERT_EQ(LoadInto(&loaded, body), IOResultOk);
    EXPECT_EQ(std::wstring(loaded.Name()), c.name);
  }
}

TEST_F(KxCommonChunksTest, TruncatedBaseChunksFailTheLoad) {
  // In order: no data at all, a chunk 2000 with 8 of its 20 bytes, a chunk 2000 with no 3000
  // behind it, a 3000 longer than the data, and an older named chunk whose inner chunk ends after
  // one integer.
  const std::vector<std::vector<uint8_t>> bodies = {
      {},
      Body([](ChunkWriter& w) {
        w.StartChunk(kKxObjectChunk);
        w.WriteInt32(1);
        w.WriteInt32(1);
        w.FinishChunk();
      }),
      Body([](ChunkWriter& w) { chunktest::WriteObjectChunk(w, 0, 1, 1, -1, 3); }),
      // A chunk whose length runs past the data.
      Body([](ChunkWriter& w) {
        chunktest::WriteObjectChunk(w, 0, 1, 1, -1, 3);
        // Only a header is written, so its length of 1000 stands with no body behind it.
        w.WriteChunkHeader(kKxBranchChunk, 1000);
      }),
      Body([](ChunkWriter& w) {
        w.StartChunk(kKxOlderNamedChunk);
        w.StartChunk(1);
        w.WriteInt32(0);
        w.FinishChunk();
        w.FinishChunk();
      }),
  };
  for (size_t i = 0; i < bodies.size(); ++i) {
    SavedNamed loaded;
    loaded.SetName(L"Before");
    EXPECT_NE(LoadInto(&loaded, bodies[i]), IOResultOk) << i;
    EXPECT_STREQ(loaded.Name(), L"Before") << i;
    // A short chunk 2000 changes nothing; what was read before a later failure stays.
    if (i < 2) {
      // Bodies 2 and 3 carry a complete chunk 2000 with the id 3, so the id is checked only for
      // the two that fail before it is read.
      EXPECT_EQ(loaded.PersistentId(), 0u) << i;
    }
  }
  SavedCV cv;
  // The same bodies must also fail for an object that has no named level: the first at the short
  // chunk 2000, the second at the missing chunk 3000.
  EXPECT_NE(LoadInto(&cv, bodies[1]), IOResultOk);
  EXPECT_NE(LoadInto(&cv, bodies[2]), IOResultOk);
}

// A root referencing a named child and a geometry child, each owned by the root.
class KxCommonChunksSceneTest : public KxCommonChunksTest {
 protected:
  SavedNamed* MakeScene() {
    auto* root = new SavedNamed(nullptr, L"Wurzel \U0001F333");
    auto* child = new SavedNamed(nullptr, L"Kind");
    auto* geometry = new SavedGeometry(nullptr, L"Fl\u00E4che");
    // The order of these calls fixes the slots that ExpectSameScene reads: 0 for the child, 1 for
    // the geometry.
    root->AddParent(child);
    root->AddParent(geometry);
    child->AddOwner(root);
    geometry->AddOwner(root);
    geometry->AddOwner(child);
    geometry->BitFlags().SetBit(KxBitFlags::kRenderable, FALSE);
    child->SetPersistentId(17);
    holder.Add(root);
    return root;
  }
  // A failed ASSERT in here returns from this helper only; the calling test goes on with its next
  // statement.
  static void ExpectSameScene(SavedNamed* root, const std::wstring& rootName,
                              const std::wstring& geometryName) {
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(std::wstring(root->Name()), rootName);
    // The casts also check that the loader recreated each object as its own class; a null slot
    // fails the assertion below in the same way.
    auto* child = dynamic_cast<SavedNamed*>(root->ReferenceSlotTarget(0));
    auto* geometry = dynamic_cast<SavedGeometry*>(root->ReferenceSlotTarget(1));
    ASSERT_TRUE(child != nullptr && geometry != nullptr);
    EXPECT_STREQ(child->Name(), L"Kind");
    EXPECT_EQ(child->PersistentId(), 17u);
    EXPECT_EQ(std::wstring(geometry->Name()), geometryName);
    EXPECT_EQ(geometry->IsRenderable(), 0);
    EXPECT_EQ(child->OwnerCount(), 1);
    EXPECT_EQ(child->OwnerId(0), root);
    ASSERT_EQ(geometry->OwnerCount(), 2);
    EXPECT_EQ(geometry->OwnerId(0), root);
    EXPECT_EQ(geometry->OwnerId(1), child);
    EXPECT_EQ(geometry->Model(), nullptr);
  }
};

TEST_F(KxCommonChunksSceneTest, EveryLevelRoundTripsThroughSceneFilesOfEachVersion) {
  SavedNamed* root = MakeScene();
  struct Case {
    unsigned long version;
    unsigned codePage;
    std::wstring rootName;
  };
  const Case cases[] = {{0, 65001, L"Wurzel \U0001F333"},
                        {14900, 1252, L"Wurzel \U0001F333"},
                        {14899, 65001, L"Wurzel \U0001F333"},
                        {14899, 1252, L"Wurzel ?"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(SceneFile::Save(root, bytes, {static_cast<uint32_t>(c.version), c.codePage}, &error))
        << error;
    auto* loaded = dynamic_cast<SavedNamed*>(SceneFile::Load(bytes, &error));
    ASSERT_NE(loaded, nullptr) << error;
    holder.Add(loaded);
    ExpectSameScene(loaded, c.rootName, L"Fl\u00E4che");
  }
}

TEST_F(KxCommonChunksSceneTest, SceneFileOnDiskRoundTrips) {
  SavedNamed* root = MakeScene();
  // The process id keeps test processes running at the same time from sharing a file.
  const std::string path = "/tmp/kx_common_chunks_" + std::to_string(::getpid()) + ".kxs";
  std::string error;
  ASSERT_TRUE(SceneFile::SaveFile(root, path, {}, &error)) << error;
  auto* loaded = dynamic_cast<SavedNamed*>(SceneFile::LoadFile(path, &error));
  // Removed before the result is checked, because a failing ASSERT would leave the test and the
  // file behind.
  std::remove(path.c_str());
  ASSERT_NE(loaded, nullptr) << error;
  holder.Add(loaded);
  ExpectSameScene(loaded, L"Wurzel \U0001F333", L"Fl\u00E4che");
}

}  // namespace
