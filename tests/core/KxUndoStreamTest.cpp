// The in-memory undo streams: words and blocks replayed in write order, pointers kept full width,
// reference ids, chunk records that stop loaders at the end of their own level (id containers, nested
// settings), reads that do not match what was written, and reads beyond it.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "IdTestSupport.h"
#include "core/KxObjectId2dArray.h"
#include "core/KxObjectIdSet.h"
#include "core/KxUndoBuffer.h"
#include "core/KxUndoILoad.h"
#include "core/KxUndoISave.h"
#include "host/Tab.h"

namespace {

// Ids come out in index order and the vectors are compared element by element, so a set that loads
// the right ids in another order still fails the comparison.
std::vector<ReferenceTarget*> Contents(const KxObjectIdSet& set) {
  std::vector<ReferenceTarget*> out;
  for (int i = 0; i < set.Count(); ++i) out.push_back(set.GetIdByIndex(i));
  return out;
}

// A buffer with a save and a load stream over it; the load stream is made on first use.
class UndoStream : public ::testing::Test {
 protected:
  // The count starts at 99, so a stream that answers Ok without setting it shows up. A failed
  // ASSERT here only returns from this helper; the calling test runs on.
  void Write(const void* data, unsigned long count) {
    unsigned long written = 99;
    ASSERT_EQ(m_save.WriteBytes(data, count, &written), IOResultOk);
    EXPECT_EQ(written, count);
  }
  // Later calls answer the same stream, so its read position and chunk depth carry over from one
  // Load() in a test to the next.
  KxUndoILoad& Load() {
    if (m_load == nullptr) m_load = std::make_unique<KxUndoILoad>(&m_buffer);
    return *m_load;
  }

