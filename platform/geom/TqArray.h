// TqArray<T>: the growable array of values that carries point lists between the system and the kernel
// (fit points, tessellations, parameter points). Elements are copies; an array handed out belongs to
// its receiver. Growth goes by the array's growth step (8 unless given), widening geometrically for
// long arrays so appending stays linear. Indexing outside [0, length()) is a caller error (asserted).
#pragma once

#include <algorithm>
#include <cassert>
#include <vector>

#include "geom/TqExport.h"

template <class T>
class KX_GEOM_API TqArray {
 public:
  // An empty array with room for physicalLength elements, growing by growLength (>= 1) at a time.
  explicit TqArray(int physicalLength = 0, int growLength = 8) : m_growLength(std::max(1, growLength)) {
    if (physicalLength > 0) m_data.reserve(static_cast<size_t>(physicalLength));
  }

  int length() const { return static_cast<int>(m_data.size()); }
  int logicalLength() const { return length(); }
  int physicalLength() const { return static_cast<int>(m_data.capacity()); }
  int growLength() const { return m_growLength; }
  bool isEmpty() const { return m_data.empty(); }

  const T& operator[](int i) const {
    assert(i >= 0 && i < length());
    return m_data[static_cast<size_t>(i)];
  }
  T& operator[](int i) {
    assert(i >= 0 && i < length());
    return m_data[static_cast<size_t>(i)];
  }
  const T& at(int i) const { return (*this)[i]; }
  T& at(int i) { return (*this)[i]; }
  const T& first() const { return (*this)[0]; }
  const T& last() const { return (*this)[length() - 1]; }
  const T* asArrayPtr() const { return m_data.data(); }
  T* asArrayPtr() { return m_data.data(); }

  // Appends value; the result is its index.
  int append(const T& value) {
    Grow(1);
    m_data.push_back(value);
    return length() - 1;
  }
  // Appends every element of other (which may be this array).
  TqArray& append(const TqArray& other) {
    if (&other == this) return append(TqArray(other));  // a vector cannot insert a range of itself
    Grow(other.length());
    m_data.insert(m_data.end(), other.m_data.begin(), other.m_data.end());
    return *this;
  }
  // Inserts value before index (0 <= index <= length()).
  TqArray& insertAt(int index, const T& value) {
    assert(index >= 0 && index <= length());
    Grow(1);
    m_data.insert(m_data.begin() + index, value);
    return *this;
  }
  TqArray& removeAt(int index) {
    assert(index >= 0 && index < length());
    m_data.erase(m_data.begin() + index);
    return *this;
  }
  TqArray& removeLast() {
    assert(!m_data.empty());
    m_data.pop_back();
    return *this;
  }
  // Sets the element count: new elements are default values, a smaller count cuts.
  TqArray& setLogicalLength(int n) {
    m_data.resize(static_cast<size_t>(std::max(0, n)));
    return *this;
  }
  TqArray& setPhysicalLength(int n) {
    if (n > physicalLength()) m_data.reserve(static_cast<size_t>(n));
    return *this;
  }
  TqArray& setGrowLength(int n) {
    m_growLength = std::max(1, n);
    return *this;
  }
  TqArray& removeAll() {
    m_data.clear();
    return *this;
  }
  TqArray& reverse() {
    std::reverse(m_data.begin(), m_data.end());
    return *this;
  }
  // Index of the first element equal to value, or -1.
  int find(const T& value) const {
    auto it = std::find(m_data.begin(), m_data.end(), value);
    return it == m_data.end() ? -1 : static_cast<int>(it - m_data.begin());
  }

 private:
  void Grow(int extra) {
    const size_t need = m_data.size() + static_cast<size_t>(extra);
    if (need <= m_data.capacity()) return;
    const size_t step = std::max<size_t>(static_cast<size_t>(m_growLength), m_data.capacity() / 2);
    m_data.reserve(std::max(need, m_data.capacity() + step));
  }

  std::vector<T> m_data;
  int m_growLength = 8;
};
