// KxObjectIdArrayArray: a list of id lists (curve networks) stored flat with one count per inner
// list; the number of inner lists is fixed at construction. Element j of list i lives at flat
// position (sum of the counts of lists 0 .. i-1) + j. Saved in its own chunk layout (KxIdChunks.h).
//
// Positions: a negative position or list index is refused by the host container (TabIndexError); a
// list index at or beyond ArrayCount() or a position beyond the flat list gives Failure (or 0).
#pragma once

#include "core/Kx.h"
#include "core/KxExport.h"
#include "host/HostTypes.h"
#include "host/Tab.h"

class ReferenceTarget;
class ISave;
class ILoad;

class KX_API KxObjectIdArrayArray {
 public:
  // arrayCount empty inner lists (negative counts as 0).
  explicit KxObjectIdArrayArray(int arrayCount = 2);
  KxObjectIdArrayArray(const KxObjectIdArrayArray& other) = default;
  // Copies the flat list and the counts.
  KxObjectIdArrayArray& operator=(const KxObjectIdArrayArray& other) = default;
  virtual ~KxObjectIdArrayArray();

  int ArrayCount() const { return m_counts.Count(); }
  // Count of inner list i; 0 for i at or beyond ArrayCount().
  int ElementCount(int i) const;
  // Sum of all counts.
  int ElementCount() const;
  // The first ElementCount() flat entries become null; the counts stay.
  void Clear();

  // Element j of list i, at flat position (sum of counts before i) + j. Failure when i is not a list
  // or the position is at or beyond the flat count.
  Kx::Status Set(int i, int j, ReferenceTarget* id);
  Kx::Status Get(int i, int j, ReferenceTarget*& id) const;
  // Flat entry k; Failure at or beyond the flat count.
  Kx::Status Set(int k, ReferenceTarget* id);
  Kx::Status Get(int k, ReferenceTarget*& id) const;

  // Flat insert at k (k equal to the flat count appends); counts unchanged. Failure beyond the end.
  Kx::Status Insert(int k, ReferenceTarget* id);
  // Removes flat entry k; counts unchanged. Failure at or beyond the flat count.
  Kx::Status Remove(int k);
  // Inserts id as element j of list i (j up to count i) and adds 1 to count i. Failure, nothing
  // changed, when i is not a list, j > count i or the position lies beyond the flat end.
  Kx::Status Insert(int i, int j, ReferenceTarget* id);
  // Appends id to list i and adds 1 to count i. Failure, nothing changed, when i is not a list or
  // the list's end lies beyond the flat end.
  Kx::Status Add(int i, ReferenceTarget* id);
  // Removes element j of list i and subtracts 1 from count i. Failure, nothing changed, when i is not
  // a list, j >= count i or the position is at or beyond the flat count.
  Kx::Status Remove(int i, int j);
  // Count i := n and the flat list resized to the sum of the counts (new entries null). Failure,
  // nothing changed, when i is not a list, n < 0, the sum passes INT_MAX or there is no memory.
  Kx::Status SetElementCount(int i, int n);

  // Writes the list count, the flat count, the counts and every flat entry's reference id.
  IOResult Save(ISave* isave) const;
  // Reads a saved jagged list into this one, which must have been made with at least as many inner
  // lists; entries are filled through the stream's pointer fix-ups. A damaged layout (more lists than
  // constructed, negative or oversized counts, a short body) fails and leaves the content unchanged.
  IOResult Load(ILoad* iload);

  const Tab<ReferenceTarget*>& Ids() const { return m_ids; }
  const Tab<int>& Counts() const { return m_counts; }

 private:
  // Flat position of element j of list i as a 64-bit value; -1 when i is at or beyond ArrayCount().
  int64_t Position(int i, int j) const;

  Tab<ReferenceTarget*> m_ids;
  Tab<int> m_counts;
};
