// KxSlabCallback: a post-load callback that a load makes once an object (each control vertex queues
// one), carved from slabs instead of allocated one by one. A large load makes hundreds of thousands of
// them and frees each when it runs: carved in order from slabs of a few thousand, they cost no heap
// allocation each, lie side by side in the order they run, and leave no small blocks between the
// objects the load makes. A slab goes back to the heap when its last callback goes and no more are
// carved from it; a callback may be deleted on any thread.
#pragma once

#include <cstddef>
#include <new>

#include "core/KxExport.h"
#include "host/Streams.h"

class KX_API KxSlabCallback : public PostLoadCallback {
 public:
  // The largest callback a slab carves (a derived class checks its size against it).
  static constexpr size_t kLargest = 64;

  // Null without memory (or for a class larger than kLargest); the throwing form throws
  // std::bad_alloc then.
  static void* operator new(size_t size, const std::nothrow_t&) noexcept;
  static void* operator new(size_t size);
  static void operator delete(void* p) noexcept;
  static void operator delete(void* p, const std::nothrow_t&) noexcept;
};
