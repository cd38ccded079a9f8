// KxIdToIdMap: bucket sizing, mapping and shadowing, and the mirror in the host clone directory.
#include <gtest/gtest.h>

#include "IdTestSupport.h"
#include "core/KxIdToIdMap.h"
#include "host/Reference.h"

namespace {

TEST(KxIdToIdMap, SetSizeAlwaysGivesAnOddBucketCount) {
  KxIdToIdMap map;
  EXPECT_EQ(map.BucketCount(), KxIdToIdMap::kDefaultBuckets);
  map.SetSize(4);
  EXPECT_EQ(map.BucketCount(), 5);
  map.SetSize(5);
  EXPECT_EQ(map.BucketCount(), 7);
  map.SetSize(0);
  EXPECT_EQ(map.BucketCount(), 1);
  map.SetSize(-3);
  EXPECT_EQ(map.BucketCount(), 1);
}

TEST(KxIdToIdMap, MapFindsTheLatestMappingOfAnId) {
  KxIdToIdMap map;
  map.SetSize(2);
  ReferenceTarget* to = FakeId(99);
  EXPECT_EQ(map.Map(FakeId(1), to), Kx::Failure);
  EXPECT_EQ(to, nullptr);
  for (uintptr_t k = 1; k <= 50; ++k) EXPECT_EQ(map.AddMapping(FakeId(k), FakeId(100 + k)), Kx::Success);
  map.AddMapping(FakeId(7), FakeId(7000));
  for (uintptr_t k = 1; k <= 50; ++k) {
    EXPECT_EQ(map.Map(FakeId(k), to), Kx::Success);
    EXPECT_EQ(to, k == 7 ? FakeId(7000) : FakeId(100 + k));
  }
  EXPECT_EQ(map.Map(FakeId(51), to), Kx::Failure);
  map.SetSize(3);
  EXPECT_EQ(map.Map(FakeId(1), to), Kx::Failure);
}

// One bucket makes every id collide, a few make long chains; the newest mapping of each id is found
// wherever its chain put it, older ones stay shadowed, and an absent id is missed.
TEST(KxIdToIdMap, CollidingIdsKeepTheirLatestMappings) {
  for (int size : {0, 4, 16, 200}) {
    SCOPED_TRACE(size);
    KxIdToIdMap map;
    map.SetSize(size);
    for (uintptr_t k = 1; k <= 40; ++k) ASSERT_EQ(map.AddMapping(FakeId(k), FakeId(1000 + k)), Kx::Success);
    // Every third id mapped again, some twice, interleaved with the others' first mappings.
    for (uintptr_t k = 3; k <= 40; k += 3) map.AddMapping(FakeId(k), FakeId(2000 + k));
    for (uintptr_t k = 41; k <= 60; ++k) map.AddMapping(FakeId(k), FakeId(1000 + k));
    for (uintptr_t k = 9; k <= 40; k += 9) map.AddMapping(FakeId(k), FakeId(3000 + k));
    for (uintptr_t k = 1; k <= 60; ++k) {
      ReferenceTarget* to = nullptr;
      ASSERT_EQ(map.Map(FakeId(k), to), Kx::Success) << k;
      const uintptr_t want = k <= 40 && k % 9 == 0 ? 3000 + k : k <= 40 && k % 3 == 0 ? 2000 + k : 1000 + k;
      EXPECT_EQ(to, FakeId(want)) << k;
    }
    ReferenceTarget* to = FakeId(5);
    EXPECT_EQ(map.Map(FakeId(61), to), Kx::Failure);
    EXPECT_EQ(to, nullptr);
    EXPECT_EQ(map.Map(nullptr, to), Kx::Failure);
  }
}

TEST(KxIdToIdMap, UnsizedMapWorks) {
  KxIdToIdMap map;
  ReferenceTarget* to = nullptr;
  EXPECT_EQ(map.AddMapping(FakeId(1), FakeId(2)), Kx::Success);
  EXPECT_EQ(map.Map(FakeId(1), to), Kx::Success);
  EXPECT_EQ(to, FakeId(2));
}

TEST(KxIdToIdMap, MappingsAreToldToTheCloneDirectory) {
  RemapDir* directory = NewRemapDir();
  ASSERT_NE(directory, nullptr);
  {
    KxIdToIdMap map(directory);
    EXPECT_EQ(map.Directory(), directory);
    map.AddMapping(FakeId(1), FakeId(2));
    map.AddMapping(FakeId(1), FakeId(3));
    EXPECT_EQ(directory->FindClone(FakeId(1)), FakeId(3));
  }
  // Not owned: still alive after the map is gone.
  EXPECT_EQ(directory->FindClone(FakeId(1)), FakeId(3));
  directory->DestroySelf();

  KxIdToIdMap owning;
  ASSERT_NE(owning.Directory(), nullptr);
  owning.AddMapping(FakeId(4), FakeId(5));
  EXPECT_EQ(owning.Directory()->FindClone(FakeId(4)), FakeId(5));
  owning.AddMapping(FakeId(4), FakeId(6));
  EXPECT_EQ(owning.Directory()->FindClone(FakeId(4)), FakeId(6));  // the latest mapping
  // What the map's own directory records (the controllers' clones) it finds; the map's lookup of
  // object ids does not see it.
  owning.Directory()->RecordClone(FakeId(8), FakeId(9));
  EXPECT_EQ(owning.Directory()->FindClone(FakeId(8)), FakeId(9));
  ReferenceTarget* to = nullptr;
  EXPECT_EQ(owning.Map(FakeId(8), to), Kx::Failure);
  EXPECT_EQ(owning.Directory()->FindClone(FakeId(10)), nullptr);
  // Resizing drops the mappings: the directory no longer finds them.
  owning.SetSize(4);
  EXPECT_EQ(owning.Directory()->FindClone(FakeId(4)), nullptr);
}

}  // namespace
