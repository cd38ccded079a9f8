// Link bookkeeping at sizes where makers and targets hold many links: random edits checked against a
// plain model of both sides (one entry per link, creation order, the newest entry of a pair removed
// first), notification order, destruction of a target with many dependents, and DestroySelf at the
// last of many links.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <vector>

#include "host/RefTestNodes.h"
#include "host/ReferenceHolder.h"

namespace reftest {
namespace {

constexpr MessageCode kTestMessage = HostUserMessageBase + 0x501;

// What the host should hold: each side's entries in creation order.
struct LinkModel {
  std::map<const ReferenceMaker*, std::vector<ReferenceTarget*>> links;
  std::map<const ReferenceTarget*, std::vector<ReferenceMaker*>> dependents;

  template <class V>
  static void EraseNewest(std::vector<V*>& list, const void* value) {
    auto it = std::find(list.rbegin(), list.rend(), value);
    ASSERT_NE(it, list.rend());
    list.erase(std::next(it).base());
  }
  void Add(ReferenceMaker* m, ReferenceTarget* t) {
    links[m].push_back(t);
    dependents[t].push_back(m);
  }
  void Remove(ReferenceMaker* m, ReferenceTarget* t) {
    EraseNewest(links[m], t);
    EraseNewest(dependents[t], m);
  }
  // Distinct dependents of t in first-link order.
  std::vector<ReferenceMaker*> Distinct(const ReferenceTarget* t) {
    std::vector<ReferenceMaker*> out;
    for (ReferenceMaker* m : dependents[t])
      if (std::find(out.begin(), out.end(), m) == out.end()) out.push_back(m);
    return out;
  }
};

class LinkBookkeeping : public RefGraphTest {
 protected:
  Node* Make(const std::string& name) {
    Node* n = new Node(name);
    m_keep.Add(n);
    m_model.Add(&m_keep, n);
    return n;
  }

  void ExpectSidesMatch(const std::vector<Node*>& makers, const std::vector<Node*>& targets) {
    for (Node* m : makers) {
      const auto& expected = m_model.links[m];
      ASSERT_EQ(m->LinkCount(), static_cast<int>(expected.size())) << m->name;
      for (size_t i = 0; i < expected.size(); ++i)
        ASSERT_EQ(m->LinkAt(static_cast<int>(i)), expected[i]) << m->name << " link " << i;
    }
    for (Node* t : targets) {
      const auto& expected = m_model.dependents[t];
      ASSERT_EQ(t->DependentCount(), static_cast<int>(expected.size())) << t->name;
      for (size_t i = 0; i < expected.size(); ++i)
        ASSERT_EQ(t->DependentAt(static_cast<int>(i)), expected[i]) << t->name << " dependent " << i;
    }
  }

  ReferenceHolder m_keep;
  LinkModel m_model;
};

TEST_F(LinkBookkeeping, RandomEditsKeepBothSidesInCreationOrderWithTheirCounts) {
  std::vector<Node*> makers;
  std::vector<Node*> targets;
  for (int i = 0; i < 10; ++i) makers.push_back(Make("m" + std::to_string(i)));
  for (int i = 0; i < 5; ++i) targets.push_back(Make("t" + std::to_string(i)));
  for (Node* m : makers) m->answer = HostResultStop;

  std::mt19937 random(7);
  auto pick = [&random](auto& list) { return list[random() % list.size()]; };
  for (int step = 0; step < 13500; ++step) {
    // Phases of growth and shrinking take the lists across the sizes where their bookkeeping changes.
    const bool growing = (step / 1500) % 2 == 0;
    Node* m = pick(makers);
    std::vector<int> filled;
    for (int i = 0; i < m->ReferenceSlotCount(); ++i)
      if (m->slots[static_cast<size_t>(i)]) filled.push_back(i);
    const unsigned roll = random() % 10;
    Node* t = pick(targets);
    if (filled.empty() || roll < (growing ? 7u : 2u)) {
      m->ReplaceReference(m->ReferenceSlotCount(), t);
      m_model.Add(m, t);
    } else {
      const int slot = pick(filled);
      ReferenceTarget* old = m->slots[static_cast<size_t>(slot)];
      if (roll == 9) {
        m->ReplaceReference(slot, t);
        if (old != t) {
          m_model.Add(m, t);
          m_model.Remove(m, old);
        }
      } else {
        m->DeleteReference(slot);
        m_model.Remove(m, old);
      }
    }
    ASSERT_EQ(m->LinkCountTo(t),
              static_cast<int>(std::count(m_model.links[m].begin(), m_model.links[m].end(), t)));
    ASSERT_EQ(t->DependentLinkCount(m), m->LinkCountTo(t));

    if (step % 37 == 0) {
      // Notification reaches each distinct dependent once, in first-link order.
      Node* sender = pick(targets);
      Events().clear();
      sender->NotifyDependents(InfiniteTimeInterval, 0, kTestMessage);
      std::vector<std::string> expected;
      for (ReferenceMaker* d : m_model.Distinct(sender))
        if (d != &m_keep) expected.push_back("msg " + static_cast<Node*>(d)->name);
      ASSERT_EQ(Events(), expected) << "step " << step;
    }
    if (step % 251 == 0) ExpectSidesMatch(makers, targets);
  }
  ExpectSidesMatch(makers, targets);
  for (Node* t : targets) EXPECT_GT(t->DependentCount(), 40);  // the last phase grew them again

  // A target with many dependents is destroyed: each is told once and loses every link to it.
  Node* gone = targets.back();
  targets.pop_back();
  for (Node* m : makers) m->received.clear();
  const std::vector<ReferenceMaker*> told = m_model.Distinct(gone);
  delete gone;
  for (auto& entry : m_model.links) {
    auto& list = entry.second;
    list.erase(std::remove(list.begin(), list.end(), gone), list.end());
  }
  for (Node* m : makers) {
    const bool wasDependent = std::find(told.begin(), told.end(), m) != told.end();
    EXPECT_EQ(m->TimesTold(HostTargetDeletedMessage), wasDependent ? 1 : 0) << m->name;
    EXPECT_EQ(m->LinkCountTo(gone), 0);
  }
  ExpectSidesMatch(makers, targets);
}

TEST_F(LinkBookkeeping, TargetsOfManyLinksAreFreedExactlyAtTheirLastLink) {
  constexpr int kCount = 200;
  Node* maker = Make("maker");
  Node* shared = new Node("shared");
  std::vector<Node*> own;
  for (int i = 0; i < kCount; ++i) {
    own.push_back(new Node("own" + std::to_string(i)));
    maker->ReplaceReference(2 * i, own.back());
    maker->ReplaceReference(2 * i + 1, shared);
  }
  std::vector<int> order(kCount);
  for (int i = 0; i < kCount; ++i) order[static_cast<size_t>(i)] = i;
  std::shuffle(order.begin(), order.end(), std::mt19937(3));
  for (size_t k = 0; k < order.size(); ++k) {
    const int i = order[k];
    maker->DeleteReference(2 * i);
    EXPECT_FALSE(IsAlive(own[static_cast<size_t>(i)]));
    maker->DeleteReference(2 * i + 1);
    ASSERT_EQ(IsAlive(shared), k + 1 < order.size());
    if (k + 1 < order.size()) {
      ASSERT_EQ(shared->DependentLinkCount(maker), kCount - 1 - static_cast<int>(k));
    }
  }
  EXPECT_EQ(CountEvent("destroy shared"), 1);
  EXPECT_EQ(maker->LinkCount(), 0);
}

}  // namespace
}  // namespace reftest
