// State snapshots of the base levels: what each level writes with and without its base, exact replay
// (SaveState then LoadState gives the same state, long and non-BMP names whole), full-width pointers,
// damaged snapshot data refused, and whole edits undone and redone through the hold.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ChunkTestObjects.h"
#include "CoreTestObjects.h"
#include "core/KxUndoBuffer.h"
#include "core/KxUndoILoad.h"
#include "core/KxUndoISave.h"

namespace {

using chunktest::SavedCV;
using chunktest::SavedGeometry;
using chunktest::SavedNamed;
using chunktest::SavedObject;

// Checks the saver's own failure flag as well as the returned code, so a write error that
// SaveState does not pass on still shows.
void SaveSnapshot(KxReferenceable* object, KxUndoBuffer& buffer, BOOL callBase) {
  KxUndoISave save(&buffer);
  EXPECT_EQ(object->SaveState(&save, callBase), IOResultOk);
  EXPECT_FALSE(save.Failed());
}

// Replays buffer into object; the replay must use up every value written.
IOResult LoadSnapshot(KxReferenceable* object, KxUndoBuffer& buffer, BOOL callBase) {
  KxUndoILoad load(&buffer);
  const IOResult r = object->LoadState(&load, callBase);
  if (r == IOResultOk) {
    // Checked only after success, since a refused load may stop partway and leave data behind.
    EXPECT_EQ(load.BytesLeftInChunk(), 0u);
  }
  return r;
}

// Everything the base levels keep.
struct BaseState {
  int autoCreated, renderable, visible;
  KxModel* model;
  unsigned long persistentId;
  std::wstring name;
  std::vector<ReferenceTarget*> owners;

