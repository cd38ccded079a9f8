// KxObjectId2dArray: a grid of object ids (control vertices of CV curves and surfaces, points of
// fit-point surfaces). Element (i, j) lives at flat position i + size1 * j; the flat list always holds
// exactly size1 * size2 entries. Saved in its own chunk layout (KxIdChunks.h).
//
// Positions: a negative position is refused by the host container (TabIndexError); a position at or
// beyond the grid gives Failure.
#pragma once

#include "core/Kx.h"
#include "core/KxExport.h"
#include "host/HostTypes.h"
#include "host/Tab.h"

class ReferenceTarget;
class ISave;
class ILoad;
class KxObjectIdSet;

class KX_API KxObjectId2dArray {
 public:
  // A size1 x size2 grid of null entries (negative sizes count as 0).
  explicit KxObjectId2dArray(int size1 = 4, int size2 = 4);
  KxObjectId2dArray(const KxObjectId2dArray& other) = default;
  // Copies both dimensions and every entry.
  KxObjectId2dArray& operator=(const KxObjectId2dArray& other) = default;
  virtual ~KxObjectId2dArray();

  Kx::Status GetSize(long& size1, long& size2) const;
  // Sets both dimensions; the flat list becomes size1 * size2 long (new entries null, a smaller size
  // cuts) and entries keep their flat positions. Failure, nothing changed, for negative sizes, a grid
  // past INT_MAX entries or no memory.
  Kx::Status SetSize(int size1, int size2);
  // Every entry null.
  void Clear();

  // Entry (i, j) at flat position i + size1 * j. Failure when that position is outside the grid.
  Kx::Status Set(int i, int j, ReferenceTarget* id);
  Kx::Status Get(int i, int j, ReferenceTarget*& id) const;
  // Flat entry k. Failure when k is outside the grid (the grid never grows past size1 * size2).
  Kx::Status Set(int k, ReferenceTarget* id);
  Kx::Status Get(int k, ReferenceTarget*& id) const;

  // The position of id, the largest i and for it the largest j winning; (-1, -1) and Failure when
  // the grid does not hold id.
  Kx::Status Lookup(ReferenceTarget* id, int& i, int& j) const;
  // How many positions hold id; 0 for null.
  int UseCount(const ReferenceTarget* id) const;
  // Adds the entries (i, 0) .. (i, size2 - 1) to out in order. Failure when size2 < 1 or i >= size1.
  Kx::Status GetRow(int i, KxObjectIdSet& out) const;
  // Adds the entries (0, j) .. (size1 - 1, j) to out in order. Failure when size1 < 1 or j >= size2.
  Kx::Status GetCol(int j, KxObjectIdSet& out) const;

  // Writes size1, size2 and every entry's reference id.
  IOResult Save(ISave* isave) const;
  // Reads a saved grid; entries are filled through the stream's pointer fix-ups. A damaged layout
  // (negative, overflowing or oversized dimensions, a short body) fails and leaves the grid unchanged.
  IOResult Load(ILoad* iload);

  const Tab<ReferenceTarget*>& Ids() const { return m_ids; }

 private:
  Tab<ReferenceTarget*> m_ids;
  int m_size1 = 0;
  int m_size2 = 0;
};
