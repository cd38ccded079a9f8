// LinkList: one side of the host's reference links, the entries of a maker (its targets) or of a
// target (its dependents), kept in creation order with constant-time add, remove and count.
#pragma once

#include <cstddef>
#include <vector>

#include "host/HostExport.h"

// One side of the links of a maker or target: an entry per link, in creation order, and a count per
// peer. Short lists are scanned. Past kIndexFrom entries an open-addressing hash index (peer -> count
// and newest entry) keeps adding, removing and counting constant-time on average; a removed entry leaves
// a gap, and gaps are squeezed out once they outnumber the live entries (or before access by position),
// keeping order.
template <class T>
class KX_HOST_API LinkList {
 public:
  // Number of entries (links).
  int Size() const { return static_cast<int>(m_entries.size() - m_gaps); }
  bool Empty() const { return m_entries.size() == m_gaps; }
  // Appends an entry for peer (never null).
  void Add(T* peer);
  // Removes the newest entry for peer; false when there is none.
  bool RemoveNewest(const T* peer);
  // The newest entry of all; the list must not be empty.
  T* Back() const { return m_entries.back().peer; }
  // Number of entries for peer.
  int Count(const T* peer) const;
  bool Contains(const T* peer) const { return Count(peer) > 0; }
  // Entry i in creation order (0 <= i < Size()).
  T* At(int i) const;
  // Each peer once, in the order of its oldest entry.
  std::vector<T*> Distinct() const;

 private:
  static constexpr size_t kIndexFrom = 32;
  static constexpr size_t kNone = static_cast<size_t>(-1);
  struct Entry {
    T* peer;       // null: a gap left by a removal
    size_t older;  // indexed: the previous entry of the same peer, or kNone
  };
  // A cell of the index; null peer: free.
  struct Peer {
    const T* peer;
    size_t newest;
    size_t count;
  };

  bool Indexed() const { return !m_index.empty(); }
  // Indexes the entries anew (a table sized to them).
  void BuildIndex() const;
  // Squeezes the gaps out (keeping order) and rebuilds the index; drops it when few entries are left.
  void Compact() const;
  // The index cell of peer, or null.
  Peer* FindPeer(const T* peer) const;
  // The index cell of peer, made (count 0) when missing.
  Peer& PeerOf(const T* peer) const;
  void ErasePeer(Peer* cell);
  size_t Home(const T* peer) const;
  // Moves the index into a new table of that many cells (a power of two).
  void Rehash(size_t cells) const;

  mutable std::vector<Entry> m_entries;
  mutable size_t m_gaps = 0;
  // Empty while the list is short; otherwise a power-of-two table at most half full.
  mutable std::vector<Peer> m_index;
  mutable size_t m_indexUsed = 0;
};