  // Reads everything through accessors. Owners are kept as pointers in list order, so a replay
  // that swaps two owners counts as a difference.
  static BaseState Of(KxObject* o) {
    BaseState s{o->BitFlags().GetBit(KxBitFlags::kAutoCreated),
                o->IsRenderable(),
                o->IsVisible(),
                o->Model(),
                o->PersistentId(),
                o->Name(),
                {}};
    for (int i = 0; i < o->OwnerCount(); ++i) s.owners.push_back(o->OwnerId(i));
    return s;
  }
  bool operator==(const BaseState& o) const {
    return autoCreated == o.autoCreated && renderable == o.renderable && visible == o.visible &&
           model == o.model && persistentId == o.persistentId && name == o.name && owners == o.owners;
  }
};

// Changes every field of the base levels.
void Scramble(KxObject* o, ReferenceTarget* stranger) {
  // Each flag is flipped rather than set to a fixed value, so it differs from the snapshot
  // whatever the object started with.
  o->BitFlags().SetBit(KxBitFlags::kAutoCreated, !o->BitFlags().GetBit(KxBitFlags::kAutoCreated));
  o->BitFlags().SetBit(KxBitFlags::kRenderable, !o->IsRenderable());
  o->BitFlags().SetBit(KxBitFlags::kVisible, !o->IsVisible());
  o->SetPersistentId(999);
  o->SetModel(nullptr);
  o->SetName(L"scrambled");
  while (o->OwnerCount() > 0) o->RemoveOwner(o->OwnerId(0));
  // Added after the list is emptied, so a replay that only appends owners would leave this one
  // behind and fail the comparison.
  o->AddOwner(stranger);
}

class KxStateSnapshotTest : public coretest::ModelFixture {};

// Takes each object through record, save, scramble, load and compare. The four objects differ in
// level, owners, flags and name length, so one loop covers them all.
TEST_F(KxStateSnapshotTest, EveryLevelReplaysExactly) {
  auto* ownerA = new SavedNamed(model, L"A");
  auto* ownerB = new SavedNamed(model, L"B");
  auto* stranger = new SavedNamed(model, L"S");
  auto* plain = new SavedObject(model);
  plain->SetPersistentId(77);
  holder.Add(plain);
  auto* cv = new SavedCV(model);
  // 301 characters, the last outside the BMP: it takes two units where wchar_t has 16 bits, so a
  // cut between them would show.
  auto* named = new SavedNamed(model, (std::wstring(300, L'n') + L"\U0001D11E").c_str());
  auto* geometry = new SavedGeometry(model, L"Geo \u00E9");
  named->AddOwner(ownerA);
  named->AddOwner(ownerB);
  geometry->AddOwner(ownerB);
  geometry->SetAutoCreated(1);
  cv->BitFlags().SetBit(KxBitFlags::kVisible, FALSE);
  for (KxObject* o : std::vector<KxObject*>{plain, cv, named, geometry}) {
    SCOPED_TRACE(o->Type());
    const BaseState before = BaseState::Of(o);
    KxUndoBuffer buffer;
    SaveSnapshot(o, buffer, TRUE);
    Scramble(o, stranger);
    // Without this check, a Scramble that changed nothing would let the comparison after the load
    // pass for no reason.
    ASSERT_FALSE(BaseState::Of(o) == before);
    ASSERT_EQ(LoadSnapshot(o, buffer, TRUE), IOResultOk);
    EXPECT_TRUE(BaseState::Of(o) == before);
    if (o != plain) {
      // Scramble set the id to 999 and cleared the model, so the replay must also leave the object
      // findable under its restored id.
      EXPECT_EQ(model->GetObject(o->PersistentId()), o);
    }
  }
}

TEST_F(KxStateSnapshotTest, WithoutTheBaseEachLevelWritesOnlyItsOwnFields) {
  auto* cv = new SavedCV(model);
  auto* geometry = new SavedGeometry(model, L"G");
  auto* named = new SavedNamed(model, L"Nm");
  auto* plain = new SavedObject(model);
  holder.Add(plain);

  // The referenced, non-referenced and geometry levels have nothing of their own.
  for (KxReferenceable* o : std::vector<KxReferenceable*>{cv, geometry}) {
    KxUndoBuffer buffer;
    SaveSnapshot(o, buffer, FALSE);
    EXPECT_EQ(buffer.BlockCount() + buffer.WordCount() + buffer.ChunkRecordCount() + buffer.ObjectCount(), 0);
  }
  // KxObject has no base: it writes its fields either way, the model pointer at full width.
  KxUndoBuffer objectBuffer;
  SaveSnapshot(plain, objectBuffer, FALSE);
  EXPECT_EQ(objectBuffer.WordCount(), 4);
  ASSERT_EQ(objectBuffer.BlockCount(), 1);
  ASSERT_EQ(objectBuffer.BlockAt(0).size, sizeof(void*));
  KxModel* stored = nullptr;
  // Copied out rather than read through a cast, because the block's bytes need not be aligned for
  // a pointer.
  std::memcpy(&stored, objectBuffer.BlockAt(0).bytes, sizeof stored);
  EXPECT_EQ(stored, model);

  // The named level: model pointer, name and owners, but not the KxObject part.
  KxUndoBuffer namedBuffer;
  SaveSnapshot(named, namedBuffer, FALSE);
  ASSERT_GE(namedBuffer.BlockCount(), 1);
  EXPECT_EQ(namedBuffer.BlockAt(0).size, sizeof(void*));
  // Two letters and the zero make three units: 6 bytes with a 16-bit wchar_t, 12 with a 32-bit
  // one.
  EXPECT_EQ(namedBuffer.WordAt(0).bits, 3 * sizeof(wchar_t));  // byte count of "Nm" with its zero
  EXPECT_GT(namedBuffer.ChunkRecordCount(), 0);
  // Changes one field outside the snapshot and one inside it. After the load the name must be back
  // to "Nm", while visibility must stay 0.
  named->BitFlags().SetBit(KxBitFlags::kVisible, FALSE);
  named->SetName(L"other");
  ASSERT_EQ(LoadSnapshot(named, namedBuffer, FALSE), IOResultOk);
  EXPECT_STREQ(named->Name(), L"Nm");
  EXPECT_EQ(named->IsVisible(), 0);
}

TEST_F(KxStateSnapshotTest, DamagedNameInASnapshotIsRefused) {
  auto* named = new SavedNamed(model, L"Kept");
  // 3 is not a whole number of wchar_t, -2 is negative, and 1 << 30 divides evenly but asks for
  // far more than the four bytes that follow.
  for (int32_t count : {3, -2, 1 << 30}) {
    KxUndoBuffer buffer;
    {
      KxUndoISave save(&buffer);
      // A valid pointer goes first, in the named level's order, so that the reader gets as far as
      // the bad count.
      KxModel* pointer = model;
      save.WriteBytes(&pointer, sizeof pointer, nullptr);
      save.WriteBytes(&count, 4, nullptr);
      save.WriteBytes("a\0b\0", 4, nullptr);
    }
    KxUndoILoad load(&buffer);
    EXPECT_NE(named->LoadState(&load, FALSE), IOResultOk) << count;
    EXPECT_STREQ(named->Name(), L"Kept");
  }
}

TEST_F(KxStateSnapshotTest, UndoAndRedoOfAnEditRestoreFlagsOwnersAndTheWholeName) {
  const std::wstring longName = std::wstring(280, L'x') + L"\U0001F333";
  auto* named = new SavedNamed(model, longName.c_str());
  auto* owner = new SavedNamed(model, L"Owner");
  theHold.Begin();
  named->SetRenderable(0);
  named->AddOwner(owner);
  named->SetName(L"Renamed");
  theHold.Accept();

  // One Restore has to take back all three edits made between Begin and Accept.
  ASSERT_TRUE(theHold.Restore());
  EXPECT_EQ(named->IsRenderable(), 1);
  EXPECT_EQ(named->OwnerCount(), 0);
  EXPECT_EQ(std::wstring(named->Name()), longName);
  EXPECT_EQ(named->Model(), model);

  // Runs on the state Restore left, so the edits it shows must come from the redo side.
  ASSERT_TRUE(theHold.Redo());
  EXPECT_EQ(named->IsRenderable(), 0);
  ASSERT_EQ(named->OwnerCount(), 1);
  EXPECT_EQ(named->OwnerId(0), owner);
  EXPECT_STREQ(named->Name(), L"Renamed");
}

}  // namespace
