// KxHoldInMemoryRestore: the undo record that keeps a killed object in memory. It holds one host
// reference to the object until the hold deletes the record; undo and redo do nothing themselves (the
// host's reference-change records put the object back). Freeing the record drops the reference, so a
// killed object that nothing else references is freed then.
#pragma once

#include "host/Hold.h"
#include "host/Reference.h"

class KxReferenceable;

class KxHoldInMemoryRestore : public RestoreObj, public ReferenceMaker {
 public:
  // References object (slot 0), with the hold suspended so taking the reference records nothing.
  explicit KxHoldInMemoryRestore(KxReferenceable* object);
  // Drops the reference.
  ~KxHoldInMemoryRestore() override;

  void RollBack(int undoing) override;
  void RollForward() override;
  int RecordSize() override;

  int ReferenceSlotCount() override { return 1; }
  ReferenceTarget* ReferenceSlotTarget(int i) override;
  void AssignReferenceSlot(int i, ReferenceTarget* target) override;
  // Forgets the object when it is destroyed; always HostResultContinue.
  RefResult HandleReferenceMessage(Interval changeInt, ReferenceTarget* sender, ChangePart& part,
                                   MessageCode message) override;
  HostClassId ClassID() override;
  WStr ClassName() override;

  // The object kept alive; null once it was destroyed.
  ReferenceTarget* Object() const { return m_object; }

 private:
  ReferenceTarget* m_object = nullptr;
};
