// The storage of links across the sizes where it changes form (entries in place, a block of its own,
// the hash index past 32 entries, back in place when a list shrinks), checked against a plain vector;
// and the told list of a target, which goes apart from its dependents only while undo records link it:
// notification and hand-over skip the records in every form, before, while and after they link.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "host/LinkList.h"
#include "host/RefTestNodes.h"
#include "host/ReferenceHolder.h"

namespace reftest {
namespace {

constexpr MessageCode kTestMessage = HostUserMessageBase + 0x502;

// The list must hold exactly model's entries, in order, with matching counts and distinct peers.
void ExpectHolds(const LinkList<ReferenceMaker>& list, const std::vector<ReferenceMaker*>& model,
                 const std::vector<std::unique_ptr<Node>>& peers, const std::string& where) {
  ASSERT_EQ(list.Size(), static_cast<int>(model.size())) << where;
  ASSERT_EQ(list.Empty(), model.empty()) << where;
  for (size_t i = 0; i < model.size(); ++i) {
    ASSERT_EQ(list.At(static_cast<int>(i)), model[i]) << where;
  }
  if (!model.empty()) {
    ASSERT_EQ(list.Back(), model.back()) << where;
  }
  for (const auto& p : peers) {
    ASSERT_EQ(list.Count(p.get()), static_cast<int>(std::count(model.begin(), model.end(), p.get())))
        << where;
  }
  std::vector<ReferenceMaker*> distinct;
  for (ReferenceMaker* m : model)
    if (std::find(distinct.begin(), distinct.end(), m) == distinct.end()) distinct.push_back(m);
  ASSERT_EQ(list.Distinct(), distinct) << where;
}

enum class Order { kNewestFirst, kOldestFirst, kMiddleFirst };

TEST(LinkListForms, GrowingAndShrinkingAcrossEveryFormKeepsOrderAndCounts) {
  std::vector<std::unique_ptr<Node>> peers;
  for (int i = 0; i < 7; ++i) peers.push_back(std::make_unique<Node>("p" + std::to_string(i)));
  // Sizes on both sides of the entries held in place and of the hash index.
  const int sizes[] = {1, 2, 3, 4, 5, 8, 31, 32, 33, 34, 70};
  for (int n : sizes) {
    for (Order order : {Order::kNewestFirst, Order::kOldestFirst, Order::kMiddleFirst}) {
      const std::string where =
          "n " + std::to_string(n) + " order " + std::to_string(static_cast<int>(order));
      LinkList<ReferenceMaker> list;
      std::vector<ReferenceMaker*> model;
      // Repeated peers: several entries of one peer, as a maker holding a target in two slots.
      for (int i = 0; i < n; ++i) {
        ReferenceMaker* peer = peers[static_cast<size_t>((i * 3) % 7)].get();
        list.Add(peer);
        model.push_back(peer);
        ExpectHolds(list, model, peers, where + " add " + std::to_string(i));
      }
      bool regrown = false;
      while (!model.empty()) {
        size_t pick = model.size() - 1;
        if (order == Order::kOldestFirst) pick = 0;
        if (order == Order::kMiddleFirst) pick = model.size() / 2;
        ReferenceMaker* peer = model[pick];
        // The newest entry of that peer goes.
        const auto newest = std::find(model.rbegin(), model.rend(), peer);
        model.erase(std::next(newest).base());
        ASSERT_TRUE(list.RemoveNewest(peer)) << where;
        ExpectHolds(list, model, peers, where + " left " + std::to_string(model.size()));
        if (!regrown && model.size() == static_cast<size_t>(n) / 2 && n > 2) {
          // Grows again from half way: the list works in whatever form the shrinking left it.
          for (int i = 0; i < n; ++i) {
            list.Add(peers[static_cast<size_t>(i % 7)].get());
            model.push_back(peers[static_cast<size_t>(i % 7)].get());
          }
          ExpectHolds(list, model, peers, where + " regrown");
          regrown = true;
        }
      }
      EXPECT_FALSE(list.RemoveNewest(peers[0].get())) << where;
      list.Add(peers[6].get());
      ExpectHolds(list, {peers[6].get()}, peers, where + " reused");
    }
  }
}

TEST(LinkListForms, ReservedRoomChangesNothingTheListHolds) {
  std::vector<std::unique_ptr<Node>> peers;
  for (int i = 0; i < 40; ++i) peers.push_back(std::make_unique<Node>("p" + std::to_string(i)));
  for (size_t reserve : {size_t{2}, size_t{4}, size_t{20}, size_t{100}}) {
    for (size_t before : {size_t{0}, size_t{2}, size_t{5}}) {
      const std::string where = "reserve " + std::to_string(reserve) + " after " + std::to_string(before);
      LinkList<ReferenceMaker> list;
      std::vector<ReferenceMaker*> model;
      for (size_t i = 0; i < before; ++i) {
        list.Add(peers[i].get());
        model.push_back(peers[i].get());
      }
      list.Reserve(reserve);
      ExpectHolds(list, model, peers, where);
      for (size_t i = 0; i < 40; ++i) {
        list.Add(peers[(i * 7) % 40].get());
        model.push_back(peers[(i * 7) % 40].get());
      }
      ExpectHolds(list, model, peers, where + " grown");
      while (!model.empty()) {
        ReferenceMaker* peer = model[model.size() / 3];
        model.erase(std::next(std::find(model.rbegin(), model.rend(), peer)).base());
        ASSERT_TRUE(list.RemoveNewest(peer)) << where;
        ExpectHolds(list, model, peers, where + " left " + std::to_string(model.size()));
      }
    }
  }
}

// Adds to an indexed list wait for the next question to be indexed: whichever question comes first
// after a run of adds (repeated peers among them, some already indexed) gets the answer of a list
// indexed add by add.
TEST(LinkListForms, FirstQuestionAfterARunOfAddsSeesEveryAdd) {
  std::vector<std::unique_ptr<Node>> peers;
  for (int i = 0; i < 300; ++i) peers.push_back(std::make_unique<Node>("p" + std::to_string(i)));
  enum class First { kRemove, kCount, kDistinct, kAt };
  for (First first : {First::kRemove, First::kCount, First::kDistinct, First::kAt}) {
    for (int run : {1, 5, 40, 260}) {
      const std::string where = "first " + std::to_string(static_cast<int>(first)) + " run " +
                                std::to_string(run);
      LinkList<ReferenceMaker> list;
      std::vector<ReferenceMaker*> model;
      for (int i = 0; i < 40; ++i) {
        list.Add(peers[static_cast<size_t>(i)].get());
        model.push_back(peers[static_cast<size_t>(i)].get());
      }
      ASSERT_EQ(list.Count(peers[0].get()), 1) << where;  // indexed up to here
      for (int i = 0; i < run; ++i) {
        // Every third add repeats a peer the list held before the run.
        ReferenceMaker* peer = peers[static_cast<size_t>(i % 3 == 0 ? (i * 7) % 40 : 40 + i % 260)].get();
        list.Add(peer);
        model.push_back(peer);
      }
      ReferenceMaker* repeated = peers[0].get();
      switch (first) {
        case First::kRemove: {
          ASSERT_TRUE(list.RemoveNewest(repeated)) << where;
          model.erase(std::next(std::find(model.rbegin(), model.rend(), repeated)).base());
          break;
        }
        case First::kCount:
          ASSERT_EQ(list.Count(repeated), static_cast<int>(std::count(model.begin(), model.end(), repeated)))
              << where;
          break;
        case First::kDistinct: {
          std::vector<ReferenceMaker*> distinct;
          for (ReferenceMaker* m : model)
            if (std::find(distinct.begin(), distinct.end(), m) == distinct.end()) distinct.push_back(m);
          ASSERT_EQ(list.Distinct(), distinct) << where;
          break;
        }
        case First::kAt:
          ASSERT_EQ(list.At(static_cast<int>(model.size()) - 1), model.back()) << where;
          break;
      }
      ExpectHolds(list, model, peers, where);
      while (!model.empty()) {
        ReferenceMaker* peer = model[model.size() / 2];
        model.erase(std::next(std::find(model.rbegin(), model.rend(), peer)).base());
        ASSERT_TRUE(list.RemoveNewest(peer)) << where;
      }
      ExpectHolds(list, model, peers, where + " emptied");
    }
  }
}

class ToldList : public RefGraphTest {
 protected:
  // Dependents that link target in creation order; the ones still linked when it sends must hear it
  // in that order, the records never.
  std::vector<Node*> LinkDependents(Node* target, int count, const std::string& prefix) {
    std::vector<Node*> made;
    for (int i = 0; i < count; ++i) {
      Node* d = new Node(prefix + std::to_string(i));
      d->answer = HostResultStop;
      m_keep.Add(d);
      d->ReplaceReference(0, target);
      made.push_back(d);
    }
    return made;
  }
  static std::vector<std::string> Heard(Node* target) {
    Events().clear();
    target->NotifyDependents(InfiniteTimeInterval, 0, kTestMessage);
    return Events();
  }
  static std::vector<std::string> Expected(const std::vector<Node*>& told) {
    std::vector<std::string> out;
    for (Node* d : told) out.push_back("msg " + d->name);
    return out;
  }

