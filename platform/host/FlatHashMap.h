// FlatHashMap: a hash map from small keys (pointers, integers, pairs of them) to small values, kept in
// one array probed linearly, for the indexes of whole scenes (object ids to positions, to file ids).
// Unlike node-based maps it allocates once per growth, not once per key, so a million keys cost one
// block and a lookup touches one or two cache lines. Keys and values must be copyable; iteration
// order is unspecified. Pointers to values stay valid until the next Insert or Erase.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>
#include <vector>

#include "host/HostExport.h"

// The default hash: the key's bits mixed, so that aligned addresses and runs of consecutive integers
// (persistent ids are given in order) spread over the whole table (the table keeps the low bits).
// Consecutive integers must not be kept side by side: linear probing merges such runs into clusters
// that grow with the table, and inserting the ids of a large scene in order then probes ever longer.
template <class Key>
struct KX_HOST_API FlatHash {
  static uint64_t Mix(uint64_t h) {
    h ^= h >> 29;
    h *= 0x9E3779B97F4A7C15ull;
    return h ^ (h >> 32);
  }
  size_t operator()(const Key& key) const {
    if constexpr (std::is_pointer_v<Key>) {
      return static_cast<size_t>(Mix(static_cast<uint64_t>(reinterpret_cast<uintptr_t>(key))));
    } else {
      return static_cast<size_t>(Mix(static_cast<uint64_t>(key)));
    }
  }
};

template <class A, class B>
struct KX_HOST_API FlatHash<std::pair<A, B>> {
  size_t operator()(const std::pair<A, B>& key) const {
    return FlatHash<A>()(key.first) * 31 + FlatHash<B>()(key.second);
  }
};

template <class Key, class Value, class Hash = FlatHash<Key>>
class FlatHashMap {
 public:
  size_t Size() const { return m_used; }
  bool Empty() const { return m_used == 0; }

  void Clear() {
    m_slots.clear();
    m_used = 0;
  }

  // Room for count keys without growing.
  void Reserve(size_t count) { Grow(count); }

  // The value of key; null when absent.
  Value* Find(const Key& key) {
    if (m_slots.empty()) return nullptr;
    Slot& slot = m_slots[Probe(key)];
    return slot.used ? &slot.value : nullptr;
  }
  const Value* Find(const Key& key) const { return const_cast<FlatHashMap*>(this)->Find(key); }
  bool Contains(const Key& key) const { return Find(key) != nullptr; }

  // Starts fetching the slot where key's probe begins, for a bulk pass that reaches key a few steps
  // later: such passes meet each key in a random line of a table too large to stay cached.
  void Prefetch(const Key& key) const {
    if (!m_slots.empty()) __builtin_prefetch(&m_slots[Hash()(key) & (m_slots.size() - 1)]);
  }

  // Adds key with value unless present; the value held and whether it was added.
  std::pair<Value*, bool> Insert(const Key& key, const Value& value) {
    Grow(m_used + 1);
    Slot& slot = m_slots[Probe(key)];
    if (slot.used) return {&slot.value, false};
    slot.used = true;
    slot.key = key;
    slot.value = value;
    ++m_used;
    return {&slot.value, true};
  }

  // The value of key, added as Value{} when absent.
  Value& operator[](const Key& key) { return *Insert(key, Value{}).first; }

  // Removes key; false when absent.
  bool Erase(const Key& key) {
    if (m_slots.empty()) return false;
    size_t hole = Probe(key);
    if (!m_slots[hole].used) return false;
    // Later keys of the run move back into the hole unless their home lies cyclically in
    // (hole, next]: every key stays reachable from its home without tombstones.
    const size_t mask = m_slots.size() - 1;
    for (size_t next = (hole + 1) & mask; m_slots[next].used; next = (next + 1) & mask) {
      const size_t home = Hash()(m_slots[next].key) & mask;
      const bool stays = hole <= next ? (home > hole && home <= next) : (home > hole || home <= next);
      if (stays) continue;
      m_slots[hole] = m_slots[next];
      hole = next;
    }
    m_slots[hole] = Slot{};
    --m_used;
    return true;
  }

  // Calls f(key, value) for every entry.
  template <class F>
  void ForEach(F f) const {
    for (const Slot& slot : m_slots)
      if (slot.used) f(slot.key, slot.value);
  }

 private:
  struct Slot {
    Key key{};
    Value value{};
    bool used = false;
  };

  // The slot holding key, or the free slot where it would go. The table is never full.
  size_t Probe(const Key& key) const {
    const size_t mask = m_slots.size() - 1;
    size_t at = Hash()(key) & mask;
    while (m_slots[at].used && !(m_slots[at].key == key)) at = (at + 1) & mask;
    return at;
  }

  // A power of two of slots, at most three quarters full with count keys; the keys re-placed.
  void Grow(size_t count) {
    size_t size = m_slots.empty() ? 16 : m_slots.size();
    while (size * 3 < count * 4) size *= 2;
    if (size == m_slots.size()) return;
    std::vector<Slot> old(size);
    old.swap(m_slots);
    const size_t mask = size - 1;
    for (const Slot& slot : old) {
      if (!slot.used) continue;
      size_t at = Hash()(slot.key) & mask;
      while (m_slots[at].used) at = (at + 1) & mask;
      m_slots[at] = slot;
    }
  }

  std::vector<Slot> m_slots;
  size_t m_used = 0;
};
