// ControlRestore: the base of the undo records controllers put on theHold. The record references its
// controller (one slot, linked with the hold suspended), so the controller lives as long as the
// record does; a controller that nothing else references is therefore freed with its last record.
#pragma once

#include "host/Hold.h"
#include "host/Reference.h"

class Control;

class ControlRestore : public RestoreObj, public ReferenceMaker {
 public:
  // Takes a link to control (not recorded).
  explicit ControlRestore(Control* control);
  ~ControlRestore() override;

  // The controller; null only if it was destroyed despite the link.
  Control* Controlled() const { return m_control; }

  int ReferenceSlotCount() override { return 1; }
  ReferenceTarget* ReferenceSlotTarget(int i) override;
  void AssignReferenceSlot(int i, ReferenceTarget* target) override;
  // Forgets the controller when it is destroyed; always HostResultContinue.
  RefResult HandleReferenceMessage(Interval changeInt, ReferenceTarget* sender, ChangePart& part,
                                   MessageCode message) override;
  WStr ClassName() override;

 private:
  Control* m_control = nullptr;
};
