// LinkList: the entries held in place, the scanned block of longer lists, the hash index of long ones
// and gap compaction. Instantiated for the two sides of the reference graph.
#include "host/LinkList.h"

#include <algorithm>

#include "host/Reference.h"

template <class T>
LinkList<T>::~LinkList() {
  if (IsLong()) delete m_long;
}

template <class T>
void LinkList<T>::AddBeyondInline(T* peer) {
  if (!IsLong()) MoveToBlock();
  LongAdd(peer);
}

template <class T>
bool LinkList<T>::RemoveNewest(const T* peer) {
  if (IsLong()) return LongRemoveNewest(peer);
  for (uint32_t i = m_count; i-- > 0;) {
    if (m_inline[i] != peer) continue;
    // Later entries move down one place, so the order stays: a loop of a fixed count over the places,
    // which the compiler unrolls, where one up to m_count would become a call to memmove.
    for (uint32_t j = 1; j < kInline; ++j)
      if (j > i) m_inline[j - 1] = m_inline[j];
    m_inline[--m_count] = nullptr;
    return true;
  }
  return false;
}

template <class T>
T* LinkList<T>::Back() const {
  return IsLong() ? m_long->entries.back().peer : m_inline[m_count - 1];
}

template <class T>
int LinkList<T>::Count(const T* peer) const {
  if (IsLong()) return LongCount(peer);
  int n = 0;
  for (uint32_t i = 0; i < m_count; ++i) n += m_inline[i] == peer;
  return n;
}

template <class T>
T* LinkList<T>::At(int i) const {
  if (!IsLong()) return m_inline[i];
  if (m_long->gaps > 0) Compact();
  return m_long->entries[static_cast<size_t>(i)].peer;
}

template <class T>
std::vector<T*> LinkList<T>::Distinct() const {
  std::vector<T*> out;
  Distinct(out);
  return out;
}

template <class T>
void LinkList<T>::Distinct(std::vector<T*>& out) const {
  out.clear();
  if (!IsLong()) {
    for (uint32_t i = 0; i < m_count; ++i)
      if (std::find(out.begin(), out.end(), m_inline[i]) == out.end()) out.push_back(m_inline[i]);
    return;
  }
  const Long& l = *m_long;
  out.reserve(l.entries.size() - l.gaps);
  if (Indexed()) {
    CatchUp();
    // An entry with no older one of its peer is that peer's oldest.
    for (const Entry& e : l.entries)
      if (e.peer && e.older == kNone) out.push_back(e.peer);
    return;
  }
  for (const Entry& e : l.entries)
    if (e.peer && std::find(out.begin(), out.end(), e.peer) == out.end()) out.push_back(e.peer);
}

template <class T>
void LinkList<T>::AppendAll(const LinkList& other) {
  const int n = other.Size();
  for (int i = 0; i < n; ++i) Add(other.At(i));
}

template <class T>
void LinkList<T>::Reserve(size_t count) {
  if (count <= kInline) return;
  if (!IsLong()) MoveToBlock();
  Long& l = *m_long;
  // Only the entries: adds append, and the index is sized once for all of them when next asked
  // (CatchUp), so a table built here would be written twice and perhaps never be needed whole.
  l.entries.reserve(count);
}

template <class T>
void LinkList<T>::MoveToBlock() {
  Long* block = new Long();
  // Room for twice the entries in place spares the first growth steps.
  block->entries.reserve(2 * kInline);
  for (uint32_t i = 0; i < m_count; ++i) block->entries.push_back({m_inline[i], kNone});
  m_long = block;
  m_count = kLongForm;
}

template <class T>
void LinkList<T>::MoveInPlace() {
  Long* block = m_long;
  uint32_t n = 0;
  T* kept[kInline] = {};
  for (const Entry& e : block->entries)
    if (e.peer) kept[n++] = e.peer;
  delete block;
  for (uint32_t i = 0; i < kInline; ++i) m_inline[i] = kept[i];
  m_count = n;
}

template <class T>
void LinkList<T>::LongAdd(T* peer) {
  Long& l = *m_long;
  if (!Indexed()) {
    l.entries.push_back({peer, kNone});
    if (l.entries.size() > kIndexFrom) BuildIndex();
    return;
  }
  l.entries.push_back({peer, kNone});
}

template <class T>
bool LinkList<T>::LongRemoveNewest(const T* peer) {
  Long& l = *m_long;
  if (!Indexed()) {
    auto it =
        std::find_if(l.entries.rbegin(), l.entries.rend(), [peer](const Entry& e) { return e.peer == peer; });
    if (it == l.entries.rend()) return false;
    l.entries.erase(std::next(it).base());
    // Back in place once well below the size that moved it out, so a list hovering at the boundary
    // does not allocate and free by turns.
    if (l.entries.size() + 1 < kInline) MoveInPlace();
    return true;
  }
  CatchUp();
  Peer* p = FindPeer(peer);
  if (!p) return false;
  Entry& entry = l.entries[p->newest];
  if (--p->count == 0)
    ErasePeer(p);
  else
    p->newest = static_cast<uint32_t>(entry.older);
  entry = {nullptr, kNone};
  ++l.gaps;
  // The newest entry of all stays live, so Back() needs no search.
  while (!l.entries.empty() && l.entries.back().peer == nullptr) {
    l.entries.pop_back();
    --l.gaps;
  }
  l.indexed = l.entries.size();
  if (l.entries.empty() || (l.gaps > kIndexFrom && l.gaps > l.entries.size() - l.gaps)) Compact();
  if (!Indexed() && l.entries.size() + 1 < kInline) MoveInPlace();
  return true;
}

