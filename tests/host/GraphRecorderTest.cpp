// The recording graph-view manager: one node per object, Skip for repeats and skipped objects, and
// the call log in order.
#include <gtest/gtest.h>

#include "host/GraphRecorder.h"
#include "host/Reference.h"

namespace {

// Drives one manager through a short session with two objects, one added twice and one skipped
// before it is added, then checks the returned nodes and statuses and the order of the log.
TEST(RecordingGraphManager, OneNodePerObjectAndSkipForRepeats) {
  ReferenceTarget a;
  ReferenceTarget b;
  RecordingGraphManager manager;
  manager.EnterGraphLevel(&a, 0x80000000u);
  const SvGraphNodeReference first = manager.AddGraphNode(&a, nullptr, 0, 7);
  // A different owner does not make a new node: the repeat gets the first one back.
  const SvGraphNodeReference again = manager.AddGraphNode(&a, &b, 1, 7);
  manager.Skip(&b);
  const SvGraphNodeReference skipped = manager.AddGraphNode(&b, &a, 2, 0);
  // A skipped object still has a node, so it can be linked.
  EXPECT_TRUE(manager.LinkGraphNodes(first.node, skipped.node, 1));
  EXPECT_FALSE(manager.LinkGraphNodes(first.node, nullptr, 1));
  manager.LeaveGraphLevel();

  EXPECT_EQ(first.stat, GraphStatusProceed);
  EXPECT_EQ(again.stat, GraphStatusSkip);
  EXPECT_EQ(again.node, first.node);
  EXPECT_EQ(skipped.stat, GraphStatusSkip);
  EXPECT_NE(skipped.node, nullptr);
  EXPECT_EQ(manager.AnimOf(first.node), &a);
  EXPECT_EQ(manager.NodeOf(&b), skipped.node);
  EXPECT_EQ(manager.Level(), 0);

  const auto& calls = manager.Calls();
  // Eight calls leave seven entries. The links take 4 and 5, so the refused one is logged too,
  // while Skip and the add after it share a single entry.
  ASSERT_EQ(calls.size(), 7u);
  EXPECT_EQ(calls[0].kind, RecordingGraphManager::EnterCall);
  EXPECT_EQ(calls[0].id, static_cast<int>(0x80000000u));
  EXPECT_EQ(calls[1].kind, RecordingGraphManager::AddCall);
  EXPECT_EQ(calls[1].flags, 7u);
  EXPECT_EQ(calls[2].owner, &b);
  EXPECT_EQ(calls[4].kind, RecordingGraphManager::LinkCall);
  EXPECT_EQ(calls[4].linkKind, 1);
  EXPECT_EQ(calls[6].kind, RecordingGraphManager::LeaveCall);
}

}  // namespace
