// KxModel: the listener table and the fan-out of membership, selection and refresh notifications.
//
// Not yet here: the undo records of the membership notifications (one per listener while a hold is
// open, replaying the inverse call); they arrive with the undo records.
#include "core/KxMasterControl.h"
#include "core/KxModel.h"
#include "core/KxNotify.h"
#include "core/KxObject.h"

void KxModel::EnableNotification(KxNotify* listener) {
  for (int i = 0; i < m_listeners.Count(); ++i) {
    if (m_listeners[i] == listener) return;
  }
  m_listeners.Append(1, &listener);
}

void KxModel::RemoveNotification(KxNotify* listener) {
  for (int i = 0; i < m_listeners.Count(); ++i) {
    if (m_listeners[i] == listener) {
      m_listeners.Delete(i, 1);
      return;
    }
  }
}

// Each loop reads the table's length anew, so a listener may remove itself during its call.

void KxModel::ObjectAddedNotify(ReferenceTarget* id, Kx::Types type) {
  for (int i = 0; i < m_listeners.Count(); ++i) {
    if (m_listeners[i] != nullptr) m_listeners[i]->KxObjectAdded(this, id, type);
  }
}

void KxModel::ObjectDeletedNotify(ReferenceTarget* id) {
  if (MasterControl() != nullptr) MasterControl()->RemoveControlledCV(GetObject(id));
  for (int i = 0; i < m_listeners.Count(); ++i) {
    if (m_listeners[i] != nullptr) m_listeners[i]->KxObjectDeleted(this, id);
  }
}

void KxModel::ObjectReplacedNotify(ReferenceTarget* old, ReferenceTarget* successor) {
  for (int i = 0; i < m_listeners.Count(); ++i) {
    if (m_listeners[i] != nullptr) m_listeners[i]->KxObjectReplaced(this, old, successor);
  }
}

void KxModel::ObjectTrimReplacedNotify(ReferenceTarget* trimmed, ReferenceTarget* whole) {
  for (int i = 0; i < m_listeners.Count(); ++i) {
    if (m_listeners[i] != nullptr) m_listeners[i]->KxObjectTrimReplaced(this, trimmed, whole);
  }
}

void KxModel::ObjectUnTrimReplacedNotify(ReferenceTarget* whole, ReferenceTarget* trimmed) {
  for (int i = 0; i < m_listeners.Count(); ++i) {
    if (m_listeners[i] != nullptr) m_listeners[i]->KxObjectUnTrimReplaced(this, whole, trimmed);
  }
}

void KxModel::ObjectSelectedNotify(ReferenceTarget* id) {
  for (int i = 0; i < m_listeners.Count(); ++i) {
    if (m_listeners[i] != nullptr) m_listeners[i]->KxObjectSelected(id);
  }
}

void KxModel::ObjectUpdateUINotify() {
  for (int i = 0; i < m_listeners.Count(); ++i) {
    if (m_listeners[i] != nullptr) m_listeners[i]->KxUpdateUI();
  }
}

int KxModel::ObjectIsSelectedNotify(ReferenceTarget* id) {
  for (int i = 0; i < m_listeners.Count(); ++i) {
    if (m_listeners[i] != nullptr) return m_listeners[i]->KxObjectIsSelected(id);
  }
  return 0;
}
