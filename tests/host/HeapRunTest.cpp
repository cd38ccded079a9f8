// HeapRun: host-heap objects made inside a run keep their own contents until each is deleted,
// whatever their size, in any order, mixed with objects the heap gave, on another thread than the
// one that made them and after the run ended (the sanitizer build catches a slab freed too early or
// twice, and an object written past its end).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <set>
#include <thread>
#include <vector>

#include "host/HeapOperators.h"
#include "host/HeapRunTesting.h"

namespace {

// An object deleted through its base, as host objects are.
class Item : public OvrexHeapOperators {
 public:
  explicit Item(int mark) : m_mark(mark), m_check(~mark) {}
  virtual ~Item() = default;
  virtual bool Sound() const { return m_check == ~m_mark; }

 private:
  int m_mark;
  int m_check;
};

// Of N bytes more, all of them written.
template <size_t N>
class Sized : public Item {
 public:
  explicit Sized(int mark) : Item(mark), m_fill(static_cast<unsigned char>(mark)) {
    std::memset(m_bytes, m_fill, N);
  }
  bool Sound() const override {
    return Item::Sound() && std::all_of(m_bytes, m_bytes + N, [&](unsigned char b) { return b == m_fill; });
  }

 private:
  unsigned char m_fill;
  unsigned char m_bytes[N];
};

// Objects of sizes from a few bytes to past what a run carves.
Item* MakeOne(int k) {
  switch (k % 5) {
    case 0: return new Sized<1>(k);
    case 1: return new Sized<40>(k);
    case 2: return new Sized<300>(k);
    case 3: return new Sized<1000>(k);
    default: return new Sized<5000>(k);
  }
}

std::vector<Item*> Make(int count) {
  std::vector<Item*> made;
  for (int k = 0; k < count; ++k) {
    Item* item = MakeOne(k);
    if (item == nullptr) break;
    made.push_back(item);
  }
  return made;
}

// Carving even in the sanitizer build, which carves nothing otherwise.
class HeapRunCarving : public ::testing::Test {
 protected:
  void SetUp() override { CarveInHeapRunsUnderSanitizerForTesting(true); }
  void TearDown() override { CarveInHeapRunsUnderSanitizerForTesting(false); }
};

bool AllSound(const std::vector<Item*>& items) {
  return std::all_of(items.begin(), items.end(), [](const Item* item) { return item->Sound(); });
}

TEST_F(HeapRunCarving, ObjectsOfEverySizeKeepTheirContentsWhateverOrderTheyGoIn) {
  std::vector<Item*> made;
  {
    HeapRun run;
    made = Make(20000);  // many slabs
  }
  std::vector<Item*> outside = Make(2000);  // from the heap, mixed in below
  ASSERT_EQ(made.size(), 20000u);
  ASSERT_EQ(outside.size(), 2000u);
  std::set<std::uintptr_t> addresses;
  for (Item* item : made) {
    addresses.insert(reinterpret_cast<std::uintptr_t>(item));
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(item) % alignof(std::max_align_t), 0u);
  }
  EXPECT_EQ(addresses.size(), made.size());
  made.insert(made.end(), outside.begin(), outside.end());
  std::mt19937 random(28);
  std::shuffle(made.begin(), made.end(), random);
  for (size_t k = 0; k < made.size(); ++k) {
    ASSERT_TRUE(made[k]->Sound()) << k;
    delete made[k];
    // Every tenth step, the objects still held are checked whole.
    if (k % (made.size() / 10) == 0) {
      ASSERT_TRUE(AllSound(std::vector<Item*>(made.begin() + static_cast<long>(k) + 1, made.end())));
    }
  }
}

TEST_F(HeapRunCarving, RunsNestAndObjectsOutliveThem) {
  std::vector<Item*> made;
  {
    HeapRun outer;
    made = Make(300);
    {
      HeapRun inner;
      std::vector<Item*> more = Make(300);
      made.insert(made.end(), more.begin(), more.end());
    }
    std::vector<Item*> after = Make(300);  // the outer run still carves
    made.insert(made.end(), after.begin(), after.end());
  }
  ASSERT_EQ(made.size(), 900u);
  // A new run after the first: its objects are independent of the first run's.
  std::vector<Item*> second;
  {
    HeapRun run;
    second = Make(300);
  }
  for (size_t k = 0; k < made.size(); k += 2) delete made[k];
  EXPECT_TRUE(AllSound(second));
  for (Item* item : second) delete item;
  for (size_t k = 1; k < made.size(); k += 2) {
    ASSERT_TRUE(made[k]->Sound()) << k;
    delete made[k];
  }
}

TEST_F(HeapRunCarving, ObjectsMadeOnOneThreadMayGoOnAnother) {
  for (int round = 0; round < 3; ++round) {
    std::vector<Item*> made;
    std::vector<Item*> plain;
    std::thread maker([&] {
      HeapRun run;
      made = Make(5000);
    });
    maker.join();
    ASSERT_EQ(made.size(), 5000u);
    // Two threads delete alternate objects at once: slabs shared between them go with their last.
    bool sound[2] = {true, true};
    std::thread first([&] {
      for (size_t k = 0; k < made.size(); k += 2) {
        sound[0] = sound[0] && made[k]->Sound();
        delete made[k];
      }
    });
    std::thread second([&] {
      for (size_t k = 1; k < made.size(); k += 2) {
        sound[1] = sound[1] && made[k]->Sound();
        delete made[k];
      }
    });
    first.join();
    second.join();
    EXPECT_TRUE(sound[0] && sound[1]);
  }
}

TEST_F(HeapRunCarving, ArraysAndPlacementAreTheHeapsAsBefore) {
  HeapRun run;
  auto* items = new Sized<8>[3]{Sized<8>(1), Sized<8>(2), Sized<8>(3)};
  ASSERT_NE(items, nullptr);
  EXPECT_TRUE(items[0].Sound() && items[1].Sound() && items[2].Sound());
  delete[] items;
  alignas(Sized<8>) unsigned char storage[sizeof(Sized<8>)];
  auto* placed = new (storage) Sized<8>(4);
  EXPECT_TRUE(placed->Sound());
  placed->~Sized<8>();
}

}  // namespace
