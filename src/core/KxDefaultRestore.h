// KxDefaultRestore: the undo record of one object's state in one hold. It references the model (slot 0)
// and the object (slot 1), takes the object's state snapshot (SaveState into an in-memory undo buffer)
// when made, and marks the object (host flag 0x1000) so that the object records once per hold; closing
// the hold clears the mark. Undo first keeps the current state as the redo snapshot (on the first user
// undo), then reads the old snapshot back (LoadState), invalidates the object (telling its dependents
// even when it is already invalid) and announces the model's undo to the model's dependents; redo does
// the same with the redo snapshot.
#pragma once

#include "host/Hold.h"
#include "host/Reference.h"

class KxModel;
class KxReferenceable;
class KxUndoBuffer;

class KxDefaultRestore : public RestoreObj, public ReferenceMaker {
 public:
  // References model and object with the hold suspended, takes the object's snapshot, then marks the
  // object as held.
  KxDefaultRestore(KxReferenceable* object, KxModel* model);
  // Frees both snapshots and drops both references.
  ~KxDefaultRestore() override;

  // Nothing once the object is gone; otherwise as the file comment says. undoing 0 (a cancelled hold)
  // keeps no redo snapshot.
  void RollBack(int undoing) override;
  // Nothing once the object is gone or without a redo snapshot.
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
  bool HasRedoState() const { return m_redo != nullptr; }

 private:
  // A new buffer holding object's current state, or null without memory.
  static KxUndoBuffer* TakeSnapshot(KxReferenceable* object);
  // Reads buffer back into the object, invalidates it and tells the model's dependents.
  void Restore(KxUndoBuffer* buffer);

  ReferenceTarget* m_model = nullptr;
  ReferenceTarget* m_object = nullptr;
  KxUndoBuffer* m_undo = nullptr;
  KxUndoBuffer* m_redo = nullptr;
};
