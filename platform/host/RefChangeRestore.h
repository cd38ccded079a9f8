// The undo record of one reference change: maker's slot went from an old target to a new one. The
// record is itself a ReferenceMaker linking both targets (slot 0 old, slot 1 new), so they stay alive
// as long as the record exists; deleting the record may therefore free them. Undo puts the old target
// back, redo the new one, silently: links follow the slot, no message is sent, nothing is recorded.
#pragma once

#include "host/Hold.h"
#include "host/Reference.h"

class RefChangeRestore : public RestoreObj, public ReferenceMaker {
 public:
  // Records maker's slot change oldTarget -> newTarget. oldLinked: maker held a link to oldTarget that
  // the change released; newLinked: the change gave maker a link to newTarget. Takes its own links with
  // the hold suspended.
  RefChangeRestore(ReferenceMaker* maker, int slot, ReferenceTarget* oldTarget, ReferenceTarget* newTarget,
                   bool oldLinked, bool newLinked);
  ~RefChangeRestore() override;

  void RollBack(int undoing) override;
  void RollForward() override;
  WStr Describe() override;

  int ReferenceSlotCount() override { return 2; }
  ReferenceTarget* ReferenceSlotTarget(int i) override;
  void AssignReferenceSlot(int i, ReferenceTarget* target) override;
  // Forgets a recorded target that is being destroyed; always HostResultContinue.
  RefResult HandleReferenceMessage(Interval changeInt, ReferenceTarget* sender, ChangePart& part,
                                   MessageCode message) override;
  WStr ClassName() override;

  // The maker whose slot changed; null once it was destroyed.
  ReferenceMaker* Maker() const { return m_maker; }
  int Slot() const { return m_slot; }
  ReferenceTarget* OldTarget() const { return m_old; }
  ReferenceTarget* NewTarget() const { return m_new; }

 private:
  friend class ReferenceMaker;
  // Puts target into the maker's slot, moving the maker's link from the other recorded target.
  void Apply(ReferenceTarget* from, bool fromLinked, ReferenceTarget* to, bool toLinked);

  ReferenceMaker* m_maker;
  int m_slot;
  ReferenceTarget* m_old = nullptr;
  ReferenceTarget* m_new = nullptr;
  bool m_oldLinked;
  bool m_newLinked;
  size_t m_watcherIndex = 0;  // place among the maker's watchers, kept by the maker
};
