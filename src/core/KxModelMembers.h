// Membership tests shared by the model's structural operations (deletion, replacement, trims), and the
// emptying of a list entry. The tests compare pointers only, so they may be asked about objects that
// were killed and freed meanwhile; an object found in the object list is alive (the model references
// it).
#pragma once

#include "core/KxModel.h"
#include "core/KxObject.h"

namespace kxmodel {

// Index of the first object-list entry holding id; -1 for null or when none does.
inline int ListPosition(const KxModel& model, const ReferenceTarget* id) {
  return model.ObjectListPosition(id);
}

// The model object behind id when the model's object list holds it; null otherwise.
inline KxObject* Member(const KxModel& model, ReferenceTarget* id) {
  return ListPosition(model, id) >= 0 ? dynamic_cast<KxObject*>(id) : nullptr;
}

// Empties the first object-list entry holding id through the model's reference, so its link goes too.
inline void ClearListEntry(KxModel& model, ReferenceTarget* id) {
  const int position = ListPosition(model, id);
  if (position >= 0) model.DeleteReference(position + 1);
}

}  // namespace kxmodel
