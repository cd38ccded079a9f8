// LinkList: the scanned short form, the hash index of long lists and gap compaction. Instantiated for
// the two sides of the reference graph.
#include "host/LinkList.h"

#include <algorithm>

#include "host/Reference.h"

template <class T>
void LinkList<T>::Add(T* peer) {
  if (!Indexed()) {
    // Most lists hold a few links: room for four at once spares the growth steps 1, 2, 4.
    if (m_entries.capacity() == 0) m_entries.reserve(4);
    m_entries.push_back({peer, kNone});
    if (m_entries.size() > kIndexFrom) BuildIndex();
    return;
  }
  Peer& p = PeerOf(peer);
  m_entries.push_back({peer, p.newest});
  p.newest = m_entries.size() - 1;
  ++p.count;
}

template <class T>
bool LinkList<T>::RemoveNewest(const T* peer) {
  if (!Indexed()) {
    auto it =
        std::find_if(m_entries.rbegin(), m_entries.rend(), [peer](const Entry& e) { return e.peer == peer; });
    if (it == m_entries.rend()) return false;
    m_entries.erase(std::next(it).base());
    return true;
  }
  Peer* p = FindPeer(peer);
  if (!p) return false;
  Entry& entry = m_entries[p->newest];
  if (--p->count == 0)
    ErasePeer(p);
  else
    p->newest = entry.older;
  entry = {nullptr, kNone};
  ++m_gaps;
  // The newest entry of all stays live, so Back() needs no search.
  while (!m_entries.empty() && m_entries.back().peer == nullptr) {
    m_entries.pop_back();
    --m_gaps;
  }
  if (m_entries.empty() || (m_gaps > kIndexFrom && m_gaps > m_entries.size() - m_gaps)) Compact();
  return true;
}

template <class T>
int LinkList<T>::Count(const T* peer) const {
  if (!Indexed()) {
    int n = 0;
    for (const Entry& e : m_entries) n += e.peer == peer;
    return n;
  }
  const Peer* p = FindPeer(peer);
  return p ? static_cast<int>(p->count) : 0;
}

template <class T>
T* LinkList<T>::At(int i) const {
  if (m_gaps > 0) Compact();
  return m_entries[static_cast<size_t>(i)].peer;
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
  out.reserve(m_entries.size() - m_gaps);
  if (Indexed()) {
    // An entry with no older one of its peer is that peer's oldest.
    for (const Entry& e : m_entries)
      if (e.peer && e.older == kNone) out.push_back(e.peer);
    return;
  }
  for (const Entry& e : m_entries)
    if (std::find(out.begin(), out.end(), e.peer) == out.end()) out.push_back(e.peer);
}

template <class T>
void LinkList<T>::BuildIndex() const {
  // At most half full, whatever the number of distinct peers.
  size_t cells = 4 * kIndexFrom;
  while (cells < 2 * m_entries.size() + 2) cells *= 2;
  m_index.assign(cells, Peer{nullptr, kNone, 0});
  m_indexUsed = 0;
  for (size_t i = 0; i < m_entries.size(); ++i) {
    Peer& p = PeerOf(m_entries[i].peer);
    m_entries[i].older = p.newest;
    p.newest = i;
    ++p.count;
  }
}

template <class T>
void LinkList<T>::Compact() const {
  m_entries.erase(std::remove_if(m_entries.begin(), m_entries.end(), [](const Entry& e) { return !e.peer; }),
                  m_entries.end());
  m_gaps = 0;
  if (!Indexed()) return;
  if (m_entries.size() > kIndexFrom / 2) {
    // Rebuilt to the size of what is left, so the cost stays in proportion to the gaps squeezed out.
    BuildIndex();
    return;
  }
  // Few left: back to scanning, and the memory of the long list goes.
  std::vector<Peer>().swap(m_index);
  m_indexUsed = 0;
  m_entries.shrink_to_fit();
  for (Entry& e : m_entries) e.older = kNone;
}

template <class T>
size_t LinkList<T>::Home(const T* peer) const {
  // Fibonacci hashing of the address: the high bits of the product pick the cell.
  const uint64_t h = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(peer)) * 0x9E3779B97F4A7C15ull;
  return static_cast<size_t>(h >> 32) & (m_index.size() - 1);
}

template <class T>
typename LinkList<T>::Peer* LinkList<T>::FindPeer(const T* peer) const {
  if (!peer) return nullptr;  // null marks a free cell
  const size_t mask = m_index.size() - 1;
  for (size_t i = Home(peer);; i = (i + 1) & mask) {
    if (m_index[i].peer == peer) return &m_index[i];
    if (m_index[i].peer == nullptr) return nullptr;
  }
}

template <class T>
typename LinkList<T>::Peer& LinkList<T>::PeerOf(const T* peer) const {
  if (2 * (m_indexUsed + 1) > m_index.size()) Rehash(2 * m_index.size());
  const size_t mask = m_index.size() - 1;
  size_t i = Home(peer);
  for (; m_index[i].peer != nullptr; i = (i + 1) & mask)
    if (m_index[i].peer == peer) return m_index[i];
  ++m_indexUsed;
  m_index[i] = {peer, kNone, 0};
  return m_index[i];
}

template <class T>
void LinkList<T>::ErasePeer(Peer* cell) {
  // Backward-shift deletion: later cells of the probe run move up, so lookups need no markers.
  const size_t mask = m_index.size() - 1;
  size_t hole = static_cast<size_t>(cell - m_index.data());
  for (size_t j = (hole + 1) & mask; m_index[j].peer != nullptr; j = (j + 1) & mask) {
    const size_t home = Home(m_index[j].peer);
    // The cell at j may fill the hole when its home does not lie in (hole, j] cyclically.
    const bool homeBetween = hole <= j ? (home > hole && home <= j) : (home > hole || home <= j);
    if (homeBetween) continue;
    m_index[hole] = m_index[j];
    hole = j;
  }
  m_index[hole] = {nullptr, kNone, 0};
  --m_indexUsed;
}

template <class T>
void LinkList<T>::Rehash(size_t cells) const {
  std::vector<Peer> old;
  old.swap(m_index);
  m_index.assign(cells, Peer{nullptr, kNone, 0});
  const size_t mask = cells - 1;
  for (const Peer& p : old) {
    if (!p.peer) continue;
    size_t i = Home(p.peer);
    while (m_index[i].peer != nullptr) i = (i + 1) & mask;
    m_index[i] = p;
  }
}

template class LinkList<ReferenceTarget>;
template class LinkList<ReferenceMaker>;
