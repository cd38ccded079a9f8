// Tab<T>: the host's dynamic array of trivially copyable values (pointers, ints, doubles, small
// structs), and TabIndexError, the one exception the host lets reach callers: operator[] throws it
// for an index outside [0, Count()). Every other operation reports failure (a bad argument, a size
// past INT_MAX, an allocation failure) through its result and leaves the table as it was.
#pragma once

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <type_traits>

#include "host/HostExport.h"

// Thrown by Tab::operator[] for an index outside the table.
class KX_HOST_API TabIndexError : public std::out_of_range {
 public:
  TabIndexError();
  ~TabIndexError() override;
};

template <class T>
class KX_HOST_API Tab {
  static_assert(std::is_trivially_copyable<T>::value, "Tab holds trivially copyable values");

 public:
  Tab() = default;
  Tab(const Tab& o) { Append(o.m_count, o.m_items); }
  Tab(Tab&& o) noexcept : m_items(o.m_items), m_count(o.m_count), m_capacity(o.m_capacity) {
    o.m_items = nullptr;
    o.m_count = o.m_capacity = 0;
  }
  // Copies o's items; on allocation failure this table is left empty.
  Tab& operator=(const Tab& o) {
    if (this != &o) {
      m_count = 0;
      Append(o.m_count, o.m_items);
    }
    return *this;
  }
  Tab& operator=(Tab&& o) noexcept {
    if (this != &o) {
      std::free(m_items);
      m_items = o.m_items;
      m_count = o.m_count;
      m_capacity = o.m_capacity;
      o.m_items = nullptr;
      o.m_count = o.m_capacity = 0;
    }
    return *this;
  }
  ~Tab() { std::free(m_items); }

  int Count() const { return m_count; }
  int Capacity() const { return m_capacity; }

  // Sets the count to n: growth appends zero-filled items, a smaller n cuts. Returns the count
  // afterwards (the old one when n < 0 or the memory is not there).
  int SetCount(int n) {
    if (n < 0) return m_count;
    if (n > m_count) {
      if (!Reserve(n)) return m_count;
      std::memset(static_cast<void*>(m_items + m_count), 0, sizeof(T) * static_cast<size_t>(n - m_count));
    }
    m_count = n;
    return m_count;
  }

  // Appends n items copied from items. Returns the index of the first one, or -1 (nothing changed)
  // when n < 0, items is null with n > 0, or the table cannot grow.
  int Append(int n, const T* items) { return Insert(m_count, n, items); }

  // Inserts n items copied from items before index at (0 <= at <= Count()). Returns at, or -1 with
  // nothing changed on a bad argument or failed growth. items may point into this table.
  int Insert(int at, int n, const T* items) {
    if (at < 0 || at > m_count || n < 0 || (n > 0 && items == nullptr)) return -1;
    if (n == 0) return at;
    if (n > INT_MAX - m_count) return -1;
    // items may alias our storage, which growing can move: copy them first in that case.
    const T* src = items;
    T* scratch = nullptr;
    const std::less<const T*> before;
    if (m_items != nullptr && !before(items, m_items) && before(items, m_items + m_capacity)) {
      scratch = static_cast<T*>(std::malloc(sizeof(T) * static_cast<size_t>(n)));
      if (scratch == nullptr) return -1;
      std::memcpy(static_cast<void*>(scratch), items, sizeof(T) * static_cast<size_t>(n));
      src = scratch;
    }
    if (!Reserve(m_count + n)) {
      std::free(scratch);
      return -1;
    }
    std::memmove(static_cast<void*>(m_items + at + n), m_items + at,
                 sizeof(T) * static_cast<size_t>(m_count - at));
    std::memcpy(static_cast<void*>(m_items + at), src, sizeof(T) * static_cast<size_t>(n));
    m_count += n;
    std::free(scratch);
    return at;
  }

  // Removes up to n items from start on (fewer when the table ends first). Returns the count
  // afterwards; a start outside the table or n <= 0 changes nothing.
  int Delete(int start, int n) {
    if (start < 0 || start >= m_count || n <= 0) return m_count;
    if (n > m_count - start) n = m_count - start;
    std::memmove(static_cast<void*>(m_items + start), m_items + start + n,
                 sizeof(T) * static_cast<size_t>(m_count - start - n));
    m_count -= n;
    return m_count;
  }

  // Count 0; the memory is kept.
  void ZeroCount() { m_count = 0; }

  // Sets the capacity to exactly capacity (>= 0); items past it are cut. False, nothing changed,
  // when the memory is not there or capacity < 0.
  bool Resize(int capacity) {
    if (capacity < 0) return false;
    if (capacity == 0) {
      std::free(m_items);
      m_items = nullptr;
      m_count = m_capacity = 0;
      return true;
    }
    if (!Reallocate(capacity)) return false;
    if (m_count > capacity) m_count = capacity;
    return true;
  }

  // Item i; throws TabIndexError when i < 0 or i >= Count().
  T& operator[](int i) {
    if (i < 0 || i >= m_count) throw TabIndexError();
    return m_items[i];
  }
  const T& operator[](int i) const {
    if (i < 0 || i >= m_count) throw TabIndexError();
    return m_items[i];
  }

  // Address of item i, stable until the table next grows or is resized; null outside the table.
  T* Addr(int i) { return (i < 0 || i >= m_count) ? nullptr : m_items + i; }
  const T* Addr(int i) const { return (i < 0 || i >= m_count) ? nullptr : m_items + i; }

  // Range-for support over the items in order.
  T* begin() { return m_items; }
  T* end() { return m_items + m_count; }
  const T* begin() const { return m_items; }
  const T* end() const { return m_items + m_count; }

 private:
  // Makes room for at least n items, growing geometrically.
  bool Reserve(int n) {
    if (n <= m_capacity) return true;
    int64_t wanted = static_cast<int64_t>(m_capacity) + m_capacity / 2 + 4;
    if (wanted < n) wanted = n;
    const int grown = wanted > INT_MAX ? INT_MAX : static_cast<int>(wanted);
    if (Reallocate(grown)) return true;
    return grown != n && Reallocate(n);
  }

  bool Reallocate(int capacity) {
    const size_t limit = SIZE_MAX / sizeof(T);
    if (static_cast<size_t>(capacity) > limit) return false;
    void* p = std::realloc(static_cast<void*>(m_items), sizeof(T) * static_cast<size_t>(capacity));
    if (p == nullptr) return false;
    m_items = static_cast<T*>(p);
    m_capacity = capacity;
    return true;
  }

  T* m_items = nullptr;
  int m_count = 0;
  int m_capacity = 0;
};
