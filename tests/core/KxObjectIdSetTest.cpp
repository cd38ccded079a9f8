// KxObjectIdSet: set semantics, iteration, replacement, the optional hash index (checked against the
// scanning set over a long random run) and the saved layouts.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "IdTestSupport.h"
#include "core/KxIdChunks.h"
#include "core/KxObjectIdSet.h"
#include "host/Tab.h"

namespace {

// Checks a set of ids that keeps insertion order, first with small hand-made cases and then by
// driving three differently built sets through the same random operations. Positions matter as
// much as membership, so most cases compare the whole content in order. The set also carries a
// cursor for GetFirstId and GetNextId, which persists between calls and is tested apart from the
// content.
std::vector<ReferenceTarget*> Contents(const KxObjectIdSet& set) {
  std::vector<ReferenceTarget*> out;
  for (int i = 0; i < set.Count(); ++i) out.push_back(set.GetIdByIndex(i));
  return out;
}

ReferenceTarget* const a = FakeId(1);
ReferenceTarget* const b = FakeId(2);
ReferenceTarget* const c = FakeId(3);
ReferenceTarget* const d = FakeId(4);

TEST(KxObjectIdSet, AddKeepsInsertionOrderWithoutDuplicates) {
  KxObjectIdSet set;
  EXPECT_EQ(set.Add(b), Kx::Success);
  EXPECT_EQ(set.Add(a), Kx::Success);
  // Adding an id that is already there succeeds and changes nothing, whereas removing an absent
  // one fails.
  EXPECT_EQ(set.Add(b), Kx::Success);
  EXPECT_EQ(Contents(set), (std::vector<ReferenceTarget*>{b, a}));
  EXPECT_EQ(set.Lookup(a), 1);
  EXPECT_EQ(set.Lookup(c), -1);
  EXPECT_EQ(set.Contains(b), 1);
  EXPECT_EQ(set.Contains(c), 0);
  EXPECT_EQ(set.Remove(c), Kx::Failure);
  EXPECT_EQ(set.Remove(b), Kx::Success);
  EXPECT_EQ(Contents(set), (std::vector<ReferenceTarget*>{a}));
  set.Clear();
  EXPECT_EQ(set.Count(), 0);
  EXPECT_EQ(set.GetIdByIndex(0), nullptr);
}

TEST(KxObjectIdSet, RemoveAtTakesOutOnePositionInRangeOnly) {
  KxObjectIdSet set;
  for (ReferenceTarget* id : {a, b, c, d}) set.FAdd(id);
  // A negative position is a plain Failure here, unlike in GetIdByIndex and SetIdByIndex, which
  // throw.
  for (int i : {-1, 4}) EXPECT_EQ(set.RemoveAt(i), Kx::Failure) << i;
  EXPECT_EQ(set.RemoveAt(1), Kx::Success);
  EXPECT_EQ(Contents(set), (std::vector<ReferenceTarget*>{a, c, d}));
  // After b is gone, d has moved from position 3 to 2, so this call removes d.
  EXPECT_EQ(set.RemoveAt(2), Kx::Success);
  EXPECT_EQ(Contents(set), (std::vector<ReferenceTarget*>{a, c}));
  EXPECT_EQ(set.Lookup(c), 1);
}

TEST(KxObjectIdSet, IterationRestartsOnlyWithGetFirstId) {
  KxObjectIdSet set;
  EXPECT_EQ(set.GetFirstId(), nullptr);
  EXPECT_EQ(set.GetNextId(), nullptr);
  set.Add(a);
  set.Add(b);
  EXPECT_EQ(set.GetFirstId(), a);
  EXPECT_EQ(set.GetNextId(), b);
  // The cursor is now 2, the count of the set. It stays there, so c, added at position 2, is what
  // the next call returns.
  EXPECT_EQ(set.GetNextId(), nullptr);
  set.Add(c);
  EXPECT_EQ(set.GetNextId(), c);  // the cursor stays where it was
  EXPECT_EQ(set.GetNextId(), nullptr);
  EXPECT_EQ(set.GetFirstId(), a);
}

TEST(KxObjectIdSet, CopyResetsTheCursorAssignmentKeepsIt) {
  KxObjectIdSet set;
  set.Add(a);
  set.Add(b);
  set.GetFirstId();
  KxObjectIdSet copy(set);
  // The source cursor is already at 1, yet the copy starts at 0 and gives a first.
  EXPECT_EQ(copy.GetNextId(), a);
  KxObjectIdSet assigned;
  assigned.Add(c);
  assigned.Add(d);
  assigned.GetFirstId();  // cursor 1
  assigned = set;
  // The assigned set does not start over: cursor 1 leads to b, where a reset would give a.
  EXPECT_EQ(assigned.GetNextId(), b);
}

TEST(KxObjectIdSet, PlusAddsOnlyMissingIdsInTheOtherOrder) {
  KxObjectIdSet set;
  set.Add(a);
  set.Add(b);
  KxObjectIdSet other;
  other.Add(c);
  other.Add(a);
  other.Add(d);
  set += other;
  EXPECT_EQ(Contents(set), (std::vector<ReferenceTarget*>{a, b, c, d}));
  // Adding a set to itself has to end without growth, as each id is already present.
  set += set;
  EXPECT_EQ(set.Count(), 4);
}

TEST(KxObjectIdSet, ReplaceTakesThePositionOfTheOldId) {
  KxObjectIdSet set;
  set.Add(a);
  set.Add(b);
  set.Add(c);
  EXPECT_EQ(set.Replace(b, d), Kx::Success);
  EXPECT_EQ(Contents(set), (std::vector<ReferenceTarget*>{a, d, c}));
  // The new id already present moves to the old one's position.
  EXPECT_EQ(set.Replace(c, a), Kx::Success);
  EXPECT_EQ(Contents(set), (std::vector<ReferenceTarget*>{d, a}));
}

TEST(KxObjectIdSet, FailedReplaceLeavesTheSetUnchanged) {
  KxObjectIdSet set;
  set.Add(b);
  set.Add(c);
  // The old id is absent while the new one is present. The check for the old id has to come before
  // the new one is taken out, or b would be lost by a call that fails.
  EXPECT_EQ(set.Replace(a, b), Kx::Failure);
  EXPECT_EQ(Contents(set), (std::vector<ReferenceTarget*>{b, c}));
}

TEST(KxObjectIdSet, SetIdByIndexOverwritesInRangeOnly) {
  KxObjectIdSet set;
  set.Add(a);
  EXPECT_EQ(set.SetIdByIndex(1, b), Kx::Failure);
  EXPECT_EQ(set.SetIdByIndex(0, b), Kx::Success);
  EXPECT_EQ(set.Lookup(b), 0);
  EXPECT_EQ(set.Lookup(a), -1);
}

TEST(KxObjectIdSet, NegativePositionsAreRefusedByTheHostContainer) {
  KxObjectIdSet set;
  set.Add(a);
  EXPECT_THROW(set.GetIdByIndex(-1), TabIndexError);
  EXPECT_THROW(set.SetIdByIndex(-1, b), TabIndexError);
  try {
    set.GetIdByIndex(-2);
  } catch (const TabIndexError& e) {
    EXPECT_STREQ(e.what(), "Invalid index passed into a Ovrex SDK Tab::operator[]");
  }
}

// Applies the same random operations to a scanning set and to indexed ones; every answer must agree.
TEST(KxObjectIdSet, HashIndexAnswersLikeTheScan) {
  // The seed is fixed, so each run draws the same operations and a reported step can be reached
  // again.
  std::mt19937 rng(12345);
  KxObjectIdSet plain;
  KxObjectIdSet always(-1, 3);
  KxObjectIdSet fromTen(10, 5);
  KxObjectIdSet* sets[] = {&plain, &always, &fromTen};
  for (int step = 0; step < 4000; ++step) {
    // Ids come from 1 to 120 only, so over 4000 steps repeated adds and successful removals are
    // common.
    ReferenceTarget* id = FakeId(1 + rng() % 120);
    ReferenceTarget* other = FakeId(1 + rng() % 120);
    const int op = static_cast<int>(rng() % 100);
    // All random values are drawn before the inner loop, so the three sets get the same operation
    // with the same arguments.
    const unsigned pick = static_cast<unsigned>(rng());
    int results[3];
    for (int s = 0; s < 3; ++s) {
      KxObjectIdSet& set = *sets[s];
      if (op < 45) {
        results[s] = set.Add(id);
      } else if (op < 50) {
        // FAdd is called only once the id is known to be absent; a present id is recorded as -1
        // instead.
        results[s] = set.Contains(id) ? -1 : set.FAdd(id);
      } else if (op < 75) {
        results[s] = set.Remove(id);
      } else if (op < 85) {
        results[s] = set.Replace(id, other);
      } else if (op < 90) {
        // May make duplicates: lookups must then agree on the first one.
        results[s] = set.SetIdByIndex(set.Count() ? static_cast<int>(pick % set.Count()) : 0, id);
      } else if (op < 92) {
        // Copies the set out and back, which must leave content and later lookups unchanged.
        KxObjectIdSet copy(set);
        set = copy;
        results[s] = 0;
      } else if (op < 93) {
        // About one step in a hundred clears the sets, some forty times in the run, so they keep
        // growing again from empty.
        set.Clear();
        results[s] = 0;
      } else {
        results[s] = set.Lookup(id);
      }
    }
    ASSERT_EQ(results[0], results[1]) << "step " << step;
    ASSERT_EQ(results[0], results[2]) << "step " << step;
    ASSERT_EQ(Contents(plain), Contents(always)) << "step " << step;
    ASSERT_EQ(Contents(plain), Contents(fromTen)) << "step " << step;
    // Every id that can occur is looked up after each step, so a wrong index entry shows at the
    // step that caused it and not much later.
    for (uintptr_t k = 1; k <= 120; ++k) {
      ASSERT_EQ(plain.Lookup(FakeId(k)), always.Lookup(FakeId(k))) << "step " << step;
      ASSERT_EQ(plain.Lookup(FakeId(k)), fromTen.Lookup(FakeId(k))) << "step " << step;
    }
  }
}

TEST(KxObjectIdSet, SaveAndLoadRoundTripIdsInOrder) {
  KxObjectIdSet set;
  set.Add(c);
  set.Add(a);
  set.Add(b);
  KxObjectIdSet loaded(-1);
  // This id is in the target before the load and must be gone afterwards.
  loaded.Add(d);
  bool fixupsOk = false;
  EXPECT_EQ(SaveAndLoad(set, loaded, &fixupsOk), IOResultOk);
  EXPECT_TRUE(fixupsOk);
  EXPECT_EQ(Contents(loaded), (std::vector<ReferenceTarget*>{c, a, b}));
  // After the load, the index is rebuilt by the next addition.
  EXPECT_EQ(loaded.Add(d), Kx::Success);
  // Position 3, right behind the three loaded ids, shows that the earlier entry for d has left no
  // trace in the lookup.
  EXPECT_EQ(loaded.Lookup(d), 3);
  EXPECT_EQ(loaded.Lookup(a), 1);
}

TEST(KxObjectIdSet, LoadsTheOlderLayoutWithoutCount) {
  // The bytes are written by hand: one outer chunk with one entry chunk per id and no count, so
  // the loader has to read entries until the outer chunk ends.
  ChunkWriter w;
  w.StartChunk(kKxIdListOlderChunk);
  for (int refId : {2, 0, 5}) {
    w.StartChunk(kKxIdEntryChunk);
    w.WriteInt32(refId);
    w.FinishChunk();
  }
  w.FinishChunk();
  KxObjectIdSet set;
  EXPECT_EQ(LoadBytes(w.Bytes(), set), IOResultOk);
  // The fake ids are numbered one above the saved reference numbers, so 2, 0 and 5 give ids 3, 1
  // and 6 in the saved order.
  EXPECT_EQ(Contents(set), (std::vector<ReferenceTarget*>{FakeId(3), FakeId(1), FakeId(6)}));
}

}  // namespace
