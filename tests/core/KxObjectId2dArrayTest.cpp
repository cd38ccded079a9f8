// KxObjectId2dArray: flat positions of grid elements, sizing, lookups, rows and columns, the saved
// layout.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "IdTestSupport.h"
#include "core/KxObjectId2dArray.h"
#include "core/KxObjectIdSet.h"
#include "host/Tab.h"

namespace {

// Checks a grid of ids that is kept as one flat list and can be reached by one flat position or by
// a pair of indices. Most cases write through one form and read through the other, so both must
// agree on the layout. Numbered fake ids mark the positions and are only compared as pointers.
// Failing calls are followed by a look at the grid or the outputs where these must keep or take a
// definite value.
TEST(KxObjectId2dArray, ElementsLiveAtIPlusSize1TimesJ) {
  KxObjectId2dArray grid(3, 2);
  long size1 = 0, size2 = 0;
  grid.GetSize(size1, size2);
  EXPECT_EQ(size1, 3);
  EXPECT_EQ(size2, 2);
  EXPECT_EQ(grid.Ids().Count(), 6);
  // In a 3 by 2 grid, (2, 1) lies at 2 + 3 * 1 = 5, the last of the six positions.
  EXPECT_EQ(grid.Set(2, 1, FakeId(1)), Kx::Success);
  ReferenceTarget* id = nullptr;
  EXPECT_EQ(grid.Get(5, id), Kx::Success);
  EXPECT_EQ(id, FakeId(1));
  EXPECT_EQ(grid.Set(0, 2, FakeId(2)), Kx::Failure);
  EXPECT_EQ(grid.Get(6, id), Kx::Failure);
}

TEST(KxObjectId2dArray, FlatSetNeverGrowsPastTheGrid) {
  KxObjectId2dArray grid(2, 2);
  EXPECT_EQ(grid.Set(4, FakeId(1)), Kx::Failure);
  EXPECT_EQ(grid.Ids().Count(), 4);
  EXPECT_EQ(grid.Set(3, FakeId(1)), Kx::Success);
  // A position past the end is answered with Failure, but a negative one throws.
  EXPECT_THROW(grid.Set(-1, FakeId(1)), TabIndexError);
}

TEST(KxObjectId2dArray, SetSizeKeepsFlatPositions) {
  KxObjectId2dArray grid(3, 3);
  for (int k = 0; k < 9; ++k) grid.Set(k, FakeId(k + 1));
  EXPECT_EQ(grid.SetSize(2, 2), Kx::Success);
  EXPECT_EQ(grid.Ids().Count(), 4);
  ReferenceTarget* id = nullptr;
  // Only flat positions survive the change, so ids move in grid terms: flat 3 was (0, 1) with a
  // first size of 3 and is (1, 1) with a first size of 2.
  grid.Get(1, 1, id);
  EXPECT_EQ(id, FakeId(4));  // flat 3 kept its entry
  EXPECT_EQ(grid.SetSize(-1, 2), Kx::Failure);
  // The product, 4,900,000,000, does not fit in 32 bits; the request is refused and the grid stays
  // as it was.
  EXPECT_EQ(grid.SetSize(70000, 70000), Kx::Failure);
  EXPECT_EQ(grid.Ids().Count(), 4);
  // Clearing sets the entries to null and keeps the size, so position 3 can still be read.
  grid.Clear();
  grid.Get(3, id);
  EXPECT_EQ(id, nullptr);
}

TEST(KxObjectId2dArray, LookupAnswersTheLastMatchAndFailsWhenAbsent) {
  KxObjectId2dArray grid(3, 2);
  grid.Set(0, 1, FakeId(1));
  grid.Set(2, 0, FakeId(1));
  int i = 0, j = 0;
  // Last is meant in order of i and then j: (2, 0) comes after (0, 1), even though its flat
  // position 2 is lower than 3.
  EXPECT_EQ(grid.Lookup(FakeId(1), i, j), Kx::Success);
  EXPECT_EQ(i, 2);
  EXPECT_EQ(j, 0);
  EXPECT_EQ(grid.Lookup(FakeId(9), i, j), Kx::Failure);
  // A failed lookup overwrites both outputs with -1, so earlier results do not survive it.
  EXPECT_EQ(i, -1);
  EXPECT_EQ(j, -1);
}

TEST(KxObjectId2dArray, RowsAndColumnsAreRangeChecked) {
  KxObjectId2dArray grid(3, 2);
  for (int k = 0; k < 6; ++k) grid.Set(k, FakeId(k + 1));
  KxObjectIdSet row;
  EXPECT_EQ(grid.GetRow(1, row), Kx::Success);
  ASSERT_EQ(row.Count(), 2);
  // Row 1 holds flat positions 1 and 1 + 3 = 4, which carry ids 2 and 5. Column 1 holds positions
  // 3 to 5, ending with id 6.
  EXPECT_EQ(row.GetIdByIndex(0), FakeId(2));
  EXPECT_EQ(row.GetIdByIndex(1), FakeId(5));
  KxObjectIdSet col;
  EXPECT_EQ(grid.GetCol(1, col), Kx::Success);
  ASSERT_EQ(col.Count(), 3);
  EXPECT_EQ(col.GetIdByIndex(2), FakeId(6));
  KxObjectIdSet none;
  EXPECT_EQ(grid.GetRow(3, none), Kx::Failure);
  EXPECT_EQ(grid.GetCol(2, none), Kx::Failure);
  EXPECT_EQ(KxObjectId2dArray(3, 0).GetRow(0, none), Kx::Failure);
  EXPECT_EQ(none.Count(), 0);
}

TEST(KxObjectId2dArray, SaveAndLoadRoundTripTheGrid) {
  // Small grids and large ones (past the ids read without a heap buffer), and an empty one.
  const int sizes[][2] = {{2, 3}, {4, 8}, {5, 7}, {40, 3}, {0, 4}};
  for (const auto& size : sizes) {
    SCOPED_TRACE(std::to_string(size[0]) + "x" + std::to_string(size[1]));
    KxObjectId2dArray grid(size[0], size[1]);
    // Every second position is filled, from just five ids, so the larger grids carry both nulls
    // and duplicates through the round trip.
    for (int k = 0; k < size[0] * size[1]; k += 2) grid.Set(k, FakeId(1 + (k * 7) % 5));
    // The target starts with another size, which the load has to replace, down to no entries at
    // all for the 0 by 4 grid.
    KxObjectId2dArray loaded(3, 3);
    bool fixupsOk = false;
    EXPECT_EQ(SaveAndLoad(grid, loaded, &fixupsOk), IOResultOk);
    EXPECT_TRUE(fixupsOk);
    long size1 = 0, size2 = 0;
    loaded.GetSize(size1, size2);
    EXPECT_EQ(size1, size[0]);
    EXPECT_EQ(size2, size[1]);
    ASSERT_EQ(loaded.Ids().Count(), grid.Ids().Count());
    for (int k = 0; k < grid.Ids().Count(); ++k) EXPECT_EQ(loaded.Ids()[k], grid.Ids()[k]) << k;
  }
}

}  // namespace
