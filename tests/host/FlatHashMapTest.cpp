// FlatHashMap against std::map: random inserts, erases and lookups of pair keys (as the load's owner
// check uses) that crowd few home slots, growth past many doublings, every entry visited once by
// ForEach, and a cleared map that is empty and usable again.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <random>
#include <utility>

#include "host/FlatHashMap.h"

namespace {

TEST(FlatHashMap, MatchesAMapThroughInsertsErasesAndGrowth) {
  using Key = std::pair<const void*, const void*>;
  static char block[64];
  FlatHashMap<Key, int> map;
  std::map<Key, int> truth;
  std::mt19937 random(7);
  for (int step = 0; step < 200000; ++step) {
    // Few distinct owners and owned objects: many keys share their hash's low bits.
    const Key key{block + random() % 40, block + 8 * (random() % 8)};
    switch (random() % 4) {
      case 0:
      case 1: {
        const int value = static_cast<int>(random());
        const auto [held, added] = map.Insert(key, value);
        const auto [it, truthAdded] = truth.emplace(key, value);
        ASSERT_EQ(added, truthAdded) << step;
        ASSERT_EQ(*held, it->second) << step;
        break;
      }
      case 2:
        ASSERT_EQ(map.Erase(key), truth.erase(key) == 1) << step;
        break;
      default: {
        const int* found = map.Find(key);
        const auto it = truth.find(key);
        ASSERT_EQ(found != nullptr, it != truth.end()) << step;
        if (found != nullptr) {
          ASSERT_EQ(*found, it->second) << step;
        }
      }
    }
    ASSERT_EQ(map.Size(), truth.size()) << step;
  }
  size_t visited = 0;
  map.ForEach([&](const Key& key, int value) {
    ++visited;
    const auto it = truth.find(key);
    ASSERT_NE(it, truth.end());
    EXPECT_EQ(value, it->second);
  });
  EXPECT_EQ(visited, truth.size());

  FlatHashMap<uint64_t, int> big;
  for (uint64_t k = 0; k < 100000; ++k) big[k << 20] = static_cast<int>(k);
  ASSERT_EQ(big.Size(), 100000u);
  for (uint64_t k = 0; k < 100000; ++k) ASSERT_EQ(*big.Find(k << 20), static_cast<int>(k));
  big.Clear();
  EXPECT_TRUE(big.Empty());
  EXPECT_EQ(big.Find(0), nullptr);
  big[5] = 1;
  EXPECT_EQ(*big.Find(5), 1);
}

}  // namespace
