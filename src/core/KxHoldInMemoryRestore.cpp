// KxHoldInMemoryRestore: a record whose only job is to hold a killed object alive.
#include "core/KxHoldInMemoryRestore.h"

#include "core/KxClassIds.h"
#include "core/KxReferenceable.h"

KxHoldInMemoryRestore::KxHoldInMemoryRestore(KxReferenceable* object) {
  theHold.Suspend();
  ReplaceReference(0, object, TRUE);
  theHold.Resume();
}

// The reference is dropped here rather than left to a base class, because virtual calls made from
// a base destructor no longer reach this class's slot methods.
KxHoldInMemoryRestore::~KxHoldInMemoryRestore() { DeleteAllRefsFromMe(); }

void KxHoldInMemoryRestore::RollBack(int) {}

void KxHoldInMemoryRestore::RollForward() {}

int KxHoldInMemoryRestore::RecordSize() { return 12; }

ReferenceTarget* KxHoldInMemoryRestore::ReferenceSlotTarget(int i) { return i == 0 ? m_object : nullptr; }

// A plain store with no reference bookkeeping of its own; other slot numbers are ignored.
void KxHoldInMemoryRestore::AssignReferenceSlot(int i, ReferenceTarget* target) {
  if (i == 0) m_object = target;
}

RefResult KxHoldInMemoryRestore::HandleReferenceMessage(Interval, ReferenceTarget* sender, ChangePart&,
                                                        MessageCode message) {
  // Comparing with the sender leaves the slot alone when the message concerns another target.
  // Afterwards Object() gives null.
  if (message == HostTargetDeletedMessage && sender != nullptr && sender == m_object) m_object = nullptr;
  return HostResultContinue;
}

HostClassId KxHoldInMemoryRestore::ClassID() { return kKxHoldInMemoryRestoreClassId; }

WStr KxHoldInMemoryRestore::ClassName() { return WStr(L"ReferenceMaker"); }
