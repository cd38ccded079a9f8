// ControlRestore: the controller link of controller undo records.
#include "host/ControlRestore.h"

#include "host/Control.h"

ControlRestore::ControlRestore(Control* control) {
  theHold.Suspend();
  ReplaceReference(0, control, TRUE);
  theHold.Resume();
}

// ~ReferenceMaker drops the link; that may free the controller.
ControlRestore::~ControlRestore() = default;

ReferenceTarget* ControlRestore::ReferenceSlotTarget(int i) { return i == 0 ? m_control : nullptr; }

void ControlRestore::AssignReferenceSlot(int i, ReferenceTarget* target) {
  if (i == 0) m_control = dynamic_cast<Control*>(target);
}

RefResult ControlRestore::HandleReferenceMessage(Interval, ReferenceTarget* sender, ChangePart&,
                                                 MessageCode message) {
  if (message == HostTargetDeletedMessage && sender == m_control) m_control = nullptr;
  return HostResultContinue;
}

WStr ControlRestore::ClassName() { return WStr(L"ControlRestore"); }
