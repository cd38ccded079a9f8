// Little-endian int32 reads and writes, and the one-value chunk.
#include "core/KxValueIo.h"

IOResult KxWriteInt32(ISave* isave, int32_t value) {
  const uint32_t u = static_cast<uint32_t>(value);
  const unsigned char bytes[4] = {static_cast<unsigned char>(u), static_cast<unsigned char>(u >> 8),
                                  static_cast<unsigned char>(u >> 16), static_cast<unsigned char>(u >> 24)};
  unsigned long written = 0;
  return isave->WriteBytes(bytes, 4, &written);
}

IOResult KxReadInt32(ILoad* iload, int32_t& value) {
  unsigned char bytes[4] = {0, 0, 0, 0};
  unsigned long read = 0;
  const IOResult r = iload->ReadBytes(bytes, 4, &read);
  if (r != IOResultOk || read != 4) {
    value = 0;
    return IOResultError;
  }
  value = static_cast<int32_t>(static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
                               static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24);
  return IOResultOk;
}

IOResult KxWriteInt32Chunk(ISave* isave, unsigned short id, int32_t value) {
  isave->StartChunk(id);
  const IOResult r = KxWriteInt32(isave, value);
  isave->FinishChunk();
  return r;
}
