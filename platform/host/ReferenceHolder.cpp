// ReferenceHolder: slots of held targets and the log of received messages.
#include "host/ReferenceHolder.h"

#include <algorithm>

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

int ReferenceHolder::Find(const ReferenceTarget* target) const {
  auto it = std::find(m_slots.begin(), m_slots.end(), target);
  return it == m_slots.end() ? -1 : static_cast<int>(it - m_slots.begin());
}

int ReferenceHolder::CountOf(MessageCode message) const {
  return static_cast<int>(std::count_if(m_log.begin(), m_log.end(),
                                        [message](const LoggedMessage& m) { return m.message == message; }));
}

ReferenceTarget* ReferenceHolder::ReferenceSlotTarget(int i) { return Get(i); }

void ReferenceHolder::AssignReferenceSlot(int i, ReferenceTarget* target) {
  if (i < 0) return;
  if (static_cast<size_t>(i) >= m_slots.size()) {
    if (!target) return;
    m_slots.resize(static_cast<size_t>(i) + 1, nullptr);
  }
  m_slots[static_cast<size_t>(i)] = target;
}

RefResult ReferenceHolder::HandleReferenceMessage(Interval, ReferenceTarget* sender, ChangePart& part,
                                                  MessageCode message) {
  m_log.push_back(LoggedMessage{message, part, sender});
  if (message == HostTargetDeletedMessage)
    std::replace(m_slots.begin(), m_slots.end(), sender, static_cast<ReferenceTarget*>(nullptr));
  return m_answer;
}

WStr ReferenceHolder::ClassName() { return WStr(L"ReferenceHolder"); }
