// KxModel: the listener table and the fan-out of membership, selection and refresh notifications.
// While a hold is open, each membership call is preceded by its undo record on the hold, one per
// listener.
//
// A loop walks a copy of the table taken when it starts and calls a listener only while it is still
// registered: a listener may remove itself or others during its call without making the rest miss the
// notification, and a listener removed meanwhile is not called. Listeners registered during a loop
// hear from the next notification on.
#include <vector>

#include "core/KxListenerRestores.h"
#include "core/KxMasterControl.h"
#include "core/KxModel.h"
#include "core/KxNotify.h"
#include "core/KxObject.h"
#include "host/Hold.h"

namespace {

std::vector<KxNotify*> Snapshot(const Tab<KxNotify*>& table) {
  std::vector<KxNotify*> listeners;
  listeners.reserve(static_cast<size_t>(table.Count()));
  for (int i = 0; i < table.Count(); ++i) listeners.push_back(table[i]);
  return listeners;
}

// Calls call(listener) for every listener of the copy still registered, each preceded, while the hold
// is open, by the record makeRecord(listener) returns (null: none).
template <class MakeRecord, class Call>
void FanOut(KxModel& model, const std::vector<KxNotify*>& listeners, MakeRecord makeRecord, Call call) {
  for (KxNotify* listener : listeners) {
    if (listener == nullptr || !model.IsNotificationEnabled(listener)) continue;
    if (theHold.Holding()) {
      RestoreObj* record = makeRecord(listener);
      if (record != nullptr) theHold.Put(record);
    }
    call(listener);
  }
}

RestoreObj* NoRecord(KxNotify*) { return nullptr; }

}  // namespace

void KxModel::EnableNotification(KxNotify* listener) {
  if (IsNotificationEnabled(listener)) return;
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

int KxModel::IsNotificationEnabled(KxNotify* listener) const {
  for (int i = 0; i < m_listeners.Count(); ++i) {
    if (m_listeners[i] == listener) return 1;
  }
  return 0;
}

void KxModel::ObjectAddedNotify(ReferenceTarget* id, Kx::Types type) {
  FanOut(
      *this, Snapshot(m_listeners),
      [&](KxNotify* l) { return new KxNotifyObjectAddedToModelRestore(l, this, id, type); },
      [&](KxNotify* l) { l->KxObjectAdded(this, id, type); });
}

void KxModel::ObjectDeletedNotify(ReferenceTarget* id) {
  KxObject* object = GetObject(id);
  if (MasterControl() != nullptr) MasterControl()->RemoveControlledCV(object);
  const Kx::Types type = object != nullptr ? object->Type() : Kx::KxRuntimeTypeableType;
  FanOut(
      *this, Snapshot(m_listeners),
      [&](KxNotify* l) { return new KxNotifyObjectDeletedFromModelRestore(l, this, id, type); },
      [&](KxNotify* l) { l->KxObjectDeleted(this, id); });
}

void KxModel::ObjectReplacedNotify(ReferenceTarget* old, ReferenceTarget* successor) {
  FanOut(
      *this, Snapshot(m_listeners),
      [&](KxNotify* l) { return new KxNotifyObjectReplacedRestore(l, this, old, successor); },
      [&](KxNotify* l) { l->KxObjectReplaced(this, old, successor); });
}

void KxModel::ObjectTrimReplacedNotify(ReferenceTarget* trimmed, ReferenceTarget* whole) {
  FanOut(
      *this, Snapshot(m_listeners),
      [&](KxNotify* l) { return new KxNotifyObjectTrimReplacedRestore(l, this, trimmed, whole); },
      [&](KxNotify* l) { l->KxObjectTrimReplaced(this, trimmed, whole); });
}

void KxModel::ObjectUnTrimReplacedNotify(ReferenceTarget* whole, ReferenceTarget* trimmed) {
  FanOut(
      *this, Snapshot(m_listeners),
      [&](KxNotify* l) { return new KxNotifyObjectUnTrimReplacedRestore(l, this, whole, trimmed); },
      [&](KxNotify* l) { l->KxObjectUnTrimReplaced(this, whole, trimmed); });
}

void KxModel::ObjectSelectedNotify(ReferenceTarget* id) {
  FanOut(*this, Snapshot(m_listeners), NoRecord, [&](KxNotify* l) { l->KxObjectSelected(id); });
}

void KxModel::ObjectUpdateUINotify() {
  FanOut(*this, Snapshot(m_listeners), NoRecord, [&](KxNotify* l) { l->KxUpdateUI(); });
}

int KxModel::ObjectIsSelectedNotify(ReferenceTarget* id) {
  // Any listener showing the object as selected counts, not only the first one asked.
  for (KxNotify* listener : Snapshot(m_listeners)) {
    if (listener == nullptr || !IsNotificationEnabled(listener)) continue;
    const int answer = listener->KxObjectIsSelected(id);
    if (answer != 0) return answer;
  }
  return 0;
}
