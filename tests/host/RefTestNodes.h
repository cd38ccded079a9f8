// Small test-only reference targets for the reference-graph and hold tests: a Node with free slots, a
// log of the messages it received, a configurable answer and message hook, and a process-wide event
// log and live set so tests can see exactly when objects are destroyed.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "host/Hold.h"
#include "host/Reference.h"

namespace reftest {

inline std::vector<std::string>& Events() {
  static std::vector<std::string> events;
  return events;
}

inline std::set<const void*>& Live() {
  static std::set<const void*> live;
  return live;
}

inline bool IsAlive(const void* p) { return Live().count(p) != 0; }

inline int CountEvent(const std::string& event) {
  int n = 0;
  for (const auto& e : Events()) n += e == event;
  return n;
}

struct Received {
  MessageCode message;
  ChangePart part;
  ReferenceTarget* sender;
};

// A target with as many slots as it is given; heap-allocated whenever something links it, since the
// host frees it with delete when its last link goes.
class Node : public ReferenceTarget {
 public:
  explicit Node(std::string name) : name(std::move(name)) { Live().insert(this); }
  ~Node() override {
    Events().push_back("dtor " + name);
    Live().erase(this);
  }

  void DestroySelf() override {
    Events().push_back("destroy " + name);
    delete this;
  }

  int ReferenceSlotCount() override { return static_cast<int>(slots.size()); }
  ReferenceTarget* ReferenceSlotTarget(int i) override {
    return i >= 0 && i < static_cast<int>(slots.size()) ? slots[static_cast<size_t>(i)] : nullptr;
  }
  void AssignReferenceSlot(int i, ReferenceTarget* target) override {
    if (i < 0) return;
    if (static_cast<size_t>(i) >= slots.size()) slots.resize(static_cast<size_t>(i) + 1, nullptr);
    slots[static_cast<size_t>(i)] = storeFilter ? storeFilter(target) : target;
  }

  RefResult HandleReferenceMessage(Interval, ReferenceTarget* sender, ChangePart& part,
                                   MessageCode message) override {
    received.push_back(Received{message, part, sender});
    Events().push_back("msg " + name);
    if (message == HostTargetDeletedMessage)
      for (auto& s : slots)
        if (s == sender) s = nullptr;
    const RefResult result = answer;
    // The hook may delete this node: nothing of it is touched afterwards.
    if (onMessage) {
      auto hook = onMessage;
      hook(*this, part);
    }
    return result;
  }

  ReferenceTarget* Clone(RemapDir&) override {
    ++cloneCalls;
    return clonable ? new Node(name + "'") : nullptr;
  }

  int TimesTold(MessageCode message) const {
    int n = 0;
    for (const auto& r : received) n += r.message == message;
    return n;
  }

  std::string name;
  std::vector<ReferenceTarget*> slots;
  std::vector<Received> received;
  RefResult answer = HostResultContinue;
  std::function<void(Node&, ChangePart&)> onMessage;
  // What a slot stores of the target it is given (a node refusing some targets stores null instead).
  std::function<ReferenceTarget*(ReferenceTarget*)> storeFilter;
  bool clonable = true;
  int cloneCalls = 0;
};

// A record that only logs what the hold does with it.
class LogRecord : public RestoreObj {
 public:
  explicit LogRecord(std::string name) : name(std::move(name)) {}
  ~LogRecord() override { Events().push_back("delete " + name); }
  void RollBack(int undoing) override {
    Events().push_back("rollback" + std::to_string(undoing) + " " + name +
                       (theHold.Holding() ? " holding" : ""));
  }
  void RollForward() override {
    Events().push_back("rollforward " + name + (theHold.Holding() ? " holding" : ""));
  }
  void HoldClosed() override { Events().push_back("closed " + name); }

  std::string name;
};

// A record that keeps one target alive through a reference of its own, as records of killed objects do.
class KeepAliveRecord : public RestoreObj, public ReferenceMaker {
 public:
  explicit KeepAliveRecord(ReferenceTarget* target) {
    theHold.Suspend();
    ReplaceReference(0, target);
    theHold.Resume();
  }
  ~KeepAliveRecord() override { DeleteAllRefsFromMe(); }
  void RollBack(int) override {}
  void RollForward() override {}
  int ReferenceSlotCount() override { return 1; }
  ReferenceTarget* ReferenceSlotTarget(int i) override { return i == 0 ? m_target : nullptr; }
  void AssignReferenceSlot(int i, ReferenceTarget* target) override {
    if (i == 0) m_target = target;
  }

 private:
  ReferenceTarget* m_target = nullptr;
};

// Resets the event log and leaves theHold empty and closed after each test.
class RefGraphTest : public ::testing::Test {
 protected:
  void SetUp() override { Events().clear(); }
  void TearDown() override {
    while (theHold.BeginDepth() > 0) theHold.Cancel();
    while (theHold.IsSuspended()) theHold.Resume();
    theHold.Flush();
  }
};

}  // namespace reftest
