// GapList: an ordered list whose erasures and insertions in the middle take logarithmic time however
// long it is. Entries sit in slots; erasing an entry leaves a gap instead of moving the later ones, and
// a count tree over the slots turns a position (counted over live entries) into a slot and back.
//
// Insertion fills the gap just before the entry at the position when there is one, which is always
// the case when insertions undo erasures in reverse order (a gap stays until something fills it);
// otherwise it moves the few entries up to a near gap, or spreads the list out anew, one gap before
// every entry. Gaps past the last entry are dropped at once; the list is spread out anew when gaps
// outnumber entries three to one, so the slots stay within a constant factor of the entries.
//
// Slots are stable between calls that report a renumbering, so an owner may key its own index on them.
#pragma once

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

#include "host/HostExport.h"

template <class T>
class KX_HOST_API GapList {
 public:
  int Count() const { return m_live; }
  bool Empty() const { return m_live == 0; }
  void Clear() {
    m_slots.clear();
    m_alive.clear();
    m_live = 0;
    Rebuild(false);
  }

  // Entry at position i, 0 <= i < Count().
  const T& At(int i) const { return m_slots[static_cast<size_t>(SlotOf(i))]; }
  T& At(int i) { return m_slots[static_cast<size_t>(SlotOf(i))]; }

  // The slot of position i, 0 <= i < Count().
  int SlotOf(int i) const {
    if (m_live == static_cast<int>(m_slots.size())) return i;  // no gaps: positions are slots
    int slot = 0;
    int rest = i;
    for (int step = m_capacity; step > 0; step >>= 1) {
      if (slot + step <= m_capacity && m_tree[static_cast<size_t>(slot + step)] <= rest) {
        slot += step;
        rest -= m_tree[static_cast<size_t>(slot)];
      }
    }
    return slot;
  }
  // The position of the entry in a live slot: the number of live slots before it.
  int PositionOfSlot(int slot) const {
    if (m_live == static_cast<int>(m_slots.size())) return slot;
    int count = 0;
    for (int k = slot; k > 0; k -= k & -k) count += m_tree[static_cast<size_t>(k)];
    return count;
  }
  const T& AtSlot(int slot) const { return m_slots[static_cast<size_t>(slot)]; }

  // Appends value; answers its slot (never a renumbering).
  int PushBack(const T& value) {
    const int slot = static_cast<int>(m_slots.size());
    m_slots.push_back(value);
    m_alive.push_back(1);
    ++m_live;
    if (slot >= m_capacity) {
      Rebuild(false);
    } else {
      Add(slot, 1);
    }
    return slot;
  }

  // Replaces every entry by values, in their order, in slots 0 to values.size() - 1: a whole list
  // counted in one pass instead of an append at a time.
  void Assign(std::vector<T> values) {
    m_slots = std::move(values);
    m_alive.assign(m_slots.size(), 1);
    m_live = static_cast<int>(m_slots.size());
    Rebuild(false);
  }

  // Erases position i, 0 <= i < Count(). True when the slots were renumbered.
  bool Erase(int i) {
    const int slot = SlotOf(i);
    m_slots[static_cast<size_t>(slot)] = T{};
    m_alive[static_cast<size_t>(slot)] = 0;
    Add(slot, -1);
    --m_live;
    while (!m_alive.empty() && m_alive.back() == 0) {
      m_alive.pop_back();
      m_slots.pop_back();
    }
    const size_t gaps = m_slots.size() - static_cast<size_t>(m_live);
    if (gaps <= 3 * static_cast<size_t>(m_live) + kSlack) return false;
    Rebuild(true);
    return true;
  }

  // Inserts value at position i, 0 <= i <= Count() (at the end beyond it). True when the slots of
  // other entries changed.
  bool Insert(int i, const T& value) {
    i = std::max(i, 0);
    if (i >= m_live) {
      PushBack(value);
      return false;
    }
    int at = SlotOf(i);
    if (at > 0 && m_alive[static_cast<size_t>(at - 1)] == 0) {
      Revive(at - 1, value);
      return false;
    }
    const int size = static_cast<int>(m_slots.size());
    for (int d = 1; d <= kSearch; ++d) {
      const int left = at - 1 - d;
      if (left >= 0 && m_alive[static_cast<size_t>(left)] == 0) {
        // Entries left+1 .. at-1 move down one slot; value takes slot at-1.
        std::move(m_slots.begin() + left + 1, m_slots.begin() + at, m_slots.begin() + left);
        m_slots[static_cast<size_t>(at - 1)] = value;
        m_alive[static_cast<size_t>(left)] = 1;
        Add(left, 1);
        ++m_live;
        return true;
      }
      const int right = at + d - 1;
      if (right < size && m_alive[static_cast<size_t>(right)] == 0) {
        // Entries at .. right-1 move up one slot; value takes slot at.
        std::move_backward(m_slots.begin() + at, m_slots.begin() + right, m_slots.begin() + right + 1);
        m_slots[static_cast<size_t>(at)] = value;
        m_alive[static_cast<size_t>(right)] = 1;
        Add(right, 1);
        ++m_live;
        return true;
      }
    }
    Rebuild(true);
    at = SlotOf(i);
    Revive(at - 1, value);
    return true;
  }

