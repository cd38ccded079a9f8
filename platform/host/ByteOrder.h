// Little-endian 32-bit values in byte buffers: the byte order of everything the host writes to files
// and snapshots, whatever the machine's own. Chunk headers and streams are in ChunkStream.h; this only
// packs and unpacks the values their bodies carry.
#pragma once

#include <cstdint>
#include <cstring>

// Writes v into out[0, 4), least significant byte first.
inline void PutU32LE(unsigned char* out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out[i] = static_cast<unsigned char>(v >> (8 * i));
}

// The value of in[0, 4), least significant byte first.
inline uint32_t GetU32LE(const unsigned char* in) {
  return static_cast<uint32_t>(in[0]) | (static_cast<uint32_t>(in[1]) << 8) |
         (static_cast<uint32_t>(in[2]) << 16) | (static_cast<uint32_t>(in[3]) << 24);
}

inline void PutI32LE(unsigned char* out, int32_t v) { PutU32LE(out, static_cast<uint32_t>(v)); }
inline int32_t GetI32LE(const unsigned char* in) { return static_cast<int32_t>(GetU32LE(in)); }

// A float as its IEEE bit pattern, little-endian.
inline void PutF32LE(unsigned char* out, float v) {
  uint32_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  PutU32LE(out, bits);
}

inline float GetF32LE(const unsigned char* in) {
  const uint32_t bits = GetU32LE(in);
  float v;
  std::memcpy(&v, &bits, sizeof v);
  return v;
}
