// KxObjectIdArray: growth by Set, range answers, ClearId and the saved layout.
#include <gtest/gtest.h>

#include <vector>

#include "IdTestSupport.h"
#include "core/KxObjectIdArray.h"
#include "host/Tab.h"

namespace {

// Checks a plain list of ids in which nulls and duplicates are ordinary entries and positions stay
// put. The helper copies the entries out through Get, so that a whole list can be compared at once
// after an edit or a load.
std::vector<ReferenceTarget*> Contents(const KxObjectIdArray& list) {
  std::vector<ReferenceTarget*> out;
  for (int i = 0; i < list.Count(); ++i) out.push_back(list.Get(i));
  return out;
}

TEST(KxObjectIdArray, SetBeyondTheEndGrowsWithNullEntries) {
  KxObjectIdArray list;
  EXPECT_EQ(list.Set(5, FakeId(1)), Kx::Success);
  EXPECT_EQ(list.Count(), 6);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(list.Get(i), nullptr);
  EXPECT_EQ(list.Get(5), FakeId(1));
}

TEST(KxObjectIdArray, GetAnswersOutsideTheListWithoutTouchingTheOutput) {
  KxObjectIdArray list;
  list.Add(FakeId(1));
  // This form gives null past the end, which looks just like a null entry; the form with an output
  // tells the two apart by its result.
  EXPECT_EQ(list.Get(1), nullptr);
  ReferenceTarget* id = FakeId(9);
  EXPECT_EQ(list.Get(1, id), Kx::Failure);
  EXPECT_EQ(id, FakeId(9));
  EXPECT_EQ(list.Get(0, id), Kx::Success);
  EXPECT_EQ(id, FakeId(1));
  EXPECT_THROW(list.Get(-1), TabIndexError);
  EXPECT_THROW(list.Set(-1, FakeId(2)), TabIndexError);
}

TEST(KxObjectIdArray, ClearIdEmptiesTheFirstMatchOnly) {
  KxObjectIdArray list;
  list.Add(FakeId(1));
  list.Add(FakeId(2));
  list.Add(FakeId(1));
  // The entry at position 0 becomes null instead of being taken out, so the count stays 3 and the
  // later ids keep their positions.
  EXPECT_EQ(list.ClearId(FakeId(1)), Kx::Success);
  EXPECT_EQ(Contents(list), (std::vector<ReferenceTarget*>{nullptr, FakeId(2), FakeId(1)}));
  EXPECT_EQ(list.ClearId(FakeId(3)), Kx::Failure);
  EXPECT_EQ(list.Count(), 3);
}

TEST(KxObjectIdArray, SaveAndLoadKeepNullsAndDuplicates) {
  KxObjectIdArray list;
  list.Add(FakeId(1));
  list.Add(nullptr);
  list.Add(FakeId(1));
  list.Add(FakeId(2));
  KxObjectIdArray loaded;
  // An entry already in the target must be replaced by the load, not kept in front of the loaded
  // ones.
  loaded.Add(FakeId(7));
  EXPECT_EQ(SaveAndLoad(list, loaded), IOResultOk);
  EXPECT_EQ(Contents(loaded), Contents(list));
}

}  // namespace
