// The host heap. Classes derived from host classes allocate through these operators; a failed
// allocation yields null instead of throwing, so new-expressions of such classes can be tested for null.
#pragma once

#include <cstddef>

#include "host/HostExport.h"

class KX_HOST_API OvrexHeapOperators {
 public:
  static void* operator new(std::size_t size) noexcept;
  static void* operator new[](std::size_t size) noexcept;
  static void operator delete(void* p) noexcept;
  static void operator delete[](void* p) noexcept;
  // Placement form, so containers and tests can construct in place.
  static void* operator new(std::size_t, void* where) noexcept { return where; }
  static void operator delete(void*, void*) noexcept {}
};