  ReferenceHolder m_keep;
};

TEST_F(ToldList, RecordsAmongTheDependentsAreNeverToldWhateverTheListsSize) {
  for (int count : {1, 2, 3, 4, 6, 40}) {
    Node* target = new Node("target");
    m_keep.Add(target);
    std::vector<Node*> told = LinkDependents(target, count, "d");
    ASSERT_EQ(Heard(target), Expected(told)) << count;

    // Records link it in between dependents; one links twice.
    auto first = std::make_unique<KeepAliveRecord>(target);
    std::vector<Node*> more = LinkDependents(target, 2, "e");
    told.insert(told.end(), more.begin(), more.end());
    auto second = std::make_unique<KeepAliveRecord>(target);
    auto third = std::make_unique<KeepAliveRecord>(target);
    EXPECT_EQ(target->DependentCount(), count + 1 + 2 + 2 + 1);  // the holder's link is one
    EXPECT_EQ(Heard(target), Expected(told)) << count;

    // A dependent leaves while records link it, another joins.
    told.front()->DeleteReference(0);
    told.erase(told.begin());
    more = LinkDependents(target, 1, "f");
    told.push_back(more[0]);
    EXPECT_EQ(Heard(target), Expected(told)) << count;

    // The records go one by one; the told dependents stay the same throughout.
    second.reset();
    EXPECT_EQ(Heard(target), Expected(told)) << count;
    first.reset();
    third.reset();
    EXPECT_EQ(target->DependentCount(), static_cast<int>(told.size()) + 1) << count;
    EXPECT_EQ(Heard(target), Expected(told)) << count;

    // And after them the lists keep working: a record again, dependents leaving and joining.
    auto again = std::make_unique<KeepAliveRecord>(target);
    told.back()->DeleteReference(0);
    told.pop_back();
    more = LinkDependents(target, 2, "g");
    told.insert(told.end(), more.begin(), more.end());
    EXPECT_EQ(Heard(target), Expected(told)) << count;
    again.reset();
    EXPECT_EQ(Heard(target), Expected(told)) << count;
  }
}

TEST_F(ToldList, HandOverSkipsRecordsAndATargetDyingUnderThemTellsThemOnce) {
  Node* old = new Node("old");
  Node* successor = new Node("successor");
  m_keep.Add(successor);
  Node* a = new Node("a");
  Node* b = new Node("b");
  m_keep.Add(a);
  m_keep.Add(b);
  a->ReplaceReference(0, old);
  auto record = std::make_unique<KeepAliveRecord>(old);
  b->ReplaceReference(0, old);
  b->ReplaceReference(1, old);
  successor->TransferReferences(old, TRUE);
  EXPECT_EQ(a->slots[0], successor);
  EXPECT_EQ(b->slots, (std::vector<ReferenceTarget*>{successor, successor}));
  // Only the record keeps old alive now, and it was not handed over.
  ASSERT_TRUE(IsAlive(old));
  EXPECT_EQ(old->DependentCount(), 1);
  EXPECT_EQ(successor->DependentCount(), 1 + 1 + 2);
  record.reset();
  EXPECT_FALSE(IsAlive(old));
  EXPECT_EQ(CountEvent("destroy old"), 1);
}

}  // namespace
}  // namespace reftest
