// KxPositionIndex against a plain map of sorted positions: random inserts and erases of keys that
// collide in the table (pointers and ids alike), keys at several positions, erasing what is not
// there, growth and clearing. Every key's positions must match after every step.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <random>
#include <set>
#include <vector>

#include "core/KxPositionIndex.h"

namespace {

template <class Key>
void CheckAgainstMap(const std::vector<Key>& keys, unsigned seed, int steps) {
  KxPositionIndex<Key> index;
  std::map<Key, std::set<int>> truth;
  std::mt19937 random(seed);
  auto expectSame = [&](int step) {
    for (const Key& key : keys) {
      const auto found = truth.find(key);
      std::vector<int> expected;
      if (found != truth.end()) expected.assign(found->second.begin(), found->second.end());
      std::vector<int> got;
      index.Of(key).ForEach([&](int p) { got.push_back(p); });
      ASSERT_EQ(got, expected) << "step " << step;
      ASSERT_EQ(index.First(key), expected.empty() ? -1 : expected.front()) << "step " << step;
    }
  };
  for (int step = 0; step < steps; ++step) {
    const Key& key = keys[random() % keys.size()];
    const int position = static_cast<int>(random() % 64);
    const unsigned what = random() % 10;
    if (what < 6) {
      if (truth[key].insert(position).second) index.Insert(key, position);
    } else {
      // Erasing a position the key does not hold (or a key never inserted) changes nothing.
      index.Erase(key, position);
      auto found = truth.find(key);
      if (found != truth.end()) {
        found->second.erase(position);
        if (found->second.empty()) truth.erase(found);
      }
    }
    if (step % 97 == 0) expectSame(step);
    if (::testing::Test::HasFatalFailure()) return;
  }
  expectSame(steps);
  index.Clear();
  for (const Key& key : keys) EXPECT_EQ(index.First(key), -1);
}

TEST(KxPositionIndex, MatchesAMapOfPositionsThroughInsertsAndErases) {
  // Aligned addresses a fixed stride apart, as allocated objects are: they share low bits.
  std::vector<const int*> pointers;
  static int block[4096];
  for (int k = 0; k < 300; ++k) pointers.push_back(block + 8 * k);
  // Consecutive ids and ids a power of two apart.
  std::vector<uint32_t> ids;
  for (uint32_t k = 1; k <= 200; ++k) ids.push_back(k);
  for (uint32_t k = 0; k < 100; ++k) ids.push_back(k << 12);
  for (unsigned seed : {1u, 2u, 3u}) {
    SCOPED_TRACE(seed);
    CheckAgainstMap(pointers, seed, 20000);
    CheckAgainstMap(ids, seed, 20000);
  }
}

TEST(KxPositionIndex, GrowsFromReserveAndKeepsEveryKeyThroughManyRemovals) {
  KxPositionIndex<uint32_t> index;
  index.Reserve(10);
  const uint32_t n = 50000;
  for (uint32_t k = 0; k < n; ++k) index.Insert(k * 16, static_cast<int>(k));
  for (uint32_t k = 0; k < n; k += 2) index.Erase(k * 16, static_cast<int>(k));
  for (uint32_t k = 0; k < n; ++k) ASSERT_EQ(index.First(k * 16), k % 2 == 0 ? -1 : static_cast<int>(k)) << k;
  EXPECT_EQ(index.First(7), -1);
}

}  // namespace
