// The object class the scene-load fuzzer feeds files to, shared with the tool that writes its seed
// corpus. A FuzzNode reads the way library objects do: chunks in any order, values, a plain pointer
// restored by a fix-up, a post-load callback (which may queue another, or shift the node's references
// the way an older model is converted), a counted payload checked against the bytes left, and nested
// chunks walked to any depth. Three class ids select how slots are kept.
#pragma once

#include <cstdint>
#include <unordered_set>
#include <vector>

#include "host/ClassRegistry.h"
#include "host/Reference.h"
#include "host/Streams.h"

namespace fuzz {

constexpr uint32_t kClassA = 0x7E57F000;
// b = 1: plain slots; 2: the callback shifts every slot up by one; 3: slots from 4 on are not kept.
constexpr uint32_t kKinds = 3;

// A callback of this order raises an exception half-way.
constexpr int kThrowingOrder = 99;

constexpr unsigned short kValueChunk = 100;
constexpr unsigned short kBackPtrChunk = 110;
constexpr unsigned short kCallbackChunk = 120;
constexpr unsigned short kPayloadChunk = 150;
constexpr unsigned short kNestChunk = 1000;

class FuzzNode;

inline std::unordered_set<FuzzNode*>& LiveNodes() {
  static std::unordered_set<FuzzNode*> live;
  return live;
}
inline int& LiveCallbacks() {
  static int live = 0;
  return live;
}

class FuzzCallback : public PostLoadCallback {
 public:
  FuzzCallback(FuzzNode* node, int order, int lateOrder) : m_node(node), m_order(order), m_late(lateOrder) {
    ++LiveCallbacks();
  }
  ~FuzzCallback() override { --LiveCallbacks(); }
  int RunOrder() override { return m_order; }
  inline void RunAfterLoad(ILoad* iload) override;

 private:
  FuzzNode* m_node;
  int m_order;
  int m_late;
};

class FuzzNode : public ReferenceTarget {
 public:
  explicit FuzzNode(uint32_t kind) : m_kind(kind) { LiveNodes().insert(this); }
  ~FuzzNode() override { LiveNodes().erase(this); }

  int ReferenceSlotCount() override { return static_cast<int>(m_slots.size()); }
  ReferenceTarget* ReferenceSlotTarget(int i) override {
    return i >= 0 && i < ReferenceSlotCount() ? m_slots[static_cast<size_t>(i)] : nullptr;
  }
  void AssignReferenceSlot(int i, ReferenceTarget* target) override {
    if (i < 0 || (m_kind == 3 && i >= 4) || i > (1 << 20)) return;
    if (static_cast<size_t>(i) >= m_slots.size()) m_slots.resize(static_cast<size_t>(i) + 1, nullptr);
    m_slots[static_cast<size_t>(i)] = target;
  }
  HostClassId ClassID() override { return HostClassId(kClassA, m_kind); }
  uint32_t SuperClassID() override { return HostReferenceTargetSuperClass; }

  IOResult Save(ISave* s) override {
    s->StartChunk(kValueChunk);
    Write(s, value);
    s->FinishChunk();
    s->StartChunk(kBackPtrChunk);
    Write(s, s->ReferenceIdOf(backPtr));
    s->FinishChunk();
    if (callbackOrder != 0) {
      s->StartChunk(kCallbackChunk);
      Write(s, callbackOrder);
      Write(s, lateOrder);
      s->FinishChunk();
    }
    if (!payload.empty()) {
      s->StartChunk(kPayloadChunk);
      Write(s, static_cast<int32_t>(payload.size()));
      s->WriteBytes(payload.data(), payload.size() * sizeof(double), nullptr);
      s->FinishChunk();
    }
    for (int i = 0; i < nestDepth; ++i) s->StartChunk(kNestChunk);
    for (int i = 0; i < nestDepth; ++i) s->FinishChunk();
    return IOResultOk;
  }

