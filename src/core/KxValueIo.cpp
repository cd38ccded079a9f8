// Little-endian int32 reads and writes, and the one-value chunk.
#include "core/KxValueIo.h"

#include <cstring>

#include "host/ByteOrder.h"

// Moves int32 values between memory and a host stream in little-endian order, bare or inside a
// chunk of their own. Values written together should be read together with the same count: an undo
// stream keeps one int32 as a word but two as a single 8-byte block.
IOResult KxWriteInt32(ISave* isave, int32_t value) {
  unsigned char bytes[4];
  PutI32LE(bytes, value);
  unsigned long written = 0;
  return isave->WriteBytes(bytes, 4, &written);
}

IOResult KxWriteInt32s(ISave* isave, const int32_t* values, int count) {
  constexpr int kMost = 16;
  // Checked before anything is copied, because the stack buffer holds 4 * 16 = 64 bytes and no
  // more.
  if (count < 0 || count > kMost) return IOResultError;
  unsigned char bytes[4 * kMost];
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  std::memcpy(bytes, values, 4 * static_cast<size_t>(count));  // already in the saved byte order
#else
  for (int i = 0; i < count; ++i) PutI32LE(bytes + 4 * i, values[i]);
#endif
  unsigned long written = 0;
  return isave->WriteBytes(bytes, 4 * static_cast<unsigned long>(count), &written);
}

IOResult KxReadInt32(ILoad* iload, int32_t& value) {
  unsigned long read = 0;
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  // The saved byte order already: straight into the value.
  const IOResult r = iload->ReadBytes(&value, 4, &read);
#else
  unsigned char bytes[4] = {0, 0, 0, 0};
  const IOResult r = iload->ReadBytes(bytes, 4, &read);
  if (r == IOResultOk && read == 4) value = GetI32LE(bytes);
#endif
  // A short read may already have overwritten part of value, so it is set to 0 rather than left
  // half filled.
  if (r != IOResultOk || read != 4) {
    value = 0;
    return IOResultError;
  }
  return IOResultOk;
}

IOResult KxReadInt32s(ILoad* iload, int32_t* values, int count) {
  constexpr int kMost = 16;
  if (count < 0 || count > kMost) return IOResultError;
  const unsigned long want = 4 * static_cast<unsigned long>(count);
  unsigned long read = 0;
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  // The saved byte order already: straight into the values.
  const IOResult r = iload->ReadBytes(values, want, &read);
  return r == IOResultOk && read == want ? IOResultOk : IOResultError;
#else
  unsigned char bytes[4 * kMost];
  const IOResult r = iload->ReadBytes(bytes, want, &read);
  if (r != IOResultOk || read != want) return IOResultError;
  for (int i = 0; i < count; ++i) values[i] = GetI32LE(bytes + 4 * i);
  return IOResultOk;
#endif
}

IOResult KxWriteInt32Chunk(ISave* isave, unsigned short id, int32_t value) {
  isave->StartChunk(id);
  const IOResult r = KxWriteInt32(isave, value);
  // Runs after a failed write too, so the stream's chunk depth stays balanced.
  isave->FinishChunk();
  return r;
}

IOResult KxReadInt32Chunk(ILoad* iload, unsigned short id, int32_t& value) {
  for (;;) {
    const IOResult entered = iload->EnterChunk();
    if (entered == IOResultEnd) return IOResultError;
    if (entered != IOResultOk) return entered;
    if (iload->EnteredChunkId() == id) break;
    // An unwanted chunk must be left before the next EnterChunk, which would otherwise look one
    // level deeper.
    const IOResult left = iload->LeaveChunk();
    if (left != IOResultOk) return left;
  }
  int32_t read = 0;
  const IOResult result = KxReadInt32(iload, read);
  // Left even when the read failed, so the caller's chunk level is restored; value is assigned
  // only once both steps succeeded.
  const IOResult left = iload->LeaveChunk();
  if (result != IOResultOk) return IOResultError;
  if (left != IOResultOk) return left;
  value = read;
  return IOResultOk;
}
