// ReferenceHolder: a client-side reference target that holds other targets through slots of its own
// and logs the messages it receives. Clients and tests hold a model through one (a target the host
// never linked is never freed by it; one held here is freed when the holder lets go) and watch the
// change, layout and library messages that reach it. A holder lives as long as its client, through
// any number of edits, so the log keeps only the latest kLogCapacity messages; the counts per message
// code cover every message since the last ClearLog.
#pragma once

#include <cstddef>
#include <deque>
#include <utility>
#include <vector>

#include "host/HostExport.h"
#include "host/Reference.h"

class KX_HOST_API ReferenceHolder : public ReferenceTarget {
 public:
  struct LoggedMessage {
    MessageCode message;
    ChangePart part;
    ReferenceTarget* sender;
  };

  // How many of the latest messages Log keeps.
  static constexpr size_t kLogCapacity = 4096;

  ReferenceHolder() = default;
  ~ReferenceHolder() override;

  // References target in a new slot (recorded while holding); returns the slot index.
  int Add(ReferenceTarget* target);
  // Empties slot (DeleteReference: the target is freed when that was its last link).
  void Release(int slot);
  // Target of slot, or null.
  ReferenceTarget* Get(int slot) const;
  // Index of the first slot holding target, or -1.
  int Find(const ReferenceTarget* target) const;

  // The latest messages received (at most kLogCapacity), oldest first.
  const std::deque<LoggedMessage>& Log() const { return m_log; }
  // How many messages of this code arrived since the last ClearLog, whether Log still has them or not.
  int CountOf(MessageCode message) const;
  void ClearLog();
  // The answer given to every message (default HostResultStop: the holder is an end point).
  void SetAnswer(RefResult answer) { m_answer = answer; }

  int ReferenceSlotCount() override { return static_cast<int>(m_slots.size()); }
  ReferenceTarget* ReferenceSlotTarget(int i) override;
  void AssignReferenceSlot(int i, ReferenceTarget* target) override;
  // Logs the message; a target being destroyed is cleared from its slots.
  RefResult HandleReferenceMessage(Interval changeInt, ReferenceTarget* sender, ChangePart& part,
                                   MessageCode message) override;
  WStr ClassName() override;

 private:
  std::vector<ReferenceTarget*> m_slots;
  std::deque<LoggedMessage> m_log;
  std::vector<std::pair<MessageCode, int>> m_counts;  // one entry per code received
  RefResult m_answer = HostResultStop;
};
