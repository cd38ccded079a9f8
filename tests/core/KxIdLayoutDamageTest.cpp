// Damaged saved layouts of the id containers: truncated data, negative, huge or inconsistent counts.
// Every such load fails cleanly: an error result, no fix-up requested, nothing half-filled.
#include <gtest/gtest.h>

#include <vector>

#include "IdTestSupport.h"
#include "core/KxIdChunks.h"
#include "core/KxObjectId2dArray.h"
#include "core/KxObjectIdArray.h"
#include "core/KxObjectIdArrayArray.h"
#include "core/KxObjectIdSet.h"

namespace {

// chunk 2410 { chunk 2700 { count }; one 2300 chunk per entry }.
std::vector<uint8_t> IdList(int32_t count, const std::vector<int32_t>& refIds) {
  // The count is written as given and never compared with refIds, so a case can make the two
  // disagree.
  ChunkWriter w;
  w.StartChunk(kKxIdListChunk);
  w.StartChunk(kKxIdCountChunk);
  w.WriteInt32(count);
  w.FinishChunk();
  for (int32_t refId : refIds) {
    w.StartChunk(kKxIdEntryChunk);
    w.WriteInt32(refId);
    w.FinishChunk();
  }
  w.FinishChunk();
  return w.TakeBytes();
}

// chunk 1234 { the given int32 values }.
std::vector<uint8_t> IntChunk(const std::vector<int32_t>& values) {
  // Adds nothing of its own to the body: the rows spell out sizes, counts and ids themselves.
  ChunkWriter w;
  w.StartChunk(kKxIdGridChunk);
  for (int32_t v : values) w.WriteInt32(v);
  w.FinishChunk();
  return w.TakeBytes();
}

TEST(KxIdLayoutDamage, IdListCountsAreCheckedAgainstTheEntries) {
  struct Case {
    const char* name;
    int32_t count;
    std::vector<int32_t> refIds;
    bool ok;
  };
  // A row loads only when the count equals the number of entry chunks. A count below the entries
  // fails just as one beyond them does: 1 with two entries is refused, not cut to one.
  const Case cases[] = {
      {"exact", 2, {0, 1}, true},
      {"empty", 0, {}, true},
      {"negative count", -1, {0}, false},
      {"count below the entries", 1, {0, 1}, false},
      {"count beyond the bytes", 3, {0}, false},
      {"huge count", 0x7FFFFFFF, {0}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KxObjectIdArray list;
    // The list starts with one id, so the zero count expected after a failure shows that the load
    // emptied it.
    list.Add(FakeId(40));
    // No case expects 99, so the checks pass only if LoadBytes writes the fix-up count on failure
    // too.
    size_t fixups = 99;
    const IOResult r = LoadBytes(IdList(c.count, c.refIds), list, &fixups);
    if (c.ok) {
      EXPECT_EQ(r, IOResultOk);
      EXPECT_EQ(list.Count(), c.count);
      EXPECT_EQ(fixups, c.refIds.size());
    } else {
      EXPECT_NE(r, IOResultOk);
      EXPECT_EQ(list.Count(), 0);
      EXPECT_EQ(fixups, 0u);
    }
  }
}

TEST(KxIdLayoutDamage, EveryTruncationOfASavedSetFails) {
  KxObjectIdSet set;
  for (uintptr_t k = 1; k <= 4; ++k) set.Add(FakeId(k));
  ChunkWriter w;
  set.Save(&w);
  const std::vector<uint8_t> whole = w.TakeBytes();
  // n stops one short of the full size, so the intact data is never loaded here; n = 0 makes empty
  // input count as a failure as well.
  for (size_t n = 0; n < whole.size(); ++n) {
    const std::vector<uint8_t> cut(whole.begin(), whole.begin() + static_cast<long>(n));
    KxObjectIdSet loaded;
    size_t fixups = 99;
    EXPECT_NE(LoadBytes(cut, loaded, &fixups), IOResultOk) << n;
    EXPECT_EQ(loaded.Count(), 0) << n;
    EXPECT_EQ(fixups, 0u) << n;
  }
}

TEST(KxIdLayoutDamage, ShortEntryAndUnknownListChunks) {
  ChunkWriter shortEntry;
  shortEntry.StartChunk(kKxIdListOlderChunk);
  shortEntry.StartChunk(kKxIdEntryChunk);
  // Two bytes stand where IdList writes a four-byte id, so the entry chunk ends in the middle of
  // the value.
  shortEntry.WriteUInt16(7);
  shortEntry.FinishChunk();
  shortEntry.FinishChunk();
  KxObjectIdSet set;
  EXPECT_NE(LoadBytes(shortEntry.Bytes(), set), IOResultOk);
  EXPECT_EQ(set.Count(), 0);

  // A chunk of another kind is skipped whole and leaves the container empty.
  ChunkWriter other;
  other.StartChunk(77);
  other.WriteInt32(5);
  other.FinishChunk();
  // Without an id in the set, the zero count below could not tell a cleared set from an untouched
  // one.
  set.Add(FakeId(1));
  EXPECT_EQ(LoadBytes(other.Bytes(), set), IOResultOk);
  EXPECT_EQ(set.Count(), 0);
}

TEST(KxIdLayoutDamage, GridDimensionsAreCheckedBeforeAllocating) {
  struct Case {
    const char* name;
    std::vector<int32_t> values;
  };
  // Each row is size1, size2, then the ids. 65536 x 65536 is 2^32, which wraps to 0 in 32 bits and
  // would pass for an empty grid. 40000 x 40000 still fits an int32, but its ids at four bytes
  // each do not. The 2 x 2 row needs four ids and has three.
  const Case cases[] = {
      {"negative size1", {-1, 2, 0, 0}},
      {"negative size2", {2, -3}},
      {"overflowing product", {65536, 65536, 0}},
      {"huge grid, small body", {40000, 40000, 0, 1}},
      {"short body", {2, 2, 0, 1, 2}},
      {"no sizes", {3}},
      {"short body of a large grid", {6, 6}},
  };
  // Copied because the rows are const and the last one still has to grow. The 6 x 6 row must stay
  // last, since back() picks it: it needs 36 ids and gets 32.
  std::vector<Case> all(std::begin(cases), std::end(cases));
  // The large grid (read through the heap buffer) stops four ids short.
  for (int32_t k = 0; k < 32; ++k) all.back().values.push_back(k);
  for (const Case& c : all) {
    SCOPED_TRACE(c.name);
    // Unlike the id list, which a failed load empties, the grid must keep its former size and ids,
    // so both are set up here and checked after the load.
    KxObjectId2dArray grid(1, 2);
    grid.Set(1, FakeId(30));
    size_t fixups = 99;
    EXPECT_NE(LoadBytes(IntChunk(c.values), grid, &fixups), IOResultOk);
    EXPECT_EQ(fixups, 0u);
    long size1 = 0, size2 = 0;
    grid.GetSize(size1, size2);
    EXPECT_EQ(size1, 1);
    EXPECT_EQ(size2, 2);
    EXPECT_EQ(grid.Ids()[1], FakeId(30));
  }
  KxObjectId2dArray grid;
  // A 2 x 1 grid with the saved ids 0 and 3; saved id 3 comes back as FakeId(4), one higher.
  EXPECT_EQ(LoadBytes(IntChunk({2, 1, 0, 3}), grid), IOResultOk);
  EXPECT_EQ(grid.Ids()[1], FakeId(4));
}

TEST(KxIdLayoutDamage, JaggedCountsAreCheckedBeforeAllocating) {
  struct Case {
    const char* name;
    std::vector<int32_t> values;  // lists, flat, counts..., ids...
  };
  // Most rows break one rule and keep the others. The inner counts -1 and 2 add up to the flat
  // count 1, so a check of the sum alone would let them through. The short body announces three
  // ids and holds two.
  const Case cases[] = {
      {"more lists than constructed", {3, 0, 0, 0, 0}}, {"negative list count", {-1, 0}},
      {"negative flat count", {2, -1, 0, 0}},           {"negative inner count", {2, 1, -1, 2, 0}},
      {"huge flat count", {2, 0x7FFFFFF0, 1, 1, 0, 0}}, {"short body", {2, 3, 1, 2, 0, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Two lists match the list count of 2 in the rows, so those rows fail for their other values.
    KxObjectIdArrayArray lists(2);
    lists.Add(1, FakeId(20));
    size_t fixups = 99;
    EXPECT_NE(LoadBytes(IntChunk(c.values), lists, &fixups), IOResultOk);
    EXPECT_EQ(fixups, 0u);
    EXPECT_EQ(lists.ElementCount(0), 0);
    EXPECT_EQ(lists.ElementCount(1), 1);
    // List 0 is empty, so the first flat id is the one in list 1.
    EXPECT_EQ(lists.Ids()[0], FakeId(20));
  }
  KxObjectIdArrayArray lists(2);
  // Counts 1 and 2 split the three ids into {0} and {1, 2}; flat index 2 is the last of list 1.
  EXPECT_EQ(LoadBytes(IntChunk({2, 3, 1, 2, 0, 1, 2}), lists), IOResultOk);
  EXPECT_EQ(lists.ElementCount(1), 2);
  EXPECT_EQ(lists.Ids()[2], FakeId(3));
}

// Corrupts every byte of saved data of each container in turn: each load either succeeds or fails
// without requesting a fix-up, and never reads or writes out of bounds.
template <class Container>
void LoadEveryCorruption(const Container& saved, Container fresh) {
  ChunkWriter w;
  saved.Save(&w);
  const std::vector<uint8_t> whole = w.TakeBytes();
  for (size_t i = 0; i < whole.size(); ++i) {
    // In the top byte of an int32 these give a small, a huge positive and two negative values. A
    // byte may already hold the value, which leaves the data intact, so success is accepted too.
    for (uint8_t value : {uint8_t{0x00}, uint8_t{0x7F}, uint8_t{0x80}, uint8_t{0xFF}}) {
      std::vector<uint8_t> bytes = whole;
      bytes[i] = value;
      // Each load starts from its own copy, so what one damaged load leaves behind cannot affect
      // the next.
      Container loaded = fresh;
      size_t fixups = 0;
      if (LoadBytes(bytes, loaded, &fixups) != IOResultOk) {
        EXPECT_EQ(fixups, 0u) << i;
      }
    }
  }
}

TEST(KxIdLayoutDamage, CorruptedBytesNeverBreakALoad) {
  KxObjectIdSet set;
  KxObjectIdArray list;
  KxObjectId2dArray grid(2, 2);
  KxObjectIdArrayArray lists(2);
  for (uintptr_t k = 1; k <= 4; ++k) {
    set.Add(FakeId(k));
    list.Add(FakeId(k));
    grid.Set(static_cast<int>(k - 1), FakeId(k));
    lists.Add(static_cast<int>(k % 2), FakeId(k));
  }
  LoadEveryCorruption(set, KxObjectIdSet());
  LoadEveryCorruption(list, KxObjectIdArray());
  LoadEveryCorruption(grid, KxObjectId2dArray());
  // The fresh container needs two lists as well: a load refuses more lists than were constructed,
  // and every corruption would then fail for that reason alone.
  LoadEveryCorruption(lists, KxObjectIdArrayArray(2));
}

}  // namespace
