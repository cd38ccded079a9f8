// dynamic_cast answered from a small per-thread cache keyed by the object's dynamic type. A cast that
// crosses shared libraries compares type names along the hierarchy, hundreds of instructions, and the
// load and link paths ask it once or more per object. Without virtual bases the offset from the whole
// object to a base depends on the dynamic type alone, so it is found once per type and reused.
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
  struct Entry {
    const std::type_info* type = nullptr;
    std::ptrdiff_t offset = 0;
    bool cast = false;
  };
  constexpr int kBits = 6;  // 64 entries: the classes a path meets rarely share one
  thread_local Entry cache[1 << kBits];
  const std::type_info* type = &typeid(*p);
  const std::uint64_t key = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(type));
  Entry& e = cache[(key * 0x9E3779B97F4A7C15ull) >> (64 - kBits)];
  const char* whole = static_cast<const char*>(dynamic_cast<const void*>(p));
  if (e.type != type) {
    To* to = dynamic_cast<To*>(p);
    e.type = type;
    e.cast = to != nullptr;
    e.offset = to != nullptr ? reinterpret_cast<const char*>(to) - whole : 0;
    return to;
  }
  if (!e.cast) return nullptr;
  return reinterpret_cast<To*>(const_cast<char*>(whole) + e.offset);
}
