// KxObjectIdArrayArray: flat positions of inner lists, per-list and flat edits with their range
// answers, and the saved layout.
#include <gtest/gtest.h>

#include <vector>

#include "IdTestSupport.h"
#include "core/KxObjectIdArrayArray.h"
#include "host/Tab.h"

namespace {

// Checks a list of id lists that is stored as one flat id list plus a count for each inner list.
// An inner list has no stored start: it begins after the sum of the counts before it, so an edit
// has to keep the counts and the flat list in step. The helpers copy both parts into vectors, and
// the tests compare the two after edits through list positions and through flat ones.
std::vector<ReferenceTarget*> Flat(const KxObjectIdArrayArray& lists) {
  return std::vector<ReferenceTarget*>(lists.Ids().begin(), lists.Ids().end());
}
std::vector<int> Counts(const KxObjectIdArrayArray& lists) {
  return std::vector<int>(lists.Counts().begin(), lists.Counts().end());
}

// Lists {a, b} and {c, d, e}.
class KxObjectIdArrayArrayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The counts come first because they create the five flat positions that the loop then fills.
    lists.SetElementCount(0, 2);
    lists.SetElementCount(1, 3);
    for (int k = 0; k < 5; ++k) lists.Set(k, FakeId(k + 1));
  }
  KxObjectIdArrayArray lists{2};
};

TEST_F(KxObjectIdArrayArrayTest, ElementsOfListIFollowTheCountsBeforeIt) {
  EXPECT_EQ(lists.ArrayCount(), 2);
  EXPECT_EQ(lists.ElementCount(), 5);
  ReferenceTarget* id = nullptr;
  // List 0 has two elements, so element 0 of list 1 is at flat position 2 and holds id 3.
  EXPECT_EQ(lists.Get(1, 0, id), Kx::Success);
  EXPECT_EQ(id, FakeId(3));
  EXPECT_EQ(lists.Get(1, 3, id), Kx::Failure);
  EXPECT_EQ(lists.Get(2, 0, id), Kx::Failure);
  // A list past the end counts as empty, while a negative index throws, as checked further down.
  EXPECT_EQ(lists.ElementCount(2), 0);
}

TEST_F(KxObjectIdArrayArrayTest, AddAppendsToTheInnerList) {
  EXPECT_EQ(lists.Add(0, FakeId(9)), Kx::Success);
  EXPECT_EQ(Counts(lists), (std::vector<int>{3, 3}));
  // The new id goes behind the two elements of list 0, at flat position 2, which pushes the
  // elements of list 1 up by one.
  EXPECT_EQ(Flat(lists)[2], FakeId(9));
  EXPECT_EQ(lists.Add(2, FakeId(9)), Kx::Failure);
}

TEST_F(KxObjectIdArrayArrayTest, InsertAndRemoveByListKeepOtherListsIntact) {
  // This lands at flat position 2, just where appending to list 0 would put it; only the count
  // that grows tells which list owns the id.
  EXPECT_EQ(lists.Insert(1, 0, FakeId(9)), Kx::Success);
  EXPECT_EQ(Counts(lists), (std::vector<int>{2, 4}));
  EXPECT_EQ(Flat(lists)[2], FakeId(9));
  EXPECT_EQ(lists.Remove(1, 0), Kx::Success);
  EXPECT_EQ(Counts(lists), (std::vector<int>{2, 3}));
  // An element past the end of list 0 belongs to list 1: refused, nothing changed.
  EXPECT_EQ(lists.Remove(0, 2), Kx::Failure);
  EXPECT_EQ(lists.Insert(0, 3, FakeId(9)), Kx::Failure);
  EXPECT_EQ(Counts(lists), (std::vector<int>{2, 3}));
  EXPECT_EQ(Flat(lists),
            (std::vector<ReferenceTarget*>{FakeId(1), FakeId(2), FakeId(3), FakeId(4), FakeId(5)}));
}

TEST_F(KxObjectIdArrayArrayTest, FlatEditsAreRangeChecked) {
  EXPECT_EQ(lists.Insert(5, FakeId(9)), Kx::Success);  // appends
  // After the append there are six entries, so inserting at 7 would leave a gap, and there is
  // nothing at 6 to remove.
  EXPECT_EQ(lists.Insert(7, FakeId(9)), Kx::Failure);
  EXPECT_EQ(lists.Remove(6), Kx::Failure);
  EXPECT_EQ(lists.Remove(5), Kx::Success);
  // The flat insert and remove have to adjust the counts as well, so that together they cancel
  // out.
  EXPECT_EQ(Counts(lists), (std::vector<int>{2, 3}));
  EXPECT_EQ(lists.Ids().Count(), 5);
  EXPECT_THROW(lists.Remove(-1), TabIndexError);
  EXPECT_THROW(lists.Insert(-1, FakeId(9)), TabIndexError);
  EXPECT_THROW(lists.ElementCount(-1), TabIndexError);
}

TEST_F(KxObjectIdArrayArrayTest, SetElementCountResizesTheFlatList) {
  EXPECT_EQ(lists.SetElementCount(0, 4), Kx::Success);
  EXPECT_EQ(lists.Ids().Count(), 7);
  // The new nulls go to the end of the flat list, not behind list 0; otherwise id 5 would have
  // moved to position 6. Changing a count can therefore shift ids into another inner list.
  EXPECT_EQ(lists.Ids()[6], nullptr);
  EXPECT_EQ(lists.SetElementCount(1, 0), Kx::Success);
  EXPECT_EQ(lists.Ids().Count(), 4);
  EXPECT_EQ(lists.SetElementCount(0, -1), Kx::Failure);
  EXPECT_EQ(lists.SetElementCount(2, 1), Kx::Failure);
  lists.Clear();
  EXPECT_EQ(lists.Ids()[0], nullptr);
  // Clearing nulls the ids but leaves the counts alone.
  EXPECT_EQ(lists.ElementCount(0), 4);
}

TEST_F(KxObjectIdArrayArrayTest, SaveAndLoadRoundTripCountsAndIds) {
  KxObjectIdArrayArray loaded(2);
  EXPECT_EQ(SaveAndLoad(lists, loaded), IOResultOk);
  EXPECT_EQ(Counts(loaded), Counts(lists));
  EXPECT_EQ(Flat(loaded), Flat(lists));
  // More inner lists than saved: the others keep their counts.
  KxObjectIdArrayArray wider(3);
  EXPECT_EQ(SaveAndLoad(lists, wider), IOResultOk);
  EXPECT_EQ(Counts(wider), (std::vector<int>{2, 3, 0}));
}

TEST_F(KxObjectIdArrayArrayTest, AssignmentCopiesCountsAndIds) {
  KxObjectIdArrayArray copy(2);
  copy = lists;
  EXPECT_EQ(Counts(copy), Counts(lists));
  EXPECT_EQ(Flat(copy), Flat(lists));
}

}  // namespace
