// The five listener records: the model reference they watch, the live-listener test, and each
// record's inverse and repeated call.
#include "core/KxListenerRestores.h"

#include "core/KxModel.h"
#include "core/KxNotify.h"

// --- Shared part ------------------------------------------------------------------------------------

KxNotifyRestore::KxNotifyRestore(KxNotify* listener, KxModel* model) : m_listener(listener) {
  // With the hold suspended, taking the model reference does not add a record of its own to the
  // hold. Suspend and Resume have to stay paired around the call.
  theHold.Suspend();
  ReplaceReference(0, model, TRUE);
  theHold.Resume();
}

// Runs while this class's slot methods can still be reached by virtual calls, which a base
// destructor could no longer do.
KxNotifyRestore::~KxNotifyRestore() { DeleteAllRefsFromMe(); }

int KxNotifyRestore::RecordSize() { return 1; }

ReferenceTarget* KxNotifyRestore::ReferenceSlotTarget(int i) { return i == 0 ? m_model : nullptr; }

void KxNotifyRestore::AssignReferenceSlot(int i, ReferenceTarget* target) {
  if (i == 0) m_model = target;
}

RefResult KxNotifyRestore::HandleReferenceMessage(Interval, ReferenceTarget* sender, ChangePart&,
                                                  MessageCode message) {
  // Once the model is destroyed the slot is null, so LiveListener gives null and every later undo
  // or redo of this record does nothing.
  if (message == HostTargetDeletedMessage && sender != nullptr && sender == m_model) m_model = nullptr;
  return HostResultContinue;
}

WStr KxNotifyRestore::ClassName() { return WStr(L"ReferenceMaker"); }

// The slot is typed as a plain ReferenceTarget, so the model is recovered by a checked cast; an
// empty slot gives null.
KxModel* KxNotifyRestore::Model() const { return dynamic_cast<KxModel*>(m_model); }

// The record takes a reference to the model but none to the listener, so no message tells it that
// the listener has gone. The model is therefore asked again at each undo and redo, and a listener
// that is no longer enabled there is not called.
KxNotify* KxNotifyRestore::LiveListener() const {
  KxModel* model = Model();
  if (model == nullptr || m_listener == nullptr) return nullptr;
  return model->IsNotificationEnabled(m_listener) ? m_listener : nullptr;
}

// --- Added ------------------------------------------------------------------------------------------

KxNotifyObjectAddedToModelRestore::KxNotifyObjectAddedToModelRestore(KxNotify* listener, KxModel* model,
                                                                     ReferenceTarget* id, Kx::Types type)
    : KxNotifyRestore(listener, model), m_id(id), m_type(type) {}

// Undoing an addition is reported as a deletion. The argument is ignored, so a cancelled hold
// notifies just as a user undo does. Model() cannot be null inside the call, since LiveListener
// has already required it.
void KxNotifyObjectAddedToModelRestore::RollBack(int) {
  if (KxNotify* listener = LiveListener()) listener->KxObjectDeleted(Model(), m_id);
}

void KxNotifyObjectAddedToModelRestore::RollForward() {
  if (KxNotify* listener = LiveListener()) listener->KxObjectAdded(Model(), m_id, m_type);
}

// --- Deleted ----------------------------------------------------------------------------------------

KxNotifyObjectDeletedFromModelRestore::KxNotifyObjectDeletedFromModelRestore(KxNotify* listener,
                                                                             KxModel* model,
                                                                             ReferenceTarget* id,
                                                                             Kx::Types type)
    : KxNotifyRestore(listener, model), m_id(id), m_type(type) {}

// This direction is why the type is stored: KxObjectAdded needs it, while the KxObjectDeleted call
// in the redo passes only the id.
void KxNotifyObjectDeletedFromModelRestore::RollBack(int) {
  if (KxNotify* listener = LiveListener()) listener->KxObjectAdded(Model(), m_id, m_type);
}

void KxNotifyObjectDeletedFromModelRestore::RollForward() {
  if (KxNotify* listener = LiveListener()) listener->KxObjectDeleted(Model(), m_id);
}

// --- Replaced ---------------------------------------------------------------------------------------

KxNotifyObjectReplacedRestore::KxNotifyObjectReplacedRestore(KxNotify* listener, KxModel* model,
                                                             ReferenceTarget* old, ReferenceTarget* successor)
    : KxNotifyRestore(listener, model), m_old(old), m_successor(successor) {}

// The pair is swapped for undo: if A was replaced by B, undo reports B replaced by A, and redo
// reports A replaced by B again.
void KxNotifyObjectReplacedRestore::RollBack(int) {
  if (KxNotify* listener = LiveListener()) listener->KxObjectReplaced(Model(), m_successor, m_old);
}

void KxNotifyObjectReplacedRestore::RollForward() {
  if (KxNotify* listener = LiveListener()) listener->KxObjectReplaced(Model(), m_old, m_successor);
}

// --- Trim removed -----------------------------------------------------------------------------------

KxNotifyObjectTrimReplacedRestore::KxNotifyObjectTrimReplacedRestore(KxNotify* listener, KxModel* model,
                                                                     ReferenceTarget* trimmed,
                                                                     ReferenceTarget* whole)
    : KxNotifyRestore(listener, model), m_trimmed(trimmed), m_whole(whole) {}

// Undo uses the opposite callback as well as the opposite order. For a trimmed surface T that gave
// way to the whole W, undo sends KxObjectUnTrimReplaced with W, T and redo sends
// KxObjectTrimReplaced with T, W.
void KxNotifyObjectTrimReplacedRestore::RollBack(int) {
  if (KxNotify* listener = LiveListener()) listener->KxObjectUnTrimReplaced(Model(), m_whole, m_trimmed);
}

void KxNotifyObjectTrimReplacedRestore::RollForward() {
  if (KxNotify* listener = LiveListener()) listener->KxObjectTrimReplaced(Model(), m_trimmed, m_whole);
}

// --- Trim made --------------------------------------------------------------------------------------

KxNotifyObjectUnTrimReplacedRestore::KxNotifyObjectUnTrimReplacedRestore(KxNotify* listener, KxModel* model,
                                                                         ReferenceTarget* whole,
                                                                         ReferenceTarget* trimmed)
    : KxNotifyRestore(listener, model), m_whole(whole), m_trimmed(trimmed) {}

// The mirror of the record above: its undo makes the call that the other makes on redo. The object
// being replaced goes first in both callbacks, so callback and argument order must change
// together.
void KxNotifyObjectUnTrimReplacedRestore::RollBack(int) {
  if (KxNotify* listener = LiveListener()) listener->KxObjectTrimReplaced(Model(), m_trimmed, m_whole);
}

void KxNotifyObjectUnTrimReplacedRestore::RollForward() {
  if (KxNotify* listener = LiveListener()) listener->KxObjectUnTrimReplaced(Model(), m_whole, m_trimmed);
}
