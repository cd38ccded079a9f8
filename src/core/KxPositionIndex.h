// KxPositionIndex: an index from a key (an object id, a persistent id) to the ascending positions of
// the model's object list that hold it. A key almost always sits at one position, so the first is
// kept in a flat table (FlatHashMap: no node per key, so a lookup touches one or two cache lines
// wherever the key sits, and a million objects index without a million allocations) and only further
// ones take storage of their own.
#pragma once

#include <algorithm>
#include <cstddef>
#include <unordered_map>
#include <vector>

#include "core/KxExport.h"
#include "host/FlatHashMap.h"

template <class Key>
class KX_API KxPositionIndex {
 public:
  // The positions of one key, ascending; a copy that stays valid while the index changes.
  struct Positions {
    int first = -1;
    std::vector<int> rest;

    template <class F>
    void ForEach(F f) const {
      if (first < 0) return;
      f(first);
      for (int position : rest) f(position);
    }
  };

  void Clear() {
    m_first.Clear();
    m_rest.clear();
  }

  // Room for count keys without growing.
  void Reserve(size_t count) { m_first.Reserve(count); }

  // Starts fetching where key is kept (FlatHashMap::Prefetch).
  void Prefetch(const Key& key) const { m_first.Prefetch(key); }

  void Insert(const Key& key, int position) {
    const auto [first, added] = m_first.Insert(key, position);
    if (added) return;
    std::vector<int>& rest = m_rest[key];
    if (position < *first) {
      rest.insert(rest.begin(), *first);
      *first = position;
    } else {
      rest.insert(std::lower_bound(rest.begin(), rest.end(), position), position);
    }
  }

  // Inserts key at position when no position holds it yet; whether it did. One probe where First and
  // then Insert take two.
  bool InsertFirst(const Key& key, int position) { return m_first.Insert(key, position).second; }

  void Erase(const Key& key, int position) {
    int* first = m_first.Find(key);
    if (first == nullptr) return;
    auto more = m_rest.find(key);
    if (*first == position) {
      if (more == m_rest.end()) {
        m_first.Erase(key);
        return;
      }
      *first = more->second.front();
      more->second.erase(more->second.begin());
      if (more->second.empty()) m_rest.erase(more);
      return;
    }
    if (more == m_rest.end()) return;
    std::vector<int>& rest = more->second;
    auto found = std::lower_bound(rest.begin(), rest.end(), position);
    if (found != rest.end() && *found == position) rest.erase(found);
    if (rest.empty()) m_rest.erase(more);
  }

  // Whether some key sits at more than one position.
  bool HasRepeats() const { return !m_rest.empty(); }

  // The first position of key; -1 when none holds it.
  int First(const Key& key) const {
    const int* first = m_first.Find(key);
    return first != nullptr ? *first : -1;
  }

  // Every position of key (none: first is -1).
  Positions Of(const Key& key) const {
    Positions out;
    out.first = First(key);
    if (out.first >= 0 && !m_rest.empty()) {
      auto more = m_rest.find(key);
      if (more != m_rest.end()) out.rest = more->second;
    }
    return out;
  }

 private:
  FlatHashMap<Key, int> m_first;
  // Positions after the first, of the rare keys held at several positions.
  std::unordered_map<Key, std::vector<int>> m_rest;
};
