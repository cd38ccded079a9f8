// KxMasterControlRestore: one vertex joining or leaving a master control's set, undone and redone.
#include "core/KxMasterControlRestore.h"

#include "core/KxMasterControl.h"
#include "core/KxModel.h"

// Replays a single set change by holding the control and the vertex as references and turning undo
// or redo into one serve-or-unserve call on the control. Destruction messages null the matching
// pointer, which makes later replays do nothing.
KxMasterControlRestore::KxMasterControlRestore(KxMasterControl* control, ReferenceTarget* cv, int index,
                                               bool joined)
    : m_index(index), m_joined(joined) {
  // The record is made while the hold is open, so linking its own references must not itself be
  // recorded.
  theHold.Suspend();
  ReplaceReference(0, control, TRUE);
  ReplaceReference(1, cv, TRUE);
  theHold.Resume();
}

// Released here because a base destructor could no longer reach this class's slot overrides.
KxMasterControlRestore::~KxMasterControlRestore() { DeleteAllRefsFromMe(); }

// A join (m_joined true) gives Apply(false), taking the vertex out; a leave gives Apply(true).
void KxMasterControlRestore::RollBack(int) { Apply(!m_joined); }

void KxMasterControlRestore::RollForward() { Apply(m_joined); }

void KxMasterControlRestore::Apply(bool serve) {
  // A null m_control also casts to null, so one test covers a destroyed control.
  auto* control = dynamic_cast<KxMasterControl*>(m_control);
  if (control == nullptr || m_cv == nullptr) return;
  if (serve) {
    control->RestoreServed(m_cv, m_index);
  } else {
    control->RestoreUnserved(m_cv);
  }
  control->Invalidate(0);
  if (KxModel* model = control->Model()) model->NotifyDependents(InfiniteTimeInterval, 2, HostChangeMessage);
}

ReferenceTarget* KxMasterControlRestore::ReferenceSlotTarget(int i) {
  if (i == 0) return m_control;
  if (i == 1) return m_cv;
  return nullptr;
}

void KxMasterControlRestore::AssignReferenceSlot(int i, ReferenceTarget* target) {
  if (i == 0) m_control = target;
  if (i == 1) m_cv = target;
}

RefResult KxMasterControlRestore::HandleReferenceMessage(Interval, ReferenceTarget* sender, ChangePart&,
                                                         MessageCode message) {
  if (message == HostTargetDeletedMessage && sender != nullptr) {
    if (sender == m_control) m_control = nullptr;
    if (sender == m_cv) m_cv = nullptr;
  }
  return HostResultContinue;
}
