// ReferenceHolder: slots of held targets, the bounded log of received messages and their counts.
#include "host/ReferenceHolder.h"

#include <algorithm>

// Held targets sit in a slot vector that grows but never shrinks, so an index once given out stays
// in range. Add and Release go through the inherited reference calls, while AssignReferenceSlot
// only stores the pointer. Each message is logged and counted before it can clear slots.
ReferenceHolder::~ReferenceHolder() = default;

int ReferenceHolder::Add(ReferenceTarget* target) {
  const int slot = ReferenceSlotCount();
  ReplaceReference(slot, target);
  return slot;
}

void ReferenceHolder::Release(int slot) {
  if (slot >= 0 && slot < ReferenceSlotCount()) DeleteReference(slot);
}

ReferenceTarget* ReferenceHolder::Get(int slot) const {
  return slot >= 0 && slot < static_cast<int>(m_slots.size()) ? m_slots[static_cast<size_t>(slot)] : nullptr;
}

// A null target finds the first empty slot.
int ReferenceHolder::Find(const ReferenceTarget* target) const {
  auto it = std::find(m_slots.begin(), m_slots.end(), target);
  return it == m_slots.end() ? -1 : static_cast<int>(it - m_slots.begin());
}

int ReferenceHolder::CountOf(MessageCode message) const {
  for (const auto& [code, count] : m_counts)
    if (code == message) return count;
  return 0;
}

void ReferenceHolder::ClearLog() {
  m_log.clear();
  m_counts.clear();
}

ReferenceTarget* ReferenceHolder::ReferenceSlotTarget(int i) { return Get(i); }

void ReferenceHolder::AssignReferenceSlot(int i, ReferenceTarget* target) {
  if (i < 0) return;
  if (static_cast<size_t>(i) >= m_slots.size()) {
    // Clearing a slot past the end must not create empty ones.
    if (!target) return;
    // With 3 slots, storing at 5 grows to 6 and leaves 3 and 4 null.
    m_slots.resize(static_cast<size_t>(i) + 1, nullptr);
  }
  m_slots[static_cast<size_t>(i)] = target;
}

RefResult ReferenceHolder::HandleReferenceMessage(Interval, ReferenceTarget* sender, ChangePart& part,
                                                  MessageCode message) {
  // Drops the oldest entry before adding; its count in m_counts stays.
  if (m_log.size() == kLogCapacity) m_log.pop_front();
  m_log.push_back(LoggedMessage{message, part, sender});
  auto counted =
      std::find_if(m_counts.begin(), m_counts.end(), [message](const auto& c) { return c.first == message; });
  if (counted == m_counts.end())
    m_counts.emplace_back(message, 1);
  else
    ++counted->second;
  // Nulls every slot holding the sender, duplicates included, without shifting other indices.
  if (message == HostTargetDeletedMessage)
    std::replace(m_slots.begin(), m_slots.end(), sender, static_cast<ReferenceTarget*>(nullptr));
  return m_answer;
}

WStr ReferenceHolder::ClassName() { return WStr(L"ReferenceHolder"); }
