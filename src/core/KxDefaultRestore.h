// KxDefaultRestore: the undo record of one object's state in one hold. It references the model (slot 0)
// and the object (slot 1) and marks the object (host flag 0x1000) so that the object records once per
// hold; closing the hold clears the mark. Undo and redo invalidate the object (telling its dependents
// even when it is already invalid) and announce the model's undo to the model's dependents.
//
// Not yet here: the state snapshots themselves (taken through SaveState into an in-memory undo buffer
// and read back through LoadState); they arrive with the in-memory undo streams.
#pragma once

#include "core/KxExport.h"
#include "host/Hold.h"
#include "host/Reference.h"

class KxModel;
class KxReferenceable;

class KX_API KxDefaultRestore : public RestoreObj, public ReferenceMaker {
 public:
  // References model and object with the hold suspended, then marks the object as held.
  KxDefaultRestore(KxReferenceable* object, KxModel* model);
  // Drops both references.
  ~KxDefaultRestore() override;

  // Nothing once the object is gone; otherwise invalidates it and tells the model's dependents.
  void RollBack(int undoing) override;
  void RollForward() override;
  int RecordSize() override;
  // Clears the object's held mark so its next change in a new hold records again.
  void HoldClosed() override;

  int ReferenceSlotCount() override { return 2; }
  ReferenceTarget* ReferenceSlotTarget(int i) override;
  void AssignReferenceSlot(int i, ReferenceTarget* target) override;
  // Forgets the recorded object (or the model) when it is destroyed; always HostResultContinue.
  RefResult HandleReferenceMessage(Interval changeInt, ReferenceTarget* sender, ChangePart& part,
                                   MessageCode message) override;
  HostClassId ClassID() override;
  WStr ClassName() override;

  ReferenceTarget* Model() const { return m_model; }
  ReferenceTarget* Object() const { return m_object; }

 private:
  void Replay();

  ReferenceTarget* m_model = nullptr;
  ReferenceTarget* m_object = nullptr;
};
