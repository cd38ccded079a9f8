// KxSlabCallback: slabs aligned to their size, so a callback finds its slab from its own address; each
// counts the callbacks it holds plus one while its thread still carves from it.
#include "core/KxSlabCallback.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>

namespace {

constexpr size_t kSlabBytes = 16384;
constexpr size_t kGrain = 16;

struct Slab {
  std::atomic<int> holds{1};  // callbacks carved and not freed, plus the carving thread's
  size_t next = 0;            // offset of the next byte to carve
};

constexpr size_t kHeaderBytes = (sizeof(Slab) + kGrain - 1) / kGrain * kGrain;

void Release(Slab* slab) {
  if (slab->holds.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
  slab->~Slab();
  std::free(slab);
}

// The slab this thread carves from, let go of when the thread ends (a callback made after that, by a
// destructor running at exit, starts a slab of its own).
thread_local Slab* t_slab = nullptr;
struct SlabRelease {
  ~SlabRelease() {
    if (t_slab != nullptr) Release(t_slab);
    t_slab = nullptr;
  }
};
thread_local SlabRelease t_release;

void* Carve(size_t size) noexcept {
  if (size > KxSlabCallback::kLargest) return nullptr;
  size = (size + kGrain - 1) / kGrain * kGrain;
  Slab* slab = t_slab;
  if (slab == nullptr || slab->next + size > kSlabBytes) {
    void* block = std::aligned_alloc(kSlabBytes, kSlabBytes);
    if (block == nullptr) return nullptr;
    Slab* fresh = new (block) Slab();
    fresh->next = kHeaderBytes;
    if (slab != nullptr) Release(slab);
    (void)&t_release;  // made on the thread's first slab, so the thread's end lets go of its last
    t_slab = slab = fresh;
  }
  void* p = reinterpret_cast<char*>(slab) + slab->next;
  slab->next += size;
  slab->holds.fetch_add(1, std::memory_order_relaxed);
  return p;
}

}  // namespace

void* KxSlabCallback::operator new(size_t size, const std::nothrow_t&) noexcept { return Carve(size); }

void* KxSlabCallback::operator new(size_t size) {
  void* p = Carve(size);
  if (p == nullptr) throw std::bad_alloc();
  return p;
}

void KxSlabCallback::operator delete(void* p) noexcept {
  if (p == nullptr) return;
  const auto at = reinterpret_cast<std::uintptr_t>(p);
  Release(reinterpret_cast<Slab*>(at & ~static_cast<std::uintptr_t>(kSlabBytes - 1)));
}

void KxSlabCallback::operator delete(void* p, const std::nothrow_t&) noexcept { operator delete(p); }
