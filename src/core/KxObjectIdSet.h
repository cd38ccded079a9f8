// KxObjectIdSet: an insertion-ordered set of object ids (owners, selections, closures, walks), saved
// in the shared id-list layout (KxIdChunks.h). An object id is the object's own ReferenceTarget*; the
// set holds no host reference. An optional hash index speeds up lookups of large sets made with a
// non-zero hash threshold; the system's own sets use threshold 0 and scan.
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

class KX_API KxObjectIdSet {
 public:
  // Empty set. hashThreshold: 0 never indexes, n > 0 indexes from n ids on, negative always;
  // minBuckets: the smallest bucket count of the index.
  explicit KxObjectIdSet(int hashThreshold = 0, int minBuckets = 19);
  // Copies ids, threshold and minimum; the cursor starts at 0.
  KxObjectIdSet(const KxObjectIdSet& other);
  // Copies ids, threshold and minimum; the cursor is kept.
  KxObjectIdSet& operator=(const KxObjectIdSet& other);
  // Adds every id of other that this set lacks, in other's order.
  KxObjectIdSet& operator+=(const KxObjectIdSet& other);
  ~KxObjectIdSet();

  int Count() const { return m_ids.Count(); }
  // No ids, no index; the storage is kept.
  void Clear();

  // Starts an iteration: the first id (null for an empty set).
  ReferenceTarget* GetFirstId();
  // The next id of the iteration; null once every id has been given.
  ReferenceTarget* GetNextId();

  // The id at position i; null at or beyond the count.
  ReferenceTarget* GetIdByIndex(int i) const;
  // Overwrites position i (no duplicate test). Failure at or beyond the count.
  Kx::Status SetIdByIndex(int i, ReferenceTarget* id);

  // Position of id in insertion order, or -1.
  int Lookup(ReferenceTarget* id) const;
  // Non-zero when id is in the set.
  int Contains(ReferenceTarget* id) const { return Lookup(id) >= 0 ? 1 : 0; }

  // Appends id unless present; Success either way (Failure only without memory).
  Kx::Status Add(ReferenceTarget* id);
  // Appends id without looking: the caller knows it is absent.
  Kx::Status FAdd(ReferenceTarget* id);
  // Removes id, keeping the order of the others. Failure when absent.
  Kx::Status Remove(ReferenceTarget* id);
  // Removes the id at position i, keeping the order of the others, for a caller that knows where it
  // is. Failure outside [0, count).
  Kx::Status RemoveAt(int i);
  // Inserts id before position i (at the end from the count on) without looking: the caller knows it
  // is absent. The later ids move up one place. Failure for a negative i (or without memory).
  Kx::Status FInsertAt(int i, ReferenceTarget* id);
  // Puts newId at oldId's position (newId is first removed from elsewhere). Failure, nothing
  // changed, when oldId is absent.
  Kx::Status Replace(ReferenceTarget* oldId, ReferenceTarget* newId);

  // Writes the ids as reference ids in the shared list layout.
  IOResult Save(ISave* isave) const;
  // Replaces the content by a saved list (current or older layout); entries are filled through the
  // stream's pointer fix-ups. A damaged layout fails, leaving the set empty and no fix-up requested.
  IOResult Load(ILoad* iload);

  // The ids in order, for callers that walk them directly.
  const Tab<ReferenceTarget*>& Ids() const { return m_ids; }

 private:
  bool IndexWanted() const;
  void DropIndex();
  // Drops the index, and builds it anew over every id when it is wanted.
  void RefreshIndex();
  void BuildIndex(int bucketCount);
  // Indexes position p (already in m_ids), building or growing the index as needed.
  void IndexPosition(int p);
  void InsertSlot(int p);
  int IndexedLookup(ReferenceTarget* id) const;

  int m_hashThreshold;
  Tab<uint32_t> m_index;  // slots: buckets, then the overflow area; kEmptySlot or a position
  int m_bucketCount = 0;
  int m_minBuckets;
  Tab<ReferenceTarget*> m_ids;
  int m_cursor = 0;
};
