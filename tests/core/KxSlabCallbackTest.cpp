// KxSlabCallback: callbacks carved across many slabs keep their own contents until each is deleted, in
// any order and on another thread than the one that made them, and a load's reader runs and frees them
// as it would heap-allocated ones (the sanitizer build catches a slab freed too early or twice).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <new>
#include <random>
#include <set>
#include <thread>
#include <vector>

#include "core/KxSlabCallback.h"
#include "host/ChunkStream.h"

namespace {

class Marked : public KxSlabCallback {
 public:
  Marked(int mark, std::vector<int>* ran) : m_mark(mark), m_check(~mark), m_ran(ran) {}
  void RunAfterLoad(ILoad*) override {
    m_ran->push_back(Sound() ? m_mark : -1);
    delete this;
  }
  bool Sound() const { return m_check == ~m_mark; }
  int Mark() const { return m_mark; }

 private:
  int m_mark;
  int m_check;
  std::vector<int>* m_ran;
};

std::vector<Marked*> Make(int count, std::vector<int>* ran) {
  std::vector<Marked*> made;
  for (int k = 0; k < count; ++k) {
    auto* callback = new (std::nothrow) Marked(k, ran);
    if (callback == nullptr) break;
    made.push_back(callback);
  }
  return made;
}

TEST(KxSlabCallback, ManyCallbacksKeepTheirContentsWhateverOrderTheyGoIn) {
  std::vector<int> ran;
  // Enough for many slabs; each freed slab's callbacks go in a shuffled order.
  std::vector<Marked*> made = Make(20000, &ran);
  ASSERT_EQ(made.size(), 20000u);
  std::set<std::uintptr_t> addresses;
  for (Marked* callback : made) {
    addresses.insert(reinterpret_cast<std::uintptr_t>(callback));
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(callback) % alignof(Marked), 0u);
  }
  EXPECT_EQ(addresses.size(), made.size());
  std::mt19937 random(27);
  std::shuffle(made.begin(), made.end(), random);
  for (size_t k = 0; k < made.size(); ++k) {
    ASSERT_TRUE(made[k]->Sound()) << k;
    if (k % 2 == 0) {
      made[k]->RunAfterLoad(nullptr);
    } else {
      delete static_cast<PostLoadCallback*>(made[k]);
    }
  }
  EXPECT_EQ(ran.size(), made.size() / 2);
  EXPECT_EQ(std::count(ran.begin(), ran.end(), -1), 0);
}

TEST(KxSlabCallback, CallbacksMadeOnOneThreadMayGoOnAnother) {
  std::vector<int> ran;
  for (int round = 0; round < 3; ++round) {
    std::vector<Marked*> made;
    std::thread maker([&] { made = Make(5000, &ran); });
    maker.join();
    ASSERT_EQ(made.size(), 5000u);
    // The maker thread has ended: its last slab goes with the last of its callbacks.
    std::thread runner([&] {
      for (Marked* callback : made) callback->RunAfterLoad(nullptr);
    });
    runner.join();
  }
  ASSERT_EQ(ran.size(), 15000u);
  EXPECT_EQ(std::count(ran.begin(), ran.end(), -1), 0);
}

TEST(KxSlabCallback, AReaderRunsThemInOrderOrDiscardsThem) {
  std::vector<int> ran;
  const std::vector<uint8_t> bytes;
  {
    ChunkReader reader(bytes);
    for (Marked* callback : Make(3000, &ran)) reader.QueuePostLoadCallback(callback);
    ASSERT_TRUE(reader.RunPostLoadCallbacks());
  }
  ASSERT_EQ(ran.size(), 3000u);
  for (int k = 0; k < 3000; ++k) ASSERT_EQ(ran[static_cast<size_t>(k)], k);
  {
    ChunkReader reader(bytes);
    for (Marked* callback : Make(3000, &ran)) reader.QueuePostLoadCallback(callback);
  }  // the reader deletes the callbacks that never ran
  EXPECT_EQ(ran.size(), 3000u);
}

}  // namespace
