// The value reads and writes every class's chunks and snapshots are made of: little-endian int32s, raw
// values in the stream's write order, a chunk holding one value or none. A read leaves its target untouched
// (or 0 for the int32 form) unless all of the value's bytes were there.
#pragma once

#include <cstdint>

#include "core/KxExport.h"
#include "host/HostTypes.h"
#include "host/Streams.h"

KX_API IOResult KxWriteInt32(ISave* isave, int32_t value);
// values[0..count) as little-endian int32s, written at once (count at most 16).
KX_API IOResult KxWriteInt32s(ISave* isave, const int32_t* values, int count);
// value := the next four bytes as a little-endian int32; IOResultError (value 0) when they are not there.
KX_API IOResult KxReadInt32(ILoad* iload, int32_t& value);
// values[0..count) := the next 4 * count bytes as little-endian int32s, read at once (count at most 16);
// IOResultError when they are not all there (values then hold no meaning).
KX_API IOResult KxReadInt32s(ILoad* iload, int32_t* values, int count);
// A chunk id holding one little-endian int32.
KX_API IOResult KxWriteInt32Chunk(ISave* isave, unsigned short id, int32_t value);
// The int32 of the first chunk id among the next chunks, past any chunk of another id: IOResultError
// (value untouched) when no such chunk follows or its value is short.
KX_API IOResult KxReadInt32Chunk(ILoad* iload, unsigned short id, int32_t& value);

// sizeof(T) bytes of value as they lie in memory.
template <class T>
IOResult KxWriteRaw(ISave* isave, const T& value) {
  return isave->WriteBytes(&value, sizeof(T), nullptr);
}

// A chunk id holding value as KxWriteRaw writes it.
template <class T>
IOResult KxWriteRawChunk(ISave* isave, unsigned short id, const T& value) {
  isave->StartChunk(id);
  const IOResult result = KxWriteRaw(isave, value);
  isave->FinishChunk();
  return result;
}

// Reads sizeof(T) bytes into value; value is untouched unless all of them were read.
template <class T>
IOResult KxReadRaw(ILoad* iload, T& value) {
  T read{};
  if (iload->ReadBytes(&read, sizeof(T), nullptr) != IOResultOk) return IOResultError;
  value = read;
  return IOResultOk;
}

// The raw values in order, as KxWriteRaw writes each; the writing stops at the first failure, which
// is answered.
template <class... T>
IOResult KxWriteRaws(ISave* isave, const T&... values) {
  IOResult result = IOResultOk;
  ((result = result == IOResultOk ? KxWriteRaw(isave, values) : result), ...);
  return result;
}

// Reads the values in order, as KxReadRaw reads each; the reading stops at the first failure, which is
// answered (the values read before it are set, the rest untouched).
template <class... T>
IOResult KxReadRaws(ILoad* iload, T&... values) {
  IOResult result = IOResultOk;
  ((result = result == IOResultOk ? KxReadRaw(iload, values) : result), ...);
  return result;
}

// A chunk id holding nothing. IOResultOk.
inline IOResult KxWriteEmptyChunk(ISave* isave, unsigned short id) {
  isave->StartChunk(id);
  isave->FinishChunk();
  return IOResultOk;
}

// Enters the next chunk, whatever its id, and leaves it unread; IOResultOk at the end of the data.
inline IOResult KxSkipChunk(ILoad* iload) {
  const IOResult entered = iload->EnterChunk();
  if (entered == IOResultEnd) return IOResultOk;
  if (entered != IOResultOk) return entered;
  return iload->LeaveChunk();
}
