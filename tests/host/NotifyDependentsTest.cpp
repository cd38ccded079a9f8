// NotifyDependents: propagation through chains and diamonds (each dependent told once per send), stop
// answers, parts and senders, and dependents that unlink or delete themselves while being told.
#include <gtest/gtest.h>

#include "host/RefTestNodes.h"
#include "host/ReferenceHolder.h"

namespace reftest {
namespace {

constexpr MessageCode kTestMessage = HostUserMessageBase + 0x500;

class NotifyDependents : public RefGraphTest {
 protected:
  // The caller's holder keeps every node of the test alive.
  Node* Make(const std::string& name) {
    Node* n = new Node(name);
    m_keep.Add(n);
    return n;
  }
  // dependent references target through a new slot.
  static void DependOn(Node* dependent, Node* target) {
    dependent->ReplaceReference(dependent->ReferenceSlotCount(), target);
  }
  static void Send(Node* from, BOOL propagate = TRUE) {
    from->NotifyDependents(InfiniteTimeInterval, 5, kTestMessage, HostAnyClass, propagate);
  }

  ReferenceHolder m_keep;
};

// An undo record that links a target to keep it alive and logs what it is told.
class ListeningRecord : public KeepAliveRecord {
 public:
  using KeepAliveRecord::KeepAliveRecord;
  RefResult HandleReferenceMessage(Interval, ReferenceTarget*, ChangePart&, MessageCode message) override {
    told.push_back(message);
    return HostResultContinue;
  }
  std::vector<MessageCode> told;
};

TEST_F(NotifyDependents, UndoRecordsHearOnlyOfTheDeletionOfWhatTheyHold) {
  // However long the undo history, a change costs the same: the records are not among those told.
  Node* s = new Node("s");
  const int slot = m_keep.Add(s);
  Node* d = Make("d");
  DependOn(d, s);
  ListeningRecord record(s);
  EXPECT_EQ(s->DependentCount(), 3);
  Send(s);
  EXPECT_EQ(d->TimesTold(kTestMessage), 1);
  EXPECT_TRUE(record.told.empty());
  d->DeleteAllRefsFromMe();
  m_keep.Release(slot);  // the record alone holds s now
  ASSERT_TRUE(IsAlive(s));
  delete s;
  EXPECT_EQ(record.told, std::vector<MessageCode>{HostTargetDeletedMessage});
}

TEST_F(NotifyDependents, ChainPropagatesWithTheOriginalSender) {
  Node* s = Make("s");
  Node* a = Make("a");
  Node* b = Make("b");
  DependOn(a, s);
  DependOn(b, a);
  Send(s);
  ASSERT_EQ(a->TimesTold(kTestMessage), 1);
  ASSERT_EQ(b->TimesTold(kTestMessage), 1);
  EXPECT_EQ(a->received[0].sender, s);
  EXPECT_EQ(b->received[0].sender, s);
  EXPECT_EQ(b->received[0].part, 5u);
  EXPECT_EQ(m_keep.CountOf(kTestMessage), 1);  // the holder is a dependent of every node, told once
}

// A maker that is no target hears the message and passes nothing on; a target whose host part does
// not start its object (another base comes first) passes the message on as itself.
class PlainMaker : public ReferenceMaker {
 public:
  int ReferenceSlotCount() override { return 1; }
  ReferenceTarget* ReferenceSlotTarget(int i) override { return i == 0 ? slot : nullptr; }
  void AssignReferenceSlot(int i, ReferenceTarget* target) override {
    if (i == 0) slot = target;
  }
  RefResult HandleReferenceMessage(Interval, ReferenceTarget* sender, ChangePart&, MessageCode message) override {
    if (message == kTestMessage) senders.push_back(sender);
    if (message == HostTargetDeletedMessage && sender == slot) slot = nullptr;
    return HostResultContinue;
  }
  ReferenceTarget* slot = nullptr;
  std::vector<ReferenceTarget*> senders;
};

struct LeadingBase {
  virtual ~LeadingBase() = default;
  double pad[3] = {1, 2, 3};
};

class ShiftedNode : public LeadingBase, public Node {
 public:
  using Node::Node;
};

TEST_F(NotifyDependents, OnlyTargetsPassMessagesOnWhereverTheirHostPartSits) {
  Node* s = Make("s");
  auto* shifted = new ShiftedNode("shifted");
  m_keep.Add(shifted);
  ASSERT_NE(static_cast<void*>(static_cast<ReferenceMaker*>(shifted)), static_cast<void*>(shifted));
  Node* b = Make("b");
  DependOn(shifted, s);
  DependOn(b, shifted);
  PlainMaker plain;
  plain.ReplaceReference(0, shifted);
  Send(s);
  EXPECT_EQ(shifted->TimesTold(kTestMessage), 1);
  ASSERT_EQ(b->TimesTold(kTestMessage), 1);
  EXPECT_EQ(b->received[0].sender, s);
  EXPECT_EQ(plain.senders, std::vector<ReferenceTarget*>{s});
  // A maker told directly passes nothing on either, and the send ends.
  PlainMaker leaf;
  leaf.ReplaceReference(0, b);
  Send(b);
  EXPECT_EQ(leaf.senders, std::vector<ReferenceTarget*>{b});
  plain.DeleteAllRefsFromMe(FALSE);
  leaf.DeleteAllRefsFromMe(FALSE);
}

TEST_F(NotifyDependents, StopEndsOnlyThatBranch) {
  struct Case {
    const char* stopAt;
    int toldB, toldD;
  };
  // s <- a <- b, s <- c <- d
  const Case cases[] = {{"", 1, 1}, {"a", 0, 1}, {"c", 1, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stopAt);
    Node* s = Make("s");
    Node* a = Make("a");
    Node* b = Make("b");
    Node* cc = Make("c");
    Node* d = Make("d");
    DependOn(a, s);
    DependOn(b, a);
    DependOn(cc, s);
    DependOn(d, cc);
    for (Node* n : {a, cc})
      if (n->name == c.stopAt) n->answer = HostResultStop;
    Send(s);
    EXPECT_EQ(a->TimesTold(kTestMessage), 1);
    EXPECT_EQ(cc->TimesTold(kTestMessage), 1);
    EXPECT_EQ(b->TimesTold(kTestMessage), c.toldB);
    EXPECT_EQ(d->TimesTold(kTestMessage), c.toldD);
  }
}

TEST_F(NotifyDependents, DiamondTellsTheJoinOnce) {
  // s <- left <- join, s <- right <- join, join <- tail
  Node* s = Make("s");
  Node* left = Make("left");
  Node* right = Make("right");
  Node* join = Make("join");
  Node* tail = Make("tail");
  DependOn(left, s);
  DependOn(right, s);
  DependOn(join, left);
  DependOn(join, right);
  DependOn(tail, join);
  Send(s);
  EXPECT_EQ(join->TimesTold(kTestMessage), 1);
  EXPECT_EQ(tail->TimesTold(kTestMessage), 1);

  // A stop on one side still lets the other side reach the join.
  left->answer = HostResultStop;
  Send(s);
  EXPECT_EQ(join->TimesTold(kTestMessage), 2);
  EXPECT_EQ(tail->TimesTold(kTestMessage), 2);
}

TEST_F(NotifyDependents, NoPropagationTellsDirectDependentsOnly) {
  Node* s = Make("s");
  Node* a = Make("a");
  Node* b = Make("b");
  DependOn(a, s);
  DependOn(a, s);  // two links, one message
  DependOn(b, a);
  Send(s, FALSE);
  EXPECT_EQ(a->TimesTold(kTestMessage), 1);
  EXPECT_EQ(b->TimesTold(kTestMessage), 0);
}

TEST_F(NotifyDependents, EachDependentGetsItsOwnPart) {
  Node* s = Make("s");
  Node* a = Make("a");
  Node* b = Make("b");
  Node* c = Make("c");
  DependOn(a, s);
  DependOn(b, s);
  DependOn(c, a);
  a->onMessage = [](Node&, ChangePart& part) { part = 99; };
  Send(s);
  EXPECT_EQ(b->received.at(0).part, 5u);
  EXPECT_EQ(c->received.at(0).part, 99u);  // what a passes on is its own copy
}

TEST_F(NotifyDependents, CyclesEndAndRunawayResendsAreCut) {
  Node* a = Make("a");
  Node* b = Make("b");
  DependOn(a, b);
  DependOn(b, a);
  Send(a);
  EXPECT_EQ(a->TimesTold(kTestMessage), 1);
  EXPECT_EQ(b->TimesTold(kTestMessage), 1);

  // Handlers that re-send from themselves on every message would recurse without end.
  for (Node* n : {a, b})
    n->onMessage = [](Node& self, ChangePart&) {
      self.NotifyDependents(InfiniteTimeInterval, 0, kTestMessage, HostAnyClass, FALSE);
    };
  a->answer = b->answer = HostResultStop;
  Send(a, FALSE);
  EXPECT_GT(b->TimesTold(kTestMessage), 10);
  EXPECT_LT(b->TimesTold(kTestMessage), 5000);
  // Nobody but the test can break the cycle.
  a->onMessage = b->onMessage = nullptr;
  a->DeleteAllRefsFromMe();
}

// Nodes that act as model objects do on a change: log it, answer Stop and send a change of their own.
void ResendChanges(Node& self, ChangePart& part) {
  self.NotifyDependents(InfiniteTimeInterval, part, HostChangeMessage);
}

std::vector<std::string> MessagesSince(size_t first) {
  std::vector<std::string> out;
  for (size_t i = first; i < Events().size(); ++i)
    if (Events()[i].rfind("msg ", 0) == 0) out.push_back(Events()[i].substr(4));
  return out;
}

TEST_F(NotifyDependents, ChangeCascadeReachesEveryLevelOfADeepChain) {
  // Far deeper than any stack would take nested sends.
  constexpr int kDepth = 20000;
  Node* root = Make("root");
  std::vector<Node*> chain;
  Node* previous = root;
  for (int i = 0; i < kDepth; ++i) {
    Node* n = Make("n");
    DependOn(n, previous);
    n->answer = HostResultStop;
    n->onMessage = ResendChanges;
    chain.push_back(n);
    previous = n;
  }
  EXPECT_EQ(root->NotifyDependents(InfiniteTimeInterval, 0, HostChangeMessage), HostResultContinue);
  for (int i : {0, 1, kDepth / 2, kDepth - 1}) {
    SCOPED_TRACE(i);
    ASSERT_EQ(chain[static_cast<size_t>(i)]->TimesTold(HostChangeMessage), 1);
    // Each level hears its parent's own send.
    EXPECT_EQ(chain[static_cast<size_t>(i)]->received[0].sender,
              i == 0 ? root : chain[static_cast<size_t>(i) - 1]);
  }
}

TEST_F(NotifyDependents, ChangeCascadeKeepsTheOrderOfNestedSends) {
  // s <- a <- a1 <- x, a <- a2, s <- b <- x: every node re-sends what it hears. A send made inside a
  // handler is delivered before the next dependent of the sender below it.
  Node* s = Make("s");
  Node* a = Make("a");
  Node* b = Make("b");
  Node* a1 = Make("a1");
  Node* a2 = Make("a2");
  Node* x = Make("x");
  DependOn(a, s);
  DependOn(b, s);
  DependOn(a1, a);
  DependOn(a2, a);
  DependOn(x, a1);
  DependOn(x, b);
  for (Node* n : {a, b, a1, a2, x}) {
    n->answer = HostResultStop;
    n->onMessage = ResendChanges;
  }
  const size_t first = Events().size();
  s->NotifyDependents(InfiniteTimeInterval, 0, HostChangeMessage);
  // x hears twice: once per send that reaches it, as a nested send would have it.
  const std::vector<std::string> expected{"a", "a1", "x", "a2", "b", "x"};
  EXPECT_EQ(MessagesSince(first), expected);
}

TEST_F(NotifyDependents, TwoSendsFromOneHandlerArriveInTheOrderMade) {
  // c <- d <- e: c sends part 7 then part 8; d passes each on (host propagation) before the next.
  Node* c = Make("c");
  Node* d = Make("d");
  Node* e = Make("e");
  DependOn(d, c);
  DependOn(e, d);
  Node* s = Make("s");
  DependOn(c, s);
  c->answer = HostResultStop;
  c->onMessage = [](Node& self, ChangePart&) {
    self.NotifyDependents(InfiniteTimeInterval, 7, HostChangeMessage);
    self.NotifyDependents(InfiniteTimeInterval, 8, HostChangeMessage);
  };
  s->NotifyDependents(InfiniteTimeInterval, 0, HostChangeMessage);
  ASSERT_EQ(d->received.size(), 2u);
  ASSERT_EQ(e->received.size(), 2u);
  EXPECT_EQ(d->received[0].part, 7u);
  EXPECT_EQ(d->received[1].part, 8u);
  EXPECT_EQ(e->received[0].part, 7u);
  EXPECT_EQ(e->received[1].part, 8u);
  const std::vector<std::string> expected{"c", "d", "e", "d", "e"};
  // e hears part 7 before d hears part 8.
  std::vector<std::string> order;
  for (const std::string& event : Events())
    if (event == "msg c" || event == "msg d" || event == "msg e") order.push_back(event.substr(4));
  EXPECT_EQ(order, expected);
}

TEST_F(NotifyDependents, SendsOfOtherMessagesAfterACascadeSendArriveAfterIt) {
  // s <- c <- d: c's handler sends a change, then a message of another kind, then a change again;
  // d hears them in the order c made them, as three nested sends would give.
  Node* s = Make("s");
  Node* c = Make("c");
  Node* d = Make("d");
  DependOn(c, s);
  DependOn(d, c);
  c->answer = HostResultStop;
  d->answer = HostResultStop;
  c->onMessage = [](Node& self, ChangePart&) {
    self.NotifyDependents(InfiniteTimeInterval, 7, HostChangeMessage);
    self.NotifyDependents(InfiniteTimeInterval, 5, kTestMessage);
    self.NotifyDependents(InfiniteTimeInterval, 8, HostChangeMessage);
  };
  s->NotifyDependents(InfiniteTimeInterval, 0, HostChangeMessage);
  ASSERT_EQ(d->received.size(), 3u);
  EXPECT_EQ(d->received[0].message, HostChangeMessage);
  EXPECT_EQ(d->received[0].part, 7u);
  EXPECT_EQ(d->received[1].message, kTestMessage);
  EXPECT_EQ(d->received[2].message, HostChangeMessage);
  EXPECT_EQ(d->received[2].part, 8u);
}

TEST_F(NotifyDependents, ChangeCascadeAroundACycleEnds) {
  Node* a = Make("a");
  Node* b = Make("b");
  DependOn(a, b);
  DependOn(b, a);
  for (Node* n : {a, b}) {
    n->answer = HostResultStop;
    n->onMessage = ResendChanges;
  }
  a->NotifyDependents(InfiniteTimeInterval, 0, HostChangeMessage);
  EXPECT_GT(b->TimesTold(HostChangeMessage), 1);
  EXPECT_LT(b->TimesTold(HostChangeMessage), 5000);
  a->onMessage = b->onMessage = nullptr;
  a->DeleteAllRefsFromMe();
}

TEST_F(NotifyDependents, ASenderDeletedBeforeItsQueuedSendRunsIsSkipped) {
  // doomed queues its change, then deletes itself in the same handler: its dependent hears of the
  // deletion, never of a change from a freed sender.
  Node* s = Make("s");
  Node* doomed = new Node("doomed");
  Node* after = Make("after");
  DependOn(doomed, s);
  DependOn(after, doomed);
  doomed->answer = HostResultStop;
  doomed->onMessage = [](Node& self, ChangePart& part) {
    ResendChanges(self, part);
    delete &self;
  };
  s->NotifyDependents(InfiniteTimeInterval, 0, HostChangeMessage);
  EXPECT_FALSE(IsAlive(doomed));
  EXPECT_EQ(after->TimesTold(HostTargetDeletedMessage), 1);
  EXPECT_EQ(after->TimesTold(HostChangeMessage), 0);
}

TEST_F(NotifyDependents, DependentsUnlinkingDuringTheCallAreSkipped) {
  Node* s = Make("s");
  Node* first = Make("first");
  Node* second = Make("second");
  Node* third = Make("third");
  DependOn(first, s);
  DependOn(second, s);
  DependOn(third, s);
  Node* behind = Make("behind");
  DependOn(behind, first);
  // first drops its own link (and answers Continue) and second's link.
  first->onMessage = [second](Node& self, ChangePart&) {
    self.DeleteAllRefsFromMe();
    second->DeleteAllRefsFromMe();
  };
  Send(s);
  EXPECT_EQ(first->TimesTold(kTestMessage), 1);
  EXPECT_EQ(second->TimesTold(kTestMessage), 0);
  EXPECT_EQ(third->TimesTold(kTestMessage), 1);
  EXPECT_EQ(behind->TimesTold(kTestMessage), 0);  // an unlinked dependent passes nothing on
}

TEST_F(NotifyDependents, DependentsDeletingThemselvesDuringTheCall) {
  Node* s = Make("s");
  Node* doomed = new Node("doomed");  // linked by nothing but its own reference to s
  Node* victim = new Node("victim");
  Node* last = Make("last");
  DependOn(doomed, s);
  DependOn(victim, s);
  DependOn(last, s);
  doomed->onMessage = [victim](Node& self, ChangePart&) {
    delete victim;  // another dependent, not yet told
    delete &self;
  };
  Send(s);
  EXPECT_FALSE(IsAlive(doomed));
  EXPECT_FALSE(IsAlive(victim));
  EXPECT_EQ(last->TimesTold(kTestMessage), 1);
  EXPECT_EQ(s->DependentCount(), 2);  // last and the holder
}

TEST_F(NotifyDependents, TargetLosingItsLastLinkDuringTheCallIsFreedAfterIt) {
  Node* s = new Node("s");
  Node first("first");
  Node second("second");
  first.ReplaceReference(0, s);
  second.ReplaceReference(0, s);
  bool aliveAfterLastRelease = false;
  auto release = [&](Node& self, ChangePart&) {
    self.DeleteReference(0);
    aliveAfterLastRelease = IsAlive(s);
  };
  first.onMessage = release;
  second.onMessage = release;
  s->NotifyDependents(InfiniteTimeInterval, 0, kTestMessage);
  EXPECT_TRUE(aliveAfterLastRelease);  // second dropped the last link, s still sending
  EXPECT_FALSE(IsAlive(s));
  EXPECT_EQ(CountEvent("destroy s"), 1);
}

}  // namespace
}  // namespace reftest
