// CachedCast against dynamic_cast: down-casts and cross-casts to bases at non-zero offsets, casts that
// fail, more dynamic types than the cache has entries (so entries are overwritten while in use), a
// base farther from the whole object than the cache records, and several threads sharing the cache.
#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <utility>
#include <vector>

#include "host/CachedCast.h"

namespace {

struct Root {
  virtual ~Root() = default;
  int root = 0;
};
struct Side {
  virtual ~Side() = default;
  double side = 0;
};
struct Left : Root {
  int left = 0;
};
// Side comes first, so Root and Left lie past it.
template <int N>
struct Kind : Side, Left {
  char pad[8 * (N % 5 + 1)] = {};
};
template <int N>
struct Plain : Root {
  char pad[N % 3 + 1] = {};
};
// Side lies past a block too large for the cache to record the offset.
struct Far : Left {
  char pad[40000] = {};
};
struct FarSide : Far, Side {};

template <int... N>
void AddKinds(std::vector<std::unique_ptr<Root>>& out, std::integer_sequence<int, N...>) {
  (out.push_back(std::make_unique<Kind<N>>()), ...);
  (out.push_back(std::make_unique<Plain<N>>()), ...);
}

std::vector<std::unique_ptr<Root>> MixedObjects() {
  std::vector<std::unique_ptr<Root>> objects;
  AddKinds(objects, std::make_integer_sequence<int, 48>{});  // 96 types for 64 entries
  objects.push_back(std::make_unique<Left>());
  objects.push_back(std::make_unique<Root>());
  objects.push_back(std::make_unique<Far>());
  objects.push_back(std::make_unique<FarSide>());
  return objects;
}

// Counts the casts that differ from dynamic_cast over rounds passes of the objects.
int Mismatches(const std::vector<std::unique_ptr<Root>>& objects, int rounds) {
  int wrong = 0;
  for (int round = 0; round < rounds; ++round) {
    for (const auto& object : objects) {
      Root* root = object.get();
      wrong += CachedCast<Side>(root) != dynamic_cast<Side*>(root);
      wrong += CachedCast<Left>(root) != dynamic_cast<Left*>(root);
      const Root* constant = root;
      wrong += CachedCast<const Far>(constant) != dynamic_cast<const Far*>(constant);
      Side* side = dynamic_cast<Side*>(root);
      if (side != nullptr) wrong += CachedCast<Root>(side) != root;
    }
  }
  return wrong;
}

TEST(CachedCast, AnswersAsDynamicCastForEveryTypeAndOffset) {
  const auto objects = MixedObjects();
  EXPECT_EQ(Mismatches(objects, 3), 0);
  Root* none = nullptr;
  EXPECT_EQ(CachedCast<Left>(none), nullptr);
  // A base at a non-zero offset is found at its own address, from a cold and a warm cache.
  Kind<1> kind;
  Root* root = &kind;
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(CachedCast<Side>(root), static_cast<Side*>(&kind));
    EXPECT_NE(static_cast<void*>(CachedCast<Side>(root)), static_cast<void*>(root));
  }
  FarSide far;
  Root* farRoot = &far;
  for (int i = 0; i < 2; ++i) EXPECT_EQ(CachedCast<Side>(farRoot), static_cast<Side*>(&far));
}

TEST(CachedCast, ThreadsSharingTheCacheGetTheirOwnAnswers) {
  const auto objects = MixedObjects();
  std::vector<int> wrong(4, -1);
  std::vector<std::thread> threads;
  for (size_t t = 0; t < wrong.size(); ++t)
    threads.emplace_back([&, t] { wrong[t] = Mismatches(objects, 200); });
  for (std::thread& thread : threads) thread.join();
  for (int count : wrong) EXPECT_EQ(count, 0);
}

}  // namespace
