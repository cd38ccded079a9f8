// KxObjectIdArray: the plain id list.
#include "core/KxObjectIdArray.h"

#include <climits>

#include "core/KxIdChunks.h"

// Keeps ids by position in one table: writing at or beyond the count lengthens it, reading there
// yields null or Failure, and the shared list routines save and load it.
Kx::Status KxObjectIdArray::Set(int i, ReferenceTarget* id) {
  if (i >= m_ids.Count()) {
    // INT_MAX is turned away before i + 1 can overflow; with a count of 2, i = 5 grows the list to
    // 6.
    if (i == INT_MAX || m_ids.SetCount(i + 1) != i + 1) return Kx::Failure;
  }
  m_ids[i] = id;
  return Kx::Success;
}

ReferenceTarget* KxObjectIdArray::Get(int i) const {
  if (i >= m_ids.Count()) return nullptr;
  return m_ids[i];
}

Kx::Status KxObjectIdArray::Get(int i, ReferenceTarget*& id) const {
  if (i >= m_ids.Count()) return Kx::Failure;
  id = m_ids[i];
  return Kx::Success;
}

Kx::Status KxObjectIdArray::Add(ReferenceTarget* id) {
  return m_ids.Append(1, &id) >= 0 ? Kx::Success : Kx::Failure;
}

Kx::Status KxObjectIdArray::ClearId(ReferenceTarget* id) {
  for (ReferenceTarget*& entry : m_ids) {
    if (entry == id) {
      entry = nullptr;
      return Kx::Success;
    }
  }
  return Kx::Failure;
}

IOResult KxObjectIdArray::Save(ISave* isave) const { return KxSaveIdList(isave, m_ids); }

IOResult KxObjectIdArray::Load(ILoad* iload) { return KxLoadIdList(iload, m_ids); }
