// Software prefetch for walks over a large scene: such walks meet each object in a cold line of a
// memory far larger than the cache, and waiting for each in turn is most of their time, so they ask
// for an object a few turns before they reach it.
#pragma once

#include <cstdint>

// Starts fetching the first lines (64 bytes each) of what begins at object (null: nothing), to be read
// or, with forWriting, written. Never faults, whatever lies there.
inline void PrefetchLines(const void* object, int lines, bool forWriting = false) {
  if (object == nullptr) return;
  const auto at = reinterpret_cast<uintptr_t>(object);
  for (int line = 0; line < lines; ++line) {
    const auto* address = reinterpret_cast<const void*>(at + 64 * static_cast<uintptr_t>(line));
    if (forWriting) {
      __builtin_prefetch(address, 1);
    } else {
      __builtin_prefetch(address, 0);
    }
  }
}
