// KxDefaultRestore: one object's undo record per hold (references, held mark, replay notifications).
#include "core/KxDefaultRestore.h"

#include "core/KxClassIds.h"
#include "core/KxModel.h"
#include "core/KxObject.h"
#include "core/KxReferenceable.h"

KxDefaultRestore::KxDefaultRestore(KxReferenceable* object, KxModel* model) {
  theHold.Suspend();
  ReplaceReference(0, model, TRUE);
  ReplaceReference(1, object, TRUE);
  theHold.Resume();
  if (object != nullptr) object->SetHostFlag(kKxHeldInHoldHostFlag);
}

KxDefaultRestore::~KxDefaultRestore() { DeleteAllRefsFromMe(); }

void KxDefaultRestore::Replay() {
  auto* object = dynamic_cast<KxReferenceable*>(m_object);
  if (object == nullptr) return;
  object->Invalidate(0);
  auto* modelObject = dynamic_cast<KxObject*>(object);
  KxModel* model = modelObject != nullptr ? modelObject->Model() : nullptr;
  if (model != nullptr) model->NotifyDependents(InfiniteTimeInterval, 2, HostChangeMessage);
}

void KxDefaultRestore::RollBack(int) { Replay(); }

void KxDefaultRestore::RollForward() { Replay(); }

int KxDefaultRestore::RecordSize() { return 1; }

void KxDefaultRestore::HoldClosed() {
  if (m_object != nullptr) m_object->ClearHostFlag(kKxHeldInHoldHostFlag);
}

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
    if (sender == m_object) m_object = nullptr;
    if (sender == m_model) m_model = nullptr;
  }
  return HostResultContinue;
}

HostClassId KxDefaultRestore::ClassID() { return kKxDefaultRestoreClassId; }

WStr KxDefaultRestore::ClassName() { return WStr(L"ReferenceMaker"); }
