// The host heap: malloc-backed, null on failure; inside a HeapRun, objects carved from slabs. A map
// of the address space in slab-sized pieces names the slabs that lie in each piece, so a deleted
// object finds its slab, or learns that the heap gave it, from its own address. Each slab counts the
// objects it holds plus one while a run still carves from it.
#include "host/HeapOperators.h"
#include "host/HeapRunTesting.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define KX_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define KX_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
constexpr std::size_t kRedZone = 16;  // between carved objects, so an overrun is caught
#else
#define KX_POISON(p, n) ((void)(p), (void)(n))
#define KX_UNPOISON(p, n) ((void)(p), (void)(n))
constexpr std::size_t kRedZone = 0;
#endif

namespace {

#if defined(__SANITIZE_ADDRESS__)
// The leak checker sees a slab, not the objects in it: unless a test of the slabs asks for them, runs
// give each object its own heap block there, so that an object a load or a copy leaks is reported.
std::atomic<bool> g_carveUnderSanitizer{false};
bool Carves() { return g_carveUnderSanitizer.load(std::memory_order_relaxed); }
#else
constexpr bool Carves() { return true; }
#endif

constexpr int kPieceShift = 16;
constexpr std::size_t kSlabBytes = std::size_t{1} << kPieceShift;
constexpr std::size_t kGrain = 16;
constexpr std::size_t kLargest = 1024;

struct Slab {
  std::atomic<int> holds{1};  // objects carved and not freed, plus the carving run's
  std::size_t next = 0;       // offset of the next byte to carve
};

constexpr std::size_t kHeaderBytes = (sizeof(Slab) + kGrain - 1) / kGrain * kGrain;

// For each 64 KiB piece of a 48-bit address space, the slab that starts in it and the one that ends
// in it (a slab is one piece long, so no piece holds more), in leaves made on first use and kept for
// the life of the process (one leaf covers 4 GiB).
constexpr int kAddressBits = 48;
constexpr int kLeafShift = 16;
constexpr std::size_t kRoots = std::size_t{1} << (kAddressBits - kPieceShift - kLeafShift);
constexpr std::size_t kLeafPieces = std::size_t{1} << kLeafShift;

struct Leaf {
  std::atomic<Slab*> slabs[kLeafPieces][2];  // [piece][0: starts there, 1: ends there]
};

std::atomic<Leaf*> g_roots[kRoots];
std::mutex g_leafMade;

// The two entries of the piece holding p, null outside the map or, unless make, before its leaf
// was made (or when it cannot be).
std::atomic<Slab*>* EntriesOf(const void* p, bool make) {
  const std::uintptr_t piece = reinterpret_cast<std::uintptr_t>(p) >> kPieceShift;
  const std::size_t root = piece >> kLeafShift;
  if (root >= kRoots) return nullptr;
  Leaf* leaf = g_roots[root].load(std::memory_order_acquire);
  if (leaf == nullptr && make) {
    std::lock_guard<std::mutex> lock(g_leafMade);
    leaf = g_roots[root].load(std::memory_order_acquire);
    if (leaf == nullptr) {
      leaf = static_cast<Leaf*>(std::calloc(1, sizeof(Leaf)));
      if (leaf != nullptr) g_roots[root].store(leaf, std::memory_order_release);
    }
  }
  return leaf != nullptr ? leaf->slabs[piece & (kLeafPieces - 1)] : nullptr;
}

// Enters slab in the map (false when it cannot be), or takes it out.
bool MarkSlab(Slab* slab, bool carved) {
  const char* first = reinterpret_cast<const char*>(slab);
  std::atomic<Slab*>* starts = EntriesOf(first, carved);
  std::atomic<Slab*>* ends = EntriesOf(first + kSlabBytes - 1, carved);
  if (starts == nullptr || ends == nullptr) return false;
  starts[0].store(carved ? slab : nullptr, std::memory_order_release);
  if (ends != starts) ends[1].store(carved ? slab : nullptr, std::memory_order_release);
  return true;
}

// The slab p was carved from, or null when the heap gave p.
Slab* SlabOf(const void* p) {
  std::atomic<Slab*>* entries = EntriesOf(p, false);
  if (entries == nullptr) return nullptr;
  const char* at = static_cast<const char*>(p);
  for (int k = 0; k < 2; ++k) {
    Slab* slab = entries[k].load(std::memory_order_acquire);
    const char* first = reinterpret_cast<const char*>(slab);
    if (slab != nullptr && at >= first && at < first + kSlabBytes) return slab;
  }
  return nullptr;
}

// Slabs whose objects all went, kept for the next slabs a run takes (at most kKeptSlabs of them, the
// rest go back to the heap): without them, each load or copy would carve from memory fresh from the
// system, which the caches have never seen, where the heap would have given back what the previous
// one freed.
constexpr std::size_t kKeptSlabs = 64;
std::mutex g_keptLock;
Slab* g_kept[kKeptSlabs];
std::size_t g_keptCount = 0;

// Plain heap blocks (not aligned ones, which the heap serves from fresh memory), so slabs reuse what
// freed objects left.
Slab* TakeSlab() {
  {
    std::lock_guard<std::mutex> lock(g_keptLock);
    if (g_keptCount > 0) return g_kept[--g_keptCount];
  }
  auto* slab = static_cast<Slab*>(std::malloc(kSlabBytes));
  if (slab == nullptr) return nullptr;
  if (!MarkSlab(slab, true)) {
    std::free(slab);
    return nullptr;
  }
  return slab;
}

void GiveBack(Slab* slab) {
  {
    std::lock_guard<std::mutex> lock(g_keptLock);
    if (g_keptCount < kKeptSlabs) {
      g_kept[g_keptCount++] = slab;
      return;
    }
  }
  MarkSlab(slab, false);
  KX_UNPOISON(slab, kSlabBytes);
  std::free(slab);
}

void Release(Slab* slab) {
  if (slab->holds.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
  slab->~Slab();
  KX_POISON(slab, kSlabBytes);
  GiveBack(slab);
}

struct Run {
  int depth = 0;
  Slab* slab = nullptr;
};
thread_local Run t_run;

void* Carve(std::size_t size) noexcept {
  const std::size_t taken = (size + kRedZone + kGrain - 1) / kGrain * kGrain;
  Slab* slab = t_run.slab;
  if (slab == nullptr || slab->next + taken > kSlabBytes) {
    Slab* block = TakeSlab();
    if (block == nullptr) return nullptr;
    KX_POISON(block, kSlabBytes);
    KX_UNPOISON(block, kHeaderBytes);
    Slab* fresh = new (block) Slab();
    fresh->next = kHeaderBytes;
    if (slab != nullptr) Release(slab);
    t_run.slab = slab = fresh;
  }
  void* p = reinterpret_cast<char*>(slab) + slab->next;
  slab->next += taken;
  slab->holds.fetch_add(1, std::memory_order_relaxed);
  KX_UNPOISON(p, size);
  return p;
}

}  // namespace

void* OvrexHeapOperators::operator new(std::size_t size) noexcept {
  if (t_run.depth > 0 && size <= kLargest && Carves()) {
    if (void* p = Carve(size)) return p;
  }
  return std::malloc(size ? size : 1);
}

void* OvrexHeapOperators::operator new[](std::size_t size) noexcept { return std::malloc(size ? size : 1); }

void OvrexHeapOperators::operator delete(void* p, std::size_t size) noexcept {
  if (p == nullptr) return;
  Slab* slab = SlabOf(p);
  if (slab == nullptr) {
    std::free(p);
    return;
  }
  KX_POISON(p, size);
  Release(slab);
}

void OvrexHeapOperators::operator delete[](void* p) noexcept { std::free(p); }

HeapRun::HeapRun() { ++t_run.depth; }

void CarveInHeapRunsUnderSanitizerForTesting(bool carve) {
#if defined(__SANITIZE_ADDRESS__)
  g_carveUnderSanitizer.store(carve, std::memory_order_relaxed);
#else
  (void)carve;
#endif
}

HeapRun::~HeapRun() {
  if (--t_run.depth > 0 || t_run.slab == nullptr) return;
  Release(t_run.slab);
  t_run.slab = nullptr;
}
