// KxMasterControlRestore: the undo record of one change of the vertex set a master CV control serves
// (a vertex joined it at an index, or left it from one). It references the control (slot 0) and the
// vertex (slot 1), so both outlive the record's replay; undo reverses the change, redo makes it again,
// and each then invalidates the control and announces the model's undo or redo to the model's
// dependents. The record holds one id and one index, so an edit that adds or deletes vertices costs the
// same in undo memory and time whatever the size of the model.
#pragma once

#include "host/Hold.h"
#include "host/Reference.h"

class KxMasterControl;

class KxMasterControlRestore : public RestoreObj, public ReferenceMaker {
 public:
  // joined: cv joined the set at index (otherwise it left the set from index). References control and
  // cv with the hold suspended.
  KxMasterControlRestore(KxMasterControl* control, ReferenceTarget* cv, int index, bool joined);
  // Drops both references.
  ~KxMasterControlRestore() override;

  // Nothing once the control or the vertex is gone.
  void RollBack(int undoing) override;
  void RollForward() override;

  int ReferenceSlotCount() override { return 2; }
  ReferenceTarget* ReferenceSlotTarget(int i) override;
  void AssignReferenceSlot(int i, ReferenceTarget* target) override;
  // Forgets the control or the vertex when it is destroyed; always HostResultContinue.
  RefResult HandleReferenceMessage(Interval changeInt, ReferenceTarget* sender, ChangePart& part,
                                   MessageCode message) override;

 private:
  // Puts the vertex in the set (at its index) or takes it out, then announces the change.
  void Apply(bool serve);

  ReferenceTarget* m_control = nullptr;
  ReferenceTarget* m_cv = nullptr;
  int m_index;
  bool m_joined;
};
