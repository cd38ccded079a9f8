// GapList: against a plain vector through long random sequences of appends, erasures, insertions,
// resizes and whole-list assignments (renumbering included), slots and positions agreeing both ways, and
// erasures undone in reverse order after the list was spread out anew.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "host/GapList.h"

namespace {

void ExpectSame(const GapList<int>& list, const std::vector<int>& model) {
  ASSERT_EQ(list.Count(), static_cast<int>(model.size()));
  for (int i = 0; i < list.Count(); ++i) {
    ASSERT_EQ(list.At(i), model[static_cast<size_t>(i)]) << "position " << i;
    ASSERT_EQ(list.PositionOfSlot(list.SlotOf(i)), i);
  }
  std::vector<int> walked;
  list.ForEachSlot([&](int slot, int value) {
    EXPECT_EQ(list.AtSlot(slot), value);
    walked.push_back(value);
  });
  EXPECT_EQ(walked, model);
}

struct Mix {
  const char* name;
  int pushes, erases, inserts, resizes, assigns;  // weights
};

class GapListMixTest : public ::testing::TestWithParam<Mix> {};

TEST_P(GapListMixTest, MatchesAVectorThroughRandomEdits) {
  const Mix mix = GetParam();
  std::mt19937 random(20261227);
  GapList<int> list;
  std::vector<int> model;
  const int total = mix.pushes + mix.erases + mix.inserts + mix.resizes + mix.assigns;
  int next = 1;
  for (int step = 0; step < 6000; ++step) {
    int pick = std::uniform_int_distribution<int>(0, total - 1)(random);
    if ((pick -= mix.pushes) < 0 || model.empty()) {
      list.PushBack(next);
      model.push_back(next++);
    } else if ((pick -= mix.erases) < 0) {
      const int i = std::uniform_int_distribution<int>(0, static_cast<int>(model.size()) - 1)(random);
      list.Erase(i);
      model.erase(model.begin() + i);
    } else if ((pick -= mix.inserts) < 0) {
      const int i = std::uniform_int_distribution<int>(0, static_cast<int>(model.size()))(random);
      list.Insert(i, next);
      model.insert(model.begin() + i, next++);
    } else if ((pick -= mix.resizes) < 0) {
      const int count = std::uniform_int_distribution<int>(0, static_cast<int>(model.size()) + 20)(random);
      list.Resize(count, 0);
      model.resize(static_cast<size_t>(count), 0);
    } else {
      // Slots then run 0, 1, ... in order.
      const int count = std::uniform_int_distribution<int>(0, static_cast<int>(model.size()) + 20)(random);
      model.clear();
      for (int k = 0; k < count; ++k) model.push_back(next++);
      list.Assign(model);
      for (int k = 0; k < count; ++k) ASSERT_EQ(list.SlotOf(k), k);
    }
    if (step % 97 == 0) ExpectSame(list, model);
  }
  ExpectSame(list, model);
  list.Clear();
  EXPECT_EQ(list.Count(), 0);
  list.PushBack(7);
  EXPECT_EQ(list.At(0), 7);
}

INSTANTIATE_TEST_SUITE_P(Mixes, GapListMixTest,
                         ::testing::Values(Mix{"Balanced", 4, 3, 3, 0, 0},
                                           Mix{"MostlyErasing", 2, 6, 1, 0, 0},
                                           Mix{"MostlyInserting", 1, 2, 6, 0, 0},
                                           Mix{"WithResizes", 4, 3, 3, 1, 0},
                                           Mix{"WithAssigns", 4, 3, 3, 0, 1}),
                         [](const auto& info) { return info.param.name; });

// Erasing every entry from the front spreads the list out anew on the way; putting them back in
// reverse order (as undo does) still gives the list it was.
TEST(GapListTest, ErasuresUndoneInReverseOrderGiveTheListBack) {
  GapList<int> list;
  std::vector<int> model;
  for (int k = 0; k < 3000; ++k) {
    list.PushBack(k);
    model.push_back(k);
  }
  struct Erased {
    int position, value;
  };
  std::vector<Erased> erased;
  bool renumbered = false;
  for (int k = 0; k < 2900; ++k) {
    const int i = (k * 7) % list.Count();
    erased.push_back({i, list.At(i)});
    renumbered = list.Erase(i) || renumbered;
  }
  EXPECT_TRUE(renumbered);
  for (auto it = erased.rbegin(); it != erased.rend(); ++it) list.Insert(it->position, it->value);
  ExpectSame(list, model);
}

}  // namespace
