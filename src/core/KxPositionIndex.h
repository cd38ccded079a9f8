// KxPositionIndex: an index from a key (an object id, a persistent id) to the ascending positions of
// the model's object list that hold it. A key almost always sits at one position, so the first is
// kept in the entry itself and only further ones take storage of their own: a lookup touches one
// hash entry.
#pragma once

#include <algorithm>
#include <unordered_map>
#include <vector>

template <class Key>
class KxPositionIndex {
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

  void Clear() { m_entries.clear(); }

  void Insert(const Key& key, int position) {
    Positions& entry = m_entries[key];
    if (entry.first < 0) {
      entry.first = position;
    } else if (position < entry.first) {
      entry.rest.insert(entry.rest.begin(), entry.first);
      entry.first = position;
    } else {
      entry.rest.insert(std::lower_bound(entry.rest.begin(), entry.rest.end(), position), position);
    }
  }

  void Erase(const Key& key, int position) {
    auto found = m_entries.find(key);
    if (found == m_entries.end()) return;
    Positions& entry = found->second;
    if (entry.first == position) {
      if (entry.rest.empty()) {
        m_entries.erase(found);
        return;
      }
      entry.first = entry.rest.front();
      entry.rest.erase(entry.rest.begin());
      return;
    }
    auto at = std::lower_bound(entry.rest.begin(), entry.rest.end(), position);
    if (at != entry.rest.end() && *at == position) entry.rest.erase(at);
  }

  // The first position of key; -1 when none holds it.
  int First(const Key& key) const {
    auto found = m_entries.find(key);
    return found != m_entries.end() ? found->second.first : -1;
  }

  // Every position of key (none: first is -1).
  Positions Of(const Key& key) const {
    auto found = m_entries.find(key);
    return found != m_entries.end() ? found->second : Positions{};
  }

 private:
  std::unordered_map<Key, Positions> m_entries;
};