  // Both streams are given this buffer's address, so it must stay declared before them: members
  // are built in this order and destroyed in reverse, which lets the buffer outlive its users.
  KxUndoBuffer m_buffer;
  KxUndoISave m_save{&m_buffer};
  std::unique_ptr<KxUndoILoad> m_load;
};

TEST_F(UndoStream, WritesUpToFourBytesAreWordsLongerOnesBlocks) {
  struct Case {
    unsigned long count;
    int words;
    int blocks;
  };
  // The pair 4 and 5 marks the boundary: 4 bytes still go into one word, 5 bytes make one block
  // and no word. A block is a single entry whatever its length, as the 300-byte case shows.
  const Case cases[] = {{1, 1, 0}, {2, 1, 0}, {3, 1, 0}, {4, 1, 0}, {5, 0, 1}, {8, 0, 1}, {300, 0, 1}};
  for (const Case& c : cases) {
    // A fresh buffer for each case keeps the counts absolute; the fixture's own buffer would add
    // them up across cases.
    KxUndoBuffer buffer;
    KxUndoISave save(&buffer);
    std::vector<unsigned char> bytes(c.count);
    // The pattern wraps after 96 bytes (0xA0 + 96 is 0x100, stored as 0). In the short cases no
    // byte is zero, so it cannot be confused with the zeroed read buffer.
    for (unsigned long i = 0; i < c.count; ++i) bytes[i] = static_cast<unsigned char>(0xA0 + i);
    unsigned long written = 0;
    ASSERT_EQ(save.WriteBytes(bytes.data(), c.count, &written), IOResultOk);
    EXPECT_EQ(written, c.count);
    EXPECT_EQ(buffer.WordCount(), c.words) << c.count;
    EXPECT_EQ(buffer.BlockCount(), c.blocks) << c.count;

    KxUndoILoad load(&buffer);
    std::vector<unsigned char> back(c.count, 0);
    unsigned long read = 0;
    ASSERT_EQ(load.ReadBytes(back.data(), c.count, &read), IOResultOk) << c.count;
    EXPECT_EQ(read, c.count);
    EXPECT_EQ(back, bytes) << c.count;
  }
}

// The writes alternate so that each kind fills its own sequence: one, two and four become words 0,
// 1 and 2, five and eight become blocks 0 and 1. The reads use the sizes in the order written,
// since a read's size has to match the value that is next for it.
TEST_F(UndoStream, WordsAndBlocksReplayInWriteOrderOfTheirKind) {
  const uint8_t one = 0x7F;
  const int16_t two = -2;
  const int32_t four = -123456789;
  const unsigned char five[5] = {1, 2, 3, 4, 5};
  const double eight = 3.25;
  Write(&one, 1);
  Write(five, 5);
  Write(&two, 2);
  Write(&eight, 8);
  Write(&four, 4);
  EXPECT_EQ(m_buffer.WordCount(), 3);
  EXPECT_EQ(m_buffer.BlockCount(), 2);
  // The word keeps the written bytes, the rest of it zero.
  EXPECT_EQ(m_buffer.WordAt(0).bits, 0x7Fu);

  uint8_t oneBack = 0;
  int16_t twoBack = 0;
  int32_t fourBack = 0;
  unsigned char fiveBack[5] = {};
  double eightBack = 0;
  EXPECT_EQ(Load().ReadBytes(&oneBack, 1, nullptr), IOResultOk);
  EXPECT_EQ(Load().ReadBytes(fiveBack, 5, nullptr), IOResultOk);
  EXPECT_EQ(Load().ReadBytes(&twoBack, 2, nullptr), IOResultOk);
  EXPECT_EQ(Load().ReadBytes(&eightBack, 8, nullptr), IOResultOk);
  EXPECT_EQ(Load().ReadBytes(&fourBack, 4, nullptr), IOResultOk);
  EXPECT_EQ(oneBack, one);
  EXPECT_EQ(0, std::memcmp(fiveBack, five, 5));
  EXPECT_EQ(twoBack, two);
  EXPECT_EQ(eightBack, eight);
  EXPECT_EQ(fourBack, four);
}

TEST_F(UndoStream, FullWidthPointerReplaysExactly) {
  // A high address that would lose its upper half in four bytes.
  const uintptr_t raw = (uintptr_t{0x7EDC} << 32) | 0xBA987650u;
  void* p = reinterpret_cast<void*>(raw);
  // With 8-byte pointers this takes the block path, because anything over four bytes is a block.
  // The made-up address is only carried and compared, never dereferenced.
  Write(&p, sizeof p);
  EXPECT_EQ(m_buffer.BlockCount(), 1);
  void* back = nullptr;
  unsigned long read = 0;
  ASSERT_EQ(Load().ReadBytes(&back, sizeof back, &read), IOResultOk);
  EXPECT_EQ(read, sizeof back);
  EXPECT_EQ(back, p);
}

TEST_F(UndoStream, EachReferenceIdOfIsANewIdThatRestoresThePointer) {
  ReferenceTarget* const a = FakeId(7);
  const int first = m_save.ReferenceIdOf(a);
  const int second = m_save.ReferenceIdOf(a);
  // Null gets an entry of its own as well, so the three calls leave three objects in the buffer:
  // two for the same pointer and one for null.
  const int none = m_save.ReferenceIdOf(nullptr);
  EXPECT_NE(first, second);
  EXPECT_EQ(m_buffer.ObjectCount(), 3);

  // The last two slots start out non-null, so finding null in them afterwards proves that the
  // fixup wrote it. The slots are checked right after the requests, with no finishing step
  // between: a fixup is settled during the call.
  void* slots[4] = {nullptr, nullptr, FakeId(1), FakeId(1)};
  Load().RequestPointerFixup(first, &slots[0]);
  Load().RequestPointerFixup(second, &slots[1]);
  Load().RequestPointerFixup(none, &slots[2]);
  Load().RequestPointerFixup(-1, &slots[3]);  // the interface's null id
  EXPECT_EQ(slots[0], a);
  EXPECT_EQ(slots[1], a);
  EXPECT_EQ(slots[2], nullptr);
  EXPECT_EQ(slots[3], nullptr);
}

TEST_F(UndoStream, TwoIdSetsLoadBackSeparately) {
  KxObjectIdSet first, second;
  for (uintptr_t k = 1; k <= 3; ++k) first.Add(FakeId(k));
  second.Add(FakeId(9));
  // Added as 9, then 8, so the comparison by index also covers a set that was not filled in
  // ascending order.
  second.Add(FakeId(8));
  const int32_t after = 4242;
  ASSERT_EQ(first.Save(&m_save), IOResultOk);
  ASSERT_EQ(second.Save(&m_save), IOResultOk);
  Write(&after, 4);
  // Each Save has to close every chunk it opened; a level left open would put the next set's
  // records one level too deep for its loader to enter.
  EXPECT_EQ(m_save.Depth(), 0);

  KxObjectIdSet firstBack, secondBack;
  firstBack.Add(FakeId(30));  // replaced by the load
  ASSERT_EQ(firstBack.Load(&Load()), IOResultOk);
  EXPECT_EQ(Load().Depth(), 0);
  ASSERT_EQ(secondBack.Load(&Load()), IOResultOk);
  EXPECT_EQ(Contents(firstBack), Contents(first));
  EXPECT_EQ(Contents(secondBack), Contents(second));
  int32_t afterBack = 0;
  EXPECT_EQ(Load().ReadBytes(&afterBack, 4, nullptr), IOResultOk);
  EXPECT_EQ(afterBack, after);
  EXPECT_EQ(Load().BytesLeftInChunk(), 0u);
}

TEST_F(UndoStream, GridSnapshotPassesTheLoadersCountChecks) {
  KxObjectId2dArray grid(3, 2);
  for (int k = 0; k < 6; ++k) grid.Set(k, FakeId(k + 1));
  ASSERT_EQ(grid.Save(&m_save), IOResultOk);
  // The target starts as 1 by 1, so the 3 by 2 size found afterwards can only have come from the
  // stream.
  KxObjectId2dArray back(1, 1);
  ASSERT_EQ(back.Load(&Load()), IOResultOk);
  long size1 = 0, size2 = 0;
  back.GetSize(size1, size2);
  EXPECT_EQ(size1, 3);
  EXPECT_EQ(size2, 2);
  for (int k = 0; k < 6; ++k) {
    ReferenceTarget* id = nullptr;
    back.Get(k, id);
    EXPECT_EQ(id, FakeId(k + 1));
  }
}

TEST_F(UndoStream, EnterChunkStopsAtRecordsOfAnotherLevel) {
  m_save.StartChunk(100);
  m_save.StartChunk(110);
  m_save.StartChunk(111);  // two levels below 100
  m_save.FinishChunk();
  m_save.FinishChunk();
  m_save.FinishChunk();
  m_save.StartChunk(200);
  m_save.FinishChunk();

  KxUndoILoad& load = Load();
  ASSERT_EQ(load.EnterChunk(), IOResultOk);
  EXPECT_EQ(load.EnteredChunkId(), 100);
  ASSERT_EQ(load.EnterChunk(), IOResultOk);
  EXPECT_EQ(load.EnteredChunkId(), 110);
  // Leaving 110 goes up one level but does not skip what was left unread inside it, so the record
  // of 111 is still the next one. That is why both later attempts to enter answer End, and why 200
  // is never reached.
  EXPECT_EQ(load.LeaveChunk(), IOResultOk);
  // 111 is not one level below 100: 100 has nothing left.
  EXPECT_EQ(load.EnterChunk(), IOResultEnd);
  EXPECT_EQ(load.Depth(), 1);
  EXPECT_EQ(load.LeaveChunk(), IOResultOk);
  // Nor is it one level below the top, where 200 waits behind it.
  EXPECT_EQ(load.EnterChunk(), IOResultEnd);
  EXPECT_EQ(load.Depth(), 0);
}

TEST_F(UndoStream, EnterChunkWithNothingLeftAnswersEndAndLeaveRestoresTheDepth) {
  m_save.StartChunk(300);
  m_save.FinishChunk();
  KxUndoILoad& load = Load();
  ASSERT_EQ(load.EnterChunk(), IOResultOk);
  EXPECT_EQ(load.EnterChunk(), IOResultEnd);
  // A refused entry changes neither the entered id nor the depth, so the caller is still inside
  // 300 and owes exactly one LeaveChunk.
  EXPECT_EQ(load.EnteredChunkId(), 300);
  EXPECT_EQ(load.Depth(), 1);
  EXPECT_EQ(load.LeaveChunk(), IOResultOk);
  EXPECT_EQ(load.Depth(), 0);
  EXPECT_EQ(load.EnterChunk(), IOResultEnd);
  // Leaving with no chunk open is refused rather than going below the top.
  EXPECT_EQ(load.LeaveChunk(), IOResultError);
  EXPECT_EQ(load.Depth(), 0);
}

TEST_F(UndoStream, ChunkIdZeroIsEnteredButAnswersEnd) {
  m_save.StartChunk(0);
  m_save.FinishChunk();
  EXPECT_EQ(Load().EnterChunk(), IOResultEnd);
  // Unlike the End answered when nothing is left, this one has opened a level: the depth is 1
  // although the result is not Ok.
  EXPECT_EQ(Load().Depth(), 1);
  EXPECT_EQ(Load().EnteredChunkId(), 0);
}

TEST_F(UndoStream, MismatchedReadFailsWithoutReadingPastTheStoredValue) {
  const unsigned char block[6] = {1, 2, 3, 4, 5, 6};
  const unsigned char other[8] = {9, 9, 9, 9, 9, 9, 9, 9};
  const uint16_t word = 0xBEEF;
  const int32_t next = 77;
  Write(block, 6);
  Write(other, 8);
  Write(&word, 2);
  Write(&next, 4);

  // Asking for more than the block holds: its bytes, the rest zero-filled.
  unsigned char big[9];
  // The 0xCC filler tells bytes the stream set to zero from bytes it never touched.
  std::memset(big, 0xCC, sizeof big);
  unsigned long read = 0;
  EXPECT_EQ(Load().ReadBytes(big, 9, &read), IOResultError);
  EXPECT_EQ(read, 6u);
  const unsigned char expected[9] = {1, 2, 3, 4, 5, 6, 0, 0, 0};
  EXPECT_EQ(0, std::memcmp(big, expected, 9));

  // Asking for less: no more than asked is written.
  unsigned char small[6];
  std::memset(small, 0xCC, sizeof small);
  EXPECT_EQ(Load().ReadBytes(small, 5, &read), IOResultError);
  EXPECT_EQ(read, 5u);
  // The five bytes come from the second block, all nines, although the first was read with the
  // wrong size. The three bytes not asked for are dropped with their block.
  EXPECT_EQ(small[4], 9);
  EXPECT_EQ(small[5], 0xCC);

  // A 2-byte word read as 4 bytes: the stored value, flagged.
  uint32_t wide = 0xFFFFFFFFu;
  EXPECT_EQ(Load().ReadBytes(&wide, 4, &read), IOResultError);
  EXPECT_EQ(read, 2u);
  // All four bytes were written, as the upper half went from 0xFFFF to zero, yet the count reports
  // only the two that were stored.
  EXPECT_EQ(wide, 0xBEEFu);

  // The mismatch consumed its value; the next read is in step again.
  int32_t nextBack = 0;
  EXPECT_EQ(Load().ReadBytes(&nextBack, 4, &read), IOResultOk);
  EXPECT_EQ(nextBack, next);
}

TEST_F(UndoStream, ReadOrFixupBeyondWhatWasWrittenThrowsTheTabRangeError) {
  const int32_t only = 1;
  Write(&only, 4);
  int32_t back = 0;
  ASSERT_EQ(Load().ReadBytes(&back, 4, nullptr), IOResultOk);
  // The same read throws again further down, so a failed read does not bring the stream back to a
  // readable value.
  EXPECT_THROW(Load().ReadBytes(&back, 4, nullptr), TabIndexError);
  double d = 0;
  // No block was ever written, so this read runs past the blocks, while the one before ran past
  // the words.
  EXPECT_THROW(Load().ReadBytes(&d, 8, nullptr), TabIndexError);
  void* where = nullptr;
  EXPECT_THROW(Load().RequestPointerFixup(0, &where), TabIndexError);
  // EXPECT_THROW checks only the type; catching by hand gives access to the message as well.
  try {
    Load().ReadBytes(&back, 4, nullptr);
    FAIL() << "no exception";
  } catch (const TabIndexError& e) {
    EXPECT_STREQ(e.what(), "Invalid index passed into a Ovrex SDK Tab::operator[]");
  }
}

TEST_F(UndoStream, BytesLeftBoundsWhatIsStillUnread) {
  const int32_t word = 5;
  const double block[2] = {1.0, 2.0};
  m_save.StartChunk(1);
  Write(&word, 4);
  Write(block, 16);
  m_save.FinishChunk();
  KxUndoILoad& load = Load();
  // Before the chunk is entered its record counts for 10 bytes on top of the 20 bytes of data.
  // Entering uses up those 10, and finishing the chunk added nothing to the total.
  EXPECT_EQ(load.BytesLeftInChunk(), 4u + 16u + 10u);
  ASSERT_EQ(load.EnterChunk(), IOResultOk);
  EXPECT_EQ(load.BytesLeftInChunk(), 4u + 16u);
  int32_t w = 0;
  load.ReadBytes(&w, 4, nullptr);
  EXPECT_EQ(load.BytesLeftInChunk(), 16u);
  double b[2];
  load.ReadBytes(b, 16, nullptr);
  EXPECT_EQ(load.BytesLeftInChunk(), 0u);
}

TEST(UndoStreamAnswers, NeutralAnswersAndHostHeap) {
  KxUndoBuffer buffer;
  KxUndoISave* save = new KxUndoISave(&buffer);
  ASSERT_NE(save, nullptr);
  EXPECT_EQ(save->TargetFileVersion(), 0u);
  EXPECT_EQ(save->NarrowCodePage(), 65001u);
  EXPECT_EQ(save->ChunkDepth(), 0);
  save->StartChunk(5);
  EXPECT_EQ(save->Depth(), 1);
  save->FinishChunk();
  save->FinishChunk();  // nothing open: no effect
  EXPECT_EQ(save->Depth(), 0);
  EXPECT_FALSE(save->Failed());
  delete save;

  KxUndoILoad* load = new KxUndoILoad(&buffer);
  ASSERT_NE(load, nullptr);
  // The answer is 0 even though the buffer still holds the record of chunk 5 written above, so a
  // loader cannot use it to look ahead in an undo stream.
  EXPECT_EQ(load->UpcomingChunkId(), 0);
  EXPECT_EQ(load->NarrowCodePage(), 0u);
  delete load;
}

TEST(UndoStreamAnswers, QueuedCallbackIsDeletedUnrun) {
  struct Probe : PostLoadCallback {
    // The probe reports through references to the test's own flags, because the probe itself is
    // gone by the time they are checked.
    Probe(bool& ran, bool& deleted) : m_ran(ran), m_deleted(deleted) {}
    ~Probe() override { m_deleted = true; }
    void RunAfterLoad(ILoad*) override { m_ran = true; }
    bool& m_ran;
    bool& m_deleted;
  };
  bool ran = false, deleted = false;
  KxUndoBuffer buffer;
  KxUndoILoad load(&buffer);
  // The stream takes ownership and deletes the callback before the call returns, so the caller
  // must neither delete it nor keep a pointer to it.
  load.QueuePostLoadCallback(new Probe(ran, deleted));
  EXPECT_FALSE(ran);
  EXPECT_TRUE(deleted);
}

}  // namespace