  // Erases entries past count, or appends fill until there are count. True when the slots were
  // renumbered.
  bool Resize(int count, const T& fill) {
    bool renumbered = false;
    while (m_live > count && m_live > 0) renumbered = Erase(m_live - 1) || renumbered;
    if (m_live >= count) return renumbered;
    // Gaps past the last entry are dropped at once, so the new entries follow the last slot. Many at
    // once (or past the count tree's room) are counted in one pass; a few are counted one by one.
    const size_t add = static_cast<size_t>(count - m_live);
    const size_t size = m_slots.size() + add;
    if (size <= static_cast<size_t>(m_capacity) && add * 16 < size) {
      while (m_live < count) PushBack(fill);
      return renumbered;
    }
    m_slots.insert(m_slots.end(), add, fill);
    m_alive.insert(m_alive.end(), add, 1);
    m_live = count;
    Rebuild(false);
    return renumbered;
  }

  // f(value) for every entry in order.
  template <class F>
  void ForEach(F f) const {
    for (size_t s = 0; s < m_slots.size(); ++s) {
      if (m_alive[s] != 0) f(m_slots[s]);
    }
  }
  template <class F>
  void ForEachMutable(F f) {
    for (size_t s = 0; s < m_slots.size(); ++s) {
      if (m_alive[s] != 0) f(m_slots[s]);
    }
  }
  // f(slot, value) for every entry in order.
  template <class F>
  void ForEachSlot(F f) const {
    for (size_t s = 0; s < m_slots.size(); ++s) {
      if (m_alive[s] != 0) f(static_cast<int>(s), m_slots[s]);
    }
  }

 private:
  static constexpr size_t kSlack = 64;
  static constexpr int kSearch = 64;

  void Add(int slot, int delta) {
    for (int k = slot + 1; k <= m_capacity; k += k & -k) m_tree[static_cast<size_t>(k)] += delta;
  }

  void Revive(int slot, const T& value) {
    m_slots[static_cast<size_t>(slot)] = value;
    m_alive[static_cast<size_t>(slot)] = 1;
    Add(slot, 1);
    ++m_live;
  }

  // Drops every gap (with spread, leaves one before each entry) and sizes the count tree anew.
  void Rebuild(bool spread) {
    if (spread) {
      std::vector<T> slots;
      std::vector<unsigned char> alive;
      slots.reserve(2 * static_cast<size_t>(m_live));
      alive.reserve(2 * static_cast<size_t>(m_live));
      for (size_t s = 0; s < m_slots.size(); ++s) {
        if (m_alive[s] == 0) continue;
        slots.push_back(T{});
        alive.push_back(0);
        slots.push_back(std::move(m_slots[s]));
        alive.push_back(1);
      }
      m_slots.swap(slots);
      m_alive.swap(alive);
    }
    int capacity = 16;
    while (capacity < static_cast<int>(m_slots.size())) capacity *= 2;
    m_capacity = capacity;
    m_tree.assign(static_cast<size_t>(capacity) + 1, 0);
    for (int k = 1; k <= capacity; ++k) {
      if (k <= static_cast<int>(m_alive.size()))
        m_tree[static_cast<size_t>(k)] += m_alive[static_cast<size_t>(k - 1)];
      const int up = k + (k & -k);
      if (up <= capacity) m_tree[static_cast<size_t>(up)] += m_tree[static_cast<size_t>(k)];
    }
  }

  std::vector<T> m_slots;
  std::vector<unsigned char> m_alive;
  std::vector<int> m_tree = std::vector<int>(17, 0);  // count tree over the slots, 1-based
  int m_capacity = 16;                                // slots the tree covers, a power of two
  int m_live = 0;
};
