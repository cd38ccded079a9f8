// The floor of a benchmark over a model of CV curves: about the least any copy, save or load of its
// objects does to memory, whatever its own work. Each object is taken as sizeof its class (the curves, the
// light vertices and the transforms; a transform's controller is left out, so the floor is low) and at
// most kFloorSlots of its references. A floor grows from size to size as those bytes leave the caches:
// its growth is the part of a benchmark's that no change of the library's own work removes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <typeinfo>
#include <utility>
#include <vector>

#include "curves/KxWholeCVCurve.h"
#include "params/KxNonDependentCVLite.h"
#include "params/KxTransform.h"

namespace kxbench {

constexpr int kFloorSlots = 8;
// Every object the floor knows is larger than this, so its block can take its references.
constexpr size_t kFloorSmallest = sizeof(void*) * kFloorSlots;

// Old to new addresses by linear probing in one array, sized once.
class FloorMap {
 public:
  explicit FloorMap(size_t count) {
    size_t capacity = 16;
    while (capacity < 2 * count) capacity <<= 1;
    m_slots.assign(capacity, {nullptr, nullptr});
    m_mask = capacity - 1;
  }
  void Add(const void* from, void* to) {
    size_t i = Hash(from);
    while (m_slots[i].first != nullptr) i = (i + 1) & m_mask;
    m_slots[i] = {from, to};
  }
  // to of from, or from itself when it was not copied.
  const void* Map(const void* from) const {
    for (size_t i = Hash(from); m_slots[i].first != nullptr; i = (i + 1) & m_mask)
      if (m_slots[i].first == from) return m_slots[i].second;
    return from;
  }

 private:
  size_t Hash(const void* p) const {
    uint64_t x = reinterpret_cast<uintptr_t>(p);
    x ^= x >> 33;
    x *= 0xff51afd7ed558ccdULL;
    x ^= x >> 33;
    return static_cast<size_t>(x) & m_mask;
  }
  std::vector<std::pair<const void*, void*>> m_slots;
  size_t m_mask = 0;
};

inline size_t FloorSizeOf(ReferenceTarget* object) {
  if (typeid(*object) == typeid(KxWholeCVCurve)) return sizeof(KxWholeCVCurve);
  if (typeid(*object) == typeid(KxNonDependentCVLite)) return sizeof(KxNonDependentCVLite);
  if (typeid(*object) == typeid(KxTransform)) return sizeof(KxTransform);
  return 0;
}

}  // namespace kxbench
