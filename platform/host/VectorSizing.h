// Growing and sizing std::vector without letting an allocation failure escape: the host's value
// containers (Mesh, PolyLine, PolyShape) report it through their results instead of throwing.
#pragma once

#include <cstddef>
#include <new>
#include <stdexcept>
#include <vector>

// Resizes v to n entries; keep false resets the kept entries too. False, v unchanged, for n < 0 or
// when the memory is not there.
template <class T>
bool ResizeVector(std::vector<T>& v, int n, bool keep) {
  if (n < 0) return false;
  try {
    if (keep) {
      v.resize(static_cast<size_t>(n));
    } else {
      std::vector<T> fresh(static_cast<size_t>(n));
      v.swap(fresh);
    }
  } catch (const std::bad_alloc&) {
    return false;
  } catch (const std::length_error&) {
    return false;
  }
  return true;
}

// Appends a copy of item; false, v unchanged, when the memory is not there.
template <class T>
bool AppendToVector(std::vector<T>& v, const T& item) {
  try {
    v.push_back(item);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}
