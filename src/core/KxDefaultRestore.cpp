// KxDefaultRestore: one object's undo record per hold: snapshots, held mark, replay.
#include "core/KxDefaultRestore.h"

#include <new>

#include "core/KxClassIds.h"
#include "core/KxModel.h"
#include "core/KxObject.h"
#include "core/KxReferenceable.h"
#include "core/KxUndoBuffer.h"
#include "core/KxUndoILoad.h"
#include "core/KxUndoISave.h"

KxDefaultRestore::KxDefaultRestore(KxReferenceable* object, KxModel* model) {
  // Recording is suspended so that setting these two references does not itself enter the hold.
  theHold.Suspend();
  ReplaceReference(0, model, TRUE);
  ReplaceReference(1, object, TRUE);
  theHold.Resume();
  if (object == nullptr) return;
  // The state is captured at construction, so the record has to be made before the object is
  // changed; RollBack returns to this snapshot.
  m_undo = TakeSnapshot(object);
  object->SetHostFlag(kKxHeldInHoldHostFlag);
}

KxDefaultRestore::~KxDefaultRestore() {
  delete m_undo;
  delete m_redo;
  DeleteAllRefsFromMe();
}

// Serialises the object into a new buffer through an undo stream. The caller owns the buffer; null
// means there was no memory for it.
KxUndoBuffer* KxDefaultRestore::TakeSnapshot(KxReferenceable* object) {
  auto* buffer = new (std::nothrow) KxUndoBuffer();
  if (buffer == nullptr) return nullptr;
  auto* stream = new KxUndoISave(buffer);
  if (stream != nullptr) object->SaveState(stream, TRUE);
  delete stream;
  return buffer;
}

// Shared by undo and redo. A deleted object or a missing snapshot makes it do nothing.
void KxDefaultRestore::Restore(KxUndoBuffer* buffer) {
  auto* object = dynamic_cast<KxReferenceable*>(m_object);
  if (object == nullptr || buffer == nullptr) return;
  auto* stream = new KxUndoILoad(buffer);
  if (stream != nullptr) object->LoadState(stream, TRUE);
  delete stream;
  // The loaded state makes earlier results stale, so this comes after LoadState and before the
  // dependents are notified.
  object->Invalidate(0);
  // Through the recorded model only while it lives; the object's own pointer may outlive its model.
  auto* modelObject = dynamic_cast<KxObject*>(object);
  KxModel* model = modelObject != nullptr ? modelObject->Model() : nullptr;
  if (model != nullptr && static_cast<ReferenceTarget*>(model) == m_model) {
    model->NotifyDependents(InfiniteTimeInterval, 2, HostChangeMessage);
  }
}

void KxDefaultRestore::RollBack(int undoing) {
  auto* object = dynamic_cast<KxReferenceable*>(m_object);
  if (object == nullptr) return;
  // The redo state must be taken before Restore overwrites it, and only once. With undoing 0 none
  // is taken, and RollForward then has nothing to replay unless an earlier call took one.
  if (undoing != 0 && m_redo == nullptr) m_redo = TakeSnapshot(object);
  Restore(m_undo);
}

void KxDefaultRestore::RollForward() {
  if (m_object == nullptr || m_redo == nullptr) return;
  Restore(m_redo);
}

int KxDefaultRestore::RecordSize() { return 1; }

// Ends the mark that the constructor set on the object.
void KxDefaultRestore::HoldClosed() {
  if (m_object != nullptr) m_object->ClearHostFlag(kKxHeldInHoldHostFlag);
}

// Slot 0 is the model and slot 1 the object; the constructor and AssignReferenceSlot rely on the
// same numbering.
ReferenceTarget* KxDefaultRestore::ReferenceSlotTarget(int i) {
  if (i == 0) return m_model;
  if (i == 1) return m_object;
  return nullptr;
}

void KxDefaultRestore::AssignReferenceSlot(int i, ReferenceTarget* target) {
  if (i == 0) m_model = target;
  if (i == 1) m_object = target;
}

RefResult KxDefaultRestore::HandleReferenceMessage(Interval, ReferenceTarget* sender, ChangePart&,
                                                   MessageCode message) {
  if (message == HostTargetDeletedMessage && sender != nullptr) {
    // Once its target is deleted the pointer is null, which turns later RollBack and RollForward
    // calls into no-ops.
    if (sender == m_object) m_object = nullptr;
    if (sender == m_model) m_model = nullptr;
  }
  return HostResultContinue;
}

HostClassId KxDefaultRestore::ClassID() { return kKxDefaultRestoreClassId; }

WStr KxDefaultRestore::ClassName() { return WStr(L"ReferenceMaker"); }
