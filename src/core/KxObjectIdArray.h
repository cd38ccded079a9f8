// KxObjectIdArray: a list of object ids (the model's object list, fit points), entries may be null,
// duplicates allowed. Saved in the same layout as KxObjectIdSet (KxIdChunks.h).
//
// Positions: a negative position is refused by the host container (TabIndexError); a position at or
// beyond the count gives the result each member names.
#pragma once

#include "core/Kx.h"
#include "core/KxExport.h"
#include "host/HostTypes.h"
#include "host/Tab.h"

class ReferenceTarget;
class ISave;
class ILoad;

class KX_API KxObjectIdArray {
 public:
  KxObjectIdArray() = default;

  int Count() const { return m_ids.Count(); }
  // Resizes to n entries; entries added are null.
  void SetCount(int n) { m_ids.SetCount(n); }
  void Clear() { m_ids.ZeroCount(); }
  // Makes room for n entries; false without memory (nothing changed).
  bool Reserve(int n) {
    // The table keeps the room it grew to when its count drops back.
    const int count = m_ids.Count();
    if (n <= count) return true;
    if (m_ids.SetCount(n) != n) return false;
    m_ids.SetCount(count);
    return true;
  }

  // Entry i := id; the list first grows to i + 1 (new entries null) when i is at or beyond the count.
  // Failure only without memory.
  Kx::Status Set(int i, ReferenceTarget* id);
  // Entry i; null at or beyond the count.
  ReferenceTarget* Get(int i) const;
  // id := entry i, Success; Failure (id untouched) at or beyond the count.
  Kx::Status Get(int i, ReferenceTarget*& id) const;
  // Appends id (duplicates allowed).
  Kx::Status Add(ReferenceTarget* id);
  // The first entry equal to id becomes null (the length stays). Failure when there is none.
  Kx::Status ClearId(ReferenceTarget* id);

  // Writes the ids as reference ids in the shared list layout.
  IOResult Save(ISave* isave) const;
  // Replaces the content by a saved list; entries are filled through the stream's pointer fix-ups.
  // A damaged layout fails, leaving the list empty and no fix-up requested.
  IOResult Load(ILoad* iload);

  const Tab<ReferenceTarget*>& Ids() const { return m_ids; }

 private:
  Tab<ReferenceTarget*> m_ids;
};