  IOResult Load(ILoad* l) override {
    IOResult r;
    while ((r = l->EnterChunk()) == IOResultOk) {
      switch (l->EnteredChunkId()) {
        case kValueChunk:
          l->ReadBytes(&value, sizeof(value), nullptr);
          break;
        case kBackPtrChunk: {
          int32_t id = 0;
          l->ReadBytes(&id, sizeof(id), nullptr);
          l->RequestPointerFixup(id, reinterpret_cast<void**>(&backPtr));
          break;
        }
        case kCallbackChunk:
          l->ReadBytes(&callbackOrder, sizeof(callbackOrder), nullptr);
          l->ReadBytes(&lateOrder, sizeof(lateOrder), nullptr);
          l->QueuePostLoadCallback(new FuzzCallback(this, callbackOrder, lateOrder));
          break;
        case kPayloadChunk: {
          int32_t n = 0;
          l->ReadBytes(&n, sizeof(n), nullptr);
          if (n < 0 || static_cast<uint64_t>(n) > l->BytesLeftInChunk() / sizeof(double))
            return IOResultError;
          payload.resize(static_cast<size_t>(n));
          l->ReadBytes(payload.data(), payload.size() * sizeof(double), nullptr);
          break;
        }
        case kNestChunk:
          if (Walk(l, 1) != IOResultOk) return IOResultError;
          break;
        default:
          break;
      }
      l->LeaveChunk();
    }
    return r == IOResultEnd ? IOResultOk : r;
  }

  // The conversion of kind 2: every slot moves up by one, slot 0 empties.
  void ShiftSlots() {
    for (int i = ReferenceSlotCount(); i >= 1; --i) {
      ReplaceReference(i, ReferenceSlotTarget(i - 1), TRUE);
      ReplaceReference(i - 1, nullptr, TRUE);
    }
  }

  uint32_t Kind() const { return m_kind; }

  int32_t value = 0;
  ReferenceTarget* backPtr = nullptr;
  int32_t callbackOrder = 0;
  int32_t lateOrder = 0;
  std::vector<double> payload;
  int nestDepth = 0;
  int callbacksRun = 0;

 private:
  static void Write(ISave* s, int32_t v) { s->WriteBytes(&v, sizeof(v), nullptr); }
  IOResult Walk(ILoad* l, int depth) {
    IOResult r;
    while ((r = l->EnterChunk()) == IOResultOk) {
      if (Walk(l, depth + 1) != IOResultOk) return IOResultError;
      l->LeaveChunk();
    }
    if (r == IOResultEnd) nestDepth = depth > nestDepth ? depth : nestDepth;
    return r == IOResultEnd ? IOResultOk : r;
  }

  uint32_t m_kind;
  std::vector<ReferenceTarget*> m_slots;
};

void FuzzCallback::RunAfterLoad(ILoad* iload) {
  ++m_node->callbacksRun;
  if (m_node->Kind() == 2 && m_node->callbacksRun == 1) m_node->ShiftSlots();
  // Touch what the fix-ups restored: it must be a live object of this load or null.
  if (m_node->backPtr) (void)m_node->backPtr->DependentCount();
  if (m_late != 0) iload->QueuePostLoadCallback(new FuzzCallback(m_node, m_late, 0));
  if (m_order == kThrowingOrder) throw 1;  // after changing the graph, before deleting itself
  delete this;
}

template <uint32_t kKind>
ReferenceTarget* MakeNode() {
  return new FuzzNode(kKind);
}

inline void RegisterClasses() {
  ClassRegistry::Register(HostClassId(kClassA, 1), HostReferenceTargetSuperClass, &MakeNode<1>);
  ClassRegistry::Register(HostClassId(kClassA, 2), HostReferenceTargetSuperClass, &MakeNode<2>);
  ClassRegistry::Register(HostClassId(kClassA, 3), HostReferenceTargetSuperClass, &MakeNode<3>);
}

}  // namespace fuzz
