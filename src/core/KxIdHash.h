// The hash of object ids shared by KxObjectIdSet's index and KxIdToIdMap: 32-bit FNV-1 over the bytes
// of the pointer as they lie in memory.
#pragma once

#include <cstdint>
#include <cstring>

class ReferenceTarget;

inline uint32_t KxIdHash(const ReferenceTarget* id) {
  unsigned char bytes[sizeof(id)];
  std::memcpy(bytes, &id, sizeof(id));
  uint32_t h = 2166136261u;
  for (unsigned char b : bytes) {
    h *= 16777619u;
    h ^= b;
  }
  return h;
}
