// LinkList: one side of the host's reference links, the entries of a maker (its targets) or of a
// target (its dependents), kept in creation order with constant-time add, remove and count.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "host/HostExport.h"

// One side of the links of a maker or target: an entry per link, in creation order, and a count per
// peer. Nearly every object of a model has at most a few links on either side, so up to kInline
// entries live in the list itself and cost no allocation. A longer list moves to a block of its own,
// whose entries are scanned while few; past kIndexFrom entries an open-addressing hash index (peer ->
// count and newest entry) keeps adding, removing and counting constant-time on average. Adding to an
// indexed list only appends: the entries added since the last look-up are indexed in one pass when
// the index is next asked, so a run of adds (a copy linking every object of a large model) meets the
// index's cells as a stream fetched ahead, not one cold cell per add. A removed entry leaves a gap, and gaps
// are squeezed out once they outnumber the live entries (or before access by position), keeping order. A long
// list that shrinks to a few entries moves back in place.
template <class T>
class KX_HOST_API LinkList {
 public:
  LinkList() = default;
  LinkList(const LinkList&) = delete;
  LinkList& operator=(const LinkList&) = delete;
  ~LinkList();

  // Number of entries (links).
  int Size() const {
    return IsLong() ? static_cast<int>(m_long->entries.size() - m_long->gaps) : static_cast<int>(m_count);
  }
  bool Empty() const { return Size() == 0; }
  // Appends an entry for peer (never null). Inline while the list has room in place (every link of
  // most objects): a long list's count is kLongForm, never below kInline.
  void Add(T* peer) {
    if (m_count < kInline) {
      m_inline[m_count++] = peer;
      return;
    }
    AddBeyondInline(peer);
  }
  // Removes the newest entry for peer; false when there is none.
  bool RemoveNewest(const T* peer);
  // The newest entry of all; the list must not be empty.
  T* Back() const;
  // Number of entries for peer.
  int Count(const T* peer) const;
  bool Contains(const T* peer) const { return Count(peer) > 0; }
  // Entry i in creation order (0 <= i < Size()).
  T* At(int i) const;
  // Each peer once, in the order of its oldest entry.
  std::vector<T*> Distinct() const;
  // The same into out (emptied first), reusing its storage.
  void Distinct(std::vector<T*>& out) const;
  // Appends every entry of other, in its order.
  void AppendAll(const LinkList& other);
  // Makes room for count entries, so adding them moves nothing; the index grows once when next asked.
  void Reserve(size_t count);

  // Entries held in place before the list moves to a block of its own.
  static constexpr uint32_t kInline = 3;

 private:
  static constexpr size_t kIndexFrom = 32;
  static constexpr size_t kNone = static_cast<size_t>(-1);
  static constexpr uint32_t kNoEntry = UINT32_MAX;
  // m_count of a list whose entries live in its block.
  static constexpr uint32_t kLongForm = UINT32_MAX;
  struct Entry {
    T* peer;       // null: a gap left by a removal
    size_t older;  // indexed: the previous entry of the same peer, or kNone
  };
  // A cell of the index; null peer: free. Positions and counts fit 32 bits, so a cell is 16 bytes:
  // the index of a maker linking every object of a large model stays a fraction of the objects' size.
  struct Peer {
    const T* peer;
    uint32_t newest;
    uint32_t count;
  };
  // The block of a long list.
  struct Long {
    std::vector<Entry> entries;
    size_t gaps = 0;
    // Empty while the list is short; otherwise a power-of-two table at most 70% full.
    std::vector<Peer> index;
    size_t indexUsed = 0;
    // Entries before this one are in the index; the later ones wait for CatchUp.
    size_t indexed = 0;
  };

  bool IsLong() const { return m_count == kLongForm; }
  // The entry a new one of p's peer follows, kNone for its first.
  static size_t Older(const Peer& p) { return p.count == 0 ? kNone : p.newest; }
  // Moves the entries in place to a new block.
  void MoveToBlock();
  // Moves a long list of at most kInline entries back in place and frees its block.
  void MoveInPlace();

  // Add to a list whose entries in place are all taken, or that is long already.
  void AddBeyondInline(T* peer);
  void LongAdd(T* peer);
  bool LongRemoveNewest(const T* peer);
  int LongCount(const T* peer) const;
  bool Indexed() const { return !m_long->index.empty(); }
  // Indexes the entries anew (a table sized to them).
  void BuildIndex() const;
  // Indexes the entries appended since the index last caught up.
  void CatchUp() const;
  // Indexes entry i, the newest of its peer so far.
  void IndexEntry(size_t i) const;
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

  union {
    T* m_inline[kInline] = {};
    Long* m_long;
  };
  // Entries in place, or kLongForm.
  uint32_t m_count = 0;
};
