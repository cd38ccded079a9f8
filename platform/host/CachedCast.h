// dynamic_cast answered from a small cache keyed by the object's dynamic type. A cast that crosses
// shared libraries compares type names along the hierarchy, hundreds of instructions, and the load and
// link paths ask it once or more per object. Without virtual bases the offset from the whole object to
// a base depends on the dynamic type alone, so it is found once per type and reused.
#pragma once

#include <cstddef>
#include <cstdint>
#include <typeinfo>

#include "host/HostExport.h"

// As dynamic_cast<To*>(p) for a polymorphic From (To carries From's const). Types with virtual bases
// must not use it: their base offsets depend on the enclosing object.
template <class To, class From>
KX_HOST_API To* CachedCast(From* p) {
  if (p == nullptr) return nullptr;
  // An entry is one word: the type's address in the high 48 bits, then the offset (biased, 15 bits)
  // and whether the cast succeeds. It is a function of the type alone, so the threads share the
  // cache: a race only ever stores an equal entry, and a word is read and written whole. A type or
  // offset that does not fit is never cached.
  constexpr int kBits = 6;  // 64 entries: the classes a path meets rarely share one
  constexpr std::ptrdiff_t kBias = 1 << 14;
  // Plain words read and written atomically: zero before any code runs, so no guard is asked.
  static std::uint64_t cache[1 << kBits];
  const std::type_info* type = &typeid(*p);
  const auto key = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(type));
  std::uint64_t& entry = cache[(key * 0x9E3779B97F4A7C15ull) >> (64 - kBits)];
  const char* whole = static_cast<const char*>(dynamic_cast<const void*>(p));
  const std::uint64_t word = __atomic_load_n(&entry, __ATOMIC_RELAXED);
  if (word != 0 && (word >> 16) == key) {
    if ((word & 1) == 0) return nullptr;
    const std::ptrdiff_t offset = static_cast<std::ptrdiff_t>((word >> 1) & 0x7FFF) - kBias;
    return reinterpret_cast<To*>(const_cast<char*>(whole) + offset);
  }
  To* to = dynamic_cast<To*>(p);
  const std::ptrdiff_t offset = to != nullptr ? reinterpret_cast<const char*>(to) - whole : 0;
  if ((key >> 48) == 0 && offset >= -kBias && offset < kBias) {
    const auto biased = static_cast<std::uint64_t>(offset + kBias);
    __atomic_store_n(&entry, (key << 16) | (biased << 1) | (to != nullptr ? 1u : 0u), __ATOMIC_RELAXED);
  }
  return to;
}