template <class T>
int LinkList<T>::LongCount(const T* peer) const {
  if (!Indexed()) {
    int n = 0;
    for (const Entry& e : m_long->entries) n += e.peer == peer;
    return n;
  }
  CatchUp();
  const Peer* p = FindPeer(peer);
  return p ? static_cast<int>(p->count) : 0;
}

template <class T>
void LinkList<T>::BuildIndex() const {
  Long& l = *m_long;
  // At most half full, whatever the number of distinct peers.
  size_t cells = 4 * kIndexFrom;
  while (cells < 2 * l.entries.size() + 2) cells *= 2;
  l.index.assign(cells, Peer{nullptr, kNoEntry, 0});
  l.indexUsed = 0;
  for (size_t i = 0; i < l.entries.size(); ++i) IndexEntry(i);
  l.indexed = l.entries.size();
}

template <class T>
void LinkList<T>::CatchUp() const {
  Long& l = *m_long;
  const size_t end = l.entries.size();
  if (l.indexed >= end) return;
  // Grown once for the most peers the new entries can bring, so no cell moves while they go in.
  size_t cells = l.index.size();
  while (10 * (l.indexUsed + end - l.indexed + 1) > 7 * cells) cells *= 2;
  if (cells != l.index.size()) Rehash(cells);
  // The cells of a large index are cold and scattered: each is asked for a few entries early.
  constexpr size_t kAhead = 8;
  for (size_t i = l.indexed; i < end; ++i) {
    if (i + kAhead < end) __builtin_prefetch(&l.index[Home(l.entries[i + kAhead].peer)], 1);
    IndexEntry(i);
  }
  l.indexed = end;
}

template <class T>
void LinkList<T>::IndexEntry(size_t i) const {
  Long& l = *m_long;
  Peer& p = PeerOf(l.entries[i].peer);
  l.entries[i].older = Older(p);
  p.newest = static_cast<uint32_t>(i);
  ++p.count;
}

template <class T>
void LinkList<T>::Compact() const {
  Long& l = *m_long;
  l.entries.erase(std::remove_if(l.entries.begin(), l.entries.end(), [](const Entry& e) { return !e.peer; }),
                  l.entries.end());
  l.gaps = 0;
  if (!Indexed()) return;
  if (l.entries.size() > kIndexFrom / 2) {
    // Rebuilt to the size of what is left, so the cost stays in proportion to the gaps squeezed out.
    BuildIndex();
    return;
  }
  // Few left: back to scanning, and the memory of the long list goes.
  std::vector<Peer>().swap(l.index);
  l.indexUsed = 0;
  l.entries.shrink_to_fit();
  for (Entry& e : l.entries) e.older = kNone;
}

template <class T>
size_t LinkList<T>::Home(const T* peer) const {
  // Fibonacci hashing of the address: the high bits of the product pick the cell.
  const uint64_t h = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(peer)) * 0x9E3779B97F4A7C15ull;
  return static_cast<size_t>(h >> 32) & (m_long->index.size() - 1);
}

template <class T>
typename LinkList<T>::Peer* LinkList<T>::FindPeer(const T* peer) const {
  if (!peer) return nullptr;  // null marks a free cell
  std::vector<Peer>& index = m_long->index;
  const size_t mask = index.size() - 1;
  for (size_t i = Home(peer);; i = (i + 1) & mask) {
    if (index[i].peer == peer) return &index[i];
    if (index[i].peer == nullptr) return nullptr;
  }
}

template <class T>
typename LinkList<T>::Peer& LinkList<T>::PeerOf(const T* peer) const {
  Long& l = *m_long;
  if (10 * (l.indexUsed + 1) > 7 * l.index.size()) Rehash(2 * l.index.size());
  const size_t mask = l.index.size() - 1;
  size_t i = Home(peer);
  for (; l.index[i].peer != nullptr; i = (i + 1) & mask)
    if (l.index[i].peer == peer) return l.index[i];
  ++l.indexUsed;
  l.index[i] = {peer, kNoEntry, 0};
  return l.index[i];
}

template <class T>
void LinkList<T>::ErasePeer(Peer* cell) {
  // Backward-shift deletion: later cells of the probe run move up, so lookups need no markers.
  std::vector<Peer>& index = m_long->index;
  const size_t mask = index.size() - 1;
  size_t hole = static_cast<size_t>(cell - index.data());
  for (size_t j = (hole + 1) & mask; index[j].peer != nullptr; j = (j + 1) & mask) {
    const size_t home = Home(index[j].peer);
    // The cell at j may fill the hole when its home does not lie in (hole, j] cyclically.
    const bool homeBetween = hole <= j ? (home > hole && home <= j) : (home > hole || home <= j);
    if (homeBetween) continue;
    index[hole] = index[j];
    hole = j;
  }
  index[hole] = {nullptr, kNoEntry, 0};
  --m_long->indexUsed;
}

template <class T>
void LinkList<T>::Rehash(size_t cells) const {
  Long& l = *m_long;
  std::vector<Peer> old;
  old.swap(l.index);
  l.index.assign(cells, Peer{nullptr, kNoEntry, 0});
  const size_t mask = cells - 1;
  for (const Peer& p : old) {
    if (!p.peer) continue;
    size_t i = Home(p.peer);
    while (l.index[i].peer != nullptr) i = (i + 1) & mask;
    l.index[i] = p;
  }
}

template class LinkList<ReferenceTarget>;
template class LinkList<ReferenceMaker>;
