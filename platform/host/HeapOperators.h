// The host heap. Classes derived from host classes allocate through these operators; a failed
// allocation yields null instead of throwing, so new-expressions of such classes can be tested for null.
// And HeapRun, the scope in which a thread carves such objects from slabs instead.
#pragma once

#include <cstddef>

#include "host/HostExport.h"

class KX_HOST_API OvrexHeapOperators {
 public:
  static void* operator new(std::size_t size) noexcept;
  static void* operator new[](std::size_t size) noexcept;
  // Sized, so that a carved object gives back exactly what it took (objects are deleted through
  // their virtual destructors, which pass the size of the whole object).
  static void operator delete(void* p, std::size_t size) noexcept;
  static void operator delete[](void* p) noexcept;
  // Placement form, so containers and tests can construct in place.
  static void* operator new(std::size_t, void* where) noexcept { return where; }
  static void operator delete(void*, void*) noexcept {}
};

// While a HeapRun lives on a thread, the host-heap objects that thread makes (not arrays, none larger
// than a kilobyte) are carved one after another from slabs of 64 KiB instead of taken from the heap
// one by one. A scene load or a model copy makes hundreds of thousands of objects: carved, the
// objects of one curve lie side by side in the order they were made, whatever holes the objects
// freed before left in the heap, and none costs a search of the heap's free lists. Such an object
// may be deleted at any time, in any order, on any thread; its slab is free again when its last
// object goes and no run carves from it any more (so a few long-lived objects among many that go
// keep their slabs): the next runs reuse up to 4 MiB of free slabs, the rest go back to the heap.
// Runs nest; the outermost one ends the carving.
class KX_HOST_API HeapRun {
 public:
  HeapRun();
  ~HeapRun();
  HeapRun(const HeapRun&) = delete;
  HeapRun& operator=(const HeapRun&) = delete;
};
