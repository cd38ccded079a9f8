// The undo record of a reference change: keeps both targets linked and moves the maker's slot and link
// between them on undo and redo.
#include "host/RefChangeRestore.h"

RefChangeRestore::RefChangeRestore(ReferenceMaker* maker, int slot, ReferenceTarget* oldTarget,
                                   ReferenceTarget* newTarget, bool oldLinked, bool newLinked)
    : m_maker(maker), m_slot(slot), m_oldLinked(oldLinked), m_newLinked(newLinked) {
  if (m_maker) m_maker->AttachWatcher(this);
  // Taking our own references is not an edit of anybody's.
  theHold.Suspend();
  ReplaceReference(0, oldTarget);
  ReplaceReference(1, newTarget);
  theHold.Resume();
}

RefChangeRestore::~RefChangeRestore() {
  if (m_maker) m_maker->DetachWatcher(this);
  DeleteAllRefsFromMe();
}

void RefChangeRestore::Apply(ReferenceTarget* from, bool fromLinked, ReferenceTarget* to, bool toLinked) {
  if (!m_maker) return;
  // The maker may hang on to this change only; keep it until the slot is consistent again.
  ReferenceTarget* makerTarget = dynamic_cast<ReferenceTarget*>(m_maker);
  ReferenceTarget::BusyGuard keepMaker(makerTarget);
  if (toLinked && to) m_maker->AddLink(to);
  m_maker->AssignReferenceSlot(m_slot, to);
  // We link from ourselves, so this never frees it.
  if (fromLinked && from) m_maker->RemoveLink(from, true);
}

void RefChangeRestore::RollBack(int) { Apply(m_new, m_newLinked, m_old, m_oldLinked); }

void RefChangeRestore::RollForward() { Apply(m_old, m_oldLinked, m_new, m_newLinked); }

WStr RefChangeRestore::Describe() { return WStr(L"Reference change"); }

ReferenceTarget* RefChangeRestore::ReferenceSlotTarget(int i) {
  return i == 0 ? m_old : i == 1 ? m_new : nullptr;
}

void RefChangeRestore::AssignReferenceSlot(int i, ReferenceTarget* target) {
  if (i == 0) m_old = target;
  if (i == 1) m_new = target;
}

RefResult RefChangeRestore::HandleReferenceMessage(Interval, ReferenceTarget* sender, ChangePart&,
                                                   MessageCode message) {
  if (message == HostTargetDeletedMessage) {
    if (m_old == sender) m_old = nullptr;
    if (m_new == sender) m_new = nullptr;
  }
  return HostResultContinue;
}

WStr RefChangeRestore::ClassName() { return WStr(L"ReferenceMaker"); }
