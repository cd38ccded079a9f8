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
